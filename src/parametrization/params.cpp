// Parameter sets between their stored, JSON-ready form and the form apps work with.
#include "parametrization/parametrization.hpp"

#include <datetime.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace lumora::parametrization {

namespace {

PyDateTime_CAPI* datetime_capi() {
  static PyDateTime_CAPI* api = [] {
    auto* capi = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
    if (!capi) rt::throw_current();
    return capi;
  }();
  return api;
}

// The deepest nesting the walks of parameter sets go into: the interpreter's recursion limit, as
// for the same walk written in Python, but never past kMaxDepth, the same bound on every version
// however far the limit is raised. The walk counts its own levels: Py_EnterRecursiveCall counts
// them against the recursion limit on 3.11 but against a fixed budget of C levels on 3.12 and
// 3.13, which would bound the same walk differently on each version. A level is refused as well
// where the thread's C stack runs low (a thread with a small stack).
constexpr int kMaxDepth = 10000;
thread_local int t_depth = 0;

// Enters one level of a recursive walk; RecursionError past the bound.
class Depth : rt::Recursion {
 public:
  explicit Depth(const char* where)
      : rt::Recursion(where, t_depth, std::min(Py_GetRecursionLimit(), kMaxDepth)) {}
};

// True when `type` takes `items` from dict itself.
bool uses_dict_items(PyTypeObject* type) {
  if (type == &PyDict_Type) return true;
  static PyObject* dict_items = [] {
    PyObject* d = rt::type_lookup(&PyDict_Type, "items"_n);
    Py_XINCREF(d);
    return d;
  }();
  return rt::type_lookup(type, "items"_n) == dict_items;
}

// ---------------------------------------------------------------------------------
// Serialisation

// An atom that serialises to itself (the common case, tested before anything else).
inline bool stays(PyObject* v) {
  return PyUnicode_CheckExact(v) || PyLong_CheckExact(v) || PyBool_Check(v) || v == Py_None ||
         (PyFloat_CheckExact(v) && !std::isnan(PyFloat_AS_DOUBLE(v)));
}

class Serializer {
 public:
  py::object value(PyObject* data) {
    if (PyUnicode_CheckExact(data) || PyLong_CheckExact(data) || PyBool_Check(data) ||
        data == Py_None)
      return rt::borrow(data);
    if (PyFloat_CheckExact(data))
      return std::isnan(PyFloat_AS_DOUBLE(data)) ? py::none() : rt::borrow(data);
    Depth depth(" while serializing params");
    if (PyList_Check(data)) {
      if (PyList_CheckExact(data)) {
        // A copy of the list, in which the values that serialise to another object are replaced.
        py::object out = rt::steal(PyList_GetSlice(data, 0, PY_SSIZE_T_MAX));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(out.ptr()); ++i) {
          if (stays(PyList_GET_ITEM(out.ptr(), i))) continue;
          py::object item = rt::borrow(PyList_GET_ITEM(out.ptr(), i));
          py::object done = value(item.ptr());
          if (done.ptr() != item.ptr()) PyList_SetItem(out.ptr(), i, done.release().ptr());
        }
        return out;
      }
      return items_of(data);
    }
    if (PyTuple_Check(data)) {
      if (PyTuple_CheckExact(data)) {
        const Py_ssize_t n = PyTuple_GET_SIZE(data);
        py::list out(n);
        for (Py_ssize_t i = 0; i < n; ++i)
          PyList_SET_ITEM(out.ptr(), i, value(PyTuple_GET_ITEM(data, i)).release().ptr());
        return out;
      }
      return items_of(data);
    }
    if (PyDict_Check(data)) return map(data);
    return object(data);
  }

