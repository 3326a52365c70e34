// The result envelope (_ViewResult) and the sub-results, each of which
// serialises one kind of content: data, geometry, an image, GeoJSON, a web
// page, a Plotly figure, a PDF document.
#include "views/algo/image_type.hpp"
#include "views/views.hpp"

namespace lumora::views {
namespace {

// The outermost group counts as level 1. The message in `data_serialize` spells the number out, so
// the two must be changed together.
constexpr int kMaxDataDepth = 3;

// API()._upload_temporary_file(stream, file_name[, view_type]) of the file's
// binary stream; the download address.
py::object upload(Handle file, const char* file_name, const char* view_type) {
  // The stream is open only while the scope runs, so the whole upload has to finish inside the
  // lambda; just the resulting address leaves it.
  return with_scope(rt::call(file, "open_binary"_n), [&](Handle stream) {
    py::object api = rt::call(rt::global("API"_n));
    // Without a view type the argument is left out altogether rather than passed as None, so the
    // method's own default applies.
    return view_type ? rt::call(api, "_upload_temporary_file"_n, stream, file_name, view_type)
                     : rt::call(api, "_upload_temporary_file"_n, stream, file_name);
  });
}

py::object one_entry(rt::Name key, Handle value) {
  py::object d = new_dict();
  put(d, key, value);
  return d;
}

// ---------------------------------------------------------------------------------
// The envelope

py::object view_result_validate(Handle self, Handle summary, Handle method_name) {
  // The sub-results validated here are not the ones serialised later if `_sub_results` builds them
  // at each read, as the results of this module do. A `_validate` must therefore not store
  // anything on the sub-result for `_serialize` to use. The first one that raises ends the
  // validation.
  py::object subs = rt::getattr(self, "_sub_results"_n);
  for (py::object& sub : rt::iterate(rt::call(subs, "values"_n))) {
    rt::call(sub, "_validate"_n, summary, method_name);
  }
  return none();
}

py::object view_result_serialize(Handle self) {
  py::object envelope = new_dict();
  put(envelope, "view_type"_n, rt::getattr(self, "_view_type_name"_n));
  put(envelope, "version"_n, rt::getattr(self, "_version"_n));
  put(envelope, "status"_n, "success"_n);
  put(envelope, "error_message"_n, py::str(""));
  // The map is read anew for each reserved key and once more for the parts, as a property
  // that builds it on each read gives it.
  for (const rt::Name& reserved : {"view_type"_n, "version"_n, "status"_n, "error_message"_n}) {
    // All four reserved keys are tested before any part is serialised, so a clash raises before a
    // file is uploaded and a part can never overwrite the envelope's own entries.
    const py::object subs = rt::getattr(self, "_sub_results"_n);
    const int taken = PySequence_Contains(subs.ptr(), reserved.ptr());
    if (taken < 0) rt::throw_current();
    if (taken)
      rt::raise(PyExc_KeyError,
                std::string("Not allowed to use ") + reserved.c_str() + " for subview");
  }
  const py::object subs = rt::getattr(self, "_sub_results"_n);
  for (const py::object& kv : rt::iterate(rt::call(subs, "items"_n))) {
    std::vector<py::object> entry = unpack(kv, 2);
    // The actual work, uploads included, happens in this `_serialize` call. An exception from one
    // part abandons the whole envelope, so no partial result is returned.
    if (PyObject_SetItem(envelope.ptr(), entry[0].ptr(), rt::call(entry[1], "_serialize"_n).ptr()) <
        0)
      rt::throw_current();
  }
  // The envelope has a "data" entry even for results without data: a PlotlyResult goes out with an
  // empty list there.
  if (PyDict_Contains(envelope.ptr(), "data"_n.ptr()) == 0) put(envelope, "data"_n, new_list());
  // The envelope goes out as JSON, which has no NaN or Infinity.
  return finite_json(envelope);
}

// ---------------------------------------------------------------------------------
// Data

long long as_count(Handle v) {
  const long long n = PyLong_AsLongLong(v.ptr());
  // -1 is a legitimate number as well as the error mark, so only a pending exception tells the two
  // apart.
  if (n == -1 && PyErr_Occurred()) rt::throw_current();
  return n;
}

// `current` is the level of `group`, and `deepest` is the greatest level met so far in the whole
// walk. A flat group measured from (1, 1) gives 1; if one of its rows has a subgroup with flat
// rows, the answer is 2.
long long data_depth(Handle group, long long current, long long deepest) {
  if (current > deepest) deepest = current;
  const rt::Recursion level(" while measuring the depth of a data group");
  for (py::object& row : rt::iterate(rt::call(group, "values"_n))) {
    py::object sub = rt::getattr(row, "subgroup"_n);
    // Every row's subgroup must have a length; None would raise a TypeError here. An empty
    // subgroup does not count as a level.
    const Py_ssize_t n = PyObject_Size(sub.ptr());
    if (n < 0) rt::throw_current();
    // The maximum is handed down and taken back, so it survives from one sibling to the next: rows
    // reaching levels 2, 3 and 2 give 3.
    if (n > 0) deepest = data_depth(sub, current + 1, deepest);
  }
  return deepest;
}

py::object data_serialize(Handle self) {
  py::object data = rt::getattr(self, "data"_n);
  // Measured before serialising, so data that is too deep is refused without work on its rows.
  // Three nested groups pass, four raise with "Currently: 4".
  const long long depth = data_depth(data, 1, 1);
  if (depth > kMaxDataDepth)
    rt::raise(PyExc_ValueError,
              "Data is not allowed to have more than 3 levels of depth. Currently: " +
                  std::to_string(depth));
  return serialize_group(data);
}

void data_validate(Handle self, Handle summary, Handle method_name) {
  // Without a summary there is nothing to check against.
  if (is_none(summary)) return;
  py::object data = rt::getattr(self, "data"_n);
  for (const py::object& kv : rt::iterate(rt::call(summary, "items"_n))) {
    std::vector<py::object> entry = unpack(kv, 2);
    Handle key = entry[0], item = entry[1];
    // A summary can collect items from several view methods; only those whose `_source` equals
    // this method's name are checked against this data.
    const int mine =
        PyObject_RichCompareBool(rt::getattr(item, "_source"_n).ptr(), method_name.ptr(), Py_EQ);
    if (mine < 0) rt::throw_current();
    if (!mine) continue;
    py::object path = rt::getattr(item, "_value_path"_n);
    // A text path is split at its dots, so "cost.total" becomes two steps. A path of another type
    // is taken as one single key.
    py::object keys = PyUnicode_Check(path.ptr()) ? rt::call(path, "split"_n, ".")
                                                  : py::object(py::make_tuple(path));
    py::object group = data, row;
    std::string walked;
    for (py::object& part : rt::iterate(keys)) {
      // `walked` grows with the path so that the error names the point where it broke off. For
      // "cost.total" with no "total" under "cost", the first step succeeds with "cost" and the
      // second raises with `cost.total`.
      walked = walked.empty() ? rt::str(part) : walked + "." + rt::str(part);
      // `get` answers None for an absent key, which lets the next line raise the message with the
      // path instead of a bare KeyError.
      row = rt::call(group, "get"_n, part);
      if (is_none(row)) rt::raise(PyExc_ValueError, "Missing key `" + walked + "` for summary");
      group = rt::getattr(row, "subgroup"_n);
    }
    // `row` is now the one the full path leads to, and it judges for itself whether it fits the
    // summary item.
    if (row) rt::call(row, "_validate"_n, item, key);
  }
}

// ---------------------------------------------------------------------------------
// Geometry

py::object geometry_serialize(Handle self) {
  py::object geometry = rt::getattr(self, "geometry"_n);
  py::object file_type = rt::global("File"_n);
  const auto is_instance = [](Handle obj, Handle cls) {
    const int r = PyObject_IsInstance(obj.ptr(), cls.ptr());
    if (r < 0) rt::throw_current();
    return r == 1;
  };
  py::object model;
  // A File is taken as a finished model and uploaded unchanged; everything else is first converted
  // to glTF.
  if (is_instance(geometry, file_type)) {
    model = geometry;
  } else {
    // One geometry object stands for a list of one; anything else is a sequence
    // of them.
    py::object objects = is_instance(geometry, rt::global("TransformableObject"_n))
                             ? py::object(py::make_tuple(geometry))
                             : rt::steal(PySequence_Tuple(geometry.ptr()));
    // The tuple is spread, so `to_gltf` receives each object as an argument of its own.
    model = rt::call_star(rt::getattr(rt::global("_GLTF"_n), "to_gltf"_n), objects);
  }
  py::object url = upload(model, "lumora.glb", nullptr);
  py::object labels = new_list();
  py::object given = rt::getattr(self, "labels"_n);
  // None and an empty list both leave "labels" as an empty list.
  if (rt::truth(given)) {
    for (py::object& label : rt::iterate(given)) {
      // Geometry labels are serialised through `serialize`, whereas the map labels in
      // `geojson_serialize` use `_serialize`. The two kinds of label are not interchangeable.
      append(labels, rt::call(label, "serialize"_n));
    }
  }
  py::object d = new_dict();
  put(d, "geometry"_n, url);
  put(d, "labels"_n, labels);
  return d;
}

// ---------------------------------------------------------------------------------
// Images

void image_validate_type(Handle self) {
  py::object declared = rt::getattr(self, "_image_type"_n);
  // A declared type that is not a str becomes an empty string, matches no branch below and ends in
  // the "Could not determine" error.
  const std::string type = PyUnicode_Check(declared.ptr()) ? rt::str(declared) : std::string();
  std::string found;
  if (type == "png" || type == "jpeg") {
    // Only the first bytes are read, as the type shows in the head of the file. `image_serialize`
    // fetches the full content separately afterwards.
    py::object head =
        with_scope(rt::call(rt::getattr(self, "image"_n), "open_binary"_n),
                   [](Handle stream) { return rt::call(stream, "read"_n, algo::kImageHeadSize); });
    // `bytes` points into `head` and is not a copy, so `head` must stay alive until the type has
    // been found.
    char* bytes = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(head.ptr(), &bytes, &size) < 0) rt::throw_current();
    found = algo::image_type(
        {reinterpret_cast<const unsigned char*>(bytes), static_cast<size_t>(size)});
  } else if (type == "svg") {
    // The declared type stands here; only png and jpeg are compared with the content.
    found = "svg";
  }
  // Reached for two reasons: the declared type is none of the three known ones, or the bytes match
  // no known format.
  if (found.empty()) rt::raise(PyExc_TypeError, "Could not determine the image type.");
  // A JPEG file in a PNGResult, for example, raises "Expected image of type png, but got jpeg
  // instead."
  if (found != type)
    rt::raise(PyExc_TypeError,
              "Expected image of type " + type + ", but got " + found + " instead.");
}

py::object image_serialize(Handle self) {
  // Called by name, so a check redefined in a subclass is used, and before the content is loaded
  // and encoded.
  rt::call(self, "_validate_type"_n);
  py::object content = rt::call(rt::getattr(self, "image"_n), "getvalue_binary"_n);
  py::object encoded = rt::call(rt::getattr(rt::global("base64"_n), "b64encode"_n), content);
  py::object d = new_dict();
  put(d, "type"_n, rt::getattr(self, "_image_type"_n));
  // `b64encode` returns bytes, which JSON cannot hold, so the result is decoded to a str. Base64
  // text is pure ASCII.
  put(d, "data"_n, rt::call(encoded, "decode"_n, "ascii"));
  return d;
}

// ---------------------------------------------------------------------------------
// GeoJSON

py::object interaction_groups(Handle groups) {
  py::object out = new_dict();
  // None and an empty mapping both give an empty dict, so the serialised entry is a dict in every
  // case.
  if (!rt::truth(groups)) return out;
  for (const py::object& kv : rt::iterate(rt::call(groups, "items"_n))) {
    std::vector<py::object> entry = unpack(kv, 2);
    py::object members = new_list();
    for (py::object& member : rt::iterate(entry[1])) {
      const int feature =
          PyObject_IsInstance(member.ptr(), reinterpret_cast<PyObject*>(state().map_feature));
      if (feature < 0) rt::throw_current();
      if (feature) {
        // An empty handle means that the feature has no identifier. It could not be referred to
        // from the group, so this is an error and the feature is not skipped.
        py::object id = feature_identifier(member);
        if (!id)
          rt::raise(PyExc_ValueError, "MapFeature added to interaction group '" +
                                          rt::str(entry[0]) +
                                          "' does not have its identifier set.");
        // The feature is replaced by its identifier and other members are kept as given, so both
        // may be mixed: a feature with identifier "a" next to the string "b" gives ["a", "b"].
        member = id;
      }
      append(members, member);
    }
    if (PyObject_SetItem(out.ptr(), entry[0].ptr(), members.ptr()) < 0) rt::throw_current();
  }
  return out;
}

py::object geojson_serialize(Handle self) {
  // The groups first, so that a faulty group fails before anything else is
  // serialised.
  py::object groups = interaction_groups(rt::getattr(self, "interaction_groups"_n));
  py::object labels = new_list();
  py::object given = rt::getattr(self, "labels"_n);
  if (rt::truth(given)) {
    for (py::object& label : rt::iterate(given)) {
      append(labels, rt::call(label, "_serialize"_n));
    }
  }
  py::object legend = rt::getattr(self, "legend"_n);
  // A missing legend is replaced by one without entries, so that "legend" is always produced by
  // the same `_serialize`.
  if (is_none(legend)) legend = rt::call(state().map_legend, new_list());
  py::object d = new_dict();
  // The map is passed on as stored; conversion from features has already happened in the map
  // results.
  put(d, "geojson"_n, rt::getattr(self, "geojson"_n));
  put(d, "labels"_n, labels);
  put(d, "legend"_n, rt::call(legend, "_serialize"_n));
  put(d, "interaction_groups"_n, groups);
  return d;
}

// ---------------------------------------------------------------------------------
// Web pages, Plotly figures and PDF documents

py::object web_serialize(Handle self) {
  py::object html = rt::getattr(self, "html"_n), url = rt::getattr(self, "url"_n);
  if (!is_none(url) && !is_none(html)) warn_user("Both html and url are defined, url is used");
  // The address wins over the page, and the page is then not uploaded at all. Only None counts as
  // absent here, while `pdf_serialize` also goes by the truth of the address.
  if (!is_none(url)) return one_entry("url"_n, url);
  if (!is_none(html)) return one_entry("url"_n, upload(html, "webview.html", "web"));
  rt::raise(PyExc_ValueError, "Either provide html or url named argument");
}

py::object plotly_serialize(Handle self) {
  py::object figure = rt::getattr(self, "figure"_n);
  // A dict has to be cleaned before `dumps`, which would write NaN and Infinity as bare words. The
  // pass over the finished envelope could not repair that, since the figure is then a single
  // string. A figure that is not a dict is sent on as it is.
  if (PyDict_Check(figure.ptr()))
    figure = rt::call(rt::getattr(rt::global("json"_n), "dumps"_n), finite_json(figure));
  return one_entry("figure"_n, figure);
}

py::object pdf_serialize(Handle self) {
  py::object file = rt::getattr(self, "file"_n), url = rt::getattr(self, "url"_n);
  // An empty address is no address: the document then comes from the file, or
  // is missing.
  const bool has_url = !is_none(url) && rt::truth(url);
  if (is_none(file) && !has_url)
    rt::raise(PyExc_ValueError, "Either provide file or url named argument");
  if (!is_none(file) && has_url) warn_user("Both file and url are defined, url is used");
  if (has_url) return one_entry("url"_n, url);
  // The file cannot be None here: with no usable address, a missing file has already raised above.
  return one_entry("url"_n, upload(file, "pdfview.pdf", "pdf"));
}

}  // namespace

