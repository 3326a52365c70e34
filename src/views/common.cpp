// Shared helpers of the views bodies: module state, dict and list building, context managers,
// JSON-safe values.
#include "views/views.hpp"

namespace lumora::views {

// The one State of the process, made on the first call. It starts without the module's objects;
// take_state fills them in.
State& state() {
  static State s;
  return s;
}

// Each reference is released into a raw pointer and not given back, so what State points to stays
// alive. Meant to run once: a second run would append the four statuses again.
void take_state() {
  // Kept for the life of the process, like the module.
  const py::object module = rt::this_module();
  const auto keep = [&](const char* name) {
    return rt::getattr(module, rt::Name(name)).release().ptr();
  };
  const auto type = [&](const char* name) { return reinterpret_cast<PyTypeObject*>(keep(name)); };
  State& s = state();
  const py::object status = rt::getattr(module, "DataStatus"_n);
  // The order matters: the row template in data.cpp takes entry 0 as the "info" status.
  for (const char* member : {"INFO", "SUCCESS", "WARNING", "ERROR"}) {
    py::object m = rt::getattr(status, rt::Name(member));
    py::object value = rt::getattr(m, "value"_n);
    s.statuses.emplace_back(m.release().ptr(), value.release().ptr());
  }
  s.data_group = keep("DataGroup");
  s.map_feature = type("MapFeature");
  s.map_point = type("MapPoint");
  s.map_legend = keep("MapLegend");
  s.data_sub = keep("_DataSubResult");
  s.geometry_sub = keep("_GeometrySubResult");
  s.image_sub = keep("_ImageSubResult");
  s.geojson_sub = keep("_GeoJSONSubResult");
  s.web_sub = keep("_WebSubResult");
  s.plotly_sub = keep("_PlotlySubResult");
  s.pdf_sub = keep("_PDFSubResult");
  s.map_result = type("MapResult");
}

py::object new_dict() {
  return rt::steal(PyDict_New());
}

void put(Handle dict, rt::Name key, Handle value) {
  if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
}

py::object new_list() {
  return rt::steal(PyList_New(0));
}

void append(Handle list, Handle value) {
  if (PyList_Append(list.ptr(), value.ptr()) < 0) rt::throw_current();
}

// PyList_SET_ITEM takes over a reference, so each argument is borrowed into a new one first and
// the caller keeps its own.
py::object pair(Handle a, Handle b) {
  py::object list = rt::steal(PyList_New(2));
  PyList_SET_ITEM(list.ptr(), 0, rt::borrow(a).release().ptr());
  PyList_SET_ITEM(list.ptr(), 1, rt::borrow(b).release().ptr());
  return list;
}

// Moves each reference into the list without touching its count, which leaves the vector's objects
// null.
py::object list_of(std::vector<py::object>&& items) {
  py::object list = rt::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
  for (size_t i = 0; i < items.size(); ++i)
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), items[i].release().ptr());
  return list;
}

namespace {

// Walks the entries in the same order as ready_values, so that name i and value i belong together
// in the ReadyMap.
std::vector<PyObject*> ready_names(const std::vector<std::pair<rt::Name, PyObject*>>& entries) {
  std::vector<PyObject*> names;
  for (const auto& entry : entries) names.push_back(entry.first.ptr());
  return names;
}

std::vector<PyObject*> ready_values(const std::vector<std::pair<rt::Name, PyObject*>>& entries) {
  std::vector<PyObject*> values;
  for (const auto& entry : entries) values.push_back(entry.second);
  return values;
}

}  // namespace

ReadyMap::ReadyMap(const std::vector<std::pair<rt::Name, PyObject*>>& entries)
    : ready_(ready_names(entries), ready_values(entries), "_ViewRow") {}

// Colours are matched by identity, not equality, so a lookup runs no Python comparison; an equal
// but distinct colour object is asked for its own hex.
py::object HexMemo::hex(Handle color) {
  for (const auto& [seen, hex] : seen_)
    if (seen.ptr() == color.ptr()) return hex;
  py::object hex = rt::getattr(color, "hex"_n);
  // A call rarely uses more than a handful of colours; beyond that each is simply asked.
  if (seen_.size() < 16) seen_.emplace_back(rt::borrow(color), hex);
  return hex;
}

py::object hex_of(Handle color, HexMemo* memo) {
  return memo ? memo->hex(color) : rt::getattr(color, "hex"_n);
}

void warn_user(const std::string& message) {
  rt::warn(PyExc_UserWarning, message);
}

// With a null message the exception is raised without arguments, so its text is empty.
void not_implemented(const char* message) {
  if (message) rt::raise(PyExc_NotImplementedError, message);
  PyErr_SetNone(PyExc_NotImplementedError);
  rt::throw_current();
}

