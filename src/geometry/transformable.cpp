// TransformableObject, Group and CartesianAxes.
#include "geometry/geometry.hpp"

namespace lumora::geometry {
namespace {

const rt::Name n_translation_matrix("translation_matrix");
const rt::Name n_scaling_matrix("scaling_matrix");
const rt::Name n_rotation_matrix("rotation_matrix");
const rt::Name n_reflection_matrix("reflection_matrix");
const rt::Name n_duplicate("duplicate");
const rt::Name n_trimesh("trimesh");
const rt::Name n_uuid("uuid");
const rt::Name n_gltf("_GLTF");
const rt::Name n_add_geometry("add_geometry_to_scene");
const rt::Name n_line("Line");
const rt::Name n_material("Material");
const rt::Name n_color_cls("Color");
const rt::Name n_circular_extrusion("CircularExtrusion");

[[noreturn]] void abstract_member() {
  PyErr_SetNone(PyExc_NotImplementedError);
  rt::throw_current();
}

// Multiplies the matrix of the builder `name` onto the left of the object's matrix. The
// module's own builder runs in C++; a builder an app put in its place is called as it is.
py::object transform(rt::Args& a, const rt::Name& name, PyObject* own, Mat4 (*fast)(rt::Args&),
                     std::initializer_list<PyObject*> args) {
  PyObject* self = a.ptr(0);
  PyObject* builder = global(name);
  if (builder == own) {
    const Mat4 t = fast(a);
    set_transformation(self, algo::multiply(t, transformation_of(self)));
  } else {
    std::vector<PyObject*> v(args);
    py::object t = steal(PyObject_Vectorcall(builder, v.data(), v.size(), nullptr));
    py::object current = rt::getattr(self, names::_transformation);
    rt::setattr(self, names::_transformation, steal(PyNumber_MatrixMultiply(t.ptr(), current.ptr())));
  }
  return borrow(self);
}

}  // namespace

void init_transformable(PyObject* self) {
  PyObject* builder = global(n_translation_matrix);
  if (builder == state().translation_matrix) {
    set_transformation(self, algo::identity());
  } else {
    rt::setattr(self, names::_transformation, steal(PyObject_CallOneArg(builder, py::make_tuple(0, 0, 0).ptr())));
  }
}

void init_group(PyObject* self, PyObject* objects) {
  init_transformable(self);
  rt::setattr(self, names::_children, steal(PySequence_List(objects)));
}

void declare_transformable_object(rt::Module& m) {
  rt::ClassBuilder c(m, "TransformableObject", "ABC");
  c.def("__init__", "(self)", [](rt::Args& a) -> py::object {
    init_transformable(a.ptr(0));
    return py::none();
  });
  c.def("translate",
        "(self, translation_vector: Union[Vector, Tuple[float, float, float]]) -> 'TransformableObject'",
        [](rt::Args& a) -> py::object {
    return transform(a, n_translation_matrix, state().translation_matrix,
                     [](rt::Args& b) { return translation_of(b.ptr(1)); }, {a.ptr(1)});
  }, "Translate an object along a translation vector.\n\n"
     ":param translation_vector: Vector along which translation is to be performed.\n");
  c.def("rotate",
        "(self, angle: float, direction: Union[Vector, Tuple[float, float, float]], "
        "point: Union['Point', Tuple[float, float, float]] = None) -> 'TransformableObject'",
        [](rt::Args& a) -> py::object {
    return transform(a, n_rotation_matrix, state().rotation_matrix,
                     [](rt::Args& b) { return rotation_of(b.f(1), b.ptr(2), b.ptr(3)); },
                     {a.ptr(1), a.ptr(2), a.ptr(3)});
  }, R"(Rotate an object along an axis (direction) by an angle. Direction will follow right hand rule.

:param angle: Angle of desired rotation in radians.
:param direction: Vector along which rotation is to be performed.
:param point: Rotation point.
)");
  c.def("mirror",
        "(self, point: Union['Point', Tuple[float, float, float]], "
        "normal: Union[Vector, Tuple[float, float, float]]) -> 'TransformableObject'",
        [](rt::Args& a) -> py::object {
    return transform(a, n_reflection_matrix, state().reflection_matrix,
                     [](rt::Args& b) { return reflection_of(b.ptr(1), b.ptr(2)); },
                     {a.ptr(1), a.ptr(2)});
  }, R"(Mirror an object on a plane defined by a point and normal vector.

:param point: Point within the mirror plane.
:param normal: Normal vector of the mirror plane.
)");
  c.def("scale",
        "(self, scaling_vector: Union[Vector, Tuple[float, float, float]]) -> 'TransformableObject'",
        [](rt::Args& a) -> py::object {
    return transform(a, n_scaling_matrix, state().scaling_matrix,
                     [](rt::Args& b) { return scaling_of(b.ptr(1)); }, {a.ptr(1)});
  }, "Scale an object along a scaling vector.\n\n"
     ":param scaling_vector: Vector along which scaling is to be performed.\n");
  c.abstract_property("_name", "(self) -> str", [](rt::Args&) -> py::object { abstract_member(); });
  c.abstract_method("_to_trimesh", "(self) -> trimesh.parent.Geometry3D",
                    [](rt::Args&) -> py::object { abstract_member(); });
  state().transformable = keep(c.finish());
}

void declare_group(rt::Module& m) {
  rt::ClassBuilder c(m, "Group", "TransformableObject");
  c.def("__init__", "(self, objects: Sequence[TransformableObject])", [](rt::Args& a) -> py::object {
    init_group(a.ptr(0), a.ptr(1));
    return py::none();
  }, "\n:param objects: Objects that are part of the group.\n");
  c.def("add", "(self, objects: Union[list, tuple, TransformableObject]) -> None",
        [](rt::Args& a) -> py::object {
    py::object children = rt::getattr(a[0], names::_children);
    PyObject* objects = a.ptr(1);
    if (PyList_Check(objects) || PyTuple_Check(objects)) {
      py::object items = steal(PySequence_Tuple(objects));
      for (py::handle item : py::reinterpret_borrow<py::tuple>(items))
        if (PyList_Append(children.ptr(), item.ptr()) < 0) rt::throw_current();
    } else if (PyList_Append(children.ptr(), objects) < 0) {
      rt::throw_current();
    }
    return py::none();
  });
  c.property("children", "(self) -> List[TransformableObject]",
             [](rt::Args& a) { return rt::getattr(a[0], names::_children); });
  c.def("duplicate", "(self) -> 'Group'", [](rt::Args& a) -> py::object {
    PyObject* group_cls = state().group;
    py::object children = steal(PySequence_Tuple(rt::getattr(a[0], names::_children).ptr()));
    py::list copies;
    for (py::handle child : py::reinterpret_borrow<py::tuple>(children)) {
      const int is_group = PyObject_IsInstance(child.ptr(), group_cls);
      if (is_group < 0) rt::throw_current();
      copies.append(is_group ? steal(PyObject_CallMethodNoArgs(child.ptr(), n_duplicate.ptr()))
                             : borrow(child.ptr()));
    }
    py::object group = steal(PyObject_CallOneArg(group_cls, copies.ptr()));
    rt::setattr(group, names::_transformation, rt::getattr(a[0], names::_transformation));
    return group;
  });
  c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("group"); });
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
    static const rt::Name uuid4("uuid4"), hex("hex");
    py::object frame = rt::getattr(steal(PyObject_CallMethodNoArgs(global(n_uuid), uuid4.ptr())), hex);
    py::object scene = borrow(global(n_trimesh)).attr("Scene")(py::arg("base_frame") = frame);
    py::object children = steal(PySequence_Tuple(rt::getattr(a[0], names::_children).ptr()));
    for (py::handle child : py::reinterpret_borrow<py::tuple>(children)) {
      py::object geometry = steal(PyObject_CallMethodNoArgs(child.ptr(), names::_to_trimesh.ptr()));
      py::object transform = rt::getattr(child, names::_transformation);
      py::object name = rt::getattr(child, names::_name);
      py::object add = rt::getattr(global(n_gltf), n_add_geometry);
      add(scene, geometry, py::arg("transform") = transform, py::arg("name") = name);
    }
    return scene;
  });
  state().group = keep(c.finish());
}

