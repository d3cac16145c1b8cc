// Plants: a placed plant's settings and refusals, the generation context in any unit, its outline and
// branch skeleton, its parameter text, the definition facts it reads from a library, its growth in a
// document and in a rendering; plant definitions from templates, libraries and document blocks, their
// name lists and the editor they open.
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/plant.h"
#include "ov3/plant_previewer.h"
#include "ov3objects/document.h"
#include "ov3objects/param_text.h"
#include "ov3objects/plant.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"
#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <win32/files.h>
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/commctrl.h>
#include <win32/user_script.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Copies the bytes from the given start up to the write offset, so the result stays valid when the
// buffer changes or goes.
std::vector<BYTE> block_of(COv3WriteBuffer& buffer, int from = 0) {
  const BYTE* p = static_cast<const BYTE*>(buffer.Buffer());
  return std::vector<BYTE>(p + from, p + buffer.Offset());
}

// The keys of a parameter text, in their order.
std::vector<std::u16string> keys_of(const std::vector<BYTE>& text) {
  // Characters are put together from byte pairs and gathered until a newline; the key is what
  // stands before the tab. "Seed\t7\n" with its zero gives "Seed". The zeros between lines are
  // dropped, and text after the last newline yields no key.
  std::vector<std::u16string> keys;
  std::u16string line;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    // The low byte comes first in the text.
    const char16_t c = static_cast<char16_t>(text[i] | text[i + 1] << 8);
    if (c == u'\n') {
      keys.push_back(line.substr(0, line.find(u'\t')));
      line.clear();
    } else if (c != 0) {
      line += c;
    }
  }
  return keys;
}

// Plant libraries in the support folder of the test's own drive.
struct Libraries {
  // The core finds plant libraries through global folder names, so an object of this type must
  // live as long as the test looks anything up by name.
  Libraries() {
    CreateDirectoryW(u"C:\\Support", nullptr);
    u16cpy(ov_support_dir, u"C:\\Support\\");
    u16cpy(ov_home_dir, u"C:\\home\\");
  }
  // Empties both folder names, so that later tests don't find this test's libraries.
  ~Libraries() { ov_support_dir[0] = ov_home_dir[0] = 0; }
  // A new library holding the definition of the template kind under name.
  void add(const WCHAR* library, const WCHAR* name, int kind) {
    const std::u16string path = std::u16string(u"C:\\Support\\") + library + u".plib";
    // CREATE_ALWAYS would empty an existing file, so a library is created once, and further
    // definitions are added to it.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      HANDLE file = ov_plantfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
      // A failed ASSERT leaves this function, not the test that called it.
      ASSERT_NE(INVALID_HANDLE_VALUE, file);
      // Closed before Save, which opens the library itself from its name.
      CloseHandle(file);
    }
    COv3PlantDef def(kind);
    ASSERT_NE(0, def.Save(name, library, nullptr));
  }
};

// ---- Settings ---------------------------------------------------------------------------------------
TEST(Plant, DefaultsFollowTheDocumentScaleAndTheDiameterIsClamped) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Plant plant(&doc);
  // In metres the defaults are 8, 1 and 16 inches: 0.2032, 0.0254 and 0.4064.
  EXPECT_EQ(0.2032, plant.Diameter());
  EXPECT_EQ(0.0254, plant.MinDiameter());
  EXPECT_EQ(0.4064, plant.MaxDiameter());
  EXPECT_EQ(999, plant.Seed());
  EXPECT_EQ(3, plant.Season());
  EXPECT_EQ(2, plant.LOD());
  EXPECT_EQ(1, plant.Flags());
  EXPECT_EQ(4, plant.GroundcoverTileType());
  EXPECT_EQ(1.0f, plant.FoliageDensity());
  EXPECT_STREQ("* PLANT *", plant.IdString());
  // A diameter outside the range is moved to the nearer limit and not refused.
  plant.SetDiameter(1.0);
  EXPECT_EQ(0.4064, plant.Diameter());
  plant.SetDiameter(0.0);
  EXPECT_EQ(0.0254, plant.Diameter());

  COv3Doc inches;
  // The scale is set before the plant is made. The default size then comes out in the document's
  // unit: 0.2032 / 0.0254 = 8.
  ASSERT_EQ(1, inches.SetScale(0.0254));
  COv3Plant small(&inches);
  EXPECT_NEAR(8.0, small.Diameter(), 1e-12);
  EXPECT_NEAR(16.0, small.MaxDiameter(), 1e-12);

  // Neither vector has length 1. SetAxes normalises them, so 3 comes back as 1 and -2 as -1.
  const double x[3] = {0, 3, 0}, y[3] = {-2, 0, 0};
  plant.SetAxes(x, y);
  double ax[3], ay[3];
  plant.Axes(ax, ay);
  EXPECT_EQ(1.0, ax[1]);
  EXPECT_EQ(-1.0, ay[0]);
  // Here the second argument 0 sets bits and 1 clears them: 0x1 with 0x12 gives 0x13, and without
  // 0x2 it is 0x11.
  plant.SetFlagBits(0x12, 0);
  EXPECT_EQ(0x13, plant.Flags());
  EXPECT_EQ(1, plant.IsGroundcover());
  plant.SetFlagBits(0x2, 1);
  EXPECT_EQ(0x11, plant.Flags());
}

