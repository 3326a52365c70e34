// DataItem and DataGroup: the rows of a data view, their display texts, serialised forms,
// merges and the check of a row against the summary item that names it.
#include "views/views.hpp"

namespace lumora::views {
namespace {

constexpr Py_ssize_t kMaxDataItems = 100;

// ---------------------------------------------------------------------------------
// Display text

// "{:.<n>f}".format(value): the fixed-point text of a number.
py::object fixed_point(Handle value, Handle decimals) {
  // The common case (a plain number and a plain non-negative count) is formatted directly,
  // as float.__format__ does it; anything else goes through Python's own formatting.
  if ((PyFloat_CheckExact(value.ptr()) || PyLong_CheckExact(value.ptr()) ||
       PyBool_Check(value.ptr())) &&
      PyLong_CheckExact(decimals.ptr())) {
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(decimals.ptr(), &overflow);
    if (!overflow && n >= 0 && n <= 1000) {
      const double d = PyFloat_CheckExact(value.ptr()) ? PyFloat_AS_DOUBLE(value.ptr())
                                                       : PyLong_AsDouble(value.ptr());
      if (d == -1.0 && PyErr_Occurred()) rt::throw_current();
      char* text = PyOS_double_to_string(d, 'f', static_cast<int>(n), 0, nullptr);
      if (!text) rt::throw_current();
      py::object out = rt::steal(PyUnicode_FromString(text));
      PyMem_Free(text);
      return out;
    }
  }
  py::object format = py::str("{:." + rt::str(decimals) + "f}");
  return rt::call(format, "format"_n, value);
}

py::object display_value(Handle value, Handle decimals) {
  if (is_none(value)) return py::str("");
  if (is_none(decimals)) return rt::steal(PyObject_Str(value.ptr()));
  if (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())) return fixed_point(value, decimals);
  rt::raise(PyExc_TypeError, "number_of_decimals can only be used on numeric values");
}

// ---------------------------------------------------------------------------------
// Construction

void item_init(rt::Args& a) {
  Handle self = a.self();
  rt::setattr(self, "_label"_n, a[1]);
  rt::setattr(self, "_value"_n, a[2]);
  Handle subgroup = a[3];
  rt::setattr(self, "_subgroup"_n,
              rt::truth(subgroup) ? rt::borrow(subgroup.ptr()) : rt::call(state().data_group));
  rt::setattr(self, "_prefix"_n, a[4]);
  rt::setattr(self, "_suffix"_n, a[5]);
  static const rt::Own own_display("_construct_display_value"_n,
                                   "DataItem._construct_display_value");
  py::object shown = own_display.used_by(self)
                         ? display_value(a[2], a[6])
                         : rt::call(self, "_construct_display_value"_n, a[2], a[6]);
  rt::setattr(self, "_display_value"_n, shown);
  rt::setattr(self, "_status"_n, a[7]);
  rt::setattr(self, "_status_message"_n, a[8]);
  rt::setattr(self, "_explanation_label"_n, a[9]);
}

void group_init(Handle self, Handle args, Handle kwargs) {
  const Py_ssize_t n_args = PyTuple_GET_SIZE(args.ptr());
  const Py_ssize_t n_kwargs = PyDict_GET_SIZE(kwargs.ptr());
  if (n_kwargs > kMaxDataItems || n_args > kMaxDataItems)
    rt::raise(PyExc_AttributeError,
              "Too many DataItems in DataGroup, maximum is " + std::to_string(kMaxDataItems));
  if (n_args && n_kwargs)
    rt::raise(PyExc_TypeError,
              "DataGroup initialization contains both keyword arguments and positional arguments. "
              "They cannot be mixed.");
  for (Py_ssize_t i = 0; i < n_args; ++i) {
    py::object key = rt::steal(PyUnicode_FromFormat("pos%zd", i));
    if (PyObject_SetItem(self.ptr(), key.ptr(), PyTuple_GET_ITEM(args.ptr(), i)) < 0)
      rt::throw_current();
  }
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  while (PyDict_Next(kwargs.ptr(), &pos, &key, &value))
    if (PyObject_SetItem(self.ptr(), key, value) < 0) rt::throw_current();
}

// The keys that positional items receive: "pos" followed by their position. A keyword that
// merely begins with "pos" (such as "position") stays a keyword when groups are merged.
bool is_positional_key(Handle key) {
  if (!PyUnicode_Check(key.ptr())) return false;
  static PyObject* pattern =
      rt::call(rt::getattr(rt::global("re"_n), "compile"_n), "pos\\d+").release().ptr();
  return !is_none(rt::call(pattern, "fullmatch"_n, key));
}

py::object merge_groups(Handle cls, Handle groups) {
  py::list positional;
  py::dict named;
  for (py::object& group : rt::iterate(groups)) {
    for (const py::object& kv : rt::iterate(rt::call(group, "items"_n))) {
      std::vector<py::object> entry = unpack(kv, 2);
      if (is_positional_key(entry[0])) {
        positional.append(entry[1]);
      } else if (PyDict_Contains(named.ptr(), entry[0].ptr()) == 1) {
        rt::raise(PyExc_KeyError,
                  "Key '" + rt::str(entry[0]) + "' is already present in another DataGroup.");
      } else {
        named[entry[0]] = entry[1];
      }
    }
  }
  return rt::call_star(cls, py::tuple(positional), named);
}

// ---------------------------------------------------------------------------------
// Serialised forms

py::object status_value(Handle status) {
  for (const auto& [member, value] : state().statuses)
    if (member == status.ptr()) return rt::borrow(value);
  return rt::getattr(status, "value"_n);
}

// A serialised row is made from a ready row (cheaper than inserting the keys one by one) and
// given the item's values. The ready row holds the values most rows share: the empty text and
// the "info" status. A group's rows come from a second ready row that ends in the "key" the
// group adds.
struct Row {
  enum { Label, Value, Display, Prefix, Suffix, Children, Status, Message, Explanation, Count };
  ReadyMap map;
  ReadyMap keyed;  // the same entries, then "key"
};

const Row& row_template() {
  static const Row row = [] {
    PyObject* empty = py::str("").release().ptr();
    PyObject* info = state().statuses[0].second;
    std::vector<std::pair<rt::Name, PyObject*>> entries = {
        {"label"_n, Py_None}, {"value"_n, Py_None},        {"display_value"_n, empty},
        {"prefix"_n, empty},  {"suffix"_n, empty},         {"children"_n, Py_None},
        {"status"_n, info},   {"status_message"_n, empty}, {"explanation_label"_n, empty}};
    ReadyMap plain(entries);
    entries.emplace_back("key"_n, Py_None);
    return Row{std::move(plain), ReadyMap(entries)};
  }();
  return row;
}

// The row of an item, with `key` as its "key" entry when one is given.
py::object item_map(Handle item, PyObject* key = nullptr) {
  const Row& row = row_template();
  // The fields in the order the row names them, each read when its entry is made.
  static rt::InstanceFields reads({"_label"_n, "_value"_n, "_display_value"_n, "_prefix"_n,
                                   "_suffix"_n, "_subgroup"_n, "_status"_n, "_status_message"_n,
                                   "_explanation_label"_n});
  const rt::InstanceFields::Of fields = reads.of(item);
  py::object held[Row::Count];
  for (int i = 0; i < Row::Count; ++i) {
    if (i == Row::Children)
      held[i] = serialize_group(fields.get(i));
    else if (i == Row::Status)
      held[i] = status_value(fields.get(i));
    else
      held[i] = fields.get(i);
  }
  PyObject* values[Row::Count + 1];
  for (int i = 0; i < Row::Count; ++i) values[i] = held[i].ptr();
  values[Row::Count] = key;
  return key ? row.keyed.make(values) : row.map.make(values);
}

// Whether `group.items()` is OrderedDict's own, whose entries are the keys of its `keys()`
// (OrderedDict's order, with its checks for changes), each with its current value.
bool ordered_dict_items(PyTypeObject* type) {
  static PyObject* const items = rt::type_lookup(&PyODict_Type, "items"_n);
  static PyObject* const keys = rt::type_lookup(&PyODict_Type, "keys"_n);
  return PyType_IsSubtype(type, &PyODict_Type) && rt::type_lookup(type, "items"_n) == items &&
         rt::type_lookup(type, "keys"_n) == keys;
}

// Whether the group's own attributes (its instance dict) hold an `items` or a `keys`, which
// group.items() (or the keys the walk takes) would call instead of the class's. A group whose
// class keeps its attributes elsewhere answers true: the walk then calls group.items().
bool own_items_or_keys(Handle group) {
  const Py_ssize_t offset = Py_TYPE(group.ptr())->tp_dictoffset;
  if (offset <= 0) return true;
  PyObject* const slot =
      *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(group.ptr()) + offset);
  if (!slot || PyDict_GET_SIZE(slot) == 0) return false;
  // Held: a key's __eq__ that the lookup calls may replace the group's dict.
  const py::object dict = rt::borrow(slot);
  for (const rt::Name& name : {"items"_n, "keys"_n}) {
    const int found = PyDict_Contains(dict.ptr(), name.ptr());
    if (found < 0) rt::throw_current();
    if (found) return true;
  }
  return false;
}

