// Round solids: Cone, Sphere and Torus.
#include "geometry/algo/revolve.hpp"
#include "geometry/geometry.hpp"

#include <numbers>

namespace lumora::geometry {
namespace {

namespace rev = algo::revolve;

// Builds the cone upright along the y axis from two revolved lines, then turns and moves both
// parts into place. With diameter 2 and height 3 the base comes from the line (0, 0) to (1, 0) and
// the mantle from (1, 0) to (0, 3), so they meet at the rim.
py::object create_cone(Handle self) {
  const double d = attr_double(self, "_diameter"_n);
  const double h = attr_double(self, "_height"_n);
  py::object material = rt::getattr(self, "material"_n);
  py::object line_cls = rt::global("Line"_n);
  py::object base = rt::call(rt::call(line_cls, new_point(0, 0), new_point(d / 2, 0)), "revolve"_n,
                             rt::kw("material"_n, material));
  py::object mantle = rt::call(rt::call(line_cls, new_point(d / 2, 0), new_point(0, h)),
                               "revolve"_n, rt::kw("material"_n, material));
  // The kernel is given a unit vector, so the length of the stored orientation has no effect on
  // the turn.
  py::object o = rt::call(rt::getattr(self, "_orientation"_n), "normalize"_n);
  const Vec3 unit = vector_coords(o);
  const double values[3] = {unit.x, unit.y, unit.z};
  const algo::Tolerance tol = package_tolerance();
  const rev::AxisAngle turn = rev::cone_rotation(values, tol.rel, tol.abs);
  // When the kernel reports that no turn is needed, the parts stay as built. Otherwise both get
  // the same angle and axis, which keeps them joined at the rim.
  if (turn.rotate) {
    py::object axis = new_vector(turn.axis[0], turn.axis[1], turn.axis[2]);
    rt::call(base, "rotate"_n, turn.angle, axis);
    rt::call(mantle, "rotate"_n, turn.angle, axis);
  }
  // The move comes after the turn, while the centre of the base still lies at (0, 0, 0). It
  // carries that centre to _origin.
  const Vec3 t = vector_to({0, 0, 0}, rt::getattr(self, "_origin"_n));
  py::object translation = new_vector(t.x, t.y, t.z);
  rt::call(base, "translate"_n, translation);
  rt::call(mantle, "translate"_n, translation);
  // The keys are more than labels: cone_scene appends them to the cone's name to name the
  // geometries.
  py::dict parts;
  parts["base"] = base;
  parts["cone"] = mantle;
  return parts;
}

// Exports the cone as a scene with one geometry per part instead of a single mesh. The parts are
// built anew on each call, so they reflect the fields as they are now.
py::object cone_scene(Handle self) {
  py::object name = rt::getattr(self, "_name"_n);
  py::dict metadata;
  metadata["lumora_name"] = name;
  py::object scene_cls = rt::getattr(rt::global("trimesh"_n), "Scene"_n);
  py::object scene =
      rt::call(scene_cls, rt::kw("base_frame"_n, fresh_name()), rt::kw("metadata"_n, metadata));
  py::object parts = rt::call(self, "_create_cone"_n);
  py::object add = rt::getattr(rt::global("_GLTF"_n), "add_geometry_to_scene"_n);
  const std::string prefix = rt::str(name) + "-";
  // With the name "cone" the geometries are called "cone-base" and "cone-cone". A revolve's mesh
  // is made from its bare profile, so the part's transformation has to be passed along for it to
  // land in the right place.
  for (auto [key, part] : rt::borrow<py::dict>(parts)) {
    py::object geometry = rt::call(part, "_to_trimesh"_n);
    py::object transform = rt::getattr(part, "_transformation"_n);
    rt::call(add, scene, geometry, rt::kw("transform"_n, transform),
             rt::kw("name"_n, py::str(prefix + rt::str(key))));
  }
  return scene;
}

void cone_bodies(rt::Module& m) {
  m.body("Cone.__init__", [](Handle self, Handle diameter, Handle height, Handle origin,
                             Handle orientation, Handle material) {
    init_transformable(self);
    // PyFloat_AS_DOUBLE does not check the type, so diameter and height must already be Python
    // floats when they arrive. Zero is rejected along with negative values.
    if (PyFloat_AS_DOUBLE(diameter.ptr()) <= 0)
      rt::raise(PyExc_ValueError, "Cone diameter should be larger than 0");
    if (PyFloat_AS_DOUBLE(height.ptr()) <= 0)
      rt::raise(PyExc_ValueError, "Cone height should be larger than 0");
    rt::setattr(self, "_diameter"_n, diameter);
    rt::setattr(self, "_height"_n, height);
    // A missing origin, or any other value that counts as false, becomes (0, 0, 0). This point is
    // the centre of the base, not the middle of the cone.
    rt::setattr(self, "_origin"_n, rt::truth(origin) ? rt::borrow(origin) : new_point(0, 0, 0));
    // The default points along z, while create_cone builds along y, so the default is not the
    // direction the parts start out in.
    rt::setattr(self, "_orientation"_n,
                rt::truth(orientation) ? rt::borrow(orientation) : new_vector(0, 0, 1));
    rt::setattr(self, "material"_n, material_or_default(material));
  });
  // The line's start becomes the centre of the base, its length the height and its direction the
  // orientation. A line from (0, 0, 0) to (0, 0, 4) gives a cone of height 4 with its tip at the
  // line's end. Calling cls lets a subclass produce its own type.
  m.body("Cone.from_line", [](Handle cls, Handle diameter, Handle line, Handle material) {
    py::object length = rt::getattr(line, "length"_n);
    py::object start = rt::getattr(line, "start_point"_n);
    py::object direction = rt::call(line, "direction"_n);
    return rt::call(cls, diameter, length, rt::kw("origin"_n, start),
                    rt::kw("orientation"_n, direction), rt::kw("material"_n, material));
  });
  m.body("Cone._create_cone", create_cone);
  m.body("Cone._name", [](Handle) { return py::str("cone"); });
  m.body("Cone._to_trimesh", cone_scene);
}

// factor * radius ** power, with the radius as it is now (also when an app replaced it).
py::object radius_times(Handle self, double factor, long power) {
  py::object r = rt::getattr(self, "radius"_n);
  py::object exponent = rt::steal(PyLong_FromLong(power));
  // Powers go through Python's operator, so the radius may be any type that supports it. A float
  // radius too large to be raised raises OverflowError instead of giving infinity. Power 1 uses
  // the radius directly.
  py::object scaled = power == 1 ? r : rt::steal(PyNumber_Power(r.ptr(), exponent.ptr(), Py_None));
  return rt::steal(PyNumber_Multiply(float_(factor).ptr(), scaled.ptr()));
}

void sphere_bodies(rt::Module& m) {
  m.body("Sphere.__init__", [](Handle self, Handle centre_point, Handle radius,
                               Handle width_segments, Handle height_segments, Handle material) {
    init_transformable(self);
    rt::setattr(self, "centre_point"_n, centre_point);
    rt::setattr(self, "radius"_n, radius);
    rt::setattr(self, "width_segments"_n, width_segments);
    rt::setattr(self, "height_segments"_n, height_segments);
    rt::setattr(self, "material"_n, material_or_default(material));
    // The centre is kept as an attribute and also applied as a translation from the origin,
    // because the mesh itself is built around the origin.
    const Vec3 t = vector_to({0, 0, 0}, centre_point);
    rt::call(self, "translate"_n, new_vector(t.x, t.y, t.z));
  });
  // Multiplies by an integer 2, so an integer radius of 3 gives the integer 6 and not 6.0.
  m.body("Sphere.diameter", [](Handle self) {
    py::object r = rt::getattr(self, "radius"_n);
    return rt::steal(PyNumber_Multiply(py::int_(2).ptr(), r.ptr()));
  });
  m.body("Sphere.circumference",
         [](Handle self) { return radius_times(self, 2 * std::numbers::pi, 1); });
  m.body("Sphere.surface_area",
         [](Handle self) { return radius_times(self, 4 * std::numbers::pi, 2); });
  // The factor is 4/3 * pi, so a radius of 3 gives 36 * pi, about 113.1.
  m.body("Sphere.volume",
         [](Handle self) { return radius_times(self, 1.3333333333333333 * std::numbers::pi, 3); });
  m.body("Sphere._name", [](Handle) { return py::str("sphere"); });
  m.body("Sphere._to_trimesh", [](Handle self) {
    py::object visual = visual_of(self);
    py::object width = rt::getattr(self, "width_segments"_n);
    py::object count = py::make_tuple(width, rt::getattr(self, "height_segments"_n));
    py::object creation = rt::getattr(rt::global("trimesh"_n), "creation"_n);
    // The mesh is centred on the origin and has the plain radius; the position is held only by the
    // sphere's transformation. The visual is attached afterwards.
    py::object sphere = rt::call(creation, "uv_sphere"_n, rt::getattr(self, "radius"_n), count);
    rt::setattr(sphere, "visual"_n, visual);
    return sphere;
  });
}

void torus_bodies(rt::Module& m) {
  // The fields must be set before _construct_torus is called, since it reads both radii, the angle
  // and the material from self. The revolves it returns then become the members of the group.
  m.body("Torus.__init__", [](Handle self, Handle radius_cross_section, Handle radius_rotation_axis,
                              Handle rotation_angle, Handle material) {
    rt::setattr(self, "_radius_cross_section"_n, radius_cross_section);
    rt::setattr(self, "_radius_rotation_axis"_n, radius_rotation_axis);
    rt::setattr(self, "_rotation_angle"_n, rotation_angle);
    rt::setattr(self, "_material"_n, material_or_default(material));
    init_group(self, rt::call(self, "_construct_torus"_n));
  });
  // Draws the cross-section circle in the xy plane, centred at the distance of the rotation axis,
  // and revolves it as two arcs. With cross-section radius 1 and axis radius 5 the centre is (5,
  // 0) and the arcs meet at (5, -1) and (6, 0).
  m.body("Torus._construct_torus", [](Handle self) {
    const double r = attr_double(self, "_radius_cross_section"_n);
    const double big_r = attr_double(self, "_radius_rotation_axis"_n);
    py::object centre = new_point(big_r, 0);
    // The x is read back from the point, so both arc ends are measured from the value the centre
    // itself reports.
    const double cx = attr_double(centre, "x"_n);
    py::object start = new_point(cx, -r);
    py::object end = new_point(cx + r, 0);
    py::object arc = rt::global("Arc"_n);
    py::object angle = rt::getattr(self, "_rotation_angle"_n);
    py::object material = rt::getattr(self, "_material"_n);
    // Both arcs share their end points but run in opposite order. The long one covers 270 degrees
    // and the short one the remaining 90, so together they close the circle without overlap.
    py::object three_quarters = rt::call(arc, centre, start, end, rt::kw("short_arc"_n, false));
    py::object quarter = rt::call(arc, centre, end, start, rt::kw("short_arc"_n, true));
    py::list revolves;
    for (const py::object& part : {three_quarters, quarter})
      revolves.append(rt::call(part, "revolve"_n, rt::kw("rotation_angle"_n, angle),
                               rt::kw("material"_n, material)));
    return revolves;
  });
  m.body("Torus.children", [](Handle self) { no_children(self); });
  // Computed from the two radii and the angle, not by adding up the volumes of the two revolves.
  m.body("Torus.inner_volume", [](Handle self) {
    const double cross_section = attr_double(self, "_radius_cross_section"_n);
    const double rotation_axis = attr_double(self, "_radius_rotation_axis"_n);
    return rev::torus_inner_volume(cross_section, rotation_axis,
                                   attr_double(self, "_rotation_angle"_n));
  });
  m.body("Torus.material", [](Handle self) { return rt::getattr(self, "_material"_n); });
  // The revolves were given their material when they were built, so the new one has to be passed
  // on to them as well as stored here.
  m.body("Torus.material.setter", [](Handle self, Handle value) {
    rt::setattr(self, "_material"_n, value);
    set_material_of_children(self, value);
  });
  m.body("Torus._name", [](Handle) { return py::str("torus"); });
}

}  // namespace

void round_solid_bodies(rt::Module& m) {
  cone_bodies(m);
  sphere_bodies(m);
  torus_bodies(m);
}

}  // namespace lumora::geometry
