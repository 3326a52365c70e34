/*
 * Reads OBJ geometry and MTL materials from text in one pass. Each reader's feed() hands its text
 * to a LineSplitter, which calls line() for every complete line; there the first token picks the
 * record type and the helpers at the top split, convert and report errors. Vertices so far,
 * current material and open group carry over from line to line, so the pieces must be fed in file
 * order. finish() comes last: it delivers an unterminated last line and stores what is still open.
 */
#include "geometry/algo/obj.hpp"

#include <charconv>

namespace lumora::geometry::algo::obj {

namespace {

// The range 0x1c to 0x1f holds the separators that Python's str.split() also splits at. Bytes of
// multi-byte UTF-8 characters match nothing here, so names stay whole.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
         (c >= '\x1c' && c <= '\x1f');
}

// The tokens of one line. "#" has no meaning of its own: a comment line is a line whose
// keyword nothing recognises, and a "#" after the keyword is one more token.
class Tokens {
 public:
  // Tokens are views into the line, so they must not outlive it.
  explicit Tokens(std::string_view line) : rest_(line) {}

  // The next token, or an empty view at the end of the line.
  std::string_view next() {
    std::size_t i = 0;
    while (i < rest_.size() && is_space(rest_[i])) ++i;
    std::size_t j = i;
    while (j < rest_.size() && !is_space(rest_[j])) ++j;
    std::string_view token = rest_.substr(i, j - i);
    // Drops the skipped whitespace together with the token. At the end of the line nothing
    // remains, and further calls keep returning an empty view.
    rest_.remove_prefix(j);
    return token;
  }

 private:
  std::string_view rest_;
};

// A token as it appears in a message: quoted, and cut when long.
std::string quoted(std::string_view token) {
  constexpr std::size_t kLimit = 40;
  std::string out = "'";
  out.append(token.substr(0, kLimit));
  if (token.size() > kLimit) out.append("...");
  out.append("'");
  return out;
}

std::string where(const char* format, std::size_t line) {
  return std::string(format) + " line " + std::to_string(line) + ": ";
}

// A decimal floating-point number as Python's float() reads one: optional sign, digits with
// an optional point and exponent, or inf, infinity and nan in any case.
bool parse_double(std::string_view token, double& out) {
  std::string_view body = token;
  // from_chars takes no leading '+', so it is removed here. The second sign check keeps "+-1" from
  // being read as -1.
  if (!body.empty() && body.front() == '+') {
    body.remove_prefix(1);
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) return false;
  }
  // from_chars would accept "nan(...)", which float() refuses.
  if (body.empty() || body.find('(') != std::string_view::npos) return false;
  const auto [end, ec] =
      std::from_chars(body.data(), body.data() + body.size(), out, std::chars_format::general);
  // from_chars stops without an error at the first character it cannot use, as in "1.5x", so the
  // end is compared too.
  return ec == std::errc() && end == body.data() + body.size();
}

double number(std::string_view token, const char* format, std::size_t line) {
  double value;
  if (!parse_double(token, value))
    throw ParseError(ParseError::Kind::malformed, line,
                     where(format, line) + quoted(token) + " is not a number");
  return value;
}

