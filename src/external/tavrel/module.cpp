// lumora.external.tavrel: Tavrel models recorded as calls of the program's object model, and the
// analysis job that replays them on a worker (declared in tavrel.pyi).
#include "external/tavrel/tavrel.hpp"

namespace {

void load(lumora::rt::Module& m) {
  // Float parameters without a None default are converted on entry; text parameters accept
  // exactly str or None.
  m.set_policy(lumora::rt::Policy{.float_args = true, .str_args = true});
  lumora::tavrel::objects_bodies(m);
  lumora::tavrel::interfaces_bodies(m);
  lumora::tavrel::model_bodies(m);
  lumora::tavrel::analysis_bodies(m);
  m.after(lumora::tavrel::read_codes);
}

}  // namespace

LUMORA_MODULE(tavrel, "lumora.external.tavrel", load)