TEST(Plant, NamesOutlinePointsAndRefusedIndices) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Plant plant(&doc);
  plant.SetName(u"Quercus");
  WCHAR buffer[8] = u"xxxxxxx";
  // A capacity of 4 holds three characters and the terminator. Cutting the name still counts as
  // success.
  EXPECT_EQ(1, plant.Name(buffer, 4));
  EXPECT_EQ(std::u16string(u"Que"), std::u16string(buffer));
  // No room for even the terminator: refused, and nothing is written before the buffer.
  for (int capacity : {0, -1}) {
    // The plant is handed the address of the second character, so a terminator written at capacity
    // - 1 would land on the a or the b.
    WCHAR guarded[3] = {u'a', u'b', 0};
    EXPECT_EQ(0, plant.Name(guarded + 1, capacity));
    EXPECT_EQ(0, plant.Library(guarded + 1, capacity));
    EXPECT_EQ(0, plant.BotanicalName(guarded + 1, capacity));
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(guarded));
  }
  EXPECT_EQ(1, plant.Name(buffer, 1));
  EXPECT_EQ(0, buffer[0]);

  // The tile size and the triangle's point 2 are the same stored pair: X is its coordinate 0 and Y
  // its coordinate 1. Setting one changes what the other reports.
  EXPECT_EQ(1, plant.SetGroundcoverTileSizeX(5.0));
  EXPECT_EQ(5.0, plant.GroundcoverTriangleCoord(2, 0));
  EXPECT_EQ(1, plant.SetGroundcoverTriangleCoord(2, 1, 6.0));
  EXPECT_EQ(6.0, plant.GroundcoverTileSizeY());
  // A refused type leaves the old one in place; types 3 and 4 are the triangle and the rectangle.
  EXPECT_EQ(0, plant.SetGroundcoverTileType(5));
  EXPECT_EQ(1, plant.SetGroundcoverTileType(3));
  EXPECT_EQ(3, plant.GroundcoverTileType());

  const double pairs[3][2] = {{7, 8}, {9, 10}, {11, 12}};
  double out[3][2] = {};
  // The range runs from first up to but not including end, and the source is read from its own
  // start. Points 1 and 2 thus take the first two pairs, point 0 keeps its default of 1, and the
  // pair 11, 12 is not used.
  EXPECT_EQ(1, plant.SetGroundcoverTrianglePoints(1, 3, pairs));
  EXPECT_EQ(1, plant.GroundcoverTrianglePoints(0, 3, out));
  EXPECT_EQ(1.0, out[0][0]);
  EXPECT_EQ(8.0, out[1][1]);
  EXPECT_EQ(9.0, out[2][0]);

  const struct {
    int first, end;
  } ranges[] = {{-1, 2}, {0, 4}, {2, 5}};
  for (const auto& r : ranges) {
    EXPECT_EQ(0, plant.SetGroundcoverTrianglePoints(r.first, r.end, pairs)) << r.first << ".." << r.end;
    EXPECT_EQ(0, plant.GroundcoverTrianglePoints(r.first, r.end, out)) << r.first << ".." << r.end;
  }
  const struct {
    int point, coordinate;
  } coords[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {1 << 20, 0}};
  // A getter has no way to report a refusal apart from its value, so an index out of range reads
  // as 0.0, while the setter answers 0 and stores nothing.
  for (const auto& c : coords) {
    EXPECT_EQ(0, plant.SetGroundcoverTriangleCoord(c.point, c.coordinate, 1.0)) << c.point << "," << c.coordinate;
    EXPECT_EQ(0.0, plant.GroundcoverTriangleCoord(c.point, c.coordinate)) << c.point << "," << c.coordinate;
  }
  EXPECT_EQ(1, plant.GroundcoverTrianglePoints(0, 3, out));
  EXPECT_EQ(9.0, out[2][0]);  // nothing moved
}

// ---- Generation context -----------------------------------------------------------------------------
struct ContextProbe : COv3Plant {
  using COv3Plant::COv3Plant;
  using COv3Plant::FillContext;
};

// The allowed difference is 1e-9 of the wanted value but at least 1e-9 itself, so that values near
// zero don't demand exact equality. For a wanted 200 it is 2e-7.
void expect_relative(double want, double got, const std::string& what) {
  EXPECT_LE(std::fabs(want - got), 1e-9 * std::max(1.0, std::fabs(want))) << what << ": " << want << " " << got;
}

