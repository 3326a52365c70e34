// Reader of the Kestrum result file (.sld): the Results block, its vertical blocks with their
// sub-blocks, and the residual settlements table.
//
// Texts are UTF-8; offsets are byte offsets. Matching goes through a `Matcher`, which either
// runs the reader's own patterns (`OwnMatcher`, with the matching rules of Python's `re` for
// these patterns: leftmost match, lazy repetition as short as possible, line-end alternatives
// tried as CR LF, LF, CR) or delegates to other pattern objects. Lines and fields follow
// Python's `str.splitlines()` and `str.split()`; numbers the grammar of Python's `float()`,
// whose unusual forms go to a fallback conversion.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::kestrum::sld {

constexpr std::size_t kNone = std::string_view::npos;

struct Span {
  std::size_t begin = kNone;
  std::size_t end = kNone;
  bool matched() const { return begin != kNone; }
  std::string_view in(std::string_view text) const {
    return matched() ? text.substr(begin, end - begin) : text.substr(0, 0);
  }
};

enum class Pattern : int {
  Results,                // group 0: results
  Vertical,               // group 0: results
  Coordinate,             // groups: coordinate, axes
  TimeSettlementPerLoad,  // groups: time_step_count, load_step_count, data
  Depths,                 // group 0: data
  Leakages,               // group 0: data
  DrainedLayers,          // group 0: data
  Stresses,               // groups: headers, data
  TimeDependentData,      // groups: headers, data
  VerticalDataAtTime,     // groups: time, data
  ResidualSettlements,    // groups: headers, data
  Count
};

struct Match {
  Span whole;
  std::array<Span, 3> group;
};

// Whether a code point is a decimal digit (`\d`); ASCII digits are known without asking.
using IsDecimal = std::function<bool(char32_t)>;

class Matcher {
 public:
  explicit Matcher(IsDecimal is_decimal) : is_decimal_(std::move(is_decimal)) {}
  virtual ~Matcher() = default;
  const IsDecimal& is_decimal() const { return is_decimal_; }
  // The leftmost match of `pattern` in `text` that starts at or after `pos`.
  virtual bool search(Pattern pattern, std::string_view text, std::size_t pos, Match& out) = 0;

 private:
  IsDecimal is_decimal_;
};

// The closing marker that a search of a one-body section found for the body starting at `body`
// of a text (kNone: there is none), with the end of that match.
struct BodyClose {
  const char* text = nullptr;
  std::size_t size = 0, body = 0, close = 0, end = 0;
};

// The reader's own patterns.
class OwnMatcher final : public Matcher {
 public:
  using Matcher::Matcher;
  bool search(Pattern pattern, std::string_view text, std::size_t pos, Match& out) override;

 private:
  // Per pattern, the last closing marker of the text searched last: searches that start behind
  // it fail at once (no search scans the rest of a text again for a marker that is not there).
  struct LastClose {
    const char* text = nullptr;
    std::size_t size = 0, at = 0;
  };
  std::array<LastClose, static_cast<std::size_t>(Pattern::Count)> last_close_{};
  std::array<BodyClose, static_cast<std::size_t>(Pattern::Count)> last_body_{};
};

// A refusal of a block that does not read as its grammar says. `offset` is the byte offset,
// in the text handed to the call, of the start of the line concerned.
struct FormatError : std::invalid_argument {
  // `short_row`: a row that lacks a field it needs, an index error.
  FormatError(std::size_t offset, const std::string& problem, bool short_row = false)
      : std::invalid_argument(problem), offset(offset), problem(problem), short_row(short_row) {}
  std::size_t offset;
  std::string problem;
  bool short_row;
};

// Converts a number that the fast grammar does not cover; nullopt when it is no number.
using SlowNumber = std::function<std::optional<double>(std::string_view)>;

// ---------------------------------------------------------------------------------
// Text helpers

bool is_space(char32_t c);
// Lines as `str.splitlines()` gives them (offsets kept so errors can name the line).
struct Line {
  std::string_view text;
  std::size_t offset;  // in the text split
};
std::vector<Line> split_lines(std::string_view text);
// Fields as `str.split()` gives them, appended to `out`.
void split_fields(std::string_view line, std::vector<std::string_view>& out);
// `float(text)`: the common decimal forms here, everything else through `slow`; nullopt when
// the text is no number.
std::optional<double> parse_number(std::string_view text, const SlowNumber& slow);
// The offset of the start of the line holding `offset`, and that line (up to its line end).
std::size_t line_start(std::string_view text, std::size_t offset);
std::string_view line_at(std::string_view text, std::size_t offset);
// The number, from 1, of the line holding `offset` (line ends: CR LF, LF, CR).
std::size_t line_number(std::string_view text, std::size_t offset);

// ---------------------------------------------------------------------------------
// Results block and vertical blocks

// The Results block: the whole first match of the Results pattern.
bool find_results(Matcher& m, std::string_view text, Span& out);

// Every vertical block of a Results block, in order, numbered from 1: the matches of the vertical
// pattern, and a "[Vertical]" line directly followed by "[End of Vertical]" as a block of its
// own. A "[Vertical]" that no line end directly follows is no marker. A marker that opens no
// block and holds no co-ordinate line is no vertical; one that opens no block but holds a
// co-ordinate line, or whose block runs into the next marker while holding data (its "[End of
// Vertical]" missing), is a FormatError.
void for_each_vertical(Matcher& m, std::string_view results,
                       const std::function<void(std::size_t number, Span block)>& visit);

struct Column {
  std::string_view name;  // as the column indication gives it
  std::vector<double> values;
};

struct TimeBlock {
  double time;  // in days
  std::vector<Column> columns;
};

struct VerticalResult {
  std::vector<std::pair<std::string_view, double>> coordinates;  // axis letter as written
  std::vector<double> depths, leakages, drained_layers;
  std::vector<Column> stresses;
  bool has_time_settlement = false;
  std::string_view time_step_count, load_step_count;  // digits
  std::vector<std::vector<double>> time_settlement;   // columns: time, load 1, load 2, ...
  std::vector<TimeBlock> vertical_data;
};

// One vertical block, "[Vertical]" through "[End of Vertical]". A text that is no number where
// a number stands is a FormatError naming its line.
VerticalResult parse_vertical(Matcher& m, std::string_view block, const SlowNumber& slow);

// ---------------------------------------------------------------------------------
// Residual settlements

struct ResidualRow {
  std::vector<std::string_view> fields;  // the vertical number, then one per column name (fewer
                                         // in a short row)
  std::size_t count = 0;                 // the fields of the row, those beyond the names included
  std::size_t offset;                    // of the row in the Results block
};

struct ResidualTable {
  std::vector<std::string_view> names;
  std::vector<ResidualRow> rows;
};

// The residual settlements table (empty without one); a row's fields beyond the column names
// are left out, a short row is kept as it is.
ResidualTable read_residuals(Matcher& m, std::string_view results);

// The index error of a row that lacks a field that the vertical number and the `width` - 1
// column names need.
FormatError short_residual_row(const ResidualRow& row, std::size_t width);

}  // namespace lumora::kestrum::sld
