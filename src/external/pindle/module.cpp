// lumora.external.pindle: the Pindle pile-driving program on a worker of the queue "pindle".
#include "external/worker_analysis.hpp"
#include "runtime/rt.hpp"

namespace lumora::pindle {
namespace {

namespace py = pybind11;
using rt::Handle;

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true});
  m.body("PindleAnalysis.__init__", [](Handle self, Handle input_file) {
    // The input file is stored first, since init_fenwix receives only the instance and the two
    // names.
    rt::setattr(self, "input_file"_n, input_file);
    worker::init_fenwix(self, "PindleAnalysis", "pindle");
  });
  m.body("PindleAnalysis._handle_execution_error", [](Handle, Handle message) {
    worker::raise_mapped(
        message,
        {{"PINDLE analysis error",
          "Cannot complete PINDLE analysis, please check generated input file", "ExecutionError"}});
  });
  m.body("PindleAnalysis._generate_job_content", worker::single_body_job_content);
  m.body("PindleAnalysis.get_output_file", [](Handle self, bool as_file) {
    const py::object result = rt::call(self, "_get_result_content"_n);
    // PyObject_GetItem returns a new reference, so steal takes it over; borrowing it here would
    // leak one reference per call.
    const py::object body = rt::steal(PyObject_GetItem(result.ptr(), "body"_n.ptr()));
    // The caller chooses the form of the result through as_file; the body is decoded first in both
    // cases.
    return worker::stream_or_file(worker::decode_body(body), as_file);
  });
}

}  // namespace
}  // namespace lumora::pindle

LUMORA_MODULE(pindle, "lumora.external.pindle", lumora::pindle::load)
