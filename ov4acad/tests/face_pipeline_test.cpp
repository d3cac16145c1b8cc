// The faceting pipeline against the CAD stand-in: face files byte for byte, insert brackets,
// traits resolution, the primitives (through a recording receiver) and the draw contexts.
#include "acad_test_util.h"
#include <windows.h>
#include "aced.h"
#include "ed_internal.h"
#include "face_pipeline.h"
#include "ov4acad/face_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <functional>
#include <set>
#include <sstream>

using namespace acadtest;

namespace {

// Records what the pipeline hands to a receiver.
struct Recorder : AcReCallout {
  struct Shell {
    ac_face_object_record record;
    std::vector<AcGePoint3d> points;
    std::vector<std::vector<int32_t>> faces;
  };
  std::vector<Shell> shells;
  std::vector<char> objects;  // 'U' and 'O' in order
  void shell(const ac_face_object_record& r) override { shells.push_back({r, {}, {}}); }
  void vertices(const double* xyz, int n) override {
    for (int i = 0; i < n; ++i) shells.back().points.emplace_back(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
  }
  void faces(const ac_face_polygon* f, int count, const int32_t* idx) override {
    for (int i = 0; i < count; ++i) {
      shells.back().faces.emplace_back(idx, idx + f[i].index_count);
      idx += f[i].index_count;
    }
  }
  void object(const ac_face_object_record& r, const ac_face_insert_ext*) override { objects.push_back(char(r.tag)); }
};

class FacePipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override { ac_set_face_sink(nullptr); }

