/*
 * Writes one JSON value to a ByteWriter, running its pieces through base64 decoding and gzip
 * inflation where the options ask for them. The overload taking a key builds a ValueStream and
 * passes it to the other, which settles null and non-string values before any output and then runs
 * the piece loop. Gzip data that a faster engine fails on goes through the loop a second time with
 * zlib.
 */
#include "external/fenwix/algo/extract.hpp"

#include "external/fenwix/algo/codec.hpp"

#include <memory>
#include <string>

namespace lumora::fenwix {

namespace {

void write_value(ValueStream& value, const ExtractOptions& options, Inflate engine,
                 ByteWriter& out) {
  const bool base64 = options.base64_decode || options.decompress;
  // The bound sits at the last stage, so with gzip it counts inflated bytes.
  LimitedWriter limited(out, options.limit);
  std::unique_ptr<GzipInflater> gzip;
  if (options.decompress) gzip = std::make_unique<GzipInflater>(limited, engine);
  Base64Decoder decoder;
  std::string piece;
  std::string bytes;
  while (value.next(piece, options.piece)) {
    if (!base64) {
      limited.write(piece.data(), piece.size());
      continue;
    }
    bytes.clear();
    decoder.feed(piece.data(), piece.size(), bytes);
    if (gzip) {
      gzip->feed(bytes.data(), bytes.size());
    } else {
      limited.write(bytes.data(), bytes.size());
    }
  }
  if (base64) decoder.finish();
  if (gzip) gzip->finish();
}

}  // namespace

Extracted extract_value(ValueStream& value, const ExtractOptions& options, ByteWriter& out) {
  const ValueKind kind = value.open();
  if (kind == ValueKind::Null) return Extracted::Null;
  const bool base64 = options.base64_decode || options.decompress;
  if (base64 && kind != ValueKind::String) {
    throw StreamError(ErrorKind::Base64, "the value is not a string");
  }
  try {
    write_value(value, options, Inflate::Fastest, out);
    return Extracted::Written;
  } catch (const StreamError& e) {
    const bool inflate_failed = e.kind() == ErrorKind::Gzip ||
                                e.kind() == ErrorKind::GzipTrailing ||
                                e.kind() == ErrorKind::GzipTruncated;
    // A base64 or limit error does not depend on the engine and goes straight to the caller.
    if (!options.decompress || GzipInflater::kFastestIsZlib || !inflate_failed) throw;
  }
  // The first run may have written some output, so both ends go back.
  out.rewind();
  value.restart();
  write_value(value, options, Inflate::Zlib, out);
  return Extracted::Written;
}

Extracted extract_value(ByteReader& document, std::string_view key, const ExtractOptions& options,
                        ByteWriter& out) {
  ValueStream value(document, std::string(key), options.piece);
  return extract_value(value, options, out);
}

}  // namespace lumora::fenwix
