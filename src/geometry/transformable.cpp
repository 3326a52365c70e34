// TransformableObject, Group and CartesianAxes.
#include "geometry/geometry.hpp"

namespace lumora::geometry {
namespace {

// Multiplies the matrix of the module's builder `name` onto the left of the object's matrix.
// The module's own builder runs in C++ (`fast`); a builder an app put in its place is called
// with `args` as it is.
template <class Fast, class... A>
py::object transform(Handle self, rt::Name name, PyObject* own, Fast fast, A... args) {
  py::object builder = rt::global(name);
  // Pointer identity decides the path, and the global is looked up on every call, so a builder
  // swapped in later is used from the next transform on.
  if (builder.ptr() == own) {
    const Mat4 t = fast();
    // Operand order matters: the new matrix is the left factor, so translate followed by scale
    // stores S * T. Swapping the operands would give T * S, a different placement.
    set_transformation(self, algo::multiply(t, transformation_of(self)));
  } else {
    py::object t = rt::call(builder, args...);
    // Read after the builder has run, so a change the builder itself makes to the object's matrix
    // is kept.
    py::object current = rt::getattr(self, "_transformation"_n);
    rt::setattr(self, "_transformation"_n,
                rt::steal(PyNumber_MatrixMultiply(t.ptr(), current.ptr())));
  }
  // Hands back the same object, changed in place, so calls can be chained.
  return rt::borrow(self);
}

void transformable_type_bodies(rt::Module& m) {
  m.body("TransformableObject.__init__", [](Handle self) { init_transformable(self); });
  m.body("TransformableObject.translate", [](Handle self, Handle translation_vector) {
    // Capturing by reference works because transform runs the lambda before it returns. The vector
    // is converted only on the fast path.
    return transform(
        self, "translation_matrix"_n, state().translation_matrix,
        [&] { return translation_of(translation_vector); }, translation_vector);
  });
  m.body("TransformableObject.rotate",
         [](Handle self, Handle angle, Handle direction, Handle point) {
           // PyFloat_AS_DOUBLE does no type check, so angle must already be a Python float here.
           return transform(
               self, "rotation_matrix"_n, state().rotation_matrix,
               [&] { return rotation_of(PyFloat_AS_DOUBLE(angle.ptr()), direction, point); }, angle,
               direction, point);
         });
  m.body("TransformableObject.mirror", [](Handle self, Handle point, Handle normal) {
    return transform(
        self, "reflection_matrix"_n, state().reflection_matrix,
        [&] { return reflection_of(point, normal); }, point, normal);
  });
  m.body("TransformableObject.scale", [](Handle self, Handle scaling_vector) {
    return transform(
        self, "scaling_matrix"_n, state().scaling_matrix,
        [&] { return scaling_of(scaling_vector); }, scaling_vector);
  });
  m.body("TransformableObject._name", [](Handle) { abstract_member(); });
  m.body("TransformableObject._to_trimesh", [](Handle) { abstract_member(); });
}

void group_bodies(rt::Module& m) {
  m.body("Group.__init__", [](Handle self, Handle objects) { init_group(self, objects); });
  // Flattens one level only: adding [a, [b, c]] appends a and then the inner list as a single
  // child.
  m.body("Group.add", [](Handle self, Handle objects) {
    py::object children = rt::getattr(self, "_children"_n);
    if (PyList_Check(objects.ptr()) || PyTuple_Check(objects.ptr())) {
      // The tuple is a snapshot. If the group's own child list [a, b] is passed in, the loop ends
      // with [a, b, a, b] instead of chasing a growing list.
      py::object items = rt::steal(PySequence_Tuple(objects.ptr()));
      for (py::handle child : rt::borrow<py::tuple>(items))
        if (PyList_Append(children.ptr(), child.ptr()) < 0) rt::throw_current();
    } else if (PyList_Append(children.ptr(), objects.ptr()) < 0) {
      rt::throw_current();
    }
  });
  // Returns the stored list, so edits by the caller change the group.
  m.body("Group.children", [](Handle self) { return rt::getattr(self, "_children"_n); });
  // Nested groups are copied recursively, but other children are shared: moving such a child
  // through the copy moves it in the original too. The result is built from the registered group
  // class, not from the type of self.
  m.body("Group.duplicate", [](Handle self) {
    PyObject* group_cls = state().group;
    py::object children = rt::steal(PySequence_Tuple(rt::getattr(self, "_children"_n).ptr()));
    py::list copies;
    for (py::handle child : rt::borrow<py::tuple>(children)) {
      const int is_group = PyObject_IsInstance(child.ptr(), group_cls);
      if (is_group < 0) rt::throw_current();
      copies.append(is_group ? rt::call(child, "duplicate"_n) : rt::borrow(child));
    }
    py::object group = rt::call(group_cls, copies);
    // Must follow construction, because Group.__init__ sets a starting transformation that would
    // overwrite this one.
    rt::setattr(group, "_transformation"_n, rt::getattr(self, "_transformation"_n));
    return group;
  });
  m.body("Group._name", [](Handle) { return py::str("group"); });
  m.body("Group._to_trimesh", [](Handle self) {
    // A random base frame name keeps the frames of nested group scenes from clashing when one
    // scene is added to another.
    py::object frame = rt::getattr(rt::call(rt::global("uuid"_n), "uuid4"_n), "hex"_n);
    py::object scene =
        rt::call(rt::getattr(rt::global("trimesh"_n), "Scene"_n), rt::kw("base_frame"_n, frame));
    py::object children = rt::steal(PySequence_Tuple(rt::getattr(self, "_children"_n).ptr()));
    // A nested group returns its own scene here. Each child's matrix is applied by its parent, so
    // this group's own _transformation is left to whoever adds the returned scene.
    for (py::handle child : rt::borrow<py::tuple>(children)) {
      py::object geometry = rt::call(child, "_to_trimesh"_n);
      py::object transform = rt::getattr(child, "_transformation"_n);
      py::object name = rt::getattr(child, "_name"_n);
      py::object add = rt::getattr(rt::global("_GLTF"_n), "add_geometry_to_scene"_n);
      rt::call(add, scene, geometry, rt::kw("transform"_n, transform), rt::kw("name"_n, name));
    }
    return scene;
  });
}

void cartesian_axes_bodies(rt::Module& m) {
  m.body("CartesianAxes.__init__", [](Handle self, Handle origin, double axis_length,
                                      Handle axis_diameter) {
    const Vec3 o{attr_double(origin, "x"_n), attr_double(origin, "y"_n),
                 attr_double(origin, "z"_n)};
    // With origin (1, 2, 3) and length 2 the ends are (3, 2, 3), (1, 4, 3) and (1, 2, 5). The rows
    // of colors follow the same order: x red, y green, z blue.
    const Vec3 ends[] = {{o.x + axis_length, o.y, o.z},
                         {o.x, o.y + axis_length, o.z},
                         {o.x, o.y, o.z + axis_length}};
    const int colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    py::list rods;
    for (int i = 0; i < 3; ++i) {
      py::object end = point_of(ends[i]);
      py::object line = rt::call(rt::global("Line"_n), origin, end);
      py::object color = rt::call(rt::global("Color"_n), colors[i][0], colors[i][1], colors[i][2]);
      py::object material = rt::call(rt::global("Material"_n), "line", rt::kw("color"_n, color));
      rods.append(rt::call(rt::global("CircularExtrusion"_n), axis_diameter, line,
                           rt::kw("material"_n, material)));
    }
    init_group(self, rods);
  });
}

}  // namespace

void init_transformable(Handle self) {
  py::object builder = rt::global("translation_matrix"_n);
  if (builder.ptr() == state().translation_matrix) {
    set_transformation(self, algo::identity());
  } else {
    // A replacement builder is asked for a zero translation, so the starting matrix is of the kind
    // it produces.
    rt::setattr(self, "_transformation"_n, rt::call(builder, py::make_tuple(0, 0, 0)));
  }
}

void init_group(Handle self, Handle objects) {
  init_transformable(self);
  // PySequence_List makes a new list, so a later add leaves the caller's sequence untouched.
  rt::setattr(self, "_children"_n, rt::steal(PySequence_List(objects.ptr())));
}

void transformable_bodies(rt::Module& m) {
  transformable_type_bodies(m);
  group_bodies(m);
  cartesian_axes_bodies(m);
}

}  // namespace lumora::geometry