  void layer(const char16_t* name, int color, bool frozen = false, bool off = false) {
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(db->getLayerTable(t, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    rec->setColorIndex(int16_t(color));
    rec->setIsFrozen(frozen);
    rec->setIsOff(off);
    ASSERT_EQ(t->add(rec), Acad::eOk);
    rec->close();
    t->close();
  }
  static void make(resbuf* l) {
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
  }
  static void face(const char16_t* layer, int color, double z = 0) {
    const double a[3] = {0, 0, z}, b[3] = {1, 0, z}, c[3] = {1, 1, z}, d[3] = {0, 1, z};
    make(acutBuildList(RTDXF0, u"3DFACE", 8, layer, 62, color, 10, a, 11, b, 12, c, 13, d, 0));
  }
  static void block(const char16_t* name, const std::function<void()>& contents) {
    const double o[3] = {0, 0, 0};
    make(acutBuildList(RTDXF0, u"BLOCK", 2, name, 70, 0, 10, o, 0));
    contents();
    make(acutBuildList(RTDXF0, u"ENDBLK", 0));
  }
  static void insert(const char16_t* name, const char16_t* layer, int color, double x = 0, int invisible = 0) {
    const double p[3] = {x, 0, 0};
    make(acutBuildList(RTDXF0, u"INSERT", 2, name, 8, layer, 62, color, 10, p, 60, invisible, 0));
  }

  // A chain of blocks, each inserting the one before; the first holds a 3D face. The last is
  // inserted in model space, then a face of its own follows.
  static void insert_chain(const std::u16string& prefix, int levels) {
    const double o[3] = {0, 0, 0};
    auto name = [&](int k) { return prefix + utf8_to_utf16(std::to_string(k)); };
    for (int k = 0; k < levels; ++k) {
      make(acutBuildList(RTDXF0, u"BLOCK", 2, name(k).c_str(), 70, 0, 10, o, 0));
      if (k == 0) {
        const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
        make(acutBuildList(RTDXF0, u"3DFACE", 10, a, 11, b, 12, c, 13, c, 0));
      } else {
        make(acutBuildList(RTDXF0, u"INSERT", 2, name(k - 1).c_str(), 10, o, 0));
      }
      make(acutBuildList(RTDXF0, u"ENDBLK", 0));
    }
    make(acutBuildList(RTDXF0, u"INSERT", 2, name(levels - 1).c_str(), 10, o, 0));
    const double a[3] = {5, 0, 0}, b[3] = {6, 0, 0}, c[3] = {6, 1, 0};
    make(acutBuildList(RTDXF0, u"3DFACE", 10, a, 11, b, 12, c, 13, c, 0));
  }

  // Runs the pipeline over the whole drawing and reads the file back.
  std::string run(int expect = 0) {
    ads_name ss;
    if (acedSSGet(u"_X", nullptr, nullptr, nullptr, ss) != RTNORM) EXPECT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
    WCHAR* name = nullptr;
    EXPECT_EQ(ac_ent2face(ss, &name), expect);
    acedSSFree(ss);
    if (!name) return {};
    const std::string host = ovw_host_path(name);
    // The temporary-name facility keeps the prefix's first three characters.
    EXPECT_NE(host.find("ENT"), std::string::npos) << host;
    const std::string bytes = read_file(host);
    std::remove(host.c_str());
    acutDelString(name);
    return bytes;
  }
  ac_face_file parse(const std::string& bytes) {
    ac_face_file f;
    std::string err;
    EXPECT_TRUE(ac_read_face_file(bytes, f, &err)) << err;
    return f;
  }
  std::string tags(const ac_face_file& f) {
    std::string t;
    for (const ac_face_item& i : f.items) t += char(i.record.tag);
    return t;
  }

  AcDbDatabase* db = nullptr;
};

TEST_F(FacePipeline, EmptySelectionWritesHeaderMapAndTheOneLayer) {
  ads_name ss;
  ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
  WCHAR* name = nullptr;
  ASSERT_EQ(ac_ent2face(ss, &name), 0);
  ASSERT_NE(name, nullptr);
  const std::string host = ovw_host_path(name);
  const std::string bytes = read_file(host);
  std::remove(host.c_str());
  acutDelString(name);
  acedSSFree(ss);
  std::string expect(64, '\0');
  expect[0] = 'H';
  expect[16] = 1;   // one layer
  expect[24] = 32;  // the map's length
  expect += std::string("L\x01\x00\x30\x00\x00\x00", 7);
  EXPECT_EQ(bytes, expect);
}

TEST_F(FacePipeline, FileThatCannotBeOpenedIsRemovedAndNotNamed) {
  face(u"0", 1);
  WCHAR folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  const std::string dir = ovw_host_path(folder);
  auto count = [&] {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().filename().string().rfind("ENT", 0) == 0;
    return n;
  };
  const size_t before = count();
  // New files come out read-only, so the made file cannot be opened for writing.
  const mode_t old = umask(0222);
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, ss), RTNORM);
  WCHAR* name = reinterpret_cast<WCHAR*>(1);
  const int code = ac_ent2face(ss, &name);
  umask(old);
  acedSSFree(ss);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(count(), before);
}

TEST_F(FacePipeline, ReleaseDecidesTheCalloutSetting) {
  struct Case {
    int major, minor;
    const char16_t* value;
  };
  for (const Case& c : {Case{17, 1, u"ACAD.EXE"}, Case{17, 2, u""}, Case{18, 0, u""}, Case{16, 2, u"ACAD.EXE"}}) {
    acdbHostApplicationServices()->setReleaseVersion(c.major, c.minor);
    acedSetEnv(u"acrecallout", u"unset");
    run();
    WCHAR v[64];
    ASSERT_EQ(acedGetEnv(u"acrecallout", v, 64), RTNORM);
    EXPECT_EQ(std::u16string(v), c.value) << c.major << "." << c.minor;
  }
}

TEST_F(FacePipeline, FaceInAnInsertIsBracketedByItsInsert) {
  block(u"B", [] { face(u"0", 3); });
  insert(u"B", u"0", 5, 10);
  const std::string bytes = run();
  const ac_face_file f = parse(bytes);
  ASSERT_EQ(tags(f), "UEO");
  EXPECT_EQ(f.header.record_count, 3);
  EXPECT_EQ(f.header.face_count, 1);
  EXPECT_EQ(f.items[0].record.kind, 14);
  EXPECT_EQ(f.items[0].record.flags, 2);
  EXPECT_EQ(f.items[1].record.kind, 22);
  EXPECT_EQ(f.items[2].record.kind, 14);
  const ac_face_shell& s = f.shells[0];
  ASSERT_EQ(s.record.vertex_count, 4);
  ASSERT_EQ(s.indices.size(), 1u);
  EXPECT_EQ(s.indices[0], (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(s.points[0], 10);  // the block transform moved the corners into the world
  EXPECT_EQ(double(f.items[0].insert.xform[0][3]), 10);
  // The byte layout: header, map, one layer record (7 bytes), U (40 + 131), E (40 + 1 + 96 + 32 + 32), O (40).
  EXPECT_EQ(bytes.size(), 64u + 7 + 171 + 201 + 40);
  // The "O" record repeats its "U" record's fields and flags.
  ac_face_object_record u = f.items[0].record, o = f.items[2].record;
  u.tag = o.tag = 0;
  EXPECT_EQ(std::memcmp(&u, &o, sizeof u), 0);
}

// The whole file of one insert holding one 3D face, byte for byte.
TEST_F(FacePipeline, InsertGoldenBytes) {
  block(u"B", [] { face(u"0", 3); });
  insert(u"B", u"0", 5, 10);
  ads_name insertName, faceName;
  acdbEntLast(insertName);
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  AcDbObjectId bid;
  bt->getAt(u"B", bid);
  bt->close();
  const AcDbObjectIdArray inBlock = AcDbBlockTableRecord::cast(bid.stub()->obj)->entityIds();
  ASSERT_EQ(inBlock.size(), 1u);
  ASSERT_EQ(acdbGetAdsName(faceName, inBlock[0]), Acad::eOk);
  std::string e;
  auto u8v = [&](uint8_t v) { e.push_back(char(v)); };
  auto i16 = [&](int v) { u8v(uint8_t(v)), u8v(uint8_t(v >> 8)); };
  auto i32 = [&](int64_t v) { for (int k = 0; k < 4; ++k) u8v(uint8_t(uint64_t(v) >> (8 * k))); };
  auto real = [&](double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    for (int k = 0; k < 8; ++k) u8v(uint8_t(b >> (8 * k)));
  };
  auto object = [&](char tag, int flags, int kind, const ads_name n, int faces, int verts, int colour) {
    u8v(uint8_t(tag)), u8v(0), i16(flags), i16(kind), i16(0), i32(n[0]), i32(n[1]), i32(faces), i32(verts);
    i16(colour), i16(0), i32(int64_t(0xC3000000u | unsigned(colour))), i32(0), i32(0);
  };
  // Header and map, with the final counts: 3 records, 1 face, 1 layer; colours 5 and 3.
  u8v('H'), u8v(0), i16(0), i16(0), i16(0), i32(3), i32(1), i32(1), i32(0), i16(32), i16(0), i32(0);
  e += std::string(32, '\0');
  e[32] = char(1 << 3 | 1 << 5);
  u8v('L'), i16(1), i16('0'), i16(0);
  object('U', 2, 14, insertName, 0, 0, 5);
  u8v(0), i16(0);
  const double xf[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (double v : xf) real(v);
  object('E', 0, 22, faceName, 1, 4, 3);
  u8v('V');
  const double corners[4][3] = {{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}};
  for (const auto& c : corners) real(c[0]), real(c[1]), real(c[2]);
  u8v('P'), u8v(0), i16(0), i32(faceName[0]), i32(faceName[1]), i32(0), i16(3), i16(0);
  i32(int64_t(AcCmEntityColor::lookUpRGB(3))), i16(4), i16(0), i32(0);
  for (int k = 0; k < 4; ++k) u8v('X'), u8v(0), u8v(0), u8v(0), i32(k);
  object('O', 2, 14, insertName, 0, 0, 5);
  EXPECT_EQ(run(), e);
}

TEST_F(FacePipeline, ReceiversAndMissingDatabase) {
  Recorder first, second;
  first.write_file = 0;
  ASSERT_EQ(ac_set_face_sink(&first), 1);
  EXPECT_EQ(ac_set_face_sink(&second), 0);  // one receiver at a time
  face(u"0", 1);
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, ss), RTNORM);
  WCHAR* name = nullptr;
  EXPECT_EQ(ac_run_face_pipeline(ss, &name, 0), 0);
  EXPECT_EQ(name, nullptr);  // no file without the write-file flag
  EXPECT_EQ(first.shells.size(), 1u);
  EXPECT_TRUE(second.shells.empty());
  EXPECT_EQ(ac_set_face_sink(nullptr), 1);
  AcDbDatabase* keep = acdbHostApplicationServices()->workingDatabase();
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  EXPECT_EQ(ac_run_face_pipeline(ss, &name, 0), 2);
  acdbHostApplicationServices()->setWorkingDatabase(keep);
  acedSSFree(ss);
  AcReDrawableTraits t, u;
  EXPECT_EQ(t.copyFrom(nullptr), 46);
  u.setThickness(2);
  u.setLayerFlags(kLayerOff);
  EXPECT_EQ(t.copyFrom(&u), 0);
  EXPECT_EQ(t.thickness(), 2);
  EXPECT_EQ(t.layerFlags(), kLayerOff);
}

TEST_F(FacePipeline, NestedInvisibleAndFrozenInserts) {
  layer(u"Ice", 4, /*frozen=*/true);
  block(u"IN", [] { face(u"0", 3); });
  block(u"OUT", [] { insert(u"IN", u"0", 0, 2); });
  insert(u"OUT", u"0", 6, 1);
  insert(u"IN", u"0", 6, 0, /*invisible=*/1);
  insert(u"IN", u"Ice", 6);
  const ac_face_file f = parse(run());
  ASSERT_EQ(tags(f), "UUEOOUO");
  EXPECT_EQ(f.header.record_count, 7);
  // Each "O" closes its own "U": the inner one names the inner insert.
  EXPECT_EQ(std::memcmp(f.items[1].record.name, f.items[3].record.name, 8), 0);
  EXPECT_EQ(std::memcmp(f.items[0].record.name, f.items[4].record.name, 8), 0);
  EXPECT_NE(std::memcmp(f.items[0].record.name, f.items[1].record.name, 8), 0);
  // The inner "U" carries the whole block-to-world transform; the face's corners are in the world.
  EXPECT_EQ(double(f.items[1].insert.xform[0][3]), 3);
  EXPECT_EQ(f.shells[0].points[0], 3);
  // The invisible insert's transform is the model transform alone.
  EXPECT_EQ(double(f.items[5].insert.xform[0][3]), 0);
}

TEST_F(FacePipeline, ColourMapBits) {
  face(u"0", 8);
  face(u"0", 255);
  face(u"0", 256);  // by layer: layer "0" is colour 7
  const ac_face_file f = parse(run());
  uint8_t expect[32] = {};
  expect[1] = 1;          // 8
  expect[31] = 0x80;      // 255
  expect[0] = 1 << 7;     // 7, through layer "0"
  EXPECT_EQ(std::memcmp(f.colour_map, expect, 32), 0);
  ASSERT_EQ(f.shells.size(), 3u);
  EXPECT_EQ(f.shells[0].faces[0].true_color, AcCmEntityColor::lookUpRGB(8));
  EXPECT_EQ(f.shells[2].record.color_index, 7);
}

TEST_F(FacePipeline, TraitsByBlockAndByLayer) {
  layer(u"Walls", 1);
  layer(u"Own", 2);
  block(u"B", [] {
    face(u"0", 0);      // by block on layer "0": the insert's layer and colour
    face(u"Own", 256);  // by layer on a layer of its own
  });
  insert(u"B", u"Walls", 5);
  face(u"0", 0);  // top level by block: the current colour
  AcCmEntityColor current;
  current.setColorIndex(30);
  ASSERT_EQ(db->setCecolor(current), Acad::eOk);
  const ac_face_file f = parse(run());
  ASSERT_EQ(f.layers.size(), 3u);
  ASSERT_EQ(f.shells.size(), 3u);
  EXPECT_EQ(f.shells[0].record.layer_index, 1);
  EXPECT_EQ(f.shells[0].record.color_index, 5);
  EXPECT_EQ(f.shells[1].record.layer_index, 2);
  EXPECT_EQ(f.shells[1].record.color_index, 2);
  EXPECT_EQ(f.shells[2].record.layer_index, 0);
  EXPECT_EQ(f.shells[2].record.color_index, 30);
}

TEST_F(FacePipeline, InsertsTwoDeepMatchTheOutsideReader) {
  const std::string dxf = temp_path("inserts.dxf");
  int status = -1;
  const std::string out = acadtest::run(python() + " " + std::string(OV_TEST_DATA_DIR) + "/face_inserts.py " + dxf, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db->dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  const ac_face_file f = parse(FacePipeline::run());
  std::vector<double> ours;
  for (const ac_face_shell& s : f.shells) ours.insert(ours.end(), s.points.begin(), s.points.end());
  std::istringstream in(out);
  std::vector<double> theirs;
  for (double v; in >> v;) theirs.push_back(v);
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_EQ(theirs.size(), 11u * 3);
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-9) << i;
  EXPECT_EQ(tags(f), "UUEEOEO");
}

TEST_F(FacePipeline, BlockThatInsertsItselfIsDrawnOnce) {
  const std::string dxf = temp_path("loop.dxf"), py = temp_path("loop.py");
  write_file(py,
             "import ezdxf,sys\n"
             "d=ezdxf.new('R2010')\n"
             "b=d.blocks.new('LOOP')\n"
             "b.add_3dface([(0,0,0),(1,0,0),(1,1,0)])\n"
             "b.add_blockref('LOOP',(2,0,0))\n"
             "d.modelspace().add_blockref('LOOP',(0,0,0))\n"
             "d.saveas(sys.argv[1])\n");
  int status = -1;
  const std::string out = acadtest::run(python() + " " + py + " " + dxf, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db->dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  const ac_face_file f = parse(run());
  EXPECT_EQ(tags(f), "UEUOO");
}

// Inserts nest as deep as drawings need; one deeper is passed over with a line naming its block and
// depth, and the rest of the drawing is faceted.
TEST_F(FacePipeline, InsertsNestUpToTheLimit) {
  insert_chain(u"S", 20);
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  size_t from = doc->transcript().size();
  ac_face_file f = parse(run());
  EXPECT_EQ(tags(f), std::string(20, 'U') + "E" + std::string(20, 'O') + "E");
  EXPECT_EQ(s8(doc->transcript().substr(from).c_str()), "");

  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  db = acdbHostApplicationServices()->workingDatabase();
  doc = acDocManagerPtr()->curDocument();
  insert_chain(u"D", kMaxInsertNesting + 5);
  from = doc->transcript().size();
  f = parse(run());
  EXPECT_EQ(tags(f), std::string(kMaxInsertNesting, 'U') + std::string(kMaxInsertNesting, 'O') + "E");
  EXPECT_EQ(s8(doc->transcript().substr(from).c_str()),
            "Insert of block D4 nested " + std::to_string(kMaxInsertNesting + 1) + " deep passed over: inserts nest at most " +
                std::to_string(kMaxInsertNesting) + " deep.\n");
}

// The machine's face budget (0: what the disk and memory allow).
void set_face_budget(DWORD faces) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  ASSERT_EQ(RegSetValueExW(key, u"FACE_BUDGET", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&faces), sizeof faces), 0);
  RegCloseKey(key);
}

// Drawings that would make more faces than the budget stop before their faces are written, with a
// line naming the insert (or the entity) at fault; within the budget they are faceted whole. An
// array of a thousand million cells and 32 levels of blocks that each insert the one below twice
// stop at once, weighed before they are drawn.
TEST_F(FacePipeline, DrawingsBeyondTheFaceBudgetStop) {
  struct Case {
    const char* what;
    std::function<void()> drawing;
    DWORD budget;
    const char* said;
  } cases[] = {
      {"a huge array",
       [] {
         block(u"CELL", [] { face(u"0", 1); });
         const double o[3] = {0, 0, 0};
         make(acutBuildList(RTDXF0, u"INSERT", 2, u"CELL", 10, o, 70, 32767, 71, 32767, 44, 1.0, 45, 1.0, 0));
       },
       1000000, "Faceting stopped at the insert of block CELL: it would make more than the 1000000 faces allowed.\n"},
      {"doubling blocks",
       [] {
         block(u"L0", [] { face(u"0", 1); });
         for (int k = 1; k <= 32; ++k) {
           const std::u16string inner = u"L" + utf8_to_utf16(std::to_string(k - 1));
           block((u"L" + utf8_to_utf16(std::to_string(k))).c_str(), [&] {
             insert(inner.c_str(), u"0", 0, 0);
             insert(inner.c_str(), u"0", 0, 1);
           });
         }
         insert(u"L32", u"0", 0);
       },
       1000000, "Faceting stopped at the insert of block L32: it would make more than the 1000000 faces allowed.\n"},
      {"faces of their own past the budget",
       [] {
         for (int i = 0; i < 5; ++i) face(u"0", 1, i);
       },
       4, "Faceting stopped at a 3DFACE: it would make more than the 4 faces allowed.\n"},
      {"an insert within the budget", [] { block(u"FEW", [] { face(u"0", 1); }); insert(u"FEW", u"0", 0); }, 2, ""},
  };
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    doc = acDocManagerPtr()->curDocument();
    c.drawing();
    set_face_budget(c.budget);
    const size_t from = doc->transcript().size();
    const bool stops = *c.said != 0;
    const std::string bytes = run(stops ? kFacetingOverBudget : 0);
    EXPECT_EQ(bytes.empty(), stops);  // a model cut short hands out no file
    EXPECT_EQ(s8(doc->transcript().substr(from).c_str()), c.said);
  }
  set_face_budget(0);
}

