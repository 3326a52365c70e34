// Model2D: a cross-section of points, curves, boundaries, pl-lines and layers.
//
// The model reuses equal curves, boundaries and pl-lines and looks verticals and end points of
// loads up by value. Beside its lists, outside its attributes, the kit keeps the same look-ups
// keyed by coordinates, so each costs constant time while giving what a scan of the list for the
// first equal element gives: registered equal curves are one object, boundaries and pl-lines are
// kept once each, and coordinates that are not numbers equal nothing. The look-ups record the
// lists they were built from and their elements; when the model's lists are no longer those
// (replaced, or changed other than by the model's builders) they are built again from them.
#include "external/kestrum/kestrum.hpp"

#include <cmath>
#include <unordered_map>

namespace lumora::kestrum {

namespace {

py::object super_2d(Handle self) {
  return rt::call(rt::global("super"_n), rt::global("Model2D"_n), self);
}

py::list list_of(Handle self, rt::Name name) {
  return rt::borrow<py::list>(rt::getattr(self, name));
}

// A missing key gives a null object, which callers test as false. A lookup that fails, for
// instance on an unhashable key, raises instead of passing for a missing key.
py::object get(Handle dict, Handle key) {
  PyObject* v = PyDict_GetItemWithError(dict.ptr(), key.ptr());
  if (!v && PyErr_Occurred()) rt::throw_current();
  return v ? rt::borrow(v) : py::object();
}

// A key already present keeps its value. Filling an index in list order therefore leaves the first
// of several equal elements in it, the same one that scan would return.
void set_default(Handle dict, Handle key, Handle value) {
  if (!PyDict_SetDefault(dict.ptr(), key.ptr(), value.ptr())) rt::throw_current();
}

bool is_nan_value(Handle v) {
  return PyFloat_Check(v.ptr()) && std::isnan(PyFloat_AS_DOUBLE(v.ptr()));
}

// (x, y) of a load point, as given; none when a coordinate is not a number.
py::object xy_key(Handle point) {
  py::object x = item(point, 0), y = item(point, 1);
  // Such a point must not become a key: Python compares tuple items by identity before equality,
  // so a tuple holding the same NaN object would be found although NaN equals nothing.
  if (is_nan_value(x) || is_nan_value(y)) return py::object();
  return py::make_tuple(x, y);
}

std::string point_text(Handle point) {
  return "(" + text(item(point, 0)) + ", " + text(item(point, 1)) + ")";
}

// The first element of `list` that is `value` or equal to it (the element on the left).
py::object scan(Handle list, Handle value) {
  for (Handle element : list)
    if (equal(element, value)) return rt::borrow(element);
  return py::object();
}

// The look-ups of every model, keyed weakly by the model (kept for the process).
py::handle index_store() {
  // The reference is released on purpose, so no destructor touches the dictionary when the process
  // ends. Because the keys are weak, the entry of a model goes away with the model.
  static PyObject* const store =
      rt::call(rt::getattr(py::module_::import("weakref"), "WeakKeyDictionary"_n)).release().ptr();
  return store;
}

// What the look-ups are built from: the model's boundaries, pl-lines, verticals and
// non-uniform loads.
py::tuple sources_of(Handle self) {
  // The order matters: contents_of and current treat position 3 as the dictionary of loads and the
  // first three as lists.
  return py::make_tuple(rt::getattr(self, "_boundaries"_n), rt::getattr(self, "_pl_lines"_n),
                        rt::getattr(self, "_verticals"_n),
                        rt::getattr(self, "_non_uniform_loads"_n));
}

// The elements of each source, the loads by their values.
py::tuple contents_of(const py::tuple& sources) {
  py::tuple out(4);
  for (std::size_t i = 0; i < 4; ++i) {
    py::object source = sources[i];
    // Each tuple is a snapshot that owns references to its elements. While it exists their
    // addresses cannot be reused by new objects, which is what makes the comparison by address in
    // holds and current reliable.
    PyObject* items = PySequence_Tuple(i == 3 ? rt::call(source, "values"_n).ptr() : source.ptr());
    if (!items) rt::throw_current();
    out[i] = rt::steal(items);
  }
  return out;
}

// Whether a list holds exactly the recorded elements, in order.
bool holds(Handle list, Handle recorded) {
  // The size and item macros below need a real list. Anything else counts as changed and leads to
  // a rebuild.
  if (!PyList_CheckExact(list.ptr())) return false;
  const Py_ssize_t n = PyList_GET_SIZE(list.ptr());
  if (n != PyTuple_GET_SIZE(recorded.ptr())) return false;
  // Elements are compared by identity, so an element swapped for an equal but different object
  // also counts as a change.
  for (Py_ssize_t i = 0; i < n; ++i)
    if (PyList_GET_ITEM(list.ptr(), i) != PyTuple_GET_ITEM(recorded.ptr(), i)) return false;
  return true;
}

// Whether the look-ups `all` were built from the model's current lists and their elements.
bool current(Handle self, Handle all) {
  const py::tuple sources = sources_of(self);
  const py::tuple recorded = all["sources"];
  const py::tuple contents = all["contents"];
  // First the containers themselves must be the recorded ones, then their elements. Both passes
  // compare only addresses and run no Python equality.
  for (std::size_t i = 0; i < 4; ++i)
    if (sources[i].ptr() != recorded[i].ptr()) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (!holds(sources[i], contents[i])) return false;
  // The loads sit in a dictionary, so their values are copied to a tuple before comparing. The
  // names do not matter here, as the look-ups use only the points of the loads.
  const py::tuple loads = contents_of(sources)[3];
  const py::tuple kept = contents[3];
  if (PyTuple_GET_SIZE(loads.ptr()) != PyTuple_GET_SIZE(kept.ptr())) return false;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(loads.ptr()); ++i)
    if (PyTuple_GET_ITEM(loads.ptr(), i) != PyTuple_GET_ITEM(kept.ptr(), i)) return false;
  return true;
}

// The look-ups beside the model's lists.
struct Indexes {
  // The dictionary kept in the store. The fields below refer to the containers inside it, so
  // adding to a field updates the store with nothing to write back.
  py::dict all;
  py::dict curves, boundaries, pl_lines, verticals;
  // Runs parallel to the model's _boundaries: areas[i] belongs to boundary i. Each insertion or
  // reordering must be done to both lists.
  py::list areas;
  // Sets of (x, y) tuples, which decide where a non-uniform load may begin and end.
  py::set boundary_points, load_points;

