// The generic bodies behind the Brenko object classes: one constructor, one object-map
// writer and one property getter, each driven by the class's spec (tables.cpp).
#include "external/brenko/object/objects.hpp"

#include "external/brenko/entry_checks.hpp"
#include "runtime/fields.hpp"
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
// Field stores

namespace {

// obj.name = value through the public attribute store (the generic one called at once where
// the type has it).
void store(Handle obj, rt::Name name, PyObject* value) {
  PyObject* o = obj.ptr();
  if (Py_TYPE(o)->tp_setattro == PyObject_GenericSetAttr) {
    if (PyObject_GenericSetAttr(o, name.ptr(), value) < 0) rt::throw_current();
  } else {
    rt::setattr(obj, name, value);
  }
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
  static EnumTypes types;
  return types;
}

}  // namespace

void collect_enum_types() {
  const py::object enum_base = rt::getattr(py::module_::import("enum"), "Enum"_n);
  const py::object globals = rt::borrow(PyModule_GetDict(rt::this_module().ptr()));
  for (const auto& item : rt::borrow<py::dict>(globals)) {
    if (!PyType_Check(item.second.ptr())) continue;
    // The enumerations declared in the class's own namespace.
    const py::object members = rt::call(rt::getattr(item.second, "__dict__"_n), "values"_n);
    for (const Handle member : members) {
      if (!PyType_Check(member.ptr())) continue;
      const int is_enum = PyObject_IsSubclass(member.ptr(), enum_base.ptr());
      if (is_enum < 0) rt::throw_current();
      if (!is_enum) continue;
      Py_INCREF(member.ptr());  // kept for the process, as the module's classes are
      enum_types().add(reinterpret_cast<PyTypeObject*>(member.ptr()));
    }
  }
}

py::object enum_value(Handle member) {
  // The module's own members keep their value in `_value_`; anything else is asked for
  // its `value` as written.
  static rt::InstanceFields reads({"_value_"_n});
  if (enum_types().has(Py_TYPE(member.ptr()))) return reads.get(member, 0);
  return rt::getattr(member, "value"_n);
}

py::object object_id(Handle obj) {
  static const rt::Own own("object_id"_n, "_BrenkoObject.object_id");
  static rt::InstanceFields reads({"_object_id"_n});
  // The property's own read of `_object_id`, where no __getattribute__ sees `object_id` first.
  if (Py_TYPE(obj.ptr())->tp_getattro == PyObject_GenericGetAttr && own.used_by(obj))
    return reads.get(obj, 0);
  return rt::getattr(obj, "object_id"_n);
}

py::object edge_plane(Handle edge) {
  if (PyTuple_Check(edge.ptr())) return rt::steal(PySequence_GetItem(edge.ptr(), 0));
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
  return rt::steal(PyList_New(static_cast<Py_ssize_t>(n)));
}

py::object as_list(Handle value) {
  return rt::steal(PySequence_List(value.ptr()));
}

py::object as_tuple(Handle value) {
  return rt::steal(PySequence_Tuple(value.ptr()));
}

// seq[i]
py::object item(Handle seq, Py_ssize_t i) {
  return rt::steal(PySequence_GetItem(seq.ptr(), i));
}

// [first, second]
py::object pair(py::object first, py::object second) {
  py::object out = new_list(2);
  PyList_SET_ITEM(out.ptr(), 0, first.release().ptr());
  PyList_SET_ITEM(out.ptr(), 1, second.release().ptr());
  return out;
}

