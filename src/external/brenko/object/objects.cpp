// The generic bodies behind the Brenko object classes: one constructor, one object-map
// writer and one property getter, each driven by the class's spec (tables.cpp).
#include "external/brenko/object/objects.hpp"

#include "external/brenko/entry_checks.hpp"
#include "runtime/ready_dict.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace lumora::brenko {

// ---------------------------------------------------------------------------------
// Shared helpers

PyObject* Member::get() const {
  if (obj_) return obj_;
  const std::string& path = path_;
  std::size_t start = 0;
  std::size_t dot = path.find('.');
  py::object obj = rt::global(rt::Name(path.substr(0, dot).c_str()));
  while (dot != std::string::npos) {
    start = dot + 1;
    dot = path.find('.', start);
    obj = rt::getattr(obj, rt::Name(path.substr(start, dot - start).c_str()));
  }
  obj_ = obj.release().ptr();  // module constants live as long as the module
  return obj_;
}

std::string text(Handle value) {
  return rt::str(value);
}

bool equals(Handle value, const Member& member) {
  const int r = PyObject_RichCompareBool(value.ptr(), member.get(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r == 1;
}

void value_error(const std::string& message) {
  rt::raise(PyExc_ValueError, message);
}

// ---------------------------------------------------------------------------------
// Direct field access
//
// For a type whose attribute lookup (or store) is the generic one and which defines none of
// the names used (nor do its bases), `obj.name` is the instance's own entry: it is read or
// stored there without the type lookups. The answer is kept per type until the type changes
// (its version tag).
//
// CPython 3.11 keeps the attributes of an instance whose __dict__ nobody asked for in a
// values array beside the object, in the order of its type's shared keys; they are read and
// stored there by the key's position, as the interpreter's specialised attribute access
// does, so that no instance dict is made (asking for it would make one per object, which
// then stays and is traversed by every collection). A name the shared keys do not hold yet,
// and an instance whose dict exists, take the generic path.

namespace {

using rt::kInlineValues;
using rt::SharedKeys;

// obj.name, the name at `position`: from the values array by the shared-key positions
// `index` where given, else from the instance dict where the instance's own entries may be
// used (`direct`), else by getattr.
py::object read_field(Handle obj, const std::int8_t* index, bool direct, std::size_t position,
                      rt::Name name);

class InstanceFields {
 public:
  enum class Use { Read, Write };
  static constexpr std::size_t kMaxNames = 64;  // later names take the generic path

  InstanceFields(std::vector<PyObject*> names, Use use) : names_(std::move(names)), use_(use) {}

  // How the fields of one object are reached, copied so that it stays right whatever the
  // calls in between do to the cache.
  struct View {
    bool direct = false;         // the instance's own entries may be used
    bool inline_values = false;  // ... and they are in a values array
    std::int8_t index[kMaxNames];  // by name, the position in the shared keys, -1 for none
  };

  View view(PyObject* obj) {
    View v;
    bool direct = false;
    const Seen* s = ready(obj, direct);
    v.direct = direct;
    if (s) {
      v.inline_values = true;
      std::memcpy(v.index, s->index, std::min(names_.size(), kMaxNames));
    }
    return v;
  }

  // obj.name for the name at `position`, read at once.
  py::object get(Handle obj, std::size_t position, rt::Name name) {
    bool direct = false;
    const Seen* s = ready(obj.ptr(), direct);
    return read_field(obj, s ? s->index : nullptr, direct, position, name);
  }

  // The position of `name` in the list this reader was made with.
  std::size_t position(PyObject* name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return i;
    return names_.size();
  }

 private:
  struct Seen {
    PyTypeObject* type = nullptr;
    unsigned int version = 0;
    bool fits = false;
    bool inline_values = false;
    Py_ssize_t nentries = 0;
    bool checked = false;  // the layout was confirmed on an instance
    std::int8_t index[kMaxNames];
  };

  // Confirms on `obj` that an entry found by position is the one getattr finds; without
  // one to compare, the next instance is asked.
  bool check(PyObject* obj, Seen& s) {
    PyObject** values = rt::inline_values(obj);
    if (!values) return true;
    for (std::size_t i = 0; i < names_.size() && i < kMaxNames; ++i) {
      if (s.index[i] < 0 || !values[s.index[i]]) continue;
      PyObject* found = PyObject_GenericGetAttr(obj, names_[i]);
      if (!found) PyErr_Clear();
      Py_XDECREF(found);
      s.checked = true;
      if (found != values[s.index[i]]) s.fits = false;
      return s.fits;
    }
    return true;
  }

  // The entry of the object's type when its fields are in a values array (then `direct`
  // too); else nullptr, with `direct` telling whether its dict may be read.
  const Seen* ready(PyObject* obj, bool& direct) {
    PyTypeObject* type = Py_TYPE(obj);
    const Seen* s = seen(type);
    direct = s != nullptr;
    if (!s || !s->inline_values) return nullptr;
    if (shared_keys(type)->nentries != s->nentries) s = refresh(type);
    if (s && !s->checked && !check(obj, slot_of(type))) s = nullptr;
    if (!s) direct = false;
    return s;
  }

  static const SharedKeys* shared_keys(PyTypeObject* type) {
    return reinterpret_cast<const SharedKeys*>(
        reinterpret_cast<PyHeapTypeObject*>(type)->ht_cached_keys);
  }

  static bool current(const Seen& s, PyTypeObject* type) {
    return s.type == type && s.version == type->tp_version_tag &&
           (type->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG);
  }

  Seen& slot_of(PyTypeObject* type) {
    return seen_[(reinterpret_cast<std::uintptr_t>(type) >> 4) % kSeen];
  }

  // The entry of a type whose instances' own entries may be used, else nullptr.
  const Seen* seen(PyTypeObject* type) {
    Seen& s = slot_of(type);
    if (current(s, type)) return s.fits ? &s : nullptr;
    bool ok = use_ == Use::Read ? type->tp_getattro == PyObject_GenericGetAttr
                                : type->tp_setattro == PyObject_GenericSetAttr;
    for (PyObject* name : names_) {
      if (!ok) break;
      if (_PyType_Lookup(type, name)) ok = false;  // also gives the type a version tag
    }
    if (!(type->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG)) return nullptr;
    s = Seen{type, type->tp_version_tag, ok};
    if (ok && kInlineValues && (type->tp_flags & Py_TPFLAGS_MANAGED_DICT) &&
        (type->tp_flags & Py_TPFLAGS_HEAPTYPE) && shared_keys(type)) {
      s.inline_values = true;
      return refresh(type);
    }
    return ok ? &s : nullptr;
  }

  // Finds the names in the type's shared keys again (they only ever gain names).
  const Seen* refresh(PyTypeObject* type) {
    Seen& s = slot_of(type);
    const SharedKeys* keys = shared_keys(type);
    if (keys->kind == rt::kGeneralKeys || keys->nentries > 127) {  // not str-keyed shared keys
      s.fits = false;
      return nullptr;
    }
    const rt::KeyEntry* entries = rt::entries_of(keys);
    s.nentries = keys->nentries;
    std::fill(std::begin(s.index), std::end(s.index), -1);
    for (std::size_t i = 0; i < names_.size() && i < kMaxNames; ++i)
      for (Py_ssize_t k = 0; k < keys->nentries; ++k)
        if (entries[k].key == names_[i]) s.index[i] = static_cast<std::int8_t>(k);
    return &s;
  }

  static constexpr std::uintptr_t kSeen = 61;  // types remembered, by address
  std::vector<PyObject*> names_;
  Use use_;
  Seen seen_[kSeen];
};

py::object read_field(Handle obj, const std::int8_t* index, bool direct, std::size_t position,
                      rt::Name name) {
  if (index) {
    PyObject** values = rt::inline_values(obj.ptr());
    if (values && position < InstanceFields::kMaxNames) {
      const int k = index[position];
      if (k >= 0 && values[k]) return py::reinterpret_borrow<py::object>(values[k]);
    }
  } else if (direct) {
    PyObject** slot = _PyObject_GetDictPtr(obj.ptr());
    if (slot && *slot) {
      PyObject* v = PyDict_GetItemWithError(*slot, name.ptr());
      if (v) return py::reinterpret_borrow<py::object>(v);
      if (PyErr_Occurred()) rt::throw_current();
    }
  }
  return rt::getattr(obj, name);
}

// obj.name, the name at `position` of the fields that made `view`.
py::object field(Handle obj, const InstanceFields::View& view, std::size_t position,
                 rt::Name name) {
  return read_field(obj, view.inline_values ? view.index : nullptr, view.direct, position, name);
}

// obj.name = value, the name at `position` of the fields that made `view`.
void store(Handle obj, const InstanceFields::View& view, std::size_t position, rt::Name name,
           PyObject* value) {
  if (view.inline_values && position < InstanceFields::kMaxNames) {
    PyObject** values = rt::inline_values(obj.ptr());
    const int k = view.index[position];
    if (values && k >= 0) {
      PyObject* old = values[k];
      Py_INCREF(value);
      values[k] = value;
      if (old)
        Py_DECREF(old);
      else
        rt::add_to_insertion_order(values, static_cast<std::uint8_t>(k));
      return;
    }
  }
  rt::setattr(obj, name, value);
}

// The module's enumeration classes, by address (open addressing; filled once after load).
class EnumTypes {
 public:
  void add(PyTypeObject* type) {
    if (count_ * 2 >= kSize) return;  // never: the module has far fewer
    std::size_t i = hash(type);
    while (table_[i] && table_[i] != type) i = (i + 1) % kSize;
    if (!table_[i]) ++count_;
    table_[i] = type;
  }
  bool has(PyTypeObject* type) const {
    for (std::size_t i = hash(type); table_[i]; i = (i + 1) % kSize)
      if (table_[i] == type) return true;
    return false;
  }

 private:
  static constexpr std::size_t kSize = 512;
  static std::size_t hash(PyTypeObject* type) {
    return (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSize;
  }
  PyTypeObject* table_[kSize] = {};
  std::size_t count_ = 0;
};

EnumTypes& enum_types() {
  static auto* types = new EnumTypes();
  return *types;
}

}  // namespace

void collect_enum_types() {
  py::object enum_base = py::module_::import("enum").attr("Enum");
  py::dict globals = py::reinterpret_borrow<py::dict>(rt::this_module().attr("__dict__"));
  for (auto item : globals) {
    if (!PyType_Check(item.second.ptr())) continue;
    // The class's own namespace (its __dict__ attribute is a read-only proxy of it).
    py::dict ns = py::reinterpret_borrow<py::dict>(
        reinterpret_cast<PyTypeObject*>(item.second.ptr())->tp_dict);
    for (auto member : ns) {
      if (PyType_Check(member.second.ptr()) &&
          PyObject_IsSubclass(member.second.ptr(), enum_base.ptr()) == 1) {
        Py_INCREF(member.second.ptr());
        enum_types().add(reinterpret_cast<PyTypeObject*>(member.second.ptr()));
      }
    }
  }
}

py::object enum_value(Handle member) {
  // The module's own members keep their value in `_value_`; anything else is asked for
  // its `value` as written.
  static InstanceFields reads({"_value_"_n.ptr()}, InstanceFields::Use::Read);
  if (enum_types().has(Py_TYPE(member.ptr()))) return reads.get(member, 0, "_value_"_n);
  return rt::getattr(member, "value"_n);
}

py::object object_id(Handle obj) {
  static const rt::Own own("object_id"_n, "_BrenkoObject.object_id");
  static InstanceFields reads({"_object_id"_n.ptr()}, InstanceFields::Use::Read);
  // The property's own read of `_object_id`, where no __getattribute__ sees `object_id` first.
  if (Py_TYPE(obj.ptr())->tp_getattro == PyObject_GenericGetAttr && own.used_by(obj))
    return reads.get(obj, 0, "_object_id"_n);
  return rt::getattr(obj, "object_id"_n);
}

py::object edge_plane(Handle edge) {
  if (PyTuple_Check(edge.ptr())) {
    PyObject* plane = PySequence_GetItem(edge.ptr(), 0);
    if (!plane) rt::throw_current();
    return py::reinterpret_steal<py::object>(plane);
  }
  return rt::getattr(edge, "plane"_n);
}

PyObject* Ctx::arg(rt::Name name) const {
  for (int i = 0; i < size_; ++i)
    if (names_[i] == name.ptr()) return values_[i];
  return Py_None;
}

void Ctx::compute(rt::Name attr, py::object value) {
  computed_.emplace_back(attr.ptr(), std::move(value));
}

PyObject* Ctx::computed(PyObject* attr) const {
  for (const auto& [name, value] : computed_)
    if (name == attr) return value.ptr();
  return Py_None;
}

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find(sep, start);
    if (end == std::string::npos) end = s.size();
    if (end > start) out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string strip_underscore(const std::string& s) {
  return s[0] == '_' ? s.substr(1) : s;
}

[[noreturn]] void spec_error(const char* where, const std::string& what) {
  rt::raise(PyExc_RuntimeError, std::string("object table of ") + where + ": " + what);
}

py::object new_list(std::size_t n) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(n));
  if (!list) rt::throw_current();
  return py::reinterpret_steal<py::object>(list);
}

py::object as_list(Handle value) {
  PyObject* list = PySequence_List(value.ptr());
  if (!list) rt::throw_current();
  return py::reinterpret_steal<py::object>(list);
}

py::object as_tuple(Handle value) {
  PyObject* tuple = PySequence_Tuple(value.ptr());
  if (!tuple) rt::throw_current();
  return py::reinterpret_steal<py::object>(tuple);
}

// [f(item) for item in value]
template <class F>
py::object map_items(Handle value, F f) {
  py::object seq =
      py::reinterpret_steal<py::object>(PySequence_Fast(value.ptr(), "a sequence is expected"));
  if (!seq) rt::throw_current();
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
  py::object out = new_list(static_cast<std::size_t>(n));
  PyObject** items = PySequence_Fast_ITEMS(seq.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) PyList_SET_ITEM(out.ptr(), i, f(items[i]).release().ptr());
  return out;
}

// ---------------------------------------------------------------------------------
// Constructors
//
// Store language, one token per field in store order:
//   _x            field `_x` from parameter `x`        x       field `x` from parameter `x`
//   a<p           field `a` from parameter `p`         a<p?    `p` when true, else a new []
//   a<[p,q,...]   a new list of the parameters         a=@A.B  the member A.B
//   a=None        no value                             a=$     the value a check computed

enum class StoreKind { Param, ParamOrEmpty, ParamList, Member, None, Computed };

struct StoreOp {
  StoreKind kind;
  rt::Name attr;
  std::size_t position = 0;  // of `attr` in the constructor's fields
  int slot = -1;
  std::vector<int> slots;
  std::shared_ptr<Member> member;
};

struct CtorState {
  const CtorSpec* spec;
  bool ready = false;
  std::vector<PyObject*> names;  // interned parameter names, by slot
  EntryChecks entry;
  std::vector<StoreOp> stores;
  int slot_id = -1;
  int slot_name = -1;
  std::unique_ptr<InstanceFields> fields;  // _object_id, _name, then each store's field
};

int slot_of(const CtorState& st, const std::string& param) {
  for (std::size_t i = 0; i < st.names.size(); ++i)
    if (param == PyUnicode_AsUTF8(st.names[i])) return static_cast<int>(i);
  spec_error(st.spec->qualname, "no parameter '" + param + "'");
}

void prepare(CtorState& st, const rt::Args& a) {
  const rt::Function& fn = a.function();
  for (const rt::Param& p : fn.params) st.names.push_back(p.name.ptr());
  st.entry.prepare(fn);
  if (st.spec->base == Base::Std || st.spec->base == Base::Rigid) {
    st.slot_id = slot_of(st, "object_id");
    st.slot_name = slot_of(st, "name");
  }
  for (const std::string& token : split(st.spec->stores, ' ')) {
    const auto eq = token.find('=');
    const auto lt = token.find('<');
    StoreOp op{StoreKind::Param, rt::Name(token.substr(0, std::min(eq, lt)).c_str())};
    if (eq != std::string::npos) {
      const std::string value = token.substr(eq + 1);
      if (value == "None") {
        op.kind = StoreKind::None;
      } else if (value == "$") {
        op.kind = StoreKind::Computed;
      } else if (value[0] == '@') {
        op.kind = StoreKind::Member;
        op.member = std::make_shared<Member>(value.substr(1));
      } else {
        spec_error(st.spec->qualname, "bad store '" + token + "'");
      }
    } else if (lt != std::string::npos) {
      std::string source = token.substr(lt + 1);
      if (source[0] == '[') {
        op.kind = StoreKind::ParamList;
        for (const std::string& p : split(source.substr(1, source.size() - 2), ','))
          op.slots.push_back(slot_of(st, p));
      } else if (source.back() == '?') {
        op.kind = StoreKind::ParamOrEmpty;
        op.slot = slot_of(st, source.substr(0, source.size() - 1));
      } else {
        op.slot = slot_of(st, source);
      }
    } else {
      op.slot = slot_of(st, strip_underscore(token));
    }
    st.stores.push_back(std::move(op));
  }
  std::vector<PyObject*> names{"_object_id"_n.ptr(), "_name"_n.ptr()};
  for (const StoreOp& op : st.stores) names.push_back(op.attr.ptr());
  st.fields = std::make_unique<InstanceFields>(names, InstanceFields::Use::Write);
  for (StoreOp& op : st.stores) op.position = st.fields->position(op.attr.ptr());
  st.ready = true;
}

void construct(CtorState& st, rt::Args& a) {
  if (!st.ready) prepare(st, a);
  const int n = a.size();
  constexpr int kMax = 40;
  if (n > kMax) spec_error(st.spec->qualname, "too many parameters");
  PyObject* values[kMax];
  for (int i = 0; i < n; ++i) values[i] = a.ptr(i);
  EntryChecks::Owned converted(n);  // converted floats, owned for the call
  st.entry.apply(a.function(), values, converted);
  Handle self = a.self();
  Ctx ctx(self, st.names.data(), values, n);
  InstanceFields::View view = st.fields->view(self.ptr());
  auto set = [&](std::size_t position, rt::Name name, PyObject* value) {
    store(self, view, position, name, value);
  };
  switch (st.spec->base) {
    case Base::Std:
      set(0, "_object_id"_n, values[st.slot_id]);
      set(1, "_name"_n, values[st.slot_name]);
      break;
    case Base::Rigid: {
      set(0, "_object_id"_n, values[st.slot_id]);
      if (values[st.slot_name] == Py_None)
        set(1, "_name"_n, py::str("N" + rt::str(values[st.slot_id])).ptr());
      else
        set(1, "_name"_n, values[st.slot_name]);
      break;
    }
    case Base::Settings:
      set(0, "_object_id"_n, py::int_(1).ptr());
      set(1, "_name"_n, py::str("").ptr());
      break;
    case Base::None:
      break;
  }
  if (st.spec->check) {
    st.spec->check(ctx);
    view = st.fields->view(self.ptr());  // the check may have stored fields of its own
  }
  for (const StoreOp& op : st.stores) {
    switch (op.kind) {
      case StoreKind::Param:
        set(op.position, op.attr, values[op.slot]);
        break;
      case StoreKind::ParamOrEmpty: {
        PyObject* v = values[op.slot];
        if (rt::truth(v))
          set(op.position, op.attr, v);
        else
          set(op.position, op.attr, new_list(0).ptr());
        break;
      }
      case StoreKind::ParamList: {
        py::object list = new_list(op.slots.size());
        for (std::size_t i = 0; i < op.slots.size(); ++i) {
          PyObject* v = values[op.slots[i]];
          Py_INCREF(v);
          PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), v);
        }
        set(op.position, op.attr, list.ptr());
        break;
      }
      case StoreKind::Member:
        set(op.position, op.attr, op.member->get());
        break;
      case StoreKind::None:
        set(op.position, op.attr, Py_None);
        break;
      case StoreKind::Computed:
        set(op.position, op.attr, ctx.computed(op.attr.ptr()));
        break;
    }
  }
  if (st.spec->post) st.spec->post(ctx);
}