// The user's Escape ends the faceting at once, also inside an array whose drawing would otherwise
// run for hours; nothing more reaches the receiver and no file is handed out.
TEST_F(FacePipeline, EscapeEndsTheFaceting) {
  set_face_budget(0xFFFFFFFFu);  // the most a face file holds: the array is weighed as within it
  block(u"CELL", [] { face(u"0", 1); });
  const double o[3] = {0, 0, 0};
  make(acutBuildList(RTDXF0, u"INSERT", 2, u"CELL", 10, o, 70, 32767, 71, 32767, 44, 1.0, 45, 1.0, 0));
  struct Typist : Recorder {
    void shell(const ac_face_object_record& r) override {
      Recorder::shell(r);
      if (shells.size() == 10) ovacad::current_doc()->typed = u"\x1b";  // the key pressed meanwhile
    }
  } typist;
  typist.write_file = 0;
  ASSERT_EQ(ac_set_face_sink(&typist), 1);
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  const size_t from = doc->transcript().size();
  EXPECT_EQ(run(kFacetingCancelled), "");
  EXPECT_EQ(typist.shells.size(), 10u);
  EXPECT_EQ(typist.objects, std::vector<char>{'U'});
  EXPECT_EQ(s8(doc->transcript().substr(from).c_str()), "Faceting cancelled.\n");
  EXPECT_TRUE(ovacad::current_doc()->typed.empty());  // the Escape was taken
  set_face_budget(0);
}