namespace {

// The value itself, or its copy without non-finite floats.
py::object finite(Handle v);

bool is_bad_float(Handle v) {
  return PyFloat_Check(v.ptr()) && !std::isfinite(PyFloat_AS_DOUBLE(v.ptr()));
}

// A list or tuple: a copy is made from the first item that changes.
py::object finite_items(Handle seq) {
  const bool tuple = PyTuple_Check(seq.ptr());
  // A snapshot, so that nothing the walk calls can change the items under it.
  py::object items = tuple ? rt::borrow(seq.ptr()) : rt::steal(PySequence_Tuple(seq.ptr()));
  const Py_ssize_t n = PyTuple_GET_SIZE(items.ptr());
  py::object copy;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* item = PyTuple_GET_ITEM(items.ptr(), i);
    py::object clean = finite(item);
    // Identity tells whether anything changed: finite returns the very object it was given when
    // nothing below it had to be replaced.
    if (clean.ptr() == item) continue;
    // For [1.0, nan, 2.0] the copy is made at i = 1 with all three items, then slot 1 becomes
    // None; items before the first change need no second visit.
    if (!copy) copy = rt::steal(PySequence_List(items.ptr()));
    // PyList_SetItem takes over the reference even when it fails, hence the release.
    if (PyList_SetItem(copy.ptr(), i, clean.release().ptr()) < 0) rt::throw_current();
  }
  // An unchanged sequence comes back as itself, subclass included; a changed one becomes a plain
  // list or tuple.
  if (!copy) return rt::borrow(seq.ptr());
  return tuple ? rt::steal(PyList_AsTuple(copy.ptr())) : copy;
}

// A map: a plain dict copy is made from the first value that changes, keys in the map's order.
py::object finite_map(Handle map) {
  py::object copy;
  // Unchanged entries wait here until a value changes. For {"a": 1, "b": nan, "c": 2}, "a" waits,
  // "b" makes the copy, which receives "a" and then "b" as None, and "c" is written straight in.
  // Keys are not examined.
  std::vector<std::pair<py::object, py::object>> earlier;
  const auto step = [&](Handle key, Handle value) {
    py::object clean = finite(value);
    if (!copy && clean.ptr() == value.ptr()) {
      earlier.emplace_back(rt::borrow(key.ptr()), rt::borrow(value.ptr()));
      return;
    }
    if (!copy) {
      copy = new_dict();
      for (const auto& [k, v] : earlier)
        if (PyDict_SetItem(copy.ptr(), k.ptr(), v.ptr()) < 0) rt::throw_current();
    }
    if (PyDict_SetItem(copy.ptr(), key.ptr(), clean.ptr()) < 0) rt::throw_current();
  };
  if (PyDict_CheckExact(map.ptr())) {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(map.ptr(), &pos, &key, &value)) {
      // PyDict_Next only lends its pointers, so both are held while the step runs.
      py::object k = rt::borrow(key), v = rt::borrow(value);
      step(k, v);
    }
  } else {
    // Entries in the map's own order (an OrderedDict may differ from its storage order).
    for (const py::object& kv : rt::iterate(rt::call(map, "items"_n))) {
      std::vector<py::object> entry = unpack(kv, 2);
      step(entry[0], entry[1]);
    }
  }
  return copy ? copy : rt::borrow(map.ptr());
}

py::object finite(Handle v) {
  if (is_bad_float(v)) return none();
  const bool map = PyDict_Check(v.ptr());
  if (!map && !PyList_Check(v.ptr()) && !PyTuple_Check(v.ptr())) return rt::borrow(v.ptr());
  if (map && PyDict_GET_SIZE(v.ptr()) == 0) return rt::borrow(v.ptr());
  // Entered only for containers that are walked, so a list that holds itself ends in an error
  // rather than endless descent.
  const rt::Recursion level(" while checking a view result for values that JSON cannot hold");
  return map ? finite_map(v) : finite_items(v);
}

}  // namespace

// The result may be the caller's own object, not a copy, when it holds no NaN or infinity.
py::object finite_json(Handle value) {
  return finite(value);
}

std::vector<py::object> unpack(Handle iterable, Py_ssize_t n) {
  std::vector<py::object> out;
  out.reserve(static_cast<size_t>(n));
  for (py::object& v : rt::iterate(iterable)) {
    // Checked before storing, so at most n + 1 items are drawn: with n = 2 a third item raises at
    // once, even from an endless iterator, while a single item raises after the loop with "got 1".
    if (static_cast<Py_ssize_t>(out.size()) == n)
      rt::raise(PyExc_ValueError, "too many values to unpack (expected " + std::to_string(n) + ")");
    out.push_back(std::move(v));
  }
  if (static_cast<Py_ssize_t>(out.size()) < n)
    rt::raise(PyExc_ValueError, "not enough values to unpack (expected " + std::to_string(n) +
                                    ", got " + std::to_string(out.size()) + ")");
  return out;
}

}  // namespace lumora::views
