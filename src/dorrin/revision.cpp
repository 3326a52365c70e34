// Entity revisions: `EntityRevision`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const rt::Name n_params("params");
const rt::Name n_created_date("created_date");
const rt::Name n_datetime("datetime");
const rt::Name n_strptime("strptime");

const char* kDoc =
    "\n"
    ":param params: Stored params in the entity's revision.\n"
    ":param created_date: Date(time) of creation of the entity's revision.\n";

// The platform writes UTC times with a fraction of one to six digits, or without one when
// the revision was stored on a whole second.
py::object parse_created_at(py::handle created_at) {
  const char* layout = "%Y-%m-%dT%H:%M:%S.%fZ";
  if (PyUnicode_Check(created_at.ptr())) {
    const int has_fraction = PySequence_Contains(created_at.ptr(), py::str(".").ptr());
    if (has_fraction < 0) rt::throw_current();
    if (!has_fraction) layout = "%Y-%m-%dT%H:%M:%SZ";
  }
  py::object datetime_class = rt::getattr(global("datetime"), n_datetime);
  return rt::getattr(datetime_class, n_strptime)(created_at, layout);
}

}  // namespace

void declare_entity_revision(rt::Module& m) {
  rt::ClassBuilder c(m, "EntityRevision", "", kDoc);
  c.def("__init__", "(self, params: Munch, created_date: datetime.datetime) -> None",
        [](rt::Args& a) -> py::object {
          rt::setattr(a[0], n_params, a[1]);
          rt::setattr(a[0], n_created_date, a[2]);
          return py::none();
        });
  c.classmethod("_from_json", "(cls, api: '_API', response_json: dict) -> 'EntityRevision'",
                [](rt::Args& a) -> py::object {
                  py::handle record = a[2];
                  py::object param_types = item(record, "param_types");
                  py::object properties = item(record, "properties");
                  py::dict options;
                  options["api"] = a[1];
                  py::object params = call_kw(parametrization("_deserialize_params"),
                                              py::make_tuple(param_types, properties), options);
                  py::object created_date = parse_created_at(item(record, "created_at"));
                  return a[0](params, created_date);
                },
                "", {{"response_json", rt::Check::Dict}});
  c.finish();
}

}  // namespace lumora::dorrin
