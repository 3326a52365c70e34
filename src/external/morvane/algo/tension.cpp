// The version-17 tension result sections; see tension.hpp.
//
// With LF line ends every part of a block is decided line by line: a run of white space is
// always taken whole (what follows it is no white space), the pile lines end where the row-count
// line begins (a line cannot be both), and a table ends at its first empty line. A block's core
// (its pile-group line through the empty line after its table) therefore depends only on the
// line it starts at and is read once. The choices left are those of the two optional parts (a CPT
// line in front, an extra line behind) and the number of blocks of a section; they are tried in
// the order of the pattern, with positions that failed once remembered, so that each line is
// reached a bounded number of times.
#include "external/morvane/algo/tension.hpp"
#include "runtime/utf8.hpp"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace lumora::morvane {
namespace {

constexpr std::size_t kNo = static_cast<std::size_t>(-1);
constexpr std::string_view kPileGroup = "PILE GROUP ";
constexpr std::string_view kPiles = " : Number of piles in group";
constexpr std::string_view kRows = " : Number of data rows";
constexpr std::string_view kEndOf = "[END OF ";

using utf8::decode;

// What a block's core reads, by line index; `end` is the line after its empty line.
struct Core {
  std::size_t group_line = kNo, piles_begin = 0, piles_end = 0, columns = 0, end = 0;
  Span pile_group;
};

class Scanner {
 public:
  Scanner(std::string_view text, const CharClasses& classes) : t_(text), classes_(classes) {
    index_lines();
    index_runs();
  }

  std::vector<TensionSection> sections() {
    std::vector<TensionSection> out;
    index_end_lines();
    for (std::size_t s = 0; s < lines(); ++s) {
      Span name;
      if (!name_line(s, name) || !end_line_follows(s, name)) continue;
      const std::size_t q = match_section(s, name);
      if (q == kNo) continue;
      TensionSection section{name, blocks(s + 1, q)};
      out.push_back(std::move(section));
      s = q;  // the match ends within line q; the next one starts on a later line
    }
    return out;
  }

 private:
  std::size_t lines() const { return start_.size(); }
  bool terminated(std::size_t i) const { return end_[i] < t_.size(); }
  // A line of at least one character, ended by LF (what `^(.+)\n` takes).
  bool text_line(std::size_t i) const {
    return i < lines() && end_[i] > start_[i] && terminated(i);
  }
  bool empty_line(std::size_t i) const {
    return i < lines() && end_[i] == start_[i] && terminated(i);
  }

  bool space_at(std::size_t pos, std::size_t& len) const {
    const char32_t c = decode(t_, pos, len);
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return classes_.is_space(c);
  }
  // The end of the run of decimal digits at `pos`.
  std::size_t digits_end(std::size_t pos) const {
    std::size_t len = 1;
    while (pos < t_.size()) {
      const char32_t c = decode(t_, pos, len);
      if (c < 0x80 ? !(c >= '0' && c <= '9') : !classes_.is_decimal(c)) break;
      pos += len;
    }
    return pos;
  }

  void index_lines() {
    for (std::size_t pos = 0;;) {
      start_.push_back(pos);
      const std::size_t lf = t_.find('\n', pos);
      end_.push_back(lf == std::string_view::npos ? t_.size() : lf);
      if (lf == std::string_view::npos || lf + 1 == t_.size()) break;
      pos = lf + 1;
    }
  }

  // Per line: where the run of white space that starts at the line ends (its line and offset),
  // the line after its pile line (if it is one), where its pile lines end, and where its run of
  // text lines ends.
  void index_runs() {
    const std::size_t n = lines();
    ws_line_.assign(n + 1, n);
    ws_pos_.assign(n + 1, t_.size());
    chain_.assign(n + 1, n);
    text_run_.assign(n + 1, n);
    for (std::size_t i = n; i-- > 0;) {
      std::size_t pos = start_[i], len = 1;
      while (pos < end_[i] && space_at(pos, len)) pos += len;
      if (pos < end_[i] || !terminated(i)) {
        ws_line_[i] = i;
        ws_pos_[i] = pos;
      } else {
        ws_line_[i] = ws_line_[i + 1];
        ws_pos_[i] = ws_pos_[i + 1];
      }
      const std::size_t next = number_line(i, {});
      chain_[i] = next == kNo ? i : chain_[next];
      text_run_[i] = text_line(i) ? text_run_[i + 1] : i;
    }
  }