// ---------------------------------------------------------------------------------
// Object maps
//
// Key language, one token per key in map order: `[key=]field[,field...][:mode]`; the key
// defaults to the field's name without its leading underscore. Modes:
//   (none) as stored      opt  left out when None   list   list(value)   optlist
//   ref    object_id      optref                    refs   [object_id of each item]
//   refs_nonempty         enum   member value       optenum   nullenum (value or None)
//   enumlist [values]     list_nonempty             edge   [plane id, n] or edge id
//   pairs  [[object_id, value] for each map entry]
//   enums_any / vals_any  a list over several fields (None kept), left out when all None

enum class KeyMode {
  Plain,
  Opt,
  List,
  OptList,
  ListNonEmpty,
  Ref,
  OptRef,
  Refs,
  RefsNonEmpty,
  Enum,
  OptEnum,
  NullEnum,
  EnumList,
  Edge,
  Pairs,
  EnumsAny,
  ValsAny
};

struct KeyOp {
  rt::Name key;
  KeyMode mode;
  std::vector<rt::Name> fields;
  std::vector<std::size_t> positions;  // of the fields in the map's reader
};

// A dict of the keys a map writes, all None: copied to make a map with those keys.
struct Template {
  std::uint64_t present = 0;  // which of the map's keys it has
  std::unique_ptr<rt::ReadyDict> dict;
};