TEST(Plant, TheContextIsTheSameInInchesAndInMetres) {
  COv3Toolkit toolkit;
  // Both documents describe the same plant in different units. As the core works in its own unit,
  // the two contexts must agree up to rounding.
  COv3Doc metres, inches;
  ASSERT_EQ(1, inches.SetScale(0.0254));
  metres.SetSeason(5);
  inches.SetSeason(5);
  for (int tile : {3, 4}) {
    for (int own_season : {0, OV3_PLANT_OWN_SEASON}) {
      ContextProbe m(&metres), i(&inches);
      const double at[3] = {1.5, -2.0, 0.25}, x[3] = {0.6, 0.8, 0}, y[3] = {-0.8, 0.6, 0};
      // Model lengths are divided by the scale for the document in inches, so that multiplying by
      // it leads back to the same core position.
      const double at_inches[3] = {at[0] / 0.0254, at[1] / 0.0254, at[2] / 0.0254};
      m.SetLocation(at);
      i.SetLocation(at_inches);
      const double pairs[3][2] = {{0.5, 0.2}, {0.1, 0.7}, {2.0, 3.0}};  // core units in both
      for (ContextProbe* p : {&m, &i}) {
        p->SetAxes(x, y);
        p->SetGroundcoverTileType(tile);
        p->SetGroundcoverTrianglePoints(0, 3, pairs);
        // SetFlagBits takes 0 to set and 1 to clear, hence the turned-round choice.
        p->SetFlagBits(OV3_PLANT_OWN_SEASON, own_season ? 0 : 1);
        p->SetSeed(31);
        p->SetLOD(3);
        p->SetPrune(0.25);
        p->SetFoliageDensity(0.5f);
      }
      m.SetDiameter(0.3);
      // The diameter is in model units, unlike the tile pairs above, so it needs converting.
      i.SetDiameter(0.3 / 0.0254);
      _OV3_PLANT_INSTANCE cm, ci;
      m.FillContext(&metres, &cm);
      i.FillContext(&inches, &ci);
      const std::string tag = "tile " + std::to_string(tile) + " own season " + std::to_string(own_season);
      for (int a = 0; a < 3; ++a) {
        expect_relative(cm.origin[a], ci.origin[a], tag + " origin");
        for (int k = 0; k < 3; ++k) expect_relative(cm.axis[k][a], ci.axis[k][a], tag + " axis");
        for (int v = 0; v < 4; ++v) expect_relative(cm.tile[v][a], ci.tile[v][a], tag + " tile");
      }
      // The context holds a radius in core units: half of 0.3.
      expect_relative(0.15, cm.base_radius, tag + " radius");
      expect_relative(cm.base_radius, ci.base_radius, tag + " radius");
      EXPECT_EQ(1.5, cm.origin[0]);
      // The third axis is not given but made from the other two: 0.6 * 0.6 + 0.8 * 0.8 = 1.
      EXPECT_EQ(1.0, cm.axis[2][2]);  // x cross y
      EXPECT_EQ(tile, ci.tile_type);
      // With its own season flag the plant uses its default 3; without it, the document's 5 wins.
      EXPECT_EQ(own_season ? 3 : 5, ci.season) << tag;
      EXPECT_EQ(cm.season, ci.season);
      EXPECT_EQ(31, ci.seed);
      EXPECT_EQ(3, ci.detail);
      EXPECT_EQ(0.25f, ci.prune);
      EXPECT_EQ(0.5f, ci.foliage_density);
      EXPECT_EQ(1.0f, ci.branch_density);
      EXPECT_EQ(1.0, ci.length_scale);
      EXPECT_EQ(inches.Data(), ci.document);
      // The outline: a triangle's points are offsets along the axes, a rectangle walks round its size.
      const double* corner = tile == 3 ? cm.tile[2] : cm.tile[3];
      // Each offset is taken along both axes from x = 1.5. The triangle's second point (0.1, 0.7)
      // gives 1.5 + 0.06 - 0.56 = 1.0. The rectangle's last corner is the Y size alone, 1.5 - 2.4
      // = -0.9.
      const double want = tile == 3 ? 1.5 + 0.1 * 0.6 - 0.7 * 0.8 : 1.5 - 3.0 * 0.8;
      expect_relative(want, corner[0], tag + " outline");
    }
  }
}

// ---- Outline and branch skeleton --------------------------------------------------------------------
struct Drawn {
  // One entry per call of the callback: how many segments it got, and their points. The answer is
  // handed back to the generator, and a test sets it to 0 to ask for a stop.
  std::vector<int> counts;
  std::vector<std::vector<std::array<double, 3>>> elements;
  int answer = 1;
};
// Copies the points during the call, so the tests don't depend on how long the generator keeps
// them.
int draw(int count, const double (*points)[3], void* user) {
  auto* d = static_cast<Drawn*>(user);
  d->counts.push_back(count);
  d->elements.emplace_back();
  // The count is of segments, so there is one point more than that.
  for (int i = 0; i <= count; ++i) d->elements.back().push_back({points[i][0], points[i][1], points[i][2]});
  return d->answer;
}

TEST(Plant, AGroundcoverOutlineIsClosedInModelUnits) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  // At scale 2 one model unit is two core units, so core sizes are halved on their way to the
  // callback while the location, already in model units, is not.
  ASSERT_EQ(1, doc.SetScale(2.0));
  COv3Plant plant(&doc);
  plant.SetFlagBits(OV3_PLANT_GROUNDCOVER, 0);
  const double at[3] = {1, 1, 0};
  plant.SetLocation(at);
  plant.SetGroundcoverTileSizeX(2.0);  // core units: 1 and 1.5 in the model
  plant.SetGroundcoverTileSizeY(3.0);
  Drawn rectangle;
  // A finished outline answers 2, whereas a finished tree skeleton answers 1.
  EXPECT_EQ(2, plant.GenerateWireframe(&doc, draw, &rectangle));
  ASSERT_EQ(std::vector<int>{4}, rectangle.counts);
  // Four segments need five points, and the last repeats the first to close the outline.
  const std::vector<std::array<double, 3>> corners = {{1, 1, 0}, {2, 1, 0}, {2, 2.5, 0}, {1, 2.5, 0}, {1, 1, 0}};
  EXPECT_EQ(corners, rectangle.elements[0]);

  plant.SetGroundcoverTileType(3);
  const double pairs[2][2] = {{2, 0}, {0, 4}};
  plant.SetGroundcoverTrianglePoints(0, 2, pairs);
  Drawn triangle;
  // The callback's 0 becomes the answer of GenerateWireframe, even though the whole outline went
  // out in a single call.
  triangle.answer = 0;
  EXPECT_EQ(0, plant.GenerateWireframe(&doc, draw, &triangle));
  ASSERT_EQ(std::vector<int>{3}, triangle.counts);
  // The triangle runs from the location through points 0 and 1: (2,0) halved gives (2,1), and
  // (0,4) halved gives (1,3). Point 2 has no part in it.
  const std::vector<std::array<double, 3>> points = {{1, 1, 0}, {2, 1, 0}, {1, 3, 0}, {1, 1, 0}};
  EXPECT_EQ(points, triangle.elements[0]);
}

