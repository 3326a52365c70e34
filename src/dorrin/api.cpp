// The REST client: `_API` (construction, query builders, reads, lists, revisions, types)
// and its public subclass `API`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

// Supplies the bodies of the `_API` methods that read from the platform, and the constructor of
// `API`. The public getters for entities and entity lists build an `Entity` or `EntityList` here
// and send nothing themselves, while the `_request_*` bodies do the HTTP work. Where an id is
// involved, such a body turns it into a path segment, builds the query, refuses dot segments,
// sends, tests the status and decodes the JSON. Every request reads `_headers` and `host` from the
// client, so `_API.__init__` must have run first. Methods reach one another by name on the Python
// object, not through C++ calls.
const char* kNoAccess = ", or you do not have permission to access";

// Tests the status of an entity request: 403 (and 404 unless `only_403`) raise
// EntityNotFoundError with `not_found`, any other failing status InternalError.
void check_read(Handle response, const std::string& path, const std::string& not_found,
                bool only_403 = false) {
  // Only 200 counts as success, so even a 204 ends in InternalError. With `only_403` set, a 404
  // does too, instead of being reported as a missing entity.
  const long status = status_of(response);
  if (status == 200) return;
  if (status == 403 || (status == 404 && !only_403))
    raise_error("EntityNotFoundError"_n, not_found);
  unexpected_status("get"_n, path, status);
}

// The list of `from_json(...)` of each record of `records`, with `leading` arguments first.
template <class... Leading>
py::list from_each(Handle from_json, Handle records, Leading... leading) {
  // With `api` as leading argument each call is from_json(api, record), and without one it is
  // from_json(record). Order is kept, no records give an empty list, and the first record that
  // fails ends the whole conversion.
  py::list out;
  for (Handle record : rt::iterate(records)) out.append(rt::call(from_json, leading..., record));
  return out;
}

// (count, [_ResolvedEntity...]) of a page answer.
py::object page_result(Handle api, Handle answer) {
  // The count is handed on as the platform gave it and is not compared with the number of results
  // on this page. Both keys are required; in a plain dict a missing one raises KeyError.
  py::object count = item(answer, "count"_n);
  py::object results = item(answer, "results"_n);
  py::object from_json = rt::getattr(rt::global("_ResolvedEntity"_n), "from_json"_n);
  return py::make_tuple(count, from_each(from_json, results, api));
}

// The page of entities that a GET of `path` with `query` answers.
py::object entity_page(Handle api, const std::string& path, py::dict query,
                       const std::string& not_found, bool only_403) {
  // Callers must already have escaped the id in `path` and refused dot segments, because the path
  // is sent as it stands.
  py::object response = send(api, "get"_n, path, rt::kw("params"_n, query));
  check_read(response, path, not_found, only_403);
  return page_result(api, json_of(response));
}

// None means "no filter" and is not empty, whereas an empty collection can match nothing, so
// callers answer it without a request. An object without a length makes PyObject_Size return -1
// with a Python error set, which is passed on.
bool empty_filter(Handle type_names) {
  if (type_names.is_none()) return false;
  const Py_ssize_t n = PyObject_Size(type_names.ptr());
  if (n < 0) rt::throw_current();
  return n == 0;
}

// One page of the children or siblings (`segment` "entities" or "siblings") of an entity.
auto relation_page(const char* segment, const char* not_found) {
  // The closure keeps the two bare pointers and not copies of the texts, so the arguments must
  // outlive the registered body; string literals do.
  return
      [segment, not_found](Handle api, Handle entity_id, Handle type_names, Handle include_params,
                           Handle privileged, Handle limit, Handle offset) -> py::object {
        // This comes before every other check, so an empty filter gives (0, []) even for a
        // malformed id or an offset without a limit.
        if (empty_filter(type_names)) return py::make_tuple(0, py::list());
        const PathId id = path_id(entity_id, "entity id");
        py::dict query = entity_query(include_params, privileged, type_names, limit, offset);
        // Placed after the query is built, so an offset without a limit is reported (TypeError)
        // before a dot segment is (ValueError).
        refuse_dot_segment(id);
        // For id 12 and segment "siblings" the path becomes "entities/12/siblings/".
        return entity_page(api, "entities/" + id.segment + "/" + segment + "/", query,
                           not_found + id.text + kNoAccess, false);
      };
}

