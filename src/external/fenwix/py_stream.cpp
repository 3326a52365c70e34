// Python streams as kernel readers and writers, and the helpers the body groups share.
#include "external/fenwix/fenwix.hpp"
#include "runtime/buffer.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lumora::fenwix {

// Only readinto is optional. Where it is missing, the null handle makes read() fall back to the
// stream's own read, which costs a copy.
PyReader::PyReader(Handle stream)
    : readinto_(rt::getattr_or_null(stream, "readinto"_n)),
      read_(rt::getattr(stream, "read"_n)),
      seek_(rt::getattr(stream, "seek"_n)),
      tell_(rt::getattr(stream, "tell"_n)) {}

std::size_t PyReader::read(char* dst, std::size_t n) {
  if (readinto_) {
    // Straight into the kernel's buffer.
    py::object got =
        rt::call(readinto_, py::memoryview::from_memory(dst, static_cast<py::ssize_t>(n)));
    // A non-blocking stream answers None when it has nothing ready, and that counts as 0 bytes,
    // the same as the end.
    return got.is_none() ? 0 : got.cast<std::size_t>();
  }
  const rt::BufferView data(rt::call(read_, n));
  // The copy is capped at n, so a stream that hands back more than it was asked for cannot write
  // past dst.
  const auto count = std::min<std::size_t>(data.size(), n);
  std::memcpy(dst, data.data(), count);
  return count;
}

void PyReader::seek(std::int64_t pos) {
  rt::call(seek_, pos);
}

std::uint64_t PyReader::tell() {
  return rt::call(tell_).cast<std::uint64_t>();
}

// Seeks to the end (whence 2) and back, so a caller in the middle of reading keeps its position.
std::uint64_t PyReader::size() {
  const std::uint64_t here = tell();
  rt::call(seek_, 0, 2);
  const std::uint64_t end = tell();
  seek(static_cast<std::int64_t>(here));
  return end;
}

void PyWriter::write(const char* data, std::size_t n) {
  if (n == 0) return;
  // The view refers to the caller's memory without copying it, so the stream must take the bytes
  // before its write returns.
  rt::call(write_, py::memoryview::from_memory(data, static_cast<py::ssize_t>(n)));
}

void PyWriter::rewind() {
  rt::call(stream_, "seek"_n, 0);
  // Without an argument, truncate cuts at the current position, so the seek to 0 has to come
  // first.
  rt::call(stream_, "truncate"_n);
}

namespace {

constexpr std::size_t kDecodeChunk = 65536;

py::object codecs() {
  // The reference is released into a plain static pointer, so it is never dropped and no
  // destructor touches Python at exit.
  static PyObject* module = py::module_::import("codecs").release().ptr();
  return rt::borrow(module);
}

}  // namespace

namespace {

// The error handler behind undecoded_handler(): undecodable bytes read as U+DC00 plus each
// byte.
py::tuple undecoded(Handle error) {
  // Codec error handlers are also called for encoding errors. Those are raised again unchanged.
  if (PyObject_IsInstance(error.ptr(), PyExc_UnicodeDecodeError) != 1) rt::raise(error);
  const auto start = rt::getattr(error, "start"_n).cast<std::size_t>();
  const auto end = rt::getattr(error, "end"_n).cast<std::size_t>();
  const rt::BufferView data(rt::getattr(error, "object"_n));
  std::u32string marks;
  for (std::size_t i = start; i < end && i < data.size(); ++i) {
    marks += static_cast<char32_t>(0xDC00 + static_cast<unsigned char>(data.data()[i]));
  }
  py::object text = rt::steal(PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, marks.data(),
                                                        static_cast<Py_ssize_t>(marks.size())));
  // The codec machinery expects the replacement text and the input position to resume from, here
  // just past the bad bytes.
  return py::make_tuple(text, end);
}

}  // namespace

// Registers the handler on the first call only and returns the name to pass as a decoder's error
// mode.
const char* undecoded_handler() {
  static const char* name = [] {
    const char* text = "lumora.external.fenwix.undecoded";
    // Kept by the codec registry for the life of the process.
    py::cpp_function handler([](Handle error) { return undecoded(error); });
    rt::call(codecs(), "register_error"_n, text, handler);
    return text;
  }();
  return name;
}

namespace {

// UTF-8 of a decoded text, lone surrogates written as Python writes them.
std::string utf8_of(Handle text) {
  Py_ssize_t size = 0;
  // The direct conversion fails on lone surrogates, which undecoded() produces. The error is then
  // cleared and the text encoded with surrogatepass, so U+DCE9 for a byte E9 becomes ED B3 A9.
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size)) {
    return {utf8, static_cast<std::size_t>(size)};
  }
  PyErr_Clear();
  const rt::BufferView bytes(rt::call(text, "encode"_n, "utf-8", "surrogatepass"));
  return {bytes.data(), bytes.size()};
}

}  // namespace

