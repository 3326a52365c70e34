// Vector and Point: the plain 3D value types of the geometry module.
#include "geometry/geometry.hpp"

#include <cmath>

namespace lumora::geometry {
namespace {

// cls(x, y, z) for a class that may be a subclass.
py::object call3(Handle cls, double x, double y, double z) {
  return rt::call(cls, x, y, z);
}

// A new Vector of the receiver's class.
py::object vector_like(Handle self, const Vec3& v) {
  PyObject* cls = type_object(self);
  if (cls == state().vector) return new_vector(v.x, v.y, v.z);
  return call3(cls, v.x, v.y, v.z);
}

// ".3e" text of a number.
std::string format_e3(double v) {
  char* text = PyOS_double_to_string(v, 'e', 3, 0, nullptr);
  if (!text) rt::throw_current();
  std::string s(text);
  PyMem_Free(text);
  return s;
}

// A value class that keeps its three fields in slots of its own (Point's _x, _y, _z and
// Vector's x, y, z): its members of them, as its class statement made them, and what pickle and
// copy see of an instance.
class SlotFields {
 public:
  SlotFields(rt::InstanceFields& fields, PyObject* State::* cls) : fields_(fields), cls_(cls) {}

  // Takes the class's members of the fields, held for the life of the process like the class
  // (run once the declarations have run, before any code can replace them).
  void take_members() {
    for (std::size_t k = 0; k < 3; ++k)
      members_[k] = Py_XNewRef(rt::type_lookup(type(), fields_.name(k)));
  }

  // self.<field k> = value as the state of an instance with a dict restores it: into the
  // class's own slot while the instance's class finds that member under the name, else by
  // setattr, which honours whatever took its place there (a slot of a subclass, a property).
  void store(Handle self, std::size_t k, PyObject* value) {
    PyObject* const m = members_[k];
    if (m && rt::type_lookup(Py_TYPE(self.ptr()), fields_.name(k)) == m) {
      if (Py_TYPE(m)->tp_descr_set(m, self.ptr(), value) < 0) rt::throw_current();
      return;
    }
    rt::setattr(self, fields_.name(k), value);
  }

  // The position of a field's name among the three, or 3.
  std::size_t position(PyObject* key) const {
    for (std::size_t k = 0; k < 3; ++k) {
      PyObject* name = fields_.name(k).ptr();
      if (key == name || (PyUnicode_CheckExact(key) && PyUnicode_Compare(key, name) == 0)) return k;
    }
    return 3;
  }

  // What pickle and copy keep of an instance: the state of one that keeps its fields in its
  // dict (the dict, the three fields first), beside it the other slots of a subclass, if any.
  py::object state_of(Handle self) const {
    static PyObject* const object_state = rt::type_lookup(&PyBaseObject_Type, "__getstate__"_n);
    const py::object state = rt::call(object_state, self);
    PyObject* dict = state.ptr();
    PyObject* slots = nullptr;
    if (PyTuple_Check(dict) && PyTuple_GET_SIZE(dict) == 2) {
      slots = PyTuple_GET_ITEM(dict, 1);
      dict = PyTuple_GET_ITEM(dict, 0);
    }
    py::object fields = rt::steal(PyDict_New());
    py::object others = rt::steal(PyDict_New());
    if (slots && PyDict_Update(others.ptr(), slots) < 0) rt::throw_current();
    for (std::size_t k = 0; k < 3; ++k) {
      PyObject* name = fields_.name(k).ptr();
      PyObject* v = PyDict_GetItemWithError(others.ptr(), name);
      if (!v && PyErr_Occurred()) rt::throw_current();
      if (!v) continue;
      if (PyDict_SetItem(fields.ptr(), name, v) < 0 || PyDict_DelItem(others.ptr(), name) < 0)
        rt::throw_current();
    }
    // An entry of the dict named as a field is hidden by the field; it is left out.
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (dict != Py_None && PyDict_Next(dict, &pos, &key, &value))
      if (position(key) == 3 && PyDict_SetItem(fields.ptr(), key, value) < 0) rt::throw_current();
    py::object main = PyDict_GET_SIZE(fields.ptr()) ? fields : rt::borrow(Py_None);
    if (PyDict_GET_SIZE(others.ptr()) == 0) return main;
    return py::make_tuple(main, others);
  }

