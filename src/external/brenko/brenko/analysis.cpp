// BrenkoAnalysis: the Brenko worker job (streamed job body, failure table, result getters)
// and OutputFileParser, the reader of result tables in the program's output XML.
#include "external/brenko/brenko/brenko.hpp"
#include "external/brenko/brenko/xml_reader.hpp"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumora::brenko {
namespace {

py::object json_text(Handle value) {
  return rt::call(rt::global("json"_n), "dumps"_n, value);
}

// The Brenko XML namespace of `owner`'s namespace map `_NS`.
std::string brenko_namespace(Handle owner) {
  const py::object ns = rt::getattr(owner, "_NS"_n);
  return rt::str(rt::steal(PyObject_GetItem(ns.ptr(), py::str("brenko").ptr())));
}

// Runs `f` (from the stream's start when `rewind`) and puts the read position back
// afterwards, also when `f` fails.
template <class F>
py::object keeping_position(Handle stream, bool rewind, F f) {
  py::object position = rt::call(stream, "tell"_n);
  if (rewind) rt::call(stream, "seek"_n, 0);
  try {
    py::object result = f();
    rt::call(stream, "seek"_n, position);
    return result;
  } catch (...) {
    rt::catching(PyExc_BaseException, [&] { rt::call(stream, "seek"_n, position); }, [] {});
    throw;
  }
}

// Runs `f` from the stream's start and puts the read position back after a success; a failure
// leaves the stream where the reader stopped.
template <class F>
py::object from_start(Handle stream, F f) {
  py::object position = rt::call(stream, "tell"_n);
  rt::call(stream, "seek"_n, 0);
  py::object result = f();
  rt::call(stream, "seek"_n, position);
  return result;
}

// ---------------------------------------------------------------------------------
// The job

const std::map<std::string, std::pair<const char*, bool>>& failures() {
  static const std::map<std::string, std::pair<const char*, bool>> table = {
      {"Brenko execution error: exit status 1",
       {"Error running BRENKO analysis, unable to initialize MFC", false}},
      {"Brenko execution error: exit status 2", {"Error running BRENKO analysis", false}},
      {"Brenko execution error: exit status 3", {"Error running BRENKO analysis", false}},
      {"Brenko execution error: exit status 4",
       {"Error running BRENKO analysis, cannot open project file", false}},
      {"Brenko execution error: exit status 5",
       {"Error running BRENKO analysis, cannot perform calculation with current settings and input",
        false}},
      {"Brenko execution error: exit status 6",
       {"Error running BRENKO analysis, no license available", true}},
      {"Brenko execution error: exit status 7",
       {"Error running BRENKO analysis, cannot update the project file with the given input XML "
        "file",
        false}},
      {"Brenko execution error: exit status 8",
       {"Error running BRENKO analysis, cannot generate exports", false}},
      {"Brenko execution error: exit status 9",
       {"Error running BRENKO analysis, cannot create output XML file", false}},
  };
  return table;
}

// The three inputs as binary streams; those opened here from a File are closed at the end.
class Inputs {
 public:
  explicit Inputs(Handle self) {
    py::object file_type = rt::global("File"_n);
    py::object bytes_io = rt::global("BytesIO"_n);
    for (rt::Name attr : {"input_file"_n, "xml_def_file"_n, "brenko_model"_n}) {
      py::object value = rt::getattr(self, attr);
      if (PyObject_IsInstance(value.ptr(), file_type.ptr()) == 1) {
        py::object stream = rt::call(value, "open_binary"_n);
        streams_.push_back(stream);
        if (PyObject_IsInstance(stream.ptr(), bytes_io.ptr()) != 1) opened_.push_back(stream);
      } else if (PyObject_IsInstance(value.ptr(), bytes_io.ptr()) == 1) {
        streams_.push_back(value);
      } else {
        close();
        PyErr_SetNone(PyExc_NotImplementedError);
        rt::throw_current();
      }
    }
  }
  ~Inputs() { close(); }
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;
  Handle operator[](std::size_t i) const { return streams_[i]; }

