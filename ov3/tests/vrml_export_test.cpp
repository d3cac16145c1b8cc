// VRML export: the exact text of a small two-sided mesh in both versions, the list layout, the
// camera's orientation, refusals, and a solved room that a VRML reader takes without a complaint.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <win32/user_script.h>

#include "dialog_test_support.h"
#include "mesh_support.h"
#include "ov3/vrml.h"
#include "ov_test_files.h"
#include "ov_test_programs.h"

namespace {

using ov_test::host;
using ov_test::win;
// Binary mode keeps every byte as written, so a caller can check the line ends themselves. A file
// that can't be opened gives an empty string, not an error.
std::string raw_text_of(const char* name) {
  std::ifstream f(host(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
// The file is written in the platform's text mode, whose lines end in CR LF.
std::string text_of(const char* name) {
  // Only s receives the file's bytes; out starts empty. A CR is dropped only when an LF follows
  // it, so a lone CR stays in the result and would still fail a comparison.
  std::string s = raw_text_of(name), out;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
  return out;
}
// The inverse of text_of, used on expected text so that it can be compared with raw bytes. Each LF
// gains a CR, so the input must hold bare LFs: text already in CR LF would come out with two CRs.
std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// A radiosity document in model units of half a core unit, seen from (1, 2, 3) along +Y.
struct Scene {
  // Members are initialised in the order they are declared, so doc has to stay ahead of view,
  // which points into the document's own array of views.
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_MATERIAL* plain = ov_new_default_material();
  _OV3_MATERIAL_REF ref{};
  _OV3_RENDER_VIEW* view = &doc->views[0];
  Scene() {
    doc->render_method = 1;
    doc->inverse_scale = 0.5;
    doc->mesh_params[1] = doc->mesh_params[2] = 1000.0;  // no subdivision
    // The first three values lie far above the last three, so the box starts inverted and holds no
    // point.
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    ref.material = plain;
    view->eye[0] = 1, view->eye[1] = 2, view->eye[2] = 3;
    // back points against the line of sight: -1 in y means looking along +Y.
    view->back[1] = -1;
  }
  // The document goes first and the material last, because ref, which the tests hand over with
  // their meshes, points at that material.
  ~Scene() {
    ov_close_document(doc);
    free_material(plain);
  }
  // Front colour (0.1 k, 0.2, 0.3) and back colour (0.5, 0.6, 0.1 k) for the k-th vertex made.
  void colour_vertices() {
    // Numbering starts again for each mesh. The vertex list runs from the newest to the oldest, so
    // the vertices are counted first and k then falls from n - 1 to 0. In a mesh of four corners
    // the head of the list gets k = 3, front (0.3, 0.2, 0.3) and back (0.5, 0.6, 0.3).
    for (_OV3_RMESH* m = doc->group_a.rmeshes; m; m = m->next) {
      int n = 0;
      for (_OV3_RMESH_VERTEX* v = m->vertices; v; v = v->next) ++n;
      int k = n;
      for (_OV3_RMESH_VERTEX* v = m->vertices; v; v = v->next) {
        --k;
        const float f[3] = {0.1f * k, 0.2f, 0.3f}, b[3] = {0.5f, 0.6f, 0.1f * k};
        std::memcpy(v->front, f, sizeof f);
        std::memcpy(v->back, b, sizeof b);
      }
    }
  }
};

TEST(VrmlExport, ATwoSidedMeshInBothVersions) {
  Scene scene;
  ASSERT_EQ(1, ov_test_add_mesh(scene.doc, {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 1}, {{0, 1, 2, 3}}, &scene.ref));
  scene.colour_vertices();
  ASSERT_EQ(1, ov_write_vrml(win("two.wrl").c_str(), scene.doc, scene.view, 1, 2, nullptr));
  // A model point (x, y, z) comes out as (0.5x, 0.5z, -0.5y): the eye (1, 2, 3) becomes (0.5, 1.5,
  // -1), and y = 0 prints as -0.00000. Points are written in the order of corners 2, 3, 0, 1,
  // which the red values 0.2, 0.3, 0.0, 0.1 confirm. The triangle "2 3 0" is therefore corners 0,
  // 1, 2, and the back shape lists it reversed as "0 3 2" over the same coordinates.
  EXPECT_EQ(crlf(
      "#VRML V2.0 utf8\n"
      "Viewpoint {\n"
      " position 0.50000 1.50000 -1.00000\n"
      "}\n"
      "\n"
      "Shape {\n"
      " geometry IndexedFaceSet {\n"
      "  coord DEF OV3_COORDS Coordinate {\n"
      "   point [\n"
      "    1.00000 0.00000 -1.00000, 0.00000 0.50000 -1.00000, 0.00000 0.00000 -0.00000, 1.00000 0.00000 -0.00000\n"
      "   ]\n"
      "  }\n"
      "  coordIndex [\n"
      "    2 3 0 -1, 0 1 2 -1\n"
      "   ]\n"
      "  color Color {\n"
      "   color [\n"
      "    0.200 0.200 0.300, 0.300 0.200 0.300, 0.000 0.200 0.300, 0.100 0.200 0.300\n"
      "   ]\n"
      "  }\n"
      " }\n"
      "}\n"
      "\n"
      "Shape {\n"
      " geometry IndexedFaceSet {\n"
      "  coord USE OV3_COORDS\n"
      "  coordIndex [\n"
      "    0 3 2 -1, 2 1 0 -1\n"
      "   ]\n"
      "  color Color {\n"
      "   color [\n"
      "    0.500 0.600 0.200, 0.500 0.600 0.300, 0.500 0.600 0.000, 0.500 0.600 0.100\n"
      "   ]\n"
      "  }\n"
      " }\n"
      "}\n"),
      raw_text_of("two.wrl"));

  ASSERT_EQ(1, ov_write_vrml(win("two1.wrl").c_str(), scene.doc, scene.view, 1, 1, nullptr));
  // Version 1.0 keeps the current coordinates as state, so Coordinate3 appears once and serves
  // both face sets, while each side sets its own Material. The colours are bound per vertex index,
  // which is why materialIndex repeats coordIndex.
  EXPECT_EQ(crlf(
      "#VRML V1.0 ascii\n"
      "PerspectiveCamera {  position 0.50000 1.50000 -1.00000 }\n"
      "MaterialBinding {value PER_VERTEX_INDEXED}\n"
      "ShapeHints {vertexOrdering COUNTERCLOCKWISE shapeType SOLID}\n"
      "Coordinate3 {\n"
      " point [\n"
      "    1.00000 0.00000 -1.00000, 0.00000 0.50000 -1.00000, 0.00000 0.00000 -0.00000, 1.00000 0.00000 -0.00000\n"
      " ]\n"
      "}\n"
      "Material {\n"
      " diffuseColor [\n"
      "    0.200 0.200 0.300, 0.300 0.200 0.300, 0.000 0.200 0.300, 0.100 0.200 0.300\n"
      " ]\n"
      "}\n"
      "IndexedFaceSet {\n"
      " coordIndex [\n"
      "    2, 3, 0, -1, 0, 1, 2, -1\n"
      " ]\n"
      " materialIndex [\n"
      "    2, 3, 0, -1, 0, 1, 2, -1\n"
      " ]\n"
      " }\n"
      "Material {\n"
      " diffuseColor [\n"
      "    0.500 0.600 0.200, 0.500 0.600 0.300, 0.500 0.600 0.000, 0.500 0.600 0.100\n"
      " ]\n"
      "}\n"
      "IndexedFaceSet {\n"
      " coordIndex [\n"
      "    0, 3, 2, -1, 2, 1, 0, -1\n"
      " ]\n"
      " materialIndex [\n"
      "    0, 3, 2, -1, 2, 1, 0, -1\n"
      " ]\n"
      " }\n"),
      raw_text_of("two1.wrl"));
}

TEST(VrmlExport, NineVerticesMakeLinesOfFourFourAndOne) {
  Scene scene;
  std::vector<double> grid;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) grid.insert(grid.end(), {double(x), double(y), 0.0});
  // The four quads share their corners, with vertex (x, y) at index 3y + x. The count of nine
  // holds only if a shared corner is written once.
  ASSERT_EQ(1, ov_test_add_mesh(scene.doc, grid, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}, &scene.ref));
  ASSERT_EQ(1, ov_write_vrml(win("nine.wrl").c_str(), scene.doc, scene.view, 1, 2, nullptr));
  const std::string text = text_of("nine.wrl");
  // The 8 is the length of "point [\n", so begin lands on the first line of coordinates; end is
  // the start of the line with the closing bracket.
  const size_t begin = text.find("point [\n") + 8, end = text.find("   ]\n", begin);
  ASSERT_NE(std::string::npos, end);
  std::vector<int> per_line;
  size_t at = begin;
  while (at < end) {
    const size_t eol = text.find('\n', at);
    const std::string line = text.substr(at, eol - at);
    EXPECT_EQ("    ", line.substr(0, 4));
    // A comma separates two points. A line that ends in a space has its last point's comma counted
    // already; the final line has no trailing comma and needs one more. A lone last point gives 0
    // + 1 = 1.
    per_line.push_back(static_cast<int>(std::count(line.begin(), line.end(), ',')) + (line.back() == ' ' ? 0 : 1));
    at = eol + 1;
  }
  EXPECT_EQ((std::vector<int>{4, 4, 1}), per_line);
}

TEST(VrmlExport, TheCameraTurnsFromTheDefaultViewOntoTheView) {
  struct Case {
    double back[3];
    const char* orientation;  // nullptr: no orientation line
  } cases[] = {
      {{-1, 0, 0}, " orientation 0.00000 -1.00000 0.00000 1.57080\n"},
      {{0, -1, 0}, nullptr},                                              // along +Y: VRML's own view
      {{0, 1, 0}, " orientation 0.00000 1.00000 0.00000 3.14159\n"},  // along -Y: a half turn
      {{0.0005, -0.99999987, 0}, nullptr},                                // within a thousandth of a radian
      {{0, 0, 1}, " orientation -1.00000 0.00000 0.00000 1.57080\n"},     // looking down
  };
  for (const Case& c : cases) {
    Scene scene;
    // The model's +Y is VRML's -Z, the default line of sight. For back (-1, 0, 0) the view runs
    // along +X, which -Z reaches by a quarter turn about -Y.
    for (int a = 0; a < 3; ++a) scene.view->back[a] = c.back[a];
    for (int version : {1, 2}) {
      // The scene has no meshes, so this also requires that an empty document exports
      // successfully.
      ASSERT_EQ(1, ov_write_vrml(win("camera.wrl").c_str(), scene.doc, scene.view, 1, version, nullptr));
      const std::string text = text_of("camera.wrl");
      const size_t at = text.find(" orientation");
      if (!c.orientation) {
        EXPECT_EQ(std::string::npos, at) << text;
      } else {
        ASSERT_NE(std::string::npos, at) << text;
        EXPECT_EQ(c.orientation, text.substr(at, text.find('\n', at) + 1 - at));
      }
    }
  }
}

TEST(VrmlExport, RefusesOtherVersionsAndFilesItCannotWrite) {
  Scene scene;
  ASSERT_EQ(1, ov_test_add_mesh(scene.doc, {0, 0, 0, 2, 0, 0, 2, 2, 0}, {{0, 1, 2}}, &scene.ref));
  for (int version : {0, 3, -1}) EXPECT_EQ(0, ov_write_vrml(win("v.wrl").c_str(), scene.doc, scene.view, 1, version, nullptr));
  // A refused version must not even create the file. The next call uses a valid version, so only
  // the missing folder can make it fail.
  EXPECT_FALSE(std::ifstream(host("v.wrl")).good());
  EXPECT_EQ(0, ov_write_vrml(win("missing folder\\v.wrl").c_str(), scene.doc, scene.view, 1, 2, nullptr));
}

TEST(VrmlExport, TheModalProgressWindowClosesWhenTheWritingEnds) {
  use_core_resources();
  Scene scene;
  ASSERT_EQ(1, ov_test_add_mesh(scene.doc, {0, 0, 0, 2, 0, 0, 2, 2, 0}, {{0, 1, 2}}, &scene.ref));
  // However the writer's end and the window's start fall, the call comes back with the file. The
  // user presses OK (without a script a non-interactive window would be cancelled at once).
  for (int i = 0; i < 20; ++i) {
    // Each round starts with an empty script, so a click that an earlier round left unused can't
    // carry over into this one.
    ovw::script_clear();
    ovw::script_click(IDOK);
    ASSERT_EQ(1, ov_write_vrml(win("window.wrl").c_str(), scene.doc, scene.view, 1, 2, nullptr));
    EXPECT_EQ(std::u16string(scene.doc->progress.caption), u"Writing VRML File");
  }
  EXPECT_NE(std::string::npos, text_of("window.wrl").find("coordIndex"));
}

// Cancel in the progress window stops the writer before its next mesh; the file written before
// stays as it was, and no half file is left beside it.
TEST(VrmlExport, ACancelledExportLeavesTheEarlierFile) {
  use_core_resources();
  Scene scene;
  // Cancelling takes effect between meshes, so the scene needs many of them: 3000 single triangles
  // in rows of 60. For i = 61 the triangle starts at (1, 1).
  for (int i = 0; i < 3000; ++i) {
    const double x = i % 60, y = i / 60;
    ASSERT_EQ(1, ov_test_add_mesh(scene.doc, {x, y, 0, x + 1, y, 0, x + 1, y + 1, 0}, {{0, 1, 2}}, &scene.ref));
  }
  {
    std::ofstream earlier(host("cancel.wrl"), std::ios::binary);
    earlier << "earlier";
  }
  int cancelled = 0;
  // The writer may finish before the click arrives. The call then returns 1 and has replaced the
  // file, so the old content is put back and the attempt repeated, up to five times.
  for (int attempt = 0; attempt < 5 && !cancelled; ++attempt) {
    ovw::script_clear();
    ovw::script_click(IDCANCEL);
    if (ov_write_vrml(win("cancel.wrl").c_str(), scene.doc, scene.view, 1, 2, nullptr) == 0) cancelled = 1;
    else
      std::ofstream(host("cancel.wrl"), std::ios::binary | std::ios::trunc) << "earlier";
  }
  // Without a real cancellation the next check would prove nothing, since the loop itself would
  // have restored "earlier".
  ASSERT_EQ(1, cancelled);
  EXPECT_EQ("earlier", raw_text_of("cancel.wrl"));
  EXPECT_FALSE(std::ifstream(host("cancel.wrl.tmp~")).good());
  // Written whole, the export replaces it.
  ovw::script_clear();
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_write_vrml(win("cancel.wrl").c_str(), scene.doc, scene.view, 1, 2, nullptr));
  EXPECT_NE(std::string::npos, text_of("cancel.wrl").find("coordIndex"));
}

TEST(VrmlExport, AVrmlReaderTakesASolvedRoomInBothVersions) {
  OvReferenceRoom room(0.5);
  ASSERT_TRUE(room.ok);
  room.doc->inverse_scale = 1.0;
  room.light(5.0, 5.0, 7.5, 80.0);
  ASSERT_TRUE(room.run(4));
  _OV3_RENDER_VIEW* view = &room.doc->views[0];
  view->eye[0] = 5, view->eye[1] = 1, view->eye[2] = 5;
  // The two components form a unit vector, 0.36 + 0.64 = 1, for a view along (0.6, 0.8, 0).
  view->back[0] = -0.6, view->back[1] = -0.8;
  const char* names[2][2] = {{"room1.wrl", "flat1.wrl"}, {"room2.wrl", "flat2.wrl"}};
  for (int version : {1, 2})
    for (int colours : {1, 0}) {
      // Each combination gets its own file: version 2 without colours is names[1][1], "flat2.wrl".
      const char* name = names[version - 1][colours ? 0 : 1];
      ASSERT_EQ(1, ov_write_vrml(win(name).c_str(), room.doc, view, colours, version, nullptr));
      const std::string text = text_of(name);
      int written = 0;
      for (size_t at = text.find("IndexedFaceSet"); at != std::string::npos; at = text.find("IndexedFaceSet", at + 1))
        ++written;
      // The export must hold at least one face set; otherwise the comparison of counts below could
      // pass as 0 = 0.
      EXPECT_GE(written, 1) << name;
      int rewritten = 0;
      // An empty string means that the reader had no complaint. The count it passes back must
      // match the face sets found in the text, so a shape that is skipped silently also fails.
      EXPECT_EQ("", ov_test_vrml_reader_errors(host(name), &rewritten)) << name;
      EXPECT_EQ(written, rewritten) << name;
    }
}

}  // namespace
