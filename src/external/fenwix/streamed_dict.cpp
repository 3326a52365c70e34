// _StreamedDict: a worker's result JSON kept in a File, read as a map or key by key.
#include "external/fenwix/algo/extract.hpp"
#include "external/fenwix/algo/json_scan.hpp"
#include "external/fenwix/fenwix.hpp"

#include <memory>

namespace lumora::fenwix {

namespace {

const rt::Name n_file("_file");
const rt::Name n_encoding("_encoding");
const rt::Name n_keys("_keys");
const rt::Name n_close("close");

constexpr std::size_t kPiece = 65536;

// The sentinel that ends a lazy sequence made with iter(step, sentinel).
py::object sentinel() {
  static PyObject* s = py::object(py::module_::import("builtins").attr("object")()).release().ptr();
  return py::reinterpret_borrow<py::object>(s);
}

py::object lazy(py::cpp_function step) {
  return py::module_::import("builtins").attr("iter")(step, sentinel());
}

void close_quietly(py::object& stream) {
  if (!stream) return;
  py::object s = std::move(stream);
  try {
    s.attr("close")();
  } catch (py::error_already_set&) {
  }
}

std::string as_bytes(py::handle value) {
  if (PyUnicode_Check(value.ptr())) return value.cast<std::string>();
  return py::bytes(py::reinterpret_borrow<py::object>(value)).cast<std::string>();
}

// The result document opened for the kernels as UTF-8: the File's own reader, or a
// transcoded temporary copy when the document has another encoding.
class Document {
 public:
  Document(py::handle file, const std::string& encoding) {
    stream_ = file.attr("open_binary")();
    if (is_utf8(encoding)) {
      reader_ = std::make_unique<PyReader>(stream_);
      return;
    }
    try {
      copy_ = py::module_::import("tempfile").attr("TemporaryFile")();
      py::object decoder = py::module_::import("codecs").attr("getincrementaldecoder")(encoding)();
      py::object read = stream_.attr("read");
      py::object write = copy_.attr("write");
      for (;;) {
        py::bytes chunk = read(kPiece);
        const bool last = PyBytes_GET_SIZE(chunk.ptr()) == 0;
        py::object text = decoder.attr("decode")(chunk, last);
        write(text.attr("encode")("utf-8"));
        if (last) break;
      }
      copy_.attr("seek")(0);
      reader_ = std::make_unique<PyReader>(copy_);
    } catch (...) {
      close();
      throw;
    }
  }
  ~Document() { close(); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  ByteReader& reader() { return *reader_; }
  void close() {
    reader_.reset();
    close_quietly(copy_);
    close_quietly(stream_);
  }

 private:
  py::object stream_;
  py::object copy_;
  std::unique_ptr<PyReader> reader_;
};

std::string encoding_of(py::handle self) { return rt::getattr(self, n_encoding).cast<std::string>(); }

// Writes UTF-8 pieces re-encoded in the document's encoding.
class EncodingWriter : public ByteWriter {
 public:
  EncodingWriter(py::handle stream, std::string encoding)
      : write_(stream.attr("write")), encoding_(std::move(encoding)) {}
  void write(const char* data, std::size_t n) override {
    py::object piece = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(n), nullptr));
    if (!piece) rt::throw_current();
    write_(piece.attr("encode")(encoding_));
  }

 private:
  py::object write_;
  std::string encoding_;
};

// The pieces of one top-level value, produced when they are asked for.
struct ValuePieces {
  py::object file;
  std::string encoding;
  py::object key;
  std::int64_t buffer;
  std::unique_ptr<Document> document;
  std::unique_ptr<ValueStream> stream;
  bool finished = false;

  void finish() {
    finished = true;
    stream.reset();
    document.reset();
  }

