// Entities: `EntityType`, `_ResolvedEntity` and the lazy `Entity` with its parent chain.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const rt::Name n_request_entity("_request_entity");
const rt::Name n_request_parent_entity("_request_parent_entity");
const rt::Name n_get_entity_file("get_entity_file");
const rt::Name n_create_child_entity("create_child_entity");
const rt::Name n_delete_entity("delete_entity");
const rt::Name n_set_entity_params("set_entity_params");
const rt::Name n_rename_entity("rename_entity");
const rt::Name n_get_entity_revisions("get_entity_revisions");
const rt::Name n_last_saved_params_public("last_saved_params");
const rt::Name n_last_saved_summary_public("last_saved_summary");
const rt::Name k_entity_type_name("entity_type_name");
const rt::Name k_entity_type("entity_type");
const rt::Name k_properties("properties");
const rt::Name k_param_types("param_types");
const rt::Name k_summary("summary");
const rt::Name k_name("name");
const rt::Name k_id("id");

const char* kEntityDoc =
    "\n"
    ".. warning:: Do not instantiate this class directly, it is created by the API.\n";

const char* kResolvedEntityDoc =
    " Entity that has been resolved through a get-request, with or without its params. ";

const char* kParamsMissing =
    "`params` are not present because the entity type has no parametrization, or "
    "`include_params` is not set to `True`";

const char* kWarnFileType = ".. warning:: It is currently not possible to create a file-type entity\n";

py::object step(const char* relation, py::handle privileged) {
  return py::make_tuple(relation, privileged);
}

// Entity(api, origin_id, operations, resolved)
py::object make_entity(py::handle api, py::handle origin_id, py::handle operations,
                       py::handle resolved) {
  return global(n_g_entity)(api, origin_id, operations, resolved);
}

py::object resolve(py::handle self, bool include_params) {
  return rt::getattr(self, n_resolve)(py::bool_(include_params));
}

py::dict request_kwargs(py::handle entity_id, py::handle include_params, py::handle privileged) {
  py::dict kwargs;
  kwargs["entity_id"] = entity_id;
  kwargs["include_params"] = include_params;
  kwargs["privileged"] = privileged;
  return kwargs;
}

// _resolve(include_params): walks the chain, one request per parent step.
py::object resolve_chain(py::handle self, py::handle include_params) {
  py::object resolved = rt::getattr(self, n_resolved);
  if (!resolved.is_none()) {
    const bool wants_params = rt::truth(include_params.ptr());
    if (!(wants_params && rt::getattr(resolved, n_last_saved_params).is_none())) return resolved;
  }
  py::object api = rt::getattr(self, n_api);
  py::object current_id = rt::getattr(self, n_origin_id);
  py::list operations = py::list(rt::getattr(self, n_operations));
  const size_t n = operations.size();
  py::object result = py::none();
  for (size_t i = 0; i < n; ++i) {
    py::sequence op = py::reinterpret_borrow<py::sequence>(operations[i]);
    // Compared as Python values: a relation of any other kind is an unknown relation.
    py::object relation = op[0];
    py::object privileged = op[1];
    if (relation.equal(py::str("origin"))) {
      if (n == 1)
        result = call_kw(rt::getattr(api, n_request_entity), py::tuple(),
                         request_kwargs(current_id, include_params, privileged));
    } else if (relation.equal(py::str("parent"))) {
      const bool last = i + 1 == n;
      py::object with_params = last ? py::reinterpret_borrow<py::object>(include_params)
                                    : py::object(py::bool_(false));
      result = call_kw(rt::getattr(api, n_request_parent_entity), py::tuple(),
                       request_kwargs(current_id, with_params, privileged));
      if (!last) current_id = rt::getattr(result, n_id);
    } else {
      PyErr_SetNone(PyExc_NotImplementedError);
      rt::throw_current();
    }
  }
  rt::setattr(self, n_resolved, result);
  return result;
}

// Forwards to the client method `name` with the entity's id first.
py::object forward(py::handle self, const rt::Name& name, py::tuple rest, py::dict kwargs) {
  py::list args;
  args.append(rt::getattr(self, n_id));
  for (py::handle h : rest) args.append(h);
  return call_kw(rt::getattr(rt::getattr(self, n_api), name), py::tuple(args), kwargs);
}

py::dict privileged_kwargs(py::handle privileged) {
  py::dict kwargs;
  kwargs["privileged"] = privileged;
  return kwargs;
}

}  // namespace

void declare_entity_type(rt::Module& m) {
  rt::ClassBuilder c(m, "EntityType");
  c.def("__init__", "(self, name: str, id_: int) -> None", [](rt::Args& a) -> py::object {
    rt::setattr(a[0], n_name, a[1]);
    rt::setattr(a[0], n_id, a[2]);
    return py::none();
  }, "\n:param name: Entity type name (not label).\n:param id_: Unique ID of the entity type.\n");
  c.classmethod("_from_json", "(cls, response_json: dict) -> 'EntityType'",
                [](rt::Args& a) -> py::object {
                  return a[0](item(a[1], "class_name"), item(a[1], "id"));
                });
  c.def("__eq__", "(self, other: object) -> bool", [](rt::Args& a) -> py::object {
    if (!py::isinstance(a[1], global("EntityType")))
      return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    if (!rt::getattr(a[0], n_name).equal(rt::getattr(a[1], n_name))) return py::bool_(false);
    PyObject* r = PyObject_RichCompare(rt::getattr(a[0], n_id).ptr(),
                                       rt::getattr(a[1], n_id).ptr(), Py_EQ);
    if (!r) rt::throw_current();
    return py::reinterpret_steal<py::object>(r);
  });
  c.finish();
}

