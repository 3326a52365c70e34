// Helpers shared by the class groups: the module's classes, messages, callback failures and the
// building blocks of static and evaluated elements.
#include "parametrization/parametrization.hpp"

#include "runtime/cpython.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace lumora::parametrization {

namespace {
// Filled in by the callback that `cache_classes` hands to the module; `classes()` has nothing
// useful to give before that callback has run.
Classes g_classes;

PyObject* class_named(const py::dict& ns, const char* name) {
  // The lookup gives a borrowed reference and null for a missing name, hence the ImportError here
  // and the extra reference below, which keeps the class alive even if the module's name is bound
  // to something else.
  PyObject* v = PyDict_GetItemString(ns.ptr(), name);
  if (!v) rt::raise(PyExc_ImportError, std::string("the declarations define no class ") + name);
  Py_INCREF(v);  // kept for the process, like the module
  return v;
}
}  // namespace

const Classes& classes() {
  return g_classes;
}

void cache_classes(rt::Module& m) {
  py::dict ns = m.dict();
  // The lookups are put off into this callback, which holds its own reference to the module's
  // dictionary. Some members differ from the Python names: `SelectField` is "_SelectField" and
  // `ActionButtonBase` is "_ActionButton".
  m.after([ns] {
    Classes& c = g_classes;
    c.Lookup = class_named(ns, "Lookup");
    c.FunctionLookup = class_named(ns, "FunctionLookup");
    c.RowLookup = class_named(ns, "RowLookup");
    c.BoolOperator = class_named(ns, "BoolOperator");
    c.DynamicArrayConstraint = class_named(ns, "DynamicArrayConstraint");
    c.DynamicArray = class_named(ns, "DynamicArray");
    c.Field = class_named(ns, "Field");
    c.NumberField = class_named(ns, "NumberField");
    c.OutputField = class_named(ns, "OutputField");
    c.HiddenField = class_named(ns, "HiddenField");
    c.LineBreak = class_named(ns, "LineBreak");
    c.Text = class_named(ns, "Text");
    c.Table = class_named(ns, "Table");
    c.SelectField = class_named(ns, "_SelectField");
    c.OptionField = class_named(ns, "OptionField");
    c.OptionListElement = class_named(ns, "OptionListElement");
    c.ActionButtonBase = class_named(ns, "_ActionButton");
    c.Group = class_named(ns, "_Group");
    c.Page = class_named(ns, "Page");
    c.Step = class_named(ns, "Step");
    c.Tab = class_named(ns, "Tab");
    c.Section = class_named(ns, "Section");
    c.GeoPointField = class_named(ns, "GeoPointField");
    c.GeoPolylineField = class_named(ns, "GeoPolylineField");
    c.GeoPolygonField = class_named(ns, "GeoPolygonField");
    c.EntityOptionFieldBase = class_named(ns, "_EntityOptionField");
    c.FileField = class_named(ns, "FileField");
  });
}

namespace {
// Whether `obj.__class__` is type(obj) for every instance of `type`: attributes are read the
// generic way and `__class__` is object's own.
bool own_class_attribute(PyTypeObject* type) {
  static PyObject* object_class = rt::type_lookup(&PyBaseObject_Type, "__class__"_n);
  // Both parts are needed: a class with its own `__getattr__` or `__getattribute__` has another
  // `tp_getattro`, and one that defines a `__class__` property is found by the lookup. Either
  // could make an instance claim a class that its type does not show.
  return type->tp_getattro == PyObject_GenericGetAttr &&
         rt::type_lookup(type, "__class__"_n) == object_class;
}
}  // namespace

