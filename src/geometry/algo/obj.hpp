// Streaming readers of OBJ geometry and MTL material libraries: the vertices, the faces as
// triangles (grouped by material where asked) and the material properties.
//
// Text is fed in pieces of any size; lines end at "\n", "\r" or "\r\n" and are split into
// tokens at whitespace; "#" is a token like any other, so a comment line is one whose keyword
// is not recognised, and a comment after a record's values is ignored or read as a value like
// any further token. Every malformed number or vertex index and truncated record is a
// ParseError that names its line; nothing partial is returned. Face indices are not compared
// with the vertex count: the mesh made from them checks them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace lumora::geometry::algo::obj {

struct ParseError : std::runtime_error {
  enum class Kind {
    truncated,  // a record without the values its keyword needs
    malformed,  // a value that is not a number or not a vertex index
  };
  ParseError(Kind k, std::size_t line_number, const std::string& message)
      : std::runtime_error(message), kind(k), line(line_number) {}
  Kind kind;
  std::size_t line;  // counted from 1
};

// Splits fed text into lines and hands each complete line to the reader.
class LineSplitter {
 public:
  template <typename OnLine>
  void feed(std::string_view text, OnLine&& on_line);
  template <typename OnLine>
  void finish(OnLine&& on_line);

 private:
  std::string pending_;
  bool skip_newline_ = false;  // the last piece ended in "\r"
};

// ---------------------------------------------------------------------------------------
// OBJ

// A run of consecutive faces drawn with one material (none when no "usemtl" preceded them).
struct FaceGroup {
  std::size_t first_face = 0;
  std::size_t face_count = 0;
  std::optional<std::string> material;
};

// A face index beyond 64 bits: `digits` (with its sign) plus `offset`. Its entry in the face
// list holds the 64-bit bound on its side.
struct WideIndex {
  std::size_t position;  // in ObjContent::faces
  std::string digits;
  std::int64_t offset;
};

struct ObjContent {
  std::vector<double> vertices;     // x, y, z per "v" line, in file order
  std::vector<std::int64_t> faces;  // three 0-based vertex positions per triangle
  std::vector<WideIndex> wide;      // the face indices beyond 64 bits, by position
  std::vector<FaceGroup> groups;    // grouped reading only; empty groups are never made

  std::size_t vertex_count() const { return vertices.size() / 3; }
  std::size_t face_count() const { return faces.size() / 3; }
};

// Keywords read: "v" (x, y, z; further values ignored), "f" (a polygon of corners v, v/vt,
// v/vt/vn or v//vn, fanned into triangles around its first corner; an index i > 0 or 0 gives
// i - 1, a negative one counts back from the last vertex defined so far, -1 being that
// vertex; a face of fewer than three corners gives nothing), and when grouped "g" and
// "usemtl". All other lines are ignored. Grouped: "g" closes the current group when it has
// faces; "usemtl" sets the material of the faces that follow it, and a face of another
// material than the current group's faces closes that group first; the material stays set
// across "g" lines.
class ObjReader {
 public:
  explicit ObjReader(bool grouped) : grouped_(grouped) {}
  void feed(std::string_view text);
  // Reads a last line without line end.
  ObjContent finish();

 private:
  void line(std::string_view text);
  void face(std::string_view text);
  void close_group();
  // A face corner: its 0-based index, or for an index beyond 64 bits the bound on its side
  // and its place in wide_corners_.
  struct Corner {
    std::int64_t index;
    std::ptrdiff_t wide = -1;
  };
  Corner corner(std::string_view token);
  void push_corner(const Corner& c);

  bool grouped_;
  LineSplitter lines_;
  std::size_t line_number_ = 0;
  ObjContent content_;
  std::optional<std::string> material_;
  std::size_t group_first_ = 0;
  std::optional<std::string> group_material_;
  std::vector<std::string_view> corner_tokens_;
  std::vector<Corner> corners_;
  std::vector<WideIndex> wide_corners_;  // of the face at hand; position unused
};

ObjContent read_obj(std::string_view text, bool grouped);

// ---------------------------------------------------------------------------------------
// MTL

// "Ka", "Kd" and "Ks" hold three numbers; "Ns", "d", "Tr", "Ni" and "illum" one.
using MtlValue = std::variant<double, std::array<double, 3>>;

struct MtlMaterial {
  std::optional<std::string> name;  // none for properties before any "newmtl"
  std::vector<std::pair<std::string, MtlValue>> properties;  // in first-set order

  const MtlValue* find(std::string_view keyword) const;
};

// Materials in first-stored order. A material reaches the result when another "newmtl"
// follows it and it has at least one property, and the last one always (with the name none
// when the library has no "newmtl" at all); a name stored again replaces the earlier entry
// in its place.
class MtlReader {
 public:
  void feed(std::string_view text);
  std::vector<MtlMaterial> finish();

 private:
  void line(std::string_view text);
  void store();

  LineSplitter lines_;
  std::size_t line_number_ = 0;
  std::vector<MtlMaterial> result_;
  std::unordered_map<std::optional<std::string>, std::size_t>
      positions_;  // name -> place in result_
  MtlMaterial current_;
};

std::vector<MtlMaterial> read_mtl(std::string_view text);

// ---------------------------------------------------------------------------------------

// Position of the first "\r" or "\n" at or after `from`, or npos.
inline std::size_t line_end(std::string_view text, std::size_t from) {
  const char* begin = text.data() + from;
  const std::size_t size = text.size() - from;
  const void* newline = std::memchr(begin, '\n', size);
  const std::size_t limit = newline ? static_cast<const char*>(newline) - begin : size;
  const void* ret = std::memchr(begin, '\r', limit);
  if (ret) return from + (static_cast<const char*>(ret) - begin);
  return newline ? from + limit : std::string_view::npos;
}

template <typename OnLine>
void LineSplitter::feed(std::string_view text, OnLine&& on_line) {
  std::size_t begin = 0;
  if (skip_newline_ && !text.empty()) {
    if (text.front() == '\n') begin = 1;
    skip_newline_ = false;
  }
  while (begin < text.size()) {
    const std::size_t end = line_end(text, begin);
    if (end == std::string_view::npos) {
      pending_.append(text.substr(begin));
      return;
    }
    if (pending_.empty()) {
      on_line(text.substr(begin, end - begin));
    } else {
      pending_.append(text.substr(begin, end - begin));
      on_line(std::string_view(pending_));
      pending_.clear();
    }
    begin = end + 1;
    if (text[end] == '\r') {
      if (begin < text.size()) {
        if (text[begin] == '\n') ++begin;
      } else {
        skip_newline_ = true;
      }
    }
  }
}

template <typename OnLine>
void LineSplitter::finish(OnLine&& on_line) {
  if (!pending_.empty()) on_line(std::string_view(pending_));
  pending_.clear();
  skip_newline_ = false;
}

}  // namespace lumora::geometry::algo::obj