void declare_resolved_entity(rt::Module& m) {
  rt::ClassBuilder c(m, "_ResolvedEntity", "", kResolvedEntityDoc);
  c.def("__init__",
        "(self, api: '_API', name: str, id_: int, entity_type: EntityType, params: Munch = None, "
        "summary: Munch = None) -> None",
        [](rt::Args& a) -> py::object {
          rt::setattr(a[0], n_api, a[1]);
          rt::setattr(a[0], n_name, a[2]);
          rt::setattr(a[0], n_id, a[3]);
          rt::setattr(a[0], n_entity_type, a[4]);
          rt::setattr(a[0], n_last_saved_params, a[5]);
          rt::setattr(a[0], n_last_saved_summary, a[6]);
          return py::none();
        });
  c.property("last_saved_params", "(self) -> Munch", [](rt::Args& a) -> py::object {
    py::object params = rt::getattr(a[0], n_last_saved_params);
    if (params.is_none()) rt::raise(PyExc_AttributeError, kParamsMissing);
    return params;
  });
  c.property("last_saved_summary", "(self) -> Munch", [](rt::Args& a) -> py::object {
    py::object summary = rt::getattr(a[0], n_last_saved_summary);
    if (summary.is_none()) rt::raise(PyExc_AttributeError, "`last_saved_summary` is not present");
    return summary;
  });
  c.classmethod("from_json", "(cls, api: '_API', response_json: dict) -> '_ResolvedEntity'",
                [](rt::Args& a) -> py::object {
                  py::handle api = a[1], record = a[2];
                  py::object type_name = item(record, k_entity_type_name);
                  py::object entity_type = global(n_g_entity_type)(type_name, item(record, k_entity_type));
                  py::object params = item_or_none(record, k_properties);
                  py::object param_types = item_or_none(record, k_param_types);
                  if (PyObject_Not(params.ptr()))
                    params = py::none();
                  else
                    params = parametrization("_deserialize_params")(param_types, params, api);
                  py::object summary = item_or_none(record, k_summary);
                  if (!summary.is_none()) summary = parametrization("_deserialize_summary")(summary);
                  return a[0](api, item(record, k_name), item(record, k_id), entity_type, params,
                              summary);
                });
  c.finish();
}

