// Metadata of the input file and the calculation options of the two models.
#include "external/morvane/morvane.hpp"

#include <vector>

namespace lumora::morvane {
namespace {

// Equality as Python decides it, with identical objects counted equal without calling __eq__. A
// negative result means the comparison raised, so that Python error is passed on instead of being
// read as true.
bool equals(py::handle a, py::handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r != 0;
}

// True when `value` equals one of the named CalculationType members. The members are looked up on
// every call, and the search stops at the first match.
bool is_type(py::handle value, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (equals(value, member("CalculationType"_n, n))) return true;
  return false;
}

// Calls `fn(self, <slots before first_kw>, name=<slot> for the rest)`.
py::object call_split(py::handle fn, rt::Args& a, int first_kw) {
  // With first_kw = 3, slots 0 (self), 1 and 2 go by position and slot 3 onwards goes by parameter
  // name. The callee may therefore order its later parameters differently, but it must use the
  // same names.
  py::tuple pos(first_kw);
  for (int i = 0; i < first_kw; ++i) pos[i] = a[i];
  py::dict kw;
  for (int i = first_kw; i < a.size(); ++i) kw[a.name(i)] = a[i];
  return rt::call_star(fn, pos, kw);
}

// The three values of a trajectory, unpacked as Python unpacks `begin, end, interval = t`.
std::vector<py::object> unpack3(py::handle t) {
  std::vector<py::object> values;
  for (py::object& item : rt::iterate(t)) {
    // A fourth item is refused as soon as it is seen, so the vector never holds more than three
    // values and callers may index 0 to 2.
    if (values.size() == 3) rt::raise(PyExc_ValueError, "too many values to unpack (expected 3)");
    values.push_back(std::move(item));
  }
  if (values.size() < 3)
    rt::raise(PyExc_ValueError, "not enough values to unpack (expected 3, got " +
                                    std::to_string(values.size()) + ")");
  return values;
}

py::object number_op(PyObject* r) {
  return rt::steal(r);
}

// Refuses a trajectory when abs(end - begin) / interval is above 150. From -10 to -25, an interval
// of 0.5 gives 30 steps and passes, while 0.05 gives 300 and raises the ModelError. The arithmetic
// runs on the Python objects, so their own errors, such as division by zero, reach the caller.
void check_trajectory(py::handle trajectory) {
  const std::vector<py::object> v = unpack3(trajectory);
  const py::object& interval = v[2];
  const char* too_many =
      "The number of iterations to be performed with the given trajectory is too large (max. 151). "
      "Please increase the interval";
  py::object span =
      number_op(PyNumber_Absolute(number_op(PyNumber_Subtract(v[1].ptr(), v[0].ptr())).ptr()));
  py::object steps = number_op(PyNumber_TrueDivide(span.ptr(), interval.ptr()));
  // 150 steps have 151 end points, which is the maximum the message quotes; exactly 150 still
  // passes.
  py::object limit = py::int_(150);
  const int over = PyObject_RichCompareBool(steps.ptr(), limit.ptr(), Py_GT);
  if (over < 0) rt::throw_current();
  if (over) model_error(too_many);
}

void metadata_bodies(rt::Module& m) {
  m.body("Metadata.__init__", [](rt::Args& a) {
    // Slots: 1 file_name, 2 company, 3 title_1, 4 title_2, 5 geotechnical_consultant,
    // 6 design_engineer, 7 principal, 8 project_id, 9 location, 10 current_date, 11 current_time.
    for (int i : {3, 4}) {
      // Titles are measured with Python's len(), so None is refused with a TypeError. The length
      // checks all run before the first attribute is set.
      const Py_ssize_t n = length(a[i]);
      if (n > 50)
        model_error("Maximum amount of characters for title is 50 (" + std::to_string(n) + ").");
    }
    const Py_ssize_t n = length(a[8]);
    if (n > 20)
      model_error("Maximum amount of characters for project_id is 20 (" + std::to_string(n) + ").");
    // Project_id (slot 8) is set before slots 5 to 7, which gives the attributes the same order as
    // the keys in _serialize.
    for (int i : {1, 2, 3, 4, 8, 5, 6, 7, 9, 10, 11}) rt::setattr(a.self(), slot_attr(a, i), a[i]);
    return py::none();
  });
  m.body("Metadata._serialize", [](Handle self) {
    // The clock is read once, so date and time describe the same moment. The two stored flags only
    // choose between this moment and the fixed placeholder texts.
    py::object now = rt::call(rt::global("datetime"_n), "now"_n);
    py::dict d;
    set(d, "date",
        rt::truth(rt::getattr(self, "_current_date"_n)) ? rt::call(now, "strftime"_n, "%d/%m/%Y")
                                                        : py::object(py::str("01/01/1900")));
    set(d, "time",
        rt::truth(rt::getattr(self, "_current_time"_n)) ? rt::call(now, "strftime"_n, "%H:%M:%S")
                                                        : py::object(py::str("00:00:00")));
    for (const char* key : {"file_name", "company", "title_1", "title_2", "project_id",
                            "geotechnical_consultant", "design_engineer", "principal", "location"})
      set(d, key, field(self, key));
    return d;
  });
}

void calculation_option_bodies(rt::Module& m) {
  m.body("_CalculationOptions.__init__", [](rt::Args& a) {
    py::handle type = a[1];
    py::handle trajectory = a[27];
    // Slot numbers follow the declaration: 27 trajectory, 28 net bearing capacity, 29 CPT level.
    const std::string type_text = text(type);
    // DESIGN_CALCULATION needs both a trajectory and a CPT level,
    // PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY a trajectory and a net bearing capacity, and
    // COMPLETE_CALCULATION only the CPT level.
    if (trajectory.is_none() && is_type(type, {"DESIGN_CALCULATION", "INDICATION_BEARING_CAPACITY",
                                               "PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY"}))
      model_error("'trajectory_begin_end_interval' must be set for calculation type " + type_text);
    // A trajectory is checked whenever it is given, even for a calculation type that does not
    // require one.
    if (!trajectory.is_none()) check_trajectory(trajectory);
    if (a.is_none(28) && is_type(type, {"PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY"}))
      model_error("'net_bearing_capacity' must be set for calculation type " + type_text);
    if (a.is_none(29) && is_type(type, {"DESIGN_CALCULATION", "COMPLETE_CALCULATION"}))
      model_error("'cpt_test_level' must be set for calculation type " + type_text);
    // Runs last, so a refused combination stores nothing. The attribute names come from the
    // parameter names, and _serialize reads them back by key, so a renamed parameter needs its key
    // renamed too.
    store_slots(a);
    return py::none();
  });
  m.body("_CalculationOptions.calculation_type",
         [](Handle self) { return rt::getattr(self, "_calculation_type"_n); });
  m.body("_CalculationOptions._main_calculation_type", [](Handle self) {
    const bool verification = is_type(rt::getattr(self, "_calculation_type"_n),
                                      {"DESIGN_CALCULATION", "COMPLETE_CALCULATION"});
    return member("_MainCalculationType"_n, verification ? "VERIFICATION" : "PRELIMINARY_DESIGN");
  });
  m.body("_CalculationOptions._serialize", [](Handle self) {
    py::dict d;
    set(d, "main_calculation_type", value_of(rt::getattr(self, "_main_calculation_type"_n)));
    set(d, "calculation_type", value_of(rt::getattr(self, "_calculation_type"_n)));
    set(d, "rigid", rt::getattr(self, "_rigid"_n));
    // `fallback` is a borrowed pointer; nullptr means that a None is written out as None.
    struct Row {
      const char* key;
      PyObject* fallback;
    };
    // These locals own the fallback objects and must outlive the loop over `rows`.
    py::object f981 = py::float_(9.81), f0 = py::float_(0.0), i150 = py::int_(150),
               i100 = py::int_(100), i300 = py::int_(300), i0 = py::int_(0);
    const Row rows[] = {
        {"unit_weight_water", f981.ptr()},
        {"surcharge", f0.ptr()},
        {"max_allowed_settlement_str_geo", i150.ptr()},
        {"max_allowed_relative_rotation_str_geo", i100.ptr()},
        {"max_allowed_settlement_sls", i150.ptr()},
        {"max_allowed_relative_rotation_sls", i300.ptr()},
        {"xi3", nullptr},
        {"xi4", nullptr},
        {"gamma_b", nullptr},
        {"gamma_s", nullptr},
        {"gamma_fnk", nullptr},
        {"gamma_m_var_qc", nullptr},
        {"gamma_st", nullptr},
        {"gamma_gamma", nullptr},
        {"area", nullptr},
        {"e_ea_gem", nullptr},
        {"write_intermediate_results", nullptr},
        {"use_pile_group", nullptr},
        {"overrule_excavation", nullptr},
        {"suppress_qciii_reduction", nullptr},
        {"use_almere_rules", nullptr},
        {"use_extra_almere_rules", nullptr},
        {"use_compaction", nullptr},
        {"overrule_excess_pore_pressure", nullptr},
        {"trajectory_begin_end_interval", nullptr},
        {"net_bearing_capacity", i0.ptr()},
        {"cpt_test_level", nullptr},
    };
    // Only None is replaced: an unset max_allowed_settlement_sls becomes 150, but an explicit 0
    // stays 0. The order of the rows is the key order of the resulting dict.
    for (const Row& r : rows) {
      py::object v = field(self, r.key);
      set(d, r.key, r.fallback && v.is_none() ? py::handle(r.fallback) : py::handle(v));
    }
    return d;
  });
  m.body("BearingPilesCalculationOptions.__init__", [](rt::Args& a) {
    call_split(rt::getattr(rt::global("_CalculationOptions"_n), "__init__"_n), a, 3);
    return py::none();
  });
  m.body("TensionPilesCalculationOptions.__init__", [](rt::Args& a) {
    // Read through self, so a subclass can supply its own set of valid types. This test comes
    // before the shared constructor, so an unsupported type is reported ahead of any missing
    // trajectory or CPT level.
    py::object valid = rt::getattr(a.self(), "_VALID_CALCULATION_TYPES"_n);
    const int in = PySequence_Contains(valid.ptr(), a.ptr(1));
    if (in < 0) rt::throw_current();
    if (!in)
      model_error("Calculation type for Tension Piles (EC7-NL) model must be one of " +
                  text(valid) + " (current: " + text(a[1]) + ")");
    call_split(rt::getattr(rt::global("_CalculationOptions"_n), "__init__"_n), a, 3);
    return py::none();
  });
}

}  // namespace

void option_bodies(rt::Module& m) {
  metadata_bodies(m);
  calculation_option_bodies(m);
}

}  // namespace lumora::morvane
