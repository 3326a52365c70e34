// _AttrGroup: the container whose attribute assignments become ordered members.
#include "parametrization/parametrization.hpp"

#include <unordered_map>
#include <utility>

namespace lumora::parametrization {

namespace {

bool is_attrs(Handle name) {
  return PyUnicode_Check(name.ptr()) && PyUnicode_Compare(name.ptr(), "_attrs"_n.ptr()) == 0;
}

// The instance's own `_attrs`, looked up the ordinary way: the attribute error of a missing
// attribute before the initialiser has run, without passing through the hooks again.
py::object own_attrs(Handle self) {
  PyObject* v = PyObject_GenericGetAttr(self.ptr(), "_attrs"_n.ptr());
  if (!v) rt::throw_current();
  return rt::steal(v);
}

// A dynamic array holds fields; another array or a layout group cannot be evaluated row by row.
void refuse_in_array(Handle self, Handle name, Handle value) {
  const Classes& c = classes();
  if (!c.DynamicArray || private_name(name) || !is_instance(self, c.DynamicArray)) return;
  const char* kind = is_instance(value, c.DynamicArray) ? "A DynamicArray"
                     : is_instance(value, c.Group)      ? "A Page, Step, Tab or Section"
                                                        : nullptr;
  if (kind)
    rt::raise(PyExc_ValueError,
              std::string(kind) + " is not allowed in a dynamic array. Please remove field '" +
                  text(name) + "' of dynamic array '" + text(self_attr(self, "_ui_name"_n)) + "'.");
}

}  // namespace

bool private_name(Handle name) {
  return PyUnicode_Check(name.ptr()) && PyUnicode_GET_LENGTH(name.ptr()) > 0 &&
         PyUnicode_READ_CHAR(name.ptr(), 0) == '_';
}

namespace {

// The locations made lately, by the location and the element name they join: the same ones are
// made on every walk, and one text for each keeps the hashes that the lookups with it work out.
struct LocationCache {
  struct Joined {
    py::object head, tail, full;  // head and tail held so that their addresses stay theirs
  };
  struct Hash {
    size_t operator()(const std::pair<PyObject*, PyObject*>& k) const {
      return std::hash<PyObject*>()(k.first) * 31 + std::hash<PyObject*>()(k.second);
    }
  };
  std::unordered_map<std::pair<PyObject*, PyObject*>, Joined, Hash> joined;
};

}  // namespace

py::object child_location(Handle location, Handle name) {
  static PyObject* dot = PyUnicode_InternFromString(".");
  static auto* cache = new LocationCache();  // kept for the process
  const bool cached = PyUnicode_CheckExact(location.ptr()) && PyUnicode_CheckExact(name.ptr());
  if (cached) {
    auto it = cache->joined.find({location.ptr(), name.ptr()});
    if (it != cache->joined.end()) return it->second.full;
  }
  py::object head = PyUnicode_CheckExact(location.ptr()) ? rt::borrow(location)
                                                         : rt::steal(PyObject_Str(location.ptr()));
  py::object tail =
      PyUnicode_CheckExact(name.ptr()) ? rt::borrow(name) : rt::steal(PyObject_Str(name.ptr()));
  if (!head || !tail) rt::throw_current();
  py::object with_dot = rt::steal(PyUnicode_Concat(head.ptr(), dot));
  PyObject* joined = PyUnicode_Concat(with_dot.ptr(), tail.ptr());
  if (!joined) rt::throw_current();
  py::object full = rt::steal(joined);
  if (cached) {
    if (cache->joined.size() >= 65536) cache->joined.clear();
    cache->joined.emplace(std::make_pair(location.ptr(), name.ptr()),
                          LocationCache::Joined{head, tail, full});
  }
  return full;
}

void attr_group_init(Handle self) {
  rt::setattr(self, "_attrs"_n, rt::call(rt::global("OrderedDict"_n)));
}

py::object group_members(Handle self) {
  return self_attr(self, "_attrs"_n);
}

void attr_group_bodies(rt::Module& m) {
  m.body("_AttrGroup.__init__", attr_group_init);
  m.body("_AttrGroup.__getattr__", [](Handle self, Handle name) -> py::object {
    py::object attrs = own_attrs(self);
    if (is_attrs(name)) return attrs;
    PyObject* v = PyObject_GetItem(attrs.ptr(), name.ptr());
    if (v) return rt::steal(v);
    if (!PyErr_ExceptionMatches(PyExc_KeyError)) rt::throw_current();
    // The KeyError is taken as it is set, without a throw of its own (hasattr() comes here).
    rt::raise_from_none(rt::call(PyExc_AttributeError, text(name)), py::error_already_set());
  });
  m.body("_AttrGroup.__setattr__", [](Handle self, Handle name, Handle value) {
    if (is_attrs(name)) {
      if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) rt::throw_current();
      return;
    }
    refuse_in_array(self, name, value);
    if (PyObject_SetItem(own_attrs(self).ptr(), name.ptr(), value.ptr()) < 0) rt::throw_current();
  });
}

}  // namespace lumora::parametrization