TranscodingReader::TranscodingReader(Handle stream, const std::string& encoding)
    : stream_(rt::borrow(stream)),
      read_(rt::getattr(stream, "read"_n)),
      make_decoder_(rt::call(codecs(), "getincrementaldecoder"_n, encoding)),
      decode_(fresh_decode()),
      encoding_(encoding) {}

// Each call builds a new decoder, with no half-read character or detected byte order left over.
// The bound method keeps its decoder alive.
py::object TranscodingReader::fresh_decode() const {
  return rt::getattr(rt::call(make_decoder_, undecoded_handler()), "decode"_n);
}

// Replaces text_ with the next non-empty decoded piece. A chunk can give no text, for example when
// it holds only a byte-order mark, so the loop reads on. The empty read at the end still goes to
// the decoder, as final, to flush an incomplete character.
bool TranscodingReader::decode_more() {
  while (!ended_) {
    py::object data = rt::call(read_, kDecodeChunk);
    {
      const rt::BufferView bytes(data);
      ended_ = bytes.size() == 0;
      // Gathers the first four raw bytes, over several short reads if need be, while no text has
      // come out yet. piece_codec() looks for the byte-order mark in them.
      if (start_ + text_.size() == 0 && head_.size() < 4) {
        head_ += std::string_view(bytes.data(), bytes.size()).substr(0, 4 - head_.size());
      }
    }
    py::object text = rt::call(decode_, data, ended_);
    // start_ is the UTF-8 offset of text_'s first byte, so the old piece's length must be added
    // before the piece is replaced.
    start_ += text_.size();
    text_ = utf8_of(text);
    pos_ = 0;
    if (!text_.empty()) return true;
  }
  return false;
}

// Reverses the decoding of a piece: ordinary runs are encoded with piece_codec(), and each mark
// left by undecoded() turns back into its single raw byte.
py::object TranscodingReader::undecoded_bytes(const std::string& utf8) const {
  const std::string codec = piece_codec();
  std::string bytes;
  std::size_t run = 0;  // where the text not yet encoded begins
  auto encode_run = [&](std::size_t end) {
    if (end == run) return;
    py::object text = rt::steal(
        PyUnicode_DecodeUTF8(utf8.data() + run, static_cast<Py_ssize_t>(end - run), nullptr));
    const rt::BufferView encoded(rt::call(text, "encode"_n, codec));
    bytes.append(encoded.data(), encoded.size());
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (lead == 0xED && next >= 0xB0 && next <= 0xB3 && i + 2 < utf8.size()) {
      // U+DC00 plus an undecoded byte.
      encode_run(i);
      // The sequence ED B3 A9 gives (3 << 6) | 0x29 = 0xE9, the original byte.
      bytes += static_cast<char>(((next & 0x03) << 6) | (utf8[i + 2] & 0x3F));
      i += 3;
      run = i;
    } else {
      ++i;
    }
  }
  encode_run(utf8.size());
  return py::bytes(bytes);
}

// Picks a codec that neither writes nor expects a byte-order mark, because a piece from
// mid-document has none. Without a mark in head_, the machine's byte order applies, as in Python's
// own decoders.
std::string TranscodingReader::piece_codec() const {
  const std::string name =
      rt::str(rt::getattr(rt::call(codecs(), "lookup"_n, encoding_), "name"_n));
  const bool little = rt::str(rt::getattr(py::module_::import("sys"), "byteorder"_n)) == "little";
  const std::string_view head(head_);
  if (name == "utf-16") {
    if (head.substr(0, 2) == "\xfe\xff") return "utf-16-be";
    if (head.substr(0, 2) == "\xff\xfe") return "utf-16-le";
    return little ? "utf-16-le" : "utf-16-be";
  }
  if (name == "utf-32") {
    // The explicit length is needed because the mark contains zero bytes, which would end a C
    // string early.
    if (head == std::string_view("\x00\x00\xfe\xff", 4)) return "utf-32-be";
    if (head == std::string_view("\xff\xfe\x00\x00", 4)) return "utf-32-le";
    return little ? "utf-32-le" : "utf-32-be";
  }
  if (name == "utf-8-sig") return "utf-8";
  return encoding_;
}

EncodingWidth::EncodingWidth(const std::string& encoding) : encoding_(encoding) {
  const std::string name = rt::str(rt::getattr(rt::call(codecs(), "lookup"_n, encoding), "name"_n));
  if (name == "utf-8-sig") family_ = Family::Utf8;
  if (name.rfind("utf-16", 0) == 0) family_ = Family::Utf16;
  if (name.rfind("utf-32", 0) == 0) family_ = Family::Utf32;
  mark_ = encoded_size(py::str(""));
  // The mark is subtracted since the encoder writes it on every call: in utf-16, "a" takes 4
  // bytes, less 2 for the mark, giving 2.
  ascii_ = std::max<std::size_t>(encoded_size(py::str("a")) - mark_, 1);
}

