// _StreamedDict: a worker's result JSON kept in a File, read as a map or key by key.
#include "external/fenwix/algo/extract.hpp"
#include "external/fenwix/algo/json_scan.hpp"
#include "external/fenwix/fenwix.hpp"
#include "runtime/buffer.hpp"

#include <memory>
#include <optional>

namespace lumora::fenwix {

namespace {

constexpr std::size_t kPiece = 65536;

// The sentinel that ends a lazy sequence made with iter(step, sentinel).
py::object sentinel() {
  static PyObject* s =
      rt::call(py::handle(reinterpret_cast<PyObject*>(&PyBaseObject_Type))).release().ptr();
  return rt::borrow(s);
}

// iter(step, sentinel): the pieces `step` makes, one per request.
py::object lazy(py::cpp_function step) {
  return rt::steal(PyCallIter_New(step.ptr(), sentinel().ptr()));
}

void close_quietly(py::object& stream) {
  if (!stream) return;
  py::object s = std::move(stream);
  rt::catching(PyExc_BaseException, [&] { rt::call(s, "close"_n); }, [] {});
}

std::string as_bytes(Handle value) {
  if (PyUnicode_Check(value.ptr())) return value.cast<std::string>();
  return py::bytes(rt::borrow(value)).cast<std::string>();
}

// The result document opened for the kernels as UTF-8: the File's own reader, or one that
// decodes it piece by piece when the document has another encoding, with the bytes of that
// encoding counted. Closed, quietly, when the document is dropped.
class Document {
 public:
  Document(Handle file, const std::string& encoding) {
    rt::Closing stream(rt::call(file, "open_binary"_n));
    if (is_utf8(encoding)) {
      reader_ = std::make_unique<PyReader>(stream.get());
    } else {
      transcoding_ = std::make_unique<TranscodingReader>(stream.get(), encoding);
      width_ = std::make_unique<EncodingWidth>(encoding);
    }
    stream_ = stream.get();
    stream.release();
  }
  ~Document() {
    reader_.reset();
    transcoding_.reset();
    close_quietly(stream_);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  ByteReader& reader() {
    if (transcoding_) return *transcoding_;
    return *reader_;
  }
  const TextWidth& width() const {
    if (width_) return *width_;
    return utf8_width();
  }

  // Raises the decoder's own error for a piece that is not valid text, decoded on its own:
  // `input` is the piece as the kernels read it.
  [[noreturn]] void raise_undecodable(const std::string& input, const std::string& encoding,
                                      const std::string& message) const {
    py::object piece = transcoding_ ? transcoding_->undecoded_bytes(input) : py::bytes(input);
    rt::call(piece, "decode"_n, transcoding_ ? transcoding_->piece_codec() : encoding);
    rt::raise(PyExc_ValueError, message);
  }

 private:
  py::object stream_;
  std::unique_ptr<ByteReader> reader_;
  std::unique_ptr<TranscodingReader> transcoding_;
  std::unique_ptr<EncodingWidth> width_;
};

// `text` encoded like the document, without the byte-order mark that some encoders write
// first.
std::string encoded_marker(Handle text, const std::string& encoding) {
  std::string bytes = as_bytes(rt::call(text, "encode"_n, encoding));
  const std::string mark = as_bytes(rt::call(py::str(""), "encode"_n, encoding));
  if (!mark.empty() && bytes.compare(0, mark.size(), mark) == 0) bytes.erase(0, mark.size());
  return bytes;
}

// The key as the document writes it: a double quote, the key, a double quote and a colon.
std::string key_pattern(Handle key, const std::string& encoding) {
  return encoded_marker(rt::steal(PyUnicode_FromFormat("\"%U\":", key.ptr())), encoding);
}

// The search of a key holds the whole pattern in one read.
void check_pattern(const std::string& pattern) {
  if (pattern.size() > kPiece) throw StreamError(ErrorKind::Argument, kBufferTooSmall);
}

std::string encoding_of(Handle self) {
  return rt::getattr(self, "_encoding"_n).cast<std::string>();
}

// Writes UTF-8 pieces re-encoded in the document's encoding.
class EncodingWriter : public ByteWriter {
 public:
  EncodingWriter(Handle stream, std::string encoding)
      : write_(rt::getattr(stream, "write"_n)), encoding_(std::move(encoding)) {}
  void write(const char* data, std::size_t n) override {
    const py::object piece =
        rt::steal(PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(n), nullptr));
    rt::call(write_, rt::call(piece, "encode"_n, encoding_));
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
        const std::string pattern = key_pattern(key, encoding);
        document = std::make_unique<Document>(file, encoding);
        check_pattern(pattern);
        stream = std::make_unique<ValueStream>(document->reader(), as_bytes(key), kPiece,
                                               document->width());
        stream->locate();
        // Each read of the value must hold a quote mark, as the searches for its two do.
        const std::string quote = encoded_marker(py::str("\""), encoding);
        if (buffer < static_cast<std::int64_t>(quote.size()))
          rt::raise(PyExc_ValueError, kBufferTooSmall);
        stream->open();
      }
      std::string piece;
      if (!stream->next(piece, static_cast<std::size_t>(buffer))) {
        finish();
        return sentinel();
      }
      return py::str(piece);
    } catch (const TextError& e) {
      const std::unique_ptr<Document> held = std::move(document);
      finish();
      held->raise_undecodable(
          e.input(), encoding,
          "The value of key " + rt::str(key) + " could not be read: " + e.what());
    } catch (const StreamError& e) {
      finish();
      if (e.kind() == ErrorKind::NotFound) {
        rt::raise(PyExc_ValueError, "Could not find key " + rt::str(key) + " in file");
      }
      if (e.kind() == ErrorKind::Argument) rt::raise(PyExc_ValueError, e.what());
      rt::raise(PyExc_ValueError,
                "The value of key " + rt::str(key) + " could not be read: " + e.what());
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
      const auto position = rt::call(file, "tell"_n).cast<std::uint64_t>();
      const std::uint64_t n = position < end ? std::min<std::uint64_t>(end - position, buffer) : 0;
      // The bytes as the stream's read gives them (bytes or bytearray).
      py::object chunk = n == 0 ? py::bytes() : rt::call(file, "read"_n, n);
      if (rt::BufferView(chunk).size() == 0) {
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
    const std::int64_t found = search(reader, from, start);
    if (found < 0)
      rt::raise(PyExc_ValueError, "Could not find " + rt::str(from_text) + " in file.");
    const std::uint64_t pos_start = static_cast<std::uint64_t>(found) + from.size();
    if (!to.empty()) {
      const std::int64_t stop = search(reader, to, static_cast<std::int64_t>(pos_start));
      if (stop < 0) rt::raise(PyExc_ValueError, "Could not find " + rt::str(to_text) + " in file.");
      end = static_cast<std::uint64_t>(stop);
    } else {
      end = reader.size();
    }
    reader.seek(static_cast<std::int64_t>(pos_start));
  }

  std::int64_t search(PyReader& reader, const std::string& word, std::int64_t from_pos) const {
    if (buffer < static_cast<std::int64_t>(word.size()))
      rt::raise(PyExc_ValueError, kBufferTooSmall);
    return find_word_position(reader, word, from_pos, static_cast<std::size_t>(buffer));
  }
};

py::object to_dict(Handle self) {
  rt::Closing reader(rt::call(rt::getattr(self, "_file"_n), "open_binary"_n));
  py::object data = rt::call(reader.get(), "read"_n);
  py::object parsed = rt::call(py::module_::import("json"), "loads"_n, data);
  return parsed;
}

}  // namespace

void streamed_dict_bodies(rt::Module& m) {
  m.body("_StreamedDict.__init__", [](Handle self, Handle file, Handle encoding) {
    rt::setattr(self, "_file"_n, file);
    rt::setattr(self, "_encoding"_n, encoding);
    rt::setattr(self, "_keys"_n, py::none());
  });

  m.body("_StreamedDict.from_url", [](Handle cls, Handle url, Handle encoding) {
    py::object file = rt::call(rt::call(rt::global("File"_n), "from_url"_n, url), "copy"_n);
    return rt::call(cls, file, rt::kw("encoding"_n, encoding));
  });

  m.body("_StreamedDict.from_dict", [](Handle cls, Handle d, Handle encoding) {
    py::object text = rt::call(rt::global("json"_n), "dumps"_n, d);
    py::object data = rt::call(text, "encode"_n, encoding);
    py::object file = rt::call(rt::global("File"_n), "from_data"_n, data);
    return rt::call(cls, file, rt::kw("encoding"_n, encoding));
  });

  m.body("_StreamedDict.encoding", [](Handle self) { return rt::getattr(self, "_encoding"_n); });

  m.body("_StreamedDict.keys", [](Handle self) {
    py::object keys = rt::getattr(self, "_keys"_n);
    if (keys.is_none()) {
      // Keep only the keys, not the parsed document behind them.
      py::object parsed = rt::call(self, "to_dict"_n);
      py::handle dict_type(reinterpret_cast<PyObject*>(&PyDict_Type));
      keys = rt::call(rt::call(dict_type, "fromkeys"_n, parsed), "keys"_n);
      rt::setattr(self, "_keys"_n, keys);
    }
    return keys;
  });

  m.body("_StreamedDict.__contains__", [](Handle self, Handle item) {
    py::object keys = rt::call(self, "keys"_n);
    const int found = PySequence_Contains(keys.ptr(), item.ptr());
    if (found < 0) {
      if (!PyErr_ExceptionMatches(PyExc_TypeError)) rt::throw_current();
      PyErr_Clear();  // an unhashable item is simply not a key
      return false;
    }
    return found == 1;
  });

  m.body("_StreamedDict.__getitem__", [](Handle self, Handle item) -> py::object {
    py::object keys = rt::call(self, "keys"_n);
    const int found = PySequence_Contains(keys.ptr(), item.ptr());
    if (found < 0) rt::throw_current();
    if (found == 0) {
      rt::raise(rt::call(PyExc_KeyError, item));
    }
    return rt::call(self, "to_dict"_n)[item];
  });

  m.body("_StreamedDict.get", [](Handle self, Handle key, Handle default_value) -> py::object {
    return rt::catching(
        PyExc_KeyError, [&] { return rt::call(self, "__getitem__"_n, key); },
        [&] { return rt::borrow(default_value); });
  });

  m.body("_StreamedDict.items",
         [](Handle self) { return rt::call(rt::call(self, "to_dict"_n), "items"_n); });

  m.body("_StreamedDict.to_dict", to_dict);

  m.body("_StreamedDict.stream_dict_value", [](Handle self, Handle key, Handle buffer_size) {
    auto state = std::make_shared<ValuePieces>();
    state->file = rt::getattr(self, "_file"_n);
    state->encoding = encoding_of(self);
    state->key = key.is_none() ? py::str("None") : rt::borrow(key);
    state->buffer = buffer_size.cast<std::int64_t>();
    return lazy(py::cpp_function([state] {
      rt::check_stack();
      return state->next();
    }));
  });

  m.body("_StreamedDict.get_value_as_file",
         [](Handle self, Handle key_arg, Handle base64_decode, Handle decompress) -> py::object {
           py::object key = key_arg.is_none() ? py::str("None") : rt::borrow(key_arg);
           ExtractOptions options;
           const bool decode = rt::truth(base64_decode);
           options.decompress = rt::truth(decompress);
           options.base64_decode = decode || options.decompress;
           if (options.decompress) options.limit = size_limit();
           const std::string encoding = encoding_of(self);

           py::object file = rt::call(rt::global("File"_n));
           Extracted result = Extracted::Null;
           {
             rt::Closing writer(rt::call(file, "open_binary"_n));
             // A value that cannot be found, read or base64-decoded is logged and gives None, as
             // every value error does; gzip data that does not decompress and a value past the
             // size limit are the caller's errors: the decompressor's own, as zlib reports it,
             // and the refusals of a stream cut short, of other bytes after it and of the limit.
             std::optional<StreamError> failure;
             result = rt::catching(
                 PyExc_ValueError,
                 [&] {
                   try {
                     const std::string pattern = key_pattern(key, encoding);
                     Document document(rt::getattr(self, "_file"_n), encoding);
                     check_pattern(pattern);
                     ValueStream value(document.reader(), as_bytes(key), options.piece,
                                       document.width());
                     if (options.base64_decode || is_utf8(encoding)) {
                       PyWriter out(writer.get());
                       return extract_value(value, options, out);
                     }
                     EncodingWriter out(writer.get(), encoding);
                     return extract_value(value, options, out);
                   } catch (const StreamError& e) {
                     failure = e;
                     return Extracted::Null;
                   }
                 },
                 [] { return Extracted::Null; });
             if (failure) {
               const std::string name = rt::str(key);
               switch (failure->kind()) {
                 case ErrorKind::Gzip:
                   rt::raise(rt::getattr(rt::global("zlib"_n), "error"_n), failure->what());
                 case ErrorKind::GzipTruncated:
                   rt::raise(
                       PyExc_ValueError,
                       "Value of key " + name + " could not be decompressed: " + failure->what());
                 case ErrorKind::GzipTrailing:
                   rt::raise(PyExc_ValueError, "Value of key " + name +
                                                   " could not be decompressed: the gzip stream is "
                                                   "followed by other data (" +
                                                   failure->what() + ")");
                 case ErrorKind::TooLarge:
                   rt::raise(PyExc_ValueError, "Value of key " + name + " is " + failure->what());
                 default:
                   break;  // logged below, as every other value error
               }
             }
           }
           // A missing key and a null value both give None.
           if (result == Extracted::Null) {
             log_error(result_content_not_present());
             return py::none();
           }
           // The temporary File itself: it owns the decoded file and removes it when dropped.
           return file;
         });

  m.body("_StreamedDict._stream_between_strings",
         [](Handle, Handle file, Handle string_from, Handle string_to, Handle start,
            Handle buffer_size) {
           auto state = std::make_shared<BetweenPieces>();
           state->file = rt::borrow(file);
           state->from_text = rt::borrow(string_from);
           state->from = as_bytes(string_from);
           state->to_text = rt::borrow(string_to);
           if (!string_to.is_none()) state->to = as_bytes(string_to);
           state->start = start.cast<std::int64_t>();
           state->buffer = buffer_size.cast<std::int64_t>();
           return lazy(py::cpp_function([state] {
             rt::check_stack();
             return state->next();
           }));
         });

  m.body("_StreamedDict._find_word_position",
         [](Handle file, Handle word_arg, Handle start_arg, Handle buffer_arg) {
           const std::string word = as_bytes(word_arg);
           const auto start = start_arg.cast<std::int64_t>();
           const auto buffer = buffer_arg.cast<std::int64_t>();
           if (buffer < static_cast<std::int64_t>(word.size()))
             rt::raise(PyExc_ValueError, kBufferTooSmall);
           PyReader reader(file);
           return find_word_position(reader, word, start, static_cast<std::size_t>(buffer));
         });
}

}  // namespace lumora::fenwix