  py::object map(PyObject* data) {
    if (uses_dict_items(Py_TYPE(data))) {
      // A plain copy with the same keys in the same order, whose values are then serialised in
      // place.
      py::object out = rt::steal(PyDict_Copy(data));
      PyObject *k, *v;
      Py_ssize_t pos = 0;
      while (PyDict_Next(out.ptr(), &pos, &k, &v)) {
        if (stays(v)) continue;
        py::object key = rt::borrow(k), item = rt::borrow(v);
        py::object done = value(item.ptr());
        if (done.ptr() != item.ptr() && PyDict_SetItem(out.ptr(), key.ptr(), done.ptr()) < 0)
          rt::throw_current();
      }
      return out;
    }
    py::dict out;
    for (py::handle pair : rt::call(data, "items"_n)) {
      const auto [key, item] = key_and_value(pair);
      if (PyDict_SetItem(out.ptr(), key.ptr(), value(item.ptr()).ptr()) < 0) rt::throw_current();
    }
    return out;
  }

 private:
  py::list items_of(PyObject* data) {
    py::list out;
    for (py::handle item : rt::borrow(data)) out.append(value(item.ptr()));
    return out;
  }

  void load() {
    if (loaded_) return;
    py::object np = rt::global("np"_n);
    ndarray_ = rt::getattr(np, "ndarray"_n);
    generic_ = rt::getattr(np, "generic"_n);
    floating_ = rt::getattr(np, "floating"_n);
    integer_ = rt::getattr(np, "integer"_n);
    bool_ = rt::getattr(np, "bool_"_n);
    isnan_ = rt::getattr(np, "isnan"_n);
    const Classes& c = classes();
    geo_[0] = Geo{rt::global("GeoPoint"_n), rt::borrow(c.GeoPointField)};
    geo_[1] = Geo{rt::global("GeoPolyline"_n), rt::borrow(c.GeoPolylineField)};
    geo_[2] = Geo{rt::global("GeoPolygon"_n), rt::borrow(c.GeoPolygonField)};
    static const rt::Own own_point("_serialize_param"_n, "GeoPointField._serialize_param");
    static const rt::Own own_polyline("_serialize_param"_n, "GeoPolylineField._serialize_param");
    static const rt::Own own_polygon("_serialize_param"_n, "GeoPolygonField._serialize_param");
    const rt::Own* own[] = {&own_point, &own_polyline, &own_polygon};
    const Writer writers[] = {geo_point_write, geo_polyline_write, geo_polygon_write};
    for (int i = 0; i < 3; ++i)
      if (own[i]->used_by_type(reinterpret_cast<PyTypeObject*>(geo_[i].field.ptr())))
        geo_[i].write = writers[i];
    entity_ = rt::global("Entity"_n);
    file_ = rt::global("FileResource"_n);
    loaded_ = true;
  }

  enum class Kind {
    Date,
    Array,
    Floating,
    Integer,
    Bool,
    Point,
    Polyline,
    Polygon,
    Entity,
    File,
    Other
  };

  // What an object of this type is to the serialisation, found once per type for the walk.
  Kind kind_of(PyObject* raw) {
    PyTypeObject* type = Py_TYPE(raw);
    for (const auto& [t, k] : kinds_)
      if (t == type) return k;
    const Kind k = classify(raw);
    kinds_.emplace_back(type, k);
    return k;
  }

  Kind classify(PyObject* raw) {
    const Handle data(raw);
    if (PyObject_TypeCheck(raw, datetime_capi()->DateType)) return Kind::Date;
    if (is_instance(data, ndarray_)) return Kind::Array;
    if (is_instance(data, generic_)) {
      if (is_instance(data, floating_)) return Kind::Floating;
      if (is_instance(data, integer_)) return Kind::Integer;
      if (is_instance(data, bool_)) return Kind::Bool;
    }
    if (is_instance(data, geo_[0].type)) return Kind::Point;
    if (is_instance(data, geo_[1].type)) return Kind::Polyline;
    if (is_instance(data, geo_[2].type)) return Kind::Polygon;
    if (is_instance(data, entity_)) return Kind::Entity;
    if (is_instance(data, file_)) return Kind::File;
    return Kind::Other;
  }

