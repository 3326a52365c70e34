// The base64 encoder of job documents, shared by the job protocol and the worker analyses:
// pybase64's SIMD encoder where it is installed (an optional dependency), else binascii's.
// Both give the same bytes: the standard alphabet with "=" padding and no line end.
#pragma once

#include "runtime/rt.hpp"

namespace lumora::fenwix {

namespace py = pybind11;

// The encoding function, found once for the process: `pybase64.b64encode`, or a function of
// binascii that encodes without a line end. Called with bytes or any buffer, it returns bytes.
inline py::handle base64_encode_function() {
  static PyObject* const fn = [] {
    PyObject* simd = PyImport_ImportModule("pybase64");
    if (simd) {
      py::object encode = rt::getattr(rt::steal(simd), "b64encode"_n);
      return encode.release().ptr();
    }
    if (!PyErr_ExceptionMatches(PyExc_ImportError)) rt::throw_current();
    PyErr_Clear();
    const py::object b2a = rt::getattr(py::module_::import("binascii"), "b2a_base64"_n);
    return rt::call(rt::getattr(py::module_::import("functools"), "partial"_n), b2a,
                    rt::kw("newline"_n, false))
        .release()
        .ptr();
  }();
  return fn;
}

// The base64 text of `data` (bytes or a buffer) as bytes.
inline py::object base64_encode(py::handle data) {
  return rt::call(base64_encode_function(), data);
}

}  // namespace lumora::fenwix