  explicit Indexes(Handle self);
  // Attaches to a dictionary without checking that it is up to date. rebuild needs this form,
  // because its new dictionary does not yet record any lists to check against.
  explicit Indexes(const py::dict& found) { take(found); }
  static void rebuild(Handle self);
  void take(const py::dict& found);
  // Records the model's lists as they are now, after the model's own builder changed them.
  void remember(Handle self) {
    // Each builder that changes a list calls this last. Without it the next Indexes made from the
    // model would see a difference and build everything again.
    const py::tuple sources = sources_of(self);
    all["sources"] = sources;
    all["contents"] = contents_of(sources);
  }

  void add_curves(Handle curve_list) {
    // Curves without a key are left out, and a curve equal to one already indexed does not replace
    // it.
    for (Handle c : curves_of(curve_list))
      if (py::object key = curve_key(c)) set_default(curves, key, c);
  }
  void add_boundary_points(Handle boundary) {
    py::object curves_list = curves_of(boundary);
    const py::ssize_t n = py::len(curves_list);
    // Consecutive curves share a point, so n curves have n + 1 points: p1 of each curve, then p2
    // of the last. With two curves, i = 0 and 1 read p1 and i = 2 reads p2 of curve 1. An empty
    // list adds nothing.
    for (py::ssize_t i = 0; i <= n && n > 0; ++i) {
      py::object p = i < n ? rt::getattr(curves_list[py::int_(i)], "p1"_n)
                           : rt::getattr(curves_list[py::int_(n - 1)], "p2"_n);
      py::object x = point_x(p), y = point_y(p);
      if (!is_nan_value(x) && !is_nan_value(y)) boundary_points.add(py::make_tuple(x, y));
    }
  }
  void add_load_points(Handle load) {
    for (Handle p : rt::getattr(load, "points"_n))
      if (py::object key = xy_key(p)) load_points.add(key);
  }
};

Indexes::Indexes(Handle self) {
  py::object found = rt::call(index_store(), "get"_n, self);
  // A model not yet in the store gives None. rebuild stores a new dictionary, so it has to be
  // fetched again afterwards, and an Indexes made earlier still refers to the replaced one.
  if (found.is_none() || !current(self, found)) {
    rebuild(self);
    found = rt::call(index_store(), "get"_n, self);
  }
  take(found);
}

void Indexes::take(const py::dict& found) {
  all = found;
  // The entries already have the types of the fields, so these assignments share the containers
  // and do not copy them.
  curves = all["curves"];
  boundaries = all["boundaries"];
  pl_lines = all["pl_lines"];
  verticals = all["verticals"];
  areas = all["areas"];
  boundary_points = all["boundary_points"];
  load_points = all["load_points"];
}

void Indexes::rebuild(Handle self) {
  py::dict all;
  for (const char* key : {"curves", "boundaries", "pl_lines", "verticals"}) all[key] = py::dict();
  all["areas"] = py::list();
  all["boundary_points"] = py::set();
  all["load_points"] = py::set();
  all["sources"] = py::tuple();
  all["contents"] = py::tuple();
  if (PyObject_SetItem(index_store().ptr(), self.ptr(), all.ptr()) < 0) rt::throw_current();
  Indexes ix(all);
  // Boundaries come before pl-lines, as in curves_property. The first curve indexed for a key is
  // thus also the first equal one in _curves.
  for (Handle b : list_of(self, "_boundaries"_n)) {
    ix.add_curves(b);
    if (py::object key = curve_list_key(b)) set_default(ix.boundaries, key, b);
    // Appending in list order keeps areas parallel to _boundaries.
    ix.areas.append(rt::call(b, "area_above_horizontal"_n));
    ix.add_boundary_points(b);
  }
  for (Handle pl : list_of(self, "_pl_lines"_n)) {
    ix.add_curves(pl);
    if (py::object key = curve_list_key(pl)) set_default(ix.pl_lines, key, pl);
  }
  for (Handle v : list_of(self, "_verticals"_n)) {
    py::object x = rt::getattr(v, "x"_n);
    if (!is_nan_value(x)) set_default(ix.verticals, x, v);
  }
  py::object loads = rt::getattr(self, "_non_uniform_loads"_n);
  for (Handle load : rt::call(loads, "values"_n)) ix.add_load_points(load);
  ix.remember(self);
}

// The registered element equal to `value`: through the index by coordinates, or, for values
// that do not use the kit's own equality, a scan of the list.
py::object registered(Handle index, Handle list, Handle value, py::object key, bool own) {
  // For the kit's own types a missing key means a coordinate that is not a number. Such a value
  // equals nothing, so the answer is null without a scan.
  if (own) return key ? get(index, key) : py::object();
  return scan(list, value);
}

// ---------------------------------------------------------------------------------
// Curves and boundaries

const rt::Own& own_create_curve() {
  static const rt::Own own("_create_curve"_n, "Model2D._create_curve");
  return own;
}
const rt::Own& own_create_curves() {
  static const rt::Own own("_create_curves"_n, "Model2D._create_curves");
  return own;
}

py::object create_curve(Handle self, Handle p1, Handle p2, Handle curves_index) {
  // The curve is built first, since its key comes from its own points, and is dropped if an equal
  // one is registered. A new curve is not registered here; that happens when the boundary or
  // pl-line containing it is added.
  py::object curve = rt::call(rt::global("_Curve"_n), p1, p2);
  // The end points are checked as well as the curve, because a point with its own equality could
  // disagree with a comparison by coordinates.
  const bool own = own_curve(curve) && own_point(rt::getattr(curve, "_p1"_n)) &&
                   own_point(rt::getattr(curve, "_p2"_n));
  py::object existing;
  if (own) {
    if (py::object key = curve_key(curve)) existing = get(curves_index, key);
  } else {
    existing = scan(rt::getattr(self, "_curves"_n), curve);
  }
  return existing ? existing : curve;
}

py::object create_one_curve(Handle self, Handle p1, Handle p2) {
  return create_curve(self, p1, p2, Indexes(self).curves);
}

py::object create_curves(Handle self, Handle points) {
  const py::list pts = as_list(points);
  // No points: an index error, before the limits are compared.
  if (pts.size() == 0)
    rt::raise(PyExc_IndexError,
              "Points cannot be empty: the first and last points must be on the left and right "
              "boundary limits respectively");
  py::object limits = rt::getattr(self, "_limits"_n);
  // Uses the plain == of Python, without the identity shortcut that containers apply, so a limit
  // that is NaN does not match even itself.
  auto same = [](Handle a, Handle b) {
    PyObject* r = PyObject_RichCompare(a.ptr(), b.ptr(), Py_EQ);
    if (!r) rt::throw_current();
    return rt::truth(rt::steal(r));
  };
  // The match is exact, with no tolerance. With limits (0, 50), points at x = 0, 20 and 50 pass
  // and give two curves; a last point at 49.9 is refused.
  if (!same(rt::getattr(pts[0], "x"_n), item(limits, 0)) ||
      !same(rt::getattr(pts[pts.size() - 1], "x"_n), item(limits, 1)))
    model_error("First and last points must be on the left and right boundary limits respectively");
  const bool own = own_create_curve().used_by(self);
  // One fetch serves the whole loop, as create_curve only reads the index. This avoids checking
  // the model's lists again for each curve.
  py::dict index = Indexes(self).curves;
  py::list curves;
  // Writing the test as i + 1 < size pairs each point with its successor and gives no curve for a
  // single point.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    curves.append(
        own ? create_curve(self, pts[i], pts[i + 1], index)
            : rt::call(self, "_create_curve"_n, py::object(pts[i]), py::object(pts[i + 1])));
  return curves;
}