  py::object object(PyObject* raw) {
    load();
    const Handle data(raw);
    const Classes& c = classes();
    switch (kind_of(raw)) {
      case Kind::Date:
        return iso_text(raw);
      case Kind::Array:
        return value(rt::call(data, "tolist"_n).ptr());
      case Kind::Floating:
        // A plain float, NaN included: the HTTP session refuses a body that holds one.
        return py::float_(rt::as_double(data));
      case Kind::Integer:
        return rt::steal(PyNumber_Long(raw));
      case Kind::Bool:
        // numpy's NaN test is false for every boolean, so the scalar stays as it is.
        return rt::borrow(raw);
      case Kind::Point:
      case Kind::Polyline:
      case Kind::Polygon: {
        const int i = static_cast<int>(kind_of(raw)) - static_cast<int>(Kind::Point);
        const Geo& geo = geo_[i];
        if (!geo.write) return value(rt::call(geo.field, "_serialize_param"_n, data).ptr());
        if (i == 0) return point(data);
        return points(rt::getattr(data, "_points"_n), i == 2);
      }
      case Kind::Entity:
        return rt::call(c.EntityOptionFieldBase, "_serialize_param"_n, data);
      case Kind::File:
        return rt::call(c.FileField, "_serialize_param"_n, data);
      case Kind::Other:
        break;
    }
    const py::object nan = rt::catching(
        PyExc_TypeError, [&] { return rt::call(isnan_, data); }, [] { return py::object(); });
    if (nan && rt::truth(rt::call(nan, "any"_n))) return py::none();
    return rt::borrow(raw);
  }

  // The serialised point map of the kit's own point serialiser.
  py::object point(Handle p) {
    py::dict out;
    put(out, "lat"_n, coordinate(p, "lat"_n));
    put(out, "lon"_n, coordinate(p, "lon"_n));
    return out;
  }

  // p.lat or p.lon, serialised.
  py::object coordinate(Handle p, rt::Name name) {
    py::object v = rt::getattr(p, name);
    return stays(v.ptr()) ? v : value(v.ptr());
  }

  py::object points(Handle vertices, bool closed) {
    py::list out;
    py::object first;
    for (py::handle p : vertices) {
      if (!first) first = rt::borrow(p.ptr());
      out.append(point(p));
    }
    if (closed) {
      if (!first) rt::raise(PyExc_IndexError, "tuple index out of range");
      out.append(point(first));
    }
    return out;
  }

  static py::object iso_text(PyObject* data) {
    if (Py_TYPE(data) == datetime_capi()->DateType) {
      const int y = PyDateTime_GET_YEAR(data), m = PyDateTime_GET_MONTH(data),
                d = PyDateTime_GET_DAY(data);
      const char text[10] = {char('0' + y / 1000),
                             char('0' + y / 100 % 10),
                             char('0' + y / 10 % 10),
                             char('0' + y % 10),
                             '-',
                             char('0' + m / 10),
                             char('0' + m % 10),
                             '-',
                             char('0' + d / 10),
                             char('0' + d % 10)};
      return rt::steal(PyUnicode_FromStringAndSize(text, 10));
    }
    return rt::call(data, "isoformat"_n);
  }

  struct Geo {
    py::object type, field;
    Writer write = nullptr;  // the kit's own serialiser of the field class, when it still uses it
  };
  bool loaded_ = false;
  py::object ndarray_, generic_, floating_, integer_, bool_, isnan_, entity_, file_;
  std::vector<std::pair<PyTypeObject*, Kind>> kinds_;
  Geo geo_[3];
};

// ---------------------------------------------------------------------------------
// Deep copy and munchify of stored parameter sets

using Memo = std::unordered_map<PyObject*, PyObject*>;

bool atom(PyObject* v) {
  return PyUnicode_CheckExact(v) || PyLong_CheckExact(v) || PyFloat_CheckExact(v) ||
         PyBool_Check(v) || v == Py_None;
}

