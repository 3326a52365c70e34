// The result readers: RcsOutputFileParser (streaming, one section at a time) with its
// SectionResult, and OutputFileParser (whole file).
#include "external/ruvex/ruvex/ruvex.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

namespace lumora::ruvex {
namespace {

// The amount asked for per read when streaming: 65536 bytes, or characters if the file is in text
// mode. The whole-file reader below feeds content it already holds in pieces of 1048576 bytes.
constexpr Py_ssize_t kChunk = 1 << 16;
constexpr std::size_t kDocumentChunk = 1 << 20;
constexpr const char* kSectionTag = "SectionConcreteCheckResult";

// Expat knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself; other single-byte encodings
// come from Python's codecs, as the standard library's XML parser reads them.
bool python_encoding(void*, const char* name, int* map) {
  // Decodes all 256 byte values in one call and reads the map off the result. In windows-1252, for
  // example, byte 0x80 maps to 0x20AC. Python errors are cleared on the way out, because returning
  // false is how failure is reported here.
  PyObject* all = PyBytes_FromStringAndSize(nullptr, 256);
  if (!all) {
    PyErr_Clear();
    return false;
  }
  char* bytes = PyBytes_AS_STRING(all);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  PyObject* text = PyUnicode_Decode(bytes, 256, name, "replace");
  Py_DECREF(all);
  if (!text) {
    PyErr_Clear();
    return false;
  }
  // A single-byte encoding yields exactly one character per byte. Any other length means that
  // bytes were combined or dropped, so the encoding cannot be expressed as such a map.
  bool ok = PyUnicode_GET_LENGTH(text) == 256;
  for (int i = 0; ok && i < 256; ++i) {
    const Py_UCS4 c = PyUnicode_READ_CHAR(text, i);
    // The "replace" mode turns an undefined byte into U+FFFD, and -1 marks that byte as invalid.
    // In windows-1252 this happens for byte 0x81.
    map[i] = c == 0xFFFD ? -1 : static_cast<int>(c);
  }
  Py_DECREF(text);
  return ok;
}

std::unique_ptr<xml::Reader> new_reader(xml::Reader::Mode mode, bool text) {
  // Text reaches the reader as UTF-8 through Piece, whatever encoding its XML declaration names,
  // so UTF-8 is set explicitly. For bytes no encoding is given and the document's own declaration
  // counts.
  auto reader = std::make_unique<xml::Reader>(mode, text ? "UTF-8" : nullptr, kSectionTag);
  reader->set_encoding_lookup(python_encoding, nullptr);
  return reader;
}

// The bytes of a piece of input: text as UTF-8, anything else through the buffer protocol.
class Piece {
 public:
  explicit Piece(Handle data) {
    // For text, the pointer refers to the UTF-8 form cached inside the str object. Piece holds no
    // reference to that object, so the caller must keep it alive as long as the Piece is used.
    if (PyUnicode_Check(data.ptr())) {
      Py_ssize_t n = 0;
      const char* s = PyUnicode_AsUTF8AndSize(data.ptr(), &n);
      if (!s) rt::throw_current();
      data_ = s;
      size_ = static_cast<std::size_t>(n);
      return;
    }
    // Takes a contiguous view of bytes-like input without copying. The buffer error is replaced by
    // a TypeError that names the type received.
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) < 0) {
      PyErr_Clear();
      rt::raise(PyExc_TypeError, "XML content must be bytes or str, not " + rt::type_name(data));
    }
    // Set only once the view has been obtained, so the destructor releases nothing for text.
    viewed_ = true;
    data_ = static_cast<const char*>(view_.buf);
    size_ = static_cast<std::size_t>(view_.len);
  }
  ~Piece() {
    if (viewed_) PyBuffer_Release(&view_);
  }
  // A copy would release the same buffer view a second time.
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  Py_buffer view_{};
  bool viewed_ = false;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// The integer id of a section element: int() of the text of its first SectionId child.
py::object section_id(const xml::Ref& section) {
  // Only direct children are searched, so a SectionId deeper in the section is not taken. If the
  // name does not occur in the document, no child matches and the error below follows.
  const int tag = section.tree->names->find("SectionId");
  const xml::Node* id = nullptr;
  for (const xml::Node* c : section.node->children) {
    if (c->tag == tag) {
      id = c;
      break;
    }
  }
  // Raises the error that Python itself gives for reading .text of a None result.
  if (!id) rt::raise(PyExc_AttributeError, "'NoneType' object has no attribute 'text'");
  // An empty element counts as None, for which the conversion to int raises a TypeError. Text is
  // converted as int() does it, so surrounding blanks are accepted: " 12 " gives 12.
  py::object text =
      id->text.empty()
          ? py::object(py::none())
          : rt::steal(PyUnicode_DecodeUTF8(
                id->text.data(), static_cast<Py_ssize_t>(id->text.size()), "surrogateescape"));
  return rt::steal(PyNumber_Long(text.ptr()));
}

// ---------------------------------------------------------------------------------
// The lazy sequence of section_results

// One pass over the file. Each read first moves the file to where this pass had read to, so
// that two passes over one file keep apart; between steps the file stands where the pass
// stopped reading, and only a pass read to its end puts it back where the parser was created.
// Sections are handed out as soon as they end; the pass keeps none of them once the next is
// asked for.
struct Pass {
  std::unique_ptr<xml::Reader> reader;
  py::object position;  // where the pass reads on (the file's tell() after its last read)
  // False until the first read, which starts at offset 0 of the file and not at the position the
  // file had when the parser was created.
  bool started = false;
  // The reader stopped inside the chunk it was given. It must be resumed until that chunk is used
  // up before the next one is fed.
  bool suspended = false;
  // The empty read that marks the end of the file has been passed to the reader, so nothing more
  // may be read.
  bool final_fed = false;
  // Set at the end or after a failure and never cleared, so a finished pass does not start over
  // when asked again.
  bool done = false;
};

// The Python object around a Pass. It owns a reference to the parser, and its unique_ptr lies in
// memory allocated by Python, so new_pass must construct it in place and pass_dealloc must destroy
// it by hand.
struct PassObject {
  PyObject_HEAD PyObject* parser;
  std::unique_ptr<Pass> pass;
};

PassObject* pass_object(PyObject* self) {
  return reinterpret_cast<PassObject*>(self);
}

void pass_dealloc(PyObject* self) {
  PassObject* p = pass_object(self);
  // Untracking comes first, so that the garbage collector cannot visit the object while its
  // members are being taken apart.
  PyObject_GC_UnTrack(self);
  Py_CLEAR(p->parser);
  p->pass.~unique_ptr();
  rt::free_instance(self);
}

int pass_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));  // instances of a heap type hold their type
  Py_VISIT(pass_object(self)->parser);
  return 0;
}

