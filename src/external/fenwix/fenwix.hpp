// Shared pieces of the lumora.external.fenwix module: the body groups, the message texts and
// the adapters between Python streams and the streaming kernels.
#pragma once

#include "external/fenwix/algo/stream.hpp"
#include "runtime/rt.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace lumora::fenwix {

namespace py = pybind11;
using rt::Handle;

inline constexpr const char* kBufferTooSmall =
    "The buffer size must be equal or larger than the string being searched for.";

// Bodies of the declarations in fenwix.pyi, by class group.
void job_content_bodies(rt::Module& m);
void streamed_dict_bodies(rt::Module& m);
void fenwix_bodies(rt::Module& m);
void file_bodies(rt::Module& m);

// A Python binary stream (read/readinto, seek, tell) as a kernel reader.
class PyReader : public ByteReader {
 public:
  explicit PyReader(Handle stream);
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
  explicit PyWriter(Handle stream) : write_(rt::getattr(stream, "write"_n)) {}
  void write(const char* data, std::size_t n) override;

 private:
  py::object write_;
};

// The text of RESULT_CONTENT_NOT_PRESENT as the module declares it.
const std::string& result_content_not_present();
// Keeps the declared texts the bodies use (run after the declarations).
void keep_texts();
// The module's size limit for decompressed results (`_RESULT_SIZE_LIMIT`).
std::uint64_t size_limit();
// `logger.error(message)` through the module's logger, looked up at call time.
void log_error(const std::string& message);
// Whether `encoding` names UTF-8 (any spelling Python accepts).
bool is_utf8(const std::string& encoding);
// Calls `read(chunk)` until it gives no more bytes and hands the text they decode to in
// `encoding` to `sink`, piece by piece (decoded across chunk borders, so a character split by
// a border stays whole; empty pieces are left out).
void decode_chunks(Handle read, const std::string& encoding, std::size_t chunk,
                   const std::function<void(Handle text)>& sink);

}  // namespace lumora::fenwix
