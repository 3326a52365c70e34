// Model: its collections and their identity index, the read-only snapshots, the model
// description and the input files from the template service, and the two builders that do
// more than the table of builders.cpp (create_layer, create_circular_plane).
#include "external/brenko/brenko/brenko.hpp"
#include "external/brenko/entry_checks.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace lumora::brenko {

// Gives a Python model object its behaviour: model_bodies binds the constructor, the read-only
// properties, the two exporters and two builders to names under "Model.". The constructor puts one
// layer dict and a set of lists on the instance, and the rest of the code works on those
// attributes. A builder checks that its arguments belong to the model by identity, takes the
// collection size plus one as the new number, constructs the object and registers it last, so the
// checks must come before anything that registers. The exporters go the other way: the collections
// become a plain description, which is posted to the template service, and its answer is unpacked
// into two input files.
void value_error(const std::string& message) {
  rt::raise(PyExc_ValueError, message);
}

namespace {

// The model's list collections in creation order (the layers are the map `_layers`).
const std::array<const char*, 42> kLists = {
    "_cross_sections",
    "_concrete_materials",
    "_subsoils",
    "_nonlinear_functions",
    "_orthotropy_objects",
    "_nodes",
    "_beams",
    "_cross_links",
    "_arbitrary_profile_spans",
    "_arbitrary_profiles",
    "_hinges_on_beam",
    "_hinges_on_plane",
    "_sections_on_beam",
    "_planes",
    "_open_slabs",
    "_internal_edges",
    "_rigid_arms",
    "_point_supports",
    "_point_supports_line",
    "_line_supports_line",
    "_line_supports_surface",
    "_surface_supports",
    "_load_cases",
    "_load_groups",
    "_load_combinations",
    "_nonlinear_load_combinations",
    "_result_classes",
    "_point_loads",
    "_point_loads_node",
    "_point_moments_node",
    "_line_loads",
    "_line_moments_on_beam",
    "_line_moments_on_plane",
    "_line_force_surface_list",
    "_surface_loads",
    "_thermal_loads",
    "_thermal_surface_loads",
    "_free_surface_loads",
    "_free_line_loads",
    "_free_point_loads",
    "_integration_strips",
    "_sections_on_plane",
};

// The objects of a collection: the list itself, or the layer map's values.
py::object members(Handle model, rt::Name collection) {
  py::object held = rt::getattr(model, collection);
  // The layer map is keyed by name, and iterating the dict itself would give those names. The
  // values are the layer objects, which is what an identity test needs.
  if (PyDict_Check(held.ptr())) return rt::call(held, "values"_n);
  return held;
}

}  // namespace

