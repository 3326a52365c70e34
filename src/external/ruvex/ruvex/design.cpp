// The design model: section prototypes, member handles and Model with its material and
// member builders.
#include "external/ruvex/ruvex/ruvex.hpp"

#include <array>
#include <optional>

namespace lumora::ruvex {
namespace {

// Being noreturn, it lets the bodies below declare a py::object result without having a return
// statement.
[[noreturn]] void not_implemented() {
  PyErr_SetNone(PyExc_NotImplementedError);
  rt::throw_current();
}

// The base class is looked up by name in the module's globals at each call and its `__init__` is
// called unbound, with self as the explicit argument.
void run_base_init(rt::Name base, Handle self) {
  rt::call(rt::getattr(rt::global(base), "__init__"_n), self);
}

// The result is a new list holding the same objects: adding to or removing from it leaves the
// model's own sequence as it was, while changes to an item show in both.
py::object copy_list(Handle obj, rt::Name sequence) {
  return rt::steal(PySequence_List(rt::getattr(obj, sequence).ptr()));
}

// `first, second = pair`, with Python's errors for anything else.
std::pair<py::object, py::object> unpack_pair(Handle pair) {
  // Takes any iterable, not just a tuple, and runs it to its end before the items are counted.
  const py::object items = rt::steal(PySequence_Tuple(pair.ptr()));
  const Py_ssize_t n = PyTuple_GET_SIZE(items.ptr());
  if (n < 2)
    rt::raise(PyExc_ValueError,
              "not enough values to unpack (expected 2, got " + std::to_string(n) + ")");
  if (n > 2) rt::raise(PyExc_ValueError, "too many values to unpack (expected 2)");
  // PyTuple_GET_ITEM gives borrowed references, so each item needs a reference of its own before
  // `items` is released on return.
  return {rt::borrow(PyTuple_GET_ITEM(items.ptr(), 0)),
          rt::borrow(PyTuple_GET_ITEM(items.ptr(), 1))};
}

// The lists that one member adds an object to, in the order they are added.
constexpr std::array<const char*, 5> kMemberLists = {
    "_cross_section_list", "_reinforced_cross_section_list", "_check_member_list",
    "_check_section_list", "_attribute_list"};

// Puts the member lists back to their lengths when a member could not be made whole.
class MemberRollback {
 public:
  // Must be made before the first object is added, since the lengths read here are what a rollback
  // returns to. The lists themselves are held, so the same list objects are trimmed even if the
  // model's attributes are rebound meanwhile.
  explicit MemberRollback(Handle model) {
    for (std::size_t i = 0; i < kMemberLists.size(); ++i) {
      lists_[i] = rt::getattr(model, rt::Name(kMemberLists[i]));
      PyObject* list = lists_[i].ptr();
      // PyList_GET_SIZE does no type check of its own, here or in the destructor. A throw at this
      // point skips the destructor, which is fine as nothing has been added yet.
      if (!PyList_Check(list))
        rt::raise(PyExc_TypeError, std::string(kMemberLists[i]) + " must be a list");
      sizes_[i] = PyList_GET_SIZE(list);
    }
  }
  // Runs on every exit from the scope and acts only without a commit. It cuts off what was
  // appended: a list of 3 that has grown to 5 loses items 3 and 4. A list that did not grow is
  // left alone, and changes to the earlier items are not undone.
  ~MemberRollback() {
    if (done_) return;
    std::optional<py::error_already_set> pending;  // an error on its way out stays as it is
    // Constructing the object fetches the current Python error and clears the indicator, so the
    // list calls below start without one; it is restored after the loop.
    if (PyErr_Occurred()) pending.emplace();
    for (std::size_t i = 0; i < kMemberLists.size(); ++i) {
      PyObject* list = lists_[i].ptr();
      const Py_ssize_t size = PyList_GET_SIZE(list);
      // A null replacement deletes the slice. A failure is cleared because a destructor must not
      // throw, and the remaining lists still get their turn.
      if (size > sizes_[i] && PyList_SetSlice(list, sizes_[i], size, nullptr) < 0) PyErr_Clear();
    }
    if (pending) pending->restore();
  }
  void commit() { done_ = true; }

