// Modules, declarations and the body vocabulary of the binding runtime.
#include "runtime/cpython.hpp"
#include "runtime/function.hpp"
#include "runtime/types.hpp"

#include <marshal.h>
#include <pybind11/eval.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <exception>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>

namespace lumora::rt {
namespace {

// The module this shared library defines (each kit module links its own copy of the
// runtime, so these are per module).
PyObject* g_module = nullptr;
PyObject* g_module_dict = nullptr;

}  // namespace

struct Entry {
  Body body;
  std::vector<std::string> override_names;
  std::vector<Check> override_checks;
  bool used = false;
};

struct Registry {
  std::map<std::string, Entry> bodies;
  std::map<std::string, std::function<py::object()>> values;
  std::map<std::string, py::object> declared;
};

namespace {

// The registry of the loaded module; it lives for the process, like the module.
Registry* g_registry = nullptr;

[[noreturn]] void load_error(const std::string& module, const std::string& message) {
  raise(PyExc_ImportError, module + ": " + message);
}

// The declarations runner (src/runtime/declarations.py), embedded by the build.
extern "C" const char lumora_runtime_declarations[];

// The current Python error as one exception object (its traceback attached), cleared; null when
// none is set.
PyObject* take_error() {
#if PY_VERSION_HEX >= 0x030C0000
  return PyErr_GetRaisedException();
#else
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* trace = nullptr;
  PyErr_Fetch(&type, &value, &trace);
  if (!type) return nullptr;
  PyErr_NormalizeException(&type, &value, &trace);
  if (trace && value) PyException_SetTraceback(value, trace);
  Py_XDECREF(type);
  Py_XDECREF(trace);
  return value;
#endif
}

// Sets `error` (taken from take_error, or null for none) as the current Python error again.
void restore_error(PyObject* error) {
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(error);
#else
  if (!error) return;
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(error));
  Py_INCREF(type);
  PyErr_Restore(type, error, PyException_GetTraceback(error));
#endif
}

// Sets the current Python error aside for the scope and restores it when the scope ends.
class SavedError {
 public:
  SavedError() : error_(take_error()) {}
  ~SavedError() { restore_error(error_); }
  SavedError(const SavedError&) = delete;
  SavedError& operator=(const SavedError&) = delete;