// The record of an entity (`suffix` "" or "parents/").
py::object request_entity(Handle api, Handle entity_id, Handle include_params, Handle privileged,
                          const char* suffix, const char* not_found) {
  const PathId id = path_id(entity_id, "entity id");
  const std::string path = "entities/" + id.segment + "/" + suffix;
  // The three None values leave entity_type, limit and offset out of the query, so only
  // properties, param_types and privileged are sent.
  py::dict query = entity_query(include_params, privileged, py::none(), py::none(), py::none());
  refuse_dot_segment(id);
  py::object response = send(api, "get"_n, path, rt::kw("params"_n, query));
  check_read(response, path, not_found + id.text + kNoAccess);
  return json_of(response);
}

// The children or siblings (`relation`) of the entity with the given id.
auto entity_list(rt::Name relation) {
  return [relation](Handle api, Handle entity_id, Handle include_params, Handle type_names,
                    Handle privileged) {
    // `privileged` is used twice: here for the entity the list starts from, and below for the
    // related entities themselves.
    py::object entity =
        rt::call(api, "get_entity"_n, entity_id, rt::kw("privileged"_n, privileged));
    return rt::call(entity, relation, rt::kw("include_params"_n, include_params),
                    rt::kw("entity_type_names"_n, type_names), rt::kw("privileged"_n, privileged));
  };
}

void construction_bodies(rt::Module& m) {
  m.body("_API.__init__", [](Handle self, Handle token, Handle host) {
    // The headers are built once from the token and stored; `send` reads them again for each
    // request, so a changed token has no effect until `_headers` is replaced.
    rt::setattr(self, "_headers"_n, rt::call(rt::global("_get_requests_headers"_n), token));
    // Paths are appended to this text directly and start without a slash, so the host has to end
    // with its own separator.
    rt::setattr(self, "host"_n, host);
  });
  m.body("_API._entity_query_params", [](Handle, Handle include_params, Handle privileged,
                                         Handle type_names, Handle limit, Handle offset) {
    return entity_query(include_params, privileged, type_names, limit, offset);
  });
  // Bound without a wrapper, since privileged_query takes just the one value; the body above also
  // receives a leading argument, which it ignores.
  m.body("_API._privileged_query_params", privileged_query);
}

void current_user_bodies(rt::Module& m) {
  m.body("_API.get_current_user",
         [](Handle self) { return rt::call(self, "_get_current_user"_n); });
  m.body("_API._get_current_user", [](Handle self) {
    py::object response = send(self, "get"_n, "users/current/");
    // Unlike the entity reads, every status other than 200 gives the same ValueError, whatever the
    // cause.
    if (status_of(response) != 200) rt::raise(PyExc_ValueError, "Could not retrieve current user.");
    py::object record = json_of(response);
    py::object first_name = item(record, "first_name"_n);
    py::object last_name = item(record, "last_name"_n);
    py::object email = item(record, "email"_n);
    py::object job_title = item(record, "job_title"_n);
    return rt::call(rt::global("User"_n), rt::kw("first_name"_n, first_name),
                    rt::kw("last_name"_n, last_name), rt::kw("email"_n, email),
                    rt::kw("job_title"_n, job_title));
  });
}

