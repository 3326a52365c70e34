/*
 * Tests the readers for OBJ geometry and MTL material libraries. Text goes in whole or in pieces
 * of any length; out come vertices, triangles with indices counted from 0 and, when asked for,
 * groups of faces by material. Many cases pin down what is skipped quietly and what is an error,
 * because a ParseError carries a kind, a line number and a full message, all of which expect_error
 * checks. The groups are reduced to GroupView so that whole lists can be compared at once.
 */
#include "geometry/algo/obj.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace obj = lumora::geometry::algo::obj;

namespace {

using Faces = std::vector<std::int64_t>;

const char* kSevenVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\n";

obj::ObjContent flat(const std::string& text) {
  // With false the reader leaves group and material lines alone, even malformed ones; with true it
  // builds groups from them.
  return obj::read_obj(text, false);
}
obj::ObjContent grouped(const std::string& text) {
  return obj::read_obj(text, true);
}

void expect_error(const std::string& text, obj::ParseError::Kind kind, std::size_t line,
                  const std::string& message, bool as_mtl = false) {
  try {
    if (as_mtl)
      obj::read_mtl(text);
    else
      grouped(text);
    // Without this a text that parses cleanly would pass the test unnoticed.
    ADD_FAILURE() << "no error for:\n" << text;
  } catch (const obj::ParseError& e) {
    EXPECT_EQ(e.kind, kind) << e.what();
    EXPECT_EQ(e.line, line) << e.what();
    EXPECT_EQ(std::string(e.what()), message);
  }
}

struct GroupView {
  std::size_t first, count;
  std::string material;  // "-" for none
  bool operator==(const GroupView&) const = default;
};

std::vector<GroupView> groups_of(const obj::ObjContent& c) {
  std::vector<GroupView> out;
  // A material whose name really is "-" would look like none, so the tests avoid that name.
  for (const auto& g : c.groups)
    out.push_back({g.first_face, g.face_count, g.material.value_or("-")});
  return out;
}

// Gives exactly one triangle, so face counts in the group tests equal the number of times it is
// used.
const std::string kTri = "f 1 2 3\n";

}  // namespace

// ---------------------------------------------------------------------------------------
// Faces and vertices

TEST(ObjFaces, PolygonsFanAroundTheirFirstCorner) {
  // A face with n corners gives n - 2 triangles that all begin at its first corner: 1 2 3 4
  // becomes 0 1 2 and 0 2 3.
  const auto c = flat(std::string(kSevenVertices) + "f 1 2 3 4\nf 1 2 3 4 5\n");
  EXPECT_EQ(c.faces, (Faces{0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3, 0, 3, 4}));
}

TEST(ObjFaces, CornerForms) {
  // Only the part before the first slash is used, and a leading plus is allowed. Three equal
  // corners still give a triangle; degenerate faces are not filtered here.
  const auto c = flat(std::string(kSevenVertices) + "f 7/2/5 7//5 7\nf +1 2/1 3/1/1\n");
  EXPECT_EQ(c.faces, (Faces{6, 6, 6, 0, 1, 2}));
}

TEST(ObjFaces, NegativeIndicesCountBackFromTheLastVertexSoFar) {
  // Negative indices are resolved when the face is read. The first face sees three vertices, so -3
  // is 0; after the fourth vertex -1 is 3 and -4 is 0.
  const auto c = flat("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 5 5 5\nf -1 -2 -4\n");
  EXPECT_EQ(c.faces, (Faces{0, 1, 2, 3, 2, 0}));
}

TEST(ObjFaces, FewerThanThreeCornersGiveNothing) {
  // A line with too few corners is skipped before its tokens are read, so even "f x y" is no
  // error.
  EXPECT_TRUE(flat(std::string(kSevenVertices) + "f 1 2\nf 1\nf\nf x y\n").faces.empty());
}

TEST(ObjFaces, ACommentAfterTheCornersIsOneMoreCorner) {
  expect_error(std::string(kSevenVertices) + "f 1 2 3 # a comment\n",
               obj::ParseError::Kind::malformed, 8, "OBJ line 8: '#' is not a vertex index");
  // After the values a record uses, a comment is one of the tokens that are ignored.
  EXPECT_EQ(flat("v 1 2 3 # a comment\n").vertices, (std::vector<double>{1, 2, 3}));
}

TEST(ObjFaces, IndexOfAVertexDefinedLater) {
  const auto c = flat("f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n");
  EXPECT_EQ(c.faces, (Faces{0, 1, 2}));
}

