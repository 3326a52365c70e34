/*
 * Turns the extremes of one section into plain Value trees and holds the number reader and map
 * operations this needs. extract calls Reader::one for each extreme, which picks a method by check
 * kind; that method finds its element through results_of or check_of and builds a map from the
 * children. Tag names are turned into integer ids first, and a name the tree never uses becomes
 * -1, which matches nothing. An absent check yields none, but a required value that is missing or
 * unreadable throws Error and ends the whole extraction.
 */
#include "external/ruvex/ruvex/algo/checks.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <vector>

namespace lumora::ruvex::checks {

using xml::Node;

// The null flag is part of the key's identity, so a null key and an empty text key are two
// separate entries. The search is linear, which suits maps of a few keys.
void Value::set(std::string_view key, Value value, bool null_key) {
  for (Field& f : fields) {
    if (f.null_key == null_key && f.key == key) {
      f.value = std::move(value);
      return;
    }
  }
  fields.push_back(Field{std::string(key), null_key, std::move(value)});
}

// The pointer leads into the fields vector, so adding a new key to this map may invalidate it.
// Entries with a null key cannot be reached this way.
Value* Value::get(std::string_view key) {
  for (Field& f : fields)
    if (!f.null_key && f.key == key) return &f.value;
  return nullptr;
}

namespace {

// The characters are listed by hand because std::isspace depends on the locale and is undefined
// for negative char values.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Only the first argument is lowered, so the second must already be lowercase: "NaN" against "nan"
// matches, "nan" against "NaN" does not.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// Quotes and backslashes get a backslash in front and a newline becomes the two characters \n, so
// the text stays on one line of an error message.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "'";
}

}  // namespace

// Writes to out only when it returns true. For " -1.5e3 " the spaces are trimmed, the minus is
// remembered, "1.5e3" is converted to 1500 and the result is -1500.
bool parse_number(std::string_view text, double& out) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  bool negative = false;
  std::string_view body = t;
  // The sign is removed by hand because std::from_chars accepts a leading minus but no leading
  // plus.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return false;
  if (iequals(body, "nan")) {
    out = std::numeric_limits<double>::quiet_NaN();
    if (negative) out = -out;
    return true;
  }
  if (iequals(body, "inf") || iequals(body, "infinity")) {
    out = negative ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
    return true;
  }
  const char c0 = body[0];
  // One sign is already gone, yet from_chars would take another minus and read "+-5" as -5. It
  // also knows forms such as "nan(1)". Requiring a digit or a point rules both out.
  if (!((c0 >= '0' && c0 <= '9') || c0 == '.')) return false;
  double value = 0;
  const auto r =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // The whole text must be used up: "12abc" stops at the a and is refused, and a lone "." fails
  // here too because nothing is consumed.
  if (r.ptr != body.data() + body.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity and underflow as zero (or a subnormal), as float() does.
    const std::string copy(body);
    // from_chars leaves value untouched when out of range, so strtod supplies the limit value,
    // such as infinity for "1e999". It needs a terminated string, hence the copy.
    value = std::strtod(copy.c_str(), nullptr);
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

namespace {

// The tag ids a section's checks look for, resolved once per tree.
struct Tags {
  explicit Tags(const xml::Names& n) : names(n) {}
  // Gives -1 for a tag that does not occur in the tree. Ids of real tags start at 0, so -1 can
  // never equal one.
  int operator()(std::string_view tag) const { return names.find(tag); }
  const xml::Names& names;
};

[[noreturn]] void fail(Error::Kind kind, std::string message) {
  throw Error{kind, std::move(message)};
}

const Node* first_child(const Node* node, int tag) {
  if (tag < 0) return nullptr;
  for (const Node* c : node->children)
    if (c->tag == tag) return c;
  return nullptr;
}

// An element without children counts as absent even if it exists and has text, so an empty check
// element leads to none and not to an error about missing values.
bool present(const Node* node) {
  return node && !node->children.empty();
}

// An element being walked and the next of its children to visit: walks keep the elements
// they are inside in a list, so that no nesting depth can exhaust the stack.
struct Open {
  const Node* node;
  std::size_t next = 0;
};

// The element's own character data and that of everything inside it, in document order.
void append_whole_text(const Node* node, std::string& out) {
  // The starting node's own tail is left out, since it lies outside the element. For
  // <a>x<b>y</b>z</a> the result is "xyz".
  out += node->text;
  std::vector<Open> open{{node}};
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.node->children.size()) {
      // The node is saved before the pop, because top refers into the vector and dangles
      // afterwards. The push below may move the vector as well, so top is fetched anew on each
      // round.
      const Node* done = top.node;
      open.pop_back();
      if (!open.empty()) out += done->tail;  // a child's tail follows its content
      continue;
    }
    const Node* c = top.node->children[top.next++];
    out += c->text;
    open.push_back({c});
  }
}

