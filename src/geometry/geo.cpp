// RD/WGS84 conversion and the geographic values GeoPoint, GeoPolyline and GeoPolygon.
#include "geometry/algo/rdwgs.hpp"
#include "geometry/geometry.hpp"

namespace lumora::geometry {
namespace {

// Whether each of the class's reference attributes is an exact int or float found on the class
// itself: reading and converting them then runs no Python code and gives the same values until
// the class changes.
bool plain_reference(PyTypeObject* cls) {
  if (!Py_IS_TYPE(reinterpret_cast<PyObject*>(cls), &PyType_Type)) return false;
  for (rt::Name name : {"X0"_n, "Y0"_n, "phi0"_n, "lam0"_n}) {
    PyObject* v = rt::type_lookup(cls, name);
    if (!v || !(PyFloat_CheckExact(v) || PyLong_CheckExact(v))) return false;
  }
  return true;
}

// The reference point, read from the class's attributes at every call; where they are plain
// numbers it is kept with the class's stamp and read again only after the class changed.
algo::RdReference reference() {
  struct Kept {
    rt::TypeStamp stamp = 0;
    algo::RdReference ref;
  };
  static Kept kept;
  PyObject* cls = state().rdwgs;
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  if (kept.stamp != 0 && kept.stamp == rt::type_stamp(type)) [[likely]]
    return kept.ref;
  const rt::TypeStamp stamp = rt::kKeepsTypeAnswers ? rt::stamp_for_keeping(type) : 0;
  const algo::RdReference ref{attr_double(cls, "X0"_n), attr_double(cls, "Y0"_n),
                              attr_double(cls, "phi0"_n), attr_double(cls, "lam0"_n)};
  kept = Kept{stamp != 0 && plain_reference(type) ? stamp : 0, ref};
  return ref;
}

// A coordinate of a pair and the range outside which it is warned about.
struct Axis {
  const char* what;
  double min, max;
};

// coords[0] and coords[1], each warned about when it lies outside its axis.
std::array<double, 2> checked_pair(Handle coords, const Axis& first, const Axis& second) {
  std::array<double, 2> v;
  const Axis* axes[] = {&first, &second};
  PyObject* seq = coords.ptr();
  for (int k = 0; k < 2; ++k) {
    // An exact tuple's or list's item is what subscription gives; it is held while it is
    // converted, which may run code that changes the list.
    if (PyTuple_CheckExact(seq) && k < PyTuple_GET_SIZE(seq))
      v[k] = rt::as_double(rt::borrow(PyTuple_GET_ITEM(seq, k)));
    else if (PyList_CheckExact(seq) && k < PyList_GET_SIZE(seq))
      v[k] = rt::as_double(rt::borrow(PyList_GET_ITEM(seq, k)));
    else
      v[k] = rt::as_double(item(coords, k));
    if (algo::outside(v[k], axes[k]->min, axes[k]->max))
      rt::warn(PyExc_UserWarning, std::string("The given ") + axes[k]->what +
                                      " lies outside of the RD coordinate system bounds.");
  }
  return v;
}

// The list [v[0], v[1]], made at its size.
py::object list2(const std::array<double, 2>& v) {
  py::object first = float_(v[0]);
  py::object second = float_(v[1]);
  PyObject* out = PyList_New(2);
  if (!out) rt::throw_current();
  PyList_SET_ITEM(out, 0, first.release().ptr());
  PyList_SET_ITEM(out, 1, second.release().ptr());
  return rt::steal(out);
}

std::array<double, 2> rd_to_wgs(Handle coords) {
  const auto [x, y] = checked_pair(coords, {"x-coordinate", algo::kRdXMin, algo::kRdXMax},
                                   {"y-coordinate", algo::kRdYMin, algo::kRdYMax});
  return algo::rd_to_wgs(x, y, reference());
}

std::array<double, 2> wgs_to_rd(Handle coords) {
  const auto [lat, lon] = checked_pair(coords, {"latitude", algo::kLatMin, algo::kLatMax},
                                       {"longitude", algo::kLonMin, algo::kLonMax});
  return algo::wgs_to_rd(lat, lon, reference());
}

// Equality of two chains: same kind, same length and equal points in order.
py::object chain_equal(Handle self, Handle other, PyObject* cls) {
  if (!is_instance_of(other, cls)) return not_implemented();
  py::object mine = rt::steal(PySequence_Tuple(rt::getattr(self, "_points"_n).ptr()));
  py::object theirs = rt::steal(PySequence_Tuple(rt::getattr(other, "_points"_n).ptr()));
  const Py_ssize_t n = PyTuple_GET_SIZE(mine.ptr());
  if (n != PyTuple_GET_SIZE(theirs.ptr())) return bool_(false);
  for (Py_ssize_t i = 0; i < n; ++i) {
    const int eq = PyObject_RichCompareBool(PyTuple_GET_ITEM(mine.ptr(), i),
                                            PyTuple_GET_ITEM(theirs.ptr(), i), Py_EQ);
    if (eq < 0) rt::throw_current();
    if (!eq) return bool_(false);
  }
  return bool_(true);
}

py::object chain_repr(Handle self, const char* kind) {
  py::object points = rt::steal(PySequence_Tuple(rt::getattr(self, "_points"_n).ptr()));
  std::string text = std::string(kind) + "(";
  const Py_ssize_t n = PyTuple_GET_SIZE(points.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (i) text += ", ";
    text += rt::repr(PyTuple_GET_ITEM(points.ptr(), i));
  }
  return py::str(text + ")");
}

// GeoPolyline and GeoPolygon: `minimum` points or the ValueError `message`.
void chain_bodies(rt::Module& m, const std::string& name, Py_ssize_t minimum, const char* message,
                  PyObject* State::* cls) {
  m.body((name + ".__init__").c_str(), [minimum, message](Handle self, Handle points) {
    if (PyTuple_GET_SIZE(points.ptr()) < minimum) rt::raise(PyExc_ValueError, message);
    rt::setattr(self, "_points"_n, points);
  });
  m.body((name + ".__eq__").c_str(),
         [cls](Handle self, Handle other) { return chain_equal(self, other, state().*cls); });
  m.body((name + ".__repr__").c_str(),
         [name](Handle self) { return chain_repr(self, name.c_str()); });
  m.body((name + ".points").c_str(), [](Handle self) {
    return rt::steal(PySequence_List(rt::getattr(self, "_points"_n).ptr()));
  });
}

void geo_point_bodies(rt::Module& m) {
  m.body("GeoPoint.__init__", [](Handle self, Handle lat, Handle lon) {
    rt::setattr(self, "lat"_n, lat);
    rt::setattr(self, "lon"_n, lon);
  });
  m.body("GeoPoint.__eq__", [](Handle self, Handle other) {
    if (!is_instance_of(other, state().geo_point)) return not_implemented();
    const algo::Tolerance t{1e-9, package_atol()};
    const double lat = attr_double(self, "lat"_n);
    if (!algo::is_close(lat, attr_double(other, "lat"_n), t)) return bool_(false);
    const double lon = attr_double(self, "lon"_n);
    return bool_(algo::is_close(lon, attr_double(other, "lon"_n), t));
  });
  m.body("GeoPoint.__repr__", [](Handle self) {
    py::str spec(".3e");
    const std::string lat =
        rt::str(rt::steal(PyObject_Format(rt::getattr(self, "lat"_n).ptr(), spec.ptr())));
    const std::string lon =
        rt::str(rt::steal(PyObject_Format(rt::getattr(self, "lon"_n).ptr(), spec.ptr())));
    return py::str("GeoPoint(lat=" + lat + ", lon=" + lon + ")");
  });
  m.body("GeoPoint.from_rd", [](Handle cls, Handle coords) {
    const std::array<double, 2> wgs = rd_to_wgs(coords);
    return rt::call(cls, wgs[0], wgs[1]);
  });
  m.body("GeoPoint.rd", [](Handle self) {
    py::object lat = rt::getattr(self, "lat"_n);
    const py::tuple lat_lon = py::make_tuple(lat, rt::getattr(self, "lon"_n));
    const std::array<double, 2> rd = wgs_to_rd(lat_lon);
    return py::make_tuple(rd[0], rd[1]);
  });
}

}  // namespace

void geo_bodies(rt::Module& m) {
  m.body("RDWGSConverter.from_rd_to_wgs", [](Handle coords) { return list2(rd_to_wgs(coords)); });
  m.body("RDWGSConverter.from_wgs_to_rd", [](Handle coords) { return list2(wgs_to_rd(coords)); });
  geo_point_bodies(m);
  chain_bodies(m, "GeoPolyline", 2, "GeoPolyline should have at least two points.",
               &State::geo_polyline);
  chain_bodies(m, "GeoPolygon", 3, "GeoPolygon should have at least three points.",
               &State::geo_polygon);
}

}  // namespace lumora::geometry
