#include "external/morvane/algo/sections.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace lumora::morvane {
namespace {

bool is_break(char c) {
  return c == '\r' || c == '\n';
}

bool at(std::string_view text, std::size_t pos, std::string_view word) {
  return pos <= text.size() && text.size() - pos >= word.size() &&
         text.compare(pos, word.size(), word) == 0;
}

// A line break directly followed by `word` at pos: the position after `word`, or npos. The
// break is CR LF when that matches, else one CR or LF.
std::size_t break_then(std::string_view text, std::size_t pos, std::string_view word) {
  if (pos >= text.size() || !is_break(text[pos])) return std::string_view::npos;
  if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' &&
      at(text, pos + 2, word))
    return pos + 2 + word.size();
  if (at(text, pos + 1, word)) return pos + 1 + word.size();
  return std::string_view::npos;
}

}  // namespace

std::optional<Section> find_section(std::string_view text,
                                    const std::vector<std::string_view>& openers,
                                    const std::vector<std::string_view>& closers,
                                    std::size_t from_pos) {
  // The first opener followed by a line break decides: a later one has no closer that the
  // first one lacks.
  std::size_t search = from_pos;
  auto closer_end = [&](std::size_t c) {
    for (std::string_view cl : closers)
      if (at(text, c, cl)) return c + cl.size();
    return c;
  };
  // Next occurrence of each literal at or after a position, kept so that no text is scanned twice.
  auto next_of = [&](const std::vector<std::string_view>& words, std::vector<std::size_t>& cache,
                     std::size_t from) {
    std::size_t best = std::string_view::npos;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (cache[i] < from) cache[i] = text.find(words[i], from);
      best = std::min(best, cache[i]);
    }
    return best;
  };
  std::vector<std::size_t> open_cache(openers.size(), 0), close_cache(closers.size(), 0);
  for (std::size_t i = 0; i < openers.size(); ++i) open_cache[i] = text.find(openers[i], search);
  for (;;) {
    const std::size_t best = next_of(openers, open_cache, search);
    if (best == std::string_view::npos) return std::nullopt;
    // Openers that share a start (e.g. "[DUMPFILE]" / "[DUMPFILE OUTPUT]") are tried in order.
    std::size_t after = std::string_view::npos;
    for (std::string_view o : openers)
      if (at(text, best, o) && best + o.size() < text.size() && is_break(text[best + o.size()])) {
        after = best + o.size();
        break;
      }
    if (after != std::string_view::npos) {
      const bool crlf = text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n';
      const std::size_t body = after + (crlf ? 2 : 1);
      // The first closer directly after a line break at or behind the body start.
      for (std::size_t i = 0; i < closers.size(); ++i) close_cache[i] = text.find(closers[i], body);
      std::size_t from = body;
      for (;;) {
        const std::size_t c = next_of(closers, close_cache, from);
        if (c == std::string_view::npos) break;
        if (c >= body + 1 && is_break(text[c - 1])) {
          const std::size_t end =
              (c >= body + 2 && text[c - 2] == '\r' && text[c - 1] == '\n') ? c - 2 : c - 1;
          return Section{Span{body, end}, best, closer_end(c)};
        }
        from = c + 1;
      }
      // With CR LF after the opener, CR alone may end the opener and LF the empty body.
      if (crlf)
        for (std::string_view cl : closers)
          if (at(text, after + 2, cl))
            return Section{Span{after + 1, after + 1}, best, closer_end(after + 2)};
      return std::nullopt;
    }
    search = best + 1;
  }
}

namespace {

constexpr std::string_view kTable = "[TABLE]";
constexpr std::string_view kColumns = "[COLUMN INDICATION]";
constexpr std::string_view kColumnsEnd = "[END OF COLUMN INDICATION]";
constexpr std::string_view kData = "[DATA]";
constexpr std::string_view kDataEnd = "[END OF DATA]";
constexpr std::string_view kTableEnd = "[END OF TABLE]";
constexpr std::string_view kEndOf = "[END OF ";

struct Marker {
  std::size_t pos;   // where the group before it ends (its line break)
  std::size_t next;  // where the group after it starts (CR LF taken whole)
  bool crlf_next;    // the line break before that group was CR LF (it may also be CR alone)
};

// The line break that ends a marker line and starts a group: the start of the group, or npos.
bool group_start(std::string_view text, std::size_t pos, std::size_t& start, bool& crlf) {
  if (pos >= text.size() || !is_break(text[pos])) return false;
  crlf = text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n';
  start = pos + (crlf ? 2 : 1);
  return true;
}

class TableScanner {
 public:
  explicit TableScanner(std::string_view text) : t_(text) { index(); }

