// Entity revisions: `EntityRevision`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

// The platform writes UTC times with a fraction of one to six digits, or without one when
// the revision was stored on a whole second.
py::object parse_created_at(Handle created_at) {
  const char* layout = "%Y-%m-%dT%H:%M:%S.%fZ";
  if (PyUnicode_Check(created_at.ptr())) {
    const int has_fraction = PySequence_Contains(created_at.ptr(), py::str(".").ptr());
    if (has_fraction < 0) rt::throw_current();
    if (!has_fraction) layout = "%Y-%m-%dT%H:%M:%SZ";
  }
  py::object datetime_class = rt::getattr(rt::global("datetime"_n), "datetime"_n);
  return rt::call(datetime_class, "strptime"_n, created_at, layout);
}

}  // namespace

void revision_bodies(rt::Module& m) {
  m.body("EntityRevision.__init__", [](Handle self, Handle params, Handle created_date) {
    rt::setattr(self, "params"_n, params);
    rt::setattr(self, "created_date"_n, created_date);
  });
  m.body("EntityRevision._from_json",
         [](Handle cls, Handle api, Handle record) {
           py::object param_types = item(record, "param_types"_n);
           py::object properties = item(record, "properties"_n);
           py::object params = rt::call(parametrization("_deserialize_params"_n), param_types,
                                        properties, rt::kw("api"_n, api));
           py::object created_date = parse_created_at(item(record, "created_at"_n));
           return rt::call(cls, params, created_date);
         },
         {{"response_json", rt::Check::Dict}});
}

}  // namespace lumora::dorrin