// Calls `step(key, value)` for each entry of `group.items()`, in its order. An OrderedDict's
// entries fail as Python's do when the group changes meanwhile.
template <class F>
void for_each_entry(Handle group, F step) {
  static rt::TypeFacts own_items;
  if (own_items.of(Py_TYPE(group.ptr()), ordered_dict_items) && !own_items_or_keys(group)) {
    // While the keys come in the order of the dict's own entries (entries were only added or
    // removed, the usual case) each value is the entry met alongside, else it is looked up.
    Py_ssize_t pos = 0;
    bool aligned = true;
    for (const py::object& key : rt::iterate(rt::call(group, "keys"_n))) {
      PyObject *dict_key = nullptr, *value = nullptr;
      if (aligned && !(PyDict_Next(group.ptr(), &pos, &dict_key, &value) && dict_key == key.ptr()))
        aligned = false;
      if (!aligned && !(value = PyDict_GetItemWithError(group.ptr(), key.ptr()))) {
        if (PyErr_Occurred()) rt::throw_current();
        rt::raise(rt::call(PyExc_KeyError, key));
      }
      step(key, rt::borrow(value));
    }
  } else {
    for (const py::object& entry : rt::iterate(rt::call(group, "items"_n))) {
      PyObject* kv = entry.ptr();
      if (PyTuple_CheckExact(kv) && PyTuple_GET_SIZE(kv) == 2) {
        step(rt::borrow(PyTuple_GET_ITEM(kv, 0)), rt::borrow(PyTuple_GET_ITEM(kv, 1)));
      } else {
        const std::vector<py::object> parts = unpack(entry, 2);
        step(parts[0], parts[1]);
      }
    }
  }
}