py::object curves_for(Handle self, Handle points) {
  // The direct call is taken only when used_by accepts the model; otherwise the call goes through
  // the attribute, so whatever _create_curves the object has is run.
  return own_create_curves().used_by(self) ? create_curves(self, points)
                                           : rt::call(self, "_create_curves"_n, points);
}

// A curve list of `type` from the curves, the connection failure turned into `message`.
py::object curve_list(const char* type, Handle curves, const char* message) {
  // Only an AssertionError becomes a null result and then the message. Other exceptions reach the
  // caller unchanged.
  const py::object list = rt::catching(
      PyExc_AssertionError, [&] { return rt::call(rt::global(rt::Name(type)), curves); },
      [] { return py::object(); });
  if (list) return list;
  model_error(message);  // the connection failure is dropped, not chained
}

bool any_nan(Handle areas) {
  for (Handle a : areas)
    if (is_nan_value(a)) return true;
  return false;
}

// Registers a new boundary: the list stays sorted by the area above y = 0 (stably, the new
// one after those of equal area).
void register_boundary(Handle self, Indexes& ix, Handle boundary) {
  // This is the model's own list, not a copy, so the insertions below change the model directly.
  py::list boundaries = list_of(self, "_boundaries"_n);
  py::object area = rt::call(boundary, "area_above_horizontal"_n);
  // Comparisons with NaN are false both ways, so one such area, new or already present, would make
  // the binary search meaningless.
  if (!is_nan_value(area) && !any_nan(ix.areas)) {
    // Finds the first position whose area is greater than the new one. For areas 10, 20, 20, 30
    // and a new 20: mid = 2 moves lo to 3, mid = 3 moves hi to 3, and the boundary goes in at 3,
    // after its equals.
    py::ssize_t lo = 0, hi = static_cast<py::ssize_t>(ix.areas.size());
    while (lo < hi) {
      const py::ssize_t mid = (lo + hi) / 2;
      if (compare(area, ix.areas[mid], Py_LT))
        hi = mid;
      else
        lo = mid + 1;
    }
    if (PyList_Insert(boundaries.ptr(), lo, boundary.ptr()) < 0 ||
        PyList_Insert(ix.areas.ptr(), lo, area.ptr()) < 0)
      rt::throw_current();
  } else {
    // Areas that are not numbers: the whole list sorted again, as Python's sort does it.
    boundaries.append(boundary);
    ix.areas.append(area);
    // Sorts positions by area instead of the boundaries themselves, so that one resulting order
    // can be applied to both lists and keep them parallel.
    py::object order =
        rt::call(rt::global("sorted"_n), rt::call(rt::global("range"_n), py::len(boundaries)),
                 rt::kw("key"_n, rt::getattr(ix.areas, "__getitem__"_n)));
    py::list sorted_boundaries, sorted_areas;
    for (Handle i : order) {
      sorted_boundaries.append(boundaries[i]);
      sorted_areas.append(ix.areas[i]);
    }
    // Assigning to the full slice replaces the elements but keeps the list object, so the model
    // attribute and the other references to it stay valid.
    boundaries[py::slice(0, py::len(boundaries), 1)] = sorted_boundaries;
    ix.areas[py::slice(0, py::len(ix.areas), 1)] = sorted_areas;
  }
  if (py::object key = curve_list_key(boundary)) set_default(ix.boundaries, key, boundary);
  ix.add_curves(boundary);
  ix.add_boundary_points(boundary);
  ix.remember(self);
}

