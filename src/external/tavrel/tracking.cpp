// What the kept look-ups of the interfaces need to know of the model objects: a count of the
// changes that could make a kept look-up disagree with what the objects hold now.
#include "external/tavrel/tavrel.hpp"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumora::tavrel {
namespace {

std::uint64_t g_changes = 1;

// Objects whose `__dict__` was handed out: what is written there is not seen. An address may stay
// listed after its object ended, which only keeps a look-up from being kept.
std::unordered_set<PyObject*>& shown_objects() {
  static auto* objects = new std::unordered_set<PyObject*>();  // kept for the process
  return *objects;
}

// The attributes the look-ups read, and the two through which all of them can be replaced.
bool is_read_by_look_ups(PyObject* name) {
  static const rt::Name names[] = {"_name"_n, "_line"_n, "_node1"_n, "_node2"_n};
  for (const rt::Name& n : names)
    if (name == n.ptr()) return true;
  if (!PyUnicode_Check(name)) return false;
  for (const rt::Name& n : names)
    if (PyUnicode_Compare(name, n.ptr()) == 0) return true;
  return false;
}

// The objects watched by kept look-ups, with the number of watches of each. An address may stay
// listed for a while after its object ended, which only counts a few changes too many.
std::unordered_map<PyObject*, std::size_t>& watched() {
  static auto* objects = new std::unordered_map<PyObject*, std::size_t>();  // kept for the process
  return *objects;
}

bool is_dunder(PyObject* name, rt::Name dunder) {
  return name == dunder.ptr() ||
         (PyUnicode_Check(name) && PyUnicode_Compare(name, dunder.ptr()) == 0);
}

// Counts a change when an attribute the look-ups read, the class or the `__dict__` of a watched
// object is set or deleted.
void note_setting(PyObject* self, PyObject* name) {
  if (watched().count(self) && (is_read_by_look_ups(name) || is_dunder(name, "__class__"_n) ||
                                is_dunder(name, "__dict__"_n)))
    ++g_changes;
}

// The attribute setting of the kit's model classes: the generic one, after `note_setting`.
int tracked_setattro(PyObject* self, PyObject* name, PyObject* value) {
  note_setting(self, name);
  return PyObject_GenericSetAttr(self, name, value);
}

PyObject* object_setattr(PyObject* self, PyObject* const* args, Py_ssize_t n) {
  if (n != 2) {
    PyErr_Format(PyExc_TypeError, "expected 2 arguments, got %zd", n);
    return nullptr;
  }
  if (tracked_setattro(self, args[0], args[1]) < 0) return nullptr;
  Py_RETURN_NONE;
}

PyObject* object_delattr(PyObject* self, PyObject* name) {
  if (tracked_setattro(self, name, nullptr) < 0) return nullptr;
  Py_RETURN_NONE;
}

PyObject* get_dict(PyObject* self, void*) {
  if (watched().count(self)) ++g_changes;
  shown_objects().insert(self);
  return PyObject_GenericGetDict(self, nullptr);
}

int set_dict(PyObject* self, PyObject* value, void*) {
  if (watched().count(self)) ++g_changes;
  shown_objects().insert(self);
  return PyObject_GenericSetDict(self, value, nullptr);
}

PyMethodDef setattr_def = {
    "__setattr__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(object_setattr)),
    METH_FASTCALL,
    "__setattr__($self, name, value, /)\n--\n\nImplement setattr(self, name, value)."};
PyMethodDef delattr_def = {"__delattr__", object_delattr, METH_O,
                           "__delattr__($self, name, /)\n--\n\nImplement delattr(self, name)."};
PyGetSetDef dict_def = {"__dict__", get_dict, set_dict,
                        "dictionary for instance variables (if defined)", nullptr};

// The object of each watch's weak reference, so that the end of an object takes it off the
// watched objects at once (another object made at its place is not watched).
std::unordered_map<PyObject*, PyObject*>& watch_objects() {
  static auto* objects = new std::unordered_map<PyObject*, PyObject*>();  // kept for the process
  return *objects;
}

PyObject* note_end(PyObject*, PyObject* ref) {
  ++g_changes;
  auto it = watch_objects().find(ref);
  if (it != watch_objects().end()) {
    watched().erase(it->second);
    watch_objects().erase(it);
  }
  Py_RETURN_NONE;
}

PyMethodDef note_end_def = {"_note_end", note_end, METH_O, nullptr};

// A class of the kit whose objects the look-ups read: its `name` as declared (for named
// objects) and the instance attributes that a class attribute must not stand in for.
// The class attributes `track_objects` gives `Object` (kept for the process, as the class keeps
// them).
struct Hooks {
  PyObject* setattr = nullptr;
  PyObject* delattr = nullptr;
  PyObject* dict = nullptr;
};
Hooks g_hooks;

// Gives `type` and its subclasses the tracked setting in their slot, so that the setting of
// `object` (which would go round it) is refused for their objects, as for any class whose setting
// is its own.
void set_slot(Handle type) {
  reinterpret_cast<PyTypeObject*>(type.ptr())->tp_setattro = tracked_setattro;
  for (py::handle sub : rt::call(type, "__subclasses__"_n)) set_slot(sub);
}

struct Declared {
  PyTypeObject* type = nullptr;
  PyObject* name = nullptr;  // kept for the process, as the class keeps it
  std::vector<rt::Name> own;
};

std::vector<Declared>& declared() {
  static auto* classes = new std::vector<Declared>();  // kept for the process
  return *classes;
}

void declare(const char* cls, bool named, std::vector<rt::Name> own) {
  py::object type = rt::global(rt::Name(cls));
  Declared d{reinterpret_cast<PyTypeObject*>(type.ptr()), nullptr, std::move(own)};
  if (named) {
    d.name = rt::type_lookup(d.type, "name"_n);
    Py_XINCREF(d.name);
  }
  declared().push_back(std::move(d));
}

}  // namespace