// Indices are lowered by one (negative ones resolved) and not compared with the vertex count.
TEST(ObjFaces, IndicesOutsideTheVerticesAreKept) {
  const std::string v3 = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  // With three vertices read, -4 becomes 3 - 4 = -1, the same result as for 0 and -0. The smallest
  // 64-bit number is taken as 3 + INT64_MIN, which does not overflow.
  EXPECT_EQ(flat(v3 + "f 0 1 2\nf 1 2 9\nf -0 -4 -9223372036854775808\n").faces,
            (Faces{-1, 0, 1, 0, 1, 8, -1, -1, 3 + INT64_MIN}));
  EXPECT_TRUE(flat(v3 + "f 1 2 3\n").wide.empty());
}

// An index beyond 64 bits keeps its digits, and its entry holds the bound on its side.
TEST(ObjFaces, IndicesBeyondSixtyFourBits) {
  // The digits plus the offset give the true index: -1 for a positive number, and the count of
  // vertices read so far, here 1, for a negative one. The position points into the face list,
  // where the clamped value stands.
  const auto c = flat("v 0 0 0\nf 1 99999999999999999999 2 -99999999999999999999\n");
  EXPECT_EQ(c.faces, (Faces{0, INT64_MAX, 1, 0, 1, INT64_MIN}));
  ASSERT_EQ(c.wide.size(), 2u);
  EXPECT_EQ(c.wide[0].position, 1u);
  EXPECT_EQ(c.wide[0].digits, "99999999999999999999");
  EXPECT_EQ(c.wide[0].offset, -1);
  EXPECT_EQ(c.wide[1].position, 5u);
  EXPECT_EQ(c.wide[1].digits, "-99999999999999999999");
  EXPECT_EQ(c.wide[1].offset, 1);
}

TEST(ObjVertices, FirstThreeValuesAndIgnoredLines) {
  // Leading blanks and tabs are accepted, values after the third are dropped, and the capital V is
  // not a vertex, which leaves four vertices.
  const auto c = flat(
      "# comment\n\n   \n  v 1 2 3 4\nv\t5 6 7 0.5 0.5 0.5\nvt 0 0\nvn 0 0 1\no thing\ns 1\n"
      "mtllib a.mtl\nV 9 9 9\nv -1e3 +2.5 .5\nv inf -inf 1E-2\n");
  EXPECT_EQ(c.vertices.size(), 12u);
  EXPECT_EQ(std::vector<double>(c.vertices.begin(), c.vertices.begin() + 6),
            (std::vector<double>{1, 2, 3, 5, 6, 7}));
  EXPECT_EQ(c.vertices[6], -1000.0);
  EXPECT_EQ(c.vertices[7], 2.5);
  EXPECT_EQ(c.vertices[8], 0.5);
  EXPECT_TRUE(std::isinf(c.vertices[9]));
  EXPECT_EQ(c.vertices[11], 0.01);
}

TEST(ObjLines, LineEndsAndPiecesOfAnySize) {
  // Mixes the three kinds of line end and leaves the last line open, so finish has to complete it.
  const std::string text = "v 0 0 0\r\nv 1 0 0\rv 0 1 0\n\r\nf 1 2 3\r\ng a\rusemtl m\r\nf 3 2 1";
  const auto whole = grouped(text);
  EXPECT_EQ(whole.faces, (Faces{0, 1, 2, 2, 1, 0}));
  // In pieces of one character "\r" and "\n" arrive in separate calls, so the reader must remember
  // a "\r" from one call to the next or it would count an extra line.
  for (std::size_t piece : {1u, 2u, 3u, 7u}) {
    obj::ObjReader reader(true);
    for (std::size_t i = 0; i < text.size(); i += piece)
      reader.feed(std::string_view(text).substr(i, piece));
    const auto c = reader.finish();
    EXPECT_EQ(c.vertices, whole.vertices);
    EXPECT_EQ(c.faces, whole.faces);
    EXPECT_EQ(groups_of(c), groups_of(whole));
  }
  // "\r\n" is one line end: the bad record is on line 4.
  expect_error("v 0 0 0\r\nv 1 0 0\rv 0 1 0\nv x 0 0\n", obj::ParseError::Kind::malformed, 4,
               "OBJ line 4: 'x' is not a number");
}

// ---------------------------------------------------------------------------------------
// Errors