  py::object next() {
    if (finished) return sentinel();
    try {
      if (!document) {
        if (buffer < 1) rt::raise(PyExc_ValueError, kBufferTooSmall);
        document = std::make_unique<Document>(file, encoding);
        stream = std::make_unique<ValueStream>(document->reader(), as_bytes(key));
      }
      std::string piece;
      if (!stream->next(piece, static_cast<std::size_t>(buffer))) {
        finish();
        return sentinel();
      }
      return py::str(piece);
    } catch (const StreamError& e) {
      finish();
      if (e.kind() == ErrorKind::NotFound) {
        rt::raise(PyExc_ValueError, "Could not find key " + text(key) + " in file");
      }
      rt::raise(PyExc_ValueError, "The value of key " + text(key) + " could not be read: " + e.what());
    } catch (...) {
      finish();
      throw;
    }
  }
};

// The bytes between two markers of a caller's stream, produced when they are asked for.
struct BetweenPieces {
  py::object file;
  py::object from_text;
  std::string from;
  py::object to_text;
  std::string to;
  std::int64_t start;
  std::int64_t buffer;
  bool started = false;
  bool finished = false;
  std::uint64_t end = 0;

  py::object next() {
    if (finished) return sentinel();
    try {
      if (!started) begin();
      const auto position = file.attr("tell")().cast<std::uint64_t>();
      const std::uint64_t n = position < end ? std::min<std::uint64_t>(end - position, buffer) : 0;
      py::bytes chunk = n == 0 ? py::bytes() : py::bytes(file.attr("read")(n));
      if (PyBytes_GET_SIZE(chunk.ptr()) == 0) {
        finished = true;
        return sentinel();
      }
      return chunk;
    } catch (...) {
      finished = true;
      throw;
    }
  }

  void begin() {
    started = true;
    if (buffer < 1) rt::raise(PyExc_ValueError, kBufferTooSmall);
    PyReader reader(file);
    if (start < 0) rt::raise(PyExc_ValueError, "negative seek position " + std::to_string(start));
    const std::int64_t found = search(reader, from, static_cast<std::uint64_t>(start));
    if (found < 0) rt::raise(PyExc_ValueError, "Could not find " + text(from_text) + " in file.");
    const std::uint64_t pos_start = static_cast<std::uint64_t>(found) + from.size();
    if (!to.empty()) {
      const std::int64_t stop = search(reader, to, pos_start);
      if (stop < 0) rt::raise(PyExc_ValueError, "Could not find " + text(to_text) + " in file.");
      end = static_cast<std::uint64_t>(stop);
    } else {
      end = reader.size();
    }
    reader.seek(pos_start);
  }

  std::int64_t search(PyReader& reader, const std::string& word, std::uint64_t from_pos) const {
    if (buffer < static_cast<std::int64_t>(word.size())) rt::raise(PyExc_ValueError, kBufferTooSmall);
    return find_word_position(reader, word, from_pos, static_cast<std::size_t>(buffer));
  }
};

// GET `url` with the plain headers and hand the body to `write` in pieces, refusing a body
// larger than the module's size limit. Any status but 200 is "Result can not be obtained".
void download(rt::Args& a, py::handle url, py::handle write) {
  const std::uint64_t limit = size_limit(a);
  auto too_large = [&] {
    rt::raise(PyExc_ValueError,
              "Result is larger than the size limit of " + std::to_string(limit) + " bytes");
  };
  py::object session = a.global("_Context").attr("session");
  py::object headers = a.global("_get_requests_user_agent_header")();
  py::object response = session.attr("get")(url, py::arg("headers") = headers,
                                            py::arg("timeout") = 10, py::arg("stream") = true);
  try {
    if (response.attr("status_code").cast<long>() != 200) {
      rt::raise(PyExc_ValueError, "Result can not be obtained");
    }
    py::object length = response.attr("headers").attr("get")("Content-Length");
    if (!length.is_none()) {
      const std::string digits = length.cast<std::string>();
      if (!digits.empty() && digits.size() < 20 &&
          digits.find_first_not_of("0123456789") == std::string::npos &&
          std::stoull(digits) > limit) {
        too_large();
      }
    }
    std::uint64_t total = 0;
    for (py::handle chunk : response.attr("iter_content")(kPiece)) {
      total += static_cast<std::uint64_t>(PyBytes_GET_SIZE(chunk.ptr()));
      if (total > limit) too_large();
      write(chunk);
    }
  } catch (...) {
    response.attr("close")();
    throw;
  }
  response.attr("close")();
}

py::object to_dict(py::handle self) {
  py::object reader = rt::getattr(self, n_file).attr("open_binary")();
  try {
    py::object data = reader.attr("read")();
    py::object parsed = py::module_::import("json").attr("loads")(data);
    reader.attr("close")();
    return parsed;
  } catch (...) {
    close_quietly(reader);
    throw;
  }
}

}  // namespace

