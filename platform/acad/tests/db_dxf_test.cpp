// DXF: drawings made by ezdxf open with their values; what we write ezdxf reads and audits clean.
#include "acad_test_util.h"

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

class DxfDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    room = temp_path("room.dxf");
    int status = 0;
    const std::string out = ezdxf_script("make_room.py", room, &status);
    ASSERT_EQ(status, 0) << out;
    db = new AcDbDatabase(false);
    acdbHostApplicationServices()->setWorkingDatabase(db);
  }
  void TearDown() override { delete db; }
  std::string room;
  AcDbDatabase* db = nullptr;
};

TEST_F(DxfDrawing, OpensWithEzdxfsEntitiesInOrder) {
  ASSERT_EQ(db->readDwgFile(wpath(room).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  EXPECT_EQ(summary(db), ezdxf_script("summary.py", room));
}

TEST_F(DxfDrawing, WrittenBackEzdxfReadsTheSameDrawingAndAuditsClean) {
  ASSERT_EQ(db->readDwgFile(wpath(room).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  const std::string ours = temp_path("ours.dxf");
  ASSERT_EQ(db->dxfOut(wpath(ours).c_str()), Acad::eOk);
  EXPECT_EQ(ezdxf_script("summary.py", ours), ezdxf_script("summary.py", room));
  // Written again after reading our own file, the bytes are the same.
  AcDbDatabase again(false);
  ASSERT_EQ(again.readDwgFile(wpath(ours).c_str()), Acad::eOk) << s8(again.lastErrorMessage());
  const std::string ours2 = temp_path("ours2.dxf");
  ASSERT_EQ(again.dxfOut(wpath(ours2).c_str()), Acad::eOk);
  EXPECT_EQ(read_file(ours2), read_file(ours));
}

TEST_F(DxfDrawing, LayerStatesAndInsertTransformsAreTyped) {
  ASSERT_EQ(db->readDwgFile(wpath(room).c_str()), Acad::eOk);
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  AcDbSymbolTableRecord* rec = nullptr;
  ASSERT_EQ(layers->getAt(u"lb_frozen", rec, AcDb::kForRead), Acad::eOk);  // without regard to case
  auto* frozen = AcDbLayerTableRecord::cast(rec);
  ASSERT_NE(frozen, nullptr);
  EXPECT_TRUE(frozen->isFrozen());
  EXPECT_FALSE(frozen->isOff());
  frozen->close();
  ASSERT_EQ(layers->getAt(u"LB_OFF", rec, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(AcDbLayerTableRecord::cast(rec)->isOff());
  EXPECT_EQ(AcDbLayerTableRecord::cast(rec)->colorIndex(), 4);
  rec->close();
  layers->close();

  // The insert of OUTER: scale (2, 3, 4), 45 degrees, extrusion (0, 0, -1) at (10, 20, 0).
  ads_name e;
  ASSERT_EQ(acdbHandEnt(u"42", e), RTNORM);
  AcDbObjectId id;
  ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
  const AcGePoint3d p = ref->blockTransform() * AcGePoint3d(1, 0, 0);
  // (1,0,0) scaled to (2,0,0), turned 45 degrees to (1.414, 1.414, 0), moved to (11.414, 21.414, 0)
  // in object coordinates; the extrusion (0,0,-1) maps x to -x.
  EXPECT_NEAR(p.x, -(10 + std::sqrt(2.0)), 1e-9);
  EXPECT_NEAR(p.y, 20 + std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(p.z, 0, 1e-9);
  AcDbObjectId bid = ref->blockTableRecord();
  ref->close();
  AcDbBlockTableRecord* outer = nullptr;
  ASSERT_EQ(acdbOpenObject(outer, bid, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(outer->entityIds().size(), 2u);
  EXPECT_FALSE(outer->isAnonymous());
  outer->close();
}

// Broken DXFs fail with the line at fault and leave the database as it was.
TEST_F(DxfDrawing, BrokenFilesFailWithTheLineAndLeaveNothing) {
  const std::string good = read_file(room);
  struct Case {
    const char* name;
    std::string text;
    const char* expect;
  };
  std::string badCode = good;
  badCode.replace(badCode.find("\n  8\n"), 5, "\n  x8\n");
  std::string undefinedCode = good;
  undefinedCode.replace(undefinedCode.find("\n  8\n"), 5, "\n32281\n");
  std::string noEof = good.substr(0, good.rfind("EOF"));
  std::string repeated = good;
  {
    // The second 3DFACE takes the first one's handle.
    const size_t first = repeated.find("3DFACE\n  5\n");
    const size_t second = repeated.find("3DFACE\n  5\n", first + 1);
    const std::string h1 = repeated.substr(first + 11, repeated.find('\n', first + 11) - first - 11);
    const size_t v2 = second + 11;
    repeated.replace(v2, repeated.find('\n', v2) - v2, h1);
  }
  std::string badValue = good;
  badValue.replace(badValue.find(" 40\n") + 4, badValue.find('\n', badValue.find(" 40\n") + 4) - badValue.find(" 40\n") - 4, "2.5x");
  const Case cases[] = {
      {"code", badCode, "is not a number"},
      {"undefined", undefinedCode, "is not a DXF group code"},
      {"eof", noEof, "without EOF"},
      {"handle", repeated, "is used twice"},
      {"value", badValue, "is not a number"},
  };
  AcDbDatabase target(true);
  const size_t before = target.numberOfObjects();
  for (const Case& c : cases) {
    const std::string path = temp_path(std::string("bad_") + c.name + ".dxf");
    write_file(path, c.text);
    EXPECT_EQ(target.readDwgFile(wpath(path).c_str()), Acad::eBadDxfSequence) << c.name;
    const std::string msg = s8(target.lastErrorMessage());
    EXPECT_NE(msg.find("line "), std::string::npos) << c.name << ": " << msg;
    EXPECT_NE(msg.find(c.expect), std::string::npos) << c.name << ": " << msg;
    EXPECT_EQ(target.numberOfObjects(), before) << c.name;
  }
}

TEST(DxfFiles, AnotherProgramsDrawingFileIsRefused) {
  const std::string path = temp_path("real.dwg");
  write_file(path, std::string("AC1024\0\0\0\0\0\x01", 12) + std::string(200, '\0'));
  AcDbDatabase db(true);
  EXPECT_EQ(db.readDwgFile(wpath(path).c_str()), Acad::eBadDwgHeader);
  EXPECT_NE(s8(db.lastErrorMessage()).find("another program"), std::string::npos);
}

// The reader holds only a short run of groups in hand: a record far longer than that reads whole,
// and a fault deep inside it still names its own line.
TEST(DxfFiles, LongRecordsReadWholeAndAFaultDeepInOneNamesItsLine) {
  std::string text = "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n  5\n2A\n102\n{ACAD_REACTORS\n";
  for (int k = 0; k < 100; ++k) text += "330\n2A\n";
  text += "102\n}\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n300\n 70\n0\n";
  for (int k = 0; k < 300; ++k) text += " 10\n" + std::to_string(k) + ".0\n 20\n" + std::to_string(2 * k) + ".5\n";
  text += "  0\nENDSEC\n  0\nEOF\n";
  const std::string path = temp_path("long.dxf");
  write_file(path, text);
  {
    AcDbDatabase db(false);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    ASSERT_EQ(db.readDwgFile(wpath(path).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
    AcDbObjectId id;
    ASSERT_EQ(db.getAcDbObjectId(id, false, AcDbHandle(0x2A)), Acad::eOk);
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(pl->numVerts(), 300u);
    AcGePoint3d last;
    ASSERT_EQ(pl->getPointAt(299, last), Acad::eOk);
    EXPECT_EQ(last, AcGePoint3d(299, 598.5, 0));
    EXPECT_EQ(pl->getPersistentReactors().size(), 100u);
    pl->close();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  // The y value of the 250th vertex broken: the message names the line of its group code.
  const std::string bad = " 20\n498.5\n";
  const size_t at = text.find(bad);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, bad.size(), " 20\n498.5x\n");
  const size_t line = size_t(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
  write_file(path, text);
  AcDbDatabase db(false);
  EXPECT_EQ(db.readDwgFile(wpath(path).c_str()), Acad::eBadDxfSequence);
  EXPECT_EQ(s8(db.lastErrorMessage()), "line " + std::to_string(line) + ": value \"498.5x\" of group 20 is not a number");
}

TEST(DxfFiles, OlderCodePageTextAndEscapesBecomeUnicode) {
  // An R12 file: Windows-1252 bytes and a \U+ escape, no handles, no tables.
  const std::string text =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\nWALLS\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n1.0\n  1\nCaf\xE9 \\U+2713\n"
      "  0\nENDSEC\n  0\nEOF\n";
  const std::string path = temp_path("r12.dxf");
  write_file(path, text);
  AcDbDatabase db(false);
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  ASSERT_EQ(db.readDwgFile(wpath(path).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
  ads_name e;
  ASSERT_EQ(acdbEntNext(nullptr, e), RTNORM);
  resbuf* l = acdbEntGet(e);
  EXPECT_EQ(s8(find_rb(l, 1)->resval.rstring), "Caf\xC3\xA9 \xE2\x9C\x93");
  EXPECT_EQ(s8(find_rb(l, 8)->resval.rstring), "WALLS");
  EXPECT_NE(s8(find_rb(l, 5)->resval.rstring), "0");  // a handle was given
  acutRelRb(l);
  // The layer the entity names exists, and ezdxf reads what we write of it.
  AcDbLayerTable* lt = nullptr;
  db.getLayerTable(lt, AcDb::kForRead);
  EXPECT_TRUE(lt->has(u"WALLS"));
  lt->close();
  const std::string out = temp_path("r12_out.dxf");
  ASSERT_EQ(db.dxfOut(wpath(out).c_str()), Acad::eOk);
  int status = 0;
  const std::string s = ezdxf_script("summary.py", out, &status);
  EXPECT_EQ(status, 0) << s;
  EXPECT_NE(s.find("TEXT WALLS"), std::string::npos) << s;
  EXPECT_NE(s.find("audit errors=0"), std::string::npos) << s;
}

}  // namespace
