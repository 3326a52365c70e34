// Reader of the Kestrum result file (.sld); see sld.hpp.
#include "external/kestrum/algo/sld.hpp"
#include "runtime/utf8.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>

namespace lumora::kestrum::sld {

namespace {

// ---------------------------------------------------------------------------------
// UTF-8

bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

using utf8::decode;

std::size_t previous(std::string_view t, std::size_t pos) {
  std::size_t p = pos - 1;
  while (p > 0 && is_continuation(static_cast<unsigned char>(t[p]))) --p;
  return p;
}

bool is_line_boundary(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
         c == 0x85 || c == 0x2028 || c == 0x2029;
}

// ---------------------------------------------------------------------------------
// The pattern engine: a backtracking matcher over a node list.

enum class Op : std::uint8_t { Lit, LineEnd, LazyAny, Repeat, One, Open, Close };
enum class Cls : std::uint8_t { Space, Digit, Ascii09, Axis };

struct Node {
  Op op;
  std::string_view lit = {};
  Cls cls = Cls::Space;
  int min = 0;    // Repeat: fewest repetitions
  int group = 0;  // Open / Close
};

constexpr Node lit(std::string_view s) {
  return Node{Op::Lit, s};
}
constexpr Node le() {
  return Node{Op::LineEnd};
}
constexpr Node lazy() {
  return Node{Op::LazyAny};
}
constexpr Node rep(Cls c, int min) {
  return Node{Op::Repeat, {}, c, min};
}
constexpr Node one(Cls c) {
  return Node{Op::One, {}, c};
}
constexpr Node open(int g) {
  return Node{Op::Open, {}, Cls::Space, 0, g};
}
constexpr Node close(int g) {
  return Node{Op::Close, {}, Cls::Space, 0, g};
}

constexpr Node kResults[] = {lit("[Results]"),       le(), open(0), lazy(), close(0), le(),
                             lit("[End of Results]")};
constexpr Node kVertical[] = {lit("[Vertical]"),       le(), open(0), lazy(), close(0), le(),
                              lit("[End of Vertical]")};
constexpr Node kDepths[] = {lit("[Depths]"),        le(), open(0), lazy(), close(0), le(),
                            lit("[End of Depths]"), le()};
constexpr Node kLeakages[] = {lit("[Leakages]"),        le(), open(0), lazy(), close(0), le(),
                              lit("[End of Leakages]"), le()};
constexpr Node kDrainedLayers[] = {
    lit("[Drained Layers]"),        le(), open(0), lazy(), close(0), le(),
    lit("[End of Drained Layers]"), le()};
constexpr Node kStresses[] = {lit("[Stresses]"),
                              le(),
                              lit("[Column Indication]"),
                              le(),
                              open(0),
                              lazy(),
                              close(0),
                              le(),
                              lit("[End of Column Indication]"),
                              le(),
                              lit("[Stress Data]"),
                              le(),
                              rep(Cls::Space, 0),
                              rep(Cls::Ascii09, 1),
                              rep(Cls::Space, 1),
                              lit("="),
                              rep(Cls::Space, 1),
                              lit("Depth step count"),
                              le(),
                              open(1),
                              lazy(),
                              close(1),
                              le(),
                              lit("[End of Stress Data]"),
                              le(),
                              lit("[End of Stresses]")};
constexpr Node kTimeSettlement[] = {lit("[Time-Settlement per Load]"),
                                    le(),
                                    rep(Cls::Space, 0),
                                    open(0),
                                    rep(Cls::Digit, 1),
                                    close(0),
                                    rep(Cls::Space, 1),
                                    lit("="),
                                    rep(Cls::Space, 1),
                                    lit("Time"),
                                    one(Cls::Space),
                                    lit("step"),
                                    one(Cls::Space),
                                    lit("count"),
                                    rep(Cls::Space, 0),
                                    le(),
                                    rep(Cls::Space, 0),
                                    open(1),
                                    rep(Cls::Digit, 1),
                                    close(1),
                                    rep(Cls::Space, 1),
                                    lit("="),
                                    rep(Cls::Space, 1),
                                    lit("Load"),
                                    one(Cls::Space),
                                    lit("step"),
                                    one(Cls::Space),
                                    lit("count"),
                                    rep(Cls::Space, 0),
                                    le(),
                                    open(2),
                                    lazy(),
                                    close(2),
                                    le(),
                                    lit("[End of Time-Settlement per Load]")};
constexpr Node kTimeDependent[] = {lit("[Time-dependent Data]"),
                                   le(),
                                   lit("[Column Indication]"),
                                   le(),
                                   open(0),
                                   lazy(),
                                   close(0),
                                   le(),
                                   lit("[End of Column Indication]"),
                                   le(),
                                   open(1),
                                   lazy(),
                                   close(1),
                                   le(),
                                   lit("[End of Time dependent Data]")};
constexpr Node kVerticalDataAtTime[] = {lit("[Vertical Data at Time]"),
                                        le(),
                                        rep(Cls::Space, 0),
                                        open(0),
                                        rep(Cls::Digit, 1),
                                        lit("."),
                                        rep(Cls::Digit, 1),
                                        close(0),
                                        rep(Cls::Space, 1),
                                        lit("="),
                                        rep(Cls::Space, 1),
                                        lit("Time"),
                                        one(Cls::Space),
                                        lit("in"),
                                        one(Cls::Space),
                                        lit("days"),
                                        le(),
                                        open(1),
                                        lazy(),
                                        close(1),
                                        le(),
                                        lit("[End of Vertical Data at Time]")};
constexpr Node kResidual[] = {lit("[RESIDUAL SETTLEMENTS]"),
                              le(),
                              lit("[Column Indication]"),
                              le(),
                              open(0),
                              lazy(),
                              close(0),
                              le(),
                              lit("[End of Column Indication]"),
                              le(),
                              lit("[DATA COUNT]"),
                              le(),
                              lazy(),
                              le(),
                              lit("[END OF DATA COUNT]"),
                              le(),
                              lit("[RESIDUAL SETTLEMENT DATA]"),
                              le(),
                              open(1),
                              lazy(),
                              close(1),
                              le(),
                              lit("[END OF RESIDUAL SETTLEMENT DATA]")};

struct Program {
  const Node* nodes;
  std::size_t size;
};

template <std::size_t N>
constexpr Program program(const Node (&nodes)[N]) {
  return Program{nodes, N};
}

Program program_of(Pattern p) {
  switch (p) {
    case Pattern::Results:
      return program(kResults);
    case Pattern::Vertical:
      return program(kVertical);
    case Pattern::TimeSettlementPerLoad:
      return program(kTimeSettlement);
    case Pattern::Depths:
      return program(kDepths);
    case Pattern::Leakages:
      return program(kLeakages);
    case Pattern::DrainedLayers:
      return program(kDrainedLayers);
    case Pattern::Stresses:
      return program(kStresses);
    case Pattern::TimeDependentData:
      return program(kTimeDependent);
    case Pattern::VerticalDataAtTime:
      return program(kVerticalDataAtTime);
    case Pattern::ResidualSettlements:
      return program(kResidual);
    default:
      break;
  }
  throw std::logic_error("no program for this pattern");
}

class Engine {
 public:
  Engine(std::string_view text, Program prog, const IsDecimal& is_decimal)
      : t_(text), prog_(prog), is_decimal_(is_decimal) {}

