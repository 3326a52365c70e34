// Bench-only extension: the polygon triangulation kernel on numpy arrays, as earcut is called,
// so that the kernel alone can be timed beside it (the module's triangulation adds its
// Point and Triangle objects).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "geometry/algo/triangulate.hpp"

namespace py = pybind11;
namespace shape = lumora::geometry::shape;

PYBIND11_MODULE(_geometry_kernels, m) {
  // The ear-clipping triangles of an (n, 2) array of corners, as an (n - 2, 3) array of
  // corner indices, with the package's default tolerances.
  m.def("triangulate", [](py::array_t<double, py::array::c_style | py::array::forcecast> xy) {
    if (xy.ndim() != 2 || xy.shape(1) != 2) throw std::invalid_argument("expected an (n, 2) array");
    const auto n = static_cast<std::size_t>(xy.shape(0));
    const double* v = xy.data();
    shape::Points pts(n);
    for (std::size_t i = 0; i < n; ++i) pts[i] = {v[2 * i], v[2 * i + 1], 0.0};
    const auto tris = shape::triangulate(pts, lumora::geometry::algo::line_tolerances(1e-9, 1e-6));
    py::array_t<std::uint32_t> out({static_cast<py::ssize_t>(tris.size()), py::ssize_t{3}});
    std::uint32_t* o = out.mutable_data();
    for (std::size_t t = 0; t < tris.size(); ++t)
      for (int k = 0; k < 3; ++k) o[3 * t + k] = static_cast<std::uint32_t>(tris[t][k]);
    return out;
  });
}
