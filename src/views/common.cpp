// Shared helpers of the views bodies: module state, dict and list building, context managers,
// JSON-safe values.
#include "views/views.hpp"

#include <optional>

#include <stdexcept>

#include <structmember.h>
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
// The layout of the shared attribute keys, to find the index of a name once per class.
#define Py_BUILD_CORE 1
#include <internal/pycore_dict.h>
#undef Py_BUILD_CORE
#endif

namespace lumora::views {

State& state() {
  static State s;
  return s;
}

void take_state() {
  // Kept for the life of the process, like the module.
  const auto keep = [](const char* name) {
    return py::object(rt::this_module().attr(name)).release().ptr();
  };
  const auto type = [&](const char* name) { return reinterpret_cast<PyTypeObject*>(keep(name)); };
  State& s = state();
  py::object status = rt::this_module().attr("DataStatus");
  for (const char* member : {"INFO", "SUCCESS", "WARNING", "ERROR"}) {
    py::object m = rt::getattr(status, rt::Name(member));
    py::object value = rt::getattr(m, "value"_n);
    s.statuses.emplace_back(m.release().ptr(), value.release().ptr());
  }
  s.data_group = keep("DataGroup");
  s.map_feature = type("MapFeature");
  s.map_point = type("MapPoint");
  s.map_legend = keep("MapLegend");
  s.data_sub = keep("_DataSubResult");
  s.geometry_sub = keep("_GeometrySubResult");
  s.image_sub = keep("_ImageSubResult");
  s.geojson_sub = keep("_GeoJSONSubResult");
  s.web_sub = keep("_WebSubResult");
  s.plotly_sub = keep("_PlotlySubResult");
  s.pdf_sub = keep("_PDFSubResult");
  s.map_result = type("MapResult");
  s.color = type("Color");
}

py::object new_dict(Py_ssize_t n) {
  return steal(_PyDict_NewPresized(n));
}

void put(Handle dict, rt::Name key, Handle value) {
  if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
}

py::object new_list(Py_ssize_t n) {
  PyObject* list = PyList_New(n);
  return steal(list);
}

void append(Handle list, Handle value) {
  if (PyList_Append(list.ptr(), value.ptr()) < 0) rt::throw_current();
}

py::object pair(Handle a, Handle b) {
  PyObject* list = PyList_New(2);
  if (!list) rt::throw_current();
  Py_INCREF(a.ptr());
  Py_INCREF(b.ptr());
  PyList_SET_ITEM(list, 0, a.ptr());
  PyList_SET_ITEM(list, 1, b.ptr());
  return steal(list);
}

namespace {

// core's own Color members, as the module found them at load: `hex` reads the three slots and
// passes them to `rgb_to_hex`, which checks each with the module global `_component` and
// formats "#rrggbb".
struct ColorParts {
  PyObject* hex = nullptr;  // the property
  PyObject* hex_get = nullptr;
  PyObject* hex_code = nullptr;
  PyObject* to_hex = nullptr;  // the staticmethod
  PyObject* to_hex_func = nullptr;
  PyObject* to_hex_code = nullptr;
  PyObject* globals = nullptr;
  PyObject* component = nullptr;
  PyObject* component_code = nullptr;
  PyObject* slots[3] = {};
  Py_ssize_t offsets[3] = {};
  // Where a property keeps its getter and a staticmethod its function (both can be set again
  // by calling __init__ on them).
  Py_ssize_t getter_offset = -1;
  Py_ssize_t function_offset = -1;
};

// The offset of the object member `name` of `type` (such as property.fget), or -1.
Py_ssize_t member_offset(PyTypeObject* type, const char* name) {
  PyObject* member = PyDict_GetItemString(type->tp_dict, name);
  if (!member || !Py_IS_TYPE(member, &PyMemberDescr_Type)) return -1;
  const PyMemberDef* def = reinterpret_cast<PyMemberDescrObject*>(member)->d_member;
  return def->type == T_OBJECT || def->type == T_OBJECT_EX ? def->offset : -1;
}

PyObject* member_at(PyObject* obj, Py_ssize_t offset) {
  return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + offset);
}

// The parts of `color_type`, or none when it is not shaped like core's Color.
std::optional<ColorParts> take_color_parts(PyTypeObject* color_type) {
  PyObject* ns = color_type->tp_dict;
  const auto own = [&](const char* name) { return PyDict_GetItemString(ns, name); };
  const auto function = [](PyObject* f) { return f && PyFunction_Check(f); };
  ColorParts c;
  c.hex = own("hex");
  c.to_hex = own("rgb_to_hex");
  if (!c.hex || !Py_IS_TYPE(c.hex, &PyProperty_Type) || !c.to_hex ||
      !Py_IS_TYPE(c.to_hex, &PyStaticMethod_Type))
    return std::nullopt;
  c.getter_offset = member_offset(&PyProperty_Type, "fget");
  c.function_offset = member_offset(&PyStaticMethod_Type, "__func__");
  if (c.getter_offset < 0 || c.function_offset < 0) return std::nullopt;
  py::object get = borrow(member_at(c.hex, c.getter_offset));
  py::object to_hex = borrow(member_at(c.to_hex, c.function_offset));
  if (!function(get.ptr()) || !function(to_hex.ptr())) return std::nullopt;
  c.globals = PyFunction_GET_GLOBALS(to_hex.ptr());
  c.component = PyDict_GetItemString(c.globals, "_component");
  if (!function(c.component) || PyFunction_GET_GLOBALS(get.ptr()) != c.globals)
    return std::nullopt;
  for (int i = 0; i < 3; ++i) {
    PyObject* slot = own(i == 0 ? "_r" : i == 1 ? "_g" : "_b");
    if (!slot || !Py_IS_TYPE(slot, &PyMemberDescr_Type)) return std::nullopt;
    const PyMemberDef* member = reinterpret_cast<PyMemberDescrObject*>(slot)->d_member;
    if (member->type != T_OBJECT_EX) return std::nullopt;
    c.slots[i] = slot;
    c.offsets[i] = member->offset;
  }
  c.hex_get = get.ptr();
  c.to_hex_func = to_hex.ptr();
  c.hex_code = PyFunction_GET_CODE(get.ptr());
  c.to_hex_code = PyFunction_GET_CODE(to_hex.ptr());
  c.component_code = PyFunction_GET_CODE(c.component);
  // Kept for the life of the process, like the module.
  for (PyObject* o : {c.hex, c.hex_get, c.hex_code, c.to_hex, c.to_hex_func, c.to_hex_code,
                      c.globals, c.component, c.component_code, c.slots[0], c.slots[1],
                      c.slots[2]})
    Py_INCREF(o);
  return c;
}

const std::optional<ColorParts>& color_parts() {
  static const std::optional<ColorParts> parts = take_color_parts(state().color);
  return parts;
}

// Whether `t` reads `hex`, `rgb_to_hex` and the three slots as core's Color does: the same
// objects found by the ordinary attribute lookup, and no instance dict that could hold
// another `rgb_to_hex`.
bool own_color_type(PyTypeObject* t, const ColorParts& c) {
  if (t->tp_getattro != PyObject_GenericGetAttr || t->tp_dictoffset != 0) return false;
  if (_PyType_Lookup(t, "hex"_n.ptr()) != c.hex ||
      _PyType_Lookup(t, "rgb_to_hex"_n.ptr()) != c.to_hex)
    return false;
  const rt::Name names[3] = {"_r"_n, "_g"_n, "_b"_n};
  for (int i = 0; i < 3; ++i)
    if (_PyType_Lookup(t, names[i].ptr()) != c.slots[i]) return false;
  return true;
}

// `color.hex` formatted here when the property would run core's own code on components that
// are ints from 0 to 255 (what `_component` lets through unchanged); null otherwise, and the
// property is asked as written (its checks and messages included).
py::object own_hex(Handle color) {
  const std::optional<ColorParts>& parts = color_parts();
  if (!parts) return py::object();
  const ColorParts& c = *parts;
  static TypeFact fact;
  if (!fact.of(Py_TYPE(color.ptr()), [&](PyTypeObject* t) { return own_color_type(t, c); }))
    return py::object();
  if (member_at(c.hex, c.getter_offset) != c.hex_get ||
      member_at(c.to_hex, c.function_offset) != c.to_hex_func ||
      PyFunction_GET_CODE(c.hex_get) != c.hex_code ||
      PyFunction_GET_CODE(c.to_hex_func) != c.to_hex_code ||
      PyFunction_GET_CODE(c.component) != c.component_code)
    return py::object();
  PyObject* component = PyDict_GetItemWithError(c.globals, "_component"_n.ptr());
  if (component != c.component) {
    if (PyErr_Occurred()) rt::throw_current();
    return py::object();
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  char text[7] = {'#'};
  for (int i = 0; i < 3; ++i) {
    PyObject* v = member_at(color.ptr(), c.offsets[i]);
    if (!v || !PyLong_CheckExact(v)) return py::object();
    int overflow = 0;
    const long n = PyLong_AsLongAndOverflow(v, &overflow);
    if (overflow || n < 0 || n > 255) return py::object();
    text[1 + 2 * i] = kDigits[n >> 4];
    text[2 + 2 * i] = kDigits[n & 15];
  }
  return steal(PyUnicode_FromStringAndSize(text, 7));
}

}  // namespace

FieldReads::FieldReads(std::initializer_list<rt::Name> names) : names_(names) {
  if (names_.size() > kMaxNames) throw std::logic_error("FieldReads: too many names");
}

const FieldReads::Layout& FieldReads::layout(PyTypeObject* type) {
  Layout& seen = seen_[(reinterpret_cast<uintptr_t>(type) >> 4) % kSeen];
  const bool current = seen.type == type && seen.version == type->tp_version_tag &&
                       PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG);
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
  // A name the class's keys did not hold yet may have been added since.
  const bool grown = current && seen.keys_seen >= 0 &&
                     reinterpret_cast<PyHeapTypeObject*>(type)->ht_cached_keys->dk_nentries !=
                         seen.keys_seen;
#else
  const bool grown = false;
#endif
  if (!current || grown) seen = compute(type);
  return seen;
}