class Copier {
 public:
  py::object value(PyObject* v) {
    if (atom(v)) return rt::borrow(v);
    if (PyDict_CheckExact(v) || PyList_CheckExact(v)) {
      auto it = memo_.find(v);
      if (it != memo_.end()) return rt::borrow(it->second);
      Depth depth(" while copying params");
      if (PyDict_CheckExact(v)) {
        py::dict out;
        remember(v, out);
        PyObject *k, *item;
        Py_ssize_t pos = 0;
        while (PyDict_Next(v, &pos, &k, &item)) {
          py::object key = rt::borrow(k), x = rt::borrow(item);
          if (PyDict_SetItem(out.ptr(), key.ptr(), value(x.ptr()).ptr()) < 0) rt::throw_current();
        }
        return out;
      }
      py::list out;
      remember(v, out);
      for (Py_ssize_t i = 0; i < PyList_GET_SIZE(v); ++i) {
        py::object x = rt::borrow(PyList_GET_ITEM(v, i));
        out.append(value(x.ptr()));
      }
      return out;
    }
    if (PyTuple_CheckExact(v)) {
      Depth depth(" while copying params");
      const Py_ssize_t n = PyTuple_GET_SIZE(v);
      py::tuple out(n);
      bool same = true;
      for (Py_ssize_t i = 0; i < n; ++i) {
        py::object x = value(PyTuple_GET_ITEM(v, i));
        same = same && x.ptr() == PyTuple_GET_ITEM(v, i);
        PyTuple_SET_ITEM(out.ptr(), i, x.release().ptr());
      }
      return same ? rt::borrow(v) : py::object(out);
    }
    return rt::call(rt::getattr(rt::global("copy"_n), "deepcopy"_n), Handle(v));
  }

 private:
  void remember(PyObject* original, const py::object& copy) {
    keep_.push_back(rt::borrow(original));
    memo_[original] = copy.ptr();
    keep_.push_back(copy);
  }
  Memo memo_;
  std::vector<py::object> keep_;
};

// munchify; with `copy_objects` it also deep-copies the values that are no maps, lists, tuples
// or plain atoms, so that it gives munchify(copy.deepcopy(value)) in one walk.
class Munchifier {
 public:
  explicit Munchifier(PyTypeObject* munch, bool copy_objects = false)
      : munch_(munch), copy_(copy_objects) {}

