// The REST client: `_API` (construction, query builders, reads, lists, revisions, types)
// and its public subclass `API`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const rt::Name n_get_current_user_private("_get_current_user");
const rt::Name n_request_entity_revisions("_request_entity_revisions");
const rt::Name n_request_entity_types("_request_entity_types");
const rt::Name n_parent("parent");
const rt::Name n_children("children");
const rt::Name n_siblings("siblings");
const rt::Name n_get_entity("get_entity");
const rt::Name n_job_token("job_token");
const rt::Name n_dunder_init("__init__");

const char* kApiInitDoc =
    ".. automethod:: get_entity\n"
    ".. automethod:: get_entities_by_type\n"
    ".. automethod:: get_root_entities\n"
    ".. automethod:: get_entity_parent\n"
    ".. automethod:: get_entity_children\n"
    ".. automethod:: get_entity_siblings\n"
    ".. automethod:: get_entity_revisions\n"
    ".. automethod:: get_entity_file\n"
    ".. automethod:: get_current_user\n"
    ".. automethod:: create_child_entity\n"
    ".. automethod:: delete_entity\n"
    ".. automethod:: rename_entity\n"
    ".. automethod:: set_entity_params\n";

const char* kApiDoc =
    " Starting point of making an API call to, for example, retrieve properties of a parent\n"
    "entity or child entity.\n"
    "\n"
    ".. warning:: The permissions of the user (group) apply to every call made through this\n"
    "   class: a user that only has 'read-navigate' or 'read-basic' permission cannot read\n"
    "   parameters ('read-all') through it.\n";

// Tests the status of an entity request: 403 (and 404 unless `only_403`) raise
// EntityNotFoundError with `not_found`, any other failing status InternalError.
void check_read(py::handle response, const char* method, const std::string& path,
                const std::string& not_found, bool only_403 = false) {
  const long status = status_of(response);
  if (status == 200) return;
  if (status == 403 || (status == 404 && !only_403)) raise_error("EntityNotFoundError", not_found);
  unexpected_status(method, path, status);
}

const char* kNoAccess = ", or you do not have permission to access";

// (count, [_ResolvedEntity...]) of a page answer.
py::object page_result(py::handle api, py::handle answer) {
  py::object count = item(answer, "count");
  py::object results = item(answer, "results");
  py::object from_json = rt::getattr(global(n_g_resolved_entity), n_from_json);
  py::list entities;
  for (py::handle record : py::iter(results)) entities.append(from_json(api, record));
  return py::make_tuple(count, entities);
}

// One page of the children or siblings (`segment` "entities" or "siblings") of an entity.
py::object relation_page(rt::Args& a, const char* segment, const char* not_found) {
  py::handle api = a[0], type_names = a[2];
  if (!type_names.is_none() && PyObject_Size(type_names.ptr()) == 0)
    return py::make_tuple(0, py::list());
  if (PyErr_Occurred()) rt::throw_current();
  const std::string id = path_id(a[1], "entity id");
  const std::string path = "entities/" + id + "/" + segment + "/";
  py::dict query = entity_query(a[3], a[4], type_names, a[5], a[6]);
  py::object response = send(api, "get", path, query, py::handle());
  check_read(response, "get", path, not_found + id + kNoAccess);
  return page_result(api, json_of(response));
}

py::object request_entity(rt::Args& a, const char* suffix, const char* not_found) {
  py::handle api = a[0];
  const std::string id = path_id(a[1], "entity id");
  const std::string path = "entities/" + id + "/" + suffix;
  py::dict query = entity_query(a[2], a[3], py::none(), py::none(), py::none());
  py::object response = send(api, "get", path, query, py::handle());
  check_read(response, "get", path, not_found + id + kNoAccess);
  return json_of(response);
}