  bool match_at(std::size_t pos, Match& out) {
    groups_ = {};
    if (!run(0, pos)) return false;
    out.whole = Span{pos, end_};
    out.group = groups_;
    return true;
  }

 private:
  // The length of the code point at `pos` when it belongs to the class, else 0.
  std::size_t class_at(Cls cls, std::size_t pos) const {
    if (pos >= t_.size()) return 0;
    std::size_t len = 1;
    const char32_t c = decode(t_, pos, len);
    switch (cls) {
      case Cls::Space:
        return is_space(c) ? len : 0;
      case Cls::Ascii09:
        return c >= '0' && c <= '9' ? len : 0;
      case Cls::Digit:
        if (c < 0x80) return c >= '0' && c <= '9' ? len : 0;
        return is_decimal_(c) ? len : 0;
      case Cls::Axis:
        return c == 'X' || c == 'Z' || c == '|' ? len : 0;
    }
    return 0;
  }

  // The index of the first node after `i` that consumes text, and whether it is a line end.
  std::size_t next_consuming(std::size_t i) const {
    std::size_t j = i + 1;
    while (j < prog_.size && (prog_.nodes[j].op == Op::Open || prog_.nodes[j].op == Op::Close)) ++j;
    return j;
  }
  bool line_end_follows(std::size_t i) const {
    const std::size_t j = next_consuming(i);
    return j < prog_.size && prog_.nodes[j].op == Op::LineEnd;
  }
  bool run(std::size_t i, std::size_t pos) {
    if (i == prog_.size) {
      end_ = pos;
      return true;
    }
    const Node& n = prog_.nodes[i];
    switch (n.op) {
      case Op::Lit:
        if (t_.substr(pos, n.lit.size()) != n.lit) return false;
        return run(i + 1, pos + n.lit.size());
      case Op::LineEnd:
        // (?:\r\n|\n|\r), alternatives in this order.
        if (pos >= t_.size()) return false;
        if (t_[pos] == '\r') {
          if (pos + 1 < t_.size() && t_[pos + 1] == '\n' && run(i + 1, pos + 2)) return true;
          return run(i + 1, pos + 1);
        }
        if (t_[pos] == '\n') return run(i + 1, pos + 1);
        return false;
      case Op::LazyAny: {
        // As few characters as let the rest match; when a line end must follow, only the
        // positions of CR and LF can end the repetition.
        if (line_end_follows(i)) {
          for (std::size_t k = pos; k < t_.size(); ++k) {
            const char c = t_[k];
            if (c != '\r' && c != '\n') continue;
            if (run(i + 1, k)) return true;
          }
          return false;
        }
        for (std::size_t k = pos;;) {
          if (run(i + 1, k)) return true;
          if (k >= t_.size()) return false;
          std::size_t len = 1;
          decode(t_, k, len);
          k += len;
        }
      }
      case Op::Repeat: {
        std::size_t e = pos;
        int count = 0;
        while (const std::size_t len = class_at(n.cls, e)) {
          e += len;
          ++count;
        }
        for (;;) {
          if (count < n.min) return false;
          if (run(i + 1, e)) return true;
          if (count == 0) return false;
          e = previous(t_, e);
          --count;
        }
      }
      case Op::One: {
        const std::size_t len = class_at(n.cls, pos);
        return len && run(i + 1, pos + len);
      }
      case Op::Open: {
        const Span saved = groups_[n.group];
        groups_[n.group].begin = pos;
        if (run(i + 1, pos)) return true;
        groups_[n.group] = saved;
        return false;
      }
      case Op::Close: {
        const std::size_t saved = groups_[n.group].end;
        groups_[n.group].end = pos;
        if (run(i + 1, pos)) return true;
        groups_[n.group].end = saved;
        return false;
      }
    }
    return false;
  }

