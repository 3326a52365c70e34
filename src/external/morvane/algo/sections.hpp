// Scanners that find the sections of a Morvane output file exactly where the module's regular
// expressions find them (leftmost match, lazy groups, line breaks CR LF, LF or CR tried in that
// order), in time that grows linearly with the text. They work on the UTF-8 bytes of the text;
// every marker is ASCII.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace lumora::morvane {

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The body of the first section that opens with one of `openers` (each directly followed by a
// line break) and closes at the first following line break that is directly followed by one of
// `closers`, as the pattern "OPEN(?:\r\n|\n|\r)(?P<data>.*?)(?:\r\n|\n|\r)CLOSE" (dot matching
// line breaks) finds it. Openers and closers are literal alternatives, tried in order.
struct Section {
  Span data;
  std::size_t begin = 0, end = 0;  // the whole match
};
std::optional<Section> find_section(std::string_view text,
                                    const std::vector<std::string_view>& openers,
                                    const std::vector<std::string_view>& closers,
                                    std::size_t from = 0);

// One version-19 table block: its name, column lines and data lines.
struct TableBlock {
  Span name, columns, data;
};

// Raised when the table markers are so entangled that reading them exactly would take more than
// linear time.
struct TooComplex : std::runtime_error {
  TooComplex() : std::runtime_error("table markers too entangled") {}
};

// Every table block of `text`, left to right without overlap, as the module's table pattern
// finds them.
std::vector<TableBlock> find_tables(std::string_view text);

// The lines of `text` by Python's str.splitlines() rule (CR LF, LF, CR, VT, FF, FS, GS, RS,
// NEL, LS, PS), without their breaks; no empty last line after a final break.
std::vector<Span> split_lines(std::string_view text, Span range);

// The values of one table row by the shell-style rule (non-POSIX, no comments): runs separated
// by spaces and tabs; a value opening with a quote runs to the same quote, quotes included.
// Returns false when a quote is not closed.
bool split_words(std::string_view line, std::vector<std::string_view>& out);

}  // namespace lumora::morvane
