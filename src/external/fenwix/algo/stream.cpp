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
  seek(here);
  return total;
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

std::int64_t find_word_position(ByteReader& reader, std::string_view word, std::uint64_t start,
                                std::size_t buffer_size) {
  if (buffer_size < word.size()) {
    throw StreamError(
        ErrorKind::Argument,
        "The buffer size must be equal or larger than the string being searched for.");
  }
  const std::uint64_t size = reader.size();
  if (start >= size) return -1;
  if (word.empty()) return static_cast<std::int64_t>(start);

  const std::size_t overlap = word.size() - 1;
  std::vector<char> buffer(buffer_size);
  std::uint64_t pos = start;
  for (;;) {
    reader.seek(pos);
    const std::size_t n = read_full(reader, buffer.data(), buffer_size);
    if (n < word.size()) return -1;
    const std::string_view view(buffer.data(), n);
    const std::size_t found = view.find(word);
    if (found != std::string_view::npos) return static_cast<std::int64_t>(pos + found);
    if (pos + n >= size) return -1;
    pos += n - overlap;  // n >= word.size(), so the search always advances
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