  std::string_view t_;
  Program prog_;
  const IsDecimal& is_decimal_;
  std::array<Span, 3> groups_{};
  std::size_t end_ = 0;
};

// (?P<coordinate>[^\r\n]*?)\s+=\s+ (?P<axes>[X|Z])\sco-ordinate, searched from `pos`.
//
// Each "co-ordinate" that the tail of the pattern reaches fixes the "=" before it and the run
// of white space before the "=", where the coordinate text may end. The leftmost start of a
// match is then the start of the line (or `pos`) before that run, and tails further on start
// no earlier, so the first tail that can be reached gives the match.
bool search_coordinate(std::string_view t, std::size_t pos, Match& out) {
  static constexpr std::string_view kWord = "co-ordinate";
  for (std::size_t at = t.find(kWord, pos); at != kNone; at = t.find(kWord, at + 1)) {
    // \s before "co-ordinate", the axis before it, then a blank ending a white-space run of
    // at least two characters right after "=".
    if (at == 0) continue;
    std::size_t len = 1;
    const std::size_t ws = previous(t, at);
    if (ws == 0 || !is_space(decode(t, ws, len))) continue;
    const std::size_t axis = ws - 1;
    if (!(t[axis] == 'X' || t[axis] == 'Z' || t[axis] == '|')) continue;
    if (axis == 0 || t[axis - 1] != ' ') continue;
    std::size_t k = axis - 1;  // the blank
    std::size_t run = 1;
    while (k > 0) {
      const std::size_t p = previous(t, k);
      if (!is_space(decode(t, p, len))) break;
      k = p;
      ++run;
    }
    if (run < 2 || k == 0 || t[k - 1] != '=') continue;
    const std::size_t eq = k - 1;
    // The white space before "=": at least one character.
    std::size_t r0 = eq;
    while (r0 > 0) {
      const std::size_t p = previous(t, r0);
      if (!is_space(decode(t, p, len))) break;
      r0 = p;
    }
    if (r0 == eq || eq <= pos) continue;
    std::size_t start = pos;
    std::size_t coordinate_end = pos;
    if (r0 > pos) {
      // The coordinate text runs from the last line end before the run up to the run.
      std::size_t s = r0;
      while (s > pos && t[s - 1] != '\r' && t[s - 1] != '\n') --s;
      start = s;
      coordinate_end = r0;
    }
    out.whole = Span{start, at + kWord.size()};
    out.group = {};
    out.group[0] = Span{start, coordinate_end};
    out.group[1] = Span{axis, axis + 1};
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------
// Sections of one lazy body: OPEN (?:\r\n|\n|\r) (?P<g>.*?) (?:\r\n|\n|\r) CLOSE, optionally
// followed by a line end, found without backtracking so that a search costs the distance to the
// closing marker (a run of opening markers without one is read in linear time).

bool is_break(char c) {
  return c == '\r' || c == '\n';
}

struct Section {
  std::string_view open, close;
  bool line_end_after;
};

std::optional<Section> one_body_section(Pattern p) {
  switch (p) {
    case Pattern::Results:
      return Section{"[Results]", "[End of Results]", false};
    case Pattern::Vertical:
      return Section{"[Vertical]", "[End of Vertical]", false};
    case Pattern::Depths:
      return Section{"[Depths]", "[End of Depths]", true};
    case Pattern::Leakages:
      return Section{"[Leakages]", "[End of Leakages]", true};
    case Pattern::DrainedLayers:
      return Section{"[Drained Layers]", "[End of Drained Layers]", true};
    default:
      return std::nullopt;
  }
}

// The length of the line end at `pos` as the alternatives CR LF, LF, CR take it (0: none).
std::size_t line_end_at(std::string_view t, std::size_t pos) {
  if (pos >= t.size() || !is_break(t[pos])) return 0;
  return t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n' ? 2 : 1;
}

// The first closing marker at or after `from` that a line end precedes (and a line end follows
// when one must): the marker's offset and the end of the whole match; kNone when there is none.
std::size_t next_close(const Section& s, std::string_view t, std::size_t from, std::size_t& end) {
  for (std::size_t c = t.find(s.close, from); c != kNone; c = t.find(s.close, c + 1)) {
    if (!is_break(t[c - 1])) continue;
    end = c + s.close.size();
    if (s.line_end_after) {
      const std::size_t after = line_end_at(t, end);
      if (!after) continue;
      end += after;
    }
    return c;
  }
  return kNone;
}

// The end of the lazy body that starts at `body`: the first line end at or after it that is
// followed by the closing marker (and by a line end when one must follow); `end` is then the
// end of the whole match. kNone when there is none. `last` keeps the closing marker found for
// an earlier body of the same text: a later body that starts before it ends there too, so a run
// of opening markers before one closing marker is read in linear time.
std::size_t body_end(const Section& s, std::string_view t, std::size_t body, std::size_t& end,
                     BodyClose& last) {
  if (last.text != t.data() || last.size != t.size() || body < last.body || last.close < body + 1) {
    std::size_t close_end = 0;
    const std::size_t c = next_close(s, t, body + 1, close_end);
    last = BodyClose{t.data(), t.size(), body, c, close_end};
  }
  if (last.close == kNone) return kNone;
  const std::size_t c = last.close;
  end = last.end;
  // CR LF, the first alternative, at the earlier position.
  return c >= body + 2 && t[c - 2] == '\r' && t[c - 1] == '\n' ? c - 2 : c - 1;
}

bool search_one_body(const Section& s, std::string_view t, std::size_t pos, Match& out,
                     BodyClose& last) {
  for (std::size_t at = t.find(s.open, pos); at != kNone; at = t.find(s.open, at + 1)) {
    const std::size_t opened = at + s.open.size();
    const std::size_t le = line_end_at(t, opened);
    if (!le) continue;
    std::size_t end = 0;
    std::size_t body = opened + le;
    std::size_t k = body_end(s, t, body, end, last);
    if (k == kNone && le == 2) {
      // CR alone as the opening line end: the LF may then end an empty body.
      body = opened + 1;
      k = body_end(s, t, body, end, last);
    }
    // Later openers have later bodies, which can end at no closing marker either.
    if (k == kNone) return false;
    out.whole = Span{at, end};
    out.group = {};
    out.group[0] = Span{body, k};
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------
// Numbers

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)? without surrounding space.
bool fast_number(std::string_view s, double& out) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t e0 = i;
    while (i < n && is_digit(s[i])) ++i;
    if (i == e0) return false;
  }
  if (i != n) return false;
  double value = 0;
  const auto r = std::from_chars(s.data() + start, s.data() + n, value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + n) return false;
  out = negative ? -value : value;
  return true;
}

std::string_view strip(std::string_view s) {
  std::size_t b = 0, e = s.size(), len = 1;
  while (b < e && is_space(decode(s, b, len))) b += len;
  while (e > b) {
    const std::size_t p = previous(s, e);
    if (!is_space(decode(s, p, len))) break;
    e = p;
  }
  return s.substr(b, e - b);
}

// ---------------------------------------------------------------------------------
// Blocks

// The closing marker of a pattern: its last literal.
std::string_view closing_marker(Pattern p) {
  const Program prog = program_of(p);
  for (std::size_t i = prog.size; i-- > 0;)
    if (prog.nodes[i].op == Op::Lit) return prog.nodes[i].lit;
  return {};
}

// Whether a line holds one or more fields that all read as numbers: a row of data.
bool is_data_line(std::string_view line) {
  std::vector<std::string_view> fields;
  split_fields(line, fields);
  double ignored = 0;
  for (std::string_view f : fields)
    if (!fast_number(f, ignored)) return false;
  return !fields.empty();
}

std::size_t offset_in(std::string_view base, std::string_view part) {
  return static_cast<std::size_t>(part.data() - base.data());
}

std::string fields_problem(std::size_t got, std::size_t expected, const char* what) {
  return "the row has " + std::to_string(got) + (got == 1 ? " field" : " fields") + " where " +
         what + " " + std::to_string(expected);
}

// A number that the block gives as `text`; one that is no number is a FormatError naming the
// line it stands on.
double number_in(std::string_view block, std::string_view text, const SlowNumber& slow,
                 const std::string& what) {
  if (const std::optional<double> value = parse_number(text, slow)) return *value;
  throw FormatError(line_start(block, offset_in(block, text)), what + " is not a number");
}

std::string field_name(std::size_t index) {
  return "field " + std::to_string(index + 1) + " of the row";
}

// Rows of a table under a column indication, read column by column: field k of every row in
// row order, then field k + 1. A row without field k is an index error at that point.
std::vector<Column> read_table(std::string_view block, const std::vector<Line>& names,
                               std::string_view data, const SlowNumber& slow) {
  const std::vector<Line> rows = split_lines(data);
  const std::size_t width = names.size();
  // Per row its first `width` fields (fewer for a short row) and how many it has in all.
  std::vector<std::string_view> fields;
  std::vector<std::size_t> starts, kept, counts;
  std::vector<std::string_view> row_fields;
  fields.reserve(rows.size() * width);
  starts.reserve(rows.size());
  kept.reserve(rows.size());
  counts.reserve(rows.size());
  for (const Line& row : rows) {
    row_fields.clear();
    split_fields(row.text, row_fields);
    const std::size_t keep = std::min(row_fields.size(), width);
    starts.push_back(fields.size());
    kept.push_back(keep);
    counts.push_back(row_fields.size());
    // Fields beyond the column names belong to no column.
    fields.insert(fields.end(), row_fields.begin(),
                  row_fields.begin() + static_cast<std::ptrdiff_t>(keep));
  }
  std::vector<Column> columns(width);
  for (std::size_t k = 0; k < width; ++k) {
    columns[k].name = names[k].text;
    columns[k].values.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (kept[r] <= k)
        throw FormatError(offset_in(block, rows[r].text),
                          fields_problem(counts[r], width, "the column indication names"), true);
      columns[k].values.push_back(number_in(block, fields[starts[r] + k], slow, field_name(k)));
    }
  }
  return columns;
}

std::vector<Line> data_lines(Matcher& m, Pattern p, std::string_view block) {
  Match found;
  if (!m.search(p, block, 0, found)) return {};
  std::vector<Line> lines = split_lines(found.group[0].in(block));
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

// The lines of a Depths, Leakages or Drained Layers body, each read whole as a number.
std::vector<double> numbers(std::string_view block, const std::vector<Line>& lines,
                            const SlowNumber& slow, const char* section) {
  std::vector<double> out;
  out.reserve(lines.size());
  for (const Line& line : lines)
    out.push_back(number_in(block, line.text, slow, std::string("the ") + section + " line"));
  return out;
}

// Every row read as the numbers of all its fields, row by row; then the columns, as many as the
// fewest fields of any row. No column at all is an index error; rows of different widths are
// refused, as a narrower row would drop the wider rows' last fields.
void read_time_settlement(Matcher& m, std::string_view block, const SlowNumber& slow,
                          VerticalResult& r) {
  Match found;
  if (!m.search(Pattern::TimeSettlementPerLoad, block, 0, found)) return;
  r.has_time_settlement = true;
  r.time_step_count = found.group[0].in(block);
  r.load_step_count = found.group[1].in(block);
  const std::vector<Line> rows = split_lines(found.group[2].in(block));
  std::vector<std::string_view> fields;
  std::size_t width = 0;
  const Line* empty = nullptr;   // the first row without fields
  const Line* ragged = nullptr;  // the first row whose width differs from the first row's
  std::size_t ragged_width = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    fields.clear();
    split_fields(rows[i].text, fields);
    const std::size_t got = fields.size();
    if (i == 0) {
      width = got;
      r.time_settlement.assign(width, {});
      for (auto& column : r.time_settlement) column.reserve(rows.size());
    }
    if (got == 0 && !empty) empty = &rows[i];
    if (got != width && !ragged) {
      ragged = &rows[i];
      ragged_width = got;
    }
    for (std::size_t k = 0; k < got; ++k) {
      const double value = number_in(block, fields[k], slow, field_name(k));
      if (k < width) r.time_settlement[k].push_back(value);
    }
  }
  if (rows.empty())
    throw FormatError(line_start(block, found.whole.begin),
                      "the Time-Settlement per Load block holds no data", true);
  if (empty) throw FormatError(offset_in(block, empty->text), "the row has no fields", true);
  if (ragged)
    throw FormatError(offset_in(block, ragged->text),
                      fields_problem(ragged_width, width, "the first row has"));
}

void read_time_dependent(Matcher& m, std::string_view block, const SlowNumber& slow,
                         VerticalResult& r) {
  Match found;
  std::vector<Line> names;
  std::string_view body = block.substr(0, 0);
  if (m.search(Pattern::TimeDependentData, block, 0, found)) {
    names = split_lines(found.group[0].in(block));
    body = found.group[1].in(block);
  }
  // Every time block of the body, each looked for where the previous one ended.
  std::vector<Match> blocks;
  for (std::size_t pos = 0; pos <= body.size();) {
    Match b;
    if (!m.search(Pattern::VerticalDataAtTime, body, pos, b)) break;
    blocks.push_back(b);
    pos = b.whole.end > pos ? b.whole.end : pos + 1;
  }
  r.vertical_data.reserve(blocks.size());
  for (const Match& b : blocks) {
    const double time = number_in(block, b.group[0].in(body), slow, "the time");
    r.vertical_data.push_back(TimeBlock{time, read_table(block, names, b.group[1].in(body), slow)});
  }
}

}  // namespace

// ---------------------------------------------------------------------------------
// Text helpers

bool is_space(char32_t c) {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0, i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    bool boundary;
    if (c < 0x80) {
      boundary =
          c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E;
    } else {
      boundary = is_line_boundary(decode(text, i, len));
    }
    if (!boundary) {
      i += len;
      continue;
    }
    lines.push_back(Line{text.substr(start, i - start), start});
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++len;
    i += len;
    start = i;
  }
  if (start < n) lines.push_back(Line{text.substr(start), start});
  return lines;
}

