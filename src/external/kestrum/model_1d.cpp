// Model1D: one soil column of horizontal layers above a bottom level.
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {

namespace {

// Method lookup on the result starts after Model1D in the class order of self, so __init__ and
// _serialize below reach the inherited versions instead of calling themselves. The class and
// instance are passed explicitly because these bodies are not defined inside a Python class
// statement.
py::object base(Handle self) {
  return rt::call(rt::global("super"_n), rt::global("Model1D"_n), self);
}

py::object geometry(Handle self) {
  return rt::getattr(self, "_geometry"_n);
}

}  // namespace

void model_1d_bodies(rt::Module& m) {
  m.body("Model1D.__init__", [](rt::Args& a) {
    Handle self = a.self();
    static const char* const settings[] = {"natural_strain",
                                           "water_unit_weight",
                                           "verticals_discretization",
                                           "verticals_z_coordinate",
                                           "maintain_profile",
                                           "profile_unit_weight_above_phreatic_level",
                                           "profile_unit_weight_below_phreatic_level",
                                           "end_of_settlement_calculation",
                                           "vertical_drain"};
    py::dict kwargs;
    // The names must stay in the order of the arguments: natural_strain takes a[4] and
    // vertical_drain takes a[12]. The first three arguments go to the base by position.
    for (int i = 0; i < 9; ++i) kwargs[settings[i]] = a[4 + i];
    rt::call_star(rt::getattr(base(self), "__init__"_n), py::make_tuple(a[1], a[2], a[3]), kwargs);
    // The properties read _geometry without checking that it exists, so a placeholder is set here:
    // one layer at 0.0 above a bottom level of -10.0, until update_geometry replaces it.
    py::list layers;
    layers.append(py::make_tuple(0.0, "Undetermined"));
    rt::setattr(self, "_geometry"_n, rt::call(rt::global("_Geometry1D"_n), -10.0, layers));
    py::list verticals;
    verticals.append(rt::call(rt::global("_Vertical"_n), 0.0));
    rt::setattr(self, "_verticals"_n, verticals);
  });

  m.body("Model1D.bottom_level",
         [](Handle self) { return rt::getattr(geometry(self), "bottom_level"_n); });
  m.body("Model1D.top_level",
         [](Handle self) { return rt::getattr(geometry(self), "top_level"_n); });
  m.body("Model1D.layers", [](Handle self) { return rt::getattr(geometry(self), "layers"_n); });
  m.body("Model1D.phreatic_level",
         [](Handle self) { return rt::getattr(geometry(self), "phreatic_level"_n); });

  m.body("Model1D.update_geometry",
         [](Handle self, double bottom_level, Handle layers, Handle phreatic_level) {
           // Every material is looked up before anything else about the layers.
           py::object materials = rt::getattr(self, "_materials"_n);
           // Counts layers from 1, for the error message only.
           int number = 0;
           for (Handle layer : layers) {
             ++number;
             py::object name = item(layer, 1);
             // The result is 1, 0 or -1, where -1 means that the comparison itself raised. An
             // unknown material stops the method before _geometry is assigned, so the previous
             // geometry stays in place.
             const int found = PySequence_Contains(materials.ptr(), name.ptr());
             if (found < 0) rt::throw_current();
             if (!found)
               model_error("Material with name '" + text(name) + "' does not exist (layer " +
                           std::to_string(number) + ")");
           }
           rt::setattr(self, "_geometry"_n,
                       rt::call(rt::global("_Geometry1D"_n), bottom_level, layers, phreatic_level));
         });

  m.body("Model1D._serialize", [](Handle self) {
    py::dict document(rt::call(base(self), "_serialize"_n));
    // Model2D writes 1 under the same key.
    document["model_type"] = 0;
    document["geometry"] = rt::call(geometry(self), "_serialize"_n);
    return document;
  });

  // Reads the attribute of the model rather than the geometry, so a subclass that overrides
  // bottom_level changes this limit too.
  m.body("Model1D._min_vertical_drains",
         [](Handle self) { return rt::getattr(self, "bottom_level"_n); });
  m.body("Model1D._max_vertical_drains",
         [](Handle self) { return rt::getattr(self, "top_level"_n); });
}

}  // namespace lumora::kestrum
