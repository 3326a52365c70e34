// lumora.views: data items, summaries, map content and labels, view results and
// decorators.
//
// The interface is declared in views.pyi; each class group's bodies are in the
// file named after it.
#include "views/views.hpp"

namespace {

namespace views = lumora::views;
namespace rt = lumora::rt;

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.float_args = true, .str_args = true, .dict_args = true});
  views::data_bodies(m);
  views::map_bodies(m);
  views::label_bodies(m);
  views::subresult_bodies(m);
  views::result_bodies(m);
  views::summary_bodies(m);
  views::decorator_bodies(m);
  m.value("imghdr", views::image_types_module);
  m.after(views::take_state);
}

}  // namespace

LUMORA_MODULE(views, "lumora.views", load)