// Inserts of a block the file does not define are passed over, told once with their count, and
// the rest of the drawing is still faceted.
TEST_F(FacePipeline, InsertsOfMissingBlocksArePassedOverAndTold) {
  const std::string dxf = temp_path("missing.dxf"), py = temp_path("missing.py");
  write_file(py,
             "import ezdxf,sys\n"
             "d=ezdxf.new('R2010')\n"
             "b=d.blocks.new('GONE')\n"
             "b.add_3dface([(0,0,0),(1,0,0),(1,1,0)])\n"
             "m=d.modelspace()\n"
             "m.add_blockref('GONE',(0,0,0))\n"
             "m.add_blockref('GONE',(5,0,0))\n"
             "m.add_3dface([(0,0,0),(1,0,0),(1,1,0)])\n"
             "d.blocks.delete_block('GONE', safe=False)\n"
             "d.saveas(sys.argv[1])\n");
  int status = -1;
  const std::string out = acadtest::run(python() + " " + py + " " + dxf, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db->dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  const size_t from = doc->transcript().size();
  const ac_face_file f = parse(run());
  EXPECT_EQ(tags(f), "E");
  const std::string said = s8(doc->transcript().substr(from).c_str());
  EXPECT_EQ(said, "2 inserts of missing blocks passed over.\n");
}

// The kinds that give faces besides plain 3D faces, placed off the world axes (an array insert, a
// thick closed 2D polyline, thick and triangular 2D solids, a trace), against what ezdxf's own
// geometry gives for them: the triangles, their area and every corner.
TEST_F(FacePipeline, BuiltInKindsMatchTheOutsideReader) {
  const std::string dxf = temp_path("entities.dxf");
  int status = -1;
  const std::string out = acadtest::run(python() + " " + std::string(OV_TEST_DATA_DIR) + "/face_entities.py " + dxf, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db->dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  const ac_face_file f = parse(run());
  size_t triangles = 0;
  double area = 0;
  std::set<std::array<double, 3>> ours;
  for (const ac_face_shell& s : f.shells) {
    auto at = [&](int32_t i) { return AcGePoint3d(s.points[3 * size_t(i)], s.points[3 * size_t(i) + 1], s.points[3 * size_t(i) + 2]); };
    for (const std::vector<int32_t>& face : s.indices)
      for (size_t i = 1; i + 1 < face.size(); ++i, ++triangles)
        area += (at(face[i]) - at(face[0])).crossProduct(at(face[i + 1]) - at(face[0])).length() / 2;
    for (size_t i = 0; i < s.points.size(); i += 3)
      ours.insert({std::round(s.points[i] * 1e6) / 1e6, std::round(s.points[i + 1] * 1e6) / 1e6,
                   std::round(s.points[i + 2] * 1e6) / 1e6});
  }
  std::istringstream in(out);
  size_t theirTriangles = 0;
  double theirArea = 0;
  in >> theirTriangles >> theirArea;
  std::set<std::array<double, 3>> theirs;
  for (double x, y, z; in >> x >> y >> z;)
    theirs.insert({std::round(x * 1e6) / 1e6, std::round(y * 1e6) / 1e6, std::round(z * 1e6) / 1e6});
  EXPECT_EQ(triangles, theirTriangles);
  EXPECT_NEAR(area, theirArea, 1e-9 * theirArea);
  EXPECT_EQ(ours, theirs);
  // The array is one insert: one bracket around its six cells.
  EXPECT_EQ(tags(f).substr(0, 14), "UEEEEEEEEEEEEO");
}

// What cannot draw itself is named by its DXF kind once per kind, nested or not; what draws
// without leaving faces (a line, text) and what is not drawn (invisible, on a frozen layer) is not.
TEST_F(FacePipeline, WhatCannotDrawIsNamedByItsKind) {
  const std::string dxf = temp_path("unfacetable.dxf"), py = temp_path("unfacetable.py");
  write_file(py,
             "import ezdxf,sys\n"
             "d=ezdxf.new('R2010')\n"
             "d.layers.add('ICE').freeze()\n"
             "b=d.blocks.new('B')\n"
             "b.add_3dsolid()\n"
             "b.add_3dface([(0,0,0),(1,0,0),(1,1,0)])\n"
             "m=d.modelspace()\n"
             "m.add_blockref('B',(0,0,0))\n"
             "m.add_blockref('B',(5,0,0))\n"
             "m.add_3dsolid()\n"
             "m.add_ellipse((0,0,0),(2,0,0),0.5)\n"
             "m.add_ellipse((0,0,0),(2,0,0),0.5,dxfattribs={'layer':'ICE'})\n"
             "m.add_line((0,0,0),(1,0,0))\n"
             "m.add_text('a')\n"
             "m.add_polyline3d([(0,0,0),(1,1,1)])\n"
             "d.saveas(sys.argv[1])\n");
  int status = -1;
  const std::string out = acadtest::run(python() + " " + py + " " + dxf, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db->dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  const double c[3] = {0, 0, 0}, major[3] = {2, 0, 0};
  make(acutBuildList(RTDXF0, u"ELLIPSE", 10, c, 11, major, 40, 0.5, 60, 1, 0));
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  const size_t from = doc->transcript().size();
  const ac_face_file f = parse(run());
  EXPECT_EQ(tags(f), "UEOUEO");
  EXPECT_EQ(s8(doc->transcript().substr(from).c_str()), "3 3DSOLID passed over.\n1 ELLIPSE passed over.\n");
}

namespace {
// An entity of a module's class that draws nothing, as a camera switched off does.
class QuietLamp : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(QuietLamp);
  bool subWorldDraw(AcGiWorldDraw*) override { return true; }
};
ACRX_DXF_DEFINE_MEMBERS(QuietLamp, AcDbEntity, 29, 6, 0, QUIETLAMP, QuietApp)
}  // namespace

// An object of a class its module defines chooses what it draws: drawing nothing, it is not named
// as passed over, while a solid beside it still is.
TEST_F(FacePipeline, AModulesEntityThatDrawsNothingIsNotNamed) {
  QuietLamp::rxInit();
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  AcDbSymbolTableRecord* ms = nullptr;
  ASSERT_EQ(bt->getAt(u"*Model_Space", ms, AcDb::kForWrite), Acad::eOk);
  bt->close();
  for (AcDbEntity* e : {static_cast<AcDbEntity*>(new QuietLamp), static_cast<AcDbEntity*>(new AcDb3dSolid)}) {
    ASSERT_EQ(AcDbBlockTableRecord::cast(ms)->appendAcDbEntity(e), Acad::eOk);
    e->close();
  }
  ms->close();
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  const size_t from = doc->transcript().size();
  run();
  EXPECT_EQ(s8(doc->transcript().substr(from).c_str()), "1 3DSOLID passed over.\n");
  deleteAcRxClass(QuietLamp::desc());
}

// ---- Primitives, through a pipeline with a recording receiver ------------------------------------
class FacePrimitives : public FacePipeline {
 protected:
  void SetUp() override {
    FacePipeline::SetUp();
    rec.write_file = 0;
    ASSERT_EQ(ac_set_face_sink(&rec), 1);
    ovacad::current_doc()->viewSize = ovacad::current_doc()->screenSize[0];  // one unit per pixel
    p = std::make_unique<AcRePipeline>(db);
    p->OpenFaceFile(nullptr);
  }
  Recorder rec;
  std::unique_ptr<AcRePipeline> p;
};

TEST_F(FacePrimitives, CircleDiscAndWalls) {
  const AcGePoint3d c(5, 5, 0);
  const AcGeVector3d n(0, 0, 1);
  ASSERT_EQ(p->circleSides(), 1000);
  EXPECT_EQ(p->circle(c, 0.1, n), 0);  // below one pixel
  ASSERT_EQ(rec.shells.size(), 1u);
  EXPECT_EQ(rec.shells[0].points.size(), 24u);
  ASSERT_EQ(rec.shells[0].faces.size(), 1u);
  EXPECT_EQ(rec.shells[0].faces[0].size(), 24u);
  p->setThickness(2);
  p->circle(c, 0.1, n);
  ASSERT_EQ(rec.shells.size(), 2u);
  EXPECT_EQ(rec.shells[1].faces.size(), 24u);
  EXPECT_EQ(rec.shells[1].points.size(), 96u);
  EXPECT_EQ(rec.shells[1].points[48].z, 2);
  EXPECT_EQ(p->arcSegments(1e6, 2 * M_PI), 128);
}

TEST_F(FacePrimitives, PolylinesPolygonsAndMeshes) {
  const AcGePoint3d pts[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const AcGeVector3d n(0, 0, 1);
  EXPECT_EQ(p->polyline(3, pts, nullptr, -1), 0);
  EXPECT_EQ(p->polyline(1, pts, &n, -1), 1);
  EXPECT_EQ(p->polygon(2, pts), 1);
  EXPECT_TRUE(rec.shells.empty());
  p->setThickness(1);
  p->polyline(3, pts, &n, -1);
  ASSERT_EQ(rec.shells.size(), 1u);
  EXPECT_EQ(rec.shells[0].points.size(), 8u);
  EXPECT_EQ(rec.shells[0].faces, (std::vector<std::vector<int32_t>>{{0, 1, 5, 4}, {2, 3, 7, 6}}));
  std::vector<AcGePoint3d> grid;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) grid.emplace_back(c, r, 0);
  EXPECT_EQ(p->mesh(3, 4, grid.data(), nullptr, nullptr, nullptr, true), 1);
  ASSERT_EQ(rec.shells.size(), 2u);
  EXPECT_EQ(rec.shells[1].points.size(), 12u);
  ASSERT_EQ(rec.shells[1].faces.size(), 6u);
  EXPECT_EQ(rec.shells[1].faces[0], (std::vector<int32_t>{0, 4, 5, 1}));
}

double fan_area(const std::vector<AcGePoint3d>& pts, const std::vector<int32_t>& f) {
  double a = 0;
  for (size_t i = 1; i + 1 < f.size(); ++i)
    a += (pts[size_t(f[i])] - pts[size_t(f[0])]).crossProduct(pts[size_t(f[i + 1])] - pts[size_t(f[0])]).length() / 2;
  return a;
}

TEST_F(FacePrimitives, ShellWithAHoleAndRefusedShells) {
  const AcGePoint3d pts[7] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {3, 1, 0}, {2, 3, 0}};
  const Adesk::Int32 list[] = {4, 0, 1, 2, 3, -3, 4, 5, 6};
  EXPECT_EQ(p->shell(7, pts, 9, list, nullptr, nullptr, nullptr, nullptr, true), 0);
  ASSERT_EQ(rec.shells.size(), 1u);
  double area = 0;
  for (const auto& f : rec.shells[0].faces) {
    area += fan_area(rec.shells[0].points, f);
    // No triangle covers the hole: none holds the hole's centroid.
    for (size_t i = 1; i + 1 < f.size(); ++i) {
      const AcGePoint3d a = rec.shells[0].points[size_t(f[0])], b = rec.shells[0].points[size_t(f[i])],
                        c = rec.shells[0].points[size_t(f[i + 1])];
      const AcGePoint3d q(2, 5.0 / 3, 0);
      auto side = [](AcGePoint3d u, AcGePoint3d v, AcGePoint3d w) {
        return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x);
      };
      const double s1 = side(a, b, q), s2 = side(b, c, q), s3 = side(c, a, q);
      EXPECT_FALSE((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0));
    }
  }
  EXPECT_NEAR(area, 16 - 2, 1e-9);
  const Adesk::Int32 bad[] = {4, 0, 1, 2, 9};
  EXPECT_EQ(p->shell(4, pts, 5, bad, nullptr, nullptr, nullptr, nullptr, true), 1);
  const Adesk::Int32 shortList[] = {4, 0, 1, 2};
  EXPECT_EQ(p->shell(4, pts, 4, shortList, nullptr, nullptr, nullptr, nullptr, true), 1);
  EXPECT_EQ(rec.shells.size(), 1u);
}

