// Entity changes of `_API`: create a child, delete, set params, rename.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

// Supplies the `_API` bodies that change entities. Creating, setting params and renaming each
// build a JSON body and pass it to `revise`, which sends it and wraps the answered record as an
// `Entity`. Deleting sends its own request, because it returns nothing and accepts 204 as well.
// Params are checked against the blacklist before they are serialized and before any request goes
// out.
const char* kNoPermission = ", or you do not have permission";

// Refuses params holding a blacklisted key with a value that counts as true.
void check_blacklist(Handle params, rt::Name error) {
  // The list is looked up at each call, so a change to it takes effect at once. `params` must
  // offer `get`; a blacklisted key whose value is None, 0 or empty does not count as used.
  for (Handle key : rt::iterate(parametrization("_PARAMS_BLACKLIST"_n))) {
    if (rt::truth(rt::call(params, "get"_n, key)))
      raise_error(error, "Not allowed to use '" + rt::str(key) + "' as param on an entity.");
  }
}

// Sends one change of an entity (`method` of `path`, which holds `id`, with the JSON `body`)
// and returns the entity of the answer. Only 200 counts as success; 403 and 404 raise `error`
// with `refused`.
py::object revise(Handle api, rt::Name method, const PathId& id, const std::string& path,
                  const py::dict& body, Handle privileged, rt::Name error,
                  const std::string& refused) {
  py::dict query = privileged_query(privileged);
  // Every caller has already put the id into `path`, but nothing has been sent to it yet, so this
  // is the last point at which "." and ".." can be stopped.
  refuse_dot_segment(id);
  py::object response = send(api, method, path, rt::kw("params"_n, query), rt::kw("json"_n, body));
  const long status = status_of(response);
  if (status != 200) {
    if (status == 403 || status == 404) raise_error(error, refused);
    unexpected_status(method, path, status);
  }
  // Two steps: the record becomes a `_ResolvedEntity` tied to this client, and the `Entity` is
  // then made from that.
  py::object resolved =
      rt::call(rt::global("_ResolvedEntity"_n), "from_json"_n, api, json_of(response));
  return rt::call(rt::global("Entity"_n), "_from_resolved"_n, resolved);
}

}  // namespace

void api_change_bodies(rt::Module& m) {
  m.body("_API.create_child_entity", [](Handle self, Handle parent_entity_id,
                                        Handle entity_type_name, Handle name, Handle params,
                                        Handle privileged, Handle kwargs) {
    py::object serialize = parametrization("_serialize_params"_n);
    // None and an empty dict both count as no params. They skip the blacklist, which would fail on
    // None, and are serialized as a new empty dict.
    const bool has_params = rt::truth(params);
    if (has_params) check_blacklist(params, "EntityCreateError"_n);
    py::dict body;
    body["name"] = name;
    // Looking up the type id may fail with ValueError for an unknown name, and does so before the
    // parent id is looked at.
    body["entity_type"] = rt::call(self, "_request_entity_type_id"_n, entity_type_name);
    body["properties"] = has_params ? rt::call(serialize, params) : rt::call(serialize, py::dict());
    // Only `filename` is read from the extra keywords; when it is missing, None or empty the key
    // is left out of the body.
    py::object filename = item_or_none(kwargs, "filename"_n);
    if (rt::truth(filename)) body["filename"] = filename;
    const PathId parent_id = path_id(parent_entity_id, "entity id");
    return revise(self, "post"_n, parent_id, "entities/" + parent_id.segment + "/entities/", body,
                  privileged, "EntityCreateError"_n,
                  "Could not create entity, or you do not have permission");
  });

  m.body("_API.delete_entity", [](Handle self, Handle entity_id, Handle privileged) {
    const PathId id = path_id(entity_id, "entity id");
    const std::string path = "entities/" + id.segment + "/";
    py::dict query = privileged_query(privileged);
    refuse_dot_segment(id);
    py::object response = send(self, "delete"_n, path, rt::kw("params"_n, query));
    const long status = status_of(response);
    // The answer's body is not read, as a 204 carries none.
    if (status == 200 || status == 204) return;
    if (status == 403 || status == 404)
      raise_error("EntityDeleteError"_n,
                  "Could not delete entity with id " + id.text + kNoPermission);
    unexpected_status("delete"_n, path, status);
  });

  m.body("_API.set_entity_params", [](Handle self, Handle entity_id, Handle params,
                                      Handle privileged) {
    py::object serialize = parametrization("_serialize_params"_n);
    // Runs without the emptiness test used on creation, so `params` must be a mapping here and
    // None fails.
    check_blacklist(params, "EntityReviseError"_n);
    py::dict body;
    body["properties"] = rt::call(serialize, params);
    const PathId id = path_id(entity_id, "entity id");
    return revise(self, "patch"_n, id, "entities/" + id.segment + "/", body, privileged,
                  "EntityReviseError"_n,
                  "Could not create a new revision for entity with id " + id.text + kNoPermission);
  });

  m.body("_API.rename_entity", [](Handle self, Handle entity_id, Handle name, Handle privileged) {
    const PathId id = path_id(entity_id, "entity id");
    py::dict body;
    body["name"] = name;
    return revise(self, "post"_n, id, "entities/" + id.segment + "/rename/", body, privileged,
                  "EntityReviseError"_n,
                  "Could not rename entity with id " + id.text + kNoPermission);
  });
}

}  // namespace lumora::dorrin