// Goes from cheap to general: the exact type, then a walk through the base classes, then Python's
// own isinstance. The last is needed for classes whose metaclass may define `__instancecheck__`,
// such as `numbers.Number`, and for instances that may answer `__class__` themselves.
bool is_instance(Handle obj, PyObject* cls) {
  PyTypeObject* type = Py_TYPE(obj.ptr());
  if (type == reinterpret_cast<PyTypeObject*>(cls)) return true;
  // A class whose metaclass is `type` itself answers from the instance's type, and from its
  // `__class__` only where that differs; where it cannot differ, the type alone tells.
  if (Py_IS_TYPE(cls, &PyType_Type) && (rt::cpython::kInternals || answers_kept())) {
    static const char question = 0;
    if (class_fact(type, &question, own_class_attribute))
      return PyType_IsSubtype(type, reinterpret_cast<PyTypeObject*>(cls)) != 0;
  }
  // This can run Python code and fail with -1, which must not be taken for a yes.
  const int r = PyObject_IsInstance(obj.ptr(), cls);
  if (r < 0) rt::throw_current();
  return r != 0;
}

bool is_instance(Handle obj, Handle cls) {
  return is_instance(obj, cls.ptr());
}

// Common types that are no numbers are turned down before the costlier question to
// `numbers.Number`, which is imported once and kept. That class also admits complex and Decimal
// values, and bools, since bool derives from int.
bool is_number(Handle v) {
  if (plain_number(v.ptr())) return true;
  PyObject* o = v.ptr();
  if (PyUnicode_CheckExact(o) || o == Py_None || PyList_CheckExact(o) || PyDict_CheckExact(o) ||
      PyTuple_CheckExact(o))
    return false;
  static PyObject* number = rt::getattr(py::module_::import("numbers"), "Number"_n).release().ptr();
  return is_instance(v, number);
}

std::string text(Handle value) {
  return rt::str(value);
}

// The text of the type object, for instance "<class 'int'>" for 3, as it appears in the error
// messages.
std::string type_text(Handle value) {
  return text(reinterpret_cast<PyObject*>(Py_TYPE(value.ptr())));
}

namespace {

// An entity or source id; a bool is no id, although it is an int.
bool is_id(Handle value) {
  // bool is a subclass of int, so `PyLong_Check` alone would let True through as an id.
  return PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr());
}

}  // namespace

// None passes as "no id". Otherwise an int is needed: True raises ValueError with its text and
// type in the message.
void check_id(const char* field, Handle value) {
  if (value.is_none() || is_id(value)) return;
  rt::raise(PyExc_ValueError, std::string(field) + " value (" + text(value) + ") is of type '" +
                                  type_text(value) + "', but should be of type 'integer' or None.");
}

void check_ids(const char* field, Handle value) {
  if (!PyList_Check(value.ptr()))
    rt::raise(PyExc_ValueError, std::string(field) + " value (" + text(value) + ") is of type '" +
                                    type_text(value) + "', but should be of type 'list'.");
  // Unlike a single id, an entry of the list may not be None. The first bad entry raises; an empty
  // list passes.
  for (py::handle item : value)
    if (!is_id(item))
      rt::raise(PyExc_ValueError, std::string(field) + " list value (" + text(item) +
                                      ") is of type '" + type_text(item) +
                                      "', but should be of type 'integer'.");
}

// Just the request for the iterator is guarded: a TypeError there is replaced by `message`, with
// the original hidden from the traceback. Errors raised later, while items are fetched, keep their
// own text.
py::object iterator_or(Handle value, const std::string& message) {
  return rt::catching(
      PyExc_TypeError, [&] { return rt::iter(value); },
      [&](py::error_already_set& e) -> py::object {
        rt::raise_from_none(rt::call(PyExc_TypeError, message), e);
      });
}

// Each element is turned into an object by `one`, and a None from it refuses the whole list. With
// noun "X" the messages begin "Could not create a list of X objects: ". An empty iterable gives an
// empty list.
py::object many_read(Handle value, Handle api, Reader one, const char* noun) {
  const std::string refused = std::string("Could not create a list of ") + noun + " objects: ";
  py::list out;
  for (py::handle element : rt::iterate(iterator_or(value, refused + "value is not a sequence."))) {
    py::object read = one(element, api);
    if (read.is_none()) rt::raise(PyExc_TypeError, refused + "array value cannot be None.");
    out.append(read);
  }
  return out;
}

