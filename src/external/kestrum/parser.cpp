// OutputFileParser: the reader of the Kestrum result file (.sld).
//
// The text is read by the kernel in algo/sld.cpp. With the class's own patterns the kernel
// matches them itself; a class whose patterns were replaced has them run by Python's `re`
// and the kernel does the rest, so both read by the same rules.
#include "external/kestrum/algo/sld.hpp"
#include "external/kestrum/kestrum.hpp"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace lumora::kestrum {

namespace {

using sld::Pattern;

constexpr std::size_t kPatterns = static_cast<std::size_t>(Pattern::Count);

// The class attribute of each pattern, in the order of sld::Pattern.
constexpr const char* kPatternAttributes[kPatterns] = {"_RESULTS_PATTERN",
                                                       "_VERTICAL_PATTERN",
                                                       "_COORDINATE_PATTERN",
                                                       "_TIME_SETTLEMENT_PER_LOAD_PATTERN",
                                                       "_DEPTHS_PATTERN",
                                                       "_LEAKAGES_PATTERN",
                                                       "_DRAINED_LAYERS_PATTERN",
                                                       "_STRESSES_PATTERN",
                                                       "_TIME_DEPENDENT_DATA_PATTERN",
                                                       "_VERTICAL_DATA_AT_TIME",
                                                       "_RESIDUAL_SETTLEMENTS_PATTERN"};

// The named groups of each pattern, in the kernel's group slots.
const std::vector<const char*> kGroups[kPatterns] = {{"results"},
                                                     {"results"},
                                                     {"coordinate", "axes"},
                                                     {"time_step_count", "load_step_count", "data"},
                                                     {"data"},
                                                     {"data"},
                                                     {"data"},
                                                     {"headers", "data"},
                                                     {"headers", "data"},
                                                     {"time", "data"},
                                                     {"headers", "data"}};

// The patterns the class statement compiled, kept once the declarations have run.
std::array<PyObject*, kPatterns> g_own_patterns{};

void keep_own_patterns() {
  py::object cls = rt::global("OutputFileParser"_n);
  for (std::size_t i = 0; i < kPatterns; ++i)
    g_own_patterns[i] = rt::getattr(cls, rt::Name(kPatternAttributes[i])).release().ptr();
}

std::array<py::object, kPatterns> patterns_of(Handle cls) {
  std::array<py::object, kPatterns> out;
  for (std::size_t i = 0; i < kPatterns; ++i)
    out[i] = rt::getattr(cls, rt::Name(kPatternAttributes[i]));
  return out;
}

bool own_patterns(Handle cls) {
  for (std::size_t i = 0; i < kPatterns; ++i) {
    if (rt::getattr(cls, rt::Name(kPatternAttributes[i])).ptr() != g_own_patterns[i]) return false;
  }
  return true;
}

// The class a class method was called on, or the type of an instance.
PyTypeObject* as_type(Handle cls_or_self) {
  if (PyType_Check(cls_or_self.ptr())) return reinterpret_cast<PyTypeObject*>(cls_or_self.ptr());
  return Py_TYPE(cls_or_self.ptr());
}

void require_text(const char* parameter, Handle value) {
  if (!PyUnicode_Check(value.ptr())) not_text(parameter, value);
}

// ---------------------------------------------------------------------------------
// A Python str as UTF-8, with code point offsets for Python's re when it is not ASCII.

class Text {
 public:
  explicit Text(Handle str) : str_(rt::borrow(str)) {
    ascii_ = PyUnicode_IS_ASCII(str.ptr());
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(str.ptr(), &size);
    if (!data) {
      // Lone surrogates: kept as they are.
      PyErr_Clear();
      bytes_ = rt::steal(PyUnicode_AsEncodedString(str.ptr(), "utf-8", "surrogatepass"));
      data = PyBytes_AS_STRING(bytes_.ptr());
      size = PyBytes_GET_SIZE(bytes_.ptr());
    }
    view_ = std::string_view(data, static_cast<std::size_t>(size));
  }

  std::string_view view() const { return view_; }
  Handle str() const { return str_; }
  std::size_t offset(std::string_view part) const {
    return static_cast<std::size_t>(part.data() - view_.data());
  }