FieldReads::Layout FieldReads::compute(PyTypeObject* type) const {
  Layout l;
  bool defined = false;
  for (const rt::Name& name : names_)
    if (_PyType_Lookup(type, name.ptr())) defined = true;  // also gives the type a version tag
  if (!PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return l;  // not remembered
  l.type = type;
  l.version = type->tp_version_tag;
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
  if (defined || type->tp_getattro != PyObject_GenericGetAttr ||
      !PyType_HasFeature(type, Py_TPFLAGS_MANAGED_DICT) ||
      !PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE))
    return l;
  // The class's shared keys only ever grow, so an index found stays that name's.
  PyDictKeysObject* keys = reinterpret_cast<PyHeapTypeObject*>(type)->ht_cached_keys;
  if (!keys || keys->dk_kind != DICT_KEYS_SPLIT) return l;
  const PyDictUnicodeEntry* entries = DK_UNICODE_ENTRIES(keys);
  for (size_t i = 0; i < names_.size(); ++i) {
    Py_ssize_t found = -1;
    for (Py_ssize_t j = 0; j < keys->dk_nentries && found < 0; ++j) {
      PyObject* key = entries[j].me_key;
      if (key == names_[i].ptr() ||
          (key && PyUnicode_CheckExact(key) && PyUnicode_Compare(key, names_[i].ptr()) == 0))
        found = j;
    }
    if (found < 0 || found > 255) {
      l.keys_seen = keys->dk_nentries;
      return l;
    }
    l.index[i] = static_cast<uint8_t>(found);
  }
  l.direct = true;
#else
  (void)defined;
#endif
  return l;
}