py::object item_of(Handle d, rt::Name key) {
  // For a plain dict the entry is borrowed directly. Subclasses take the general route below, so
  // that their own `__getitem__` or `__missing__` is respected.
  if (PyDict_CheckExact(d.ptr())) {
    PyObject* v = PyDict_GetItemWithError(d.ptr(), key.ptr());
    if (v) return rt::borrow(v);
    // Null means either a failed lookup, with an error set, or an absent key, with none. The first
    // is passed on; for the second the KeyError has to be made here.
    if (PyErr_Occurred()) rt::throw_current();
    rt::raise(rt::call(PyExc_KeyError, key.ptr()));
  }
  PyObject* v = PyObject_GetItem(d.ptr(), key.ptr());
  if (!v) rt::throw_current();
  return rt::steal(v);
}

std::pair<py::object, py::object> key_and_value(Handle pair) {
  PyObject* p = pair.ptr();
  // Only tuples of exactly two are taken apart, as the entries are read by position without
  // further checks. For a triple the message ends in "of length 3"; for another type it names just
  // the type.
  if (!PyTuple_Check(p) || PyTuple_GET_SIZE(p) != 2) {
    std::string got = rt::type_name(pair);
    if (PyTuple_Check(p)) got += " of length " + std::to_string(PyTuple_GET_SIZE(p));
    rt::raise(PyExc_TypeError, "items() must give (key, value) tuples, got " + got);
  }
  return {rt::borrow(PyTuple_GET_ITEM(p, 0)), rt::borrow(PyTuple_GET_ITEM(p, 1))};
}

Py_ssize_t length(Handle value) {
  const Py_ssize_t n = PyObject_Length(value.ptr());
  if (n < 0) rt::throw_current();
  return n;
}

// ---------------------------------------------------------------------------------
// Errors, warnings, callback failures

py::object param_not_found() {
  // Looked up by name at each call, not kept in `Classes`.
  return rt::global("_ParamNotFoundError"_n);
}

void raise_param_not_found(Handle key) {
  rt::raise(rt::call(param_not_found(), key));
}

// `e` has to be the missing-parameter error, or at least carry a `_key` attribute.
std::string missing_key(const py::error_already_set& e) {
  return text(rt::getattr(e.value(), "_key"_n));
}

void not_implemented() {
  rt::raise(rt::call(PyExc_NotImplementedError));
}

void user_warning(const std::string& message) {
  rt::warn(PyExc_UserWarning, message);
}

// Turns an exception from a callback into the small dict that elements and reports carry, and logs
// it with its traceback. Text reaches the dict only for a UserException; for others "message" is
// None and the details are found in the log alone.
py::dict callback_exception(const char* origin, const py::error_already_set& e) {
  py::object error = e.value();
  // The logger gets just the exception object, so its traceback must be attached to it. One that
  // is there already is kept; the reference obtained for the test is released again.
  PyObject* trace = PyException_GetTraceback(error.ptr());
  if (trace)
    Py_DECREF(trace);
  else if (e.trace())
    PyException_SetTraceback(error.ptr(), e.trace().ptr());
  py::dict failure;
  put(failure, "origin"_n, py::str(origin));
  if (is_instance(error, rt::global("UserException"_n)))
    put(failure, "message"_n, py::str(error));
  else
    put(failure, "message"_n, Py_None);
  rt::call(rt::global("logger"_n), "exception"_n, py::str(""), rt::kw("exc_info"_n, error));
  return failure;
}