// [f(item) for item in value]. `f` can run Python code (an `object_id` or `value` of the
// caller's own) that changes a list, so a list is read as its iterator reads it: its length
// again at each step, and each item held while `f` runs.
template <class F>
py::object map_items(Handle value, F f) {
  const py::object seq = rt::steal(PySequence_Fast(value.ptr(), "a sequence is expected"));
  if (PyList_Check(seq.ptr())) {
    py::object out = new_list(0);
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(seq.ptr()); ++i) {
      const py::object item = rt::borrow(PyList_GET_ITEM(seq.ptr(), i));
      if (PyList_Append(out.ptr(), f(item).ptr()) < 0) rt::throw_current();
    }
    return out;
  }
  const Py_ssize_t n = PyTuple_GET_SIZE(seq.ptr());
  py::object out = new_list(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    PyList_SET_ITEM(out.ptr(), i, f(PyTuple_GET_ITEM(seq.ptr(), i)).release().ptr());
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
  auto set = [&](rt::Name name, PyObject* value) { store(self, name, value); };
  if (st.spec->first) st.spec->first(ctx);
  switch (st.spec->base) {
    case Base::Std:
      set("_object_id"_n, values[st.slot_id]);
      set("_name"_n, values[st.slot_name]);
      break;
    case Base::Rigid: {
      set("_object_id"_n, values[st.slot_id]);
      if (values[st.slot_name] == Py_None)
        set("_name"_n, py::str("N" + rt::str(values[st.slot_id])).ptr());
      else
        set("_name"_n, values[st.slot_name]);
      break;
    }
    case Base::Settings:
      set("_object_id"_n, py::int_(1).ptr());
      set("_name"_n, py::str("").ptr());
      break;
    case Base::None:
      break;
  }
  if (st.spec->check) st.spec->check(ctx);
  for (const StoreOp& op : st.stores) {
    switch (op.kind) {
      case StoreKind::Param:
        set(op.attr, values[op.slot]);
        break;
      case StoreKind::ParamOrEmpty: {
        PyObject* v = values[op.slot];
        if (rt::truth(v))
          set(op.attr, v);
        else
          set(op.attr, new_list(0).ptr());
        break;
      }
      case StoreKind::ParamList: {
        py::object list = new_list(op.slots.size());
        for (std::size_t i = 0; i < op.slots.size(); ++i) {
          PyObject* v = values[op.slots[i]];
          Py_INCREF(v);
          PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), v);
        }
        set(op.attr, list.ptr());
        break;
      }
      case StoreKind::Member:
        set(op.attr, op.member->get());
        break;
      case StoreKind::None:
        set(op.attr, Py_None);
        break;
      case StoreKind::Computed:
        set(op.attr, ctx.computed(op.attr.ptr()));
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
  std::unique_ptr<rt::InstanceFields> reads;  // of every field the keys read
  std::vector<Template> templates;            // by the keys present, the first few seen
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
  std::vector<rt::Name> names;
  for (KeyOp& op : st.keys)
    for (const rt::Name& f : op.fields) {
      const auto known = std::find_if(names.begin(), names.end(),
                                      [&](const rt::Name& n) { return n.ptr() == f.ptr(); });
      op.positions.push_back(static_cast<std::size_t>(known - names.begin()));
      if (known == names.end()) names.push_back(f);
    }
  st.reads = std::make_unique<rt::InstanceFields>(std::move(names));
  st.ready = true;
}

py::object edge_value(Handle edge) {
  if (PyTuple_Check(edge.ptr())) {
    return pair(object_id(item(edge, 0)), item(edge, 1));
  }
  return object_id(edge);
}

// The value of one key, or a null object when the key is left out.
py::object key_value(Handle self, rt::InstanceFields& reads, const KeyOp& op) {
  if (op.mode == KeyMode::EnumsAny || op.mode == KeyMode::ValsAny) {
    py::object out = new_list(op.fields.size());
    bool any = false;
    for (std::size_t i = 0; i < op.fields.size(); ++i) {
      py::object v = reads.get(self, op.positions[i]);
      if (!v.is_none()) {
        any = true;
        if (op.mode == KeyMode::EnumsAny) v = enum_value(v);
      }
      PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), v.release().ptr());
    }
    return any ? out : py::object();
  }
  py::object v = reads.get(self, op.positions[0]);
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
      return map_items(
          items, [](Handle entry) { return pair(object_id(item(entry, 0)), item(entry, 1)); });
    }
    default:
      return v;
  }
}

// An empty dict that grows key by key as Python's own do (a presized one has a larger, general
// table).
py::object new_dict() {
  return rt::steal(PyDict_New());
}

// Maps are copies of a ready dict of their keys (in their order, values None) given their
// values (rt::ReadyDict).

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

