/*
 * Turns base64 text into bytes and gzip bytes into plain data, both in pieces of any size, so
 * state is carried from one feed to the next. The decoder appends to a string, while the inflater
 * pushes its output block by block into a ByteWriter, which can be a LimitedWriter that stops
 * oversized output while it is being produced. Callers feed all the data and then call finish,
 * which is where an incomplete end is noticed. Inflating runs on zlib or, when built in, on ISA-L;
 * both engines share the member tracking and the choice of error kind.
 */
#include "external/fenwix/algo/codec.hpp"

#include <zlib.h>

#ifdef LUMORA_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <array>
#include <climits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

namespace lumora::fenwix {

namespace {

// Both marks are negative while alphabet values are 0 to 63, so the sign of several values ORed
// together shows whether any of them is not a plain character.
constexpr signed char kSkip = -1;
constexpr signed char kPad = -2;

constexpr std::array<signed char, 256> make_table() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = kSkip;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  t['='] = kPad;
  return t;
}

constexpr std::array<signed char, 256> kTable = make_table();

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen alphabet characters at a time into twelve bytes with SSSE3 (the nibble lookups of
// Muła and Lemire), as long as all sixteen are in the alphabet; the rest is left to the
// scalar loop. Stores sixteen bytes per step, so `w` needs four bytes of room past the output.
// Returns the characters consumed.
__attribute__((target("ssse3"))) std::size_t decode_blocks_ssse3(const unsigned char* p,
                                                                 std::size_t n, unsigned char*& w) {
  // The two tables classify a byte by its low and high nibble; for an alphabet character the two
  // entries share no bit. For "=" (0x3D) they are 0x1B and 0x02, which share bit 1, so the block
  // is refused.
  const __m128i lut_lo = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                       0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m128i lut_hi = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  // Offsets from a character to its value, picked by high nibble: "A" is 65 - 65 = 0, "a" is 97 -
  // 71 = 26, "0" is 48 + 4 = 52 and "+" is 43 + 19 = 62.
  const __m128i lut_roll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i mask_2f = _mm_set1_epi8(0x2F);
  const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // The 32-bit shift drags in bits of the neighbouring byte. The mask clears bit 7, which would
    // make the shuffle return zero; the stray bit 5 may stay, because the shuffle reads only the
    // low four bits.
    const __m128i hi_nibbles = _mm_and_si128(_mm_srli_epi32(in, 4), mask_2f);
    const __m128i lo_nibbles = _mm_and_si128(in, mask_2f);
    const __m128i lo = _mm_shuffle_epi8(lut_lo, lo_nibbles);
    const __m128i hi = _mm_shuffle_epi8(lut_hi, hi_nibbles);
    // A character outside the alphabet has a bit in both lookups.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(lo, hi), _mm_setzero_si128())) != 0xFFFF)
      break;
    // "/" shares its high nibble 2 with "+" but needs another offset. The comparison yields -1 for
    // it, which moves the index to 1 and gives 47 + 16 = 63.
    const __m128i eq_2f = _mm_cmpeq_epi8(in, mask_2f);
    const __m128i roll = _mm_shuffle_epi8(lut_roll, _mm_add_epi8(eq_2f, hi_nibbles));
    const __m128i sextets = _mm_add_epi8(in, roll);
    // Joins four 6-bit values into 24 bits in two steps: first * 64 + second, then pair * 4096 +
    // pair. "TWFu" is 19, 22, 5, 46, giving 1238 and 366, then 0x4D616E, the bytes of "Man".
    const __m128i pairs = _mm_maddubs_epi16(sextets, _mm_set1_epi32(0x01400140));
    const __m128i triples = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    // The shuffle reverses the three bytes of each little-endian lane and closes the gaps. The
    // last four bytes stored are zeros, which the next step or the final resize removes.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_shuffle_epi8(triples, pack));
    w += 12;
  }
  return i;
}

bool has_ssse3() {
  // The processor is asked once; later calls read the stored answer.
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}
#endif

}  // namespace