 private:
  PyObject* error_;
};

// Its `compile_declarations`, made on first use: only declarations given as text need it.
py::object declarations_compiler() {
  static PyObject* fn = [] {
    py::dict ns;
    ns["__builtins__"] = py::module_::import("builtins");
    py::exec(lumora_runtime_declarations, ns);
    return py::object(ns["compile_declarations"]).release().ptr();
  }();
  return py::reinterpret_borrow<py::object>(fn);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Errors, warnings, logging

void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

void raise(py::handle type, const std::string& message) {
  raise(type.ptr(), message);
}

void throw_current() {
  throw py::error_already_set();
}

void set_python_error() {
  try {
    throw;
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (py::builtin_exception& e) {
    e.set_error();
  } catch (std::invalid_argument& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (std::domain_error& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (std::out_of_range& e) {
    PyErr_SetString(PyExc_IndexError, e.what());
  } catch (std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
}

void warn(py::handle category, const std::string& message, int stacklevel) {
  if (PyErr_WarnEx(category.ptr(), message.c_str(), stacklevel) < 0) throw_current();
}

py::object logger(const std::string& name) {
  return py::module_::import("logging").attr("getLogger")(name);
}

// ---------------------------------------------------------------------------------
// Recursion

namespace {

// What a level of a walk, the Python code it calls and the raising of an error may take of the C
// stack at most (a level of the kit's walks takes well below 10 KiB, several times that with the
// sanitizers' red zones); a quarter of a smaller stack.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uintptr_t kStackMargin = 256 * 1024;
#else
constexpr std::uintptr_t kStackMargin = 64 * 1024;
#endif

[[noreturn]] void refuse_level(const char* where) {
  raise(PyExc_RecursionError, std::string("maximum recursion depth exceeded") + where);
}

}  // namespace

namespace detail {

thread_local constinit StackBound t_stack{UINTPTR_MAX, 0, 0, 0};

namespace {

// How far the main thread's stack may grow past the deepest frame that checked it before the next
// check reads the soft limit again: the program may lower that limit, and the stack's end with
// it, at any time.
constexpr std::uintptr_t kRecheckStep = 16 * 1024;

// The soft limit of the stack (the main thread's stack may grow to it), or 0 where not known.
std::uintptr_t soft_stack_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
  return limit.rlim_cur == RLIM_INFINITY ? UINTPTR_MAX
                                         : static_cast<std::uintptr_t>(limit.rlim_cur);
}

StackBound read_stack_bound() {
  StackBound bound{0, 0, 0, gettid() == getpid() ? soft_stack_limit() : 0};
#if defined(__GLIBC__)
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && low && size) {
      bound.low = reinterpret_cast<std::uintptr_t>(low);
      bound.floor = bound.low + std::min<std::uintptr_t>(kStackMargin, size / 4);
    }
    pthread_attr_destroy(&attr);
  }
#endif
  bound.limit = bound.floor;
  return bound;
}

// Where the next check of a frame at `here`, above the floor, comes: at the floor, or on the main
// thread one step further down when that is higher.
std::uintptr_t next_check(const StackBound& bound, std::uintptr_t here) {
  if (bound.rlimit == 0 || bound.floor == 0 || here - bound.floor <= kRecheckStep)
    return bound.floor;
  return here - kRecheckStep;
}

}  // namespace

bool stack_below_limit(std::uintptr_t here) {
  StackBound& bound = t_stack;
  if (bound.limit != UINTPTR_MAX && (bound.rlimit == 0 || bound.rlimit == soft_stack_limit())) {
    // Below the lowest address of the thread's own stack lies another stack.
    if (here < bound.low) return false;
    if (here >= bound.floor) {
      bound.limit = next_check(bound, here);
      return false;
    }
  }
  // Read before a refusal, the first time and whenever the soft limit changed: the main thread's
  // stack ends where that limit says.
  bound = read_stack_bound();
  if (here < bound.low) return false;
  if (here < bound.floor) return true;
  bound.limit = next_check(bound, here);
  return false;
}

}  // namespace detail

PyObject* refuse_call() {
  PyErr_SetString(PyExc_RecursionError,
                  "maximum recursion depth exceeded while calling a Python object");
  return nullptr;
}

Recursion::Recursion(const char* where) {
  if (stack_nearly_used()) refuse_level(where);
  if (Py_EnterRecursiveCall(where)) throw_current();
}

Recursion::Recursion(const char* where, int& levels, int bound) : levels_(&levels) {
  if (levels >= bound || stack_nearly_used()) refuse_level(where);
  ++levels;
}

// ---------------------------------------------------------------------------------
// Names and values

Name::Name(const char* text) : ptr_(PyUnicode_InternFromString(text)) {
  if (!ptr_) throw py::error_already_set();
}

const char* Name::c_str() const {
  return PyUnicode_AsUTF8(ptr_);
}

py::object getattr(py::handle obj, Name name) {
  PyObject* v = PyObject_GetAttr(obj.ptr(), name.ptr());
  if (!v) throw_current();
  return py::reinterpret_steal<py::object>(v);
}

py::object getattr_or_null(py::handle obj, Name name) {
  PyObject* v = PyObject_GetAttr(obj.ptr(), name.ptr());
  if (!v) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_current();
    PyErr_Clear();
    return py::object();
  }
  return py::reinterpret_steal<py::object>(v);
}

void setattr(py::handle obj, Name name, py::handle value) {
  // For an interned name, PyObject_SetAttr only calls the class's own store: called directly.
  PyObject* o = obj.ptr();
  const setattrofunc store = Py_TYPE(o)->tp_setattro;
  const int failed = store && PyUnicode_CHECK_INTERNED(name.ptr())
                         ? store(o, name.ptr(), value.ptr())
                         : PyObject_SetAttr(o, name.ptr(), value.ptr());
  if (failed < 0) throw_current();
}

bool hasattr(py::handle obj, Name name) {
  return static_cast<bool>(getattr_or_null(obj, name));
}

bool truth(py::handle value) {
  const int t = PyObject_IsTrue(value.ptr());
  if (t < 0) throw_current();
  return t != 0;
}

double as_double(py::handle value) {
  PyObject* v = value.ptr();
  if (PyFloat_CheckExact(v)) return PyFloat_AS_DOUBLE(v);
  const double d = PyFloat_AsDouble(v);
  if (d == -1.0 && PyErr_Occurred()) throw_current();
  return d;
}

std::string repr(py::handle value) {
  return py::cast<std::string>(py::repr(value));
}
std::string str(py::handle value) {
  return py::cast<std::string>(py::str(value));
}
std::string type_name(py::handle value) {
  return Py_TYPE(value.ptr())->tp_name;
}

namespace detail {
py::object vectorcall(PyObject* callable, std::vector<py::object>& args, std::vector<Kw>& kws,
                      Name* method) {
  const size_t npos = args.size();
  std::vector<PyObject*> raw(npos + kws.size());
  for (size_t i = 0; i < npos; ++i) raw[i] = args[i].ptr();
  py::object kwnames;
  if (!kws.empty()) {
    kwnames = py::reinterpret_steal<py::object>(PyTuple_New(static_cast<Py_ssize_t>(kws.size())));
    if (!kwnames) throw_current();
    for (size_t j = 0; j < kws.size(); ++j) {
      raw[npos + j] = kws[j].value.ptr();
      Py_INCREF(kws[j].name.ptr());
      PyTuple_SET_ITEM(kwnames.ptr(), static_cast<Py_ssize_t>(j), kws[j].name.ptr());
    }
  }
  PyObject* r;
  if (method) {
    r = PyObject_VectorcallMethod(method->ptr(), raw.data(), npos, kwnames.ptr());
  } else {
    r = PyObject_Vectorcall(callable, raw.data() + 1, (npos - 1) | PY_VECTORCALL_ARGUMENTS_OFFSET,
                            kwnames.ptr());
  }
  if (!r) throw_current();
  return py::reinterpret_steal<py::object>(r);
}
}  // namespace detail

py::object call_star(py::handle callable, py::handle args, py::handle kwargs) {
  PyObject* r = PyObject_Call(callable.ptr(), args.ptr(), kwargs ? kwargs.ptr() : nullptr);
  if (!r) throw_current();
  return py::reinterpret_steal<py::object>(r);
}

py::object global(Name name) {
  PyObject* v = g_module_dict ? PyDict_GetItemWithError(g_module_dict, name.ptr()) : nullptr;
  if (!v && !PyErr_Occurred()) {
    PyObject* builtins = PyEval_GetBuiltins();
    v = builtins ? PyDict_GetItemWithError(builtins, name.ptr()) : nullptr;
  }
  if (!v) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_NameError, "name '%U' is not defined", name.ptr());
    throw_current();
  }
  return py::reinterpret_borrow<py::object>(v);
}