py::object entity_list(py::handle api, const char* method, py::handle entity_id,
                       py::handle include_params, py::handle type_names, py::handle privileged) {
  py::dict options;
  options["privileged"] = privileged;
  py::object entity = call_kw(rt::getattr(api, n_get_entity), py::make_tuple(entity_id), options);
  py::dict kwargs;
  kwargs["include_params"] = include_params;
  kwargs["entity_type_names"] = type_names;
  kwargs["privileged"] = privileged;
  return call_kw(entity.attr(method), py::tuple(), kwargs);
}

void declare_construction(rt::ClassBuilder& c) {
  c.def("__init__", "(self, token: str, host: str) -> None", [](rt::Args& a) -> py::object {
    rt::setattr(a[0], n_headers, global("_get_requests_headers")(a[1]));
    rt::setattr(a[0], n_host, a[2]);
    return py::none();
  });
  c.def("_entity_query_params",
        "(self, *, include_params: bool, privileged: bool, entity_type_names: list[str] = None, "
        "limit: int = None, offset: int = None) -> dict",
        [](rt::Args& a) -> py::object { return entity_query(a[1], a[2], a[3], a[4], a[5]); });
  c.staticmethod("_privileged_query_params", "(privileged: bool) -> dict",
                 [](rt::Args& a) -> py::object { return privileged_query(a[0]); });
}

void declare_current_user(rt::ClassBuilder& c) {
  c.def("get_current_user", "(self) -> User", [](rt::Args& a) -> py::object {
    return rt::getattr(a[0], n_get_current_user_private)();
  }, " Get the current user.\n");
  memoized(c, "_get_current_user", "(self) -> User", [](rt::Args& a) -> py::object {
    py::object response = send(a[0], "get", "users/current/", py::handle(), py::handle());
    if (status_of(response) != 200) rt::raise(PyExc_ValueError, "Could not retrieve current user.");
    py::object record = json_of(response);
    py::dict kwargs;
    for (const char* key : {"first_name", "last_name", "email", "job_title"})
      kwargs[key] = item(record, key);
    return call_kw(global("User"), py::tuple(), kwargs);
  });
}

void declare_entity_reads(rt::ClassBuilder& c) {
  c.def("get_entity", "(self, id_: int, *, privileged: bool = False) -> Entity",
        [](rt::Args& a) -> py::object {
          py::list chain;
          chain.append(py::make_tuple("origin", a[2]));
          py::dict kwargs;
          kwargs["api"] = a[0];
          kwargs["origin_id"] = a[1];
          kwargs["operations"] = chain;
          return call_kw(global("Entity"), py::tuple(), kwargs);
        },
        with_privileged(" Get the entity with given id.\n\n:param id_: id of the entity.\n"));
  memoized(c, "_request_entity",
           "(self, *, entity_id: int, include_params: bool, privileged: bool) -> _ResolvedEntity",
           [](rt::Args& a) -> py::object {
             py::object record = request_entity(a, "", "Could not find entity with id ");
             return rt::getattr(global("_ResolvedEntity"), n_from_json)(a[0], record);
           });
  c.def("get_entity_parent", "(self, entity_id: int, *, privileged: bool = False) -> Entity",
        [](rt::Args& a) -> py::object {
          py::dict options;
          options["privileged"] = a[2];
          py::object entity = call_kw(rt::getattr(a[0], n_get_entity), py::make_tuple(a[1]), options);
          return call_kw(rt::getattr(entity, n_parent), py::tuple(), options);
        },
        with_privileged(" Get the parent entity of the entity with given id.\n\n"
                        ":param entity_id: id of the entity to get the parent from.\n"));
  memoized(c, "_request_parent_entity",
           "(self, *, entity_id: int, include_params: bool, privileged: bool) -> _ResolvedEntity",
           [](rt::Args& a) -> py::object {
             py::object parents =
                 request_entity(a, "parents/", "Could not find parent of entity with id ");
             if (PyObject_Size(parents.ptr()) == 0)
               raise_error("EntityNotFoundError", "Entity " + text(a[1]) + " has no parent");
             if (PyErr_Occurred()) rt::throw_current();
             return rt::getattr(global("_ResolvedEntity"), n_from_json)(a[0], parents[py::int_(0)]);
           });
}

