// Linear-time feeding of documents to expat for the streaming XML readers (plain C++, no
// Python; include only where expat is linked).
#pragma once

#include <expat.h>

#include <cstddef>
#include <string>

namespace lumora::xml {

// expat scans a token that is still incomplete from its start again at every piece it gets,
// so one long token that arrives in small pieces costs quadratic time. While a token is
// pending, pieces are held back until they are at least as long as the bytes expat keeps
// for it: every scan then covers at least twice the one before, and the total stays linear.
class PendingFeed {
 public:
  explicit PendingFeed(XML_Parser parser) : parser_(parser) {}

  // Gives `data` to `parse(data, size, last)` now, or holds it for a later call.
  template <class Parse>
  void operator()(const char* data, std::size_t size, bool last, Parse&& parse) {
    if (!last && held_.size() + size < pending_) {
      held_.append(data, size);
      return;
    }
    if (held_.empty()) {
      parse(data, size, last);
      fed_ += size;
    } else {
      std::string piece;
      piece.swap(held_);
      piece.append(data, size);
      parse(piece.data(), piece.size(), last);
      fed_ += piece.size();
    }
    // After a parse expat's current event is the start of the token it still holds.
    const XML_Index index = XML_GetCurrentByteIndex(parser_);
    const auto fed = static_cast<XML_Index>(fed_);
    pending_ = index < 0 ? fed_ : static_cast<std::size_t>(fed - (index < fed ? index : fed));
  }

 private:
  XML_Parser parser_;
  std::string held_;
  std::size_t fed_ = 0;
  std::size_t pending_ = 0;
};

}  // namespace lumora::xml