  std::size_t code_point(std::size_t byte) {
    if (ascii_) return byte;
    index();
    // The number of code points that start before `byte`.
    std::size_t lo = 0, hi = starts_.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (starts_[mid] < byte)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  std::size_t byte(std::size_t code_point) {
    if (ascii_) return code_point;
    index();
    return code_point < starts_.size() ? starts_[code_point] : view_.size();
  }

 private:
  void index() {
    if (!starts_.empty() || view_.empty()) return;
    for (std::size_t i = 0; i < view_.size(); ++i)
      if ((static_cast<unsigned char>(view_[i]) & 0xC0) != 0x80) starts_.push_back(i);
  }

  py::object str_;
  py::object bytes_;
  std::string_view view_;
  bool ascii_ = true;
  std::vector<std::size_t> starts_;
};

py::object decode(std::string_view part) {
  PyObject* s =
      PyUnicode_DecodeUTF8(part.data(), static_cast<Py_ssize_t>(part.size()), "surrogatepass");
  if (!s) rt::throw_current();
  return rt::steal(s);
}

// A class's patterns run by Python's re over the Python text.
class PythonMatcher final : public sld::Matcher {
 public:
  PythonMatcher(Handle cls, Text& base, sld::IsDecimal is_decimal)
      : Matcher(std::move(is_decimal)), patterns_(patterns_of(cls)), base_(base) {}

  bool search(Pattern p, std::string_view text, std::size_t pos, sld::Match& out) override {
    const std::size_t b0 = base_.offset(text);
    const std::size_t begin = base_.code_point(b0 + pos), end = base_.code_point(b0 + text.size());
    py::object m =
        rt::call(patterns_[static_cast<std::size_t>(p)], "search"_n, base_.str(), begin, end);
    if (m.is_none()) return false;
    out.whole = span(rt::call(m, "span"_n), b0);
    out.group = {};
    const auto& groups = kGroups[static_cast<std::size_t>(p)];
    for (std::size_t g = 0; g < groups.size(); ++g)
      out.group[g] = span(rt::call(m, "span"_n, groups[g]), b0);
    return true;
  }

 private:
  sld::Span span(Handle pair, std::size_t b0) {
    const auto s = py::cast<Py_ssize_t>(pair[py::int_(0)]);
    const auto e = py::cast<Py_ssize_t>(pair[py::int_(1)]);
    if (s < 0) return sld::Span{};
    return sld::Span{base_.byte(static_cast<std::size_t>(s)) - b0,
                     base_.byte(static_cast<std::size_t>(e)) - b0};
  }

  std::array<py::object, kPatterns> patterns_;
  Text& base_;
};

// The matcher of a class: its own patterns in the kernel, replaced ones through re.
struct Reader {
  Reader(Handle cls, Handle text) : base(text) {
    sld::IsDecimal is_decimal = [](char32_t c) { return Py_UNICODE_ISDECIMAL(c) != 0; };
    if (own_patterns(cls))
      matcher = std::make_unique<sld::OwnMatcher>(std::move(is_decimal));
    else
      matcher = std::make_unique<PythonMatcher>(cls, base, std::move(is_decimal));
  }
  Text base;
  std::unique_ptr<sld::Matcher> matcher;
};

// float() of a text the kernel's fast grammar does not cover; nullopt when float() refuses it.
std::optional<double> slow_number(std::string_view text) {
  py::object s = decode(text);
  PyObject* f = PyFloat_FromString(s.ptr());
  if (!f) {
    if (!PyErr_ExceptionMatches(PyExc_ValueError)) rt::throw_current();
    PyErr_Clear();
    return std::nullopt;
  }
  const double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return d;
}

const sld::SlowNumber& slow() {
  static const sld::SlowNumber fn = slow_number;
  return fn;
}

py::object integer(std::string_view digits) {
  PyObject* n = PyLong_FromUnicodeObject(decode(digits).ptr(), 10);
  if (!n) rt::throw_current();
  return rt::steal(n);
}

py::object float_list(const std::vector<double>& values) {
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
  if (!list) rt::throw_current();
  py::object out = rt::steal(list);
  for (std::size_t i = 0; i < values.size(); ++i) {
    PyObject* f = PyFloat_FromDouble(values[i]);
    if (!f) rt::throw_current();
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), f);
  }
  return out;
}