struct MapState {
  const MapSpec* spec;
  bool ready = false;
  std::vector<KeyOp> keys;
  std::optional<rt::Name> wrapper;
  std::unique_ptr<InstanceFields> reads;  // of every field the keys read
  std::vector<Template> templates;        // by the keys present, the first few seen
  std::unique_ptr<rt::ReadyDict> wrapper_template;
};

KeyMode key_mode(const std::string& mode, const char* where) {
  static const std::pair<const char*, KeyMode> modes[] = {
      {"", KeyMode::Plain},
      {"opt", KeyMode::Opt},
      {"list", KeyMode::List},
      {"optlist", KeyMode::OptList},
      {"list_nonempty", KeyMode::ListNonEmpty},
      {"ref", KeyMode::Ref},
      {"optref", KeyMode::OptRef},
      {"refs", KeyMode::Refs},
      {"refs_nonempty", KeyMode::RefsNonEmpty},
      {"enum", KeyMode::Enum},
      {"optenum", KeyMode::OptEnum},
      {"nullenum", KeyMode::NullEnum},
      {"enumlist", KeyMode::EnumList},
      {"edge", KeyMode::Edge},
      {"pairs", KeyMode::Pairs},
      {"enums_any", KeyMode::EnumsAny},
      {"vals_any", KeyMode::ValsAny},
  };
  for (const auto& [name, m] : modes)
    if (mode == name) return m;
  spec_error(where, "unknown key mode '" + mode + "'");
}