  py::object value(PyObject* v) {
    if (atom(v)) return rt::borrow(v);
    auto it = seen_.find(v);
    if (it != seen_.end()) return rt::borrow(it->second);
    Depth depth(" while munchifying params");
    if (PyDict_Check(v) || is_mapping(v)) {
      py::object out = rt::steal(munch_->tp_new(munch_, empty_tuple(), nullptr));
      remember(v, out);
      if (PyDict_CheckExact(v)) {
        PyObject *k, *item;
        Py_ssize_t pos = 0;
        while (PyDict_Next(v, &pos, &k, &item)) {
          py::object key = rt::borrow(k), x = rt::borrow(item);
          if (PyDict_SetItem(out.ptr(), key.ptr(), value(x.ptr()).ptr()) < 0) rt::throw_current();
        }
      } else {
        for (py::handle key : rt::call(v, "keys"_n)) {
          py::object x = rt::steal(PyObject_GetItem(v, key.ptr()));
          if (PyObject_SetItem(out.ptr(), key.ptr(), value(x.ptr()).ptr()) < 0) rt::throw_current();
        }
      }
      return out;
    }
    if (PyList_Check(v)) {
      if (PyList_CheckExact(v)) {
        py::list out;
        remember(v, out);
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(v); ++i) {
          py::object x = rt::borrow(PyList_GET_ITEM(v, i));
          out.append(value(x.ptr()));
        }
        return out;
      }
      py::object out = rt::call(reinterpret_cast<PyObject*>(Py_TYPE(v)));
      remember(v, out);
      py::list items;
      for (py::handle item : rt::borrow(v)) items.append(value(item.ptr()));
      rt::call(out, "extend"_n, items);
      return out;
    }
    if (PyTuple_Check(v)) {
      py::list items;
      for (py::handle item : rt::borrow(v)) items.append(value(item.ptr()));
      py::object factory = rt::getattr_or_null(v, "_make"_n);
      py::object out = factory ? rt::call(factory, items)
                               : rt::call(reinterpret_cast<PyObject*>(Py_TYPE(v)), items);
      remember(v, out);
      return out;
    }
    if (copy_) {
      py::object copied = rt::call(rt::getattr(rt::global("copy"_n), "deepcopy"_n), Handle(v));
      py::object out = copied.ptr() == v ? copied : Munchifier(munch_).value(copied.ptr());
      remember(v, out);
      return out;
    }
    return rt::borrow(v);
  }

 private:
  static PyObject* empty_tuple() {
    static PyObject* t = PyTuple_New(0);
    return t;
  }
  // isinstance(v, collections.abc.Mapping), answered once per type for the walk.
  bool is_mapping(PyObject* v) {
    static PyObject* mapping =
        rt::getattr(py::module_::import("collections.abc"), "Mapping"_n).release().ptr();
    PyTypeObject* type = Py_TYPE(v);
    for (const auto& [t, answer] : mapping_types_)
      if (t == type) return answer;
    const bool answer = is_instance(v, mapping);
    mapping_types_.emplace_back(type, answer);
    return answer;
  }
  std::vector<std::pair<PyTypeObject*, bool>> mapping_types_;
  void remember(PyObject* original, const py::object& result) {
    keep_.push_back(rt::borrow(original));
    seen_[original] = result.ptr();
    keep_.push_back(result);
  }
  PyTypeObject* munch_;
  bool copy_;
  Memo seen_;
  std::vector<py::object> keep_;
};

py::object munch_module() {
  static PyObject* m = py::module_::import("munch").release().ptr();
  return rt::borrow(m);
}

// munch's own Munch type while the module's munchify is munch's own, else null.
PyTypeObject* own_munch() {
  static PyObject* original = rt::getattr(munch_module(), "munchify"_n).release().ptr();
  static PyObject* munch = rt::getattr(munch_module(), "Munch"_n).release().ptr();
  if (rt::global("munchify"_n).ptr() != original || !PyType_Check(munch)) return nullptr;
  return reinterpret_cast<PyTypeObject*>(munch);
}

bool own_deepcopy() {
  static PyObject* original =
      rt::getattr(py::module_::import("copy"), "deepcopy"_n).release().ptr();
  return rt::getattr(rt::global("copy"_n), "deepcopy"_n).ptr() == original;
}

// munchify(value) of the module's namespace.
py::object munchify(Handle value) {
  if (PyTypeObject* munch = own_munch()) return Munchifier(munch).value(value.ptr());
  return rt::call(rt::global("munchify"_n), value);
}

// copy.deepcopy(value) of the module's `copy`.
py::object deepcopy(Handle value) {
  if (own_deepcopy()) return Copier().value(value.ptr());
  return rt::call(rt::getattr(rt::global("copy"_n), "deepcopy"_n), value);
}

// The converter class of a stored type; a null object when the mapping has none (KeyError).
py::object field_class(Handle mapping, Handle type) {
  if (PyDict_CheckExact(mapping.ptr())) {
    PyObject* cls = PyDict_GetItemWithError(mapping.ptr(), type.ptr());
    if (!cls && PyErr_Occurred()) rt::throw_current();
    return cls ? rt::borrow(cls) : py::object();
  }
  PyObject* cls = PyObject_GetItem(mapping.ptr(), type.ptr());
  if (!cls) {
    if (!PyErr_ExceptionMatches(PyExc_KeyError)) rt::throw_current();
    PyErr_Clear();
    return py::object();
  }
  return rt::steal(cls);
}

