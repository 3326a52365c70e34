// Revolved solids: Revolve, LineRevolve and ArcRevolve, with the solid measures
// convert_points_for_lathe, volume_cone, surface_cone_without_base and surface_area_dome.
//
// Shapes and measures come from the revolve kernel (algo/revolve) after one conversion of the
// inputs; a solid meets the mesh library as an unprocessed mesh made from numpy buffers.
#include "geometry/algo/revolve.hpp"
#include "geometry/geometry.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace lumora::geometry {
namespace {

namespace rev = algo::revolve;

// Runs a kernel call and hands back its result, turning a MeasureError into a Python exception
// with the same text: ValueError for the value kind, NotImplementedError for any other kind. Other
// exceptions pass through unchanged. The catch branch returns nothing, so it relies on rt::raise
// not coming back.
template <typename F>
auto measure(F&& f) {
  try {
    return f();
  } catch (const rev::MeasureError& e) {
    rt::raise(
        e.kind == rev::MeasureError::Kind::value ? PyExc_ValueError : PyExc_NotImplementedError,
        e.what());
  }
}

// Radius and height pairs of a lathe profile.
std::vector<rev::RadiusHeight> lathe_profile(Handle linestring) {
  // PySequence_Fast hands back a list or tuple itself and copies anything else into a new list.
  // For a list profile this is therefore the caller's own object, which can still change during
  // the loop.
  py::object points =
      rt::steal(PySequence_Fast(linestring.ptr(), "a lathe profile must be a sequence of pairs"));
  std::vector<rev::RadiusHeight> out;
  // Converting a number may run Python code that changes the lists: the length is taken again
  // and the pair is read from a tuple of what it holds.
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(points.ptr()); ++i) {
    // The outer item is only a borrowed reference. The new reference held by pair keeps the point
    // alive even if the outer list drops it while its numbers are converted.
    py::object pair = rt::steal(PySequence_Fast(PySequence_Fast_GET_ITEM(points.ptr(), i),
                                                "a lathe profile must be a sequence of pairs"));
    // Must come before the reads at index 0 and 1, because PyTuple_GET_ITEM does no bounds check.
    if (PySequence_Fast_GET_SIZE(pair.ptr()) != 2)
      rt::raise(PyExc_ValueError, "a lathe profile point must hold a radius and a height");
    // PyTuple_GET_ITEM does not check the type either, so a list has to become a tuple first. The
    // tuple also owns both numbers, so the second one survives whatever the conversion of the
    // first one runs.
    if (PyList_CheckExact(pair.ptr())) pair = rt::steal(PyList_AsTuple(pair.ptr()));
    out.push_back({rt::as_double(PyTuple_GET_ITEM(pair.ptr(), 0)),
                   rt::as_double(PyTuple_GET_ITEM(pair.ptr(), 1))});
  }
  return out;
}

// Gives the (x, y) tuples that lathe_profile reads back, with x taken as the radius and y as the
// height.
py::object xy_list(const std::vector<rev::XY>& points) {
  py::list out;
  for (const rev::XY& p : points) out.append(py::make_tuple(p.x, p.y));
  return out;
}

// Shared start of all three constructors. Thickness begins at 0.0, so mass comes out as zero until
// the thickness setter has been used.
void init_revolve(Handle self, Handle rotation_angle, Handle material) {
  init_transformable(self);
  rt::setattr(self, "_thickness"_n, float_(0.0));
  // None stands for a full turn of 2 * pi radians. Any other value is stored as given and is not
  // converted until rotation_angle_of reads it.
  rt::setattr(self, "_rotation_angle"_n,
              rotation_angle.is_none() ? float_(2 * std::numbers::pi) : rt::borrow(rotation_angle));
  rt::setattr(self, "material"_n, material_or_default(material));
}

// Drops z, as the kernel works on flat profiles: x is the distance from the y axis and y the
// height.
rev::XY xy(const Vec3& p) {
  return {p.x, p.y};
}

// The current end points of a line revolve's line.
Segment revolved_line(Handle self) {
  return line_segment(rt::getattr(self, "_line"_n));
}

// The arc of an arc revolve as it reports itself now.
rev::ArcShape revolved_arc(Handle self) {
  py::object arc = rt::getattr(self, "_arc"_n);
  rev::ArcShape shape;
  shape.centre = xy(point_coords(rt::getattr(arc, "centre_point"_n)));
  shape.start = xy(point_coords(rt::getattr(arc, "start_point"_n)));
  shape.end = xy(point_coords(rt::getattr(arc, "end_point"_n)));
  shape.radius = attr_double(arc, "radius"_n);
  // Two arcs of one circle join the same end points, a shorter and a longer one. This flag tells
  // the kernel which of them is meant.
  shape.short_arc = rt::truth(rt::getattr(arc, "short_arc"_n));
  return shape;
}

