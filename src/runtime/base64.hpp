// Decoding of canonical base64 text (plain C++, no Python): the RFC 4648 standard alphabet,
// whole groups of four characters, "=" only as one or two final padding characters. This is
// the form encoders write; callers hand any other text to Python's decoder, which keeps its
// lenient rules (skipped characters, missing or excess padding) and its error messages.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumora::base64 {

namespace detail {

// A character outside the alphabet ("=" included) sets this bit in its group's value.
inline constexpr std::uint32_t kBad = 0x80000000u;

// The 6-bit value of each alphabet character shifted to its place in a group of four.
constexpr std::array<std::uint32_t, 256> make_table(int shift) {
  std::array<std::uint32_t, 256> t{};
  for (auto& v : t) v = kBad;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint32_t>(i) << shift;
  return t;
}

inline constexpr std::array<std::array<std::uint32_t, 256>, 4> kTables = {
    make_table(18), make_table(12), make_table(6), make_table(0)};

// The 24 bits of the group at `p`, with kBad set when a character is outside the alphabet.
inline std::uint32_t group(const char* p) {
  const auto c = [p](int i) { return static_cast<unsigned char>(p[i]); };
  return kTables[0][c(0)] | kTables[1][c(1)] | kTables[2][c(2)] | kTables[3][c(3)];
}

inline void put3(std::uint32_t v, unsigned char* out) {
  out[0] = static_cast<unsigned char>(v >> 16);
  out[1] = static_cast<unsigned char>(v >> 8);
  out[2] = static_cast<unsigned char>(v);
}

// The "=" characters that end `text`, at most two counted.
inline std::size_t padding(std::string_view text) {
  if (text.empty() || text.back() != '=') return 0;
  return text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
}

}  // namespace detail

// The number of bytes that `text` decodes to when its length and padding are canonical (the
// other characters are checked while decoding), else nothing.
inline std::optional<std::size_t> decoded_size(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  return text.size() / 4 * 3 - detail::padding(text);
}

// Bytes per piece of `decode_pieces`: a multiple of 3 and of 12 (whole groups of four
// characters, whole 32-bit values and whole vertices of three of them).
inline constexpr std::size_t kPieceBytes = 3072;

// Decodes text whose length and padding are canonical (`decoded_size` has a value), calling
// `sink(const unsigned char* bytes, std::size_t n)` for consecutive pieces of its bytes, each
// of kPieceBytes except the last, which may be shorter. The padding bits of the last group are
// ignored, as Python's decoder ignores them. Returns false, having stopped before the piece
// that holds it, when a character is outside the alphabet or "=" stands before the padding.
template <class Sink>
bool decode_pieces(std::string_view text, Sink&& sink) {
  constexpr std::size_t kPieceChars = kPieceBytes / 3 * 4;
  unsigned char buffer[kPieceBytes];
  const std::size_t pad = detail::padding(text);
  for (std::size_t done = 0; done < text.size();) {
    const char* p = text.data() + done;
    const std::size_t chars = std::min(text.size() - done, kPieceChars);
    const bool last = done + chars == text.size();
    // The padded group is read with "A" (zero bits) in place of its "=".
    const std::size_t plain = last && pad ? chars - 4 : chars;
    std::uint32_t bad = 0;
    for (std::size_t i = 0; i < plain; i += 4) {
      const std::uint32_t v = detail::group(p + i);
      bad |= v;
      detail::put3(v, buffer + i / 4 * 3);
    }
    std::size_t bytes = plain / 4 * 3;
    if (plain != chars) {
      const char group[4] = {p[plain], p[plain + 1], pad == 2 ? 'A' : p[plain + 2], 'A'};
      const std::uint32_t v = detail::group(group);
      bad |= v;
      detail::put3(v, buffer + bytes);
      bytes += 3 - pad;
    }
    if (bad & detail::kBad) return false;
    sink(static_cast<const unsigned char*>(buffer), bytes);
    done += chars;
  }
  return true;
}

}  // namespace lumora::base64