py::object FieldReads::read_as_written(PyObject* obj, size_t i) const {
  return rt::getattr(obj, names_[i]);
}

PyObject* FieldReads::from_dict(PyObject* dict, size_t i) const {
  if (!dict) return nullptr;
  PyObject* v = PyDict_GetItemWithError(dict, names_[i].ptr());
  if (!v && PyErr_Occurred()) rt::throw_current();
  return v;
}

namespace {

std::vector<PyObject*> ready_names(const std::vector<std::pair<rt::Name, PyObject*>>& entries) {
  std::vector<PyObject*> names;
  for (const auto& entry : entries) names.push_back(entry.first.ptr());
  return names;
}

std::vector<PyObject*> ready_values(const std::vector<std::pair<rt::Name, PyObject*>>& entries) {
  std::vector<PyObject*> values;
  for (const auto& entry : entries) values.push_back(entry.second);
  return values;
}

}  // namespace

ReadyMap::ReadyMap(const std::vector<std::pair<rt::Name, PyObject*>>& entries)
    : ready_(ready_names(entries), ready_values(entries), "_ViewRow") {}

py::object ReadyMap::make(PyObject* const* values) const {
  if (py::object d = ready_.fill(values)) return d;
  return make_by_insertion(values);
}

py::object ReadyMap::make_by_insertion(PyObject* const* values) const {
  py::object d = steal(PyDict_Copy(ready_.model()));
  const std::vector<PyObject*>& names = ready_.names();
  for (size_t i = 0; i < names.size(); ++i)
    if (values[i] && PyDict_SetItem(d.ptr(), names[i], values[i]) < 0) rt::throw_current();
  return d;
}

py::object HexMemo::hex(Handle color) {
  for (const auto& [seen, hex] : seen_)
    if (seen.ptr() == color.ptr()) return hex;
  py::object hex = hex_of(color);
  // A batch rarely uses more than a handful of colours; beyond that each is simply asked.
  if (seen_.size() < 16) seen_.emplace_back(borrow(color.ptr()), hex);
  return hex;
}

py::object hex_of(Handle color, HexMemo* memo) {
  if (memo) return memo->hex(color);
  py::object hex = own_hex(color);
  return hex ? hex : rt::getattr(color, "hex"_n);
}

void warn_user(const std::string& message) {
  rt::warn(PyExc_UserWarning, message);
}

