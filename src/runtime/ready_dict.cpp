// Ready dicts (ready_dict.hpp).
#include "runtime/ready_dict.hpp"

namespace lumora::rt {
namespace {

// Whether `d` holds `names` in this order, each at the same place of its key table.
bool entries_in_order(PyObject* d, const std::vector<PyObject*>& names) {
  const SharedKeys* keys = keys_of(d);
  if (reinterpret_cast<PyDictObject*>(d)->ma_used != static_cast<Py_ssize_t>(names.size()) ||
      keys->kind == kGeneralKeys)
    return false;
  const KeyEntry* entries = entries_of(keys);
  Py_ssize_t pos = 0;
  std::size_t i = 0;
  PyObject *key, *value;
  while (PyDict_Next(d, &pos, &key, &value)) {
    if (key != names[i] || entries[i].key != key) return false;
    ++i;
  }
  return true;
}

// The instance dict of a new class's instance with `names` set to `values`, or a null object
// where it does not share its class's key table (more names than the table takes, another
// Python). Each new instance lowers by one the room the table keeps for more names, down to
// one; so a few are made first, and each copy then holds values for just these names and one
// more.
py::object shared_model(const std::vector<PyObject*>& names, const std::vector<PyObject*>& values,
                        const char* class_name) {
  if (!kInlineValues || names.empty()) return {};
  py::dict ns;
  ns["__module__"] = this_module().attr("__name__");
  py::object cls = call(reinterpret_cast<PyObject*>(&PyType_Type), class_name, py::tuple(), ns);
  py::object model = call(cls);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (PyObject_SetAttr(model.ptr(), names[i], values[i]) < 0) throw_current();
  for (int i = 0; i < 32; ++i) call(cls);
  py::object d = getattr(model, Name("__dict__"));
  if (!PyDict_CheckExact(d.ptr())) return {};
  const SharedKeys* keys = keys_of(d.ptr());
  if (!reinterpret_cast<PyDictObject*>(d.ptr())->ma_values || keys->kind != kSplitKeys ||
      keys->nentries != static_cast<Py_ssize_t>(names.size()) || PyObject_GC_IsTracked(d.ptr()) ||
      !entries_in_order(d.ptr(), names))
    return {};
  model.release();  // the instance keeps its dict's values; both live as long as the process
  return d;
}

}  // namespace

ReadyDict::ReadyDict(const std::vector<PyObject*>& names, const std::vector<PyObject*>& values,
                     const char* class_name)
    : names_(names), n_(static_cast<Py_ssize_t>(names.size())) {
  if (py::object shared = shared_model(names, values, class_name)) {
    model_ = shared.release().ptr();
    form_ = Form::Shared;
    return;
  }
  py::object model = py::reinterpret_steal<py::object>(PyDict_New());
  if (!model) throw_current();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (PyDict_SetItem(model.ptr(), names[i], values[i]) < 0) throw_current();
  if (kInlineValues && entries_in_order(model.ptr(), names) &&
      keys_of(model.ptr())->nentries == static_cast<Py_ssize_t>(names.size()))
    form_ = Form::Table;
  model_ = model.release().ptr();
}

}  // namespace lumora::rt