TEST(Plant, ATreeSkeletonStartsAtItsLocationAndStopsWhenAsked) {
  Libraries libraries;
  // The definition must be in the library before the wireframe is asked for, since the plant
  // itself holds just the two names.
  libraries.add(u"Grove", u"Oak", 0);
  COv3Toolkit toolkit;
  COv3Doc doc;
  ASSERT_EQ(1, doc.SetScale(2.0));
  COv3Plant plant(&doc);
  plant.SetName(u"Oak");
  plant.SetLibrary(u"Grove");
  const double at[3] = {1, 2, 3};
  plant.SetLocation(at);
  Drawn all;
  EXPECT_EQ(1, plant.GenerateWireframe(&doc, draw, &all));
  ASSERT_GT(all.counts.size(), 3u);
  // The trunk is the first element, and its first point is the plant's location in model units.
  EXPECT_EQ((std::array<double, 3>{1, 2, 3}), all.elements[0][0]);
  for (size_t e = 0; e < all.counts.size(); ++e) {
    EXPECT_GE(all.counts[e], 1);
    // Each segment starts where the one before it ended: a connected polyline per branch.
    for (const auto& p : all.elements[e])
      for (double v : p) EXPECT_TRUE(std::isfinite(v));
  }
  // The trunk rises along the plant's z axis, in model units (half the core's at scale 2).
  const auto& trunk = all.elements[0];
  EXPECT_GT(trunk.back()[2], 3.0);

  Drawn first_only;
  // A callback answering 0 ends the growth at once, so exactly one element arrives.
  first_only.answer = 0;
  EXPECT_EQ(0, plant.GenerateWireframe(&doc, draw, &first_only));
  EXPECT_EQ(1u, first_only.counts.size());

  // No definition of this name was added to the library: the answer is 0 and the callback isn't
  // called.
  plant.SetName(u"Elm");
  Drawn none;
  EXPECT_EQ(0, plant.GenerateWireframe(&doc, draw, &none));
  EXPECT_TRUE(none.counts.empty());
}

// The deepest branch level is not drawn: with the tree's twigs given geometry (levels 0 to 2 at
// high detail), the skeleton holds exactly the trunk and branch elements the generator grows.
int count_levels(_OV3_PLANT_INSTANCE* c, void* user) {
  // The level is held at 7 at most, so that at() stays inside the eight slots even for a deeper
  // plant.
  ++static_cast<std::array<int, 8>*>(user)->at(std::min(c->level, 7));
  return 1;
}

TEST(Plant, TheSkeletonLeavesOutTheDeepestLevel) {
  Libraries libraries;
  // This also creates the library file, without which the Save below would answer 0.
  libraries.add(u"Grove", u"Oak", 0);
  COv3PlantDef def;
  auto* record = static_cast<_OV3_PLANT*>(def.Data());
  _OV3_PLANT_COMPONENT* deepest = record->root;
  while (deepest->branch) deepest = deepest->branch;
  // Without geometry the twigs would not be counted as a level, and branches would be the deepest.
  // Clearing the flag gives the depth of 2 asserted next.
  deepest->flags &= ~OV3_PLANT_NO_GEOMETRY;
  ASSERT_EQ(2, ov_pl_get_recursion_depth(record));
  ASSERT_NE(0, def.Save(u"Willow", u"Grove", nullptr));
  COv3Toolkit toolkit;
  COv3Doc doc;
  ContextProbe plant(&doc);
  plant.SetName(u"Willow");
  plant.SetLibrary(u"Grove");
  // The detail must be high enough for level 2 to grow at all, or there would be nothing to leave
  // out.
  plant.SetLOD(3);
  _OV3_PLANT_INSTANCE context;
  plant.FillContext(&doc, &context);
  // Set after FillContext, which fills in the whole context. The counter then sees each segment
  // call of the real generator.
  context.segment_fn = count_levels;
  std::array<int, 8> levels{};
  ASSERT_EQ(1, ov_generate_plant(u"Willow", u"Grove", &context, &levels));
  // Makes sure that the deepest level grew. Otherwise the sum below would hold even if the
  // skeleton left nothing out.
  ASSERT_GT(levels[2], 0);
  Drawn drawn;
  ASSERT_EQ(1, plant.GenerateWireframe(&doc, draw, &drawn));
  // The skeleton uses the same plant settings, seed included, so its elements can be compared one
  // for one with the generator's counts at levels 0 and 1.
  EXPECT_EQ(size_t(levels[0] + levels[1]), drawn.counts.size());
}