// The kit's reader that `cls._deserialize_param` still is, or null.
Reader own_reader(Handle cls) {
  if (!PyType_Check(cls.ptr())) return nullptr;
  struct Entry {
    rt::Own own;
    Reader read;
  };
  static const Entry table[] = {
      {{"_deserialize_param"_n, "DateField._deserialize_param"}, date_read},
      {{"_deserialize_param"_n, "_EntitySelectField._deserialize_param"}, entity_read},
      {{"_deserialize_param"_n, "_EntityMultiField._deserialize_param"}, entities_read},
      {{"_deserialize_param"_n, "FileField._deserialize_param"}, file_read},
      {{"_deserialize_param"_n, "MultiFileField._deserialize_param"}, files_read},
      {{"_deserialize_param"_n, "GeoPointField._deserialize_param"}, geo_point_read},
      {{"_deserialize_param"_n, "GeoPolylineField._deserialize_param"}, geo_polyline_read},
      {{"_deserialize_param"_n, "GeoPolygonField._deserialize_param"}, geo_polygon_read},
      {{"_deserialize_param"_n, "_GeoMultiPointField._deserialize_param"}, geo_points_read},
      {{"_deserialize_param"_n, "_GeoMultiPolylineField._deserialize_param"}, geo_polylines_read},
      {{"_deserialize_param"_n, "_GeoMultiPolygonField._deserialize_param"}, geo_polygons_read},
  };
  for (const Entry& e : table)
    if (e.own.used_by_type(reinterpret_cast<PyTypeObject*>(cls.ptr()))) return e.read;
  return nullptr;
}

// Where a dotted key's value lies: its container and last component, or the top-level entry
// of the whole key (`flat`), as the dotted-key read finds it.
struct Located {
  py::object value, container, last;
  bool flat = false;
};

py::object entry_or_null(PyObject* container, PyObject* component) {
  return rt::catching(
      param_not_found, [&] { return get_key(container, component); }, [] { return py::object(); });
}

// Locates dotted keys; with `reuse`, the container of the previous key's path is taken again for
// a key that differs only in its last component (keys of one section follow each other), as long
// as nothing was stored into the walked levels since.
class Locator {
 public:
  explicit Locator(bool reuse) : reuse_(reuse) {}

  bool locate(Handle params, Handle key, Located& out) {
    if (!PyUnicode_Check(key.ptr())) {
      py::object v = entry_or_null(params.ptr(), key.ptr());
      if (!v) return false;
      out = Located{v, py::object(), py::object(), true};
      return true;
    }
    const Py_ssize_t length = PyUnicode_GET_LENGTH(key.ptr());
    const Py_ssize_t last_dot = PyUnicode_FindChar(key.ptr(), '.', 0, length, -1);
    if (last_dot == -2) rt::throw_current();
    if (last_dot < 0) {
      py::object v = item_or_null_of(params.ptr(), key.ptr());
      if (!v) return false;
      out = Located{v, rt::borrow(params.ptr()), rt::borrow(key.ptr()), false};
      return true;
    }
    if (reuse_ && root_.ptr() == params.ptr() && prefix_length_ == last_dot + 1 &&
        PyUnicode_Tailmatch(key.ptr(), prefix_.ptr(), 0, last_dot + 1, -1) == 1) {
      py::object last = rt::steal(PyUnicode_Substring(key.ptr(), last_dot + 1, length));
      py::object v = item_or_null_of(container_.ptr(), last.ptr());
      if (v) {
        out = Located{v, container_, last, false};
        return true;
      }
    }
    return walk(params, key, last_dot, out);
  }

  // A value was stored into `container`: a cached path through another container may be stale.
  void stored_into(Handle container) {
    if (container.ptr() != container_.ptr()) root_ = py::object();
  }