bool whole_text_is(const Node* node, std::string_view value) {
  if (node->children.empty()) return node->text == value;
  std::string text;
  append_whole_text(node, text);
  return text == value;
}

// [tag="value"]: a child `tag` whose whole text is `value`.
bool has_child_reading(const Node* node, int tag, std::string_view value) {
  if (tag < 0) return false;
  for (const Node* c : node->children)
    if (c->tag == tag && whole_text_is(c, value)) return true;
  return false;
}

// Calls f(d) for every descendant of `node` (not `node` itself) in document order until f
// returns true.
template <class F>
bool descendants(const Node* node, const F& f) {
  std::vector<Open> open{{node}};
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.node->children.size()) {
      open.pop_back();
      continue;
    }
    const Node* c = top.node->children[top.next++];
    // The callback sees an element before its children do, which gives document order. Returning
    // true ends the walk at once, so the first match wins.
    if (f(c)) return true;
    if (!c->children.empty()) open.push_back({c});
  }
  return false;
}

const Node* first_descendant(const Node* node, int tag) {
  if (tag < 0) return nullptr;
  const Node* found = nullptr;
  descendants(node, [&](const Node* d) {
    if (d->tag != tag) return false;
    found = d;
    return true;
  });
  return found;
}

struct Reader {
  const xml::Names& names;
  // Members are initialized in declaration order, so tags must stay above the ids that are
  // computed with it.
  const Tags tags{names};
  const int result_type = tags("ResultType");
  const int check_results = tags("CheckResults");
  const int base = tags("ConcreteCheckResultBase");
  const int check = tags("Check");
  const int result = tags("Result");

  // First match of .//*[ResultType="name"]/CheckResults.
  const Node* results_of(const Node* extreme, std::string_view name) const {
    const Node* found = nullptr;
    if (result_type < 0 || check_results < 0) return nullptr;
    descendants(extreme, [&](const Node* d) {
      if (!has_child_reading(d, result_type, name)) return false;
      found = first_child(d, check_results);
      // A matching element without a CheckResults child does not end the search. The first
      // CheckResults found does, even if it is empty, and callers then report none.
      return found != nullptr;
    });
    return found;
  }

  // First match of .//*[ResultType="name"]/CheckResults/ConcreteCheckResultBase.
  const Node* check_of(const Node* extreme, std::string_view name) const {
    const Node* found = nullptr;
    if (result_type < 0 || check_results < 0 || base < 0) return nullptr;
    descendants(extreme, [&](const Node* d) {
      if (!has_child_reading(d, result_type, name)) return false;
      // Every CheckResults child is tried, because an earlier one may have no
      // ConcreteCheckResultBase while a later one does.
      for (const Node* r : d->children) {
        if (r->tag != check_results) continue;
        found = first_child(r, base);
        if (found) return true;
      }
      return false;
    });
    return found;
  }

  // The ConcreteCheckResultBase children of `results` whose `tag` child reads `value`.
  template <class F>
  void each_base(const Node* results, int tag, std::string_view value, const F& f) const {
    if (base < 0) return;
    for (const Node* c : results->children)
      if (c->tag == base && has_child_reading(c, tag, value)) f(c);
  }

