// Internals shared by the class groups of lumora.views. The module's Python interface is
// views.pyi; each class group's bodies live in the file named after it.
#pragma once

#include "runtime/cpython.hpp"
#include "runtime/ready_dict.hpp"
#include "runtime/rt.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace lumora::views {

namespace rt = lumora::rt;
namespace py = pybind11;
using rt::Handle;

// ---------------------------------------------------------------------------------
// The bodies of each class group, registered by module.cpp.

void data_bodies(rt::Module& m);   // data.cpp: DataItem, DataGroup
void map_bodies(rt::Module& m);    // map.cpp: MapEntityLink, the map features, MapLegend, MapLabel
void label_bodies(rt::Module& m);  // label.cpp: Label
void subresult_bodies(
    rt::Module& m);                  // subresults.cpp: _SubResult, _ViewResult and the sub-results
void result_bodies(rt::Module& m);   // results.cpp: the view results
void summary_bodies(rt::Module& m);  // summary.cpp: SummaryItem, Summary
void decorator_bodies(rt::Module& m);  // decorators.cpp: View, the decorators, InteractionEvent

// image_types.cpp: the module bound as `imghdr`, the recognition of an image's type.
py::object image_types_module();

// ---------------------------------------------------------------------------------
// Module state: the declared classes that the bodies create or recognise, taken once the
// declarations have run.

struct State {
  // The members of DataStatus with their values, INFO first.
  std::vector<std::pair<PyObject*, PyObject*>> statuses;
  PyObject* data_group = nullptr;
  PyTypeObject* map_feature = nullptr;
  PyTypeObject* map_point = nullptr;
  PyObject* map_legend = nullptr;
  // The sub-result classes the results build.
  PyObject* data_sub = nullptr;
  PyObject* geometry_sub = nullptr;
  PyObject* image_sub = nullptr;
  PyObject* geojson_sub = nullptr;
  PyObject* web_sub = nullptr;
  PyObject* plotly_sub = nullptr;
  PyObject* pdf_sub = nullptr;
  PyTypeObject* map_result = nullptr;
};
State& state();
void take_state();

// ---------------------------------------------------------------------------------
// Values

inline py::object none() {
  return rt::borrow(Py_None);
}
inline bool is_none(Handle v) {
  return v.ptr() == Py_None;
}

// A new dict, and its assignments.
py::object new_dict();
void put(Handle dict, rt::Name key, Handle value);
py::object new_list();
void append(Handle list, Handle value);
// [a, b] of two borrowed values.
py::object pair(Handle a, Handle b);
// A new list holding `items` (taken over), in their order.
py::object list_of(std::vector<py::object>&& items);

// A fact about a type (such as "it keeps the kit's own members"), remembered for the last
// type asked until that type or one of its bases is changed (which changes its version tag).
class TypeFact {
 public:
  template <class F>
  bool of(PyTypeObject* type, F compute) {
    if (type == type_ && tag_ != 0 && current_tag(type) == tag_) return value_;
    value_ = compute(type);
    type_ = type;
    tag_ = current_tag(type);
    return value_;
  }

 private:
  static unsigned int current_tag(PyTypeObject* type) {
    if (!PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return 0;
    return type->tp_version_tag;
  }
  PyTypeObject* type_ = nullptr;
  unsigned int tag_ = 0;
  bool value_ = false;
};

// Reads of a fixed set of instance attributes; `get(i)` gives what `obj.<names[i]>` gives at
// that moment. Where the internals are allowed, the classes that plainly keep the attributes
// in the instance (the generic attribute lookup, no class attribute or descriptor of the
// name anywhere in the class's bases, instances that share their class's attribute keys) are
// read from the instance's inline values (the index of each name found once per class) or
// its materialised instance dict; every other read is getattr as written.
class FieldReads {
 public:
  static constexpr size_t kMaxNames = 16;
  template <size_t N>
  explicit FieldReads(const rt::Name (&names)[N]) : names_(names, names + N) {
    static_assert(N <= kMaxNames, "FieldReads: too many names");
  }

  struct Layout {
    PyTypeObject* type = nullptr;
    unsigned int version = 0;
    bool direct = false;
    Py_ssize_t keys_seen = -1;  // the class's key count when a name was not among them
    uint8_t index[kMaxNames] = {};
  };