void prepare(MapState& st) {
  for (const std::string& token : split(st.spec->keys, ' ')) {
    const auto colon = token.find(':');
    const std::string mode = colon == std::string::npos ? "" : token.substr(colon + 1);
    std::string body = token.substr(0, colon);
    const auto eq = body.find('=');
    std::string key;
    if (eq != std::string::npos) {
      key = body.substr(0, eq);
      body = body.substr(eq + 1);
    }
    std::vector<std::string> fields = split(body, ',');
    if (key.empty()) key = strip_underscore(fields.at(0));
    KeyOp op{rt::Name(key.c_str()), key_mode(mode, st.spec->cls)};
    for (const std::string& f : fields) op.fields.emplace_back(f.c_str());
    st.keys.push_back(std::move(op));
  }
  if (st.spec->wrapper) st.wrapper.emplace(st.spec->wrapper);
  std::vector<PyObject*> names;
  for (const KeyOp& op : st.keys)
    for (const rt::Name& f : op.fields) names.push_back(f.ptr());
  st.reads = std::make_unique<InstanceFields>(std::move(names), InstanceFields::Use::Read);
  for (KeyOp& op : st.keys)
    for (const rt::Name& f : op.fields) op.positions.push_back(st.reads->position(f.ptr()));
  st.ready = true;
}

