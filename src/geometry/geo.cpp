// RD/WGS84 conversion and the geographic values GeoPoint, GeoPolyline and GeoPolygon.
#include "geometry/algo/rdwgs.hpp"
#include "geometry/geometry.hpp"

namespace lumora::geometry {
namespace {

const rt::Name n_X0("X0"), n_Y0("Y0"), n_phi0("phi0"), n_lam0("lam0");

algo::RdReference reference() {
  PyObject* cls = state().rdwgs;
  return {attr_double(cls, n_X0), attr_double(cls, n_Y0), attr_double(cls, n_phi0), attr_double(cls, n_lam0)};
}

double coordinate(PyObject* coords, long index) {
  py::object key = steal(PyLong_FromLong(index));
  return rt::as_double(steal(PyObject_GetItem(coords, key.ptr())));
}

void warn_outside(const char* what) {
  rt::warn(PyExc_UserWarning,
           std::string("The given ") + what + " lies outside of the RD coordinate system bounds.");
}

py::object list2(const std::array<double, 2>& v) {
  py::list out;
  out.append(float_(v[0]));
  out.append(float_(v[1]));
  return out;
}

std::array<double, 2> rd_to_wgs(PyObject* coords) {
  const double x = coordinate(coords, 0);
  if (algo::outside(x, algo::kRdXMin, algo::kRdXMax)) warn_outside("x-coordinate");
  const double y = coordinate(coords, 1);
  if (algo::outside(y, algo::kRdYMin, algo::kRdYMax)) warn_outside("y-coordinate");
  return algo::rd_to_wgs(x, y, reference());
}

std::array<double, 2> wgs_to_rd(PyObject* coords) {
  const double lat = coordinate(coords, 0);
  if (algo::outside(lat, algo::kLatMin, algo::kLatMax)) warn_outside("latitude");
  const double lon = coordinate(coords, 1);
  if (algo::outside(lon, algo::kLonMin, algo::kLonMax)) warn_outside("longitude");
  return algo::wgs_to_rd(lat, lon, reference());
}

// Equality of two chains: same kind, same length and equal points in order.
py::object chain_equal(rt::Args& a, PyObject* cls) {
  PyObject* other = a.ptr(1);
  if (!PyObject_TypeCheck(other, reinterpret_cast<PyTypeObject*>(cls))) return not_implemented();
  py::object mine = steal(PySequence_Tuple(rt::getattr(a[0], names::_points).ptr()));
  py::object theirs = steal(PySequence_Tuple(rt::getattr(other, names::_points).ptr()));
  const Py_ssize_t n = PyTuple_GET_SIZE(mine.ptr());
  if (n != PyTuple_GET_SIZE(theirs.ptr())) return bool_(false);
  for (Py_ssize_t i = 0; i < n; ++i) {
    const int eq = PyObject_RichCompareBool(PyTuple_GET_ITEM(mine.ptr(), i), PyTuple_GET_ITEM(theirs.ptr(), i), Py_EQ);
    if (eq < 0) rt::throw_current();
    if (!eq) return bool_(false);
  }
  return bool_(true);
}

py::object chain_repr(rt::Args& a, const char* kind) {
  py::object points = steal(PySequence_Tuple(rt::getattr(a[0], names::_points).ptr()));
  std::string text = std::string(kind) + "(";
  const Py_ssize_t n = PyTuple_GET_SIZE(points.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (i) text += ", ";
    text += rt::repr(PyTuple_GET_ITEM(points.ptr(), i));
  }
  return py::str(text + ")");
}

void declare_chain(rt::Module& m, const char* name, const char* doc, Py_ssize_t minimum, const char* message,
                   PyObject** slot) {
  rt::ClassBuilder c(m, name, "", doc);
  c.def("__init__", "(self, *points: GeoPoint)", [minimum, message](rt::Args& a) -> py::object {
    if (PyTuple_GET_SIZE(a.ptr(1)) < minimum) rt::raise(PyExc_ValueError, message);
    rt::setattr(a[0], names::_points, a[1]);
    return py::none();
  }, minimum == 2 ? "\n:param points: Geographical points (minimum of 2).\n"
                  : "\n:param points: Geographical points (minimum of 3). The polygon is closed automatically,\n"
                    "    so the start point should not be repeated at the end.\n");
  c.def("__eq__", "(self, other: Any) -> bool", [slot](rt::Args& a) { return chain_equal(a, *slot); });
  c.def("__repr__", "(self) -> str", [name](rt::Args& a) { return chain_repr(a, name); });
  c.property("points", "(self) -> List['GeoPoint']", [](rt::Args& a) -> py::object {
    return steal(PySequence_List(rt::getattr(a[0], names::_points).ptr()));
  });
  *slot = keep(c.finish());
}

}  // namespace

void declare_rdwgs_converter(rt::Module& m) {
  rt::ClassBuilder c(m, "RDWGSConverter", "", R"(Class that translates latitude and longitude coordinates between the WGS system and the RD system.

The RD coordinate system is a cartesian coordinate system that is frequently used for civil engineering
to describe locations in the Netherlands. The origin is located in France, so that for all of the
Netherlands, both x (m) and y (m) values are positive and y is always larger than x.

The domain in which the RD coordinate system is valid is: x: [-7000, 300000], y: [289000, 629000].
)");
  c.attr("X0", py::int_(155000));
  c.attr("Y0", py::int_(463000));
  c.attr("phi0", py::float_(52.1551744));
  c.attr("lam0", py::float_(5.38720621));
  c.staticmethod("from_rd_to_wgs", "(coords: Tuple[float, float]) -> List[float]",
                 [](rt::Args& a) -> py::object { return list2(rd_to_wgs(a.ptr(0))); }, R"(Convert RD coordinates (x, y) to WGS coordinates [latitude, longitude].

.. code-block:: python

   lat, lon = RDWGSConverter.from_rd_to_wgs((100000, 400000))

:param coords: RD coordinates (x, y)
:returns: WGS coordinates [latitude, longitude]
)");
  c.staticmethod("from_wgs_to_rd", "(coords: Tuple[float, float]) -> List[float]", [](rt::Args& a) -> py::object {
    return list2(wgs_to_rd(a.ptr(0)));
  }, R"(Convert WGS coordinates (latitude, longitude) to RD coordinates [x, y].

.. code-block:: python

   x, y = RDWGSConverter.from_wgs_to_rd((51.58622, 4.59360))

:param coords: WGS coordinates (latitude, longitude)
:returns: RD coordinates [x, y]
)");
  state().rdwgs = keep(c.finish());
}

void declare_geo_types(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "GeoPoint", "", R"(Geographical point on the Earth's surface described by a latitude / longitude coordinate pair.

This object can be created directly, or is returned in the params for a GeoPointField.
)");
    c.def("__init__", "(self, lat: float, lon: float)", [](rt::Args& a) -> py::object {
      rt::setattr(a[0], names::lat, a[1]);
      rt::setattr(a[0], names::lon, a[2]);
      return py::none();
    }, "\n:param lat: Latitude (WGS, degrees).\n:param lon: Longitude (WGS, degrees).\n");
    c.def("__eq__", "(self, other: Any) -> bool", [](rt::Args& a) -> py::object {
      PyObject* other = a.ptr(1);
      if (!PyObject_TypeCheck(other, reinterpret_cast<PyTypeObject*>(state().geo_point))) return not_implemented();
      const algo::Tolerance t{1e-9, package_atol()};
      return bool_(algo::is_close(attr_double(a.ptr(0), names::lat), attr_double(other, names::lat), t) &&
                   algo::is_close(attr_double(a.ptr(0), names::lon), attr_double(other, names::lon), t));
    });
    c.def("__repr__", "(self) -> str", [](rt::Args& a) -> py::object {
      py::str spec(".3e");
      const std::string lat = rt::str(steal(PyObject_Format(rt::getattr(a[0], names::lat).ptr(), spec.ptr())));
      const std::string lon = rt::str(steal(PyObject_Format(rt::getattr(a[0], names::lon).ptr(), spec.ptr())));
      return py::str("GeoPoint(lat=" + lat + ", lon=" + lon + ")");
    });
    c.classmethod("from_rd", "(cls, coords: Tuple[float, float]) -> 'GeoPoint'", [](rt::Args& a) -> py::object {
      const std::array<double, 2> wgs = rd_to_wgs(a.ptr(1));
      return a[0](wgs[0], wgs[1]);
    }, "Instantiates a GeoPoint from the provided RD coordinates.\n\n"
       ":param coords: RD coordinates (x, y) in meters.\n");
    c.property("rd", "(self) -> Tuple[float, float]", [](rt::Args& a) -> py::object {
      const py::tuple lat_lon = py::make_tuple(rt::getattr(a[0], names::lat), rt::getattr(a[0], names::lon));
      const std::array<double, 2> rd = wgs_to_rd(lat_lon.ptr());
      return py::make_tuple(rd[0], rd[1]);
    }, "RD representation (x, y) of the GeoPoint, in meters.");
    state().geo_point = keep(c.finish());
  }
  declare_chain(m, "GeoPolyline", R"(Geographical polyline on the Earth's surface described by a list of GeoPoints.

This object can be created directly, or is returned in the params for a GeoPolylineField.
)", 2, "GeoPolyline should have at least two points.", &state().geo_polyline);
  declare_chain(m, "GeoPolygon", R"(Geographical polygon on the Earth's surface described by a list of GeoPoints.

This object can be created directly, or is returned in the params for a GeoPolygonField.
)", 3, "GeoPolygon should have at least three points.", &state().geo_polygon);
}

}  // namespace lumora::geometry
