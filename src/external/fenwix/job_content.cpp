// _JobContent: the in-memory input of a job.
#include "external/fenwix/fenwix.hpp"

namespace lumora::fenwix {

void job_content_bodies(rt::Module& m) {
  m.body("_JobContent.__init__", [](Handle self, Handle dict, Handle kwargs) {
    // A given map is kept itself, so later changes to it show in the content.
    const py::object data =
        dict.is_none() ? rt::steal(PyDict_Copy(kwargs.ptr())) : rt::borrow(dict);
    rt::setattr(self, "_data"_n, data);
  });
  m.body("_JobContent._serialize", [](Handle self) { return rt::getattr(self, "_data"_n); });
}

}  // namespace lumora::fenwix
