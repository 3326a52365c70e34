// Answers about classes that a walk of the parametrization asks again for every element (does
// this class still use the kit's own member, which registered operation does it use), kept for
// the walk. On the interpreters that tell of class changes (type watchers, 3.12 on), every
// answer is dropped as soon as a class that one was kept for, or one of its bases, is changed,
// so app code that runs during the walk (callbacks, replaced members) is seen at once. Elsewhere
// nothing is kept and each question is answered anew.
#include "parametrization/parametrization.hpp"
#include "runtime/types.hpp"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace lumora::parametrization {

namespace {

constexpr bool kWatchers = rt::kTypeWatchers;

struct Key {
  PyTypeObject* type;
  const void* question;
  bool operator==(const Key& other) const {
    return type == other.type && question == other.question;
  }
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    const auto a = reinterpret_cast<std::uintptr_t>(k.type);
    const auto b = reinterpret_cast<std::uintptr_t>(k.question);
    return std::hash<std::uintptr_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};

// The answers, each a borrowed object the class holds or a truth value (Py_True / Py_False).
std::unordered_map<Key, PyObject*, KeyHash>& answers() {
  static auto* map = new std::unordered_map<Key, PyObject*, KeyHash>();  // kept for the process
  return *map;
}

int g_walks = 0;     // walks running now
int g_watcher = -1;  // the type watcher's id; -2 when none could be had

#if PY_VERSION_HEX >= 0x030C0000
int on_type_change(PyTypeObject*) {
  answers().clear();
  return 0;
}
#endif

// Whether answers are kept for `type`: during a walk, with the class watched so that its next
// change (or one of its bases') drops them.
bool keeps(PyTypeObject* type) {
  if (!kWatchers || g_walks == 0 || g_watcher == -2) return false;
#if PY_VERSION_HEX >= 0x030C0000
  if (g_watcher == -1) {
    g_watcher = PyType_AddWatcher(on_type_change);
    if (g_watcher < 0) {
      PyErr_Clear();
      g_watcher = -2;
      return false;
    }
  }
  if (PyType_Watch(g_watcher, reinterpret_cast<PyObject*>(type)) < 0) {
    PyErr_Clear();
    return false;
  }
  // A change is told only to a class that holds a valid version tag (its bases then hold one
  // too); a change takes the tag away, so it is given again before an answer is kept.
  return PyUnstable_Type_AssignVersionTag(type) == 1;
#else
  (void)type;
  return false;
#endif
}

template <class F>
PyObject* answer(PyTypeObject* type, const void* question, F&& ask) {
  if (!kWatchers || g_walks == 0) return ask();
  auto& map = answers();
  auto it = map.find(Key{type, question});
  if (it != map.end()) return it->second;
  PyObject* found = ask();
  if (keeps(type)) map.emplace(Key{type, question}, found);
  return found;
}

PyObject* truth_value(bool b) {
  return b ? Py_True : Py_False;
}

}  // namespace

WalkMemo::WalkMemo() {
  ++g_walks;
}

WalkMemo::~WalkMemo() {
  if (--g_walks == 0 && kWatchers) answers().clear();
}

bool uses(const rt::Own& own, PyTypeObject* type) {
  return answer(type, &own, [&] { return truth_value(own.used_by_type(type)); }) == Py_True;
}

bool uses(const rt::Own& own, Handle obj) {
  return uses(own, Py_TYPE(obj.ptr()));
}

PyObject* class_member(PyTypeObject* type, rt::Name name) {
  return answer(type, name.ptr(), [&] { return rt::type_lookup(type, name); });
}

bool class_fact(PyTypeObject* type, const void* question, bool (*ask)(PyTypeObject*)) {
  return answer(type, question, [&] { return truth_value(ask(type)); }) == Py_True;
}

bool answers_kept() {
  return kWatchers && g_walks > 0 && g_watcher >= 0;
}

}  // namespace lumora::parametrization