 private:
  void close() {
    for (const py::object& stream : opened_) {
      try {
        rt::call(stream, "close"_n);
      } catch (...) {
        // a failure to close is dropped: the streams were only read
      }
    }
    opened_.clear();
  }
  std::vector<py::object> streams_;
  std::vector<py::object> opened_;
};

void write_job_content(Handle self, Handle w) {
  const Inputs inputs(self);
  py::object write = rt::getattr(w, "write"_n);
  py::object name = rt::call(self, "get_xml_def_name"_n, inputs[0]);
  const std::pair<py::object, const char*> files[] = {
      {py::str("brenko_input.xml"), "xml"}, {name, "def"}, {py::str("brenko_model.esa"), "esa"}};
  rt::call(write, "\"files\": [");
  for (std::size_t i = 0; i < 3; ++i) {
    // The name goes in as a JSON string, so that a name read from the input XML cannot
    // change the job document around it.
    rt::call(write, "{\"filename\": " + rt::str(json_text(files[i].first)) + ", \"type\": \"" +
                        files[i].second + "\", \"body\": \"");
    rt::call(self, "_write_file_content_to_file"_n, w, inputs[i],
             rt::kw("base64_encoding"_n, true));
    rt::call(write, i < 2 ? "\"}, " : "\"}");
  }
  py::object result_type = rt::getattr(self, "_result_type"_n);
  py::object types = rt::global("ResultType"_n);
  auto is = [&](rt::Name member) {
    const int r =
        PyObject_RichCompareBool(result_type.ptr(), rt::getattr(types, member).ptr(), Py_EQ);
    if (r < 0) rt::throw_current();
    return r == 1;
  };
  const char* extension = is("MODEL"_n) ? "esa" : is("ENGINEERING_REPORT"_n) ? "pdf" : "xml";
  std::string rest =
      "], \"calculation_setting\": " +
      rt::str(json_text(rt::getattr(rt::getattr(self, "calculation_setting"_n), "value"_n))) +
      ", \"xml_doc_name\": " + rt::str(json_text(rt::getattr(self, "xml_doc_name"_n))) +
      ", \"result_type\": " + rt::str(json_text(rt::getattr(result_type, "value"_n))) +
      ", \"result_extension\": \"" + extension +
      "\", \"output_document\": " + rt::str(json_text(rt::getattr(self, "_output_document"_n)));
  rt::call(write, rest);
}

void job_bodies(rt::Module& m) {
  m.body("BrenkoAnalysis.__init__",
         [](Handle self, Handle input_file, Handle xml_def_file, Handle brenko_model,
            Handle calculation_setting, Handle xml_doc_name, Handle result_type,
            Handle output_document) {
           rt::call(rt::getattr(rt::global("Fenwix"_n), "__init__"_n), self, "brenko",
                    rt::kw("version"_n, 2));
           py::object report = rt::getattr(rt::global("ResultType"_n), "ENGINEERING_REPORT"_n);
           const int r = PyObject_RichCompareBool(result_type.ptr(), report.ptr(), Py_EQ);
           if (r < 0) rt::throw_current();
           if (r == 1 && !rt::truth(output_document))
             value_error(
                 "Engineering Report is selected as result type, but no output document is "
                 "specified.");
           rt::setattr(self, "input_file"_n, input_file);
           rt::setattr(self, "xml_def_file"_n, xml_def_file);
           rt::setattr(self, "brenko_model"_n, brenko_model);
           rt::setattr(self, "calculation_setting"_n, calculation_setting);
           rt::setattr(self, "xml_doc_name"_n, xml_doc_name);
           rt::setattr(self, "_result_type"_n, result_type);
           rt::setattr(self, "_output_document"_n, output_document);
         },
         {{"xml_doc_name", rt::Check::Str}, {"output_document", rt::Check::Str}});
  m.body("BrenkoAnalysis._handle_execution_error",
         [](Handle, Handle message) {
           if (message.is_none()) return;
           const auto it = failures().find(py::cast<std::string>(message));
           if (it == failures().end()) return;
           rt::raise(rt::global(it->second.second ? "LicenseError"_n : "ExecutionError"_n),
                     it->second.first);
         },
         {{"message", rt::Check::Str}});
  m.body("BrenkoAnalysis.get_xml_def_name", [](Handle input_file) {
    const std::string ns = brenko_namespace(rt::global("OutputFileParser"_n));
    return keeping_position(input_file, true, [&] { return last_def_uri(input_file, ns); });
  });
  m.body("BrenkoAnalysis._write_job_content",
         [](Handle self, Handle w) { write_job_content(self, w); });
  const std::pair<const char*, const char*> getters[] = {
      {"get_xml_output_file", "output_xml"},
      {"get_updated_esa_model", "esa_model"},
      {"get_engineering_report", "engineering_report"}};
  for (const auto& [method, key] : getters) {
    const std::string result_key = key;
    m.body((std::string("BrenkoAnalysis.") + method).c_str(),
           [result_key](Handle self, bool as_file) {
             return rt::call(self, "_get_result"_n, result_key, rt::kw("as_file"_n, as_file));
           });
  }
}

// ---------------------------------------------------------------------------------
// The output reader

// `format` with str() of each value in place of its %S marks, every character kept (a NUL or
// a lone surrogate).
template <class... Values>
py::object text(const char* format, Values... values) {
  return rt::steal(PyUnicode_FromFormat(format, values.ptr()...));
}

[[noreturn]] void parsing_error(const py::object& message) {
  rt::raise(rt::call(rt::global("BrenkoParsingError"_n), message));
}
[[noreturn]] void parsing_error(const char* message) {
  parsing_error(py::str(message));
}

// A name as UTF-8; a lone surrogate keeps its bytes, which no name in a document has.
std::string utf8(Handle text) {
  const py::object bytes =
      rt::steal(PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass"));
  return std::string(PyBytes_AS_STRING(bytes.ptr()),
                     static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

std::unique_ptr<XmlNode> table_element(Handle file, Handle table_name, Handle parent) {
  const bool with_parent = rt::truth(parent);
  const std::string name = table_name.is_none() ? std::string() : utf8(table_name);
  const std::string parent_name = with_parent ? utf8(parent) : std::string();
  // A table without a name never matches, so None matches nothing either.
  std::unique_ptr<XmlNode> found = find_table(file, table_name.is_none() ? nullptr : &name,
                                              with_parent ? &parent_name : nullptr);
  if (found) return found;
  if (with_parent)
    parsing_error(text("Cannot find table '%S' in output XML for parent '%S'", table_name, parent));
  parsing_error(text("Cannot find table '%S' in output XML", table_name));
}

py::object value_of(const XmlNode& cell, const char* name) {
  const std::string* value = cell.attribute(name);
  return value ? py::object(py::str(*value)) : py::object(py::none());
}

// Columns of one result: a map from each header cell's "t" to the list of its column's
// values; header cells with the same "t" share one list, and each row appends the value of
// every header cell to its list (None where the row has no such cell). A row cell that no
// header cell names fails with the KeyError of its name.
py::object result_to_dict(const XmlNode& element, const std::string& ns) {
  const XmlNode* header = element.first_child("{" + ns + "}h");
  if (!header) parsing_error("No result headers were found in the provided XML table.");
  // The header's cells by row cell name ("h0" -> "p0"), in first-seen order; a later cell of
  // the same name gives the column.
  std::vector<std::string> keys;
  std::vector<py::object> columns;
  std::unordered_map<std::string, std::size_t> index;
  py::dict out;
  for (const auto& cell : header->children) {
    std::string key = cell->local_name();
    for (char& c : key)
      if (c == 'h') c = 'p';
    py::object t = value_of(*cell, "t");
    const auto [at, fresh] = index.emplace(key, keys.size());
    if (fresh) {
      keys.push_back(std::move(key));
      columns.push_back(t);
    } else {
      columns[at->second] = t;
    }
    if (PyDict_SetItem(out.ptr(), t.ptr(), py::list().ptr()) < 0) rt::throw_current();
  }
  std::vector<py::object> lists;
  lists.reserve(columns.size());
  for (const py::object& t : columns)
    lists.push_back(rt::borrow<py::object>(PyDict_GetItemWithError(out.ptr(), t.ptr())));
  const std::string row_tag = "{" + ns + "}row";
  std::vector<py::object> values;
  for (const auto& row : element.children) {
    if (row->tag != row_tag) continue;
    values.assign(keys.size(), py::none());
    const std::string* unknown = nullptr;
    std::string name;
    for (std::size_t j = 0; j < row->children.size(); ++j) {
      const XmlNode& cell = *row->children[j];
      name = cell.local_name();
      std::size_t i = j;  // cells usually come in the header's order
      if (i >= keys.size() || keys[i] != name) {
        const auto it = index.find(name);
        if (it == index.end()) {
          if (!unknown) unknown = &cell.tag;
          continue;
        }
        i = it->second;
      }
      values[i] = value_of(cell, "v");
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (PyList_Append(lists[i].ptr(), values[i].ptr()) < 0) rt::throw_current();
    if (unknown) {
      const auto brace = unknown->rfind('}');
      const std::string cell = brace == std::string::npos ? *unknown : unknown->substr(brace + 1);
      rt::raise(rt::call(py::handle(PyExc_KeyError), py::str(cell)));
    }
  }
  return out;
}

// Elements built in Python (a subclass's table, an element given to _result_element_to_dict)
// are read where they are, through the element interface: their tags, attribute names and
// values are whatever objects the element holds, and values are handed out as they are.

// The local name of a tag: what follows its last "}" (a tag that is no text is read as its
// str()).
py::object element_local_name(Handle tag) {
  const py::object text =
      PyUnicode_Check(tag.ptr()) ? rt::borrow(tag) : rt::steal(PyObject_Str(tag.ptr()));
  const Py_ssize_t size = PyUnicode_GET_LENGTH(text.ptr());
  const Py_ssize_t brace = PyUnicode_FindChar(text.ptr(), '}', 0, size, -1);
  if (brace == -2) rt::throw_current();
  return rt::steal(PyUnicode_Substring(text.ptr(), brace + 1, size));
}

py::object tag_of(Handle element) {
  return rt::getattr(element, "tag"_n);
}

bool has_tag(Handle element, Handle tag) {
  const int same = PyObject_RichCompareBool(tag_of(element).ptr(), tag.ptr(), Py_EQ);
  if (same < 0) rt::throw_current();
  return same != 0;
}

// The first child of `element` with the tag, or a null object.
py::object first_child_element(Handle element, Handle tag) {
  for (py::object& child : rt::iterate(element))
    if (has_tag(child, tag)) return std::move(child);
  return py::object();
}

// element.get(name): the attribute's value, None when missing.
py::object attribute_of(Handle element, rt::Name name) {
  return rt::call(element, "get"_n, name.ptr());
}

py::str namespaced(const std::string& ns, const char* local) {
  return py::str("{" + ns + "}" + local);
}

void set_item(Handle dict, Handle key, Handle value) {
  if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
}

// The columns of a result element built in Python, in the steps of result_to_dict above.
py::object element_to_dict(Handle element, const std::string& ns) {
  const py::object header = first_child_element(element, namespaced(ns, "h"));
  if (!header) parsing_error("No result headers were found in the provided XML table.");
  py::dict cells;  // row cell name -> column name
  std::vector<py::object> columns;
  for (py::object& cell : rt::iterate(header)) {
    const py::object key = rt::steal(PyUnicode_Replace(element_local_name(tag_of(cell)).ptr(),
                                                       py::str("h").ptr(), py::str("p").ptr(), -1));
    columns.push_back(attribute_of(cell, "t"_n));
    set_item(cells, key, columns.back());
  }
  py::dict out;
  for (const py::object& t : columns) set_item(out, t, py::list());
  py::dict empty_row;
  for (auto item : cells) set_item(empty_row, item.first, py::none());
  const py::str row_tag = namespaced(ns, "row");
  for (py::object& row : rt::iterate(element)) {
    if (!has_tag(row, row_tag)) continue;
    const py::object values = rt::steal(PyDict_Copy(empty_row.ptr()));
    for (py::object& cell : rt::iterate(row))
      set_item(values, element_local_name(tag_of(cell)), attribute_of(cell, "v"_n));
    for (auto item : rt::borrow<py::dict>(values)) {
      const py::object column = rt::steal(PyObject_GetItem(cells.ptr(), item.first.ptr()));
      const py::object list = rt::steal(PyObject_GetItem(out.ptr(), column.ptr()));
      if (PyList_Append(list.ptr(), item.second.ptr()) < 0) rt::throw_current();
    }
  }
  return out;
}

[[noreturn]] void no_results(Handle table_name) {
  parsing_error(text("No results were found in XML table '%S'.", table_name));
}

// The results of a table built in Python, each converted by the class's _result_element_to_dict.
py::object results_of_element(Handle cls, Handle table, Handle table_name, const std::string& ns) {
  const py::object results = first_child_element(table, namespaced(ns, "obj"));
  if (!results) no_results(table_name);
  const py::object absent =
      rt::steal(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&PyBaseObject_Type)));
  py::dict out;
  for (py::object& result : rt::iterate(results)) {
    const py::object columns = rt::call(cls, "_result_element_to_dict"_n, result);
    py::object key = rt::call(result, "get"_n, "h"_n.ptr(), absent);  // the name, when it has one
    if (key.is(absent)) key = element_local_name(tag_of(result));
    set_item(out, key, columns);
  }
  if (PyDict_GET_SIZE(out.ptr()) == 0) no_results(table_name);
  return out;
}

py::object get_result(Handle cls, Handle file, Handle table_name, Handle parent) {
  static const rt::Own own_table("_get_table_element"_n, "OutputFileParser._get_table_element");
  static const rt::Own own_result("_result_element_to_dict"_n,
                                  "OutputFileParser._result_element_to_dict");
  auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
  const bool own =
      PyType_Check(cls.ptr()) && own_table.used_by_type(type) && own_result.used_by_type(type);
  const std::string ns = brenko_namespace(cls);
  return from_start(file, [&]() -> py::object {
    if (!own) {
      const py::object table = rt::call(cls, "_get_table_element"_n, file, table_name, parent);
      return results_of_element(cls, table, table_name, ns);
    }
    const std::unique_ptr<XmlNode> table = table_element(file, table_name, parent);
    const XmlNode* results = table->first_child("{" + ns + "}obj");
    if (!results || results->children.empty()) no_results(table_name);
    py::dict out;
    for (const auto& result : results->children) {
      const std::string* h = result->attribute("h");
      py::str key(h ? *h : result->local_name());
      out[key] = result_to_dict(*result, ns);
    }
    return py::object(std::move(out));
  });
}

void reader_bodies(rt::Module& m) {
  m.body("OutputFileParser.get_result", get_result,
         {{"table_name", rt::Check::Str}, {"parent", rt::Check::Str}});
  m.body("OutputFileParser._get_table_element",
         [](Handle, Handle file, Handle table_name, Handle parent) {
           return to_element(*table_element(file, table_name, parent));
         },
         {{"table_name", rt::Check::Str}, {"parent", rt::Check::Str}});
  m.body("OutputFileParser._result_element_to_dict", [](Handle cls, Handle element) {
    return element_to_dict(element, brenko_namespace(cls));
  });
  m.body("OutputFileParser._tag_without_ns",
         [](Handle elem) { return element_local_name(tag_of(elem)); });
}

}  // namespace

void analysis_bodies(rt::Module& m) {
  job_bodies(m);
}
void output_bodies(rt::Module& m) {
  reader_bodies(m);
}

}  // namespace lumora::brenko