std::string_view required(Tokens& tokens, std::string_view keyword, const char* what,
                          const char* format, std::size_t line) {
  const std::string_view token = tokens.next();
  if (token.empty())
    throw ParseError(ParseError::Kind::truncated, line,
                     where(format, line) + "'" + std::string(keyword) + "' needs " + what);
  return token;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// OBJ

void ObjReader::feed(std::string_view text) {
  lines_.feed(text, [this](std::string_view l) { line(l); });
}

ObjContent ObjReader::finish() {
  lines_.finish([this](std::string_view l) { line(l); });
  // Only after the last line is read, since that line may add a face to the open group.
  if (grouped_) close_group();
  ObjContent out = std::move(content_);
  content_ = {};
  return out;
}

void ObjReader::line(std::string_view text) {
  // Counted before parsing, and for blank lines too, so errors name the right line.
  ++line_number_;
  Tokens tokens(text);
  const std::string_view keyword = tokens.next();
  if (keyword == "v") {
    for (int k = 0; k < 3; ++k)
      content_.vertices.push_back(number(
          required(tokens, keyword, "3 coordinates", "OBJ", line_number_), "OBJ", line_number_));
  } else if (keyword == "f") {
    face(text);
  } else if (grouped_ && keyword == "g") {
    close_group();
  } else if (grouped_ && keyword == "usemtl") {
    // Copied to a string, because the token's memory lasts only as long as the line.
    material_ = std::string(required(tokens, keyword, "a material name", "OBJ", line_number_));
  }
}

void ObjReader::face(std::string_view text) {
  Tokens tokens(text);
  tokens.next();  // "f"
  corner_tokens_.clear();
  for (std::string_view t = tokens.next(); !t.empty(); t = tokens.next())
    corner_tokens_.push_back(t);
  // Tested before the corners are converted, so a bad index in so short a face raises no error.
  if (corner_tokens_.size() < 3) return;
  corners_.clear();
  wide_corners_.clear();
  for (const std::string_view c : corner_tokens_) corners_.push_back(corner(c));
  // Faces of another material than the group's so far start a group of their own.
  if (grouped_ && content_.face_count() > group_first_ && group_material_ != material_)
    close_group();
  // A group takes its material from its first face, so a "usemtl" replaced before any face leaves
  // no trace.
  if (content_.face_count() == group_first_) group_material_ = material_;
  // Corners 0 to 4 give (0, 1, 2), (0, 2, 3) and (0, 3, 4), which keeps the polygon's winding.
  for (std::size_t k = 1; k + 1 < corners_.size(); ++k) {
    push_corner(corners_[0]);
    push_corner(corners_[k]);
    push_corner(corners_[k + 1]);
  }
}

void ObjReader::push_corner(const Corner& c) {
  if (c.wide >= 0) {
    // A copy, since the fan repeats corners and each repeat needs its own position. The position
    // is read before the push below, so it names the slot about to be filled.
    WideIndex wide = wide_corners_[static_cast<std::size_t>(c.wide)];
    wide.position = content_.faces.size();
    content_.wide.push_back(std::move(wide));
  }
  content_.faces.push_back(c.index);
}

// A face corner's vertex index, lowered by one (a negative one resolved against the vertices
// defined so far); its texture and normal indices are not read.
ObjReader::Corner ObjReader::corner(std::string_view token) {
  const std::string_view text = token.substr(0, token.find('/'));
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Also holds for an out-of-range number, where from_chars still moves past all digits. The sign
  // test refuses "+-5".
  const bool whole = !digits.empty() && end == digits.data() + digits.size() &&
                     (digits.front() != '-' || text.front() != '+');
  if (!whole || ec == std::errc::invalid_argument)
    throw ParseError(ParseError::Kind::malformed, line_number_,
                     where("OBJ", line_number_) + quoted(token) + " is not a vertex index");
  const auto count = static_cast<std::int64_t>(content_.vertex_count());
  if (ec == std::errc::result_out_of_range) {
    const bool negative = digits.front() == '-';
    // The offset does for wide indices what the return below does for others: minus 1 when
    // positive, plus the vertex count when negative. push_corner sets the position.
    wide_corners_.push_back({0, std::string(digits), negative ? count : -1});
    return {negative ? INT64_MIN : INT64_MAX,
            static_cast<std::ptrdiff_t>(wide_corners_.size()) - 1};
  }
  // With 8 vertices, "-1" gives 7, "3" gives 2 and "0" gives -1. Neither branch can overflow.
  return {value < 0 ? count + value : value - 1};
}

// Records the faces since group_first_ as one run: with group_first_ 4 and 10 faces, first 4 and
// count 6. The next group starts where this one ends, so groups leave no gaps.
void ObjReader::close_group() {
  const std::size_t count = content_.face_count();
  if (count > group_first_)
    content_.groups.push_back({group_first_, count - group_first_, group_material_});
  group_first_ = count;
  group_material_ = material_;
}

ObjContent read_obj(std::string_view text, bool grouped) {
  ObjReader reader(grouped);
  reader.feed(text);
  return reader.finish();
}

// ---------------------------------------------------------------------------------------
// MTL

const MtlValue* MtlMaterial::find(std::string_view keyword) const {
  for (const auto& [key, value] : properties)
    if (key == keyword) return &value;
  return nullptr;
}

void MtlReader::feed(std::string_view text) {
  lines_.feed(text, [this](std::string_view l) { line(l); });
}

std::vector<MtlMaterial> MtlReader::finish() {
  lines_.finish([this](std::string_view l) { line(l); });
  store();
  std::vector<MtlMaterial> out = std::move(result_);
  result_.clear();
  // Its values index result_, so both must be emptied together.
  positions_.clear();
  current_ = {};
  return out;
}

void MtlReader::line(std::string_view text) {
  ++line_number_;
  Tokens tokens(text);
  const std::string_view keyword = tokens.next();
  const auto set = [this](std::string_view key, MtlValue value) {
    for (auto& [k, v] : current_.properties)
      if (k == key) {
        // Overwriting in place keeps the first-set order.
        v = value;
        return;
      }
    current_.properties.emplace_back(std::string(key), value);
  };
  if (keyword == "newmtl") {
    std::string name(required(tokens, keyword, "a material name", "MTL", line_number_));
    // Properties before the first "newmtl" are dropped here, as is a named material without any.
    if (current_.name && !current_.properties.empty()) store();
    current_ = {std::move(name), {}};
  } else if (keyword == "Ka" || keyword == "Kd" || keyword == "Ks") {
    std::array<double, 3> rgb{};
    for (double& c : rgb)
      c = number(required(tokens, keyword, "3 values", "MTL", line_number_), "MTL", line_number_);
    set(keyword, rgb);
  } else if (keyword == "Ns" || keyword == "d" || keyword == "Tr" || keyword == "Ni" ||
             keyword == "illum") {
    set(keyword,
        number(required(tokens, keyword, "a value", "MTL", line_number_), "MTL", line_number_));
  }
}

void MtlReader::store() {
  // The size is taken before the push, so it is the new entry's index. For a known name
  // try_emplace changes nothing, and the whole property list is replaced, not merged: a second "a"
  // with only Kd loses the first one's Ns.
  const auto [at, fresh] = positions_.try_emplace(current_.name, result_.size());
  if (fresh)
    result_.push_back(current_);
  else
    result_[at->second].properties = current_.properties;
}

std::vector<MtlMaterial> read_mtl(std::string_view text) {
  MtlReader reader;
  reader.feed(text);
  return reader.finish();
}

}  // namespace lumora::geometry::algo::obj