void set_item(Handle dict, Handle key, Handle value) {
  if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
}

py::dict columns_dict(const std::vector<sld::Column>& columns) {
  py::dict d;
  for (const sld::Column& c : columns) set_item(d, decode(c.name), float_list(c.values));
  return d;
}

py::dict vertical_dict(const sld::VerticalResult& r) {
  py::dict coordinates;
  for (const auto& [axis, value] : r.coordinates)
    set_item(coordinates, rt::call(decode(axis), "lower"_n), py::float_(value));
  py::dict settlement;
  if (r.has_time_settlement) {
    settlement["load_step_count"] = integer(r.load_step_count);
    settlement["time_step_count"] = integer(r.time_step_count);
    for (std::size_t k = 0; k < r.time_settlement.size(); ++k)
      settlement[py::str(k == 0 ? std::string("time") : "load_" + std::to_string(k))] =
          float_list(r.time_settlement[k]);
  }
  py::dict vertical_data;
  for (const sld::TimeBlock& b : r.vertical_data)
    set_item(vertical_data, py::float_(b.time), columns_dict(b.columns));
  py::dict out;
  out["coordinates"] = coordinates;
  out["depths"] = float_list(r.depths);
  out["leakages"] = float_list(r.leakages);
  out["drained_layers"] = float_list(r.drained_layers);
  out["stresses"] = columns_dict(r.stresses);
  out["time_settlement_per_load"] = settlement;
  out["vertical_data"] = vertical_data;
  return out;
}

// A ValueError naming where the text does not read as the file's grammar (an IndexError for a
// row that lacks a field it needs).
[[noreturn]] void format_error(const std::string& what, const sld::FormatError& e,
                               std::string_view text, std::size_t offset, const char* where) {
  const std::size_t line = sld::line_number(text, offset);
  rt::raise(e.short_row ? PyExc_IndexError : PyExc_ValueError,
            what + ", line " + std::to_string(line) + where + ": " + e.problem + ": " +
                rt::repr(decode(sld::line_at(text, offset))));
}

// The vertical number of a residual settlements row; one that is no integer is a ValueError
// naming the row.
py::object vertical_number(const sld::ResidualRow& row, std::string_view results) {
  const py::object number = rt::catching(
      PyExc_ValueError, [&] { return integer(row.fields[0]); }, [] { return py::object(); });
  if (number) return number;
  format_error("Residual settlements",
               sld::FormatError(row.offset, "the vertical number is not an integer"), results,
               row.offset, " of the Results block");
}

const rt::Own& own_parse_vertical() {
  static const rt::Own own("_parse_vertical"_n, "OutputFileParser._parse_vertical");
  return own;
}
}  // namespace

