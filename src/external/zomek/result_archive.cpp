// The result archive of a Zomek analysis: one member read whole, held to the job protocol's
// size limit.
#include "external/zomek/zomek.hpp"

#include <string>
#include <vector>

namespace lumora::zomek {
namespace {

py::object import_module(rt::Name name) {
  return rt::steal(PyImport_Import(name.ptr()));
}

constexpr Py_ssize_t kReadBlock = 1 << 20;

// The errors by which zipfile, zlib and struct tell of an archive they cannot read: damaged
// data, and encrypted or unsupported members (RuntimeError, NotImplementedError).
class ArchiveErrors {
 public:
  ArchiveErrors()
      : bad_zip_(rt::getattr(import_module("zipfile"_n), "BadZipFile"_n)),
        kinds_{bad_zip_,
               rt::getattr(import_module("zlib"_n), "error"_n),
               rt::getattr(import_module("struct"_n), "error"_n),
               rt::borrow(PyExc_EOFError),
               rt::borrow(PyExc_OSError),
               rt::borrow(PyExc_ValueError),
               rt::borrow(PyExc_RuntimeError),
               rt::borrow(PyExc_NotImplementedError)} {}

  // `step()`, with an archive error raised again as the BadZipFile that says the archive is
  // damaged.
  template <class Step>
  py::object guard(Step step) const {
    try {
      return step();
    } catch (const py::error_already_set& e) {
      if (!is_damage(e)) throw;
      std::string reason = rt::str(e.value());
      if (reason.empty()) reason = rt::str(rt::getattr(e.type(), "__name__"_n));
      rt::raise(bad_zip_, "The result archive of the Zomek analysis is damaged: " + reason);
    }
  }

 private:
  bool is_damage(const py::error_already_set& e) const {
    for (const py::object& kind : kinds_)
      if (e.matches(kind)) return true;
    return false;
  }

  py::object bad_zip_;
  std::vector<py::object> kinds_;
};

bool greater(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_GT);
  if (r < 0) rt::throw_current();
  return r == 1;
}

[[noreturn]] void over_limit(Handle file_name, Handle limit) {
  rt::raise(PyExc_ValueError, "The member '" + rt::str(file_name) +
                                  "' of the result archive is larger than the size limit of " +
                                  rt::str(limit) + " bytes");
}

// The member's bytes, inflated block by block and held to the size limit as they come: a
// member that declares less than it holds stops at its declared size (zipfile then checks its
// CRC), so no more than the limit and one block is ever inflated.
py::object read_member(const ArchiveErrors& errors, Handle member, Handle file_name, Handle limit) {
  const py::object read = rt::getattr(member, "read"_n);
  py::list blocks;
  Py_ssize_t total = 0;
  for (;;) {
    const py::object block = errors.guard([&] { return rt::call(read, kReadBlock); });
    const Py_ssize_t n = PyObject_Length(block.ptr());
    if (n < 0) rt::throw_current();
    if (n == 0) break;
    total += n;
    if (!limit.is_none() && greater(py::int_(total), limit)) over_limit(file_name, limit);
    if (PyList_Append(blocks.ptr(), block.ptr()) < 0) rt::throw_current();
  }
  return rt::call(py::bytes(), "join"_n, blocks);
}

}  // namespace

// The member `file_name` of the result archive, read whole. A member that declares more than
// the job protocol's size limit is refused before anything is inflated, and the bytes inflated
// are held to it too; a damaged, encrypted or unsupported archive is a BadZipFile that says so.
// A missing member is zipfile's KeyError, which the getters translate.
py::object file_from_zip(Handle self, Handle file_name, bool as_file) {
  const py::object archive = rt::call(self, "_get_zomek_result_content"_n);
  const py::object zipfile = import_module("zipfile"_n);
  const ArchiveErrors errors;
  const py::object zip =
      errors.guard([&] { return rt::call(rt::getattr(zipfile, "ZipFile"_n), archive); });
  rt::Closing closing(zip);
  const py::object info = rt::call(zip, "getinfo"_n, file_name);
  const py::object limit =
      rt::getattr(import_module("lumora.external.fenwix"_n), "_RESULT_SIZE_LIMIT"_n);
  if (!limit.is_none() && greater(rt::getattr(info, "file_size"_n), limit))
    over_limit(file_name, limit);
  py::object data;
  {
    rt::Closing member(errors.guard([&] { return rt::call(zip, "open"_n, info); }));
    data = read_member(errors, member.get(), file_name, limit);
  }
  closing.close();
  if (as_file) return rt::call(rt::global("File"_n), "from_data"_n, data);
  return rt::call(rt::global("BytesIO"_n), data);
}
}  // namespace lumora::zomek
