// Shared pieces of the lumora.external.fenwix module: the declaration groups, the message
// texts and the adapters between Python streams and the streaming kernels.
#pragma once

#include "external/fenwix/algo/stream.hpp"
#include "runtime/rt.hpp"

#include <cstdint>
#include <string>

namespace lumora::fenwix {

namespace rt = lumora::rt;
namespace py = pybind11;

inline constexpr const char* kResultContentNotPresent =
    "result_content is None, first call .execute() before calling get_output()";
inline constexpr const char* kBufferTooSmall =
    "The buffer size must be equal or larger than the string being searched for.";
inline constexpr std::uint64_t kDefaultSizeLimit = std::uint64_t{16} << 30;  // 16 GiB

void declare_job_content(rt::Module& m);
void declare_streamed_dict(rt::Module& m);
void declare_fenwix(rt::Module& m);
void declare_file_bodies(rt::Module& m);

// A Python binary stream (read/readinto, seek, tell) as a kernel reader.
class PyReader : public ByteReader {
 public:
  explicit PyReader(py::handle stream);
  std::size_t read(char* dst, std::size_t n) override;
  void seek(std::uint64_t pos) override;
  std::uint64_t tell() override;
  std::uint64_t size() override;

 private:
  py::object readinto_;
  py::object read_;
  py::object seek_;
  py::object tell_;
};

// A Python binary writer as a kernel writer.
class PyWriter : public ByteWriter {
 public:
  explicit PyWriter(py::handle stream) : write_(stream.attr("write")) {}
  void write(const char* data, std::size_t n) override;

 private:
  py::object write_;
};

// The module's size limit for downloaded and decoded results (`_RESULT_SIZE_LIMIT`).
std::uint64_t size_limit(rt::Args& a);
// Python's str() of a value as UTF-8.
std::string text(py::handle value);
// The truth value of a flag argument; an error of its __bool__ propagates.
using rt::truth;
// `logger.error(message)` through the module's logger, looked up at call time.
void log_error(rt::Args& a, const std::string& message);
// GETs a map result's document (plain headers, within the size limit) as text.
py::object download_result(rt::Args& a, py::handle url);
// Whether `encoding` names UTF-8 (any spelling Python accepts).
bool is_utf8(const std::string& encoding);

}  // namespace lumora::fenwix