// Alternates between a fast path for whole groups and a path that takes one character at a time.
// The second handles skipped characters, padding and groups split between two calls; once a group
// is complete, the loop returns to the fast path.
void Base64Decoder::feed(const char* data, std::size_t n, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const std::size_t old = out.size();
  // Up to three characters may be pending from the last call, hence the extra group: three pending
  // and n = 5 make eight characters and six bytes, which is (5 / 4 + 1) * 3.
  out.resize(old + (n / 4 + 1) * 3 + 4);  // four bytes of room for the wide stores
  auto* w = reinterpret_cast<unsigned char*>(out.data() + old);
  std::size_t i = 0;
  while (i < n) {
    // Whole groups of four alphabet characters: the common case.
    if (count_ == 0 && !need_pad_) {
#if defined(__x86_64__) && defined(__GNUC__)
      if (has_ssse3()) i += decode_blocks_ssse3(p + i, n - i, w);
#endif
      while (i + 4 <= n) {
        const int a = kTable[p[i]], b = kTable[p[i + 1]], c = kTable[p[i + 2]],
                  d = kTable[p[i + 3]];
        // One negative value makes the OR negative. Nothing has been consumed yet, so the path
        // below sees the same characters again.
        if ((a | b | c | d) < 0) break;
        const std::uint32_t v = (static_cast<std::uint32_t>(a) << 18) | (b << 12) | (c << 6) | d;
        w[0] = static_cast<unsigned char>(v >> 16);
        w[1] = static_cast<unsigned char>(v >> 8);
        w[2] = static_cast<unsigned char>(v);
        w += 3;
        i += 4;
      }
      if (i >= n) break;
    }
    const int v = kTable[p[i++]];
    // After "TQ=" only the second "=" may follow; skipped characters such as line breaks may stand
    // between the two.
    if (need_pad_ && v != kSkip) {
      if (v != kPad) fail();
      need_pad_ = false;
      continue;
    }
    if (v >= 0) {
      acc_ = (acc_ << 6) | static_cast<std::uint32_t>(v);
      if (++count_ == 4) {
        w[0] = static_cast<unsigned char>(acc_ >> 16);
        w[1] = static_cast<unsigned char>(acc_ >> 8);
        w[2] = static_cast<unsigned char>(acc_);
        w += 3;
        count_ = 0;
        acc_ = 0;
      }
    } else if (v == kPad) {
      // Two characters hold 12 bits, of which the last 4 are dropped: "TQ" is 1232, and 1232 >> 4
      // is 77, "M". Three hold 18 bits, of which the last 2 are dropped, leaving two bytes.
      if (count_ == 2) {
        *w++ = static_cast<unsigned char>(acc_ >> 4);
        need_pad_ = true;
      } else if (count_ == 3) {
        *w++ = static_cast<unsigned char>(acc_ >> 10);
        *w++ = static_cast<unsigned char>(acc_ >> 2);
      }
      // A "=" after no character or a single one closes nothing. The single character stays
      // pending, so finish still objects if no more follow.
      if (count_ >= 2) {
        count_ = 0;
        acc_ = 0;
      }
    }
  }
  // Cuts off the unused part of the estimate together with the room for the wide stores.
  out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(w) - out.data()));
}

void Base64Decoder::fail() {
  throw StreamError(ErrorKind::Base64, "Value could not be decoded with base64 properly");
}

void Base64Decoder::finish() const {
  if (count_ != 0 || need_pad_) fail();
}

// ---------------------------------------------------------------------------------
// Gzip

namespace {

// The text of Python's zlib.error for a failure of inflate.
std::string zlib_error_text(int rc, const char* msg) {
  // zlib does not set a message for every failure, so the common codes get a fixed text; with any
  // other code the message ends after "data".
  if (msg == nullptr) {
    switch (rc) {
      case Z_BUF_ERROR:
        msg = "incomplete or truncated stream";
        break;
      case Z_STREAM_ERROR:
        msg = "inconsistent stream state";
        break;
      case Z_DATA_ERROR:
        msg = "invalid input data";
        break;
      default:
        break;
    }
  }
  std::string text = "Error " + std::to_string(rc) + " while decompressing data";
  if (msg != nullptr) text += ": " + std::string(msg).substr(0, 200);
  return text;
}

}  // namespace

