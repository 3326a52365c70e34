// The result archive of a Zomek analysis: one member read whole, held to the job protocol's
// size limit. zipfile reads the directory and checks the member's headers; the member's data is
// decompressed here, block by block with a bounded decompressor for its method, because
// zipfile's own reader decompresses a BZIP2 or LZMA block whole whatever it expands to.
#include "external/zomek/zomek.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace lumora::zomek {
namespace {

constexpr Py_ssize_t kOutputBlock = 1 << 20;  // most bytes one decompression step gives
constexpr Py_ssize_t kInputBlock = 1 << 16;   // compressed bytes handed over at a time
constexpr Py_ssize_t kLocalHeader = 30;       // a member's local header before its name

enum Method : long { kStored = 0, kDeflated = 8, kBzip2 = 12, kLzma = 14 };

py::object import_module(rt::Name name) {
  return rt::steal(PyImport_Import(name.ptr()));
}

Py_ssize_t length(Handle value) {
  const Py_ssize_t n = PyObject_Length(value.ptr());
  if (n < 0) rt::throw_current();
  return n;
}

// The bytes of a block read from the archive stream.
const unsigned char* bytes_data(const py::object& block) {
  if (!PyBytes_Check(block.ptr()))
    rt::raise(PyExc_TypeError, "the archive stream gave " + rt::type_name(block) + ", not bytes");
  return reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(block.ptr()));
}

Py_ssize_t as_size(Handle value) {
  const Py_ssize_t n = PyLong_AsSsize_t(value.ptr());
  if (n == -1 && PyErr_Occurred()) rt::throw_current();
  return n;
}

bool greater(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_GT);
  if (r < 0) rt::throw_current();
  return r == 1;
}

py::object bad_zip_file() {
  return rt::getattr(import_module("zipfile"_n), "BadZipFile"_n);
}

// The compressed data of a member, read from the archive stream in blocks. An archive that
// ends before the member's compressed size is read is an EOFError.
class CompressedData {
 public:
  CompressedData(Handle archive, Handle info, Handle file_name)
      : read_(rt::getattr(archive, "read"_n)),
        left_(as_size(rt::getattr(info, "compress_size"_n))),
        file_name_(rt::repr(file_name)) {
    // The data follows the local header, its name and its extra field, whose lengths are the
    // header's own (they may differ from the central directory's).
    const Py_ssize_t offset = as_size(rt::getattr(info, "header_offset"_n));
    rt::call(archive, "seek"_n, offset);
    const py::object header = rt::call(read_, kLocalHeader);
    if (length(header) != kLocalHeader) rt::raise(bad_zip_file(), "Truncated file header");
    const unsigned char* h = bytes_data(header);
    const Py_ssize_t skip = (h[26] | h[27] << 8) + (h[28] | h[29] << 8);
    rt::call(archive, "seek"_n, offset + kLocalHeader + skip);
  }

  // Up to `max` more bytes; empty once the whole compressed size has been read.
  py::object next(Py_ssize_t max = kInputBlock) {
    if (left_ == 0) return py::bytes();
    py::object block = rt::call(read_, std::min(max, left_));
    const Py_ssize_t n = length(block);
    if (n == 0)
      rt::raise(PyExc_EOFError, "the archive ends inside the compressed data of " + file_name_);
    left_ -= n;
    return block;
  }

  // Exactly `n` bytes (fewer only where the compressed data ends).
  py::object take(Py_ssize_t n) {
    py::list parts;
    for (Py_ssize_t got = 0; got < n;) {
      py::object block = next(n - got);
      const Py_ssize_t k = length(block);
      if (k == 0) break;
      got += k;
      parts.append(block);
    }
    return rt::call(py::bytes(), "join"_n, parts);
  }

 private:
  py::object read_;
  Py_ssize_t left_;
  std::string file_name_;
};