int pass_clear(PyObject* self) {
  // Breaks a reference cycle through the parser. The field is null afterwards, which pass_next
  // treats as the end of the sequence.
  Py_CLEAR(pass_object(self)->parser);
  return 0;
}

PyObject* pass_iter(PyObject* self) {
  // The object is its own iterator, so a second loop over it goes on where the first one stopped
  // instead of starting again.
  Py_INCREF(self);
  return self;
}

// Returns the next section result, or an empty object at the end of the file. Each round does the
// first thing that applies: hand out a finished section, resume a stopped reader, end, or read
// another chunk.
py::object step(Handle parser, Pass& pass) {
  for (;;) {
    // The queue is checked before the end of input, so sections completed by the last feed are
    // still handed out.
    if (pass.reader && !pass.reader->sections().empty()) {
      xml::Ref ref = std::move(pass.reader->sections().front());
      pass.reader->sections().pop_front();
      py::object id = section_id(ref);
      py::object element = wrap(std::move(ref));
      return rt::call(rt::getattr(parser, "SectionResult"_n), id, element);
    }
    if (pass.suspended) {
      // resume() returns false when the reader has stopped once more, and the pass then stays
      // suspended. Either way the loop goes back to look for finished sections.
      pass.suspended = !pass.reader->resume();
      continue;
    }
    if (pass.final_fed) return py::object();
    py::object file = rt::getattr(parser, "_file"_n);
    // Another pass or the caller may have moved the file since the last read, so the position is
    // set again before each one.
    rt::call(file, "seek"_n, pass.started ? pass.position : py::object(py::int_(0)));
    pass.started = true;
    py::object chunk = rt::call(file, "read"_n, kChunk);
    // The position is asked for and not added up from the chunk sizes, because tell() on a text
    // file gives an opaque value that does not count characters.
    pass.position = rt::call(file, "tell"_n);
    // The reader can be made only after the first read, since the type of the chunk shows whether
    // the file delivers text or bytes.
    if (!pass.reader)
      pass.reader = new_reader(xml::Reader::Mode::Sections, PyUnicode_Check(chunk.ptr()));
    Piece piece(chunk);
    // An empty read means the end of the file. It is still fed, marked as final, so that the
    // reader learns that the document is over.
    const bool final = piece.size() == 0;
    pass.final_fed = final;
    pass.suspended = !pass.reader->feed(piece.data(), piece.size(), final);
  }
}

