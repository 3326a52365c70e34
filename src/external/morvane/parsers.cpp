// The readers of the Morvane output file (".fod"): version dispatch, calculation parameters and
// result tables. Sections are found by linear scanners that give the same matches as the class
// patterns; a class whose pattern was replaced is read with that pattern itself.
#include "external/morvane/algo/sections.hpp"
#include "external/morvane/algo/tension.hpp"
#include "external/morvane/morvane.hpp"

#include <algorithm>
#include <map>
#include <string_view>

namespace lumora::morvane {
namespace {

// The patterns as the module defines them, kept after load to recognise replacements.
std::map<std::string, PyObject*>& original_patterns() {
  static std::map<std::string, PyObject*> patterns;
  return patterns;
}

bool own_pattern(py::handle pattern, const std::string& key) {
  auto it = original_patterns().find(key);
  return it != original_patterns().end() && it->second == pattern.ptr();
}

// UTF-8 view of a str (None when it has lone surrogates: the patterns then read it).
struct Utf8 {
  std::string_view text;
  bool ok = false;
  explicit Utf8(py::handle s) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(s.ptr(), &size);
    if (!data) {
      PyErr_Clear();
      return;
    }
    text = std::string_view(data, static_cast<std::size_t>(size));
    ok = true;
  }
  py::object str(Span span) const {
    PyObject* s = PyUnicode_DecodeUTF8(text.data() + span.begin,
                                       static_cast<Py_ssize_t>(span.end - span.begin), "strict");
    return rt::steal(s);
  }
};

using Literals = std::vector<std::string_view>;

// Opening and closing literals of each lazily matched section, by pattern attribute.
struct SectionPattern {
  Literals openers, closers;
};

Literals with_breaks(std::string_view head, std::initializer_list<std::string_view> tails,
                     std::vector<std::string>& storage) {
  Literals out;
  for (std::string_view brk : {"\r\n", "\n", "\r"})
    for (std::string_view tail : tails)
      storage.push_back(std::string(head) + std::string(brk) + std::string(tail));
  for (const std::string& s : storage) out.push_back(s);
  return out;
}

const SectionPattern& output_pattern() {
  static std::vector<std::string> storage = [] {
    std::vector<std::string> s;
    s.reserve(8);
    return s;
  }();
  static const SectionPattern p{
      with_breaks("[END OF INPUT DATA]", {"[DUMPFILE OUTPUT]", "[DUMPFILE]"}, storage),
      {"[END OF DUMPFILE OUTPUT]", "[END OF DUMPFILE]"}};
  return p;
}

SectionPattern literal_section(const char* open, const char* close) {
  return SectionPattern{{open}, {close}};
}

// The `data` group of the first match of the section pattern `attr` of `owner`, or None; `key`
// names the module's own pattern, read by the scanner.
py::object section_data(py::handle owner, const char* attr, const char* key,
                        const SectionPattern& literals, py::handle text) {
  py::object pattern = rt::getattr(owner, rt::Name(attr));
  Utf8 u(text);
  if (!u.ok || !own_pattern(pattern, key)) {
    py::object m = rt::call(pattern, "search"_n, text);
    return m.is_none() ? m : rt::call(m, "group"_n, "data");
  }
  std::optional<Section> s = find_section(u.text, literals.openers, literals.closers);
  if (!s) return py::none();
  return u.str(s->data);
}

py::object lines_of(py::handle text) {
  return rt::call(text, "splitlines"_n);
}

py::object number(py::handle text) {
  return rt::steal(PyFloat_FromString(text.ptr()));
}

py::object pandas() {
  return rt::global("pd"_n);
}

// pandas.to_numeric on one column; a column that does not convert whole stays as it is (the
// effect of errors="ignore", which pandas no longer offers).
py::object numeric_or_same(py::handle column) {
  return rt::catching(
      {PyExc_ValueError, PyExc_TypeError},
      [&] { return rt::call(pandas(), "to_numeric"_n, column); },
      [&] { return rt::borrow(column); });
}

py::object table_value(py::handle rows, py::handle columns, bool as_pandas) {
  // Short rows are filled up with missing cells at their end (pandas warns about ragged rows).
  Py_ssize_t widest = 0;
  for (py::handle row : rows) widest = std::max(widest, PyList_GET_SIZE(row.ptr()));
  for (py::handle row : rows)
    while (PyList_GET_SIZE(row.ptr()) < widest)
      if (PyList_Append(row.ptr(), Py_None) < 0) rt::throw_current();
  py::object frame = rt::call(pandas(), "DataFrame"_n, rows, rt::kw("columns"_n, columns));
  // Kept for the process (never destroyed after the interpreter ends).
  static PyObject* convert =
      py::cpp_function([](py::handle column) { return numeric_or_same(column); }).release().ptr();
  frame = rt::call(frame, "apply"_n, py::handle(convert));
  return as_pandas ? frame : rt::call(frame, "to_dict"_n);
}

void put_keep_place(const py::dict& map, py::handle key, py::handle value) {
  if (PyDict_SetItem(map.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
}

py::object parse_tables(py::handle cls, py::handle string, bool as_pandas) {
  py::object pattern = rt::getattr(cls, "_DATAFRAME_PATTERN"_n);
  if (string.is_none())
    return rt::call(pattern, "finditer"_n, string);  // the pattern's own TypeError
  // A last table needs a line break after its closing line; the dump text ends without one.
  py::object text = rt::borrow(string);
  const Py_ssize_t n = PyUnicode_GET_LENGTH(string.ptr());
  if (n == 0 || (PyUnicode_READ_CHAR(string.ptr(), n - 1) != '\n' &&
                 PyUnicode_READ_CHAR(string.ptr(), n - 1) != '\r'))
    text = rt::steal(PyUnicode_Concat(string.ptr(), py::str("\n").ptr()));
  py::dict tables;
  Utf8 u(text);
  if (!u.ok || !own_pattern(pattern, "_DATAFRAME_PATTERN")) {
    py::object shlex_split = rt::getattr(rt::global("shlex"_n), "split"_n);
    for (py::handle m : rt::call(pattern, "finditer"_n, text)) {
      py::list rows;
      for (py::handle line : lines_of(rt::call(m, "group"_n, "data")))
        rows.append(rt::call(shlex_split, line, rt::kw("posix"_n, false)));
      py::object columns = lines_of(rt::call(m, "group"_n, "columns"));
      put_keep_place(tables, rt::call(m, "group"_n, "name"), table_value(rows, columns, as_pandas));
    }
    return tables;
  }
  std::vector<TableBlock> blocks;
  try {
    blocks = find_tables(u.text);
  } catch (const TooComplex&) {
    parsing_error(
        "Could not extract the tables from the output file: its table markers are malformed.");
  }
  std::vector<std::string_view> words;
  for (const TableBlock& b : blocks) {
    py::list rows;
    for (const Span& line : split_lines(u.text, b.data)) {
      if (!split_words(u.text.substr(line.begin, line.end - line.begin), words))
        rt::raise(PyExc_ValueError, "No closing quotation");
      py::list row(words.size());
      for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t begin = static_cast<std::size_t>(words[i].data() - u.text.data());
        row[i] = u.str(Span{begin, begin + words[i].size()});
      }
      rows.append(row);
    }
    py::list columns;
    for (const Span& line : split_lines(u.text, b.columns)) columns.append(u.str(line));
    put_keep_place(tables, u.str(b.name), table_value(rows, columns, as_pandas));
  }
  return tables;
}

const char* kVersionMissing =
    "Could not extract version number ([VERSION EXTERNALS]) from the output file.";
const char* kModelMissing = "Could not extract model-type ([MODEL]) from the output file.";
const char* kTypeMissing =
    "Could not extract calculation-type ([CALCULATIONTYPE]) from the output file.";

py::object group(py::handle match, const char* name) {
  return rt::call(match, "group"_n, name);
}

py::object reader_class(py::handle cls, py::handle text) {
  py::object version = rt::call(rt::getattr(cls, "_VERSION_PATTERN"_n), "search"_n, text);
  if (version.is_none()) parsing_error(kVersionMissing);
  py::object model = rt::call(rt::getattr(cls, "_MODEL_PATTERN"_n), "search"_n, text);
  if (model.is_none()) parsing_error(kModelMissing);
  py::object type = rt::call(rt::getattr(cls, "_CALCULATION_TYPE_PATTERN"_n), "search"_n, text);
  if (type.is_none()) parsing_error(kTypeMissing);
  const std::string version_text = py::cast<std::string>(group(version, "version"));
  const std::string major = version_text.substr(0, version_text.find('.'));
  const std::string model_type = py::cast<std::string>(group(model, "model_type"));
  const bool verification = py::cast<std::string>(group(type, "main_calculation_type")) == "1";
  const char* name = nullptr;
  if (major == "17" || major == "19") {
    const std::string v = major == "17" ? "V17" : "V19";
    if (verification)
      name = major == "17" ? "_VerificationParserV17" : "_VerificationParserV19";
    else if (model_type == "0")
      name = major == "17" ? "_PreliminaryBearingParserV17" : "_PreliminaryBearingParserV19";
    else if (model_type == "1")
      name = major == "17" ? "_PreliminaryTensionParserV17" : "_PreliminaryTensionParserV19";
  }
  if (!name)
    parsing_error("Parser for model type '" + model_type + ": " +
                  rt::str(group(model, "model_type_name")) +
                  "' is not (yet) implemented for version " + major + ".");
  return rt::global(rt::Name(name));
}

py::object new_object(py::handle cls) {
  return rt::call(
      rt::getattr(py::handle(reinterpret_cast<PyObject*>(&PyBaseObject_Type)), "__new__"_n), cls);
}

const SectionPattern& bearing17() {
  static const SectionPattern p =
      literal_section("[CALCULATION PARAMETERS BEARING PILES EC 7 ]",
                      "[END OF CALCULATION PARAMETERS BEARING PILES EC 7]");
  return p;
}
const SectionPattern& tension() {
  static const SectionPattern p = literal_section("[CALCULATION PARAMETERS TENSION PILES]",
                                                  "[END OF CALCULATION PARAMETERS TENSION PILES]");
  return p;
}
const SectionPattern& bearing19() {
  static const SectionPattern p =
      literal_section("[CALCULATION PARAMETERS BEARING PILES EC 7]",
                      "[END OF CALCULATION PARAMETERS BEARING PILES EC 7]");
  return p;
}

py::object parameters(Handle self, const char* reader, const SectionPattern& literals,
                      const char* missing) {
  const std::string key = std::string("_CALCULATION_PARAMETERS_PATTERN@") + reader;
  py::object data = section_data(self, "_CALCULATION_PARAMETERS_PATTERN", key.c_str(), literals,
                                 rt::getattr(self, "_raw_results"_n));
  if (data.is_none()) parsing_error(missing);
  return data;
}

std::vector<py::object> split_exactly(py::handle line, const char* separator, std::size_t parts) {
  const py::object pieces = rt::steal(PyUnicode_Split(line.ptr(), py::str(separator).ptr(), -1));
  if (static_cast<std::size_t>(PyList_GET_SIZE(pieces.ptr())) != parts)
    rt::raise(PyExc_ValueError, "Expected a line of the form 'value" + std::string(separator) +
                                    "name', got " + rt::repr(line));
  std::vector<py::object> out;
  for (py::handle p : pieces) out.push_back(rt::borrow(p));
  return out;
}

void five_lines(py::handle lines) {
  const Py_ssize_t n = length(lines);
  if (n != 5)
    rt::raise(PyExc_ValueError, "Expected 5 calculation parameter lines, got " + std::to_string(n));
}

py::object one_is_true(py::handle text) {
  const int eq = PyUnicode_CompareWithASCIIString(text.ptr(), "1");
  return py::bool_(eq == 0);
}

// Line ends read as LF (CR LF and CR would otherwise run tables on past their empty line).
py::object as_lf(py::handle text) {
  py::object t = rt::call(text, "replace"_n, "\r\n", "\n");
  return rt::call(t, "replace"_n, "\r", "\n");
}

py::object without_sections(Handle self, py::handle text) {
  py::object pattern = rt::getattr(self, "_CALCULATION_PARAMETERS_PATTERN"_n);
  Utf8 u(text);
  if (!u.ok ||
      !own_pattern(pattern, "_CALCULATION_PARAMETERS_PATTERN@_PreliminaryTensionParserV17"))
    return rt::call(pattern, "sub"_n, "", text);
  std::string out;
  std::size_t pos = 0;
  while (std::optional<Section> s =
             find_section(u.text, tension().openers, tension().closers, pos)) {
    out.append(u.text.substr(pos, s->begin - pos));
    pos = s->end;
  }
  out.append(u.text.substr(pos));
  return py::str(out);
}

// One block of a v17 tension result section as texts (cpt is None without a CPT line).
struct BlockText {
  py::object cpt, pile_type, pile_group, piles, columns, frame;
};
struct SectionText {
  py::object name;
  std::vector<BlockText> blocks;
};

bool is_space_char(char32_t c) {
  return Py_UNICODE_ISSPACE(static_cast<Py_UCS4>(c));
}
bool is_decimal_char(char32_t c) {
  return Py_UNICODE_ISDECIMAL(static_cast<Py_UCS4>(c)) != 0;
}

// The sections as the class patterns read them: by the scanner for the module's own patterns,
// else by the patterns themselves.
std::vector<SectionText> tension_sections(Handle self, const py::object& text) {
  py::object results_pattern = rt::getattr(self, "_RESULTS_PATTERN"_n);
  py::object data_pattern = rt::getattr(self, "_DATA_PATTERN"_n);
  std::vector<SectionText> out;
  Utf8 u(text);
  if (u.ok && own_pattern(results_pattern, "_RESULTS_PATTERN") &&
      own_pattern(data_pattern, "_DATA_PATTERN")) {
    std::vector<TensionSection> found;
    try {
      found = find_tension_sections(u.text, CharClasses{is_space_char, is_decimal_char});
    } catch (const TooComplex&) {
      parsing_error(
          "Could not extract the results from the output file: its section markers are malformed.");
    }
    for (const TensionSection& section : found) {
      SectionText st{u.str(section.name), {}};
      for (const TensionBlock& b : section.blocks)
        st.blocks.push_back(BlockText{b.has_cpt ? u.str(b.cpt) : py::object(py::none()),
                                      u.str(b.pile_type), u.str(b.pile_group), u.str(b.piles),
                                      u.str(b.columns), u.str(b.frame)});
      out.push_back(std::move(st));
    }
    return out;
  }
  // A section can only match from a line "[name]" when a line "[END OF name]..." follows it;
  // other lines that open with "[" are skipped without running the pattern.
  const std::string t = py::cast<std::string>(text);
  std::multimap<std::string, std::size_t> ends;  // name up to its first ']' -> line start
  std::vector<std::size_t> starts;
  for (std::size_t line = 0; line < t.size();) {
    std::size_t eol = t.find('\n', line);
    if (eol == std::string::npos) eol = t.size();
    if (t[line] == '[') {
      starts.push_back(line);
      if (t.compare(line, 8, "[END OF ") == 0) {
        const std::size_t close = t.find(']', line + 8);
        if (close < eol) ends.emplace(t.substr(line + 8, close - line - 8), line);
      }
    }
    line = eol + 1;
  }
  std::size_t resume = 0;                            // in characters: the pattern works on the str
  std::size_t counted_bytes = 0, counted_chars = 0;  // character offset of a byte offset
  for (std::size_t start : starts) {
    const std::size_t eol = std::min(t.find('\n', start), t.size());
    if (eol - start < 3 || t[eol - 1] != ']') continue;
    const std::string name = t.substr(start + 1, eol - start - 2);
    const std::string key = name.substr(0, name.find(']'));
    bool closed = false;
    auto range = ends.equal_range(key);
    for (auto it = range.first; it != range.second && !closed; ++it)
      closed = it->second > start && t.compare(it->second + 8, name.size() + 1, name + "]") == 0;
    if (!closed) continue;
    for (; counted_bytes < start; ++counted_bytes)
      if ((static_cast<unsigned char>(t[counted_bytes]) & 0xC0) != 0x80) ++counted_chars;
    const Py_ssize_t pos = static_cast<Py_ssize_t>(counted_chars);
    if (static_cast<std::size_t>(pos) < resume) continue;
    py::object m = rt::call(results_pattern, "match"_n, text, pos);
    if (m.is_none()) continue;
    resume = py::cast<std::size_t>(rt::call(m, "end"_n));
    SectionText st{group(m, "name"), {}};
    for (py::handle block : rt::call(data_pattern, "finditer"_n, group(m, "data")))
      st.blocks.push_back(BlockText{group(block, "cpt_name"), group(block, "pile_type"),
                                    group(block, "pile_group"), group(block, "piles"),
                                    group(block, "columns"), group(block, "frame")});
    out.push_back(std::move(st));
  }
  return out;
}

constexpr long kBeyondAnyGroup = -1;

// A pile-group number as the file writes it (decimal digits of any script, as the pattern's
// digit class takes them), or kBeyondAnyGroup when it has more digits than any file holds
// groups; any other text is the reader's error.
long group_number(Handle text) {
  const auto refuse = [&] {
    parsing_error("Could not read the results from the output file: pile group number " +
                  rt::repr(text) + " is not a plain integer.");
  };
  if (!PyUnicode_Check(text.ptr())) refuse();
  const int kind = PyUnicode_KIND(text.ptr());
  const void* data = PyUnicode_DATA(text.ptr());
  const Py_ssize_t n = PyUnicode_GET_LENGTH(text.ptr());
  if (n == 0) refuse();
  long value = 0;
  std::size_t significant = 0;  // digits after the leading zeros
  for (Py_ssize_t i = 0; i < n; ++i) {
    const int digit = Py_UNICODE_TODECIMAL(PyUnicode_READ(kind, data, i));
    if (digit < 0) refuse();
    if (significant == 0 && digit == 0) continue;
    if (++significant <= 12) value = value * 10 + digit;
  }
  return significant > 12 ? kBeyondAnyGroup : value;
}

// A malformed part of a result section: the reader's ValueError naming the section.
[[noreturn]] void section_error(const SectionText& section, const std::string& problem) {
  rt::raise(PyExc_ValueError, "Could not read the results from the output file: in section " +
                                  rt::repr(section.name) + ", " + problem);
}

// The pile numbers of a block, one per pile line. A line that is no integer (an empty line or
// one of blanks, which the white space before the next pile line takes in) is named.
py::list pile_numbers(const SectionText& section, const BlockText& block) {
  const py::handle int_type(reinterpret_cast<PyObject*>(&PyLong_Type));
  py::list piles;
  std::size_t number = 0;
  for (py::handle line : lines_of(block.piles)) {
    ++number;
    piles.append(rt::catching(
        PyExc_ValueError, [&] { return rt::call(int_type, line); },
        [&]() -> py::object {
          section_error(section, "pile line " + std::to_string(number) + " of pile group " +
                                     rt::str(block.pile_group) + " (pile type " +
                                     rt::repr(block.pile_type) +
                                     ") is not an integer: " + rt::repr(line) + ".");
        }));
  }
  return piles;
}

// The list of tables of a block's pile type in the section map, under its CPT name when it has
// one. A name that the section uses both as a CPT name and as a pile type of a block without
// CPT name is named: its entry cannot be both a map and a list.
py::object tables_of(const SectionText& section, const py::dict& entries, const BlockText& block) {
  const auto clash = [&](py::handle name) {
    section_error(section, rt::repr(name) + " is both a CPT name and a pile type.");
  };
  py::object target = entries;
  if (!block.cpt.is_none()) {
    PyObject* found = PyDict_GetItemWithError(entries.ptr(), block.cpt.ptr());
    if (!found && PyErr_Occurred()) rt::throw_current();
    if (found && !PyDict_CheckExact(found)) clash(block.cpt);
    target = found ? rt::borrow(found) : py::object(py::dict());
    if (!found) put_keep_place(entries, block.cpt, target);
  }
  PyObject* list = PyDict_SetDefault(target.ptr(), block.pile_type.ptr(), py::list().ptr());
  if (!list) rt::throw_current();
  if (!PyList_CheckExact(list)) clash(block.pile_type);
  return rt::borrow(list);
}

// The number of lines of a text, split as str.splitlines() splits it.
Py_ssize_t line_count(Handle text) {
  if (!PyUnicode_CheckExact(text.ptr())) return length(lines_of(text));
  const int kind = PyUnicode_KIND(text.ptr());
  const void* data = PyUnicode_DATA(text.ptr());
  const Py_ssize_t n = PyUnicode_GET_LENGTH(text.ptr());
  Py_ssize_t lines = 0;
  bool open = false;  // a line has begun that no break has ended yet
  for (Py_ssize_t i = 0; i < n; ++i) {
    const Py_UCS4 c = PyUnicode_READ(kind, data, i);
    if (!Py_UNICODE_ISLINEBREAK(c)) {
      open = true;
      continue;
    }
    ++lines;
    open = false;
    if (c == '\r' && i + 1 < n && PyUnicode_READ(kind, data, i + 1) == '\n') ++i;
  }
  return lines + (open ? 1 : 0);
}

// The v17 tension results (see the class patterns): sections of pile-group tables. Each pile
// list stands at its group's place (group 0 stands for the last one); a place that no block
// filled holds None. A group number higher than the number of lines of the dump text is no
// place in it and is the reader's error, so the list never grows beyond the file.
py::object tension_results(Handle self, bool as_pandas) {
  const py::object raw = rt::getattr(self, "_raw_results"_n);
  py::object text = without_sections(self, as_lf(raw));
  const std::vector<SectionText> sections = tension_sections(self, text);
  std::vector<long> numbers;
  bool numbered = false;  // some group is named by a number other than 0
  for (const SectionText& section : sections)
    for (const BlockText& b : section.blocks) {
      numbers.push_back(group_number(b.pile_group));
      numbered = numbered || numbers.back() != 0;
    }
  if (numbered) {
    const long lines = static_cast<long>(line_count(raw));
    for (long g : numbers)
      if (g == kBeyondAnyGroup || g > lines)
        parsing_error("Could not read the results from the output file: pile group " +
                      (g == kBeyondAnyGroup ? std::string("number") : std::to_string(g)) +
                      " is beyond the " + std::to_string(lines) + " lines of the dump text.");
  }
  py::dict result;
  py::list pile_groups;
  py::dict data;
  result["pile_groups"] = pile_groups;
  result["data"] = data;
  std::size_t next = 0;
  for (const SectionText& st : sections) {
    py::dict section;
    for (const BlockText& block : st.blocks) {
      const py::list piles = pile_numbers(st, block);
      const long g = numbers[next++];
      const long size = static_cast<long>(PyList_GET_SIZE(pile_groups.ptr()));
      if (g >= 1 && g <= size) {
        pile_groups[py::int_(g - 1)] = piles;
      } else if (g > size) {
        for (long i = size; i < g - 1; ++i) pile_groups.append(py::none());
        pile_groups.append(piles);
      } else if (size > 0) {
        pile_groups[py::int_(size - 1)] = piles;
      } else {
        pile_groups.append(piles);
      }
      py::list rows;
      for (py::handle line : lines_of(block.frame)) rows.append(rt::call(line, "split"_n));
      py::object columns = rt::call(block.columns, "split"_n);
      py::object value = table_value(rows, columns, as_pandas);
      if (PyList_Append(tables_of(st, section, block).ptr(), value.ptr()) < 0) rt::throw_current();
    }
    if (length(section) > 0) data[st.name] = section;
  }
  return result;
}

}  // namespace

void parser_bodies(rt::Module& m) {
  m.after([] {
    py::object module = rt::this_module();
    auto keep = [&](const char* cls, const char* attr, bool qualified) {
      py::object p = rt::getattr(rt::getattr(module, rt::Name(cls)), rt::Name(attr));
      original_patterns()[qualified ? std::string(attr) + "@" + cls : std::string(attr)] =
          p.release().ptr();
    };
    keep("OutputFileParser", "_OUTPUT_PATTERN", false);
    keep("_ParserV19", "_DATAFRAME_PATTERN", false);
    keep("_PreliminaryBearingParserV17", "_CALCULATION_PARAMETERS_PATTERN", true);
    keep("_PreliminaryTensionParserV17", "_CALCULATION_PARAMETERS_PATTERN", true);
    keep("_PreliminaryTensionParserV17", "_RESULTS_PATTERN", false);
    keep("_PreliminaryTensionParserV17", "_DATA_PATTERN", false);
    keep("_VerificationParserV19", "_CALCULATION_PARAMETERS_PATTERN", true);
  });

  m.body("OutputFileParser.__new__", [](Handle cls, Handle fod_file) {
    if (cls.ptr() != rt::global("OutputFileParser"_n).ptr()) return new_object(cls);
    py::object text = rt::call(fod_file, "getvalue"_n);
    return new_object(reader_class(cls, text));
  });
  m.body("OutputFileParser.__init__", [](Handle self, Handle fod_file) {
    py::object text = rt::call(fod_file, "getvalue"_n);
    py::object data =
        section_data(self, "_OUTPUT_PATTERN", "_OUTPUT_PATTERN", output_pattern(), text);
    if (data.is_none())
      parsing_error("Could not extract output ([DUMPFILE OUTPUT]) from the output file.");
    rt::setattr(self, "_raw_results"_n, data);
  });
  m.body("OutputFileParser.raw_results",
         [](Handle self) { return rt::getattr(self, "_raw_results"_n); });
  m.body("OutputFileParser.calculation_parameters", [](Handle) { return py::none(); });
  m.body("OutputFileParser.results", [](Handle, Handle) { return py::none(); });

  m.body("_ParserV19._parse_tables", [](Handle cls, Handle string, Handle as_pandas) {
    return parse_tables(cls, string, rt::truth(as_pandas));
  });

  m.body("_PreliminaryBearingParserV17.calculation_parameters", [](Handle self) {
    py::object lines =
        lines_of(parameters(self, "_PreliminaryBearingParserV17", bearing17(),
                            "Could not extract calculation parameters ([CALCULATION PARAMETERS "
                            "BEARING PILES EC 7 ]) from the output file."));
    five_lines(lines);
    py::dict d;
    const char* keys[] = {"Ksi3Used", "Ksi4Used", "GammaBUsed", "GammaSUsed"};
    for (int i = 0; i < 4; ++i) d[keys[i]] = number(lines[py::int_(i)]);
    d["IsKsi3Used"] = one_is_true(lines[py::int_(4)]);
    return d;
  });
  m.body("_PreliminaryBearingParserV17.results", [](Handle, Handle) -> py::object {
    parsing_error(
        "'results' for parser of model type 'Bearing Piles', calculation type 'Preliminary "
        "Design'is not "
        "(yet) implemented for version v17.");
  });

  m.body("_PreliminaryTensionParserV17.calculation_parameters", [](Handle self) {
    py::object lines = lines_of(parameters(self, "_PreliminaryTensionParserV17", tension(),
                                           "Could not extract calculation parameters ([CALCULATION "
                                           "PARAMETERS TENSION PILES]) from the output file."));
    py::dict d;
    for (py::handle line : lines) {
      std::vector<py::object> parts = split_exactly(line, " : ", 2);
      d[parts[1]] = number(parts[0]);
    }
    return d;
  });
  m.body("_PreliminaryTensionParserV17.results",
         [](Handle self, Handle as_pandas) { return tension_results(self, rt::truth(as_pandas)); });

  m.body("_VerificationParserV17.__init__", [](Handle, Handle) {
    parsing_error(
        "Parser for calculation type 'Verification' is not (yet) implemented for version v17.");
  });

  m.body("_PreliminaryBearingParserV19.__init__", [](Handle, Handle) {
    parsing_error(
        "Parser for model type 'Bearing Piles', calculation type 'Preliminary Design' is not "
        "(yet)implemented for version v19.");
  });

  auto v19_results = [](Handle self, Handle as_pandas) {
    return rt::call(py::type::handle_of(self), "_parse_tables"_n,
                    rt::getattr(self, "_raw_results"_n), as_pandas);
  };
  m.body("_PreliminaryTensionParserV19.results", v19_results);
  m.body("_VerificationParserV19.results", v19_results);
  m.body("_VerificationParserV19.calculation_parameters", [](Handle self) {
    py::object lines =
        lines_of(parameters(self, "_VerificationParserV19", bearing19(),
                            "Could not extract calculation parameters ([CALCULATION PARAMETERS "
                            "BEARING PILES EC 7]) from the output file."));
    five_lines(lines);
    std::vector<std::vector<py::object>> parts;
    for (int i = 0; i < 5; ++i) parts.push_back(split_exactly(lines[py::int_(i)], " = ", 2));
    py::dict d;
    for (int i = 0; i < 4; ++i) d[parts[i][0]] = number(parts[i][1]);
    d[parts[4][0]] = one_is_true(parts[4][1]);
    return d;
  });
}

}  // namespace lumora::morvane
