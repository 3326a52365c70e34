// Internals shared by the class groups of lumora.views. The module's Python interface is
// views.pyi; each class group's bodies live in the file named after it.
#pragma once

#include "runtime/fields.hpp"
#include "runtime/ready_dict.hpp"
#include "runtime/rt.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace lumora::views {

namespace rt = lumora::rt;
namespace py = pybind11;
using rt::Handle;

// ---------------------------------------------------------------------------------
// The bodies of each class group, registered by module.cpp.

void data_bodies(rt::Module& m);   // data.cpp: DataItem, DataGroup
void map_bodies(rt::Module& m);    // map.cpp: MapEntityLink, the map features, MapLegend, MapLabel
void label_bodies(rt::Module& m);  // label.cpp: Label
void subresult_bodies(
    rt::Module& m);                  // subresults.cpp: _SubResult, _ViewResult and the sub-results
void result_bodies(rt::Module& m);   // results.cpp: the view results
void summary_bodies(rt::Module& m);  // summary.cpp: SummaryItem, Summary
void decorator_bodies(rt::Module& m);  // decorators.cpp: View, the decorators, InteractionEvent

// image_types.cpp: the module bound as `imghdr`, the recognition of an image's type.
py::object image_types_module();

// ---------------------------------------------------------------------------------
// Module state: the declared classes that the bodies create or recognise, taken once the
// declarations have run.

struct State {
  // The members of DataStatus with their values, INFO first.
  std::vector<std::pair<PyObject*, PyObject*>> statuses;
  PyObject* data_group = nullptr;
  PyTypeObject* map_feature = nullptr;
  PyTypeObject* map_point = nullptr;
  PyObject* map_legend = nullptr;
  // The sub-result classes the results build.
  PyObject* data_sub = nullptr;
  PyObject* geometry_sub = nullptr;
  PyObject* image_sub = nullptr;
  PyObject* geojson_sub = nullptr;
  PyObject* web_sub = nullptr;
  PyObject* plotly_sub = nullptr;
  PyObject* pdf_sub = nullptr;
  PyTypeObject* map_result = nullptr;
};
State& state();
void take_state();

// ---------------------------------------------------------------------------------
// Values

inline py::object none() {
  return rt::borrow(Py_None);
}
inline bool is_none(Handle v) {
  return v.ptr() == Py_None;
}

// A new dict, and its assignments.
py::object new_dict();
void put(Handle dict, rt::Name key, Handle value);
py::object new_list();
void append(Handle list, Handle value);
// [a, b] of two borrowed values.
py::object pair(Handle a, Handle b);
// A new list holding `items` (taken over), in their order.
py::object list_of(std::vector<py::object>&& items);

// A dict of fixed text keys, made again and again with other values (a copy of a ready dict).
class ReadyMap {
 public:
  explicit ReadyMap(const std::vector<std::pair<rt::Name, PyObject*>>& entries);
  // The dict with values[i] for the i-th key, or its ready value where values[i] is null.
  py::object make(PyObject* const* values) const { return ready_.fill(values); }

 private:
  rt::ReadyDict ready_;
};

// `color.hex` of the colours of one call, each colour object asked once.
class HexMemo {
 public:
  py::object hex(Handle color);

 private:
  std::vector<std::pair<py::object, py::object>> seen_;
};
py::object hex_of(Handle color, HexMemo* memo = nullptr);

// warnings.warn(message), category UserWarning.
void warn_user(const std::string& message);

// The standard abstract-member error: NotImplementedError, with `message` when given.
[[noreturn]] void not_implemented(const char* message = nullptr);

// Unpacks an iterable into exactly `n` values, with Python's messages.
std::vector<py::object> unpack(Handle iterable, Py_ssize_t n);

// `with cm as value: return body(value)`: the context manager's __exit__ runs when the body
// ends, with the error when it fails (the error is then raised again; a C++ error as the Python
// error it becomes).
template <class F>
py::object with_scope(Handle cm, F body) {
  py::object exit = rt::getattr(cm, "__exit__"_n);
  py::object value = rt::call(cm, "__enter__"_n);
  py::object result;
  try {
    result = body(value);
  } catch (...) {
    rt::set_python_error();
    py::error_already_set e;
    rt::call(exit, e.type(), e.value(), e.trace() ? rt::borrow(e.trace()) : none());
    throw e;
  }
  rt::call(exit, none(), none(), none());
  return result;
}

// The function declared as `qualname` (a base class's constructor, for instance), looked up
// once.
template <rt::FixedString Q>
Handle declared() {
  static PyObject* const function = rt::declared(Q.text).release().ptr();  // kept, as the module
  return function;
}

// The value with every float that is not finite (NaN, Infinity) in its maps, lists and tuples
// replaced by None, so that it is valid JSON. Containers that hold none are returned as they
// are; those that do are copied, never changed.
py::object finite_json(Handle value);

// ---------------------------------------------------------------------------------
// Shared serialisation, used by the content items and the results

// A data group's serialised form, through its own `_serialize` when a subclass replaced it.
py::object serialize_group(Handle group);

// A map feature's GeoJSON Feature (its `_geojson`).
py::object feature_geojson(Handle feature, HexMemo* memo = nullptr);
// The identifier of a feature for an interaction group, or null when it is not set.
py::object feature_identifier(Handle feature);

}  // namespace lumora::views