std::size_t EncodingWidth::encoded_size(Handle text) const {
  return rt::BufferView(rt::call(text, "encode"_n, encoding_)).size();
}

std::size_t EncodingWidth::of(std::uint32_t cp) const {
  if (cp >= 0xDC00 && cp <= 0xDCFF) return 1;  // an undecoded byte
  switch (family_) {
    case Family::Utf8:
      return TextWidth::of(cp);
    case Family::Utf16:
      return cp < 0x10000 ? 2 : 4;
    case Family::Utf32:
      return 4;
    case Family::Other:
      break;
  }
  if (auto found = known_.find(cp); found != known_.end()) return found->second;
  py::object text = rt::steal(PyUnicode_FromOrdinal(static_cast<int>(cp)));
  // A character the encoding cannot write falls back to its TextWidth size. Either result is
  // cached, so each code point is encoded at most once.
  const std::size_t size = rt::catching(
      PyExc_UnicodeError, [&] { return encoded_size(text) - mark_; },
      [&] { return TextWidth::of(cp); });
  known_.emplace(cp, size);
  return size;
}

// May return fewer than n bytes, as it never crosses into the next piece. For a non-zero n, 0
// means the end.
std::size_t TranscodingReader::read(char* dst, std::size_t n) {
  if (pos_ == text_.size() && !decode_more()) return 0;
  const std::size_t count = std::min(n, text_.size() - pos_);
  std::memcpy(dst, text_.data() + pos_, count);
  pos_ += count;
  return count;
}

void TranscodingReader::restart() {
  rt::call(stream_, "seek"_n, 0);
  decode_ = fresh_decode();
  text_.clear();
  pos_ = 0;
  start_ = 0;
  ended_ = false;
}

// Positions are UTF-8 offsets in the decoded text, not offsets in the stream. Going back before
// the current piece decodes again from the beginning, going forward decodes and discards, and a
// target past the end stops at the end. With start_ at 65536, a seek to 65540 sets pos_ to 4 if
// the piece is that long.
void TranscodingReader::seek(std::int64_t pos) {
  if (pos < 0) rt::raise(PyExc_ValueError, "negative seek value " + std::to_string(pos));
  const auto target = static_cast<std::uint64_t>(pos);
  if (target < start_) restart();
  while (target > start_ + text_.size() && decode_more()) {
  }
  pos_ = static_cast<std::size_t>(std::min<std::uint64_t>(target - start_, text_.size()));
}

namespace {
std::string g_result_content_not_present;
}

// Copies the module's text once, so rebinding the Python global later does not change what
// result_content_not_present() returns.
void keep_texts() {
  g_result_content_not_present = rt::str(rt::global("RESULT_CONTENT_NOT_PRESENT"_n));
}

const std::string& result_content_not_present() {
  return g_result_content_not_present;
}

std::uint64_t size_limit() {
  py::object limit = rt::global("_RESULT_SIZE_LIMIT"_n);
  // None means no limit, expressed as the largest 64-bit value.
  if (limit.is_none()) return std::numeric_limits<std::uint64_t>::max();
  return limit.cast<std::uint64_t>();
}

void log_error(const std::string& message) {
  rt::call(rt::global("logger"_n), "error"_n, message);
}

// Compares the codec's canonical name, so aliases such as "UTF8" match, while "utf-8-sig" does
// not.
bool is_utf8(const std::string& encoding) {
  py::object info = rt::call(codecs(), "lookup"_n, encoding);
  return rt::str(rt::getattr(info, "name"_n)) == "utf-8";
}

py::object read_byte_chunk(Handle read, std::size_t chunk) {
  py::object data = rt::call(read, chunk);
  // decode_chunks() applies Py_SIZE to the result, which gives the byte count for just these two
  // types.
  if (!PyBytes_Check(data.ptr()) && !PyByteArray_Check(data.ptr()))
    rt::raise(PyExc_TypeError, std::string("Object of type '") + Py_TYPE(data.ptr())->tp_name +
                                   "' is not an instance of 'bytes'");
  return data;
}

// Decodes strictly, unlike TranscodingReader. The empty chunk is passed as final, so a character
// cut off at the end raises an error instead of vanishing.
void decode_chunks(Handle read, const std::string& encoding, std::size_t chunk,
                   const std::function<void(Handle text)>& sink) {
  py::object decoder = rt::call(rt::call(codecs(), "getincrementaldecoder"_n, encoding));
  for (;;) {
    py::object data = read_byte_chunk(read, chunk);
    const bool last = Py_SIZE(data.ptr()) == 0;
    py::object text = rt::call(decoder, "decode"_n, data, last);
    if (PyUnicode_GET_LENGTH(text.ptr()) > 0) sink(text);
    if (last) break;
  }
}

}  // namespace lumora::fenwix
