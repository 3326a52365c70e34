// Shared declarations of the parametrization module's class groups.
#pragma once

#include "runtime/rt.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumora::parametrization {

namespace py = pybind11;
using rt::Handle;

// ---------------------------------------------------------------------------------
// The module's own classes, looked up once the declarations have run.

struct Classes {
  PyObject* Lookup = nullptr;
  PyObject* FunctionLookup = nullptr;
  PyObject* RowLookup = nullptr;
  PyObject* BoolOperator = nullptr;
  PyObject* DynamicArrayConstraint = nullptr;
  PyObject* DynamicArray = nullptr;
  PyObject* Field = nullptr;
  PyObject* NumberField = nullptr;
  PyObject* OutputField = nullptr;
  PyObject* HiddenField = nullptr;
  PyObject* LineBreak = nullptr;
  PyObject* Text = nullptr;
  PyObject* Table = nullptr;
  PyObject* SelectField = nullptr;
  PyObject* OptionField = nullptr;
  PyObject* OptionListElement = nullptr;
  PyObject* ActionButtonBase = nullptr;
  PyObject* Group = nullptr;
  PyObject* Page = nullptr;
  PyObject* Step = nullptr;
  PyObject* Tab = nullptr;
  PyObject* Section = nullptr;
  PyObject* GeoPointField = nullptr;
  PyObject* GeoPolylineField = nullptr;
  PyObject* GeoPolygonField = nullptr;
  PyObject* EntityOptionFieldBase = nullptr;  // _EntityOptionField
  PyObject* FileField = nullptr;
};
const Classes& classes();
void cache_classes(rt::Module& m);

// is_instance(obj, cls), errors propagating.
bool is_instance(Handle obj, PyObject* cls);
bool is_instance(Handle obj, Handle cls);
// Exactly an int or a float (not a bool, not a subclass).
inline bool exact_number(PyObject* v) {
  return PyLong_CheckExact(v) || PyFloat_CheckExact(v);
}
// An int or a float, subclasses (bools) included.
inline bool plain_number(PyObject* v) {
  return PyLong_Check(v) || PyFloat_Check(v);
}
// An instance of numbers.Number.
bool is_number(Handle v);
// callable(v)
inline bool callable(Handle v) {
  return PyCallable_Check(v.ptr()) != 0;
}

// Answers about classes kept while a walk runs (memo.cpp): the kit's own member check of `own`,
// a class attribute as rt::type_lookup finds it, and a yes/no fact `ask` tells of a class.
// Outside walks, and where the interpreter cannot tell of class changes, each is asked anew.
class WalkMemo {
 public:
  WalkMemo();
  ~WalkMemo();
  WalkMemo(const WalkMemo&) = delete;
  WalkMemo& operator=(const WalkMemo&) = delete;
};
bool uses(const rt::Own& own, PyTypeObject* type);
bool uses(const rt::Own& own, Handle obj);
PyObject* class_member(PyTypeObject* type, rt::Name name);
bool class_fact(PyTypeObject* type, const void* question, bool (*ask)(PyTypeObject*));
// Whether class answers are being kept now.
bool answers_kept();

// self.<name>, the way the element operations read their element's settings. While the element's
// static element is built for reuse, the attributes read are noted, so that a later build can
// compare them again instead of building anew.
py::object self_attr(Handle self, rt::Name name);

// The key and the value of one entry that a map's `items()` gives; TypeError for anything but a
// (key, value) tuple.
std::pair<py::object, py::object> key_and_value(Handle pair);

// str(value), "None" for None, as text pieces of messages.
std::string text(Handle value);
// str(type(value)), "<class 'int'>", as text pieces of messages.
std::string type_text(Handle value);
// len() of a Python object.
Py_ssize_t length(Handle value);

// ---------------------------------------------------------------------------------
// Errors, warnings, callback failures

// The class _ParamNotFoundError, looked up when an error arrives:
// `rt::catching(param_not_found, ...)`.
py::object param_not_found();
// Raises _ParamNotFoundError(key).
[[noreturn]] void raise_param_not_found(Handle key);
// str(e._key) of a _ParamNotFoundError.
std::string missing_key(const py::error_already_set& e);
// Raises NotImplementedError without arguments, as an abstract member's bare `raise` does.
[[noreturn]] void not_implemented();

void user_warning(const std::string& message);

