// SummaryItem and Summary: the values an entity type shows in its summary, their checks and
// serialised forms.
#include "views/views.hpp"

namespace lumora::views {
namespace {

// Implements the Python classes SummaryItem and Summary, whose bodies summary_bodies binds by
// qualified name. An item checks and normalises its type when it is built and keeps its values as
// underscore attributes on the Python object, from which validation and serialisation read them
// back. A summary copies a dict of items into itself, then validates or serialises by walking its
// entries and calling the item's own `_validate` or `_serialize` through Python. Failures surface
// as SummaryError or as the Python error that a call left pending.
constexpr Py_ssize_t kMaxSummaryItems = 6;

[[noreturn]] void summary_error(const std::string& message) {
  rt::raise(rt::global("SummaryError"_n), message);
}

// Compares by Python equality, so the `__eq__` of `a` may run and may raise; the result is then -1
// and the pending error is thrown on.
bool same(Handle a, PyTypeObject* type) {
  const int r = PyObject_RichCompareBool(a.ptr(), reinterpret_cast<PyObject*>(type), Py_EQ);
  if (r < 0) rt::throw_current();
  return r != 0;
}

void summary_item_init(rt::Args& a) {
  Handle self = a.self();
  Handle item_type = a[2];
  // The allowed item types and the text stored for each, in this order.
  const std::pair<PyTypeObject*, const char*> allowed[] = {
      {&PyUnicode_Type, "str"}, {&PyFloat_Type, "number"}, {&PyLong_Type, "number"}};
  const char* stored = nullptr;
  if (same(item_type, &PyLong_Type))
    warn_user(
        "SummaryItem type 'int' will be treated as floating type, please use 'float' instead.");
  // The first match wins: once `stored` is set, the null test stops further comparisons. For float
  // the str entry fails and the next one gives "number".
  for (const auto& [type, text] : allowed)
    if (!stored && same(item_type, type)) stored = text;
  if (!stored) {
    py::list types;
    for (const auto& entry : allowed)
      types.append(rt::borrow(reinterpret_cast<PyObject*>(entry.first)));
    summary_error("Invalid summary item type: " + rt::str(item_type) +
                  ", should be one of: " + rt::str(types) + ". E.g. item_type=str.");
  }
  rt::setattr(self, "_label"_n, a[1]);
  rt::setattr(self, "_item_type"_n, py::str(stored));
  rt::setattr(self, "_source"_n, a[3]);
  rt::setattr(self, "_value_path"_n, a[4]);
  rt::setattr(self, "_suffix"_n, a[5]);
  rt::setattr(self, "_prefix"_n, a[6]);
}

void summary_item_validate(Handle self, Handle key, Handle existing_view_methods) {
  py::object source = rt::getattr(self, "_source"_n);
  // A source of "parametrization" needs no view method, so it returns before the lookup. The type
  // check must come first, as the ASCII comparison expects a str object.
  if (PyUnicode_Check(source.ptr()) &&
      PyUnicode_CompareWithASCIIString(source.ptr(), "parametrization") == 0)
    return;
  const int known = PySequence_Contains(existing_view_methods.ptr(), source.ptr());
  if (known < 0) rt::throw_current();
  if (!known)
    summary_error("Source '" + rt::str(source) + "' of summary item '" + rt::str(key) +
                  "' is not defined in controller.");
}

py::object item_serialize(Handle self) {
  py::object d = new_dict();
  put(d, "label"_n, rt::getattr(self, "_label"_n));
  put(d, "type"_n, rt::getattr(self, "_item_type"_n));
  put(d, "view_method"_n, rt::getattr(self, "_source"_n));
  put(d, "value_path"_n, rt::getattr(self, "_value_path"_n));
  put(d, "suffix"_n, rt::getattr(self, "_suffix"_n));
  put(d, "prefix"_n, rt::getattr(self, "_prefix"_n));
  return d;
}

void summary_init(Handle self, Handle items) {
  // The size macro and PyDict_Next read the dict's internals directly, so `items` must be a dict.
  // Six entries pass; a seventh raises before anything is stored.
  if (PyDict_GET_SIZE(items.ptr()) > kMaxSummaryItems)
    summary_error("Maximum 6 items in a summary");
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  while (PyDict_Next(items.ptr(), &pos, &key, &value))
    if (PyObject_SetItem(self.ptr(), key, value) < 0) rt::throw_current();
}

// Calls `step(key, item)` for each entry of the summary, in its order.
template <class F>
void each_item(Handle summary, F step) {
  for (const py::object& kv : rt::iterate(rt::call(summary, "items"_n))) {
    std::vector<py::object> entry = unpack(kv, 2);
    step(entry[0], entry[1]);
  }
}

void summary_validate(Handle self, Handle existing_view_methods) {
  each_item(self, [&](Handle key, Handle item) {
    rt::call(item, "_validate"_n, key, existing_view_methods);
  });
}

py::object summary_serialize(Handle self) {
  py::object out = new_list();
  each_item(self, [&](Handle key, Handle item) {
    py::object map = rt::call(item, "_serialize"_n);
    // Tested before the merge, because PyDict_Update would overwrite the entry's own "key" with
    // the item's. A result of -1 means that the test itself raised.
    const int has_key = PySequence_Contains(map.ptr(), "key"_n.ptr());
    if (has_key < 0) rt::throw_current();
    if (has_key)
      summary_error("Not allowed to have a key named \"key\" in serialized SummaryItem.");
    py::object entry = new_dict();
    put(entry, "key"_n, key);
    if (PyDict_Update(entry.ptr(), map.ptr()) < 0) rt::throw_current();
    append(out, entry);
  });
  return out;
}

}  // namespace

void summary_bodies(rt::Module& m) {
  m.body("SummaryItem.__init__", summary_item_init);
  m.body("SummaryItem._validate", summary_item_validate);
  m.body("SummaryItem._serialize", item_serialize);
  m.body("Summary.__init__", summary_init);
  m.body("Summary._validate", summary_validate);
  m.body("Summary._serialize", summary_serialize);
}

}  // namespace lumora::views