py::object this_module() {
  return py::reinterpret_borrow<py::object>(g_module);
}

py::object declared(const char* qualname) {
  if (!g_registry) raise(PyExc_KeyError, std::string("no function is declared as ") + qualname);
  auto& d = g_registry->declared;
  auto it = d.find(qualname);
  if (it == d.end()) raise(PyExc_KeyError, std::string("no function is declared as ") + qualname);
  return it->second;
}

namespace {
// The function a class member stands for: a property's getter, a class or static
// method's function, or the member itself. Reading it runs Python code where the member is of a
// subclass that computes it.
py::object underlying(PyObject* member) {
  if (PyObject_TypeCheck(member, &PyProperty_Type) ||
      PyObject_TypeCheck(member, &PyClassMethod_Type) ||
      PyObject_TypeCheck(member, &PyStaticMethod_Type)) {
    static const Name fget("fget");
    static const Name func("__func__");
    return steal(PyObject_GetAttr(
        member, PyObject_TypeCheck(member, &PyProperty_Type) ? fget.ptr() : func.ptr()));
  }
  return borrow(member);
}
}  // namespace

#if !LUMORA_INTERNALS
namespace {

// The attribute as found in the dicts of the type's method resolution order.
PyObject* mro_lookup(PyTypeObject* type, PyObject* name) {
  PyObject* mro = type->tp_mro;
  if (!mro) return nullptr;
  for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(mro); i < n; ++i) {
    auto* base = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i));
