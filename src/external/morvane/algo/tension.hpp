// The result sections of a version-17 tension-pile dump, found exactly where the module's
// section pattern and its block pattern find them (multi-line patterns; `.` any character but
// LF, `\s` white space, `\d` a decimal digit), on a text whose line ends are all LF, in time that
// grows linearly with the text. The text is UTF-8; every literal of the patterns is ASCII.
#pragma once

#include "external/morvane/algo/sections.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace lumora::morvane {

// The Unicode classes of `\s` and `\d` (ASCII is known without asking).
struct CharClasses {
  bool (*is_space)(char32_t);
  bool (*is_decimal)(char32_t);
};

// One block: the table of one pile group for one pile type (and maybe one CPT).
struct TensionBlock {
  bool has_cpt = false;
  Span cpt, pile_type, pile_group, piles, columns, frame;
};

struct TensionSection {
  Span name;
  std::vector<TensionBlock> blocks;  // as the block pattern finds them in the section's data
};

// Every result section, left to right without overlap, as `section_pattern.match` at each line
// start (going on behind each match) and then `block_pattern.finditer` over its data group find
// them. Throws TooComplex when the sections are so entangled that reading them exactly would
// take more than linear time.
std::vector<TensionSection> find_tension_sections(std::string_view text,
                                                  const CharClasses& classes);

}  // namespace lumora::morvane