struct GzipInflater::State {
  z_stream zs{};
  // Stays false when ISA-L does the work, so the destructor does not call inflateEnd on a stream
  // that was never initialised.
  bool zs_ready = false;
  std::array<unsigned char, 4 * kDefaultBuffer> buffer{};
  bool members = false;  // a member has ended
#ifdef LUMORA_HAVE_ISAL
  inflate_state is{};
  int header = 0;  // bytes of the member's header checked so far
#endif
};

#ifdef LUMORA_HAVE_ISAL
const bool GzipInflater::kFastestIsZlib = false;
#else
const bool GzipInflater::kFastestIsZlib = true;
#endif

GzipInflater::GzipInflater(ByteWriter& out, Inflate engine)
    : state_(std::make_unique<State>()),
      out_(out),
      zlib_(engine == Inflate::Zlib || kFastestIsZlib) {
  if (zlib_) {
    // Adding 16 to the window bits makes zlib expect a gzip wrapper and check its header and
    // trailer; raw deflate or zlib data is refused.
    if (inflateInit2(&state_->zs, 16 + MAX_WBITS) != Z_OK) {
      throw StreamError(ErrorKind::Gzip, "could not start the gzip decompressor");
    }
    state_->zs_ready = true;
  } else {
#ifdef LUMORA_HAVE_ISAL
    isal_inflate_init(&state_->is);
    state_->is.crc_flag = ISAL_GZIP;
#endif
  }
}

GzipInflater::~GzipInflater() {
  if (state_->zs_ready) inflateEnd(&state_->zs);
}

// Moves p and n past the padding it drops, so the caller goes on at the member's first byte. Zeros
// before the first member are not dropped; they reach the decompressor as a bad header.
bool GzipInflater::begin_member(const unsigned char*& p, std::size_t& n) {
  if (in_member_) return true;
  if (state_->members) {
    // Between members only zero padding or the start of another member.
    while (n > 0 && *p == 0) ++p, --n;
    if (n == 0) return false;
    if (zlib_) {
      inflateReset(&state_->zs);
    } else {
#ifdef LUMORA_HAVE_ISAL
      isal_inflate_reset(&state_->is);
      state_->is.crc_flag = ISAL_GZIP;
#endif
    }
  }
  // Set before any byte is decoded, so even one leftover byte of a further member makes finish
  // report a truncated stream.
  in_member_ = true;
#ifdef LUMORA_HAVE_ISAL
  state_->header = 0;
#endif
  return true;
}

void GzipInflater::feed(const char* data, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (zlib_) {
    feed_zlib(p, n);
  } else {
    feed_fast(p, n);
  }
}

void GzipInflater::feed_zlib(const unsigned char* p, std::size_t n) {
  z_stream& zs = state_->zs;
  while (n > 0) {
    if (!begin_member(p, n)) return;
    // avail_in is narrower than size_t, so a larger input goes through in several rounds of the
    // outer loop.
    const auto take = static_cast<uInt>(std::min<std::size_t>(n, UINT_MAX));
    zs.next_in = const_cast<unsigned char*>(p);
    zs.avail_in = take;
    for (;;) {
      zs.next_out = state_->buffer.data();
      zs.avail_out = static_cast<uInt>(state_->buffer.size());
      const int rc = inflate(&zs, Z_NO_FLUSH);
      const std::size_t produced = state_->buffer.size() - zs.avail_out;
      // When the last call filled the buffer exactly and used up the input, the next one can make
      // no progress and returns Z_BUF_ERROR with nothing produced. That only means more input is
      // needed.
      if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced == 0)) {
        const ErrorKind kind = error_kind();
        if (kind == ErrorKind::Gzip) throw StreamError(kind, zlib_error_text(rc, zs.msg));
        throw StreamError(kind, zs.msg ? zs.msg : "invalid input data");
      }
      if (produced > 0) {
        out_.write(reinterpret_cast<const char*>(state_->buffer.data()), produced);
        written_ += produced;
      }
      if (rc == Z_STREAM_END) {
        in_member_ = false;
        state_->members = true;
        break;
      }
      // A full buffer may mean that more output is waiting inside zlib, so the loop calls again
      // even with no input left.
      if (zs.avail_out != 0) break;  // all input taken for now
    }
    // When a member ends inside the piece, the bytes after it are still unused; the outer loop
    // hands them to begin_member.
    const std::size_t used = take - zs.avail_in;
    p += used;
    n -= used;
  }
}

