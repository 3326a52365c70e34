// Label: a 3D text label of a geometry view.
#include "views/views.hpp"

namespace lumora::views {
namespace {

void label_init(Handle self, Handle point, Handle text, double size_factor, Handle color) {
  // A not-a-number factor fails the comparison and is refused with the others.
  if (!(size_factor > 0.0 && size_factor <= 10.0))
    rt::raise(PyExc_ValueError, "Size factor must be in range 0 < factor <= 10");
  rt::setattr(self, "_point"_n, point);
  rt::setattr(self, "_text"_n, text);
  rt::setattr(self, "size_factor"_n, py::float_(size_factor));
  rt::setattr(self, "color"_n, color);
}

// The only text part when there is exactly one, else the tuple of the parts (empty for a
// label without text).
py::object label_text(Handle self) {
  py::object parts = rt::getattr(self, "_text"_n);
  if (PyTuple_Check(parts.ptr()) && PyTuple_GET_SIZE(parts.ptr()) == 1)
    return rt::borrow(PyTuple_GET_ITEM(parts.ptr(), 0));
  return parts;
}

py::object label_serialize(Handle self) {
  py::object parts = rt::steal(PySequence_Tuple(rt::getattr(self, "_text"_n).ptr()));
  const Py_ssize_t n = PyTuple_GET_SIZE(parts.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* part = PyTuple_GET_ITEM(parts.ptr(), i);
    const int html = PySequence_Contains(part, "</"_n.ptr());
    if (html < 0) rt::throw_current();
    if (html) {
      warn_user("Label text seems to be HTML code, will be shown as a plain string.");
      break;
    }
  }
  py::object point = rt::getattr(self, "_point"_n);
  py::object d = new_dict();
  put(d, "x"_n, rt::getattr(point, "x"_n));
  put(d, "y"_n, rt::getattr(point, "y"_n));
  put(d, "z"_n, rt::getattr(point, "z"_n));
  put(d, "text"_n, rt::steal(PySequence_List(parts.ptr())));
  put(d, "html"_n, rt::steal(PyUnicode_Join(py::str(", ").ptr(), parts.ptr())));
  put(d, "size_factor"_n, rt::getattr(self, "size_factor"_n));
  put(d, "color"_n, hex_of(rt::getattr(self, "color"_n)));
  return d;
}

}  // namespace

void label_bodies(rt::Module& m) {
  m.body("Label.__init__", label_init);
  m.body("Label.point", [](Handle self) { return rt::getattr(self, "_point"_n); });
  m.body("Label.text", label_text);
  m.body("Label.serialize", label_serialize);
}

}  // namespace lumora::views