void declare_entity(rt::Module& m) {
  rt::ClassBuilder c(m, "Entity", "", kEntityDoc);
  c.def("__init__",
        "(self, api: '_API', origin_id: int, operations: list[tuple[str, bool]], "
        "resolved: _ResolvedEntity = None) -> None",
        [](rt::Args& a) -> py::object {
          exact_entity_id(a[2]);
          rt::setattr(a[0], n_api, a[1]);
          rt::setattr(a[0], n_origin_id, a[2]);
          rt::setattr(a[0], n_operations, a[3]);
          rt::setattr(a[0], n_resolved, a[4]);
          return py::none();
        });
  // The chain keeps the privileged flag of the request that fetched the data, so that
  // later reads of the entity (params, file) are made with the same permissions.
  c.classmethod("_from_resolved",
                "(cls, resolved: _ResolvedEntity, *, privileged: bool = False) -> 'Entity'",
                [](rt::Args& a) -> py::object {
                  py::list chain;
                  chain.append(step("origin", a[2]));
                  return a[0](rt::getattr(a[1], n_api), rt::getattr(a[1], n_id), chain, a[1]);
                });
  c.property("name", "(self) -> str", [](rt::Args& a) -> py::object {
    return rt::getattr(resolve(a[0], false), n_name);
  });
  c.property("entity_type", "(self) -> EntityType", [](rt::Args& a) -> py::object {
    return rt::getattr(resolve(a[0], false), n_entity_type);
  });
  c.property("id", "(self) -> int", [](rt::Args& a) -> py::object {
    if (PyObject_Size(rt::getattr(a[0], n_operations).ptr()) == 1)
      return rt::getattr(a[0], n_origin_id);
    if (PyErr_Occurred()) rt::throw_current();
    return rt::getattr(resolve(a[0], false), n_id);
  });
  c.property("last_saved_params", "(self) -> Munch", [](rt::Args& a) -> py::object {
    return rt::getattr(resolve(a[0], true), n_last_saved_params_public);
  }, " Get the params of the last saved entity revision. ");
  c.property("last_saved_summary", "(self) -> Munch", [](rt::Args& a) -> py::object {
    return rt::getattr(resolve(a[0], false), n_last_saved_summary_public);
  }, " Get the summary of the last saved entity revision. ");
  c.def("_resolve", "(self, include_params: bool) -> _ResolvedEntity",
        [](rt::Args& a) -> py::object { return resolve_chain(a[0], a[1]); });

  c.def("parent", "(self, *, privileged: bool = False) -> 'Entity'", [](rt::Args& a) -> py::object {
    PyObject* copy = PySequence_List(rt::getattr(a[0], n_operations).ptr());
    if (!copy) rt::throw_current();
    py::list chain = py::reinterpret_steal<py::list>(copy);
    chain.append(step("parent", a[1]));
    return make_entity(rt::getattr(a[0], n_api), rt::getattr(a[0], n_origin_id), chain, py::none());
  }, with_privileged(" Get the parent of the entity.\n"));

  const auto list_of = [](const char* relation) {
    return [relation](rt::Args& a) -> py::object {
      py::dict kwargs;
      kwargs["relation"] = relation;
      kwargs["origin"] = a[0];
      kwargs["entity_type_names"] = a[2];
      kwargs["include_params"] = a[1];
      kwargs["privileged"] = a[3];
      return call_kw(global("EntityList"), py::make_tuple(rt::getattr(a[0], n_api)), kwargs);
    };
  };
  const char* list_sig =
      "(self, *, include_params: bool = True, entity_type_names: list[str] = None, "
      "privileged: bool = False) -> 'EntityList'";
  c.def("children", list_sig, list_of("children"),
        with_privileged(std::string(" Get the child entities.\n\n") + kIncludeParamsDoc +
                        "child entities.\n" + kEntityTypeNamesDoc));
  c.def("siblings", list_sig, list_of("siblings"),
        with_privileged(std::string(" Get the sibling entities.\n\n") + kIncludeParamsDoc +
                        "sibling entities.\n" + kEntityTypeNamesDoc));

  c.def("get_file", "(self) -> File", [](rt::Args& a) -> py::object {
    py::list operations = py::list(rt::getattr(a[0], n_operations));
    py::object last = operations[operations.size() - 1];
    return forward(a[0], n_get_entity_file, py::tuple(),
                   privileged_kwargs(py::reinterpret_borrow<py::sequence>(last)[1]));
  }, " Get the file of the entity.\n"
     "\n"
     ":return: File object (SourceType.URL)\n"
     ":raises ValueError: if file does not have a file associated with it.\n");

  c.def("create_child",
        "(self, entity_type_name: str, name: str, *, params: dict = None, privileged: bool = False, "
        "**kwargs) -> 'Entity'",
        [](rt::Args& a) -> py::object {
          py::dict kwargs;
          kwargs["params"] = a[3];
          kwargs["privileged"] = a[4];
          if (PyDict_Update(kwargs.ptr(), a.ptr(5)) < 0) rt::throw_current();
          return forward(a[0], n_create_child_entity, py::make_tuple(a[1], a[2]), kwargs);
        },
        with_privileged(std::string(" Create a child entity with given name and type.\n\n") +
                        kWarnFileType +
                        "\n.. warning:: Be aware that changes made using this method might not be "
                        "reflected in subsequent API calls\n   (e.g. API.get_entity_children) within "
                        "the same job because of internal caching.\n\n"
                        ":param entity_type_name: type of the entity to be created (type must be a "
                        "child-type of the parent entity).\n"
                        ":param name: name of the entity to be created.\n"
                        ":param params: params to be stored on the newly created entity.\n"));
  c.def("delete", "(self, *, privileged: bool = False) -> None", [](rt::Args& a) -> py::object {
    return forward(a[0], n_delete_entity, py::tuple(), privileged_kwargs(a[1]));
  }, with_privileged(" Delete the entity.\n\n"));
  c.def("set_params", "(self, params: dict, *, privileged: bool = False) -> 'Entity'",
        [](rt::Args& a) -> py::object {
          return forward(a[0], n_set_entity_params, py::make_tuple(a[1]), privileged_kwargs(a[2]));
        },
        with_privileged(" Create a new revision of the entity, storing given params.\n\n"
                        ".. warning:: Be aware that changes made using this method might not be "
                        "reflected in subsequent API calls\n   (e.g. Entity.last_saved_params) "
                        "within the same job because of memoization.\n\n"
                        ":param params: params to be stored on the newly created entity revision.\n"));
  c.def("rename", "(self, name: str, *, privileged: bool = False) -> 'Entity'",
        [](rt::Args& a) -> py::object {
          return forward(a[0], n_rename_entity, py::make_tuple(a[1]), privileged_kwargs(a[2]));
        },
        with_privileged(" Rename the entity (creates a revision).\n\n"
                        ".. warning:: Be aware that changes made using this method might not be "
                        "reflected in subsequent API calls\n   (e.g. Entity.name) within the same "
                        "job because of memoization.\n\n"
                        ":param name: name of the newly created entity revision.\n"));
  c.def("revisions", "(self) -> list['EntityRevision']", [](rt::Args& a) -> py::object {
    return forward(a[0], n_get_entity_revisions, py::tuple(), py::dict());
  }, " Get all revisions of the entity. ");
  c.finish();
}

}  // namespace lumora::dorrin
