/*
 * Scans JSON from a ByteReader through a sliding buffer. Cursor keeps the buffer and the absolute
 * offsets, JsonScanner finds, skips and checks values on top of it, and ValueStream uses the
 * scanner to find a key and hand out its value in pieces. A string value is decoded straight from
 * the cursor; another value is skipped once to find its end and then read again as raw text.
 * Scanner and stream share one reader, so its position has to be set back when reading passes from
 * one to the other.
 */
#include "external/fenwix/algo/json_scan.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumora::fenwix {

// ---------------------------------------------------------------------------------
// Cursor

Cursor::Cursor(ByteReader& reader, std::size_t buffer_size)
    : reader_(reader), buf_(std::max<std::size_t>(buffer_size, 64)) {
  // Offsets count from where the reader stands, so a cursor made in mid-document still reports
  // absolute positions.
  base_ = reader_.tell();
}

// A call that has to read moves the unread bytes and may reallocate the buffer, so pointers taken
// from data() before it are stale. When the document ends early, the bytes that were there stay
// available.
bool Cursor::fill(std::size_t n) {
  if (len_ - pos_ >= n) return true;
  // Keep the unread bytes, moved to the front, and read behind them.
  const std::size_t keep = len_ - pos_;
  if (keep > 0 && pos_ > 0) std::memmove(buf_.data(), buf_.data() + pos_, keep);
  // Keeps offset() unchanged by the move: with pos_ 8 and len_ 10, two bytes go to the front,
  // base_ grows by 8 and pos_ becomes 0.
  base_ += pos_;
  pos_ = 0;
  len_ = keep;
  if (buf_.size() < n) buf_.resize(n);
  // A read may return less than asked for, so only 0 counts as the end.
  while (len_ < n) {
    const std::size_t got = reader_.read(buf_.data() + len_, buf_.size() - len_);
    if (got == 0) return false;
    len_ += got;
  }
  return true;
}

void Cursor::seek(std::uint64_t offset) {
  reader_.seek(static_cast<std::int64_t>(offset));
  base_ = offset;
  // Equal positions mean an empty buffer, so the next peek() or fill() reads from the new offset.
  pos_ = len_ = 0;
}

// ---------------------------------------------------------------------------------
// Sinks for the string scanner