// Runs `f`; an exception of the Exception family (C++ errors converted as at the call boundary)
// is returned instead of propagating. Other exceptions (KeyboardInterrupt, ...) propagate.
template <class F>
std::optional<py::error_already_set> exception_of(F&& f) {
  try {
    f();
    return std::nullopt;
  } catch (...) {
    rt::set_python_error();  // a Python error as it is, a C++ one converted
    py::error_already_set e;
    if (!e.matches(PyExc_Exception)) throw e;
    return e;
  }
}

// The callback exception {"origin": origin, "message": str(e) for a UserException, else None},
// after logging `e` on the module logger with an empty message.
py::dict callback_exception(const char* origin, const py::error_already_set& e);

// Raises the TypeError of a callback whose signature text lacks "**kwargs".
void check_callback_signature(Handle callback, Handle ui_name);

// ---------------------------------------------------------------------------------
// Dotted keys

// container[component]; a null object when the container lacks the entry (KeyError).
py::object item_or_null_of(PyObject* container, PyObject* component);
// The value at a dotted key; _ParamNotFoundError when it is missing.
py::object get_key(Handle params, Handle key);
void set_key(Handle params, Handle key, Handle value);
py::object add_key(Handle dictionary, Handle keys, Handle value);

// ---------------------------------------------------------------------------------
// Attribute groups and containers

// A name that begins with "_": a container's own setting, never one of its elements.
bool private_name(Handle name);
// "{location}.{name}", a location of None written "None".
py::object child_location(Handle location, Handle name);
// _AttrGroup.__init__: a new empty member map.
void attr_group_init(Handle self);
// The ordered member map `_attrs` of an attribute group.
py::object group_members(Handle self);
// Calls f(attribute name, element) for each element of a container, in order, passing over the
// names that begin with "_".
template <class F>
void for_members(Handle self, F&& f) {
  py::object attrs = group_members(self);
  if (PyDict_Check(attrs.ptr())) {
    // The map's own order (an OrderedDict's), each value read from the map itself.
    for (const py::object& name : rt::iterate(attrs)) {
      if (private_name(name)) continue;
      PyObject* v = PyDict_GetItemWithError(attrs.ptr(), name.ptr());
      if (!v) {
        if (PyErr_Occurred()) rt::throw_current();
        continue;
      }
      py::object element = rt::borrow(v);
      f(name, element);
    }
    return;
  }
  for (py::handle pair : rt::call(attrs, "items"_n)) {
    const auto [name, element] = key_and_value(pair);
    if (private_name(name)) continue;
    f(name, element);
  }
}
// Whether a container asks the element for its value: a layout group or field, or an element
// whose class is exactly OutputField, DynamicArray or HiddenField.
bool value_carrying(Handle element);

// ---------------------------------------------------------------------------------
// Element building blocks shared by the field classes

// operand._evaluate(params), calling the kit's own evaluation directly where it applies.
py::object evaluate(Handle operand, Handle params);
// callback(params=..., entity_id=..., entity_name=...)
py::object call_callback(Handle callback, Handle params, Handle entity_id, Handle entity_name);

// Field's visibility and boundary evaluation (called on `cls`).
py::object get_valid_visible_evaluation(Handle operand, Handle params, Handle entity_id,
                                        Handle entity_name);
py::object get_visibility(Handle cls, Handle visible, Handle params, Handle dynamic_array_name,
                          Handle entity_id, Handle entity_name);
py::tuple handle_visible_constraint(Handle cls, Handle constraint, Handle params,
                                    Handle dynamic_array_name, Handle entity_id,
                                    Handle entity_name);
py::object get_valid_min_max_evaluation(Handle operand, Handle params, Handle entity_id,
                                        Handle entity_name);
py::object get_min_max(Handle cls, Handle constraint, Handle params, Handle dynamic_array_name,
                       Handle entity_id, Handle entity_name);

// The same members called as an element's own (honouring subclasses that replace them).
py::tuple call_handle_visible_constraint(Handle self, Handle constraint, Handle params,
                                         Handle dynamic_array_name, Handle entity_id,
                                         Handle entity_name);
py::object call_get_visibility(Handle self, Handle visible, Handle params,
                               Handle dynamic_array_name, Handle entity_id, Handle entity_name);
py::object call_get_min_max(Handle self, Handle constraint, Handle params,
                            Handle dynamic_array_name, Handle entity_id, Handle entity_name);
