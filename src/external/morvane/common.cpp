// Helpers shared by the module's bodies, and the JSON writer of the model document.
#include "external/morvane/algo/float_text.hpp"
#include "external/morvane/morvane.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace lumora::morvane {

// Raises the module's Python errors, maps argument names to underscore-prefixed attributes, checks
// arguments, and turns Python values into JSON text. The JSON path starts at json_text, which
// hands the root value to a JsonWriter; its value method picks a writer by type, and the container
// writers call back into value for their items. All of them append to one shared buffer, and a
// stack of open containers detects cycles.
void model_error(const std::string& message) {
  rt::raise(rt::global("ModelError"_n), message);
}

void parsing_error(const std::string& message) {
  rt::raise(rt::global("ParsingError"_n), message);
}

// Prefixes the argument's name with an underscore, so an argument `name` belongs to the attribute
// `_name`.
py::object slot_attr(rt::Args& a, int i) {
  return rt::steal(PyUnicode_FromFormat("_%U", a.name(i).ptr()));
}

void store_slots(rt::Args& a, int first) {
  for (int i = first; i < a.size(); ++i) {
    rt::setattr(a.self(), slot_attr(a, i), a[i]);
  }
}

// Reads what store_slots wrote: `key` is given without the underscore, which is added here.
py::object field(Handle self, const char* key) {
  const py::object name = rt::steal(PyUnicode_FromFormat("_%s", key));
  return rt::getattr(self, name);
}

py::object value_of(py::handle member) {
  return rt::getattr(member, "value"_n);
}

// None passes as well as str, but a str subclass is rejected because the check is for the exact
// type.
void require_text(py::handle value, const char* name) {
  if (value.is_none() || PyUnicode_CheckExact(value.ptr())) return;
  rt::raise(PyExc_TypeError, "Argument '" + std::string(name) +
                                 "' has incorrect type (expected str, got " + rt::type_name(value) +
                                 ")");
}

Py_ssize_t length(py::handle obj) {
  const Py_ssize_t n = PyObject_Length(obj.ptr());
  if (n < 0) rt::throw_current();
  return n;
}