// The member's bytes as its method decompresses them, at most `max` per step, so that no step
// produces more than asked whatever the compressed data expands to. Stored data is copied;
// deflate goes through zlib with the input it has not yet used handed back; BZIP2 and LZMA go
// through decompressors that keep their unused input themselves and say when they need more.
class MemberStream {
 public:
  MemberStream(CompressedData& data, long method, Py_ssize_t declared, Handle file_name)
      : data_(data), method_(method) {
    switch (method) {
      case kStored:
        break;
      case kDeflated:
        decompressor_ = rt::call(rt::getattr(import_module("zlib"_n), "decompressobj"_n), -15);
        break;
      case kBzip2:
        decompressor_ = rt::call(rt::getattr(import_module("bz2"_n), "BZ2Decompressor"_n));
        break;
      case kLzma:
        decompressor_ = lzma_decompressor(declared);
        break;
      default:
        // zipfile would read it, but its output could not be bounded here.
        rt::raise(PyExc_NotImplementedError, "compression method " + std::to_string(method) +
                                                 " of " + rt::repr(file_name) +
                                                 " is not supported");
    }
    if (decompressor_) decompress_ = rt::getattr(decompressor_, "decompress"_n);
  }

  // Up to `max` more bytes of the member; empty once its data is done.
  py::object next(Py_ssize_t max) {
    if (method_ == kStored) return data_.next(max);
    while (!done_) {
      py::object out = method_ == kDeflated ? inflate_step(max) : buffered_step(max);
      if (length(out) > 0) return out;
    }
    return py::bytes();
  }

 private:
  py::object inflate_step(Py_ssize_t max) {
    if (length(pending_) == 0 && !input_done_) {
      pending_ = data_.next();
      input_done_ = length(pending_) == 0;
    }
    py::object out = rt::call(decompress_, pending_, max);
    pending_ = rt::getattr(decompressor_, "unconsumed_tail"_n);
    // A stream cut short ends with its compressed data; the CRC then tells.
    done_ = rt::truth(rt::getattr(decompressor_, "eof"_n)) ||
            (input_done_ && length(pending_) == 0 && length(out) == 0);
    return out;
  }

  py::object buffered_step(Py_ssize_t max) {
    if (rt::truth(rt::getattr(decompressor_, "eof"_n))) {
      done_ = true;
      return py::bytes();
    }
    py::object input = py::bytes();
    if (rt::truth(rt::getattr(decompressor_, "needs_input"_n))) {
      input = data_.next();
      if (length(input) == 0) {
        done_ = true;
        return input;
      }
    }
    return rt::call(decompress_, input, max);
  }

  // A raw LZMA1 decompressor for the member's properties: a 4-byte header (version, size of
  // the properties) and 5 bytes of properties before the data. The dictionary needs be no
  // larger than the bytes that will be read, so a size the header inflates costs nothing.
  py::object lzma_decompressor(Py_ssize_t declared) {
    const py::object lzma = import_module("lzma"_n);
    const py::object error = rt::getattr(lzma, "LZMAError"_n);
    const py::object header = data_.take(4);
    if (length(header) < 4) rt::raise(error, "the LZMA header is cut short");
    const unsigned char* h = bytes_data(header);
    const int size = h[2] | h[3] << 8;
    if (size != 5)
      rt::raise(error, "the LZMA properties hold " + std::to_string(size) + " bytes, not 5");
    const py::object props = data_.take(5);
    if (length(props) < 5) rt::raise(error, "the LZMA properties are cut short");
    const unsigned char* p = bytes_data(props);
    const int lc = p[0] % 9, lp = p[0] / 9 % 5, pb = p[0] / 45;
    if (pb > 4 || lc + lp > 4) rt::raise(error, "Invalid or unsupported options");
    const unsigned long dict = static_cast<unsigned long>(p[1]) | p[2] << 8 | p[3] << 16 |
                               static_cast<unsigned long>(p[4]) << 24;
    const unsigned long needed =
        std::max<unsigned long>(static_cast<unsigned long>(declared), 4096);
    py::dict filter;
    filter["id"] = rt::getattr(lzma, "FILTER_LZMA1"_n);
    filter["lc"] = lc;
    filter["lp"] = lp;
    filter["pb"] = pb;
    filter["dict_size"] = std::min(dict, needed);
    py::list filters;
    filters.append(filter);
    return rt::call(rt::getattr(lzma, "LZMADecompressor"_n),
                    rt::kw("format"_n, rt::getattr(lzma, "FORMAT_RAW"_n)),
                    rt::kw("filters"_n, filters));
  }

  CompressedData& data_;
  long method_;
  py::object decompressor_, decompress_;
  py::object pending_ = py::bytes();
  bool input_done_ = false;
  bool done_ = false;
};

