// lumora.geometry: points, vectors, transformations, lines, solids, meshes and glTF export.
//
// The load sequence binds the module's 102 names in source order: the imports, the two
// loggers and the type variable, then every class and function declaration.
#include "geometry/geometry.hpp"

namespace {

namespace geo = lumora::geometry;
namespace rt = lumora::rt;
namespace py = pybind11;

void load(rt::Module& m) {
  geo::state().globals = geo::keep(m.dict());

  m.import("copy");
  m.import("logging");
  m.import("math");
  m.import("uuid");
  m.import("warnings");
  m.from_import("abc", {"abstractmethod", "ABC"});
  m.from_import("itertools", {"tee"});
  m.from_import("typing", {"Iterator", "TextIO", "Dict", "List", "Optional", "Tuple", "TypeVar", "Union",
                           "cast", "Sequence", "Any"});
  m.from_import(".core", {"Color", "ISCLOSE_ATOL", "ISCLOSE_RTOL", "File", "_removed_argument_deprecation"});
  // numpy and the mesh library may warn while they load; those warnings are discarded and the
  // caller's warning settings are restored afterwards, also when an import fails.
  m.exec(
      "with warnings.catch_warnings():\n"
      "    warnings.simplefilter('ignore')\n"
      "    import numpy as np\n"
      "    from lumora._vendor import trimesh\n");
  py::object logging = m.dict()["logging"];
  m.set("trimesh_logger", logging.attr("getLogger")("trimesh"));
  const std::string& name = m.name();
  m.set("logger", logging.attr("getLogger")(name.substr(0, name.rfind('.'))));
  m.set("T", m.dict()["TypeVar"]("T"));

  m.set_policy(rt::Policy{.float_args = true, .str_args = true});
  geo::declare_vector(m);
  geo::declare_gltf(m);
  geo::declare_material(m);
  geo::declare_transformable_object(m);
  geo::declare_group(m);
  geo::declare_point(m);
  geo::declare_line(m);
  geo::declare_line_functions(m);
  geo::declare_revolve(m);
  geo::declare_line_revolve(m);
  geo::declare_arc(m);
  geo::declare_arc_revolve(m);
  geo::declare_triangle(m);
  geo::declare_cartesian_axes(m);
  geo::declare_rdwgs_converter(m);
  geo::declare_coordinate_functions(m);
  geo::declare_extrusions(m);
  geo::declare_helper_functions(m);
  geo::declare_patterns(m);
  geo::declare_polygon(m);
  geo::declare_polyline(m);
  geo::declare_round_solids(m);
  geo::declare_current_next(m);
  geo::declare_geo_types(m);
  geo::declare_meshes(m);
}

}  // namespace

LUMORA_MODULE(geometry, "lumora.geometry", load)