// Converts on each read, so an integer angle works too, and a value that is not a number fails
// here instead of in the constructor.
double rotation_angle_of(Handle self) {
  return rt::as_double(rt::getattr(self, "_rotation_angle"_n));
}

// The base type leaves surface_area, inner_volume and _trimesh_linestring abstract. Its mass and
// _to_trimesh look these up on self, so a subclass that supplies them gets both for free.
void revolve_type_bodies(rt::Module& m) {
  m.body("Revolve.__init__",
         [](Handle self, Handle /*args*/, Handle rotation_angle, Handle material,
            Handle /*kwargs*/) { init_revolve(self, rotation_angle, material); });
  m.body("Revolve.surface_area", [](Handle) { abstract_member(); });
  m.body("Revolve.inner_volume", [](Handle) { abstract_member(); });
  m.body("Revolve.thickness", [](Handle self) { return rt::getattr(self, "_thickness"_n); });
  m.body("Revolve.thickness.setter",
         [](Handle self, Handle thickness) { rt::setattr(self, "_thickness"_n, thickness); });
  // Density times surface area times thickness: density 2000, area 3 and thickness 0.25 give 1500.
  // The products use Python's own multiplication, so the operand types decide the type of the
  // result.
  m.body("Revolve.mass", [](Handle self) {
    py::object material = rt::getattr(self, "material"_n);
    // Checked before surface_area is read, so a material without density fails before any area is
    // computed.
    if (rt::getattr(material, "density"_n).is_none())
      rt::raise(PyExc_ValueError,
                "Mass can not be calculated, since material does not have a density assigned");
    py::object density = rt::getattr(material, "density"_n);
    py::object area = rt::getattr(self, "surface_area"_n);
    py::object thickness = rt::getattr(self, "_thickness"_n);
    py::object product = rt::steal(PyNumber_Multiply(density.ptr(), area.ptr()));
    return rt::steal(PyNumber_Multiply(product.ptr(), thickness.ptr()));
  });
  m.body("Revolve._name", [](Handle) { return py::str("revolve"); });
  m.body("Revolve._trimesh_linestring", [](Handle) { abstract_member(); });
  m.body("Revolve._to_trimesh", [](Handle self) {
    // The lathe turns the profile about the y axis in 60 sections; a partial sweep is left open.
    py::object visual = visual_of(self);
    // The profile comes from the subclass: two end points for a line revolve, the discretized arc
    // for an arc revolve.
    const std::vector<rev::RadiusHeight> profile =
        lathe_profile(rt::getattr(self, "_trimesh_linestring"_n));
    const rev::LatheMesh lathe = rev::lathe(profile, rotation_angle_of(self), 60);
    return trimesh_mesh(lathe.vertices, lathe.faces, visual);
  });
}

void line_revolve_bodies(rt::Module& m) {
  m.body("LineRevolve.__init__", [](Handle self, Handle line, Handle /*args*/, Handle material,
                                    Handle /*kwargs*/) {
    // Both ends are checked before anything is set on self, so a rejected line leaves the object
    // untouched.
    for (rt::Name end : {"start_point"_n, "end_point"_n}) {
      const double z = attr_double(rt::getattr(line, end), "z"_n);
      if (!rev::close_relative(z, 0.0))
        rt::raise(PyExc_NotImplementedError, "Line revolve only implemented in xy plane (z=0)");
    }
    // None makes init_revolve store a full turn, since this constructor has no angle parameter of
    // its own.
    init_revolve(self, Py_None, material);
    rt::setattr(self, "_line"_n, line);
    rt::setattr(self, "_uuid"_n, new_uuid1());
  });
  m.body("LineRevolve._name", [](Handle) { return py::str("line-revolve"); });
  m.body("LineRevolve.line", [](Handle self) { return rt::getattr(self, "_line"_n); });
  m.body("LineRevolve.uuid", [](Handle self) { return rt::getattr(self, "_uuid"_n); });
  // The dot product of the line's vector with (0, 1, 0), which leaves end.y - start.y. It is
  // signed: a line from (2, 5) to (1, 3) has height -2.
  m.body("LineRevolve.height", [](Handle self) {
    const Segment s = revolved_line(self);
    const Vec3 d = s.end - s.start;
    return d.x * 0.0 + d.y * 1.0 + d.z * 0.0;
  });
  // Only the end points go to the kernel. The stored angle is not read, which fits the full turn
  // set by the constructor; inner_volume does the same.
  m.body("LineRevolve.surface_area", [](Handle self) {
    const Segment s = revolved_line(self);
    return measure([&] { return rev::line_revolve_surface_area(xy(s.start), xy(s.end)); });
  });
  m.body("LineRevolve.inner_volume", [](Handle self) {
    const Segment s = revolved_line(self);
    return measure([&] { return rev::line_revolve_inner_volume(xy(s.start), xy(s.end)); });
  });
  m.body("LineRevolve.geometries",
         [](Handle self) { return py::make_tuple(rt::getattr(self, "_line"_n)); });
  // Two points are enough, because a straight line needs no subdivision. They keep the line's own
  // order, start first.
  m.body("LineRevolve._trimesh_linestring", [](Handle self) {
    const Segment s = revolved_line(self);
    py::list out;
    out.append(py::make_tuple(s.start.x, s.start.y));
    out.append(py::make_tuple(s.end.x, s.end.y));
    return out;
  });
}