namespace {

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

// Lets scan_string check a string without storing it. As empty() stays true, scan_string cannot
// stop early for lack of room, and callers may ignore its result.
struct DiscardSink {
  static constexpr bool kPiece = false;
  std::size_t room() const { return kUnlimited; }
  bool empty() const { return true; }
  void append(const char*, std::size_t, std::size_t) {}
};

// One piece of a string value: the decoded text, and the bytes of the document it took.
struct StringSink {
  static constexpr bool kPiece = true;
  std::string& out;
  std::size_t max;
  std::uint64_t start;
  std::size_t used = 0;
  // A first character larger than `max` is accepted, so `used` can exceed `max`; the test keeps
  // the subtraction from wrapping.
  std::size_t room() const { return max > used ? max - used : 0; }
  // An empty `out` stands for "nothing accepted yet", so the string has to be empty when a piece
  // begins; ValueStream::next clears it.
  bool empty() const { return out.empty(); }
  void append(const char* p, std::size_t n, std::size_t cost) {
    out.append(p, n);
    used += cost;
  }
};

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Needs room for four bytes in `out`. U+20AC, for example, takes the three-byte branch and gives
// E2 82 AC.
std::size_t encode_utf8(std::uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Length of the UTF-8 sequence led by `c`, with the range its second byte must lie in;
// 0 when `c` cannot lead a sequence.
std::size_t utf8_sequence(unsigned char c, unsigned char& lo, unsigned char& hi) {
  lo = 0x80;
  hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) {
    // The narrowed ranges shut out overlong forms after E0 and F0, and code points above U+10FFFF
    // after F4.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    return 4;
  }
  return 0;
}

// The character at `q` (`n` bytes at hand) read as UTF-8 that may encode surrogates, with its
// length; -1, with the length 1, where no such character starts there.
std::int32_t lenient_char(const unsigned char* q, std::size_t n, std::size_t& len) {
  len = 1;
  const unsigned char c = q[0];
  std::size_t want = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) return c;
  if (c >= 0xC2 && c <= 0xDF) {
    want = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    want = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    want = 4;
    cp = c & 0x07;
  } else {
    return -1;
  }
  if (n < want) return -1;
  for (std::size_t i = 1; i < want; ++i) {
    if ((q[i] & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (q[i] & 0x3F);
  }
  // The least code point for each length, indexed by `want`, refuses overlong forms: E0 80 80
  // decodes to 0, below 0x800. ED A0 80 gives the surrogate 0xD800 and passes.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[want] || cp > 0x10FFFF) return -1;
  len = want;
  return static_cast<std::int32_t>(cp);
}

bool is_plain(unsigned char c) {
  return c != '"' && c != '\\' && c >= 0x20 && c < 0x80;
}

}  // namespace

// ---------------------------------------------------------------------------------
// JsonScanner

void JsonScanner::fail(const std::string& what) const {
  throw StreamError(ErrorKind::Json,
                    "not valid JSON at byte " + std::to_string(cur_.offset()) + ": " + what);
}

void JsonScanner::skip_ws() {
  for (;;) {
    if (cur_.available() == 0 && !cur_.fill(1)) return;
    const char* p = cur_.data();
    const std::size_t n = cur_.available();
    std::size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\n' || p[i] == '\r' || p[i] == '\t')) ++i;
    cur_.advance(i);
    if (i < n) return;
  }
}

void JsonScanner::skip_bom() {
  // A document shorter than three bytes just fails the fill(), and its bytes stay unread.
  if (cur_.offset() == 0 && cur_.fill(3) && std::memcmp(cur_.data(), "\xEF\xBB\xBF", 3) == 0) {
    cur_.advance(3);
  }
}

// Consumes the byte before testing it, so after a mismatch the reported offset is one past the
// wrong byte.
void JsonScanner::expect(char c) {
  const int got = cur_.get();
  if (got != c) {
    if (got < 0) fail("unexpected end of the document");
    fail(std::string("expected '") + c + "'");
  }
}

// Returns the code point of one escape and passes over it, a surrogate pair counting as one escape
// of twelve bytes. Nothing is consumed until the escape is accepted, so offsets in errors point at
// the backslash.
std::uint32_t JsonScanner::read_escape() {
  // At the backslash.
  if (!cur_.fill(2)) fail("unterminated string");
  const char kind = cur_.data()[1];
  std::uint32_t cp = 0;
  switch (kind) {
    case '"':
      cp = '"';
      break;
    case '\\':
      cp = '\\';
      break;
    case '/':
      cp = '/';
      break;
    case 'b':
      cp = '\b';
      break;
    case 'f':
      cp = '\f';
      break;
    case 'n':
      cp = '\n';
      break;
    case 'r':
      cp = '\r';
      break;
    case 't':
      cp = '\t';
      break;
    case 'u':
      break;
    default:
      fail("invalid escape");
  }
  if (kind != 'u') {
    cur_.advance(2);
    return cp;
  }
  auto hex4 = [&](const char* p) -> int {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(static_cast<unsigned char>(p[i]));
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  };
  if (!cur_.fill(6)) fail("unterminated string");
  const int first = hex4(cur_.data() + 2);
  if (first < 0) fail("invalid \\u escape");
  // A low surrogate may only follow a high one. This is a Text error, not a Json one, because the
  // syntax is right but no character results.
  if (first >= 0xDC00 && first <= 0xDFFF) {
    throw StreamError(ErrorKind::Text,
                      "lone surrogate escape at byte " + std::to_string(cur_.offset()));
  }
  if (first < 0xD800 || first > 0xDBFF) {
    cur_.advance(6);
    return static_cast<std::uint32_t>(first);
  }
  // The tests after fill(12) rely on it: near the end of the document those bytes may not exist,
  // and the high surrogate then counts as lone.
  const bool pair = cur_.fill(12) && cur_.data()[6] == '\\' && cur_.data()[7] == 'u';
  const int second = pair ? hex4(cur_.data() + 8) : -1;
  if (second < 0xDC00 || second > 0xDFFF) {
    throw StreamError(ErrorKind::Text,
                      "lone surrogate escape at byte " + std::to_string(cur_.offset()));
  }
  cur_.advance(12);
  return 0x10000 + ((static_cast<std::uint32_t>(first) - 0xD800) << 10) +
         (static_cast<std::uint32_t>(second) - 0xDC00);
}

namespace {
#if !defined(__SSE2__)
// Whether eight bytes are all plain string characters (ASCII, no control character, quote
// or backslash), tested at once.
inline bool plain_block(const char* p) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  // A borrow can start only at a byte that is itself zero, so a byte marked wrongly comes with a
  // true one and the answer for the whole block holds.
  auto has_zero = [](std::uint64_t v) { return ((v - ones) & ~v & high) != 0; };
  if (x & high) return false;
  if ((x - ones * 0x20) & ~x & high) return false;  // a byte below 0x20
  return !has_zero(x ^ (ones * '"')) && !has_zero(x ^ (ones * '\\'));
}
#endif

// The number of plain string characters (ASCII, no control character, quote or backslash)
// at the start of p[0, n): sixteen bytes at a time where SSE2 is there (every x86-64).
inline std::size_t plain_run(const char* p, std::size_t n) {
  std::size_t run = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i blank = _mm_set1_epi8(0x20);
  while (run + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + run));
    // A signed comparison: bytes from 0x80 on are below a blank too, so they end the run.
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmplt_epi8(v, blank));
    const int mask = _mm_movemask_epi8(stop);
    // Bit i of the mask stands for byte i, so the lowest set bit is the first stop: for abc" at
    // the start of the block it is bit 3, giving three more plain bytes.
    if (mask != 0) return run + static_cast<std::size_t>(__builtin_ctz(mask));
    run += 16;
  }