TEST(ObjErrors, NameTheLine) {
  const std::string v3 = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  // A missing value is reported as truncated; in the next case a third token is there but is no
  // number, so that one is malformed.
  expect_error(v3 + "v 1 2\n", obj::ParseError::Kind::truncated, 4,
               "OBJ line 4: 'v' needs 3 coordinates");
  expect_error(v3 + "v 1 2 # 3\n", obj::ParseError::Kind::malformed, 4,
               "OBJ line 4: '#' is not a number");
  expect_error("v 1 2 abc\n", obj::ParseError::Kind::malformed, 1,
               "OBJ line 1: 'abc' is not a number");
  // The C function strtod would read 0x10 and nan(1) as numbers, and removing the plus from "+-3"
  // would leave a valid one; the reader refuses all three.
  expect_error("v 1 2 0x10\n", obj::ParseError::Kind::malformed, 1,
               "OBJ line 1: '0x10' is not a number");
  expect_error("v 1 2 +-3\n", obj::ParseError::Kind::malformed, 1,
               "OBJ line 1: '+-3' is not a number");
  expect_error("v 1 2 nan(1)\n", obj::ParseError::Kind::malformed, 1,
               "OBJ line 1: 'nan(1)' is not a number");
  expect_error(v3 + "f 1 2 x/1\n", obj::ParseError::Kind::malformed, 4,
               "OBJ line 4: 'x/1' is not a vertex index");
  // The index must fill the token up to a slash or its end; a valid beginning is not enough.
  expect_error(v3 + "f 1 2 3#7\n", obj::ParseError::Kind::malformed, 4,
               "OBJ line 4: '3#7' is not a vertex index");
  expect_error(v3 + "f 1 2 /1\n", obj::ParseError::Kind::malformed, 4,
               "OBJ line 4: '/1' is not a vertex index");
  expect_error(v3 + "f 1 2 3.0\n", obj::ParseError::Kind::malformed, 4,
               "OBJ line 4: '3.0' is not a vertex index");
  expect_error(v3 + "g\nusemtl\n", obj::ParseError::Kind::truncated, 5,
               "OBJ line 5: 'usemtl' needs a material name");
}