void check_callback_signature(Handle callback, Handle ui_name) {
  // A constant, such as True for `visible`, is no callback and has no signature to check.
  if (!callable(callback)) return;
  const std::string sig = text(rt::call(rt::global("signature"_n), callback));
  // The test is on the signature's text, so the name matters: "(params, **kwargs)" passes, while
  // "(params, **options)" is refused.
  if (sig.find("**kwargs") != std::string::npos) return;
  rt::raise(PyExc_TypeError, "Signature of callback function '" +
                                 text(rt::getattr(callback, "__name__"_n)) + "' in field '" +
                                 text(ui_name) + "' should be of format func(..., **kwargs)");
}

// ---------------------------------------------------------------------------------
// Direct calls of the element operations

namespace {

// One row describes one operation: either `generate` or `entity_type` is set, and the other is
// null. The qualified name is resolved to its function object later, in `directs`.
struct Registration {
  const char* qualname;
  GenerateFn generate;
  bool takes_array_name;
  EntityTypeFn entity_type;
  bool reusable;
  ReuseFn before_reuse;
};

std::vector<Registration>& registrations() {
  // Created on first use, so it can be filled regardless of the order in which other static
  // objects are set up.
  static std::vector<Registration> r;
  return r;
}

struct Direct {
  GenerateFn generate = nullptr;
  bool takes_array_name = false;
  EntityTypeFn entity_type = nullptr;
  bool reusable = false;
  ReuseFn before_reuse = nullptr;
};

// The declared function objects of the registered operations, resolved on first use.
const std::unordered_map<PyObject*, Direct>& directs() {
  // The map is built once, on the first direct call. Registrations must be complete by then, as a
  // later one would never be found.
  static const std::unordered_map<PyObject*, Direct> map = [] {
    std::unordered_map<PyObject*, Direct> m;
    for (const Registration& r : registrations()) {
      PyObject* fn = rt::declared(r.qualname).ptr();
      // Rows that resolve to the same function object share an entry; the null tests below keep
      // one row from wiping what another has set.
      Direct& d = m[fn];
      if (r.generate) {
        d.generate = r.generate;
        d.takes_array_name = r.takes_array_name;
      }
      if (r.entity_type) {
        d.entity_type = r.entity_type;
        d.reusable = r.reusable;
        d.before_reuse = r.before_reuse;
      }
    }
    return m;
  }();
  return map;
}

// The class member found for the element is compared by identity with the declared functions. A
// subclass that overrides the operation yields another function object, hence null, and callers
// then use Python's call.
const Direct* direct(Handle element, rt::Name operation) {
  PyObject* found = class_member(Py_TYPE(element.ptr()), operation);
  if (!found) return nullptr;
  const auto& map = directs();
  auto it = map.find(found);
  return it == map.end() ? nullptr : &it->second;
}

// The attributes that a build of an element's static element read through `self_attr`, each with
// the object it gave (held, so that an object still there is the very one read).
struct Reads {
  PyObject* element = nullptr;
  std::vector<std::pair<rt::Name, py::object>> seen;
};
thread_local Reads* t_reads = nullptr;
// How many builds are noting their reads, in all threads (changed with the GIL held): attribute
// reads test the thread's own list only while one is.
int g_recordings = 0;

// Notes the reads of `element` while it lives; the reads of an enclosing build are kept apart.
class Recording {
 public:
  Recording(Reads& reads, Handle element) : previous_(t_reads) {
    // The constructor puts this build's list in place and the destructor brings back the previous
    // one, also when the builder throws. Recordings must therefore end in the reverse order of
    // their start, as nested scopes do.
    reads.element = element.ptr();
    t_reads = &reads;
    ++g_recordings;
  }
  ~Recording() {
    --g_recordings;
    t_reads = previous_;
  }
  // A copy would run the destructor twice, lowering the counter twice for one build.
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

