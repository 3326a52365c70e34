// Byte streams and the buffered pattern search of the streamed result reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::fenwix {

// What went wrong while a result document was read or a value was decoded.
enum class ErrorKind {
  Argument,       // a parameter outside its range (buffer size below the word length)
  NotFound,       // the key (or marker) is not in the document
  Json,           // the document is not the JSON it should be
  Text,           // bytes that are not valid UTF-8, or an escape that is no character
  Base64,         // the value does not decode as base64
  Gzip,           // the decompressor fails on the first gzip member (its own text)
  GzipTruncated,  // the gzip stream ends inside a member
  GzipTrailing,   // bytes after the gzip stream that are not another member
  TooLarge,       // the output would pass the size limit
};

class StreamError : public std::runtime_error {
 public:
  StreamError(ErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// Bytes of a piece that are not valid text: `input` holds the piece as the scanner read it,
// for the caller to decode again and report as its decoder does.
class TextError : public StreamError {
 public:
  TextError(const std::string& message, std::string input)
      : StreamError(ErrorKind::Text, message), input_(std::move(input)) {}
  const std::string& input() const { return input_; }

 private:
  std::string input_;
};

// How many bytes of the document a character takes: by default its UTF-8 length; a document in
// another encoding, read as its UTF-8 form, counts the bytes of its own encoding.
class TextWidth {
 public:
  virtual ~TextWidth() = default;
  // Bytes of each ASCII character.
  virtual std::size_t ascii() const { return 1; }
  // Bytes of the character `cp` (not ASCII).
  virtual std::size_t of(std::uint32_t cp) const;
  // The most UTF-8 bytes that one byte of the document reads as.
  virtual std::size_t expansion() const { return 1; }
};

// The default TextWidth: UTF-8, one byte a byte.
const TextWidth& utf8_width();

// A seekable source of bytes. `read` returns 0 only at the end.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual std::size_t read(char* dst, std::size_t n) = 0;
  // A position before the start is the reader's own error.
  virtual void seek(std::int64_t pos) = 0;
  virtual std::uint64_t tell() = 0;
  // The size of the whole source; leaves the position unchanged.
  virtual std::uint64_t size();
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  virtual void write(const char* data, std::size_t n) = 0;
  // Drops everything written, to write the output again from its start.
  virtual void rewind();
};

// A reader over bytes held in memory (tests, small documents).
class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(std::string data) : data_(std::move(data)) {}
  std::size_t read(char* dst, std::size_t n) override;
  void seek(std::int64_t pos) override;
  std::uint64_t tell() override { return pos_; }
  std::uint64_t size() override { return data_.size(); }

 private:
  std::string data_;
  std::uint64_t pos_ = 0;
};

class StringWriter : public ByteWriter {
 public:
  void write(const char* data, std::size_t n) override { out.append(data, n); }
  void rewind() override { out.clear(); }
  std::string out;
};

constexpr std::size_t kDefaultBuffer = 65536;

// The absolute position of the first occurrence of `word` in reads of at most `buffer_size`
// bytes, or -1. Every read, the first included, starts len(word) - 1 bytes before the position
// where the last one ended (or before `start`) unless that is the end, so a word straddling two
// reads is found, and a match may begin up to len(word) - 1 bytes before `start`. Leaves the
// reader after the last bytes read; a negative `start` is the reader's seek error.
std::int64_t find_word_position(ByteReader& reader, std::string_view word, std::int64_t start,
                                std::size_t buffer_size);

// Reads whole UTF-8 characters: the length of the longest prefix of `data` that does not end
// inside a multi-byte sequence (at most 3 bytes are held back).
std::size_t utf8_complete_prefix(std::string_view data);

}  // namespace lumora::fenwix
