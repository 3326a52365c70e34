// Shared pieces of the lumora.external.fenwix module: the body groups, the message texts and
// the adapters between Python streams and the streaming kernels.
#pragma once

#include "external/fenwix/algo/stream.hpp"
#include "runtime/rt.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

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
  void seek(std::int64_t pos) override;
  std::uint64_t tell() override;
  std::uint64_t size() override;

 private:
  py::object readinto_;
  py::object read_;
  py::object seek_;
  py::object tell_;
};

// A Python binary stream of text in another encoding, read as its UTF-8 form. A read that
// finds nothing decoded left decodes the stream's next 64 KiB, so the stream is read no
// farther than what is asked for plus one such read-ahead. Seeking back decodes anew from the
// stream's start. Bytes that do not decode read as lone surrogates, one per byte (U+DC00 plus
// the byte, in UTF-8 as Python writes surrogates), which `undecoded_bytes` turns back.
class TranscodingReader : public ByteReader {
 public:
  TranscodingReader(Handle stream, const std::string& encoding);
  std::size_t read(char* dst, std::size_t n) override;
  void seek(std::int64_t pos) override;
  std::uint64_t tell() override { return start_ + pos_; }
  // The document's bytes of `utf8`, a stretch of what this reader gave.
  py::object undecoded_bytes(const std::string& utf8) const;
  // The codec that decodes a stretch of the document on its own: the encoding, in the byte
  // order the document's byte-order mark sets where the encoding reads one.
  std::string piece_codec() const;

 private:
  // The UTF-8 form of the next piece of the stream that decodes to any text; false at the end.
  bool decode_more();
  // A new incremental decoder's decode, reading undecodable bytes through.
  py::object fresh_decode() const;
  void restart();

  py::object stream_;
  py::object read_;
  py::object make_decoder_;
  py::object decode_;
  std::string text_;         // UTF-8 of the piece decoded last
  std::size_t pos_ = 0;      // read position in text_
  std::uint64_t start_ = 0;  // UTF-8 offset of text_[0]
  bool ended_ = false;
  std::string encoding_;
  std::string head_;  // the document's first bytes
};

// The bytes a character takes in an encoding, as TextWidth counts them for the kernels; the
// lone surrogates of TranscodingReader take one byte each.
class EncodingWidth : public TextWidth {
 public:
  explicit EncodingWidth(const std::string& encoding);
  std::size_t ascii() const override { return ascii_; }
  std::size_t of(std::uint32_t cp) const override;

 private:
  // The bytes `text` encodes to, the byte-order mark included.
  std::size_t encoded_size(Handle text) const;
  std::size_t expansion() const override { return 4; }

 private:
  enum class Family { Utf8, Utf16, Utf32, Other };
  std::string encoding_;
  Family family_ = Family::Other;
  std::size_t ascii_ = 1;
  std::size_t mark_ = 0;  // bytes of the byte-order mark the encoder writes
  mutable std::unordered_map<std::uint32_t, std::size_t> known_;
};

// The name of the decoding error handler that reads undecodable bytes as lone surrogates
// (registered on first use).
const char* undecoded_handler();

// A Python binary writer as a kernel writer.
class PyWriter : public ByteWriter {
 public:
  explicit PyWriter(Handle stream)
      : stream_(rt::borrow(stream)), write_(rt::getattr(stream, "write"_n)) {}
  void write(const char* data, std::size_t n) override;
  // Back to the start, with what was written cut off.
  void rewind() override;

 private:
  py::object stream_;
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
// `read(chunk)`: the bytes or bytearray it gives (its size is Py_SIZE); any other value fails
// with a TypeError.
py::object read_byte_chunk(Handle read, std::size_t chunk);
// Calls `read(chunk)` until it gives no more bytes and hands the text they decode to in
// `encoding` to `sink`, piece by piece (decoded across chunk borders, so a character split by
// a border stays whole; empty pieces are left out).
void decode_chunks(Handle read, const std::string& encoding, std::size_t chunk,
                   const std::function<void(Handle text)>& sink);

}  // namespace lumora::fenwix