 private:
  std::array<py::object, kMemberLists.size()> lists_;
  std::array<Py_ssize_t, kMemberLists.size()> sizes_{};
  bool done_ = false;
};

// Builds one member in dependency order: cross section, reinforced cross section, check member,
// check section, then the member's data. The arguments are positional, with the member type at 1,
// so their order must agree with what member_builder passes.
py::object create_1d_section(rt::Args& a) {
  Handle self = a.self(), member_type = a[1], cs = a[2], material = a[3];
  MemberRollback rollback(self);
  py::object cross_section;
  // A general shape carries its own geometry and gets a component built from it; other prototypes
  // are described by a type and a set of named parameters.
  if (py::isinstance(cs, rt::global("GeneralShape"_n))) {
    cross_section = rt::call(self, "_create_cross_section_component"_n);
    // The outline is read before the openings, as the call's arguments are written.
    const py::object outline = rt::getattr(cs, "_outline"_n);
    const py::object openings = rt::getattr(cs, "_openings"_n);
    rt::call(cross_section, "create_component"_n, outline, material,
             rt::kw("openings"_n, openings));
  } else {
    py::object type = rt::getattr(cs, "_type"_n);
    py::object parameters = rt::getattr(cs, "_parameters"_n);
    // Calling dict() makes a fresh dict from a mapping or from key-value pairs, so the prototype's
    // own object is not the one passed on as keywords. A RectSection yields the keywords Width and
    // Height.
    const py::object keywords =
        rt::call(py::handle(reinterpret_cast<PyObject*>(&PyDict_Type)), parameters);
    cross_section = rt::call_star(rt::getattr(self, "_create_cross_section_parameter"_n),
                                  py::make_tuple(type, material, py::none()), keywords);
  }
  py::object rcs = rt::call(self, "_create_reinforced_cross_section"_n, cross_section, a[6]);
  py::object member = rt::call(self, "_create_check_member1d"_n);
  py::object section = rt::call(self, "_add_check_section"_n, member, rcs, a[5]);
  rt::call(self, "_add_member_data_ec2"_n, member, member_type,
           rt::getattr(rt::global("TwoWaySlabType"_n), "SLAB"_n),
           rt::kw("calculation_setup"_n, a[4]), rt::kw("coeff_kx_for_wmax"_n, a[8]),
           rt::kw("exposure_class_data"_n, a[7]), rt::kw("creep_coefficient"_n, a[9]),
           rt::kw("relative_humidity"_n, a[10]));
  // Placed after the last step that adds to the model; any exception before this line takes the
  // half-built member out again.
  rollback.commit();
  return py::make_tuple(rcs, section);
}

// create_beam and its two siblings: _create_1d_section with the member type, then the member.
auto member_builder(rt::Name member_type, rt::Name result_class) {
  // Both names are captured by value because the lambda is called long after member_builder has
  // returned.
  return [member_type, result_class](rt::Args& a) {
    py::tuple args(10);
    args[0] = rt::getattr(rt::global("MemberType"_n), member_type);
    // Slot 0 holds the member type, so the caller's argument i is read one place later by
    // create_1d_section, where self is argument 0: the section, a[1] here, is a[2] there, and a[9]
    // becomes a[10].
    for (int i = 1; i < 10; ++i) args[static_cast<std::size_t>(i)] = rt::borrow(a[i]);
    // The call goes through the attribute on self, so a Python override of `_create_1d_section`
    // takes effect. Its result may then be any object, hence the checked unpacking.
    auto [rcs, section] =
        unpack_pair(rt::call_star(rt::getattr(a.self(), "_create_1d_section"_n), args));
    return rt::call(rt::global(result_class), rcs, section);
  };
}

}  // namespace

void design_bodies(rt::Module& m) {
  // Section prototypes
  m.body("_SectionPrototype.__init__", [](Handle) {});
  m.body("_SectionPrototype._type", [](Handle) -> py::object { not_implemented(); });
  m.body("_SectionPrototype._parameters", [](Handle) -> py::object { not_implemented(); });
  m.body("SectionPrototype1D.__init__",
         [](Handle self) { run_base_init("_SectionPrototype"_n, self); });
  m.body("SectionPrototype1D._type", [](Handle) -> py::object { not_implemented(); });
  m.body("SectionPrototype1D._parameters", [](Handle) -> py::object { not_implemented(); });
  m.body("RectSection.__init__", [](Handle self, Handle width, Handle height) {
    run_base_init("SectionPrototype1D"_n, self);
    rt::setattr(self, "_width"_n, width);
    rt::setattr(self, "_height"_n, height);
  });
  m.body("RectSection._type",
         [](Handle) { return rt::getattr(rt::global("CrossSectionType"_n), "RECT"_n); });
  // The keys become keyword names in the call to `_create_cross_section_parameter`, so their exact
  // spelling, capitals included, matters.
  m.body("RectSection._parameters", [](Handle self) {
    py::dict d;
    d["Width"] = rt::getattr(self, "_width"_n);
    d["Height"] = rt::getattr(self, "_height"_n);
    return d;
  });
  m.body("GeneralShape.__init__", [](Handle self, Handle outline, Handle openings) {
    run_base_init("SectionPrototype1D"_n, self);
    rt::setattr(self, "_outline"_n, outline);
    rt::setattr(self, "_openings"_n, openings);
  });
  m.body("GeneralShape._type",
         [](Handle) { return rt::getattr(rt::global("CrossSectionType"_n), "GENERAL"_n); });
  // Left empty because create_1d_section reads the outline and openings of this class directly and
  // does not ask for its parameters.
  m.body("GeneralShape._parameters", [](Handle) { return py::dict(); });
  m.body("_SectionPrototype2D.__init__", [](Handle self, Handle thickness) {
    run_base_init("_SectionPrototype"_n, self);
    rt::setattr(self, "_thickness"_n, thickness);
  });
  m.body("_SectionPrototype2D._type", [](Handle) -> py::object { not_implemented(); });
  m.body("_SectionPrototype2D._parameters", [](Handle) -> py::object { not_implemented(); });

  // Members: handles on a reinforced cross section and its check section
  m.body("Member.__init__", [](Handle self, Handle rcs, Handle check_section) {
    rt::setattr(self, "_rcs"_n, rcs);
    rt::setattr(self, "_check_section"_n, check_section);
  });
  // Each call copies the current bars, so a list taken earlier does not show bars created later,
  // and appending to it adds none to the section.
  m.body("Member.bars",
         [](Handle self) { return copy_list(rt::getattr(self, "_rcs"_n), "bars"_n); });
  m.body("Member.stirrups",
         [](Handle self) { return copy_list(rt::getattr(self, "_rcs"_n), "stirrups"_n); });
  m.body("Member.extremes", [](Handle self) {
    return copy_list(rt::getattr(self, "_check_section"_n), "extremes"_n);
  });
  m.body("Member.create_bar",
         [](Handle self, Handle coordinates, Handle diameter, Handle material) {
           // The new bar is not returned; it can be reached through `bars`.
           rt::call(rt::getattr(self, "_rcs"_n), "create_bar"_n, coordinates, diameter, material);
         });
  m.body("Member.create_bar_layer", [](rt::Args& a) {
    rt::call(rt::getattr(a.self(), "_rcs"_n), "create_bar_layer"_n, rt::kw("origin"_n, a[1]),
             rt::kw("diameter"_n, a[2]), rt::kw("material"_n, a[3]),
             rt::kw("number_of_bars"_n, a[4]), rt::kw("delta_y"_n, a[5]),
             rt::kw("delta_z"_n, a[6]));
  });
  m.body("Member.create_stirrup", [](rt::Args& a) {
    rt::call(rt::getattr(a.self(), "_rcs"_n), "create_stirrup"_n, a[1], a[2], a[3], a[4], a[5],
             a[6], a[7], a[8]);
  });
  m.body("Member.create_extreme", [](rt::Args& a) {
    rt::call(rt::getattr(a.self(), "_check_section"_n), "create_extreme"_n,
             rt::kw("accidental"_n, a[1]), rt::kw("fatigue"_n, a[2]), rt::kw("frequent"_n, a[3]),
             rt::kw("fundamental"_n, a[4]), rt::kw("characteristic"_n, a[5]),
             rt::kw("quasi_permanent"_n, a[6]));
  });

  // The design model
  m.body("Model.__init__", [](Handle self, Handle project_data, Handle code_settings) {
    rt::call(rt::getattr(rt::global("_Model"_n), "__init__"_n), self, project_data, code_settings);
  });
  m.body("Model.create_concrete_material", [](rt::Args& a) {
    return rt::call(a.self(), "_create_matconcrete_ec2"_n, a[1], a[2], rt::kw("unit_mass"_n, a[3]),
                    rt::kw("fck_28"_n, a[4]), rt::kw("stone_diameter"_n, a[5]),
                    rt::kw("cement_class"_n, a[6]), rt::kw("aggregate_type"_n, a[7]),
                    rt::kw("diagram_type"_n, a[8]), rt::kw("silica_fume"_n, a[9]),
                    rt::kw("plain_concrete_diagram"_n, a[10]), rt::kw("dep_params"_n, a[11]));
  });
  m.body("Model.create_reinforcement_material", [](rt::Args& a) {
    Handle base = a[1];
    // Looks up the table row of the base material only when called. A base without a row therefore
    // still works here if both fyk and the ratio are given.
    auto property = [&](const char* key) {
      const py::object row =
          rt::steal(PyObject_GetItem(rt::global("_MATERIAL_PROPERTIES"_n).ptr(), base.ptr()));
      return rt::steal(PyObject_GetItem(row.ptr(), py::str(key).ptr()));
    };
    // Tested by truth, so 0 counts as not given, just like None, and the table value is used.
    const py::object fyk = rt::truth(a[5]) ? rt::borrow(a[5]) : property("fyk");
    const py::object k = rt::truth(a[6]) ? rt::borrow(a[6]) : property("ftk_by_fyk");
    // The product uses the values settled above, whether given or from the table, so ftk always
    // agrees with the two passed beside it: fyk 500 with a ratio of 1.08 gives 540.
    const py::object ftk = rt::steal(PyNumber_Multiply(fyk.ptr(), k.ptr()));
    return rt::call(a.self(), "_create_matreinforcement_ec2"_n, base, a[2],
                    rt::kw("unit_mass"_n, a[3]), rt::kw("e_modulus"_n, a[4]), rt::kw("fyk"_n, fyk),
                    rt::kw("ftk_by_fyk"_n, k), rt::kw("ftk"_n, ftk), rt::kw("epsuk"_n, a[7]),
                    rt::kw("type_"_n, a[8]), rt::kw("bar_surface"_n, a[9]),
                    rt::kw("class_"_n, a[10]), rt::kw("fabrication"_n, a[11]),
                    rt::kw("diagram_type"_n, a[12]));
  });
  // The builders registered below reach this body by its Python name, so renaming it means
  // changing member_builder too.
  m.body("Model._create_1d_section", create_1d_section);
  m.body("Model.create_beam", member_builder("BEAM"_n, "Beam"_n));
  m.body("Model.create_compression_member", member_builder("COLUMN"_n, "CompressionMember"_n));
  m.body("Model.create_one_way_slab", member_builder("BEAM_SLAB"_n, "OneWaySlab"_n));
}

}  // namespace lumora::ruvex