  // Restores a state as pickle and copy give it (a dict, or a dict and slots): the fields into
  // the class's own slots, other entries of the dict into the instance dict, other slots by
  // setattr.
  void restore(Handle self, Handle state) {
    PyObject* dict = state.ptr();
    PyObject* slots = Py_None;
    if (PyTuple_Check(dict) && PyTuple_GET_SIZE(dict) == 2) {
      slots = PyTuple_GET_ITEM(dict, 1);
      dict = PyTuple_GET_ITEM(dict, 0);
    }
    if ((dict != Py_None && !PyDict_Check(dict)) || (slots != Py_None && !PyDict_Check(slots)))
      rt::raise(PyExc_TypeError, "state is not a dictionary");
    // Held: setting an entry may run Python code.
    const py::object held_dict = rt::borrow(dict), held_slots = rt::borrow(slots);
    if (dict != Py_None) {
      py::object instance_dict = rt::getattr(self, "__dict__"_n);
      Py_ssize_t pos = 0;
      PyObject *key, *value;
      while (PyDict_Next(dict, &pos, &key, &value)) {
        const py::object k = rt::borrow(key), v = rt::borrow(value);
        const std::size_t field = position(key);
        if (field < 3)
          store(self, field, value);
        else if (PyObject_SetItem(instance_dict.ptr(), key, value) < 0)
          rt::throw_current();
      }
    }
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (slots != Py_None && PyDict_Next(slots, &pos, &key, &value)) {
      const py::object k = rt::borrow(key), v = rt::borrow(value);
      rt::setattr(self, k, v);
    }
  }

 private:
  PyTypeObject* type() const { return reinterpret_cast<PyTypeObject*>(state().*cls_); }