TEST(ObjErrors, FlatReaderIgnoresGroupLines) {
  const auto c = flat("usemtl\ng\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  EXPECT_EQ(c.faces.size(), 3u);
  EXPECT_TRUE(c.groups.empty());
}

// ---------------------------------------------------------------------------------------
// Groups

TEST(ObjGroups, MaterialAppliesToTheFacesThatFollowIt) {
  const std::string v = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  using G = std::vector<GroupView>;
  // The order of the group line and the material line before a face makes no difference, as the
  // next check shows.
  EXPECT_EQ(groups_of(grouped(v + "g\nusemtl red\n" + kTri + "g\nusemtl blue\n" + kTri)),
            (G{{0, 1, "red"}, {1, 1, "blue"}}));
  EXPECT_EQ(groups_of(grouped(v + "usemtl red\ng\n" + kTri + "usemtl blue\ng\n" + kTri)),
            (G{{0, 1, "red"}, {1, 1, "blue"}}));
  // Faces before the first usemtl form a group without a material.
  EXPECT_EQ(groups_of(grouped(v + kTri + "usemtl red\n" + kTri + kTri)),
            (G{{0, 1, "-"}, {1, 2, "red"}}));
  // The material stays set across group lines; the same material does not split a group.
  EXPECT_EQ(
      groups_of(grouped(v + "g a\nusemtl red\n" + kTri + "g b\n" + kTri + "usemtl red\n" + kTri)),
      (G{{0, 1, "red"}, {1, 2, "red"}}));
  // Group lines with no faces between or after them leave no empty groups behind.
  EXPECT_EQ(groups_of(grouped(v + "g\ng\ng\n" + kTri + kTri + "g\n")), (G{{0, 2, "-"}}));
  EXPECT_EQ(groups_of(grouped(v + "usemtl a\nusemtl b\n" + kTri)), (G{{0, 1, "b"}}));
  EXPECT_TRUE(grouped(v + "g\nusemtl red\ng\n").groups.empty());
  // Only the first word after usemtl is the name.
  EXPECT_EQ(groups_of(grouped(v + "usemtl red green\n" + kTri)), (G{{0, 1, "red"}}));
  // Only a face of another material splits a group; a face with no triangle splits nothing.
  EXPECT_EQ(groups_of(grouped(v + "usemtl red\n" + kTri + "usemtl blue\nusemtl red\n" + kTri)),
            (G{{0, 2, "red"}}));
  EXPECT_EQ(groups_of(grouped(v + "usemtl red\n" + kTri + "usemtl blue\nf 1 2\n")),
            (G{{0, 1, "red"}}));
  EXPECT_EQ(groups_of(grouped(v + "usemtl red\n" + kTri + "usemtl blue\nf 1 2\n" + kTri)),
            (G{{0, 1, "red"}, {1, 1, "blue"}}));
}

// ---------------------------------------------------------------------------------------
// Material libraries

namespace {

std::array<double, 3> triple(const obj::MtlMaterial& m, const char* key) {
  const auto* v = m.find(key);
  EXPECT_NE(v, nullptr) << key;
  // EXPECT_NE does not stop the helper, so a missing key needs a fallback here instead of a null
  // dereference.
  return v ? std::get<std::array<double, 3>>(*v) : std::array<double, 3>{};
}

double scalar(const obj::MtlMaterial& m, const char* key) {
  const auto* v = m.find(key);
  EXPECT_NE(v, nullptr) << key;
  return v ? std::get<double>(*v) : 0.0;
}

}  // namespace

TEST(Mtl, EmptyLibraryHasOneUnnamedEmptyMaterial) {
  // The reader starts with an unnamed material, which remains the result when no newmtl follows.
  const auto lib = obj::read_mtl("");
  ASSERT_EQ(lib.size(), 1u);
  EXPECT_FALSE(lib[0].name.has_value());
  EXPECT_TRUE(lib[0].properties.empty());
}

TEST(Mtl, PropertiesAndMaterialsThatReachTheResult) {
  const auto lib = obj::read_mtl(
      "Kd 0.1 0.1 0.1\n"  // dropped at the first newmtl
      "newmtl red\nKa 0 0 0\nKd 1 0 0 extra\nKd 0.8 0.5 1\nd 0.5\nillum 2\nTr 0 # x\n"
      "newmtl textured\nmap_Kd tex.png\n"  // no property: absent
      "newmtl blue\nKd 0 0 1\nNs 10\nNi 1.5\nKs 1 1 1\n"
      "newmtl red\nKd 0.5 0.5 0.5\n"  // replaces red in its place
      "newmtl last\nmap_Kd x.png\n");
  // A material without properties is dropped when the next newmtl arrives, as with "textured", but
  // the final one is kept even if empty. The second "red" takes the place of the first and
  // inherits none of its properties.
  ASSERT_EQ(lib.size(), 3u);
  EXPECT_EQ(lib[0].name.value(), "red");
  EXPECT_EQ(triple(lib[0], "Kd"), (std::array<double, 3>{0.5, 0.5, 0.5}));
  EXPECT_EQ(lib[0].properties.size(), 1u);
  EXPECT_EQ(lib[1].name.value(), "blue");
  EXPECT_EQ(scalar(lib[1], "Ns"), 10.0);
  EXPECT_EQ(scalar(lib[1], "Ni"), 1.5);
  EXPECT_EQ(lib[1].properties[0].first, "Kd");
  EXPECT_EQ(lib[2].name.value(), "last");
  EXPECT_TRUE(lib[2].properties.empty());
}

TEST(Mtl, KeywordsAreCaseSensitiveAndValuesStoredAsRead) {
  // An unknown keyword such as "kd" is skipped, extra values are ignored, and of two "d" lines the
  // later one wins.
  const auto lib = obj::read_mtl("newmtl m\nkd 1 1 1\nKd 1 0 0 9\nillum 2\nd 0.5\nd 0.25\n");
  ASSERT_EQ(lib.size(), 1u);
  EXPECT_EQ(triple(lib[0], "Kd"), (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(scalar(lib[0], "illum"), 2.0);
  EXPECT_EQ(scalar(lib[0], "d"), 0.25);
  EXPECT_EQ(lib[0].find("kd"), nullptr);
}

TEST(Mtl, PropertiesWithoutAnyNewmtl) {
  const auto lib = obj::read_mtl("Kd 1 1 1\n");
  ASSERT_EQ(lib.size(), 1u);
  EXPECT_FALSE(lib[0].name.has_value());
  EXPECT_NE(lib[0].find("Kd"), nullptr);
}

TEST(Mtl, ErrorsNameTheLine) {
  expect_error("newmtl m\nKd 0.5\n", obj::ParseError::Kind::truncated, 2,
               "MTL line 2: 'Kd' needs 3 values", true);
  // The spectral and xyz forms of a colour are not supported and fail at their first word, which
  // is not a number.
  expect_error("newmtl m\nKa spectral a.rfl\n", obj::ParseError::Kind::malformed, 2,
               "MTL line 2: 'spectral' is not a number", true);
  expect_error("newmtl m\nKs xyz 1 1 1\n", obj::ParseError::Kind::malformed, 2,
               "MTL line 2: 'xyz' is not a number", true);
  expect_error("newmtl m\n\nNs\n", obj::ParseError::Kind::truncated, 3,
               "MTL line 3: 'Ns' needs a value", true);
  expect_error("newmtl\n", obj::ParseError::Kind::truncated, 1,
               "MTL line 1: 'newmtl' needs a material name", true);
  expect_error("newmtl m\nd half\n", obj::ParseError::Kind::malformed, 2,
               "MTL line 2: 'half' is not a number", true);
}

TEST(Mtl, PiecesOfAnySize) {
  const std::string text = "newmtl a\r\nKd 1 0 0\r\nnewmtl b\rKd 0 1 0";
  obj::MtlReader reader;
  // The view refers to a loop variable that is gone after the call, so the reader has to copy what
  // it still needs.
  for (const char ch : text) reader.feed(std::string_view(&ch, 1));
  const auto lib = reader.finish();
  ASSERT_EQ(lib.size(), 2u);
  EXPECT_EQ(triple(lib[1], "Kd"), (std::array<double, 3>{0, 1, 0}));
}
