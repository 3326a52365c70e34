#include "geometry/algo/rdwgs.hpp"

#include <algorithm>
#include <cmath>

namespace lumora::geometry::algo {
namespace {

struct Term {
  int p;
  int q;
  double coefficient;
};

// Latitude in arc seconds from the scaled RD offsets.
constexpr Term kLatitude[] = {
    {0, 1, 3235.65389}, {2, 0, -32.58297}, {0, 2, -0.24750}, {2, 1, -0.84978},
    {0, 3, -0.06550},   {2, 2, -0.01709},  {1, 0, -0.00738}, {4, 0, 0.00530},
    {2, 3, -0.00039},   {4, 1, 0.00033},   {1, 1, -0.00012},
};
// Longitude in arc seconds from the scaled RD offsets.
constexpr Term kLongitude[] = {
    {1, 0, 5260.52916}, {1, 1, 105.94684}, {1, 2, 2.45656},  {3, 0, -0.81885},
    {1, 3, 0.05594},    {3, 1, -0.05607},  {0, 1, 0.01199},  {3, 2, -0.00256},
    {1, 4, 0.00128},    {0, 2, 0.00022},   {2, 0, -0.00022}, {5, 0, 0.00026},
};
// RD x in metres from the scaled WGS84 offsets.
constexpr Term kRdX[] = {
    {0, 1, 190094.945}, {1, 1, -11832.228}, {2, 1, -114.221}, {0, 3, -32.391}, {1, 0, -0.705},
    {3, 1, -2.340},     {1, 3, -0.608},     {0, 2, -0.008},   {2, 3, 0.148},
};
// RD y in metres from the scaled WGS84 offsets.
constexpr Term kRdY[] = {
    {1, 0, 309056.544}, {0, 2, 3638.893}, {2, 0, 73.077}, {1, 2, -157.984}, {3, 0, 59.788},
    {0, 1, 0.433},      {2, 2, -6.439},   {1, 1, -0.032}, {0, 4, 0.092},    {1, 4, -0.054},
};

template <size_t N>
constexpr int max_exponent(const Term (&terms)[N], bool of_p) {
  int m = 0;
  for (const Term& t : terms) m = std::max(m, of_p ? t.p : t.q);
  return m;
}
static_assert(max_exponent(kLatitude, true) <= 5 && max_exponent(kLongitude, true) <= 5);
static_assert(max_exponent(kLatitude, false) <= 4 && max_exponent(kLongitude, false) <= 4);
static_assert(max_exponent(kRdX, true) <= 3 && max_exponent(kRdY, true) <= 3);
static_assert(max_exponent(kRdX, false) <= 4 && max_exponent(kRdY, false) <= 4);

// v^0 .. v^N: each power computed once, by pow as every term would (a zeroth power is 1,
// also of 0 and of NaN).
template <int N>
std::array<double, N + 1> powers(double v) {
  std::array<double, N + 1> out;
  out[0] = 1.0;
  for (int k = 1; k <= N; ++k) out[k] = std::pow(v, static_cast<double>(k));
  return out;
}

// Each term is (coefficient a^p) b^q, added in table order to a sum from 0.
template <size_t N, size_t P, size_t Q>
double series(const Term (&terms)[N], const std::array<double, P>& a,
              const std::array<double, Q>& b) {
  double sum = 0.0;
  for (const Term& t : terms) sum += (t.coefficient * a[t.p]) * b[t.q];
  return sum;
}

}  // namespace

std::array<double, 2> rd_to_wgs(double x, double y, const RdReference& ref) {
  const auto a = powers<5>(1e-5 * (x - ref.x0));
  const auto b = powers<4>(1e-5 * (y - ref.y0));
  const double phi = series(kLatitude, a, b);
  const double lam = series(kLongitude, a, b);
  return {ref.phi0 + phi / 3600.0, ref.lam0 + lam / 3600.0};
}

std::array<double, 2> wgs_to_rd(double lat, double lon, const RdReference& ref) {
  const auto a = powers<3>(0.36 * (lat - ref.phi0));
  const auto b = powers<4>(0.36 * (lon - ref.lam0));
  const double x = series(kRdX, a, b) + ref.x0;
  const double y = series(kRdY, a, b) + ref.y0;
  return {x, y};
}

}  // namespace lumora::geometry::algo
