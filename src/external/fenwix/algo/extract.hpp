// One value of a streamed result written out block by block: base64-decoded and
// gzip-decompressed on request, with a bound on what is written.
#pragma once

#include "external/fenwix/algo/json_scan.hpp"
#include "external/fenwix/algo/stream.hpp"

#include <cstdint>
#include <limits>
#include <string_view>

namespace lumora::fenwix {

struct ExtractOptions {
  bool base64_decode = true;
  bool decompress = false;  // implies base64_decode
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  std::size_t piece = kDefaultBuffer;
};

enum class Extracted { Written, Null };

// Writes the value of `value` (opened here unless it is already) to `out`. A JSON null
// writes nothing and gives Null; a missing key throws NotFound; a value that does not
// decode throws Base64, Gzip or Text; output beyond `limit` throws TooLarge. Gzip data that
// another inflate than zlib's refuses or finds cut short is decompressed again with zlib's
// from the value's first byte, into `out` rewound, and zlib's outcome counts.
Extracted extract_value(ValueStream& value, const ExtractOptions& options, ByteWriter& out);

// The same for the top-level key `key` of the JSON document.
Extracted extract_value(ByteReader& document, std::string_view key, const ExtractOptions& options,
                        ByteWriter& out);

}  // namespace lumora::fenwix
