// Internals shared by the class groups of lumora.views. The module's Python interface is
// views.pyi; each class group's bodies live in the file named after it.
#pragma once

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
  // core's Color, as imported at load.
  PyTypeObject* color = nullptr;
};
State& state();
void take_state();

// ---------------------------------------------------------------------------------
// Values

inline py::object steal(PyObject* o) {
  if (!o) rt::throw_current();
  return py::reinterpret_steal<py::object>(o);
}
inline py::object borrow(PyObject* o) {
  return py::reinterpret_borrow<py::object>(o);
}
inline py::object none() {
  return borrow(Py_None);
}
inline bool is_none(Handle v) {
  return v.ptr() == Py_None;
}

// A new dict with room for `n` entries, and its assignments.
py::object new_dict(Py_ssize_t n);
void put(Handle dict, rt::Name key, Handle value);
py::object new_list(Py_ssize_t n = 0);
void append(Handle list, Handle value);
// [a, b] of two borrowed values.
py::object pair(Handle a, Handle b);

// Pauses the cyclic collector while a tree of new containers is built: the new lists and
// dicts hold no cycles, yet a collection of the young generation every few hundred of them is
// a large part of the cost of a big tree. The collector's previous state is restored when the
// scope ends, also when it ends with an error; cycles that app code made meanwhile (a
// subclass's own `_serialize`) are collected after that.
class GcPause {
 public:
  GcPause() : was_enabled_(PyGC_Disable() != 0) {}
  ~GcPause() {
    if (was_enabled_) PyGC_Enable();
  }
  GcPause(const GcPause&) = delete;
  GcPause& operator=(const GcPause&) = delete;

 private:
  bool was_enabled_;
};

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
#ifdef Py_TPFLAGS_VALID_VERSION_TAG
    if (!PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG)) return 0;
#endif
    return type->tp_version_tag;
  }
  PyTypeObject* type_ = nullptr;
  unsigned int tag_ = 0;
  bool value_ = false;
};

// Reads of instance attributes straight from where the instance keeps them, for the classes
// that plainly keep them there: the generic attribute lookup and no class attribute or
// descriptor of the name anywhere in the class's bases. On CPython 3.11 that is the inline
// values of an instance that shares its class's attribute keys (the index of each name is
// found once per class), or else its materialised instance dict. Anything else (another
// lookup, a class that defines the name, a missing attribute, another Python) is read by
// getattr as written, so each read gives what `obj.name` gives at that moment.
class FieldReads {
 public:
  static constexpr size_t kMaxNames = 16;
  explicit FieldReads(std::initializer_list<rt::Name> names);

  struct Layout {
    PyTypeObject* type = nullptr;
    unsigned int version = 0;
    bool direct = false;
    Py_ssize_t keys_seen = -1;  // the class's key count when a name was not among them
    uint8_t index[kMaxNames] = {};
  };

  // The reads of one object's fields; `get(i)` is `obj.<names[i]>`.
  class Reader {
   public:
    Reader(const FieldReads& reads, PyObject* obj, const Layout& layout)
        : reads_(reads), obj_(obj), layout_(layout) {}
    py::object get(size_t i) const {
      if (PyObject* v = direct(i)) return py::reinterpret_borrow<py::object>(v);
      return reads_.read_as_written(obj_, i);
    }

   private:
    PyObject* direct(size_t i) const {
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
      PyTypeObject* t = Py_TYPE(obj_);
      if (!layout_.direct || t != layout_.type || t->tp_version_tag != layout_.version ||
          !PyType_HasFeature(t, Py_TPFLAGS_VALID_VERSION_TAG))
        return nullptr;
      // The inline values, else the instance dict where it was materialised.
      PyObject** values = rt::inline_values(obj_);
      if (values) return values[layout_.index[i]];
      return reads_.from_dict(rt::managed_dict(obj_), i);
#else
      (void)i;
      return nullptr;
#endif
    }

    const FieldReads& reads_;
    PyObject* obj_;
    Layout layout_;
  };

  Reader of(Handle obj) { return Reader(*this, obj.ptr(), layout(Py_TYPE(obj.ptr()))); }

 private:
  const Layout& layout(PyTypeObject* type);
  Layout compute(PyTypeObject* type) const;
  py::object read_as_written(PyObject* obj, size_t i) const;
  PyObject* from_dict(PyObject* dict, size_t i) const;

  std::vector<rt::Name> names_;
  static constexpr uintptr_t kSeen = 7;  // classes remembered, by address
  Layout seen_[kSeen];
};

// A dict of fixed text keys, made again and again with other values (rt::ReadyDict); where a
// copy cannot be filled in place it is a copy of the ready dict given its values by insertion.
class ReadyMap {
 public:
  ReadyMap(const std::vector<std::pair<rt::Name, PyObject*>>& entries);
  // The dict with values[i] for the i-th key, or its ready value where values[i] is null.
  py::object make(PyObject* const* values) const;

 private:
  [[gnu::noinline]] py::object make_by_insertion(PyObject* const* values) const;
  rt::ReadyDict ready_;
};

// `color.hex` of a colour; within one batch conversion a colour object is asked once.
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
// ends, with the error when it fails (the error is then raised again).
template <class F>
py::object with_scope(Handle cm, F body) {
  py::object exit = rt::getattr(cm, "__exit__"_n);
  py::object value = rt::call(cm, "__enter__"_n);
  py::object result;
  try {
    result = body(value);
  } catch (py::error_already_set& e) {
    rt::call(exit, e.type(), e.value(), e.trace() ? borrow(e.trace().ptr()) : none());
    throw;
  } catch (...) {
    rt::call(exit, none(), none(), none());
    throw;
  }
  rt::call(exit, none(), none(), none());
  return result;
}

// Calls the function declared as `qualname` (a base class's constructor, for instance) with
// positional arguments and keywords.
py::object call_declared(const char* qualname, py::tuple args, py::dict kwargs = py::dict());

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
