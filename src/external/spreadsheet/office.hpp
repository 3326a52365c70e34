// Helpers shared by the office document modules (spreadsheet, excel, word).
#pragma once

#include "runtime/rt.hpp"

#include <exception>
#include <string>

namespace lumora::office {

namespace rt = lumora::rt;
namespace py = pybind11;

// The argument type error of a parameter declared as `expected` (e.g. "bytes").
[[noreturn]] inline void argument_type_error(const char* name, const char* expected,
                                             py::handle value) {
  rt::raise(PyExc_TypeError, std::string("Argument '") + name + "' has incorrect type (expected " +
                                 expected + ", got " + rt::type_name(value) + ")");
}

// Exactly bytes or None.
inline void check_bytes(const char* name, py::handle value) {
  if (!value.is_none() && !PyBytes_CheckExact(value.ptr()))
    argument_type_error(name, "bytes", value);
}

// `container[key]` with Python's own errors.
inline py::object item(py::handle container, py::handle key) {
  return rt::steal(PyObject_GetItem(container.ptr(), key.ptr()));
}
inline py::object item(py::handle container, const char* key) {
  return item(container, py::str(key));
}

inline bool equal(py::handle a, py::handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r == 1;
}

// The text a map key becomes in JSON (None "null", True "true", 1 "1", ...), so that keys
// that would meet as one JSON key are seen as equal; a key JSON cannot write stays as it is.
inline py::object json_key(py::handle key) {
  if (PyUnicode_CheckExact(key.ptr())) return rt::borrow(key);
  const py::module_ json = py::module_::import("json");
  py::dict one;
  one[key] = py::none();
  return rt::catching(
      PyExc_TypeError,
      [&] {
        const py::dict loaded = rt::call(json, "loads"_n, rt::call(json, "dumps"_n, one));
        for (auto entry : loaded) return rt::borrow(entry.first);
        return rt::borrow(key);
      },
      [&] { return rt::borrow(key); });
}

// Puts a stream at its start for the lifetime of the object and back where the caller left
// it afterwards, also when the work in between fails (a failing seek then yields to the
// first error).
class FromStart {
 public:
  explicit FromStart(py::handle stream)
      : stream_(rt::borrow(stream)),
        position_(rt::call(stream, "tell"_n)),
        uncaught_(std::uncaught_exceptions()) {
    rt::call(stream_, "seek"_n, 0);
  }
  ~FromStart() noexcept(false) {
    if (!stream_) return;
    if (std::uncaught_exceptions() > uncaught_) {
      // The first error is the one the caller sees.
      rt::catching(PyExc_BaseException, [&] { rt::call(stream_, "seek"_n, position_); }, [] {});
      return;
    }
    restore();
  }
  // Seeks back now (errors propagate).
  void restore() {
    if (!stream_) return;
    py::object stream = std::move(stream_);
    stream_ = py::object();
    rt::call(stream, "seek"_n, position_);
  }
  FromStart(const FromStart&) = delete;
  FromStart& operator=(const FromStart&) = delete;

 private:
  py::object stream_;
  py::object position_;
  int uncaught_;
};

}  // namespace lumora::office