  // `^\s+\d+` + suffix + LF from line i: the line after it, or kNo. Line i may be the one
  // after the last, where nothing matches.
  std::size_t number_line(std::size_t i, std::string_view suffix, Span* digits = nullptr) const {
    if (i >= lines()) return kNo;
    const std::size_t a = ws_pos_[i], line = ws_line_[i];
    if (a == start_[i] || line >= lines()) return kNo;
    const std::size_t e = digits_end(a);
    if (e == a || t_.substr(e, suffix.size()) != suffix || e + suffix.size() != end_[line] ||
        !terminated(line))
      return kNo;
    if (digits) *digits = Span{a, e};
    return line + 1;
  }

  // `^\s+PILE GROUP (?P<pile_group>\d+)\n` from line i (as number_line).
  std::size_t pile_group_line(std::size_t i, Span& group) const {
    if (i >= lines()) return kNo;
    const std::size_t a = ws_pos_[i], line = ws_line_[i];
    if (a == start_[i] || line >= lines() || t_.substr(a, kPileGroup.size()) != kPileGroup)
      return kNo;
    const std::size_t d = a + kPileGroup.size(), e = digits_end(d);
    if (e == d || e != end_[line] || !terminated(line)) return kNo;
    group = Span{d, e};
    return line + 1;
  }

  // The core of a block whose pile-group line is looked for from line i (memoised).
  const Core& core(std::size_t i) {
    auto [it, fresh] = cores_.try_emplace(i);
    Core& c = it->second;
    if (!fresh) return c;
    ++work_;
    const std::size_t piles = pile_group_line(i, c.pile_group);
    const std::size_t after_count = piles == kNo ? kNo : number_line(piles, kPiles);
    if (after_count == kNo) return c;
    const std::size_t rows = chain_[after_count];
    const std::size_t columns = number_line(rows, kRows);
    if (columns == kNo || !text_line(columns)) return c;
    const std::size_t blank = text_run_[columns + 1];
    if (blank == columns + 1 || !empty_line(blank)) return c;
    c = Core{i, after_count, rows, columns, blank + 1, c.pile_group};
    return c;
  }

  // The ends (line indexes, below `bound`) of the block pattern matched at line i, in the order
  // the pattern tries them: with a CPT line, then without; each with the extra line, then
  // without. Fills `first` with the groups of the first one.
  std::size_t block_ends(std::size_t i, std::size_t bound, std::size_t (&ends)[4],
                         TensionBlock* first) {
    std::size_t count = 0;
    if (i >= bound || !text_line(i)) return 0;
    for (const bool cpt : {true, false}) {
      const std::size_t type_line = cpt ? i + 1 : i;
      if (cpt && (type_line >= bound || !text_line(type_line))) continue;
      // The pile-group line and the lines after it lie below the bound too.
      if (type_line + 1 >= bound) continue;
      const Core& c = core(type_line + 1);
      if (c.group_line == kNo || c.end > bound) continue;
      const bool extra = c.end + 1 < bound && text_line(c.end) && empty_line(c.end + 1);
      if (first && count == 0) *first = block(i, cpt, c);
      if (extra) ends[count++] = c.end + 2;
      ends[count++] = c.end;
    }
    return count;
  }

  Span line_span(std::size_t i) const { return Span{start_[i], end_[i]}; }

  TensionBlock block(std::size_t i, bool cpt, const Core& c) const {
    TensionBlock b;
    b.has_cpt = cpt;
    if (cpt) b.cpt = line_span(i);
    b.pile_type = line_span(cpt ? i + 1 : i);
    b.pile_group = c.pile_group;
    b.piles = Span{start_[c.piles_begin], start_[c.piles_end]};
    b.columns = line_span(c.columns);
    b.frame = Span{start_[c.columns + 1], start_[c.end - 1]};
    return b;
  }