 private:
  Reads* previous_;
};

// Whether the weak reference still refers to `obj`.
bool refers_to(PyObject* ref, PyObject* obj) {
#if PY_VERSION_HEX >= 0x030D0000
  PyObject* target = nullptr;
  // A dead reference gives a null target, and the older call gives None; neither equals `obj`. The
  // check is needed because the map is keyed by address, which a new element may get after the old
  // one is gone.
  if (PyWeakref_GetRef(ref, &target) < 0) rt::throw_current();
  Py_XDECREF(target);  // `obj` is alive, so a target equal to it stays alive too
  return target == obj;
#else
  return PyWeakref_GetObject(ref) == obj;
#endif
}

// The last static element built for an element, kept with what its build read: a copy of it is
// what building it again gives while the element, the builder, the location and every attribute
// read are the same.
struct Prototype {
  // Weak, so that the map does not keep an element alive after its parametrization is dropped.
  py::object ref;  // weak reference to the element
  PyTypeObject* type = nullptr;
  EntityTypeFn builder = nullptr;
  py::object location;
  std::vector<std::pair<rt::Name, py::object>> reads;
  py::object element;
};

// By element. A prototype is never changed once made: a caller holds it while the attributes it
// reads run Python code, which may build the element anew and so replace it in the map.
using Prototypes = std::unordered_map<PyObject*, std::shared_ptr<const Prototype>>;
Prototypes& prototypes() {
  // Never deleted, because destroying its Python references at process exit could come after the
  // interpreter has shut down.
  static auto* map = new Prototypes();  // kept for the process
  return *map;
}

// Whether each attribute the prototype's build read is still the object it read.
bool same_reads(const Prototype& p, Handle self) {
  for (const auto& [name, value] : p.reads) {
    // An attribute that has since been removed gives null, which differs from any noted object.
    // Comparison is by identity, so an equal but new object also causes a rebuild; reading may run
    // Python code.
    py::object now = rt::getattr_or_null(self, name);
    if (now.ptr() != value.ptr()) return false;
  }
  return true;
}

// Locations may be made anew for each evaluation, so equal texts count as the same. Other values,
// None included, must be the same object.
bool same_location(Handle a, Handle b) {
  if (a.ptr() == b.ptr()) return true;
  if (!PyUnicode_CheckExact(a.ptr()) || !PyUnicode_CheckExact(b.ptr())) return false;
  return PyUnicode_Compare(a.ptr(), b.ptr()) == 0;
}

// A new copy of the element, with new containers where the builder makes them anew on every call
// (but for the entries that `replaced` names, which the caller sets anew itself).
py::object copy_element(const py::object& element, Replaced replaced = Replaced::nothing) {
  // Just the outer dict is new; its values are shared with the original except for the entries
  // renewed below.
  py::object copy = rt::steal(PyDict_Copy(element.ptr()));
  const bool keep_options = replaced == Replaced::options_and_failures;
  const bool keep_failures = replaced != Replaced::nothing;
  for (rt::Name key : {"options"_n, "callback_exceptions"_n}) {
    // `nothing` renews both entries, `failures` renews "options" only, and `options_and_failures`
    // renews neither. An entry that is skipped is still the original's object, so the caller must
    // replace it, not change it.
    if (key.ptr() == "options"_n.ptr() ? keep_options : keep_failures) continue;
    PyObject* v = PyDict_GetItemWithError(copy.ptr(), key.ptr());
    if (!v) {
      if (PyErr_Occurred()) rt::throw_current();
      continue;
    }
    PyObject* fresh = PyList_CheckExact(v)   ? PyList_GetSlice(v, 0, PY_SSIZE_T_MAX)
                      : PyDict_CheckExact(v) ? PyDict_Copy(v)
                                             : nullptr;
    // Null without an error means a value that is neither a plain list nor a plain dict, such as
    // None; it stays shared.
    if (!fresh) {
      if (PyErr_Occurred()) rt::throw_current();
      continue;
    }
    const int r = PyDict_SetItem(copy.ptr(), key.ptr(), fresh);
    Py_DECREF(fresh);
    if (r < 0) rt::throw_current();
  }
  return copy;
}

py::object reused_entity_type(const Direct& d, Handle self, Handle name, Replaced replaced) {
  PyTypeObject* type = Py_TYPE(self.ptr());
  auto& map = prototypes();
  auto it = map.find(self.ptr());
  if (it != map.end()) {
    // This reference keeps the prototype alive even if attribute reads below run code that
    // replaces or clears its entry in the map. The iterator must not be used after those reads.
    const std::shared_ptr<const Prototype> held = it->second;
    const Prototype& p = *held;
    // The cheap comparisons stand first and the attribute reads last, since those may run Python
    // code. The type is compared as well because an object's class can be changed during its life.
    if (p.type == type && p.builder == d.entity_type && refers_to(p.ref.ptr(), self.ptr()) &&
        same_location(p.location, name) && same_reads(p, self)) {
      // A copy skips the builder, so the registered hook runs in its place on each reuse.
      if (d.before_reuse) d.before_reuse(self);
      return copy_element(p.element, replaced);
    }
  }
  Reads reads;
  py::object element;
  {
    // The inner scope ends the recording with the build itself, so that nothing read afterwards
    // counts as an input of the element.
    Recording recording(reads, self);
    element = d.entity_type(self, name);
  }
  if (!PyDict_CheckExact(element.ptr())) return element;
  PyObject* ref = PyWeakref_NewRef(self.ptr(), nullptr);
  if (!ref) {
    // The pending Python error must be cleared before returning a valid result.
    PyErr_Clear();  // an element without weak references is built anew each time
    return element;
  }
  // Entries of dead elements are not removed one by one; the limit keeps them from piling up.
  // Clearing costs only a rebuild for elements still in use.
  if (map.size() > 100000) map.clear();
  auto p = std::make_shared<Prototype>();
  p->ref = rt::steal(ref);
  p->type = type;
  p->builder = d.entity_type;
  p->location = rt::borrow(name);
  p->reads = std::move(reads.seen);
  // A separate copy is stored, because the caller goes on to write visibility, options and
  // failures into the element it gets; sharing it would leak one evaluation into the next.
  p->element = copy_element(element);
  map[self.ptr()] = std::move(p);
  return element;
}

}  // namespace

