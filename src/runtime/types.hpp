// Answers the kit learns about a class (where a class attribute is found, whether a member is
// the kit's own, where instances keep a field), kept while the class is unchanged.
//
// An answer is kept with the stamp its class had when the answer was learnt, and holds while
// `type_stamp(type)` gives that stamp again. A stamp is never 0 and never comes back, so a
// class made later at a freed class's address never meets an answer kept for the freed one:
// - with the internals (3.11), the stamp is the class's version tag, which the interpreter
//   takes away when the class or one of its bases changes and never gives out twice;
// - where the interpreter tells of class changes (type watchers, 3.12 on), the stamp counts the
//   changes seen: a change of a class that answers are kept for, or of one of its bases, and the
//   end of such a class, make every kept answer old at once. Such a class is watched, and given
//   a version tag (the interpreter tells only of classes that hold one), before an answer is
//   learnt for it;
// - elsewhere the stamp is 0 and nothing is kept.
#pragma once

#include "runtime/cpython.hpp"

#include <cstdint>

namespace lumora::rt {

using TypeStamp = std::uint64_t;

#if PY_VERSION_HEX >= 0x030C0000
constexpr bool kTypeWatchers = true;
#else
constexpr bool kTypeWatchers = false;
#endif
// Whether answers about classes are kept in this build.
constexpr bool kKeepsTypeAnswers = cpython::kInternals || kTypeWatchers;

namespace detail {
extern TypeStamp g_type_changes;  // the class changes seen, from 1
}

// The stamp `type` has now.
inline TypeStamp type_stamp([[maybe_unused]] PyTypeObject* type) {
#if LUMORA_INTERNALS
  return cpython::version_tag(type);
#elif PY_VERSION_HEX >= 0x030C0000
  return detail::g_type_changes;
#else
  return 0;
#endif
}

// The stamp under which an answer about `type` may be kept, 0 where it may not. The answer is
// learnt after this call: a change made to the class meanwhile makes it old at once.
TypeStamp stamp_for_keeping(PyTypeObject* type);

// A yes/no answer about classes (such as "it keeps the kit's own members"), kept for a few
// classes at a time while each is unchanged.
class TypeFacts {
 public:
  template <class F>
  bool of(PyTypeObject* type, F&& learn) {
    Seen& s = seen_[(reinterpret_cast<std::uintptr_t>(type) >> 4) % kSeen];
    if (s.type == type && s.stamp != 0 && s.stamp == type_stamp(type)) [[likely]]
      return s.value;
    const TypeStamp stamp = stamp_for_keeping(type);
    const bool value = learn(type);
    s = Seen{type, stamp, value};
    return value;
  }

 private:
  struct Seen {
    PyTypeObject* type = nullptr;
    TypeStamp stamp = 0;
    bool value = false;
  };
  static constexpr std::uintptr_t kSeen = 5;
  Seen seen_[kSeen];
};

}  // namespace lumora::rt
