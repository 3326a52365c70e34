// File resources of the platform's file manager: `FileResource` and `_FileResource`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const rt::Name n_get_file_by_source_id("_get_file_by_source_id");
const rt::Name n_get_file_resource("_get_file_resource");
const rt::Name n_filename("filename");
const rt::Name n_source_id_public("source_id");
const rt::Name n_scope("scope");
const rt::Name n_entity_id("entity_id");

const char* kFileResourceDoc =
    " File resource stored in the file manager.\n"
    "\n"
    ".. warning:: Do not instantiate this class directly, it is returned in the parameter set\n"
    "   when using a :class:`lumora.parametrization.FileField` or\n"
    "   :class:`lumora.parametrization.MultiFileField`.\n";

// The resource's client, or a new public client when it holds none.
py::object client_of(py::handle resource) {
  py::object api = rt::getattr(resource, n_api);
  if (!api.is_none()) return api;
  return global("API")();
}

py::object source_id_kwargs(py::handle resource) {
  py::dict kwargs;
  kwargs["source_id"] = rt::getattr(resource, n_source_id);
  return kwargs;
}

}  // namespace

void declare_file_resources(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "FileResource", "", kFileResourceDoc);
    c.def("__init__", "(self, source_id: int, api: '_API' = None)", [](rt::Args& a) -> py::object {
      rt::setattr(a[0], n_api, a[2]);
      rt::setattr(a[0], n_source_id, a[1]);
      return py::none();
    });
    c.property("file", "(self) -> File", [](rt::Args& a) -> py::object {
      py::object api = client_of(a[0]);
      return call_kw(rt::getattr(api, n_get_file_by_source_id), py::tuple(), source_id_kwargs(a[0]));
    }, " Returns the File object (URL-file) attached to the resource. ");
    c.property("filename", "(self) -> str", [](rt::Args& a) -> py::object {
      py::object api = client_of(a[0]);
      py::object record =
          call_kw(rt::getattr(api, n_get_file_resource), py::tuple(), source_id_kwargs(a[0]));
      py::object filename = rt::getattr(record, n_filename);
      check_result(filename, &PyUnicode_Type, "str", "filename");
      return filename;
    }, " Returns the filename of the resource (API call required!). ");
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "_FileResource");
    c.def("__init__", "(self, *, source_id: int, scope: str, entity_id: int, filename: str)",
          [](rt::Args& a) -> py::object {
            rt::setattr(a[0], n_source_id_public, a[1]);
            rt::setattr(a[0], n_scope, a[2]);
            rt::setattr(a[0], n_entity_id, a[3]);
            rt::setattr(a[0], n_filename, a[4]);
            return py::none();
          });
    c.classmethod("_from_json", "(cls, source_id: int, response_json: dict) -> '_FileResource'",
                  [](rt::Args& a) -> py::object {
                    py::dict kwargs;
                    kwargs["source_id"] = a[1];
                    kwargs["scope"] = item(a[2], "scope");
                    kwargs["entity_id"] = item(a[2], "entity_id");
                    kwargs["filename"] = item(a[2], "filename");
                    return call_kw(a[0], py::tuple(), kwargs);
                  },
                  "", {{"response_json", rt::Check::Dict}});
    c.finish();
  }
}

}  // namespace lumora::dorrin
