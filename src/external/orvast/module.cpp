// lumora.external.orvast: the Orvast slope-stability program on a worker of the queue "orvast",
// whose job document is streamed.
#include "external/worker_analysis.hpp"
#include "runtime/rt.hpp"

namespace lumora::orvast {
namespace {

namespace py = pybind11;
using rt::Handle;

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true});
  worker::input_file_init_bodies(m, "OrvastAnalysis", "orvast");
  worker::dudoziz_error_bodies(m, "OrvastAnalysis");
  m.body("OrvastAnalysis._write_job_content", worker::write_single_body);
  m.body("OrvastAnalysis.get_output_file", [](Handle self, Handle extension) {
    return worker::stream_or_file(
        worker::dudoziz_output(rt::call(self, "_get_result_content"_n), extension), true);
  });
}

}  // namespace
}  // namespace lumora::orvast

LUMORA_MODULE(orvast, "lumora.external.orvast", lumora::orvast::load)