#else
  while (run + 8 <= n && plain_block(p + run)) run += 8;
#endif
  while (run < n && is_plain(static_cast<unsigned char>(p[run]))) ++run;
  return run;
}

// The number of bytes before the first double quote or backslash in p[0, n).
inline std::size_t string_run(const char* p, std::size_t n) {
  std::size_t run = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (run + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + run));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    if (mask != 0) return run + static_cast<std::size_t>(__builtin_ctz(mask));
    run += 16;
  }
#endif
  while (run < n && p[run] != '"' && p[run] != '\\') ++run;
  return run;
}
}  // namespace

template <class Sink>
bool JsonScanner::scan_string(Sink& sink) {
  // What one ASCII character counts against the piece, as the TextWidth measures it.
  const std::size_t unit = width_.ascii();
  for (;;) {
    const std::size_t room = sink.room();
    // A character that does not fit waits for the next piece, unless it would be the first.
    const std::size_t fit = room / unit;
    // This comes before the look at the next byte, so a string whose last character fills the
    // piece gives false here. The next call then meets only the closing quote and appends nothing.
    if (fit == 0 && !sink.empty()) return false;
    if (cur_.available() == 0 && !cur_.fill(1)) fail("unterminated string");
    const char* p = cur_.data();
    // At least one byte is looked at even when nothing fits, so that a first character gets
    // through and the scan moves on.
    const std::size_t limit = std::min(cur_.available(), std::max<std::size_t>(fit, 1));
    const std::size_t run = plain_run(p, limit);
    if (run > 0) {
      sink.append(p, run, run * unit);
      cur_.advance(run);
      continue;
    }
    // The limit was at least 1, so an empty run means that this byte is a quote, a backslash, a
    // control character or not ASCII.
    const auto c = static_cast<unsigned char>(p[0]);
    if (c == '"') {
      cur_.advance(1);
      return true;
    }
    if (c < 0x20) fail("control character in string");
    if (c == '\\') {
      // The escape's own bytes stay buffered from its backslash on while it is read.
      const std::uint64_t at = cur_.offset();
      const std::uint32_t cp = read_escape();
      const auto length = static_cast<std::size_t>(cur_.offset() - at);
      if (length * unit > room && !sink.empty()) {
        cur_.back(length);
        return false;
      }
      char utf8[4];
      sink.append(utf8, encode_utf8(cp, utf8), length * unit);
      continue;
    }
    unsigned char lo, hi;
    const std::size_t len = utf8_sequence(c, lo, hi);
    bool valid = len != 0 && cur_.fill(len);
    // Taken after fill(), which may have moved the bytes `p` pointed to.
    const auto* q = reinterpret_cast<const unsigned char*>(cur_.data());
    if (valid) {
      valid = q[1] >= lo && q[1] <= hi;
      for (std::size_t i = 2; valid && i < len; ++i) valid = (q[i] & 0xC0) == 0x80;
    }
    std::size_t length = len;
    // The lenient reading serves only to measure the cost, so an encoded surrogate is charged as
    // one character although `valid` is false for it.
    const std::int32_t cp = lenient_char(q, cur_.available(), length);
    std::size_t cost = 0;
    if (cp >= 0) {
      cost = width_.of(static_cast<std::uint32_t>(cp));
    } else {
      // Bytes that are no character: where the piece would end inside the bytes that can
      // still begin one, they wait for the next piece, as a piece's decoder holds them back.
      std::size_t prefix = len == 0 ? 0 : 1;
      if (prefix == 1 && cur_.available() > 1 && q[1] >= lo && q[1] <= hi) prefix = 2;
      while (prefix >= 2 && prefix < len && cur_.available() > prefix &&
             (q[prefix] & 0xC0) == 0x80) {
        ++prefix;
      }
      // The bytes that could begin a character plus the one that breaks it: E2 82 followed by an A
      // has prefix 2 and costs 3.
      cost = prefix + 1;
    }
    // Tested before the validity check, so good text ahead of bad bytes is handed out first and
    // the error comes with the next call.
    if (cost > room && !sink.empty()) return false;
    if (!valid) {
      // The branch must be dropped at compile time for DiscardSink, which has no `start`, `used`
      // or `max`.
      if constexpr (Sink::kPiece) fail_piece(sink.start, sink.used, sink.max);
      throw StreamError(ErrorKind::Text,
                        "not valid UTF-8 at byte " + std::to_string(cur_.offset()));
    }
    sink.append(cur_.data(), len, cost);
    cur_.advance(len);
  }
}

