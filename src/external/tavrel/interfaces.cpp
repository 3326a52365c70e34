// The object interfaces: the container protocol over the objects each one created, and the
// operations that record calls of the Tavrel object model. Every look-up over the objects reads
// the lists and attributes as they are at the call.
#include "external/tavrel/tavrel.hpp"
#include "runtime/fields.hpp"

#include <cstddef>
#include <string>

namespace lumora::tavrel {
namespace {

// container_bodies gives each class named here its own container methods. A class left out would
// get none from that loop, and the `_Interface` versions raise NotImplementedError.
const char* const kInterfaces[] = {"ReferenceInterface",
                                   "MaterialInterface",
                                   "NodeInterface",
                                   "CrossSectionInterface",
                                   "LineInterface",
                                   "DomainInterface",
                                   "NodeSupportInterface",
                                   "LineSupportInterface",
                                   "LoadCaseInterface",
                                   "LoadInterface",
                                   "LoadCombinationInterface",
                                   "SectionInterface"};

// Identity membership: `o` is compared with each object of `_objects` in turn; nothing of `o`
// is read.
bool holds(Handle self, Handle o) {
  py::object objects = rt::getattr(self, "_objects"_n);
  // Only an exact list is read through the macros; another container, a list subclass included,
  // may define its own iteration and is walked through it below.
  if (PyList_CheckExact(objects.ptr())) {
    // Comparing addresses runs no code, so the list cannot change meanwhile.
    PyObject* list = objects.ptr();
    for (Py_ssize_t i = 0, n = PyList_GET_SIZE(list); i < n; ++i)
      if (PyList_GET_ITEM(list, i) == o.ptr()) return true;
    return false;
  }
  for (py::handle obj : objects)
    if (obj.ptr() == o.ptr()) return true;
  return false;
}

void container_bodies(rt::Module& m) {
  m.body("_Interface.__init__", [](Handle self) {
    // Both lists are created per instance, so interfaces share neither recorded calls nor objects.
    rt::setattr(self, "_instructions"_n, rt::call(rt::global("_InstructionList"_n)));
    rt::setattr(self, "_objects"_n, py::list());
  });
  for (const char* op : {"__contains__", "__getitem__", "__iter__", "__len__"}) {
    const std::string q = std::string("_Interface.") + op;
    // The number closing the body is its argument count: 1 for __iter__ and __len__, which take
    // self alone, and 2 for __contains__ and __getitem__, which take one argument more.
    m.add_body(q.c_str(),
               rt::Body{[](const rt::Function&, PyObject* const*) -> py::object {
                          raise_bare(PyExc_NotImplementedError);
                        },
                        std::string(op) == "__iter__" || std::string(op) == "__len__" ? 1 : 2},
               {});
  }
  m.body("_Interface._serialize",
         [](Handle self) { return rt::call(rt::getattr(self, "_instructions"_n), "serialize"_n); });

  for (const char* cls : kInterfaces) {
    const std::string c(cls);
    m.body((c + ".__contains__").c_str(), [](Handle self, Handle o) { return holds(self, o); });
    m.body((c + ".__getitem__").c_str(), [](Handle self, Handle i) {
      py::object objects = rt::getattr(self, "_objects"_n);
      // The index goes to the list untouched, so negative indexes, slices and the error for a bad
      // index are those of the list.
      return rt::steal(PyObject_GetItem(objects.ptr(), i.ptr()));
    });
    m.body((c + ".__iter__").c_str(),
           [](Handle self) { return rt::iter(rt::getattr(self, "_objects"_n)); });
    m.body((c + ".__len__").c_str(), [](Handle self) {
      // A length of -1 means that a Python error is pending.
      const Py_ssize_t n = PyObject_Length(rt::getattr(self, "_objects"_n).ptr());
      if (n < 0) rt::throw_current();
      return py::int_(n);
    });
  }

  m.body("LineInterface.__init__", [](Handle self) {
    // The base initializer sets `_instructions` and `_objects`, without which neither recording
    // nor numbering would work. `_members` is extra: it maps a line's id to its member and is
    // filled by define_as_beam.
    rt::call(rt::getattr(rt::global("_Interface"_n), "__init__"_n), self);
    rt::setattr(self, "_members"_n, py::dict());
  });
  m.body("NodeSupportInterface.__init__", [](Handle self, Handle lines) {
    rt::call(rt::getattr(rt::global("_Interface"_n), "__init__"_n), self);
    // Keeps the line interface itself and not a copy of its members, so a member defined after
    // this point is still found by _find_node_member.
    rt::setattr(self, "_lines"_n, lines);
  });
}

// ---------------------------------------------------------------------------------
// What every creating operation shares

py::object instructions_of(Handle self) {
  return rt::getattr(self, "_instructions"_n);
}

// The identifier of the next object: the number of objects the interface holds, plus one.
Py_ssize_t next_id(Handle self) {
  // An empty interface gives 1, one with three objects gives 4. The creating operations therefore
  // read the id before they call keep, and they append one object per creation; removing an object
  // from the list would make an id come up twice.
  const Py_ssize_t n = PyObject_Length(rt::getattr(self, "_objects"_n).ptr());
  if (n < 0) rt::throw_current();
  return n + 1;
}

// Appends a new object to the interface's list.
void keep(Handle self, Handle obj) {
  // Comes last in the creating operations, after the call has been recorded, so an object is
  // listed only when its instruction is in place.
  py::object objects = rt::getattr(self, "_objects"_n);
  if (PyList_CheckExact(objects.ptr())) {
    if (PyList_Append(objects.ptr(), obj.ptr()) < 0) rt::throw_current();
  } else {
    rt::call(objects, "append"_n, obj);
  }
}

// What `obj.<fields[i]>` gives now: with the internals, borrowed from where the object keeps it
// (see runtime/fields.hpp), else read through getattr into `held`. A later read may run Python
// code, so the value is used, or held, before the next read.
PyObject* peek(rt::InstanceFields& fields, Handle obj, std::size_t i, py::object& held) {
  if constexpr (rt::cpython::kInternals) {
    // A null from stored means that the value cannot be borrowed, and the read falls through to
    // getattr.
    if (PyObject* v = fields.stored(obj.ptr(), i)) return v;
  }
  // getattr gives a new reference. `held` belongs to the caller and keeps it alive, so the
  // returned pointer is valid only as long as `held` is not overwritten or destroyed.
  held = rt::getattr(obj, fields.name(i));
  return held.ptr();
}

// `obj.name`. Where the object's class reads attributes the generic way and its `name` is one
// of the kit's own properties, `_name` is read with that property's own check, which gives what
// the property gives.
py::object name_of(Handle obj) {
  static rt::InstanceFields reads({"_name"_n});
  PyTypeObject* type = Py_TYPE(obj.ptr());
  // A class with its own __getattribute__ or __getattr__ has another function in this slot, so it
  // skips the short cut and its code runs as usual.
  if (type->tp_getattro == PyObject_GenericGetAttr) {
    const NameProperty kind = name_property(rt::type_lookup(type, "name"_n));
    if (kind != NameProperty::none) {
      py::object held;
      // A reference is taken at once, because the pointer may be borrowed from the object and the
      // check that follows works on it.
      const py::object name = rt::borrow(peek(reads, obj, 0, held));
      if (kind == NameProperty::checked) check_name(name);
      return name;
    }
  }
  return rt::getattr(obj, "name"_n);
}

// Whether an object of the interface has the name: the `name` of every object in `_objects` is
// read first, then the name is looked for among them in their order. A name that is text or None
// is compared with a name that is plain text as soon as it is read, which runs no code and so
// answers the same; the names from the first one of another kind on are compared once all are
// read.
bool name_taken(Handle self, Handle name) {
  // The loop does not stop at a match: the remaining names are still read, so an error raised by
  // one of them comes out whether or not the name was already found.
  py::object objects = rt::getattr(self, "_objects"_n);
  const bool plain = PyUnicode_CheckExact(name.ptr());
  bool found = false;
  py::list later;
  for (py::handle obj : objects) {
    const py::object read = name_of(obj);
    // Once `later` holds something, the names that follow go there too, plain or not, which keeps
    // the comparisons in object order. A name that is a str subclass sends them there from the
    // start.
    if (plain && PyList_GET_SIZE(later.ptr()) == 0 &&
        (read.is_none() || PyUnicode_CheckExact(read.ptr()))) {
      if (!found && !read.is_none())
        found = read.ptr() == name.ptr() || PyUnicode_Compare(read.ptr(), name.ptr()) == 0;
    } else if (PyList_Append(later.ptr(), read.ptr()) < 0) {
      rt::throw_current();
    }
  }
  // Matches among the plain names come before anything in `later`, so returning here agrees with
  // an in-order search that ends at its first hit.
  if (found) return true;
  // Tests identity first and then equality, which may run an __eq__ written in Python and so may
  // fail.
  const int in_later = PySequence_Contains(later.ptr(), name.ptr());
  if (in_later < 0) rt::throw_current();
  return in_later != 0;
}

// A given non-empty name, else the identifier as decimal text; refused when another object of
// the interface has it.
py::object effective_name(Handle self, Handle name, Py_ssize_t id, const char* kind) {
  // None, empty text and values that are not text fall back to the id. The fallback is checked
  // like a given name: the third object created without a name becomes "3" and is refused if an
  // earlier object was named "3".
  py::object effective = PyUnicode_Check(name.ptr()) && PyUnicode_GET_LENGTH(name.ptr()) > 0
                             ? rt::borrow(name)
                             : py::object(py::str(std::to_string(id)));
  if (name_taken(self, effective))
    model_error(std::string(kind) + " with name '" + rt::str(effective) + "' already exists");
  return effective;
}

// Keeps the order of the given objects and repeats an id if an object is given twice. The argument
// is walked once, so an iterator is used up.
py::list ids_of(Handle objects) {
  py::list ids;
  for (py::handle obj : objects) ids.append(id_of(obj));
  return ids;
}

// `value` when it is neither None nor zero, else 0.0 (optional numbers that Tavrel reads as
// "not set" when zero).
py::object or_zero(Handle value) {
  // None, 0 and 0.0 are all false and give the float 0.0, while 0.25 passes through json_ready. A
  // caller that must tell None from zero has to test for it separately, as the mesh flags do.
  if (rt::truth(value)) return json_ready(value);
  return py::float_(0.0);
}

bool equals(Handle a, Handle b) {
  // The result is 1, 0 or -1; without the test below, a failed comparison would convert to true.
  // Identical objects count as equal without a call to __eq__.
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r;
}

// ---------------------------------------------------------------------------------
// References, materials, nodes and cross sections

void references_bodies(rt::Module& m) {
  m.body("ReferenceInterface.create_point", [](Handle self, Handle x, Handle y, Handle z) {
    py::object ref = rt::call(rt::global("_ReferencePoint"_n), next_id(self), x, y, z);
    // Goes through the attribute on self, so the create operations of references share one place
    // that records and files them.
    rt::call(self, "_add_reference"_n, ref);
    return ref;
  });
  auto two = [](rt::Name cls) {
    // The class name is captured by value, because the parameter of the outer lambda is gone by
    // the time the body runs.
    return [cls](Handle self, Handle p1, Handle p2) {
      py::object ref = rt::call(rt::global(cls), next_id(self), p1, p2);
      rt::call(self, "_add_reference"_n, ref);
      return ref;
    };
  };
  m.body("ReferenceInterface.create_vector", two("_ReferenceVector"_n));
  m.body("ReferenceInterface.create_axis", two("_ReferenceAxis"_n));
  m.body("ReferenceInterface.create_plane", [](Handle self, Handle p1, Handle p2, Handle p3) {
    py::object ref = rt::call(rt::global("_ReferencePlane"_n), next_id(self), p1, p2, p3);
    rt::call(self, "_add_reference"_n, ref);
    return ref;
  });
  m.body("ReferenceInterface.create_angle", [](Handle self, Handle angle) {
    py::object ref = rt::call(rt::global("_ReferenceAngle"_n), next_id(self), angle);
    rt::call(self, "_add_reference"_n, ref);
    return ref;
  });
  m.body("ReferenceInterface._add_reference", [](Handle self, Handle reference) {
    py::dict item;
    // The type and the data are read before anything is recorded; if _serialize raises, neither
    // the instruction list nor `_objects` has changed.
    put(item, "ReferenceType"_n, value_of(rt::getattr(reference, "_type"_n)));
    put(item, "ReferenceData"_n, rt::call(reference, "_serialize"_n));
    py::dict params;
    put(params, "Item"_n, item);
    record_function(instructions_of(self), "Add"_n, params);
    keep(self, reference);
  });
}

void materials_bodies(rt::Module& m) {
  m.body("MaterialInterface.create_concrete_eurocode", [](rt::Args& a) {
    // These are argument slots, counted from 1 after self. They must stay in step with the
    // parameter order of the Python method, since the values are fetched by position.
    enum {
      E_X = 1,
      E_Y,
      E_Z,
      NU_X,
      NU_Y,
      NU_Z,
      ALPHA_X,
      ALPHA_Y,
      ALPHA_Z,
      RHO,
      F_CK,
      GAMMA_C,
      ALPHA_CC,
      PHI_T,
      CODE,
      NAME
    };
    Handle self = a.self();
    const Py_ssize_t id = next_id(self);
    // Settled before the parameters are built, so a duplicate name is refused while nothing has
    // been recorded.
    py::object name = effective_name(self, a[NAME], id, "Material");
    // A direction left out takes the x-direction value; a given one is written as given.
    auto directional = [&](int i, int x) { return json_ready(a.is_none(i) ? a[x] : a[i]); };
    Handle code = a[CODE];
    py::dict params;
    put(params, "NationalDesignName"_n, py::str(""));
    // Only non-empty text is written as the design name; None, or a value of another type, gives
    // an empty one.
    put(params, "MaterialDesignName"_n,
        PyUnicode_Check(code.ptr()) && PyUnicode_GET_LENGTH(code.ptr()) > 0 ? rt::borrow(code)
                                                                            : py::str(""));
    put(params, "Name"_n, name);
    put_int(params, "FillColour"_n, 0);
    put_int(params, "ContourColour"_n, 0);
    // With E_x = 30000, E_y = None and E_z = 0 the three entries become 30000, 30000 and 0,
    // because only None counts as left out.
    put(params, "Ex"_n, a[E_X]);
    put(params, "Ey"_n, directional(E_Y, E_X));
    put(params, "Ez"_n, directional(E_Z, E_X));
    put(params, "Nux"_n, a[NU_X]);
    put(params, "Nuy"_n, directional(NU_Y, NU_X));
    put(params, "Nuz"_n, directional(NU_Z, NU_X));
    put(params, "Alfax"_n, a[ALPHA_X]);
    put(params, "Alfay"_n, directional(ALPHA_Y, ALPHA_X));
    put(params, "Alfaz"_n, directional(ALPHA_Z, ALPHA_X));
    put(params, "Rho"_n, a[RHO]);
    put(params, "Fck"_n, a[F_CK]);
    put(params, "GammaC"_n, a[GAMMA_C]);
    put(params, "Alfacc"_n, a[ALPHA_CC]);
    put(params, "Fit"_n, a[PHI_T]);
    // Built before the call is recorded: if the constructor fails, no instruction is left behind
    // without its object.
    py::object material = rt::call(rt::global("Material"_n), id, name);
    record_function(instructions_of(self), "AddConcrete_EuroCode"_n, params);
    keep(self, material);
    return material;
  });
  m.body("MaterialInterface.add_from_catalog", [](Handle self, Handle name, Handle code) {
    py::dict params;
    put(params, "NationalDesignCode"_n, value_of(code));
    put(params, "MaterialName"_n, name);
    // The name is used as given, without the id fallback or the duplicate check of the concrete
    // method. It still counts later, when name_taken reads the names of the materials in the list.
    py::object material = rt::call(rt::global("Material"_n), next_id(self), name);
    record_function(instructions_of(self), "AddFromCatalog"_n, params);
    keep(self, material);
    return material;
  });
}

void nodes_and_cross_sections_bodies(rt::Module& m) {
  m.body("NodeInterface.create", [](Handle self, Handle x, Handle y, Handle z) {
    py::dict params;
    put(params, "x"_n, x);
    put(params, "y"_n, y);
    put(params, "z"_n, z);
    // Coordinates are not compared with those of existing nodes: two calls with the same x, y and
    // z give two nodes with different ids.
    py::object node = rt::call(rt::global("Node"_n), next_id(self), x, y, z);
    record_function(instructions_of(self), "Add"_n, params);
    keep(self, node);
    return node;
  });
  m.body("CrossSectionInterface.create_circular", [](Handle self, Handle diameter, Handle name) {
    // Read once and used for both the fallback name and the object, so an unnamed second cross
    // section has id 2 and name "2".
    const Py_ssize_t id = next_id(self);
    py::object effective = effective_name(self, name, id, "Cross-section");
    py::dict params;
    put(params, "Name"_n, effective);
    put(params, "d"_n, diameter);
    py::object css = rt::call(rt::global("CrossSection"_n), id, effective);
    record_function(instructions_of(self), "AddCircle"_n, params);
    keep(self, css);
    return css;
  });
  m.body("CrossSectionInterface.create_rectangular",
         [](Handle self, Handle width, Handle height, Handle process, Handle name) {
           const Py_ssize_t id = next_id(self);
           // Circles and rectangles are kept in the same list, so a rectangle cannot take the name
           // of an existing circle.
           py::object effective = effective_name(self, name, id, "Cross-section");
           py::dict params;
           put(params, "Name"_n, effective);
           put(params, "b"_n, width);
           put(params, "h"_n, height);
           put(params, "Process"_n, value_of(process));
           py::object css = rt::call(rt::global("CrossSection"_n), id, effective);
           record_function(instructions_of(self), "AddRectangular"_n, params);
           keep(self, css);
           return css;
         });
}

// ---------------------------------------------------------------------------------
// Lines and beams

py::dict zero_arc(bool ellipse) {
  // The centre and the normal each get a map of their own. The ellipse form has three entries more
  // than the circle form, which is why one flag serves both.
  py::dict d;
  put(d, "Center"_n, zero_point());
  put(d, "NormalVector"_n, zero_point());
  put(d, "Alfa"_n, 0.0);
  if (ellipse) {
    put(d, "Ratio"_n, 0.0);
    put(d, "StartAlfa"_n, 0.0);
    put(d, "EndAlfa"_n, 0.0);
  }
  return d;
}

void lines_bodies(rt::Module& m) {
  m.body("LineInterface.create", [](Handle self, Handle start, Handle end, Handle arc) {
    const bool curved = !arc.is_none();
    const Codes& c = codes();
    py::dict geometry;
    // Both arc maps are written whatever the shape, filled with zeros where they do not apply;
    // GeomType says which geometry is meant. A straight line therefore has two zero arcs, a curved
    // one a serialized circle arc and a zero ellipse arc.
    put(geometry, "CircleArc"_n,
        curved ? rt::call(arc, "_serialize"_n) : py::object(zero_arc(false)));
    put(geometry, "EllipseArc"_n, zero_arc(true));
    py::dict params;
    put(params, "StartNode"_n, id_of(start));
    put(params, "EndNode"_n, id_of(end));
    put(params, "GeomType"_n, curved ? c.circle_arc : c.straight_line);
    put(params, "GeomData"_n, geometry);
    // The line receives the interface as well as its id and end nodes.
    py::object line = rt::call(rt::global("Line"_n), next_id(self), self, start, end);
    record_function(instructions_of(self), "Add"_n, params);
    keep(self, line);
    return line;
  });
  // Turns an existing line into a member. The member goes into `_members` and not into `_objects`,
  // so the interface's length and the next line id do not change.
  m.body("LineInterface.define_as_beam",
         [](Handle self, Handle line, Handle material, Handle css_start, Handle css_end,
            Handle local_z_reference) {
           py::dict params;
           put(params, "MaterialIndex"_n, id_of(material));
           put(params, "StartCrossSectionIndex"_n, id_of(css_start));
           // Without an end cross section the start one is used at both ends: a start id of 2 and
           // None give 2 and 2.
           put(params, "EndCrossSectionIndex"_n, id_of(css_end.is_none() ? css_start : css_end));
           put(params, "StartEccentricity"_n, zero_point());
           put(params, "EndEccentricity"_n, zero_point());
           put(params, "LineIndex"_n, id_of(line));
           // Everything that can fail comes before the first record.
           py::object key = rt::getattr(line, "id"_n);
           // An unhashable id would otherwise fail only when the member is stored in the map,
           // after the call had been recorded.
           if (PyObject_Hash(key.ptr()) == -1) rt::throw_current();
           py::object member = rt::call(rt::global("Member"_n), line, codes().beam);
           if (!local_z_reference.is_none())
             rt::call(self, "_set_reference"_n, line, local_z_reference);
           // A reference has by now been recorded as a property. _set_reference rejects a wrong
           // type before it records, so a refused reference leaves neither entry behind.
           record_function(instructions_of(self), "DefineAsBeam"_n, params);
           // Filed under its line's id: an earlier member of that line keeps its place in the map.
           py::object members = rt::getattr(self, "_members"_n);
           if (PyObject_SetItem(members.ptr(), key.ptr(), member.ptr()) < 0) rt::throw_current();
           return member;
         });
  m.body("LineInterface.split_by_number", [](Handle self, Handle line, Handle n) {
    py::dict params;
    // A numpy count is turned into a plain number here. Only the call is recorded; `_objects` and
    // `_members` stay as they are.
    put(params, "N"_n, json_ready(n));
    put(params, "LineIndex"_n, id_of(line));
    record_function(instructions_of(self), "SplitByN"_n, params);
  });
  m.body("LineInterface._set_reference", [](Handle self, Handle line, Handle reference) {
    const int is_vector =
        PyObject_IsInstance(reference.ptr(), rt::global("_ReferenceVector"_n).ptr());
    // A failed check is reported as its own error and not as a reference of the wrong type.
    if (is_vector < 0) rt::throw_current();
    if (!is_vector) model_error("reference must be of type 'vector'");
    py::dict value;
    put(value, "ReferenceIndex"_n, id_of(reference));
    put(value, "LineIndex"_n, id_of(line));
    record_property(instructions_of(self), "Reference"_n, value);
  });
}

// ---------------------------------------------------------------------------------
// Domains

void domains_bodies(rt::Module& m) {
  m.body("DomainInterface.create",
         [](Handle self, Handle lines, Handle surface_type, Handle thickness, Handle material) {
           // Two kinds of zero map are needed: ElasticFoundation and Resistance take floats,
           // NonLinearity takes integers.
           py::dict xyz_float = zero_point();
           py::dict xyz_int;
           put_int(xyz_int, "x"_n, 0);
           put_int(xyz_int, "y"_n, 0);
           put_int(xyz_int, "z"_n, 0);
           py::dict surface;
           put(surface, "Thickness"_n, thickness);
           put(surface, "SurfaceType"_n, value_of(surface_type));
           put_int(surface, "RefZId"_n, 0);
           put_int(surface, "RefXId"_n, 0);
           put(surface, "MaterialId"_n, id_of(material));
           put(surface, "ElasticFoundation"_n, xyz_float);
           put(surface, "NonLinearity"_n, xyz_int);
           put(surface, "Resistance"_n, zero_point());
           put_int(surface, "Characteristics"_n, 0);
           py::dict params;
           // The line ids are collected before the domain is built, so a bad line stops the
           // operation with nothing recorded or kept.
           put(params, "LineIds"_n, ids_of(lines));
           put(params, "SurfaceAttr"_n, surface);
           py::object domain = rt::call(rt::global("Domain"_n), next_id(self), self);
           record_function(instructions_of(self), "Add"_n, params);
           keep(self, domain);
           return domain;
         });
  m.body("DomainInterface.generate_mesh_on_domains", [](rt::Args& a) {
    enum { DOMAINS = 1, GEOMETRY, SIZE, TYPE, FIT_POINT, FIT_LINE, FIT_SURFACE, QUALITY };
    // Converted first, so that the range test and the recorded value use the same plain number.
    py::object quality = json_ready(a[QUALITY]);
    const py::int_ one(1), six(6);
    const int low = PyObject_RichCompareBool(one.ptr(), quality.ptr(), Py_LE);
    if (low < 0) rt::throw_current();
    // The upper bound is tested only when the lower one holds. Both ends are allowed: 1 and 6
    // pass, 0 and 7 are refused. A value that cannot be compared with an integer raises its own
    // error.
    const int high = low ? PyObject_RichCompareBool(quality.ptr(), six.ptr(), Py_LE) : 0;
    if (high < 0) rt::throw_current();
    if (!high) model_error("'quad_mesh_quality' must be in range 1-6");
    py::dict mesh;
    put(mesh, "MeshSize"_n, a[SIZE]);
    put(mesh, "MeshType"_n, value_of(a[TYPE]));
    // Row i belongs to argument slot FIT_POINT + i, so the rows must keep the order point, line,
    // surface used in the enum.
    const std::pair<rt::Name, rt::Name> fits[] = {
        {"IsFitToPointLoad"_n, "FitToPointLoadValue"_n},
        {"IsFitToLineLoad"_n, "FitToLineLoadValue"_n},
        {"IsFitToSurfaceLoad"_n, "FitToSurfaceLoadValue"_n}};
    for (int i = 0; i < 3; ++i) {
      Handle fit = a[FIT_POINT + i];
      // The flag tells "not given" from "given as zero": None writes 0 and 0.0, a value of 0
      // writes 1 and 0.0, and 0.5 writes 1 and 0.5.
      put_int(mesh, fits[i].first, fit.is_none() ? 0 : 1);
      put(mesh, fits[i].second, or_zero(fit));
    }
    put(mesh, "MeshGeometryType"_n, value_of(a[GEOMETRY]));
    put(mesh, "QuadMeshQuality"_n, quality);
    py::dict params;
    put(params, "MeshParameters"_n, mesh);
    put(params, "DomainIds"_n, ids_of(a[DOMAINS]));
    record_function(instructions_of(a.self()), "GenerateMeshOnSelectedDomains"_n, params);
  });
  m.body("DomainInterface.set_eccentricity", [](rt::Args& a) {
    enum { DOMAIN = 1, TYPE, ECC_1, P1, ECC_2, P2, ECC_3, P3 };
    const Codes& c = codes();
    Handle type = a[TYPE];
    // Each kind includes the needs of the simpler ones, so the flags nest: TWO_WAY sets all three,
    // ONE_WAY sets one_way and constant, CONSTANT sets only the last. A type equal to none of them
    // sets no flag and requires nothing.
    const bool two_way = equals(type, c.two_way);
    const bool one_way = two_way || equals(type, c.one_way);
    const bool constant = one_way || equals(type, c.constant);
    auto require = [&](bool needed, int slot, const char* name) {
      // Only None counts as missing, so an eccentricity of 0 is accepted.
      if (needed && a.is_none(slot))
        model_error(std::string("'") + name + "' must be set for eccentricity_type = " +
                    rt::str(rt::getattr(type, "name"_n)));
    };
    // The order decides which message appears when several values are missing: TWO_WAY with
    // nothing set reports ecc_1. ONE_WAY needs ecc_1, ecc_2, p1 and p2, but neither ecc_3 nor p3.
    require(constant, ECC_1, "ecc_1");
    require(one_way, ECC_2, "ecc_2");
    require(one_way, P1, "p1");
    require(one_way, P2, "p2");
    require(two_way, ECC_3, "ecc_3");
    require(two_way, P3, "p3");
    auto point = [&](int slot) {
      // None or an empty tuple gives the zero point. A required point has already been tested for
      // None above.
      return rt::truth(a[slot]) ? point_map(a[slot]) : py::object(zero_point());
    };
    py::dict eccentricity;
    put(eccentricity, "ExcentricityType"_n, value_of(type));
    // All three values and points are written for every type. One that the type does not require
    // is passed on when given and becomes zero when left out.
    put(eccentricity, "exc1"_n, or_zero(a[ECC_1]));
    put(eccentricity, "exc2"_n, or_zero(a[ECC_2]));
    put(eccentricity, "exc3"_n, or_zero(a[ECC_3]));
    put(eccentricity, "P1"_n, point(P1));
    put(eccentricity, "P2"_n, point(P2));
    put(eccentricity, "P3"_n, point(P3));
    put_int(eccentricity, "GroupID"_n, 0);
    py::dict params;
    put(params, "Index"_n, id_of(a[DOMAIN]));
    put(params, "DomainExcentricity"_n, eccentricity);
    record_function(instructions_of(a.self()), "SetExcentricity"_n, params);
  });
}

// ---------------------------------------------------------------------------------
// Supports

const rt::Name kSix[] = {"x"_n, "y"_n, "z"_n, "xx"_n, "yy"_n, "zz"_n};

// The member whose line ends at `node`: the ends of every member's line, in the order of the
// member map's values (taken as a list first), each compared by identity with the node.
py::object find_node_member(Handle lines, Handle node) {
  py::object members = rt::getattr(lines, "_members"_n);
  // An exact dict gives its values without running Python code; another mapping is asked through
  // its own values method.
  const py::object values = PyDict_CheckExact(members.ptr())
                                ? rt::steal(PyDict_Values(members.ptr()))
                                : rt::steal(PySequence_List(rt::call(members, "values"_n).ptr()));
  // The list is the walk's own: its items stay whatever a read runs.
  static rt::InstanceFields member_reads({"_line"_n});
  static rt::InstanceFields line_reads({"_node1"_n, "_node2"_n});
  PyObject* list = values.ptr();
  Py_ssize_t count = 0;
  Py_ssize_t first = -1;
  for (Py_ssize_t i = 0, n = PyList_GET_SIZE(list); i < n; ++i) {
    py::object held;
    // Holds its own reference to the line, since reading the ends may run code that replaces it on
    // the member.
    const py::object line = rt::borrow(peek(member_reads, PyList_GET_ITEM(list, i), 0, held));
    // Each end is compared before the next read, which may run code that frees it.
    for (std::size_t e = 0; e < 2; ++e) {
      py::object end_held;
      if (peek(line_reads, line, e, end_held) == node.ptr() && count++ == 0) first = i;
    }
  }
  if (count == 0) model_error("node is not part of a member (line)");
  if (count > 1)
    model_error("cannot create a nodal support on a node that is part of 2 or more members");
  // The count is exactly 1 here, so `first` is a valid index. The list goes away on return, which
  // is why the member needs a reference of its own.
  return rt::borrow(PyList_GET_ITEM(list, first));
}

void supports_bodies(rt::Module& m) {
  m.body("NodeSupportInterface._find_node_member", [](Handle self, Handle node) {
    return find_node_member(rt::getattr(self, "_lines"_n), node);
  });
  m.body("NodeSupportInterface.create_relative_to_member", [](rt::Args& a) {
    // Each name is the first slot of a run of six: stiffness 2 to 7, resistance 8 to 13,
    // non-linearity 14 to 19. The loop adds i, so the stiffness for zz comes from slot 7.
    enum { NODE = 1, STIFFNESS = 2, RESISTANCE = 8, NON_LINEARITY = 14 };
    Handle self = a.self();
    // Looks the member up before anything is built, so a node with no member, or with more than
    // one, is refused with nothing recorded.
    py::object member = rt::call(self, "_find_node_member"_n, a[NODE]);
    py::object type = rt::getattr(member, "_type"_n);
    const Codes& c = codes();
    if (!equals(type, c.beam) && !equals(type, c.rib))
      model_error("node is not part of a member of one of following types: (beam, rib)");
    py::dict stiffnesses, non_linearity, resistances;
    for (int i = 0; i < 6; ++i) {
      put(stiffnesses, kSix[i], a[STIFFNESS + i]);
      put(non_linearity, kSix[i], value_of(a[NON_LINEARITY + i]));
      put(resistances, kSix[i], a[RESISTANCE + i]);
    }
    py::dict params;
    put(params, "Stiffnesses"_n, stiffnesses);
    put(params, "NonLinearity"_n, non_linearity);
    put(params, "Resistances"_n, resistances);
    put(params, "NodeId"_n, id_of(a[NODE]));
    // The support refers to the node and also to the member found for it, whose id goes in as
    // BeamId.
    put(params, "BeamId"_n, id_of(member));
    py::object support = rt::call(rt::global("NodeSupport"_n), next_id(self));
    record_function(instructions_of(self), "AddNodalBeamRelative"_n, params);
    keep(self, support);
    return support;
  });
  m.body("LineSupportInterface.create_on_member", [](rt::Args& a) {
    // Runs of three slots: K 2 to 4, non-linearity 5 to 7, resistance 8 to 10. Non-linearity comes
    // before resistance here, the reverse of the node support.
    enum { MEMBER = 1, K = 2, NON_LINEARITY = 5, RESISTANCE = 8 };
    Handle self = a.self();
    // Stricter than the node support, which accepts a rib as well.
    if (!equals(rt::getattr(a[MEMBER], "_type"_n), codes().beam))
      model_error("member must be of type 'beam'");
    py::dict stiffnesses, non_linearity, resistances;
    for (int i = 0; i < 3; ++i) {
      put(stiffnesses, kSix[i], a[K + i]);
      put(non_linearity, kSix[i], value_of(a[NON_LINEARITY + i]));
      put(resistances, kSix[i], a[RESISTANCE + i]);
    }
    py::dict params;
    put(params, "BeamId"_n, id_of(a[MEMBER]));
    put(params, "StiffnessesXYZ"_n, stiffnesses);
    put(params, "NonLinearityXYZ"_n, non_linearity);
    put(params, "ResistancesXYZ"_n, resistances);
    py::object support = rt::call(rt::global("LineSupport"_n), next_id(self));
    record_function(instructions_of(self), "AddBeamElasticFoundation"_n, params);
    keep(self, support);
    return support;
  });
}

// ---------------------------------------------------------------------------------
// Load cases, loads, load combinations and sections

void loading_bodies(rt::Module& m) {
  m.body("LoadCaseInterface.create", [](Handle self, Handle name) {
    const Py_ssize_t id = next_id(self);
    py::object effective = effective_name(self, name, id, "Load case");
    py::dict params;
    put(params, "Name"_n, effective);
    // The code is the enumeration's stored value, already fit for the parameter map, so it needs
    // no value_of. The caller has no say in the load case type.
    put(params, "LoadCaseType"_n, codes().standard);
    py::object load_case = rt::call(rt::global("LoadCase"_n), id, effective);
    record_function(instructions_of(self), "Add"_n, params);
    keep(self, load_case);
    return load_case;
  });

  // The common end of the load operations: it numbers, records and keeps the load. Callers pass
  // finished parameters, so a failed read of an argument happens before this point. The bodies
  // capture it by value because they outlive this function.
  auto add_load = [](Handle self, rt::Name call, Handle params) {
    py::object load = rt::call(rt::global("Load"_n), next_id(self));
    record_function(instructions_of(self), call, params);
    keep(self, load);
    return load;
  };
  m.body("LoadInterface.create_domain_linear", [add_load](rt::Args& a) {
    enum { CASE = 1, DOMAIN, LOAD, COMPONENT, POINT_1, POINT_2, POINT_3, DISTRIBUTION, ON_HOLE };
    const Codes& c = codes();
    Handle component = a[COMPONENT];
    // Compared with the axis members by equality, before the parameters are built; any other value
    // is refused.
    if (!equals(component, c.axis_x) && !equals(component, c.axis_y) &&
        !equals(component, c.axis_z))
      model_error("'component' must be one of (X, Y, Z)");
    py::dict data;
    put(data, "LoadCaseId"_n, id_of(a[CASE]));
    put(data, "DomainId"_n, id_of(a[DOMAIN]));
    put(data, "DistributionType"_n, value_of(a[DISTRIBUTION]));
    put(data, "LoadDistributionType"_n, c.linear_distribution);
    put(data, "Component"_n, value_of(component));
    const rt::Name loads[] = {"P1"_n, "P2"_n, "P3"_n};
    // Reads entries 0 to 2 by index, so the load may be any indexable value, and entries after the
    // third are not looked at.
    for (int i = 0; i < 3; ++i) put(data, loads[i], json_ready(item(a[LOAD], i)));
    const rt::Name coordinates[3][3] = {
        {"x1"_n, "y1"_n, "z1"_n}, {"x2"_n, "y2"_n, "z2"_n}, {"x3"_n, "y3"_n, "z3"_n}};
    // Row p is filled from slot POINT_1 + p: for p = 1 and i = 2, the third coordinate of the
    // second point is written as z2.
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < 3; ++i) put(data, coordinates[p][i], json_ready(item(a[POINT_1 + p], i)));
    // The flag is inverted: a true argument writes 0, a false one or None writes 1.
    put_int(data, "WindowLoad"_n, rt::truth(a[ON_HOLE]) ? 0 : 1);
    py::dict params;
    put(params, "Data"_n, data);
    return add_load(a.self(), "AddDomainLinear"_n, params);
  });
  m.body("LoadInterface.create_domain_constant",
         [add_load](Handle self, Handle load_case, Handle domain, Handle load, Handle distribution,
                    Handle system) {
           py::dict data;
           put(data, "LoadCaseId"_n, id_of(load_case));
           put(data, "DomainId"_n, id_of(domain));
           // The position in the load decides its direction: entries 0, 1 and 2 become qx, qy and
           // qz, so (0, 0, -5) sets only qz to something other than zero.
           put(data, "qx"_n, json_ready(item(load, 0)));
           put(data, "qy"_n, json_ready(item(load, 1)));
           put(data, "qz"_n, json_ready(item(load, 2)));
           put(data, "DistributionType"_n, value_of(distribution));
           put(data, "SystemGLR"_n, value_of(system));
           py::dict params;
           put(params, "Data"_n, data);
           return add_load(self, "AddDomainConstant"_n, params);
         });
  m.body("LoadInterface.create_domain_self_weight",
         [add_load](Handle self, Handle load_case, Handle domain) {
           // No magnitude is passed on; the call carries just the two ids.
           py::dict params;
           put(params, "DomainId"_n, id_of(domain));
           put(params, "LoadCaseId"_n, id_of(load_case));
           return add_load(self, "AddDomainSelfWeight"_n, params);
         });
  m.body("LoadInterface.create_beam_self_weight",
         [add_load](Handle self, Handle load_case, Handle member) {
           py::dict params;
           // The id of the member goes in under LineId, so the object given must have an id that
           // stands for its line.
           put(params, "LineId"_n, id_of(member));
           put(params, "LoadCaseId"_n, id_of(load_case));
           return add_load(self, "AddBeamSelfWeight"_n, params);
         });