// The row of one entry of a group: the item's own row with the key added.
py::object group_row(const py::object& key, const py::object& item) {
  static const rt::Own own_serialize("_serialize"_n, "DataItem._serialize");
  if (own_serialize.used_by(item)) return item_map(item, key.ptr());
  py::object map = rt::call(item, "_serialize"_n);
  const int has_key = PySequence_Contains(map.ptr(), "key"_n.ptr());
  if (has_key < 0) rt::throw_current();
  if (has_key)
    rt::raise(PyExc_KeyError, "Not allowed to have a key named \"key\" in the serialized DataItem");
  if (PyObject_SetItem(map.ptr(), "key"_n.ptr(), key.ptr()) < 0) rt::throw_current();
  return map;
}

// The rows of a group, in the group's order, each with its key.
py::object group_list(Handle group) {
  const bool dict = PyDict_Check(group.ptr());
  if (dict && PyDict_GET_SIZE(group.ptr()) == 0) return new_list();
  // A group that holds itself somewhere below is reported, not followed forever.
  const rt::Recursion level(" while serializing a DataGroup");
  rt::CollectorPause pause;
  std::vector<py::object> rows;
  if (dict) rows.reserve(static_cast<size_t>(PyDict_GET_SIZE(group.ptr())));
  for_each_entry(group, [&](const py::object& key, const py::object& item) {
    rows.push_back(group_row(key, item));
  });
  return list_of(std::move(rows));
}

