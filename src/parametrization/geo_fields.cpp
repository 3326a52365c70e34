// Geographic fields: points, polylines and polygons, one or several, and the conversion between
// the geometry module's geographic values and their stored point maps.
#include "parametrization/parametrization.hpp"

#include <cmath>

namespace lumora::parametrization {

namespace {

// Copies the two attributes as they are. The check that they are numbers is made on the way back,
// in coordinate.
py::dict point_map(Handle point) {
  py::dict out;
  put(out, "lat"_n, rt::getattr(point, "lat"_n));
  put(out, "lon"_n, rt::getattr(point, "lon"_n));
  return out;
}

// Writes the points in order and, for a ring, the first one again at the end: A, B, C becomes A,
// B, C, A when `closed` is set and stays A, B, C otherwise.
py::list points_maps(Handle points, bool closed) {
  py::list out;
  py::object first;
  for (py::handle p : points) {
    // An owned reference is taken because the point is needed again after the loop, when the
    // iterator may no longer hold it.
    if (!first) first = rt::borrow(p);
    out.append(point_map(p));
  }
  if (closed) {
    // An empty ring has no first point to repeat, so it is an error, while an empty open line
    // gives an empty list.
    if (!first) rt::raise(PyExc_IndexError, "tuple index out of range");
    // A second map is built instead of adding the first one twice, so that a change to one end of
    // the stored ring does not alter the other.
    out.append(point_map(first));
  }
  return out;
}

// Looks the key up by subscript, so a missing key raises the container's own error; the message
// with `which` is for a value that is present but not a number.
py::object coordinate(Handle value, rt::Name key, const char* which) {
  PyObject* v = PyObject_GetItem(value.ptr(), key.ptr());
  if (!v) rt::throw_current();
  py::object c = rt::steal(v);
  if (!exact_number(c.ptr()))
    rt::raise(PyExc_TypeError,
              std::string("GeoPoint cannot be instantiated with a non-numeric ") + which + ".");
  return c;
}

// The coordinates of a stored point map as the point reader took them.
struct Coordinates {
  // Both are null until read_point succeeds, so they must not be compared before that.
  py::object lat, lon;
};

// None gives None without touching `read`. When a coordinate or the GeoPoint constructor fails,
// `read` is also left as it was, since it is filled last.
py::object read_point(Handle value, Coordinates* read = nullptr) {
  if (value.is_none()) return py::none();
  // The latitude is checked first, so a map with two bad coordinates is reported for its latitude.
  py::object lat = coordinate(value, "lat"_n, "latitude");
  py::object lon = coordinate(value, "lon"_n, "longitude");
  py::object point = rt::call(rt::global("GeoPoint"_n), lat, lon);
  if (read) *read = Coordinates{std::move(lat), std::move(lon)};
  return point;
}

// A default argument is not part of a function's type, so read_point itself does not fit
// ItemReader; this one-argument form does.
py::object read_one_point(Handle value) {
  return read_point(value);
}

// The points of `entries`; `first` receives the coordinates of the first entry.
py::list read_points(Handle entries, const char* none_message, Coordinates* first = nullptr) {
  py::list points;
  for (py::handle entry : entries) {
    // `points` is empty only at the first entry, because an entry either raises or is appended.
    // Later entries therefore never overwrite `first`.
    py::object p = read_point(entry, points.empty() ? first : nullptr);
    if (p.is_none()) rt::raise(PyExc_TypeError, none_message);
    points.append(p);
  }
  return points;
}

// The points are spread as separate positional arguments, as in GeoPolyline(a, b, c), and not
// handed over as one list.
py::object construct(rt::Name cls, const py::list& points) {
  return rt::call_star(rt::global(cls), py::tuple(points));
}

py::object read_polyline(Handle value) {
  if (value.is_none()) return py::none();
  py::object it =
      iterator_or(value, "GeoPolyline must be constructed from a sequence of GeoPoints.");
  return construct("GeoPolyline"_n,
                   read_points(it, "Could not create a GeoPolyline: array value cannot be None."));
}

// The point the last entry of a stored polygon reads as, or none where the reader fails on it.
py::object last_point(Handle entry, Coordinates& read) {
  // A failing last entry is treated like a None entry, and read_polygon drops both. Only Exception
  // and its subclasses are caught, so a KeyboardInterrupt still gets through.
  return rt::catching(
      PyExc_Exception, [&] { return read_point(entry, &read); }, [] { return py::none(); });
}

// Two coordinates as read from stored point maps (exact ints or floats) are the same value; NaN
// is the same as NaN.
bool same_coordinate(Handle a, Handle b) {
  // Two separate NaN objects compare unequal in Python, so without this case a ring that starts at
  // a NaN coordinate would not be recognised as closed by its coordinates.
  if (PyFloat_CheckExact(a.ptr()) && PyFloat_CheckExact(b.ptr()) &&
      std::isnan(PyFloat_AS_DOUBLE(a.ptr())) && std::isnan(PyFloat_AS_DOUBLE(b.ptr())))
    return true;
  // This is Python equality, so a stored 5 and 5.0 count as the same coordinate.
  const int same = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (same < 0) rt::throw_current();
  return same != 0;
}

// Whether the last entry of a stored polygon is the closing copy of its first vertex: the same
// coordinates, or a point equal to the first.
bool closes_ring(const py::list& points, const Coordinates& first, Handle point,
                 const Coordinates& last) {
  // With a single stored entry nothing was read before it, and `first` still holds null objects.
  // Returning here keeps them out of the comparison, and that one entry is kept as a vertex.
  if (points.empty()) return false;
  if (same_coordinate(first.lat, last.lat) && same_coordinate(first.lon, last.lon)) return true;
  // The points are asked only after the stored coordinates differ, so GeoPoint's own equality can
  // still close the ring.
  const int same = PyObject_RichCompareBool(points[0].ptr(), point.ptr(), Py_EQ);
  if (same < 0) rt::throw_current();
  return same != 0;
}

// Undoes the closing done by geo_polygon_write. Stored A, B, C, A is split into A, B, C and a last
// A, which matches the first and is dropped, giving GeoPolygon(A, B, C). Stored A, B, C has a last
// C that differs from A, so C is put back and the polygon is the same.
py::object read_polygon(Handle value) {
  if (value.is_none()) return py::none();
  // The entries are copied into a new list, because the last one is removed from it below and the
  // caller's stored value must stay as it is. A value that cannot be sliced gets the polygon
  // message in place of Python's own TypeError.
  py::list entries = rt::catching(
      PyExc_TypeError,
      [&] { return py::list(rt::steal(PySequence_GetSlice(value.ptr(), 0, PY_SSIZE_T_MAX))); },
      [](py::error_already_set& e) -> py::list {
        rt::raise_from_none(
            rt::call(PyExc_TypeError,
                     "GeoPolygon must be constructed from a sequence of GeoPoints."),
            e);
      });
  const Py_ssize_t n = static_cast<Py_ssize_t>(entries.size());
  // A null object, not None, means there were no entries; a stored None is still a last entry. The
  // reference is taken before the slice below deletes the list's own.
  py::object last = n > 0 ? py::object(entries[n - 1]) : py::object();
  if (last && PyList_SetSlice(entries.ptr(), n - 1, n, nullptr) < 0) rt::throw_current();
  Coordinates first;
  // Errors in these entries reach the caller, and a None among them raises. Only the last entry is
  // read leniently: A, B, None gives GeoPolygon(A, B), but A, None, B is refused.
  py::list points =
      read_points(entries, "Could not create a GeoPolygon: array value cannot be None.", &first);
  // The stored ring repeats its first point at the end. A last entry that reads as another
  // point is a vertex of an open ring and is kept; any other last entry is dropped.
  if (last) {
    Coordinates read;
    py::object point = last_point(last, read);
    if (!point.is_none() && !closes_ring(points, first, point, read)) points.append(point);
  }
  return construct("GeoPolygon"_n, points);
}

using ItemReader = py::object (*)(Handle);

// Applies `read` to each entry. The readers turn None into None, which is valid for a single field
// but not inside a list, so it is refused here.
py::object read_many(Handle value, ItemReader read, const char* kind) {
  const std::string lead = std::string("Could not create a list of ") + kind + " objects: ";
  py::object it = iterator_or(value, lead + "value is not a sequence.");
  py::list out;
  for (py::handle entry : it) {
    py::object v = read(entry);
    if (v.is_none()) rt::raise(PyExc_TypeError, lead + "array value cannot be None.");
    out.append(v);
  }
  return out;
}

// None is not handled: the geographic writers read attributes of each value, so a None entry
// raises instead of being stored.
py::list write_many(Handle value, py::object (*write)(Handle)) {
  py::list out;
  for (py::handle v : value) out.append(write(v));
  return out;
}

}  // namespace

py::object geo_point_write(Handle v) {
  return point_map(v);
}
py::object geo_polyline_write(Handle v) {
  return points_maps(rt::getattr(v, "_points"_n), false);
}
py::object geo_polygon_write(Handle v) {
  // The value's `_points` are written with the first one repeated, which read_polygon recognises
  // and removes.
  return points_maps(rt::getattr(v, "_points"_n), true);
}
// The second argument, which file_read uses as its API, is ignored here. The geographic readers
// keep it so that they can be registered directly as `_deserialize_param`.
py::object geo_point_read(Handle value, Handle) {
  return read_one_point(value);
}
py::object geo_polyline_read(Handle value, Handle) {
  return read_polyline(value);
}
py::object geo_polygon_read(Handle value, Handle) {
  return read_polygon(value);
}
py::object geo_points_read(Handle value, Handle) {
  return read_many(value, read_one_point, "GeoPoint");
}
py::object geo_polylines_read(Handle value, Handle) {
  return read_many(value, read_polyline, "GeoPolyline");
}
py::object geo_polygons_read(Handle value, Handle) {
  return read_many(value, read_polygon, "GeoPolygon");
}

namespace {

void geo_init(Handle self, Handle ui_name, Handle name, Handle defaults, Handle visible,
              Handle description) {
  field_init(self, FieldSettings{.ui_name = ui_name,
                                 .name = name,
                                 .defaults = defaults,
                                 .visible = visible,
                                 .description = description});
}

void geo_multi_init(Handle self, Handle ui_name, Handle name, Handle defaults, Handle visible,
                    Handle description) {
  // None and an empty default both become a new list, so the stored default is a list that
  // write_many can walk. A default with entries is passed on as given.
  py::object chosen = rt::truth(defaults) ? rt::borrow(defaults) : py::object(py::list());
  geo_init(self, ui_name, name, chosen, visible, description);
}

}  // namespace

void geo_fields_bodies(rt::Module& m) {
  m.body("_GeoField.__init__", geo_init);
  m.body("_GeoField._type", [](Handle) {});
  m.body("_GeoField._specific_validation", [](Handle, Handle, Handle) {});
  entity_type_body(m, "_GeoField._generate_entity_type", [](Handle self, Handle name) {
    py::object defaults = self_attr(self, "_default"_n);
    py::dict e;
    put(e, "name"_n, element_name(self, name));
    put(e, "description"_n, self_attr(self, "_description"_n));
    put(e, "parametrization_path"_n, name);
    put(e, "type"_n, self_attr(self, "_type"_n));
    put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
    // The default goes through the class's own `_serialize_param`, so a point is described as its
    // map and a polygon as its closed ring. None is kept apart because the writers cannot take it.
    put(e, "default"_n,
        defaults.is_none() ? py::none() : rt::call(self, "_serialize_param"_n, defaults));
    put(e, "visible"_n, Py_None);
    put(e, "callback_exceptions"_n, py::list());
    return e;
  });
  generate_body(m, "_GeoField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  standard_generate(out, self, name, params, entity_id, entity_name,
                                    dynamic_array_name);
                });
  for (const char* init :
       {"GeoPointField.__init__", "GeoPolylineField.__init__", "GeoPolygonField.__init__"})
    m.body(init, geo_init);
  m.body("_GeoMultiField.__init__", geo_multi_init);
  m.body("_GeoMultiField._type", [](Handle) {});
  m.body("_GeoMultiField._specific_validation", [](Handle, Handle, Handle) {});
  for (const char* init : {"_GeoMultiPointField.__init__", "_GeoMultiPolylineField.__init__",
                           "_GeoMultiPolygonField.__init__"})
    m.body(init, geo_multi_init);
  // The base has no format of its own. The concrete classes register a writer and a reader below,
  // which must stay inverses of each other.
  m.body("_GeoField._serialize_param", [](Handle) -> py::object { not_implemented(); });
  m.body("_GeoField._deserialize_param", [](Handle, Handle) -> py::object { not_implemented(); });
  m.body("GeoPointField._serialize_param", geo_point_write);
  m.body("GeoPointField._deserialize_param", geo_point_read);
  m.body("GeoPolylineField._serialize_param", geo_polyline_write);
  m.body("GeoPolylineField._deserialize_param", geo_polyline_read);
  m.body("GeoPolygonField._serialize_param", geo_polygon_write);
  m.body("GeoPolygonField._deserialize_param", geo_polygon_read);
  // write_many also needs the writer for one entry, so a lambda supplies it. The readers already
  // exist with the right arguments.
  m.body("_GeoMultiPointField._serialize_param",
         [](Handle value) { return write_many(value, geo_point_write); });
  m.body("_GeoMultiPointField._deserialize_param", geo_points_read);
  m.body("_GeoMultiPolylineField._serialize_param",
         [](Handle value) { return write_many(value, geo_polyline_write); });
  m.body("_GeoMultiPolylineField._deserialize_param", geo_polylines_read);
  m.body("_GeoMultiPolygonField._serialize_param",
         [](Handle value) { return write_many(value, geo_polygon_write); });
  m.body("_GeoMultiPolygonField._deserialize_param", geo_polygons_read);
}

}  // namespace lumora::parametrization