  std::vector<TableBlock> run() {
    std::vector<TableBlock> out;
    std::size_t pos = 0;
    while ((pos = t_.find('[', pos)) != std::string_view::npos) {
      TableBlock block;
      std::size_t end = 0;
      if (match_at(pos, block, end)) {
        out.push_back(block);
        pos = end;
      } else {
        ++pos;
      }
    }
    return out;
  }

 private:
  std::string_view t_;
  std::vector<std::size_t> breaks_;  // positions of CR and LF
  std::vector<std::size_t>
      headers_;  // ']' positions followed by NL [TABLE] NL [COLUMN INDICATION] NL
  std::vector<Marker> ends_of_columns_;  // NL [END OF COLUMN INDICATION] NL [DATA] NL
  std::vector<Marker>
      ends_of_data_;  // NL [END OF DATA] NL [END OF TABLE] NL [END OF  (next: name start)
  std::unordered_map<std::string_view, std::vector<std::size_t>>
      by_first_line_;  // into ends_of_data_
  std::size_t budget_;

  std::size_t line_break_after(std::size_t pos) const {
    auto it = std::lower_bound(breaks_.begin(), breaks_.end(), pos);
    return it == breaks_.end() ? t_.size() : *it;
  }

  void index() {
    budget_ = 64 * t_.size() + (1u << 20);
    for (std::size_t i = 0; i < t_.size(); ++i)
      if (is_break(t_[i])) breaks_.push_back(i);
    for (std::size_t p : breaks_) {
      std::size_t q = break_then(t_, p, kColumnsEnd);
      if (q != std::string_view::npos && (q = break_then(t_, q, kData)) != std::string_view::npos) {
        Marker m{p, 0, false};
        if (group_start(t_, q, m.next, m.crlf_next)) ends_of_columns_.push_back(m);
      }
      q = break_then(t_, p, kDataEnd);
      if (q != std::string_view::npos &&
          (q = break_then(t_, q, kTableEnd)) != std::string_view::npos &&
          (q = break_then(t_, q, kEndOf)) != std::string_view::npos) {
        ends_of_data_.push_back(Marker{p, q, false});
        const std::size_t lb = line_break_after(q);
        by_first_line_[t_.substr(q, lb - q)].push_back(ends_of_data_.size() - 1);
      }
      if (p > 0 && t_[p - 1] == ']') {
        std::size_t s = 0;
        bool crlf = false;
        q = break_then(t_, p, kTable);
        if (q != std::string_view::npos &&
            (q = break_then(t_, q, kColumns)) != std::string_view::npos &&
            group_start(t_, q, s, crlf) && (headers_.empty() || headers_.back() != p - 1))
          headers_.push_back(p - 1);
      }
    }
  }

  void spend(std::size_t n) {
    if (n > budget_) throw TooComplex();
    budget_ -= n;
  }

  // The closing line "[END OF <name>]" + line break at the name start `t`: its end, or npos.
  std::size_t closing(std::size_t t, std::size_t name_begin, std::size_t name_len) const {
    if (t + name_len + 1 >= t_.size()) return std::string_view::npos;
    if (t_.compare(t, name_len, t_.substr(name_begin, name_len)) != 0)
      return std::string_view::npos;
    if (t_[t + name_len] != ']' || !is_break(t_[t + name_len + 1])) return std::string_view::npos;
    const std::size_t b = t + name_len + 1;
    return b + ((t_[b] == '\r' && b + 1 < t_.size() && t_[b + 1] == '\n') ? 2 : 1);
  }

  // The first end of data at or after `from` whose closing line repeats the name.
  bool data_end(const std::vector<std::size_t>& candidates, std::size_t from,
                std::size_t name_begin, std::size_t name_len, std::size_t& f, std::size_t& end) {
    auto it =
        std::lower_bound(candidates.begin(), candidates.end(), from,
                         [&](std::size_t i, std::size_t v) { return ends_of_data_[i].pos < v; });
    for (; it != candidates.end(); ++it) {
      const Marker& m = ends_of_data_[*it];
      spend(name_len + 8);
      const std::size_t e = closing(m.next, name_begin, name_len);
      if (e != std::string_view::npos) {
        f = m.pos;
        end = e;
        return true;
      }
    }
    return false;
  }