// ---- Record -----------------------------------------------------------------------------------------
TEST(Plant, TheTextRoundTripsByteForByteWithoutTheFoliageDensity) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Plant plant(&doc);
  plant.SetName(u"Oak");
  plant.SetLibrary(u"Grove");
  const double at[3] = {1.25, -3, 0.1}, x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
  plant.SetLocation(at);
  plant.SetAxes(x, y);
  plant.SetDiameter(0.3);
  plant.SetPrune(0.4);
  plant.SetSeed(7);
  plant.SetSeason(6);
  plant.SetLOD(3);
  plant.SetGroundcoverTileType(3);
  const double pairs[3][2] = {{0.5, 0.25}, {0.125, 2}, {3, 4}};
  plant.SetGroundcoverTrianglePoints(0, 3, pairs);
  plant.SetFoliageDensity(0.3f);

  COv3WriteBuffer buffer;
  // Two foreign bytes come first, so the test sees that Write appends at the buffer's offset and
  // answers the length of its own part alone.
  const std::vector<BYTE> head = {0xAA, 0xBB};
  buffer.Grow(2);
  std::memcpy(buffer.Buffer(), head.data(), 2);
  buffer.SetOffset(2);
  const int written = plant.Write(&buffer);
  ASSERT_GT(written, 0);
  EXPECT_EQ(2 + written, buffer.Offset());
  const std::vector<BYTE> text = block_of(buffer, 2);
  // The order is part of the format. The foliage density has no key here, although it was set to
  // 0.3 above.
  const std::vector<std::u16string> want = {u"Name", u"Library", u"Flags", u"Location", u"XAxis", u"YAxis",
                                            u"Diameter", u"HeightToRadius", u"MinDiameter", u"MaxDiameter",
                                            u"Prune", u"Seed", u"Season", u"LOD", u"GroundcoverNumPoints",
                                            u"GroundcoverTrianglePoints", u"GroundcoverSize", u"BotanicalName",
                                            u"STOP"};
  EXPECT_EQ(want, keys_of(text));

  COv3Plant fresh(&doc);
  ASSERT_EQ(1, fresh.Read(text.data(), static_cast<int>(text.size())));
  // Not in the text, so a new plant keeps its default.
  EXPECT_EQ(1.0f, fresh.FoliageDensity());
  COv3WriteBuffer again;
  // Writing again and comparing bytes checks each stored field at once. No library is set up in
  // this test, so none changes the sizes on reading.
  ASSERT_EQ(written, fresh.Write(&again));
  EXPECT_EQ(text, block_of(again));

  COv3Plant kept(&doc);
  // A density set beforehand survives Read as well: reading does not reset what the text lacks.
  kept.SetFoliageDensity(0.5f);
  ASSERT_EQ(1, kept.Read(text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(0.5f, kept.FoliageDensity());
  EXPECT_EQ(7, kept.Seed());

  // Cut before its STOP line, the text is refused.
  COv3Plant cut(&doc);
  // The last 14 bytes are the STOP line: six characters and a zero, two bytes each.
  EXPECT_EQ(0, cut.Read(text.data(), static_cast<int>(text.size()) - 14));
  EXPECT_EQ(0, cut.Read(nullptr, 10));

  // operator= copies the settings but not the foliage density.
  COv3Plant copy(&doc);
  // Set to a value that neither the source (0.3) nor a new plant (1.0) has, so a copied or reset
  // density would show.
  copy.SetFoliageDensity(0.75f);
  copy = plant;
  EXPECT_EQ(0.75f, copy.FoliageDensity());
  COv3WriteBuffer copied;
  copy.Write(&copied);
  EXPECT_EQ(text, block_of(copied));
}

// ---- Library facts and growth -----------------------------------------------------------------------
TEST(Plant, GetInfoAndReadTakeTheDefinitionsKindsAndRange) {
  Libraries libraries;
  // These sizes are global state that Save puts into the definition. They are set before adding
  // and cleared right after, so that definitions saved later don't take them over.
  ov_set_last_plant_size(3.0, 1.0);  // saved with a height ratio of 3 / 0.5
  libraries.add(u"Garden", u"Ivy", 1);
  ov_set_last_plant_size(0.0, 0.0);
  COv3Toolkit toolkit;
  COv3Doc doc;
  ASSERT_EQ(1, doc.SetScale(2.0));
  COv3Plant plant(&doc);
  plant.SetName(u"Ivy");
  plant.SetLibrary(u"Garden");
  // Sets two bits that don't belong to a creeper, to see GetInfo replace the kind and not merely
  // add to it. The active bit 0x1 is kept.
  plant.SetFlagBits(0x2 | 0x8, 0);
  ASSERT_EQ(1, plant.GetInfo());
  EXPECT_EQ(0x1 | 0x4, plant.Flags());  // a creeper: kind 0x4; groundcover and 0x8 cleared
  EXPECT_EQ(6.0, plant.HeightToRadius());
  // At scale 2 the factor and the scale cancel, 2 r / 2 = r, so the expected number is the stored
  // radius itself. The cast through float repeats the rounding of the file.
  EXPECT_EQ(double(0.00635f), plant.MinDiameter());  // 2 r / scale, the radius stored as a float
  EXPECT_EQ(double(0.05f), plant.MaxDiameter());

  COv3Plant missing(&doc);
  missing.SetName(u"Fern");
  missing.SetLibrary(u"Garden");
  // A name the library doesn't hold answers 0 and leaves the defaults alone, here 0.4064 / 2 =
  // 0.2032 at scale 2.
  EXPECT_EQ(0, missing.GetInfo());
  EXPECT_EQ(0.4064 / 2, missing.MaxDiameter());

  // A plant read back takes the library's current facts.
  COv3WriteBuffer buffer;
  // Written without GetInfo, so its text carries the default maximum of 0.2032. Getting 0.05 back
  // proves that the library overrides the text.
  COv3Plant stale(&doc);
  stale.SetName(u"Ivy");
  stale.SetLibrary(u"Garden");
  ASSERT_GT(stale.Write(&buffer), 0);
  COv3Plant read(&doc);
  ASSERT_EQ(1, read.Read(buffer.Buffer(), buffer.Offset()));
  EXPECT_EQ(double(0.05f), read.MaxDiameter());
}

TEST(Plant, AttachGrowsActivePlantsIntoTheDocument) {
  Libraries libraries;
  libraries.add(u"Grove", u"Oak", 0);
  COv3Toolkit toolkit;
  COv3Doc doc;
  // Allocated with the document's own operator new and not deleted by the test.
  auto* plant = new (&doc) COv3Plant(&doc);
  plant->SetName(u"Oak");
  plant->SetLibrary(u"Grove");
  plant->SetFlags(0);
  // An inactive plant is not grown and does not enter the entity chain.
  EXPECT_EQ(0, doc.AddPlant(plant));
  EXPECT_EQ(0, doc.Data()->group_a.prim_count);
  plant->SetFlags(OV3_PLANT_ACTIVE);
  plant->SetName(u"Elm");
  // Active, but without a definition to grow from: this fails too, and the document is still
  // empty.
  EXPECT_EQ(0, doc.AddPlant(plant));
  EXPECT_EQ(0, doc.EntityCount());
  plant->SetName(u"Oak");
  EXPECT_EQ(1, doc.AddPlant(plant));
  EXPECT_EQ(1, doc.EntityCount());
  EXPECT_EQ(plant, doc.EntityList());
  EXPECT_GT(doc.Data()->group_a.prim_count, 50);
  EXPECT_GT(doc.Data()->group_a.counters[OV3_COUNT_PLANT_SEGMENTS], 0);

  // Attached again, the plant grows again but stays in the chain once.
  const int prims = doc.Data()->group_a.prim_count;
  EXPECT_EQ(1, plant->Attach(&doc));
  EXPECT_EQ(2 * prims, doc.Data()->group_a.prim_count);
  EXPECT_EQ(1, doc.EntityCount());
  // A plant linked a second time would have itself as its successor.
  EXPECT_EQ(nullptr, plant->Next());
  // The allocation bound makes the core fail: -3.
  toolkit.SetMaxPlantSize(64);
  EXPECT_EQ(-3, plant->Attach(&doc));
  EXPECT_EQ(1, doc.EntityCount());
  // Puts the limit back to 0, the setting for no bound.
  toolkit.SetMaxPlantSize(0);
  EXPECT_EQ(1, doc.RemoveAllGeometry());
  // The list of plant materials is released together with the geometry.
  EXPECT_EQ(nullptr, doc.Data()->plant_materials);
}

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// One frame of a document's view: eye before the box's middle, looking along +y.
std::vector<float> render(COv3Doc& doc, const double* box, int size) {
  COv3View view(&doc, u"Plant");
  // The larger of height and width decides the distance. A box 1 wide and 4 high gives 4, so the
  // eye stands 10 in front of its near side, centred in x and z.
  const double extent = std::max(box[5] - box[2], box[3] - box[0]);
  const double eye[3] = {(box[0] + box[3]) / 2, box[1] - 2.5 * extent, (box[2] + box[5]) / 2};
  const double dir[3] = {0, 1, 0};
  view.SetEyePoint(eye);
  view.SetViewDirection(dir);
  view.SetResolution(size, size);
  view.SetQualityLevel(1);
  EXPECT_EQ(1, view.StartRaytracing(nullptr, nullptr, 0, nullptr));
  // A positive value is the handle of the rendering thread. Pixels are read after that thread has
  // ended, as the picture isn't complete before.
  const intptr_t mark = doc.Data()->raytrace_thread;
  if (mark > 0) WaitForSingleObject(reinterpret_cast<HANDLE>(mark), INFINITE);
  std::vector<float> pixels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Three floats are added per pixel, row by row, so pixel (x, y) starts at 3 * (y * size +
      // x).
      float rgb[3] = {};
      EXPECT_EQ(1, view.GetImagePixel(x, y, rgb, nullptr, nullptr, nullptr, nullptr, nullptr));
      pixels.insert(pixels.end(), rgb, rgb + 3);
    }
  return pixels;
}

TEST(Plant, ARenderingThroughTheViewShowsThePlant) {
  // Held by pointer so that it can be deleted last: the inner block ends the documents and the
  // library folders first.
  COv3Toolkit* toolkit = new COv3Toolkit();
  ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  {
    // Made after Init, so that the test's own folder is the one in which the plant is looked up.
    Libraries libraries;
    libraries.add(u"Grove", u"Oak", 0);
    COv3Doc with, without;
    auto* plant = new (&with) COv3Plant(&with);
    plant->SetName(u"Oak");
    plant->SetLibrary(u"Grove");
    plant->SetDiameter(0.4);
    ASSERT_EQ(1, with.AddPlant(plant));
    double box[6];
    // The grown plant's box aims both cameras. The empty document has no such box, and pictures
    // from different places could not be compared.
    std::memcpy(box, with.Data()->box, sizeof box);
    ASSERT_LT(box[2], box[5]);
    const int size = 48;
    const std::vector<float> a = render(with, box, size), b = render(without, box, size);
    auto differs = [&](int x, int y) {
      const size_t i = 3 * (size_t(y) * size + x);
      // A sum over the three channels above 0.001 counts as different, which leaves room for
      // rounding.
      return std::fabs(a[i] - b[i]) + std::fabs(a[i + 1] - b[i + 1]) + std::fabs(a[i + 2] - b[i + 2]) > 1e-3f;
    };
    // The plant fills the middle of the picture; the corners show the same sky in both.
    int middle = 0, corners = 0;
    for (int y = size / 2 - 6; y < size / 2 + 6; ++y)
      for (int x = size / 2 - 6; x < size / 2 + 6; ++x) middle += differs(x, y);
    for (int y : {0, 1, size - 2, size - 1})
      for (int x : {0, 1, size - 2, size - 1}) corners += differs(x, y);
    // The middle square is 12 by 12 pixels, 144 in all, and more than a quarter of them must
    // differ.
    EXPECT_GT(middle, 144 / 4);
    EXPECT_EQ(0, corners);
  }
  delete toolkit;
}

// ---- Definitions ------------------------------------------------------------------------------------
std::vector<BYTE> written(COv3PlantDef& def) {
  // The buffer starts empty, so the answer and the offset must agree.
  COv3WriteBuffer buffer;
  const int n = def.Write(&buffer);
  EXPECT_EQ(n, buffer.Offset());
  return block_of(buffer);
}

TEST(PlantDef, TemplatesRoundTripThroughTheirBlocks) {
  COv3PlantDef tree, creeper(1), groundcover(2), other(7);
  // The definition's bits are the other way round from the placed plant's: a creeper is 0x2 here
  // but 0x4 in the plant's flags. The two sets must not be mixed.
  EXPECT_EQ(0x2, static_cast<_OV3_PLANT*>(creeper.Data())->flags & 0x6);
  EXPECT_EQ(0x4, static_cast<_OV3_PLANT*>(groundcover.Data())->flags & 0x6);
  EXPECT_EQ(written(other), written(tree));  // any other kind is a tree
  for (COv3PlantDef* def : {&tree, &creeper, &groundcover}) {
    const std::vector<BYTE> block = written(*def);
    ASSERT_GT(block.size(), 8u);
    // A block begins with a position, low byte first, that points past itself into the block, and
    // it ends in four zero bytes. The top byte is widened before its shift, since shifting a byte
    // of 0x80 or more by 24 would not fit an int.
    const uint32_t position = block[0] | block[1] << 8 | block[2] << 16 | uint32_t(block[3]) << 24;
    EXPECT_GE(position, 4u);
    EXPECT_LT(position, block.size());
    EXPECT_EQ(std::vector<BYTE>(4, 0), std::vector<BYTE>(block.end() - 4, block.end()));
    // If Read did nothing, the comparison below would fail, because the other template writes
    // different bytes.
    COv3PlantDef fresh(def == &creeper ? 2 : 1);  // starts as another template
    ASSERT_EQ(1, fresh.Read(block.data(), static_cast<int>(block.size())));
    EXPECT_EQ(block, written(fresh));
  }
}

// Counts the entries of the temporary folder. Errors go into ec instead of being thrown, and a
// folder that can't be opened counts as 0.
size_t scratch_files() {
  WCHAR folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(ovw_host_path(folder), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

TEST(PlantDef, DamagedBlocksAreRefusedAndLeaveNoFileBehind) {
  COv3PlantDef def(1);
  const std::vector<BYTE> good = written(def);
  // The address is kept to see that a refused block doesn't swap the record.
  void* record = def.Data();
  // Counted before the reads, to compare with the count after them.
  const size_t files = scratch_files();
  auto with_position = [&](uint32_t p) {
    std::vector<BYTE> b = good;
    // Changes the four position bytes of a good block, low byte first, so that the position is its
    // sole damage.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(p >> (8 * i));
    return b;
  };
  std::vector<BYTE> garbage(400, 0xFF);  // every link and string outside the file
  // Position 4 is valid, which gets this block past the position check and on to the damaged
  // links.
  garbage[0] = 4;
  garbage[1] = garbage[2] = garbage[3] = 0;
  const struct {
    const char* what;
    std::vector<BYTE> block;
    int length;
  } cases[] = {{"empty", {}, 0},
               {"shorter than its position", {4, 0, 0}, 3},
               {"position in the zero head", with_position(3), int(good.size())},
               {"position at the end", with_position(uint32_t(good.size())), int(good.size())},
               {"position far outside", with_position(0x7FFFFFF0u), int(good.size())},
               {"cut short", good, int(good.size()) / 2},
               {"damaged links", garbage, int(garbage.size())}};
  for (const auto& c : cases) {
    // The empty case passes a null pointer along with length 0.
    EXPECT_EQ(0, def.Read(c.block.empty() ? nullptr : c.block.data(), c.length)) << c.what;
    EXPECT_EQ(record, def.Data()) << c.what;
  }
  // The same address could still hold changed contents, so the bytes are compared too.
  EXPECT_EQ(good, written(def));
  EXPECT_EQ(files, scratch_files());
}

// A hand-made tree: A (materials a1 and a2) with the sibling D (d), the branch B (b) and B's part
// C (c, image c.bmp). Visiting next, branch and part before the component itself gives d, c, b, a1,
// a2; the lists hold the reverse.
TEST(PlantDef, NameListsAreTheReverseOfTheVisitingOrder) {
  COv3PlantDef def;
  auto* plant = static_cast<_OV3_PLANT*>(def.Data());
  // Frees the template's components. The root points at freed memory until the new tree is hung in
  // below, so nothing may walk the record in between.
  ov_free_plant_component(plant->root);
  auto component = [&](const WCHAR* m1, const WCHAR* m2, const WCHAR* bitmap) {
    _OV3_PLANT_COMPONENT* c = ov_new_plant_component();
    c->plant = plant;
    // The strings are duplicated because components release theirs with ov_free, which must not be
    // given a literal.
    c->material = m1 ? ov_dupestring(m1) : nullptr;
    c->second_material = m2 ? ov_dupestring(m2) : nullptr;
    c->part_bitmap = bitmap ? ov_dupestring(bitmap) : nullptr;
    return c;
  };
  _OV3_PLANT_COMPONENT* a = component(u"a1", u"a2", nullptr);
  a->next = component(u"d", nullptr, u"d.bmp");
  a->branch = component(u"b", nullptr, nullptr);
  a->branch->part = component(u"c", nullptr, u"c.bmp");
  plant->root = a;
  // Written for any list with name and next, so that it serves the material list and the map list
  // alike.
  auto names = [](auto* list) {
    std::vector<std::u16string> out;
    for (; list; list = list->next) out.push_back(list->name);
    return out;
  };
  _OV3_PLANT_MATERIAL* materials = def.PlantMaterialList();
  EXPECT_EQ((std::vector<std::u16string>{u"a2", u"a1", u"b", u"c", u"d"}), names(materials));
  // The list is separate from the definition and goes back through its release call once its names
  // have been copied.
  EXPECT_EQ(1, def.ReleasePlantMaterialList(materials));
  _OV3_PLANT_MAP* maps = def.PlantMapList();
  // Only c and d carry an image. They are visited as d, c and so listed as c, d.
  EXPECT_EQ((std::vector<std::u16string>{u"c.bmp", u"d.bmp"}), names(maps));
  EXPECT_EQ(1, def.ReleasePlantMapList(maps));

  // The same material in every slot is listed once per use.
  COv3PlantDef tree;
  int slots = 0;
  // Walks the components with a stack of its own. Null links are pushed as well and skipped when
  // they come up.
  std::vector<_OV3_PLANT_COMPONENT*> todo = {static_cast<_OV3_PLANT*>(tree.Data())->root};
  while (!todo.empty()) {
    _OV3_PLANT_COMPONENT* c = todo.back();
    todo.pop_back();
    if (!c) continue;
    // The old name is freed before its pointer is overwritten, or it would be lost.
    ov_free(c->material);
    ov_free(c->second_material);
    c->material = ov_dupestring(u"LIB\\\\Green");
    c->second_material = ov_dupestring(u"LIB\\\\Green");
    // Two names per component, so the list must have twice as many entries as the tree has
    // components.
    slots += 2;
    todo.insert(todo.end(), {c->next, c->branch, c->part});
  }
  materials = tree.PlantMaterialList();
  EXPECT_EQ(std::vector<std::u16string>(slots, u"LIB\\\\Green"), names(materials));
  tree.ReleasePlantMaterialList(materials);
}

TEST(PlantDef, SavedWithAFileTimeAndLoadedByName) {
  Libraries libraries;
  libraries.add(u"Grove", u"Oak", 0);
  COv3PlantDef creeper(1);
  // The low half comes first in a FILETIME.
  const FILETIME stamp = {0x12345678, 0x01D00000};
  ASSERT_NE(0, creeper.Save(u"Ivy", u"Grove", &stamp));
  COv3PlantDef loaded;
  // Capturing is a global switch. It is on just around the load, so the captured time belongs to
  // this record and not to another read.
  ov_get_date_during_read(1);
  ASSERT_EQ(1, loaded.Load(u"Ivy", u"Grove"));
  ov_get_date_during_read(0);
  const FILETIME read = ov_get_captured_date();
  EXPECT_EQ(stamp.dwLowDateTime, read.dwLowDateTime);
  EXPECT_EQ(stamp.dwHighDateTime, read.dwHighDateTime);
  // Equal bytes show that the file time is not part of the definition itself.
  EXPECT_EQ(written(creeper), written(loaded));
  // These getters take no capacity, so the buffers must be large enough for any name.
  WCHAR name[512], library[512];
  loaded.Name(name);
  loaded.Library(library);
  EXPECT_EQ(std::u16string(u"Ivy"), std::u16string(name));
  EXPECT_EQ(std::u16string(u"Grove"), std::u16string(library));

  // Records saved after it carry the time of their saving again.
  COv3PlantDef later;
  // With a null time the record must not inherit the stamp of the save before it.
  ASSERT_NE(0, later.Save(u"Ash", u"Grove", nullptr));
  ov_get_date_during_read(1);
  // Load without arguments uses the name and library that Save left in the definition.
  ASSERT_EQ(1, later.Load());
  ov_get_date_during_read(0);
  EXPECT_NE(stamp.dwHighDateTime, ov_get_captured_date().dwHighDateTime);

  void* record = loaded.Data();
  // A failed load leaves the old record in place, at the same address.
  EXPECT_EQ(0, loaded.Load(u"Elm", u"Grove"));
  EXPECT_EQ(record, loaded.Data());
  // Save does not create a library: one that doesn't exist makes it answer 0.
  EXPECT_EQ(0, loaded.Save(u"Elm", u"Nowhere", nullptr));
}

}  // namespace

// ---- The core's plant editor through the definition -------------------------------------------------
namespace {

std::u16string tree_path(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// A control that doesn't exist also counts as not shown, because GetDlgItem then gives null. The
// dialog itself must be visible for a true answer.
bool shows(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// The person selects the first leaf of the editor's tree and deletes it.
void delete_first_leaf() {
  // The step is queued and runs once the editor is open. It selects the first child of the root
  // entry, since deleting acts on the selected one. An ASSERT in here ends the step, not the test.
  ovw::script_look([](HWND d) {
    HWND tree = GetDlgItem(d, 1360);
    auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    auto leaf = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
    ASSERT_NE(nullptr, leaf);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaf));
  });
  // Queued after the selection, so the click comes when the leaf is already chosen.
  ovw::script_click(1158);
}

TEST(PlantDef, EditRunsTheCoresEditorWithItsPreviewer) {
  // Both are held by pointer so that the document can be deleted before the toolkit at the end.
  COv3Toolkit* toolkit = new COv3Toolkit();
  ASSERT_EQ(1, toolkit->Init(tree_path(u"common\\support").c_str(), tree_path(u"common\\bin").c_str(), nullptr));
  COv3Doc* doc = new COv3Doc();
  toolkit->SetCurrentDocument(doc);
  COv3PlantDef def(2);
  def.SetName(u"Moss");
  // Drops steps left by earlier tests, which would otherwise run first.
  ovw::script_clear();

  // Cancel: the groundcover's size controls were hidden and the definition stays as it was.
  ovw::script_look([](HWND d) {
    EXPECT_FALSE(shows(d, 1032));
    EXPECT_FALSE(shows(d, 1033));
    EXPECT_TRUE(shows(d, 1426));
  });
  // Everything the person does must be queued before Edit, which doesn't return until the dialog
  // closes. The steps run in the order given: look, delete, cancel.
  delete_first_leaf();
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, def.Edit(nullptr, 0));
  // The leaf was deleted in the dialog, yet the definition still has its root: the change is taken
  // over on OK.
  ASSERT_NE(nullptr, static_cast<_OV3_PLANT*>(def.Data())->root);

  // OK without the save dialog keeps the edit; the previewer stops with the editor.
  delete_first_leaf();
  // Posted and not sent, so that this step returns before the dialog handles OK and closes.
  ovw::script_look([](HWND d) { PostMessageW(d, WM_COMMAND, IDOK, 0); });
  EXPECT_EQ(1, def.Edit(nullptr, 0));
  // No step is left, so the editor went through the whole script.
  EXPECT_EQ(0u, ovw::script_pending());
  // The deleted leaf was the root component of the groundcover's definition, so nothing remains
  // under it.
  EXPECT_EQ(nullptr, static_cast<_OV3_PLANT*>(def.Data())->root);
  ov_SetTreePreviewEvent(1, 0);
  EXPECT_EQ(1, ov_plant_previewer_pending());  // no thread takes the request
  ovw::script_clear();
  delete doc;
  delete toolkit;
}

}  // namespace
