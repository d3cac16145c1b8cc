// Writes the light symbol drawings the render host inserts as light blocks: one drawing per symbol,
// of unit size about the origin, with the light shining down its -Z axis. Run by the build into the
// render host's support lights\ folder and the installation's Libraries\Lights folder; with
// "clip", the clipping plane's drawing into the support clip\ folder instead.
//   light_blocks OUTPUT_FOLDER
//   light_blocks clip OUTPUT_FOLDER
#include "dbmain.h"

#include <win32/paths.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Segment {
  double a[3], b[3];
};
using Symbol = std::vector<Segment>;

void add_polygon(Symbol& s, const std::vector<std::array<double, 3>>& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    s.push_back({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}});
  }
}

// Three unit axes through the origin.
Symbol point_symbol() {
  return {{{-0.5, 0, 0}, {0.5, 0, 0}}, {{0, -0.5, 0}, {0, 0.5, 0}}, {{0, 0, -0.5}, {0, 0, 0.5}}};
}

// A cone opening toward -Z, its apex at the origin.
Symbol spot_symbol() {
  Symbol s;
  std::vector<std::array<double, 3>> rim;
  for (int i = 0; i < 8; ++i) {
    const double t = i * M_PI / 4;
    rim.push_back({0.5 * std::cos(t), 0.5 * std::sin(t), -1});
    if (i % 2 == 0) s.push_back({{0, 0, 0}, {0.5 * std::cos(t), 0.5 * std::sin(t), -1}});
  }
  add_polygon(s, rim);
  return s;
}

// A unit rectangle in the XY plane with a short stroke down -Z.
Symbol area_symbol() {
  Symbol s;
  add_polygon(s, {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}});
  s.push_back({{0, 0, 0}, {0, 0, -0.25}});
  return s;
}

// A unit tube along X: its axis and two end squares.
Symbol linear_symbol() {
  Symbol s;
  s.push_back({{-0.5, 0, 0}, {0.5, 0, 0}});
  for (double x : {-0.5, 0.5}) add_polygon(s, {{x, -0.5, -0.5}, {x, 0.5, -0.5}, {x, 0.5, 0.5}, {x, -0.5, 0.5}});
  return s;
}

// An arrow down -Z: the direction sunlight-like parallel light travels.
Symbol arrow_symbol() {
  return {{{0, 0, 0.5}, {0, 0, -0.5}}, {{0, 0, -0.5}, {0.15, 0, -0.3}}, {{0, 0, -0.5}, {-0.15, 0, -0.3}},
          {{0, 0, -0.5}, {0, 0.15, -0.3}}, {{0, 0, -0.5}, {0, -0.15, -0.3}}};
}

// A window frame with a cross.
Symbol portal_symbol() {
  Symbol s;
  add_polygon(s, {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}});
  s.push_back({{-0.5, 0, 0}, {0.5, 0, 0}});
  s.push_back({{0, -0.5, 0}, {0, 0.5, 0}});
  return s;
}

// A sky dome: the horizon circle and two arcs over the zenith.
Symbol dome_symbol() {
  Symbol s;
  std::vector<std::array<double, 3>> horizon;
  for (int i = 0; i < 16; ++i) horizon.push_back({0.5 * std::cos(i * M_PI / 8), 0.5 * std::sin(i * M_PI / 8), 0});
  add_polygon(s, horizon);
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 8, b = (i + 1) * M_PI / 8;
    s.push_back({{0.5 * std::cos(a), 0, 0.5 * std::sin(a)}, {0.5 * std::cos(b), 0, 0.5 * std::sin(b)}});
    s.push_back({{0, 0.5 * std::cos(a), 0.5 * std::sin(a)}, {0, 0.5 * std::cos(b), 0.5 * std::sin(b)}});
  }
  return s;
}

// A clipping plane: a unit square in the XY plane and its normal, one unit up the Z axis (an
// insert scales Z to the length the user picked).
Symbol clip_symbol() {
  Symbol s;
  add_polygon(s, {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}});
  s.push_back({{0, 0, 0}, {0, 0, 1}});
  s.push_back({{0, 0, 1}, {0.1, 0, 0.8}});
  s.push_back({{0, 0, 1}, {-0.1, 0, 0.8}});
  return s;
}

// The map cone: height 1, its apex at (0, 0, 1) and its base circle of diameter 1 centred on the
// base point, so that the scales (across, across, height) make any cone.
Symbol map_cone_symbol() {
  Symbol s;
  std::vector<std::array<double, 3>> rim;
  for (int i = 0; i < 16; ++i) {
    const double t = i * M_PI / 8;
    rim.push_back({0.5 * std::cos(t), 0.5 * std::sin(t), 0});
    if (i % 4 == 0) s.push_back({{0, 0, 1}, {0.5 * std::cos(t), 0.5 * std::sin(t), 0}});
  }
  add_polygon(s, rim);
  return s;
}

bool write_symbol(const std::string& folder, const char* name, const Symbol& symbol) {
  AcDbDatabase db;
  AcDbBlockTable* table = nullptr;
  if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
  AcDbSymbolTableRecord* rec = nullptr;
  const bool opened = table->getAt(AcDbBlockTableRecord::kModelSpace, rec, AcDb::kForWrite) == Acad::eOk;
  table->close();
  if (!opened) return false;
  auto* space = AcDbBlockTableRecord::cast(rec);
  for (const Segment& seg : symbol) {
    auto* line = new AcDbLine();
    line->setStartPoint(AcGePoint3d(seg.a[0], seg.a[1], seg.a[2]));
    line->setEndPoint(AcGePoint3d(seg.b[0], seg.b[1], seg.b[2]));
    if (space->appendAcDbEntity(line) != Acad::eOk) {
      delete line;
      rec->close();
      return false;
    }
    line->close();
  }
  rec->close();
  const std::string path = folder + "/" + name + ".dwg";
  if (db.saveAs(ovw_windows_path(path).c_str()) != Acad::eOk) {
    std::fprintf(stderr, "light_blocks: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "clip") return write_symbol(argv[2], "clipping_plane", clip_symbol()) ? 0 : 1;
  if (argc != 2) {
    std::fprintf(stderr, "usage: light_blocks OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    Symbol symbol;
  } symbols[] = {{"lt_point", point_symbol()},       {"lt_spot", spot_symbol()}, {"lt_area", area_symbol()},
                 {"lt_linear", linear_symbol()},     {"lt_parallel", arrow_symbol()},
                 {"lt_day", portal_symbol()},        {"lt_domesource", dome_symbol()},
                 {"$ov3_arrow", arrow_symbol()},
                 {"$mapcone", map_cone_symbol()}};
  for (const auto& s : symbols)
    if (!write_symbol(folder, s.name, s.symbol)) return 1;
  return 0;
}
