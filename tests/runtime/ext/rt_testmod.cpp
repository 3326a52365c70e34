// A test-only module that exercises every feature of the binding runtime.
#include "runtime/fields.hpp"
#include "runtime/rt.hpp"

#include <cmath>

namespace lumora {
namespace {

namespace py = pybind11;
using rt::Handle;

// Returns the bound arguments as a tuple so tests can see what the body received.
py::object echo(rt::Args& a) {
  PyObject* t = PyTuple_New(a.size());
  if (!t) rt::throw_current();
  for (int i = 0; i < a.size(); ++i) {
    Py_INCREF(a.ptr(i));
    PyTuple_SET_ITEM(t, i, a.ptr(i));
  }
  return py::reinterpret_steal<py::object>(t);
}

PyTypeObject* as_type(Handle cls) {
  if (!PyType_Check(cls.ptr())) rt::raise(PyExc_TypeError, "a class is expected");
  return reinterpret_cast<PyTypeObject*>(cls.ptr());
}

// [answer(item) for item in items] in one call: the items' iteration (a generator) runs Python
// code between the answers, which may change, replace, make or free classes.
template <class F>
py::object each(Handle items, F answer) {
  py::list out;
  const py::object iter = rt::steal(PyObject_GetIter(items.ptr()));
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object item = rt::steal(raw);
    out.append(answer(item));
  }
  if (PyErr_Occurred()) rt::throw_current();
  return out;
}

// What the runtime keeps about classes: a class attribute found without descriptors, whether a
// member is the module's own, and instance fields read through the field reader.
void declare_type_answers(rt::Module& m) {
  m.body("class_members", [](Handle classes, Handle name_arg) {
    const rt::Name name(py::cast<std::string>(name_arg).c_str());
    return each(classes, [&](Handle cls) -> py::object {
      PyObject* found = rt::type_lookup(as_type(cls), name);
      return found ? rt::borrow(found) : py::none();
    });
  });
  m.body("own_scaled", [](Handle classes) {
    static const rt::Own own("scaled"_n, "Point.scaled");
    return each(classes, [](Handle cls) { return py::bool_(own.used_by_type(as_type(cls))); });
  });
  m.body("fields", [](Handle objects) {
    static rt::InstanceFields reads({"_x"_n, "_y"_n});
    return each(objects, [](Handle obj) -> py::object {
      try {
        py::object x = reads.get(obj, 0);
        return py::make_tuple(x, reads.get(obj, 1));
      } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_AttributeError)) throw;
        return py::str("missing");
      }
    });
  });
  m.body("keeps_answers_for", [](Handle cls) { return rt::stamp_for_keeping(as_type(cls)) != 0; });
}