py::object edge_value(Handle edge) {
  if (PyTuple_Check(edge.ptr())) {
    PyObject* plane = PySequence_GetItem(edge.ptr(), 0);
    if (!plane) rt::throw_current();
    py::object plane_obj = py::reinterpret_steal<py::object>(plane);
    PyObject* number = PySequence_GetItem(edge.ptr(), 1);
    if (!number) rt::throw_current();
    py::object out = new_list(2);
    PyList_SET_ITEM(out.ptr(), 0, object_id(plane_obj).release().ptr());
    PyList_SET_ITEM(out.ptr(), 1, number);
    return out;
  }
  return object_id(edge);
}

// The value of one key, or a null object when the key is left out.
py::object key_value(Handle self, const InstanceFields::View& view, const KeyOp& op) {
  if (op.mode == KeyMode::EnumsAny || op.mode == KeyMode::ValsAny) {
    py::object out = new_list(op.fields.size());
    bool any = false;
    for (std::size_t i = 0; i < op.fields.size(); ++i) {
      py::object v = field(self, view, op.positions[i], op.fields[i]);
      if (!v.is_none()) {
        any = true;
        if (op.mode == KeyMode::EnumsAny) v = enum_value(v);
      }
      PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), v.release().ptr());
    }
    return any ? out : py::object();
  }
  py::object v = field(self, view, op.positions[0], op.fields[0]);
  switch (op.mode) {
    case KeyMode::Plain:
      return v;
    case KeyMode::Opt:
      return v.is_none() ? py::object() : v;
    case KeyMode::List:
      return as_list(v);
    case KeyMode::OptList:
      return v.is_none() ? py::object() : as_list(v);
    case KeyMode::ListNonEmpty:
      return v.is_none() || !rt::truth(v) ? py::object() : as_list(v);
    case KeyMode::Ref:
      return object_id(v);
    case KeyMode::OptRef:
      return v.is_none() ? py::object() : object_id(v);
    case KeyMode::Refs:
      return map_items(v, [](Handle item) { return object_id(item); });
    case KeyMode::RefsNonEmpty:
      if (v.is_none() || !rt::truth(v)) return py::object();
      return map_items(v, [](Handle item) { return object_id(item); });
    case KeyMode::Enum:
      return enum_value(v);
    case KeyMode::OptEnum:
      return v.is_none() ? py::object() : enum_value(v);
    case KeyMode::NullEnum:
      return v.is_none() ? v : enum_value(v);
    case KeyMode::EnumList:
      return map_items(v, [](Handle item) { return enum_value(item); });
    case KeyMode::Edge:
      return edge_value(v);
    case KeyMode::Pairs: {
      py::object items = rt::call(v, "items"_n);
      return map_items(items, [](Handle pair) {
        py::object out = new_list(2);
        PyObject* key = PySequence_GetItem(pair.ptr(), 0);
        if (!key) rt::throw_current();
        py::object key_obj = py::reinterpret_steal<py::object>(key);
        PyObject* coefficient = PySequence_GetItem(pair.ptr(), 1);
        if (!coefficient) rt::throw_current();
        PyList_SET_ITEM(out.ptr(), 0, object_id(key_obj).release().ptr());
        PyList_SET_ITEM(out.ptr(), 1, coefficient);
        return out;
      });
    }
    default:
      return v;
  }
}

