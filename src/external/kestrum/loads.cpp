// The loads of a settlement model: non-uniform loads and the other (uniform) loads.
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {

// "(x, y)" of a load point, the coordinates as given.
std::string load_point_text(Handle point) {
  // The point only has to support indexing, so a tuple and a list both work; an entry past the
  // second is left out.
  return "(" + text(item(point, 0)) + ", " + text(item(point, 1)) + ")";
}

// Both kinds of load are serialized through the same call with a name. A non-uniform load ignores
// that argument and writes the name it stored, while a uniform load stores none and depends on the
// caller for it.
void load_bodies(rt::Module& m) {
  // The abstract members' own bodies do nothing.
  m.body("_Load._serialize", [](Handle, Handle) {});
  m.body("_OtherLoad._serialize", [](Handle, Handle) {});

  m.body("_NonUniformLoad.__init__", [](Handle self, Handle name, Handle points, Handle time,
                                        Handle end_time, double gamma_dry, double gamma_wet,
                                        Handle temporary) {
    // Equal times pass. Both checks come before the first attribute is set, so a refused load
    // holds no partial state.
    if (compare(time, end_time, Py_GT))
      model_error("time (" + text(time) + ") cannot exceed end_time (" + text(end_time) + ").");
    const py::list kept = as_list(points);
    for (std::size_t i = 1; i < kept.size(); ++i) {
      // Only a step back in x is refused: x values 0, 5, 5, 10 pass, so a vertical jump is
      // allowed, while 0, 5, 3 raises at i = 2 because 3 < 5. No points or a single point passes,
      // as the loop starts at 1.
      if (!compare(item(kept[i], 0), item(kept[i - 1], 0), Py_LT)) continue;
      std::string listed = "[";
      for (std::size_t j = 0; j < kept.size(); ++j)
        listed += (j ? ", " : "") + load_point_text(kept[j]);
      model_error("Points not monotonic ascending for x-coordinate: " + listed + "]");
    }
    rt::setattr(self, "_name"_n, name);
    rt::setattr(self, "_points"_n, points);
    rt::setattr(self, "_time"_n, time);
    rt::setattr(self, "_end_time"_n, end_time);
    rt::setattr(self, "_gamma_dry"_n, py::float_(gamma_dry));
    rt::setattr(self, "_gamma_wet"_n, py::float_(gamma_wet));
    rt::setattr(self, "_temporary"_n, temporary);
  });

  m.body("_NonUniformLoad.points", [](Handle self) { return rt::getattr(self, "_points"_n); });

  m.body("_NonUniformLoad._serialize", [](Handle self, Handle) {
    py::list points;
    for (Handle p : rt::getattr(self, "_points"_n)) {
      // Each pair becomes a new list, so editing the document does not alter the load's points.
      py::list xy;
      xy.append(item(p, 0));
      xy.append(item(p, 1));
      points.append(xy);
    }
    py::dict d;
    d["name"] = rt::getattr(self, "_name"_n);
    d["points"] = points;
    d["time"] = rt::getattr(self, "_time"_n);
    d["end_time"] = rt::getattr(self, "_end_time"_n);
    d["gamma_dry"] = rt::getattr(self, "_gamma_dry"_n);
    d["gamma_wet"] = rt::getattr(self, "_gamma_wet"_n);
    d["temporary"] = rt::getattr(self, "_temporary"_n);
    return d;
  });

  m.body("_UniformLoad.__init__",
         [](Handle self, Handle time, double unit_weight, double height, double y) {
           rt::setattr(self, "time"_n, time);
           rt::setattr(self, "unit_weight"_n, py::float_(unit_weight));
           rt::setattr(self, "height"_n, py::float_(height));
           rt::setattr(self, "y_application"_n, py::float_(y));
         });

  m.body("_UniformLoad._serialize", [](Handle self, Handle name) {
    py::dict d;
    d["name"] = name;
    d["type"] = 3;
    // Attribute and document key share one spelling here, so renaming an attribute also renames
    // the key in the document.
    for (const char* key : {"time", "unit_weight", "height", "y_application"})
      d[key] = rt::getattr(self, rt::Name(key));
    return d;
  });
}

}  // namespace lumora::kestrum
