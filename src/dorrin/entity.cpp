// Entities: `EntityType`, `_ResolvedEntity` and the lazy `Entity` with its parent chain.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const char* kParamsMissing =
    "`params` are not present because the entity type has no parametrization, or "
    "`include_params` is not set to `True`";

py::object step(const char* relation, Handle privileged) {
  return py::make_tuple(relation, privileged);
}

py::object resolve(Handle self, bool include_params) {
  return rt::call(self, "_resolve"_n, py::bool_(include_params));
}

// _resolve(include_params): walks the chain, one request per parent step.
py::object resolve_chain(Handle self, Handle include_params) {
  py::object resolved = rt::getattr(self, "_resolved"_n);
  if (!resolved.is_none()) {
    const bool wants_params = rt::truth(include_params);
    if (!(wants_params && rt::getattr(resolved, "_last_saved_params"_n).is_none())) return resolved;
  }
  py::object api = rt::getattr(self, "_api"_n);
  py::object current_id = rt::getattr(self, "_origin_id"_n);
  py::list operations = py::list(rt::getattr(self, "_operations"_n));
  const size_t n = operations.size();
  py::object result = py::none();
  for (size_t i = 0; i < n; ++i) {
    py::object op = operations[i];
    // Compared as Python values: a relation of any other kind is an unknown relation.
    py::object relation = op[py::int_(0)];
    py::object privileged = op[py::int_(1)];
    if (relation.equal(py::str("origin"))) {
      if (n == 1)
        result = rt::call(api, "_request_entity"_n, rt::kw("entity_id"_n, current_id),
                          rt::kw("include_params"_n, include_params),
                          rt::kw("privileged"_n, privileged));
    } else if (relation.equal(py::str("parent"))) {
      const bool last = i + 1 == n;
      py::object with_params = last ? rt::borrow(include_params) : py::object(py::bool_(false));
      result =
          rt::call(api, "_request_parent_entity"_n, rt::kw("entity_id"_n, current_id),
                   rt::kw("include_params"_n, with_params), rt::kw("privileged"_n, privileged));
      if (!last) current_id = rt::getattr(result, "id"_n);
    } else {
      PyErr_SetNone(PyExc_NotImplementedError);
      rt::throw_current();
    }
  }
  rt::setattr(self, "_resolved"_n, result);
  return result;
}

// The privileged flag of the last step of the entity's chain.
py::object last_privileged(Handle self) {
  py::list operations = py::list(rt::getattr(self, "_operations"_n));
  py::object last = operations[operations.size() - 1];
  return last[py::int_(1)];
}

// An entity list of `relation` around the entity.
auto list_of(const char* relation) {
  return
      [relation](Handle self, Handle include_params, Handle entity_type_names, Handle privileged) {
        return rt::call(
            rt::global("EntityList"_n), rt::getattr(self, "_api"_n), rt::kw("relation"_n, relation),
            rt::kw("origin"_n, self), rt::kw("entity_type_names"_n, entity_type_names),
            rt::kw("include_params"_n, include_params), rt::kw("privileged"_n, privileged));
      };
}

void entity_class_bodies(rt::Module& m) {
  m.body("EntityType.__init__", [](Handle self, Handle name, Handle id) {
    rt::setattr(self, "name"_n, name);
    rt::setattr(self, "id"_n, id);
  });
  m.body("EntityType._from_json", [](Handle cls, Handle record) {
    return rt::call(cls, item(record, "class_name"_n), item(record, "id"_n));
  });
  m.body("EntityType.__eq__", [](Handle self, Handle other) -> py::object {
    if (!py::isinstance(other, rt::global("EntityType"_n))) return rt::borrow(Py_NotImplemented);
    if (!rt::getattr(self, "name"_n).equal(rt::getattr(other, "name"_n))) return py::bool_(false);
    return rt::steal(PyObject_RichCompare(rt::getattr(self, "id"_n).ptr(),
                                          rt::getattr(other, "id"_n).ptr(), Py_EQ));
  });
}

void resolved_entity_bodies(rt::Module& m) {
  m.body("_ResolvedEntity.__init__", [](Handle self, Handle api, Handle name, Handle id,
                                        Handle entity_type, Handle params, Handle summary) {
    rt::setattr(self, "_api"_n, api);
    rt::setattr(self, "name"_n, name);
    rt::setattr(self, "id"_n, id);
    rt::setattr(self, "entity_type"_n, entity_type);
    rt::setattr(self, "_last_saved_params"_n, params);
    rt::setattr(self, "_last_saved_summary"_n, summary);
  });
  m.body("_ResolvedEntity.last_saved_params", [](Handle self) {
    py::object params = rt::getattr(self, "_last_saved_params"_n);
    if (params.is_none()) rt::raise(PyExc_AttributeError, kParamsMissing);
    return params;
  });
  m.body("_ResolvedEntity.last_saved_summary", [](Handle self) {
    py::object summary = rt::getattr(self, "_last_saved_summary"_n);
    if (summary.is_none()) rt::raise(PyExc_AttributeError, "`last_saved_summary` is not present");
    return summary;
  });
  m.body("_ResolvedEntity.from_json", [](Handle cls, Handle api, Handle record) {
    py::object type_name = item(record, "entity_type_name"_n);
    py::object entity_type =
        rt::call(rt::global("EntityType"_n), type_name, item(record, "entity_type"_n));
    py::object params = item_or_none(record, "properties"_n);
    py::object param_types = item_or_none(record, "param_types"_n);
    if (PyObject_Not(params.ptr()))
      params = py::none();
    else
      params = rt::call(parametrization("_deserialize_params"_n), param_types, params, api);
    py::object summary = item_or_none(record, "summary"_n);
    if (!summary.is_none()) summary = rt::call(parametrization("_deserialize_summary"_n), summary);
    return rt::call(cls, api, item(record, "name"_n), item(record, "id"_n), entity_type, params,
                    summary);
  });
}

}  // namespace

