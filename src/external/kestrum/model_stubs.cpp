// The settlement model's classes, declared with bodies that are built next.
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {

void declare_metadata(rt::Module& m) {
  m.not_implemented({"Metadata.__init__", "Metadata._serialize", "_Material.__init__", "_Material.color",
                     "_Material._serialize"});
}

void declare_geometry(rt::Module& m) {
  m.not_implemented({"_Point.__init__", "_Point.x", "_Point.y", "_Point.__eq__", "_Point.__hash__",
                     "_Point.__repr__", "_Curve.__init__", "_Curve.p1", "_Curve.p2", "_Curve.__eq__",
                     "_Curve.__hash__", "_Curve.__repr__", "_CurveList.__init__", "_CurveList.__eq__",
                     "_CurveList.__hash__", "_CurveList.curves", "_CurveList.points",
                     "_CurveList.area_above_horizontal", "_Layer.__init__", "_Layer.material",
                     "_Layer.boundary_top", "_Layer.boundary_bottom", "_Layer.pl_line_top",
                     "_Layer.pl_line_bottom", "_Vertical.__init__", "_Vertical.x", "_Vertical._serialize",
                     "_Geometry1D.__init__", "_Geometry1D.bottom_level", "_Geometry1D.top_level",
                     "_Geometry1D.layers", "_Geometry1D._serialize"});
}

void declare_loads(rt::Module& m) {
  m.not_implemented({"_Load._serialize", "_NonUniformLoad.__init__", "_NonUniformLoad.points",
                     "_NonUniformLoad._serialize", "_OtherLoad._serialize", "_UniformLoad.__init__",
                     "_UniformLoad._serialize"});
}

void declare_model(rt::Module& m) {
  m.not_implemented({"_Model.__init__", "_Model.materials", "_Model.verticals", "_Model.create_material",
                     "_Model.create_uniform_load", "_Model.set_calculation_times", "_Model._generate_input",
                     "_Model.generate_input_file", "_Model._validate", "_Model._add_other_load",
                     "_Model._serialize", "_Model._serialize_materials", "_Model._serialize_verticals",
                     "_Model._serialize_non_uniform_loads", "_Model._serialize_other_loads",
                     "_Model._min_vertical_drains", "_Model._max_vertical_drains"});
}

void declare_model_1d(rt::Module& m) {
  m.not_implemented({"Model1D.__init__", "Model1D.bottom_level", "Model1D.top_level", "Model1D.layers",
                     "Model1D.phreatic_level", "Model1D.update_geometry", "Model1D._serialize",
                     "Model1D._min_vertical_drains", "Model1D._max_vertical_drains"});
}

void declare_model_2d(rt::Module& m) {
  m.not_implemented({"Model2D.__init__", "Model2D._curves", "Model2D.create_point", "Model2D.create_pl_line",
                     "Model2D.create_layer", "Model2D.create_vertical", "Model2D.create_non_uniform_load",
                     "Model2D._create_curves", "Model2D._create_curve", "Model2D._create_boundary",
                     "Model2D._validate", "Model2D._serialize", "Model2D._serialize_points",
                     "Model2D._serialize_curves", "Model2D._serialize_boundaries", "Model2D._serialize_pl_lines",
                     "Model2D._serialize_layers", "Model2D._min_vertical_drains",
                     "Model2D._max_vertical_drains"});
}

}  // namespace lumora::kestrum