py::object create_boundary(Handle self, Handle points) {
  py::object curves = curves_for(self, points);
  py::object boundary =
      curve_list("_Boundary", curves, "Points of the boundary must be ascending in X-direction");
  // Taken after the curves and the boundary are made, since those calls can run Python code that
  // changes the model or causes a rebuild.
  Indexes ix(self);
  const bool own = own_curve_list(boundary);
  py::object key = own ? curve_list_key(boundary) : py::object();
  // When an equal boundary exists, the new one is dropped before any list or look-up has changed.
  if (py::object existing =
          registered(ix.boundaries, rt::getattr(self, "_boundaries"_n), boundary, key, own))
    return existing;
  register_boundary(self, ix, boundary);
  return boundary;
}

// ---------------------------------------------------------------------------------
// Pl-lines and layers

py::object create_pl_line(Handle self, Handle points, Handle is_phreatic) {
  py::object curves = curves_for(self, points);
  py::object pl_line =
      curve_list("_PlLine", curves, "Points of the pl-line must be ascending in X-direction");
  Indexes ix(self);
  py::list pl_lines = list_of(self, "_pl_lines"_n);
  const bool own = own_curve_list(pl_line);
  py::object key = own ? curve_list_key(pl_line) : py::object();
  if (py::object existing = registered(ix.pl_lines, pl_lines, pl_line, key, own)) return existing;
  // Pl-lines stay in order of creation, unlike boundaries, because their position serves as their
  // number in _phreatic_line and in the document.
  pl_lines.append(pl_line);
  if (key) set_default(ix.pl_lines, key, pl_line);
  ix.add_curves(pl_line);
  ix.remember(self);
  // A second phreatic line is refused once it is part of the model, as an ordinary pl-line.
  if (rt::truth(is_phreatic)) {
    py::object current = rt::getattr(self, "_phreatic_line"_n);
    // Zero stands for no phreatic line, which is why the stored number counts from 1: if the line
    // just appended is the third, the length and the number are both 3.
    if (!equal(current, py::int_(0))) model_error("Phreatic line is already set: " + text(current));
    rt::setattr(self, "_phreatic_line"_n, py::int_(py::len(pl_lines)));
  }
  return pl_line;
}