// Works in two passes: it measures on from the bad character to where the piece ends, then goes
// back to `start` and reads that whole stretch again for the error. The reader must therefore be
// able to seek backwards.
void JsonScanner::fail_piece(std::uint64_t start, std::size_t used, std::size_t max) {
  const std::uint64_t bad = cur_.offset();
  const std::size_t unit = width_.ascii();
  // On to the end of the piece: its closing quote, or the last character that fits.
  for (bool first = true;; first = false) {
    if (cur_.available() == 0 && !cur_.fill(1)) break;
    const auto c = static_cast<unsigned char>(*cur_.data());
    if (c == '"' && !first) break;
    std::size_t length = 1;
    std::size_t cost = unit;
    if (c == '\\') {
      length = cur_.fill(2) ? 2 : 1;
      cost = length * unit;
    } else if (c >= 0x80) {
      cur_.fill(4);
      const auto* q = reinterpret_cast<const unsigned char*>(cur_.data());
      const std::int32_t cp = lenient_char(q, cur_.available(), length);
      cost = cp >= 0 ? width_.of(static_cast<std::uint32_t>(cp)) : length * unit;
    }
    if (used + cost > max && !first) break;
    used += cost;
    cur_.advance(length);
  }
  const auto size = static_cast<std::size_t>(cur_.offset() - start);
  // The start of the piece may have left the buffer already. fill() grows the buffer to hold all
  // of it, and the length is cut to what was really read again.
  cur_.seek(start);
  cur_.fill(size);
  throw TextError("not valid text at byte " + std::to_string(bad),
                  std::string(cur_.data(), std::min(size, cur_.available())));
}

