// Points, curves, curve lists (boundaries and pl-lines), layers, verticals and the 1D geometry.
#include "external/kestrum/kestrum.hpp"

#include <cmath>

namespace lumora::kestrum {

// One record shared by the whole process, filled by keep_classes; the type tests below compare
// against its pointers.
Classes& classes() {
  static Classes c;
  return c;
}

// Each reference is released into the record and never given back, so the classes stay alive and
// the raw pointers stay valid. It needs the Python classes to exist as globals, hence its
// registration through `m.after`.
void keep_classes() {
  Classes& c = classes();
  c.point = rt::global("_Point"_n).release().ptr();
  c.curve = rt::global("_Curve"_n).release().ptr();
  c.curve_list = rt::global("_CurveList"_n).release().ptr();
  c.pl_line = rt::global("_PlLine"_n).release().ptr();
  c.boundary = rt::global("_Boundary"_n).release().ptr();
}

namespace {

// True for the very class only, not for a subclass, which might override a property or a
// comparison that the direct reads would bypass.
bool exact(Handle value, PyObject* type) {
  return reinterpret_cast<PyObject*>(Py_TYPE(value.ptr())) == type;
}

// An attribute stored on the instance (the kit's own objects keep their state there).
py::object stored(Handle obj, rt::Name name) {
  return rt::getattr(obj, name);
}

// Looks at exact floats only; any other type, a float subclass included, is reported as not NaN.
bool is_nan(Handle value) {
  return PyFloat_CheckExact(value.ptr()) && std::isnan(PyFloat_AS_DOUBLE(value.ptr()));
}

}  // namespace

// Guards the shortcuts that read `_x` and `_y` directly. Both the exact class and the `__eq__`
// test must hold; any other point goes through its public properties and Python's own comparison.
bool own_point(Handle value) {
  static const rt::Own own("__eq__"_n, "_Point.__eq__");
  return exact(value, classes().point) && own.used_by(value);
}

bool own_curve(Handle value) {
  static const rt::Own own("__eq__"_n, "_Curve.__eq__");
  return exact(value, classes().curve) && own.used_by(value);
}

// Three classes qualify because all of them are read through the same `_curves` attribute. A
// further subclass of any of them does not.
bool own_curve_list(Handle value) {
  static const rt::Own own("__eq__"_n, "_CurveList.__eq__");
  const PyObject* t = reinterpret_cast<PyObject*>(Py_TYPE(value.ptr()));
  const Classes& c = classes();
  return (t == c.curve_list || t == c.pl_line || t == c.boundary) && own.used_by(value);
}

py::object point_x(Handle point) {
  return own_point(point) ? stored(point, "_x"_n) : rt::getattr(point, "x"_n);
}
py::object point_y(Handle point) {
  return own_point(point) ? stored(point, "_y"_n) : rt::getattr(point, "y"_n);
}

// Exact floats, which is what the constructors store, are read without a conversion call; other
// numbers go through rt::as_double.
double as_number(Handle value) {
  return PyFloat_CheckExact(value.ptr()) ? PyFloat_AS_DOUBLE(value.ptr()) : rt::as_double(value);
}

// For two of the kit's own points the numbers decide, so a NaN coordinate makes a point unequal
// even to itself. Otherwise Python's == is asked, and since that may return any object, its result
// goes through truth.
bool points_equal(Handle a, Handle b) {
  if (own_point(a) && own_point(b))
    return as_number(stored(a, "_x"_n)) == as_number(stored(b, "_x"_n)) &&
           as_number(stored(a, "_y"_n)) == as_number(stored(b, "_y"_n));
  PyObject* r = PyObject_RichCompare(a.ptr(), b.ptr(), Py_EQ);
  if (!r) rt::throw_current();
  return rt::truth(rt::steal(r));
}

// An empty py::object means "no key", and callers must test for it. NaN gets no key because tuple
// comparison treats the same NaN object as equal to itself, whereas points_equal does not.
py::object point_key(Handle point) {
  if (!own_point(point)) return py::object();
  py::object x = stored(point, "_x"_n), y = stored(point, "_y"_n);
  if (is_nan(x) || is_nan(y)) return py::object();
  return rt::steal(PyTuple_Pack(2, x.ptr(), y.ptr()));
}

namespace {

// Puts the four coordinates of a curve into `key` from slot `at`; false when the curve has no key.
bool put_curve(Handle curve, PyObject* key, Py_ssize_t at) {
  // Fills slots `at` to `at` + 3 in the order p1 x, p1 y, p2 x, p2 y. A false return may leave
  // some slots filled and others null, so the caller has to drop the tuple.
  if (!own_curve(curve)) return false;
  for (rt::Name end : {"_p1"_n, "_p2"_n}) {
    py::object p = stored(curve, end);
    if (!own_point(p)) return false;
    for (rt::Name coordinate : {"_x"_n, "_y"_n}) {
      py::object v = stored(p, coordinate);
      if (is_nan(v)) return false;
      // PyTuple_SET_ITEM takes over the reference, hence the release. It does not free an earlier
      // item, so each slot may be written once only.
      PyTuple_SET_ITEM(key, at++, v.release().ptr());
    }
  }
  return true;
}

// The slots start out null, so the tuple must not be handed to Python code until each of them is
// filled.
py::object new_tuple(Py_ssize_t n) {
  PyObject* t = PyTuple_New(n);
  if (!t) rt::throw_current();
  return rt::steal(t);
}

}  // namespace

py::object curve_key(Handle curve) {
  py::object key = new_tuple(4);
  if (!put_curve(curve, key.ptr(), 0)) return py::object();
  return key;
}

// For the kit's own lists this is the stored list itself, so a caller must not modify it.
py::object curves_of(Handle curve_list) {
  return own_curve_list(curve_list) ? stored(curve_list, "_curves"_n)
                                    : rt::getattr(curve_list, "curves"_n);
}

// The key is flat, with four numbers per curve: two curves give eight slots, the second starting
// at 4. An empty list gives the empty tuple, which is a key and differs from the empty object. The
// class of the list is not part of the key.
py::object curve_list_key(Handle curves) {
  if (!own_curve_list(curves)) return py::object();
  py::object list = stored(curves, "_curves"_n);
  if (!PyList_Check(list.ptr())) return py::object();
  const Py_ssize_t n = PyList_GET_SIZE(list.ptr());
  py::object key = new_tuple(4 * n);
  // A read may run Python code (a key's __eq__ in an instance dict) that changes the list: the
  // curve is held while it is read, and a list that changed meanwhile has no key.
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (PyList_GET_SIZE(list.ptr()) != n) return py::object();
    const py::object curve = rt::borrow(PyList_GET_ITEM(list.ptr(), i));
    if (!put_curve(curve, key.ptr(), 4 * i)) return py::object();
  }
  // The test in the loop runs before each read, so a change made during the last read is caught
  // only here.
  if (PyList_GET_SIZE(list.ptr()) != n) return py::object();
  return key;
}