void entity_read_bodies(rt::Module& m) {
  m.body("_API.get_entity", [](Handle self, Handle id, Handle privileged) {
    // The entity starts with a chain of one operation, ("origin", privileged). The id is stored
    // unchecked, so a bad one is not noticed in this body.
    py::list chain;
    chain.append(py::make_tuple("origin", privileged));
    return rt::call(rt::global("Entity"_n), rt::kw("api"_n, self), rt::kw("origin_id"_n, id),
                    rt::kw("operations"_n, chain));
  });
  m.body("_API._request_entity",
         [](Handle self, Handle entity_id, Handle include_params, Handle privileged) {
           py::object record = request_entity(self, entity_id, include_params, privileged, "",
                                              "Could not find entity with id ");
           return rt::call(rt::global("_ResolvedEntity"_n), "from_json"_n, self, record);
         });
  m.body("_API.get_entity_parent", [](Handle self, Handle entity_id, Handle privileged) {
    py::object entity =
        rt::call(self, "get_entity"_n, entity_id, rt::kw("privileged"_n, privileged));
    return rt::call(entity, "parent"_n, rt::kw("privileged"_n, privileged));
  });
  m.body("_API._request_parent_entity", [](Handle self, Handle entity_id, Handle include_params,
                                           Handle privileged) {
    // The answer is a sequence of parents, unlike the single record that the same helper returns
    // for an empty suffix.
    py::object parents = request_entity(self, entity_id, include_params, privileged, "parents/",
                                        "Could not find parent of entity with id ");
    // The size is tested before indexing so that an entity without a parent gives
    // EntityNotFoundError and not an IndexError. A negative size means the answer has no length,
    // and that Python error is raised unchanged.
    const Py_ssize_t n = PyObject_Size(parents.ptr());
    if (n == 0)
      raise_error("EntityNotFoundError"_n, "Entity " + rt::str(entity_id) + " has no parent");
    if (n < 0) rt::throw_current();
    // Only the first record is used; further ones are ignored.
    return rt::call(rt::global("_ResolvedEntity"_n), "from_json"_n, self,
                    py::object(parents[py::int_(0)]));
  });
}

void list_bodies(rt::Module& m) {
  m.body("_API.get_entity_children", entity_list("children"_n));
  m.body("_API.get_entity_siblings", entity_list("siblings"_n));
  m.body("_API._request_children_entities",
         relation_page("entities", "Could not find children of entity with id "));
  m.body("_API._request_sibling_entities",
         relation_page("siblings", "Could not find siblings of entity with id "));
  // Takes `include_params` before `type_names`, while `_request_root_entities` takes them the
  // other way round. All are plain handles, so a swap would still compile; passing them on by
  // keyword avoids it.
  m.body("_API.get_root_entities", [](Handle self, Handle include_params, Handle type_names,
                                      Handle privileged) {
    return rt::call(rt::global("EntityList"_n), rt::kw("api"_n, self), rt::kw("relation"_n, "root"),
                    rt::kw("origin"_n, py::none()), rt::kw("entity_type_names"_n, type_names),
                    rt::kw("include_params"_n, include_params), rt::kw("privileged"_n, privileged));
  });
  m.body("_API._request_root_entities",
         [](Handle self, Handle type_names, Handle include_params, Handle privileged, Handle limit,
            Handle offset) -> py::object {
           if (empty_filter(type_names)) return py::make_tuple(0, py::list());
           py::dict query = entity_query(include_params, privileged, type_names, limit, offset);
           // The final `true` is `only_403`: this path names no entity that could be missing, so a
           // 404 is reported as InternalError.
           return entity_page(
               self, "entities/", query,
               "Could not find root entities, or you do not have permission to access", true);
         });
}

void revision_read_bodies(rt::Module& m) {
  m.body("_API.get_entity_revisions", [](Handle self, Handle entity_id, Handle privileged) {
    return rt::call(self, "_request_entity_revisions"_n, rt::kw("entity_id"_n, entity_id),
                    rt::kw("privileged"_n, privileged));
  });
  m.body("_API._request_entity_revisions", [](Handle self, Handle entity_id, Handle privileged) {
    const PathId id = path_id(entity_id, "entity id");
    const std::string path = "entities/" + id.segment + "/revisions/";
    py::dict query;
    // Fixed to "true" here, whereas entity_query lets it follow `include_params`.
    query["param_types"] = "true";
    query["privileged"] = lower_text(privileged);
    refuse_dot_segment(id);
    py::object response = send(self, "get"_n, path, rt::kw("params"_n, query));
    check_read(response, path,
               "Could not obtain revisions of entity with id " + id.text + kNoAccess);
    py::object from_json = rt::getattr(rt::global("EntityRevision"_n), "_from_json"_n);
    // `self` goes first in each call, so every revision is built with the client that fetched it.
    return from_each(from_json, json_of(response), self);
  });
}

