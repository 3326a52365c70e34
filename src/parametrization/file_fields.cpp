// File fields: one or several uploaded files, and the conversion between source ids and the API
// client's lazy file resources.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

// Reads one stored value: None stays None, and an integer id becomes a FileResource built from the
// id and `api`. It is both FileField's deserializer and the entry reader that files_read passes
// on.
py::object file_read(Handle value, Handle api) {
  if (value.is_none()) return py::none();
  // The exact check also refuses int subclasses, so True raises here and is not read as id 1.
  if (!PyLong_CheckExact(value.ptr()))
    rt::raise(PyExc_TypeError, "FileResource cannot be instantiated from a non-integer source id.");
  return rt::call(rt::global("FileResource"_n), value, api);
}

py::object files_read(Handle value, Handle api) {
  return many_read(value, api, file_read, "FileResource");
}

void file_fields_bodies(rt::Module& m) {
  m.body("_FileField.__init__", [](Handle self, Handle ui_name, Handle file_types, Handle max_size,
                                   Handle name, Handle visible, Handle flex, Handle description) {
    field_init(self, FieldSettings{.ui_name = ui_name,
                                   .name = name,
                                   .flex = flex,
                                   .visible = visible,
                                   .description = description});
    // None stays None and means no list was given, while an empty list or tuple is stored as an
    // empty list. Both reach the description unchanged.
    py::object types = py::none();
    if (PyUnicode_Check(file_types.ptr())) {
      // One text is one file type, not a sequence of characters.
      py::list one;
      // The text ".pdf" is stored as [".pdf"]; PySequence_List would have split it into ".", "p",
      // "d" and "f".
      one.append(file_types);
      types = one;
    } else if (!file_types.is_none()) {
      // A new list, also when a list is given: the field does not share the caller's list.
      types = rt::steal(PySequence_List(file_types.ptr()));
    }
    rt::setattr(self, "_file_types"_n, types);
    rt::setattr(self, "_max_size"_n, max_size);
  });
  m.body("_FileField._type", [](Handle) {});
  // The base has no rule for a submitted value. FileField and MultiFileField each register their
  // own below.
  m.body("_FileField._specific_validation", [](Handle, Handle, Handle) { not_implemented(); });
  entity_type_body(
      m, "_FileField._generate_entity_type",
      [](Handle self, Handle name) {
        py::dict e;
        put(e, "name"_n, element_name(self, name));
        put(e, "description"_n, self_attr(self, "_description"_n));
        put(e, "parametrization_path"_n, name);
        put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
        put(e, "flex"_n, self_attr(self, "_flex"_n));
        put(e, "type"_n, self_attr(self, "_type"_n));
        put(e, "allowed_file_extensions"_n, self_attr(self, "_file_types"_n));
        put(e, "max_size_bytes"_n, self_attr(self, "_max_size"_n));
        // The static description holds None here and does not read the field's own setting.
        put(e, "visible"_n, Py_None);
        put(e, "callback_exceptions"_n, py::list());
        return e;
      },
      true);
  generate_body(m, "_FileField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  standard_generate(out, self, name, params, entity_id, entity_name,
                                    dynamic_array_name);
                });
  // A submitted file is its source id.
  m.body("FileField._specific_validation",
         [](Handle, Handle value, Handle) { check_id("FileField", value); });
  m.body("MultiFileField._specific_validation",
         [](Handle, Handle value, Handle) { check_ids("MultiFileField", value); });
  // The way back from file_read: the resource is reduced to its id, and the API it was built with
  // is not stored.
  m.body("FileField._serialize_param",
         [](Handle value) { return rt::getattr(value, "_source_id"_n); });
  m.body("FileField._deserialize_param", file_read);
  m.body("MultiFileField._serialize_param", [](Handle value) {
    py::list out;
    // Order and duplicates are kept, so the stored ids match the files one to one. A file without
    // `_source_id` makes the whole conversion fail.
    for (py::handle file : value) out.append(rt::getattr(file, "_source_id"_n));
    return out;
  });
  m.body("MultiFileField._deserialize_param", files_read);
}

}  // namespace lumora::parametrization