// ---------------------------------------------------------------------------------
// The check against a summary item

bool is_empty_text(Handle v) {
  return is_none(v) || (PyUnicode_Check(v.ptr()) && PyUnicode_GET_LENGTH(v.ptr()) == 0);
}

bool differ(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_NE);
  if (r < 0) rt::throw_current();
  return r != 0;
}

// One affix rule ("prefix" or "suffix"): the row's affix against the summary item's.
void check_affix(const char* which, Handle own, Handle theirs, const std::string& path,
                 Handle key) {
  const bool own_empty = is_empty_text(own), their_empty = is_empty_text(theirs);
  if (own_empty && their_empty) return;
  const std::string w(which);
  if (own_empty) {
    // The prefix warning speaks of the "summary", the suffix warning of the "SummaryItem".
    const char* whose = w == "prefix" ? "summary" : "SummaryItem";
    warn_user("DataItem '" + path + "' has no " + w + ", but the corresponding " + whose +
              " defines '" + rt::str(theirs) + "'. This is probably confusing for the user.");
  } else if (their_empty) {
    rt::raise(PyExc_ValueError, "SummaryItem '" + rt::str(key) + "' should define " + w +
                                    ", since corresponding DataItem defines '" + rt::str(own) +
                                    "'.");
  } else if (differ(own, theirs)) {
    rt::raise(PyExc_ValueError,
              w == "prefix"
                  ? "DataItem prefix does not match prefix on SummaryItem. DataItem path: " + path
                  : "DataItem suffix does not match SummaryItem. DataItem path: " + path);
  }
}

void item_validate(Handle self, Handle summary_item, Handle key) {
  const std::string path = rt::str(rt::getattr(summary_item, "_value_path"_n));
  check_affix("prefix", rt::getattr(self, "_prefix"_n), rt::getattr(summary_item, "_prefix"_n),
              path, key);
  check_affix("suffix", rt::getattr(self, "_suffix"_n), rt::getattr(summary_item, "_suffix"_n),
              path, key);
  py::object item_type = rt::getattr(summary_item, "_item_type"_n);
  py::object value = rt::getattr(self, "_value"_n);
  bool fits = true;
  if (PyUnicode_Check(item_type.ptr()) &&
      PyUnicode_CompareWithASCIIString(item_type.ptr(), "str") == 0)
    fits = PyUnicode_Check(value.ptr());
  else if (PyUnicode_Check(item_type.ptr()) &&
           PyUnicode_CompareWithASCIIString(item_type.ptr(), "number") == 0)
    fits = is_none(value) || PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr());
  if (!fits)
    rt::raise(PyExc_ValueError,
              "DataItem '" + path +
                  "' has a different type than the the corresponding SummaryItem. DataItem type: " +
                  rt::str(reinterpret_cast<PyObject*>(Py_TYPE(value.ptr()))) +
                  ", SummaryItem type: " + rt::str(item_type));
}

}  // namespace

py::object serialize_group(Handle group) {
  static const rt::Own own_serialize("_serialize"_n, "DataGroup._serialize");
  return own_serialize.used_by(group) ? group_list(group) : rt::call(group, "_serialize"_n);
}

void data_bodies(rt::Module& m) {
  m.body("DataItem.__init__", item_init);
  m.body("DataItem._serialize", [](Handle self) {
    rt::CollectorPause pause;
    return item_map(self);
  });
  m.body("DataItem.subgroup", [](Handle self) { return rt::getattr(self, "_subgroup"_n); });
  m.body("DataItem._construct_display_value", display_value);
  m.body("DataItem._validate", item_validate);

  m.body("DataGroup.__init__", group_init);
  m.body("DataGroup.from_data_groups", merge_groups);
  m.body("DataGroup._serialize", [](Handle self) { return group_list(self); });
}

}  // namespace lumora::views