// Shared with Fenwix.execute: the body of a map result, read within the size limit.
py::object download_result(rt::Args& a, py::handle url) {
  py::bytearray body;
  download(a, url, body.attr("extend"));
  return body.attr("decode")("utf-8");
}

void declare_streamed_dict(rt::Module& m) {
  rt::ClassBuilder c(
      m, "_StreamedDict", "",
      "Helper class that can be used in Fenwix.execute to save the _result_content, so that it "
      "can be handled both as a dict (backward compatibility), or streamed, to cope with large "
      "files.");

  c.def("__init__", "(self, file: File, encoding: str = 'utf-8')", [](rt::Args& a) -> py::object {
    rt::setattr(a.self(), n_file, a[1]);
    rt::setattr(a.self(), n_encoding, a[2]);
    rt::setattr(a.self(), n_keys, py::none());
    return py::none();
  });

  c.classmethod("from_url", "(cls, url: str, encoding: str = 'utf-8') -> '_StreamedDict'",
                [](rt::Args& a) -> py::object {
                  py::object file = a.global("File")();
                  py::object writer = file.attr("open_binary")();
                  try {
                    download(a, a[1], writer.attr("write"));
                  } catch (...) {
                    close_quietly(writer);
                    throw;
                  }
                  writer.attr("close")();
                  return a[0](file, py::arg("encoding") = a[2]);
                });

  c.classmethod("from_dict", "(cls, d: dict, encoding: str = 'utf-8') -> '_StreamedDict'",
                [](rt::Args& a) -> py::object {
                  py::object text = a.global("json").attr("dumps")(a[1]);
                  py::object data = text.attr("encode")(a[2]);
                  py::object file = a.global("File").attr("from_data")(data);
                  return a[0](file, py::arg("encoding") = a[2]);
                });

  c.property("encoding", "(self) -> str",
             [](rt::Args& a) -> py::object { return rt::getattr(a.self(), n_encoding); });

  c.def("keys", "(self) -> KeysView[str]", [](rt::Args& a) -> py::object {
    py::object keys = rt::getattr(a.self(), n_keys);
    if (keys.is_none()) {
      // Keep only the keys, not the parsed document behind them.
      py::object parsed = a.self().attr("to_dict")();
      keys = py::dict(py::module_::import("builtins").attr("dict").attr("fromkeys")(parsed)).attr("keys")();
      rt::setattr(a.self(), n_keys, keys);
    }
    return keys;
  });

  c.def("__contains__", "(self, item: Any) -> bool", [](rt::Args& a) -> py::object {
    py::object keys = a.self().attr("keys")();
    const int found = PySequence_Contains(keys.ptr(), a.ptr(1));
    if (found < 0) {
      if (!PyErr_ExceptionMatches(PyExc_TypeError)) rt::throw_current();
      PyErr_Clear();  // an unhashable item is simply not a key
      return py::bool_(false);
    }
    return py::bool_(found == 1);
  });

  c.def("__getitem__", "(self, item: str) -> Any", [](rt::Args& a) -> py::object {
    py::object keys = a.self().attr("keys")();
    const int found = PySequence_Contains(keys.ptr(), a.ptr(1));
    if (found < 0) rt::throw_current();
    if (found == 0) {
      PyErr_SetObject(PyExc_KeyError, a.ptr(1));
      rt::throw_current();
    }
    return a.self().attr("to_dict")()[a[1]];
  });

  c.def("get", "(self, key: str, default: Any = None) -> Any", [](rt::Args& a) -> py::object {
    try {
      return a.self().attr("__getitem__")(a[1]);
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_KeyError)) throw;
      return py::reinterpret_borrow<py::object>(a[2]);
    }
  });

  c.def("items", "(self) -> ItemsView[str, Any]",
        [](rt::Args& a) -> py::object { return a.self().attr("to_dict")().attr("items")(); });

  c.def("to_dict", "(self) -> dict", [](rt::Args& a) -> py::object { return to_dict(a.self()); });

  c.def("stream_dict_value", "(self, key: str, *, buffer_size: int = 65536) -> Iterator[str]",
        [](rt::Args& a) -> py::object {
          auto state = std::make_shared<ValuePieces>();
          state->file = rt::getattr(a.self(), n_file);
          state->encoding = encoding_of(a.self());
          state->key = py::reinterpret_borrow<py::object>(a[1].is_none() ? py::str("None") : a[1]);
          state->buffer = a[2].cast<std::int64_t>();
          return lazy(py::cpp_function([state] { return state->next(); }));
        },
        "Stream the string value of a top-level key in pieces of at most buffer_size bytes, "
        "without reading the whole file.");

  c.def("get_value_as_file",
        "(self, key: str, *, base64_decode: bool = True, decompress: bool = False) -> Optional[File]",
        [](rt::Args& a) -> py::object {
          const std::string key = a.is_none(1) ? "None" : a[1].cast<std::string>();
          ExtractOptions options;
          const bool base64_decode = truth(a[2]);
          options.decompress = truth(a[3]);
          options.base64_decode = base64_decode || options.decompress;
          options.limit = size_limit(a);
          const std::string encoding = encoding_of(a.self());

          py::object file = a.global("File")();
          py::object writer = file.attr("open_binary")();
          Extracted result = Extracted::Null;
          try {
            Document document(rt::getattr(a.self(), n_file), encoding);
            if (options.base64_decode || is_utf8(encoding)) {
              PyWriter out(writer);
              result = extract_value(document.reader(), key, options, out);
            } else {
              EncodingWriter out(writer, encoding);
              result = extract_value(document.reader(), key, options, out);
            }
          } catch (const StreamError& e) {
            close_quietly(writer);
            switch (e.kind()) {
              case ErrorKind::NotFound:
                log_error(a, kResultContentNotPresent);
                return py::none();
              case ErrorKind::Base64:
                rt::raise(PyExc_ValueError, "Value of key " + key + " could not be decoded with base64: " + e.what());
              case ErrorKind::Gzip:
                rt::raise(PyExc_ValueError, "Value of key " + key + " could not be decompressed: " + e.what());
              case ErrorKind::TooLarge:
                rt::raise(PyExc_ValueError, "Value of key " + key + " is " + e.what());
              default:
                rt::raise(PyExc_ValueError, "Value of key " + key + " could not be read: " + e.what());
            }
          } catch (...) {
            close_quietly(writer);
            throw;
          }
          writer.attr("close")();
          if (result == Extracted::Null) {
            log_error(a, kResultContentNotPresent);
            return py::none();
          }
          // The temporary File itself: it owns the decoded file and removes it when dropped.
          return file;
        },
        "Write the string value of a top-level key into a new File, decoding base64 (and "
        "decompressing gzip) block by block. Returns None, after logging an error, when the key "
        "is missing or holds null; a value that does not decode raises a ValueError.");

  c.classmethod(
      "_stream_between_strings",
      "(cls, file: BinaryIO, string_from: Union[str, bytes], string_to: Union[str, bytes] = None, *, "
      "start: int = 0, buffer_size: int = 65536) -> Iterator[bytes]",
      [](rt::Args& a) -> py::object {
        auto state = std::make_shared<BetweenPieces>();
        state->file = py::reinterpret_borrow<py::object>(a[1]);
        state->from_text = py::reinterpret_borrow<py::object>(a[2]);
        state->from = as_bytes(a[2]);
        state->to_text = py::reinterpret_borrow<py::object>(a[3]);
        if (!a.is_none(3)) state->to = as_bytes(a[3]);
        state->start = a[4].cast<std::int64_t>();
        state->buffer = a[5].cast<std::int64_t>();
        return lazy(py::cpp_function([state] { return state->next(); }));
      });

  c.staticmethod(
      "_find_word_position",
      "(file: BinaryIO, word: Union[str, bytes], *, start: int = 0, buffer_size: int = 65536) -> int",
      [](rt::Args& a) -> py::object {
        const std::string word = as_bytes(a[1]);
        const auto start = a[2].cast<std::int64_t>();
        const auto buffer = a[3].cast<std::int64_t>();
        if (buffer < static_cast<std::int64_t>(word.size())) rt::raise(PyExc_ValueError, kBufferTooSmall);
        if (start < 0) rt::raise(PyExc_ValueError, "negative seek position " + std::to_string(start));
        PyReader reader(a[0]);
        return py::int_(find_word_position(reader, word, static_cast<std::uint64_t>(start),
                                           static_cast<std::size_t>(buffer)));
      });

  c.finish();
}

}  // namespace lumora::fenwix
