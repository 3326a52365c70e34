// Points, circle arcs, instruction lists and the model objects that the interfaces create.
#include "external/tavrel/tavrel.hpp"

namespace lumora::tavrel {
namespace {

// Supplies the behaviour of the small objects that a model is made of and the forms they serialise
// into. Their state lives in Python attributes, with C++ doubles stored back as Python floats.
// Instruction lists gather named calls until they are serialised. A reference serialises by
// placing itself in a _ReferenceData record, which turns its points into _Point3D maps. Lines and
// domains do no modelling themselves: they keep the interface they were given and pass their
// operations to it, with themselves as the subject.
void set_float(Handle self, rt::Name name, double v) {
  rt::setattr(self, name, py::float_(v));
}

void values_bodies(rt::Module& m) {
  // Coordinates arrive as doubles, so an integer 1 is stored, and later serialised, as 1.0.
  m.body("_Point3D.__init__", [](Handle self, double x, double y, double z) {
    set_float(self, "x"_n, x);
    set_float(self, "y"_n, y);
    set_float(self, "z"_n, z);
  });
  // Reads the entries at 0, 1 and 2 and ignores what follows. Calling `cls` sends them through the
  // constructor, which makes them floats, and lets a subclass produce its own type.
  m.body("_Point3D.from_tuple", [](Handle cls, Handle xyz) {
    py::object x = item(xyz, 0), y = item(xyz, 1), z = item(xyz, 2);
    return rt::call(cls, x, y, z);
  });
  m.body("_Point3D.serialize", [](Handle self) {
    py::dict d;
    put(d, "x"_n, rt::getattr(self, "x"_n));
    put(d, "y"_n, rt::getattr(self, "y"_n));
    put(d, "z"_n, rt::getattr(self, "z"_n));
    return d;
  });

  // The centre and normal are stored as given; only the angle is converted here. point_map deals
  // with the other two at serialisation.
  m.body("CircleArc.__init__", [](Handle self, Handle center, Handle normal_vector, double alpha) {
    rt::setattr(self, "center"_n, center);
    rt::setattr(self, "normal_vector"_n, normal_vector);
    set_float(self, "alpha"_n, alpha);
  });
  m.body("CircleArc._serialize", [](Handle self) {
    py::dict d;
    put(d, "Center"_n, point_map(rt::getattr(self, "center"_n)));
    put(d, "NormalVector"_n, point_map(rt::getattr(self, "normal_vector"_n)));
    // The map's key is spelled Alfa although the attribute is `alpha`; the two must not be aligned
    // by renaming the key, since it is part of the serialised form.
    put(d, "Alfa"_n, rt::getattr(self, "alpha"_n));
    return d;
  });
}

void instruction_list_bodies(rt::Module& m) {
  m.body("_InstructionList.__init__", [](Handle self) {
    // Fresh lists for each instance, so the separate lists of ResultInterface and the calculation
    // do not mix.
    rt::setattr(self, "_functions"_n, py::list());
    rt::setattr(self, "_properties"_n, py::list());
  });
  // Stores a pair such as ("LineForcesByLoadCaseId", {"LineId": 4}), in call order. `parameters`
  // must be a dict, and it is kept without a copy, so a caller that changes it afterwards changes
  // the recorded call.
  m.body("_InstructionList.add_function",
         [](Handle self, Handle name, Handle parameters) {
           rt::call(rt::getattr(self, "_functions"_n), "append"_n,
                    py::make_tuple(name, parameters));
         },
         {{"parameters", rt::Check::Dict}});
  // Properties go to a list of their own, so their order relative to the function calls is not
  // kept. Unlike parameters, the value has no type check here.
  m.body("_InstructionList.add_property", [](Handle self, Handle name, Handle value) {
    rt::call(rt::getattr(self, "_properties"_n), "append"_n, py::make_tuple(name, value));
  });
  // Hands over the two lists themselves without copying or clearing them; serialising again gives
  // the same entries plus those added since.
  m.body("_InstructionList.serialize", [](Handle self) {
    py::dict d;
    put(d, "Functions"_n, rt::getattr(self, "_functions"_n));
    put(d, "Properties"_n, rt::getattr(self, "_properties"_n));
    return d;
  });
}

// The reference kinds and the reference-data record they serialise into.
void object_references_bodies(rt::Module& m) {
  // The constructors below set `_id` themselves. A new kind of object must do the same, because
  // Object.id reads nothing else.
  m.body("Object.__init__", [](Handle self, Handle id) { rt::setattr(self, "_id"_n, id); });
  m.body("Object.id", [](Handle self) { return rt::getattr(self, "_id"_n); });
  // The base has no answer for this or for `_serialize`; a kind must bring its own. The return
  // type is spelled out because a body that only raises would otherwise be deduced as returning
  // void.
  m.body("Reference._type", [](Handle) -> py::object { raise_bare(PyExc_NotImplementedError); });
  m.body("Reference._serialize",
         [](Handle) -> py::object { raise_bare(PyExc_NotImplementedError); });

  // A point keeps its coordinates as three floats, unlike the other kinds, which keep whole
  // points. _ReferenceData.serialize therefore handles it separately.
  m.body("_ReferencePoint.__init__", [](Handle self, Handle id, double x, double y, double z) {
    rt::setattr(self, "_id"_n, id);
    set_float(self, "x"_n, x);
    set_float(self, "y"_n, y);
    set_float(self, "z"_n, z);
  });
  // Vector and axis have the same shape and differ only in the slot they fill. The points are kept
  // as given and are read by index at serialisation, so each needs at least three entries.
  auto two_points = [](Handle self, Handle id, Handle p1, Handle p2) {
    rt::setattr(self, "_id"_n, id);
    rt::setattr(self, "point_1"_n, p1);
    rt::setattr(self, "point_2"_n, p2);
  };
  m.body("_ReferenceVector.__init__", two_points);
  m.body("_ReferenceAxis.__init__", two_points);
  m.body("_ReferencePlane.__init__", [](Handle self, Handle id, Handle p1, Handle p2, Handle p3) {
    rt::setattr(self, "_id"_n, id);
    rt::setattr(self, "point_1"_n, p1);
    rt::setattr(self, "point_2"_n, p2);
    rt::setattr(self, "point_3"_n, p3);
  });
  m.body("_ReferenceAngle.__init__", [](Handle self, Handle id, double angle) {
    rt::setattr(self, "_id"_n, id);
    set_float(self, "angle"_n, angle);
  });
  // Each kind fills its own slot of the record; the others hold zero placeholders.
  auto serialize_as = [](rt::Name slot) {
    return [slot](Handle self) {
      // The slot name is used as a keyword, so it must match a parameter of
      // _ReferenceData.__init__. An axis becomes _ReferenceData(axis=self): its points end up
      // under Axis, and the other entries hold zeros.
      py::object data = rt::call(rt::global("_ReferenceData"_n), rt::kw(slot, self));
      return rt::call(data, "serialize"_n);
    };
  };
  m.body("_ReferencePoint._serialize", serialize_as("point"_n));
  m.body("_ReferenceVector._serialize", serialize_as("vector"_n));
  m.body("_ReferenceAxis._serialize", serialize_as("axis"_n));
  m.body("_ReferencePlane._serialize", serialize_as("plane"_n));
  m.body("_ReferenceAngle._serialize", serialize_as("angle"_n));

  m.body("_ReferenceData.__init__", [](Handle self, Handle point, Handle vector, Handle axis,
                                       Handle plane, Handle angle) {
    // One tuple can stand for every placeholder point, as a tuple cannot be changed.
    const py::tuple zero = py::make_tuple(0.0, 0.0, 0.0);
    auto slot = [&](rt::Name name, Handle given, auto placeholder) {
      // The choice goes by truth, not by a test for None. Placeholders are passed as callables so
      // that one is built only for a slot left unfilled. Their id of 0 does not reach the output,
      // as serialize writes no ids.
      rt::setattr(self, name, rt::truth(given) ? rt::borrow(given) : placeholder());
    };
    slot("point"_n, point,
         [] { return rt::call(rt::global("_ReferencePoint"_n), 0, 0.0, 0.0, 0.0); });
    slot("vector"_n, vector,
         [&] { return rt::call(rt::global("_ReferenceVector"_n), 0, zero, zero); });
    slot("axis"_n, axis, [&] { return rt::call(rt::global("_ReferenceAxis"_n), 0, zero, zero); });
    slot("plane"_n, plane,
         [&] { return rt::call(rt::global("_ReferencePlane"_n), 0, zero, zero, zero); });
    slot("angle"_n, angle, [] { return rt::call(rt::global("_ReferenceAngle"_n), 0, 0.0); });
  });
  m.body("_ReferenceData.serialize", [](Handle self) {
    py::object point_cls = rt::global("_Point3D"_n);
    // Builds one entry from pairs of output key and attribute name. Going through from_tuple gives
    // the coordinates the same float conversion as any other point.
    auto points = [&](Handle ref, std::initializer_list<std::pair<rt::Name, rt::Name>> keys) {
      py::dict part;
      for (const auto& [key, attr] : keys)
        put(part, key,
            rt::call(rt::call(point_cls, "from_tuple"_n, rt::getattr(ref, attr)), "serialize"_n));
      return part;
    };
    py::dict record;
    {
      // The point holds x, y and z directly, so there is no tuple for from_tuple to read and the
      // _Point3D is built from the three values.
      py::object p = rt::getattr(self, "point"_n);
      py::object x = rt::getattr(p, "x"_n), y = rt::getattr(p, "y"_n), z = rt::getattr(p, "z"_n);
      py::dict part;
      put(part, "P"_n, rt::call(rt::call(point_cls, x, y, z), "serialize"_n));
      put(record, "Point"_n, part);
    }
    put(record, "Vector"_n,
        points(rt::getattr(self, "vector"_n), {{"P1"_n, "point_1"_n}, {"P2"_n, "point_2"_n}}));
    put(record, "Axis"_n,
        points(rt::getattr(self, "axis"_n), {{"P1"_n, "point_1"_n}, {"P2"_n, "point_2"_n}}));
    put(record, "Plane"_n,
        points(rt::getattr(self, "plane"_n),
               {{"P1"_n, "point_1"_n}, {"P2"_n, "point_2"_n}, {"P3"_n, "point_3"_n}}));
    // The angle is nested under the same key twice: an angle of 0.5 gives {"Beta": {"Beta": 0.5}}.
    // No point conversion applies to it.
    py::dict beta;
    put(beta, "Beta"_n, rt::getattr(rt::getattr(self, "angle"_n), "angle"_n));
    put(record, "Beta"_n, beta);
    return record;
  });
}

void handles_bodies(rt::Module& m) {
  // Shared by four types. The name is stored as it comes; for load cases and combinations its type
  // is checked when it is read.
  auto id_and_name = [](Handle self, Handle id, Handle name) {
    rt::setattr(self, "_id"_n, id);
    rt::setattr(self, "_name"_n, name);
  };
  // Returns the name without the type check that checked_name makes.
  auto plain_name = [](Handle self) { return rt::getattr(self, "_name"_n); };
  m.body("Material.__init__", id_and_name);
  m.body("Material.name", plain_name);
  m.body("CrossSection.__init__", id_and_name);
  m.body("CrossSection.name", plain_name);
  m.body("LoadCase.__init__", id_and_name);
  m.body("LoadCase.name", checked_name);
  m.body("LoadCombination.__init__", id_and_name);
  m.body("LoadCombination.name", checked_name);
  m.body("Section.__init__", [](Handle self, Handle id, Handle interface, Handle name) {
    rt::setattr(self, "_id"_n, id);
    rt::setattr(self, "_interface"_n, interface);
    rt::setattr(self, "_name"_n, name);
  });
  m.body("Section.name", checked_name);

  m.body("Node.__init__", [](Handle self, Handle id, double x, double y, double z) {
    rt::setattr(self, "_id"_n, id);
    set_float(self, "_x"_n, x);
    set_float(self, "_y"_n, y);
    set_float(self, "_z"_n, z);
  });
  m.body("Node.x", [](Handle self) { return rt::getattr(self, "_x"_n); });
  m.body("Node.y", [](Handle self) { return rt::getattr(self, "_y"_n); });
  m.body("Node.z", [](Handle self) { return rt::getattr(self, "_z"_n); });

  // Keeps the node objects, not their ids, so start_node and end_node return the very objects
  // passed in.
  m.body("Line.__init__", [](Handle self, Handle id, Handle interface, Handle node1, Handle node2) {
    rt::setattr(self, "_id"_n, id);
    rt::setattr(self, "_interface"_n, interface);
    rt::setattr(self, "_node1"_n, node1);
    rt::setattr(self, "_node2"_n, node2);
  });
  m.body("Line.start_node", [](Handle self) { return rt::getattr(self, "_node1"_n); });
  m.body("Line.end_node", [](Handle self) { return rt::getattr(self, "_node2"_n); });
  // The interface does the work, and its result is returned to the caller. The line passes itself
  // first so that the interface knows which line to treat.
  m.body("Line.define_as_beam", [](Handle self, Handle material, Handle css_start, Handle css_end,
                                   Handle local_z_reference) {
    return rt::call(rt::getattr(self, "_interface"_n), "define_as_beam"_n, self, material,
                    css_start, css_end, rt::kw("local_z_reference"_n, local_z_reference));
  });
  // Nothing is returned here, so whatever the interface answers does not reach the caller.
  m.body("Line.split_by_number", [](Handle self, Handle n) {
    rt::call(rt::getattr(self, "_interface"_n), "split_by_number"_n, self, n);
  });

  m.body("Member.__init__", [](Handle self, Handle line, Handle type) {
    // The member shares its line's id and gets none of its own, so a force request for a member
    // names the line.
    py::object id = rt::getattr(line, "id"_n);
    rt::setattr(self, "_id"_n, id);
    rt::setattr(self, "_line"_n, line);
    rt::setattr(self, "_type"_n, type);
  });

  m.body("Domain.__init__", [](Handle self, Handle id, Handle interface) {
    rt::setattr(self, "_id"_n, id);
    rt::setattr(self, "_interface"_n, interface);
  });
  m.body("Domain.generate_mesh", [](Handle self, Handle mesh_geometry, double mesh_size,
                                    Handle mesh_type, Handle fit_point, Handle fit_line,
                                    Handle fit_surface, Handle quality) {
    py::object generate =
        rt::getattr(rt::getattr(self, "_interface"_n), "generate_mesh_on_domains"_n);
    // The interface method works on several domains, so this one is wrapped in a list of one.
    py::list domains;
    domains.append(self);
    // The fit options have shorter names here than in the interface. Passing them by keyword ties
    // each to its meaning, so a parameter renamed there must be renamed here too.
    rt::call(generate, domains, mesh_geometry, mesh_size, rt::kw("mesh_type"_n, mesh_type),
             rt::kw("fit_to_point_loads"_n, fit_point), rt::kw("fit_to_line_loads"_n, fit_line),
             rt::kw("fit_to_surface_loads"_n, fit_surface), rt::kw("quad_mesh_quality"_n, quality));
  });
  m.body("Domain.set_eccentricity", [](Handle self, Handle type, Handle ecc_1, Handle p1,
                                       Handle ecc_2, Handle p2, Handle ecc_3, Handle p3) {
    py::object set = rt::getattr(rt::getattr(self, "_interface"_n), "set_eccentricity"_n);
    // Each eccentricity travels with the point of the same number, and all are passed on
    // unchanged.
    rt::call(set, self, type, rt::kw("ecc_1"_n, ecc_1), rt::kw("p1"_n, p1),
             rt::kw("ecc_2"_n, ecc_2), rt::kw("p2"_n, p2), rt::kw("ecc_3"_n, ecc_3),
             rt::kw("p3"_n, p3));
  });
}

}  // namespace

// Accepts None or exactly str; a subclass of str is refused as well. A name of 5 raises a
// TypeError reading "Expected unicode, got int".
void check_name(Handle name) {
  if (!name.is_none() && !PyUnicode_CheckExact(name.ptr()))
    rt::raise(PyExc_TypeError,
              "Expected unicode, got " + std::string(Py_TYPE(name.ptr())->tp_name));
}

// The check runs at every read, so a name of the wrong type raises here instead of being passed on
// to the caller.
py::object checked_name(Handle self) {
  py::object name = rt::getattr(self, "_name"_n);
  check_name(name);
  return name;
}

void objects_bodies(rt::Module& m) {
  values_bodies(m);
  instruction_list_bodies(m);
  object_references_bodies(m);
  handles_bodies(m);
}

}  // namespace lumora::tavrel