void split_fields(std::string_view line, std::vector<std::string_view>& out) {
  std::size_t i = 0, start = kNone, len = 1;
  const std::size_t n = line.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(line[i]);
    bool space;
    if (c < 0x80) {
      space = (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
      len = 1;
    } else {
      space = is_space(decode(line, i, len));
    }
    if (space) {
      if (start != kNone) out.push_back(line.substr(start, i - start));
      start = kNone;
    } else if (start == kNone) {
      start = i;
    }
    i += len;
  }
  if (start != kNone) out.push_back(line.substr(start));
}

std::optional<double> parse_number(std::string_view text, const SlowNumber& slow) {
  double value = 0;
  if (fast_number(text, value)) return value;
  const std::string_view stripped = strip(text);
  if (stripped.size() != text.size() && fast_number(stripped, value)) return value;
  return slow(text);
}

std::size_t line_start(std::string_view text, std::size_t offset) {
  std::size_t s = offset;
  while (s > 0 && text[s - 1] != '\r' && text[s - 1] != '\n') --s;
  return s;
}

std::string_view line_at(std::string_view text, std::size_t offset) {
  const std::size_t s = line_start(text, offset);
  std::size_t e = s;
  while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
  return text.substr(s, e - s);
}

std::size_t line_number(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n')
      ++line;
    else if (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))
      ++line;
  }
  return line;
}