py::object steal_dict(PyObject* d) {
  if (!d) rt::throw_current();
  return py::reinterpret_steal<py::object>(d);
}

// An empty dict that grows key by key as Python's own do (a presized one has a larger, general
// table).
py::object new_dict() { return steal_dict(PyDict_New()); }

// Maps are made by copying a dict that has their keys (in their order, values None) and
// putting the values into the copy's entries: the keys are neither hashed nor probed again.
// Where the copy is not in the layout read (other Python versions), the keys are set one by
// one.

// Owns the values of one map until the dict takes them.
class MapValues {
 public:
  static constexpr std::size_t kMax = 64;
  MapValues() = default;
  MapValues(const MapValues&) = delete;
  MapValues& operator=(const MapValues&) = delete;
  ~MapValues() {
    for (std::size_t i = 0; i < n_; ++i) Py_DECREF(values_[i]);
  }
  void add(py::object v) { values_[n_++] = v.release().ptr(); }
  std::size_t size() const { return n_; }
  PyObject* operator[](std::size_t i) const { return values_[i]; }
  PyObject* const* data() const { return values_; }
  // Hands the references over.
  void release() { n_ = 0; }

 private:
  PyObject* values_[kMax];
  std::size_t n_ = 0;
};

// A ready dict of `names` set to None, to be copied (rt::ReadyDict).
std::unique_ptr<rt::ReadyDict> make_template(const std::vector<PyObject*>& names) {
  return std::make_unique<rt::ReadyDict>(names, std::vector<PyObject*>(names.size(), Py_None),
                                         "_ObjectMap");
}

