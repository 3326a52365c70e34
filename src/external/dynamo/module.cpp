// lumora.external.dynamo: Dynamo input scripts, output results and geometry as GLB.
#include "external/dynamo/dynamo.hpp"

namespace lumora::dynamo {

void expected(const char* type, py::handle value) {
  rt::raise(PyExc_TypeError, std::string("Expected ") + type + ", got " + rt::type_name(value));
}

namespace {

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true, .dict_args = true});
  dynamo_file_bodies(m);
  result_bodies(m);
  geometry_bodies(m);
}

}  // namespace
}  // namespace lumora::dynamo

LUMORA_MODULE(dynamo, "lumora.external.dynamo", lumora::dynamo::load)