void subresult_bodies(rt::Module& m) {
  // A sub-result class has to bring its own `_serialize`, while `_validate` accepts everything by
  // default; of the sub-results here, only the data one replaces it.
  m.body("_SubResult._serialize", [](Handle) -> py::object { not_implemented(); });
  m.body("_SubResult._validate", [](Handle, Handle, Handle) {});

  m.body("_ViewResult.__init__",
         [](Handle self, Handle version) { rt::setattr(self, "_version"_n, version); });
  // The envelope needs both this name and `_sub_results` from the concrete result class, as the
  // base has neither.
  m.body("_ViewResult._view_type_name", [](Handle) -> py::object { not_implemented("ABC"); });
  m.body("_ViewResult._sub_results", [](Handle) -> py::object { not_implemented("ABC"); });
  m.body("_ViewResult._validate", view_result_validate);
  m.body("_ViewResult._serialize", view_result_serialize);

  m.body("_DataSubResult.__init__",
         [](Handle self, Handle data) { rt::setattr(self, "data"_n, data); });
  m.body("_DataSubResult._serialize", data_serialize);
  // The Python entry to the depth count. `data_serialize` calls `data_depth` directly, so
  // redefining this method does not alter the limit.
  m.body("_DataSubResult._get_maximum_data_depth",
         [](Handle group, Handle current, Handle deepest) {
           return data_depth(group, as_count(current), as_count(deepest));
         });
  m.body("_DataSubResult._validate", data_validate);

  m.body("_GeometrySubResult.__init__", [](Handle self, Handle geometry, Handle labels) {
    rt::setattr(self, "geometry"_n, geometry);
    rt::setattr(self, "labels"_n, labels);
  });
  m.body("_GeometrySubResult._serialize", geometry_serialize);

  m.body("_ImageSubResult.__init__", [](Handle self, Handle image, Handle image_type) {
    rt::setattr(self, "image"_n, image);
    rt::setattr(self, "_image_type"_n, image_type);
  });
  m.body("_ImageSubResult._serialize", image_serialize);
  // Registered under its own name because `image_serialize` calls it through the object.
  m.body("_ImageSubResult._validate_type", image_validate_type);

  // Arguments 1 to 4 are the ones `geojson_sub` passes by position, so a change of order has to be
  // made in both places.
  m.body("_GeoJSONSubResult.__init__", [](rt::Args& a) {
    rt::setattr(a.self(), "geojson"_n, a[1]);
    rt::setattr(a.self(), "labels"_n, a[2]);
    rt::setattr(a.self(), "legend"_n, a[3]);
    rt::setattr(a.self(), "interaction_groups"_n, a[4]);
  });
  m.body("_GeoJSONSubResult._serialize", geojson_serialize);

  m.body("_WebSubResult.__init__", [](Handle self, Handle html, Handle url) {
    rt::setattr(self, "html"_n, html);
    rt::setattr(self, "url"_n, url);
  });
  m.body("_WebSubResult._serialize", web_serialize);

  m.body("_PlotlySubResult.__init__",
         [](Handle self, Handle figure) { rt::setattr(self, "figure"_n, figure); });
  m.body("_PlotlySubResult._serialize", plotly_serialize);

  m.body("_PDFSubResult.__init__", [](Handle self, Handle file, Handle url) {
    rt::setattr(self, "url"_n, url);
    rt::setattr(self, "file"_n, file);
  });
  m.body("_PDFSubResult._serialize", pdf_serialize);
}

}  // namespace lumora::views