 private:
  bool walk(Handle params, Handle key, Py_ssize_t last_dot, Located& out) {
    static PyObject* dot = PyUnicode_InternFromString(".");
    py::list parts = rt::steal(PyUnicode_Split(key.ptr(), dot, -1));
    const Py_ssize_t n = PyList_GET_SIZE(parts.ptr());
    py::object current = rt::borrow(params.ptr());
    for (Py_ssize_t i = 0; i < n; ++i) {
      PyObject* part = PyList_GET_ITEM(parts.ptr(), i);
      py::object next = item_or_null_of(current.ptr(), part);
      if (!next) {
        py::object flat = item_or_null_of(params.ptr(), key.ptr());
        if (!flat) return false;
        out = Located{flat, py::object(), py::object(), true};
        return true;
      }
      if (i + 1 == n) {
        out = Located{next, current, rt::borrow(part), false};
        if (reuse_) {
          root_ = rt::borrow(params.ptr());
          container_ = current;
          prefix_ = rt::steal(PyUnicode_Substring(key.ptr(), 0, last_dot + 1));
          prefix_length_ = last_dot + 1;
        }
        return true;
      }
      current = std::move(next);
    }
    return false;
  }

  bool reuse_;
  py::object root_, container_, prefix_;
  Py_ssize_t prefix_length_ = 0;
};

class Reading {
 public:
  Reading(Handle mapping, Handle api, PyTypeObject* munch, Locator& locator)
      : mapping_(rt::borrow(mapping.ptr())),
        api_(api),
        munch_(munch),
        results_(munch),
        locator_(locator) {}

  // Converts the located value with the class of `type`; a missing class or a key or attribute
  // error of the conversion leaves the value as stored.
  void convert(Handle type, Handle params, Handle key, const Located& at) {
    rt::catching(
        {PyExc_KeyError, PyExc_AttributeError}, [&] { convert_now(type, params, key, at); }, [] {});
  }

  // Whether every class of the mapping converts with the kit's own reader.
  bool all_own() {
    for (py::handle cls : rt::call(mapping_, "values"_n))
      if (!reader(cls)) return false;
    return true;
  }

 private:
  void convert_now(Handle type, Handle params, Handle key, const Located& at) {
    py::object cls = field_class(mapping_, type);
    if (!cls) return;
    py::object result;
    Reader read = reader(cls);
    if (read)
      result = read(at.value, api_);
    else
      result = rt::call(cls, "_deserialize_param"_n, at.value, api_);
    if (munch_) result = results_.value(result.ptr());
    if (at.flat) {
      locator_.stored_into(Handle());
      set_key(params, key, result);
    } else {
      locator_.stored_into(at.container);
      if (PyObject_SetItem(at.container.ptr(), at.last.ptr(), result.ptr()) < 0)
        rt::throw_current();
    }
  }

  Reader reader(Handle cls) {
    for (const auto& [c, r] : readers_)
      if (c == cls.ptr()) return r;
    Reader r = own_reader(cls);
    readers_.emplace_back(cls.ptr(), r);
    keep_.push_back(rt::borrow(cls.ptr()));
    return r;
  }
  py::object mapping_;
  Handle api_;
  PyTypeObject* munch_;  // set when converted values are made attribute-access values at once
  Munchifier results_;
  Locator& locator_;
  std::vector<std::pair<PyObject*, Reader>> readers_;
  std::vector<py::object> keep_;
};

py::object item(Handle map, rt::Name key) {
  if (PyDict_CheckExact(map.ptr())) {
    PyObject* v = PyDict_GetItemWithError(map.ptr(), key.ptr());
    if (v) return rt::borrow(v);
    if (PyErr_Occurred()) rt::throw_current();
    rt::raise(rt::call(PyExc_KeyError, key.ptr()));
  }
  return rt::steal(PyObject_GetItem(map.ptr(), key.ptr()));
}

// Calls f(key, value) for each item of `map` in order (map.items() for other than plain dicts).
template <class F>
void for_items(Handle map, F&& f) {
  if (PyDict_CheckExact(map.ptr())) {
    PyObject *k, *v;
    Py_ssize_t pos = 0;
    while (PyDict_Next(map.ptr(), &pos, &k, &v)) {
      py::object key = rt::borrow(k), value = rt::borrow(v);
      f(key, value);
    }
    return;
  }
  for (py::handle pair : rt::call(map, "items"_n)) {
    const auto [key, value] = key_and_value(pair);
    f(key, value);
  }
}