namespace {

// Returned instead of False so that Python goes on to try the other operand's comparison.
py::object not_implemented() {
  return rt::borrow(Py_NotImplemented);
}

// p1 or p2 of a curve: the stored point of the kit's own curve, else its property.
py::object curve_end(Handle curve, bool first) {
  if (own_curve(curve)) return stored(curve, first ? "_p1"_n : "_p2"_n);
  return rt::getattr(curve, first ? "p1"_n : "p2"_n);
}

void point_bodies(rt::Module& m) {
  // Coordinates are stored as exact Python floats, which is what the quick paths in as_number and
  // is_nan look for.
  m.body("_Point.__init__", [](Handle self, double x, double y) {
    rt::setattr(self, "_x"_n, py::float_(x));
    rt::setattr(self, "_y"_n, py::float_(y));
  });
  m.body("_Point.x", [](Handle self) { return rt::getattr(self, "_x"_n); });
  m.body("_Point.y", [](Handle self) { return rt::getattr(self, "_y"_n); });
  m.body("_Point.__eq__", [](Handle self, Handle other) -> py::object {
    if (!is_instance(other, classes().point)) return not_implemented();
    // Exact equality of the numbers: a coordinate that is not a number equals nothing.
    return py::bool_(as_number(rt::getattr(self, "_x"_n)) ==
                         as_number(rt::getattr(other, "_x"_n)) &&
                     as_number(rt::getattr(self, "_y"_n)) == as_number(rt::getattr(other, "_y"_n)));
  });
  // Agrees with `__eq__`: 0.0 and -0.0 compare equal and also hash alike.
  m.body("_Point.__hash__", [](Handle self) {
    return py::hash(py::make_tuple(rt::getattr(self, "_x"_n), rt::getattr(self, "_y"_n)));
  });
  m.body("_Point.__repr__", [](Handle self) {
    return "_Point(" + rt::repr(rt::getattr(self, "_x"_n)) + ", " +
           rt::repr(rt::getattr(self, "_y"_n)) + ")";
  });
}

void curve_bodies(rt::Module& m) {
  m.body("_Curve.__init__", [](Handle self, Handle p1, Handle p2) {
    // The same object, or equal points.
    const bool same = p1.ptr() == p2.ptr() ||
                      (own_point(p1) && own_point(p2) ? points_equal(p1, p2) : equal(p1, p2));
    // Identity is part of the test because a point with a NaN coordinate would otherwise not count
    // as a duplicate of itself.
    if (same) model_error("Curve cannot consist of duplicate points");
    // Ordered by x; a vertical curve keeps the order it was given.
    const bool swap = compare(point_x(p2), point_x(p1), Py_LT);
    // Points with x 5 and 2 are stored with the 2 as `_p1`. The same pair given in either order
    // therefore makes equal curves, except for a vertical curve, where the given order still
    // matters.
    rt::setattr(self, "_p1"_n, swap ? p2 : p1);
    rt::setattr(self, "_p2"_n, swap ? p1 : p2);
  });
  m.body("_Curve.p1", [](Handle self) { return rt::getattr(self, "_p1"_n); });
  m.body("_Curve.p2", [](Handle self) { return rt::getattr(self, "_p2"_n); });
  m.body("_Curve.__eq__", [](Handle self, Handle other) -> py::object {
    if (!is_instance(other, classes().curve)) return not_implemented();
    return py::bool_(points_equal(rt::getattr(self, "_p1"_n), rt::getattr(other, "_p1"_n)) &&
                     points_equal(rt::getattr(self, "_p2"_n), rt::getattr(other, "_p2"_n)));
  });
  // Hashes the two points in stored order, matching the pairwise comparison in `__eq__`.
  m.body("_Curve.__hash__", [](Handle self) {
    return py::hash(py::make_tuple(rt::getattr(self, "_p1"_n), rt::getattr(self, "_p2"_n)));
  });
  m.body("_Curve.__repr__", [](Handle self) {
    return "_Curve(" + rt::repr(rt::getattr(self, "_p1"_n)) + ", " +
           rt::repr(rt::getattr(self, "_p2"_n)) + ")";
  });
}

void curve_list_bodies(rt::Module& m) {
  m.body("_CurveList.__init__", [](Handle self, Handle curves) {
    py::list kept = as_list(curves);
    // Each curve must start where the one before it ends: 0 to 5 followed by 5 to 9 passes, 0 to 5
    // followed by 6 to 9 is refused. An empty list or a single curve passes without a comparison.
    for (py::ssize_t i = 1; i < static_cast<py::ssize_t>(kept.size()); ++i)
      if (!points_equal(curve_end(kept[i - 1], false), curve_end(kept[i], true)))
        rt::raise(PyExc_AssertionError, "Curves must be connected");
    rt::setattr(self, "_curves"_n, kept);
  });
  m.body("_CurveList.__eq__", [](Handle self, Handle other) -> py::object {
    if (!is_instance(other, classes().curve_list)) return not_implemented();
    const py::list a = rt::getattr(self, "_curves"_n), b = rt::getattr(other, "_curves"_n);
    // Must come before the loop, which indexes `b` by the size of `a`.
    if (a.size() != b.size()) return py::bool_(false);
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!equal(a[i], b[i])) return py::bool_(false);  // the same object, or equal curves
    return py::bool_(true);
  });
  // The tuple is needed because a Python list cannot be hashed.
  m.body("_CurveList.__hash__",
         [](Handle self) { return py::hash(py::tuple(rt::getattr(self, "_curves"_n))); });
  m.body("_CurveList.curves", [](Handle self) { return as_list(rt::getattr(self, "_curves"_n)); });
  m.body("_CurveList.points", [](Handle self) {
    const py::list curves = rt::getattr(self, "_curves"_n);
    // Nothing stops an empty list from being constructed, and without this test the unsigned
    // `size() - 1` below would wrap around.
    if (curves.size() == 0) rt::raise(PyExc_IndexError, "list index out of range");
    py::list points;
    // Takes the start of each curve and then the end of the last, so n curves give n + 1 points
    // and a shared point appears once.
    for (Handle c : curves) points.append(rt::getattr(c, "p1"_n));
    points.append(rt::getattr(curves[curves.size() - 1], "p2"_n));
    return points;
  });
  m.body("_CurveList.area_above_horizontal", [](Handle self, double y) {
    double area = 0.0;
    for (Handle c : rt::getattr(self, "_curves"_n)) {
      py::object p1 = curve_end(c, true), p2 = curve_end(c, false);
      const double x1 = as_number(point_x(p1)), y1 = as_number(point_y(p1));
      const double x2 = as_number(point_x(p2)), y2 = as_number(point_y(p2));
      // Signed trapezoid between the curve and the level y. From (0, 2) to (4, 4) with y = 1 it
      // adds 4 * (3 - 1) = 8. Parts below y count as negative, and a vertical curve adds nothing
      // because its width is 0.
      area += (x2 - x1) * ((y1 + y2) / 2 - y);
    }
    return area;
  });
}