void declare_functions(rt::Module& m) {
  for (const char* name :
       {"positional", "posonly", "kwonly", "varargs", "nothing", "one", "annotated", "floats",
        "texts", "unchecked", "shared_default", "Point.scaled"})
    m.body(name, echo,
           {{"x", name == std::string("unchecked") ? rt::Check::None : rt::Check::Auto}});
  m.body("fail", [](Handle kind_arg) -> py::object {
    const std::string kind = py::cast<std::string>(kind_arg);
    if (kind == "value") throw std::invalid_argument("bad value");
    if (kind == "domain") throw std::domain_error("bad domain");
    if (kind == "index") throw std::out_of_range("bad index");
    if (kind == "key") rt::raise(PyExc_KeyError, "bad key");
    if (kind == "warn") {
      rt::warn(PyExc_DeprecationWarning, "old stuff");
      return py::str("warned");
    }
    throw std::runtime_error("other");
  });
  m.body("lookup",
         [](Handle name) { return rt::global(rt::Name(py::cast<std::string>(name).c_str())); });
  m.body("scaled_value", [](double x, double factor) { return x * factor; });
  m.body("call_back", [](Handle fn, Handle args, Handle kwargs) -> py::object {
    // fn(*args, first=..., **kwargs) through rt::call, one keyword at a time.
    // Raw borrowed pointers are passed as they are.
    py::int_ one(1);
    py::object result = rt::call(fn, args.ptr(), rt::kw("first"_n, one.ptr()));
    py::dict kw = py::reinterpret_borrow<py::dict>(kwargs);
    py::list out;
    out.append(result);
    if (kw.contains("method"))
      out.append(rt::call(py::reinterpret_borrow<py::tuple>(args)[0],
                          rt::Name(py::cast<std::string>(kw["method"]).c_str())));
    return out;
  });
  m.body("close_after", [](Handle obj, bool fail) {
    rt::Closing closing(py::reinterpret_borrow<py::object>(obj));
    if (fail) rt::raise(PyExc_ValueError, "failed while open");
  });
  m.body("check_declarations", [](Handle source, Handle bodies) {
    // Loads `source` into a fresh module with bodies of the given arities; returns the
    // module's namespace or raises the load error.
    py::module_ mod = py::reinterpret_borrow<py::module_>(
        py::module_::import("types").attr("ModuleType")("_rt_check"));
    mod.attr("__builtins__") = py::module_::import("builtins");
    rt::Module m(mod);
    for (auto item : py::reinterpret_borrow<py::dict>(bodies)) {
      const std::string q = py::cast<std::string>(item.first);
      const int arity = py::cast<int>(item.second);
      m.add_body(
          q.c_str(),
          rt::Body{[](const rt::Function&, PyObject* const*) { return py::object(py::none()); },
                   arity},
          {});
    }
    m.run_declarations(py::reinterpret_borrow<py::object>(source), "<check>");
    return py::object(mod.attr("__dict__"));
  });
  // `error` raised from (or from None in) the ValueError that fn() raises; its result otherwise.
  m.body("raise_from", [](Handle error, Handle fn) {
    return rt::catching(
        PyExc_ValueError, [&] { return rt::call(fn); },
        [&](py::error_already_set& e) -> py::object { rt::raise_from(error, e); });
  });
  m.body("raise_from_none", [](Handle error, Handle fn) {
    return rt::catching(
        PyExc_ValueError, [&] { return rt::call(fn); },
        [&](py::error_already_set& e) -> py::object { rt::raise_from_none(error, e); });
  });
  m.body("raise_object", [](Handle error) { rt::raise(error); });
  // fn() with the errors of `kind` caught: ("caught", error) for a caught one.
  m.body("catch", [](Handle kind_arg, Handle fn) -> py::object {
    const std::string kind = py::cast<std::string>(kind_arg);
    auto body = [&] { return rt::call(fn); };
    auto caught = [](py::error_already_set& e) -> py::object {
      return py::make_tuple("caught", e.value());
    };
    if (kind == "key") return rt::catching(PyExc_KeyError, body, caught);
    if (kind == "key or type") return rt::catching({PyExc_KeyError, PyExc_TypeError}, body, caught);
    if (kind == "global")
      return rt::catching([] { return rt::global("CaughtError"_n); }, body, caught);
    if (kind == "raise again")
      return rt::catching(PyExc_KeyError, body, []() -> py::object { throw; });
    return rt::catching(PyExc_KeyError, body, [] { return py::object(py::str("without")); });
  });
  // The items of `iterable` in a list, each moved out of the loop.
  m.body("iterated", [](Handle iterable) {
    py::list out;
    for (py::object& item : rt::iterate(iterable)) {
      const py::object taken = std::move(item);
      out.append(taken);
    }
    return out;
  });
  declare_type_answers(m);
  m.not_implemented({"later", "Shape.area", "Shape.name"});
  m.value("loaded", [] { return py::object(py::str("made in C++")); });
}

void declare_classes(rt::Module& m) {
  m.body("Point.__init__", [](Handle self, Handle x, Handle y) {
    rt::setattr(self, "_x"_n, x);
    rt::setattr(self, "_y"_n, y);
  });
  m.body("Point.x", [](Handle self) { return rt::getattr(self, "_x"_n); });
  m.body("Point.x.setter", [](Handle self, Handle value) { rt::setattr(self, "_x"_n, value); });
  m.body("Point.__eq__", [](Handle self, Handle other) -> py::object {
    if (!py::isinstance(other, py::type::of(self)))
      return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    return py::bool_(rt::getattr(self, "_x"_n).equal(rt::getattr(other, "_x"_n)) &&
                     rt::getattr(self, "_y"_n).equal(rt::getattr(other, "_y"_n)));
  });
  m.body("Point.origin", [](Handle cls) { return rt::call(cls, 0, 0); });
  m.body("Point.distance", [](Handle a, Handle b) {
    const double dx = rt::as_double(rt::getattr(a, "_x"_n)) - rt::as_double(rt::getattr(b, "_x"_n));
    const double dy = rt::as_double(rt::getattr(a, "_y"_n)) - rt::as_double(rt::getattr(b, "_y"_n));
    return std::sqrt(dx * dx + dy * dy);
  });
  m.body("Point.uses_own_scaled", [](Handle self) {
    static const rt::Own own("scaled"_n, "Point.scaled");
    return own.used_by(self);
  });
  m.body("Shape.describe", [](Handle self) {
    return py::str(rt::str(rt::getattr(self, "name"_n)) + ": " + rt::str(rt::call(self, "area"_n)));
  });
  m.body("Square.__init__", [](Handle self, Handle side) { rt::setattr(self, "_x"_n, side); });
  m.body("Square.area", [](Handle self) {
    const double s = rt::as_double(rt::getattr(self, "_x"_n));
    return s * s;
  });
  m.body("Square.name", [](Handle) { return py::str("square"); });
  m.body("Documented.method", [](Handle) {});
}

void load(rt::Module& m) {
  m.set_policy(
      rt::Policy{.float_args = true, .str_args = true, .dict_args = true, .list_args = true});
  declare_functions(m);
  declare_classes(m);
}

}  // namespace
}  // namespace lumora

LUMORA_MODULE(_rt_testmod, "_rt_testmod", lumora::load)
