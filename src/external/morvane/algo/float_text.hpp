// Text of a double exactly as Python's repr() writes it: the shortest digits that read back
// as the same double, fixed notation for decimal exponents from -4 to 15 (with ".0" for whole
// numbers), otherwise "d.ddde+XX".
#pragma once

#include <cstddef>

namespace lumora::morvane {

// Writes the text of a finite `value` to `out` (at least 32 bytes) and returns its length.
std::size_t float_repr(double value, char* out);

}  // namespace lumora::morvane