bool is_code(Handle value, long code) {
  // A Python bool is an int, so False passes as 0, whereas the float 0.0 does not.
  // _serialize_layers turns such a bool into a plain number.
  return PyLong_Check(value.ptr()) && equal(value, py::int_(code));
}

// A pl-line of this model (or one equal to it), 0 or 99.
void check_pl_reference(Handle self, Handle value, const char* parameter) {
  bool valid;
  if (is_instance(value, rt::global("_PlLine"_n))) {
    Indexes ix(self);
    const bool own = own_curve_list(value);
    py::object key = own ? curve_list_key(value) : py::object();
    // The scan runs only when the index finds nothing. It still accepts a pl-line that is itself
    // in the list but has no key because a coordinate is not a number.
    valid = static_cast<bool>(
                registered(ix.pl_lines, rt::getattr(self, "_pl_lines"_n), value, key, own)) ||
            static_cast<bool>(scan(rt::getattr(self, "_pl_lines"_n), value));
  } else {
    valid = is_code(value, 0) || is_code(value, 99);
  }
  if (!valid)
    model_error(std::string("'") + parameter +
                "' must be 0 or 99 or of type _PlLine created with 'create_pl_line'");
}

py::object create_layer(Handle self, Handle boundary_top, Handle material, Handle pl_top,
                        Handle pl_bottom) {
  // The material and both pl-line references are checked before the boundary is created, so a
  // failure in them leaves the model as it was.
  const int found = PySequence_Contains(rt::getattr(self, "_materials"_n).ptr(), material.ptr());
  if (found < 0) rt::throw_current();
  if (!found) model_error("Material with name '" + text(material) + "' does not exist");
  check_pl_reference(self, pl_top, "pl_line_top");
  check_pl_reference(self, pl_bottom, "pl_line_bottom");
  py::list layers = list_of(self, "_layers"_n);
  // The first layer has no layer beneath it, so there is nothing to interpolate from at its
  // bottom.
  if (layers.size() == 0 && is_code(pl_bottom, 99))
    model_error("Interpolation value for pl-line (99) cannot be assigned to bottom of geometry.");
  // _create_boundary may return an existing boundary. Comparing the count with this one later
  // tells whether the call added a new one that has to be taken out again.
  const auto before = static_cast<py::ssize_t>(py::len(rt::getattr(self, "_boundaries"_n)));
  py::object top = rt::call(self, "_create_boundary"_n, boundary_top);
  py::list boundaries = list_of(self, "_boundaries"_n);
  // Layers are stacked upwards, each resting on the top of the previous one. The first rests on
  // boundaries[0], the smallest area in the sorted list. This is read after the top is made, so a
  // first top with the smallest area is itself boundaries[0] and is refused below.
  py::object bottom = layers.size() ? rt::getattr(layers[layers.size() - 1], "boundary_top"_n)
                                    : py::object(boundaries[0]);
  if (equal(top, bottom)) {
    // A refused layer leaves no boundary behind.
    if (static_cast<py::ssize_t>(py::len(boundaries)) > before) {
      for (py::ssize_t i = 0; i < static_cast<py::ssize_t>(py::len(boundaries)); ++i)
        if (boundaries[i].ptr() == top.ptr()) {
          if (PySequence_DelItem(boundaries.ptr(), i) < 0) rt::throw_current();
          break;
        }
      // The look-ups still hold the removed boundary's curves and points. Some of these may be
      // shared with other boundaries, so building again is simpler than deciding which entries to
      // delete.
      Indexes::rebuild(self);
    }
    model_error("Boundary top is similar to boundary bottom.");
  }
  py::object layer = rt::call(rt::global("_Layer"_n), top, bottom, material, pl_top, pl_bottom);
  layers.append(layer);
  return layer;
}

// ---------------------------------------------------------------------------------
// Verticals and non-uniform loads

