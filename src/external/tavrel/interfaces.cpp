// The object interfaces: the container protocol over the objects each one created, and the
// operations that record calls of the Tavrel object model.
#include "external/tavrel/tavrel.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lumora::tavrel {
namespace {

const char* const kInterfaces[] = {"ReferenceInterface",
                                   "MaterialInterface",
                                   "NodeInterface",
                                   "CrossSectionInterface",
                                   "LineInterface",
                                   "DomainInterface",
                                   "NodeSupportInterface",
                                   "LineSupportInterface",
                                   "LoadCaseInterface",
                                   "LoadInterface",
                                   "LoadCombinationInterface",
                                   "SectionInterface"};

// Look-ups of one interface, kept beside it rather than among its attributes. A kept look-up
// answers only while it holds for the objects as they are now; otherwise it is made again.
struct Lookups {
  py::object ref;  // weak reference to the interface
  // Name check: the objects of `_objects` whose names were read, in their places, the watch of
  // each, their classes and the set of the names.
  std::vector<PyObject*> named;
  std::vector<Watch> named_ends;
  std::vector<PyTypeObject*> named_types;
  py::object names;
  std::uint64_t names_changes = 0;  // changes() when the names were read
  // Member look-up of a line interface: the `_members` map the node index was made from (not
  // held: its stamp tells of its end), its stamp then, changes() then, the watches of its
  // members and their lines, and the index: id(node) -> tuple of the line ids of the members
  // that end at it (one entry per end).
  PyObject* members = nullptr;
  std::uint64_t version = 0;
  std::uint64_t nodes_changes = 0;
  std::vector<Watch> node_ends;
  py::object nodes;
#if !LUMORA_INTERNALS && PY_VERSION_HEX < 0x030C0000
  // The map's entries as the index read them (keys held), compared at each look-up.
  std::vector<std::pair<py::object, PyObject*>> entries;
#endif
};

using LookupTable = std::unordered_map<PyObject*, Lookups>;
LookupTable& lookup_table() {
  static auto* table = new LookupTable();  // kept for the process
  return *table;
}

bool refers_to(Handle ref, Handle obj) {
#if PY_VERSION_HEX >= 0x030D0000
  PyObject* target = nullptr;
  if (PyWeakref_GetRef(ref.ptr(), &target) < 0) rt::throw_current();
  Py_XDECREF(target);  // `obj` is alive, so a target equal to it stays alive too
  return target == obj.ptr();
#else
  return PyWeakref_GetObject(ref.ptr()) == obj.ptr();
#endif
}

bool still_alive(Handle ref) {
#if PY_VERSION_HEX >= 0x030D0000
  PyObject* target = nullptr;
  if (PyWeakref_GetRef(ref.ptr(), &target) < 0) rt::throw_current();
  Py_XDECREF(target);
  return target != nullptr;
#else
  return PyWeakref_GetObject(ref.ptr()) != Py_None;
#endif
}

// The look-ups of `self`, or null when it takes no weak reference (it then has none).
Lookups* lookups(Handle self) {
  LookupTable& table = lookup_table();
  auto it = table.find(self.ptr());
  if (it != table.end() && refers_to(it->second.ref, self)) return &it->second;
  if (it != table.end()) table.erase(it);  // left by an interface that is gone
  PyObject* ref = PyWeakref_NewRef(self.ptr(), nullptr);
  if (!ref) {
    PyErr_Clear();
    return nullptr;
  }
  if (table.size() >= 64 && table.size() % 64 == 0) {
    for (auto i = table.begin(); i != table.end();) {
      i = still_alive(i->second.ref) ? std::next(i) : table.erase(i);
    }
  }
  Lookups& made = table[self.ptr()];
  made.ref = rt::steal(ref);
  return &made;
}

// Identity membership: an object of the kit is looked for at its own position first, anything
// else (and a kit object not found there) among all objects.
bool holds(Handle self, Handle o) {
  py::object objects = rt::getattr(self, "_objects"_n);
  if (PyList_CheckExact(objects.ptr())) {
    const int kit = PyObject_IsInstance(o.ptr(), rt::global("Object"_n).ptr());
    if (kit < 0) rt::throw_current();
    if (kit) {
      // Membership never fails: an id that cannot be read sends the test through all objects.
      const py::object id = rt::catching(
          PyExc_Exception, [&] { return rt::getattr(o, "id"_n); }, [] { return py::object(); });
      if (id && PyLong_CheckExact(id.ptr())) {
        const Py_ssize_t at = PyLong_AsSsize_t(id.ptr()) - 1;
        if (at == -2 && PyErr_Occurred()) PyErr_Clear();
        if (at >= 0 && at < PyList_GET_SIZE(objects.ptr()) &&
            PyList_GET_ITEM(objects.ptr(), at) == o.ptr())
          return true;
      }
    }
  }
  for (py::handle obj : objects)
    if (obj.ptr() == o.ptr()) return true;
  return false;
}

void container_bodies(rt::Module& m) {
  m.body("_Interface.__init__", [](Handle self) {
    rt::setattr(self, "_instructions"_n, rt::call(rt::global("_InstructionList"_n)));
    rt::setattr(self, "_objects"_n, py::list());
  });
  for (const char* op : {"__contains__", "__getitem__", "__iter__", "__len__"}) {
    const std::string q = std::string("_Interface.") + op;
    m.add_body(q.c_str(),
               rt::Body{[](const rt::Function&, PyObject* const*) -> py::object {
                          raise_bare(PyExc_NotImplementedError);
                        },
                        std::string(op) == "__iter__" || std::string(op) == "__len__" ? 1 : 2},
               {});
  }
  m.body("_Interface._serialize",
         [](Handle self) { return rt::call(rt::getattr(self, "_instructions"_n), "serialize"_n); });

  for (const char* cls : kInterfaces) {
    const std::string c(cls);
    m.body((c + ".__contains__").c_str(), [](Handle self, Handle o) { return holds(self, o); });
    m.body((c + ".__getitem__").c_str(), [](Handle self, Handle i) {
      py::object objects = rt::getattr(self, "_objects"_n);
      return rt::steal(PyObject_GetItem(objects.ptr(), i.ptr()));
    });
    m.body((c + ".__iter__").c_str(),
           [](Handle self) { return rt::iter(rt::getattr(self, "_objects"_n)); });
    m.body((c + ".__len__").c_str(), [](Handle self) {
      const Py_ssize_t n = PyObject_Length(rt::getattr(self, "_objects"_n).ptr());
      if (n < 0) rt::throw_current();
      return py::int_(n);
    });
  }

  m.body("LineInterface.__init__", [](Handle self) {
    rt::call(rt::getattr(rt::global("_Interface"_n), "__init__"_n), self);
    rt::setattr(self, "_members"_n, py::dict());
  });
  m.body("NodeSupportInterface.__init__", [](Handle self, Handle lines) {
    rt::call(rt::getattr(rt::global("_Interface"_n), "__init__"_n), self);
    rt::setattr(self, "_lines"_n, lines);
  });
}

// ---------------------------------------------------------------------------------
// What every creating operation shares

py::object instructions_of(Handle self) {
  return rt::getattr(self, "_instructions"_n);
}

// The identifier of the next object: the number of objects the interface holds, plus one.
Py_ssize_t next_id(Handle self) {
  const Py_ssize_t n = PyObject_Length(rt::getattr(self, "_objects"_n).ptr());
  if (n < 0) rt::throw_current();
  return n + 1;
}

// Appends a new object to the interface's list.
void keep(Handle self, Handle obj) {
  py::object objects = rt::getattr(self, "_objects"_n);
  if (PyList_CheckExact(objects.ptr())) {
    if (PyList_Append(objects.ptr(), obj.ptr()) < 0) rt::throw_current();
  } else {
    rt::call(objects, "append"_n, obj);
  }
}

void forget_names(Lookups* l) {
  l->named.clear();
  l->named_ends.clear();
  l->named_types.clear();
  l->names = py::set();
}

// The kept answer of the name check, where the kept names hold: every object read is still at its
// place in `_objects` and is read as its class declares, and nothing changed since. The names of
// the objects appended since are read now. None where no kept answer can be given.
std::optional<bool> kept_name_taken(Handle self, Handle objects, Handle name) {
  Lookups* l = lookups(self);
  if (!l) return std::nullopt;
  PyObject* list = objects.ptr();
  const auto size = static_cast<std::size_t>(PyList_GET_SIZE(list));
  PyObject** items = PySequence_Fast_ITEMS(list);
  const std::size_t kept = l->named.size();
  bool holds = l->names && l->names_changes == changes() && size >= kept &&
               (kept == 0 || std::memcmp(items, l->named.data(), kept * sizeof(PyObject*)) == 0);
  for (PyTypeObject* type : l->named_types) holds = holds && reads_as_declared(type, true);
  if (!holds) forget_names(l);
  l->names_changes = changes();
  for (std::size_t i = l->named.size(); i < size; ++i) {
    PyObject* obj = items[i];
    PyTypeObject* type = Py_TYPE(obj);
    const py::object held = rt::borrow(obj);
    Watch end = shown(obj) || !reads_as_declared(type, true) ? Watch() : Watch(held);
    if (!end) {
      forget_names(l);
      return std::nullopt;
    }
    // The class's own `name`, which runs no code of the app.
    const py::object read = rt::getattr(held, "name"_n);
    if (!read.is_none() && !PyUnicode_CheckExact(read.ptr())) {
      forget_names(l);
      return std::nullopt;
    }
    if (PySet_Add(l->names.ptr(), read.ptr()) < 0) rt::throw_current();
    l->named.push_back(obj);
    l->named_ends.push_back(std::move(end));
    if (std::find(l->named_types.begin(), l->named_types.end(), type) == l->named_types.end())
      l->named_types.push_back(type);
  }
  const int found = PySet_Contains(l->names.ptr(), name.ptr());
  if (found < 0) rt::throw_current();
  return found != 0;
}

// Whether an object of the interface has the name: the `name` of every object in `_objects` now,
// compared with it.
bool name_taken(Handle self, Handle name) {
  py::object objects = rt::getattr(self, "_objects"_n);
  if (PyList_CheckExact(objects.ptr()) && PyUnicode_CheckExact(name.ptr()))
    if (const std::optional<bool> kept = kept_name_taken(self, objects, name)) return *kept;
  py::list names;
  for (py::handle obj : objects) names.append(rt::getattr(obj, "name"_n));
  const int found = PySequence_Contains(names.ptr(), name.ptr());
  if (found < 0) rt::throw_current();
  return found != 0;
}

// A given non-empty name, else the identifier as decimal text; refused when another object of
// the interface has it.
py::object effective_name(Handle self, Handle name, Py_ssize_t id, const char* kind) {
  py::object effective = PyUnicode_Check(name.ptr()) && PyUnicode_GET_LENGTH(name.ptr()) > 0
                             ? rt::borrow(name)
                             : py::object(py::str(std::to_string(id)));
  if (name_taken(self, effective))
    model_error(std::string(kind) + " with name '" + rt::str(effective) + "' already exists");
  return effective;
}

py::list ids_of(Handle objects) {
  py::list ids;
  for (py::handle obj : objects) ids.append(id_of(obj));
  return ids;
}

// `value` when it is neither None nor zero, else 0.0 (optional numbers that Tavrel reads as
// "not set" when zero).
py::object or_zero(Handle value) {
  if (rt::truth(value)) return json_ready(value);
  return py::float_(0.0);
}

bool equals(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r;
}

// ---------------------------------------------------------------------------------
// References, materials, nodes and cross sections

void references_bodies(rt::Module& m) {
  m.body("ReferenceInterface.create_point", [](Handle self, Handle x, Handle y, Handle z) {
    py::object ref = rt::call(rt::global("_ReferencePoint"_n), next_id(self), x, y, z);
    rt::call(self, "_add_reference"_n, ref);
    return ref;
  });
  auto two = [](rt::Name cls) {
    return [cls](Handle self, Handle p1, Handle p2) {
      py::object ref = rt::call(rt::global(cls), next_id(self), p1, p2);
      rt::call(self, "_add_reference"_n, ref);
      return ref;
    };
  };
  m.body("ReferenceInterface.create_vector", two("_ReferenceVector"_n));
  m.body("ReferenceInterface.create_axis", two("_ReferenceAxis"_n));
  m.body("ReferenceInterface.create_plane", [](Handle self, Handle p1, Handle p2, Handle p3) {
    py::object ref = rt::call(rt::global("_ReferencePlane"_n), next_id(self), p1, p2, p3);
    rt::call(self, "_add_reference"_n, ref);
    return ref;
  });
  m.body("ReferenceInterface.create_angle", [](Handle self, Handle angle) {
    py::object ref = rt::call(rt::global("_ReferenceAngle"_n), next_id(self), angle);
    rt::call(self, "_add_reference"_n, ref);
    return ref;
  });
  m.body("ReferenceInterface._add_reference", [](Handle self, Handle reference) {
    py::dict item;
    put(item, "ReferenceType"_n, value_of(rt::getattr(reference, "_type"_n)));
    put(item, "ReferenceData"_n, rt::call(reference, "_serialize"_n));
    py::dict params;
    put(params, "Item"_n, item);
    record_function(instructions_of(self), "Add"_n, params);
    keep(self, reference);
  });
}

void materials_bodies(rt::Module& m) {
  m.body("MaterialInterface.create_concrete_eurocode", [](rt::Args& a) {
    enum {
      E_X = 1,
      E_Y,
      E_Z,
      NU_X,
      NU_Y,
      NU_Z,
      ALPHA_X,
      ALPHA_Y,
      ALPHA_Z,
      RHO,
      F_CK,
      GAMMA_C,
      ALPHA_CC,
      PHI_T,
      CODE,
      NAME
    };
    Handle self = a.self();
    const Py_ssize_t id = next_id(self);
    py::object name = effective_name(self, a[NAME], id, "Material");
    // A direction left out takes the x-direction value; a given one is written as given.
    auto directional = [&](int i, int x) { return json_ready(a.is_none(i) ? a[x] : a[i]); };
    Handle code = a[CODE];
    py::dict params;
    put(params, "NationalDesignName"_n, py::str(""));
    put(params, "MaterialDesignName"_n,
        PyUnicode_Check(code.ptr()) && PyUnicode_GET_LENGTH(code.ptr()) > 0 ? rt::borrow(code)
                                                                            : py::str(""));
    put(params, "Name"_n, name);
    put_int(params, "FillColour"_n, 0);
    put_int(params, "ContourColour"_n, 0);
    put(params, "Ex"_n, a[E_X]);
    put(params, "Ey"_n, directional(E_Y, E_X));
    put(params, "Ez"_n, directional(E_Z, E_X));
    put(params, "Nux"_n, a[NU_X]);
    put(params, "Nuy"_n, directional(NU_Y, NU_X));
    put(params, "Nuz"_n, directional(NU_Z, NU_X));
    put(params, "Alfax"_n, a[ALPHA_X]);
    put(params, "Alfay"_n, directional(ALPHA_Y, ALPHA_X));
    put(params, "Alfaz"_n, directional(ALPHA_Z, ALPHA_X));
    put(params, "Rho"_n, a[RHO]);
    put(params, "Fck"_n, a[F_CK]);
    put(params, "GammaC"_n, a[GAMMA_C]);
    put(params, "Alfacc"_n, a[ALPHA_CC]);
    put(params, "Fit"_n, a[PHI_T]);
    py::object material = rt::call(rt::global("Material"_n), id, name);
    record_function(instructions_of(self), "AddConcrete_EuroCode"_n, params);
    keep(self, material);
    return material;
  });
  m.body("MaterialInterface.add_from_catalog", [](Handle self, Handle name, Handle code) {
    py::dict params;
    put(params, "NationalDesignCode"_n, value_of(code));
    put(params, "MaterialName"_n, name);
    py::object material = rt::call(rt::global("Material"_n), next_id(self), name);
    record_function(instructions_of(self), "AddFromCatalog"_n, params);
    keep(self, material);
    return material;
  });
}

void nodes_and_cross_sections_bodies(rt::Module& m) {
  m.body("NodeInterface.create", [](Handle self, Handle x, Handle y, Handle z) {
    py::dict params;
    put(params, "x"_n, x);
    put(params, "y"_n, y);
    put(params, "z"_n, z);
    py::object node = rt::call(rt::global("Node"_n), next_id(self), x, y, z);
    record_function(instructions_of(self), "Add"_n, params);
    keep(self, node);
    return node;
  });
  m.body("CrossSectionInterface.create_circular", [](Handle self, Handle diameter, Handle name) {
    const Py_ssize_t id = next_id(self);
    py::object effective = effective_name(self, name, id, "Cross-section");
    py::dict params;
    put(params, "Name"_n, effective);
    put(params, "d"_n, diameter);
    py::object css = rt::call(rt::global("CrossSection"_n), id, effective);
    record_function(instructions_of(self), "AddCircle"_n, params);
    keep(self, css);
    return css;
  });
  m.body("CrossSectionInterface.create_rectangular",
         [](Handle self, Handle width, Handle height, Handle process, Handle name) {
           const Py_ssize_t id = next_id(self);
           py::object effective = effective_name(self, name, id, "Cross-section");
           py::dict params;
           put(params, "Name"_n, effective);
           put(params, "b"_n, width);
           put(params, "h"_n, height);
           put(params, "Process"_n, value_of(process));
           py::object css = rt::call(rt::global("CrossSection"_n), id, effective);
           record_function(instructions_of(self), "AddRectangular"_n, params);
           keep(self, css);
           return css;
         });
}

// ---------------------------------------------------------------------------------
// Lines and beams

py::dict zero_arc(bool ellipse) {
  py::dict d;
  put(d, "Center"_n, zero_point());
  put(d, "NormalVector"_n, zero_point());
  put(d, "Alfa"_n, 0.0);
  if (ellipse) {
    put(d, "Ratio"_n, 0.0);
    put(d, "StartAlfa"_n, 0.0);
    put(d, "EndAlfa"_n, 0.0);
  }
  return d;
}

// Adds (or takes away) the ends of `line`, filed under `key`, in a node index of a line
// interface's look-ups; a line from a node to itself counts at that node twice. False where an
// entry is not a tuple: the index can no longer be followed.
bool index_ends(Handle index, Handle line, Handle key, bool add) {
  for (rt::Name end : {"_node1"_n, "_node2"_n}) {
    py::object node = rt::getattr(line, end);
    py::object node_key = rt::steal(PyLong_FromVoidPtr(node.ptr()));
    PyObject* found = PyDict_GetItemWithError(index.ptr(), node_key.ptr());
    if (!found && PyErr_Occurred()) rt::throw_current();
    if (found && !PyTuple_CheckExact(found)) return false;
    // Held: comparing ids may run code that changes the index.
    const py::object entries = found ? rt::borrow(found) : py::object();
    const Py_ssize_t n = found ? PyTuple_GET_SIZE(found) : 0;
    py::tuple changed;
    if (add) {
      changed = py::tuple(n + 1);
      for (Py_ssize_t i = 0; i < n; ++i) changed[i] = PyTuple_GET_ITEM(found, i);
      changed[n] = key;
    } else {
      if (!found) continue;
      // The first entry equal to the key goes, as list.remove would take it.
      Py_ssize_t at = -1;
      for (Py_ssize_t i = 0; i < n && at < 0; ++i) {
        const int same = PyObject_RichCompareBool(PyTuple_GET_ITEM(found, i), key.ptr(), Py_EQ);
        if (same < 0) rt::throw_current();
        if (same) at = i;
      }
      if (at < 0) continue;
      if (n == 1) {
        if (PyDict_DelItem(index.ptr(), node_key.ptr()) < 0) rt::throw_current();
        continue;
      }
      changed = py::tuple(n - 1);
      for (Py_ssize_t i = 0, j = 0; i < n; ++i)
        if (i != at) changed[j++] = PyTuple_GET_ITEM(found, i);
    }
    if (PyDict_SetItem(index.ptr(), node_key.ptr(), changed.ptr()) < 0) rt::throw_current();
  }
  return true;
}

bool has_ends(Handle line) {
  return rt::hasattr(line, "_node1"_n) && rt::hasattr(line, "_node2"_n);
}

#if !LUMORA_INTERNALS && PY_VERSION_HEX >= 0x030C0000
// The changes seen of the members maps that node indexes were made from; the interpreter tells
// of each (and of a map's end) before it happens.
std::uint64_t g_member_changes = 1;

int note_member_change(PyDict_WatchEvent, PyObject*, PyObject*, PyObject*) {
  ++g_member_changes;
  return 0;
}

// Asks the interpreter to tell of the map's changes; false where it cannot.
bool watch_members(Handle members) {
  static const int watcher = PyDict_AddWatcher(note_member_change);
  if (watcher < 0 || PyDict_Watch(watcher, members.ptr()) < 0) {
    PyErr_Clear();
    return false;
  }
  return true;
}
#else
bool watch_members(Handle) {
  return true;
}
#endif

// A stamp of the `_members` map that changes with its contents, and that another map made at the
// same place does not share: with the internals the dict's version tag (new at every change and
// never given to another dict); where the interpreter tells of dict changes, the count of changes
// of the watched maps (the end of a map counts too). Elsewhere the entries are compared instead.
std::uint64_t members_stamp(Handle members) {
#if LUMORA_INTERNALS
  return rt::cpython::dict_version(members.ptr());
#elif PY_VERSION_HEX >= 0x030C0000
  (void)members;
  return g_member_changes;
#else
  (void)members;
  return 0;
#endif
}

// Whether a member and its line are read as their classes declare, so that an index of them
// follows every change (see changes()).
bool indexable(Handle member, Handle line) {
  PyTypeObject* member_type = declared_type("Member");
  PyTypeObject* line_type = declared_type("Line");
  return Py_TYPE(member.ptr()) == member_type && Py_TYPE(line.ptr()) == line_type &&
         !shown(member.ptr()) && !shown(line.ptr()) && reads_as_declared(member_type, false) &&
         reads_as_declared(line_type, false) && has_ends(line);
}

// Whether the line interface's node index describes its `_members` map as it is now: the same
// map with the same entries, nothing changed since, and members and lines read as declared.
bool index_holds(const Lookups* l, Handle members) {
  if (!l || !l->nodes || l->members != members.ptr() || l->nodes_changes != changes()) return false;
  PyTypeObject* member_type = declared_type("Member");
  PyTypeObject* line_type = declared_type("Line");
  if (!member_type || !line_type || !reads_as_declared(member_type, false) ||
      !reads_as_declared(line_type, false))
    return false;
#if LUMORA_INTERNALS || PY_VERSION_HEX >= 0x030C0000
  return l->version == members_stamp(members);
#else
  if (static_cast<std::size_t>(PyDict_GET_SIZE(members.ptr())) != l->entries.size()) return false;
  Py_ssize_t pos = 0;
  PyObject *key, *value;
  for (std::size_t i = 0; PyDict_Next(members.ptr(), &pos, &key, &value); ++i)
    if (key != l->entries[i].first.ptr() || value != l->entries[i].second) return false;
  return true;
#endif
}

// Files the member under its line's id (replacing an earlier member of that line, which keeps
// its place in the map's order) and keeps a node index that held before in step with the map.
void file_member(Handle self, Handle key, Handle member, Handle line) {
  py::object members = rt::getattr(self, "_members"_n);
  Lookups* l = PyDict_CheckExact(members.ptr()) ? lookups(self) : nullptr;
  // Keys other than plain integers could run code while the map is changed.
  bool follow =
      l && PyLong_CheckExact(key.ptr()) && index_holds(l, members) && indexable(member, line);
  py::object old_line;
  if (follow) {
    PyObject* old = PyDict_GetItemWithError(members.ptr(), key.ptr());
    if (!old && PyErr_Occurred()) rt::throw_current();
    if (old) {
      old_line = rt::getattr_or_null(py::handle(old), "_line"_n);
      if (!old_line || !has_ends(old_line)) follow = false;
    }
  }
  members[key] = member;
  if (!l) return;
  // Watched, so that a change of the member's line or of the line's ends is counted.
  Watch member_end = follow ? Watch(member) : Watch();
  Watch line_end = member_end ? Watch(line) : Watch();
  const bool kept =
      line_end &&
      (!old_line || old_line.ptr() == line.ptr() || index_ends(l->nodes, old_line, key, false)) &&
      (old_line.ptr() == line.ptr() || index_ends(l->nodes, line, key, true));
  if (!kept) {
    l->nodes = py::object();  // made again at the next look-up
    return;
  }
  l->node_ends.push_back(std::move(member_end));
  l->node_ends.push_back(std::move(line_end));
  l->version = members_stamp(members);
#if !LUMORA_INTERNALS && PY_VERSION_HEX < 0x030C0000
  auto at = std::find_if(l->entries.begin(), l->entries.end(),
                         [&](const auto& e) { return e.first.ptr() == key.ptr(); });
  if (old_line && at == l->entries.end()) {
    l->nodes = py::object();  // an equal key of another object: made again
    return;
  }
  if (at != l->entries.end())
    at->second = member.ptr();
  else
    l->entries.emplace_back(rt::borrow(key), member.ptr());
#endif
}

void lines_bodies(rt::Module& m) {
  m.body("LineInterface.create", [](Handle self, Handle start, Handle end, Handle arc) {
    const bool curved = !arc.is_none();
    const Codes& c = codes();
    py::dict geometry;
    put(geometry, "CircleArc"_n,
        curved ? rt::call(arc, "_serialize"_n) : py::object(zero_arc(false)));
    put(geometry, "EllipseArc"_n, zero_arc(true));
    py::dict params;
    put(params, "StartNode"_n, id_of(start));
    put(params, "EndNode"_n, id_of(end));
    put(params, "GeomType"_n, curved ? c.circle_arc : c.straight_line);
    put(params, "GeomData"_n, geometry);
    py::object line = rt::call(rt::global("Line"_n), next_id(self), self, start, end);
    record_function(instructions_of(self), "Add"_n, params);
    keep(self, line);
    return line;
  });
  m.body("LineInterface.define_as_beam",
         [](Handle self, Handle line, Handle material, Handle css_start, Handle css_end,
            Handle local_z_reference) {
           py::dict params;
           put(params, "MaterialIndex"_n, id_of(material));
           put(params, "StartCrossSectionIndex"_n, id_of(css_start));
           put(params, "EndCrossSectionIndex"_n, id_of(css_end.is_none() ? css_start : css_end));
           put(params, "StartEccentricity"_n, zero_point());
           put(params, "EndEccentricity"_n, zero_point());
           put(params, "LineIndex"_n, id_of(line));
           // Everything that can fail comes before the first record.
           py::object key = rt::getattr(line, "id"_n);
           if (PyObject_Hash(key.ptr()) == -1) rt::throw_current();
           py::object member = rt::call(rt::global("Member"_n), line, codes().beam);
           if (!local_z_reference.is_none())
             rt::call(self, "_set_reference"_n, line, local_z_reference);
           record_function(instructions_of(self), "DefineAsBeam"_n, params);
           file_member(self, key, member, line);
           return member;
         });
  m.body("LineInterface.split_by_number", [](Handle self, Handle line, Handle n) {
    py::dict params;
    put(params, "N"_n, json_ready(n));
    put(params, "LineIndex"_n, id_of(line));
    record_function(instructions_of(self), "SplitByN"_n, params);
  });
  m.body("LineInterface._set_reference", [](Handle self, Handle line, Handle reference) {
    const int is_vector =
        PyObject_IsInstance(reference.ptr(), rt::global("_ReferenceVector"_n).ptr());
    if (is_vector < 0) rt::throw_current();
    if (!is_vector) model_error("reference must be of type 'vector'");
    py::dict value;
    put(value, "ReferenceIndex"_n, id_of(reference));
    put(value, "LineIndex"_n, id_of(line));
    record_property(instructions_of(self), "Reference"_n, value);
  });
}

// ---------------------------------------------------------------------------------
// Domains

void domains_bodies(rt::Module& m) {
  m.body("DomainInterface.create",
         [](Handle self, Handle lines, Handle surface_type, Handle thickness, Handle material) {
           py::dict xyz_float = zero_point();
           py::dict xyz_int;
           put_int(xyz_int, "x"_n, 0);
           put_int(xyz_int, "y"_n, 0);
           put_int(xyz_int, "z"_n, 0);
           py::dict surface;
           put(surface, "Thickness"_n, thickness);
           put(surface, "SurfaceType"_n, value_of(surface_type));
           put_int(surface, "RefZId"_n, 0);
           put_int(surface, "RefXId"_n, 0);
           put(surface, "MaterialId"_n, id_of(material));
           put(surface, "ElasticFoundation"_n, xyz_float);
           put(surface, "NonLinearity"_n, xyz_int);
           put(surface, "Resistance"_n, zero_point());
           put_int(surface, "Characteristics"_n, 0);
           py::dict params;
           put(params, "LineIds"_n, ids_of(lines));
           put(params, "SurfaceAttr"_n, surface);
           py::object domain = rt::call(rt::global("Domain"_n), next_id(self), self);
           record_function(instructions_of(self), "Add"_n, params);
           keep(self, domain);
           return domain;
         });
  m.body("DomainInterface.generate_mesh_on_domains", [](rt::Args& a) {
    enum { DOMAINS = 1, GEOMETRY, SIZE, TYPE, FIT_POINT, FIT_LINE, FIT_SURFACE, QUALITY };
    py::object quality = json_ready(a[QUALITY]);
    const py::int_ one(1), six(6);
    const int low = PyObject_RichCompareBool(one.ptr(), quality.ptr(), Py_LE);
    if (low < 0) rt::throw_current();
    const int high = low ? PyObject_RichCompareBool(quality.ptr(), six.ptr(), Py_LE) : 0;
    if (high < 0) rt::throw_current();
    if (!high) model_error("'quad_mesh_quality' must be in range 1-6");
    py::dict mesh;
    put(mesh, "MeshSize"_n, a[SIZE]);
    put(mesh, "MeshType"_n, value_of(a[TYPE]));
    const std::pair<rt::Name, rt::Name> fits[] = {
        {"IsFitToPointLoad"_n, "FitToPointLoadValue"_n},
        {"IsFitToLineLoad"_n, "FitToLineLoadValue"_n},
        {"IsFitToSurfaceLoad"_n, "FitToSurfaceLoadValue"_n}};
    for (int i = 0; i < 3; ++i) {
      Handle fit = a[FIT_POINT + i];
      put_int(mesh, fits[i].first, fit.is_none() ? 0 : 1);
      put(mesh, fits[i].second, or_zero(fit));
    }
    put(mesh, "MeshGeometryType"_n, value_of(a[GEOMETRY]));
    put(mesh, "QuadMeshQuality"_n, quality);
    py::dict params;
    put(params, "MeshParameters"_n, mesh);
    put(params, "DomainIds"_n, ids_of(a[DOMAINS]));
    record_function(instructions_of(a.self()), "GenerateMeshOnSelectedDomains"_n, params);
  });
  m.body("DomainInterface.set_eccentricity", [](rt::Args& a) {
    enum { DOMAIN = 1, TYPE, ECC_1, P1, ECC_2, P2, ECC_3, P3 };
    const Codes& c = codes();
    Handle type = a[TYPE];
    const bool two_way = equals(type, c.two_way);
    const bool one_way = two_way || equals(type, c.one_way);
    const bool constant = one_way || equals(type, c.constant);
    auto require = [&](bool needed, int slot, const char* name) {
      if (needed && a.is_none(slot))
        model_error(std::string("'") + name + "' must be set for eccentricity_type = " +
                    rt::str(rt::getattr(type, "name"_n)));
    };
    require(constant, ECC_1, "ecc_1");
    require(one_way, ECC_2, "ecc_2");
    require(one_way, P1, "p1");
    require(one_way, P2, "p2");
    require(two_way, ECC_3, "ecc_3");
    require(two_way, P3, "p3");
    auto point = [&](int slot) {
      return rt::truth(a[slot]) ? point_map(a[slot]) : py::object(zero_point());
    };
    py::dict eccentricity;
    put(eccentricity, "ExcentricityType"_n, value_of(type));
    put(eccentricity, "exc1"_n, or_zero(a[ECC_1]));
    put(eccentricity, "exc2"_n, or_zero(a[ECC_2]));
    put(eccentricity, "exc3"_n, or_zero(a[ECC_3]));
    put(eccentricity, "P1"_n, point(P1));
    put(eccentricity, "P2"_n, point(P2));
    put(eccentricity, "P3"_n, point(P3));
    put_int(eccentricity, "GroupID"_n, 0);
    py::dict params;
    put(params, "Index"_n, id_of(a[DOMAIN]));
    put(params, "DomainExcentricity"_n, eccentricity);
    record_function(instructions_of(a.self()), "SetExcentricity"_n, params);
  });
}

// ---------------------------------------------------------------------------------
// Supports

const rt::Name kSix[] = {"x"_n, "y"_n, "z"_n, "xx"_n, "yy"_n, "zz"_n};

// A node index of the members of a line interface, kept in its look-ups; false when a member
// or its line is not one the index can follow.
bool make_node_index(Handle lines, Handle members) {
  Lookups* l = lookups(lines);
  if (!l || !watch_members(members)) return false;
  const std::uint64_t version = members_stamp(members);
  const std::uint64_t seen = changes();
  const py::object entries = rt::steal(PyDict_Items(members.ptr()));
  py::dict index;
  std::vector<Watch> ends;
  for (py::handle entry : entries) {
    Handle key = PyTuple_GET_ITEM(entry.ptr(), 0);
    Handle member = PyTuple_GET_ITEM(entry.ptr(), 1);
    if (!PyLong_CheckExact(key.ptr())) return false;
    py::object line = rt::getattr_or_null(member, "_line"_n);
    if (!line || !indexable(member, line)) return false;
    Watch member_end(member), line_end(line);
    if (!member_end || !line_end) return false;
    ends.push_back(std::move(member_end));
    ends.push_back(std::move(line_end));
    if (!index_ends(index, line, key, true)) return false;
  }
  // Reading members and lines of the kit's own classes runs no code that could change them.
  if (changes() != seen) return false;
  l->nodes = index;
  l->members = members.ptr();
  l->version = version;
  l->nodes_changes = seen;
  l->node_ends = std::move(ends);
#if !LUMORA_INTERNALS && PY_VERSION_HEX < 0x030C0000
  l->entries.clear();
  for (py::handle entry : entries)
    l->entries.emplace_back(rt::borrow(PyTuple_GET_ITEM(entry.ptr(), 0)),
                            PyTuple_GET_ITEM(entry.ptr(), 1));
#endif
  return true;
}

// The member whose line ends at `node`: through the node index where it holds (made again where
// it does not), else by reading every member's line and its ends now.
py::object find_node_member(Handle lines, Handle node) {
  py::object members = rt::getattr(lines, "_members"_n);
  py::object found;
  Py_ssize_t count = 0;
  py::object index;
  if (PyDict_CheckExact(members.ptr())) {
    Lookups* l = lookups(lines);
    if (index_holds(l, members) || make_node_index(lines, members)) index = l->nodes;
  }
  if (index) {
    const py::object node_key = rt::steal(PyLong_FromVoidPtr(node.ptr()));
    PyObject* entries = PyDict_GetItemWithError(index.ptr(), node_key.ptr());
    if (!entries && PyErr_Occurred()) rt::throw_current();
    count = entries ? PyTuple_GET_SIZE(entries) : 0;
    if (count == 1) found = members[py::handle(PyTuple_GET_ITEM(entries, 0))];
  } else {
    for (py::handle member : rt::call(members, "values"_n)) {
      py::object line = rt::getattr(member, "_line"_n);
      for (rt::Name end : {"_node1"_n, "_node2"_n}) {
        if (rt::getattr(line, end).ptr() == node.ptr()) {
          if (++count == 1) found = rt::borrow(member);
        }
      }
    }
  }
  if (count == 0) model_error("node is not part of a member (line)");
  if (count > 1)
    model_error("cannot create a nodal support on a node that is part of 2 or more members");
  return found;
}

void supports_bodies(rt::Module& m) {
  m.body("NodeSupportInterface._find_node_member", [](Handle self, Handle node) {
    return find_node_member(rt::getattr(self, "_lines"_n), node);
  });
  m.body("NodeSupportInterface.create_relative_to_member", [](rt::Args& a) {
    enum { NODE = 1, STIFFNESS = 2, RESISTANCE = 8, NON_LINEARITY = 14 };
    Handle self = a.self();
    py::object member = rt::call(self, "_find_node_member"_n, a[NODE]);
    py::object type = rt::getattr(member, "_type"_n);
    const Codes& c = codes();
    if (!equals(type, c.beam) && !equals(type, c.rib))
      model_error("node is not part of a member of one of following types: (beam, rib)");
    py::dict stiffnesses, non_linearity, resistances;
    for (int i = 0; i < 6; ++i) {
      put(stiffnesses, kSix[i], a[STIFFNESS + i]);
      put(non_linearity, kSix[i], value_of(a[NON_LINEARITY + i]));
      put(resistances, kSix[i], a[RESISTANCE + i]);
    }
    py::dict params;
    put(params, "Stiffnesses"_n, stiffnesses);
    put(params, "NonLinearity"_n, non_linearity);
    put(params, "Resistances"_n, resistances);
    put(params, "NodeId"_n, id_of(a[NODE]));
    put(params, "BeamId"_n, id_of(member));
    py::object support = rt::call(rt::global("NodeSupport"_n), next_id(self));
    record_function(instructions_of(self), "AddNodalBeamRelative"_n, params);
    keep(self, support);
    return support;
  });
  m.body("LineSupportInterface.create_on_member", [](rt::Args& a) {
    enum { MEMBER = 1, K = 2, NON_LINEARITY = 5, RESISTANCE = 8 };
    Handle self = a.self();
    if (!equals(rt::getattr(a[MEMBER], "_type"_n), codes().beam))
      model_error("member must be of type 'beam'");
    py::dict stiffnesses, non_linearity, resistances;
    for (int i = 0; i < 3; ++i) {
      put(stiffnesses, kSix[i], a[K + i]);
      put(non_linearity, kSix[i], value_of(a[NON_LINEARITY + i]));
      put(resistances, kSix[i], a[RESISTANCE + i]);
    }
    py::dict params;
    put(params, "BeamId"_n, id_of(a[MEMBER]));
    put(params, "StiffnessesXYZ"_n, stiffnesses);
    put(params, "NonLinearityXYZ"_n, non_linearity);
    put(params, "ResistancesXYZ"_n, resistances);
    py::object support = rt::call(rt::global("LineSupport"_n), next_id(self));
    record_function(instructions_of(self), "AddBeamElasticFoundation"_n, params);
    keep(self, support);
    return support;
  });
}

// ---------------------------------------------------------------------------------
// Load cases, loads, load combinations and sections

void loading_bodies(rt::Module& m) {
  m.body("LoadCaseInterface.create", [](Handle self, Handle name) {
    const Py_ssize_t id = next_id(self);
    py::object effective = effective_name(self, name, id, "Load case");
    py::dict params;
    put(params, "Name"_n, effective);
    put(params, "LoadCaseType"_n, codes().standard);
    py::object load_case = rt::call(rt::global("LoadCase"_n), id, effective);
    record_function(instructions_of(self), "Add"_n, params);
    keep(self, load_case);
    return load_case;
  });

  auto add_load = [](Handle self, rt::Name call, Handle params) {
    py::object load = rt::call(rt::global("Load"_n), next_id(self));
    record_function(instructions_of(self), call, params);
    keep(self, load);
    return load;
  };
  m.body("LoadInterface.create_domain_linear", [add_load](rt::Args& a) {
    enum { CASE = 1, DOMAIN, LOAD, COMPONENT, POINT_1, POINT_2, POINT_3, DISTRIBUTION, ON_HOLE };
    const Codes& c = codes();
    Handle component = a[COMPONENT];
    if (!equals(component, c.axis_x) && !equals(component, c.axis_y) &&
        !equals(component, c.axis_z))
      model_error("'component' must be one of (X, Y, Z)");
    py::dict data;
    put(data, "LoadCaseId"_n, id_of(a[CASE]));
    put(data, "DomainId"_n, id_of(a[DOMAIN]));
    put(data, "DistributionType"_n, value_of(a[DISTRIBUTION]));
    put(data, "LoadDistributionType"_n, c.linear_distribution);
    put(data, "Component"_n, value_of(component));
    const rt::Name loads[] = {"P1"_n, "P2"_n, "P3"_n};
    for (int i = 0; i < 3; ++i) put(data, loads[i], json_ready(item(a[LOAD], i)));
    const rt::Name coordinates[3][3] = {
        {"x1"_n, "y1"_n, "z1"_n}, {"x2"_n, "y2"_n, "z2"_n}, {"x3"_n, "y3"_n, "z3"_n}};
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < 3; ++i) put(data, coordinates[p][i], json_ready(item(a[POINT_1 + p], i)));
    put_int(data, "WindowLoad"_n, rt::truth(a[ON_HOLE]) ? 0 : 1);
    py::dict params;
    put(params, "Data"_n, data);
    return add_load(a.self(), "AddDomainLinear"_n, params);
  });
  m.body("LoadInterface.create_domain_constant",
         [add_load](Handle self, Handle load_case, Handle domain, Handle load, Handle distribution,
                    Handle system) {
           py::dict data;
           put(data, "LoadCaseId"_n, id_of(load_case));
           put(data, "DomainId"_n, id_of(domain));
           put(data, "qx"_n, json_ready(item(load, 0)));
           put(data, "qy"_n, json_ready(item(load, 1)));
           put(data, "qz"_n, json_ready(item(load, 2)));
           put(data, "DistributionType"_n, value_of(distribution));
           put(data, "SystemGLR"_n, value_of(system));
           py::dict params;
           put(params, "Data"_n, data);
           return add_load(self, "AddDomainConstant"_n, params);
         });
  m.body("LoadInterface.create_domain_self_weight",
         [add_load](Handle self, Handle load_case, Handle domain) {
           py::dict params;
           put(params, "DomainId"_n, id_of(domain));
           put(params, "LoadCaseId"_n, id_of(load_case));
           return add_load(self, "AddDomainSelfWeight"_n, params);
         });
  m.body("LoadInterface.create_beam_self_weight",
         [add_load](Handle self, Handle load_case, Handle member) {
           py::dict params;
           put(params, "LineId"_n, id_of(member));
           put(params, "LoadCaseId"_n, id_of(load_case));
           return add_load(self, "AddBeamSelfWeight"_n, params);
         });

