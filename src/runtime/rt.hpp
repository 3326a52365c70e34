// lumora::rt — the binding runtime every kit module links.
//
// A module's Python interface lives in its declarations file (`src/<module>/<leaf>.pyi`):
// imports, constants, class statements and every function as a `def` whose body is `...`.
// The file is embedded in the shared library and run once at load by Python's own compiler
// in the module namespace, so names, order, defaults, annotations, decorators, metaclasses
// and enums are exactly those of Python. Each `def` is turned into a runtime function whose
// body is the C++ function registered under its qualified name before the file runs:
//
//     // geometry.pyi                          // vector.cpp
//     class Vector:                            m.body("Vector.__init__",
//         def __init__(self, x: float,                [](Handle self, double x, double y,
//                      y: float, z: float = 0):          double z) { ... });
//             """A vector."""
//             ...
//
// Loading fails, naming the function, when a declaration has no body, a body has no
// declaration, or the number of parameters differs.
#pragma once

#include "runtime/types.hpp"

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumora::rt {

namespace py = pybind11;
using Handle = py::handle;

// ---------------------------------------------------------------------------------
// Interned names

// An interned Python string that lives for the rest of the process.
class Name {
 public:
  explicit Name(const char* text);
  explicit Name(PyObject* interned) : ptr_(interned) {}
  PyObject* ptr() const { return ptr_; }
  operator py::handle() const { return ptr_; }
  const char* c_str() const;

 private:
  PyObject* ptr_;
};

template <std::size_t N>
struct FixedString {
  char text[N];
  constexpr FixedString(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

namespace literals {
// `"_points"_n`: the interned name, made once per distinct text on first use.
template <FixedString S>
Name operator""_n() {
  static const Name name(S.text);
  return name;
}
}  // namespace literals

// ---------------------------------------------------------------------------------
// Errors, warnings, logging

// Raises `type(message)` as a C++ exception that the call boundary turns back into
// the Python exception.
[[noreturn]] void raise(PyObject* type, const std::string& message);
[[noreturn]] void raise(py::handle type, const std::string& message);
// Re-raises the Python error that is currently set.
[[noreturn]] void throw_current();
// Sets the Python error matching the C++ exception being handled (inside a catch block):
// Python errors as they are, std::invalid_argument and std::domain_error as ValueError,
// std::out_of_range as IndexError, std::bad_alloc as MemoryError, anything else as
// RuntimeError.
void set_python_error();

// warnings.warn(message, category, stacklevel).
void warn(py::handle category, const std::string& message, int stacklevel = 1);
// logging.getLogger(name).
py::object logger(const std::string& name);

// ---------------------------------------------------------------------------------
// Values and calls

py::object getattr(py::handle obj, Name name);
// The attribute, or a null object when it is missing (other errors propagate).
py::object getattr_or_null(py::handle obj, Name name);
void setattr(py::handle obj, Name name, py::handle value);
bool hasattr(py::handle obj, Name name);

// Python truth value; an error raised by __bool__/__len__ propagates.
bool truth(py::handle value);
// Float conversion with the semantics of a float-typed argument.
double as_double(py::handle value);

// Python's repr()/str() as std::string, and the type's name.
std::string repr(py::handle value);
std::string str(py::handle value);
std::string type_name(py::handle value);

// A keyword argument of rt::call: `rt::call(f, x, rt::kw("name"_n, value))`.
struct Kw {
  Name name;
  py::object value;
};
template <class T>
Kw kw(Name name, T&& value) {
  if constexpr (std::is_base_of_v<py::handle, std::decay_t<T>>)
    return Kw{name, py::reinterpret_borrow<py::object>(value)};
  else if constexpr (std::is_same_v<std::decay_t<T>, PyObject*>)
    return Kw{name, py::reinterpret_borrow<py::object>(value)};  // a borrowed reference
  else
    return Kw{name, py::reinterpret_borrow<py::object>(py::cast(std::forward<T>(value)))};
}

namespace detail {
template <class T>
py::object as_object(T&& value) {
  using D = std::decay_t<T>;
  if constexpr (std::is_base_of_v<py::handle, D>)
    return py::reinterpret_borrow<py::object>(value);
  else if constexpr (std::is_same_v<D, PyObject*>)
    return py::reinterpret_borrow<py::object>(value);  // a borrowed reference
  else
    return py::cast(std::forward<T>(value));
}
py::object vectorcall(PyObject* callable, std::vector<py::object>& args, std::vector<Kw>& kws,
                      Name* method);
template <class T>
void collect(std::vector<py::object>& args, std::vector<Kw>& kws, T&& value) {
  if constexpr (std::is_same_v<std::decay_t<T>, Kw>)
    kws.push_back(std::forward<T>(value));
  else
    args.push_back(as_object(std::forward<T>(value)));
}
}  // namespace detail

// Calls `callable(args...)`; `rt::kw(...)` arguments are passed by keyword.
template <class... A>
py::object call(py::handle callable, A&&... args) {
  std::vector<py::object> pos;
  std::vector<Kw> kws;
  pos.reserve(sizeof...(A) + 1);
  pos.emplace_back();  // room for the vectorcall offset
  (detail::collect(pos, kws, std::forward<A>(args)), ...);
  return detail::vectorcall(callable.ptr(), pos, kws, nullptr);
}
// Calls the method `obj.name(args...)`.
template <class... A>
py::object call(py::handle obj, Name method, A&&... args) {
  std::vector<py::object> pos;
  std::vector<Kw> kws;
  pos.reserve(sizeof...(A) + 1);
  pos.push_back(py::reinterpret_borrow<py::object>(obj));
  (detail::collect(pos, kws, std::forward<A>(args)), ...);
  return detail::vectorcall(nullptr, pos, kws, &method);
}

// The global `name` of this shared library's module (then builtins), looked up now so that
// apps and tests can replace it. NameError when it is missing.
py::object global(Name name);
// The module object this shared library defines.
py::object this_module();

// The function object declared under `qualname` in this module (after load).
py::object declared(const char* qualname);

// "Does this object still use the kit's own `attr`?": true when the attribute found on
// type(obj) is the function declared under `qualname` (unwrapping property, classmethod
// and staticmethod). Fast paths use it to honour subclasses that replace a member.
class Own {
 public:
  Own(Name attr, const char* qualname) : attr_(attr), qualname_(qualname) {}
  bool used_by(py::handle obj) const;
  bool used_by_type(PyTypeObject* type) const;

 private:
  bool learn(PyTypeObject* type) const;

  Name attr_;
  const char* qualname_;
  mutable PyObject* own_ = nullptr;
  mutable PyObject* wrapper_ = nullptr;  // the property or method object found to wrap it
  mutable TypeFacts facts_;              // the answers, kept while each type is unchanged
};

// Calls `obj.close()` (or another method) when the scope ends, also when an exception
// leaves it (a failure to close is then dropped in favour of the first error).
class Closing {
 public:
  explicit Closing(py::object obj, Name method = Name("close"));
  ~Closing() noexcept(false);
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;
  const py::object& get() const { return obj_; }
  // Closes now (errors propagate); later closing does nothing.
  void close();
  // Keeps the object open (its owner closes it).
  void release() { obj_ = py::object(); }

 private:
  py::object obj_;
  Name method_;
  int uncaught_;
};

// ---------------------------------------------------------------------------------
// Recursion

// One level of a recursive walk of the kit (nested values, or calls that come back into the
// kit), for the scope. It is entered as the interpreter enters a recursion of C code
// (Py_EnterRecursiveCall: counted against the recursion limit on 3.11, against a budget of C
// levels on 3.12 and 3.13, against the C stack from 3.14 on), and refused besides where the
// thread's C stack is nearly used up, so that no recursion limit and no thread stack size turns
// deep input into a crash. A refusal raises RecursionError("maximum recursion depth exceeded" +
// where), `where` as for Py_EnterRecursiveCall (" while serializing a DataGroup").
class Recursion {
 public:
  explicit Recursion(const char* where);
  // A level of a walk that counts its own levels in `levels` and refuses the level past `bound`,
  // in place of the interpreter's count (whose bound differs between versions); the C stack is
  // watched all the same.
  Recursion(const char* where, int& levels, int bound);
  ~Recursion() {
    if (levels_)
      --*levels_;
    else
      Py_LeaveRecursiveCall();
  }
  Recursion(const Recursion&) = delete;
  Recursion& operator=(const Recursion&) = delete;

 private:
  int* levels_ = nullptr;
};

namespace detail {
// Of the running thread's stack: `floor`, the address below which less is left than a level of a
// walk, the Python code it calls and the raising of an error may need; `low`, its lowest address;
// and `limit`, the address below which a frame is checked. Before the thread's stack is read,
// `limit` is the highest address, so that the first check reads it; where the stack is not known,
// `floor` and `limit` are 0. The main thread's stack ends where its soft limit says, which the
// program may raise or lower, so for it `rlimit` keeps the limit the bound was read at (0 for
// other threads) and `limit` lies a step below the deepest frame checked, until the floor: a frame
// past it reads the soft limit again.
struct StackBound {
  std::uintptr_t limit;
  std::uintptr_t floor;
  std::uintptr_t low;
  std::uintptr_t rlimit;
};
extern thread_local constinit StackBound t_stack;
bool stack_below_limit(std::uintptr_t here);
}  // namespace detail

// Whether the C stack of the running thread is nearly used up (see StackBound). False where the
// thread's stack is not known, or on a stack the thread did not start on (below its own).
[[gnu::always_inline]] inline bool stack_nearly_used() {
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < detail::t_stack.limit && detail::stack_below_limit(here);
}
// A call of the kit refused, for a thread whose C stack is nearly used up: the RecursionError set,
// null returned.
PyObject* refuse_call();
// The same refusal as a C++ exception, for entries of the kit that are not its functions (a
// type's slot, an iterator's step).
inline void check_stack() {
  if (stack_nearly_used()) [[unlikely]] {
    refuse_call();
    throw_current();
  }
}

// ---------------------------------------------------------------------------------
// References, types and the collector

// A new reference taken over (an error when it is null: the Python error then set).
inline py::object steal(PyObject* o) {
  if (!o) throw_current();
  return py::reinterpret_steal<py::object>(o);
}
inline py::object borrow(PyObject* o) {
  return py::reinterpret_borrow<py::object>(o);
}
inline py::object borrow(py::handle o) {
  return py::reinterpret_borrow<py::object>(o);
}

// The attribute `name` as found on `type` and its bases in method resolution order, without
// calling descriptors: a borrowed reference, or null when no class defines it (never an error).
PyObject* type_lookup(PyTypeObject* type, PyObject* name);
inline PyObject* type_lookup(PyTypeObject* type, Name name) {
  return type_lookup(type, name.ptr());
}

// Pauses the cyclic collector while many new containers are built that hold no cycles (a
// collection of the young generation every few hundred of them is otherwise a large part of the
// cost). The collector's previous state comes back when the scope ends, also with an error.
class CollectorPause {
 public:
  CollectorPause() : was_enabled_(PyGC_Disable() != 0) {}
  ~CollectorPause() {
    if (was_enabled_) PyGC_Enable();
  }
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;

 private:
  bool was_enabled_;
};

// A small type of the module's own (an iterator, a read-only record), made once from its slots
// ({0, nullptr} need not be given) and kept for the process. Python code cannot instantiate it
// nor set its attributes; instances are made with `type->tp_alloc(type, 0)` and the type's
// Py_tp_dealloc ends with `rt::free_instance(self)`.
PyTypeObject* new_type(const char* qualified_name, Py_ssize_t basicsize,
                       std::vector<PyType_Slot> slots, unsigned long flags = Py_TPFLAGS_DEFAULT);
void free_instance(PyObject* self);

// ---------------------------------------------------------------------------------
// Functions

enum class Check {
  Auto,   // decided by the module's policy from the annotation
  None,   // nothing checked or converted
  Float,  // converted to float; no float form is a type error
  Str,    // exact str or None
  Dict,   // exact dict or None
  List,   // exact list or None
};

// Which plainly declared types a module checks on entry. `x: float` converts when the
// parameter has no default or a literal one other than None; `str`, `dict`, `list` accept
// exactly that type or None.
struct Policy {
  bool float_args = false;
  bool str_args = false;
  bool dict_args = false;
  bool list_args = false;
};

// A per-parameter exception to the policy.
struct Override {
  const char* param;
  Check check;
};

class Function;

// The bound arguments of one call, one slot per declared parameter in order; `*args`
// arrives as a tuple and `**kwargs` as a dict. Bodies that serve many declarations at once
// (generic constructors, tables) take `rt::Args&` instead of named parameters.
class Args {
 public:
  Args(const Function& fn, PyObject* const* values, int size)
      : fn_(fn), values_(values), size_(size) {}
  py::handle operator[](int i) const { return values_[i]; }
  PyObject* ptr(int i) const { return values_[i]; }
  bool is_none(int i) const { return values_[i] == Py_None; }
  double f(int i) const { return as_double(values_[i]); }
  py::handle self() const { return values_[0]; }
  int size() const { return size_; }
  const Function& function() const { return fn_; }
  // The declared parameter name of slot i.
  py::handle name(int i) const;
  // The qualified name of the function being called.
  py::handle qualname() const;

 private:
  const Function& fn_;
  PyObject* const* values_;
  int size_;
};

// A type-erased body: called with the bound slots.
struct Body {
  std::function<py::object(const Function&, PyObject* const*)> call;
  int arity = -1;  // number of named parameters; -1 for rt::Args bodies
};

namespace detail {
template <class T>
struct callable_traits : callable_traits<decltype(&T::operator())> {};
template <class R, class... A>
struct callable_traits<R (*)(A...)> {
  using result = R;
  using args = std::tuple<A...>;
  static constexpr int arity = sizeof...(A);
};
template <class R, class... A>
struct callable_traits<R(A...)> : callable_traits<R (*)(A...)> {};
template <class C, class R, class... A>
struct callable_traits<R (C::*)(A...) const> : callable_traits<R (*)(A...)> {};
template <class C, class R, class... A>
struct callable_traits<R (C::*)(A...)> : callable_traits<R (*)(A...)> {};

template <class T>
T from_slot(PyObject* v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, py::handle>)
    return py::handle(v);
  else if constexpr (std::is_same_v<D, py::object>)
    return py::reinterpret_borrow<py::object>(v);
  else if constexpr (std::is_same_v<D, double>)
    return PyFloat_CheckExact(v) ? PyFloat_AS_DOUBLE(v) : as_double(v);
  else if constexpr (std::is_same_v<D, bool>)
    return truth(v);
  else
    static_assert(sizeof(D) == 0, "body parameters are rt::Handle, py::object, double or bool");
}

template <class R>
py::object to_result(R&& r) {
  using D = std::decay_t<R>;
  static_assert(!std::is_same_v<D, py::handle>, "return py::object, not a borrowed handle");
  if constexpr (std::is_base_of_v<py::object, D>)
    return std::forward<R>(r);
  else
    return py::cast(std::forward<R>(r));
}

template <class F, class Tuple, std::size_t... I>
py::object invoke(const F& f, PyObject* const* s, std::index_sequence<I...>) {
  using R = typename callable_traits<F>::result;
  if constexpr (std::is_void_v<R>) {
    f(from_slot<std::tuple_element_t<I, Tuple>>(s[I])...);
    return py::none();
  } else {
    return to_result(f(from_slot<std::tuple_element_t<I, Tuple>>(s[I])...));
  }
}

int arg_count(const Function& fn);

template <class F>
py::object to_result_any(const F& f, Args& a) {
  using R = decltype(f(a));
  if constexpr (std::is_void_v<R>) {
    f(a);
    return py::none();
  } else {
    return to_result(f(a));
  }
}

template <class F>
Body make_body(F f) {
  using T = callable_traits<F>;
  using A = typename T::args;
  if constexpr (T::arity == 1 && std::is_same_v<std::decay_t<std::tuple_element_t<0, A>>, Args>) {
    return Body{[f = std::move(f)](const Function& fn, PyObject* const* s) -> py::object {
                  Args a(fn, s, arg_count(fn));
                  return to_result_any(f, a);
                },
                -1};
  } else {
    return Body{[f = std::move(f)](const Function&, PyObject* const* s) -> py::object {
                  return invoke<F, A>(f, s, std::make_index_sequence<T::arity>{});
                },
                T::arity};
  }
}
}  // namespace detail

// A function object made after load (e.g. by a decorator) from a Python signature text
// such as "(*args, **kwargs)", with `body` as its behaviour.
py::object make_function(const std::string& qualname, const std::string& sig, Body body,
                         const std::string& doc = "");
template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Body>>>
py::object make_function(const std::string& qualname, const std::string& sig, F f,
                         const std::string& doc = "") {
  return make_function(qualname, sig, detail::make_body(std::move(f)), doc);
}
// `callable(*args, **kwargs)` with a tuple and a dict (or null for none).
py::object call_star(py::handle callable, py::handle args, py::handle kwargs = py::handle());

// ---------------------------------------------------------------------------------
// Modules

struct Registry;

class Module {
 public:
  explicit Module(py::module_ module);

  const std::string& name() const { return name_; }
  py::dict dict() const { return dict_; }
  const Policy& policy() const { return policy_; }
  // Which declared types the module checks on entry; set before bodies are declared.
  void set_policy(const Policy& p) { policy_ = p; }

  // Registers the body of the function declared as `qualname` ("Vector.__init__",
  // "Line.length" for a property getter, "Line.length.setter" for its setter). Its
  // parameters are the declared ones in order: rt::Handle (or py::object), double for a
  // float-converted parameter, bool for a truth value; or a single rt::Args& for a body
  // that serves declarations of any shape.
  template <class F>
  void body(const char* qualname, F f, std::initializer_list<Override> overrides = {}) {
    add_body(qualname, detail::make_body(std::move(f)), overrides);
  }
  // Bodies that raise NotImplementedError naming the function, for members whose
  // behaviour is built later.
  void not_implemented(std::initializer_list<const char*> qualnames);
  // A value the declarations read with `__lumora__.value("key")`, made by `make` at that
  // point of the load (constants computed in C++, load-time steps).
  void value(const char* key, std::function<py::object()> make);

  // A step run once the declarations file has run (e.g. caching declared classes).
  void after(std::function<void()> step) { after_.push_back(std::move(step)); }
  void run_after() const {
    for (const auto& step : after_) step();
  }

  // Runs the declarations file (done by the module entry after the load function).
  // `declarations` is the file's text or the code the build compiled from it.
  void run_declarations(py::object declarations, const char* filename);

  void add_body(const char* qualname, Body body, std::initializer_list<Override> overrides);
  const std::shared_ptr<Registry>& registry() const { return registry_; }

 private:
  py::module_ module_;
  py::dict dict_;
  std::string name_;
  Policy policy_;
  std::shared_ptr<Registry> registry_;
  std::vector<std::function<void()>> after_;
};

// Creates the module once; every later initialisation returns the same object.
PyObject* init_module(PyModuleDef* def, PyObject** cache, void (*load)(Module&));

}  // namespace lumora::rt

namespace lumora {
using namespace rt::literals;
}

#include "runtime/vocabulary.hpp"  // raising, catching, owning, iterating

// The embedded declarations file of the module being built (generated by the build).
extern "C" const char lumora_declarations[];  // marshalled code
extern "C" const std::size_t lumora_declarations_size;
extern "C" const char lumora_declarations_name[];

// Defines the module entry point PyInit_<leaf> for the dotted module name.
#define LUMORA_MODULE(leaf, dotted, loader)                                                    \
  static PyModuleDef lumora_module_def_##leaf = {                                              \
      PyModuleDef_HEAD_INIT, dotted, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr}; \
  extern "C" PYBIND11_EXPORT PyObject* PyInit_##leaf() {                                       \
    static PyObject* cache = nullptr;                                                          \
    return ::lumora::rt::init_module(&lumora_module_def_##leaf, &cache, loader);               \
  }