// A copy of `templ` holding `values` in its entries (which it then owns), or a null object
// when the copy is not filled in place.
py::object fill_template(const rt::ReadyDict& templ, MapValues& values) {
  py::object out = templ.fill_taking(values.data());
  if (out) values.release();
  return out;
}

const rt::ReadyDict* template_for(MapState& st, std::uint64_t present) {
  for (const Template& t : st.templates)
    if (t.present == present) return t.dict.get();
  if (st.templates.size() >= 8) return nullptr;  // a map whose keys vary this much is rare
  std::vector<PyObject*> names;
  for (std::size_t i = 0; i < st.keys.size(); ++i)
    if (present & (std::uint64_t{1} << i)) names.push_back(st.keys[i].key.ptr());
  st.templates.push_back(Template{present, make_template(names)});
  return st.templates.back().dict.get();
}

py::object serialize_by_keys(MapState& st, Handle self, const InstanceFields::View& view) {
  py::object fields = new_dict();
  for (const KeyOp& op : st.keys) {
    py::object v = key_value(self, view, op);
    if (v && PyDict_SetItem(fields.ptr(), op.key.ptr(), v.ptr()) < 0) rt::throw_current();
  }
  return fields;
}

py::object serialize(MapState& st, Handle self) {
  if (!st.ready) prepare(st);
  const InstanceFields::View view = st.reads->view(self.ptr());
  py::object fields;
  if (st.keys.size() <= MapValues::kMax) {
    MapValues values;
    std::uint64_t present = 0;
    for (std::size_t i = 0; i < st.keys.size(); ++i) {
      py::object v = key_value(self, view, st.keys[i]);
      if (!v) continue;
      present |= std::uint64_t{1} << i;
      values.add(std::move(v));
    }
    if (const rt::ReadyDict* templ = template_for(st, present))
      fields = fill_template(*templ, values);
    if (!fields) {
      fields = new_dict();
      std::size_t k = 0;
      for (std::size_t i = 0; i < st.keys.size(); ++i)
        if (present & (std::uint64_t{1} << i))
          if (PyDict_SetItem(fields.ptr(), st.keys[i].key.ptr(), values[k++]) < 0)
            rt::throw_current();
    }
  } else {
    fields = serialize_by_keys(st, self, view);
  }
  if (!st.wrapper) return fields;
  if (!st.wrapper_template) st.wrapper_template = make_template({st.wrapper->ptr()});
  MapValues inner;
  inner.add(fields);
  py::object out = fill_template(*st.wrapper_template, inner);
  if (out) return out;
  out = new_dict();
  if (PyDict_SetItem(out.ptr(), st.wrapper->ptr(), fields.ptr()) < 0) rt::throw_current();
  return out;
}

// ---------------------------------------------------------------------------------
// Properties
//
// Getter language: `field[,field...][:mode]` or `=@Member` or `=None`. Modes:
//   (none) as stored   list / tuple / dict   a new copy    list_or_empty  [] for None
//   or_zero  the value when true, else 0.0    or_false  the value when true, else False
//   or@M     the value when true, else M      none_or@M the value unless None, else M
//   choice@M1@M2  M1 when the field is None, else M2
//   tuple_or@M    a tuple of several fields, None replaced by M
//   edge_plane    the plane of an edge reference     name  the checked name

enum class PropMode {
  Plain,
  List,
  Tuple,
  Dict,
  ListOrEmpty,
  OrZero,
  OrFalse,
  OrMember,
  NoneOrMember,
  Choice,
  TupleOrMember,
  EdgePlane,
  Name,
  Const,
  ReturnNone
};

struct PropState {
  const PropSpec* spec;
  bool ready = false;
  PropMode mode = PropMode::Plain;
  std::vector<rt::Name> fields;
  std::shared_ptr<Member> first;
  std::shared_ptr<Member> second;
};

