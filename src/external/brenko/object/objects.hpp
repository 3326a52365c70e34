// Table-driven model objects: constructors, object maps and read-only properties of the
// Brenko object classes are served by three generic bodies that read a small spec per
// function (see tables.cpp for the specs and the spec language).
#pragma once

#include "runtime/rt.hpp"

#include <string>
#include <vector>

namespace lumora::brenko {

namespace py = pybind11;
using rt::Handle;

// An enumeration member (or another module-level object) named by its dotted path from a
// module global, e.g. "LineSupport.Freedom.RIGID"; resolved once, on first use.
class Member {
 public:
  explicit Member(std::string path) : path_(std::move(path)) {}
  PyObject* get() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  mutable PyObject* obj_ = nullptr;
};

// The arguments of one constructor call, by parameter name, after the entry conversions.
class Ctx {
 public:
  Ctx(Handle self, PyObject* const* names, PyObject** values, int size)
      : self_(self), names_(names), values_(values), size_(size) {}
  Handle self() const { return self_; }
  // The argument of parameter `name`; None when the constructor has no such parameter.
  PyObject* arg(rt::Name name) const;
  bool is_none(rt::Name name) const { return arg(name) == Py_None; }
  // A value that a check computes for a `attr=$` store.
  void compute(rt::Name attr, py::object value);
  PyObject* computed(PyObject* attr) const;

 private:
  Handle self_;
  PyObject* const* names_;
  PyObject** values_;
  int size_;
  std::vector<std::pair<PyObject*, py::object>> computed_;
};

using CheckFn = void (*)(Ctx&);

enum class Base { Std, None, Settings, Rigid };

struct CtorSpec {
  const char* qualname;
  Base base;
  std::string stores;
  CheckFn check = nullptr;  // after the base fields are set, before the stores
  CheckFn post = nullptr;   // after the stores
  CheckFn first = nullptr;  // before anything is stored
};

struct MapSpec {
  const char* cls;
  const char* wrapper;  // nullptr: the field map itself
  std::string keys;
};

struct PropSpec {
  const char* qualname;
  std::string spec;
};

// Helpers shared by the constructors' checks and the object maps.
std::string text(Handle value);                   // str(value): messages quote members so
bool equals(Handle value, const Member& member);  // value == member
py::object enum_value(Handle member);             // member.value
py::object object_id(Handle obj);                 // obj.object_id
py::object edge_plane(Handle edge);               // plane of a (plane, n) pair or internal edge
[[noreturn]] void value_error(const std::string& message);

// Registers the bodies of every constructor, object map and property of the tables.
void object_bodies(rt::Module& m);
// Remembers the module's enumeration classes (after load) for the fast value read.
void collect_enum_types();

// The tables and checks of the module (tables.cpp, checks.cpp).
const std::vector<CtorSpec>& constructor_specs();
const std::vector<MapSpec>& map_specs();
const std::vector<PropSpec>& property_specs();
extern const std::vector<const char*> kAbstractNone;

}  // namespace lumora::brenko
