// Soil materials, cone penetration tests, profile layers and profiles.
#include "external/morvane/morvane.hpp"

namespace lumora::morvane {
namespace {

void material_bodies(rt::Module& m) {
  m.body("_Material.__init__", [](rt::Args& a) {
    // Slots: 1 soil_type, 2 gam_dry, 3 gam_wet, 4 color, then the keyword-only values.
    Handle self = a.self();
    // Slots 2, 3, 4 and 1 are stored by hand because slot 4 needs a default; store_slots then
    // takes over from slot 5, so a new positional argument means moving that start index as well.
    set_attr(self, "_gam_dry", a[2]);
    set_attr(self, "_gam_wet", a[3]);
    // A falsy color, such as None, is replaced by a Color built from "white". The Color global is
    // looked up only in that case, and serialize can count on a color being there.
    set_attr(self, "_color",
             rt::truth(a[4]) ? py::object(rt::borrow(a[4]))
                             : rt::call(rt::global("Color"_n), "white"_n));
    set_attr(self, "_soil_type", a[1]);
    store_slots(a, 5);
    return py::none();
  });
  m.body("_Material.color", [](Handle self) { return rt::getattr(self, "_color"_n); });
  // The color is read through the color property and then its rovovizo attribute, while the other
  // entries come from the stored fields. The dict keeps insertion order, so the key loop is split
  // in two to place max_cone_resist_type between cu and max_cone_resist.
  m.body("_Material.serialize", [](Handle self) {
    py::dict d;
    set(d, "color", rt::getattr(rt::getattr(self, "color"_n), "rovovizo"_n));
    set(d, "soil_type", value_of(get(self, "_soil_type")));
    for (const char* key : {"gam_dry", "gam_wet", "e0", "diameter_d50", "min_void_ratio",
                            "max_void_ratio", "cohesion", "phi", "cu"})
      set(d, key, field(self, key));
    set(d, "max_cone_resist_type", value_of(get(self, "_max_cone_resist_type")));
    for (const char* key : {"max_cone_resist", "use_tension", "ca", "cc"})
      set(d, key, field(self, key));
    return d;
  });
}

void cpt_bodies(rt::Module& m) {
  // The header texts are checked after the numbers have been converted on entry.
  m.body("_CPT.__init__",
         [](rt::Args& a) {
           // Slots: 1 measurements, 2 ground_level, 3 rule, 4 min_layer_thickness, 5 imported,
           // 6 project_name, 7 project_id, 8 client_name, 9 file_date, 10 gef_version, 11 x, 12 y,
           // 13 excavation_depth.
           const std::pair<int, const char*> headers[] = {
               {6, "project_name"}, {7, "project_id"}, {8, "client_name"}, {10, "gef_version"}};
           // These checks and the row limit run before the first attribute is set, so a rejected
           // call leaves nothing stored on self.
           for (const auto& [slot, name] : headers) require_text(a[slot], name);
           const Py_ssize_t rows = length(a[1]);
           // The limit is inclusive: 5000 rows pass and 5001 raise.
           if (rows > 5000)
             model_error("Maximum number of rows in measurement data is 5000 (" +
                         std::to_string(rows) + ")");
           Handle self = a.self();
           // Each slot is stored under the name slot_attr gives for it. Only slot 9 is named by
           // hand, because it has a default; a new argument needs the upper bound of 13 raised.
           for (int i = 1; i <= 13; ++i) {
             if (i == 9) {
               // A falsy date becomes 1 January 1900, which serialize writes as "1900-01-01", so
               // strftime has a date to work on even when none was given.
               set_attr(self, "_file_date",
                        rt::truth(a[9]) ? rt::borrow(a[9])
                                        : rt::call(rt::global("datetime"_n), 1900, 1, 1));
               continue;
             }
             rt::setattr(self, slot_attr(a, i), a[i]);
           }
           return py::none();
         },
         {{"project_name", rt::Check::None},
          {"project_id", rt::Check::None},
          {"client_name", rt::Check::None},
          {"gef_version", rt::Check::None}});
  m.body("_CPT.serialize", [](Handle self) {
    py::dict d;
    set(d, "measurements", get(self, "_measurements"));
    set(d, "ground_level", get(self, "_ground_level"));
    set(d, "rule", value_of(get(self, "_rule")));
    // The keys are written in two groups so that file_date, which needs formatting, lands between
    // client_name and gef_version.
    for (const char* key :
         {"min_layer_thickness", "imported", "project_name", "project_id", "client_name"})
      set(d, key, field(self, key));
    set(d, "file_date", rt::call(get(self, "_file_date"), "strftime"_n, "%Y-%m-%d"));
    for (const char* key : {"gef_version", "x", "y", "excavation_depth"})
      set(d, key, field(self, key));
    return d;
  });
}

void profile_bodies(rt::Module& m) {
  // The material name is checked after the numbers have been converted on entry.
  m.body("ProfileLayer.__init__",
         [](rt::Args& a) {
           // The check comes before store_slots, so a layer with a refused material gets no
           // attributes.
           require_text(a[2], "material");
           store_slots(a);
           return py::none();
         },
         {{"material", rt::Check::None}});
  m.body("ProfileLayer.material", [](Handle self) { return get(self, "_material"); });
  m.body("ProfileLayer._serialize", [](Handle self) {
    py::dict d;
    for (const char* key :
         {"top_level", "material", "ad_pore_pressure_at_top", "ad_pore_pressure_at_bottom", "ocr"})
      set(d, key, field(self, key));
    return d;
  });
  m.body("_Profile.__init__", [](rt::Args& a) {
    // Slot 2 holds the layers. They are counted before anything is stored: 100 layers pass and 101
    // raise.
    const Py_ssize_t n = length(a[2]);
    if (n > 100)
      model_error("Maximum number of layers in profile is 100 (" + std::to_string(n) + ")");
    store_slots(a);
    return py::none();
  });
  m.body("_Profile.layers", [](Handle self) { return get(self, "_layers"); });
  // The name is supplied by the caller and not read from the profile. The cpt and the layers are
  // serialized through their own Python methods, the layers in stored order.
  m.body("_Profile.serialize", [](Handle self, Handle name) {
    py::dict d;
    set(d, "name", name);
    set(d, "cpt", rt::call(get(self, "_cpt"), "serialize"_n));
    py::list layers;
    for (py::handle layer : get(self, "_layers")) layers.append(rt::call(layer, "_serialize"_n));
    set(d, "layers", layers);
    for (const char* key : {"x", "y", "phreatic_level"}) set(d, key, field(self, key));
    struct Row {
      const char* key;
      double fallback;
    };
    // The fallback replaces None only. An expected_ground_level_settlement of None is written as
    // 0.11, while an explicit 0.0 stays 0.0. The keys x, y and phreatic_level above get no such
    // default.
    for (const Row& r :
         {Row{"pile_tip_level", 0.0}, Row{"overconsolidation_ratio", 1.0},
          Row{"top_positive_skin_friction", 0.0}, Row{"bottom_negative_skin_friction", 0.0},
          Row{"expected_ground_level_settlement", 0.11}, Row{"top_tension_zone", 0.0}}) {
      py::object v = field(self, r.key);
      set(d, r.key, v.is_none() ? py::object(py::float_(r.fallback)) : v);
    }
    return d;
  });
}

}  // namespace

void soil_bodies(rt::Module& m) {
  material_bodies(m);
  cpt_bodies(m);
  profile_bodies(m);
}

}  // namespace lumora::morvane
