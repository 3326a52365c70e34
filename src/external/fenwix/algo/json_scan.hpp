// Streaming JSON scanning for result documents too large to parse: locating the value of a
// top-level key, handing that value out piece by piece, and validating a whole document.
// The document is UTF-8; memory in use is one read buffer plus the nesting stack.
#pragma once

#include "external/fenwix/algo/stream.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::fenwix {

// Buffered forward reading with absolute offsets.
class Cursor {
 public:
  explicit Cursor(ByteReader& reader, std::size_t buffer_size = kDefaultBuffer);

  // The next byte, or -1 at the end.
  int peek() {
    if (pos_ == len_ && !fill(1)) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  int get() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
  }
  // Makes `n` bytes available at data() unless the document ends first; false then.
  bool fill(std::size_t n);
  const char* data() const { return buf_.data() + pos_; }
  std::size_t available() const { return len_ - pos_; }
  void advance(std::size_t n) { pos_ += n; }
  // Steps back over bytes just passed that are still buffered.
  void back(std::size_t n) { pos_ -= n; }
  std::uint64_t offset() const { return base_ + pos_; }
  // Moves to an absolute offset, dropping what is buffered.
  void seek(std::uint64_t offset);

 private:
  ByteReader& reader_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t base_ = 0;  // offset of buf_[0]
};

// The kind of a JSON value, from its first byte.
enum class ValueKind { String, Number, Object, Array, True, False, Null };

class JsonScanner {
 public:
  static constexpr std::size_t kMaxDepth = 100000;

  explicit JsonScanner(ByteReader& reader, std::size_t buffer_size = kDefaultBuffer,
                       const TextWidth& width = utf8_width())
      : cur_(reader, buffer_size), width_(width) {}

  void skip_ws();
  // Skips a UTF-8 byte-order mark at the start of the document.
  void skip_bom();
  // Positions the scanner at the value of the first top-level key written exactly as `key`
  // (its bytes as they stand, escapes included) with its colon right after its closing quote.
  // Follows strings, brackets and braces only, so nothing else before the key is checked.
  // Throws NotFound when the document is no object or ends its top-level object, or itself,
  // without that key.
  ValueKind find_top_level(std::string_view key);
  // The kind of the value at the current position (white space skipped).
  ValueKind peek_kind();
  // Skips one complete value, checking it.
  void skip_value();
  // Inside a string whose opening quote is consumed: appends decoded UTF-8 to `out` until
  // the closing quote (consumed; returns true) or until the characters passed take `max` bytes
  // of the document by the scanner's TextWidth (returns false). A character or escape that
  // would pass `max` is left for the next call, unless it is the first. Bytes that are not
  // valid text throw TextError with the whole piece as the document holds it: from where
  // the call began to the closing quote, or as far as `max` reaches.
  bool read_string(std::string& out, std::size_t max);
  // Checks that the whole document is one JSON value with nothing but white space after it.
  void validate_document();

  Cursor& cursor() { return cur_; }
  [[noreturn]] void fail(const std::string& what) const;

 private:
  template <class Sink>
  bool scan_string(Sink& sink);
  // Passes a string whose opening quote is consumed, following its backslashes only; true
  // when its bytes as written are `target` (where one is given).
  bool pass_string(const std::string_view* target);
  // Throws TextError for the piece that began at `start` and holds an invalid character at
  // the scanner's position, having used `used` of `max` bytes so far.
  [[noreturn]] void fail_piece(std::uint64_t start, std::size_t used, std::size_t max);
  void expect(char c);
  void skip_number();
  void skip_literal(std::string_view word);
  void skip_scalar_or_open(int c, std::vector<char>& stack, bool& opened);
  std::uint32_t read_escape();
  void append_utf8(std::uint32_t cp, std::string& out);

  Cursor cur_;
  const TextWidth& width_;
};

// The value of one top-level key handed out in pieces: a string value decoded (escapes
// resolved, UTF-8), any other value as its JSON text. Nothing is read before `open`.
class ValueStream {
 public:
  // `width` counts the document's bytes of each piece; it must outlive the stream.
  ValueStream(ByteReader& reader, std::string key, std::size_t buffer_size = kDefaultBuffer,
              const TextWidth& width = utf8_width());

  // Finds the key (throws NotFound) and the kind of its value, reading no further; later
  // calls do nothing.
  ValueKind locate();
  // Finds the value (throws NotFound); later calls do nothing.
  ValueKind open();
  // Whether the key has been found (also when reading its value failed afterwards).
  bool key_found() const { return key_found_; }
  // Hands the value out again from its first byte.
  void restart();
  // The next piece, of the characters that take at most `max` bytes of the document (more
  // only for a first character or escape that takes more); false when the value is exhausted.
  bool next(std::string& piece, std::size_t max);

 private:
  bool next_raw(std::string& piece, std::size_t max);
  // The length of the longest prefix of `data` made of whole characters that take at most
  // `max` bytes of the document (at least one character); `last` when nothing follows `data`.
  std::size_t fitting_prefix(std::string_view data, std::size_t max, bool last) const;

  const TextWidth& width_;
  ByteReader& reader_;
  std::string key_;
  JsonScanner scanner_;
  bool opened_ = false;
  bool key_found_ = false;
  bool done_ = false;
  ValueKind kind_ = ValueKind::Null;
  std::uint64_t raw_pos_ = 0;  // the JSON text of a non-string value: [raw_pos_, raw_end_)
  std::uint64_t raw_end_ = 0;
  std::uint64_t value_start_ = 0;  // the first byte of the value (after a string's quote)
  std::string carry_;              // bytes of a character cut by the last raw read
};

// Checks a whole document (e.g. a job file before it is uploaded).
void validate_json(ByteReader& reader);

}  // namespace lumora::fenwix
