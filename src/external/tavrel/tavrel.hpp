// lumora.external.tavrel internals: the declaration groups and the helpers that build the
// recorded calls.
#pragma once

#include "runtime/rt.hpp"

#include <cstdint>
#include <string>

namespace lumora::tavrel {

namespace rt = lumora::rt;
namespace py = pybind11;
using rt::Handle;

void objects_bodies(rt::Module& m);     // points, arcs, instruction lists, model objects
void interfaces_bodies(rt::Module& m);  // the object interfaces
void model_bodies(rt::Module& m);       // results, calculation, model
void analysis_bodies(rt::Module& m);    // TavrelAnalysis

// Enumeration members and values the operations compare with or record, read once the
// declarations have run. Their references are kept for the process (never released, as the
// module's classes hold them anyway), so nothing is freed after the interpreter is gone.
struct Codes {
  py::handle beam, rib;                   // Member._Type
  py::handle axis_x, axis_y, axis_z;      // Load.Axis
  py::handle constant, one_way, two_way;  // Domain.EccentricityType
  py::handle straight_line, circle_arc;   // values of Line._GeomType
  py::handle standard;                    // value of LoadCase._Type.STANDARD
  py::handle segment;                     // value of Section._Type.SEGMENT
  py::handle linear_distribution;         // value of Load._LoadDistributionType.LINEAR
  py::handle auto_correct;                // value of _Calculation.UserInteraction.AUTO_CORRECT
};
const Codes& codes();
void read_codes();

// What a kept look-up of an interface cannot see through the interface (tracking.cpp): a count of
// the changes of the model objects that may make it disagree with them (an attribute it reads set
// again or deleted, a class or `__dict__` replaced or handed out on a watched object, a watched
// object ended);
// whether an object's `__dict__` was handed out. `track_objects` runs once the declarations have
// run.
std::uint64_t changes();
bool shown(PyObject* obj);
void track_objects();

// A model object a kept look-up was made from: while the watch lasts, its end and the setting of
// an attribute the look-ups read on it count as changes. Empty where the object takes no weak
// reference.
class Watch {
 public:
  Watch() = default;
  explicit Watch(Handle obj);
  Watch(Watch&& other) noexcept;
  Watch& operator=(Watch&& other) noexcept;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  ~Watch();
  explicit operator bool() const { return obj_ != nullptr; }

 private:
  void release();
  PyObject* obj_ = nullptr;  // not held: `ref_` tells of its end
  py::object ref_;
};
// The kit's class `cls` as the look-ups know it (null when the module's `cls` is another class),
// and whether objects of `type` are read as that class declares: one of the kit's classes, with
// its own `name` (where `named`), generic attribute reads and no class attribute in place of an
// instance attribute the look-ups read.
PyTypeObject* declared_type(const char* cls);
bool reads_as_declared(PyTypeObject* type, bool named);

// Raises the kit's ModelError (looked up when raised) with `message`.
[[noreturn]] void model_error(const std::string& message);
// Raises `type` without a message (the abstract members' NotImplementedError).
[[noreturn]] void raise_bare(PyObject* type);

// `d[key] = value`, keeping insertion order.
inline void put(py::dict& d, rt::Name key, Handle value) {
  if (PyDict_SetItem(d.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
}
inline void put(py::dict& d, rt::Name key, double value) {
  put(d, key, py::float_(value));
}
inline void put_int(py::dict& d, rt::Name key, long value) {
  put(d, key, py::int_(value));
}

// The value as it goes into a recorded call: numpy scalars (and 0-d arrays) become the equal
// Python number, text or truth value; everything else stays the object it is.
py::object json_ready(Handle value);
// `obj.id` and `member.value`, JSON-ready.
inline py::object id_of(Handle obj) {
  return json_ready(rt::getattr(obj, "id"_n));
}
inline py::object value_of(Handle member) {
  return json_ready(rt::getattr(member, "value"_n));
}
// `seq[i]` and `map[key]` with the container's own item access.
py::object item(Handle seq, long i);
py::object item(Handle map, rt::Name key);

// {"x": 0.0, "y": 0.0, "z": 0.0}, a new map each time.
py::dict zero_point();
// The point map of an (x, y, z) sequence through the module's `_Point3D` (looked up now).
py::object point_map(Handle xyz);

// Appends (name, parameters) to an instruction list's calls, or (name, value) to its property
// settings; the list's own `add_function`/`add_property` is called when a subclass replaced it.
void record_function(Handle instructions, rt::Name name, Handle parameters);
void record_property(Handle instructions, rt::Name name, Handle value);

}  // namespace lumora::tavrel