// A copy of `templ` holding `values`, which it takes over (also when it fails).
py::object fill_template(const rt::ReadyDict& templ, MapValues& values) {
  values.release();
  return templ.fill_taking(values.data());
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

py::object serialize_by_keys(MapState& st, Handle self) {
  py::object fields = new_dict();
  for (const KeyOp& op : st.keys) {
    py::object v = key_value(self, *st.reads, op);
    if (v && PyDict_SetItem(fields.ptr(), op.key.ptr(), v.ptr()) < 0) rt::throw_current();
  }
  return fields;
}

py::object serialize(MapState& st, Handle self) {
  if (!st.ready) prepare(st);
  py::object fields;
  if (st.keys.size() <= MapValues::kMax) {
    MapValues values;
    std::uint64_t present = 0;
    for (std::size_t i = 0; i < st.keys.size(); ++i) {
      py::object v = key_value(self, *st.reads, st.keys[i]);
      if (!v) continue;
      present |= std::uint64_t{1} << i;
      values.add(std::move(v));
    }
    if (const rt::ReadyDict* templ = template_for(st, present)) {
      fields = fill_template(*templ, values);
    } else {
      fields = new_dict();
      std::size_t k = 0;
      for (std::size_t i = 0; i < st.keys.size(); ++i)
        if (present & (std::uint64_t{1} << i))
          if (PyDict_SetItem(fields.ptr(), st.keys[i].key.ptr(), values[k++]) < 0)
            rt::throw_current();
    }
  } else {
    fields = serialize_by_keys(st, self);
  }
  if (!st.wrapper) return fields;
  if (!st.wrapper_template) st.wrapper_template = make_template({st.wrapper->ptr()});
  MapValues inner;
  inner.add(std::move(fields));
  return fill_template(*st.wrapper_template, inner);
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
  auto member = [](const std::shared_ptr<Member>& m) { return rt::borrow(m->get()); };
  switch (st.mode) {
    case PropMode::ReturnNone:
      return py::none();
    case PropMode::Const:
      return member(st.first);
    case PropMode::TupleOrMember: {
      py::object out = rt::steal(PyTuple_New(static_cast<Py_ssize_t>(st.fields.size())));
      for (std::size_t i = 0; i < st.fields.size(); ++i) {
        py::object v = rt::getattr(self, st.fields[i]);
        if (v.is_none()) v = member(st.first);
        PyTuple_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), v.release().ptr());
      }
      return out;
    }
    case PropMode::Tuple:
      if (st.fields.size() > 1) {
        py::object out = rt::steal(PyTuple_New(static_cast<Py_ssize_t>(st.fields.size())));
        for (std::size_t i = 0; i < st.fields.size(); ++i)
          PyTuple_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i),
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
    case PropMode::Dict:
      if (PyDict_Check(v.ptr())) return rt::steal(PyDict_Copy(v.ptr()));
      return rt::call(reinterpret_cast<PyObject*>(&PyDict_Type), v);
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
      if (!v.is_none() && !PyUnicode_CheckExact(v.ptr()))
        rt::raise(PyExc_TypeError,
                  "Expected unicode, got " + std::string(Py_TYPE(v.ptr())->tp_name).substr(0, 200));
      return v;
    default:
      return v;
  }
}

}  // namespace

void object_bodies(rt::Module& m) {
  for (const CtorSpec& spec : constructor_specs()) {
    auto st = std::make_shared<CtorState>();
    st->spec = &spec;
    m.body(spec.qualname, [st](rt::Args& a) { construct(*st, a); });
  }
  for (const MapSpec& spec : map_specs()) {
    auto st = std::make_shared<MapState>();
    st->spec = &spec;
    const std::string q = std::string(spec.cls) + "._serialize";
    m.body(q.c_str(), [st](Handle self) { return serialize(*st, self); });
  }
  for (const PropSpec& spec : property_specs()) {
    auto st = std::make_shared<PropState>();
    st->spec = &spec;
    m.body(spec.qualname, [st](Handle self) { return get_property(*st, self); });
  }
  for (const char* q : kAbstractNone) m.body(q, [](Handle) { return py::none(); });
}

}  // namespace lumora::brenko