namespace {

// Where the last object found in a list stood, by the list's address. Only the order of the
// scan depends on it: a stale entry (a list changed in place, or freed and its address taken
// again) makes a scan longer, never its answer different.
struct ScanStart {
  // Only an address to compare with: it holds no reference and is not dereferenced through this
  // field, so it may outlive the list it came from.
  PyObject* list = nullptr;
  Py_ssize_t position = 0;
};

// The entry for `list`: four ways per set, so that the few lists that builders look up in turn
// keep theirs; a list not held takes the set's next way.
ScanStart& scan_start(PyObject* list) {
  constexpr std::size_t kSets = 128;
  constexpr std::size_t kWays = 4;
  struct Set {
    std::array<ScanStart, kWays> ways;
    std::size_t next = 0;
  };
  // One table for the whole process, shared by the lists of every model. Unused ways hold a null
  // list, which matches no real one.
  static std::array<Set, kSets> sets;
  // The shift drops the low address bits, which alignment leaves nearly constant. The
  // multiplication carries the remaining differences upwards, so the set is chosen from bit 32 on
  // instead of from the low bits.
  const std::uint64_t mixed = (reinterpret_cast<std::uintptr_t>(list) >> 4) * 0x9E3779B97F4A7C15u;
  Set& set = sets[(mixed >> 32) % kSets];
  for (ScanStart& way : set.ways)
    if (way.list == list) return way;
  ScanStart& way = set.ways[set.next];
  // The turn moves on only when a list is taken in, not when one is found. A fifth list in a set
  // therefore replaces the one taken in first, however often that one was used.
  set.next = (set.next + 1) % kWays;
  // The largest position is beyond the end of any list, which makes list_holds start at the last
  // item.
  way = ScanStart{list, PY_SSIZE_T_MAX};
  return way;
}

// Whether `obj` itself is an item of `list`. Builders are mostly given objects registered just
// before, or next to the one looked up last, so the scan runs outwards from there (from the end
// for a list not seen before).
bool list_holds(PyObject* list, PyObject* obj) {
  const Py_ssize_t n = PyList_GET_SIZE(list);
  ScanStart& start = scan_start(list);
  // A remembered position past the end, after the list has shrunk, falls back to the last item.
  // For an empty list this gives -1: the loop below runs once, the bounds test skips the index,
  // and the answer is false.
  const Py_ssize_t from = start.position < n ? start.position : n - 1;
  // The loop goes on while either side still has items. With 5 items and a start at 3 it tests 3
  // (twice), then 4 and 2, then 1, then 0; indices outside the list on the shorter side are
  // skipped.
  for (Py_ssize_t d = 0; from + d < n || from - d >= 0; ++d) {
    for (const Py_ssize_t i : {from + d, from - d}) {
      if (i < 0 || i >= n || PyList_GET_ITEM(list, i) != obj) continue;
      // Only a hit moves the start. A failed search has visited the whole list and leaves the old
      // position for the next call.
      start.position = i;
      return true;
    }
  }
  return false;
}

}  // namespace

bool in_collection(Handle model, rt::Name collection, Handle obj) {
  // Membership is identity; comparing addresses runs no Python code, so the order in which a
  // list is scanned does not show.
  py::object held = members(model, collection);
  // Direct item access is valid for a plain list only. The values view of the layer map, or a list
  // subclass, goes through ordinary iteration below.
  if (PyList_CheckExact(held.ptr())) return list_holds(held.ptr(), obj.ptr());
  for (Handle item : held)
    if (item.ptr() == obj.ptr()) return true;
  return false;
}

// The key selects the kind of collection: with one the object goes into a dict, without one (a
// null handle) it is appended to a list. A dict entry with an equal key would be replaced
// silently, so the caller has to test for duplicates first, as create_layer does.
void register_object(Handle model, rt::Name collection, Handle obj, Handle key) {
  py::object held = rt::getattr(model, collection);
  if (key) {
    if (PyDict_SetItem(held.ptr(), key.ptr(), obj.ptr()) < 0) rt::throw_current();
  } else if (PyList_Append(held.ptr(), obj.ptr()) < 0) {
    rt::throw_current();
  }
}

// Works for the lists and the layer dict alike. Builders call it before they register, so size
// plus one is the number of the new object: with two layers present the next one gets 3.
Py_ssize_t collection_size(Handle model, rt::Name collection) {
  const Py_ssize_t n = PyObject_Length(rt::getattr(model, collection).ptr());
  if (n < 0) rt::throw_current();
  return n;
}