PyObject* pass_next(PyObject* self) {
  PassObject* p = pass_object(self);
  Pass& pass = *p->pass;
  // Returning null with no Python error set is how an iterator reports its end; null with an error
  // set raises that error.
  if (pass.done || !p->parser) return nullptr;
  if (rt::stack_nearly_used()) return rt::refuse_call();  // the file is read by Python code
  py::handle parser(p->parser);
  // A failure ends the pass and leaves the file where the reader stopped.
  try {
    // The inner try turns a parse error into a Python exception. The exception thrown from its
    // handler then reaches the outer handler, which ends the pass in the same way for each kind of
    // failure.
    try {
      py::object section = step(parser, pass);
      if (section) return section.release().ptr();
      // Marked as done before the file is reset, so the pass stays ended even if the reset raises.
      pass.done = true;
      pass.reader.reset();
      rt::call(parser, "_reset_file"_n);
      return nullptr;
    } catch (const xml::ParseError& e) {
      rt::raise(parse_error(e));
    }
  } catch (...) {
    pass.done = true;
    pass.reader.reset();
    rt::set_python_error();
    return nullptr;
  }
}

PyTypeObject* pass_type() {
  // The type is created on first use and then shared by all passes. The traverse and clear slots
  // go with the GC flag, since a pass holds a reference to its parser and may be part of a cycle.
  static PyTypeObject* const type = rt::new_type(
      "lumora.external.ruvex.ruvex._SectionResults", sizeof(PassObject),
      {{Py_tp_dealloc, reinterpret_cast<void*>(pass_dealloc)},
       {Py_tp_traverse, reinterpret_cast<void*>(pass_traverse)},
       {Py_tp_clear, reinterpret_cast<void*>(pass_clear)},
       {Py_tp_iter, reinterpret_cast<void*>(pass_iter)},
       {Py_tp_iternext, reinterpret_cast<void*>(pass_next)},
       {Py_tp_doc, const_cast<char*>(
                       "The section results of a Ruvex result file, read as they are asked for.")}},
      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
  return type;
}

py::object new_pass(Handle parser) {
  PyTypeObject* type = pass_type();
  py::object obj = rt::steal(type->tp_alloc(type, 0));  // zero-filled and tracked
  PassObject* p = pass_object(obj.ptr());
  // The allocated memory is only zero-filled, so the unique_ptr is constructed in place. The
  // parser field stays null until the next statement, which the collector's visit and clear macros
  // accept.
  new (&p->pass) std::unique_ptr<Pass>(std::make_unique<Pass>());
  p->parser = rt::borrow(parser).release().ptr();
  return obj;
}

// ---------------------------------------------------------------------------------
// Section results and the whole-file reader

py::object extract(Handle self, checks::Check kind) {
  xml::Ref ref = tree_of(rt::getattr(self, "_element"_n));
  // The check itself runs on the C++ tree, and its result is converted to Python objects
  // afterwards. Errors of the check are turned into Python exceptions here, for all eight methods
  // that use this helper.
  try {
    return to_python(checks::extract(*ref.tree->names, ref.node, kind));
  } catch (const checks::Error& e) {
    raise_check_error(e);
  }
}

// The ids and elements of the SectionConcreteCheckResult children of the root, in order, until
// `stop(id, ref)` returns true.
template <class F>
void each_section(Handle parser, const F& stop) {
  xml::Ref root = tree_of(rt::getattr(parser, "_root"_n));
  const int tag = root.tree->names->find(kSectionTag);
  // A negative tag means that the name occurs nowhere in the document, so there is no section to
  // visit.
  if (tag < 0) return;
  for (xml::Node* c : root.node->children) {
    if (c->tag != tag) continue;
    xml::Ref ref{root.tree, c};
    // The id is converted before `stop` is asked, so a section with a missing or unreadable id
    // raises an error even when a later section is the one wanted.
    py::object id = section_id(ref);
    if (stop(id, ref)) return;
  }
}

// Makes the body for one of the whole-file result methods: it finds the section's element, wraps
// it in the SectionResult class of the streaming parser and calls the named check on it. Both
// parsers thus share one implementation of the checks.
auto section_getter(rt::Name check) {
  return [check](Handle self, Handle id) {
    py::object element = rt::call(self, "_section_element"_n, id);
    py::object cls = rt::getattr(rt::global("RcsOutputFileParser"_n), "SectionResult"_n);
    return rt::call(rt::call(cls, id, element), check);
  };
}

void section_bodies(rt::Module& m) {
  m.body("RcsOutputFileParser.SectionResult.__init__", [](Handle self, Handle id, Handle element) {
    rt::setattr(self, "_id"_n, id);
    rt::setattr(self, "_element"_n, element);
  });
  m.body("RcsOutputFileParser.SectionResult.id_",
         [](Handle self) { return rt::getattr(self, "_id"_n); });
  m.body("RcsOutputFileParser.SectionResult.extremes", [](Handle self) {
    // These names serve twice, as the methods to call and as the keys of each entry, so their
    // order is also the key order of the result.
    static const rt::Name names[] = {"capacity"_n,          "shear"_n,       "torsion"_n,
                                     "interaction"_n,       "crack_width"_n, "detailing"_n,
                                     "stress_limitation"_n, "fatigue"_n};
    py::object lists[8];
    Py_ssize_t n = PY_SSIZE_T_MAX;
    for (int i = 0; i < 8; ++i) {
      lists[i] = rt::call(self, names[i]);
      const Py_ssize_t size = PyObject_Length(lists[i].ptr());
      if (size < 0) rt::throw_current();
      // The shortest list sets the number of entries. With seven lists of three and one of two,
      // two entries come out; a single empty list gives an empty result.
      n = std::min(n, size);
    }
    py::list out;
    // Entry k combines the k-th item of each of the eight lists, so the lists are matched by
    // position alone.
    for (Py_ssize_t k = 0; k < n; ++k) {
      py::dict entry;
      for (int i = 0; i < 8; ++i) {
        const py::object item = rt::steal(PySequence_GetItem(lists[i].ptr(), k));
        if (PyDict_SetItem(entry.ptr(), names[i].ptr(), item.ptr()) < 0) rt::throw_current();
      }
      out.append(entry);
    }
    return out;
  });
  using checks::Check;
  m.body("RcsOutputFileParser.SectionResult.capacity",
         [](Handle self) { return extract(self, Check::Capacity); });
  m.body("RcsOutputFileParser.SectionResult.shear",
         [](Handle self) { return extract(self, Check::Shear); });
  m.body("RcsOutputFileParser.SectionResult.torsion",
         [](Handle self) { return extract(self, Check::Torsion); });
  m.body("RcsOutputFileParser.SectionResult.interaction",
         [](Handle self) { return extract(self, Check::Interaction); });
  m.body("RcsOutputFileParser.SectionResult.crack_width",
         [](Handle self) { return extract(self, Check::CrackWidth); });
  m.body("RcsOutputFileParser.SectionResult.detailing",
         [](Handle self) { return extract(self, Check::Detailing); });
  m.body("RcsOutputFileParser.SectionResult.stress_limitation",
         [](Handle self) { return extract(self, Check::StressLimitation); });
  m.body("RcsOutputFileParser.SectionResult.fatigue",
         [](Handle self) { return extract(self, Check::Fatigue); });
}

}  // namespace

