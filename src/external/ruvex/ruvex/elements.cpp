// Elements of the result readers' trees as Python objects, trees read from other elements,
// and check values and reader errors as Python values.
#include "external/ruvex/ruvex/ruvex.hpp"

#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumora::ruvex {
namespace {

// An element of one of the readers' trees: read-only, with the tree kept alive. It offers what
// an xml.etree.ElementTree element offers for reading: tag, text, tail, its attributes (attrib,
// get, keys, items), len() and its children by index or iteration.
struct ElementObject {
  PyObject_HEAD xml::Ref ref;
};

// Texts of the trees as Python strings; bytes that are not UTF-8 survive as lone surrogates.
PyObject* utf8_object(const std::string& s) {
  return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
}

PyObject* text_or_none(const std::string& text) {
  if (text.empty()) Py_RETURN_NONE;
  return utf8_object(text);
}

ElementObject* element(PyObject* self) {
  return reinterpret_cast<ElementObject*>(self);
}

void element_dealloc(PyObject* self) {
  element(self)->ref.~Ref();
  rt::free_instance(self);
}

PyObject* element_tag(PyObject* self, void*) {
  const xml::Ref& r = element(self)->ref;
  return utf8_object(r.tree->names->tag(r.node->tag));
}
PyObject* element_text(PyObject* self, void*) {
  return text_or_none(element(self)->ref.node->text);
}
PyObject* element_tail(PyObject* self, void*) {
  return text_or_none(element(self)->ref.node->tail);
}

// A new dict of the element's attributes, in document order.
PyObject* element_attrib(PyObject* self, void*) {
  const xml::Ref& r = element(self)->ref;
  PyObject* dict = PyDict_New();
  if (!dict) return nullptr;
  for (const xml::Attribute& a : r.node->attributes) {
    PyObject* key = utf8_object(r.tree->names->tag(a.name));
    PyObject* value = key ? utf8_object(a.value) : nullptr;
    const int failed = !value || PyDict_SetItem(dict, key, value) < 0;
    Py_XDECREF(key);
    Py_XDECREF(value);
    if (failed) {
      Py_DECREF(dict);
      return nullptr;
    }
  }
  return dict;
}

PyObject* element_get(PyObject* self, PyObject* args, PyObject* kwargs) {
  static char key_name[] = "key";
  static char default_name[] = "default";
  static char* names[] = {key_name, default_name, nullptr};
  PyObject* key = nullptr;
  PyObject* otherwise = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|O:get", names, &key, &otherwise))
    return nullptr;
  PyObject* attrib = element_attrib(self, nullptr);
  if (!attrib) return nullptr;
  PyObject* found = PyDict_GetItemWithError(attrib, key);
  PyObject* out = found ? found : PyErr_Occurred() ? nullptr : otherwise;
  Py_XINCREF(out);
  Py_DECREF(attrib);
  return out;
}

// keys() and items(): a list made from a fresh attribute dict.
template <PyObject* (*List)(PyObject*)>
PyObject* attribute_list(PyObject* self, PyObject*) {
  PyObject* attrib = element_attrib(self, nullptr);
  if (!attrib) return nullptr;
  PyObject* list = List(attrib);
  Py_DECREF(attrib);
  return list;
}

Py_ssize_t element_length(PyObject* self) {
  return static_cast<Py_ssize_t>(element(self)->ref.node->children.size());
}

PyObject* element_item(PyObject* self, Py_ssize_t i) {
  const xml::Ref& r = element(self)->ref;
  try {
    if (i < 0 || static_cast<std::size_t>(i) >= r.node->children.size())
      rt::raise(PyExc_IndexError, "child index out of range");
    return wrap({r.tree, r.node->children[static_cast<std::size_t>(i)]}).release().ptr();
  } catch (...) {
    rt::set_python_error();
    return nullptr;
  }
}

PyObject* element_repr(PyObject* self) {
  PyObject* tag = element_tag(self, nullptr);
  if (!tag) return nullptr;
  PyObject* text = PyUnicode_FromFormat("<Element %R at %p>", tag, self);
  Py_DECREF(tag);
  return text;
}

PyGetSetDef element_getset[] = {
    {"tag", element_tag, nullptr, nullptr, nullptr},
    {"text", element_text, nullptr, nullptr, nullptr},
    {"tail", element_tail, nullptr, nullptr, nullptr},
    {"attrib", element_attrib, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef element_methods[] = {
    {"get", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(element_get)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"keys", attribute_list<PyDict_Keys>, METH_NOARGS, nullptr},
    {"items", attribute_list<PyDict_Items>, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject* element_type() {
  static PyTypeObject* const type = rt::new_type(
      "lumora.external.ruvex.ruvex._ResultElement", sizeof(ElementObject),
      {{Py_tp_dealloc, reinterpret_cast<void*>(element_dealloc)},
       {Py_tp_repr, reinterpret_cast<void*>(element_repr)},
       {Py_sq_length, reinterpret_cast<void*>(element_length)},
       {Py_sq_item, reinterpret_cast<void*>(element_item)},
       {Py_tp_getset, element_getset},
       {Py_tp_methods, element_methods},
       {Py_tp_doc, const_cast<char*>("An element of a Ruvex result file (read-only).")}});
  return type;
}

// ---------------------------------------------------------------------------------
// Trees read from other elements

std::string_view utf8_of(PyObject* text) {
  Py_ssize_t n = 0;
  const char* s = PyUnicode_AsUTF8AndSize(text, &n);
  if (!s) rt::throw_current();
  return {s, static_cast<std::size_t>(n)};
}

// The text or tail attribute of an element: a str, or None for no character data.
std::string char_data(Handle e, rt::Name name) {
  py::object v = rt::getattr(e, name);
  if (v.is_none()) return {};
  if (!PyUnicode_Check(v.ptr()))
    rt::raise(PyExc_TypeError, std::string("element ") + name.c_str() +
                                   " must be str or None, not " + rt::type_name(v));
  return std::string(utf8_of(v.ptr()));
}

constexpr const char* kTooDeep = "maximum recursion depth exceeded while converting an element";

// The tags of a tree's nodes that are not plain str, as the objects the elements carry.
using TagObjects = std::unordered_map<const xml::Node*, py::object>;

// With `objects`, a tag that is not plain str is kept there and the node keeps its text;
// without, tags that are no text (comments, processing instructions) match no tag and have no
// text.
xml::Node* read_node(xml::Tree& tree, Handle e, TagObjects* objects) {
  py::object tag = rt::getattr(e, "tag"_n);
  const bool named = PyUnicode_Check(tag.ptr());
  xml::Node* node = tree.make(tree.names->add(named ? utf8_of(tag.ptr()) : std::string_view()));
  if (named || objects) node->text = char_data(e, "text"_n);
  if (objects && !PyUnicode_CheckExact(tag.ptr())) objects->emplace(node, std::move(tag));
  node->tail = char_data(e, "tail"_n);
  return node;
}

// Open elements from this depth on are remembered, so that one that holds itself, directly or
// further down, is refused as too deep for the walk once it is met again among them.
constexpr std::size_t kRememberedDepth = 512;

xml::Ref read_tree(Handle root, TagObjects* objects = nullptr) {
  auto tree = std::make_shared<xml::Tree>(std::make_shared<xml::Names>());
  tree->root = read_node(*tree, root, objects);
  struct Open {
    py::object element;  // kept alive while its address is in `open_elements`
    py::object iterator;
    xml::Node* node;
  };
  std::vector<Open> stack;
  std::unordered_set<PyObject*> open_elements;
  auto open = [&](py::object e, xml::Node* node) {
    if (stack.size() >= kRememberedDepth && !open_elements.insert(e.ptr()).second)
      rt::raise(PyExc_RecursionError, kTooDeep);
    py::object iterator = rt::iter(e);
    stack.push_back({std::move(e), std::move(iterator), node});
  };
  open(rt::borrow(root), tree->root);
  while (!stack.empty()) {
    py::object c = rt::next(stack.back().iterator);
    if (!c) {
      if (stack.size() > kRememberedDepth) open_elements.erase(stack.back().element.ptr());
      stack.pop_back();
      continue;
    }
    xml::Node* node = read_node(*tree, c, objects);
    stack.back().node->children.push_back(node);
    open(std::move(c), node);
  }
  return {tree, tree->root};
}

// ---------------------------------------------------------------------------------
// Values

// Map keys as Python strings, made once for the keys that come back again and again; null with
// the Python error set where one cannot be made.
PyObject* key_object(const std::string& key) {
  static std::unordered_map<std::string, PyObject*> cache;
  auto it = cache.find(key);
  if (it != cache.end()) {
    Py_INCREF(it->second);
    return it->second;
  }
  PyObject* s = utf8_object(key);
  if (!s) return nullptr;
  if (cache.size() < 4096) {
    PyUnicode_InternInPlace(&s);
    Py_INCREF(s);
    cache.emplace(key, s);
  }
  return s;
}

PyObject* value_object(const checks::Value& v) {
  using Kind = checks::Value::Kind;
  switch (v.kind) {
    case Kind::None:
      Py_RETURN_NONE;
    case Kind::Number:
      return PyFloat_FromDouble(v.number);
    case Kind::Text:
      return utf8_object(v.text);
    case Kind::List: {
      PyObject* list = PyList_New(static_cast<Py_ssize_t>(v.items.size()));
      if (!list) return nullptr;
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        PyObject* item = value_object(v.items[i]);
        if (!item) {
          Py_DECREF(list);
          return nullptr;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
      }
      return list;
    }
    case Kind::Map: {
      PyObject* dict = PyDict_New();
      if (!dict) return nullptr;
      for (const checks::Field& f : v.fields) {
        PyObject* key = f.null_key ? (Py_INCREF(Py_None), Py_None) : key_object(f.key);
        if (!key) {
          Py_DECREF(dict);
          return nullptr;
        }
        PyObject* item = value_object(f.value);
        const int failed = !item || PyDict_SetItem(dict, key, item) < 0;
        Py_DECREF(key);
        Py_XDECREF(item);
        if (failed) {
          Py_DECREF(dict);
          return nullptr;
        }
      }
      return dict;
    }
  }
  Py_RETURN_NONE;
}

// The keys of the raw results: the tag names of a tree, or the tag objects read with it.
struct Keys {
  const xml::Names& names;
  const TagObjects* objects = nullptr;

  PyObject* operator()(const xml::Node* node) const {
    if (objects) {
      const auto it = objects->find(node);
      if (it != objects->end()) return Py_NewRef(it->second.ptr());
    }
    return key_object(names.tag(node->tag));
  }
};

// One level of the conversion is refused only where the C stack is nearly used up.
PyObject* dict_object(const Keys& keys, const xml::Node* node) {
  if (rt::stack_nearly_used()) [[unlikely]] {
    PyErr_SetString(PyExc_RecursionError, kTooDeep);
    return nullptr;
  }
  PyObject* value;
  if (node->children.empty()) {
    value = text_or_none(node->text);
  } else {
    value = PyList_New(static_cast<Py_ssize_t>(node->children.size()));
    if (value) {
      for (std::size_t i = 0; i < node->children.size(); ++i) {
        PyObject* child = dict_object(keys, node->children[i]);
        if (!child) {
          Py_CLEAR(value);
          break;
        }
        PyList_SET_ITEM(value, static_cast<Py_ssize_t>(i), child);
      }
    }
  }
  if (!value) return nullptr;
  PyObject* key = keys(node);
  if (!key) {
    Py_DECREF(value);
    return nullptr;
  }
  PyObject* dict = PyDict_New();
  if (dict && PyDict_SetItem(dict, key, value) < 0) Py_CLEAR(dict);
  Py_DECREF(key);
  Py_DECREF(value);
  return dict;
}

}  // namespace

py::object wrap(xml::Ref ref) {
  PyTypeObject* type = element_type();
  py::object obj = rt::steal(type->tp_alloc(type, 0));
  new (&element(obj.ptr())->ref) xml::Ref(std::move(ref));
  return obj;
}

xml::Ref tree_of(Handle e) {
  if (Py_TYPE(e.ptr()) == element_type()) return element(e.ptr())->ref;
  return read_tree(e);
}

py::object parse_error(const xml::ParseError& error) {
  py::object type = rt::getattr(rt::global("ET"_n), "ParseError"_n);
  py::object exc = rt::call(type, error.message);
  rt::setattr(exc, "code"_n, py::int_(error.code));
  rt::setattr(exc, "position"_n, py::make_tuple(error.line, error.column));
  return exc;
}

py::object to_python(const checks::Value& value) {
  return rt::steal(value_object(value));
}

void raise_check_error(const checks::Error& error) {
  using Kind = checks::Error::Kind;
  switch (error.kind) {
    case Kind::Attribute:
      rt::raise(PyExc_AttributeError, error.message);
    case Kind::Type:
      rt::raise(PyExc_TypeError, error.message);
    case Kind::Value:
      rt::raise(PyExc_ValueError, error.message);
    case Kind::NotImplemented:
      PyErr_SetNone(PyExc_NotImplementedError);
      rt::throw_current();
  }
  rt::raise(PyExc_RuntimeError, error.message);
}

py::object element_dict(Handle e) {
  if (Py_TYPE(e.ptr()) == element_type()) {
    const xml::Ref& ref = element(e.ptr())->ref;
    return rt::steal(dict_object(Keys{*ref.tree->names}, ref.node));
  }
  TagObjects objects;
  const xml::Ref ref = read_tree(e, &objects);
  return rt::steal(
      dict_object(Keys{*ref.tree->names, objects.empty() ? nullptr : &objects}, ref.node));
}

}  // namespace lumora::ruvex
