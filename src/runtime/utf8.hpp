// UTF-8 text walking for the text readers' kernels (plain C++, no Python).
#pragma once

#include <cstddef>
#include <string_view>

namespace lumora::utf8 {

// The code point at `pos` and its length in bytes (texts come from Python, so they are
// well-formed; a stray byte counts as one code point).
inline char32_t decode(std::string_view t, std::size_t pos, std::size_t& len) {
  const auto c = static_cast<unsigned char>(t[pos]);
  if (c < 0x80) {
    len = 1;
    return c;
  }
  std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (pos + n > t.size()) n = 1;
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t i = 1; i < n; ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(t[pos + i]) & 0x3F);
  len = n;
  return cp;
}

}  // namespace lumora::utf8