PyTypeObject* declared_type(const char* cls) {
  const py::object type = rt::global(rt::Name(cls));
  for (const Declared& d : declared())
    if (reinterpret_cast<PyObject*>(d.type) == type.ptr()) return d.type;
  return nullptr;
}

bool reads_as_declared(PyTypeObject* type, bool named) {
  for (const Declared& d : declared()) {
    if (d.type != type) continue;
    if (type->tp_getattro != PyObject_GenericGetAttr || (named && !d.name)) return false;
    if (rt::type_lookup(type, "__setattr__"_n) != g_hooks.setattr ||
        rt::type_lookup(type, "__delattr__"_n) != g_hooks.delattr ||
        rt::type_lookup(type, "__dict__"_n) != g_hooks.dict)
      return false;
    if (d.name && rt::type_lookup(type, "name"_n) != d.name) return false;
    for (const rt::Name& n : d.own)
      if (rt::type_lookup(type, n)) return false;
    return true;
  }
  return false;
}

std::uint64_t changes() {
  return g_changes;
}

bool shown(PyObject* obj) {
  return shown_objects().count(obj) != 0;
}

Watch::Watch(Handle obj) {
  static PyObject* callback = PyCFunction_New(&note_end_def, nullptr);  // kept for the process
  if (!callback) rt::throw_current();
  PyObject* ref = PyWeakref_NewRef(obj.ptr(), callback);
  if (!ref) {
    PyErr_Clear();
    return;
  }
  ref_ = rt::steal(ref);
  obj_ = obj.ptr();
  ++watched()[obj_];
  watch_objects()[ref] = obj_;
}

Watch::Watch(Watch&& other) noexcept : obj_(other.obj_), ref_(std::move(other.ref_)) {
  other.obj_ = nullptr;
}

Watch& Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    release();
    obj_ = other.obj_;
    ref_ = std::move(other.ref_);
    other.obj_ = nullptr;
  }
  return *this;
}

Watch::~Watch() {
  release();
}

void Watch::release() {
  if (!obj_) return;
  // Where the object ended, its end already took it off (its place may be another's now).
  if (watch_objects().erase(ref_.ptr()) != 0) {
    auto it = watched().find(obj_);
    if (it != watched().end() && --it->second == 0) watched().erase(it);
  }
  obj_ = nullptr;
  ref_ = py::object();
}

void track_objects() {
  for (const char* cls : {"Material", "CrossSection", "LoadCase", "LoadCombination", "Section"})
    declare(cls, true, {"_name"_n});
  declare("Member", false, {"_line"_n});
  declare("Line", false, {"_node1"_n, "_node2"_n});
  py::object object = rt::global("Object"_n);
  auto* type = reinterpret_cast<PyTypeObject*>(object.ptr());
  PyObject** kept[] = {&g_hooks.setattr, &g_hooks.delattr};
  PyMethodDef* defs[] = {&setattr_def, &delattr_def};
  for (int i = 0; i < 2; ++i) {
    const py::object method = rt::steal(PyDescr_NewMethod(type, defs[i]));
    rt::setattr(object, rt::Name(defs[i]->ml_name), method);
    *kept[i] = method.inc_ref().ptr();
  }
  // The class's own `__dict__` descriptor is replaced in its namespace, which takes no setting.
  const py::object descriptor = rt::steal(PyDescr_NewGetSet(type, &dict_def));
  if (PyDict_SetItem(type->tp_dict, "__dict__"_n.ptr(), descriptor.ptr()) < 0) rt::throw_current();
  g_hooks.dict = descriptor.inc_ref().ptr();
  PyType_Modified(type);
  set_slot(object);
}

}  // namespace lumora::tavrel
