// The twelve pile shapes: dimension checks, kinds and dimension lists.
#include "external/morvane/morvane.hpp"

#include <vector>

namespace lumora::morvane {
namespace {

// One line of a shape's dimension list: which attribute to read and the label written beside it.
struct Dimension {
  const char* attr;
  const char* label;
  bool millimetres;  // listed in metres: divided by 1000
};

py::object shape_member(const char* name) {
  return rt::getattr(rt::getattr(rt::global("_PileShape"_n), "_Shape"_n), rt::Name(name));
}

double dim(Handle self, const char* attr) {
  return rt::as_double(rt::getattr(self, rt::Name(attr)));
}

// Keeps the order of `rows` and yields (value, label) tuples. Values already in metres are passed
// on as the original Python object, so an int stays an int, while millimetre values become floats:
// 12 is listed as 0.012.
py::object dimension_list(Handle self, const std::vector<Dimension>& rows) {
  py::list out;
  for (const Dimension& d : rows) {
    py::object value;
    if (d.millimetres) {
      value = py::float_(dim(self, d.attr) / 1000);
    } else {
      value = rt::getattr(self, rt::Name(d.attr));
    }
    out.append(py::make_tuple(value, d.label));
  }
  return out;
}

std::string num(double d) {
  return text(py::float_(d));
}

// The bound itself is refused: a shaft of 0.4 on a base of 0.4 raises an error. Both numbers must
// be in the same unit, so callers convert millimetres first.
void smaller(double value, double bound, const std::string& what) {
  if (value >= bound) model_error(what + " (currently " + num(value) + " >= " + num(bound) + ")");
}

// Starts at 1 because slot 0 is `self`. Each attribute gets the argument's own name, which is why
// the dimension rows must spell their attributes exactly like the constructor arguments.
void store(Handle self, rt::Args& a) {
  for (int i = 1; i < a.size(); ++i) {
    rt::setattr(self, rt::steal(PyUnicode_FromFormat("%U", a.name(i).ptr())), a[i]);
  }
}

// The lambda keeps only the pointer `member`, so it must be a string that lives as long as the
// module, such as a literal.
void kind(rt::Module& m, const char* qualname, const char* member) {
  m.body(qualname, [member](Handle) { return shape_member(member); });
}

// The rows are captured by value because the vector passed in is gone once registration ends. The
// strings inside are still bare pointers and must be literals.
void data(rt::Module& m, const char* qualname, std::vector<Dimension> rows) {
  m.body(qualname, [rows](Handle self) { return dimension_list(self, rows); });
}

}  // namespace

void shape_bodies(rt::Module& m) {
  m.body("_PileShape._shape", [](Handle) { return py::none(); });
  m.body("_PileShape._data", [](Handle) { return py::none(); });
  // Relies on the shape member's value being a tuple of number and name. Kind and dimensions are
  // read as attributes of `self`, so each shape class supplies its own and shares this body.
  m.body("_PileShape._serialize", [](Handle self) {
    py::tuple value = rt::borrow<py::tuple>(value_of(rt::getattr(self, "_shape"_n)));
    py::dict d;
    set(d, "num", value[0]);
    set(d, "name", value[1]);
    set(d, "data", rt::getattr(self, "_data"_n));
    return d;
  });

  // Registers a constructor that stores its arguments without any dimension check.
  auto plain = [&m](const char* cls) {
    m.body((std::string(cls) + ".__init__").c_str(), [](rt::Args& a) {
      store(a.self(), a);
      return py::none();
    });
  };
  plain("RectPile");
  kind(m, "RectPile._shape", "RECT");
  data(m, "RectPile._data", {{"width", "Width [m)", false}, {"length", "Length [m)", false}});

  m.body("RectEnlPile.__init__", [](rt::Args& a) {
    // Slots: 1 base_width, 2 base_length, 3 base_height, 4 shaft_width, 5 shaft_length.
    smaller(a.f(4), a.f(1), "'shaft_width' must be smaller than 'base_width'");
    smaller(a.f(5), a.f(2), "'shaft_length' must be smaller than 'base_length'");
    store(a.self(), a);
    return py::none();
  });
  kind(m, "RectEnlPile._shape", "RECT_ENL");
  data(m, "RectEnlPile._data",
       {{"base_width", "Base width [m)", false},
        {"base_length", "Base length [m)", false},
        {"base_height", "Base height [m)", false},
        {"shaft_width", "Shaft width [m)", false},
        {"shaft_length", "Shaft length [m)", false}});

  kind(m, "SectionPile._shape", "SECTION");

  plain("UserPile");
  kind(m, "UserPile._shape", "USER_DEFINED");
  data(m, "UserPile._data",
       {{"circumference", "Circumference of pile [m)", false},
        {"cross_section", "Pile area [m)", false}});

  plain("RoundPile");
  kind(m, "RoundPile._shape", "ROUND");
  data(m, "RoundPile._data", {{"diameter", "Diameter [m)", false}});

  plain("TaperPile");
  kind(m, "TaperPile._shape", "TAPER");
  data(
      m, "TaperPile._data",
      {{"diameter_tip", "Diameter [m)", false}, {"increase", "Increase in diameter [m/m)", false}});

  // Both hollow shapes share their checks and dimensions and differ only in kind. The constructor
  // and dimension lambdas capture nothing, so they do not depend on `c`, which ends with each
  // pass.
  for (const char* cls : {"HollowPile", "HollowOpenPile"}) {
    const std::string c(cls);
    m.body((c + ".__init__").c_str(), [](rt::Args& a) {
      // The wall is given in millimetres and the diameter in metres. For a diameter of 0.5, a wall
      // of 250 becomes 0.25 and is refused, while 249 passes. This keeps the internal diameter
      // above zero, and the message shows the wall in metres.
      smaller(a.f(2) / 1000, 0.5 * a.f(1),
              "'wall_thickness' must be smaller than half of 'external_diameter'");
      store(a.self(), a);
      return py::none();
    });
    kind(m, (c + "._shape").c_str(), c == "HollowPile" ? "HOLLOW" : "HOL_OPEN");
    // The wall counts on both sides and is converted to metres: 0.5 with a wall of 10 gives 0.5 -
    // 20 / 1000 = 0.48.
    m.body((c + ".internal_diameter").c_str(), [](Handle self) {
      return dim(self, "external_diameter") - (2 * dim(self, "wall_thickness")) / 1000;
    });
    m.body((c + "._data").c_str(), [](Handle self) {
      py::list out;
      out.append(py::make_tuple(rt::getattr(self, "external_diameter"_n), "External diameter [m)"));
      // Computed by the body above on each read, so it follows the current diameter and wall. The
      // wall thickness itself is not listed.
      out.append(py::make_tuple(rt::getattr(self, "internal_diameter"_n), "Internal diameter [m)"));
      return out;
    });
  }

  m.body("LostTipPile.__init__", [](rt::Args& a) {
    smaller(a.f(2), a.f(1), "'pile_diameter' must be smaller than 'base_diameter'");
    store(a.self(), a);
    return py::none();
  });
  kind(m, "LostTipPile._shape", "LOST_TIP");
  data(m, "LostTipPile._data",
       {{"base_diameter", "Base diameter [m)", false},
        {"pile_diameter", "Pile diameter [m)", false}});

  m.body("RoundEnlPile.__init__",
         [](Handle self, Handle base_diameter, Handle pile_diameter, Handle base_height) {
           // Reuses the LostTipPile constructor to check and store the two diameters. The height
           // is set only afterwards, so a refused diameter leaves it unset.
           rt::call(rt::getattr(rt::global("LostTipPile"_n), "__init__"_n), self, base_diameter,
                    pile_diameter);
           rt::setattr(self, "base_height"_n, base_height);
         });
  kind(m, "RoundEnlPile._shape", "ROUND_ENL");
  data(m, "RoundEnlPile._data",
       {{"base_diameter", "Base diameter [m)", false},
        {"pile_diameter", "Pile diameter [m)", false},
        {"base_height", "Base height [m)", false}});

  kind(m, "DrivenBasePile._shape", "DRIVEN");

  m.body("HShapedPile.__init__", [](rt::Args& a) {
    // Slots: 1 height, 2 width, 3 thickness_web, 4 thickness_flange.
    smaller(a.f(3) / 1000, a.f(2), "'thickness_web' must be smaller than 'width'");
    // Two flanges have to fit within the height. With a height of 0.3, a flange of 150 becomes
    // 0.15, equals half the height and is refused.
    smaller(a.f(4) / 1000, 0.5 * a.f(1),
            "'thickness_flange' must be smaller than half of 'height'");
    store(a.self(), a);
    return py::none();
  });
  kind(m, "HShapedPile._shape", "H");
  // Both thicknesses stay in millimetres on the object and are converted only for this list, hence
  // the `true` flags; the constructor above divides by 1000 on its own for its checks.
  data(m, "HShapedPile._data",
       {{"height", "Height H-shape [m)", false},
        {"width", "Width H-shape [m)", false},
        {"thickness_web", "Thickness web [m)", true},
        {"thickness_flange", "Thickness flange [m)", true}});
}

}  // namespace lumora::morvane
