// _JobContent: the in-memory input of a job.
#include "external/fenwix/fenwix.hpp"

namespace lumora::fenwix {

namespace {
const rt::Name n_data("_data");
}

void declare_job_content(rt::Module& m) {
  rt::ClassBuilder c(
      m, "_JobContent", "_SerializableObject",
      "Container for the input of a Job class instance. Can be instantiated similarly to a "
      "dictionary, either with a curly braces input ({'key1': value1, 'key2': value2}) or with a "
      "kwargs specification (key1=value1, key2=value2)");
  c.def("__init__", "(self, _dict: dict = None, **kwargs)", [](rt::Args& a) -> py::object {
    // A given map is kept itself, so later changes to it show in the content.
    py::object data = a.is_none(1)
                          ? py::reinterpret_steal<py::object>(PyDict_Copy(a.ptr(2)))
                          : py::reinterpret_borrow<py::object>(a[1]);
    if (!data) rt::throw_current();
    rt::setattr(a.self(), n_data, data);
    return py::none();
  });
  c.def("_serialize", "(self) -> dict",
        [](rt::Args& a) -> py::object { return rt::getattr(a.self(), n_data); });
  c.finish();
}

}  // namespace lumora::fenwix
