// The module's recognition of an image's type from its leading bytes, bound as `imghdr` in its
// namespace: a small module object whose `what(file, h=None)` names the format of a file, a
// binary stream or given bytes as the standard library's recogniser did (which 3.13 removed).
#include "runtime/buffer.hpp"
#include "views/algo/image_type.hpp"
#include "views/views.hpp"

namespace lumora::views {
namespace {

// The leading bytes of a file given by its path, or of a binary stream (read from its current
// position, which is kept).
py::object head_of(Handle file) {
  const int path =
      PyUnicode_Check(file.ptr())
          ? 1
          : PyObject_IsInstance(file.ptr(), rt::getattr(rt::global("os"_n), "PathLike"_n).ptr());
  if (path < 0) rt::throw_current();
  if (path) {
    const rt::Closing stream(rt::call(rt::global("open"_n), file, "rb"));
    return rt::call(stream.get(), "read"_n, algo::kImageHeadSize);
  }
  const py::object location = rt::call(file, "tell"_n);
  py::object head = rt::call(file, "read"_n, algo::kImageHeadSize);
  rt::call(file, "seek"_n, location);
  return head;
}

// The format's name ("png", "jpeg", ...), or None when the bytes match no known format; `h`,
// when given, holds the bytes and `file` is not read.
py::object what(Handle file, Handle h) {
  const py::object head = is_none(h) ? head_of(file) : rt::borrow(h);
  const rt::BufferView bytes(head);
  const std::string_view type =
      algo::image_type({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  if (type.empty()) return none();
  return rt::steal(PyUnicode_FromStringAndSize(type.data(), static_cast<Py_ssize_t>(type.size())));
}

}  // namespace

py::object image_types_module() {
  py::object module = rt::steal(PyModule_New("lumora.views.imghdr"));
  rt::setattr(module, "__doc__"_n,
              py::str("Recognition of an image's type from the first bytes of its file."));
  rt::setattr(module, "what"_n,
              rt::make_function("imghdr.what", "(file, h=None)", what,
                                "The type of the image in `file` (a path or a binary stream) or "
                                "in the bytes `h`: \"png\", \"jpeg\", \"gif\", \"tiff\", \"rgb\", "
                                "\"pbm\", \"pgm\", \"ppm\", \"rast\", \"xbm\", \"bmp\", \"webp\", "
                                "\"exr\", or None."));
  return module;
}

}  // namespace lumora::views
