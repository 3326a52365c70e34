// TavrelAnalysis: the job document of a Tavrel model and the getters of the worker's result.
#include "external/tavrel/tavrel.hpp"

namespace lumora::tavrel {

void declare_analysis(rt::Module& m) {
  m.not_implemented({"TavrelAnalysis.__init__", "TavrelAnalysis._generate_job_content",
                     "TavrelAnalysis.get_results", "TavrelAnalysis.get_model_file",
                     "TavrelAnalysis.get_result_file"});
}

}  // namespace lumora::tavrel