void declare_lists(rt::ClassBuilder& c) {
  const char* list_sig =
      "(self, entity_id: int, *, include_params: bool = True, entity_type_names: list[str] = None, "
      "privileged: bool = False) -> EntityList";
  c.def("get_entity_children", list_sig, [](rt::Args& a) -> py::object {
    return entity_list(a[0], "children", a[1], a[2], a[3], a[4]);
  }, with_privileged(std::string(" Get the child entities of the entity with given id.\n\n") +
                     ":param entity_id: id of the entity to get the children from.\n" +
                     kIncludeParamsDoc + "child entities.\n" + kEntityTypeNamesDoc));
  c.def("get_entity_siblings", list_sig, [](rt::Args& a) -> py::object {
    return entity_list(a[0], "siblings", a[1], a[2], a[3], a[4]);
  }, with_privileged(std::string(" Get the sibling entities of the entity with given id.\n\n") +
                     ":param entity_id: id of the entity to get the siblings from.\n" +
                     kIncludeParamsDoc + "sibling entities.\n" + kEntityTypeNamesDoc));
  const char* page_sig =
      "(self, *, entity_id: int, entity_type_names: list[str] | None, include_params: bool, "
      "privileged: bool, limit: int, offset: int) -> tuple[int, list[_ResolvedEntity]]";
  memoized(c, "_request_children_entities", page_sig, [](rt::Args& a) -> py::object {
    return relation_page(a, "entities", "Could not find children of entity with id ");
  });
  memoized(c, "_request_sibling_entities", page_sig, [](rt::Args& a) -> py::object {
    return relation_page(a, "siblings", "Could not find siblings of entity with id ");
  });
  c.def("get_root_entities",
        "(self, *, include_params: bool = True, entity_type_names: list[str] = None, "
        "privileged: bool = False) -> EntityList",
        [](rt::Args& a) -> py::object {
          py::dict kwargs;
          kwargs["api"] = a[0];
          kwargs["relation"] = "root";
          kwargs["origin"] = py::none();
          kwargs["entity_type_names"] = a[2];
          kwargs["include_params"] = a[1];
          kwargs["privileged"] = a[3];
          return call_kw(global("EntityList"), py::tuple(), kwargs);
        },
        with_privileged(std::string(" Get the root entities.\n\n") + kIncludeParamsDoc +
                        "root entities.\n" + kEntityTypeNamesDoc));
  memoized(c, "_request_root_entities",
           "(self, *, entity_type_names: list[str] | None, include_params: bool, privileged: bool, "
           "limit: int, offset: int) -> tuple[int, list[_ResolvedEntity]]",
           [](rt::Args& a) -> py::object {
             py::handle api = a[0], type_names = a[1];
             if (!type_names.is_none() && PyObject_Size(type_names.ptr()) == 0)
               return py::make_tuple(0, py::list());
             if (PyErr_Occurred()) rt::throw_current();
             const std::string path = "entities/";
             py::dict query = entity_query(a[2], a[3], type_names, a[4], a[5]);
             py::object response = send(api, "get", path, query, py::handle());
             check_read(response, "get", path,
                        "Could not find root entities, or you do not have permission to access",
                        true);
             return page_result(api, json_of(response));
           });
}