// A member's bytes gathered into the one bytes object that is the result, grown as they come
// (doubling, up to the size the member declares) and cut to what came at the end, so that they
// are never held twice: the peak is the result and the block being copied in.
class MemberBytes {
 public:
  explicit MemberBytes(Py_ssize_t declared) : declared_(declared) {}

  void append(const py::object& block) {
    const Py_ssize_t n = length(block);
    if (size_ + n > capacity_) resize(std::max(size_ + n, std::min(declared_, 2 * capacity_)));
    std::copy_n(bytes_data(block), n,
                reinterpret_cast<unsigned char*>(PyBytes_AS_STRING(bytes_.ptr())) + size_);
    size_ += n;
  }

  py::object take() {
    if (size_ < capacity_) resize(size_);
    return std::exchange(bytes_, py::bytes());
  }

 private:
  void resize(Py_ssize_t capacity) {
    if (capacity_ == 0) {
      bytes_ = rt::steal(PyBytes_FromStringAndSize(nullptr, capacity));
    } else {
      // In place where it can be; on failure the old object is freed and `grown` is null.
      PyObject* grown = bytes_.release().ptr();
      _PyBytes_Resize(&grown, capacity);
      bytes_ = rt::steal(grown);
    }
    capacity_ = capacity;
  }

  py::object bytes_ = py::bytes();
  Py_ssize_t size_ = 0, capacity_ = 0;
  Py_ssize_t declared_;
};

[[noreturn]] void over_limit(Handle file_name, Handle limit) {
  rt::raise(PyExc_ValueError, "The member '" + rt::str(file_name) +
                                  "' of the result archive is larger than the size limit of " +
                                  rt::str(limit) + " bytes");
}

// The member's bytes. Reading stops at the size it declares, as zipfile's does (its CRC then
// tells whether it held more), so no more than that size, which the limit holds, and one block
// are ever produced.
py::object read_member(Handle archive, Handle info, Handle file_name) {
  CompressedData data(archive, info, file_name);
  const long method = PyLong_AsLong(rt::getattr(info, "compress_type"_n).ptr());
  if (method == -1 && PyErr_Occurred()) rt::throw_current();
  Py_ssize_t left = as_size(rt::getattr(info, "file_size"_n));
  MemberStream stream(data, method, left, file_name);
  const py::object crc32 = rt::getattr(import_module("zlib"_n), "crc32"_n);
  py::object crc = py::int_(0);
  MemberBytes bytes(left);
  while (left > 0) {
    const py::object block = stream.next(std::min(kOutputBlock, left));
    const Py_ssize_t n = length(block);
    if (n == 0) break;
    left -= std::min(n, left);
    crc = rt::call(crc32, block, crc);
    bytes.append(block);
  }
  const int same = PyObject_RichCompareBool(crc.ptr(), rt::getattr(info, "CRC"_n).ptr(), Py_EQ);
  if (same < 0) rt::throw_current();
  if (!same) rt::raise(bad_zip_file(), "Bad CRC-32 for file " + rt::repr(file_name));
  return bytes.take();
}

}  // namespace

// The member `file_name` of the result archive, read whole. A member that declares more than
// the job protocol's size limit is refused before anything is decompressed; the errors of a
// damaged, encrypted or unsupported archive are zipfile's and the decompressors' own. A missing
// member is zipfile's KeyError, which the getters translate.
py::object file_from_zip(Handle self, Handle file_name, bool as_file) {
  const py::object archive = rt::call(self, "_get_zomek_result_content"_n);
  const py::object zipfile = import_module("zipfile"_n);
  const py::object zip = rt::call(rt::getattr(zipfile, "ZipFile"_n), archive);
  rt::Closing closing(zip);
  const py::object info = rt::call(zip, "getinfo"_n, file_name);
  const py::object limit =
      rt::getattr(import_module("lumora.external.fenwix"_n), "_RESULT_SIZE_LIMIT"_n);
  if (!limit.is_none() && greater(rt::getattr(info, "file_size"_n), limit))
    over_limit(file_name, limit);
  // zipfile's opening checks the local header, encryption and the method; its reader is
  // closed again unused.
  rt::Closing(rt::call(zip, "open"_n, info)).close();
  const py::object data = read_member(archive, info, file_name);
  closing.close();
  if (as_file) return rt::call(rt::global("File"_n), "from_data"_n, data);
  return rt::call(rt::global("BytesIO"_n), data);
}

}  // namespace lumora::zomek