  // The rest of a block after the header's columns start `cs`.
  bool rest(const std::vector<std::size_t>& candidates, std::size_t cs, std::size_t name_begin,
            std::size_t name_len, TableBlock& block, std::size_t& end) {
    auto it = std::lower_bound(ends_of_columns_.begin(), ends_of_columns_.end(), cs,
                               [](const Marker& m, std::size_t v) { return m.pos < v; });
    if (it == ends_of_columns_.end()) return false;
    const Marker& e = *it;
    std::size_t f = 0;
    if (data_end(candidates, e.next, name_begin, name_len, f, end)) {
      block.columns = {cs, e.pos};
      block.data = {e.next, f};
      return true;
    }
    // CR LF before the data: CR alone may end "[DATA]" and LF an empty data part.
    if (e.crlf_next && data_end(candidates, e.next - 1, name_begin, name_len, f, end) &&
        f == e.next - 1) {
      block.columns = {cs, e.pos};
      block.data = {e.next - 1, f};
      return true;
    }
    return false;
  }

  bool attempt(const std::vector<std::size_t>& candidates, std::size_t s, std::size_t r,
               TableBlock& block, std::size_t& end) {
    std::size_t q = break_then(t_, r + 1, kTable);
    q = break_then(t_, q, kColumns);
    std::size_t cs = 0;
    bool crlf = false;
    group_start(t_, q, cs, crlf);
    const std::size_t name_len = r - s - 1;
    block.name = {s + 1, r};
    if (rest(candidates, cs, s + 1, name_len, block, end)) return true;
    // CR LF after "[COLUMN INDICATION]": CR alone may end it and LF an empty column part.
    if (crlf) {
      auto it = std::lower_bound(ends_of_columns_.begin(), ends_of_columns_.end(), cs - 1,
                                 [](const Marker& m, std::size_t v) { return m.pos < v; });
      if (it != ends_of_columns_.end() && it->pos == cs - 1 &&
          rest(candidates, cs - 1, s + 1, name_len, block, end))
        return true;
    }
    return false;
  }

  bool match_at(std::size_t s, TableBlock& block, std::size_t& end) {
    // Every closing line that could repeat a name beginning at s+1 shares its first line.
    const std::size_t b = line_break_after(s + 1);
    spend(b - s);
    auto found = by_first_line_.find(t_.substr(s + 1, b - s - 1));
    if (found == by_first_line_.end()) return false;
    const std::vector<std::size_t>& candidates = found->second;
    // Names in increasing length: each header ']' after s is a candidate end of the name.
    auto it = std::lower_bound(headers_.begin(), headers_.end(), s + 1);
    std::size_t longest = std::string_view::npos;  // longest common start with a closing line
    for (; it != headers_.end(); ++it) {
      const std::size_t r = *it;
      if (r > b && longest == std::string_view::npos) {
        // A name spanning lines must be repeated by a closing line that starts the same way.
        longest = 0;
        for (std::size_t i : candidates) {
          const std::size_t tpos = ends_of_data_[i].next;
          if (tpos <= s) continue;
          std::size_t n = 0;
          while (tpos + n < t_.size() && t_[tpos + n] == t_[s + 1 + n]) ++n;
          spend(n + 1);
          longest = std::max(longest, n);
        }
      }
      if (r > b && r - s > longest) return false;  // name and ']' repeated by no closing line
      spend(1);
      if (attempt(candidates, s, r, block, end)) return true;
    }
    return false;
  }
};

}  // namespace

std::vector<TableBlock> find_tables(std::string_view text) {
  return TableScanner(text).run();
}

std::vector<Span> split_lines(std::string_view text, Span range) {
  std::vector<Span> lines;
  std::size_t start = range.begin, i = range.begin;
  const std::size_t end = range.end;
  while (i < end) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t width = 0;
    if (c == '\n' || c == '\v' || c == '\f' || c == 0x1c || c == 0x1d || c == 0x1e) {
      width = 1;
    } else if (c == '\r') {
      width = (i + 1 < end && text[i + 1] == '\n') ? 2 : 1;
    } else if (c == 0xC2 && i + 1 < end && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      width = 2;
    } else if (c == 0xE2 && i + 2 < end && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      width = 3;
    }
    if (width) {
      lines.push_back({start, i});
      i += width;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < end) lines.push_back({start, end});
  return lines;
}

bool split_words(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    const std::size_t start = i;
    const char c = line[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = line.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
    } else {
      while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
    }
    out.push_back(line.substr(start, i - start));
  }
  return true;
}

}  // namespace lumora::morvane
