// Metadata (the header of the input file) and _Material (a soil material of a model).
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {

// Constructors here check and store, and the _serialize bodies later turn the stored attributes
// into plain dicts. Metadata's dict is merged into the top level of the model document, while a
// material's dict becomes one entry of its soils list.
void metadata_bodies(rt::Module& m) {
  m.body("Metadata.__init__",
         [](rt::Args& a) {
           // The six texts, None included, are checked here so that the first one that is no str
           // is the one reported.
           for (int i = 1; i <= 6; ++i) {
             // The exact check also refuses subclasses of str.
             if (PyUnicode_CheckExact(a.ptr(i))) continue;
             PyErr_Format(PyExc_TypeError,
                          "Argument '%U' has incorrect type (expected str, got %s)",
                          a.name(i).ptr(), Py_TYPE(a.ptr(i))->tp_name);
             rt::throw_current();
           }
           // Titles: at most 50 characters (code points) each, the first too long one reported.
           for (int i = 4; i <= 6; ++i) {
             // This loop runs after all six type checks, so it measures real text. A title of 50
             // characters passes and one of 51 raises.
             const Py_ssize_t n = length(a[i]);
             if (n > 50)
               model_error("Max amount of character of identification title is 50: " +
                           std::to_string(n) + " present.");
           }
           // The order must match the parameter slots: slot i goes to fields[i - 1], so slot 4 is
           // stored as _title_1. Slots 7 and 8 are stored without a check and are judged by truth
           // in _serialize.
           static const rt::Name fields[] = {rt::Name("_file_name"),  rt::Name("_company"),
                                             rt::Name("_created_by"), rt::Name("_title_1"),
                                             rt::Name("_title_2"),    rt::Name("_title_3"),
                                             rt::Name("_write_date"), rt::Name("_write_time")};
           for (int i = 1; i <= 8; ++i) rt::setattr(a.self(), fields[i - 1], a[i]);
         },
         {{"file_name", rt::Check::None},
          {"company", rt::Check::None},
          {"created_by", rt::Check::None},
          {"title_1", rt::Check::None},
          {"title_2", rt::Check::None},
          {"title_3", rt::Check::None}});

  m.body("Metadata._serialize", [](Handle self) {
    // The clock is read once per call, whatever is written.
    py::object now = rt::call(rt::global("datetime"_n), "now"_n);
    py::dict d;
    // Date and time come from the same reading, so they cannot fall on either side of midnight.
    // With a flag off, the key is still written, with a fixed text.
    d["date"] = rt::truth(rt::getattr(self, "_write_date"_n))
                    ? rt::call(now, "strftime"_n, "%d/%m/%Y")
                    : py::object(py::str("01/01/1900"));
    d["time"] = rt::truth(rt::getattr(self, "_write_time"_n))
                    ? rt::call(now, "strftime"_n, "%H:%M:%S")
                    : py::object(py::str("00:00:00"));
    // The stored attribute is the key with an underscore in front: file_name is read from
    // _file_name.
    for (const char* key : {"file_name", "company", "created_by", "title_1", "title_2", "title_3"})
      d[key] = rt::getattr(self, rt::Name((std::string("_") + key).c_str()));
    return d;
  });

  m.body("_Material.__init__", [](Handle self, double gam_dry, double gam_wet, Handle color,
                                  Handle kwargs) {
    rt::setattr(self, "gam_dry"_n, py::float_(gam_dry));
    rt::setattr(self, "gam_wet"_n, py::float_(gam_wet));
    // A false value, None included, counts as no color and gets a random one.
    rt::setattr(self, "_color"_n,
                rt::truth(color) ? rt::borrow(color) : rt::call(rt::global("Color"_n), "random"_n));
    rt::setattr(self, "_kwargs"_n, py::dict(rt::borrow<py::dict>(kwargs)));
  });

  m.body("_Material.color", [](Handle self) { return rt::getattr(self, "_color"_n); });

  // The material does not know its own name; the caller passes the key it is stored under.
  m.body("_Material._serialize", [](Handle self, Handle name) {
    py::dict d;
    d["name"] = name;
    d["color"] = rt::getattr(rt::getattr(self, "_color"_n), "rovovizo"_n);
    d["gam_dry"] = rt::getattr(self, "gam_dry"_n);
    d["gam_wet"] = rt::getattr(self, "gam_wet"_n);
    // The extra arguments are merged last, so one that shares a key with an entry above replaces
    // it.
    if (PyDict_Update(d.ptr(), rt::getattr(self, "_kwargs"_n).ptr()) < 0) rt::throw_current();
    return d;
  });
}

}  // namespace lumora::kestrum
