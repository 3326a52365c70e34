// Entity changes of `_API`: create a child, delete, set params, rename.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const rt::Name n_request_entity_type_id("_request_entity_type_id");

const char* kCreateDoc =
    " Create a child entity with given name and type from parent entity with given id.\n"
    "\n"
    ".. warning:: It is currently not possible to create a file-type entity\n"
    "\n"
    ".. warning:: Be aware that changes made using this method might not be reflected in\n"
    "   subsequent API calls (e.g. API.get_entity_children) within the same job because of\n"
    "   memoization.\n"
    "\n"
    ":param parent_entity_id: id of the parent entity to create the child from.\n"
    ":param entity_type_name: type of the entity to be created (type must be a child-type of the "
    "parent entity).\n"
    ":param name: name of the entity to be created.\n"
    ":param params: params to be stored on the newly created entity.\n";

const char* kDeleteDoc =
    " Delete the entity with given id.\n"
    "\n"
    ":param entity_id: id of the entity to be deleted.\n";

const char* kSetParamsDoc =
    " Create a new revision of the entity with given id, storing given params.\n"
    "\n"
    ".. warning:: Be aware that changes made using this method might not be reflected in\n"
    "   subsequent API calls (e.g. Entity.last_saved_params) within the same job because of\n"
    "   memoization.\n"
    "\n"
    ":param entity_id: id of the entity to create a revision for.\n"
    ":param params: params to be stored on the newly created entity revision.\n";

const char* kRenameDoc =
    " Rename the entity with given id (creates a revision).\n"
    "\n"
    ".. warning:: Be aware that changes made using this method might not be reflected in\n"
    "   subsequent API calls (e.g. Entity.name) within the same job because of memoization.\n"
    "\n"
    ":param entity_id: id of the entity to rename.\n"
    ":param name: name of the newly created entity revision.\n";

const char* kNoPermission = ", or you do not have permission";

// Refuses params holding a blacklisted key with a value that counts as true.
void check_blacklist(py::handle params, const char* error) {
  for (py::handle key : py::iter(parametrization("_PARAMS_BLACKLIST"))) {
    py::object value = params.attr("get")(key);
    if (rt::truth(value.ptr()))
      raise_error(error, "Not allowed to use '" + text(key) + "' as param on an entity.");
    if (PyErr_Occurred()) rt::throw_current();
  }
}

// The changed or created entity of a successful answer, with the privileged flag of the
// request that made it.
py::object changed_entity(py::handle api, py::handle response, py::handle privileged) {
  py::object resolved = rt::getattr(global("_ResolvedEntity"), n_from_json)(api, json_of(response));
  py::dict options;
  options["privileged"] = privileged;
  return call_kw(rt::getattr(global("Entity"), n_from_resolved), py::make_tuple(resolved), options);
}

void check_change(py::handle response, const char* method, const std::string& path,
                  const char* error, const std::string& message, bool created = false) {
  const long status = status_of(response);
  // A create answered 201 Created has made the entity: reporting a failure would make the
  // caller try again and create a duplicate.
  if (status == 200 || (created && status == 201)) return;
  if (status == 403 || status == 404) raise_error(error, message);
  unexpected_status(method, path, status);
}

}  // namespace

void declare_api_changes(rt::ClassBuilder& c) {
  c.def("create_child_entity",
        "(self, parent_entity_id: int, entity_type_name: str, name: str, *, params: dict = None, "
        "privileged: bool = False, **kwargs) -> Entity",
        [](rt::Args& a) -> py::object {
          py::handle api = a[0], params = a[4], privileged = a[5], kwargs = a[6];
          const std::string parent_id = path_id(a[1], "entity id");
          py::object serialize = parametrization("_serialize_params");
          const bool has_params = rt::truth(params.ptr());
          if (PyErr_Occurred()) rt::throw_current();
          if (has_params) check_blacklist(params, "EntityCreateError");
          py::dict body;
          body["name"] = a[3];
          body["entity_type"] = rt::getattr(api, n_request_entity_type_id)(a[2]);
          body["properties"] = has_params ? serialize(params) : serialize(py::dict());
          py::object filename = item_or_none(kwargs, "filename");
          if (rt::truth(filename.ptr())) body["filename"] = filename;
          if (PyErr_Occurred()) rt::throw_current();
          const std::string path = "entities/" + parent_id + "/entities/";
          py::object response = send(api, "post", path, privileged_query(privileged), body);
          check_change(response, "post", path, "EntityCreateError",
                       "Could not create entity, or you do not have permission", true);
          return changed_entity(api, response, privileged);
        },
        with_privileged(kCreateDoc));

  c.def("delete_entity", "(self, entity_id: int, *, privileged: bool = False) -> None",
        [](rt::Args& a) -> py::object {
          const std::string id = path_id(a[1], "entity id");
          const std::string path = "entities/" + id + "/";
          py::object response = send(a[0], "delete", path, privileged_query(a[2]), py::handle());
          const long status = status_of(response);
          if (status == 200 || status == 204) return py::none();
          if (status == 403 || status == 404)
            raise_error("EntityDeleteError", "Could not delete entity with id " + id + kNoPermission);
          unexpected_status("delete", path, status);
        },
        with_privileged(kDeleteDoc));

  c.def("set_entity_params",
        "(self, entity_id: int, params: dict, *, privileged: bool = False) -> Entity",
        [](rt::Args& a) -> py::object {
          py::handle api = a[0], params = a[2], privileged = a[3];
          const std::string id = path_id(a[1], "entity id");
          py::object serialize = parametrization("_serialize_params");
          check_blacklist(params, "EntityReviseError");
          py::dict body;
          body["properties"] = serialize(params);
          const std::string path = "entities/" + id + "/";
          py::object response = send(api, "patch", path, privileged_query(privileged), body);
          check_change(response, "patch", path, "EntityReviseError",
                       "Could not create a new revision for entity with id " + id + kNoPermission);
          return changed_entity(api, response, privileged);
        },
        with_privileged(kSetParamsDoc));

  c.def("rename_entity", "(self, entity_id: int, name: str, *, privileged: bool = False) -> Entity",
        [](rt::Args& a) -> py::object {
          py::handle api = a[0], privileged = a[3];
          const std::string id = path_id(a[1], "entity id");
          py::dict body;
          body["name"] = a[2];
          const std::string path = "entities/" + id + "/rename/";
          py::object response = send(api, "post", path, privileged_query(privileged), body);
          check_change(response, "post", path, "EntityReviseError",
                       "Could not rename entity with id " + id + kNoPermission);
          return changed_entity(api, response, privileged);
        },
        with_privileged(kRenameDoc));
}

}  // namespace lumora::dorrin