void layer_and_vertical_bodies(rt::Module& m) {
  // Stores the given objects as they are, without comparing top and bottom.
  m.body("_Layer.__init__", [](Handle self, Handle top, Handle bottom, Handle material,
                               Handle pl_top, Handle pl_bottom) {
    rt::setattr(self, "_boundary_top"_n, top);
    rt::setattr(self, "_boundary_bottom"_n, bottom);
    rt::setattr(self, "_material"_n, material);
    rt::setattr(self, "_pl_line_top"_n, pl_top);
    rt::setattr(self, "_pl_line_bottom"_n, pl_bottom);
  });
  m.body("_Layer.material", [](Handle self) { return rt::getattr(self, "_material"_n); });
  m.body("_Layer.boundary_top", [](Handle self) { return rt::getattr(self, "_boundary_top"_n); });
  m.body("_Layer.boundary_bottom",
         [](Handle self) { return rt::getattr(self, "_boundary_bottom"_n); });
  m.body("_Layer.pl_line_top", [](Handle self) { return rt::getattr(self, "_pl_line_top"_n); });
  m.body("_Layer.pl_line_bottom",
         [](Handle self) { return rt::getattr(self, "_pl_line_bottom"_n); });

  m.body("_Vertical.__init__",
         [](Handle self, double x) { rt::setattr(self, "_x"_n, py::float_(x)); });
  m.body("_Vertical.x", [](Handle self) { return rt::getattr(self, "_x"_n); });
  m.body("_Vertical._serialize", [](Handle self) {
    py::dict d;
    d["x"] = rt::getattr(self, "_x"_n);
    return d;
  });
}