  m.body("LoadCombinationInterface.create",
         [](Handle self, Handle type, Handle factors, Handle name) {
           const Py_ssize_t id = next_id(self);
           py::object effective = effective_name(self, name, id, "Load combination");
           // Read field by field in the map's order (values, then keys), so the first failing
           // read is the one reported.
           py::dict params;
           put(params, "Name"_n, effective);
           put(params, "CombinationType"_n, value_of(type));
           py::list values, load_cases;
           // Factors and ids are gathered in two walks and matched by position, which relies on
           // the mapping giving values and keys in the same order, as a dict does. For load cases
           // 1 and 2 with 1.35 and 1.5, the lists are [1.35, 1.5] and [1, 2].
           for (py::handle value : rt::call(factors, "values"_n)) values.append(json_ready(value));
           put(params, "Factors"_n, values);
           for (py::handle key : rt::call(factors, "keys"_n)) load_cases.append(id_of(key));
           put(params, "LoadCaseIds"_n, load_cases);
           py::object combination = rt::call(rt::global("LoadCombination"_n), id, effective);
           record_function(instructions_of(self), "Add"_n, params);
           keep(self, combination);
           return combination;
         });

  m.body("SectionInterface.create",
         [](Handle self, Handle start, Handle end, Handle normal, Handle name) {
           const Py_ssize_t id = next_id(self);
           py::object effective = effective_name(self, name, id, "Section");
           py::dict block;
           // Only the first entry spells out std::pair; the element type of the list is deduced
           // from it, and the other entries convert to that type.
           for (auto [key, value] : {std::pair{"AnalysisType"_n, 0},
                                     {"CombinationType"_n, 0},
                                     {"EnvelopeUID"_n, 0},
                                     {"LoadCaseId"_n, 1},
                                     {"LoadCombinationId"_n, 1},
                                     {"LoadLevel"_n, 1},
                                     {"MinMaxType"_n, 2},
                                     {"ResultType"_n, 1}})
             put_int(block, key, value);
           py::dict section;
           put(section, "SectionType"_n, codes().segment);
           put(section, "Name"_n, effective);
           put_int(section, "Visible"_n, 0);
           // The points are converted before the section object is built, so a point that cannot
           // be converted leaves nothing recorded.
           put(section, "P"_n, point_map(start));
           put(section, "N"_n, point_map(normal));
           put(section, "SegmentEndP"_n, point_map(end));
           put_int(section, "InAllResultBlocks"_n, 1);
           put(section, "ResultBlock"_n, block);
           for (auto [key, value] : {std::pair{"ForAllResultComponents"_n, 1},
                                     {"ResultComponent"_n, 0},
                                     {"DisplayMode"_n, 0},
                                     {"L"_n, 0},
                                     {"R"_n, 0},
                                     {"DiagOnBothSide"_n, 0},
                                     {"DiagInPlane"_n, 0}})
             put_int(section, key, value);
           py::dict params;
           put(params, "Section"_n, section);
           // The section receives the interface between its id and its name, and the same name as
           // the recorded map, so the two agree when the id served as name.
           py::object created = rt::call(rt::global("Section"_n), id, self, effective);
           record_function(instructions_of(self), "Add"_n, params);
           keep(self, created);
           return created;
         });
}

}  // namespace

// Registers the bodies group by group. A new group has to be called from here, or its methods get
// no body.
void interfaces_bodies(rt::Module& m) {
  container_bodies(m);
  references_bodies(m);
  materials_bodies(m);
  nodes_and_cross_sections_bodies(m);
  lines_bodies(m);
  domains_bodies(m);
  supports_bodies(m);
  loading_bodies(m);
}

}  // namespace lumora::tavrel