bool JsonScanner::read_string(std::string& out, std::size_t max) {
  StringSink sink{out, max, cur_.offset()};
  return scan_string(sink);
}

bool JsonScanner::pass_string(const std::string_view* target) {
  std::size_t matched = 0;
  bool equal = target != nullptr;
  auto compare = [&](const char* p, std::size_t n) {
    if (!equal) return;
    // The length is tested first, so memcmp stays inside the target. `matched` carries the
    // comparison over from one buffer to the next.
    equal = matched + n <= target->size() && std::memcmp(target->data() + matched, p, n) == 0;
    matched += n;
  };
  for (;;) {
    if (cur_.available() == 0 && !cur_.fill(1))
      throw StreamError(ErrorKind::NotFound, "key not found");
    const char* p = cur_.data();
    const std::size_t n = cur_.available();
    const std::size_t run = string_run(p, n);
    compare(p, run);
    cur_.advance(run);
    // The run used up the buffer without meeting a quote or backslash, so more has to be read.
    if (run == n) continue;
    if (p[run] == '"') {
      cur_.advance(1);
      // The length test refuses a mere prefix: "ab" against the key "abc" is equal so far but has
      // matched 2 of 3 bytes.
      return equal && matched == target->size();
    }
    // A backslash and the byte after it.
    const std::size_t length = cur_.fill(2) ? 2 : 1;
    compare(cur_.data(), length);
    cur_.advance(length);
  }
}

// The caller has consumed the first letter, and `rest` is what must follow it. The byte after the
// literal is left for the caller to judge.
void JsonScanner::skip_literal(std::string_view rest) {
  if (!cur_.fill(rest.size()) || std::memcmp(cur_.data(), rest.data(), rest.size()) != 0) {
    fail("invalid literal");
  }
  cur_.advance(rest.size());
}

void JsonScanner::skip_number() {
  // The first byte ('-' or a digit) is still unread.
  auto digit = [](int c) { return c >= '0' && c <= '9'; };
  auto digits = [&] {
    if (!digit(cur_.peek())) fail("invalid number");
    while (digit(cur_.peek())) cur_.advance(1);
  };
  if (cur_.peek() == '-') cur_.advance(1);
  // A leading zero stands alone: for 012 the scan stops after the 0 and leaves 12 unread.
  if (cur_.peek() == '0') {
    cur_.advance(1);
  } else {
    digits();
  }
  if (cur_.peek() == '.') {
    cur_.advance(1);
    digits();
  }
  if (cur_.peek() == 'e' || cur_.peek() == 'E') {
    cur_.advance(1);
    if (cur_.peek() == '+' || cur_.peek() == '-') cur_.advance(1);
    digits();
  }
}

// Decides by the first byte alone and leaves it unread, so whether a literal or number is complete
// shows only when it is skipped.
ValueKind JsonScanner::peek_kind() {
  skip_ws();
  const int c = cur_.peek();
  switch (c) {
    case '"':
      return ValueKind::String;
    case '{':
      return ValueKind::Object;
    case '[':
      return ValueKind::Array;
    case 't':
      return ValueKind::True;
    case 'f':
      return ValueKind::False;
    case 'n':
      return ValueKind::Null;
    default:
      if (c == '-' || (c >= '0' && c <= '9')) return ValueKind::Number;
      if (c < 0) fail("unexpected end of the document");
      fail("expected a value");
  }
}

