// Modules, classes and small helpers of the binding runtime.
#include "runtime/rt.hpp"

#include <pybind11/eval.h>

#include <set>

namespace lumora::rt {

void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

void raise(py::handle type, const std::string& message) { raise(type.ptr(), message); }

void throw_current() { throw py::error_already_set(); }

void warn(py::handle category, const std::string& message, int stacklevel) {
  if (PyErr_WarnEx(category.ptr(), message.c_str(), stacklevel) < 0) throw_current();
}

py::object logger(const std::string& name) {
  return py::module_::import("logging").attr("getLogger")(name);
}

Name::Name(const char* text) : ptr_(PyUnicode_InternFromString(text)) {
  if (!ptr_) throw py::error_already_set();
}

py::object getattr(py::handle obj, const Name& name) {
  PyObject* v = PyObject_GetAttr(obj.ptr(), name.ptr());
  if (!v) throw_current();
  return py::reinterpret_steal<py::object>(v);
}

void setattr(py::handle obj, const Name& name, py::handle value) {
  if (PyObject_SetAttr(obj.ptr(), name.ptr(), value.ptr()) < 0) throw_current();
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

std::string repr(py::handle value) { return py::cast<std::string>(py::repr(value)); }
std::string str(py::handle value) { return py::cast<std::string>(py::str(value)); }
std::string type_name(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

// ---------------------------------------------------------------------------------
// Module

Module::Module(py::module_ module, Policy policy)
    : module_(module),
      dict_(py::reinterpret_borrow<py::dict>(module.attr("__dict__"))),
      name_(py::cast<std::string>(module.attr("__name__"))),
      policy_(policy) {}

std::string Module::absolute(const char* module) const {
  std::string m(module);
  if (m.empty() || m[0] != '.') return m;
  size_t dots = 0;
  while (dots < m.size() && m[dots] == '.') ++dots;
  std::string base = name_;
  for (size_t i = 0; i < dots; ++i) {
    const auto cut = base.rfind('.');
    base = cut == std::string::npos ? std::string() : base.substr(0, cut);
  }
  const std::string rest = m.substr(dots);
  if (base.empty()) return rest;
  return rest.empty() ? base : base + "." + rest;
}

void Module::import(const char* module, const char* as) {
  const std::string full = absolute(module);
  if (as) {
    set(as, py::module_::import(full.c_str()));
    return;
  }
  PyObject* top = PyImport_ImportModuleLevel(full.c_str(), dict_.ptr(), nullptr, nullptr, 0);
  if (!top) throw_current();
  py::object t = py::reinterpret_steal<py::object>(top);
  const auto dot = full.find('.');
  set(dot == std::string::npos ? full.c_str() : full.substr(0, dot).c_str(), t);
}

static py::object import_name(const std::string& module, py::handle mod, const char* name) {
  if (py::hasattr(mod, name)) return mod.attr(name);
  try {
    return py::module_::import((module + "." + name).c_str());
  } catch (py::error_already_set&) {
    PyErr_Format(PyExc_ImportError, "cannot import name '%s' from '%s'", name, module.c_str());
    throw py::error_already_set();
  }
}

void Module::from_import(const char* module, std::initializer_list<const char*> names) {
  const std::string full = absolute(module);
  py::module_ mod = py::module_::import(full.c_str());
  for (const char* n : names) set(n, import_name(full, mod, n));
}

void Module::from_import_as(const char* module, const char* name, const char* alias) {
  const std::string full = absolute(module);
  py::module_ mod = py::module_::import(full.c_str());
  set(alias, import_name(full, mod, name));
}

void Module::set(const char* name, py::handle value) {
  if (PyDict_SetItemString(dict_.ptr(), name, value.ptr()) < 0) throw_current();
}

py::object Module::eval(const std::string& expr) const {
  return py::eval(expr, dict_, py::dict());
}

void Module::exec(const std::string& code) const { py::exec(code, dict_); }

py::object Module::function(const char* name, const std::string& sig, Body body,
                            const std::string& doc, std::initializer_list<Override> overrides) {
  return make_function(name_, name, sig, std::move(body), doc, dict_, py::handle(), policy_,
                       overrides);
}

py::object Module::def(const char* name, const std::string& sig, Body body,
                       const std::string& doc, std::initializer_list<Override> overrides) {
  py::object f = function(name, sig, std::move(body), doc, overrides);
  set(name, f);
  return f;
}

// ---------------------------------------------------------------------------------
// ClassBuilder

ClassBuilder::ClassBuilder(Module& module, const char* name, const std::string& bases,
                           const std::string& doc, const std::string& keywords)
    : module_(module), name_(name), qualname_(name) {
  prepare(bases, keywords);
  if (!doc.empty()) ns_["__doc__"] = py::str(doc);
}

ClassBuilder::ClassBuilder(ClassBuilder& outer, const char* name, const std::string& bases,
                           const std::string& doc, const std::string& keywords)
    : module_(outer.module_), outer_(&outer), name_(name), qualname_(outer.qualname_ + "." + name) {
  prepare(bases, keywords);
  if (!doc.empty()) ns_["__doc__"] = py::str(doc);
}

py::object ClassBuilder::eval(const std::string& expr) const {
  // Class-body lookup: names bound so far in this body, then the module, then builtins.
  py::object chain = py::module_::import("collections").attr("ChainMap")(ns_);
  return py::reinterpret_steal<py::object>(
      [&] {
        PyObject* code = Py_CompileString(expr.c_str(), "<lumora>", Py_eval_input);
        if (!code) throw_current();
        PyObject* r = PyEval_EvalCode(code, module_.dict().ptr(), chain.ptr());
        Py_DECREF(code);
        if (!r) throw_current();
        return r;
      }());
}

void ClassBuilder::prepare(const std::string& bases, const std::string& keywords) {
  auto evaluate = [&](const std::string& expr) {
    return outer_ ? outer_->eval(expr) : module_.eval(expr);
  };
  bases_ = bases.empty() ? py::tuple() : evaluate("(" + bases + ",)");
  kwds_ = keywords.empty() ? py::dict() : evaluate("dict(" + keywords + ")");
  py::tuple prepared = py::module_::import("types").attr("prepare_class")(name_, bases_, kwds_);
  meta_ = prepared[0];
  ns_ = prepared[1];
  kwds_ = prepared[2];
  ns_["__module__"] = py::str(module_.name());
  ns_["__qualname__"] = py::str(qualname_);
}

py::object ClassBuilder::function(const char* name, const std::string& sig, Body body,
                                  const std::string& doc,
                                  std::initializer_list<Override> overrides) {
  return make_function(module_.name(), qualname_ + "." + name, sig, std::move(body), doc,
                       module_.dict(), ns_, module_.policy(), overrides);
}

ClassBuilder& ClassBuilder::set(const char* name, py::handle value) {
  ns_[py::str(name)] = value;
  return *this;
}

py::object ClassBuilder::get(const char* name) const { return ns_[py::str(name)]; }

ClassBuilder& ClassBuilder::def(const char* name, const std::string& sig, Body body,
                                const std::string& doc,
                                std::initializer_list<Override> overrides) {
  py::object f = function(name, sig, std::move(body), doc, overrides);
  const std::string n(name);
  // Python makes these implicitly static/class methods when defined in a class body.
  if (n == "__new__") f = py::module_::import("builtins").attr("staticmethod")(f);
  if (n == "__init_subclass__" || n == "__class_getitem__")
    f = py::module_::import("builtins").attr("classmethod")(f);
  return set(name, f);
}

ClassBuilder& ClassBuilder::abstract_method(const char* name, const std::string& sig, Body body,
                                            const std::string& doc) {
  py::object f = function(name, sig, std::move(body), doc);
  return set(name, py::module_::import("abc").attr("abstractmethod")(f));
}

ClassBuilder& ClassBuilder::classmethod(const char* name, const std::string& sig, Body body,
                                        const std::string& doc,
                                        std::initializer_list<Override> overrides) {
  py::object f = function(name, sig, std::move(body), doc, overrides);
  return set(name, py::module_::import("builtins").attr("classmethod")(f));
}

ClassBuilder& ClassBuilder::staticmethod(const char* name, const std::string& sig, Body body,
                                         const std::string& doc,
                                         std::initializer_list<Override> overrides) {
  py::object f = function(name, sig, std::move(body), doc, overrides);
  return set(name, py::module_::import("builtins").attr("staticmethod")(f));
}

ClassBuilder& ClassBuilder::property(const char* name, const std::string& sig, Body getter,
                                     const std::string& doc) {
  py::object f = function(name, sig, std::move(getter), doc);
  return set(name, py::module_::import("builtins").attr("property")(f));
}

ClassBuilder& ClassBuilder::abstract_property(const char* name, const std::string& sig,
                                              Body getter, const std::string& doc) {
  py::object f = function(name, sig, std::move(getter), doc);
  f = py::module_::import("abc").attr("abstractmethod")(f);
  return set(name, py::module_::import("builtins").attr("property")(f));
}

ClassBuilder& ClassBuilder::setter(const char* name, const std::string& sig, Body body,
                                   const std::string& doc) {
  py::object existing = get(name);
  py::object f = function(name, sig, std::move(body), doc);
  return set(name, existing.attr("setter")(f));
}

ClassBuilder& ClassBuilder::attr(const char* name, py::handle value) { return set(name, value); }

ClassBuilder& ClassBuilder::attr_expr(const char* name, const std::string& expr) {
  return set(name, eval(expr));
}

py::object ClassBuilder::finish() {
  py::object cls = meta_(py::str(name_), bases_, ns_, **py::reinterpret_borrow<py::dict>(kwds_));
  if (outer_)
    outer_->set(name_.c_str(), cls);
  else
    module_.set(name_.c_str(), cls);
  return cls;
}

// ---------------------------------------------------------------------------------
// Module initialisation

PyObject* init_module(PyModuleDef* def, PyObject** cache, void (*load)(Module&)) {
  if (*cache) {
    Py_INCREF(*cache);
    return *cache;
  }
  static std::set<PyModuleDef*> loading;
  if (loading.count(def)) {
    PyErr_Format(PyExc_ImportError, "module '%s' is imported while it loads", def->m_name);
    return nullptr;
  }
  PyObject* m = PyModule_Create(def);
  if (!m) return nullptr;
  loading.insert(def);
  try {
    py::module_ mod = py::reinterpret_borrow<py::module_>(m);
    PyObject* builtins = PyEval_GetBuiltins();
    if (PyDict_SetItemString(PyModule_GetDict(m), "__builtins__", builtins) < 0) throw_current();
    Module module(mod, Policy{});
    load(module);
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (py::builtin_exception& e) {
    e.set_error();
  } catch (std::exception& e) {
    PyErr_SetString(PyExc_ImportError, e.what());
  }
  loading.erase(def);
  if (PyErr_Occurred()) {
    Py_DECREF(m);
    return nullptr;
  }
  *cache = m;
  Py_INCREF(m);  // the cache keeps the module alive for the process
  return m;
}

}  // namespace lumora::rt
