#include "external/fenwix/fenwix.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lumora::fenwix {

PyReader::PyReader(py::handle stream)
    : read_(stream.attr("read")), seek_(stream.attr("seek")), tell_(stream.attr("tell")) {
  if (py::hasattr(stream, "readinto")) readinto_ = stream.attr("readinto");
}

std::size_t PyReader::read(char* dst, std::size_t n) {
  if (readinto_) {
    // Straight into the kernel's buffer.
    py::object got = readinto_(py::memoryview::from_memory(dst, static_cast<py::ssize_t>(n)));
    return got.is_none() ? 0 : got.cast<std::size_t>();
  }
  py::object chunk = read_(n);
  char* data = nullptr;
  Py_ssize_t len = 0;
  if (PyBytes_AsStringAndSize(chunk.ptr(), &data, &len) < 0) rt::throw_current();
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(len), n);
  std::memcpy(dst, data, count);
  return count;
}

void PyReader::seek(std::uint64_t pos) { seek_(pos); }

std::uint64_t PyReader::tell() { return tell_().cast<std::uint64_t>(); }

std::uint64_t PyReader::size() {
  const std::uint64_t here = tell();
  seek_(0, 2);
  const std::uint64_t end = tell();
  seek(here);
  return end;
}

void PyWriter::write(const char* data, std::size_t n) {
  if (n == 0) return;
  write_(py::memoryview::from_memory(data, static_cast<py::ssize_t>(n)));
}

std::uint64_t size_limit(rt::Args& a) {
  py::object limit = a.global("_RESULT_SIZE_LIMIT");
  if (limit.is_none()) return std::numeric_limits<std::uint64_t>::max();
  return limit.cast<std::uint64_t>();
}

std::string text(py::handle value) { return py::str(value).cast<std::string>(); }


void log_error(rt::Args& a, const std::string& message) {
  a.global("logger").attr("error")(message);
}

bool is_utf8(const std::string& encoding) {
  py::object info = py::module_::import("codecs").attr("lookup")(encoding);
  return info.attr("name").cast<std::string>() == "utf-8";
}

}  // namespace lumora::fenwix
