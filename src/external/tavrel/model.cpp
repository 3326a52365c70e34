// The result and calculation interfaces and the Tavrel model that owns every interface.
#include "external/tavrel/tavrel.hpp"

namespace lumora::tavrel {

void declare_model(rt::Module& m) {
  m.not_implemented({
      "ResultInterface.__init__", "ResultInterface.nodal_displacements",
      "ResultInterface.nodal_support_forces", "ResultInterface.line_forces",
      "ResultInterface.section_surface_forces", "ResultInterface.section_surface_stresses",
      "ResultInterface._serialize", "_CalculationInterface.__init__",
      "_CalculationInterface.create_linear_analysis", "_CalculationInterface._serialize",
      "Model.__init__", "Model.references", "Model.materials", "Model.nodes", "Model.cross_sections",
      "Model.lines", "Model.domains", "Model.node_supports", "Model.line_supports", "Model.load_cases",
      "Model.loads", "Model.load_combinations", "Model.sections", "Model.results", "Model._serialize",
  });
}

}  // namespace lumora::tavrel
