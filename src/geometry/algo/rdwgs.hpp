// Conversion between the Dutch RD grid (metres) and WGS84 latitude/longitude (degrees) by the
// published polynomial approximation.
#pragma once

#include <array>

namespace lumora::geometry::algo {

// Reference point of the conversion: RD (x0, y0) and WGS84 (phi0, lam0).
struct RdReference {
  double x0 = 155000.0;
  double y0 = 463000.0;
  double phi0 = 52.1551744;
  double lam0 = 5.38720621;
};

// The domain of the approximation; every bound is inclusive.
inline constexpr double kRdXMin = -7000.0;
inline constexpr double kRdXMax = 300000.0;
inline constexpr double kRdYMin = 289000.0;
inline constexpr double kRdYMax = 629000.0;
inline constexpr double kLatMin = 50.56846369435836;
inline constexpr double kLatMax = 53.627020058901856;
inline constexpr double kLonMin = 3.100559333335453;
inline constexpr double kLonMax = 7.578928993560541;

inline bool outside(double v, double lo, double hi) {
  return v < lo || v > hi;
}

// [latitude, longitude] of the RD point (x, y).
std::array<double, 2> rd_to_wgs(double x, double y, const RdReference& ref);
// [x, y] of the WGS84 point (latitude, longitude).
std::array<double, 2> wgs_to_rd(double lat, double lon, const RdReference& ref);

}  // namespace lumora::geometry::algo
