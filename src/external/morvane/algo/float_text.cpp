#include "external/morvane/algo/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace lumora::morvane {

namespace {

constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Values that are a decimal of at most 15 significant digits (most measured data): that decimal
// is then the shortest text that reads back as the value, since two different decimals of at
// most 15 digits never round to the same double. Returns 0 when the value is not such a
// decimal or lies outside the fixed-notation range.
std::size_t short_decimal(double value, char* out) {
  const double magnitude = value < 0 ? -value : value;
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return 0;
  for (int k = 0; k <= 15; ++k) {
    const double scaled = magnitude * kPowers[k];
    if (scaled >= 1e15) return 0;
    const double whole = std::nearbyint(scaled);
    if (whole / kPowers[k] != magnitude) continue;
    // magnitude is the double nearest to whole / 10^k: write whole with k decimals.
    unsigned long long n = static_cast<unsigned long long>(whole);
    int decimals = k;
    while (decimals > 0 && n % 10 == 0) {
      n /= 10;
      --decimals;
    }
    char digits[24];
    int len = 0;
    do {
      digits[len++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n);
    char* o = out;
    if (value < 0) *o++ = '-';
    if (len <= decimals) {
      *o++ = '0';
      *o++ = '.';
      for (int i = len; i < decimals; ++i) *o++ = '0';
      while (len) *o++ = digits[--len];
    } else {
      while (len > decimals) *o++ = digits[--len];
      *o++ = '.';
      if (decimals == 0) *o++ = '0';
      while (len) *o++ = digits[--len];
    }
    return static_cast<std::size_t>(o - out);
  }
  return 0;
}

}  // namespace

std::size_t float_repr(double value, char* out) {
  if (const std::size_t n = short_decimal(value, out)) return n;
  char sci[40];
  const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  const char* end = res.ptr;
  char* o = out;
  if (*p == '-') *o++ = *p++;
  // Mantissa digits without the point, and the decimal exponent.
  char digits[24];
  int n = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  const char* exp_text = p;  // "e+XX"
  int exponent = 0;
  bool negative_exponent = false;
  for (++p; p < end; ++p) {
    if (*p == '-')
      negative_exponent = true;
    else if (*p != '+')
      exponent = exponent * 10 + (*p - '0');
  }
  if (negative_exponent) exponent = -exponent;

  if (exponent < -4 || exponent >= 16) {
    // Scientific form: the same text as to_chars wrote.
    const char* q = (sci[0] == '-') ? sci + 1 : sci;
    const std::size_t len = static_cast<std::size_t>(exp_text - q);
    std::memcpy(o, q, len);
    o += len;
    std::memcpy(o, exp_text, static_cast<std::size_t>(end - exp_text));
    o += end - exp_text;
    return static_cast<std::size_t>(o - out);
  }
  if (exponent < 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = -1; i > exponent; --i) *o++ = '0';
    std::memcpy(o, digits, static_cast<std::size_t>(n));
    o += n;
    return static_cast<std::size_t>(o - out);
  }
  // Integer part: digits 0..exponent (padded with zeros), then the fraction or ".0".
  for (int i = 0; i <= exponent; ++i) *o++ = i < n ? digits[i] : '0';
  *o++ = '.';
  if (n > exponent + 1) {
    std::memcpy(o, digits + exponent + 1, static_cast<std::size_t>(n - exponent - 1));
    o += n - exponent - 1;
  } else {
    *o++ = '0';
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace lumora::morvane
