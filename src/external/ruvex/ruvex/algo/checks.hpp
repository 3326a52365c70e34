// The check results of one section of a Ruvex result XML, read from its element tree.
//
// Each check gives a list with one entry per extreme of the section (the children of its first
// ExtremeResults child, in order): a map of the check's values, or none where the extreme has
// no such check. Values are plain: none, numbers, texts, lists and maps whose keys keep their
// first position.
#pragma once

#include "external/ruvex/ruvex/algo/xml.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace lumora::ruvex::checks {

struct Field;

struct Value {
  enum class Kind : unsigned char { None, Number, Text, List, Map };
  Kind kind = Kind::None;
  double number = 0;
  std::string text;
  std::vector<Value> items;   // List
  std::vector<Field> fields;  // Map, in insertion order

  static Value none() { return {}; }
  static Value num(double d) {
    Value v;
    v.kind = Kind::Number;
    v.number = d;
    return v;
  }
  static Value str(std::string s) {
    Value v;
    v.kind = Kind::Text;
    v.text = std::move(s);
    return v;
  }
  static Value list() {
    Value v;
    v.kind = Kind::List;
    return v;
  }
  static Value map() {
    Value v;
    v.kind = Kind::Map;
    return v;
  }
  bool is_none() const { return kind == Kind::None; }
  // Sets `key` in a map: a new key goes last, an existing one keeps its place.
  void set(std::string_view key, Value value, bool null_key = false);
  Value* get(std::string_view key);
};

struct Field {
  std::string key;
  bool null_key = false;  // the key is none (an element without text named it)
  Value value;
};

// A failure while reading a check, of the kind of the standard exception it stands for.
struct Error {
  enum class Kind { Attribute, Type, Value, NotImplemented };
  Kind kind;
  std::string message;
};

enum class Check {
  Capacity,
  Shear,
  Torsion,
  Interaction,
  CrackWidth,
  Detailing,
  StressLimitation,
  Fatigue
};

// The list of `check` for the section element `section` of a tree with tag names `names`.
// Throws Error.
Value extract(const xml::Names& names, const xml::Node* section, Check check);

// A number as Python's float() reads a text: surrounding white space ignored, exponents,
// and nan/inf/infinity with a sign in any case. False when the text is no number.
bool parse_number(std::string_view text, double& out);

}  // namespace lumora::ruvex::checks