  const Node* first_base(const Node* results, int tag, std::string_view value) const {
    if (base < 0) return nullptr;
    for (const Node* c : results->children)
      if (c->tag == base && has_child_reading(c, tag, value)) return c;
    return nullptr;
  }

  // First match of ConcreteCheckResultBase[Check="check_name"]/child.
  const Node* base_child(const Node* results, std::string_view check_name, int child) const {
    if (base < 0 || child < 0) return nullptr;
    for (const Node* c : results->children) {
      if (c->tag != base || !has_child_reading(c, check, check_name)) continue;
      // A matching element that lacks the child is passed over for the next one, so calls for
      // different children may be answered by different elements.
      if (const Node* found = first_child(c, child)) return found;
    }
    return nullptr;
  }

  // Three failures are kept apart: no element is Attribute, an element with empty text is Type,
  // and text that is no number, including blanks only, is Value.
  static Value number_of(const Node* node) {
    if (!node) fail(Error::Kind::Attribute, "'NoneType' object has no attribute 'text'");
    if (node->text.empty())
      fail(Error::Kind::Type, "float() argument must be a string or a real number, not 'NoneType'");
    double d;
    if (!parse_number(node->text, d))
      fail(Error::Kind::Value, "could not convert string to float: " + quoted(node->text));
    return Value::num(d);
  }

  Value number(const Node* node, std::string_view tag) const {
    return number_of(first_child(node, tags(tag)));
  }

  // Unlike number_of, empty text is accepted here and becomes none; only a missing element throws.
  static Value text_of(const Node* node) {
    if (!node) fail(Error::Kind::Attribute, "'NoneType' object has no attribute 'text'");
    return node->text.empty() ? Value::none() : Value::str(node->text);
  }

  Value verdict(const Node* node) const { return text_of(first_child(node, result)); }

  // Each key serves both as tag to look up and as map key, and each element must exist and hold a
  // number. Result is added last and must exist too, but may be empty.
  Value keyed(const Node* node, std::initializer_list<const char*> keys) const {
    Value m = Value::map();
    for (const char* key : keys) m.set(key, number(node, key));
    m.set("Result", verdict(node));
    return m;
  }

  Value shear_part(const Node* node) const {
    return keyed(node, {"Ved", "Vrd", "Vrdc", "Vrdmax", "Vrdr", "Vrds", "CheckValue"});
  }

  // The keys come from the document: every child becomes an entry under its own tag, and must hold
  // a number. A repeated tag keeps its first place with the last value.
  Value forces(const Node* node) const {
    if (!present(node)) return Value::none();
    Value m = Value::map();
    for (const Node* c : node->children) m.set(names.tag(c->tag), number_of(c));
    return m;
  }

  Value capacity(const Node* extreme) const {
    const Node* c = check_of(extreme, "Capacity");
    if (!present(c)) return Value::none();
    Value m = Value::map();
    // A missing or childless force element is stored as none, so these three keys are present in
    // every capacity map.
    for (const char* key : {"Fu", "Fu1", "Fu2"}) m.set(key, forces(first_child(c, tags(key))));
    m.set("CheckValue", number(c, "CheckValue"));
    m.set("Result", verdict(c));
    return m;
  }

  Value simple(const Node* extreme, std::string_view name,
               std::initializer_list<const char*> keys) const {
    const Node* c = check_of(extreme, name);
    if (!present(c)) return Value::none();
    return keyed(c, keys);
  }

  Value crack_width(const Node* extreme) const {
    const Node* r = results_of(extreme, "CrackWidth");
    if (!present(r)) return Value::none();
    // Only the first element of each kind is considered. If it is missing or has no children, its
    // key is still set, to none.
    const Node* short_term = first_base(r, check, "CrackWidthShort");
    const Node* long_term = first_base(r, check, "CrackWidthLong");
    Value m = Value::map();
    for (auto [key, node] : {std::pair{"short", short_term}, std::pair{"long", long_term}}) {
      m.set(key, present(node) ? keyed(node, {"N", "My", "Mz", "W", "Wlim", "CheckValue"})
                               : Value::none());
    }
    return m;
  }