// The entries of a static element that the caller of `call_generate_entity_type` replaces at once
// (so that a copy of a kept element need not make them anew).
enum class Replaced { nothing, failures, options_and_failures };
py::object call_generate_entity_type(Handle self, Handle name,
                                     Replaced replaced = Replaced::nothing);
// Whether building the element's static element again right after its `_generate` has no effect
// but the new map (the kit's own reusable builder, and its own `_generate`).
bool quiet_static_element(Handle element);
// What evaluating elements gives their container: the evaluated elements in order, and the
// callback exception reports and constraint violations they add to the container's.
struct Evaluation {
  py::list content, failures, violations;
  // Only the evaluated elements are taken from results that an element's own `_generate` gives.
  bool content_only = false;

  // Takes in the result map of an element's `_generate`.
  void add(const py::object& result);
  // The result map of the evaluation of one element.
  py::dict single() const;
};

// element._generate(name, params, entity_id=..., entity_name=...[, dynamic_array_name=...]); a
// null `dynamic_array_name` is not passed at all.
py::object call_generate(Handle element, Handle name, Handle params, Handle entity_id,
                         Handle entity_name, Handle dynamic_array_name = Handle());
// The same, its result taken into `out`.
void generate_into(Evaluation& out, Handle element, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name = Handle());

// The element operations registered here are called directly, without Python's call, for elements
// whose class still uses them.
using GenerateFn = void (*)(Evaluation& out, Handle self, Handle name, Handle params,
                            Handle entity_id, Handle entity_name, Handle dynamic_array_name);
using EntityTypeFn = py::object (*)(Handle self, Handle name);
void register_generate(const char* qualname, GenerateFn fn, bool takes_array_name);
using ReuseFn = void (*)(Handle self);
// `reusable`: the static element depends only on the location and on the element's attributes that
// the builder reads through `self_attr`, so a copy of the last one built serves while the location
// is the same and each of these attributes is still the very object it read; `before_reuse` runs
// before such a copy is handed out.
void register_entity_type(const char* qualname, EntityTypeFn fn, bool reusable,
                          ReuseFn before_reuse);

template <class F>
void into_with_array(Evaluation& out, Handle s, Handle n, Handle p, Handle i, Handle e, Handle d) {
  F{}(out, s, n, p, i, e, d);
}
template <class F>
void into_without_array(Evaluation& out, Handle s, Handle n, Handle p, Handle i, Handle e, Handle) {
  F{}(out, s, n, p, i, e);
}
template <class F>
void result_with_array(Evaluation& out, Handle s, Handle n, Handle p, Handle i, Handle e,
                       Handle d) {
  out.add(F{}(s, n, p, i, e, d));
}
template <class F>
void result_without_array(Evaluation& out, Handle s, Handle n, Handle p, Handle i, Handle e,
                          Handle) {
  out.add(F{}(s, n, p, i, e));
}
template <class F>
py::object entity_type_of(Handle s, Handle n) {
  return F{}(s, n);
}

// Registers a `_generate` body: a lambda without captures, with or without `dynamic_array_name`,
// that either returns the result map or (taking an `Evaluation&` first) adds its evaluation to it.
template <class F>
void generate_body(rt::Module& m, const char* qualname, F f) {
  if constexpr (std::is_invocable_v<F, Evaluation&, Handle, Handle, Handle, Handle, Handle,
                                    Handle>) {
    m.body(qualname, [](Handle s, Handle n, Handle p, Handle i, Handle e, Handle d) -> py::object {
      Evaluation out;
      F{}(out, s, n, p, i, e, d);
      return out.single();
    });
    register_generate(qualname, &into_with_array<F>, true);
  } else if constexpr (std::is_invocable_v<F, Evaluation&, Handle, Handle, Handle, Handle,
                                           Handle>) {
    m.body(qualname, [](Handle s, Handle n, Handle p, Handle i, Handle e) -> py::object {
      Evaluation out;
      F{}(out, s, n, p, i, e);
      return out.single();
    });
    register_generate(qualname, &into_without_array<F>, false);
  } else {
    m.body(qualname, f);
    if constexpr (std::is_invocable_v<F, Handle, Handle, Handle, Handle, Handle, Handle>)
      register_generate(qualname, &result_with_array<F>, true);
    else
      register_generate(qualname, &result_without_array<F>, false);
  }
}
// Registers a `_generate_entity_type` body (a lambda without captures).
template <class F>
void entity_type_body(rt::Module& m, const char* qualname, F f, bool reusable = false,
                      ReuseFn before_reuse = nullptr) {
  m.body(qualname, f);
  register_entity_type(qualname, &entity_type_of<F>, reusable, before_reuse);
}
void call_specific_validation(Handle self, Handle value, Handle params);

