// lumora::rt — the binding runtime every kit module links.
//
// Kit classes are ordinary Python classes: the runtime fills a class namespace with
// Python-faithful function objects implemented in C++ and creates the class through
// its metaclass. Declarations are written as Python signatures, e.g.
//
//     c.def("__init__", "(self, x: float, y: float, z: float = 0) -> None", body);
//
// The signature is compiled by Python once at load, in the module namespace (and the
// class namespace being built), so annotations and defaults are resolved exactly as a
// Python `def` would resolve them; the call path itself is pure C++ (vectorcall).
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::rt {

namespace py = pybind11;

// ---------------------------------------------------------------------------------
// Errors, warnings, logging, names

// Raises `type(message)` as a C++ exception that the call boundary turns back into
// the Python exception.
[[noreturn]] void raise(PyObject* type, const std::string& message);
[[noreturn]] void raise(py::handle type, const std::string& message);
// Re-raises the Python error that is currently set.
[[noreturn]] void throw_current();

// warnings.warn(message, category, stacklevel).
void warn(py::handle category, const std::string& message, int stacklevel = 1);
// logging.getLogger(name).
py::object logger(const std::string& name);

// An interned Python string made once and kept for the life of the process.
class Name {
 public:
  explicit Name(const char* text);
  PyObject* ptr() const { return ptr_; }
  operator py::handle() const { return ptr_; }

 private:
  PyObject* ptr_;
};

// Attribute helpers on interned names; all raise on failure.
py::object getattr(py::handle obj, const Name& name);
void setattr(py::handle obj, const Name& name, py::handle value);

// Python truth value; an error raised by __bool__/__len__ propagates.
bool truth(py::handle value);

// Float conversion with the semantics of a float-typed argument.
double as_double(py::handle value);

// Python's repr()/str() as std::string.
std::string repr(py::handle value);
std::string str(py::handle value);
std::string type_name(py::handle value);

// ---------------------------------------------------------------------------------
// Functions

enum class Check {
  Auto,    // decided by the module's policy from the annotation
  None,    // nothing checked or converted
  Float,   // converted to float; no float form is a type error
  Str,     // exact str or None
  Dict,    // exact dict or None
  List,    // exact list or None
};

// Which plainly declared types a module checks on entry.
struct Policy {
  bool float_args = false;  // `x: float` (constant default or none) converts to float
  bool str_args = false;    // `x: str` accepts exact str or None
  bool dict_args = false;   // `x: dict` accepts exact dict or None
  bool list_args = false;   // `x: list` accepts exact list or None
};

class Function;

// The bound arguments of one call, one slot per declared parameter in order;
// `*args` arrives as a tuple and `**kwargs` as a dict.
class Args {
 public:
  Args(const Function& fn, PyObject* const* values, int size)
      : fn_(fn), values_(values), size_(size) {}
  py::handle operator[](int i) const { return values_[i]; }
  PyObject* ptr(int i) const { return values_[i]; }
  bool is_none(int i) const { return values_[i] == Py_None; }
  double f(int i) const;  // float value of a slot
  py::handle self() const { return values_[0]; }
  // The module global `name`, looked up now so that apps and tests can replace it.
  py::object global(const char* name) const;
  const Function& function() const { return fn_; }
  // Number of declared parameters (slots).
  int size() const { return size_; }

 private:
  const Function& fn_;
  PyObject* const* values_;
  int size_;
};

using Body = std::function<py::object(Args&)>;

struct Override {
  const char* param;
  Check check;
};

// Creates a function object. `qualname` is the dotted qualified name; `sig` a Python
// parameter list with optional return annotation, e.g. "(self, *, name: str = None)".
// `globals` is the module dict, `class_ns` the namespace of the class being built (or
// null); both are consulted while the signature is compiled.
py::object make_function(const std::string& module_name, const std::string& qualname,
                         const std::string& sig, Body body, const std::string& doc,
                         py::handle globals, py::handle class_ns, const Policy& policy,
                         std::initializer_list<Override> overrides = {});

// A function that raises NotImplementedError naming `what`.
Body not_implemented(std::string what);

// ---------------------------------------------------------------------------------
// Modules and classes

class ClassBuilder;

class Module {
 public:
  Module(py::module_ module, Policy policy);

  const std::string& name() const { return name_; }
  py::dict dict() const { return dict_; }
  const Policy& policy() const { return policy_; }
  void set_policy(const Policy& p) { policy_ = p; }

  // `import copy` / `import numpy as np`.
  void import(const char* module, const char* as = nullptr);
  // `from module import a, b` (names bound in the order given); `module` may be relative
  // (".core" resolves against this module's package).
  void from_import(const char* module, std::initializer_list<const char*> names);
  // `from module import name as alias`.
  void from_import_as(const char* module, const char* name, const char* alias);
  // Binds `name` in the module namespace.
  void set(const char* name, py::handle value);
  // Evaluates a Python expression in the module namespace.
  py::object eval(const std::string& expr) const;
  // Runs Python statements in the module namespace (used for small load-time glue
  // that must be Python itself, e.g. `with warnings.catch_warnings(): ...`).
  void exec(const std::string& code) const;

  // Declares and binds a module function.
  py::object def(const char* name, const std::string& sig, Body body,
                 const std::string& doc = "", std::initializer_list<Override> overrides = {});
  // Makes a module function without binding it (for decorating first).
  py::object function(const char* name, const std::string& sig, Body body,
                      const std::string& doc = "",
                      std::initializer_list<Override> overrides = {});

  // Resolves a relative module name against this module's package.
  std::string absolute(const char* module) const;

 private:
  py::module_ module_;
  py::dict dict_;
  std::string name_;
  Policy policy_;
};

// Fills a class namespace in source order and creates the class through its metaclass.
class ClassBuilder {
 public:
  // `bases` is a Python expression list evaluated in the module namespace, e.g.
  // "TransformableObject" or "ABC" or "str, Enum"; `keywords` likewise, e.g.
  // "metaclass=_OrderedClass".
  ClassBuilder(Module& module, const char* name, const std::string& bases = "",
               const std::string& doc = "", const std::string& keywords = "");
  // A class nested in `outer`.
  ClassBuilder(ClassBuilder& outer, const char* name, const std::string& bases = "",
               const std::string& doc = "", const std::string& keywords = "");

  Module& module() const { return module_; }
  const std::string& qualname() const { return qualname_; }
  py::object ns() const { return ns_; }

  // Makes a method function object without storing it.
  py::object function(const char* name, const std::string& sig, Body body,
                      const std::string& doc = "",
                      std::initializer_list<Override> overrides = {});

  ClassBuilder& def(const char* name, const std::string& sig, Body body,
                    const std::string& doc = "", std::initializer_list<Override> overrides = {});
  ClassBuilder& abstract_method(const char* name, const std::string& sig, Body body,
                                const std::string& doc = "");
  ClassBuilder& classmethod(const char* name, const std::string& sig, Body body,
                            const std::string& doc = "",
                            std::initializer_list<Override> overrides = {});
  ClassBuilder& staticmethod(const char* name, const std::string& sig, Body body,
                             const std::string& doc = "",
                             std::initializer_list<Override> overrides = {});
  ClassBuilder& property(const char* name, const std::string& sig, Body getter,
                         const std::string& doc = "");
  ClassBuilder& abstract_property(const char* name, const std::string& sig, Body getter,
                                  const std::string& doc = "");
  // Registers a setter on the property `name` declared before.
  ClassBuilder& setter(const char* name, const std::string& sig, Body body,
                       const std::string& doc = "");
  // A class attribute from a value or from an expression evaluated now (class
  // namespace first, then the module).
  ClassBuilder& attr(const char* name, py::handle value);
  ClassBuilder& attr_expr(const char* name, const std::string& expr);
  // Any member object (e.g. a decorated function).
  ClassBuilder& set(const char* name, py::handle value);
  py::object get(const char* name) const;

  // Evaluates an expression as the class body would see it.
  py::object eval(const std::string& expr) const;

  // Creates the class, binds it (in the module, or in the outer namespace) and returns it.
  py::object finish();

 private:
  void prepare(const std::string& bases, const std::string& keywords);

  Module& module_;
  ClassBuilder* outer_ = nullptr;
  std::string name_;
  std::string qualname_;
  py::object meta_;
  py::object bases_;
  py::object kwds_;
  py::object ns_;
};

// Creates the module once; every later initialisation returns the same object.
PyObject* init_module(PyModuleDef* def, PyObject** cache, void (*load)(Module&));

}  // namespace lumora::rt

// Defines the module entry point PyInit_<leaf> for the dotted module name.
#define LUMORA_MODULE(leaf, dotted, loader)                                              \
  static PyModuleDef lumora_module_def_##leaf = {PyModuleDef_HEAD_INIT, dotted, nullptr, \
                                                 0,       nullptr, nullptr, nullptr,    \
                                                 nullptr, nullptr};                     \
  extern "C" PYBIND11_EXPORT PyObject* PyInit_##leaf() {                                 \
    static PyObject* cache = nullptr;                                                    \
    return ::lumora::rt::init_module(&lumora_module_def_##leaf, &cache, loader);          \
  }