void arc_revolve_bodies(rt::Module& m) {
  m.body("ArcRevolve.__init__", [](Handle self, Handle arc, Handle /*args*/, Handle rotation_angle,
                                   Handle material, Handle /*kwargs*/) {
    init_revolve(self, rotation_angle, material);
    rt::setattr(self, "_arc"_n, arc);
    rt::setattr(self, "_uuid"_n, new_uuid1());
  });
  m.body("ArcRevolve._name", [](Handle) { return py::str("arc-revolve"); });
  m.body("ArcRevolve.arc", [](Handle self) { return rt::getattr(self, "_arc"_n); });
  // Gives text, whereas LineRevolve.uuid returns the stored value as it is.
  m.body("ArcRevolve.uuid", [](Handle self) { return py::str(rt::getattr(self, "_uuid"_n)); });
  m.body("ArcRevolve.surface_area", [](Handle self) {
    const rev::ArcShape arc = revolved_arc(self);
    const double angle = rotation_angle_of(self);
    // When the module's surface_area_dome has been swapped, the kernel gets a callback to the new
    // function, so the area follows the swap. Otherwise no callback is passed. Both branches must
    // return the same type, as the lambda's return type is deduced.
    if (py::object dome = replaced("surface_area_dome"_n, state().surface_area_dome)) {
      // The areas from the function an app put in the module's place.
      const rev::Dome area = [&](double theta1, double theta2, double r, double R) {
        return rt::as_double(rt::call(dome, theta1, theta2, r, R));
      };
      // The kernel gets a pointer to a local callback, so it may use it only during this call.
      return rev::arc_revolve_surface_area(arc, angle, &area);
    }
    return measure([&] { return rev::arc_revolve_surface_area(arc, angle); });
  });
  m.body("ArcRevolve.inner_volume", [](Handle self) {
    const rev::ArcShape arc = revolved_arc(self);
    const double angle = rotation_angle_of(self);
    return measure([&] { return rev::arc_revolve_inner_volume(arc, angle); });
  });
  m.body("ArcRevolve.height",
         [](Handle self) { return rev::arc_revolve_height(revolved_arc(self)); });
  m.body("ArcRevolve.geometries",
         [](Handle self) { return py::make_tuple(rt::getattr(self, "_arc"_n)); });
  // The points come from the arc's own discretize method, and counter_clockwise_profile sees them
  // before they are handed out. The line revolve's profile skips that step.
  m.body("ArcRevolve._trimesh_linestring", [](Handle self) {
    py::object points = rt::call(rt::getattr(self, "_arc"_n), "discretize"_n, 20);
    py::object seq =
        rt::steal(PySequence_Fast(points.ptr(), "discretize must give a sequence of points"));
    std::vector<rev::XY> xys;
    // The length is taken again on each pass and every item is held by its own reference, as
    // reading coordinates may run Python code that alters the sequence.
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq.ptr()); ++i)
      xys.push_back(xy(point_coords(rt::borrow(PySequence_Fast_GET_ITEM(seq.ptr(), i)))));
    return xy_list(rev::counter_clockwise_profile(xys));
  });
}

void solid_measure_bodies(rt::Module& m) {
  // Turns each point into a dict with x and y as Python floats and leaves z out: a point (1, 2, 3)
  // becomes {"x": 1.0, "y": 2.0}. No points give an empty list.
  m.body("convert_points_for_lathe", [](Handle points) {
    py::list out;
    for (py::object& point : rt::iterate(points)) {
      py::dict entry;
      entry["x"] = rt::steal(PyNumber_Float(rt::getattr(point, "x"_n).ptr()));
      entry["y"] = rt::steal(PyNumber_Float(rt::getattr(point, "y"_n).ptr()));
      out.append(entry);
    }
    return out;
  });
  m.body("volume_cone", [](double r, double h) { return rev::volume_cone(r, h); });
  m.body("surface_cone_without_base",
         [](double r, double h) { return rev::surface_cone_without_base(r, h); });
  // The module function that ArcRevolve.surface_area checks for a replacement. The measure wrapper
  // turns kernel errors into Python ones here as well.
  m.body("surface_area_dome", [](double theta1, double theta2, double r, double R) {
    return measure([&] { return rev::surface_area_dome(theta1, theta2, r, R); });
  });
}

}  // namespace

void revolve_bodies(rt::Module& m) {
  revolve_type_bodies(m);
  line_revolve_bodies(m);
  arc_revolve_bodies(m);
  solid_measure_bodies(m);
}

}  // namespace lumora::geometry