#if PY_VERSION_HEX >= 0x030C0000
    PyObject* dict = PyType_GetDict(base);  // static types keep theirs elsewhere from 3.12 on
#else
    PyObject* dict = base->tp_dict;  // set on every ready type up to 3.11
    Py_XINCREF(dict);
#endif
    if (!dict) continue;
    PyObject* found = PyDict_GetItemWithError(dict, name);  // the type keeps it alive
    Py_DECREF(dict);
    if (found) return found;
    if (PyErr_Occurred()) PyErr_Clear();
  }
  return nullptr;
}

// Lookups kept while their types are unchanged, by type and name (direct-mapped).
struct KeptLookup {
  PyTypeObject* type = nullptr;
  PyObject* name = nullptr;
  TypeStamp stamp = 0;
  PyObject* found = nullptr;  // borrowed: a change of the type drops it first
};
constexpr std::size_t kKeptLookups = 512;
KeptLookup g_lookups[kKeptLookups];

}  // namespace
#endif

PyObject* type_lookup(PyTypeObject* type, PyObject* name) {
#if LUMORA_INTERNALS
  return cpython::type_lookup(type, name);
#else
  if constexpr (!kKeepsTypeAnswers) return mro_lookup(type, name);
  const auto a = reinterpret_cast<std::uintptr_t>(type) >> 4;
  const auto b = reinterpret_cast<std::uintptr_t>(name) >> 4;
  KeptLookup& k = g_lookups[((a * 0x9E3779B97F4A7C15ull) ^ b) % kKeptLookups];
  if (k.type == type && k.name == name && k.stamp != 0 && k.stamp == type_stamp(type)) [[likely]]
    return k.found;
  const TypeStamp stamp = stamp_for_keeping(type);
  PyObject* found = mro_lookup(type, name);
  k = KeptLookup{type, name, stamp, found};
  return found;
#endif
}

PyTypeObject* new_type(const char* qualified_name, Py_ssize_t basicsize,
                       std::vector<PyType_Slot> slots, unsigned long flags) {
  slots.push_back({0, nullptr});
  // The slot table is read while the type is made; the type keeps what it needs.
  PyType_Spec spec{qualified_name, static_cast<int>(basicsize), 0,
                   static_cast<unsigned int>(flags | Py_TPFLAGS_IMMUTABLETYPE |
                                             Py_TPFLAGS_DISALLOW_INSTANTIATION),
                   slots.data()};
  PyObject* type = PyType_FromSpec(&spec);
  if (!type) throw_current();
  return reinterpret_cast<PyTypeObject*>(type);
}

void free_instance(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);  // instances of a heap type hold a reference to it
}

bool Own::used_by_type(PyTypeObject* type) const {
  return facts_.of(type, [this](PyTypeObject* t) { return learn(t); });
}

bool Own::learn(PyTypeObject* type) const {
  if (!own_) own_ = declared(qualname_).release().ptr();
  PyObject* const found = type_lookup(type, attr_);
  if (!found) return false;
  if (found == own_ || found == wrapper_) return true;
  // Held while the function it wraps is read: that may drop the class attribute.
  py::object member = borrow(found);
  if (underlying(member.ptr()).ptr() != own_) return false;
  wrapper_ = member.release().ptr();  // kept, so the pointer cannot be reused by another object
  return true;
}

bool Own::used_by(py::handle obj) const {
  return used_by_type(Py_TYPE(obj.ptr()));
}

Closing::Closing(py::object obj, Name method)
    : obj_(std::move(obj)), method_(method), uncaught_(std::uncaught_exceptions()) {}

void Closing::close() {
  if (!obj_) return;
  py::object obj = std::move(obj_);
  obj_ = py::object();
  call(obj, method_);
}

Closing::~Closing() noexcept(false) {
  if (!obj_) return;
  if (std::uncaught_exceptions() > uncaught_) {
    py::object obj = std::move(obj_);
    PyObject* r = PyObject_CallMethodNoArgs(obj.ptr(), method_.ptr());
    if (r)
      Py_DECREF(r);
    else
      PyErr_Clear();
    return;
  }
  close();
}

