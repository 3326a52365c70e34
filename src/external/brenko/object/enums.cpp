// Plain enumerations of the declarations, made without EnumType's Python steps.
//
// EnumType runs Python code for every name a class body binds and for every member; for
// the module's many small enumerations that is most of its load. For a plain enumeration
// the class is made here as EnumType makes it, step for step: type.__new__(EnumType, ...)
// on the namespace EnumType hands it (less the flag entries that it deletes again for a
// non-Flag class), then each member as _proto_member.__set_name__ makes it, then __new__.
#include "external/brenko/object/enums.hpp"

#include <opcode.h>

#include <bitset>
#include <string_view>
#include <vector>

namespace lumora::brenko {
namespace {

PyObject* checked(PyObject* result) {
  if (!result) rt::throw_current();
  return result;
}

py::object steal(PyObject* result) { return py::reinterpret_steal<py::object>(checked(result)); }

// What EnumType computes from the bases (Enum,) alone, found once by asking it.
struct EnumParts {
  PyObject* build_class;  // Python's own __build_class__
  PyObject* base;         // enum.Enum
  PyObject* meta;         // enum.EnumType
  PyObject* next_value;   // _generate_next_value_
  PyObject* new_member;   // _new_member_
  PyObject* use_args;     // _use_args_
  PyObject* member_type;  // _member_type_
  PyObject* value_repr;   // _value_repr_
  PyObject* enum_new;     // the __new__ every enumeration gets
};

const EnumParts* g_parts = nullptr;  // lives for the process: the classes hold its objects

// Whether the class body only loads names and constants and stores each name once.
bool plain_body(PyObject* func) {
  if (PyFunction_GET_CLOSURE(func)) return false;
  py::object code =
      steal(PyCode_GetCode(reinterpret_cast<PyCodeObject*>(PyFunction_GET_CODE(func))));
  const auto* op = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(code.ptr()));
  const Py_ssize_t size = PyBytes_GET_SIZE(code.ptr());
  std::bitset<256> stored;
  for (Py_ssize_t i = 0; i + 1 < size; i += 2) {
    switch (op[i]) {
      case CACHE:
      case NOP:
      case RESUME:
      case LOAD_NAME:
      case LOAD_CONST:
      case RETURN_VALUE:
        break;
      case STORE_NAME:
        if (stored[op[i + 1]]) return false;  // a reused name is EnumType's error to raise
        stored.set(op[i + 1]);
        break;
      default:
        return false;
    }
  }
  return true;
}

bool is_name(PyObject* key, const char* name) {
  return PyUnicode_CompareWithASCIIString(key, name) == 0;
}

// Whether EnumType would make `key = value` an ordinary member: not a dunder, sunder or
// private name, not an invalid or inherited name, and an int or str value (for which
// _value2member_map_ needs no hashing fallback).
bool plain_member(PyObject* key, PyObject* value) {
  if (!PyLong_CheckExact(value) && !PyUnicode_CheckExact(value)) return false;
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(key, &size);
  if (!text) rt::throw_current();
  const std::string_view name(text, static_cast<std::size_t>(size));
  if (name.empty() || name == "mro") return false;
  if (name.front() == '_' && (name.back() == '_' || name.find("__") != std::string_view::npos))
    return false;
  return _PyType_Lookup(reinterpret_cast<PyTypeObject*>(g_parts->base), key) == nullptr;
}

// Whether `value` was seen before; adds it to `seen`.
bool contains(PyObject* seen, PyObject* value) {
  const int found = PySet_Contains(seen, value);
  if (found < 0 || (!found && PySet_Add(seen, value) < 0)) rt::throw_current();
  return found == 1;
}

void set_item(PyObject* dict, PyObject* key, PyObject* value) {
  if (PyDict_SetItem(dict, key, value) < 0) rt::throw_current();
}

void set_type_attr(PyObject* cls, PyObject* name, PyObject* value) {
  if (PyType_Type.tp_setattro(cls, name, value) < 0) rt::throw_current();
}

// The class of `class <name>(Enum): <body>`, or a null object when the body is not plain.
py::object lean_enum(PyObject* func, PyObject* name) {
  const EnumParts& p = *g_parts;
  if (!plain_body(func)) return {};
  py::object body = steal(PyDict_New());
  py::object result = steal(PyEval_EvalCodeEx(PyFunction_GET_CODE(func),
                                              PyFunction_GET_GLOBALS(func), body.ptr(), nullptr,
                                              0, nullptr, 0, nullptr, 0, nullptr, nullptr));
  if (!result.is_none()) return {};
  // The namespace as EnumType passes it to type.__new__, the members still to come.
  py::object ns = steal(PyDict_New());
  set_item(ns.ptr(), "_generate_next_value_"_n.ptr(), p.next_value);
  std::vector<std::pair<PyObject*, PyObject*>> members;
  py::object values = steal(PySet_New(nullptr));  // a repeated value (an alias) is not plain
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(body.ptr(), &pos, &key, &value)) {
    if (is_name(key, "__module__") || is_name(key, "__qualname__") || is_name(key, "__doc__"))
      set_item(ns.ptr(), key, value);
    else if (plain_member(key, value) && !contains(values.ptr(), value))
      members.emplace_back(key, value);
    else
      return {};
  }
  py::object names = steal(PyList_New(0));
  py::object member_map = steal(PyDict_New());
  py::object value_map = steal(PyDict_New());
  set_item(ns.ptr(), "_new_member_"_n.ptr(), p.new_member);
  set_item(ns.ptr(), "_use_args_"_n.ptr(), p.use_args);
  set_item(ns.ptr(), "_member_names_"_n.ptr(), names.ptr());
  set_item(ns.ptr(), "_member_map_"_n.ptr(), member_map.ptr());
  set_item(ns.ptr(), "_value2member_map_"_n.ptr(), value_map.ptr());
  set_item(ns.ptr(), "_unhashable_values_"_n.ptr(), steal(PyList_New(0)).ptr());
  set_item(ns.ptr(), "_member_type_"_n.ptr(), p.member_type);
  set_item(ns.ptr(), "_value_repr_"_n.ptr(), p.value_repr);
  py::object args = steal(PyTuple_Pack(3, name, steal(PyTuple_Pack(1, p.base)).ptr(), ns.ptr()));
  py::object cls = steal(PyType_Type.tp_new(reinterpret_cast<PyTypeObject*>(p.meta),
                                            args.ptr(), nullptr));
  for (const auto& [member_name, member_value] : members) {
    py::object member = steal(PyObject_CallOneArg(p.new_member, cls.ptr()));
    rt::setattr(member, "_value_"_n, member_value);
    rt::setattr(member, "_name_"_n, member_name);
    rt::setattr(member, "__objclass__"_n, cls);
    steal(PyObject_CallMethodOneArg(member.ptr(), "__init__"_n.ptr(), member_value));
    rt::setattr(member, "_sort_order_"_n, steal(PyLong_FromSsize_t(PyList_GET_SIZE(names.ptr()))));
    if (PyList_Append(names.ptr(), member_name) < 0) rt::throw_current();
    set_type_attr(cls.ptr(), member_name, member.ptr());
    set_item(member_map.ptr(), member_name, member.ptr());
    set_item(value_map.ptr(), member_value, member.ptr());
  }
  set_type_attr(cls.ptr(), "__new__"_n.ptr(), p.enum_new);
  return cls;
}