#ifdef LUMORA_HAVE_ISAL

namespace {
const char* isal_message(int rc) {
  switch (rc) {
    case ISAL_INVALID_BLOCK:
      return "invalid block type";
    case ISAL_INVALID_SYMBOL:
      return "invalid literal/length code";
    case ISAL_INVALID_LOOKBACK:
      return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER:
      return "incorrect header check";
    case ISAL_UNSUPPORTED_METHOD:
      return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
      return "incorrect data check";
    default:
      return "invalid input data";
  }
}

// A member must start with the gzip magic number, the deflate method and flags without the
// reserved bits; checked as the bytes arrive, because this inflater reports a wrong header only
// once it has all of it, and takes reserved flags as they come.
void check_header(int& checked, const unsigned char* p, std::size_t n, ErrorKind kind) {
  static constexpr unsigned char kMagic[3] = {0x1f, 0x8b, 8};
  // The count lives in the state, so a header split between feeds resumes at the right byte: after
  // a first piece of two bytes, the next piece starts against kMagic[2].
  for (std::size_t i = 0; checked < 4 && i < n; ++i, ++checked) {
    if (checked == 3) {
      if ((p[i] & 0xE0) != 0) throw StreamError(kind, "unknown header flags set");
    } else if (p[i] != kMagic[checked]) {
      throw StreamError(kind,
                        checked == 2 ? "unknown compression method" : "incorrect header check");
    }
  }
}
}  // namespace

void GzipInflater::feed_fast(const unsigned char* p, std::size_t n) {
  inflate_state& is = state_->is;
  while (n > 0) {
    if (!begin_member(p, n)) return;
    // Only looks at the bytes; the same ones are then passed to the inflater, which parses the
    // header itself.
    check_header(state_->header, p, n, error_kind());
    const auto take = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
    is.next_in = const_cast<unsigned char*>(p);
    is.avail_in = take;
    for (;;) {
      is.next_out = state_->buffer.data();
      is.avail_out = static_cast<std::uint32_t>(state_->buffer.size());
      const int rc = isal_inflate(&is);
      const std::size_t produced = state_->buffer.size() - is.avail_out;
      if (rc < 0) throw StreamError(error_kind(), isal_message(rc));
      if (produced > 0) {
        out_.write(reinterpret_cast<const char*>(state_->buffer.data()), produced);
        written_ += produced;
      }
      if (is.block_state == ISAL_BLOCK_FINISH) {
        in_member_ = false;
        state_->members = true;
        break;
      }
      if (is.avail_out != 0) {
        if (is.avail_in == 0) break;  // all input taken for now
        // Input is left and the buffer has room, yet nothing came out: another call would do the
        // same, so the loop ends with an error instead of spinning.
        if (produced == 0) throw StreamError(error_kind(), "invalid input data");
      }
    }
    const std::size_t used = take - is.avail_in;
    p += used;
    n -= used;
  }
}

#else

void GzipInflater::feed_fast(const unsigned char* p, std::size_t n) {
  feed_zlib(p, n);
}

#endif  // LUMORA_HAVE_ISAL

// The flag is set when the first member ends and is not cleared, so faults in all later members
// count as trailing data.
ErrorKind GzipInflater::error_kind() const {
  return state_->members ? ErrorKind::GzipTrailing : ErrorKind::Gzip;
}

void GzipInflater::finish() {
  if (in_member_) throw StreamError(ErrorKind::GzipTruncated, "the gzip stream is truncated");
}

void LimitedWriter::write(const char* data, std::size_t n) {
  // The second test covers the case where the unsigned subtraction would wrap. With a limit of 10
  // and 8 written, 2 more bytes pass and 3 throw; a refused piece is not forwarded even in part.
  if (n > limit_ - written_ || written_ > limit_) {
    throw StreamError(ErrorKind::TooLarge,
                      "larger than the size limit of " + std::to_string(limit_) + " bytes");
  }
  out_.write(data, n);
  written_ += n;
}

// The count restarts with the target; otherwise bytes that were thrown away would still use up the
// limit.
void LimitedWriter::rewind() {
  out_.rewind();
  written_ = 0;
}

}  // namespace lumora::fenwix
