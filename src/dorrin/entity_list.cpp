// The lazy, paged list of entities of one query: `EntityList` and its iterator.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const rt::Name n_request_children_entities("_request_children_entities");
const rt::Name n_request_sibling_entities("_request_sibling_entities");
const rt::Name n_request_root_entities("_request_root_entities");
const rt::Name n_request_entity_type_id("_request_entity_type_id");
const rt::Name n_request_entities_by_type("_request_entities_by_type");

const char* kDoc =
    "\n"
    ".. warning:: Do not instantiate this class directly, it is created by the API.\n"
    "\n"
    "Object which resembles a list of Entity's.\n"
    "\n"
    "The following list operations are supported:\n"
    "\n"
    ".. code-block:: python\n"
    "\n"
    "    # indexing\n"
    "    children = entity.children()\n"
    "    children[0]   # first element\n"
    "    children[-1]  # last element\n"
    "\n"
    "    # length\n"
    "    n_children = len(children)\n"
    "\n"
    "    # for-loop\n"
    "    for child in children:\n"
    "        # perform operation on child\n";

// (count, entities) of one page; calls `_resolve` so that subclasses may replace it.
py::tuple fetch_page(py::handle list, py::handle include_params, py::handle limit,
                     py::handle offset) {
  py::object page = rt::getattr(list, n_resolve)(include_params, limit, offset);
  py::tuple pair = py::tuple(page);
  if (pair.size() != 2) rt::raise(PyExc_ValueError, "a page is a pair (count, entities)");
  return pair;
}

py::object length(py::handle list) {
  return fetch_page(list, py::bool_(false), py::int_(1), py::int_(0))[0];
}

// ---------------------------------------------------------------------------------
// Iterator: fetches a page of `_DEFAULT_PAGINATION_LIMIT` only when the consumer reaches it.

struct ListIterator {
  PyObject_HEAD
  PyObject* list;
  PyObject* include_params;
  PyObject* page_size;
  PyObject* offset;
  PyObject* count;
  PyObject* page;  // a list, null before the first fetch
  Py_ssize_t position;
  bool finished;
};

void iterator_dealloc(PyObject* self) {
  auto* it = reinterpret_cast<ListIterator*>(self);
  Py_XDECREF(it->list);
  Py_XDECREF(it->include_params);
  Py_XDECREF(it->page_size);
  Py_XDECREF(it->offset);
  Py_XDECREF(it->count);
  Py_XDECREF(it->page);
  Py_TYPE(self)->tp_free(self);
}

void replace(PyObject*& slot, PyObject* value) {
  PyObject* old = slot;
  slot = value;
  Py_XDECREF(old);
}

bool fetch_next(ListIterator* it) {
  try {
    py::tuple pair = fetch_page(it->list, it->include_params, it->page_size, it->offset);
    py::list page = py::list(pair[1]);
    replace(it->count, py::object(pair[0]).release().ptr());
    replace(it->page, page.release().ptr());
    it->position = 0;
    return true;
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "unexpected failure while fetching a page");
  }
  return false;
}

PyObject* iterator_next(PyObject* self) {
  auto* it = reinterpret_cast<ListIterator*>(self);
  if (it->finished) return nullptr;
  if (!it->page && !fetch_next(it)) {
    it->finished = true;
    return nullptr;
  }
  for (;;) {
    if (it->position < PyList_GET_SIZE(it->page)) {
      PyObject* entity = PyList_GET_ITEM(it->page, it->position++);
      Py_INCREF(entity);
      return entity;
    }
    PyObject* next_offset = PyNumber_Add(it->offset, it->page_size);
    if (!next_offset) {
      it->finished = true;
      return nullptr;
    }
    replace(it->offset, next_offset);
    const int done = PyObject_RichCompareBool(it->offset, it->count, Py_GE);
    if (done != 0 || PyList_GET_SIZE(it->page) == 0 || !fetch_next(it)) {
      it->finished = true;
      return nullptr;
    }
  }
}

PyTypeObject* iterator_type() {
  static PyTypeObject* type = [] {
    static PyTypeObject t = {PyVarObject_HEAD_INIT(nullptr, 0)};
    t.tp_name = "lumora.dorrin.entity_list_iterator";
    t.tp_basicsize = sizeof(ListIterator);
    t.tp_dealloc = iterator_dealloc;
    t.tp_flags = Py_TPFLAGS_DEFAULT;
    t.tp_iter = PyObject_SelfIter;
    t.tp_iternext = iterator_next;
    if (PyType_Ready(&t) < 0) throw py::error_already_set();
    return &t;
  }();
  return type;
}

py::object new_iterator(py::handle list) {
  py::object include_params = rt::getattr(list, n_include_params);
  py::object page_size = global("_DEFAULT_PAGINATION_LIMIT");
  auto* it = PyObject_New(ListIterator, iterator_type());
  if (!it) rt::throw_current();
  it->list = list.inc_ref().ptr();
  it->include_params = include_params.release().ptr();
  it->page_size = page_size.release().ptr();
  it->offset = PyLong_FromLong(0);
  it->count = nullptr;
  it->page = nullptr;
  it->position = 0;
  it->finished = false;
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(it));
}

// ---------------------------------------------------------------------------------