// ---------------------------------------------------------------------------------
// Functions made after load

py::object make_function(const std::string& qualname, const std::string& sig, Body body,
                         const std::string& doc) {
  const auto dot = qualname.rfind('.');
  const std::string name = dot == std::string::npos ? qualname : qualname.substr(dot + 1);
  py::dict scope;
  PyObject* code =
      Py_CompileString(("def " + name + sig + ": pass").c_str(), "<lumora>", Py_file_input);
  if (!code) throw_current();
  PyObject* r = PyEval_EvalCode(code, g_module_dict, scope.ptr());
  Py_DECREF(code);
  if (!r) throw_current();
  Py_DECREF(r);
  py::object pyfn = scope[py::str(name)];
  pyfn.attr("__qualname__") = py::str(qualname);
  pyfn.attr("__doc__") = doc.empty() ? py::none() : py::object(py::str(doc));
  return function_from_python(pyfn, std::move(body), Policy{}, {}, py::none());
}

// ---------------------------------------------------------------------------------
// Module

Module::Module(py::module_ module)
    : module_(module),
      dict_(py::reinterpret_borrow<py::dict>(module.attr("__dict__"))),
      name_(py::cast<std::string>(module.attr("__name__"))),
      registry_(std::make_shared<Registry>()) {}

void Module::add_body(const char* qualname, Body body, std::initializer_list<Override> overrides) {
  auto [it, added] = registry_->bodies.try_emplace(qualname);
  if (!added) load_error(name_, std::string("two bodies for '") + qualname + "'");
  Entry& e = it->second;
  e.body = std::move(body);
  for (const Override& o : overrides) {
    e.override_names.emplace_back(o.param);
    e.override_checks.push_back(o.check);
  }
}

void Module::not_implemented(std::initializer_list<const char*> qualnames) {
  for (const char* q : qualnames) {
    std::string what(q);
    add_body(q,
             Body{[what](const Function&, PyObject* const*) -> py::object {
                    raise(PyExc_NotImplementedError, what + " is not implemented yet");
                  },
                  -1},
             {});
  }
}

void Module::value(const char* key, std::function<py::object()> make) {
  registry_->values[key] = std::move(make);
}