// __build_class__(func, name, *bases, **kwds) with the lean path for plain enumerations.
PyObject* build_class(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if (nargs == 3 && !kwnames && args[2] == g_parts->base && PyFunction_Check(args[0]) &&
      PyUnicode_CheckExact(args[1])) {
    try {
      py::object cls = lean_enum(args[0], args[1]);
      if (cls) return cls.release().ptr();
    } catch (...) {
      rt::set_python_error();
      return nullptr;
    }
  }
  return PyObject_Vectorcall(g_parts->build_class, args, static_cast<size_t>(nargs), kwnames);
}

PyMethodDef build_class_def = {
    "__build_class__",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(build_class)),
    METH_FASTCALL | METH_KEYWORDS, nullptr};

// The parts, or nullptr when enum's answers for (Enum,) are not the plain ones assumed here.
const EnumParts* find_parts(PyObject* build_class) {
  py::module_ enum_module = py::module_::import("enum");
  py::object base = enum_module.attr("Enum");
  py::object meta = enum_module.attr("EnumType");
  py::tuple bases = py::make_tuple(base);
  py::tuple mixins = meta.attr("_get_mixins_")("", bases);
  py::object member_type = mixins[0];
  py::object first_enum = mixins[1];
  py::tuple found = meta.attr("_find_new_")(py::dict(), member_type, first_enum);
  py::object value_repr = meta.attr("_find_data_repr_")("", bases);
  py::object next_value = py::getattr(first_enum, "_generate_next_value_", py::none());
  if (member_type.ptr() != reinterpret_cast<PyObject*>(&PyBaseObject_Type) ||
      first_enum.ptr() != base.ptr() || found[1].ptr() != Py_False ||
      found[2].ptr() != Py_False ||
      _PyType_Lookup(reinterpret_cast<PyTypeObject*>(base.ptr()), "_value_"_n.ptr()))
    return nullptr;
  auto keep = [](py::handle h) { return h.inc_ref().ptr(); };
  return new EnumParts{keep(build_class), keep(base),       keep(meta),
                       keep(next_value),  keep(found[0]),   keep(found[2]),
                       keep(member_type), keep(value_repr), keep(base.attr("__new__"))};
}

}  // namespace

void lean_enum_classes(rt::Module& m) {
  // The steps mirrored here are those of Python 3.11's EnumType (later versions add others).
  constexpr bool kPython311 = PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000;
  if (!kPython311) return;
  PyObject* globals = rt::this_module().attr("__dict__").ptr();
  PyObject* builtins = PyDict_GetItemWithError(globals, "__builtins__"_n.ptr());
  if (!builtins || !PyDict_Check(builtins)) {
    if (PyErr_Occurred()) rt::throw_current();
    return;
  }
  PyObject* build = PyDict_GetItemWithError(builtins, "__build_class__"_n.ptr());
  if (!build) {
    if (PyErr_Occurred()) rt::throw_current();
    return;
  }
  if (!g_parts) g_parts = find_parts(build);
  if (!g_parts) return;
  // The declarations run with builtins of their own whose __build_class__ is the one above.
  py::object own = steal(PyDict_Copy(builtins));
  py::object lean = steal(PyCFunction_NewEx(&build_class_def, nullptr, nullptr));
  set_item(own.ptr(), "__build_class__"_n.ptr(), lean.ptr());
  set_item(globals, "__builtins__"_n.ptr(), own.ptr());
  py::object saved = py::reinterpret_borrow<py::object>(builtins);
  m.after([saved] {
    PyObject* d = rt::this_module().attr("__dict__").ptr();
    set_item(d, "__builtins__"_n.ptr(), saved.ptr());
  });
}

}  // namespace lumora::brenko