// ---------------------------------------------------------------------------------
// Own matcher

bool OwnMatcher::search(Pattern pattern, std::string_view text, std::size_t pos, Match& out) {
  if (pattern == Pattern::Coordinate) return search_coordinate(text, pos, out);
  if (const std::optional<Section> section = one_body_section(pattern))
    return search_one_body(*section, text, pos, out, last_body_[static_cast<std::size_t>(pattern)]);
  const Program prog = program_of(pattern);
  LastClose& last = last_close_[static_cast<std::size_t>(pattern)];
  if (last.text != text.data() || last.size != text.size())
    last = LastClose{text.data(), text.size(), text.rfind(closing_marker(pattern))};
  if (last.at == kNone || last.at < pos) return false;
  Engine engine(text, prog, is_decimal());
  const std::string_view first = prog.nodes[0].lit;  // every other pattern opens with its marker
  for (std::size_t at = text.find(first, pos); at != kNone && at < last.at;
       at = text.find(first, at + 1))
    if (engine.match_at(at, out)) return true;
  return false;
}

// ---------------------------------------------------------------------------------
// Results and verticals

bool find_results(Matcher& m, std::string_view text, Span& out) {
  Match found;
  if (!m.search(Pattern::Results, text, 0, found)) return false;
  out = found.whole;
  return true;
}