py::object create_vertical(Handle self, double x) {
  py::object limits = rt::getattr(self, "_limits"_n);
  py::object left = item(limits, 0), right = item(limits, 1);
  py::float_ value(x);
  const std::string x_text = rt::repr(value);
  // Must come before the limit checks: NaN is neither smaller nor greater than anything and would
  // pass both. The limits themselves are allowed values.
  if (std::isnan(x)) model_error("Vertical with x-coordinate " + x_text + " is not a number.");
  if (compare(value, left, Py_LT))
    model_error("Vertical with x-coordinate " + x_text +
                " is smaller than left limit of geometry (" +
                rt::repr(py::float_(rt::as_double(left))) + ").");
  if (compare(value, right, Py_GT))
    model_error("Vertical with x-coordinate " + x_text +
                " is greater than right limit of geometry (" +
                rt::repr(py::float_(rt::as_double(right))) + ").");
  Indexes ix(self);
  // Float keys that compare equal find the same entry, so -0.0 returns the vertical already made
  // at 0.0.
  if (py::object existing = get(ix.verticals, value)) return existing;
  py::object vertical = rt::call(rt::global("_Vertical"_n), value);
  py::list verticals = list_of(self, "_verticals"_n);
  // Keeps the verticals ascending in x. For verticals at 0, 10 and 20 and a new 15: mid = 1 moves
  // lo to 2, mid = 2 moves hi to 2, and it goes in before 20.
  py::ssize_t lo = 0, hi = py::len(verticals);
  while (lo < hi) {
    const py::ssize_t mid = (lo + hi) / 2;
    if (compare(value, rt::getattr(verticals[mid], "x"_n), Py_LT))
      hi = mid;
    else
      lo = mid + 1;
  }
  if (PyList_Insert(verticals.ptr(), lo, vertical.ptr()) < 0) rt::throw_current();
  set_default(ix.verticals, value, vertical);
  ix.remember(self);
  return vertical;
}

py::object create_non_uniform_load(rt::Args& a) {
  Handle self = a.self(), name = a[1], points = a[2];
  if (name.is_none()) not_text("name", name);
  const Py_ssize_t n = length(name);
  // A name of exactly 25 characters is accepted; 26 is refused.
  if (n > 25)
    model_error("Name of non-uniform load can be max 25 characters long (is " + std::to_string(n) +
                " for " + text(name) + ").");
  py::object loads = rt::getattr(self, "_non_uniform_loads"_n);
  // On a dictionary this tests the keys, which are the names of the loads.
  const int exists = PySequence_Contains(loads.ptr(), name.ptr());
  if (exists < 0) rt::throw_current();
  if (exists) model_error("Non-uniform load with name '" + text(name) + "' already exists.");
  if (length(points) == 0)
    rt::raise(PyExc_IndexError, "Points of non-uniform load cannot be empty.");
  py::object first = item(points, 0), last = item(points, length(points) - 1);
  Indexes ix(self);
  auto admissible = [&](Handle p) {
    // The coordinates must equal those of a boundary point or of a point of an earlier load. A
    // point with a NaN coordinate has no key and is refused. Only the first and last points go
    // through this test.
    py::object key = xy_key(p);
    return key && (ix.load_points.contains(key) || ix.boundary_points.contains(key));
  };
  if (!admissible(first))
    model_error("First point of non-uniform load " + point_text(first) +
                " is not in points or in points of "
                "non-uniform load.");
  if (!admissible(last))
    model_error("Last point of non-uniform load " + point_text(last) +
                " is not in points or in points of "
                "non-uniform load.");
  py::object load =
      rt::call(rt::global("_NonUniformLoad"_n), name, points, a[3], a[4], a[5], a[6], a[7]);
  if (PyObject_SetItem(loads.ptr(), name.ptr(), load.ptr()) < 0) rt::throw_current();
  // All points of the new load are added, the inner ones included, so a later load may begin or
  // end at any of them.
  ix.add_load_points(load);
  ix.remember(self);
  return load;
}

// ---------------------------------------------------------------------------------
// Validation and document

// Positions of the elements of a list: the first element that is the value or equal to it,
// counted from `from`.
class Positions {
 public:
  Positions(Handle list, py::object (*key_of)(Handle), long from)
      : list_(rt::borrow(list)), from_(from), key_of_(key_of) {
    long i = 0;
    for (Handle element : list_) {
      py::object key = key_of(element);
      // With equal elements the first position stays, as list.index in Python would give.
      if (key) set_default(by_key_, key, py::int_(i));
      // Remembers the key by address, null keys included, so that of() need not compute it again
      // for an element of the list. An element that occurs twice keeps its first entry.
      keys_.emplace(element.ptr(), key);  // the elements are held by the list
      ++i;
    }
  }

  py::object of(Handle value) {
    // An object from outside the list gets its key computed now, so an equal object is found as
    // well as the element itself.
    const auto known = keys_.find(value.ptr());
    py::object key = known != keys_.end() ? known->second : key_of_(value);
    if (key) {
      // from_ shifts the position: index 2 becomes 3 when counting from 1. A value that has a key
      // but no entry goes straight to the ValueError, without a scan.
      if (py::object i = get(by_key_, key)) return py::int_(py::cast<long>(i) + from_);
    } else {
      // A value without a key (a coordinate that is not a number, or not the kit's own type):
      // the first element that is the value or equal to it.
      long i = 0;
      for (Handle element : list_) {
        if (equal(element, value)) return py::int_(i + from_);
        ++i;
      }
    }
    rt::raise(PyExc_ValueError, rt::repr(value) + " is not in list");
  }

