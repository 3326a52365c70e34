// Pile-type configurations, pile types and piles.
#include "external/morvane/morvane.hpp"

namespace lumora::morvane {
namespace {

// Matches by object identity, so only the enum member itself counts. An equal raw value does not
// match, and None gives false, which lets callers pass optional slots straight in.
bool is(py::handle value, rt::Name enumeration, const char* name) {
  return value.ptr() == member(enumeration, name).ptr();
}

// `op` is one of Python's comparison codes such as Py_GE. A result of -1 means the comparison
// itself raised, and that Python error is passed on instead of being read as true or false.
bool compare(py::handle a, long b, int op) {
  py::object bound = py::int_(b);
  const int r = PyObject_RichCompareBool(a.ptr(), bound.ptr(), op);
  if (r < 0) rt::throw_current();
  return r != 0;
}

// `low <= value <= high` as Python evaluates it (a NaN is outside, a non-number a TypeError).
bool within(py::handle value, long low, long high) {
  // The upper bound is compared only when the lower one holds, so a value below `low` is settled
  // by one comparison.
  return compare(value, low, Py_GE) && compare(value, high, Py_LE);
}

// Both ends are allowed: with `high` 9, the values 0 and 9 pass while 9.5 is refused. None cannot
// be ordered against an int and would surface as a TypeError, so callers rule it out before coming
// here.
void check_range(py::handle value, const char* name, long high) {
  if (!within(value, 0, high))
    model_error("'" + std::string(name) + "' must be between 0 and " + std::to_string(high) +
                " (currently " + text(value) + ")");
}

// Keeps the order of `names`. That order shows up in error texts, and the bearing constructor
// relies on it when it indexes the result by position.
py::tuple pile_types(std::initializer_list<const char*> names) {
  py::tuple t(names.size());
  size_t i = 0;
  for (const char* n : names) t[i++] = member("PileType"_n, n);
  return t;
}

// A member as the record writes it: (value, display text), or None when absent.
py::object pair(py::handle value, py::handle naming) {
  if (value.is_none()) return py::none();
  // A member without an entry in `naming` raises here, so a new enum member also needs a display
  // text before it can be serialized.
  PyObject* name = PyObject_GetItem(naming.ptr(), value.ptr());
  if (!name) rt::throw_current();
  return py::make_tuple(value_of(value), rt::steal(name));
}

// Shared check of a config against a pile shape. `shape` is the shape's class, not an instance: it
// is first compared by identity with the one class the model refuses, then used as key into the
// config's `_VALID_TYPES`. `tested` is the public name shown in the message, while `attr` is the
// attribute actually read.
void validate(Handle self, Handle shape, const char* refused, const char* model, const char* tested,
              const char* attr) {
  if (shape.ptr() == rt::global(rt::Name(refused)).ptr())
    model_error("Shape '" + std::string(refused) + "' is not a valid option for " + model +
                " model");
  PyObject* row = PyObject_GetItem(rt::getattr(self, "_VALID_TYPES"_n).ptr(), shape.ptr());
  if (!row) rt::throw_current();
  // Copies the row into a fresh list, so the two appends below do not alter the table held by the
  // class. The row is released before the null check so that it is not leaked when the copy fails.
  py::list valid = rt::steal<py::list>(PySequence_List(row));
  Py_DECREF(row);
  if (!valid) rt::throw_current();
  // The two vibrating types are accepted for every shape that has a row, so they are added here
  // and also appear in the list of options in the message.
  valid.append(member("PileType"_n, "USER_DEFINED_VIBRATING"));
  valid.append(member("PileType"_n, "USER_DEFINED_LOW_VIBRATING"));
  py::object value = get(self, attr);
  // Returns -1 when a comparison raises, which has to be told apart from a plain "not found" (0).
  const int in = PySequence_Contains(valid.ptr(), value.ptr());
  if (in < 0) rt::throw_current();
  if (!in)
    model_error("'" + std::string(tested) + "' for " + model + " model must be one of " +
                text(valid) + " (currently: " + text(value) + ")");
}

// Builds the display texts for the clay/loam/peat type, keyed by enum member so that `pair` can
// look them up. Only the text for the standard differs between the bearing and tension models.
py::dict naming(const char* according_to_standard) {
  py::dict d;
  d[member("PileTypeClayLoamPeat"_n, "ACCORDING_TO_STANDARD")] = py::str(according_to_standard);
  d[member("PileTypeClayLoamPeat"_n, "USER_DEFINED")] = py::str("User defined");
  return d;
}

void config_bodies(rt::Module& m) {
  // Runs every check before storing anything, so a refused config gets none of these attributes. A
  // factor is required and range-checked only when its type is user defined.
  m.body("_PileTypeConfig.__init__", [](rt::Args& a) {
    // Slots: 1 type_sand_gravel, 2 type_clay_loam_peat, 3 material, 4 factor_sand_gravel,
    // 5 factor_clay_loam_peat, 6 material_property.
    py::tuple user_defined =
        pile_types({"USER_DEFINED_VIBRATING", "USER_DEFINED_LOW_VIBRATING", "USER_DEFINED"});
    bool user_sand = false;
    for (py::handle t : user_defined) user_sand = user_sand || t.ptr() == a.ptr(1);
    if (user_sand) {
      // None is tested before the range, because the range check would otherwise fail with a
      // TypeError instead of this message.
      if (a.is_none(4))
        model_error("'factor_sand_gravel' must be set if 'type_sand_gravel' is one of " +
                    text(user_defined));
      check_range(a[4], "factor_sand_gravel", 9);
    }
    if (is(a[2], "PileTypeClayLoamPeat"_n, "USER_DEFINED")) {
      if (a.is_none(5))
        model_error(
            "'factor_clay_loam_peat' must be set if 'type_clay_loam_peat' is "
            "PileTypeClayLoamPeat.USER_DEFINED");
      check_range(a[5], "factor_clay_loam_peat", 9);
    }
    // The message names two arguments because this slot is filled by both derived configs: the
    // bearing one passes its e_modulus_material, the tension one its unit_weight.
    if (is(a[3], "PileMaterial"_n, "USER_DEFINED") && a.is_none(6))
      model_error(
          "'unit_weight_material/e_modulus_material' must be set if 'material' is "
          "PileMaterial.USER_DEFINED");
    store_slots(a);
    return py::none();
  });
  // Read as an attribute by `serialize`, not called. The derived configs supply a real mapping;
  // None cannot be indexed, so it only suffices while `_type_clay_loam_peat` is None.
  m.body("_PileTypeConfig._type_clay_naming", [](Handle) { return py::none(); });
  m.body("_PileTypeConfig.validate", [](Handle, Handle) { return py::none(); });
  // Takes the clay naming from `self`, so the same body writes the wording of whichever derived
  // config it is called on.
  m.body("_PileTypeConfig.serialize", [](Handle self) {
    py::dict d;
    set(d, "type_sand_gravel", pair(get(self, "_type_sand_gravel"), rt::global("_TYPE_NAMING"_n)));
    set(d, "factor_sand_gravel", get(self, "_factor_sand_gravel"));
    set(d, "type_clay_loam_peat",
        pair(get(self, "_type_clay_loam_peat"), rt::getattr(self, "_type_clay_naming"_n)));
    set(d, "factor_clay_loam_peat", get(self, "_factor_clay_loam_peat"));
    set(d, "material", pair(get(self, "_material"), rt::global("_MATERIAL_NAMING"_n)));
    set(d, "material_property", get(self, "_material_property"));
    return d;
  });

  m.body("_BearingPileTypeConfig.__init__", [](rt::Args& a) {
    // Slots: 1 pile_type, 2 slip_layer, 3 type_sand_gravel, 4 type_clay_loam_peat, 5 type_p,
    // 6 load_settlement_curve, 7 material, 8 factor_sand_gravel, 9 factor_clay_loam_peat,
    // 10 factor_pile_class, 11 e_modulus_material, 12 slip_layer_adhesion, 13 use_pre_2016,
    // 14 as_prefab, 15 qciii_reduction, 16 overrule_tip_section_factor, 17
    // overrule_tip_shape_factor.
    Handle self = a.self();
    // The base constructor is called through its class because `self` has its own `__init__`. It
    // checks and stores the sand, clay and material slots first, so a later refusal here leaves
    // those attributes already set.
    rt::call(rt::getattr(rt::global("_PileTypeConfig"_n), "__init__"_n), self, a[3], a[4], a[7],
             a[8], a[9], a[11]);
    py::tuple vibrating = pile_types({"USER_DEFINED_VIBRATING", "USER_DEFINED_LOW_VIBRATING"});
    auto is_vibrating = [&](py::handle v) {
      return v.ptr() == vibrating[0].ptr() || v.ptr() == vibrating[1].ptr();
    };
    // The base constructor accepts vibrating sand types, since tension piles may use them; the
    // bearing model turns them down here. For such a type without a factor, the base error about
    // the factor comes first.
    if (is_vibrating(a[3]))
      model_error("'" + text(a[3]) +
                  "' is not a valid 'type_sand_gravel' option for Bearing Piles (EC7-NL) model");
    if (is_vibrating(a[5]))
      model_error("'" + text(a[5]) +
                  "' is not a valid 'type_p' option for Bearing Piles (EC7-NL) model");
    // A vibrating pile_type makes these five slots mandatory. They are tested in table order, so
    // with both `material` and `type_p` absent the message is about `material`.
    if (is_vibrating(a[1])) {
      const std::pair<int, const char*> needed[] = {{3, "type_sand_gravel"},
                                                    {4, "type_clay_loam_peat"},
                                                    {7, "material"},
                                                    {5, "type_p"},
                                                    {6, "load_settlement_curve"}};
      for (const auto& [slot, name] : needed)
        if (a.is_none(slot))
          model_error("'" + std::string(name) + "' must be set if 'pile_type' is one of " +
                      text(vibrating));
    }
    if (is(a[5], "PileType"_n, "USER_DEFINED")) {
      if (a.is_none(10))
        model_error("'factor_pile_class' must be set if 'type_p' is PileType.USER_DEFINED");
      check_range(a[10], "factor_pile_class", 9);
    }
    if (is(a[2], "PileSlipLayer"_n, "USER_DEFINED") && a.is_none(12))
      model_error(
          "'slip_layer_adhesion' must be set if 'slip_layer' is PileSlipLayer.USER_DEFINED");
    // The two overrule factors are optional and do not depend on any type: None skips the check,
    // and a given value must lie from 0 to 10 inclusive.
    if (!a.is_none(16)) check_range(a[16], "overrule_tip_section_factor", 10);
    if (!a.is_none(17)) check_range(a[17], "overrule_tip_shape_factor", 10);
    // Slots 3, 4, 7, 8, 9 and 11 are left out because the base constructor has already stored
    // them, slot 11 as the material property. A new slot of this config must be added to the list
    // or it is never stored.
    for (int i : {1, 2, 12, 5, 10, 6, 13, 14, 15, 16, 17}) rt::setattr(self, slot_attr(a, i), a[i]);
    return py::none();
  });
  m.body("_BearingPileTypeConfig._type_clay_naming", [](Handle) {
    return naming(
        "alpha_s clay/loam/peat according to table 7.f, art. 7.6.2.3 NEN 9997-1:2016 (i)");
  });
  // The bearing model tests pile_type against the shape, whereas the tension model tests
  // type_sand_gravel.
  m.body("_BearingPileTypeConfig.validate", [](Handle self, Handle shape) {
    validate(self, shape, "UserPile", "Bearing Piles (EC7-NL)", "pile_type", "_pile_type");
  });
  m.body("_BearingPileTypeConfig.serialize", [](Handle self) {
    py::dict d;
    py::object types = rt::global("_TYPE_NAMING"_n);
    set(d, "pile_type", pair(get(self, "_pile_type"), types));
    set(d, "slip_layer", pair(get(self, "_slip_layer"), rt::global("_SLIP_LAYER_NAMING"_n)));
    set(d, "slip_layer_adhesion", get(self, "_slip_layer_adhesion"));
    set(d, "type_p", pair(get(self, "_type_p"), types));
    set(d, "factor_pile_class", get(self, "_factor_pile_class"));
    // Written as the bare value without a display text, unlike the other enum fields, and None is
    // kept as it is.
    py::object curve = get(self, "_load_settlement_curve");
    set(d, "load_settlement_curve", curve.is_none() ? curve : value_of(curve));
    for (const char* key : {"use_pre_2016", "as_prefab", "qciii_reduction",
                            "overrule_tip_section_factor", "overrule_tip_shape_factor"})
      set(d, key, field(self, key));
    // Called through the base class, since `self.serialize` would lead back into this body. The
    // base keys do not overlap with those set above, so the update only adds entries.
    py::object base = rt::call(rt::getattr(rt::global("_PileTypeConfig"_n), "serialize"_n), self);
    if (PyDict_Update(d.ptr(), base.ptr()) < 0) rt::throw_current();
    return d;
  });

  m.body("_TensionPileTypeConfig.__init__", [](Handle self, Handle t1, Handle t2, Handle mat,
                                               Handle f1, Handle f2, Handle unit_weight) {
    rt::call(rt::getattr(rt::global("_PileTypeConfig"_n), "__init__"_n), self, t1, t2, mat, f1, f2,
             unit_weight);
  });
  m.body("_TensionPileTypeConfig._type_clay_naming",
         [](Handle) { return naming("According to standard"); });
  m.body("_TensionPileTypeConfig.validate", [](Handle self, Handle shape) {
    validate(self, shape, "SectionPile", "Tension Piles (EC7-NL)", "type_sand_gravel",
             "_type_sand_gravel");
  });
}

void pile_type_bodies(rt::Module& m) {
  // The config judges the shape's class before either attribute is set, so an incompatible pair
  // never gets stored on the object.
  m.body("_PileType.__init__", [](Handle self, Handle shape, Handle config) {
    rt::call(config, "validate"_n, py::type::handle_of(shape));
    set_attr(self, "_shape", shape);
    set_attr(self, "_config", config);
  });
  // The name is supplied at serialization time and is not kept on the pile type. Shape and config
  // each write their own nested record.
  m.body("_PileType.serialize", [](Handle self, Handle name) {
    py::dict d;
    set(d, "name", name);
    set(d, "shape", rt::call(get(self, "_shape"), "_serialize"_n));
    set(d, "config", rt::call(get(self, "_config"), "serialize"_n));
    return d;
  });
  m.body("_Pile.__init__", [](rt::Args& a) {
    store_slots(a);
    return py::none();
  });
  m.body("_Pile.serialize", [](Handle self, Handle name) {
    py::dict d;
    set(d, "name", name);
    for (const char* key : {"x", "y", "pile_head_level", "surcharge", "limit_state_str_geo",
                            "serviceability_limit_state", "load_max_min"})
      set(d, key, field(self, key));
    return d;
  });
}

}  // namespace

void pile_bodies(rt::Module& m) {
  config_bodies(m);
  pile_type_bodies(m);
}

}  // namespace lumora::morvane