void entity_bodies(rt::Module& m) {
  entity_class_bodies(m);
  resolved_entity_bodies(m);

  m.body("Entity.__init__",
         [](Handle self, Handle api, Handle origin_id, Handle operations, Handle resolved) {
           exact_entity_id(origin_id);
           rt::setattr(self, "_api"_n, api);
           rt::setattr(self, "_origin_id"_n, origin_id);
           rt::setattr(self, "_operations"_n, operations);
           rt::setattr(self, "_resolved"_n, resolved);
         });
  m.body("Entity._from_resolved", [](Handle cls, Handle resolved) {
    py::list chain;
    chain.append(step("origin", Py_False));
    return rt::call(cls, rt::getattr(resolved, "_api"_n), rt::getattr(resolved, "id"_n), chain,
                    resolved);
  });
  m.body("Entity.name", [](Handle self) { return rt::getattr(resolve(self, false), "name"_n); });
  m.body("Entity.entity_type",
         [](Handle self) { return rt::getattr(resolve(self, false), "entity_type"_n); });
  m.body("Entity.id", [](Handle self) {
    const Py_ssize_t steps = PyObject_Size(rt::getattr(self, "_operations"_n).ptr());
    if (steps == 1) return rt::getattr(self, "_origin_id"_n);
    if (steps < 0) rt::throw_current();
    return rt::getattr(resolve(self, false), "id"_n);
  });
  m.body("Entity.last_saved_params",
         [](Handle self) { return rt::getattr(resolve(self, true), "last_saved_params"_n); });
  m.body("Entity.last_saved_summary",
         [](Handle self) { return rt::getattr(resolve(self, false), "last_saved_summary"_n); });
  m.body("Entity._resolve", resolve_chain);

  m.body("Entity.parent", [](Handle self, Handle privileged) {
    py::object chain = rt::steal(PySequence_List(rt::getattr(self, "_operations"_n).ptr()));
    if (PyList_Append(chain.ptr(), step("parent", privileged).ptr()) < 0) rt::throw_current();
    return rt::call(rt::global("Entity"_n), rt::getattr(self, "_api"_n),
                    rt::getattr(self, "_origin_id"_n), chain, py::none());
  });
  m.body("Entity.children", list_of("children"));
  m.body("Entity.siblings", list_of("siblings"));

  // The changes forward to the client's methods with the entity's id first.
  m.body("Entity.get_file", [](Handle self) {
    py::object privileged = last_privileged(self);
    py::object id = rt::getattr(self, "id"_n);
    return rt::call(rt::getattr(self, "_api"_n), "get_entity_file"_n, id,
                    rt::kw("privileged"_n, privileged));
  });
  m.body("Entity.create_child", [](Handle self, Handle entity_type_name, Handle name, Handle params,
                                   Handle privileged, Handle kwargs) {
    py::dict options;
    options["params"] = params;
    options["privileged"] = privileged;
    if (PyDict_Update(options.ptr(), kwargs.ptr()) < 0) rt::throw_current();
    py::object id = rt::getattr(self, "id"_n);
    return call_with(rt::getattr(rt::getattr(self, "_api"_n), "create_child_entity"_n),
                     py::make_tuple(id, entity_type_name, name), options);
  });
  m.body("Entity.delete", [](Handle self, Handle privileged) {
    py::object id = rt::getattr(self, "id"_n);
    return rt::call(rt::getattr(self, "_api"_n), "delete_entity"_n, id,
                    rt::kw("privileged"_n, privileged));
  });
  m.body("Entity.set_params", [](Handle self, Handle params, Handle privileged) {
    py::object id = rt::getattr(self, "id"_n);
    return rt::call(rt::getattr(self, "_api"_n), "set_entity_params"_n, id, params,
                    rt::kw("privileged"_n, privileged));
  });
  m.body("Entity.rename", [](Handle self, Handle name, Handle privileged) {
    py::object id = rt::getattr(self, "id"_n);
    return rt::call(rt::getattr(self, "_api"_n), "rename_entity"_n, id, name,
                    rt::kw("privileged"_n, privileged));
  });
  m.body("Entity.revisions", [](Handle self) {
    py::object id = rt::getattr(self, "id"_n);
    return rt::call(rt::getattr(self, "_api"_n), "get_entity_revisions"_n, id);
  });
}

}  // namespace lumora::dorrin