  rt::InstanceFields& fields_;
  PyObject* State::* cls_;
  PyObject* members_[3] = {nullptr, nullptr, nullptr};  // held
};

SlotFields& point_slots() {
  static SlotFields s(point_fields(), &State::point);
  return s;
}

SlotFields& vector_slots() {
  static SlotFields s(vector_fields(), &State::vector);
  return s;
}

// The iterator of a Point or Vector: the three fields are read together when the first value
// is asked for, then handed out in turn.
struct CoordinateIterator {
  PyObject_HEAD PyObject* owner;  // until the fields are read
  rt::InstanceFields* fields;
  PyObject* values[3];
  int position;  // -1 before the read; 3 when done
};

CoordinateIterator* coordinate_iterator_of(PyObject* self) {
  return reinterpret_cast<CoordinateIterator*>(self);
}

int coordinate_iterator_clear(PyObject* self) {
  CoordinateIterator* it = coordinate_iterator_of(self);
  Py_CLEAR(it->owner);
  for (PyObject*& v : it->values) Py_CLEAR(v);
  return 0;
}

int coordinate_iterator_traverse(PyObject* self, visitproc visit, void* arg) {
  CoordinateIterator* it = coordinate_iterator_of(self);
  Py_VISIT(it->owner);
  for (PyObject* v : it->values) Py_VISIT(v);
  return 0;
}

void coordinate_iterator_dealloc(PyObject* self) {
  PyObject_GC_UnTrack(self);
  coordinate_iterator_clear(self);
  rt::free_instance(self);
}

PyObject* coordinate_iterator_next(PyObject* self) {
  CoordinateIterator* it = coordinate_iterator_of(self);
  if (it->position < 0) {
    // Done from here on, also when a read fails.
    it->position = 3;
    const py::object owner = rt::steal(it->owner);
    it->owner = nullptr;
    try {
      py::object x = it->fields->get(owner, 0);
      py::object y = it->fields->get(owner, 1);
      py::object z = it->fields->get(owner, 2);
      it->values[0] = x.release().ptr();
      it->values[1] = y.release().ptr();
      it->values[2] = z.release().ptr();
    } catch (...) {
      rt::set_python_error();
      return nullptr;
    }
    it->position = 0;
  }
  if (it->position >= 3) return nullptr;
  PyObject* v = it->values[it->position];
  it->values[it->position++] = nullptr;
  return v;
}

PyTypeObject* coordinate_iterator_type() {
  const auto slot = [](int id, auto* f) { return PyType_Slot{id, reinterpret_cast<void*>(f)}; };
  static PyTypeObject* const type = rt::new_type(
      "lumora.geometry.coordinate_iterator", sizeof(CoordinateIterator),
      {slot(Py_tp_dealloc, coordinate_iterator_dealloc),
       slot(Py_tp_traverse, coordinate_iterator_traverse),
       slot(Py_tp_clear, coordinate_iterator_clear), slot(Py_tp_iter, PyObject_SelfIter),
       slot(Py_tp_iternext, coordinate_iterator_next)},
      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
  return type;
}

py::object coordinate_iterator(Handle self, rt::InstanceFields& fields) {
  PyTypeObject* const type = coordinate_iterator_type();
  py::object made = rt::steal(type->tp_alloc(type, 0));
  CoordinateIterator* it = coordinate_iterator_of(made.ptr());
  it->owner = Py_NewRef(self.ptr());
  it->fields = &fields;
  it->position = -1;
  return made;
}

// __getitem__, __iter__ and __eq__ of the value class `cls` with the coordinate fields `f`:
// the field by index, the three fields in turn, and equality within the package tolerances
// (x first; NotImplemented for another kind).
void coordinate_member_bodies(rt::Module& m, const std::string& cls, rt::InstanceFields& f,
                              PyObject* State::* type) {
  m.body((cls + ".__getitem__").c_str(), [&f](Handle self, Handle index) {
    const long i = checked_index(index);
    if (i < 0 || i > 2) index_out_of_range();
    return f.get(self, static_cast<std::size_t>(i));
  });
  m.body((cls + ".__iter__").c_str(), [&f](Handle self) { return coordinate_iterator(self, f); });
  m.body((cls + ".__eq__").c_str(), [&f, type](Handle self, Handle other) {
    if (!is_instance_of(other, state().*type)) return not_implemented();
    const algo::Tolerance t = package_tolerance();
    for (std::size_t k = 0; k < 3; ++k) {
      const double mine = field_double(f, self, k);
      if (!algo::is_close(mine, field_double(f, other, k), t)) return bool_(false);
    }
    return bool_(true);
  });
}

void vector_type_bodies(rt::Module& m) {
  // The coordinates are converted here rather than on entry: the same conversion, in the
  // same order, on the runtime's fastest call path.
  m.body("Vector.__init__",
         [](Handle self, Handle x, Handle y, Handle z) {
           py::object fx = as_float(x), fy = as_float(y), fz = as_float(z);
           set_fields(vector_fields(), self, fx, fy, fz);
         },
         {{"x", rt::Check::None}, {"y", rt::Check::None}, {"z", rt::Check::None}});
  coordinate_member_bodies(m, "Vector", vector_fields(), &State::vector);
  m.body("Vector.__getstate__", [](Handle self) { return vector_slots().state_of(self); });
  m.body("Vector.__setstate__",
         [](Handle self, Handle state) { vector_slots().restore(self, state); });
  m.body("Vector.__repr__", [](Handle self) {
    // x, y and z in turn, each read and written before the next is read.
    rt::InstanceFields& f = vector_fields();
    std::string text = "Vector(" + rt::str(f.get(self, 0));
    text += ", " + rt::str(f.get(self, 1));
    text += ", " + rt::str(f.get(self, 2));
    return py::str(text + ")");
  });
  m.body("Vector.__neg__", [](Handle self) {
    const Vec3 v = vector_coords(self);
    return vector_like(self, {-v.x, -v.y, -v.z});
  });
  // The receiver's fields are read before the other operand's.
  m.body("Vector.__add__", [](Handle self, Handle other) {
    const Vec3 v = vector_coords(self);
    return vector_like(self, v + vector_coords(other));
  });
  m.body("Vector.__sub__", [](Handle self, Handle other) {
    const Vec3 v = vector_coords(self);
    return vector_like(self, v - vector_coords(other));
  });
  m.body("Vector.__mul__",
         [](Handle self, double other) { return vector_like(self, vector_coords(self) * other); });
  m.body("Vector.__rmul__",
         [](Handle self, Handle other) { return rt::call(self, "__mul__"_n, other); });
  m.body("Vector.squared_magnitude",
         [](Handle self) { return algo::squared_magnitude(vector_coords(self)); });
  m.body("Vector.magnitude",
         [](Handle self) { return std::sqrt(algo::squared_magnitude(vector_coords(self))); });
  m.body("Vector.coordinates", [](Handle self) {
    rt::InstanceFields& f = vector_fields();
    py::object x = f.get(self, 0);
    py::object y = f.get(self, 1);
    return py::make_tuple(x, y, f.get(self, 2));
  });
  m.body("Vector.normalize", [](Handle self) {
    const Vec3 v = vector_coords(self);
    const double mag = std::sqrt(algo::squared_magnitude(v));
    if (mag == 0.0) raise_null_vector();
    return vector_like(self, {v.x / mag, v.y / mag, v.z / mag});
  });
  m.body("Vector.dot", [](Handle self, Handle other) {
    const Vec3 v = vector_coords(self);
    return algo::dot(v, vector_coords(other));
  });
  m.body("Vector.cross", [](Handle self, Handle other) {
    const Vec3 v = vector_coords(self);
    return vector_like(self, algo::cross(v, vector_coords(other)));
  });
}

// The local origin of get_local_coordinates when it is a Point or an exact tuple or list of
// three plain numbers.
bool plain_origin(Handle origin, Vec3& o) {
  if (is_point(origin)) {
    o = point_coords(origin);
    return true;
  }
  if (!(PyTuple_CheckExact(origin.ptr()) || PyList_CheckExact(origin.ptr())) ||
      PySequence_Size(origin.ptr()) != 3)
    return false;
  // The three as they are now: a subclass's conversion may run Python code that changes a list.
  const py::object items = rt::steal(PySequence_Tuple(origin.ptr()));
  PyObject* const* v = PySequence_Fast_ITEMS(items.ptr());
  for (int i = 0; i < 3; ++i)
    if (!(PyFloat_Check(v[i]) || PyLong_Check(v[i]))) return false;
  o = {rt::as_double(v[0]), rt::as_double(v[1]), rt::as_double(v[2])};
  return true;
}

void point_bodies(rt::Module& m) {
  m.body("Point.__init__",
         [](Handle self, Handle x, Handle y, Handle z) {
           if (x.is_none() || y.is_none() || z.is_none())
             rt::raise(PyExc_TypeError, "Cannot instantiate a Point with None.");
           py::object fx = as_float(x);
           py::object fy = as_float(y);
           py::object fz = as_float(z);
           set_fields(point_fields(), self, fx, fy, fz);
         },
         {{"x", rt::Check::None}, {"y", rt::Check::None}, {"z", rt::Check::None}});
  coordinate_member_bodies(m, "Point", point_fields(), &State::point);
  m.body("Point.__repr__", [](Handle self) {
    const Vec3 p = point_coords(self);
    return py::str("Point(" + format_e3(p.x) + ", " + format_e3(p.y) + ", " + format_e3(p.z) + ")");
  });
  m.body("Point.x", [](Handle self) { return point_fields().get(self, 0); });
  m.body("Point.y", [](Handle self) { return point_fields().get(self, 1); });
  m.body("Point.z", [](Handle self) { return point_fields().get(self, 2); });
  m.body("Point.coordinates", [](Handle self) { return array_of(point_coords(self)); });
  m.body("Point.copy", [](Handle self) {
    const Vec3 p = point_coords(self);
    PyObject* cls = type_object(self);
    if (cls == state().point) return point_of(p);
    return call3(cls, p.x, p.y, p.z);
  });
  m.body("Point.__getstate__", [](Handle self) { return point_slots().state_of(self); });
  m.body("Point.__setstate__",
         [](Handle self, Handle state) { point_slots().restore(self, state); });
  m.body("Point.coincides_with", [](Handle self, Handle other) {
    return rt::steal(PyObject_RichCompare(self.ptr(), other.ptr(), Py_EQ));
  });
  m.body("Point.vector_to", [](Handle self, Handle point) {
    const Vec3 d = vector_to(point_coords(self), point);
    return new_vector(d.x, d.y, d.z);
  });
  m.body("Point.get_local_coordinates", [](Handle self, Handle local_origin, Handle spherical) {
    const Vec3 p = point_coords(self);
    py::object difference;
    Vec3 o;
    if (plain_origin(local_origin, o)) {
      difference = array_of(p - o);
    } else {
      py::object np = rt::global("np"_n);
      py::object mine = rt::call(np, "array"_n, py::make_tuple(p.x, p.y, p.z));
      py::object theirs = rt::call(np, "array"_n, rt::steal(PySequence_Tuple(local_origin.ptr())));
      difference = rt::steal(PyNumber_Subtract(mine.ptr(), theirs.ptr()));
    }
    if (!rt::truth(spherical)) return difference;
    return rt::call(rt::global("cartesian_to_spherical"_n), difference);
  });
}

}  // namespace

void vector_bodies(rt::Module& m) {
  vector_type_bodies(m);
  point_bodies(m);
  m.after([] {
    vector_slots().take_members();
    point_slots().take_members();
  });
}

}  // namespace lumora::geometry
