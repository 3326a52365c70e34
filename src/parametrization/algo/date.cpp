#include "parametrization/algo/date.hpp"

namespace lumora::parametrization::algo {

namespace {

bool digit(char c) {
  return c >= '0' && c <= '9';
}

bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// The month: 1[0-2] | 0[1-9] | [1-9], the first alternative that matches.
bool month(std::string_view s, size_t& i, int& out) {
  if (i + 1 < s.size() && s[i] == '1' && s[i + 1] >= '0' && s[i + 1] <= '2') {
    out = 10 + (s[i + 1] - '0');
    i += 2;
    return true;
  }
  if (i + 1 < s.size() && s[i] == '0' && s[i + 1] >= '1' && s[i + 1] <= '9') {
    out = s[i + 1] - '0';
    i += 2;
    return true;
  }
  if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
    out = s[i] - '0';
    i += 1;
    return true;
  }
  return false;
}

// The day: 3[01] | [12][0-9] | 0[1-9] | [1-9] | ' '[1-9], the first alternative that matches.
bool day(std::string_view s, size_t& i, int& out) {
  const bool two = i + 1 < s.size();
  if (two && s[i] == '3' && (s[i + 1] == '0' || s[i + 1] == '1')) {
    out = 30 + (s[i + 1] - '0');
    i += 2;
    return true;
  }
  if (two && (s[i] == '1' || s[i] == '2') && digit(s[i + 1])) {
    out = (s[i] - '0') * 10 + (s[i + 1] - '0');
    i += 2;
    return true;
  }
  if (two && s[i] == '0' && s[i + 1] >= '1' && s[i + 1] <= '9') {
    out = s[i + 1] - '0';
    i += 2;
    return true;
  }
  if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
    out = s[i] - '0';
    i += 1;
    return true;
  }
  if (two && s[i] == ' ' && s[i + 1] >= '1' && s[i + 1] <= '9') {
    out = s[i + 1] - '0';
    i += 2;
    return true;
  }
  return false;
}

// Two digits at `i` forming a number up to `max`.
bool two_digits(std::string_view s, size_t& i, int max) {
  if (i + 1 >= s.size() || !digit(s[i]) || !digit(s[i + 1])) return false;
  const int v = (s[i] - '0') * 10 + (s[i + 1] - '0');
  i += 2;
  return v <= max;
}

// An optional fraction of a second as isoformat() writes it: a dot and six digits, not all zero
// (no fraction is written for zero microseconds). `nonzero` tells whether one was read.
bool microseconds(std::string_view s, size_t& i, bool& nonzero) {
  nonzero = false;
  if (i == s.size() || s[i] != '.') return true;
  ++i;
  for (int k = 0; k < 6; ++k, ++i) {
    if (i == s.size() || !digit(s[i])) return false;
    nonzero = nonzero || s[i] != '0';
  }
  return nonzero;
}

// HH:MM:SS with an optional fraction.
bool clock_time(std::string_view s, size_t& i) {
  if (!two_digits(s, i, 23) || i >= s.size() || s[i++] != ':') return false;
  if (!two_digits(s, i, 59) || i >= s.size() || s[i++] != ':') return false;
  bool fraction = false;
  return two_digits(s, i, 59) && microseconds(s, i, fraction);
}

// Whether the two digits before `end` are "00".
bool zeros(std::string_view s, size_t end) {
  return s[end - 2] == '0' && s[end - 1] == '0';
}

// A UTC offset as isoformat() writes it: +HH:MM or -HH:MM, then :SS only where the seconds or
// microseconds are not zero, then a fraction only where the microseconds are not zero. A negative
// offset is never zero, so "-00:00" is not written.
bool zone(std::string_view s, size_t& i) {
  const bool negative = s[i] == '-';
  if (s[i] != '+' && !negative) return false;
  ++i;
  if (!two_digits(s, i, 23) || i >= s.size() || s[i++] != ':' || !two_digits(s, i, 59))
    return false;
  bool zero = zeros(s, i) && zeros(s, i - 3);
  if (i < s.size()) {
    if (s[i++] != ':' || !two_digits(s, i, 59)) return false;
    const bool zero_seconds = zeros(s, i);
    bool fraction = false;
    if (!microseconds(s, i, fraction) || (zero_seconds && !fraction)) return false;
    zero = false;
  }
  return i == s.size() && !(negative && zero);
}

}  // namespace

bool parse_iso_date_time(std::string_view s, Date& out) {
  // YYYY-MM-DD exactly, then the time.
  if (s.size() < 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T') return false;
  for (const size_t k : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (!digit(s[k])) return false;
  Date d;
  if (!parse_iso_date(s.substr(0, 10), d)) return false;
  size_t i = 11;
  if (!clock_time(s, i)) return false;
  if (i < s.size() && !zone(s, i)) return false;
  out = d;
  return true;
}

bool parse_iso_date(std::string_view s, Date& out) {
  if (s.size() < 8) return false;
  for (size_t k = 0; k < 4; ++k)
    if (!digit(s[k])) return false;
  const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  size_t i = 4;
  if (s[i++] != '-') return false;
  int m = 0, d = 0;
  if (!month(s, i, m)) return false;
  if (i >= s.size() || s[i++] != '-') return false;
  if (!day(s, i, d)) return false;
  if (i != s.size()) return false;
  if (y < 1 || d > days_in_month(y, m)) return false;
  out = Date{y, m, d};
  return true;
}

}  // namespace lumora::parametrization::algo