namespace {

// ---------------------------------------------------------------------------------
// The model description

// Keys of the description in order, with what each holds: a collection, a filtered
// collection ("=" rules) or one setup object ("!").
const std::array<std::pair<const char*, const char*>, 47> kDescription = {{
    {"concrete_en1992_1_1", "=general"},
    {"concrete_en1992_2", "=bridges"},
    {"layers", "=layers"},
    {"nonlinear_functions", "_nonlinear_functions"},
    {"subsoils", "_subsoils"},
    {"orthotropy_objects", "_orthotropy_objects"},
    {"cross_sections", "=sections"},
    {"numerical_cross_sections", "=numerical"},
    {"nodes", "_nodes"},
    {"beams", "_beams"},
    {"cross_links", "_cross_links"},
    {"arbitrary_profiles", "_arbitrary_profiles"},
    {"hinges_on_beam", "_hinges_on_beam"},
    {"sections_on_beam", "_sections_on_beam"},
    {"planes", "_planes"},
    {"open_slabs", "_open_slabs"},
    {"internal_edges", "_internal_edges"},
    {"rigid_arms", "_rigid_arms"},
    {"point_supports", "_point_supports"},
    {"point_supports_line", "_point_supports_line"},
    {"line_supports_line", "_line_supports_line"},
    {"line_supports_surface", "_line_supports_surface"},
    {"surface_supports", "_surface_supports"},
    {"hinges_on_plane", "_hinges_on_plane"},
    {"load_cases", "_load_cases"},
    {"load_groups", "_load_groups"},
    {"load_combinations", "_load_combinations"},
    {"nonlinear_load_combinations", "_nonlinear_load_combinations"},
    {"result_classes", "_result_classes"},
    {"point_loads_node", "_point_loads_node"},
    {"point_loads", "_point_loads"},
    {"point_moments_node", "_point_moments_node"},
    {"line_loads", "_line_loads"},
    {"line_moments_on_beam", "_line_moments_on_beam"},
    {"line_moments_on_plane", "_line_moments_on_plane"},
    {"line_force_surface_list", "_line_force_surface_list"},
    {"surface_loads", "_surface_loads"},
    {"thermal_loads", "_thermal_loads"},
    {"thermal_surface_loads", "_thermal_surface_loads"},
    {"free_surface_loads", "_free_surface_loads"},
    {"free_line_loads", "_free_line_loads"},
    {"free_point_loads", "_free_point_loads"},
    {"integration_strips", "_integration_strips"},
    {"sections_on_plane", "_sections_on_plane"},
    {"mesh_setup", "!_mesh_setup"},
    {"solver_setup", "!_solver_setup"},
    {"project_data", "!_project_data"},
}};

template <class Keep>
py::list filtered(Handle items, Keep keep) {
  py::list out;
  for (Handle item : items)
    if (keep(item)) out.append(item);
  return out;
}

// PyObject_RichCompareBool counts identical objects as equal without calling their comparison. A
// comparison that raises returns -1, which must become an exception here and not pass for "equal"
// or "not equal".
bool equals(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r == 1;
}

// The first character of the rule decides how it is read: '!' gives the attribute itself, '_' a
// new list copied from the collection, '=' a special case. Whatever is left after the layer and
// concrete rules is treated as one of the two cross-section rules, so a new '=' rule needs its own
// branch above that point.
py::object description_value(Handle model, const std::string& rule) {
  if (rule[0] == '!') return rt::getattr(model, rt::Name(rule.c_str() + 1));
  if (rule[0] == '_') return py::list(rt::getattr(model, rt::Name(rule.c_str())));
  if (rule == "=layers") return rt::getattr(model, "layers"_n);  // what the property gives
  if (rule == "=general" || rule == "=bridges") {
    py::object part = rt::getattr(rt::getattr(rt::global("Concrete"_n), "ECPart"_n),
                                  rule == "=general" ? "GENERAL"_n : "BRIDGES"_n);
    // A material whose part equals neither of the two values appears under neither concrete key.
    return filtered(rt::getattr(model, "_concrete_materials"_n),
                    [&](Handle c) { return equals(rt::getattr(c, "ec_part"_n), part); });
  }
  py::object numerical = rt::global("NumericalCrossSection"_n);
  const bool want_numerical = rule == "=numerical";
  return filtered(rt::getattr(model, "_cross_sections"_n), [&](Handle c) {
    const int r = PyObject_IsInstance(c.ptr(), numerical.ptr());
    if (r < 0) rt::throw_current();
    // The two cross-section rules complement each other: every section passes exactly one of them,
    // so none is lost or listed twice between the two keys.
    return (r == 1) == want_numerical;
  });
}

py::object serialize_model(Handle model) {
  py::dict description;
  for (const auto& [key, rule] : kDescription)
    description[py::str(key)] = description_value(model, rule);
  // Every object at any depth is written as its own object map; the JSON text is read back
  // so that the description holds plain values only.
  py::object json = rt::global("json"_n);
  // json calls this for a value it cannot encode and then encodes what it returns, which is how
  // objects nested inside other objects are reached.
  py::object serialize =
      rt::call(rt::getattr(py::module_::import("operator"), "methodcaller"_n), "_serialize");
  py::object text = rt::call(json, "dumps"_n, description, rt::kw("default"_n, serialize));
  // The round trip also settles the types: the layers property gives a tuple, which comes back as
  // a list, and a dict key that was an int comes back as a string.
  return rt::call(json, "loads"_n, text);
}

// ---------------------------------------------------------------------------------
// Input files from the template service

// The service's gzip content, read by the gzip module block by block within the result size
// limit of the job protocol; the codec's own errors pass.
py::object gunzip_limited(const std::string& key, Handle compressed) {
  constexpr Py_ssize_t kBlock = 1 << 20;
  py::object limit_obj =
      rt::getattr(py::module_::import("lumora.external.fenwix"), "_RESULT_SIZE_LIMIT"_n);
  // A limit of None means unlimited, expressed as the largest 64-bit value so that the test in the
  // loop needs no special case.
  const std::uint64_t limit = limit_obj.is_none() ? UINT64_MAX : py::cast<std::uint64_t>(limit_obj);
  const py::object bytes_io = rt::global("BytesIO"_n);
  rt::Closing gzip_file(rt::call(rt::getattr(rt::global("gzip"_n), "GzipFile"_n),
                                 rt::kw("fileobj"_n, rt::call(bytes_io, compressed))));
  const py::object read = rt::getattr(gzip_file.get(), "read"_n);
  const py::object content = rt::call(bytes_io);
  const py::object write = rt::getattr(content, "write"_n);
  std::uint64_t size = 0;
  while (true) {
    const py::object block = rt::call(read, kBlock);
    const Py_ssize_t n = PyObject_Length(block.ptr());
    if (n < 0) rt::throw_current();
    if (n == 0) break;
    size += static_cast<std::uint64_t>(n);
    // The test comes before the write, so the collected content stays within the limit and at most
    // one further block is held in memory. With full blocks and a limit of 2.5 MiB, the third
    // block is refused after 2 MiB were written.
    if (size > limit)
      rt::raise(PyExc_ValueError, "Value of key " + key + " is larger than the size limit of " +
                                      std::to_string(limit) + " bytes");
    rt::call(write, block);
  }
  gzip_file.close();
  // Writing left the position at the end; without the rewind the caller's first read would return
  // nothing.
  rt::call(content, "seek"_n, 0);
  return content;
}

py::object generate_xml_input(Handle model, bool as_file) {
  // Goes through the Python attribute and not straight to serialize_model, so a subclass that
  // overrides _serialize is respected.
  py::object description = rt::call(model, "_serialize"_n);
  py::dict body;
  body["input"] = description;
  const py::object answer = rt::catching(
      [] { return rt::global("InternalError"_n); },
      [&] {
        return rt::call(rt::global("_post_on_addon_endpoint"_n), "fillbrenkotemplate/v6/jobs/",
                        body, rt::kw("timeout"_n, 60));
      },
      [](py::error_already_set& e) -> py::object {
        rt::raise_from(rt::call(py::handle(PyExc_Exception),
                                "Input file could not be generated, please check your model"),
                       e);
      });
  py::object streamed = rt::call(rt::global("_StreamedDict"_n), "from_dict"_n, answer);
  // As files, a missing value arrives as None and is reported below, input file first. The other
  // branch looks the keys up as items, decodes base64 and unpacks the gzip content itself. Both
  // return the pair in the same order: input file, then def file.
  if (as_file) {
    py::object input =
        rt::call(streamed, "get_value_as_file"_n, "input_file", rt::kw("decompress"_n, true));
    py::object def =
        rt::call(streamed, "get_value_as_file"_n, "def_file", rt::kw("decompress"_n, true));
    if (input.is_none()) value_error("Could not generate xml input file");
    if (def.is_none()) value_error("Could not generate def-file");
    return py::make_tuple(input, def);
  }
  py::object b64decode = rt::getattr(rt::global("base64"_n), "b64decode"_n);
  py::list files;
  for (const char* key : {"input_file", "def_file"}) {
    py::object text = rt::steal(PyObject_GetItem(streamed.ptr(), py::str(key).ptr()));
    files.append(gunzip_limited(key, rt::call(b64decode, text)));
  }
  return py::make_tuple(files[0], files[1]);
}

// ---------------------------------------------------------------------------------
// Builders that do more than the table

py::object create_layer(rt::Args& a, EntryChecks& entry) {
  // The checks are prepared on the first call and reused afterwards, because the EntryChecks
  // object lives with the registered body and not with the call.
  if (!entry.ready()) entry.prepare(a.function());
  if (a.size() != 5)
    rt::raise(PyExc_RuntimeError, "create_layer is declared with other parameters");
  PyObject* values[5];
  // The values array holds bare pointers. Objects stored in owned stay alive until the function
  // returns, which covers each later use of those pointers.
  py::object owned[5];
  for (int i = 0; i < 5; ++i) values[i] = a.ptr(i);
  entry.apply(a.function(), values, owned);
  Handle model = a.self();
  py::object number = py::int_(collection_size(model, "_layers"_n) + 1);
  py::object name = rt::borrow(values[1]);
  // None and an empty string both ask for the default name; as the third layer it becomes
  // "Layer3".
  if (!rt::truth(name)) name = py::str("Layer" + rt::str(number));
  py::object layers = rt::getattr(model, "_layers"_n);
  // Default names are tested too: if an earlier layer was explicitly named "Layer3", an unnamed
  // third layer is refused. A negative result means that the lookup itself raised, for example for
  // an unhashable name.
  const int present = PyDict_Contains(layers.ptr(), name.ptr());
  if (present < 0) rt::throw_current();
  if (present) value_error("Layer '" + rt::str(name) + "' already exists in current model.");
  py::object layer = rt::call(rt::global("Layer"_n), number, name, Handle(values[2]),
                              Handle(values[3]), Handle(values[4]));
  // Registered only once the constructor has succeeded, so a refused layer leaves the map and the
  // next number unchanged.
  register_object(model, "_layers"_n, layer, name);
  return layer;
}

// create_circular_plane(self, center_node, diameter, thickness, *, material, axis, name,
// plane_type, layer, internal_nodes, swap_orientation, lcs_rotation, fem_model, orthotropy)
py::object create_circular_plane(rt::Args& a, EntryChecks& entry) {
  const rt::Function& fn = a.function();
  if (!entry.ready()) entry.prepare(fn);
  constexpr int kSlots = 14;
  if (a.size() != kSlots)
    rt::raise(PyExc_RuntimeError, "create_circular_plane is declared with other parameters");
  PyObject* v[kSlots];
  py::object owned[kSlots];
  for (int i = 0; i < kSlots; ++i) v[i] = a.ptr(i);
  entry.apply(fn, v, owned);
  // These indices must follow the parameter order of the Python declaration, with self as 0, and
  // their count must equal kSlots; the size test above notices a changed count but not a changed
  // order.
  enum {
    Self,
    Center,
    Diameter,
    Thickness,
    Material,
    Axis,
    Name,
    PlaneType,
    Layer,
    Internal,
    Swap,
    Lcs,
    Fem,
    Ortho
  };
  Handle model = a.self();
  // None or an empty collection becomes a new list, while a non-empty one is handed to the plane
  // as the caller gave it.
  py::object internal = rt::truth(v[Internal]) ? rt::borrow(v[Internal]) : py::list();
  // This and the following membership tests run before create_node, so a foreign node, layer or
  // orthotropy is refused while the model is still unchanged.
  if (!in_collection(model, "_nodes"_n, v[Center]))
    value_error("Center node not defined in current model");
  for (Handle node : internal)
    if (!in_collection(model, "_nodes"_n, node))
      value_error("One or more internal nodes not defined in current model");
  if (rt::truth(v[Layer]) && !in_collection(model, "_layers"_n, v[Layer]))
    value_error("Layer not defined in current model");
  if (rt::truth(v[Ortho]) && !in_collection(model, "_orthotropy_objects"_n, v[Ortho]))
    value_error("Orthotropy not defined in current model");

  py::object vector = rt::global("Vector"_n);
  py::object axis;
  // Three forms are accepted: None means the z direction, a tuple is unpacked into a Vector, and
  // anything else is used as it is and so must offer cross, x, y and z.
  if (v[Axis] == Py_None) {
    axis = rt::call(vector, 0, 0, 1);
  } else if (PyTuple_Check(v[Axis])) {
    axis = rt::call_star(vector, v[Axis]);
  } else {
    axis = rt::borrow(v[Axis]);
  }
  py::object perpendicular = rt::call(axis, "cross"_n, rt::call(vector, 1, 0, 0));
  // An axis along x has a zero cross product with (1, 0, 0), which has no direction to normalize;
  // y is perpendicular to such an axis and takes its place.
  if (equals(perpendicular, rt::call(vector, 0, 0, 0))) perpendicular = rt::call(vector, 0, 1, 0);
  py::object half = rt::steal(PyNumber_Multiply(v[Diameter], py::float_(0.5).ptr()));
  py::object radius =
      rt::steal(PyNumber_Multiply(rt::call(perpendicular, "normalize"_n).ptr(), half.ptr()));
  Handle center = v[Center];
  // Adds a vector to the centre node's coordinates. With centre (1, 2, 0), diameter 4 and the
  // default axis, the radius vector is (0, 2, 0), so the vertex is at (1, 4, 0) and the axis point
  // at (1, 2, 1).
  auto moved = [&](Handle by) {
    py::tuple point(3);
    int i = 0;
    for (rt::Name c : {"x"_n, "y"_n, "z"_n}) {
      PyObject* sum = PyNumber_Add(rt::getattr(center, c).ptr(), rt::getattr(by, c).ptr());
      if (!sum) rt::throw_current();
      // PyTuple_SET_ITEM takes over the new reference from PyNumber_Add, so the sum must not be
      // released here as well.
      PyTuple_SET_ITEM(point.ptr(), i++, sum);
    }
    return point;
  };
  // The plane is given a point on its axis, the centre plus the axis vector, and not the bare
  // direction.
  py::tuple axis_point = moved(axis);
  py::tuple vertex_point = moved(radius);
  PyObject* vertex_name =
      PyNumber_Add(rt::getattr(center, "name"_n).ptr(), py::str("_vertex").ptr());
  if (!vertex_name) rt::throw_current();
  py::object vertex_name_obj = rt::steal(vertex_name);
  py::object vertex = rt::call(model, "create_node"_n, vertex_name_obj, py::object(vertex_point[0]),
                               py::object(vertex_point[1]), py::object(vertex_point[2]));

  py::object number = py::int_(collection_size(model, "_planes"_n) + 1);
  py::object name = rt::borrow(v[Name]);
  if (!rt::truth(name)) name = py::str("S" + rt::str(number));
  // The vertex node is registered already: a plane that its constructor refuses leaves it in
  // the node collection.
  py::object plane = rt::call(
      rt::global("Plane"_n), number, name, Handle(v[Thickness]), Handle(v[Material]),
      rt::kw("plane_type"_n, Handle(v[PlaneType])), rt::kw("layer"_n, Handle(v[Layer])),
      rt::kw("center_node"_n, center), rt::kw("vertex_node"_n, vertex),
      rt::kw("axis"_n, axis_point), rt::kw("internal_nodes"_n, internal),
      rt::kw("swap_orientation"_n, Handle(v[Swap])), rt::kw("lcs_rotation"_n, Handle(v[Lcs])),
      rt::kw("fem_model"_n, Handle(v[Fem])), rt::kw("orthotropy"_n, Handle(v[Ortho])));
  // No key is passed, so the plane is appended to a list. Its name is not compared here with those
  // of other planes, unlike a layer's name.
  register_object(model, "_planes"_n, plane);
  return plane;
}

}  // namespace

