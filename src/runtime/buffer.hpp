// The bytes of a bytes-like object (bytes, bytearray, memoryview, ...), held for a scope.
#pragma once

#include "runtime/rt.hpp"

#include <cstddef>

namespace lumora::rt {

// A contiguous view of the object's bytes, released when the scope ends; an object without
// the buffer interface fails with the interpreter's TypeError.
class BufferView {
 public:
  explicit BufferView(py::handle data) {
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) < 0) throw_current();
  }
  ~BufferView() { PyBuffer_Release(&view_); }
  BufferView(const BufferView&) = delete;
  BufferView& operator=(const BufferView&) = delete;
  const char* data() const { return static_cast<const char*>(view_.buf); }
  std::size_t size() const { return static_cast<std::size_t>(view_.len); }

 private:
  Py_buffer view_;
};

}  // namespace lumora::rt
