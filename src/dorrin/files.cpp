// File resources of the platform's file manager: `FileResource` and `_FileResource`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

// The resource's client, or a new public client when it holds none.
py::object client_of(Handle resource) {
  py::object api = rt::getattr(resource, "_api"_n);
  if (!api.is_none()) return api;
  return rt::call(rt::global("API"_n));
}

}  // namespace

void file_resource_bodies(rt::Module& m) {
  m.body("FileResource.__init__", [](Handle self, Handle source_id, Handle api) {
    rt::setattr(self, "_api"_n, api);
    rt::setattr(self, "_source_id"_n, source_id);
  });
  m.body("FileResource.file", [](Handle self) {
    py::object api = client_of(self);
    return rt::call(api, "_get_file_by_source_id"_n,
                    rt::kw("source_id"_n, rt::getattr(self, "_source_id"_n)));
  });
  m.body("FileResource.filename", [](Handle self) {
    py::object api = client_of(self);
    py::object record = rt::call(api, "_get_file_resource"_n,
                                 rt::kw("source_id"_n, rt::getattr(self, "_source_id"_n)));
    py::object filename = rt::getattr(record, "filename"_n);
    check_result(filename, &PyUnicode_Type, "str", "filename");
    return filename;
  });

  m.body("_FileResource.__init__",
         [](Handle self, Handle source_id, Handle scope, Handle entity_id, Handle filename) {
           rt::setattr(self, "source_id"_n, source_id);
           rt::setattr(self, "scope"_n, scope);
           rt::setattr(self, "entity_id"_n, entity_id);
           rt::setattr(self, "filename"_n, filename);
         });
  m.body("_FileResource._from_json",
         [](Handle cls, Handle source_id, Handle response_json) {
           py::object scope = item(response_json, "scope"_n);
           py::object entity_id = item(response_json, "entity_id"_n);
           py::object filename = item(response_json, "filename"_n);
           return rt::call(cls, rt::kw("source_id"_n, source_id), rt::kw("scope"_n, scope),
                           rt::kw("entity_id"_n, entity_id), rt::kw("filename"_n, filename));
         },
         {{"response_json", rt::Check::Dict}});
}

}  // namespace lumora::dorrin
