// Python streams as kernel readers and writers, and the helpers the body groups share.
#include "external/fenwix/fenwix.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lumora::fenwix {

PyReader::PyReader(Handle stream)
    : readinto_(rt::getattr_or_null(stream, "readinto"_n)),
      read_(rt::getattr(stream, "read"_n)),
      seek_(rt::getattr(stream, "seek"_n)),
      tell_(rt::getattr(stream, "tell"_n)) {}

std::size_t PyReader::read(char* dst, std::size_t n) {
  if (readinto_) {
    // Straight into the kernel's buffer.
    py::object got =
        rt::call(readinto_, py::memoryview::from_memory(dst, static_cast<py::ssize_t>(n)));
    return got.is_none() ? 0 : got.cast<std::size_t>();
  }
  py::object chunk = rt::call(read_, n);
  char* data = nullptr;
  Py_ssize_t len = 0;
  if (PyBytes_AsStringAndSize(chunk.ptr(), &data, &len) < 0) rt::throw_current();
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(len), n);
  std::memcpy(dst, data, count);
  return count;
}

void PyReader::seek(std::int64_t pos) {
  rt::call(seek_, pos);
}

std::uint64_t PyReader::tell() {
  return rt::call(tell_).cast<std::uint64_t>();
}

std::uint64_t PyReader::size() {
  const std::uint64_t here = tell();
  rt::call(seek_, 0, 2);
  const std::uint64_t end = tell();
  seek(static_cast<std::int64_t>(here));
  return end;
}

void PyWriter::write(const char* data, std::size_t n) {
  if (n == 0) return;
  rt::call(write_, py::memoryview::from_memory(data, static_cast<py::ssize_t>(n)));
}

void PyWriter::rewind() {
  rt::call(stream_, "seek"_n, 0);
  rt::call(stream_, "truncate"_n);
}

namespace {

constexpr std::size_t kDecodeChunk = 65536;

py::object codecs() {
  static PyObject* module = py::module_::import("codecs").release().ptr();
  return rt::borrow(module);
}

}  // namespace

TranscodingReader::TranscodingReader(Handle stream, const std::string& encoding)
    : stream_(rt::borrow(stream)),
      read_(rt::getattr(stream, "read"_n)),
      make_decoder_(rt::call(codecs(), "getincrementaldecoder"_n, encoding)),
      decode_(rt::getattr(rt::call(make_decoder_), "decode"_n)) {}

bool TranscodingReader::decode_more() {
  while (!ended_) {
    py::bytes data = rt::call(read_, kDecodeChunk);
    ended_ = PyBytes_GET_SIZE(data.ptr()) == 0;
    py::object text = rt::call(decode_, data, ended_);
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (utf8 == nullptr) rt::throw_current();
    start_ += text_.size();
    text_.assign(utf8, static_cast<std::size_t>(size));
    pos_ = 0;
    if (!text_.empty()) return true;
  }
  return false;
}

std::size_t TranscodingReader::read(char* dst, std::size_t n) {
  if (pos_ == text_.size() && !decode_more()) return 0;
  const std::size_t count = std::min(n, text_.size() - pos_);
  std::memcpy(dst, text_.data() + pos_, count);
  pos_ += count;
  return count;
}

void TranscodingReader::restart() {
  rt::call(stream_, "seek"_n, 0);
  decode_ = rt::getattr(rt::call(make_decoder_), "decode"_n);
  text_.clear();
  pos_ = 0;
  start_ = 0;
  ended_ = false;
}

void TranscodingReader::seek(std::int64_t pos) {
  if (pos < 0) rt::raise(PyExc_ValueError, "negative seek value " + std::to_string(pos));
  const auto target = static_cast<std::uint64_t>(pos);
  if (target < start_) restart();
  while (target > start_ + text_.size() && decode_more()) {
  }
  pos_ = static_cast<std::size_t>(std::min<std::uint64_t>(target - start_, text_.size()));
}

namespace {
std::string g_result_content_not_present;
}

void keep_texts() {
  g_result_content_not_present = rt::str(rt::global("RESULT_CONTENT_NOT_PRESENT"_n));
}

const std::string& result_content_not_present() {
  return g_result_content_not_present;
}

std::uint64_t size_limit() {
  py::object limit = rt::global("_RESULT_SIZE_LIMIT"_n);
  if (limit.is_none()) return std::numeric_limits<std::uint64_t>::max();
  return limit.cast<std::uint64_t>();
}

void log_error(const std::string& message) {
  rt::call(rt::global("logger"_n), "error"_n, message);
}

bool is_utf8(const std::string& encoding) {
  py::object info = rt::call(codecs(), "lookup"_n, encoding);
  return rt::str(rt::getattr(info, "name"_n)) == "utf-8";
}

void decode_chunks(Handle read, const std::string& encoding, std::size_t chunk,
                   const std::function<void(Handle text)>& sink) {
  py::object decoder = rt::call(rt::call(codecs(), "getincrementaldecoder"_n, encoding));
  for (;;) {
    py::bytes data = rt::call(read, chunk);
    const bool last = PyBytes_GET_SIZE(data.ptr()) == 0;
    py::object text = rt::call(decoder, "decode"_n, data, last);
    if (PyUnicode_GET_LENGTH(text.ptr()) > 0) sink(text);
    if (last) break;
  }
}

}  // namespace lumora::fenwix