void declare_cartesian_axes(rt::Module& m) {
  rt::ClassBuilder c(m, "CartesianAxes", "Group");
  c.def("__init__",
        "(self, origin: Point = Point(0, 0, 0), axis_length: float = 1.0, axis_diameter: float = 0.05)",
        [](rt::Args& a) -> py::object {
    PyObject* origin = a.ptr(1);
    const double length = a.f(2);
    const Vec3 o{attr_double(origin, names::x), attr_double(origin, names::y), attr_double(origin, names::z)};
    const Vec3 ends[] = {{o.x + length, o.y, o.z}, {o.x, o.y + length, o.z}, {o.x, o.y, o.z + length}};
    const int colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    py::list rods;
    for (int i = 0; i < 3; ++i) {
      py::object end = new_point(ends[i].x, ends[i].y, ends[i].z);
      py::object line = borrow(global(n_line))(borrow(origin), end);
      py::object color = borrow(global(n_color_cls))(colors[i][0], colors[i][1], colors[i][2]);
      py::object material = borrow(global(n_material))("line", py::arg("color") = color);
      rods.append(borrow(global(n_circular_extrusion))(a[3], line, py::arg("material") = material));
    }
    init_group(a.ptr(0), rods.ptr());
    return py::none();
  }, R"(Helper visualisation object to show positive x (red), y (green) and z (blue) axes.

:param origin: Coordinates of the origin.
:param axis_length: Length of the axes.
:param axis_diameter: Diameter of the axes.
)");
  c.finish();
}

}  // namespace lumora::geometry
