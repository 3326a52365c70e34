// _Model: the settings, materials, verticals, loads, calculation times and vertical drain that
// both settlement models share, their checks, the model document and the input file.
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {

namespace {

// The parameters of _Model.__init__, in their slots.
enum Setting : int {
  // The first parameter after self has slot 1 and the others count up from it. The enumerators
  // must stay in the order of the declared parameters, since inserting or moving one shifts every
  // slot behind it.
  kCalculationModel = 1,
  kConsolidationModel,
  kCreateDefaultMaterials,
  kNaturalStrain,
  kReliabilityAnalysis,
  kFitForSettlementPlate,
  kHorizontalDisplacements,
  kLimits,
  kWaterUnitWeight,
  kVerticalsDiscretization,
  kVerticalsZCoordinate,
  kMaintainProfile,
  kProfileTime,
  kProfileAbove,
  kProfileBelow,
  kEndOfCalculation,
  kStressDistributionLoads,
  kVerticalDrain
};

// A lookup can itself fail, for instance on an unhashable key; that Python error is passed on
// instead of being read as absent.
bool contains(Handle map, Handle key) {
  const int r = PySequence_Contains(map.ptr(), key.ptr());
  if (r < 0) rt::throw_current();
  return r == 1;
}

// Settings are stored as they are checked, so a failed check leaves the attributes set before it
// on the object. The collections must exist before the default materials are created, because
// create_material reads _materials.
void init_model(rt::Args& a) {
  Handle self = a.self();
  py::object models = rt::global("CalculationModel"_n);
  // The caller's natural strain setting counts for NEN_KOPPEJAN alone; NEN_BJERRUM is fixed to
  // false and ISOTACHE to true, whatever was passed.
  py::dict strain;
  strain[rt::getattr(models, "NEN_BJERRUM"_n)] = py::bool_(false);
  strain[rt::getattr(models, "ISOTACHE"_n)] = py::bool_(true);
  strain[rt::getattr(models, "NEN_KOPPEJAN"_n)] = a[kNaturalStrain];
  rt::setattr(self, "_calculation_model"_n, a[kCalculationModel]);
  rt::setattr(self, "_consolidation_model"_n, a[kConsolidationModel]);
  // A calculation model that is not one of the three keys raises the lookup's own error here. The
  // call returns a new reference, which rt::steal takes over below.
  PyObject* natural = PyObject_GetItem(strain.ptr(), a.ptr(kCalculationModel));
  if (!natural) rt::throw_current();
  rt::setattr(self, "_natural_strain"_n, rt::steal(natural));
  rt::setattr(self, "_reliability_analysis"_n, a[kReliabilityAnalysis]);
  rt::setattr(self, "_fit_for_settlement_plate"_n, a[kFitForSettlementPlate]);
  rt::setattr(self, "_horizontal_displacements"_n, a[kHorizontalDisplacements]);
  rt::setattr(self, "_limits"_n, a[kLimits]);
  rt::setattr(self, "_water_unit_weight"_n, a[kWaterUnitWeight]);
  Handle discretization = a[kVerticalsDiscretization];
  // Both bounds are allowed. Negating the whole condition also refuses a value that compares false
  // with everything, such as not a number.
  if (!(compare(py::int_(5), discretization, Py_LE) &&
        compare(discretization, py::int_(500), Py_LE)))
    model_error("verticals_discretization must be between 5 and 500");
  rt::setattr(self, "_verticals_discretization"_n, discretization);
  rt::setattr(self, "_verticals_z_coordinate"_n, a[kVerticalsZCoordinate]);
  rt::setattr(self, "_maintain_profile"_n, a[kMaintainProfile]);
  Handle profile_time = a[kProfileTime], end = a[kEndOfCalculation];
  // The end of the calculation is a second upper bound: with an end of 10000, a profile time of
  // 20000 is refused although it is below 100000.
  if (!(compare(py::int_(0), profile_time, Py_LE) &&
        compare(profile_time, py::int_(100000), Py_LE) && compare(profile_time, end, Py_LE)))
    model_error("profile_time must be between 0 and 100000 and <= end_of_settlement_calculation");
  rt::setattr(self, "_profile_time"_n, profile_time);
  rt::setattr(self, "_profile_unit_weight_above_phreatic_level"_n, a[kProfileAbove]);
  rt::setattr(self, "_profile_unit_weight_below_phreatic_level"_n, a[kProfileBelow]);
  rt::setattr(self, "_end_of_settlement_calculation"_n, end);
  rt::setattr(self, "_stress_distribution_loads"_n, a[kStressDistributionLoads]);
  Handle drain = a[kVerticalDrain];
  // Without a drain the default one is stored and the flag stays false. validate then skips the
  // drain checks, but base_document still has an object to serialize.
  const bool has_drain = rt::truth(drain);
  rt::setattr(self, "_has_vertical_drains"_n, py::bool_(has_drain));
  rt::setattr(self, "_vertical_drain"_n,
              has_drain ? rt::borrow(drain) : rt::getattr(self, "_DEFAULT_VERTICAL_DRAIN"_n));
  rt::setattr(self, "_materials"_n, rt::call(rt::global("OrderedDict"_n)));
  rt::setattr(self, "_verticals"_n, py::list());
  rt::setattr(self, "_non_uniform_loads"_n, rt::call(rt::global("OrderedDict"_n)));
  rt::setattr(self, "_other_loads"_n, py::dict());
  rt::setattr(self, "_calculation_times"_n, py::list());
  if (rt::truth(a[kCreateDefaultMaterials])) {
    py::object table = rt::getattr(self, "_DEFAULT_MATERIALS"_n);
    for (Handle name : table) {
      py::object row = table[name];
      // A table row holds the two unit weights and then the color. The call goes through self, so
      // an override of create_material is used, and the default names pass the same checks as a
      // caller's.
      rt::call(self, "create_material"_n, name, item(row, 0), item(row, 1),
               rt::kw("color"_n, item(row, 2)));
    }
  }
}

void create_material(rt::Args& a) {
  Handle self = a.self(), name = a[1];
  if (name.is_none()) not_text("name", name);
  py::object materials = rt::getattr(self, "_materials"_n);
  // A taken name is refused rather than overwritten, as the name is the only key to a material.
  if (contains(materials, name))
    model_error("Material with name '" + text(name) + "' already exists");
  if (length(name) > 25) model_error("Name can be max. 25 characters long");
  py::dict kwargs;
  kwargs["color"] = a[4];
  // Slots 1 to 4 are the name, the two weights and the color; everything from slot 5 on is an
  // extra argument, passed under its own name except that pop becomes pop_. _Material keeps the
  // extras and writes them into its document entry.
  for (int i = 5; i < a.size(); ++i) {
    Handle key = a.name(i);
    kwargs[PyUnicode_CompareWithASCIIString(key.ptr(), "pop") == 0 ? py::str("pop_")
                                                                   : rt::borrow<py::str>(key)] =
        a[i];
  }
  py::object material =
      rt::call_star(rt::global("_Material"_n), py::make_tuple(a[2], a[3]), kwargs);
  // The entry is made only after the material was built, so a failing constructor leaves the
  // collection as it was.
  if (PyObject_SetItem(materials.ptr(), name.ptr(), material.ptr()) < 0) rt::throw_current();
}

// Two times that compare equal (2 and 2.0 among them).
bool has_duplicate(Handle times) {
  // The set keeps one of each group of equal times: (1, 2, 2.0) gives a set of 2 against a tuple
  // of 3, hence a duplicate. The times must be a real tuple, because the size macros do not check
  // the type. An empty tuple has no duplicate.
  PyObject* set = PySet_New(times.ptr());
  if (set) {
    const bool duplicate = PySet_GET_SIZE(set) != PyTuple_GET_SIZE(times.ptr());
    Py_DECREF(set);
    return duplicate;
  }
  // Only a TypeError leads to the slower comparison; any other error is passed on.
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) rt::throw_current();
  PyErr_Clear();  // unhashable times: compared pair by pair
  const Py_ssize_t n = PyTuple_GET_SIZE(times.ptr());
  for (Py_ssize_t i = 0; i < n; ++i)
    for (Py_ssize_t j = i + 1; j < n; ++j)
      if (equal(PyTuple_GET_ITEM(times.ptr(), i), PyTuple_GET_ITEM(times.ptr(), j))) return true;
  return false;
}

// Both limits are allowed. A range_to of 120 with limits 0 and 100 reads: Vertical drains
// 'range_to' (120) must be between model limits (0 - 100).
void check_drain_limit(const char* field, Handle value, Handle lower, Handle upper,
                       const char* between) {
  if (!(compare(lower, value, Py_LE) && compare(value, upper, Py_LE)))
    model_error(std::string("Vertical drains '") + field + "' (" + text(value) +
                ") must be between " + between + " (" + text(lower) + " - " + text(upper) + ")");
}

// The drain's range is held against the model limits, and its positions against the top and bottom
// that the model reports. The first value out of bounds raises, so the order of the checks decides
// which message appears.
void validate(Handle self) {
  if (!rt::truth(rt::getattr(self, "_has_vertical_drains"_n))) return;
  py::object drain = rt::getattr(self, "_vertical_drain"_n);
  py::object limits = rt::getattr(self, "_limits"_n);
  py::object lower = item(limits, 0), upper = item(limits, 1);
  check_drain_limit("range_to", rt::getattr(drain, "range_to"_n), lower, upper, "model limits");
  check_drain_limit("range_from", rt::getattr(drain, "range_from"_n), lower, upper, "model limits");
  // The bodies registered below for these two members return nothing, so a model with drains needs
  // a class that overrides them with values that can be compared.
  py::object bottom = rt::getattr(self, "_min_vertical_drains"_n);
  py::object top = rt::getattr(self, "_max_vertical_drains"_n);
  check_drain_limit("bottom_position", rt::getattr(drain, "bottom_position"_n), bottom, top,
                    "top and bottom limits");
  py::object position = rt::getattr(drain, "position_drain"_n);
  // A drain may leave this position as None, which skips the check.
  if (!position.is_none())
    check_drain_limit("position_drain", position, bottom, top, "top and bottom limits");
}

// One entry per item of a name-keyed collection: item._serialize(name).
py::list serialize_named(Handle map) {
  py::list out;
  // The items come as a separate list of (name, item) pairs, so this works for the plain dict and
  // the OrderedDict alike. The name is passed on because materials and uniform loads do not store
  // it.
  PyObject* items = PyMapping_Items(map.ptr());
  if (!items) rt::throw_current();
  for (Handle pair : rt::steal<py::list>(items))
    out.append(
        rt::call(py::object(pair[py::int_(1)]), "_serialize"_n, py::object(pair[py::int_(0)])));
  return out;
}

// The collections are serialized through methods of self rather than directly, so a derived model
// can replace one part and keep the rest.
py::dict base_document(Handle self) {
  py::dict d;
  d["calculation_model"] = rt::getattr(rt::getattr(self, "_calculation_model"_n), "value"_n);
  d["consolidation_model"] = rt::getattr(rt::getattr(self, "_consolidation_model"_n), "value"_n);
  d["strain_type"] = rt::truth(rt::getattr(self, "_natural_strain"_n)) ? "Natural" : "Linear";
  // Each key is read from the attribute of the same name with an underscore in front, so the
  // attributes set in init_model and this list must change together.
  for (const char* key :
       {"maintain_profile", "profile_time", "profile_unit_weight_above_phreatic_level",
        "profile_unit_weight_below_phreatic_level", "end_of_settlement_calculation",
        "verticals_discretization", "verticals_z_coordinate", "stress_distribution_loads",
        "has_vertical_drains"})
    d[key] = rt::getattr(self, rt::Name((std::string("_") + key).c_str()));
  d["soils"] = rt::call(self, "_serialize_materials"_n);
  d["verticals"] = rt::call(self, "_serialize_verticals"_n);
  d["non_uniform_loads"] = rt::call(self, "_serialize_non_uniform_loads"_n);
  d["other_loads"] = rt::call(self, "_serialize_other_loads"_n);
  // This is the model's own list, not a copy, so changing it in the document changes the model.
  d["residual_times"] = rt::getattr(self, "_calculation_times"_n);
  d["vertical_drain"] = rt::call(rt::getattr(self, "_vertical_drain"_n), "_serialize"_n);
  return d;
}

// Validation comes first, so no document is built from a drain outside its limits. The metadata
// keys then land beside the model's own at the top level, and the dissipation entry is set last,
// after the merge.
py::object generate_input(Handle self, Handle metadata, Handle dissipation) {
  rt::call(self, "_validate"_n);
  // Without metadata, a Metadata built from its default arguments supplies the header.
  py::object meta = metadata.is_none() ? rt::call(rt::global("Metadata"_n)) : rt::borrow(metadata);
  py::dict document(rt::call(self, "_serialize"_n));
  if (PyDict_Update(document.ptr(), rt::call(meta, "_serialize"_n).ptr()) < 0) rt::throw_current();
  document["dissipation_calculation"] =
      dissipation.is_none() ? py::object(py::none()) : rt::getattr(dissipation, "x"_n);
  return document;
}

py::object generate_input_file(Handle self, Handle metadata, Handle dissipation, Handle as_file) {
  py::dict body;
  // This stays outside the guarded call below, so a ModelError from validation reaches the caller
  // with its own message.
  body["input"] = rt::call(self, "_generate_input"_n, metadata, dissipation);
  // An InternalError from the endpoint becomes a general exception with a readable message, and
  // the original error is attached as its cause.
  const py::object answer = rt::catching(
      [] { return rt::global("InternalError"_n); },
      [&] {
        return rt::call(rt::global("_post_on_addon_endpoint"_n), "fillkestrumtemplate/v1/jobs/",
                        body, rt::kw("timeout"_n, 60));
      },
      [](py::error_already_set& e) -> py::object {
        rt::raise_from(rt::call(py::handle(PyExc_Exception),
                                "Input file could not be generated, please check your model"),
                       e);
      });
  // From here on this local hides the helper function text.
  py::object text = answer[py::str("input_file")];
  // The caller chooses the form: a File made from the text, or an in-memory byte stream of the
  // same text in UTF-8.
  if (rt::truth(as_file)) return rt::call(rt::global("File"_n), "from_data"_n, text);
  return rt::call(rt::global("BytesIO"_n), rt::call(text, "encode"_n, "utf-8"));
}

}  // namespace