namespace {

// The end of "[Vertical]", one line end and "[End of Vertical]" at `at`: a vertical block that
// holds nothing, which the pattern (needing a line end on either side of the body) would run
// on into the next block. kNone when the marker at `at` opens no such pair.
std::size_t empty_vertical_end(std::string_view text, std::size_t at) {
  static constexpr std::string_view kOpen = "[Vertical]", kClose = "[End of Vertical]";
  const std::size_t opened = at + kOpen.size();
  const std::size_t le = line_end_at(text, opened);
  if (!le || text.substr(opened + le, kClose.size()) != kClose) return kNone;
  return opened + le + kClose.size();
}

// Whether a part of the Results block holds a co-ordinate line.
bool holds_coordinate(Matcher& m, std::string_view part) {
  Match ignored;
  return m.search(Pattern::Coordinate, part, 0, ignored);
}

// Whether a part of the Results block holds anything a vertical block's reading takes: a
// co-ordinate line or a row of numbers.
bool holds_vertical_data(Matcher& m, std::string_view part) {
  if (holds_coordinate(m, part)) return true;
  for (const Line& line : split_lines(part))
    if (is_data_line(line.text)) return true;
  return false;
}

// The first "[Vertical]" marker at or after `from`: one that a line end directly follows, since
// any other text after it (a blank included) makes it no marker. kNone when there is none.
std::size_t next_vertical_marker(std::string_view text, std::size_t from) {
  static constexpr std::string_view kMarker = "[Vertical]";
  for (std::size_t at = text.find(kMarker, from); at != kNone; at = text.find(kMarker, at + 1))
    if (line_end_at(text, at + kMarker.size())) return at;
  return kNone;
}

}  // namespace

