// DrainageSimpleMode and VerticalDrain: the vertical drains of a settlement model.
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {

namespace {

// Decides which checks the constructor runs and which schedule_type `_serialize` writes; Other
// exists so that an unsupported object can be refused by name of its type.
enum class ScheduleKind { None, Simple, Detailed, Other };

// Subclasses of DrainageSimpleMode and of list are accepted as their base kind. A tuple of entries
// is not a list and comes out as Other.
ScheduleKind schedule_kind(Handle schedule) {
  if (schedule.is_none()) return ScheduleKind::None;
  if (is_instance(schedule, rt::global("DrainageSimpleMode"_n))) return ScheduleKind::Simple;
  if (PyList_Check(schedule.ptr())) return ScheduleKind::Detailed;
  return ScheduleKind::Other;
}

// A schedule of another kind would be left out of the document without a word, so it is refused.
void refuse_other(Handle schedule) {
  rt::raise(PyExc_TypeError, std::string("'schedule' must be a DrainageSimpleMode or a list of "
                                         "(time, underpressure, water head or "
                                         "tube pressure) entries, not ") +
                                 Py_TYPE(schedule.ptr())->tp_name);
}

// Compares by identity with the enumeration member, so a plain string or number carrying the same
// value does not count as that member.
bool is_member(Handle value, const char* enumeration, rt::Name member) {
  return value.ptr() == rt::getattr(rt::global(rt::Name(enumeration)), member).ptr();
}

// The bounds are held both as numbers for the test and as texts for the message, since
// std::to_string(-10000.0) would print "-10000.000000".
struct HeadLimits {
  const char* name;
  double min, max;
  const char* min_text;
  const char* max_text;
};

// The bounds of the third value of a detailed entry and of a simple schedule's dewatering value.
HeadLimits head_limits(bool sand_wall) {
  if (sand_wall) return {"tube pressure", -10000, 10000, "-10000", "10000"};
  return {"water head", -100000, 100000, "-100000", "100000"};
}

// The caller builds the message before the test runs, so text(value) is evaluated for accepted
// values as well and has to cope with them.
void check_range(Handle value, double lo, double hi, const std::string& message) {
  if (!within(value, lo, hi)) model_error(message);
}

void check_detailed(Handle schedule, const HeadLimits& limits) {
  // The borrow relies on the caller having classified the schedule as Detailed, which is where the
  // list check is made.
  const py::list entries = rt::borrow<py::list>(schedule);
  // Three passes, each over every entry: times, then underpressures, then heads or pressures.
  for (Handle entry : entries)
    check_range(item(entry, 0), 0, 100000,
                "First entry (time) of all entries in 'schedule' must be between 0 and 100000");
  // The separate passes fix which error is reported first: with entries (0, -1, 0) and (200000, 0,
  // 0) the time of the second entry is refused before the underpressure of the first.
  for (Handle entry : entries)
    check_range(
        item(entry, 1), 0, 100000,
        "Second entry (underpressure) of all entries in 'schedule' must be between 0 and 100000");
  // The limits follow the drain type: a third value of 50000 passes as a water head but is refused
  // as a tube pressure.
  for (Handle entry : entries)
    check_range(item(entry, 2), limits.min, limits.max,
                std::string("Third entry (") + limits.name +
                    ") of all entries in 'schedule' must be between " + limits.min_text + " and " +
                    limits.max_text);
}

void check_simple(Handle schedule, const HeadLimits& limits) {
  // Each name serves both as the attribute to read and as the wording of the message, so renaming
  // an attribute of DrainageSimpleMode means changing it here and in `_serialize` too.
  for (const char* field : {"begin_time", "end_time", "underpressure"}) {
    py::object v = rt::getattr(schedule, rt::Name(field));
    check_range(
        v, 0, 100000,
        std::string("'schedule.") + field + "' must be between 0 and 100000 (" + text(v) + ")");
  }
  py::object head = rt::getattr(schedule, "dewatering_head_or_pressure"_n);
  check_range(head, limits.min, limits.max,
              std::string("'schedule.dewatering_head_or_pressure' must be between ") +
                  limits.min_text + " and " + limits.max_text + " (" + text(head) + ")");
}

// Replaces None only; an explicit 0 is kept as given.
py::object or_default(Handle value, py::object fallback) {
  return value.is_none() ? fallback : rt::borrow(value);
}

}  // namespace

void schedule_bodies(rt::Module& m) {
  // No ranges are checked here, because the limits of the dewatering value depend on the drain
  // type. VerticalDrain.__init__ checks them once it knows both.
  m.body("DrainageSimpleMode.__init__", [](Handle self, double begin_time, double end_time,
                                           double underpressure, double dewatering) {
    rt::setattr(self, "begin_time"_n, py::float_(begin_time));
    rt::setattr(self, "end_time"_n, py::float_(end_time));
    rt::setattr(self, "underpressure"_n, py::float_(underpressure));
    rt::setattr(self, "dewatering_head_or_pressure"_n, py::float_(dewatering));
  });

  // Arguments are read by position: 1 is the drain type, 2 to 4 the range and bottom position, 5
  // and 6 the spacing and width, 7 to 12 the optional values named below. A change in the Python
  // signature's order must be repeated here.
  m.body("VerticalDrain.__init__", [](rt::Args& a) {
    Handle self = a.self(), drain_type = a[1];
    Handle thickness = a[7], position_drain = a[8], grid = a[9], start = a[10], phreatic = a[11],
           schedule = a[12];
    // An Other schedule is not refused yet; it passes through the checks for non-list schedules
    // first, so their errors take precedence over the TypeError.
    const ScheduleKind kind = schedule_kind(schedule);
    const std::string type_text = text(drain_type);
    const bool sand_wall = is_member(drain_type, "DrainType", "SAND_WALL"_n);
    if (is_member(drain_type, "DrainType", "STRIP"_n)) {
      // A thickness of 0 counts as not set and gets this message instead of the range message
      // below.
      if (thickness.is_none() || equal(thickness, py::int_(0)))
        model_error("'thickness' must be set for vertical drain of type '" + type_text + "'");
      check_range(thickness, 0.001, 1000,
                  "'thickness' must be between 0.001 and 1000 (" + text(thickness) + ")");
    }
    if (sand_wall) {
      // An empty list counts as no schedule, so a sand wall with `[]` may leave out
      // position_drain.
      const bool given = kind == ScheduleKind::Simple ||
                         (kind == ScheduleKind::Detailed && PyList_GET_SIZE(schedule.ptr()) > 0);
      if (given && position_drain.is_none())
        model_error("'position_drain' must be set for vertical drain of type '" + type_text +
                    "' with schedule");
    } else if (grid.is_none()) {
      // Reached for each type other than sand wall, strip included, whether or not there is a
      // schedule.
      model_error("'grid' must be set for vertical drain of type '" + type_text + "'");
    }
    const HeadLimits limits = head_limits(sand_wall);
    if (kind == ScheduleKind::Detailed) {
      check_detailed(schedule, limits);
    } else {
      // Applies without a schedule as well as with a simple one. A list, even an empty one, takes
      // the other branch and needs neither value.
      if (start.is_none() || phreatic.is_none())
        model_error(
            "'start_of_drainage' and 'phreatic_level_in_drain' must be set if drainage schedule is "
            "not of "
            "type 'List' (detailed input)");
      check_range(start, 0, 100000,
                  "'start_of_drainage' must be between 0 and 100000 (" + text(start) + ")");
      if (kind == ScheduleKind::Simple) check_simple(schedule, limits);
    }
    check_range(a[5], 0.001, 1000,
                "'center_to_center' must be between 0.001 and 1000 (" + text(a[5]) + ")");
    check_range(a[6], 0.001, 1000,
                "'width_diameter' must be between 0.001 and 1000 (" + text(a[6]) + ")");
    if (kind == ScheduleKind::Other) refuse_other(schedule);

    // Attributes are set only after the last check, so a refused drain has stored nothing.
    rt::setattr(self, "_drain_type"_n, drain_type);
    rt::setattr(self, "range_from"_n, a[2]);
    rt::setattr(self, "range_to"_n, a[3]);
    rt::setattr(self, "bottom_position"_n, a[4]);
    rt::setattr(self, "center_to_center"_n, a[5]);
    rt::setattr(self, "width_diameter"_n, a[6]);
    rt::setattr(self, "_thickness"_n, thickness);
    rt::setattr(self, "_position_drain"_n, position_drain);
    rt::setattr(self, "_grid"_n, grid);
    rt::setattr(self, "_start_of_drainage"_n, start);
    rt::setattr(self, "_phreatic_level_in_drain"_n, phreatic);
    rt::setattr(self, "_schedule"_n, schedule);
  });

  m.body("VerticalDrain.position_drain",
         [](Handle self) { return rt::getattr(self, "_position_drain"_n); });

  m.body("VerticalDrain._serialize", [](Handle self) {
    py::object schedule = rt::getattr(self, "_schedule"_n);
    // The kind is worked out again from the stored attribute, not remembered from the constructor.
    // Without the refusal that follows, an Other schedule would be written as schedule_type 2 with
    // the placeholder entry.
    const ScheduleKind kind = schedule_kind(schedule);
    if (kind == ScheduleKind::Other) refuse_other(schedule);
    py::object grid = rt::getattr(self, "_grid"_n);
    py::dict d;
    d["type"] = rt::getattr(rt::getattr(self, "_drain_type"_n), "value"_n);
    for (const char* key :
         {"range_from", "range_to", "bottom_position", "center_to_center", "width_diameter"})
      d[key] = rt::getattr(self, rt::Name(key));
    // The fallback 0.001 equals the lower bound the constructor sets for strips; a missing
    // thickness can get here only for the other drain types.
    d["thickness"] = or_default(rt::getattr(self, "_thickness"_n), py::float_(0.001));
    d["position_drain"] = or_default(rt::getattr(self, "_position_drain"_n), py::float_(0.0));
    d["grid"] = grid.is_none() ? py::object(py::int_(0)) : rt::getattr(grid, "value"_n);
    // 0 stands for no schedule, 1 for a simple one and 2 for a detailed one.
    d["schedule_type"] = py::int_(kind == ScheduleKind::None     ? 0
                                  : kind == ScheduleKind::Simple ? 1
                                                                 : 2);
    d["start_of_drainage"] = or_default(rt::getattr(self, "_start_of_drainage"_n), py::float_(0.0));
    d["phreatic_level"] =
        or_default(rt::getattr(self, "_phreatic_level_in_drain"_n), py::float_(0.0));
    // The four keys are present for every kind, with 0.0 where there is no simple schedule to read
    // them from.
    for (const char* key :
         {"begin_time", "end_time", "underpressure", "dewatering_head_or_pressure"})
      d[key] = kind == ScheduleKind::Simple ? rt::getattr(schedule, rt::Name(key))
                                            : py::object(py::float_(0.0));
    py::list detailed;
    if (kind == ScheduleKind::Detailed) {
      for (Handle entry : schedule) {
        py::list values;
        // Just the first three values of an entry are copied, into a new list; anything after them
        // is left out.
        for (Py_ssize_t i = 0; i < 3; ++i) values.append(item(entry, i));
        detailed.append(values);
      }
    } else {
      // Without a list schedule one fixed entry fills the key. An empty list schedule, by
      // contrast, is written as an empty list.
      py::list entry;
      entry.append(0.0);
      entry.append(40.0);
      entry.append(0.0);
      detailed.append(entry);
    }
    d["detailed_schedule"] = detailed;
    return d;
  });
}

}  // namespace lumora::kestrum