void entity_type_bodies(rt::Module& m) {
  m.body("_API.get_entities_by_type", [](Handle self, Handle entity_type_name,
                                         Handle include_params, Handle privileged) {
    // The single name is wrapped in a list because `entity_type_names` holds a collection; a bare
    // text would be iterated letter by letter.
    py::list names;
    names.append(entity_type_name);
    return rt::call(rt::global("EntityList"_n), self, rt::kw("relation"_n, "types"),
                    rt::kw("origin"_n, py::none()), rt::kw("entity_type_names"_n, names),
                    rt::kw("include_params"_n, include_params), rt::kw("privileged"_n, privileged));
  });
  m.body("_API._request_entity_types", [](Handle self) {
    const std::string path = "entity_types/";
    py::object response = send(self, "get"_n, path);
    const long status = status_of(response);
    // No id is involved, so 403 and 404 get no message of their own and raise InternalError like
    // any other failure.
    if (status != 200) unexpected_status("get"_n, path, status);
    py::object from_json = rt::getattr(rt::global("EntityType"_n), "_from_json"_n);
    // No leading argument here: entity types are built from their record alone, without the
    // client.
    return from_each(from_json, json_of(response));
  });
  m.body("_API._request_entity_type_id", [](Handle self, Handle entity_type_name) -> py::object {
    py::object types = rt::call(self, "_request_entity_types"_n);
    for (Handle entity_type : rt::iterate(types)) {
      // Compared with Python equality, so case matters for text names. If two types share a name,
      // the first in the platform's order wins.
      if (rt::getattr(entity_type, "name"_n).equal(entity_type_name))
        return rt::getattr(entity_type, "id"_n);
    }
    // Also reached when the platform lists no types at all.
    rt::raise(PyExc_ValueError, "Entity type '" + rt::str(entity_type_name) + "' does not exist");
  });
  m.body("_API._request_entities_by_type",
         [](Handle self, Handle entity_type_id, Handle include_params, Handle privileged,
            Handle limit, Handle offset) {
           const PathId id = path_id(entity_type_id, "entity type id");
           const std::string path = "entity_types/" + id.segment + "/entities/";
           // The type is already fixed by the path, so no entity_type filter is added to the
           // query.
           py::dict query = entity_query(include_params, privileged, py::none(), limit, offset);
           refuse_dot_segment(id);
           py::object response = send(self, "get"_n, path, rt::kw("params"_n, query));
           const long status = status_of(response);
           if (status != 200) unexpected_status("get"_n, path, status);
           return page_result(self, json_of(response));
         });
}

}  // namespace

void api_bodies(rt::Module& m) {
  construction_bodies(m);
  current_user_bodies(m);
  entity_read_bodies(m);
  list_bodies(m);
  revision_read_bodies(m);
  entity_type_bodies(m);

  m.body("API.__init__", [](Handle self) {
    py::object token = rt::getattr(rt::global("_Context"_n), "job_token"_n);
    // Checked before the endpoint is looked up and before anything is stored, so a failed
    // construction leaves neither `_headers` nor `host` on the object.
    if (token.is_none()) rt::raise(PyExc_OSError, "Job token is not set");
    py::object host = rt::call(rt::global("_get_api_endpoint"_n));
    // Calls the base constructor explicitly with `self`, which sets the two attributes that every
    // request needs.
    rt::call(rt::global("_API"_n), "__init__"_n, self, token, host);
  });
}

}  // namespace lumora::dorrin