void register_generate(const char* qualname, GenerateFn fn, bool takes_array_name) {
  registrations().push_back(Registration{qualname, fn, takes_array_name, nullptr, false, nullptr});
}

// `reusable` is a promise that the result depends on nothing but the location and attributes read
// through `self_attr` on the element itself. Anything else the builder consults would go unnoticed
// and give outdated copies.
void register_entity_type(const char* qualname, EntityTypeFn fn, bool reusable,
                          ReuseFn before_reuse) {
  registrations().push_back(Registration{qualname, nullptr, false, fn, reusable, before_reuse});
}

// True only if both operations resolve to registered functions and the static one is reusable; a
// single override in a subclass makes it false.
bool quiet_static_element(Handle element) {
  const Direct* d = direct(element, "_generate_entity_type"_n);
  if (!d || !d->entity_type || !d->reusable) return false;
  const Direct* g = direct(element, "_generate"_n);
  return g && g->generate;
}

py::object call_generate_entity_type(Handle self, Handle name, Replaced replaced) {
  const Direct* d = direct(self, "_generate_entity_type"_n);
  // Locations other than None or a plain str take Python's call, as does an element with an
  // overriding method. `replaced` has no effect there, so callers must set the entries they named
  // in either case.
  if (d && d->entity_type && (name.is_none() || PyUnicode_CheckExact(name.ptr())))
    return d->reusable ? reused_entity_type(*d, self, name, replaced) : d->entity_type(self, name);
  return rt::call(self, "_generate_entity_type"_n, name);
}