void geometry_1d_bodies(rt::Module& m) {
  m.body("_Geometry1D.__init__", [](Handle self, double bottom_level, Handle layers,
                                    Handle phreatic_level) {
    const py::list kept = as_list(layers);
    // Has to come first: the check against the bottom level and the top_level property both index
    // into the list and rely on at least one layer.
    if (kept.size() == 0) model_error("Provide at least 1 layer");
    // Item 0 of a layer is its top level, and these must strictly decrease. Tops 0, -2, -2 fail at
    // i = 2, reported as layer 3 because the message counts from 1.
    for (std::size_t i = 1; i < kept.size(); ++i)
      if (compare(item(kept[i], 0), item(kept[i - 1], 0), Py_GE))
        model_error("Each layer should have a top level lower than the layer above it (layer " +
                    std::to_string(i + 1) + ")");
    // Testing the last layer is enough, since the loop above has shown that its top is the lowest.
    if (compare(item(kept[kept.size() - 1], 0), py::float_(bottom_level), Py_LE))
      model_error("Each layer should have a top level above the bottom level");
    rt::setattr(self, "_bottom_level"_n, py::float_(bottom_level));
    rt::setattr(self, "_layers"_n, kept);
    rt::setattr(self, "phreatic_level"_n, phreatic_level);
  });
  m.body("_Geometry1D.bottom_level",
         [](Handle self) { return rt::getattr(self, "_bottom_level"_n); });
  // The first layer has the highest top because the constructor enforces descending order.
  m.body("_Geometry1D.top_level",
         [](Handle self) { return item(item(rt::getattr(self, "_layers"_n), 0), 0); });
  m.body("_Geometry1D.layers", [](Handle self) { return as_list(rt::getattr(self, "_layers"_n)); });
  m.body("_Geometry1D._serialize", [](Handle self) {
    py::list layers;
    for (Handle layer : rt::getattr(self, "_layers"_n)) {
      // Each layer is written as a new two-item list; further items of a layer are left out.
      py::list pair;
      pair.append(item(layer, 0));
      pair.append(item(layer, 1));
      layers.append(pair);
    }
    py::dict d;
    d["layers"] = layers;
    d["bottom_level"] = rt::getattr(self, "_bottom_level"_n);
    d["phreatic_level"] = rt::getattr(self, "phreatic_level"_n);
    return d;
  });
}

}  // namespace

void geometry_bodies(rt::Module& m) {
  // The point, curve and curve list bodies compare against the class pointers, so keep_classes has
  // to have run before any of them is called.
  m.after(keep_classes);
  point_bodies(m);
  curve_bodies(m);
  curve_list_bodies(m);
  layer_and_vertical_bodies(m);
  geometry_1d_bodies(m);
}

}  // namespace lumora::kestrum
