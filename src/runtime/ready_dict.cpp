// Ready dicts (ready_dict.hpp).
#include "runtime/ready_dict.hpp"

namespace lumora::rt {
namespace {

#if LUMORA_INTERNALS
namespace cp = cpython;

// Whether `d` holds `names` in this order, each at the same place of its key table.
bool entries_in_order(PyObject* d, const std::vector<PyObject*>& names) {
  const cp::SharedKeys* keys = cp::keys_of(d);
  if (PyDict_GET_SIZE(d) != static_cast<Py_ssize_t>(names.size()) || keys->kind == cp::kGeneralKeys)
    return false;
  const cp::KeyEntry* entries = cp::entries_of(keys);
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
// where it does not share its class's key table (more names than the table takes). Each new
// instance lowers by one the room the table keeps for more names, down to one; so a few are made
// first, and each copy then holds values for just these names and one more.
py::object shared_model(const std::vector<PyObject*>& names, const std::vector<PyObject*>& values,
                        const char* class_name) {
  if (names.empty()) return {};
  py::dict ns;
  ns["__module__"] = getattr(this_module(), Name("__name__"));
  py::object cls = call(reinterpret_cast<PyObject*>(&PyType_Type), class_name, py::tuple(), ns);
  py::object model = call(cls);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (PyObject_SetAttr(model.ptr(), names[i], values[i]) < 0) throw_current();
  for (int i = 0; i < 32; ++i) call(cls);
  py::object d = getattr(model, Name("__dict__"));
  if (!PyDict_CheckExact(d.ptr())) return {};
  const cp::SharedKeys* keys = cp::keys_of(d.ptr());
  if (!cp::split_values(d.ptr()) || keys->kind != cp::kSplitKeys ||
      keys->nentries != static_cast<Py_ssize_t>(names.size()) || PyObject_GC_IsTracked(d.ptr()) ||
      !entries_in_order(d.ptr(), names))
    return {};
  model.release();  // the instance keeps its dict's values; both live as long as the process
  return d;
}
#endif

}  // namespace

ReadyDict::ReadyDict(const std::vector<PyObject*>& names, const std::vector<PyObject*>& values,
                     const char* class_name)
    : names_(names), n_(static_cast<Py_ssize_t>(names.size())) {
#if LUMORA_INTERNALS
  if (py::object shared = shared_model(names, values, class_name)) {
    model_ = shared.release().ptr();
    form_ = Form::Shared;
    return;
  }
#else
  (void)class_name;
#endif
  py::object model = steal(PyDict_New());
  for (std::size_t i = 0; i < names.size(); ++i)
    if (PyDict_SetItem(model.ptr(), names[i], values[i]) < 0) throw_current();
#if LUMORA_INTERNALS
  if (entries_in_order(model.ptr(), names) &&
      cp::keys_of(model.ptr())->nentries == static_cast<Py_ssize_t>(names.size()))
    form_ = Form::Table;
#endif
  model_ = model.release().ptr();
}

}  // namespace lumora::rt