 private:
  py::object list_;
  long from_;
  py::object (*key_of_)(Handle);
  py::dict by_key_;
  std::unordered_map<PyObject*, py::object> keys_;
};

py::object curves_property(Handle self) {
  // Built anew at each access, and a curve shared by several boundaries or pl-lines appears once
  // for each of them. Callers that need it repeatedly should hold on to the result.
  py::list out;
  for (rt::Name name : {"_boundaries"_n, "_pl_lines"_n})
    for (Handle cl : list_of(self, name))
      for (Handle c : curves_of(cl)) out.append(c);
  return out;
}

py::object serialize_curve_lists(Handle self, rt::Name lists) {
  // Numbers refer to the first occurrence in _curves. If one boundary has curves A, B and the next
  // A, C, then _curves is A, B, A, C and the second boundary is written as 1, 4.
  Positions curves(rt::getattr(self, "_curves"_n), curve_key, 1);
  py::list out;
  for (Handle cl : list_of(self, lists)) {
    py::list numbers;
    for (Handle c : curves_of(cl)) numbers.append(curves.of(c));
    out.append(numbers);
  }
  return out;
}

py::object min_max_drains(Handle self, bool top) {
  py::list layers = list_of(self, "_layers"_n);
  if (layers.size() == 0) model_error("Create at least 1 layer");
  py::object layer = layers[top ? layers.size() - 1 : 0];
  py::object boundary = rt::getattr(layer, top ? "boundary_top"_n : "boundary_bottom"_n);
  // Both limits take the greatest y of a boundary: the bottom of the first layer for the minimum,
  // the top of the last layer for the maximum.
  py::object highest;
  for (Handle p : rt::getattr(boundary, "points"_n)) {
    py::object y = rt::getattr(p, "y"_n);
    if (!highest || compare(y, highest, Py_GT)) highest = y;
  }
  return highest;
}

void builder_bodies(rt::Module& m) {
  m.body("Model2D.__init__", [](rt::Args& a) {
    Handle self = a.self();
    static const char* const settings[] = {"natural_strain",
                                           "limits",
                                           "water_unit_weight",
                                           "verticals_discretization",
                                           "verticals_z_coordinate",
                                           "maintain_profile",
                                           "profile_time",
                                           "profile_unit_weight_above_phreatic_level",
                                           "profile_unit_weight_below_phreatic_level",
                                           "end_of_settlement_calculation",
                                           "stress_distribution_loads",
                                           "vertical_drain"};
    py::dict kwargs;
    // The twelve settings follow the argument order, from a[5] to a[16]. a[3], the points of the
    // first boundary, does not go to the base and is used further down.
    for (int i = 0; i < 12; ++i) kwargs[settings[i]] = a[5 + i];
    rt::call_star(rt::getattr(super_2d(self), "__init__"_n), py::make_tuple(a[1], a[2], a[4]),
                  kwargs);
    rt::setattr(self, "_points"_n, py::list());
    rt::setattr(self, "_pl_lines"_n, py::list());
    rt::setattr(self, "_phreatic_line"_n, py::int_(0));
    rt::setattr(self, "_boundaries"_n, py::list());
    rt::setattr(self, "_layers"_n, py::list());
    // Reads _verticals and _non_uniform_loads as well as the lists set above. This body does not
    // set those two, so the base __init__ has to run first.
    Indexes::rebuild(self);
    py::list points;
    for (Handle pair : a[3]) {
      py::object values = as_list(pair);
      // Checked by hand to give the errors that unpacking a pair in Python would give.
      if (py::len(values) != 2)
        rt::raise(PyExc_ValueError, py::len(values) < 2
                                        ? "not enough values to unpack (expected 2, got " +
                                              std::to_string(py::len(values)) + ")"
                                        : "too many values to unpack (expected 2)");
      points.append(rt::call(self, "create_point"_n, item(values, 0), item(values, 1)));
    }
    // Needs the limits and the look-ups to be in place. The boundary made here lets the first call
    // of create_layer find a bottom.
    rt::call(self, "_create_boundary"_n, points);
  });

  m.body("Model2D._curves", curves_property);

  m.body("Model2D.create_point", [](Handle self, double x, double y) {
    py::object point = rt::call(rt::global("_Point"_n), x, y);
    // Equal points are not merged: each call adds one. When curves are written out, the first
    // equal point supplies the number.
    list_of(self, "_points"_n).append(point);
    return point;
  });

  m.body("Model2D.create_pl_line", create_pl_line);
  m.body("Model2D.create_layer", create_layer);
  m.body("Model2D.create_vertical", create_vertical);
  m.body("Model2D.create_non_uniform_load", create_non_uniform_load);
  m.body("Model2D._create_curves", create_curves);
  m.body("Model2D._create_curve", create_one_curve);
  m.body("Model2D._create_boundary", create_boundary);
}

