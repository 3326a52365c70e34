// The content of map views: entity links, the map features and their GeoJSON Features, the
// legend and the map labels.
#include "views/views.hpp"

#include <algorithm>
#include <string_view>

namespace lumora::views {
namespace {

// The icon names a map point accepts; the map shows "pin" for a point without one.
constexpr std::string_view kIcons[] = {"arrow-down",
                                       "arrow-left",
                                       "arrow-right",
                                       "arrow-up",
                                       "chevron-down",
                                       "chevron-left",
                                       "chevron-right",
                                       "chevron-up",
                                       "circle",
                                       "circle-filled",
                                       "cross",
                                       "diamond",
                                       "diamond-horizontal",
                                       "drop",
                                       "exclamation-circle",
                                       "exclamation-circle-filled",
                                       "message",
                                       "minus",
                                       "minus-circle",
                                       "minus-circle-filled",
                                       "pin",
                                       "pin-add",
                                       "pin-edit",
                                       "plus",
                                       "plus-circle",
                                       "plus-circle-filled",
                                       "plus-thick",
                                       "question-circle",
                                       "question-circle-filled",
                                       "square",
                                       "square-filled",
                                       "star",
                                       "triangle",
                                       "triangle-down",
                                       "triangle-down-filled",
                                       "triangle-filled",
                                       "triangle-left",
                                       "triangle-left-filled",
                                       "triangle-right",
                                       "triangle-right-filled",
                                       "lumora",
                                       "warning",
                                       "warning-filled",
                                       "wye"};

// Compares the whole name, case included, so "pin" is found and "Pin" is not. `name` must be a
// str; one that cannot be encoded as UTF-8 raises its Python error instead of counting as unknown.
bool is_icon(Handle name) {
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name.ptr(), &size);
  if (!text) rt::throw_current();
  // The explicit size keeps an embedded null character in the comparison, so a name is not cut
  // short into a valid one.
  const std::string_view s(text, static_cast<size_t>(size));
  return std::find(std::begin(kIcons), std::end(kIcons), s) != std::end(kIcons);
}

// MapFeature.__init__(self, **kwargs), the base constructor each kind passes its further
// keyword arguments to (unknown keywords are its type error).
void feature_base_init(Handle self, Handle kwargs) {
  rt::call_star(declared<"MapFeature.__init__">(), py::make_tuple(self), kwargs);
}

// ---------------------------------------------------------------------------------
// Entity links and features

void link_init(Handle self, Handle label, Handle entity_id) {
  rt::setattr(self, "_label"_n, label);
  rt::setattr(self, "_entity_id"_n, entity_id);
}

// The keys differ from the field names: the entity's id goes out as "id" and the label as "name".
py::object link_serialize(Handle self) {
  py::object d = new_dict();
  put(d, "id"_n, rt::getattr(self, "_entity_id"_n));
  put(d, "name"_n, rt::getattr(self, "_label"_n));
  return d;
}

void feature_init(rt::Args& a) {
  Handle self = a.self();
  rt::setattr(self, "_title"_n, a[1]);
  rt::setattr(self, "_description"_n, a[2]);
  rt::setattr(self, "_color"_n, a[3]);
  Handle links = a[4];
  // Links that count as false, such as None, become a new empty list, and others are copied, so
  // later changes to the caller's list do not reach the feature. The short path of point_feature
  // relies on finding an exact list here.
  rt::setattr(self, "_entity_links"_n,
              rt::truth(links) ? rt::steal(PySequence_List(links.ptr())) : new_list());
  rt::setattr(self, "_identifier"_n, a[5]);
}

// The kinds whose GeoJSON the module builds itself; any other is asked through its members.
enum class Kind { Point, Polyline, Polygon, Other };

// Tells whose `_geojson_properties` a feature uses. It is decided apart from geometry_kind, so a
// subclass of MapPolygon that overrides just the properties is Other here and still Polygon there,
// and keeps the built-in geometry.
Kind properties_kind(Handle f) {
  static const rt::Own point("_geojson_properties"_n, "MapPoint._geojson_properties");
  static const rt::Own polyline("_geojson_properties"_n, "MapPolyline._geojson_properties");
  static const rt::Own polygon("_geojson_properties"_n, "MapPolygon._geojson_properties");
  if (point.used_by(f)) return Kind::Point;
  if (polyline.used_by(f)) return Kind::Polyline;
  if (polygon.used_by(f)) return Kind::Polygon;
  return Kind::Other;
}

Kind geometry_kind(Handle f) {
  static const rt::Own point("_geojson_geometry"_n, "MapPoint._geojson_geometry");
  static const rt::Own polyline("_geojson_geometry"_n, "MapPolyline._geojson_geometry");
  static const rt::Own polygon("_geojson_geometry"_n, "MapPolygon._geojson_geometry");
  if (point.used_by(f)) return Kind::Point;
  if (polyline.used_by(f)) return Kind::Polyline;
  if (polygon.used_by(f)) return Kind::Polygon;
  return Kind::Other;
}

// `memo` is handed on to hex_of and may be null, as it is when Python asks for the property. The
// keys and their order must stay the same as in point_feature, which builds this map on its own.
py::object point_properties(Handle f, HexMemo* memo) {
  py::object d = new_dict();
  put(d, "marker-color"_n, hex_of(rt::getattr(f, "_color"_n), memo));
  put(d, "icon"_n, rt::getattr(f, "_icon"_n));
  return d;
}

py::object line_properties(Handle f, HexMemo* memo) {
  py::object d = new_dict();
  put(d, "stroke"_n, hex_of(rt::getattr(f, "_color"_n), memo));
  return d;
}

// The outline and the filling share one colour, so it is converted once and the same string is put
// under both keys.
py::object polygon_properties(Handle f, HexMemo* memo) {
  py::object hex = hex_of(rt::getattr(f, "_color"_n), memo);
  py::object d = new_dict();
  put(d, "stroke"_n, hex);
  put(d, "fill"_n, hex);
  return d;
}

// [longitude, latitude] of a map point (its `lon` and `lat`).
py::object position(Handle point) {
  static const rt::Own own_lat("lat"_n, "MapPoint.lat");
  static const rt::Own own_lon("lon"_n, "MapPoint.lon");
  // The stored fields are read directly only if neither accessor is overridden. If either one is,
  // both values are asked through the properties, so that a subclass computing its `lat` or `lon`
  // is respected.
  if (own_lat.used_by(point) && own_lon.used_by(point))
    return pair(rt::getattr(point, "_lon"_n), rt::getattr(point, "_lat"_n));
  return pair(rt::getattr(point, "lon"_n), rt::getattr(point, "lat"_n));
}

py::object geometry_map(rt::Name type, Handle coordinates) {
  py::object d = new_dict();
  put(d, "type"_n, type);
  put(d, "coordinates"_n, coordinates);
  return d;
}

// Writes two coordinates, longitude first as GeoJSON requires; the point's altitude is not part of
// the geometry.
py::object point_geometry(Handle f) {
  // Held in a local because C++ leaves the order in which arguments are evaluated open; this way
  // the longitude is read before the latitude.
  py::object lon = rt::getattr(f, "_lon"_n);
  return geometry_map("Point"_n, pair(lon, rt::getattr(f, "_lat"_n)));
}

// The [longitude, latitude] pairs of the points, in their order. PySequence_Fast uses a list or
// tuple as it is and collects another iterable into a list first; the message is for what cannot
// be iterated.
py::object positions(Handle points) {
  py::object seq =
      rt::steal(PySequence_Fast(points.ptr(), "the points of a map feature must be a sequence"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
  // The new list has empty slots until the loop fills them. PyList_SET_ITEM takes over the
  // reference, hence the release() of each position.
  py::object out = rt::steal(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    PyList_SET_ITEM(out.ptr(), i, position(PySequence_Fast_GET_ITEM(seq.ptr(), i)).release().ptr());
  return out;
}

py::object line_geometry(Handle f) {
  return geometry_map("LineString"_n, positions(rt::getattr(f, "_points"_n)));
}

// A closed ring: the positions of the points, then the first point's once more.
py::object ring(Handle points) {
  py::object out = positions(points);
  // Points A, B, C give four positions: A, B, C, A. The last is a copy, so the two ends are equal
  // but separate lists, and changing one leaves the other alone. Without points the ring stays
  // empty.
  if (PyList_GET_SIZE(out.ptr()) > 0)
    append(out, rt::steal(PySequence_List(PyList_GET_ITEM(out.ptr(), 0))));
  return out;
}

// The outer ring comes first and the holes follow, the order by which GeoJSON tells them apart. An
// outline of four points with one hole of three gives rings of five and four positions.
py::object polygon_geometry(Handle f) {
  py::object rings = new_list();
  append(rings, ring(rt::getattr(f, "_points"_n)));
  // Only the points of a hole are read. Holes that it has itself are left out of the geometry,
  // which is the case polygon_init warns about.
  for (py::object& hole : rt::iterate(rt::getattr(f, "_holes"_n))) {
    append(rings, ring(rt::getattr(hole, "_points"_n)));
  }
  return geometry_map("Polygon"_n, rings);
}

// A built-in kind is served by the C++ function directly, which also lets the memo through. Any
// other goes through its Python attribute, where no memo can be passed; a feature that supplies
// none ends in the base's not_implemented().
py::object kind_properties(Handle f, HexMemo* memo) {
  switch (properties_kind(f)) {
    case Kind::Point:
      return point_properties(f, memo);
    case Kind::Polyline:
      return line_properties(f, memo);
    case Kind::Polygon:
      return polygon_properties(f, memo);
    case Kind::Other:
      break;
  }
  return rt::getattr(f, "_geojson_properties"_n);
}

// Counterpart of kind_properties for the geometry, with a choice of its own; no colour is
// involved, so it takes no memo.
py::object kind_geometry(Handle f) {
  switch (geometry_kind(f)) {
    case Kind::Point:
      return point_geometry(f);
    case Kind::Polyline:
      return line_geometry(f);
    case Kind::Polygon:
      return polygon_geometry(f);
    case Kind::Other:
      break;
  }
  return rt::getattr(f, "_geojson_geometry"_n);
}

// The identifier as written into a Feature and an interaction group, or null when it is not
// set: an identifier that counts as false (None, the empty text, 0) is none.
py::object identifier_value(py::object id) {
  // The result is a null object and not Python's None, so that callers can test it with a plain
  // `if (id)` and leave the key out.
  if (!rt::truth(id)) return py::object();
  return id;
}

// The properties every feature may carry: title, description and entity links, where not empty.
py::object common_properties(Handle title, Handle description, Handle links) {
  py::object properties = new_dict();
  if (rt::truth(title)) put(properties, "title"_n, title);
  if (rt::truth(description)) put(properties, "description"_n, description);
  // Without links the key is absent, not an empty list. Each link is asked through its
  // `_serialize` attribute, so an override in a subclass takes effect.
  if (rt::truth(links)) {
    py::object out = new_list();
    for (py::object& link : rt::iterate(links)) {
      append(out, rt::call(link, "_serialize"_n));
    }
    put(properties, "entity-links"_n, out);
  }
  return properties;
}

// A null `id` leaves the key out. The keys and their order match the ready maps of point_feature,
// so both paths give Features of the same shape; change them together.
py::object feature_map(Handle properties, Handle geometry, const py::object& id) {
  py::object d = new_dict();
  put(d, "type"_n, "Feature"_n);
  put(d, "properties"_n, properties);
  put(d, "geometry"_n, geometry);
  if (id) put(d, "id"_n, id);
  return d;
}

// Whether a feature is a map point that keeps the kit's own properties and geometry.
bool own_point(Handle f) {
  // The question is put to the type, not the single object. Both members must be the built-in
  // ones, because point_feature replaces both; a point type overriding either takes the general
  // path of own_geojson.
  static rt::TypeFacts fact;
  return fact.of(Py_TYPE(f.ptr()), [](PyTypeObject* t) {
    static const rt::Own properties("_geojson_properties"_n, "MapPoint._geojson_properties");
    static const rt::Own geometry("_geojson_geometry"_n, "MapPoint._geojson_geometry");
    return properties.used_by_type(t) && geometry.used_by_type(t);
  });
}

// The Feature of such a map point, built in one go (its properties straight into the map of
// the common properties).
py::object point_feature(Handle f, HexMemo* memo) {
  // The fields in the order they are asked for, each read when it is needed.
  enum { Title, Description, Links, Color, Icon, Lon, Lat, Identifier };
  // The names must stand in the order of the enum above, which indexes them: Title is 0 and reads
  // `_title`, Identifier is 7 and reads `_identifier`. A new field has to be added to both at the
  // same place.
  static rt::InstanceFields reads({"_title"_n, "_description"_n, "_entity_links"_n, "_color"_n,
                                   "_icon"_n, "_lon"_n, "_lat"_n, "_identifier"_n});
  // The usual maps (a point without title, description or links) are made from ready ones.
  static const ReadyMap bare_properties({{"marker-color"_n, Py_None}, {"icon"_n, Py_None}});
  // The None values hold places that make() fills by position, so the arrays passed below must
  // follow the order of these keys.
  static const ReadyMap point({{"type"_n, "Point"_n.ptr()}, {"coordinates"_n, Py_None}});
  static const ReadyMap feature(
      {{"type"_n, "Feature"_n.ptr()}, {"properties"_n, Py_None}, {"geometry"_n, Py_None}});
  static const ReadyMap feature_with_id({{"type"_n, "Feature"_n.ptr()},
                                         {"properties"_n, Py_None},
                                         {"geometry"_n, Py_None},
                                         {"id"_n, Py_None}});
  const rt::InstanceFields::Of fields = reads.of(f);
  py::object title = fields.get(Title);
  py::object description = fields.get(Description);
  py::object links = fields.get(Links);
  // Recognises just the two usual empty values without running any Python code. Another false
  // value, such as 0, takes the longer branch, where common_properties leaves it out as well.
  const auto no_text = [](const py::object& v) {
    return is_none(v) || (PyUnicode_CheckExact(v.ptr()) && PyUnicode_GET_LENGTH(v.ptr()) == 0);
  };
  py::object properties;
  // All three must be empty for the two-key map to be right; a single title is enough to need
  // common_properties. The exact list test makes it valid to read the size directly.
  if (no_text(title) && no_text(description) && PyList_CheckExact(links.ptr()) &&
      PyList_GET_SIZE(links.ptr()) == 0) {
    // `hex` and `icon` stay in locals because the array holds bare pointers, which do not keep the
    // objects alive until make() has run.
    py::object hex = hex_of(fields.get(Color), memo);
    py::object icon = fields.get(Icon);
    PyObject* values[] = {hex.ptr(), icon.ptr()};
    properties = bare_properties.make(values);
  } else {
    properties = common_properties(title, description, links);
    put(properties, "marker-color"_n, hex_of(fields.get(Color), memo));
    put(properties, "icon"_n, fields.get(Icon));
  }
  // Longitude is read first here too, in a statement of its own, as in point_geometry.
  py::object lon = fields.get(Lon);
  py::object coordinates = pair(lon, fields.get(Lat));
  // The null entry stands for "type", whose value the ready map already has.
  PyObject* point_values[] = {nullptr, coordinates.ptr()};
  py::object geometry = point.make(point_values);
  py::object id = identifier_value(fields.get(Identifier));
  // With no identifier the last entry is null, and the map of three keys is chosen, which has no
  // place for it. With identifier 0 the Feature thus has no "id", while "0" is kept, being a text
  // that is not empty.
  PyObject* values[] = {nullptr, properties.ptr(), geometry.ptr(), id.ptr()};
  return id ? feature_with_id.make(values) : feature.make(values);
}

// The Feature of any map feature that keeps the module's `_geojson`. Plain points take the short
// path; the others get the common properties, then their kind's own, then the geometry.
py::object own_geojson(Handle feature, HexMemo* memo) {
  if (own_point(feature)) return point_feature(feature, memo);
  py::object properties =
      common_properties(rt::getattr(feature, "_title"_n), rt::getattr(feature, "_description"_n),
                        rt::getattr(feature, "_entity_links"_n));
  py::object own = kind_properties(feature, memo);
  // The kind's properties are merged last, so on an equal key they win: an override returning a
  // "title" replaces the feature's title. A plain dict is merged directly, and anything else goes
  // through `update`, which also takes other mappings.
  if (PyDict_CheckExact(own.ptr())) {
    if (PyDict_Update(properties.ptr(), own.ptr()) < 0) rt::throw_current();
  } else {
    rt::call(properties, "update"_n, own);
  }
  py::object geometry = kind_geometry(feature);
  return feature_map(properties, geometry, feature_identifier(feature));
}

// ---------------------------------------------------------------------------------
// Map points

void point_init(rt::Args& a) {
  Handle self = a.self();
  // The base constructor runs first, so an unknown keyword fails before the icon is looked at and
  // no warning is given for a point that is not made.
  feature_base_init(self, a[5]);
  py::object icon = rt::borrow(a.ptr(4));
  // Only a text that is neither empty nor known is replaced: "Pin" gives the warning and becomes
  // "pin". None and the empty text are stored as they are, without a warning.
  if (PyUnicode_Check(icon.ptr()) && PyUnicode_GET_LENGTH(icon.ptr()) > 0 && !is_icon(icon)) {
    warn_user("'" + rt::str(icon) +
              "' is not a valid icon (see docstring for all available icons). Icon is set to "
              "default ('pin').");
    icon = py::str("pin");
  }
  rt::setattr(self, "_lat"_n, a[1]);
  rt::setattr(self, "_lon"_n, a[2]);
  rt::setattr(self, "_alt"_n, a[3]);
  rt::setattr(self, "_icon"_n, icon);
}

// Calls `cls` with keywords, so subclasses get instances of their own. Only latitude and longitude
// are taken from the geographic point; an altitude has to come through `kwargs`.
py::object point_from_geo_point(Handle cls, Handle point, Handle icon, Handle kwargs) {
  py::dict call_kwargs;
  call_kwargs["lat"] = rt::getattr(point, "lat"_n);
  call_kwargs["lon"] = rt::getattr(point, "lon"_n);
  call_kwargs["icon"] = rt::borrow(icon.ptr());
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  while (PyDict_Next(kwargs.ptr(), &pos, &key, &value)) {
    // The keys of `kwargs` are unique, so a clash can only be with "lat", "lon" or "icon" set
    // above. Without this test the later value would silently replace the point's own; the error
    // is worded like Python's for a repeated argument.
    if (PyDict_Contains(call_kwargs.ptr(), key) == 1)
      rt::raise(PyExc_TypeError, rt::str(rt::getattr(cls, "__qualname__"_n)) +
                                     "() got multiple values for keyword argument '" +
                                     rt::str(key) + "'");
    if (PyDict_SetItem(call_kwargs.ptr(), key, value) < 0) rt::throw_current();
  }
  return rt::call_star(cls, py::tuple(), call_kwargs);
}

// `MapPoint.from_geo_point(p)` of each point of a geographic polyline or polygon.
py::object map_points_of(Handle geo) {
  // Looked up once and used for all points. The points are made by the module's MapPoint whatever
  // class is being built, and without an icon or further keywords, so they get the defaults.
  py::object from_geo_point =
      rt::getattr(reinterpret_cast<PyObject*>(state().map_point), "from_geo_point"_n);
  py::object out = new_list();
  for (py::object& point : rt::iterate(rt::getattr(geo, "points"_n))) {
    append(out, rt::call(from_geo_point, point));
  }
  return out;
}

// ---------------------------------------------------------------------------------
// Polylines, lines and polygons

void polyline_init(Handle self, Handle points, Handle kwargs) {
  feature_base_init(self, kwargs);
  // `points` is the tuple of the positional arguments, so its size can be read directly. The base
  // constructor has already run, so a wrong keyword is reported before a missing point.
  if (PyTuple_GET_SIZE(points.ptr()) < 2)
    rt::raise(PyExc_ValueError, "MapPolyline should have at least two points.");
  rt::setattr(self, "_points"_n, points);
}

py::object polyline_from_geo(Handle cls, Handle polyline, Handle kwargs) {
  // The points are spread as positional arguments, cls(p1, p2, ...), since a polyline takes them
  // one by one; the constructor then checks that there are at least two.
  return rt::call_star(cls, py::tuple(map_points_of(polyline)), kwargs);
}

// A line is a polyline of exactly two points, start before end; start_point and end_point rely on
// this order.
void line_init(Handle self, Handle start, Handle end, Handle kwargs) {
  rt::call_star(declared<"MapPolyline.__init__">(), py::make_tuple(self, start, end), kwargs);
}

py::object point_at(Handle self, Py_ssize_t index) {
  py::object points = rt::getattr(self, "_points"_n);
  const Py_ssize_t n = PySequence_Size(points.ptr());
  if (n < 0) rt::throw_current();
  // A negative index counts from the end: with two points, -1 becomes 1, the end point. An index
  // outside the sequence raises IndexError.
  return rt::steal(PySequence_GetItem(points.ptr(), index < 0 ? n + index : index));
}

void polygon_init(Handle self, Handle points, Handle holes, Handle kwargs) {
  feature_base_init(self, kwargs);
  // The points need a length, so a generator is refused with Python's type error. Three is the
  // least for an area; the closing point is not to be counted, as ring() adds it.
  const Py_ssize_t n = PyObject_Size(points.ptr());
  if (n < 0) rt::throw_current();
  if (n < 3) rt::raise(PyExc_ValueError, "MapPolygon should have at least three points");
  const bool has_holes = rt::truth(holes);
  if (has_holes) {
    // This pass only warns. The hole is kept with its own holes, and the loop stops at the first
    // such case, so one polygon gives at most one warning.
    for (py::object& hole : rt::iterate(holes)) {
      if (rt::truth(rt::getattr(hole, "_holes"_n))) {
        warn_user(
            "The keyword argument 'holes' should not be used on a MapPolygon which is already a "
            "hole itself.");
        break;
      }
    }
  }
  rt::setattr(self, "_points"_n, points);
  // None or empty holes become a new list, so polygon_geometry can iterate the field without a
  // test. Given holes and points are stored as they are, not copied.
  rt::setattr(self, "_holes"_n, has_holes ? rt::borrow(holes.ptr()) : new_list());
}

py::object polygon_from_geo(Handle cls, Handle polygon, Handle kwargs) {
  // Unlike a polyline, a polygon takes its points as one argument, so the list is wrapped in a
  // tuple of one and not spread.
  return rt::call_star(cls, py::make_tuple(map_points_of(polygon)), kwargs);
}

// Returns a new list at each call, so changing what `points` or `holes` returned does not change
// the feature.
py::object list_of(Handle self, rt::Name name) {
  return rt::steal(PySequence_List(rt::getattr(self, name).ptr()));
}

// ---------------------------------------------------------------------------------
// Legend and labels

py::object legend_serialize(Handle self, HexMemo* memo) {
  py::object out = new_list();
  for (const py::object& e : rt::iterate(rt::getattr(self, "_entries"_n))) {
    // Each entry must unpack into two values, the colour first and then the label; the entries
    // keep their order.
    std::vector<py::object> entry = unpack(e, 2);
    py::object d = new_dict();
    put(d, "color"_n, hex_of(entry[0], memo));
    put(d, "label"_n, entry[1]);
    append(out, d);
  }
  return out;
}

void map_label_init(rt::Args& a) {
  Handle self = a.self();
  rt::setattr(self, "_lat"_n, a[1]);
  rt::setattr(self, "_lon"_n, a[2]);
  rt::setattr(self, "_text"_n, a[3]);
  rt::setattr(self, "_scale"_n, a[4]);
  rt::setattr(self, "_fixed_size"_n, a[5]);
}

// Writes the stored values under the field names without the underscore; nothing is converted or
// checked here or in map_label_init.
py::object map_label_serialize(Handle self) {
  py::object d = new_dict();
  put(d, "lat"_n, rt::getattr(self, "_lat"_n));
  put(d, "lon"_n, rt::getattr(self, "_lon"_n));
  put(d, "text"_n, rt::getattr(self, "_text"_n));
  put(d, "scale"_n, rt::getattr(self, "_scale"_n));
  put(d, "fixed_size"_n, rt::getattr(self, "_fixed_size"_n));
  return d;
}

}  // namespace

// Applies the same rule as the "id" of a Feature, so the two agree. The result is null when no
// identifier is set, and callers must test it before use.
py::object feature_identifier(Handle feature) {
  return identifier_value(rt::getattr(feature, "_identifier"_n));
}

// Entry for C++ callers, which can share one memo over many features. If a subclass overrides
// `_geojson`, its attribute is read instead and the memo goes unused.
py::object feature_geojson(Handle feature, HexMemo* memo) {
  static const rt::Own own("_geojson"_n, "MapFeature._geojson");
  return own.used_by(feature) ? own_geojson(feature, memo) : rt::getattr(feature, "_geojson"_n);
}

void map_bodies(rt::Module& m) {
  m.body("MapEntityLink.__init__", link_init);
  m.body("MapEntityLink._serialize", link_serialize);

  m.body("MapFeature.__init__", feature_init);
  m.body("MapFeature._geojson", [](Handle self) {
    // The pause lasts until the body returns and so covers the whole build; feature_geojson takes
    // none of its own.
    rt::CollectorPause pause;
    return own_geojson(self, nullptr);
  });
  // The base supplies neither properties nor geometry. A new kind must define both, or `_geojson`
  // fails on reaching them.
  m.body("MapFeature._geojson_properties", [](Handle) -> py::object { not_implemented(); });
  m.body("MapFeature._geojson_geometry", [](Handle) -> py::object { not_implemented(); });

  m.body("MapPoint.__init__", point_init);
  m.body("MapPoint.from_geo_point", point_from_geo_point);
  // The names of `lat`, `lon` and the GeoJSON members also appear in the rt::Own checks above, by
  // which the direct paths recognise them; rename them in both places.
  m.body("MapPoint.lat", [](Handle self) { return rt::getattr(self, "_lat"_n); });
  m.body("MapPoint.lon", [](Handle self) { return rt::getattr(self, "_lon"_n); });
  m.body("MapPoint.alt", [](Handle self) { return rt::getattr(self, "_alt"_n); });
  m.body("MapPoint._geojson_properties",
         [](Handle self) { return point_properties(self, nullptr); });
  m.body("MapPoint._geojson_geometry", [](Handle self) { return point_geometry(self); });

  m.body("MapPolyline.__init__", polyline_init);
  m.body("MapPolyline.from_geo_polyline", polyline_from_geo);
  m.body("MapPolyline.points", [](Handle self) { return list_of(self, "_points"_n); });
  m.body("MapPolyline._geojson_properties",
         [](Handle self) { return line_properties(self, nullptr); });
  m.body("MapPolyline._geojson_geometry", [](Handle self) { return line_geometry(self); });

  m.body("MapLine.__init__", line_init);
  m.body("MapLine.start_point", [](Handle self) { return point_at(self, 0); });
  m.body("MapLine.end_point", [](Handle self) { return point_at(self, -1); });

  m.body("MapPolygon.__init__", polygon_init);
  m.body("MapPolygon.from_geo_polygon", polygon_from_geo);
  m.body("MapPolygon.points", [](Handle self) { return list_of(self, "_points"_n); });
  m.body("MapPolygon.holes", [](Handle self) { return list_of(self, "_holes"_n); });
  m.body("MapPolygon._geojson_properties",
         [](Handle self) { return polygon_properties(self, nullptr); });
  m.body("MapPolygon._geojson_geometry", [](Handle self) { return polygon_geometry(self); });

  m.body("MapLegend.__init__",
         [](Handle self, Handle entries) { rt::setattr(self, "_entries"_n, entries); });
  m.body("MapLegend._serialize", [](Handle self) { return legend_serialize(self, nullptr); });

  m.body("MapLabel.__init__", map_label_init);
  m.body("MapLabel._serialize", map_label_serialize);
}

}  // namespace lumora::views
