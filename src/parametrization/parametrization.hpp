// Shared declarations of the parametrization module's class groups.
#pragma once

#include "runtime/rt.hpp"

#include <optional>
#include <string>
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

// str(value), "None" for None, as text pieces of messages.
std::string text(Handle value);
// len() of a Python object.
Py_ssize_t length(Handle value);

// ---------------------------------------------------------------------------------
// Errors, warnings, callback failures

bool is_param_not_found(const py::error_already_set& e);
// Raises _ParamNotFoundError(key).
[[noreturn]] void raise_param_not_found(Handle key);
// str(e._key) of a _ParamNotFoundError.
std::string missing_key(const py::error_already_set& e);
// Raises `type(message)` from None (no chained cause or context shown).
[[noreturn]] void raise_from_none(PyObject* type, const std::string& message);

void user_warning(const std::string& message);

// Runs `f`; an exception of the Exception family (C++ errors converted as at the call boundary)
// is returned instead of propagating. Other exceptions (KeyboardInterrupt, ...) propagate.
template <class F>
std::optional<py::error_already_set> exception_of(F&& f) {
  try {
    f();
    return std::nullopt;
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    return e;
  } catch (...) {
    rt::set_python_error();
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
py::object call_generate_entity_type(Handle self, Handle name);
void call_specific_validation(Handle self, Handle value, Handle params);

// The "name" of a static element: the storage name when it is truthy, else the location.
py::object element_name(Handle self, Handle location);
// Builds the standard evaluated element of a field from its static element.
py::dict standard_generate(Handle self, Handle name, Handle params, Handle entity_id,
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

// The fixed entity arguments that callbacks receive while parameters are checked.
py::object check_entity_id();
py::object check_entity_name();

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

void declare_attr_group(rt::Module& m);
void declare_buttons(rt::Module& m);
void declare_constraints(rt::Module& m);
void declare_dynamic_array(rt::Module& m);
void declare_field(rt::Module& m);
void declare_number_fields(rt::Module& m);
void declare_value_fields(rt::Module& m);
void declare_choice_fields(rt::Module& m);
void declare_entity_fields(rt::Module& m);
void declare_file_fields(rt::Module& m);
void declare_table(rt::Module& m);
void declare_geo_fields(rt::Module& m);
void declare_parametrization(rt::Module& m);
void declare_keys(rt::Module& m);
void declare_params(rt::Module& m);

}  // namespace lumora::parametrization