void parser_bodies(rt::Module& m) {
  m.after(keep_own_patterns);

  m.body("OutputFileParser.__init__", [](Handle self, Handle sld_file) {
    py::object text = rt::call(sld_file, "getvalue"_n);
    rt::setattr(self, "_results"_n, rt::call(self, "_parse_results"_n, text));
  });

  m.body("OutputFileParser.raw_results",
         [](Handle self) { return rt::getattr(self, "_results"_n); });

  // Each read parses the Results block again: the maps are new and belong to the caller.
  m.body("OutputFileParser.vertical_results", [](Handle self) {
    return rt::call(self, "_parse_verticals"_n, rt::getattr(self, "_results"_n));
  });

  m.body("OutputFileParser.residual_times", [](Handle self) {
    return rt::call(self, "_parse_residual_settlements"_n, rt::getattr(self, "_results"_n));
  });

  m.body("OutputFileParser._parse_results",
         [](Handle cls, Handle sld_file) -> py::object {
           require_text("sld_file", sld_file);
           Reader reader(cls, sld_file);
           sld::Span block;
           if (sld::find_results(*reader.matcher, reader.base.view(), block))
             return decode(block.in(reader.base.view()));
           std::string name = "sld-file";
           py::object found =
               rt::call(rt::getattr(cls, "_FILE_NAME_PATTERN"_n), "search"_n, sld_file);
           if (!found.is_none()) {
             py::object pieces = rt::call(rt::call(found, "group"_n, "path"), "split"_n, "\\");
             name = rt::str(pieces[py::int_(-1)]);
           }
           rt::raise(rt::global("ParsingError"_n), name + " contains no [Results]");
         },
         {{"sld_file", rt::Check::None}});

  m.body("OutputFileParser._parse_verticals",
         [](Handle cls, Handle results) -> py::object {
           require_text("results", results);
           Reader reader(cls, results);
           const std::string_view text = reader.base.view();
           const bool own_vertical = own_parse_vertical().used_by_type(as_type(cls));
           py::dict out;
           std::size_t last = 0;
           try {
             sld::for_each_vertical(*reader.matcher, text, [&](std::size_t number, sld::Span span) {
               last = number;
               py::object parsed;
               if (own_vertical) {
                 try {
                   parsed =
                       vertical_dict(sld::parse_vertical(*reader.matcher, span.in(text), slow()));
                 } catch (const sld::FormatError& e) {
                   format_error("Vertical " + std::to_string(number), e, text,
                                span.begin + e.offset, " of the Results block");
                 }
               } else {
                 parsed = rt::call(cls, "_parse_vertical"_n, decode(span.in(text)));
               }
               set_item(out, py::int_(number), parsed);
             });
           } catch (const sld::FormatError& e) {
             format_error("Vertical " + std::to_string(last + 1), e, text, e.offset,
                          " of the Results block");
           }
           return out;
         },
         {{"results", rt::Check::None}});

  m.body("OutputFileParser._parse_vertical",
         [](Handle cls, Handle vertical) -> py::object {
           require_text("vertical", vertical);
           Reader reader(cls, vertical);
           try {
             return vertical_dict(sld::parse_vertical(*reader.matcher, reader.base.view(), slow()));
           } catch (const sld::FormatError& e) {
             format_error("Vertical block", e, reader.base.view(), e.offset, "");
           }
         },
         {{"vertical", rt::Check::None}});

  m.body("OutputFileParser._parse_residual_settlements",
         [](Handle cls, Handle results) -> py::object {
           require_text("results", results);
           Reader reader(cls, results);
           const std::string_view text = reader.base.view();
           sld::ResidualTable table;
           try {
             table = sld::read_residuals(*reader.matcher, text);
           } catch (const sld::FormatError& e) {
             format_error("Residual settlements", e, text, e.offset, " of the Results block");
           }
           std::vector<py::object> names;
           for (std::string_view name : table.names) names.push_back(decode(name));
           py::dict out;
           const std::size_t width = names.size() + 1;
           // A row without a field it needs: an index error when that field is read.
           const auto short_row = [&](const sld::ResidualRow& row) {
             format_error("Residual settlements", sld::short_residual_row(row, width), text,
                          row.offset, " of the Results block");
           };
           for (const sld::ResidualRow& row : table.rows) {
             if (row.fields.empty()) short_row(row);
             py::object number = vertical_number(row, text);
             PyObject* found = PyDict_GetItemWithError(out.ptr(), number.ptr());
             if (!found && PyErr_Occurred()) rt::throw_current();
             py::object columns = found ? rt::borrow(found) : py::object(py::dict());
             if (!found) set_item(out, number, columns);
             for (std::size_t k = 1; k < width; ++k) {
               if (k >= row.fields.size()) short_row(row);
               PyObject* list = PyDict_GetItemWithError(columns.ptr(), names[k - 1].ptr());
               if (!list && PyErr_Occurred()) rt::throw_current();
               py::object values = list ? rt::borrow(list) : py::object(py::list());
               if (!list) set_item(columns, names[k - 1], values);
               const std::optional<double> number = sld::parse_number(row.fields[k], slow());
               if (!number)
                 format_error("Residual settlements",
                              sld::FormatError(row.offset, "field " + std::to_string(k + 1) +
                                                               " of the row is not a number"),
                              text, row.offset, " of the Results block");
               py::object v = py::float_(*number);
               if (PyList_Append(values.ptr(), v.ptr()) < 0) rt::throw_current();
             }
           }
           return out;
         },
         {{"results", rt::Check::None}});
}

}  // namespace lumora::kestrum