bool equal_values(Handle a, Handle b) {
  if (a.ptr() == b.ptr()) return true;
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r != 0;
}

py::object deserialize_params(Handle param_types, Handle params, Handle api) {
  if (param_types.is_none()) return munchify(params);
  py::object mapping = rt::global("_FIELD_TYPE_MAPPING"_n);
  // With munch's munchify, the standard deep copy and the kit's own converters, the copy is made
  // as attribute-access maps at once and converted values are made so when they are stored:
  // the same result as converting a plain copy and munchifying it afterwards.
  PyTypeObject* munch = own_munch();
  Locator check(false);
  const bool one_walk = munch && own_deepcopy() && Reading(mapping, api, nullptr, check).all_own();
  py::object copy = one_walk ? Munchifier(munch, true).value(params.ptr()) : deepcopy(params);
  Locator locator(one_walk);
  Reading reading(mapping, api, one_walk ? munch : nullptr, locator);
  py::object array_type = rt::getattr(classes().DynamicArray, "_type"_n);
  py::object table_type = rt::getattr(classes().Table, "_type"_n);
  for_items(param_types, [&](const py::object& k, const py::object& v) {
    Located at;
    if (!locator.locate(copy, k, at)) return;
    py::object type = item(v, "type"_n);
    if (equal_values(type, array_type) || equal_values(type, table_type)) {
      py::object sub_types = item(v, "sub_types"_n);
      if (sub_types.is_none()) rt::getattr(sub_types, "items"_n);  // AttributeError, as for items()
      for_items(sub_types, [&](const py::object& sub_key, const py::object& sub_entry) {
        for (py::handle row : at.value) {
          Located in_row;
          if (!locator.locate(row, sub_key, in_row)) continue;
          const py::object sub_type = rt::catching(
              {PyExc_KeyError, PyExc_AttributeError}, [&] { return item(sub_entry, "type"_n); },
              [] { return py::object(); });
          if (!sub_type) continue;
          reading.convert(sub_type, row, sub_key, in_row);
        }
      });
    } else {
      reading.convert(type, copy, k, at);
    }
  });
  return one_walk ? copy : munchify(copy);
}

py::object deserialize_summary(Handle summary) {
  py::dict out;
  for (py::handle pair : rt::call(summary, "items"_n)) {
    const auto [key, item] = key_and_value(pair);
    py::dict entry;
    for (py::handle inner : rt::call(item, "items"_n)) {
      const auto [name, value] = key_and_value(inner);
      if (PyUnicode_Check(name.ptr()) && PyUnicode_CompareWithASCIIString(name.ptr(), "value") == 0)
        if (PyDict_SetItem(entry.ptr(), name.ptr(), value.ptr()) < 0) rt::throw_current();
    }
    if (PyDict_SetItem(out.ptr(), key.ptr(), entry.ptr()) < 0) rt::throw_current();
  }
  return rt::call(rt::global("Munch"_n), out);
}

}  // namespace

void params_bodies(rt::Module& m) {
  m.body("_serialize_params", [](Handle params) -> py::object {
    rt::CollectorPause pause;
    Serializer s;
    py::dict out;
    for (py::handle pair : rt::call(params, "items"_n)) {
      const auto [key, value] = key_and_value(pair);
      if (PyDict_SetItem(out.ptr(), key.ptr(), s.value(value.ptr()).ptr()) < 0) rt::throw_current();
    }
    return out;
  });
  m.body("_deserialize_params", [](Handle param_types, Handle params, Handle api) {
    rt::CollectorPause pause;
    return deserialize_params(param_types, params, api);
  });
  m.body("_deserialize_summary", [](Handle summary) {
    rt::CollectorPause pause;
    return deserialize_summary(summary);
  });
}

}  // namespace lumora::parametrization