  Value detailing(const Node* extreme) const {
    const Node* c = check_of(extreme, "Detailing");
    if (!present(c)) return Value::none();
    const Node* longitudinal = first_child(c, tags("CheckValueLongReinf"));
    const Node* shear = first_child(c, tags("CheckValueShearReinf"));
    // The element itself is optional, but if it exists it must hold a number; an empty one throws.
    Value lv = longitudinal ? number_of(longitudinal) : Value::none();
    Value sv = shear ? number_of(shear) : Value::none();
    Value m = Value::map();
    // Both values are stored under two keys. They are copied here and moved only at their second
    // use below, so the order of these calls matters.
    m.set("longitudinal", lv);
    m.set("shear", sv);
    m.set("CheckValue", number(c, "CheckValue"));
    m.set("CheckValueLongReinf", std::move(lv));
    m.set("CheckValueShearReinf", std::move(sv));
    m.set("Result", verdict(c));
    return m;
  }

  Value stress_limitation(const Node* extreme) const {
    const Node* r = results_of(extreme, "StressLimitation");
    if (!present(r)) return Value::none();
    const int type_check = tags("TypeCheck");
    const int stress = tags("Stress");
    Value entry = Value::map();
    for (auto [term, check_name] :
         {std::pair{"short", "StressLimitationShort"}, std::pair{"long", "StressLimitationLong"}}) {
      // This part groups stresses by the text of TypeCheck. Elements lacking either child are
      // skipped, and a repeated TypeCheck replaces the earlier stress.
      Value summary = Value::map();
      each_base(r, check, check_name, [&](const Node* c) {
        const Node* tc = first_child(c, type_check);
        const Node* st = first_child(c, stress);
        if (!tc || !st) return;
        double d;
        // Empty stress text is read as "nan" and so ends up as none instead of raising a
        // conversion error.
        const std::string_view text =
            st->text.empty() ? std::string_view("nan") : std::string_view(st->text);
        if (!parse_number(text, d))
          fail(Error::Kind::Value, "could not convert string to float: " + quoted(text));
        summary.set(tc->text, std::isnan(d) ? Value::none() : Value::num(d), tc->text.empty());
      });
      entry.set(term, summary.fields.empty() ? Value::none() : std::move(summary));
    }
    for (const char* name : {"Check_7_2_2_Concrete_fck", "Check_7_2_3_Concrete_fck",
                             "Check_7_2_5_Tendons_fpk", "Check_7_2_5_ReinforcementBars_fyk",
                             "Check_5_10_3_2_Tendons", "Check_5_10_2_1_1_Tendons"}) {
      // Stays none until a matching element is met, so each of the six names gets an entry even
      // when the check is absent.
      Value per_check = Value::none();
      each_base(r, type_check, name, [&](const Node* c) {
        const Node* kind = first_child(c, check);
        if (!kind) fail(Error::Kind::Attribute, "'NoneType' object has no attribute 'text'");
        const char* term = nullptr;
        if (kind->text == "StressLimitationShort") {
          term = "short";
        } else if (kind->text == "StressLimitationLong") {
          term = "long";
        } else {
          fail(Error::Kind::NotImplemented, "");
        }
        if (per_check.is_none()) per_check = Value::map();
        // Only a stress written as nan is no stress; an empty one is no number.
        const Node* st = first_child(c, stress);
        if (!st) fail(Error::Kind::Attribute, "'NoneType' object has no attribute 'text'");
        double d;
        if (!iequals(st->text, "nan") && !parse_number(st->text, d))
          fail(Error::Kind::Value, "could not convert string to float: " + quoted(st->text));
        // d is unset when the text is nan, so the same comparison is repeated here to keep it from
        // being read.
        Value stress_value = iequals(st->text, "nan") ? Value::none() : Value::num(d);
        Value part = Value::map();
        part.set("Stress", std::move(stress_value));
        part.set("CheckValue", number(c, "CheckValue"));
        part.set("Result", verdict(c));
        per_check.set(term, std::move(part));
      });
      entry.set(name, std::move(per_check));
    }
    return entry;
  }