namespace {

// What the declarations' `__lumora__` helpers need while the file runs.
struct Loading {
  std::shared_ptr<Registry> reg;
  Policy policy;
  std::string module;
};

Loading& loading_of(PyObject* capsule) {
  return *static_cast<Loading*>(PyCapsule_GetPointer(capsule, nullptr));
}

void free_loading(PyObject* capsule) {
  delete &loading_of(capsule);
}

// Turns the Python function of one `def` into the runtime function with its body.
py::object make_declared(Loading& l, PyObject* fn, PyObject* kind, PyObject* computed,
                         bool in_class, PyObject* doc) {
  Registry& reg = *l.reg;
  // The docstring as written (the compiler may have changed its indentation).
  if (doc != Py_None) setattr(fn, "__doc__"_n, doc);
  py::object qualname = getattr(fn, "__qualname__"_n);
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(qualname.ptr(), &size);
  if (!text) throw_current();
  std::string key(text, static_cast<size_t>(size));
  Py_ssize_t kind_size = 0;
  const char* kind_text = PyUnicode_AsUTF8AndSize(kind, &kind_size);
  if (!kind_text) throw_current();
  if (kind_size > 0) key.append(".").append(kind_text, static_cast<size_t>(kind_size));
  auto it = reg.bodies.find(key);
  if (it == reg.bodies.end()) load_error(l.module, "'" + key + "' is declared without a body");
  Entry& e = it->second;
  if (e.used) load_error(l.module, "'" + key + "' is declared twice");
  const int slots = slot_count(fn);
  if (e.body.arity >= 0 && e.body.arity != slots)
    load_error(l.module, "the body of '" + key + "' takes " + std::to_string(e.body.arity) +
                             " parameters, its declaration " + std::to_string(slots));
  std::vector<Override> overrides;
  overrides.reserve(e.override_names.size());
  for (size_t i = 0; i < e.override_names.size(); ++i)
    overrides.push_back(Override{e.override_names[i].c_str(), e.override_checks[i]});
  e.used = true;
  py::object f = function_from_python(fn, std::move(e.body), l.policy, overrides, computed);
  reg.declared.emplace(std::move(key), f);
  if (in_class) {
    const py::object name = getattr(fn, "__name__"_n);
    // Python makes these implicitly static or class methods in a class body.
    PyObject* wrapped = nullptr;
    if (PyUnicode_CompareWithASCIIString(name.ptr(), "__new__") == 0)
      wrapped = PyStaticMethod_New(f.ptr());
    else if (PyUnicode_CompareWithASCIIString(name.ptr(), "__init_subclass__") == 0 ||
             PyUnicode_CompareWithASCIIString(name.ptr(), "__class_getitem__") == 0)
      wrapped = PyClassMethod_New(f.ptr());
    else
      return f;
    if (!wrapped) throw_current();
    return py::reinterpret_steal<py::object>(wrapped);
  }
  return f;
}

// The decorator `__lumora__.body(kind, computed, in_class, doc)` returns; its self is the
// tuple (loading, kind, computed, in_class, doc).
PyObject* decorate(PyObject* self, PyObject* fn) {
  try {
    Loading& l = loading_of(PyTuple_GET_ITEM(self, 0));
    return make_declared(l, fn, PyTuple_GET_ITEM(self, 1), PyTuple_GET_ITEM(self, 2),
                         PyTuple_GET_ITEM(self, 3) == Py_True, PyTuple_GET_ITEM(self, 4))
        .release()
        .ptr();
  } catch (...) {
    set_python_error();
    return nullptr;
  }
}

PyMethodDef decorate_def = {"body", decorate, METH_O, nullptr};

// `__lumora__.body(kind, computed, in_class, doc)`: the innermost decorator of every `def`;
// `doc` is the docstring as written, or None.
PyObject* body_decorator(PyObject* loading, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 4 || !PyUnicode_Check(args[0]) || !PyTuple_Check(args[1]) ||
      (args[3] != Py_None && !PyUnicode_Check(args[3]))) {
    PyErr_SetString(PyExc_TypeError, "__lumora__.body(kind, computed, in_class, doc)");
    return nullptr;
  }
  const int in_class = PyObject_IsTrue(args[2]);
  if (in_class < 0) return nullptr;
  PyObject* state =
      PyTuple_Pack(5, loading, args[0], args[1], in_class ? Py_True : Py_False, args[3]);
  if (!state) return nullptr;
  PyObject* decorator = PyCFunction_NewEx(&decorate_def, state, nullptr);
  Py_DECREF(state);
  return decorator;
}

// `__lumora__.value(key)`: a value the load function made in C++.
PyObject* value_of(PyObject* loading, PyObject* key) {
  try {
    Loading& l = loading_of(loading);
    if (!PyUnicode_Check(key)) raise(PyExc_TypeError, "__lumora__.value(key) takes a str key");
    const std::string k = str(key);
    auto it = l.reg->values.find(k);
    if (it == l.reg->values.end()) load_error(l.module, "no value '" + k + "'");
    return it->second().release().ptr();
  } catch (...) {
    set_python_error();
    return nullptr;
  }
}

PyMethodDef body_def = {"body",
                        reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(body_decorator)),
                        METH_FASTCALL, nullptr};
PyMethodDef value_def = {"value", value_of, METH_O, nullptr};

// The code of a declarations file: the build's marshalled code (the interpreter's magic
// number, then the code), or text compiled now.
py::object declarations_code(py::handle declarations, const char* filename) {
  if (PyUnicode_Check(declarations.ptr())) return declarations_compiler()(declarations, filename);
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(declarations.ptr(), &data, &size) < 0) throw_current();
  const long magic = PyImport_GetMagicNumber();
  if (magic == -1 && PyErr_Occurred()) throw_current();
  const unsigned char expected[4] = {static_cast<unsigned char>(magic & 0xff),
                                     static_cast<unsigned char>((magic >> 8) & 0xff),
                                     static_cast<unsigned char>((magic >> 16) & 0xff),
                                     static_cast<unsigned char>((magic >> 24) & 0xff)};
  if (size < 4 || std::memcmp(data, expected, 4) != 0)
    raise(PyExc_ImportError, std::string(filename) + " was compiled for another Python version");
  PyObject* code = PyMarshal_ReadObjectFromString(data + 4, size - 4);
  if (!code) throw_current();
  return py::reinterpret_steal<py::object>(code);
}

