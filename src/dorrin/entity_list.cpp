// The lazy, paged list of entities of one query: `EntityList` and its iterator.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

// (count, entities) of one page; calls `_resolve` so that subclasses may replace it.
py::tuple fetch_page(Handle list, Handle include_params, Handle limit, Handle offset) {
  py::object page = rt::call(list, "_resolve"_n, include_params, limit, offset);
  py::tuple pair = py::tuple(page);
  if (pair.size() != 2) rt::raise(PyExc_ValueError, "a page is a pair (count, entities)");
  return pair;
}

py::object length(Handle list) {
  return fetch_page(list, py::bool_(false), py::int_(1), py::int_(0))[0];
}

// ---------------------------------------------------------------------------------
// Iterator: fetches a page of `_DEFAULT_PAGINATION_LIMIT` only when the consumer reaches it.

struct ListIterator {
  PyObject_HEAD PyObject* list;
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
  rt::free_instance(self);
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
  } catch (...) {
    rt::set_python_error();
  }
  return false;
}

PyObject* iterator_next(PyObject* self) {
  auto* it = reinterpret_cast<ListIterator*>(self);
  if (it->finished) return nullptr;
  if (rt::stack_nearly_used()) return rt::refuse_call();  // a page is fetched by Python code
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
  static PyTypeObject* const type =
      rt::new_type("lumora.dorrin.entity_list_iterator", sizeof(ListIterator),
                   {{Py_tp_dealloc, reinterpret_cast<void*>(iterator_dealloc)},
                    {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
                    {Py_tp_iternext, reinterpret_cast<void*>(iterator_next)}});
  return type;
}

py::object new_iterator(Handle list) {
  py::object include_params = rt::getattr(list, "_include_params"_n);
  py::object page_size = rt::global("_DEFAULT_PAGINATION_LIMIT"_n);
  PyTypeObject* const type = iterator_type();
  py::object made = rt::steal(type->tp_alloc(type, 0));
  auto* it = reinterpret_cast<ListIterator*>(made.ptr());
  it->list = list.inc_ref().ptr();
  it->include_params = include_params.release().ptr();
  it->page_size = page_size.release().ptr();
  it->offset = PyLong_FromLong(0);
  it->count = nullptr;
  it->page = nullptr;
  it->position = 0;
  it->finished = false;
  return made;
}

// ---------------------------------------------------------------------------------

py::object resolve_page(Handle self, Handle include_params, Handle limit, Handle offset) {
  py::object relation = rt::getattr(self, "_relation"_n);
  py::object api = rt::getattr(self, "_api"_n);
  py::object type_names = rt::getattr(self, "_entity_type_names"_n);
  py::object privileged = rt::getattr(self, "_privileged"_n);
  const auto is = [&](const char* name) { return relation.equal(py::str(name)); };
  // Every request takes the paging options after its own selection arguments.
  const auto request = [&](rt::Name method, auto&&... selection) {
    return rt::call(api, method, std::forward<decltype(selection)>(selection)...,
                    rt::kw("include_params"_n, include_params), rt::kw("privileged"_n, privileged),
                    rt::kw("limit"_n, limit), rt::kw("offset"_n, offset));
  };
  py::object answer;
  if (is("children") || is("siblings")) {
    py::object entity_id = rt::getattr(rt::getattr(self, "_origin"_n), "id"_n);
    answer =
        request(is("children") ? "_request_children_entities"_n : "_request_sibling_entities"_n,
                rt::kw("entity_id"_n, entity_id), rt::kw("entity_type_names"_n, type_names));
  } else if (is("root")) {
    answer = request("_request_root_entities"_n, rt::kw("entity_type_names"_n, type_names));
  } else if (is("types")) {
    py::object type_id =
        rt::call(api, "_request_entity_type_id"_n, py::object(type_names[py::int_(0)]));
    answer = request("_request_entities_by_type"_n, rt::kw("entity_type_id"_n, type_id));
  } else {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  }
  py::tuple pair = py::tuple(answer);
  py::object from_resolved = rt::getattr(rt::global("Entity"_n), "_from_resolved"_n);
  py::list entities;
  for (Handle resolved : rt::iterate(pair[1])) entities.append(rt::call(from_resolved, resolved));
  return py::make_tuple(pair[0], entities);
}

}  // namespace

void entity_list_bodies(rt::Module& m) {
  m.body("EntityList.__init__", [](Handle self, Handle api, Handle relation, Handle origin,
                                   Handle type_names, Handle include_params, Handle privileged) {
    const bool originless = !relation.is_none() && (py::str(relation).equal(py::str("root")) ||
                                                    py::str(relation).equal(py::str("types")));
    if (originless != origin.is_none())
      rt::raise(PyExc_TypeError,
                "Invalid combination: origin is None if and only if relation == 'root' | 'types'");
    if (!relation.is_none() && py::str(relation).equal(py::str("types")) &&
        (type_names.is_none() || PyObject_Not(type_names.ptr())))
      rt::raise(PyExc_TypeError,
                "Invalid combination: entity_type_names must be set if relation == 'types'");
    rt::setattr(self, "_api"_n, api);
    rt::setattr(self, "_relation"_n, relation);
    rt::setattr(self, "_origin"_n, origin);
    rt::setattr(self, "_include_params"_n, include_params);
    rt::setattr(self, "_entity_type_names"_n, type_names);
    rt::setattr(self, "_privileged"_n, privileged);
  });
  m.body("EntityList.__len__", length);
  m.body("EntityList.__getitem__", [](Handle self, Handle index) {
    if (!PyLong_Check(index.ptr()))
      rt::raise(PyExc_TypeError, "list indices must be integers, not " + rt::type_name(index));
    py::object count = length(self);
    py::object position = rt::borrow(index);
    if (PyObject_RichCompareBool(position.ptr(), py::int_(0).ptr(), Py_LT) == 1)
      position = rt::steal(PyNumber_Add(position.ptr(), count.ptr()));
    const bool inside = PyObject_RichCompareBool(position.ptr(), py::int_(0).ptr(), Py_GE) == 1 &&
                        PyObject_RichCompareBool(position.ptr(), count.ptr(), Py_LT) == 1;
    if (PyErr_Occurred()) rt::throw_current();
    if (!inside) rt::raise(PyExc_IndexError, "list index out of range");
    py::tuple pair =
        fetch_page(self, rt::getattr(self, "_include_params"_n), py::int_(1), position);
    py::list entities = py::list(pair[1]);
    if (entities.empty()) rt::raise(PyExc_IndexError, "list index out of range");
    return py::object(entities[0]);
  });
  m.body("EntityList.__iter__", new_iterator);
  m.body("EntityList._resolve", resolve_page);
}

}  // namespace lumora::dorrin
