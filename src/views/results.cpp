// The view results: what an app's view method returns, each made of the
// sub-results of its content, built anew from the result's fields at every read
// of `_sub_results`.
#include "views/views.hpp"

#include <string>

namespace lumora::views {
namespace {

// _ViewResult.__init__(self, version=1), which every result's constructor calls
// first.
void init_envelope(Handle self) {
  // `_ViewResult.__init__` stores this number as `_version`, and `view_result_serialize` later
  // copies it into the envelope.
  rt::call(declared<"_ViewResult.__init__">(), self, rt::kw("version"_n, 1));
}

void set(Handle self, rt::Name name, Handle value) {
  rt::setattr(self, name, value);
}

py::object field(Handle self, rt::Name name) {
  return rt::getattr(self, name);
}

// The map of sub-results: (key, sub-result) pairs in envelope order.
py::object subs(std::initializer_list<std::pair<rt::Name, py::object>> entries) {
  // The pairs go in one by one, so the order written at the call is the order of the parts. A key
  // must not be view_type, version, status or error_message, because `view_result_serialize`
  // refuses those with a KeyError.
  py::object d = new_dict();
  for (const auto& [key, sub] : entries) put(d, key, sub);
  return d;
}

// Wraps the data without looking at it. The depth limit is applied when the sub-result is
// serialised, and the summary paths are checked in its `_validate`.
py::object data_sub(Handle data) {
  return rt::call(state().data_sub, data);
}

// Both fields are read at the time of the call, so a geometry or label list assigned after
// construction is picked up by the next read of `_sub_results`.
py::object geometry_sub(Handle self) {
  return rt::call(state().geometry_sub, field(self, "geometry"_n), field(self, "labels"_n));
}

// ---------------------------------------------------------------------------------
// Images

struct ImageKind {
  // Prefix of the names under which the kind's bodies are registered, such as
  // `PNGResult.__init__`.
  const char* cls;
  // Handed on as `_image_type` and compared by `image_validate_type`, so the spelling must match
  // the one used there: "jpeg", not "jpg".
  const char* type;
  bool text;       // an SVG: a text stream, encoded as UTF-8
  bool with_data;  // an image-and-data result
};

// The registered bodies keep references to these entries, so the table must live as long as the
// bodies do; at namespace scope it does.
constexpr ImageKind kImageKinds[] = {
    {"PNGResult", "png", false, false},  {"PNGAndDataResult", "png", false, true},
    {"JPGResult", "jpeg", false, false}, {"JPGAndDataResult", "jpeg", false, true},
    {"SVGResult", "svg", true, false},   {"SVGAndDataResult", "svg", true, true},
};

// The File to serialise: an in-memory stream of the kind's type becomes a File
// of its whole content; anything else (a File) is used as it is.
py::object image_file(const ImageKind& kind, Handle image) {
  // Only the stream type that fits the kind is unpacked: StringIO for the SVG kinds, BytesIO for
  // the PNG and JPEG kinds.
  py::object stream_type = rt::global(kind.text ? "StringIO"_n : "BytesIO"_n);
  // The test has three outcomes: 1, 0, or -1 with a Python exception already set, which has to be
  // passed on before the value is used as a truth value.
  const int is_stream = PyObject_IsInstance(image.ptr(), stream_type.ptr());
  if (is_stream < 0) rt::throw_current();
  if (!is_stream) return rt::borrow(image.ptr());
  // `getvalue` returns the whole buffer wherever the stream position stands, so a stream that was
  // just written needs no rewinding first.
  py::object content = rt::call(image, "getvalue"_n);
  if (kind.text) content = rt::call(content, "encode"_n, "utf-8");
  return rt::call(rt::getattr(rt::global("File"_n), "from_data"_n), content);
}

// Registers the constructor and the `image` property of one kind, plus `from_path` for the kinds
// without data. Two fields work together: `_image` holds the File that gets serialised,
// `_original_image` holds the object the app passed in, which is what reading `image` returns.
void register_image_kind(rt::Module& m, const ImageKind& kind) {
  const std::string cls = kind.cls;
  m.body((cls + ".__init__").c_str(), [&kind](rt::Args& a) {
    Handle self = a.self();
    // The conversion runs before the base constructor, so an image that fails to convert raises
    // before any field of the result is set.
    py::object file = image_file(kind, a[1]);
    // The base constructors take the image type as an extra argument that the app never passes; it
    // comes from the table entry.
    if (kind.with_data)
      rt::call(declared<"_ImageAndDataResult.__init__">(), self, file, kind.type, a[2]);
    else
      rt::call(declared<"_ImageResult.__init__">(), self, file, kind.type);
    set(self, "_original_image"_n, a[1]);
  });
  // `from_path` calls the class with a File and nothing else, which cannot fill the data argument
  // of the image-and-data kinds.
  if (!kind.with_data)
    m.body((cls + ".from_path").c_str(), [](Handle klass, Handle path) {
      return rt::call(klass, rt::call(rt::getattr(rt::global("File"_n), "from_path"_n), path));
    });
  m.body((cls + ".image").c_str(), [](Handle self) { return field(self, "_original_image"_n); });
  // Both fields change together, so that what `image` returns and what is serialised stay the same
  // picture. The conversion comes first: if it raises, both keep their old values.
  m.body((cls + ".image.setter").c_str(), [&kind](Handle self, Handle value) {
    set(self, "_image"_n, image_file(kind, value));
    set(self, "_original_image"_n, value);
  });
}

// ---------------------------------------------------------------------------------
// GeoJSON and maps

py::object geojson_sub(Handle self) {
  // The arguments are positional and must keep the order of `_GeoJSONSubResult.__init__`: geojson,
  // labels, legend, interaction groups.
  return rt::call(state().geojson_sub, field(self, "_geojson"_n), field(self, "labels"_n),
                  field(self, "legend"_n), field(self, "interaction_groups"_n));
}

// The FeatureCollection of the features, in their order.
py::object features_to_geojson(Handle features) {
  rt::CollectorPause pause;
  // One memo is shared by all features of the collection and ends with this call, so nothing is
  // carried over to the next conversion.
  HexMemo memo;
  py::object list = new_list();
  for (py::object& feature : rt::iterate(features)) {
    append(list, feature_geojson(feature, &memo));
  }
  // No features still gives a complete collection, with an empty list under "features".
  py::object d = new_dict();
  put(d, "type"_n, "FeatureCollection"_n);
  put(d, "features"_n, list);
  return d;
}

// `_features_to_geojson` as `owner` (a map result, or the MapResult class) has
// it.
py::object collection_of(Handle owner, Handle features, bool owner_is_class) {
  static const rt::Own own("_features_to_geojson"_n, "MapResult._features_to_geojson");
  // `owner_is_class` may be true only if `owner` is a type object, as the pointer is then cast to
  // one.
  const bool ours = owner_is_class ? own.used_by_type(reinterpret_cast<PyTypeObject*>(owner.ptr()))
                                   : own.used_by(owner);
  // The direct call and the call by name reach the same function unless the method was replaced,
  // since `MapResult._features_to_geojson` is registered with `features_to_geojson`. The call by
  // name is what lets an override take part.
  return ours ? features_to_geojson(features) : rt::call(owner, "_features_to_geojson"_n, features);
}

// `geojson` as read: only a map or None, refused with the message its setter gives.
py::object geojson_read(Handle self) {
  // The check is exact, so an instance of a dict subclass, such as an OrderedDict, is refused like
  // any other type. Map results do not come through here; their `geojson` getter returns the field
  // unchecked.
  py::object value = field(self, "_geojson"_n);
  if (!value.is_none() && !PyDict_CheckExact(value.ptr()))
    rt::raise(PyExc_TypeError,
              std::string("Argument 'value' has incorrect type (expected dict, got ") +
                  Py_TYPE(value.ptr())->tp_name + ")");
  return value;
}

void geojson_init(rt::Args& a, bool with_data) {
  Handle self = a.self();
  init_envelope(self);
  // The running index absorbs the optional data argument: labels, legend and interaction groups
  // are arguments 2, 3 and 4 without data, and 3, 4 and 5 with it.
  int i = 1;
  set(self, "_geojson"_n, a[i++]);
  if (with_data) set(self, "data"_n, a[i++]);
  set(self, "labels"_n, a[i++]);
  set(self, "legend"_n, a[i++]);
  set(self, "interaction_groups"_n, a[i++]);
}

// Turns the features into GeoJSON, lets the matching GeoJSON constructor fill the common fields,
// then keeps the features themselves. A map-and-data result takes its converter from the MapResult
// class, not from itself, so a converter replaced on MapResult applies to it while one defined on
// its own subclass does not.
void map_init(rt::Args& a, bool with_data) {
  Handle self = a.self();
  py::object collection =
      with_data ? collection_of(reinterpret_cast<PyObject*>(state().map_result), a[1], true)
                : collection_of(self, a[1], false);
  // (self, geojson[, data], labels, legend, *, interaction_groups)
  const rt::Kw groups = rt::kw("interaction_groups"_n, a[a.size() - 1]);
  // With data, a[2] is the data and labels and legend are a[3] and a[4]; without it, labels and
  // legend are a[2] and a[3].
  if (with_data)
    rt::call(declared<"GeoJSONAndDataResult.__init__">(), self, collection, a[2], a[3], a[4],
             groups);
  else
    rt::call(declared<"GeoJSONResult.__init__">(), self, collection, a[2], a[3], groups);
  set(self, "_features"_n, a[1]);
}

void map_bodies_of(rt::Module& m, const char* cls, bool with_data) {
  const std::string c = cls;
  // `with_data` is captured by value because the parameter is gone by the time a constructor runs.
  m.body((c + ".__init__").c_str(), [with_data](rt::Args& a) { map_init(a, with_data); });
  // This is the stored object itself. Changing it in place, for instance by appending to the list,
  // leaves `_geojson` as it was; the conversion runs again only when `features` is assigned.
  m.body((c + ".features").c_str(), [](Handle self) { return field(self, "_features"_n); });
  m.body((c + ".features.setter").c_str(), [with_data](Handle self, Handle value) {
    set(self, "_features"_n, value);
    set(self, "_geojson"_n,
        with_data ? collection_of(reinterpret_cast<PyObject*>(state().map_result), value, true)
                  : collection_of(self, value, false));
  });
  m.body((c + ".geojson").c_str(), [](Handle self) { return field(self, "_geojson"_n); });
  // The GeoJSON of a map result follows its features only.
  m.body((c + ".geojson.setter").c_str(), [](Handle, Handle) { not_implemented(); });
}

// ---------------------------------------------------------------------------------
// Web pages

// The page as a File: an in-memory text stream or a text becomes a File of that
// text.
py::object web_page(Handle html) {
  py::object from_data = rt::getattr(rt::global("File"_n), "from_data"_n);
  const int is_stream = PyObject_IsInstance(html.ptr(), rt::global("StringIO"_n).ptr());
  if (is_stream < 0) rt::throw_current();
  if (is_stream) return rt::call(from_data, rt::call(html, "getvalue"_n));
  // A str is taken as the text of the page, not as a path; `from_path` is the way in for paths.
  if (PyUnicode_Check(html.ptr())) return rt::call(from_data, html);
  // A File or None passes through untouched. None has to survive, because `web_serialize` reads it
  // as no page given.
  return rt::borrow(html.ptr());
}

// The conversion happens here and not in the constructor, so the `html` field keeps whatever the
// app passed.
py::object web_sub(Handle self) {
  return rt::call(state().web_sub, rt::kw("html"_n, web_page(field(self, "html"_n))),
                  rt::kw("url"_n, field(self, "url"_n)));
}

}  // namespace

// The constructors mostly just store their arguments. Serialising and most checks are left to the
// sub-results that `_sub_results` creates, so a wrong value often shows up only when the envelope
// is built.
void result_bodies(rt::Module& m) {
  m.body("GeometryResult.__init__", [](Handle self, Handle geometry, Handle labels) {
    init_envelope(self);
    set(self, "geometry"_n, geometry);
    set(self, "labels"_n, labels);
  });
  m.body("GeometryResult._sub_results",
         [](Handle self) { return subs({{"geometry"_n, geometry_sub(self)}}); });
  m.body("GeometryAndDataResult.__init__",
         [](Handle self, Handle geometry, Handle data, Handle labels) {
           init_envelope(self);
           set(self, "geometry"_n, geometry);
           set(self, "labels"_n, labels);
           set(self, "data"_n, data);
         });
  m.body("GeometryAndDataResult._sub_results", [](Handle self) {
    return subs({{"geometry"_n, geometry_sub(self)}, {"data"_n, data_sub(field(self, "data"_n))}});
  });
  m.body("DataResult.__init__", [](Handle self, Handle data) {
    init_envelope(self);
    set(self, "data"_n, data);
  });
  m.body("DataResult._sub_results",
         [](Handle self) { return subs({{"data"_n, data_sub(field(self, "data"_n))}}); });

  m.body("_ImageResult.__init__", [](Handle self, Handle image, Handle image_type) {
    init_envelope(self);
    set(self, "_image"_n, image);
    set(self, "_image_type"_n, image_type);
  });
  // The converted File in `_image` goes to the sub-result, not the app's own object in
  // `_original_image`.
  m.body("_ImageResult._sub_results", [](Handle self) {
    return subs({{"image"_n, rt::call(state().image_sub, field(self, "_image"_n),
                                      field(self, "_image_type"_n))}});
  });
  m.body("_ImageAndDataResult.__init__",
         [](Handle self, Handle image, Handle image_type, Handle data) {
           init_envelope(self);
           set(self, "_image"_n, image);
           set(self, "_image_type"_n, image_type);
           set(self, "data"_n, data);
         });
  m.body("_ImageAndDataResult._sub_results", [](Handle self) {
    return subs({{"image"_n, rt::call(state().image_sub, field(self, "_image"_n),
                                      field(self, "_image_type"_n))},
                 {"data"_n, data_sub(field(self, "data"_n))}});
  });
  // The loop variable has to be a reference: the bodies capture `kind` by reference, and a copy
  // would end with each turn of the loop.
  for (const ImageKind& kind : kImageKinds) register_image_kind(m, kind);

  m.body("GeoJSONResult.__init__", [](rt::Args& a) { geojson_init(a, false); });
  m.body("GeoJSONResult.geojson", geojson_read);
  m.body("GeoJSONResult.geojson.setter",
         [](Handle self, Handle value) { set(self, "_geojson"_n, value); });
  m.body("GeoJSONResult._sub_results",
         [](Handle self) { return subs({{"geojson"_n, geojson_sub(self)}}); });
  m.body("GeoJSONAndDataResult.__init__", [](rt::Args& a) { geojson_init(a, true); });
  m.body("GeoJSONAndDataResult.geojson", geojson_read);
  m.body("GeoJSONAndDataResult.geojson.setter",
         [](Handle self, Handle value) { set(self, "_geojson"_n, value); });
  m.body("GeoJSONAndDataResult._sub_results", [](Handle self) {
    return subs({{"geojson"_n, geojson_sub(self)}, {"data"_n, data_sub(field(self, "data"_n))}});
  });
  map_bodies_of(m, "MapResult", false);
  // Registered for MapResult alone; `collection_of` looks it up there for both map results.
  m.body("MapResult._features_to_geojson", features_to_geojson);
  map_bodies_of(m, "MapAndDataResult", true);

  m.body("WebResult.__init__", [](Handle self, Handle html, Handle url) {
    init_envelope(self);
    set(self, "html"_n, html);
    set(self, "url"_n, url);
  });
  m.body("WebResult.from_path", [](Handle cls, Handle path) {
    return rt::call(cls, rt::kw("html"_n, rt::call(rt::global("File"_n), "from_path"_n, path)));
  });
  m.body("WebResult._sub_results", [](Handle self) { return subs({{"web"_n, web_sub(self)}}); });
  m.body("WebAndDataResult.__init__", [](Handle self, Handle html, Handle url, Handle data) {
    init_envelope(self);
    set(self, "html"_n, html);
    set(self, "url"_n, url);
    set(self, "data"_n, data);
  });
  m.body("WebAndDataResult._sub_results", [](Handle self) {
    py::object data = field(self, "data"_n);
    // None and an empty group are both replaced by a fresh empty group, because the data
    // sub-result calls `values` on whatever it gets.
    if (!rt::truth(data)) data = rt::call(state().data_group);
    return subs({{"web"_n, web_sub(self)}, {"data"_n, data_sub(data)}});
  });

  m.body("PlotlyResult.__init__", [](Handle self, Handle figure) {
    init_envelope(self);
    set(self, "figure"_n, figure);
  });
  m.body("PlotlyResult._sub_results", [](Handle self) {
    return subs({{"plotly"_n, rt::call(state().plotly_sub, field(self, "figure"_n))}});
  });
  m.body("PlotlyAndDataResult.__init__", [](Handle self, Handle figure, Handle data) {
    init_envelope(self);
    set(self, "figure"_n, figure);
    set(self, "data"_n, data);
  });
  m.body("PlotlyAndDataResult._sub_results", [](Handle self) {
    return subs({{"plotly"_n, rt::call(state().plotly_sub, field(self, "figure"_n))},
                 {"data"_n, data_sub(field(self, "data"_n))}});
  });

  // Neither argument is required at this point. Whether a file or an address is used, or that both
  // are missing, is settled in `pdf_serialize`.
  m.body("PDFResult.__init__", [](Handle self, Handle file, Handle url) {
    init_envelope(self);
    set(self, "file"_n, file);
    set(self, "url"_n, url);
  });
  m.body("PDFResult.from_path", [](Handle cls, Handle path) {
    return rt::call(cls, rt::kw("file"_n, rt::call(rt::global("File"_n), "from_path"_n, path)));
  });
  m.body("PDFResult._sub_results", [](Handle self) {
    return subs({{"pdf"_n, rt::call(state().pdf_sub, rt::kw("file"_n, field(self, "file"_n)),
                                    rt::kw("url"_n, field(self, "url"_n)))}});
  });
}

}  // namespace lumora::views