void not_implemented(const char* message) {
  if (message)
    PyErr_SetString(PyExc_NotImplementedError, message);
  else
    PyErr_SetNone(PyExc_NotImplementedError);
  rt::throw_current();
}

py::object call_declared(const char* qualname, py::tuple args, py::dict kwargs) {
  return steal(PyObject_Call(rt::declared(qualname).ptr(), args.ptr(), kwargs.ptr()));
}

namespace {

// The value itself, or its copy without non-finite floats.
py::object finite(Handle v);

bool is_bad_float(Handle v) {
  return PyFloat_Check(v.ptr()) && !std::isfinite(PyFloat_AS_DOUBLE(v.ptr()));
}

// A list or tuple: a copy is made from the first item that changes.
py::object finite_items(Handle seq) {
  const bool tuple = PyTuple_Check(seq.ptr());
  // A snapshot, so that nothing the walk calls can change the items under it.
  py::object items = tuple ? borrow(seq.ptr()) : steal(PySequence_Tuple(seq.ptr()));
  const Py_ssize_t n = PyTuple_GET_SIZE(items.ptr());
  py::object copy;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* item = PyTuple_GET_ITEM(items.ptr(), i);
    py::object clean = finite(item);
    if (clean.ptr() == item) continue;
    if (!copy) copy = steal(PySequence_List(items.ptr()));
    if (PyList_SetItem(copy.ptr(), i, clean.release().ptr()) < 0) rt::throw_current();
  }
  if (!copy) return borrow(seq.ptr());
  return tuple ? steal(PyList_AsTuple(copy.ptr())) : copy;
}

// A map: a plain dict copy is made from the first value that changes, keys in the map's order.
py::object finite_map(Handle map) {
  py::object copy;
  std::vector<std::pair<py::object, py::object>> earlier;
  const auto step = [&](Handle key, Handle value) {
    py::object clean = finite(value);
    if (!copy && clean.ptr() == value.ptr()) {
      earlier.emplace_back(borrow(key.ptr()), borrow(value.ptr()));
      return;
    }
    if (!copy) {
      copy = new_dict(static_cast<Py_ssize_t>(earlier.size()) + 1);
      for (const auto& [k, v] : earlier)
        if (PyDict_SetItem(copy.ptr(), k.ptr(), v.ptr()) < 0) rt::throw_current();
    }
    if (PyDict_SetItem(copy.ptr(), key.ptr(), clean.ptr()) < 0) rt::throw_current();
  };
  if (PyDict_CheckExact(map.ptr())) {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(map.ptr(), &pos, &key, &value)) {
      py::object k = borrow(key), v = borrow(value);
      step(k, v);
    }
  } else {
    // Entries in the map's own order (an OrderedDict may differ from its storage order).
    py::object it = steal(PyObject_GetIter(rt::call(map, "items"_n).ptr()));
    while (PyObject* kv = PyIter_Next(it.ptr())) {
      std::vector<py::object> entry = unpack(steal(kv), 2);
      step(entry[0], entry[1]);
    }
    if (PyErr_Occurred()) rt::throw_current();
  }
  return copy ? copy : borrow(map.ptr());
}

py::object finite(Handle v) {
  if (is_bad_float(v)) return none();
  const bool map = PyDict_Check(v.ptr());
  if (!map && !PyList_Check(v.ptr()) && !PyTuple_Check(v.ptr())) return borrow(v.ptr());
  if (map && PyDict_GET_SIZE(v.ptr()) == 0) return borrow(v.ptr());
  if (Py_EnterRecursiveCall(" while checking a view result for values that JSON cannot hold"))
    rt::throw_current();
  struct Leave {
    ~Leave() { Py_LeaveRecursiveCall(); }
  } leave;
  return map ? finite_map(v) : finite_items(v);
}

}  // namespace

py::object finite_json(Handle value) {
  return finite(value);
}

std::vector<py::object> unpack(Handle iterable, Py_ssize_t n) {
  py::object it = steal(PyObject_GetIter(iterable.ptr()));
  std::vector<py::object> out;
  out.reserve(static_cast<size_t>(n));
  while (true) {
    PyObject* v = PyIter_Next(it.ptr());
    if (!v) {
      if (PyErr_Occurred()) rt::throw_current();
      break;
    }
    if (static_cast<Py_ssize_t>(out.size()) == n) {
      Py_DECREF(v);
      rt::raise(PyExc_ValueError, "too many values to unpack (expected " + std::to_string(n) + ")");
    }
    out.push_back(steal(v));
  }
  if (static_cast<Py_ssize_t>(out.size()) < n)
    rt::raise(PyExc_ValueError, "not enough values to unpack (expected " + std::to_string(n) +
                                    ", got " + std::to_string(out.size()) + ")");
  return out;
}

}  // namespace lumora::views
