// The glTF exporter, meshes read from OBJ files and the OBJ/MTL readers.
#include "geometry/geometry.hpp"

namespace lumora::geometry {

void declare_gltf(rt::Module& m) {
  rt::ClassBuilder c(m, "_GLTF");
  c.staticmethod("add_geometry_to_scene",
                 "(scene: trimesh.Scene, geometry: trimesh.parent.Geometry3D, *, name: str, "
                 "transform: np.ndarray = None) -> str",
                 todo(c, "add_geometry_to_scene"), " Method to add geometry to an existing scene. ");
  c.classmethod("to_gltf", "(cls, *objects: 'TransformableObject') -> File", todo(c, "to_gltf"));
  c.finish();
}

void declare_meshes(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "_Mesh", "TransformableObject");
    c.def("__init__", "(self, vertices: List[List[float]], faces: List[List[int]], material: Material = None)",
          todo(c, "__init__"), R"(Fundamental visualisation geometry, built up from vertices and faces.

:param vertices: List of vertices.
:param faces: List of faces.
:param material: Optional material.
)");
    c.classmethod("from_obj", "(cls, file: TextIO, material: Material = None) -> '_Mesh'", todo(c, "from_obj"),
                  R"(Create a _Mesh object from an OBJ file. All vertices and faces go into one mesh; groups in the
file are not taken into account (use _MeshAssembly to get the groups as separate meshes).

:param file: Stream of the OBJ file.
:param material: Material of the mesh.
)");
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
    c.finish();
  }
  m.def("_parse_vertices_and_faces_from_obj", "(file: TextIO) -> Tuple[list, list]",
        rt::not_implemented("_parse_vertices_and_faces_from_obj"),
        "Read the vertices and faces of an OBJ file, without regard to the groups defined in the file.\n\n"
        ":returns: vertices, faces\n");
  {
    rt::ClassBuilder c(m, "_MeshAssembly", "Group");
    c.def("__init__", "(self, meshes: List[_Mesh])", todo(c, "__init__"),
          "Group of meshes.\n\n:param meshes: Meshes of the assembly.\n");
    c.classmethod("from_obj",
                  "(cls, file: TextIO, material_library: TextIO = None, default_material: Material = None) -> '_MeshAssembly'",
                  todo(c, "from_obj"), R"(Create a _MeshAssembly object from an OBJ file, taking its groups into account: each group
becomes a separate _Mesh, added as a child of the assembly.

:param file: Stream of the OBJ file.
:param material_library: Stream of the material library (MTL file).
:param default_material: Material of a mesh whose material is not found in the material library.
)");
    c.finish();
  }
  m.def("_parse_vertices_and_grouped_faces_from_obj",
        "(file: TextIO) -> Tuple[List[List[float]], List[Tuple[List[List[int]], Optional[str]]]]",
        rt::not_implemented("_parse_vertices_and_grouped_faces_from_obj"),
        "Read the vertices and faces of an OBJ file, keeping each group defined in the file as a separate "
        "entry of the face groups.\n\n:returns: vertices, face groups (faces, material name)\n");
  m.def("_parse_obj_material_library", "(file: TextIO) -> dict",
        rt::not_implemented("_parse_obj_material_library"),
        "Read the material library (MTL file) of an OBJ file.\n\n"
        ":returns: dictionary with the material names as keys and their properties as values\n");
}

}  // namespace lumora::geometry