// The "name" of a static element: the storage name when it is truthy, else the location.
py::object element_name(Handle self, Handle location);
// Builds the standard evaluated element of a field from its static element.
void standard_generate(Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                       Handle entity_name, Handle dynamic_array_name);
// Appends the callback exception reports of `failures` for the element labelled `label`.
void add_reports(py::list& reports, Handle label, Handle path, const py::list& failures);
// {"parametrization": element, "callback_exceptions": reports, "constraint_violations": violations}
py::dict evaluated(py::handle element, py::handle reports, py::handle violations);

// Field.__init__ with the settings given by name (the constructor every field shares).
struct FieldSettings {
  Handle ui_name = Py_None;
  Handle name = Py_None;
  Handle prefix = Py_None;
  Handle suffix = Py_None;
  Handle defaults = Py_None;
  Handle flex = Py_None;
  Handle visible = Py_True;
  Handle description = Py_None;
};
void field_init(Handle self, const FieldSettings& s);

// Number field checks of a submitted value against evaluated limits.
void number_check(Handle self, Handle value, Handle minimum, Handle maximum);
void call_validate_parameters(Handle self);

// The placeholder entity that callbacks receive while submitted parameters are checked: the
// id 1 and the name "entity".
py::object check_entity_id();
py::object check_entity_name();

// d[key] of the descriptions and results handled here (KeyError when absent).
py::object item_of(Handle d, rt::Name key);
// d[key] = value for the descriptions and results handled here.
inline void set_item(Handle d, rt::Name key, Handle value) {
  if (PyObject_SetItem(d.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
}
// d[key] = value for the descriptions built here.
inline void put(Handle d, rt::Name key, Handle value) {
  if (PyDict_SetItem(d.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
}

// ---------------------------------------------------------------------------------
// The static converters of the field classes, which the parameter (de)serialisation calls
// directly where a class still uses them.

using Reader = py::object (*)(Handle value, Handle api);
using Writer = py::object (*)(Handle value);
py::object date_read(Handle value, Handle api);
py::object entity_read(Handle value, Handle api);
py::object entities_read(Handle value, Handle api);
py::object file_read(Handle value, Handle api);
py::object files_read(Handle value, Handle api);
// iter(value); TypeError(message) from None when it has no iterator.
py::object iterator_or(Handle value, const std::string& message);
// The list that `one` reads from each element of `value`; `noun` names the objects in the errors
// ("Entity", "FileResource").
py::object many_read(Handle value, Handle api, Reader one, const char* noun);
// The submitted value of an entity or file field: its id (an int that is not a bool) or None;
// else the ValueError naming the field.
void check_id(const char* field, Handle value);
// The submitted value of a multiple entity or file field: a list of ids.
void check_ids(const char* field, Handle value);
py::object geo_point_read(Handle value, Handle api);
py::object geo_polyline_read(Handle value, Handle api);
py::object geo_polygon_read(Handle value, Handle api);
py::object geo_points_read(Handle value, Handle api);
py::object geo_polylines_read(Handle value, Handle api);
py::object geo_polygons_read(Handle value, Handle api);
py::object geo_point_write(Handle value);
py::object geo_polyline_write(Handle value);
py::object geo_polygon_write(Handle value);

// ---------------------------------------------------------------------------------
// Class groups

void attr_group_bodies(rt::Module& m);
void buttons_bodies(rt::Module& m);
void constraints_bodies(rt::Module& m);
void dynamic_array_bodies(rt::Module& m);
void field_bodies(rt::Module& m);
void number_fields_bodies(rt::Module& m);
void value_fields_bodies(rt::Module& m);
void choice_fields_bodies(rt::Module& m);
void entity_fields_bodies(rt::Module& m);
void file_fields_bodies(rt::Module& m);
void table_bodies(rt::Module& m);
void geo_fields_bodies(rt::Module& m);
void groups_bodies(rt::Module& m);
void interactions_bodies(rt::Module& m);
void keys_bodies(rt::Module& m);
void params_bodies(rt::Module& m);

}  // namespace lumora::parametrization