namespace {

// The registered operation to call directly for `element`, or null when Python's call is needed.
const Direct* direct_generate(Handle element, Handle name, Handle entity_name,
                              Handle dynamic_array_name) {
  const Direct* d = direct(element, "_generate"_n);
  // A null handle means that the argument was not given at all, which differs from a given None.
  // An operation registered without that argument is not called directly when one is given.
  const bool with_array = static_cast<bool>(dynamic_array_name);
  if (d && d->generate && (!with_array || d->takes_array_name) &&
      (name.is_none() || PyUnicode_CheckExact(name.ptr())) &&
      (entity_name.is_none() || PyUnicode_CheckExact(entity_name.ptr())) &&
      (!with_array || dynamic_array_name.is_none() ||
       PyUnicode_CheckExact(dynamic_array_name.ptr())))
    return d;
  return nullptr;
}

py::object python_generate(Handle element, Handle name, Handle params, Handle entity_id,
                           Handle entity_name, Handle dynamic_array_name) {
  // The keyword is passed on only if the caller gave it, so a `_generate` that does not know it
  // can still be called.
  if (dynamic_array_name)
    return rt::call(element, "_generate"_n, name, params,
                    rt::kw("dynamic_array_name"_n, dynamic_array_name),
                    rt::kw("entity_id"_n, entity_id), rt::kw("entity_name"_n, entity_name));
  return rt::call(element, "_generate"_n, name, params, rt::kw("entity_id"_n, entity_id),
                  rt::kw("entity_name"_n, entity_name));
}

}  // namespace

py::object call_generate(Handle element, Handle name, Handle params, Handle entity_id,
                         Handle entity_name, Handle dynamic_array_name) {
  if (const Direct* d = direct_generate(element, name, entity_name, dynamic_array_name)) {
    Evaluation out;
    d->generate(out, element, name, params, entity_id, entity_name,
                dynamic_array_name ? dynamic_array_name : Handle(Py_None));
    return out.single();
  }
  return python_generate(element, name, params, entity_id, entity_name, dynamic_array_name);
}

// A direct operation writes straight into `out`, with no result dict in between. Python's call
// returns such a dict, which `add` takes apart, so both ways leave the same kind of entries.
void generate_into(Evaluation& out, Handle element, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
  if (const Direct* d = direct_generate(element, name, entity_name, dynamic_array_name))
    d->generate(out, element, name, params, entity_id, entity_name,
                dynamic_array_name ? dynamic_array_name : Handle(Py_None));
  else
    out.add(python_generate(element, name, params, entity_id, entity_name, dynamic_array_name));
}

void Evaluation::add(const py::object& result) {
  if (PyList_Append(content.ptr(), item_of(result, "parametrization"_n).ptr()) < 0)
    rt::throw_current();
  // With `content_only` set, the failures and violations of the result are neither read nor kept.
  if (content_only) return;
  for (py::handle f : item_of(result, "callback_exceptions"_n))
    if (PyList_Append(failures.ptr(), f.ptr()) < 0) rt::throw_current();
  for (py::handle v : item_of(result, "constraint_violations"_n))
    if (PyList_Append(violations.ptr(), v.ptr()) < 0) rt::throw_current();
}

py::dict Evaluation::single() const {
  // Meant for an evaluation filled by one element: the first entry is used, or None if nothing was
  // added.
  PyObject* element = PyList_GET_SIZE(content.ptr()) ? PyList_GET_ITEM(content.ptr(), 0) : Py_None;
  return evaluated(element, failures, violations);
}

// ---------------------------------------------------------------------------------
// Element building blocks

py::object call_callback(Handle callback, Handle params, Handle entity_id, Handle entity_name) {
  return rt::call(callback, rt::kw("params"_n, params), rt::kw("entity_id"_n, entity_id),
                  rt::kw("entity_name"_n, entity_name));
}

