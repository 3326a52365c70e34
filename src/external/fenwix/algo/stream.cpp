#include "external/fenwix/algo/stream.hpp"

#include <algorithm>
#include <cstring>

namespace lumora::fenwix {

std::uint64_t ByteReader::size() {
  // Generic fallback: readers that know their size override this.
  const std::uint64_t here = tell();
  std::uint64_t total = here;
  std::vector<char> scratch(kDefaultBuffer);
  for (std::size_t n; (n = read(scratch.data(), scratch.size())) != 0;) total += n;
  seek(static_cast<std::int64_t>(here));
  return total;
}

std::size_t TextWidth::of(std::uint32_t cp) const {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

const TextWidth& utf8_width() {
  static const TextWidth width;
  return width;
}

void ByteWriter::rewind() {
  throw StreamError(ErrorKind::Argument, "the output cannot be written again");
}

void MemoryReader::seek(std::int64_t pos) {
  if (pos < 0) throw StreamError(ErrorKind::Argument, "negative seek value " + std::to_string(pos));
  pos_ = static_cast<std::uint64_t>(pos);
}

std::size_t MemoryReader::read(char* dst, std::size_t n) {
  if (pos_ >= data_.size()) return 0;
  const std::size_t count = std::min<std::uint64_t>(n, data_.size() - pos_);
  std::memcpy(dst, data_.data() + pos_, count);
  pos_ += count;
  return count;
}

namespace {

// Reads until `n` bytes or the end: some streams hand out short reads.
std::size_t read_full(ByteReader& reader, char* dst, std::size_t n) {
  std::size_t total = 0;
  while (total < n) {
    const std::size_t got = reader.read(dst + total, n - total);
    if (got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace

std::int64_t find_word_position(ByteReader& reader, std::string_view word, std::int64_t start,
                                std::size_t buffer_size) {
  if (buffer_size < word.size()) {
    throw StreamError(
        ErrorKind::Argument,
        "The buffer size must be equal or larger than the string being searched for.");
  }
  const auto size = static_cast<std::int64_t>(reader.size());
  const std::int64_t overlap = static_cast<std::int64_t>(word.size()) - 1;
  std::vector<char> buffer(buffer_size);
  auto pos = start;
  reader.seek(start);
  for (;;) {
    // Each read, the first included, starts `overlap` bytes before the position, so that a
    // word straddling two reads is whole in the second; at the end there is no step back.
    if (overlap <= pos && pos < size) {
      pos -= overlap;
      reader.seek(pos);
    }
    const std::size_t n = read_full(reader, buffer.data(), buffer_size);
    if (n == 0) return -1;
    pos += static_cast<std::int64_t>(n);
    const std::size_t found = std::string_view(buffer.data(), n).find(word);
    if (found != std::string_view::npos) return pos - static_cast<std::int64_t>(n - found);
  }
}

std::size_t utf8_complete_prefix(std::string_view data) {
  const std::size_t n = data.size();
  // Look back over at most three continuation bytes for the lead byte of the last character.
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(data[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    std::size_t len = 1;
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    return back < len ? n - back : n;
  }
  return n;
}

}  // namespace lumora::fenwix