  // Internal forces agree when each of the six is written alike in both, character for
  // character; an element missing in both agrees.
  bool same_forces(const Node* shear_result, const Node* forces_element) const {
    // Reached only when a Shear element exists to compare, so a missing InternalForceMax or
    // InternalForceMin goes unnoticed without one.
    if (!forces_element) fail(Error::Kind::Attribute, "'NoneType' object has no attribute 'find'");
    for (const char* name : {"N", "Qy", "Qz", "Mx", "My", "Mz"}) {
      const int tag = tags(name);
      // The shear result is searched at any depth, the forces element only among its direct
      // children. Texts are compared, not numbers, so "1.0" and "1.00" differ.
      const Node* a = first_descendant(shear_result, tag);
      const Node* b = first_child(forces_element, tag);
      if (!a || !b) {
        if (a || b) return false;
        continue;
      }
      if (a->text != b->text) return false;
    }
    return true;
  }

  Value fatigue(const Node* extreme) const {
    const Node* r = results_of(extreme, "Fatigue");
    if (!present(r)) return Value::none();
    Value entry = Value::map();
    // Both keys are set up front to fix their order; the summary later replaces the first map in
    // place.
    entry.set("fatigue", Value::map());
    entry.set("shear", Value::map());
    const Node* max_forces = base_child(r, "Fatigue", tags("InternalForceMax"));
    const Node* min_forces = base_child(r, "Fatigue", tags("InternalForceMin"));
    Value summary = Value::map();
    summary.set("CheckValue", number_of(base_child(r, "Fatigue", tags("CheckValue"))));
    // The tag looked up is spelled with a double s while the map key is not. Tags are matched
    // exactly, so the two must not be unified.
    summary.set("DecisionMethod", text_of(base_child(r, "Fatigue", tags("DecissionMethod"))));
    summary.set("Result", text_of(base_child(r, "Fatigue", result)));
    entry.set("fatigue", std::move(summary));
    // The reference points into entry's fields and holds only as long as no new key is added to
    // entry.
    Value& shear = *entry.get("shear");
    each_base(r, check, "Shear", [&](const Node* c) {
      // One shear result may match both sets of forces and fill both keys. If several match the
      // same set, the last one stays.
      if (same_forces(c, max_forces)) shear.set("max", shear_part(c));
      if (same_forces(c, min_forces)) shear.set("min", shear_part(c));
    });
    return entry;
  }

  Value one(const Node* extreme, Check kind) const {
    switch (kind) {
      case Check::Capacity:
        return capacity(extreme);
      case Check::Shear:
        return simple(extreme, "Shear",
                      {"Ved", "Vrd", "Vrdc", "Vrdmax", "Vrdr", "Vrds", "CheckValue"});
      case Check::Torsion:
        return simple(extreme, "Torsion", {"Ted", "Trdc", "Trdmax", "Trds", "Trd", "CheckValue"});
      case Check::Interaction:
        return simple(extreme, "Interaction",
                      {"Ned", "Medy", "Medz", "Ved", "Ted", "CheckValue",
                       "CheckValueShearAndTorsion", "CheckValueShearTorsionAndBending"});
      case Check::CrackWidth:
        return crack_width(extreme);
      case Check::Detailing:
        return detailing(extreme);
      case Check::StressLimitation:
        return stress_limitation(extreme);
      case Check::Fatigue:
        return fatigue(extreme);
    }
    // Every enumerator returns above, so this is reached only for a value outside the enum.
    return Value::none();
  }
};

}  // namespace

// names must belong to the tree that section comes from, because the ids are compared as plain
// integers, and section must not be null.
Value extract(const xml::Names& names, const Node* section, Check kind) {
  Value out = Value::list();
  const Node* extremes = first_child(section, names.find("ExtremeResults"));
  if (!extremes) return out;
  // One Reader serves all extremes, so its common tag ids are looked up once per call.
  const Reader reader{names};
  out.items.reserve(extremes->children.size());
  for (const Node* extreme : extremes->children) out.items.push_back(reader.one(extreme, kind));
  return out;
}

}  // namespace lumora::ruvex::checks