// A read is noted only if a build is being recorded in this thread and for this very element, so
// reads of other objects during the build are left out. The counter is tested first to keep
// ordinary reads cheap.
py::object self_attr(Handle self, rt::Name name) {
  py::object value = rt::getattr(self, name);
  if (g_recordings && t_reads && t_reads->element == self.ptr()) {
    auto& seen = t_reads->seen;
    // Each name is noted once, with the object its first read gave; names are compared by
    // identity.
    const bool known = std::any_of(
        seen.begin(), seen.end(), [&](const auto& read) { return read.first.ptr() == name.ptr(); });
    if (!known) seen.emplace_back(name, value);
  }
  return value;
}

py::object element_name(Handle self, Handle location) {
  py::object own = self_attr(self, "_name"_n);
  // None and "" both count as no name: with location "a.b" the element is then called "a.b".
  if (rt::truth(own)) return own;
  return rt::borrow(location);
}

// A report replaces the failure's "origin" by the label and path of the element, and takes over
// its "message", which may be None.
void add_reports(py::list& reports, Handle label, Handle path, const py::list& failures) {
  for (py::handle failure : failures) {
    py::dict report;
    put(report, "label"_n, label);
    put(report, "parametrization_path"_n, path);
    put(report, "message"_n, item_of(failure, "message"_n));
    reports.append(report);
  }
}

py::dict evaluated(py::handle element, py::handle reports, py::handle violations) {
  py::dict result;
  put(result, "parametrization"_n, element);
  put(result, "callback_exceptions"_n, reports);
  put(result, "constraint_violations"_n, violations);
  return result;
}

void standard_generate(Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                       Handle entity_name, Handle dynamic_array_name) {
  // Only "callback_exceptions" is named as replaced, because it is set anew below; an "options"
  // entry, if there is one, comes as a separate copy.
  py::object element = call_generate_entity_type(self, name, Replaced::failures);
  py::list failures;
  py::tuple visibility = call_handle_visible_constraint(self, self_attr(self, "_visible"_n), params,
                                                        dynamic_array_name, entity_id, entity_name);
  if (rt::truth(visibility[1])) failures.append(visibility[1]);
  set_item(element, "visible"_n, visibility[0]);
  set_item(element, "callback_exceptions"_n, failures);
  // Elements in a dynamic array carry their failures themselves but add nothing to the overall
  // reports.
  if (dynamic_array_name.is_none())
    add_reports(out.failures, self_attr(self, "_ui_name"_n), name, failures);
  out.content.append(element);
}

void field_init(Handle self, const FieldSettings& s) {
  // Both checks come before the first attribute is set, so a refused field is left untouched. A
  // description of 200 characters passes; one of 201 raises with "(201 / 200)".
  if (!s.description.is_none()) {
    const Py_ssize_t n = length(s.description);
    if (n > 200)
      rt::raise(PyExc_ValueError, "The 'description' in field '" + text(s.ui_name) +
                                      "' exceeds the maximum number of characters (" +
                                      std::to_string(n) + " / 200)");
  }
  check_callback_signature(s.visible, s.ui_name);
  rt::setattr(self, "_ui_name"_n, s.ui_name);
  rt::setattr(self, "_name"_n, s.name);
  rt::setattr(self, "_description"_n, s.description);
  rt::setattr(self, "_prefix"_n, s.prefix);
  rt::setattr(self, "_suffix"_n, s.suffix);
  rt::setattr(self, "_default"_n, s.defaults);
  rt::setattr(self, "_flex"_n, s.flex);
  rt::setattr(self, "_visible"_n, s.visible);
}

py::object check_entity_id() {
  // Created once and kept; each call hands out a new reference to the same object.
  static PyObject* one = PyLong_FromLong(1);
  return rt::borrow(one);
}

py::object check_entity_name() {
  static PyObject* name = PyUnicode_InternFromString("entity");
  return rt::borrow(name);
}

}  // namespace lumora::parametrization
