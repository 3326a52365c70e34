// The geometry Material: appearance and physical properties of a solid.
#include "geometry/geometry.hpp"

namespace lumora::geometry {

void material_bodies(rt::Module& m) {
  m.body("Material.__init__", [](Handle self, Handle name, Handle density, Handle price,
                                 Handle /*threejs_type*/, Handle threejs_roughness,
                                 Handle threejs_metalness, Handle threejs_opacity, Handle color) {
    // Every material gets its own identifier when it is made, even if all its other properties
    // equal those of another.
    rt::setattr(self, "uuid"_n, rt::call(rt::global("uuid"_n), "uuid1"_n));
    rt::setattr(self, "_name"_n, name);
    rt::setattr(self, "_density"_n, density);
    rt::setattr(self, "_price"_n, price);
    rt::setattr(self, "color"_n, color);
    rt::setattr(self, "_roughness"_n, threejs_roughness);
    rt::setattr(self, "_metalness"_n, threejs_metalness);
    rt::setattr(self, "_opacity"_n, threejs_opacity);
  });
  // The name has a getter only, while density and price below also have setters.
  m.body("Material.name", [](Handle self) { return rt::getattr(self, "_name"_n); });
  m.body("Material.density", [](Handle self) { return rt::getattr(self, "_density"_n); });
  // The value is stored as given, with no conversion or range check, and the getter returns that
  // same object.
  m.body("Material.density.setter",
         [](Handle self, Handle value) { rt::setattr(self, "_density"_n, value); });
  m.body("Material.price", [](Handle self) { return rt::getattr(self, "_price"_n); });
  m.body("Material.price.setter",
         [](Handle self, Handle value) { rt::setattr(self, "_price"_n, value); });
  m.body("Material._to_trimesh", [](Handle self) {
    py::object opacity = rt::getattr(self, "_opacity"_n);
    // The alpha mode depends on this test: an opacity of 1.0 gives OPAQUE, while 0.5 gives BLEND.
    // The small tolerance absorbs rounding.
    const bool opaque = algo::is_close(rt::as_double(opacity), 1.0, algo::Tolerance{1e-9, 0.0});
    py::object components = rt::getattr(rt::getattr(self, "color"_n), "rgb"_n);
    py::object items = rt::steal(PySequence_Tuple(components.ptr()));
    const Py_ssize_t n = PyTuple_GET_SIZE(items.ptr());
    // The loop below reads the tuple without bounds checks, so the count of exactly three must be
    // settled first.
    if (n != 3) unpack_error(3, n);
    py::list factors;
    // Colour components are scaled from 0..255 to 0..1 by true division, so (255, 128, 0) becomes
    // about (1.0, 0.502, 0.0).
    py::object scale = py::int_(255);
    for (Py_ssize_t i = 0; i < 3; ++i)
      factors.append(rt::steal(PyNumber_TrueDivide(PyTuple_GET_ITEM(items.ptr(), i), scale.ptr())));
    // Opacity goes in last, as the alpha of the base colour, and isn't divided by 255 because it
    // is already a fraction.
    factors.append(opacity);
    py::object visual = rt::getattr(rt::global("trimesh"_n), "visual"_n);
    // The class first, then the material's attributes in the order of the arguments.
    py::object pbr = rt::getattr(rt::getattr(visual, "material"_n), "PBRMaterial"_n);
    py::object name = rt::getattr(self, "_name"_n);
    py::object metalness = rt::getattr(self, "_metalness"_n);
    py::object roughness = rt::getattr(self, "_roughness"_n);
    py::object material = rt::call(
        pbr, rt::kw("name"_n, name), rt::kw("metallicFactor"_n, metalness),
        rt::kw("roughnessFactor"_n, roughness), rt::kw("alphaMode"_n, opaque ? "OPAQUE" : "BLEND"),
        rt::kw("alphaCutoff"_n, 1.0), rt::kw("baseColorFactor"_n, factors));
    // The material is wrapped in a visual, the form in which a mesh takes its appearance.
    return rt::call(rt::getattr(visual, "TextureVisuals"_n), rt::kw("material"_n, material));
  });
}

}  // namespace lumora::geometry
