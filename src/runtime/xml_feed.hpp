// Linear-time feeding of documents to expat for the streaming XML readers (plain C++, no
// Python; include only where expat is linked).
#pragma once

#include <expat.h>

#include <cstddef>
#include <string>

namespace lumora::xml {

// expat scans a token that is still incomplete from its start again at every piece it gets,
// so one long token that arrives in small pieces costs quadratic time. While a token is
// pending, input is held back until there is at least as much as the bytes expat keeps for
// it: every scan then covers at least twice the one before, and the total stays linear.
class TokenHold {
 public:
  // Counts bytes given to expat.
  void fed(std::size_t size) { fed_ += size; }
  std::size_t total() const { return fed_; }
  // Whether `size` bytes of input, not the last, are too few to be worth a parse yet.
  bool holds(std::size_t size) const { return size < pending_; }
  // Called after a parse that returned: expat's current event is then the start of the token
  // it still holds.
  void parsed(XML_Parser parser) {
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    const auto fed = static_cast<XML_Index>(fed_);
    pending_ = index < 0 ? fed_ : static_cast<std::size_t>(fed - (index < fed ? index : fed));
  }

 private:
  std::size_t fed_ = 0;
  std::size_t pending_ = 0;
};

// Feeds pieces as they come, holding them back under the rule of TokenHold.
class PendingFeed {
 public:
  explicit PendingFeed(XML_Parser parser) : parser_(parser) {}

  // Gives `data` to `parse(data, size, last)` now, or holds it for a later call.
  template <class Parse>
  void operator()(const char* data, std::size_t size, bool last, Parse&& parse) {
    if (!last && hold_.holds(held_.size() + size)) {
      held_.append(data, size);
      return;
    }
    if (held_.empty()) {
      parse(data, size, last);
      hold_.fed(size);
    } else {
      std::string piece;
      piece.swap(held_);
      piece.append(data, size);
      parse(piece.data(), piece.size(), last);
      hold_.fed(piece.size());
    }
    hold_.parsed(parser_);
  }

 private:
  XML_Parser parser_;
  TokenHold hold_;
  std::string held_;
};

// Attribute defaults of a document type declaration are copied into every element that omits
// them, so a short document can make a reader hold far more than it read. A reader counts
// here the bytes of defaults it holds and refuses to hold more than four times the bytes read
// so far, plus 64 KiB.
class HeldDefaults {
 public:
  static constexpr const char* kRefusal = "defaulted attributes exceed the document's size";

  // Whether attribute `index` (of its name, counted in the list of names and values a start
  // handler gets) is a default: expat lists the attributes written in the tag first.
  static bool defaulted(XML_Parser parser, std::ptrdiff_t index) {
    return index >= XML_GetSpecifiedAttributeCount(parser);
  }
  // Counts `bytes` more held, at the current event of `parser`; false, counting nothing, when
  // they would pass the bound.
  bool take(XML_Parser parser, std::size_t bytes) {
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    const std::size_t read = index < 0 ? 0 : static_cast<std::size_t>(index) + 1;
    if (held_ + bytes > 4 * read + (std::size_t{1} << 16)) return false;
    held_ += bytes;
    return true;
  }
  // Bytes taken before and no longer held.
  void release(std::size_t bytes) { held_ -= bytes; }
  // Bytes held now. A reader that drops a whole subtree releases what was taken since the
  // subtree began: release(held() - held_at_its_start).
  std::size_t held() const { return held_; }

 private:
  std::size_t held_ = 0;
};

}  // namespace lumora::xml