  m.body("LoadCombinationInterface.create",
         [](Handle self, Handle type, Handle factors, Handle name) {
           const Py_ssize_t id = next_id(self);
           py::object effective = effective_name(self, name, id, "Load combination");
           py::list values, load_cases;
           for (py::handle pair : rt::call(factors, "items"_n)) {
             py::object key = item(pair, 0);
             values.append(json_ready(item(pair, 1)));
             load_cases.append(id_of(key));
           }
           py::dict params;
           put(params, "Name"_n, effective);
           put(params, "CombinationType"_n, value_of(type));
           put(params, "Factors"_n, values);
           put(params, "LoadCaseIds"_n, load_cases);
           py::object combination = rt::call(rt::global("LoadCombination"_n), id, effective);
           record_function(instructions_of(self), "Add"_n, params);
           keep(self, combination);
           return combination;
         });

  m.body("SectionInterface.create",
         [](Handle self, Handle start, Handle end, Handle normal, Handle name) {
           const Py_ssize_t id = next_id(self);
           py::object effective = effective_name(self, name, id, "Section");
           py::dict block;
           for (auto [key, value] : {std::pair{"AnalysisType"_n, 0},
                                     {"CombinationType"_n, 0},
                                     {"EnvelopeUID"_n, 0},
                                     {"LoadCaseId"_n, 1},
                                     {"LoadCombinationId"_n, 1},
                                     {"LoadLevel"_n, 1},
                                     {"MinMaxType"_n, 2},
                                     {"ResultType"_n, 1}})
             put_int(block, key, value);
           py::dict section;
           put(section, "SectionType"_n, codes().segment);
           put(section, "Name"_n, effective);
           put_int(section, "Visible"_n, 0);
           put(section, "P"_n, point_map(start));
           put(section, "N"_n, point_map(normal));
           put(section, "SegmentEndP"_n, point_map(end));
           put_int(section, "InAllResultBlocks"_n, 1);
           put(section, "ResultBlock"_n, block);
           for (auto [key, value] : {std::pair{"ForAllResultComponents"_n, 1},
                                     {"ResultComponent"_n, 0},
                                     {"DisplayMode"_n, 0},
                                     {"L"_n, 0},
                                     {"R"_n, 0},
                                     {"DiagOnBothSide"_n, 0},
                                     {"DiagInPlane"_n, 0}})
             put_int(section, key, value);
           py::dict params;
           put(params, "Section"_n, section);
           py::object created = rt::call(rt::global("Section"_n), id, self, effective);
           record_function(instructions_of(self), "Add"_n, params);
           keep(self, created);
           return created;
         });
}

}  // namespace

void interfaces_bodies(rt::Module& m) {
  container_bodies(m);
  references_bodies(m);
  materials_bodies(m);
  nodes_and_cross_sections_bodies(m);
  lines_bodies(m);
  domains_bodies(m);
  supports_bodies(m);
  loading_bodies(m);
}

}  // namespace lumora::tavrel