TEST_F(FacePrimitives, LongFacesGoOutAsFansBelowTheIndexLimit) {
  std::vector<AcGePoint3d> ring;
  const int n = 70000;
  for (int i = 0; i < n; ++i) ring.emplace_back(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0);
  p->polygon(Adesk::UInt32(n), ring.data());
  ASSERT_EQ(rec.shells.size(), 1u);
  const auto& faces = rec.shells[0].faces;
  ASSERT_EQ(faces.size(), 3u);
  double area = 0;
  size_t triangles = 0;
  for (const auto& f : faces) {
    EXPECT_LT(f.size(), 32768u);
    EXPECT_EQ(f[0], 0);
    area += fan_area(ring, f);
    triangles += f.size() - 2;
  }
  EXPECT_EQ(triangles, size_t(n - 2));  // the same fan, cut in pieces
  EXPECT_NEAR(area, fan_area(ring, [&] {
                std::vector<int32_t> all(n);
                for (int i = 0; i < n; ++i) all[size_t(i)] = i;
                return all;
              }()), 1e-9);
}

TEST_F(FacePrimitives, LightweightPolylineWallsAndHiddenLayers) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {4, 3, 0}, d[3] = {0, 3, 0};
  make(acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 4, 70, 1, 39, 3.0, 10, a, 10, b, 10, c, 10, d, 0));
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
  AcDbPolyline* pl = nullptr;
  ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
  p->setThickness(3);
  EXPECT_EQ(p->pline(*pl, 1, 0), 0);
  EXPECT_TRUE(rec.shells.empty());
  EXPECT_EQ(p->pline(*pl, 0, 0), 0);
  pl->close();
  ASSERT_EQ(rec.shells.size(), 1u);
  EXPECT_EQ(rec.shells[0].faces.size(), 4u);
  EXPECT_EQ(rec.shells[0].points[8 + 1].z, 3);
  // Arc segments (bulge 1: half circles) are walls along their arcs.
  const double l[3] = {0, 0, 0}, r2[3] = {2, 0, 0};
  make(acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 2, 70, 1, 39, 3.0, 10, l, 42, 1.0, 10, r2, 42, 1.0, 0));
  acdbEntLast(e);
  ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
  p->pline(*pl, 0, 0);
  pl->close();
  ASSERT_EQ(rec.shells.size(), 2u);
  EXPECT_GT(rec.shells[1].faces.size(), 8u);
  for (const AcGePoint3d& q : rec.shells[1].points) EXPECT_NEAR(std::hypot(q.x - 1, q.y), 1, 1e-12);
  // A circle on a frozen layer writes nothing.
  layer(u"Ice", 4, true);
  AcDbObjectId ice;
  AcDbLayerTable* t = nullptr;
  db->getLayerTable(t, AcDb::kForRead);
  t->getAt(u"Ice", ice);
  t->close();
  p->setTrueColor(AcCmEntityColor(AcCmEntityColor::kByLayer));
  p->setLayer(ice);
  EXPECT_EQ(p->circle(AcGePoint3d(), 1, AcGeVector3d(0, 0, 1)), 0);
  EXPECT_EQ(rec.shells.size(), 2u);
}