void for_each_vertical(Matcher& m, std::string_view results,
                       const std::function<void(std::size_t number, Span block)>& visit) {
  const auto fail = [&](std::size_t at, const char* problem) {
    throw FormatError(line_start(results, at), problem);
  };
  // The leftmost match at or after a position stays the leftmost one for every later position
  // up to its start, so one search serves all the markers before it.
  Match found;
  bool have = false, exhausted = false;
  const auto match_from = [&](std::size_t pos) {
    if (exhausted) return false;
    if (have && found.whole.begin >= pos) return true;
    have = m.search(Pattern::Vertical, results, pos, found);
    exhausted = !have;
    return have;
  };
  std::size_t number = 0;
  for (std::size_t pos = 0; pos <= results.size();) {
    const std::size_t at = next_vertical_marker(results, pos);
    const bool ok = match_from(pos);
    if (ok && (at == kNone || found.whole.begin < at)) {
      // Only a pattern that does not open with the marker matches here.
      visit(++number, found.whole);
      pos = found.whole.end > pos ? found.whole.end : pos + 1;
      continue;
    }
    if (at == kNone) return;
    const std::size_t next = next_vertical_marker(results, at + 1);
    const bool opens = ok && found.whole.begin == at;
    if (opens && (next == kNone || next >= found.whole.end)) {
      visit(++number, found.whole);
      pos = found.whole.end > at ? found.whole.end : at + 1;
      continue;
    }
    if (const std::size_t end = empty_vertical_end(results, at); end != kNone) {
      visit(++number, Span{at, end});
      pos = end;
      continue;
    }
    // A marker that opens no block of its own: no vertical, unless the reading would lose what
    // it holds, that is a vertical block whose end is missing.
    const std::string_view part = results.substr(at, (next == kNone ? results.size() : next) - at);
    if (opens && holds_vertical_data(m, part))
      fail(next, "a vertical block opens before the previous one ends with '[End of Vertical]'");
    if (!opens && holds_coordinate(m, part))
      fail(at, "the vertical block opened here cannot be read");
    pos = at + 1;
  }
}