void declare_revisions(rt::ClassBuilder& c) {
  c.def("get_entity_revisions",
        "(self, entity_id: int, *, privileged: bool = False) -> list[EntityRevision]",
        [](rt::Args& a) -> py::object {
          py::dict kwargs;
          kwargs["entity_id"] = a[1];
          kwargs["privileged"] = a[2];
          return call_kw(rt::getattr(a[0], n_request_entity_revisions), py::tuple(), kwargs);
        },
        with_privileged(" Get all revisions of the entity with given id.\n\n"
                        ":param entity_id: id of the entity to get the revisions from.\n"));
  memoized(c, "_request_entity_revisions",
           "(self, *, entity_id: int, privileged: bool) -> list[EntityRevision]",
           [](rt::Args& a) -> py::object {
             py::handle api = a[0];
             const std::string id = path_id(a[1], "entity id");
             const std::string path = "entities/" + id + "/revisions/";
             py::dict query;
             query["param_types"] = "true";
             query["privileged"] = lower_text(a[2]);
             py::object response = send(api, "get", path, query, py::handle());
             check_read(response, "get", path,
                        "Could not obtain revisions of entity with id " + id + kNoAccess);
             py::object from_json = rt::getattr(global("EntityRevision"), n_from_json_private);
             py::list revisions;
             for (py::handle record : py::iter(json_of(response)))
               revisions.append(from_json(api, record));
             return revisions;
           });
}

void declare_entity_types(rt::ClassBuilder& c) {
  c.def("get_entities_by_type",
        "(self, entity_type_name: str, *, include_params: bool = True, privileged: bool = False) "
        "-> EntityList",
        [](rt::Args& a) -> py::object {
          py::list names;
          names.append(a[1]);
          py::dict kwargs;
          kwargs["relation"] = "types";
          kwargs["origin"] = py::none();
          kwargs["entity_type_names"] = names;
          kwargs["include_params"] = a[2];
          kwargs["privileged"] = a[3];
          return call_kw(global("EntityList"), py::make_tuple(a[0]), kwargs);
        },
        with_privileged(" Get all entities of the given type.\n\n"
                        ":param entity_type_name: entity type to get all entities for.\n"));
  memoized(c, "_request_entity_types", "(self) -> list[EntityType]", [](rt::Args& a) -> py::object {
    const std::string path = "entity_types/";
    py::object response = send(a[0], "get", path, py::handle(), py::handle());
    const long status = status_of(response);
    if (status != 200) unexpected_status("get", path, status);
    py::object from_json = rt::getattr(global("EntityType"), n_from_json_private);
    py::list types;
    for (py::handle record : py::iter(json_of(response))) types.append(from_json(record));
    return types;
  });
  c.def("_request_entity_type_id", "(self, entity_type_name: str) -> int",
        [](rt::Args& a) -> py::object {
          py::object types = rt::getattr(a[0], n_request_entity_types)();
          for (py::handle entity_type : py::iter(types)) {
            if (rt::getattr(entity_type, n_name).equal(a[1])) return rt::getattr(entity_type, n_id);
          }
          rt::raise(PyExc_ValueError, "Entity type '" + text(a[1]) + "' does not exist");
        });
  memoized(c, "_request_entities_by_type",
           "(self, *, entity_type_id: int, include_params: bool, privileged: bool, limit: int, "
           "offset: int) -> tuple[int, list[_ResolvedEntity]]",
           [](rt::Args& a) -> py::object {
             py::handle api = a[0];
             const std::string path = "entity_types/" + path_id(a[1], "entity type id") + "/entities/";
             py::dict query = entity_query(a[2], a[3], py::none(), a[4], a[5]);
             py::object response = send(api, "get", path, query, py::handle());
             const long status = status_of(response);
             if (status != 200) unexpected_status("get", path, status);
             return page_result(api, json_of(response));
           });
}

}  // namespace

void declare_api(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "_API");
    declare_construction(c);
    declare_current_user(c);
    declare_entity_reads(c);
    declare_lists(c);
    declare_revisions(c);
    declare_api_changes(c);
    declare_entity_types(c);
    declare_api_files(c);
    declare_api_storage(c);
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "API", "_API", kApiDoc);
    c.def("__init__", "(self) -> None", [](rt::Args& a) -> py::object {
      py::object token = rt::getattr(global("_Context"), n_job_token);
      if (token.is_none()) rt::raise(PyExc_OSError, "Job token is not set");
      py::object host = global("_get_api_endpoint")();
      rt::getattr(global("_API"), n_dunder_init)(a[0], token, host);
      return py::none();
    }, kApiInitDoc);
    c.finish();
  }
}

}  // namespace lumora::dorrin