// A flat polyline with widths reaches the face file once: its wide segments filled as one shell (a
// quadrilateral a segment), its polyline primitive adding nothing.
TEST_F(FacePipeline, FlatWidePolylineIsOneShell) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {4, 4, 0};
  make(acutBuildList(RTDXF0, u"LWPOLYLINE", 90, 3, 70, 0, 43, 1.0, 10, a, 10, b, 10, c, 0));
  const ac_face_file f = parse(run());
  EXPECT_EQ(tags(f), "E");
  ASSERT_EQ(f.shells.size(), 1u);
  EXPECT_EQ(f.shells[0].faces.size(), 2u);
  EXPECT_EQ(f.shells[0].points.size(), 3u * 8u);
}

TEST_F(FacePipeline, NormalsAndExtendedDataFlags) {
  ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
  block(u"B", [] {
    const double c[3] = {0, 0, 0};
    make(acutBuildList(RTDXF0, u"CIRCLE", 10, c, 40, 1.0, 0));
  });
  const double at[3] = {0, 0, 0};
  make(acutBuildList(RTDXF0, u"INSERT", 2, u"B", 10, at, -3, 1001, u"Orvista3", 1000, u"x", 0));
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, ss), RTNORM);
  WCHAR* name = nullptr;
  ASSERT_EQ(ac_run_face_pipeline(ss, &name, 1), 0);
  acedSSFree(ss);
  ASSERT_NE(name, nullptr);
  const std::string host = ovw_host_path(name);
  const ac_face_file f = parse(read_file(host));
  std::remove(host.c_str());
  acutDelString(name);
  ASSERT_EQ(tags(f), "UEO");
  EXPECT_EQ(f.items[0].record.flags, 2 | 4);
  EXPECT_EQ(f.items[2].record.flags, 2 | 4);
  EXPECT_EQ(f.items[1].record.flags, 8);
  EXPECT_EQ(f.items[1].record.kind, 3);
  const ac_face_shell& s = f.shells[0];
  ASSERT_EQ(s.normals.size(), s.points.size());
  EXPECT_EQ(s.normals[2], 1);
}