py::object resolve_page(py::handle self, py::handle include_params, py::handle limit,
                        py::handle offset) {
  py::object relation = rt::getattr(self, n_relation);
  py::object api = rt::getattr(self, n_api);
  py::object type_names = rt::getattr(self, n_entity_type_names);
  py::object privileged = rt::getattr(self, n_privileged);
  py::dict kwargs;
  const auto is = [&](const char* name) { return relation.equal(py::str(name)); };
  // The paging options every request takes, after its own selection arguments.
  const auto page_options = [&] {
    kwargs["include_params"] = include_params;
    kwargs["privileged"] = privileged;
    kwargs["limit"] = limit;
    kwargs["offset"] = offset;
  };
  py::object answer;
  if (is("children") || is("siblings")) {
    kwargs["entity_id"] = rt::getattr(rt::getattr(self, n_origin), n_id);
    kwargs["entity_type_names"] = type_names;
    page_options();
    const rt::Name& request = is("children") ? n_request_children_entities : n_request_sibling_entities;
    answer = call_kw(rt::getattr(api, request), py::tuple(), kwargs);
  } else if (is("root")) {
    kwargs["entity_type_names"] = type_names;
    page_options();
    answer = call_kw(rt::getattr(api, n_request_root_entities), py::tuple(), kwargs);
  } else if (is("types")) {
    py::object type_id = rt::getattr(api, n_request_entity_type_id)(type_names[py::int_(0)]);
    kwargs["entity_type_id"] = type_id;
    page_options();
    answer = call_kw(rt::getattr(api, n_request_entities_by_type), py::tuple(), kwargs);
  } else {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  }
  py::tuple pair = py::tuple(answer);
  py::object from_resolved = rt::getattr(global(n_g_entity), n_from_resolved);
  py::dict options;
  options["privileged"] = privileged;
  py::list entities;
  for (py::handle resolved : py::iter(pair[1]))
    entities.append(call_kw(from_resolved, py::make_tuple(resolved), options));
  return py::make_tuple(pair[0], entities);
}

}  // namespace

void declare_entity_list(rt::Module& m) {
  rt::ClassBuilder c(m, "EntityList", "", kDoc);
  c.def("__init__",
        "(self, api: '_API', relation: str, origin: Entity | None, entity_type_names: list[str] | None, "
        "include_params: bool, *, privileged: bool = False) -> None",
        [](rt::Args& a) -> py::object {
          py::handle relation = a[2], origin = a[3], type_names = a[4];
          const bool originless = !relation.is_none() && (py::str(relation).equal(py::str("root")) ||
                                                          py::str(relation).equal(py::str("types")));
          if (originless != origin.is_none())
            rt::raise(PyExc_TypeError,
                      "Invalid combination: origin is None if and only if relation == 'root' | 'types'");
          if (!relation.is_none() && py::str(relation).equal(py::str("types")) &&
              (type_names.is_none() || PyObject_Not(type_names.ptr())))
            rt::raise(PyExc_TypeError,
                      "Invalid combination: entity_type_names must be set if relation == 'types'");
          rt::setattr(a[0], n_api, a[1]);
          rt::setattr(a[0], n_relation, relation);
          rt::setattr(a[0], n_origin, origin);
          rt::setattr(a[0], n_include_params, a[5]);
          rt::setattr(a[0], n_entity_type_names, type_names);
          rt::setattr(a[0], n_privileged, a[6]);
          return py::none();
        });
  c.def("__len__", "(self) -> int", [](rt::Args& a) -> py::object { return length(a[0]); });
  c.def("__getitem__", "(self, index: int) -> Entity", [](rt::Args& a) -> py::object {
    py::handle index = a[1];
    if (!PyLong_Check(index.ptr()))
      rt::raise(PyExc_TypeError, "list indices must be integers, not " +
                                     std::string(Py_TYPE(index.ptr())->tp_name));
    py::object count = length(a[0]);
    py::object position = py::reinterpret_borrow<py::object>(index);
    if (PyObject_RichCompareBool(position.ptr(), py::int_(0).ptr(), Py_LT) == 1) {
      PyObject* sum = PyNumber_Add(position.ptr(), count.ptr());
      if (!sum) rt::throw_current();
      position = py::reinterpret_steal<py::object>(sum);
    }
    const bool inside =
        PyObject_RichCompareBool(position.ptr(), py::int_(0).ptr(), Py_GE) == 1 &&
        PyObject_RichCompareBool(position.ptr(), count.ptr(), Py_LT) == 1;
    if (PyErr_Occurred()) rt::throw_current();
    if (!inside) rt::raise(PyExc_IndexError, "list index out of range");
    py::tuple pair = fetch_page(a[0], rt::getattr(a[0], n_include_params), py::int_(1), position);
    py::list entities = py::list(pair[1]);
    if (entities.empty()) rt::raise(PyExc_IndexError, "list index out of range");
    return entities[0];
  });
  c.def("__iter__", "(self) -> 'Iterator[Entity]'",
        [](rt::Args& a) -> py::object { return new_iterator(a[0]); });
  c.def("_resolve", "(self, include_params: bool, limit: int, offset: int) -> tuple[int, list[Entity]]",
        [](rt::Args& a) -> py::object { return resolve_page(a[0], a[1], a[2], a[3]); });
  c.finish();
}

}  // namespace lumora::dorrin
