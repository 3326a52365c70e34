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

  // The objects that Polygon._triangles() gives for `count` triangles, made without cutting
  // anything: per triangle a bare instance of `cls` with `profile` (a new list of the three
  // points) and `vertices` (three new lists of the float `f`), set by the generic store,
  // with the cyclic collector paused as the module pauses it. The cost of these objects
  // alone is the floor under the module's triangulation on top of its kernel.
  m.def("triangle_objects", [](py::type cls, py::ssize_t count, py::object p1, py::object p2,
                               py::object p3, py::float_ f) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    PyObject* const points[3] = {p1.ptr(), p2.ptr(), p3.ptr()};
    const auto name = [](const char* s) {
      return py::reinterpret_steal<py::object>(PyUnicode_InternFromString(s));
    };
    const py::object profile_name = name("profile"), vertices_name = name("vertices");
    py::tuple empty;
    struct Pause {
      int was_enabled = PyGC_Disable();
      ~Pause() {
        if (was_enabled) PyGC_Enable();
      }
    } pause;
    py::list out(count);
    for (py::ssize_t i = 0; i < count; ++i) {
      auto t = py::reinterpret_steal<py::object>(type->tp_new(type, empty.ptr(), nullptr));
      auto profile = py::reinterpret_steal<py::object>(PyList_New(3));
      auto vertices = py::reinterpret_steal<py::object>(PyList_New(3));
      if (!t || !profile || !vertices) throw py::error_already_set();
      for (int k = 0; k < 3; ++k) {
        PyList_SET_ITEM(profile.ptr(), k, Py_NewRef(points[k]));
        PyObject* v = PyList_New(3);
        if (!v) throw py::error_already_set();
        for (int j = 0; j < 3; ++j) PyList_SET_ITEM(v, j, Py_NewRef(f.ptr()));
        PyList_SET_ITEM(vertices.ptr(), k, v);
      }
      if (PyObject_GenericSetAttr(t.ptr(), profile_name.ptr(), profile.ptr()) < 0 ||
          PyObject_GenericSetAttr(t.ptr(), vertices_name.ptr(), vertices.ptr()) < 0)
        throw py::error_already_set();
      PyList_SET_ITEM(out.ptr(), i, t.release().ptr());
    }
    return out;
  });
}
