// The geometry Material: appearance and physical properties of a solid.
#include "geometry/geometry.hpp"

namespace lumora::geometry {
namespace {

const rt::Name n_uuid_module("uuid");
const rt::Name n_trimesh("trimesh");
const rt::Name uuid{"uuid"}, _density{"_density"}, _price{"_price"}, _roughness{"_roughness"},
    _metalness{"_metalness"}, _opacity{"_opacity"}, rgb{"rgb"};

}  // namespace

void declare_material(rt::Module& m) {
  rt::ClassBuilder c(m, "Material");
  c.def("__init__",
        "(self, name: str, density: float = None, price: float = None, *, "
        "threejs_type: str = 'MeshStandardMaterial', threejs_roughness: float = 0.7, "
        "threejs_metalness: float = 0.8, threejs_opacity: float = 1.0, "
        "color: Color = Color(221, 221, 221))",
        [](rt::Args& a) -> py::object {
    static const rt::Name uuid1("uuid1");
    PyObject* self = a.ptr(0);
    rt::setattr(self, uuid, steal(PyObject_CallMethodNoArgs(global(n_uuid_module), uuid1.ptr())));
    rt::setattr(self, names::_name, a[1]);
    rt::setattr(self, _density, a[2]);
    rt::setattr(self, _price, a[3]);
    rt::setattr(self, names::color, a[8]);
    rt::setattr(self, _roughness, a[5]);
    rt::setattr(self, _metalness, a[6]);
    rt::setattr(self, _opacity, a[7]);
    return py::none();
  }, R"(
:param name:
:param density:
:param price:
:param threejs_type: Legacy, no longer used.
:param threejs_roughness: Between 0 - 1 where closer to 1 gives the material a rough texture.
:param threejs_metalness: Between 0 - 1 where closer to 1 gives the material a shiny metal look.
:param threejs_opacity: Between 0 - 1 where closer to 0 makes the material less visible.
:param color:
)");
  c.property("name", "(self) -> str", [](rt::Args& a) { return rt::getattr(a[0], names::_name); });
  c.property("density", "(self) -> Optional[float]", [](rt::Args& a) { return rt::getattr(a[0], _density); });
  c.setter("density", "(self, value: float) -> None", [](rt::Args& a) -> py::object {
    rt::setattr(a[0], _density, a[1]);
    return py::none();
  });
  c.property("price", "(self) -> Optional[float]", [](rt::Args& a) { return rt::getattr(a[0], _price); });
  c.setter("price", "(self, value: float) -> None", [](rt::Args& a) -> py::object {
    rt::setattr(a[0], _price, a[1]);
    return py::none();
  });
  c.def("_to_trimesh", "(self) -> trimesh.visual.TextureVisuals", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    py::object opacity = rt::getattr(self, _opacity);
    const bool opaque = algo::is_close(rt::as_double(opacity), 1.0, algo::Tolerance{1e-9, 0.0});
    py::object components = rt::getattr(rt::getattr(self, names::color), rgb);
    py::object items = steal(PySequence_Tuple(components.ptr()));
    const Py_ssize_t n = PyTuple_GET_SIZE(items.ptr());
    if (n != 3) {
      if (n > 3) PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 3)");
      else PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 3, got %zd)", n);
      rt::throw_current();
    }
    py::list factors;
    py::object scale = py::int_(255);
    for (Py_ssize_t i = 0; i < 3; ++i)
      factors.append(steal(PyNumber_TrueDivide(PyTuple_GET_ITEM(items.ptr(), i), scale.ptr())));
    factors.append(opacity);
    py::object visual = borrow(global(n_trimesh)).attr("visual");
    py::object material = visual.attr("material").attr("PBRMaterial")(
        py::arg("name") = rt::getattr(self, names::_name),
        py::arg("metallicFactor") = rt::getattr(self, _metalness),
        py::arg("roughnessFactor") = rt::getattr(self, _roughness),
        py::arg("alphaMode") = opaque ? "OPAQUE" : "BLEND", py::arg("alphaCutoff") = 1.0,
        py::arg("baseColorFactor") = factors);
    return visual.attr("TextureVisuals")(py::arg("material") = material);
  });
  c.finish();
}

}  // namespace lumora::geometry
