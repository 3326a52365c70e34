// Mesh buffers of the drawable solids: the shared vertex and face lists of a triangle
// assembly, the side wall of a straight extrusion and the check of outside face lists.
#pragma once

#include "geometry/algo/vector.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumora::geometry::algo::mesh {

// A triangle mesh as flat buffers: x, y, z per vertex and three vertex positions per face.
struct Buffers {
  std::vector<double> vertices;
  std::vector<std::int64_t> faces;

  std::size_t vertex_count() const { return vertices.size() / 3; }
  std::size_t face_count() const { return faces.size() / 3; }
};

// The shared vertex list and the face list of a list of triangles. `corners` holds nine
// numbers per triangle: x, y, z of its first, second and third corner. Unless `skip_merge`,
// a corner takes the position of the last stored vertex it equals (coordinate-wise within
// `tol`); a stored vertex that equals the first corner is not compared with the second or
// third, nor one that equals the second with the third. Corners that match nothing are
// stored in the order c1, c2, c3, so each face keeps its triangle's winding. The result is
// the one of comparing every corner with every stored vertex, found through a grid.
Buffers merge_triangle_corners(std::span<const double> corners, const Tolerance& tol,
                               bool skip_merge);

// The same result by comparing every corner with every stored vertex; the grid falls back to
// it when the coordinates are too large for its cells.
Buffers merge_triangle_corners_by_scan(std::span<const double> corners, const Tolerance& tol);

// Corners of the side wall of an extrusion of `profile` (x, y, z per point) by `length` along
// +z: for every consecutive pair A, B of the profile (no pair from the last point back to the
// first) the triangles (B, A, B') and (B', A, A'), primes raised by `length`. Nine numbers per
// triangle, as merge_triangle_corners takes them.
std::vector<double> extrusion_side_wall(std::span<const double> profile, double length);

// Position in `faces` of the first index that is negative or not below `vertex_count`.
std::optional<std::size_t> first_face_index_out_of_range(std::span<const std::int64_t> faces,
                                                         std::size_t vertex_count);

}  // namespace lumora::geometry::algo::mesh