void prepare(PropState& st) {
  const std::string spec = st.spec->spec;
  if (spec == "=None") {
    st.mode = PropMode::ReturnNone;
  } else if (spec.rfind("=@", 0) == 0) {
    st.mode = PropMode::Const;
    st.first = std::make_shared<Member>(spec.substr(2));
  } else {
    const auto colon = spec.find(':');
    for (const std::string& f : split(spec.substr(0, colon), ','))
      st.fields.emplace_back(f.c_str());
    // "or@A.B.C" -> mode "or" and the member A.B.C
    std::vector<std::string> members =
        split(colon == std::string::npos ? "" : spec.substr(colon + 1), '@');
    const std::string mode = members.empty() ? "" : members.front();
    if (!members.empty()) members.erase(members.begin());
    static const std::pair<const char*, PropMode> modes[] = {
        {"", PropMode::Plain},
        {"list", PropMode::List},
        {"tuple", PropMode::Tuple},
        {"dict", PropMode::Dict},
        {"list_or_empty", PropMode::ListOrEmpty},
        {"or_zero", PropMode::OrZero},
        {"or_false", PropMode::OrFalse},
        {"or", PropMode::OrMember},
        {"none_or", PropMode::NoneOrMember},
        {"choice", PropMode::Choice},
        {"tuple_or", PropMode::TupleOrMember},
        {"edge_plane", PropMode::EdgePlane},
        {"name", PropMode::Name},
    };
    bool found = false;
    for (const auto& [name, m] : modes)
      if (mode == name) {
        st.mode = m;
        found = true;
      }
    if (!found) spec_error(st.spec->qualname, "unknown property mode '" + mode + "'");
    if (!members.empty()) st.first = std::make_shared<Member>(members[0]);
    if (members.size() > 1) st.second = std::make_shared<Member>(members[1]);
  }
  st.ready = true;
}

py::object get_property(PropState& st, Handle self) {
  if (!st.ready) prepare(st);
  auto member = [](const std::shared_ptr<Member>& m) {
    return py::reinterpret_borrow<py::object>(m->get());
  };
  switch (st.mode) {
    case PropMode::ReturnNone:
      return py::none();
    case PropMode::Const:
      return member(st.first);
    case PropMode::TupleOrMember: {
      PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(st.fields.size()));
      if (!tuple) rt::throw_current();
      py::object out = py::reinterpret_steal<py::object>(tuple);
      for (std::size_t i = 0; i < st.fields.size(); ++i) {
        py::object v = rt::getattr(self, st.fields[i]);
        if (v.is_none()) v = member(st.first);
        PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), v.release().ptr());
      }
      return out;
    }
    case PropMode::Tuple:
      if (st.fields.size() > 1) {
        PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(st.fields.size()));
        if (!tuple) rt::throw_current();
        py::object out = py::reinterpret_steal<py::object>(tuple);
        for (std::size_t i = 0; i < st.fields.size(); ++i)
          PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i),
                           rt::getattr(self, st.fields[i]).release().ptr());
        return out;
      }
      break;
    default:
      break;
  }
  py::object v = rt::getattr(self, st.fields[0]);
  switch (st.mode) {
    case PropMode::Plain:
      return v;
    case PropMode::List:
      return as_list(v);
    case PropMode::Tuple:
      return as_tuple(v);
    case PropMode::Dict: {
      PyObject* copy =
          PyDict_Check(v.ptr())
              ? PyDict_Copy(v.ptr())
              : PyObject_CallOneArg(reinterpret_cast<PyObject*>(&PyDict_Type), v.ptr());
      if (!copy) rt::throw_current();
      return py::reinterpret_steal<py::object>(copy);
    }
    case PropMode::ListOrEmpty:
      return v.is_none() ? new_list(0) : as_list(v);
    case PropMode::OrZero:
      return rt::truth(v) ? v : py::float_(0.0);
    case PropMode::OrFalse:
      return rt::truth(v) ? v : py::bool_(false);
    case PropMode::OrMember:
      return rt::truth(v) ? v : member(st.first);
    case PropMode::NoneOrMember:
      return v.is_none() ? member(st.first) : v;
    case PropMode::Choice:
      return v.is_none() ? member(st.first) : member(st.second);
    case PropMode::EdgePlane:
      return edge_plane(v);
    case PropMode::Name:
      if (!v.is_none() && !PyUnicode_CheckExact(v.ptr())) {
        PyErr_Format(PyExc_TypeError, "Expected %.16s, got %.200s", "unicode",
                     Py_TYPE(v.ptr())->tp_name);
        rt::throw_current();
      }
      return v;
    default:
      return v;
  }
}

}  // namespace

void declare_objects(rt::Module& m, const std::vector<CtorSpec>& ctors,
                     const std::vector<MapSpec>& maps, const std::vector<PropSpec>& props) {
  for (const CtorSpec& spec : ctors) {
    auto st = std::make_shared<CtorState>();
    st->spec = &spec;
    m.body(spec.qualname, [st](rt::Args& a) { construct(*st, a); });
  }
  for (const MapSpec& spec : maps) {
    auto st = std::make_shared<MapState>();
    st->spec = &spec;
    const std::string q = std::string(spec.cls) + "._serialize";
    m.body(q.c_str(), [st](Handle self) { return serialize(*st, self); });
  }
  for (const PropSpec& spec : props) {
    auto st = std::make_shared<PropState>();
    st->spec = &spec;
    m.body(spec.qualname, [st](Handle self) { return get_property(*st, self); });
  }
  for (const char* q : kAbstractNone) m.body(q, [](Handle) { return py::none(); });
}

}  // namespace lumora::brenko
