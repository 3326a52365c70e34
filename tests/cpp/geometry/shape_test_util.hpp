// Small helpers shared by the shape kernel tests.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/algo/polyline.hpp"

namespace shape_test {

using lumora::geometry::shape::P3;
using lumora::geometry::shape::Points;

// With two arguments the point lies in the plane z = 0; a third lifts it out, as the plane checks
// need.
inline P3 P(double x, double y, double z = 0) {
  return {x, y, z};
}

using XY = std::vector<std::pair<double, double>>;

// Takes the pairs in order and adds no closing point, so a ring has to be given closed where that
// matters.
inline Points line(const XY& xy) {
  Points p;
  for (const auto& [x, y] : xy) p.push_back(P(x, y));
  return p;
}

// Height is dropped, so points that differ only in z look equal here.
inline XY xy(const Points& pts) {
  XY out;
  for (const P3& p : pts) out.emplace_back(p.x, p.y);
  return out;
}

inline std::vector<XY> xys(const std::vector<Points>& many) {
  std::vector<XY> out;
  for (const Points& p : many) out.push_back(xy(p));
  return out;
}

// The message of the std::invalid_argument that `f` throws.
template <class F>
std::string value_error(F&& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  // Reached when f ends normally; an exception of an unrelated type passes through to the test.
  return "<no value error>";
}

}  // namespace shape_test