void model_bodies(rt::Module& m) {
  m.body("_Model.__init__", init_model);
  // The copy is shallow: adding or removing entries in it leaves the model alone, but the
  // materials in it are the model's own objects.
  m.body("_Model.materials",
         [](Handle self) { return rt::call(rt::getattr(self, "_materials"_n), "copy"_n); });
  m.body("_Model.verticals",
         [](Handle self) { return as_list(rt::getattr(self, "_verticals"_n)); });
  m.body("_Model.create_material", create_material);

  // The float conversions come before the test of the name.
  m.body("_Model.create_uniform_load",
         [](Handle self, Handle name, Handle time, double unit_weight, double height,
            double y_application) {
           // None passes this test and is used as the key; any other value that is not exactly a
           // str is refused.
           if (!name.is_none() && !PyUnicode_CheckExact(name.ptr())) not_text("name", name);
           py::object load =
               rt::call(rt::global("_UniformLoad"_n), time, unit_weight, height, y_application);
           rt::call(self, "_add_other_load"_n, name, load);
         },
         {{"name", rt::Check::None}});

  // Nothing is stored until every time has passed, so a refused call keeps the earlier times. Both
  // 0 and the end of the calculation are allowed.
  m.body("_Model.set_calculation_times", [](Handle self, Handle times) {
    if (has_duplicate(times)) model_error("All times must be unique");
    py::object end = rt::getattr(self, "_end_of_settlement_calculation"_n);
    for (Handle t : times)
      if (!(compare(py::int_(0), t, Py_LE) && compare(t, end, Py_LE)))
        model_error("All times must be >= 0 and <= end of settlement calculation (" + text(end) +
                    ")");
    // The times are kept in the order given; they are not sorted.
    rt::setattr(self, "_calculation_times"_n, as_list(times));
  });

  m.body("_Model._generate_input", generate_input);
  m.body("_Model.generate_input_file", generate_input_file);
  m.body("_Model._validate", validate);

  m.body("_Model._add_other_load", [](Handle self, Handle name, Handle load) {
    py::object loads = rt::getattr(self, "_other_loads"_n);
    if (contains(loads, name)) model_error("Load with name '" + text(name) + "' already exists");
    if (PyObject_SetItem(loads.ptr(), name.ptr(), load.ptr()) < 0) rt::throw_current();
  });

  m.body("_Model._serialize", base_document);
  m.body("_Model._serialize_materials",
         [](Handle self) { return serialize_named(rt::getattr(self, "_materials"_n)); });
  m.body("_Model._serialize_verticals", [](Handle self) {
    py::list out;
    // Unlike the named collections, verticals form a plain list and are serialized without a name.
    for (Handle v : rt::getattr(self, "_verticals"_n)) out.append(rt::call(v, "_serialize"_n));
    return out;
  });
  m.body("_Model._serialize_non_uniform_loads",
         [](Handle self) { return serialize_named(rt::getattr(self, "_non_uniform_loads"_n)); });
  m.body("_Model._serialize_other_loads",
         [](Handle self) { return serialize_named(rt::getattr(self, "_other_loads"_n)); });
  m.body("_Model._min_vertical_drains", [](Handle) {});
  m.body("_Model._max_vertical_drains", [](Handle) {});
}

}  // namespace lumora::kestrum