  // `^\[(?P<name>.+)\]\n` at line s.
  bool name_line(std::size_t s, Span& name) const {
    const std::size_t b = start_[s], e = end_[s];
    if (e - b < 3 || t_[b] != '[' || t_[e - 1] != ']' || !terminated(s)) return false;
    name = Span{b + 1, e - 1};
    return true;
  }

  std::string_view text(Span s) const { return t_.substr(s.begin, s.end - s.begin); }

  // `^\[END OF (?P=name)\]` at line j.
  bool end_line(std::size_t j, Span name) const {
    const std::string_view n = text(name);
    const std::size_t b = start_[j];
    return t_.substr(b, kEndOf.size()) == kEndOf && t_.substr(b + kEndOf.size(), n.size()) == n &&
           b + kEndOf.size() + n.size() < t_.size() && t_[b + kEndOf.size() + n.size()] == ']';
  }

  // The lines "[END OF ..." by their name up to its first "]", to skip names that no end line
  // closes.
  void index_end_lines() {
    for (std::size_t j = 0; j < lines(); ++j) {
      const std::string_view line = text(line_span(j));
      if (line.substr(0, kEndOf.size()) != kEndOf) continue;
      const std::size_t close = line.find(']', kEndOf.size());
      if (close != std::string_view::npos)
        ends_[line.substr(kEndOf.size(), close - kEndOf.size())].push_back(j);
    }
  }

  bool end_line_follows(std::size_t s, Span name) const {
    const std::string_view n = text(name);
    const auto it = ends_.find(n.substr(0, n.find(']')));
    if (it == ends_.end()) return false;
    for (std::size_t j : it->second)
      if (j > s && end_line(j, name)) return true;
    return false;
  }

  // The line of "[END OF name]" that ends the section opened at line s, or kNo: blocks are
  // tried greedily (one more block before the end line), depth first, with the lines from which
  // the end was not reached remembered.
  std::size_t match_section(std::size_t s, Span name) {
    // Lines from which the end line of a name was not reached fail again for that name; lines
    // of a search that succeeded lie before its end line, where no later search goes.
    const std::uint64_t id = name_ids_.try_emplace(text(name), name_ids_.size()).first->second;
    const auto key = [&](std::size_t line) { return (id << 32) ^ line; };
    struct Frame {
      std::size_t line;
      std::size_t ends[4];
      std::size_t count, next;
    };
    std::vector<Frame> stack;
    auto push = [&](std::size_t line) {
      Frame f{line, {}, 0, 0};
      f.count = block_ends(line, lines(), f.ends, nullptr);
      failed_.insert(key(line));
      stack.push_back(f);
    };
    push(s + 1);
    while (!stack.empty()) {
      if (++work_ > 64 * lines() + 4096) throw TooComplex();
      Frame& f = stack.back();
      if (f.next < f.count) {
        const std::size_t e = f.ends[f.next++];
        if (!failed_.count(key(e))) push(e);
        continue;
      }
      // No further block leads to the end line: the section may end here, after a block.
      const std::size_t line = f.line;
      stack.pop_back();
      if (!stack.empty() && line < lines() && end_line(line, name)) return line;
    }
    return kNo;
  }

  // The blocks of the data lines [first, bound), as the block pattern finds them one after
  // another in the data text alone.
  std::vector<TensionBlock> blocks(std::size_t first, std::size_t bound) {
    std::vector<TensionBlock> out;
    for (std::size_t i = first; i < bound;) {
      std::size_t ends[4];
      TensionBlock b;
      if (block_ends(i, bound, ends, &b) == 0) {
        ++i;
        continue;
      }
      out.push_back(b);
      i = ends[0];
    }
    return out;
  }

  std::string_view t_;
  CharClasses classes_;
  std::vector<std::size_t> start_, end_;
  std::vector<std::size_t> ws_line_, ws_pos_, chain_, text_run_;
  std::unordered_map<std::size_t, Core> cores_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> ends_;
  std::unordered_map<std::string_view, std::uint64_t> name_ids_;
  std::unordered_set<std::uint64_t> failed_;
  std::size_t work_ = 0;
};

}  // namespace

std::vector<TensionSection> find_tension_sections(std::string_view text,
                                                  const CharClasses& classes) {
  if (text.empty()) return {};
  return Scanner(text, classes).sections();
}

}  // namespace lumora::morvane