// ---- Contexts -----------------------------------------------------------------------------------
TEST_F(FacePipeline, ContextAnswers) {
  ovacad::DocState* d = ovacad::current_doc();
  d->viewSize = 100;
  d->screenSize[0] = 1000, d->screenSize[1] = 500;
  {
    AcRePipeline p(db);
    EXPECT_EQ(p.pixelScale(), 10);
    EXPECT_DOUBLE_EQ(p.deviation(kAcGiMaxDevForCircle, AcGePoint3d()), 0.2);
    EXPECT_EQ(p.regenType(), kAcGiRenderCommand);
    EXPECT_EQ(p.viewportDraw().m_width, 200);
    EXPECT_EQ(p.viewportDraw().m_height, 100);
  }
  d->viewSize = 1000;  // one drawing unit per pixel
  // Both corners of the extents at the camera (the target plus the view direction).
  ovacad::set_file_extents(db->impl(), AcGePoint3d(0, 0, 1), AcGePoint3d(0, 0, 1));
  AcRePipeline p(db);
  EXPECT_DOUBLE_EQ(p.deviation(kAcGiMaxDevForFacet, AcGePoint3d()), 4);
  EXPECT_DOUBLE_EQ(p.deviation(kAcGiMaxDevForCurve, AcGePoint3d()), 1);
  AcReViewportDraw& vp = p.viewportDraw();
  EXPECT_EQ(vp.m_near, 0.1);  // empty extents at the camera
  EXPECT_EQ(vp.m_far, 1.1);
  EXPECT_EQ(vp.m_number, 2);
  EXPECT_FALSE(vp.viewportObjectId().isNull());  // model space
  EXPECT_EQ(vp.linetypeScaleMultiplier(), 1);
  resbuf tile{};
  tile.restype = RTSHORT, tile.resval.rint = 0;
  ASSERT_EQ(acedSetVar(u"TILEMODE", &tile), RTNORM);
  AcRePipeline layout(db);
  EXPECT_TRUE(layout.viewportDraw().viewportObjectId().isNull());
  EXPECT_EQ(layout.viewportDraw().linetypeScaleMultiplier(), 1);
  AcGeMatrix3d w, e;
  vp.getWorldToEyeTransform(w);
  vp.getEyeToWorldTransform(e);
  const AcGePoint3d q(3, -2, 7);
  EXPECT_TRUE((e * (w * q)).isEqualTo(q, 1e-12));
  AcGePoint3d cam;
  vp.getCameraLocation(cam);
  EXPECT_TRUE((w * cam).isEqualTo(AcGePoint3d(), 1e-12));
}