// Uses a stack of its own instead of recursion, so deep nesting takes one byte a level and no call
// stack. For {"a":[1]} it pushes } and ], skips the 1, pops both and returns with the stack empty.
void JsonScanner::skip_value() {
  std::vector<char> stack;  // the closing bracket of each open container
  auto open_member = [&] {
    skip_ws();
    expect('"');
    DiscardSink discard;
    scan_string(discard);
    skip_ws();
    expect(':');
  };
  bool need_value = true;
  for (;;) {
    if (need_value) {
      need_value = false;
      switch (peek_kind()) {
        case ValueKind::Object:
        case ValueKind::Array: {
          const char close = cur_.get() == '{' ? '}' : ']';
          skip_ws();
          // An empty container is finished here, without being pushed. Past this point a member or
          // element is required, which is why [1,] is refused.
          if (cur_.peek() == close) {
            cur_.advance(1);
            break;
          }
          // With kMaxDepth containers open, one more that is not empty fails.
          if (stack.size() >= kMaxDepth) fail("nesting too deep");
          stack.push_back(close);
          if (close == '}') open_member();
          need_value = true;
          // Goes round the outer loop for the first element or member value, past the separator
          // handling below.
          continue;
        }
        case ValueKind::String: {
          cur_.advance(1);
          DiscardSink discard;
          scan_string(discard);
          break;
        }
        case ValueKind::Number:
          skip_number();
          break;
        case ValueKind::True:
          cur_.advance(1);
          skip_literal("rue");
          break;
        case ValueKind::False:
          cur_.advance(1);
          skip_literal("alse");
          break;
        case ValueKind::Null:
          cur_.advance(1);
          skip_literal("ull");
          break;
      }
    }
    // An empty stack means that the value just finished was the outermost one; what follows it
    // stays unread.
    if (stack.empty()) return;
    skip_ws();
    const int c = cur_.get();
    if (c == ',') {
      if (stack.back() == '}') open_member();
      need_value = true;
    } else if (c == stack.back()) {
      stack.pop_back();
    } else {
      if (c < 0) fail("unexpected end of the document");
      fail(stack.back() == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
    }
  }
}

// Tracks depth only, without pairing brackets with braces. In {"a":"id","id":7} the first "id"
// matches the key but is followed by a comma, so it is passed over as a value and the second one
// is taken.
ValueKind JsonScanner::find_top_level(std::string_view key) {
  const StreamError not_found(ErrorKind::NotFound, "key not found");
  skip_bom();
  skip_ws();
  if (cur_.peek() != '{') throw not_found;
  cur_.advance(1);
  std::uint64_t depth = 1;
  for (;;) {
    if (cur_.available() == 0 && !cur_.fill(1)) throw not_found;
    const char c = *cur_.data();
    cur_.advance(1);
    if (c == '"') {
      // The first top-level key written as given, its colon right after its closing quote;
      // nothing after it is read.
      if (pass_string(depth == 1 ? &key : nullptr) && cur_.peek() == ':') {
        cur_.advance(1);
        return peek_kind();
      }
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      throw not_found;
    }
  }
}

void JsonScanner::validate_document() {
  skip_bom();
  skip_value();
  skip_ws();
  // skip_value stops right after the value, so trailing data shows up only here.
  if (cur_.peek() >= 0) fail("unexpected data after the document");
}

void validate_json(ByteReader& reader) {
  JsonScanner scanner(reader);
  scanner.validate_document();
}

// ---------------------------------------------------------------------------------
// ValueStream

ValueStream::ValueStream(ByteReader& reader, std::string key, std::size_t buffer_size,
                         const TextWidth& width)
    : width_(width), reader_(reader), key_(std::move(key)), scanner_(reader, buffer_size, width) {}

ValueKind ValueStream::locate() {
  if (key_found_) return kind_;
  kind_ = scanner_.find_top_level(key_);
  // Set only after the search has succeeded, as a missing key throws on the line before.
  key_found_ = true;
  return kind_;
}

// Leaves a string unread behind its opening quote, so errors inside it surface in next(). Any
// other value is read through and checked here, before its first piece is handed out.
ValueKind ValueStream::open() {
  if (opened_) return kind_;
  locate();
  Cursor& cur = scanner_.cursor();
  if (kind_ == ValueKind::String) {
    cur.advance(1);  // the opening quote
    value_start_ = cur.offset();
  } else {
    value_start_ = raw_pos_ = cur.offset();
    scanner_.skip_value();
    raw_end_ = cur.offset();
    // The scanner has buffered past the value, so the shared reader goes back to where next_raw()
    // starts reading.
    reader_.seek(static_cast<std::int64_t>(raw_pos_));
  }
  opened_ = true;
  return kind_;
}

// Before open() there is nothing to undo, as next() will begin at the first byte anyway.
void ValueStream::restart() {
  if (!opened_) return;
  done_ = false;
  if (kind_ == ValueKind::String) {
    // Seeking through the cursor also drops its buffer; moving only the reader would leave old
    // bytes to be scanned.
    scanner_.cursor().seek(value_start_);
  } else {
    raw_pos_ = value_start_;
    // Bytes held over from the earlier pass would otherwise come out ahead of the first byte.
    carry_.clear();
    reader_.seek(static_cast<std::int64_t>(raw_pos_));
  }
}

bool ValueStream::next(std::string& piece, std::size_t max) {
  piece.clear();
  open();
  if (done_) return false;
  if (max == 0) max = 1;
  if (kind_ == ValueKind::String) {
    if (scanner_.read_string(piece, max)) done_ = true;
    // read_string stops early only after accepting something, so an empty piece means that the
    // closing quote was reached, perhaps just after an exactly full piece.
    return !piece.empty();
  }
  return next_raw(piece, max);
}

// Returns 0 only when `data` is empty or starts with what may be a cut character. If ASCII costs 1
// and é costs 2, "abcé" with `max` 4 is cut after the c, as 3 + 2 exceeds 4.
std::size_t ValueStream::fitting_prefix(std::string_view data, std::size_t max, bool last) const {
  const auto* q = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t i = 0;
  std::size_t used = 0;
  while (i < data.size()) {
    std::size_t length = 1;
    std::size_t cost = width_.ascii();
    if (q[i] >= 0x80) {
      const std::int32_t cp = lenient_char(q + i, data.size() - i, length);
      if (cp < 0 && !last && data.size() - i < 4) break;  // perhaps a character cut short
      cost = cp >= 0 ? width_.of(static_cast<std::uint32_t>(cp)) : length;
    }
    // The first character passes whatever it costs, so a small `max` cannot stall the stream.
    if (used + cost > max && i > 0) break;
    used += cost;
    i += length;
  }
  return i;
}

bool ValueStream::next_raw(std::string& piece, std::size_t max) {
  // A non-string value: its JSON text, cut at character boundaries.
  piece.swap(carry_);
  std::size_t want = max * width_.expansion();
  for (;;) {
    while (piece.size() < want && raw_pos_ < raw_end_) {
      const std::size_t n = std::min<std::uint64_t>(want - piece.size(), raw_end_ - raw_pos_);
      const std::size_t old = piece.size();
      piece.resize(old + n);
      std::size_t got = 0;
      while (got < n) {
        const std::size_t r = reader_.read(piece.data() + old + got, n - got);
        // open() has already read as far as raw_end_, so running out before it means the document
        // gave less this time.
        if (r == 0) throw StreamError(ErrorKind::Json, "the document ended unexpectedly");
        got += r;
      }
      raw_pos_ += n;
    }
    const bool last = raw_pos_ >= raw_end_;
    const std::size_t cut = fitting_prefix(piece, max, last);
    if (cut > 0 || last) {
      // Saves everything from `cut` on, which has to happen before the resize drops it.
      carry_.assign(piece, cut);
      piece.resize(cut);
      break;
    }
    // If only E2 of a three-byte character is held, `want` becomes 5; the next cut takes the three
    // bytes and up to two go to `carry_`.
    want = piece.size() + 4;  // a character longer than what is held: read on
  }
  // This needs both the raw range and the held bytes to be used up, since at the end a non-empty
  // `piece` gives a cut of at least one byte.
  if (piece.empty()) {
    done_ = true;
    return false;
  }
  return true;
}

}  // namespace lumora::fenwix
