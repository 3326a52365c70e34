// lumora.geometry: points, vectors, transformations, lines, solids, meshes and glTF export.
//
// The interface is declared in geometry.pyi; each class group's bodies are in the file named
// after it.
#include "geometry/geometry.hpp"

namespace {

namespace geo = lumora::geometry;
namespace rt = lumora::rt;

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.float_args = true, .str_args = true});
  m.after(geo::take_state);  // first: the groups' own steps read the state
  geo::vector_bodies(m);
  geo::gltf_bodies(m);
  geo::material_bodies(m);
  geo::transformable_bodies(m);
  geo::line_bodies(m);
  geo::arc_bodies(m);
  geo::revolve_bodies(m);
  geo::polygon_bodies(m);
  geo::geo_bodies(m);
  geo::function_bodies(m);
  geo::extrusion_bodies(m);
  geo::pattern_bodies(m);
  geo::polyline_bodies(m);
  geo::round_solid_bodies(m);
  geo::mesh_bodies(m);
}

}  // namespace

LUMORA_MODULE(geometry, "lumora.geometry", load)
