// Spreadsheet cells: named and direct input and output cells and input cell ranges.
#include "external/spreadsheet/spreadsheet.hpp"

namespace lumora::spreadsheet {

namespace {

using rt::Handle;

bool supported_kind(py::handle value) {
  PyObject* v = value.ptr();
  return PyUnicode_CheckExact(v) || PyLong_CheckExact(v) || PyBool_Check(v) ||
         PyFloat_CheckExact(v);
}

void warn_unsupported(py::handle value) {
  py::object kind = rt::getattr(py::type::handle_of(value), "__name__"_n);
  rt::call(
      rt::global("logger"_n), "warning"_n,
      "[EXCEL] WARNING: Type " + rt::str(kind) + " probably not supported for excel insertion.");
}

py::object stringify(py::handle value) {
  if (!supported_kind(value)) warn_unsupported(value);
  return py::str(value);
}

// The module's own function, looked up at call time.
py::object stringify_value(py::handle value) {
  return rt::call(rt::global("stringify_value"_n), value);
}

// `Base.__init__(self, args...)` of a base class of the module.
template <class... A>
void base_init(rt::Name base, Handle self, A&&... args) {
  rt::call(rt::getattr(rt::global(base), "__init__"_n), self, std::forward<A>(args)...);
}

[[noreturn]] void abstract_serialize(Handle) {
  PyErr_SetNone(PyExc_NotImplementedError);
  rt::throw_current();
}

py::object result_of(Handle self, const char* not_available) {
  py::object result = rt::getattr(self, "_result_value"_n);
  if (result.is_none()) rt::raise(PyExc_RuntimeError, not_available);
  return result;
}

void set_result_once(Handle self, Handle value) {
  if (!rt::getattr(self, "_result_value"_n).is_none())
    rt::raise(PyExc_AttributeError, "Result value should only be set once");
  rt::setattr(self, "_result_value"_n, value);
}

py::dict direct_address(Handle self) {
  py::dict out;
  out["sheet_name"] = rt::getattr(self, "sheet_name"_n);
  out["row"] = rt::getattr(self, "row"_n);
  out["column"] = rt::getattr(self, "column"_n);
  return out;
}

std::string r(Handle self, rt::Name attr) {
  return rt::repr(rt::getattr(self, attr));
}

void named_cell_bodies(rt::Module& m) {
  m.body("_NamedCellBaseClass.__init__",
         [](Handle self, Handle name) { rt::setattr(self, "name"_n, name); });
  m.body("_NamedCellBaseClass.serialize", abstract_serialize);

  m.body("NamedInputCell.__init__", [](Handle self, Handle name, Handle value) {
    base_init("_NamedCellBaseClass"_n, self, name);
    rt::setattr(self, "value"_n, value);
    rt::setattr(self, "_stringified_value"_n, stringify_value(value));
  });
  m.body("NamedInputCell.serialize", [](Handle self, bool convert_value_to_str) {
    py::dict out;
    out["name"] = rt::getattr(self, "name"_n);
    py::object value = rt::getattr(self, "value"_n);
    // The text sent follows the current value; the text kept from construction stays, and
    // only the construction reports a value of an unsupported kind.
    if (convert_value_to_str) value = py::str(value);
    out["value"] = value;
    return out;
  });
  m.body("NamedInputCell.serialize_for_fill_spreadsheet", [](Handle self) {
    py::dict entry;
    entry["value"] = rt::getattr(self, "value"_n);
    py::dict out;
    out[rt::getattr(self, "name"_n)] = entry;
    return out;
  });
  m.body("NamedInputCell.__repr__", [](Handle self) {
    return "NamedInputCell(name=" + r(self, "name"_n) + ", value=" + r(self, "value"_n) + ")";
  });

  m.body("NamedOutputCell.__init__", [](Handle self, Handle name) {
    base_init("_NamedCellBaseClass"_n, self, name);
    rt::setattr(self, "_result_value"_n, py::none());
  });
  m.body("NamedOutputCell.result", [](Handle self) {
    return result_of(self, "Result for named output cell is not yet available, execute first.");
  });
  m.body("NamedOutputCell.result.setter", set_result_once);
  m.body("NamedOutputCell.equals", [](Handle self, Handle named_cell_result) {
    return equal(rt::getattr(self, "name"_n), item(named_cell_result, "name"));
  });
  m.body("NamedOutputCell.serialize", [](Handle self) {
    py::dict out;
    out["name"] = rt::getattr(self, "name"_n);
    return out;
  });
  m.body("NamedOutputCell.__repr__",
         [](Handle self) { return "NamedOutputCell(name=" + r(self, "name"_n) + ")"; });
}

void direct_cell_bodies(rt::Module& m) {
  m.body("_DirectCellBaseClass.__init__",
         [](Handle self, Handle sheet_name, Handle column, Handle row) {
           rt::setattr(self, "sheet_name"_n, sheet_name);
           rt::setattr(self, "column"_n, column);
           rt::setattr(self, "row"_n, row);
         });
  m.body("_DirectCellBaseClass.serialize", abstract_serialize);

  m.body("DirectInputCell.__init__",
         [](Handle self, Handle sheet_name, Handle column, Handle row, Handle value) {
           base_init("_DirectCellBaseClass"_n, self, sheet_name, column, row);
           rt::setattr(self, "value"_n, value);
           stringify_value(value);  // reports a value of an unsupported kind now
         });
  m.body("DirectInputCell.serialize", [](Handle self, bool convert_value_to_str) {
    py::dict out = direct_address(self);
    py::object value = rt::getattr(self, "value"_n);
    out["value"] = convert_value_to_str ? stringify_value(value) : value;
    return out;
  });
  m.body("DirectInputCell.__repr__", [](Handle self) {
    return "DirectInputCell(sheet_name=" + r(self, "sheet_name"_n) +
           ", column=" + r(self, "column"_n) + ", row=" + r(self, "row"_n) +
           ", value=" + r(self, "value"_n) + ")";
  });

  m.body("DirectOutputCell.__init__",
         [](Handle self, Handle sheet_name, Handle column, Handle row) {
           base_init("_DirectCellBaseClass"_n, self, sheet_name, column, row);
           rt::setattr(self, "_result_value"_n, py::none());
         });
  m.body("DirectOutputCell.result", [](Handle self) {
    return result_of(self, "Result for direct output cell is not yet available, execute first.");
  });
  m.body("DirectOutputCell.result.setter", set_result_once);
  m.body("DirectOutputCell.equals", [](Handle self, Handle direct_cell_result) {
    for (const char* key : {"sheet_name", "row", "column"}) {
      if (!equal(rt::getattr(self, rt::Name(key)), item(direct_cell_result, key))) return false;
    }
    return true;
  });
  m.body("DirectOutputCell.serialize", [](Handle self) { return direct_address(self); });
  m.body("DirectOutputCell.__repr__", [](Handle self) {
    return "DirectOutputCell(sheet_name=" + r(self, "sheet_name"_n) +
           ", column=" + r(self, "column"_n) + ", row=" + r(self, "row"_n) + ")";
  });
}

bool rectangular(Handle data) {
  Py_ssize_t columns = -1;
  for (py::handle row : data) {
    const Py_ssize_t n = PyObject_Size(row.ptr());
    if (n < 0) rt::throw_current();
    if (columns < 0)
      columns = n;
    else if (n != columns)
      return false;
  }
  return true;
}

Py_ssize_t size_of(py::handle value) {
  const Py_ssize_t n = PyObject_Size(value.ptr());
  if (n < 0) rt::throw_current();
  return n;
}

void cell_range_bodies(rt::Module& m) {
  m.body("InputCellRange.__init__",
         [](Handle self, Handle sheet_name, Handle left_column, Handle top_row, Handle data) {
           if (size_of(data) == 0 || size_of(item(data, py::int_(0))) == 0)
             rt::raise(PyExc_ValueError, "data should be non-empty");
           if (!rt::truth(rt::call(rt::global("_list_of_lists_is_rectangular"_n), data)))
             rt::raise(PyExc_ValueError, "data should be rectangular");
           rt::setattr(self, "_sheet_name"_n, sheet_name);
           rt::setattr(self, "_left_column"_n, left_column);
           rt::setattr(self, "_top_row"_n, top_row);
           rt::setattr(self, "_data"_n, data);
         });
  m.body("InputCellRange.serialize", [](Handle self) {
    py::dict corner;
    corner["column"] = rt::getattr(self, "_left_column"_n);
    corner["row"] = rt::getattr(self, "_top_row"_n);
    corner["sheet_name"] = rt::getattr(self, "_sheet_name"_n);
    py::dict out;
    out["top_left_cell"] = corner;
    out["data"] = rt::getattr(self, "_data"_n);
    return out;
  });
  m.body("InputCellRange.__repr__", [](Handle self) {
    return "InputCellRange(sheet_name=" + r(self, "_sheet_name"_n) +
           ", left_column=" + r(self, "_left_column"_n) + ", top_row=" + r(self, "_top_row"_n) +
           ", data=...)";
  });

  m.body("stringify_value", [](Handle value) { return stringify(value); });
  m.body("_list_of_lists_is_rectangular", [](Handle data) { return rectangular(data); });
}

}  // namespace

void cell_bodies(rt::Module& m) {
  named_cell_bodies(m);
  direct_cell_bodies(m);
  cell_range_bodies(m);
}

}  // namespace lumora::spreadsheet