void model_bodies(rt::Module& m) {
  m.body("Model.__init__", [](Handle self, Handle mesh_setup, Handle solver_setup,
                              Handle project_data) {
    rt::setattr(self, "_layers"_n, py::dict());
    // Each instance gets its own new lists. The attributes must exist before any builder or
    // property runs, since all of them read the collections by name.
    for (const char* list : kLists) rt::setattr(self, rt::Name(list), py::list());
    const std::pair<Handle, const char*> setups[] = {
        {mesh_setup, "MeshSetup"}, {solver_setup, "SolverSetup"}, {project_data, "ProjectData"}};
    // Runs parallel to setups: entry i names the attribute that receives setup i, so both arrays
    // must keep the same order.
    const rt::Name attrs[] = {"_mesh_setup"_n, "_solver_setup"_n, "_project_data"_n};
    for (int i = 0; i < 3; ++i) {
      const auto& [given, cls] = setups[i];
      // A setup that is None or otherwise false is replaced by a default object, made by calling
      // its class without arguments.
      rt::setattr(self, attrs[i],
                  rt::truth(given) ? rt::borrow(given) : rt::call(rt::global(rt::Name(cls))));
    }
  });
  // Snapshots of the collections.
  m.body("Model.layers", [](Handle self) { return py::tuple(members(self, "_layers"_n)); });
  for (const char* list : kLists) {
    // This list stays internal: it gets no property and has no key in the description.
    if (std::string(list) == "_arbitrary_profile_spans") continue;
    const rt::Name attr(list);
    // Skipping the underscore turns "_nodes" into "Model.nodes". The tuple is a copy of the list
    // but holds the same objects: later additions do not show in it, while changes to an object
    // do.
    m.body((std::string("Model.") + (list + 1)).c_str(),
           [attr](Handle self) { return py::tuple(rt::getattr(self, attr)); });
  }
  for (const char* setup : {"mesh_setup", "solver_setup", "project_data"}) {
    const rt::Name attr((std::string("_") + setup).c_str());
    // Unlike the collections, a setup is returned as the object itself, so a change made through
    // the property reaches the model and its description.
    m.body((std::string("Model.") + setup).c_str(),
           [attr](Handle self) { return rt::getattr(self, attr); });
  }
  m.body("Model._serialize", [](Handle self) { return serialize_model(self); });
  m.body("Model.generate_xml_input",
         [](Handle self, bool as_file) { return generate_xml_input(self, as_file); });
  // Shared ownership keeps the prepared checks alive between calls, for as long as the body holds
  // them.
  auto layer_entry = std::make_shared<EntryChecks>();
  m.body("Model.create_layer",
         [layer_entry](rt::Args& a) { return create_layer(a, *layer_entry); });
  // A separate object from the layer's, because the checks are prepared from the declaration of
  // one particular function.
  auto plane_entry = std::make_shared<EntryChecks>();
  m.body("Model.create_circular_plane",
         [plane_entry](rt::Args& a) { return create_circular_plane(a, *plane_entry); });
}

}  // namespace lumora::brenko