void parser_bodies(rt::Module& m) {
  m.body("RcsOutputFileParser.__init__", [](Handle self, Handle xml_file) {
    // Remembers where the caller's file stood, so that _reset_file can put it back there after a
    // pass.
    rt::setattr(self, "_pos"_n, rt::call(xml_file, "tell"_n));
    rt::setattr(self, "_file"_n, xml_file);
  });
  m.body("RcsOutputFileParser._reset_file", [](Handle self) {
    rt::call(rt::getattr(self, "_file"_n), "seek"_n, rt::getattr(self, "_pos"_n));
  });
  m.body("RcsOutputFileParser.section_results", [](Handle self) { return new_pass(self); });
  m.body("RcsOutputFileParser.section_result", [](Handle self, Handle id) {
    // Starts a new pass from the beginning of the file and reads only as far as the first match.
    py::object sections = rt::call(self, "section_results"_n);
    for (py::handle section : sections) {
      // Compares as Python's == does. The ids are integers, so asking for the text "5" does not
      // find section 5. A negative result means the comparison itself raised.
      const int same =
          PyObject_RichCompareBool(rt::getattr(section, "id_"_n).ptr(), id.ptr(), Py_EQ);
      if (same < 0) rt::throw_current();
      if (same) {
        // The pass is abandoned before its end and so does not reset the file itself. When nothing
        // matches, the pass has run to its end and has already done this.
        rt::call(self, "_reset_file"_n);
        return rt::borrow(section);
      }
    }
    parsing_error("section with id '%S' is not available in the result file.", id);
  });
  section_bodies(m);

  m.body("OutputFileParser.__init__", [](Handle self, Handle xml_file) {
    py::object content = rt::call(xml_file, "getvalue"_n);
    const bool text = PyUnicode_Check(content.ptr());
    // Points into `content`, which stays alive until the end of this body and so throughout the
    // parsing.
    Piece piece(content);
    std::unique_ptr<xml::Reader> reader = new_reader(xml::Reader::Mode::Document, text);
    try {
      std::size_t offset = 0;
      // The test comes after the body, so empty content is still fed once, as a final piece of
      // length 0. Content of 2500000 bytes is fed as 1048576, 1048576 and 402848 bytes, with only
      // the last marked final.
      do {
        const std::size_t n = std::min(kDocumentChunk, piece.size() - offset);
        reader->feed(piece.data() + offset, n, offset + n == piece.size());
        offset += n;
      } while (offset < piece.size());
    } catch (const xml::ParseError& e) {
      // The caller sees a ParsingError, with the reader's own error attached as its cause.
      rt::raise_from(
          rt::call(rt::global("ParsingError"_n), "Provided 'xml_file' is not a valid XML file."),
          parse_error(e));
    }
    // Reached only when the whole document has been parsed, so a failed constructor leaves no
    // partial tree on the object.
    rt::setattr(self, "_root"_n, wrap(reader->document()));
  });
  m.body("OutputFileParser.section_ids", [](Handle self) {
    py::list ids;
    each_section(self, [&](const py::object& id, const xml::Ref&) {
      ids.append(id);
      // Returning false keeps the walk going, so the ids of all sections are collected in file
      // order, repeated ones included.
      return false;
    });
    return ids;
  });
  m.body("OutputFileParser._element_to_dict", [](Handle, Handle e) { return element_dict(e); });
  m.body("OutputFileParser.raw_results", [](Handle self) {
    return rt::call(self, "_element_to_dict"_n, rt::getattr(self, "_root"_n));
  });
  m.body("OutputFileParser._section_element", [](Handle self, Handle section_id) {
    py::object found;
    // The walk stops at the first equal id, so of several sections with the same id the first one
    // is returned. Only that one is wrapped as a Python object.
    each_section(self, [&](const py::object& id, const xml::Ref& ref) {
      const int same = PyObject_RichCompareBool(id.ptr(), section_id.ptr(), Py_EQ);
      if (same < 0) rt::throw_current();
      if (same) found = wrap(ref);
      return same == 1;
    });
    if (!found)
      parsing_error("section with id 'section_id = %S' is not available in the result file.",
                    section_id);
    return found;
  });
  m.body("OutputFileParser.capacity_results", section_getter("capacity"_n));
  m.body("OutputFileParser.shear_results", section_getter("shear"_n));
  m.body("OutputFileParser.crack_width_results", section_getter("crack_width"_n));
  m.body("OutputFileParser.detailing_results", section_getter("detailing"_n));
  m.body("OutputFileParser.stress_limitation_results", section_getter("stress_limitation"_n));
  m.body("OutputFileParser.fatigue_results", section_getter("fatigue"_n));
}

}  // namespace lumora::ruvex
