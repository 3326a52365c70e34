// lumora.external.fenwix: the worker job protocol under every outside-program integration
// (declared in fenwix.pyi).
#include "external/fenwix/fenwix.hpp"

namespace lumora::fenwix {
namespace {

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true, .dict_args = true});
  job_content_bodies(m);
  streamed_dict_bodies(m);
  fenwix_bodies(m);
  file_bodies(m);
  m.after(keep_texts);
}

}  // namespace
}  // namespace lumora::fenwix

LUMORA_MODULE(fenwix, "lumora.external.fenwix", lumora::fenwix::load)
