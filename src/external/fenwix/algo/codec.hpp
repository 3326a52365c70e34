// Incremental base64 decoding and gzip decompression with a bound on the output.
#pragma once

#include "external/fenwix/algo/stream.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace lumora::fenwix {

// Standard base64 (RFC 4648, "+" and "/"), fed in pieces of any length. Characters outside
// the alphabet are skipped; "=" closes a group of two or three characters, and a group of two
// needs its second "=" so that the text is whole groups of four.
class Base64Decoder {
 public:
  // Appends the bytes of every complete group to `out`.
  void feed(const char* data, std::size_t n, std::string& out);
  // Throws when characters are left that make no whole group.
  void finish() const;

 private:
  [[noreturn]] static void fail();

  std::uint32_t acc_ = 0;
  int count_ = 0;          // characters of the current group
  bool need_pad_ = false;  // a group of two was closed by one "=" so far
};

// Which inflate decompresses: the fastest one the build has (ISA-L's where it is there), or
// zlib's own.
enum class Inflate { Fastest, Zlib };

// Decompresses gzip data (RFC 1952, concatenated members allowed) as it is fed. The stream
// must be complete at `finish` (else GzipTruncated); all-zero padding after the last member is
// ignored, anything else after it is an error (GzipTrailing). A fault of the first member is
// Gzip; zlib's inflate gives it the text Python's zlib module gives it ("Error -3 while
// decompressing data: ...").
class GzipInflater {
 public:
  // Whether Inflate::Fastest is zlib's inflate too.
  static const bool kFastestIsZlib;

  explicit GzipInflater(ByteWriter& out, Inflate engine = Inflate::Fastest);
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  void feed(const char* data, std::size_t n);
  void finish();
  std::uint64_t written() const { return written_; }

 private:
  // Gzip for a fault in the first member, where the decompressor itself fails; GzipTrailing
  // for one in what follows it.
  ErrorKind error_kind() const;
  // Drops zero padding after a member and starts the next one; false when `n` ran out.
  bool begin_member(const unsigned char*& p, std::size_t& n);
  void feed_zlib(const unsigned char* p, std::size_t n);
  void feed_fast(const unsigned char* p, std::size_t n);

  struct State;
  std::unique_ptr<State> state_;
  ByteWriter& out_;
  bool zlib_;
  std::uint64_t written_ = 0;
  bool in_member_ = false;  // inside a member that has not ended yet
};

// Counts what passes through and refuses to pass `limit` bytes.
class LimitedWriter : public ByteWriter {
 public:
  LimitedWriter(ByteWriter& out, std::uint64_t limit) : out_(out), limit_(limit) {}
  void write(const char* data, std::size_t n) override;
  void rewind() override;
  std::uint64_t written() const { return written_; }

 private:
  ByteWriter& out_;
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
};

}  // namespace lumora::fenwix
