// The model base, the bearing and tension models and their default soil tables.
#include "external/morvane/morvane.hpp"

#include <vector>

namespace lumora::morvane {
namespace {

// One default soil material: name, soil type, then gam_dry, gam_wet, phi, cohesion, cu, cc,
// ca, e0, and the Morvane colour code.
struct SoilRow {
  // Becomes the material's key in `_materials`, so it must be unique within a table and at most 25
  // characters long; "BGravel, ve sil, moderate" uses exactly 25.
  const char* name;
  // Attribute name looked up on the Python `SoilType` class, so a new row can only use a name that
  // exists there.
  const char* soil_type;
  // Position is the only link between a number and its meaning: values[k] ends up in slot 2 + k of
  // the Python row, and `_create_default_materials` picks it out by that index. Reordering here
  // means changing the indices there.
  double values[8];
  // Handed as is to `Color.from_rovovizo` when the row is turned into Python objects.
  long color;
};

// Holds the same names and colours as the bearing table, in the same order, but with its own soil
// values. "Clay, clean, moderate" has gam_dry 17.0 here and 19.0 there, so a value changed in one
// table is not changed in the other.
const SoilRow kTensionSoils[] = {
    {"BClay, clean, moderate", "CLAY", {17.0, 17.0, 20.0, 4.0, 4.0, 1.0, 1.0, 0.001001}, 10871211},
    {"BClay, clean, modstiff", "CLAY", {18.0, 18.0, 20.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 12837291},
    {"BClay, clean, stiff", "CLAY", {19.0, 19.0, 20.0, 15.0, 15.0, 1.0, 1.0, 0.001001}, 11526571},
    {"BClay, clean, weak", "CLAY", {16.0, 16.0, 20.0, 2.0, 2.0, 1.0, 1.0, 0.001001}, 12181931},
    {"BClay, sl san, moderate", "CLAY", {17.0, 17.0, 22.0, 4.0, 4.0, 1.0, 1.0, 0.001001}, 11527851},
    {"BClay, sl san, modstiff", "CLAY", {18.0, 18.0, 22.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 13493931},
    {"BClay, sl san, stiff", "CLAY", {19.0, 19.0, 22.0, 15.0, 15.0, 1.0, 1.0, 0.001001}, 12183211},
    {"BClay, sl san, weak", "CLAY", {16.0, 16.0, 22.0, 2.0, 2.0, 1.0, 1.0, 0.001001}, 12838571},
    {"BGravel, clean, moderate",
     "GRAVEL",
     {18.0, 20.0, 35.0, 0.0, 0.0, 1.0, 1.0, 0.256082},
     9205895},
    {"BGravel, clean, stiff", "GRAVEL", {19.0, 21.0, 40.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 9861255},
    {"BGravel, ve sil, moderate",
     "GRAVEL",
     {19.0, 21.0, 32.0, 0.0, 0.0, 1.0, 1.0, 0.256082},
     8549255},
    {"BGravel, ve sil, stiff", "GRAVEL", {20.0, 22.0, 37.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 9204615},
    {"BLoam, clean, moderate", "LOAM", {18.0, 18.0, 22.0, 2.0, 2.0, 1.0, 1.0, 0.001001}, 10850182},
    {"BLoam, clean, modstiff", "LOAM", {19.0, 19.0, 22.0, 4.0, 4.0, 1.0, 1.0, 0.001001}, 12816262},
    {"BLoam, clean, stiff", "LOAM", {20.0, 20.0, 22.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 11505542},
    {"BLoam, clean, weak", "LOAM", {17.0, 17.0, 22.0, 0.0, 0.0, 1.0, 1.0, 0.001001}, 12160902},
    {"BLoam, sl san, moderate", "LOAM", {18.0, 18.0, 25.0, 2.0, 2.0, 1.0, 1.0, 0.001001}, 11506822},
    {"BLoam, sl san, modstiff", "LOAM", {19.0, 19.0, 25.0, 4.0, 4.0, 1.0, 1.0, 0.001001}, 13472902},
    {"BLoam, sl san, stiff", "LOAM", {20.0, 20.0, 25.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 12162182},
    {"BLoam, sl san, weak", "LOAM", {17.0, 17.0, 25.0, 0.0, 0.0, 1.0, 1.0, 0.001001}, 12817542},
    {"BPeat, sl san, moderate", "PEAT", {12.0, 12.0, 15.0, 5.0, 5.0, 1.0, 1.0, 0.001001}, 3418799},
    {"BPeat, sl san, stiff", "PEAT", {14.0, 14.0, 15.0, 10.0, 10.0, 1.0, 1.0, 0.001001}, 4074159},
    {"BPeat, sl san, weak", "PEAT", {10.0, 10.0, 15.0, 2.0, 2.0, 1.0, 1.0, 0.001001}, 4729519},
    {"BSand, clean, loose", "SAND", {16.0, 18.0, 27.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 1368569},
    {"BSand, clean, moderate", "SAND", {17.0, 19.0, 30.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 2023929},
    {"BSand, clean, stiff", "SAND", {18.0, 20.0, 35.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 2679289},
    {"BSand, ve sil, loose", "SAND", {16.0, 18.0, 25.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 711929},
    {"BSand, ve sil, moderate", "SAND", {17.0, 19.0, 27.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 1367289},
    {"BSand, ve sil, stiff", "SAND", {18.0, 20.0, 30.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 2022649},
    {"Clay, clean, moderate",
     "CLAY",
     {17.0, 17.0, 17.5, 5.0, 50.0, 0.1535, 0.0061, 0.001001},
     10871201},
    {"Clay, clean, stiff",
     "CLAY",
     {19.0, 19.0, 17.5, 13.0, 100.0, 0.0921, 0.0037, 0.001001},
     11526561},
    {"Clay, clean, weak",
     "CLAY",
     {14.0, 14.0, 17.5, 0.0, 25.0, 0.3289, 0.0131, 0.001001},
     12181921},
    {"Clay, organ, moderate",
     "CLAY",
     {15.0, 15.0, 15.0, 0.0, 25.0, 0.2302, 0.0115, 0.001001},
     12841121},
    {"Clay, organ, weak", "CLAY", {13.0, 13.0, 15.0, 0.0, 10.0, 0.307, 0.0153, 0.001001}, 14151841},
    {"Clay, sl san, moderate",
     "CLAY",
     {18.0, 18.0, 22.5, 5.0, 80.0, 0.1151, 0.0046, 0.001001},
     11527841},
    {"Clay, sl san, stiff",
     "CLAY",
     {20.0, 20.0, 22.5, 13.0, 120.0, 0.0768, 0.0031, 0.001001},
     12183201},
    {"Clay, sl san, weak",
     "CLAY",
     {15.0, 15.0, 22.5, 0.0, 40.0, 0.2302, 0.0092, 0.001001},
     12838561},
    {"Clay, ve san, stiff",
     "CLAY",
     {18.0, 18.0, 27.5, 0.0, 0.0, 0.0921, 0.0037, 0.001001},
     12839841},
    {"Gravel, sl sil, loose",
     "GRAVEL",
     {17.0, 19.0, 32.5, 0.0, 0.0, 0.0058, 0.0, 0.256082},
     7237245},
    {"Gravel, sl sil, moderate",
     "GRAVEL",
     {18.0, 20.0, 35.0, 0.0, 0.0, 0.0029, 0.0, 0.256082},
     7892605},
    {"Gravel, sl sil, stiff",
     "GRAVEL",
     {19.0, 21.0, 37.5, 0.0, 0.0, 0.0024, 0.0, 0.256082},
     8547965},
    {"Gravel, ve sil, loose",
     "GRAVEL",
     {18.0, 20.0, 30.0, 0.0, 0.0, 0.0073, 0.0, 0.256082},
     7893885},
    {"Gravel, ve sil, moderate",
     "GRAVEL",
     {19.0, 21.0, 32.5, 0.0, 0.0, 0.0048, 0.0, 0.256082},
     8549245},
    {"Gravel, ve sil, stiff",
     "GRAVEL",
     {20.0, 22.0, 35.0, 0.0, 0.0, 0.0029, 0.0, 0.256082},
     9204605},
    {"Loam, sl san, moderate",
     "LOAM",
     {20.0, 20.0, 27.5, 1.0, 100.0, 0.0512, 0.002, 0.001001},
     11506812},
    {"Loam, sl san, stiff",
     "LOAM",
     {21.0, 21.0, 27.5, 2.5, 200.0, 0.0329, 0.0013, 0.001001},
     12162172},
    {"Loam, sl san, weak",
     "LOAM",
     {19.0, 19.0, 27.5, 0.0, 50.0, 0.0921, 0.0037, 0.001001},
     12817532},
    {"Loam, ve san, stiff",
     "LOAM",
     {19.0, 19.0, 27.5, 0.0, 50.0, 0.0512, 0.002, 0.001001},
     12818812},
    {"Peat, mod pl, moderate",
     "PEAT",
     {12.0, 12.0, 15.0, 2.5, 20.0, 0.307, 0.0153, 0.001001},
     6045349},
    {"Peat, not pl, weak", "PEAT", {10.0, 10.0, 15.0, 1.0, 10.0, 0.4605, 0.023, 0.001001}, 6699429},
    {"Sand, clean, loose", "SAND", {17.0, 19.0, 30.0, 0.0, 0.0, 0.0144, 0.0, 0.256082}, 1368559},
    {"Sand, clean, moderate", "SAND", {18.0, 20.0, 32.5, 0.0, 0.0, 0.0048, 0.0, 0.256082}, 2023919},
    {"Sand, clean, stiff", "SAND", {19.0, 21.0, 35.0, 0.0, 0.0, 0.0029, 0.0, 0.256082}, 2679279},
    {"Sand, sl sil, moderate", "SAND", {18.0, 20.0, 27.0, 0.0, 0.0, 0.0064, 0.0, 0.256082}, 710639},
    {"Sand, ve sil, loose", "SAND", {18.0, 20.0, 25.0, 0.0, 0.0, 0.0144, 0.0, 0.256082}, 711919},
    {"Undetermined", "LOAM", {0.01, 0.02, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0}, 16777215},
};
// Layers refer to materials by name, so keep the names equal to those of the tension table if the
// same layer list is to work with both models.
const SoilRow kBearingSoils[] = {
    {"BClay, clean, moderate", "CLAY", {18.0, 18.0, 20.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 10871211},
    {"BClay, clean, modstiff",
     "CLAY",
     {19.0, 19.0, 20.0, 15.0, 15.0, 1.0, 1.0, 0.001001},
     12837291},
    {"BClay, clean, stiff", "CLAY", {19.0, 19.0, 20.0, 15.0, 15.0, 1.0, 1.0, 0.001001}, 11526571},
    {"BClay, clean, weak", "CLAY", {17.0, 17.0, 20.0, 4.0, 4.0, 1.0, 1.0, 0.001001}, 12181931},
    {"BClay, sl san, moderate", "CLAY", {18.0, 18.0, 22.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 11527851},
    {"BClay, sl san, modstiff",
     "CLAY",
     {19.0, 19.0, 22.0, 15.0, 15.0, 1.0, 1.0, 0.001001},
     13493931},
    {"BClay, sl san, stiff", "CLAY", {19.0, 19.0, 22.0, 15.0, 15.0, 1.0, 1.0, 0.001001}, 12183211},
    {"BClay, sl san, weak", "CLAY", {17.0, 17.0, 22.0, 4.0, 4.0, 1.0, 1.0, 0.001001}, 12838571},
    {"BGravel, clean, moderate",
     "GRAVEL",
     {19.0, 21.0, 40.0, 0.0, 0.0, 1.0, 1.0, 0.256082},
     9205895},
    {"BGravel, clean, stiff", "GRAVEL", {19.0, 21.0, 40.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 9861255},
    {"BGravel, ve sil, moderate",
     "GRAVEL",
     {20.0, 22.0, 37.0, 0.0, 0.0, 1.0, 1.0, 0.256082},
     8549255},
    {"BGravel, ve sil, stiff", "GRAVEL", {20.0, 22.0, 37.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 9204615},
    {"BLoam, clean, moderate", "LOAM", {19.0, 19.0, 22.0, 4.0, 4.0, 1.0, 1.0, 0.001001}, 10850182},
    {"BLoam, clean, modstiff", "LOAM", {20.0, 20.0, 22.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 12816262},
    {"BLoam, clean, stiff", "LOAM", {20.0, 20.0, 22.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 11505542},
    {"BLoam, clean, weak", "LOAM", {18.0, 18.0, 22.0, 2.0, 2.0, 1.0, 1.0, 0.001001}, 12160902},
    {"BLoam, sl san, moderate", "LOAM", {19.0, 19.0, 25.0, 4.0, 4.0, 1.0, 1.0, 0.001001}, 11506822},
    {"BLoam, sl san, modstiff", "LOAM", {20.0, 20.0, 25.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 13472902},
    {"BLoam, sl san, stiff", "LOAM", {20.0, 20.0, 25.0, 8.0, 8.0, 1.0, 1.0, 0.001001}, 12162182},
    {"BLoam, sl san, weak", "LOAM", {18.0, 18.0, 25.0, 2.0, 2.0, 1.0, 1.0, 0.001001}, 12817542},
    {"BPeat, sl san, moderate",
     "PEAT",
     {14.0, 14.0, 15.0, 10.0, 10.0, 1.0, 1.0, 0.001001},
     3418799},
    {"BPeat, sl san, stiff", "PEAT", {14.0, 14.0, 15.0, 10.0, 10.0, 1.0, 1.0, 0.001001}, 4074159},
    {"BPeat, sl san, weak", "PEAT", {12.0, 12.0, 15.0, 5.0, 5.0, 1.0, 1.0, 0.001001}, 4729519},
    {"BSand, clean, loose", "SAND", {17.0, 19.0, 30.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 1368569},
    {"BSand, clean, moderate", "SAND", {18.0, 20.0, 35.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 2023929},
    {"BSand, clean, stiff", "SAND", {18.0, 20.0, 35.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 2679289},
    {"BSand, ve sil, loose", "SAND", {17.0, 19.0, 27.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 711929},
    {"BSand, ve sil, moderate", "SAND", {18.0, 20.0, 30.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 1367289},
    {"BSand, ve sil, stiff", "SAND", {18.0, 20.0, 30.0, 0.0, 0.0, 1.0, 1.0, 0.256082}, 2022649},
    {"Clay, clean, moderate",
     "CLAY",
     {19.0, 19.0, 17.5, 13.0, 100.0, 0.0921, 0.0037, 0.001001},
     10871201},
    {"Clay, clean, stiff",
     "CLAY",
     {20.0, 20.0, 25.0, 15.0, 200.0, 0.0768, 0.0031, 0.001001},
     11526561},
    {"Clay, clean, weak",
     "CLAY",
     {17.0, 17.0, 17.5, 5.0, 50.0, 0.1535, 0.0061, 0.001001},
     12181921},
    {"Clay, organ, moderate",
     "CLAY",
     {16.0, 16.0, 15.0, 1.0, 30.0, 0.1535, 0.0077, 0.001001},
     12841121},
    {"Clay, organ, weak",
     "CLAY",
     {15.0, 15.0, 15.0, 1.0, 25.0, 0.2302, 0.0115, 0.001001},
     14151841},
    {"Clay, sl san, moderate",
     "CLAY",
     {20.0, 20.0, 22.5, 13.0, 120.0, 0.0768, 0.0031, 0.001001},
     11527841},
    {"Clay, sl san, stiff",
     "CLAY",
     {21.0, 21.0, 27.5, 15.0, 170.0, 0.046, 0.0018, 0.001001},
     12183201},
    {"Clay, sl san, weak",
     "CLAY",
     {18.0, 18.0, 22.5, 5.0, 80.0, 0.1151, 0.0046, 0.001001},
     12838561},
    {"Clay, ve san, stiff",
     "CLAY",
     {20.0, 20.0, 32.5, 1.0, 10.0, 0.0164, 0.0007, 0.001001},
     12839841},
    {"Gravel, sl sil, loose",
     "GRAVEL",
     {18.0, 20.0, 35.0, 0.0, 0.0, 0.0029, 0.0, 0.256082},
     7237245},
    {"Gravel, sl sil, moderate",
     "GRAVEL",
     {19.0, 21.0, 37.5, 0.0, 0.0, 0.0024, 0.0, 0.256082},
     7892605},
    {"Gravel, sl sil, stiff",
     "GRAVEL",
     {20.0, 22.0, 40.0, 0.0, 0.0, 0.002, 0.0, 0.256082},
     8547965},
    {"Gravel, ve sil, loose",
     "GRAVEL",
     {19.0, 21.0, 32.5, 0.0, 0.0, 0.0048, 0.0, 0.256082},
     7893885},
    {"Gravel, ve sil, moderate",
     "GRAVEL",
     {20.0, 22.0, 35.0, 0.0, 0.0, 0.0029, 0.0, 0.256082},
     8549245},
    {"Gravel, ve sil, stiff",
     "GRAVEL",
     {21.0, 22.5, 40.0, 0.0, 0.0, 0.0018, 0.0, 0.180505},
     9204605},
    {"Loam, sl san, moderate",
     "LOAM",
     {21.0, 21.0, 32.5, 2.5, 200.0, 0.0329, 0.0013, 0.001001},
     11506812},
    {"Loam, sl san, stiff",
     "LOAM",
     {22.0, 22.0, 35.0, 3.8, 300.0, 0.023, 0.0009, 0.001001},
     12162172},
    {"Loam, sl san, weak",
     "LOAM",
     {20.0, 20.0, 30.0, 1.0, 100.0, 0.0512, 0.002, 0.001001},
     12817532},
    {"Loam, ve san, stiff",
     "LOAM",
     {20.0, 20.0, 35.0, 1.0, 100.0, 0.0329, 0.0013, 0.001001},
     12818812},
    {"Peat, mod pl, moderate",
     "PEAT",
     {13.0, 13.0, 15.0, 5.0, 30.0, 0.2302, 0.0115, 0.001001},
     6045349},
    {"Peat, not pl, weak", "PEAT", {12.0, 12.0, 15.0, 2.5, 20.0, 0.307, 0.0153, 0.001001}, 6699429},
    {"Sand, clean, loose", "SAND", {18.0, 20.0, 32.5, 0.0, 0.0, 0.0048, 0.0, 0.256082}, 1368559},
    {"Sand, clean, moderate", "SAND", {19.0, 21.0, 35.0, 0.0, 0.0, 0.0029, 0.0, 0.256082}, 2023919},
    {"Sand, clean, stiff", "SAND", {20.0, 22.0, 40.0, 0.0, 0.0, 0.0019, 0.0, 0.256082}, 2679279},
    {"Sand, sl sil, moderate", "SAND", {19.0, 21.0, 32.5, 0.0, 0.0, 0.0044, 0.0, 0.256082}, 710639},
    {"Sand, ve sil, loose", "SAND", {19.0, 21.0, 30.0, 0.0, 0.0, 0.0073, 0.0, 0.256082}, 711919},
    {"Undetermined", "LOAM", {0.01, 0.02, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0}, 16777215},
};

// Turns a C++ table into a new Python list of 11-tuples at each call, so a caller that changes the
// list does not touch the constants. The bearing row "Sand, clean, loose" becomes (name,
// SoilType.SAND, 18.0, 20.0, 32.5, 0.0, 0.0, 0.0048, 0.0, 0.256082, colour).
py::object soil_table(const SoilRow* rows, std::size_t n) {
  py::object soil_type = rt::global("SoilType"_n);
  // Both Python lookups are done once before the loop, since they are the same for each row.
  py::object from_code = rt::getattr(rt::global("Color"_n), "from_rovovizo"_n);
  py::list out;
  for (std::size_t i = 0; i < n; ++i) {
    const SoilRow& r = rows[i];
    py::tuple row(11);
    row[0] = py::str(r.name);
    row[1] = rt::getattr(soil_type, rt::Name(r.soil_type));
    // Fills slots 2 to 9, which leaves slot 10 for the colour.
    for (int k = 0; k < 8; ++k) row[2 + k] = py::float_(r.values[k]);
    row[10] = rt::call(from_code, r.color);
    out.append(row);
  }
  return out;
}

// PySequence_Contains answers -1 with a Python error set, for instance when an unhashable key is
// looked up in a dict. That case must be thrown on, or it would count as "present" in a plain
// truth test.
bool contains(py::handle container, py::handle key) {
  const int r = PySequence_Contains(container.ptr(), key.ptr());
  if (r < 0) rt::throw_current();
  return r != 0;
}

py::object call_kw(py::handle fn, const py::tuple& pos, const py::dict& kw) {
  return rt::call_star(fn, pos, kw);
}

// Unpacks exactly `n` values as Python's `a, b, ... = value` does.
std::vector<py::object> unpack(py::handle value, std::size_t n) {
  std::vector<py::object> out;
  for (py::object& item : rt::iterate(value)) {
    // The check comes before the push, so iteration stops at value n + 1 and the rest of the
    // iterable is not read. With n = 3, the fourth value raises.
    if (out.size() == n)
      rt::raise(PyExc_ValueError, "too many values to unpack (expected " + std::to_string(n) + ")");
    out.push_back(std::move(item));
  }
  // Too few values shows only once the iterable is exhausted, hence the second check after the
  // loop. Past this point callers may index 0 to n - 1 freely.
  if (out.size() < n)
    rt::raise(PyExc_ValueError, "not enough values to unpack (expected " + std::to_string(n) +
                                    ", got " + std::to_string(out.size()) + ")");
  return out;
}

// Serializes one registry as a list in the order in which its items were added. The stored objects
// are not told their name when they are registered, so the dict key is passed to each `serialize`
// call.
py::object registry_list(Handle self, const char* registry) {
  py::list out;
  py::dict items = rt::borrow<py::dict>(get(self, registry));
  for (auto [name, obj] : items) out.append(rt::call(obj, "serialize"_n, name));
  return out;
}

// Registers the behaviour shared by both models. The `_create_*` bodies check and fill four dicts
// keyed by name, the `_serialize*` bodies read them back, and `generate_input_file` ties it
// together: validate, serialize, upload, run the job, fetch the result.
void base_bodies(rt::Module& m) {
  m.body("_Model.__init__", [](rt::Args& a) {
    // Slots: 1 construction_sequence, 2 calculation_options, 3 excavation_level,
    // 4 reduction_cone_resistance, 5 create_default_materials.
    Handle self = a.self();
    // The other bodies read these four values back under underscored names such as
    // `_construction_sequence`, so the names that `slot_attr` yields must match those.
    for (int i = 1; i <= 4; ++i) rt::setattr(self, slot_attr(a, i), a[i]);
    // Each instance gets its own empty dicts. They must exist before the default materials are
    // created, because `_create_material` looks in `_materials` first.
    for (const char* registry : {"_materials", "_profiles", "_pile_types", "_piles"})
      rt::setattr(self, rt::Name(registry), py::dict());
    // Called through `self`, so the rows come from the `_default_materials` of the actual model
    // class.
    if (rt::truth(a[5])) rt::call(self, "_create_default_materials"_n);
    return py::none();
  });
  // This and the three views below return freshly serialized data, not the registries, so changing
  // the result does not change the model.
  m.body("_Model.materials", [](Handle self) { return rt::call(self, "_serialize_materials"_n); });
  m.body("_Model.profiles", [](Handle self) { return rt::call(self, "_serialize_profiles"_n); });
  m.body("_Model.pile_types",
         [](Handle self) { return rt::call(self, "_serialize_pile_types"_n); });
  m.body("_Model.piles", [](Handle self) { return rt::call(self, "_serialize_piles"_n); });
  // The base has no table of its own. A class that is built with default materials switched on has
  // to supply one, as both pile models do.
  m.body("_Model._default_materials", [](Handle) { return py::none(); });
  m.body("_Model._cone_resistance_reduction_type", [](Handle self) {
    // The kind follows from the type of the value alone: none gives SAFE, a Python float or int
    // gives BEGEMANN, and anything else gives MANUAL. A value of 0 is therefore BEGEMANN, and so
    // is a bool, since Python's bool is a kind of int.
    py::object value = get(self, "_reduction_cone_resistance");
    const char* kind = value.is_none()                                             ? "SAFE"
                       : (PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr())) ? "BEGEMANN"
                                                                                   : "MANUAL";
    return member("_ReductionConeResistance"_n, kind);
  });
  m.body("_Model.generate_input_file", [](Handle self, Handle metadata, Handle as_file) {
    // Runs first, so an incomplete model raises before anything is serialized or uploaded.
    rt::call(self, "_validate"_n);
    py::object document = rt::call(self, "_generate_input"_n, metadata);
    py::object api = rt::call(rt::global("API"_n));
    // The JSON text is wrapped in a BytesIO because the upload call is given a stream, not a
    // string.
    const std::string text = json_text(document);
    py::object stream = rt::call(rt::global("BytesIO"_n), py::bytes(text));
    py::object input_url = rt::call(api, "_upload_temporary_file"_n, stream);
    // The three values are the upload address, the data that goes with it and the address from
    // which the result is read afterwards. The first two go into the job body, the third is kept
    // for `File.from_url`.
    std::vector<py::object> slot = unpack(rt::call(api, "_generate_temporary_file_urls"_n), 3);
    py::dict body;
    set(body, "input_url", input_url);
    set(body, "upload_url", slot[0]);
    set(body, "upload_data", slot[1]);
    // Only an `InternalError` from the job call is replaced by the general message, with the
    // original as its cause. Other exception types pass unchanged, and so do errors from the
    // upload steps above, which lie outside this block.
    rt::catching([] { return rt::global("InternalError"_n); },
                 [&] {
                   rt::call(rt::global("_post_on_addon_endpoint"_n), "fillmorvanetemplate/v2/jobs/",
                            body, rt::kw("timeout"_n, 60));
                 },
                 [](py::error_already_set& e) {
                   rt::raise_from(
                       rt::call(py::handle(PyExc_Exception),
                                "Input file could not be generated, please check your model"),
                       e);
                 });
    // Reached only when the job call did not raise, because the result address is meant to be read
    // after the job has written to it.
    py::object file = rt::call(rt::global("File"_n), "from_url"_n, slot[2]);
    // With `as_file` set the caller gets the File object itself; otherwise the content is fetched
    // here and returned as an in-memory stream.
    if (rt::truth(as_file)) return file;
    return rt::call(rt::global("BytesIO"_n), rt::call(file, "getvalue_binary"_n));
  });
  // Builds the full input document: the serialized model plus a "metadata" entry.
  m.body("_Model._generate_input", [](Handle self, Handle metadata) {
    // Any falsy metadata, not just none, is replaced by a default `Metadata()`.
    py::object chosen =
        rt::truth(metadata) ? rt::borrow(metadata) : rt::call(rt::global("Metadata"_n));
    py::dict document;
    // Called through `self`, so the pile model's own `_serialize` runs and its "model_type" entry
    // is part of the document.
    py::object base = rt::call(self, "_serialize"_n);
    // The last argument 1 lets the merged entries overwrite existing ones. Metadata is set after
    // the merge, so it would win over an entry of the same name in the model data.
    if (PyDict_Merge(document.ptr(), base.ptr(), 1) < 0) rt::throw_current();
    set(document, "metadata", rt::call(chosen, "_serialize"_n));
    return document;
  });
  // Checks in a fixed order and reports the first gap only: a new model hears about profiles, then
  // pile types, then piles. Materials need no check here, because `_create_profile` refuses a
  // layer whose material is not registered.
  m.body("_Model._validate", [](Handle self) {
    if (length(get(self, "_profiles")) == 0)
      model_error("Invalid model: create or import at least 1 profile.");
    if (length(get(self, "_pile_types")) == 0)
      model_error("Invalid model: create at least 1 pile type.");
    if (length(get(self, "_piles")) == 0) model_error("Invalid model: create at least 1 pile.");
  });
  // The only place in these bodies that writes to `_materials`; default and user materials both
  // pass through it and meet the same rules.
  m.body("_Model._create_material", [](Handle self, Handle name, Handle material) {
    py::object registry = get(self, "_materials");
    // Must come before the write, since setting an existing dict key would silently replace the
    // earlier material.
    if (contains(registry, name))
      model_error("Material with name '" + text(name) + "' already exists");
    // A name of 25 characters passes and one of 26 is refused.
    if (length(name) > 25) model_error("Name of material can be max. 25 characters long");
    if (PyObject_SetItem(registry.ptr(), name.ptr(), material.ptr()) < 0) rt::throw_current();
  });
  // Turns the 11-value rows of `soil_table` into `_Material` objects. Slots 1 to 3 (soil type,
  // gam_dry, gam_wet) go by position and the rest by keyword.
  m.body("_Model._create_default_materials", [](Handle self) {
    py::object material_class = rt::global("_Material"_n);
    for (py::handle row : get(self, "_default_materials")) {
      // A row with any other number of values raises here instead of shifting values into the
      // wrong keyword.
      std::vector<py::object> v = unpack(row, 11);
      py::dict kw;
      // The keywords do not follow slot order, so check the index when editing. For the bearing
      // row "Clay, clean, stiff" this gives phi 25.0, cohesion 15.0, cu 200.0, cc 0.0768, ca
      // 0.0031 and e0 0.001001.
      kw["phi"] = v[4];
      kw["cohesion"] = v[5];
      kw["e0"] = v[9];
      kw["cu"] = v[6];
      kw["cc"] = v[7];
      kw["ca"] = v[8];
      kw["color"] = v[10];
      py::object material = call_kw(material_class, py::make_tuple(v[1], v[2], v[3]), kw);
      // Uses the normal registration path, so a repeated or too long name in a table makes the
      // model's constructor fail.
      rt::call(self, "_create_material"_n, v[0], material);
    }
  });
  // Registers a profile after checking the limit, the name and the layers. The write is the last
  // step, so a refused profile leaves the registry as it was.
  m.body("_Model._create_profile", [](Handle self, Handle name, Handle profile) {
    py::object registry = get(self, "_profiles");
    const Py_ssize_t count = length(registry);
    // Counts the profiles already stored: with 349 present one more is accepted, with 350 it is
    // refused.
    if (count >= 350)
      model_error("Maximum number of profiles is 350 (currently: " + std::to_string(count) + ")");
    if (contains(registry, name))
      model_error("Profile with name '" + text(name) + "' already exists");
    // A layer holds the name of its material, not the material itself. Materials therefore have to
    // be created before the profiles that use them.
    py::object materials = get(self, "_materials");
    // Raised before each check, so the message counts layers from 1: a missing material in the
    // first layer is reported as "layer 1".
    int number = 0;
    for (py::handle layer : rt::getattr(profile, "layers"_n)) {
      ++number;
      py::object material = get(layer, "_material");
      if (!contains(materials, material))
        model_error("Material with name '" + text(material) + "' does not exist (layer " +
                    std::to_string(number) + ").");
    }
    if (PyObject_SetItem(registry.ptr(), name.ptr(), profile.ptr()) < 0) rt::throw_current();
  });
  // Converts parsed GEF data into a pair of test name and `_CPT`. It takes no model and registers
  // nothing; `import_profile` does that with the result.
  m.body("_Model._cpt_from_gef_data", [](Handle gef, Handle manual_ground_level, Handle cpt_rule,
                                         Handle min_layer_thickness) {
    // Gives a null object when the attribute is absent, which is why each use tests the object
    // before asking for its Python truth value.
    auto optional = [&](const char* attr) { return rt::getattr_or_null(gef, rt::Name(attr)); };
    py::object fs = optional("fs");
    py::object rf = optional("Rf");
    // A column that is absent, none or empty is left out of all rows, so every row of one test has
    // the same number of columns.
    const bool use_fs = fs && rt::truth(fs);
    const bool use_rf = rf && rt::truth(rf);
    // Elevation and qc are read without a fallback, unlike the optional columns, since no row can
    // be formed without them.
    py::object elevation = get(gef, "elevation");
    py::object qc = get(gef, "qc");
    py::object thousand = py::int_(1000), hundred = py::int_(100),
               constant = py::float_(987000000.0);
    // A row is [level / 1000, qc], then fs if used, then the constant and Rf * 100 if Rf is used.
    // Elevation -1500, qc 4.2, fs 0.03 and Rf 0.02 give [-1.5, 4.2, 0.03, 987000000.0, 2.0];
    // without fs and Rf only the first two remain.
    py::list rows;
    // zip(elevation, qc)
    const py::object levels = rt::iter(elevation), resistances = rt::iter(qc);
    // Ends at the shorter of the two inputs, as Python's zip does. The index also counts rows that
    // are dropped later, so fs and Rf stay aligned with their elevation; both must reach at least
    // as far as the pairs do.
    for (Py_ssize_t i = 0;; ++i) {
      const py::object level = rt::next(levels);
      if (!level) break;
      const py::object resistance = rt::next(resistances);
      if (!resistance) break;
      py::list row;
      // Elevations must be numbers: this division runs before the test for none further down.
      row.append(rt::steal(PyNumber_TrueDivide(level.ptr(), thousand.ptr())));
      row.append(resistance);
      if (use_fs) row.append(fs[py::int_(i)]);
      if (use_rf) {
        row.append(constant);
        py::object r = rf[py::int_(i)];
        // None cannot be multiplied, so it is put in the row as it is and the completeness test
        // below removes the row.
        if (r.is_none()) {
          row.append(py::none());
        } else {
          row.append(rt::steal(PyNumber_Multiply(r.ptr(), hundred.ptr())));
        }
      }
      // One none value in any used column drops the whole row, so a gap in fs or Rf also discards
      // that depth's qc.
      bool complete = true;
      for (py::handle value : row) complete = complete && !value.is_none();
      if (complete) rows.append(row);
    }
    // Only a manual ground level of none is not given (a level of 0 m is a level); then the
    // test's own level is read.
    py::object ground_level;
    if (!manual_ground_level.is_none()) {
      // A manual level is used as given, without the division by 1000 that the test's own level
      // gets.
      ground_level = rt::borrow(manual_ground_level);
    } else {
      py::object level = get(gef, "ground_level_wrt_reference");
      // The attribute may hold none or text when the file gave no usable level. Only a Python int
      // or float is accepted, and 1250 then becomes 1.25.
      if (!PyFloat_Check(level.ptr()) && !PyLong_Check(level.ptr()))
        model_error("Could not read ground level from cpt. Please provide a manual ground level.");
      ground_level = rt::steal(PyNumber_TrueDivide(level.ptr(), thousand.ptr()));
    }
    py::dict kw;
    // Marks the CPT as read from a file; `create_profile` passes false for measurements typed in
    // by the caller.
    kw["imported"] = py::bool_(true);
    // Copies a header value only when it is present and truthy, so that `_CPT` uses its own
    // default otherwise. An empty text or an excavation depth of 0 is thus not passed on. The two
    // names differ for some values, such as "client" and "client_name".
    auto header = [&](const char* attr, const char* arg) {
      py::object v = optional(attr);
      if (v && rt::truth(v)) kw[arg] = v;
    };
    header("project_name", "project_name");
    header("project_id", "project_id");
    header("client", "client_name");
    py::object xy = optional("x_y_coordinates");
    // Both coordinates are passed or neither is.
    if (xy && rt::truth(xy)) {
      kw["x"] = xy[py::int_(0)];
      kw["y"] = xy[py::int_(1)];
    }
    header("excavation_depth", "excavation_depth");
    header("gef_version_number", "gef_version");
    // "2021-03-04" is parsed, while "04-03-2021" raises a ValueError and yields a null object.
    // Other errors, such as the TypeError for a date that is not text, are not caught.
    py::object date = optional("gef_file_date");
    if (date && rt::truth(date)) {
      // A date that does not read is left out.
      const py::object parsed = rt::catching(
          PyExc_ValueError,
          [&] { return rt::call(rt::global("datetime"_n), "strptime"_n, date, "%Y-%m-%d"); },
          [] { return py::object(); });
      // A null object means the date did not parse; the keyword is then omitted altogether.
      if (parsed) kw["file_date"] = parsed;
    }
    py::object name = get(gef, "name");
    py::object cpt = call_kw(rt::global("_CPT"_n),
                             py::make_tuple(rows, ground_level, cpt_rule, min_layer_thickness), kw);
    // The name travels beside the CPT because the caller may prefer a name of its own.
    return py::make_tuple(name, cpt);
  });
  // Only guards against a duplicate name. `BearingPilesModel` puts its own limit in front of this
  // body and then calls it.
  m.body("_Model._create_pile_type", [](Handle self, Handle name, Handle pile_type) {
    py::object registry = get(self, "_pile_types");
    if (contains(registry, name))
      model_error("Pile type with name '" + text(name) + "' already exists");
    if (PyObject_SetItem(registry.ptr(), name.ptr(), pile_type.ptr()) < 0) rt::throw_current();
  });
  // Checks the name before the count, so a duplicate is reported as such even when the model is
  // full. A name may have 10 characters, and the 200th pile is the last one accepted.
  m.body("_Model._create_pile", [](Handle self, Handle name, Handle pile) {
    py::object registry = get(self, "_piles");
    if (contains(registry, name)) model_error("Pile with name '" + text(name) + "' already exists");
    if (length(name) > 10) model_error("Name of pile can be max. 10 characters long");
    if (length(registry) >= 200) model_error("Maximum number of piles reached (200)");
    if (PyObject_SetItem(registry.ptr(), name.ptr(), pile.ptr()) < 0) rt::throw_current();
  });
  // Gathers the settings and registries into one dict. It has no "model_type"; the pile models add
  // that around this result.
  m.body("_Model._serialize", [](Handle self) {
    py::dict d;
    set(d, "construction_sequence", value_of(get(self, "_construction_sequence")));
    set(d, "calculation_options", rt::call(get(self, "_calculation_options"), "_serialize"_n));
    set(d, "excavation_level", get(self, "_excavation_level"));
    set(d, "cone_resistance_reduction_type",
        value_of(rt::getattr(self, "_cone_resistance_reduction_type"_n)));
    // None is written as 0, the same as a real reduction of 0. The two remain distinguishable
    // through "cone_resistance_reduction_type", which is SAFE for none and BEGEMANN for 0.
    py::object reduction = get(self, "_reduction_cone_resistance");
    set(d, "reduction_cone_resistance", reduction.is_none() ? py::object(py::int_(0)) : reduction);
    // Listing a dict gives a new list of its keys, so sorting it leaves the registry alone. As a
    // result "soil_names" is sorted, while "soils" keeps the order of creation.
    const py::object names = rt::steal(PySequence_List(get(self, "_materials").ptr()));
    if (PyList_Sort(names.ptr()) < 0) rt::throw_current();
    set(d, "soil_names", names);
    set(d, "soils", rt::call(self, "_serialize_materials"_n));
    set(d, "profiles", rt::call(self, "_serialize_profiles"_n));
    set(d, "pile_types", rt::call(self, "_serialize_pile_types"_n));
    set(d, "piles", rt::call(self, "_serialize_piles"_n));
    return d;
  });
  // Unlike the other registries, materials become a dict keyed by name, so `serialize` is called
  // without the name.
  m.body("_Model._serialize_materials", [](Handle self) {
    py::dict out;
    py::dict items = rt::borrow<py::dict>(get(self, "_materials"));
    for (auto [name, material] : items) out[name] = rt::call(material, "serialize"_n);
    return out;
  });
  m.body("_Model._serialize_profiles",
         [](Handle self) { return registry_list(self, "_profiles"); });
  m.body("_Model._serialize_pile_types",
         [](Handle self) { return registry_list(self, "_pile_types"); });
  m.body("_Model._serialize_piles", [](Handle self) { return registry_list(self, "_piles"); });
}

// `cls(*slots[first:last], **{name: slot for the keyword slots})`.
py::object build(py::handle cls, rt::Args& a, std::initializer_list<int> positional,
                 std::initializer_list<std::pair<int, const char*>> keywords) {
  // The order of the listed slots is the order of the arguments: {2, 3, 4, 7} makes a call with
  // four positional values, slot 7 being the fourth.
  py::tuple pos(positional.size());
  std::size_t i = 0;
  for (int s : positional) pos[i++] = a[s];
  py::dict kw;
  for (const auto& [s, name] : keywords) kw[name] = a[s];
  return call_kw(cls, pos, kw);
}

// Passes slots `first` to `last`, both included, as positional arguments. It suits constructors
// whose parameters follow the same order as the slots.
py::object positional_range(py::handle cls, rt::Args& a, int first, int last) {
  // Both ends count, hence the + 1: slots 3 to 8 make 6 arguments.
  py::tuple pos(last - first + 1);
  for (int s = first; s <= last; ++s) pos[s - first] = a[s];
  return call_kw(cls, pos, py::dict());
}

// Registers the two concrete models. Their public creators share one pattern: build the Python
// object from the argument slots, then hand it with its name to `_create_*` on `self`, where the
// registry checks are made.
void pile_model_bodies(rt::Module& m) {
  for (const char* cls : {"BearingPilesModel", "TensionPilesModel"}) {
    const std::string c(cls);
    // Worked out once per class and captured by value, because the bodies run long after this loop
    // has ended.
    const bool bearing = c == "BearingPilesModel";
    m.body((c + ".__init__").c_str(), [](rt::Args& a) {
      py::dict kw;
      kw["create_default_materials"] = a[5];
      // Taken from the class, the base constructor is a plain function, so `self` (slot 0) has to
      // be passed explicitly. Calling `__init__` on `self` would land in this body again.
      call_kw(rt::getattr(rt::global("_Model"_n), "__init__"_n),
              py::make_tuple(a[0], a[1], a[2], a[3], a[4]), kw);
      return py::none();
    });
    // Chooses the table that `_create_default_materials` of the base iterates over.
    m.body((c + "._default_materials").c_str(), [bearing](Handle) {
      return bearing ? soil_table(kBearingSoils, std::size(kBearingSoils))
                     : soil_table(kTensionSoils, std::size(kTensionSoils));
    });
    // Writes model type 0 for bearing piles and 1 for tension piles, then adds the base entries
    // after it.
    m.body((c + "._serialize").c_str(), [bearing](Handle self) {
      py::dict d;
      set(d, "model_type", py::int_(bearing ? 0 : 1));
      // Goes through the `_Model` class with an explicit `self`; a call on `self` would reach this
      // same body and recurse.
      py::object base = rt::call(rt::getattr(rt::global("_Model"_n), "_serialize"_n), self);
      if (PyDict_Update(d.ptr(), base.ptr()) < 0) rt::throw_current();
      return d;
    });
  }

  // The builders check `name` after the float parameters have been converted on entry.
  const std::initializer_list<rt::Override> name_in_body = {{"name", rt::Check::None}};
  // User materials give a diameter_d50 where the default rows give cohesion, cu, cc, ca and e0.
  // The values themselves are passed on to `_Material` without a check here.
  m.body(
      "BearingPilesModel.create_material",
      [](rt::Args& a) {
        // Slots: 1 name, 2 soil_type, 3 gamma_unsat, 4 gamma_sat, 5 friction_angle,
        // 6 diameter_d50, 7 color.
        require_text(a[1], "name");
        // The colour is the last slot but the fourth positional argument of `_Material`, so the
        // slot list is not a plain range.
        py::object material =
            build(rt::global("_Material"_n), a, {2, 3, 4, 7}, {{5, "phi"}, {6, "diameter_d50"}});
        rt::call(a.self(), "_create_material"_n, a[1], material);
        return py::none();
      },
      name_in_body);
  m.body(
      "TensionPilesModel.create_material",
      [](rt::Args& a) {
        // Slots: 1 name, 2 soil_type, 3 gamma_unsat, 4 gamma_sat, 5 friction_angle, 6 diameter_d50,
        // 7 max_cone_resist_type, 8 max_cone_resist, 9 apply_tension, 10 min_void_ratio,
        // 11 max_void_ratio, 12 color.
        require_text(a[1], "name");
        // As in the bearing version the colour comes fourth, here from slot 12. Slot 9 also
        // changes name on the way: the argument apply_tension is the keyword use_tension.
        py::object material = build(rt::global("_Material"_n), a, {2, 3, 4, 12},
                                    {{5, "phi"},
                                     {6, "diameter_d50"},
                                     {7, "max_cone_resist_type"},
                                     {8, "max_cone_resist"},
                                     {10, "min_void_ratio"},
                                     {11, "max_void_ratio"},
                                     {9, "use_tension"}});
        rt::call(a.self(), "_create_material"_n, a[1], material);
        return py::none();
      },
      name_in_body);

  // Profiles: `own` lists the model's own profile values (slot, keyword of _Profile).
  auto create_profile = [](rt::Args& a, std::initializer_list<std::pair<int, const char*>> own,
                           int rule_slot) {
    // Shared steps for both models: rows to `_CPT`, `_CPT` to `_Profile`, `_Profile` to the
    // registry. Slots 1 to 7 mean the same in both; the model's own values start at 8 and
    // `rule_slot` marks where the CPT rule and the minimum layer thickness follow.
    require_text(a[1], "name");
    py::handle measurements = a[5];
    // The ground level is the first value of the first measurement. For [[0.5, 4.2], [0.3, 5.0]]
    // it is 0.5. An empty list has no first row and raises here.
    py::object first = rt::borrow(measurements)[py::int_(0)];
    py::object ground_level = first[py::int_(0)];
    py::list rows;
    // Each row is a new list: a later change to the caller's measurements does not reach the CPT.
    for (py::handle row : measurements) rows.append(rt::steal(PySequence_List(row.ptr())));
    py::dict kw;
    kw["imported"] = py::bool_(false);
    py::object cpt =
        call_kw(rt::global("_CPT"_n),
                py::make_tuple(rows, ground_level, a[rule_slot], a[rule_slot + 1]), kw);
    py::dict profile_kw;
    profile_kw["pile_tip_level"] = a[7];
    for (const auto& [s, name] : own) profile_kw[name] = a[s];
    // Slot 5 is skipped because it held the measurements, which `_Profile` receives in the form of
    // the CPT.
    py::object profile =
        call_kw(rt::global("_Profile"_n), py::make_tuple(cpt, a[2], a[3], a[4], a[6]), profile_kw);
    // The layers are compared with the registered materials only here, after the CPT and the
    // profile have been built.
    rt::call(a.self(), "_create_profile"_n, a[1], profile);
  };
  m.body(
      "BearingPilesModel.create_profile",
      [create_profile](rt::Args& a) {
        // The own values fill slots 8 to 11, so the CPT rule is slot 12 and the minimum layer
        // thickness slot 13. Adding an own value moves both.
        create_profile(a,
                       {{8, "overconsolidation_ratio"},
                        {9, "top_positive_skin_friction"},
                        {10, "bottom_negative_skin_friction"},
                        {11, "expected_ground_level_settlement"}},
                       12);
        return py::none();
      },
      name_in_body);
  m.body(
      "TensionPilesModel.create_profile",
      [create_profile](rt::Args& a) {
        // With one own value the CPT rule is slot 9 and the minimum layer thickness slot 10.
        create_profile(a, {{8, "top_tension_zone"}}, 9);
        return py::none();
      },
      name_in_body);

  // Counterpart of `create_profile` for GEF data in slot 1. Having no measurements slot, the later
  // slots sit one lower: pile_tip_level is 6 and the own values start at 7. From `name_slot` on
  // come the name, the manual ground level, the CPT rule and the minimum layer thickness.
  auto import_profile = [](rt::Args& a, std::initializer_list<std::pair<int, const char*>> own,
                           int name_slot) {
    require_text(a[name_slot], "name");
    py::dict kw;
    kw["cpt_rule"] = a[name_slot + 2];
    kw["min_layer_thickness"] = a[name_slot + 3];
    // Looked up on `self`, although the body itself does not use the model, so a subclass may
    // replace the conversion.
    py::object result = call_kw(rt::getattr(a.self(), "_cpt_from_gef_data"_n),
                                py::make_tuple(a[1], a[name_slot + 1]), kw);
    std::vector<py::object> pair = unpack(result, 2);
    py::dict profile_kw;
    profile_kw["pile_tip_level"] = a[6];
    for (const auto& [s, name] : own) profile_kw[name] = a[s];
    py::object profile = call_kw(rt::global("_Profile"_n),
                                 py::make_tuple(pair[1], a[2], a[3], a[4], a[5]), profile_kw);
    // A falsy name falls back to the one read from the GEF data. Importing the same test twice
    // without a name therefore fails on the duplicate check.
    py::object name = rt::truth(a[name_slot]) ? rt::borrow(a[name_slot]) : pair[0];
    rt::call(a.self(), "_create_profile"_n, name, profile);
  };
  m.body(
      "BearingPilesModel.import_profile",
      [import_profile](rt::Args& a) {
        // The name is slot 11 here, which puts the manual ground level at 12, the CPT rule at 13
        // and the minimum layer thickness at 14.
        import_profile(a,
                       {{7, "overconsolidation_ratio"},
                        {8, "top_positive_skin_friction"},
                        {9, "bottom_negative_skin_friction"},
                        {10, "expected_ground_level_settlement"}},
                       11);
        return py::none();
      },
      name_in_body);
  m.body(
      "TensionPilesModel.import_profile",
      [import_profile](rt::Args& a) {
        // The name is slot 8 here, with its three companions in slots 9 to 11.
        import_profile(a, {{7, "top_tension_zone"}}, 8);
        return py::none();
      },
      name_in_body);

  // Adds one rule before the base registration: a verification calculation may hold a single pile
  // type. The first is accepted because the registry is still empty, the second is refused.
  m.body("BearingPilesModel._create_pile_type", [](Handle self, Handle name, Handle pile_type) {
    py::object main_type =
        rt::getattr(get(self, "_calculation_options"), "_main_calculation_type"_n);
    // Compares object identity, which works because an enum member is a single object.
    if (main_type.ptr() == member("_MainCalculationType"_n, "VERIFICATION").ptr() &&
        length(get(self, "_pile_types")) >= 1)
      model_error(
          "Cannot create more than 1 pile type in combination with calculation of type "
          "'Verification'");
    // Calls the base version through the class, as `self` would lead back to this body. The
    // duplicate name check happens there.
    rt::call(rt::getattr(rt::global("_Model"_n), "_create_pile_type"_n), self, name, pile_type);
  });
  m.body("BearingPilesModel.create_pile_type", [](rt::Args& a) {
    // Slots 3 to 19 are the 17 configuration values in constructor order; slot 2 goes to
    // `_PileType` separately.
    py::object config = positional_range(rt::global("_BearingPileTypeConfig"_n), a, 3, 19);
    py::object pile_type = rt::call(rt::global("_PileType"_n), a[2], config);
    // Reaches the override above, so the limit for verification applies to this public call.
    rt::call(a.self(), "_create_pile_type"_n, a[1], pile_type);
    return py::none();
  });
  m.body("TensionPilesModel.create_pile_type", [](rt::Args& a) {
    // The tension configuration takes only the 6 values of slots 3 to 8.
    py::object config = positional_range(rt::global("_TensionPileTypeConfig"_n), a, 3, 8);
    py::object pile_type = rt::call(rt::global("_PileType"_n), a[2], config);
    rt::call(a.self(), "_create_pile_type"_n, a[1], pile_type);
    return py::none();
  });
  m.body(
      "BearingPilesModel.create_pile",
      [](rt::Args& a) {
        require_text(a[1], "name");
        // Position and loads are kept by `_Pile`; the name is not passed to it and lives only as
        // the registry key.
        py::object pile = build(rt::global("_Pile"_n), a, {2, 3},
                                {{4, "pile_head_level"},
                                 {5, "surcharge"},
                                 {6, "limit_state_str_geo"},
                                 {7, "serviceability_limit_state"}});
        rt::call(a.self(), "_create_pile"_n, a[1], pile);
        return py::none();
      },
      name_in_body);
  m.body(
      "TensionPilesModel.create_pile",
      [](rt::Args& a) {
        require_text(a[1], "name");
        // The tension pile takes one load_max_min value where the bearing pile takes a surcharge
        // and two limit state loads.
        py::object pile =
            build(rt::global("_Pile"_n), a, {2, 3}, {{4, "pile_head_level"}, {5, "load_max_min"}});
        rt::call(a.self(), "_create_pile"_n, a[1], pile);
        return py::none();
      },
      name_in_body);
}

}  // namespace

// Entry point that attaches all bodies to the module. Python classes such as `_CPT` and `_Profile`
// are looked up when a body runs, not during this registration.
void model_bodies(rt::Module& m) {
  base_bodies(m);
  pile_model_bodies(m);
}

}  // namespace lumora::morvane