VerticalResult parse_vertical(Matcher& m, std::string_view block, const SlowNumber& slow) {
  VerticalResult r;
  // 1. Co-ordinate lines, each number read at once.
  for (std::size_t pos = 0;;) {
    Match c;
    if (!m.search(Pattern::Coordinate, block, pos, c)) break;
    r.coordinates.emplace_back(c.group[1].in(block),
                               number_in(block, c.group[0].in(block), slow, "the co-ordinate"));
    pos = c.whole.end > pos ? c.whole.end : pos + 1;
  }
  // 2.-4. Depths, leakages and drained layers: their lines now, their numbers last.
  const std::vector<Line> depths = data_lines(m, Pattern::Depths, block);
  const std::vector<Line> leakages = data_lines(m, Pattern::Leakages, block);
  const std::vector<Line> drained = data_lines(m, Pattern::DrainedLayers, block);
  // 5. Stresses.
  Match stresses;
  if (m.search(Pattern::Stresses, block, 0, stresses))
    r.stresses = read_table(block, split_lines(stresses.group[0].in(block)),
                            stresses.group[1].in(block), slow);
  // 6. Settlement per load.
  read_time_settlement(m, block, slow, r);
  // 7.-8. Time-dependent data and its time blocks.
  read_time_dependent(m, block, slow, r);
  // 9. The numbers of steps 2 to 4.
  r.depths = numbers(block, depths, slow, "Depths");
  r.leakages = numbers(block, leakages, slow, "Leakages");
  r.drained_layers = numbers(block, drained, slow, "Drained Layers");
  return r;
}

ResidualTable read_residuals(Matcher& m, std::string_view results) {
  ResidualTable table;
  Match found;
  if (!m.search(Pattern::ResidualSettlements, results, 0, found)) return table;
  const std::vector<Line> headers = split_lines(found.group[0].in(results));
  for (std::size_t i = 1; i < headers.size(); ++i) table.names.push_back(headers[i].text);
  const std::size_t width = table.names.size() + 1;
  for (const Line& line : split_lines(found.group[1].in(results))) {
    ResidualRow row;
    row.offset = offset_in(results, line.text);
    split_fields(line.text, row.fields);
    row.count = row.fields.size();
    // Fields beyond the column names belong to no column.
    if (row.fields.size() > width) row.fields.resize(width);
    table.rows.push_back(std::move(row));
  }
  return table;
}

FormatError short_residual_row(const ResidualRow& row, std::size_t width) {
  return FormatError(
      row.offset,
      fields_problem(row.count, width, "the vertical number and the column indication make"), true);
}

}  // namespace lumora::kestrum::sld