namespace {

// Writes values as json.dumps does with its default settings: ", " and ": " separators,
// non-ASCII characters as \u escapes, NaN and infinities as NaN/Infinity. Exact builtin
// types are written here; anything else (subclasses, other objects) through json.dumps
// itself, which gives the same text for a nested value.
// An append-only byte buffer that grows by doubling.
class Buffer {
 public:
  void reserve(std::size_t n) {
    if (n <= cap_) return;
    // Starting at 4096, a request for 10000 bytes gives 8192, then 16384. Growth moves the data,
    // so a pointer from an earlier `room` is no longer valid after it.
    std::size_t cap = cap_ ? cap_ : 4096;
    while (cap < n) cap *= 2;
    std::unique_ptr<char[]> data(new char[cap]);
    if (size_) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    cap_ = cap;
  }
  void append(const char* p, std::size_t n) {
    reserve(size_ + n);
    std::memcpy(data_.get() + size_, p, n);
    size_ += n;
  }
  void append(const char* p) { append(p, std::strlen(p)); }
  void append(const char* p, const char* end) { append(p, static_cast<std::size_t>(end - p)); }
  void push_back(char c) {
    reserve(size_ + 1);
    data_[size_++] = c;
  }
  // Room for `n` bytes at the end; `commit` adds what was written there.
  char* room(std::size_t n) {
    reserve(size_ + n);
    return data_.get() + size_;
  }
  // Nothing is checked here: `n` must not exceed what the preceding `room` call asked for.
  void commit(std::size_t n) { size_ += n; }
  std::string str() const { return std::string(data_.get(), size_); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

class JsonWriter {
 public:
  Buffer out;

  void value(PyObject* v) {
    if (v == Py_None) return out.append("null"), void();
    if (v == Py_True) return out.append("true"), void();
    if (v == Py_False) return out.append("false"), void();
    if (PyFloat_CheckExact(v)) return number(PyFloat_AS_DOUBLE(v));
    if (PyUnicode_CheckExact(v)) return string(v);
    if (PyLong_CheckExact(v)) return integer(v);
    if (PyList_CheckExact(v) || PyTuple_CheckExact(v)) return array(v);
    if (PyDict_CheckExact(v)) return object(v);
    fallback(v);
  }

 private:
  std::vector<PyObject*> open_;  // containers being written, for the circular check

  // Only the containers on the current nesting path are compared, since each is popped once
  // written. The same list may thus appear twice side by side, while a list that contains itself
  // raises.
  void enter(PyObject* v) {
    for (PyObject* o : open_)
      if (o == v) rt::raise(PyExc_ValueError, "Circular reference detected");
    open_.push_back(v);
  }

  void number(double d) {
    if (std::isnan(d)) return out.append("NaN"), void();
    if (std::isinf(d)) return out.append(d > 0 ? "Infinity" : "-Infinity"), void();
    out.commit(float_repr(d, out.room(40)));
  }

  void integer(PyObject* v) {
    int overflow = 0;
    // An int beyond the long long range, such as 2**70, sets `overflow` and is written from its
    // str() text below. A result of -1 is either the number itself or an error, hence the
    // PyErr_Occurred test.
    const long long n = PyLong_AsLongLongAndOverflow(v, &overflow);
    if (!overflow) {
      if (n == -1 && PyErr_Occurred()) rt::throw_current();
      char buf[24];
      const auto r = std::to_chars(buf, buf + sizeof buf, n);
      out.append(buf, r.ptr);
      return;
    }
    PyObject* s = PyObject_Str(v);
    if (!s) rt::throw_current();
    // Owns the str until the end of the function; the UTF-8 bytes appended next belong to that
    // object.
    py::object text = rt::steal(s);
    out.append(PyUnicode_AsUTF8(s));
  }

  void string(PyObject* s) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    const int kind = PyUnicode_KIND(s);
    const void* data = PyUnicode_DATA(s);
    const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
    auto u4 = [&](unsigned c) {
      const char e[6] = {
          '\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15]};
      out.append(e, 6);
    };
    if (kind == PyUnicode_1BYTE_KIND) {
      // Fast path for runs of plain characters.
      const unsigned char* p = static_cast<const unsigned char*>(data);
      // `run` marks the first character not yet written. For a"b the quote flushes `a`, is escaped
      // itself, and the flush after the loop writes `b`.
      Py_ssize_t run = 0;
      for (Py_ssize_t i = 0; i < n; ++i) {
        const unsigned c = p[i];
        if (c >= ' ' && c <= '~' && c != '\\' && c != '"') continue;
        out.append(reinterpret_cast<const char*>(p + run), static_cast<std::size_t>(i - run));
        run = i + 1;
        escape(c, u4);
      }
      out.append(reinterpret_cast<const char*>(p + run), static_cast<std::size_t>(n - run));
    } else {
      for (Py_ssize_t i = 0; i < n; ++i) {
        const Py_UCS4 c = PyUnicode_READ(kind, data, i);
        if (c >= ' ' && c <= '~' && c != '\\' && c != '"') {
          out.push_back(static_cast<char>(c));
        } else if (c >= 0x10000) {
          // JSON escapes hold 16 bits, so a larger code point is split into a surrogate pair.
          // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and whose low ten bits give
          // 0xDE00.
          const Py_UCS4 v = c - 0x10000;
          u4(0xD800 | ((v >> 10) & 0x3FF));
          u4(0xDC00 | (v & 0x3FF));
        } else {
          escape(c, u4);
        }
      }
    }
    out.push_back('"');
  }

  template <class U4>
  void escape(unsigned c, U4& u4) {
    switch (c) {
      case '\\':
        out.append("\\\\");
        break;
      case '"':
        out.append("\\\"");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      // Takes the remaining control characters, DEL, and everything from 0x80 to 0xFFFF.
      default:
        u4(c);
    }
  }

  void array(PyObject* v) {
    enter(v);
    const bool list = PyList_CheckExact(v);
    out.push_back('[');
    // The size is read again on each pass because Python code run for an item may shorten the
    // list; a count saved beforehand could then index past its end.
    for (Py_ssize_t i = 0; i < (list ? PyList_GET_SIZE(v) : PyTuple_GET_SIZE(v)); ++i) {
      if (i) out.append(", ");
      PyObject* item = list ? PyList_GET_ITEM(v, i) : PyTuple_GET_ITEM(v, i);
      if (PyFloat_CheckExact(item)) {  // the bulk of a document: measurement values
        number(PyFloat_AS_DOUBLE(item));
        continue;
      }
      Py_INCREF(item);  // a list may change while a nested fallback runs Python code
      py::object keep = rt::steal(item);
      value(item);
    }
    out.push_back(']');
    open_.pop_back();
  }

  void object(PyObject* v) {
    PyObject *key, *item;
    Py_ssize_t pos = 0;
    // All keys are checked before anything is written or entered, so a dict such as {1: "a"} can
    // still go whole to the fallback, with no half-written text and no stale entry in `open_`.
    while (PyDict_Next(v, &pos, &key, &item))
      if (!PyUnicode_CheckExact(key)) return fallback(v);  // json's own key conversions
    enter(v);
    out.push_back('{');
    // This list is a snapshot holding its own references, so keys and values stay alive and the
    // loop stays valid even if nested Python code changes the dict.
    const py::object items = rt::steal(PyDict_Items(v));
    const Py_ssize_t n = PyList_GET_SIZE(items.ptr());
    for (Py_ssize_t i = 0; i < n; ++i) {
      PyObject* pair = PyList_GET_ITEM(items.ptr(), i);
      if (i) out.append(", ");
      string(PyTuple_GET_ITEM(pair, 0));
      out.append(": ");
      value(PyTuple_GET_ITEM(pair, 1));
    }
    out.push_back('}');
    open_.pop_back();
  }

  void fallback(PyObject* v) {
    const py::object text = rt::call(py::module_::import("json"), "dumps"_n, py::handle(v));
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!utf8) rt::throw_current();
    out.append(utf8, static_cast<std::size_t>(size));
  }
};

}  // namespace

std::string json_text(py::handle value) {
  JsonWriter w;
  // Starting with 64 KiB spares small documents the repeated copying of a growing buffer. The
  // writer is new for each call, so an exception midway leaves no open containers behind for the
  // next one.
  w.out.reserve(1 << 16);
  w.value(value.ptr());
  return w.out.str();
}

}  // namespace lumora::morvane