void document_bodies(rt::Module& m) {
  m.body("Model2D._validate", [](Handle self) {
    rt::call(super_2d(self), "_validate"_n);
    py::list layers = list_of(self, "_layers"_n);
    // Comes before the access to the last layer, which an empty list does not have.
    if (layers.size() == 0) model_error("Model should have at least 1 layer.");
    py::object top = rt::getattr(layers[layers.size() - 1], "pl_line_top"_n);
    // Nothing lies above the top layer to interpolate from, the counterpart of the check on the
    // first layer's bottom in create_layer.
    if (is_code(top, 99))
      model_error("pl_line_top for top layer cannot have interpolation value (99): " + text(top));
    if (equal(rt::getattr(self, "_phreatic_line"_n), py::int_(0)))
      model_error("No phreatic line is set for the model.");
  });

  m.body("Model2D._serialize", [](Handle self) {
    py::dict document(rt::call(super_2d(self), "_serialize"_n));
    document["model_type"] = 1;
    // Each part is called through the model, so a subclass can replace one of them. The parts
    // refer to each other by position, so their lists must not be reordered in between.
    document["points"] = rt::call(self, "_serialize_points"_n);
    document["curves"] = rt::call(self, "_serialize_curves"_n);
    document["boundaries"] = rt::call(self, "_serialize_boundaries"_n);
    document["pl_lines"] = rt::call(self, "_serialize_pl_lines"_n);
    document["layers"] = rt::call(self, "_serialize_layers"_n);
    document["phreatic_line"] = rt::getattr(self, "_phreatic_line"_n);
    return document;
  });

  m.body("Model2D._serialize_points", [](Handle self) {
    py::list out;
    for (Handle p : list_of(self, "_points"_n)) {
      py::list xyz;
      xyz.append(point_x(p));
      xyz.append(point_y(p));
      // The model is flat, so a constant 0 fills the third coordinate.
      xyz.append(0);
      out.append(xyz);
    }
    return out;
  });

  m.body("Model2D._serialize_curves", [](Handle self) {
    // Points are numbered from 1. A curve whose end point is neither in _points nor equal to a
    // point there raises ValueError.
    Positions points(rt::getattr(self, "_points"_n), point_key, 1);
    py::list out;
    for (Handle c : rt::getattr(self, "_curves"_n)) {
      const bool own = own_curve(c);
      py::list pair;
      pair.append(points.of(rt::getattr(c, own ? "_p1"_n : "p1"_n)));
      pair.append(points.of(rt::getattr(c, own ? "_p2"_n : "p2"_n)));
      out.append(pair);
    }
    return out;
  });

  m.body("Model2D._serialize_boundaries",
         [](Handle self) { return serialize_curve_lists(self, "_boundaries"_n); });
  m.body("Model2D._serialize_pl_lines",
         [](Handle self) { return serialize_curve_lists(self, "_pl_lines"_n); });

  m.body("Model2D._serialize_layers", [](Handle self) {
    // Boundaries count from 0 but pl-lines from 1, because 0 in a pl-line field is already one of
    // the codes accepted by check_pl_reference.
    Positions boundaries(rt::getattr(self, "_boundaries"_n), curve_list_key, 0);
    Positions pl_lines(rt::getattr(self, "_pl_lines"_n), curve_list_key, 1);
    py::object pl_line_type = rt::global("_PlLine"_n);
    auto reference = [&](Handle value) -> py::object {
      if (is_instance(value, pl_line_type)) return pl_lines.of(value);
      // True and False become 1 and 0, so the document holds a plain integer. Other codes are
      // passed on as they are.
      if (PyBool_Check(value.ptr())) return py::int_(value.ptr() == Py_True ? 1 : 0);
      return rt::borrow(value);
    };
    py::list out;
    for (Handle layer : list_of(self, "_layers"_n)) {
      py::dict d;
      d["material"] = rt::getattr(layer, "material"_n);
      d["boundary_top"] = boundaries.of(rt::getattr(layer, "boundary_top"_n));
      d["boundary_bottom"] = boundaries.of(rt::getattr(layer, "boundary_bottom"_n));
      d["pl_top"] = reference(rt::getattr(layer, "pl_line_top"_n));
      d["pl_bottom"] = reference(rt::getattr(layer, "pl_line_bottom"_n));
      out.append(d);
    }
    return out;
  });

  m.body("Model2D._min_vertical_drains", [](Handle self) { return min_max_drains(self, false); });
  m.body("Model2D._max_vertical_drains", [](Handle self) { return min_max_drains(self, true); });
}

}  // namespace

void model_2d_bodies(rt::Module& m) {
  builder_bodies(m);
  document_bodies(m);
}

}  // namespace lumora::kestrum