// A view stored looking down from +z and restored: the camera stands above the target, the model
// below lies in front of it (negative eye z), and near and far measure the model from the camera.
TEST_F(FacePipeline, ARestoredPlanViewPutsTheCameraAboveTheTarget) {
  ovacad::DocState* d = ovacad::current_doc();
  d->viewDir = AcGeVector3d(0, 0, 5);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_S", RTSTR, u"TOP", RTNONE), RTNORM);
  d->viewDir = AcGeVector3d(1, -1, 0);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_R", RTSTR, u"TOP", RTNONE), RTNORM);
  ovacad::set_file_extents(db->impl(), AcGePoint3d(-2, -2, 0), AcGePoint3d(2, 2, 1));
  AcRePipeline p(db);
  AcReViewportDraw& vp = p.viewportDraw();
  AcGePoint3d cam, target;
  vp.getCameraLocation(cam);
  vp.getCameraTarget(target);
  EXPECT_TRUE(target.isEqualTo(AcGePoint3d(0, 0, 0), 1e-12));
  EXPECT_TRUE(cam.isEqualTo(AcGePoint3d(0, 0, 5), 1e-12)) << cam.x << " " << cam.y << " " << cam.z;
  EXPECT_DOUBLE_EQ(vp.m_near, 4);
  EXPECT_DOUBLE_EQ(vp.m_far, 5);
  AcGeMatrix3d w;
  vp.getWorldToEyeTransform(w);
  EXPECT_TRUE((w * AcGePoint3d(0, 0, 0)).isEqualTo(AcGePoint3d(0, 0, -5), 1e-12));
  EXPECT_LT((w * AcGePoint3d(1, 1, 1)).z, 0);
}

}  // namespace