// The line of the declarations file `filename` where `error` was raised: that of the innermost
// of its traceback's leading entries in the file (the file's own frame, then the class bodies it
// runs), or 0 when none is; `rest` receives the entries after them (None for none).
long failing_line(PyObject* error, PyObject* filename, py::object& rest) {
  PyObject* head = PyException_GetTraceback(error);
  py::object tb = head ? steal(head) : py::none();
  long line = 0;
  while (!tb.is_none()) {
    const py::object file =
        getattr(getattr(getattr(tb, "tb_frame"_n), "f_code"_n), "co_filename"_n);
    const int same = PyObject_RichCompareBool(file.ptr(), filename, Py_EQ);
    if (same < 0) throw_current();
    if (!same) break;
    line = PyLong_AsLong(getattr(tb, "tb_lineno"_n).ptr());
    if (line == -1 && PyErr_Occurred()) throw_current();
    tb = getattr(tb, "tb_next"_n);
  }
  rest = std::move(tb);
  return line;
}

// Raises `error` again from a frame named "init <module>" at `line` of `filename`, whose entry
// takes the place of the file's own entries at the head of its traceback (`rest` follows it), as
// a compiled module's initialisation reports the statement that failed. Leaves an error set.
void raise_from_init(PyObject* error, const std::string& module, PyObject* filename, long line,
                     const py::object& rest) {
  const char* file = PyUnicode_AsUTF8(filename);
  if (!file) throw_current();
  const std::string source =
      std::string(static_cast<std::size_t>(line - 1), '\n') + "raise __lumora_error__\n";
  const py::object code = steal(Py_CompileString(source.c_str(), file, Py_file_input));
  const py::str name("init " + module);
  const py::object init = call(code, "replace"_n, kw("co_name"_n, name), kw("co_qualname"_n, name));
  const py::object globals = steal(PyDict_New());
  if (PyDict_SetItem(globals.ptr(), "__builtins__"_n.ptr(), PyEval_GetBuiltins()) < 0 ||
      PyDict_SetItem(globals.ptr(), "__lumora_error__"_n.ptr(), error) < 0)
    throw_current();
  if (PyException_SetTraceback(error, rest.ptr()) < 0) throw_current();
  PyObject* r = PyEval_EvalCode(init.ptr(), globals.ptr(), globals.ptr());
  Py_XDECREF(r);
  // The frame kept in the traceback holds these globals: no cycle through the error.
  const SavedError raised;
  if (PyDict_DelItem(globals.ptr(), "__lumora_error__"_n.ptr()) < 0) PyErr_Clear();
}

// Gives the error of a failed run of the declarations file `filename` its traceback entry
// "init <module>" at the failing statement's line; the error is otherwise unchanged.
void add_init_entry(const std::string& module, PyObject* filename) {
  PyObject* error = take_error();
  if (!error) return;
  PyObject* head = PyException_GetTraceback(error);  // restored if anything below fails
  try {
    py::object rest;
    const long line = failing_line(error, filename, rest);
    if (line > 0) {
      raise_from_init(error, module, filename, line, rest);
      PyObject* raised = take_error();
      if (raised == error) {
        Py_XDECREF(head);
        restore_error(raised);
        Py_DECREF(error);
        return;
      }
      Py_XDECREF(raised);
    }
  } catch (...) {
    PyErr_Clear();
  }
  PyException_SetTraceback(error, head ? head : Py_None);
  Py_XDECREF(head);
  restore_error(error);
}

}  // namespace