  // The reads of one object's fields.
  class Reader {
   public:
    Reader(const FieldReads& reads, PyObject* obj, const Layout* layout)
        : reads_(reads), obj_(obj), layout_(layout) {}
    py::object get(size_t i) const {
      if (PyObject* v = direct(i)) return rt::borrow(v);
      return rt::getattr(obj_, reads_.names_[i]);
    }

   private:
    PyObject* direct(size_t i) const;

    const FieldReads& reads_;
    PyObject* obj_;
    const Layout* layout_;  // null where nothing is read directly
  };

  Reader of(Handle obj) {
    if constexpr (rt::cpython::kInternals)
      return Reader(*this, obj.ptr(), &layout(Py_TYPE(obj.ptr())));
    else
      return Reader(*this, obj.ptr(), nullptr);
  }

 private:
  const Layout& layout(PyTypeObject* type);
  static bool grown(PyTypeObject* type, const Layout& seen);
  Layout compute(PyTypeObject* type) const;
  PyObject* from_dict(PyObject* dict, size_t i) const;

  std::vector<rt::Name> names_;
  static constexpr uintptr_t kSeen = 7;  // classes remembered, by address
  Layout seen_[kSeen];
};

inline PyObject* FieldReads::Reader::direct(size_t i) const {
#if LUMORA_INTERNALS
  namespace cp = rt::cpython;
  PyTypeObject* t = Py_TYPE(obj_);
  if (!layout_->direct || t != layout_->type || t->tp_version_tag != layout_->version ||
      !PyType_HasFeature(t, Py_TPFLAGS_VALID_VERSION_TAG))
    return nullptr;
  // The inline values, else the instance dict where it was materialised.
  if (PyObject** values = cp::inline_values(obj_)) return values[layout_->index[i]];
  return reads_.from_dict(cp::managed_dict(obj_), i);
#else
  (void)i;
  return nullptr;
#endif
}

// A dict of fixed text keys, made again and again with other values (a copy of a ready dict).
class ReadyMap {
 public:
  explicit ReadyMap(const std::vector<std::pair<rt::Name, PyObject*>>& entries);
  // The dict with values[i] for the i-th key, or its ready value where values[i] is null.
  py::object make(PyObject* const* values) const { return ready_.fill(values); }

 private:
  rt::ReadyDict ready_;
};

// `color.hex` of the colours of one call, each colour object asked once.
class HexMemo {
 public:
  py::object hex(Handle color);

 private:
  std::vector<std::pair<py::object, py::object>> seen_;
};
py::object hex_of(Handle color, HexMemo* memo = nullptr);

// warnings.warn(message), category UserWarning.
void warn_user(const std::string& message);

// The standard abstract-member error: NotImplementedError, with `message` when given.
[[noreturn]] void not_implemented(const char* message = nullptr);

// Unpacks an iterable into exactly `n` values, with Python's messages.
std::vector<py::object> unpack(Handle iterable, Py_ssize_t n);

// `with cm as value: return body(value)`: the context manager's __exit__ runs when the body
// ends, with the error when it fails (the error is then raised again; a C++ error as the Python
// error it becomes).
template <class F>
py::object with_scope(Handle cm, F body) {
  py::object exit = rt::getattr(cm, "__exit__"_n);
  py::object value = rt::call(cm, "__enter__"_n);
  py::object result;
  try {
    result = body(value);
  } catch (...) {
    rt::set_python_error();
    py::error_already_set e;
    rt::call(exit, e.type(), e.value(), e.trace() ? rt::borrow(e.trace()) : none());
    throw e;
  }
  rt::call(exit, none(), none(), none());
  return result;
}

// The function declared as `qualname` (a base class's constructor, for instance), looked up
// once.
template <rt::FixedString Q>
Handle declared() {
  static PyObject* const function = rt::declared(Q.text).release().ptr();  // kept, as the module
  return function;
}

// The value with every float that is not finite (NaN, Infinity) in its maps, lists and tuples
// replaced by None, so that it is valid JSON. Containers that hold none are returned as they
// are; those that do are copied, never changed.
py::object finite_json(Handle value);

// ---------------------------------------------------------------------------------
// Shared serialisation, used by the content items and the results

// A data group's serialised form, through its own `_serialize` when a subclass replaced it.
py::object serialize_group(Handle group);

// A map feature's GeoJSON Feature (its `_geojson`).
py::object feature_geojson(Handle feature, HexMemo* memo = nullptr);
// The identifier of a feature for an interaction group, or null when it is not set.
py::object feature_identifier(Handle feature);

}  // namespace lumora::views
