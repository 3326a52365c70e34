// lumora.external.tavrel internals: the declaration groups and the helpers that build the
// recorded calls.
#pragma once

#include "runtime/rt.hpp"

#include <string>

namespace lumora::tavrel {

namespace rt = lumora::rt;
namespace py = pybind11;
using rt::Handle;

void objects_bodies(rt::Module& m);     // points, arcs, instruction lists, model objects
void interfaces_bodies(rt::Module& m);  // the object interfaces
void model_bodies(rt::Module& m);       // results, calculation, model
void analysis_bodies(rt::Module& m);    // TavrelAnalysis

// Enumeration members and values the operations compare with or record, and the classes' own
// `name` properties, read once the declarations have run. Their references are kept for the process
// (never released, as the module's classes hold them anyway), so nothing is freed after the
// interpreter is gone.
struct Codes {
  py::handle beam, rib;                   // Member._Type
  py::handle axis_x, axis_y, axis_z;      // Load.Axis
  py::handle constant, one_way, two_way;  // Domain.EccentricityType
  py::handle straight_line, circle_arc;   // values of Line._GeomType
  py::handle standard;                    // value of LoadCase._Type.STANDARD
  py::handle segment;                     // value of Section._Type.SEGMENT
  py::handle linear_distribution;         // value of Load._LoadDistributionType.LINEAR
  py::handle auto_correct;                // value of _Calculation.UserInteraction.AUTO_CORRECT
  py::handle plain_names[2];              // Material.name, CrossSection.name
  py::handle checked_names[3];            // LoadCase.name, LoadCombination.name, Section.name
};
const Codes& codes();
void read_codes();

// Which of the kit's own `name` properties a class attribute is: that of materials and cross
// sections (`_name` as it is), that of load cases, load combinations and sections (`_name`, which
// must be text or None), or neither.
enum class NameProperty { none, plain, checked };
NameProperty name_property(PyObject* attribute);
// The `name` of load cases, load combinations and sections: `_name`, which `check_name` refuses
// with a type error unless it is text or None.
py::object checked_name(Handle self);
void check_name(Handle name);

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