void Module::run_declarations(py::object declarations, const char* filename) {
  Registry& reg = *registry_;
  py::object code = declarations_code(declarations, filename);
  auto loading = std::make_unique<Loading>(Loading{registry_, policy_, name_});
  py::object capsule =
      py::reinterpret_steal<py::object>(PyCapsule_New(loading.get(), nullptr, free_loading));
  if (!capsule) throw_current();
  loading.release();  // owned by the capsule
  py::object helpers = py::reinterpret_steal<py::object>(PyModule_New("__lumora__"));
  if (!helpers) throw_current();
  auto add = [&](PyMethodDef* def) {
    PyObject* f = PyCFunction_NewEx(def, capsule.ptr(), nullptr);
    if (!f) throw_current();
    const int r = PyObject_SetAttrString(helpers.ptr(), def->ml_name, f);
    Py_DECREF(f);
    if (r < 0) throw_current();
  };
  add(&body_def);
  add(&value_def);
  PyObject* globals = dict_.ptr();
  // As exec() does: the namespace gets the builtins when it has none.
  const int has_builtins = PyDict_Contains(globals, "__builtins__"_n.ptr());
  if (has_builtins < 0) throw_current();
  if (!has_builtins && PyDict_SetItem(globals, "__builtins__"_n.ptr(), PyEval_GetBuiltins()) < 0)
    throw_current();
  if (PyDict_SetItem(globals, "__lumora__"_n.ptr(), helpers.ptr()) < 0) throw_current();
  PyObject* result = PyEval_EvalCode(code.ptr(), globals, globals);
  // The helpers leave the namespace also when the file fails.
  {
    const SavedError saved;
    if (PyDict_DelItem(globals, "__lumora__"_n.ptr()) < 0) PyErr_Clear();
  }
  if (!result) {
    add_init_entry(name_, getattr(code, "co_filename"_n).ptr());
    throw_current();
  }
  Py_DECREF(result);
  for (auto& [key, e] : reg.bodies)
    if (!e.used) load_error(name_, "the body of '" + key + "' has no declaration");
  // The module's classes are called without type.__call__'s generic init slot where they can be.
  PyObject* key;
  PyObject* value;
  for (Py_ssize_t pos = 0; PyDict_Next(globals, &pos, &key, &value);)
    if (PyType_Check(value)) construct_directly(value);
}

// ---------------------------------------------------------------------------------
// Module initialisation

PyObject* init_module(PyModuleDef* def, PyObject** cache, void (*load)(Module&)) {
  if (*cache) {
    Py_INCREF(*cache);
    return *cache;
  }
  static bool loading = false;
  if (loading) {
    PyErr_Format(PyExc_ImportError, "module '%s' is imported while it loads", def->m_name);
    return nullptr;
  }
  PyObject* m = PyModule_Create(def);
  if (!m) return nullptr;
  // pybind11 makes its process state (types, a capsule in the interpreter's dict) on first use,
  // which may be the first error destroyed deep in a recursion: made there, it fails at the
  // recursion limit and pybind11's formatting of that failure fails again, until the stack ends.
  // Made here, no later call of the kit makes it.
  try {
    py::detail::get_internals();
    py::detail::get_local_internals();
  } catch (...) {
    set_python_error();
    Py_DECREF(m);
    return nullptr;
  }
  loading = true;
  g_module = m;
  g_module_dict = PyModule_GetDict(m);
  try {
    py::module_ mod = py::reinterpret_borrow<py::module_>(m);
    PyObject* builtins = PyEval_GetBuiltins();
    if (PyDict_SetItemString(g_module_dict, "__builtins__", builtins) < 0) throw_current();
    // Relative imports in the declarations resolve against the module's package.
    const std::string dotted(def->m_name);
    const auto cut = dotted.rfind('.');
    py::str package(cut == std::string::npos ? std::string() : dotted.substr(0, cut));
    if (PyDict_SetItemString(g_module_dict, "__package__", package.ptr()) < 0) throw_current();
    Module module(mod);
    load(module);
    module.run_declarations(py::bytes(lumora_declarations, lumora_declarations_size),
                            lumora_declarations_name);
    // Kept for the process and never destroyed: it holds Python objects.
    g_registry = (new std::shared_ptr<Registry>(module.registry()))->get();
    module.run_after();
  } catch (...) {
    set_python_error();
  }
  loading = false;
  if (PyErr_Occurred()) {
    g_module = nullptr;
    g_module_dict = nullptr;
    Py_DECREF(m);
    return nullptr;
  }
  *cache = m;
  Py_INCREF(m);  // the cache keeps the module alive for the process
  return m;
}

}  // namespace lumora::rt
