// The float text kernel against texts that Python's repr() gives for the same doubles.
#include "external/morvane/algo/float_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// float_repr returns the number of characters written, which sets the string's length, so no
// terminating zero is needed.
std::string text(double d) {
  char buf[40];
  return std::string(buf, lumora::morvane::float_repr(d, buf));
}

TEST(FloatText, MatchesPythonRepr) {
  // The values sit on both sides of the switches to exponent form, below 1e-4 and from 1e16 on,
  // and include negative zero and the smallest and largest positive finite doubles.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-2.675, "-2.675"},
      {1e-4, "0.0001"},
      {9.9999e-5, "9.9999e-05"},
      {1e-5, "1e-05"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {123456789012345.6, "123456789012345.6"},
      {1234567890123456.0, "1234567890123456.0"},
      {0.30000000000000004, "0.30000000000000004"},
      {987000000.0, "987000000.0"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {2.5e-7, "2.5e-07"},
      {0.001001, "0.001001"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(text(value), expected) << expected;
}

}  // namespace
