// Shared pieces of the lumora.external.morvane module: the declaration groups and the small
// helpers their bodies use.
#pragma once

#include "runtime/rt.hpp"

#include <string>

namespace lumora::morvane {

namespace rt = lumora::rt;
namespace py = pybind11;
using rt::Handle;

void analysis_bodies(rt::Module& m);
void option_bodies(rt::Module& m);
void soil_bodies(rt::Module& m);
void shape_bodies(rt::Module& m);
void pile_bodies(rt::Module& m);
void model_bodies(rt::Module& m);
void parser_bodies(rt::Module& m);

// Raises the kit's ModelError (looked up at call time) with `message`.
[[noreturn]] void model_error(const std::string& message);
// Raises the kit's ParsingError with `message`.
[[noreturn]] void parsing_error(const std::string& message);

// Stores every bound slot from `first` on as the attribute "_<parameter name>".
void store_slots(rt::Args& a, int first = 1);
// The attribute "_<parameter name>" of slot i's parameter.
py::object slot_attr(rt::Args& a, int i);

// A new dict; `set(d, "key", value)` keeps insertion order.
inline void set(py::dict& d, const char* key, py::handle value) {
  if (PyDict_SetItemString(d.ptr(), key, value.ptr()) < 0) rt::throw_current();
}
// `value`, or `fallback` when it is None.
inline py::object or_default(py::handle value, py::handle fallback) {
  return rt::borrow(value.is_none() ? fallback : value);
}
// The attribute "_<key>" of `self`.
py::object field(Handle self, const char* key);
// The `value` attribute of an enumeration member.
py::object value_of(py::handle member);
// A text parameter checked in the body, after the parameters converted on entry: str or None,
// else the entry check's TypeError naming `name`.
void require_text(py::handle value, const char* name);
// Python's len() of an object (its TypeError when it has none).
Py_ssize_t length(py::handle obj);
// The text form of a value as the messages write it (Python's str()).
inline std::string text(py::handle value) {
  return rt::str(value);
}

// JSON text of `value` exactly as json.dumps(value) writes it with its default settings.
std::string json_text(py::handle value);

// Attribute and enumeration-member reads and writes by C name, as the model classes use them.
inline py::object get(Handle self, const char* name) {
  return rt::getattr(self, rt::Name(name));
}
inline void set_attr(Handle self, const char* name, py::handle value) {
  rt::setattr(self, rt::Name(name), value);
}
inline py::object member(rt::Name enumeration, const char* name) {
  return rt::getattr(rt::global(enumeration), rt::Name(name));
}

}  // namespace lumora::morvane
