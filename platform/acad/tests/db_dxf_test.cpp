// DXF: drawings made by ezdxf open with their values; what we write ezdxf reads and audits clean.
#include "acad_test_util.h"

#include "db_internal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <regex>
#include <set>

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
    size_t line = 0;  // the line the message must name, when known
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
  // An entity's own handle stays strict where a pointer holding a name would read as no object.
  std::string ownHandle = good;
  {
    const size_t at = ownHandle.find("3DFACE\n  5\n") + 11;
    ownHandle.replace(at, ownHandle.find('\n', at) - at, "Standard");
  }
  // A LINE among the layers: the fault is put on the line of the LINE.
  std::string misplaced = good;
  const size_t lineAt = misplaced.find("  0\nLAYER\n");
  misplaced.insert(lineAt, "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n");
  const size_t lineNo = size_t(std::count(misplaced.begin(), misplaced.begin() + lineAt, '\n')) + 1;
  std::string unended = good.substr(0, good.rfind("  0\nEOF")) + "  0\nSECTION\n  2\nACDSDATA\n 70\n2\n  0\nEOF\n";
  const Case cases[] = {
      {"code", badCode, "is not a number"},
      {"undefined", undefinedCode, "is not a DXF group code"},
      {"eof", noEof, "without EOF"},
      {"handle", repeated, "is used twice"},
      {"value", badValue, "is not a number"},
      {"own handle", ownHandle, "handle \"Standard\" of group 5 is not hexadecimal"},
      {"structure", misplaced, "in the LAYER table", lineNo},
      {"section", unended, "section ACDSDATA ends without ENDSEC"},
  };
  AcDbDatabase target(true);
  const size_t before = target.numberOfObjects();
  for (const Case& c : cases) {
    const std::string path = temp_path(std::string("bad_") + c.name + ".dxf");
    write_file(path, c.text);
    EXPECT_EQ(target.readDwgFile(wpath(path).c_str()), Acad::eBadDxfSequence) << c.name;
    const std::string msg = s8(target.lastErrorMessage());
    EXPECT_EQ(msg.rfind("line ", 0), 0u) << c.name << ": " << msg;
    EXPECT_NE(msg.compare(0, 7, "line 0:"), 0) << c.name << ": " << msg;
    if (c.line) EXPECT_EQ(msg.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << c.name << ": " << msg;
    EXPECT_NE(msg.find(c.expect), std::string::npos) << c.name << ": " << msg;
    EXPECT_EQ(target.numberOfObjects(), before) << c.name;
  }
}

std::string group_text(const resbuf* rb) { return rb ? s8(rb->resval.rstring) : "<none>"; }

// An R12 drawing as older programs write it: no handles anywhere, tables without owners, a dimension
// style whose group 5 names its arrow block, polylines of vertices and end markers.
TEST(DxfFiles, R12TablesAndPolylinesWithoutHandlesGetHandlesAndTheirOwners) {
  const std::string text = pairs(
      "0 SECTION|2 HEADER|9 $ACADVER|1 AC1009|0 ENDSEC|"
      "0 SECTION|2 TABLES|"
      "0 TABLE|2 LTYPE|70 1|0 LTYPE|2 DASHED|70 0|3 __ __|72 65|73 2|40 0.75|49 0.5|49 -0.25|0 ENDTAB|"
      "0 TABLE|2 LAYER|70 2|0 LAYER|2 0|70 0|62 7|6 CONTINUOUS|0 LAYER|2 WALLS|70 1|62 -3|6 DASHED|0 ENDTAB|"
      "0 TABLE|2 DIMSTYLE|70 1|0 DIMSTYLE|2 STANDARD|70 0|3 |4 |5 DOOR|6 |7 |40 1.0|41 0.18|0 ENDTAB|"
      "0 ENDSEC|"
      "0 SECTION|2 BLOCKS|0 BLOCK|8 0|2 DOOR|70 0|10 0.0|20 0.0|30 0.0|"
      "0 POLYLINE|8 0|66 1|70 1|10 0.0|20 0.0|30 0.0|"
      "0 VERTEX|8 0|10 0.0|20 0.0|30 0.0|0 VERTEX|8 0|10 1.0|20 0.0|30 0.0|0 VERTEX|8 0|10 1.0|20 2.0|30 0.0|"
      "0 SEQEND|8 0|0 ENDBLK|8 0|0 ENDSEC|"
      "0 SECTION|2 ENTITIES|"
      "0 POLYLINE|8 WALLS|66 1|70 8|10 0.0|20 0.0|30 0.0|"
      "0 VERTEX|8 WALLS|10 0.0|20 0.0|30 0.0|70 32|0 VERTEX|8 WALLS|10 5.0|20 0.0|30 1.0|70 32|0 SEQEND|8 WALLS|"
      "0 INSERT|8 0|2 DOOR|10 3.0|20 4.0|30 0.0|"
      "0 ENDSEC|0 EOF");
  const std::string path = temp_path("r12_tables.dxf");
  write_file(path, text);
  AcDbDatabase db(false);
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  ASSERT_EQ(db.readDwgFile(wpath(path).c_str()), Acad::eOk) << s8(db.lastErrorMessage());

  // The polyline's vertices and end marker have handles of their own and the polyline as owner.
  const std::string s = summary(&db);
  std::istringstream lines(s);
  std::vector<std::string> l;
  for (std::string x; std::getline(lines, x);) l.push_back(x);
  ASSERT_GE(l.size(), 5u) << s;
  const std::string poly = l[0].substr(0, l[0].find(' '));
  EXPECT_EQ(l[0], poly + " POLYLINE WALLS owner=" + l[0].substr(l[0].find("owner=") + 6)) << s;
  EXPECT_EQ(l[1].substr(l[1].find(' ')), " VERTEX WALLS owner=" + poly + " 0 0 0 flags=32") << s;
  EXPECT_EQ(l[2].substr(l[2].find(' ')), " VERTEX WALLS owner=" + poly + " 5 0 1 flags=32") << s;
  EXPECT_EQ(l[3].substr(l[3].find(' ')), " SEQEND") << s;
  EXPECT_NE(l[4].find(" INSERT 0 owner="), std::string::npos) << s;
  std::set<std::string> handles;
  for (const std::string& x : std::vector<std::string>(l.begin(), l.begin() + 5)) handles.insert(x.substr(0, x.find(' ')));
  EXPECT_EQ(handles.size(), 5u) << s;
  EXPECT_EQ(handles.count("0"), 0u) << s;
  EXPECT_NE(s.find("layer WALLS frozen=1 off=1 color=3"), std::string::npos) << s;
  EXPECT_NE(s.find("block DOOR base=0 0 0 entities=POLYLINE,VERTEX,VERTEX,VERTEX,SEQEND"), std::string::npos) << s;

  // The dimension style keeps its arrow block's name, in our drawing file too.
  auto arrow = [] {
    resbuf* ds = acdbTblSearch(u"DIMSTYLE", u"STANDARD", 0);
    const std::string v = group_text(find_rb(ds, 5));
    acutRelRb(ds);
    return v;
  };
  EXPECT_EQ(arrow(), "DOOR");
  const std::string dwg = temp_path("r12_tables.dwg");
  ASSERT_EQ(db.saveAs(wpath(dwg).c_str()), Acad::eOk);
  AcDbDatabase again(false);
  ASSERT_EQ(again.readDwgFile(wpath(dwg).c_str()), Acad::eOk) << s8(again.lastErrorMessage());
  acdbHostApplicationServices()->setWorkingDatabase(&again);
  EXPECT_EQ(arrow(), "DOOR");

  // Written as DXF, ezdxf reads the same entities and owners and finds nothing to mend.
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  const std::string out = temp_path("r12_tables_out.dxf");
  ASSERT_EQ(db.dxfOut(wpath(out).c_str()), Acad::eOk);
  // (ezdxf gives vertices their polyline's owner, not the polyline.)
  const std::regex vertexOwner("VERTEX WALLS owner=[0-9A-F]+");
  const std::string theirs = ezdxf_script("summary.py", out);
  EXPECT_EQ(std::regex_replace(theirs.substr(0, theirs.find("layer ")), vertexOwner, "VERTEX WALLS"),
            std::regex_replace(s.substr(0, s.find("layer ")), vertexOwner, "VERTEX WALLS"))
      << theirs;
  EXPECT_NE(theirs.find("audit errors=0"), std::string::npos) << theirs;
}

// Comments (group 999) may stand anywhere: before the first section, among header variables,
// between records and between the groups of one entity, even inside a point.
TEST_F(DxfDrawing, CommentsAnywhereAreSkipped) {
  std::string text = read_file(room);
  const std::string c = "999\nwritten by hand\n";
  auto after = [&](const std::string& what) {
    const size_t at = text.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    text.insert(at + what.size(), c);
  };
  after("$ACADVER\n  1\nAC1024\n");
  after("  0\nENDTAB\n");
  after("  0\nLINE\n");
  {
    const size_t handle = text.find("3DFACE\n  5\n") + 11;  // after the value of the handle
    text.insert(text.find('\n', handle) + 1, c);
  }
  after(" 10\n0.0\n");  // between the x and y of a point
  text = c + text;
  const std::string path = temp_path("comments.dxf");
  write_file(path, text);
  ASSERT_EQ(db->readDwgFile(wpath(path).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  EXPECT_EQ(summary(db), ezdxf_script("summary.py", room));
  EXPECT_TRUE(db->impl()->readWarnings.empty());
}

// A dimension style that names its text style where the handle belongs (group 340) and leaves
// another pointer empty, as one drafting program writes it: the pointers read as no object and
// each is told with its line; the record's own handle is not so forgiven.
TEST_F(DxfDrawing, APointerHoldingANameReadsAsNoObjectWithItsLineTold) {
  std::string text = read_file(room);
  const std::string record = "AcDbDimStyleTableRecord\n  2\nStandard\n";
  const size_t at = text.find(record);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + record.size(), "340\nStandard\n341\n\n");
  const size_t line340 = size_t(std::count(text.begin(), text.begin() + long(at + record.size()), '\n')) + 1;
  const std::string path = temp_path("dimstyle_name.dxf");
  write_file(path, text);
  ASSERT_EQ(db->readDwgFile(wpath(path).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  const std::vector<std::u16string> expected = {
      u"line " + utf8_to_utf16(std::to_string(line340)) + u": \"Standard\" of group 340 is not a handle; read as no object",
      u"line " + utf8_to_utf16(std::to_string(line340 + 2)) + u": \"\" of group 341 is not a handle; read as no object"};
  EXPECT_EQ(db->impl()->readWarnings, expected);
  resbuf* ds = acdbTblSearch(u"DIMSTYLE", u"Standard", 0);
  const resbuf* style = find_rb(ds, 340);
  ASSERT_NE(style, nullptr);
  EXPECT_TRUE(ads_name_nil(style->resval.rlname));
  acutRelRb(ds);
  EXPECT_EQ(summary(db), ezdxf_script("summary.py", room));

  std::string strict = text;
  const size_t h = strict.find("DIMSTYLE\n105\n") + 13;
  strict.replace(h, strict.find('\n', h) - h, "Standard");
  write_file(path, strict);
  AcDbDatabase refused(false);
  EXPECT_EQ(refused.readDwgFile(wpath(path).c_str()), Acad::eBadDxfSequence);
  const size_t line105 = size_t(std::count(strict.begin(), strict.begin() + long(h), '\n'));
  EXPECT_EQ(s8(refused.lastErrorMessage()),
            "line " + std::to_string(line105) + ": handle \"Standard\" of group 105 is not hexadecimal");
}

// What some writers do to the text of a file changes nothing of the drawing: a byte-order mark,
// CR LF line ends, blanks after codes, numbers and words of the structure, decimal commas, and
// sections the database does not keep (whatever they hold).
TEST_F(DxfDrawing, WritersHabitsReadAsThePlainFile) {
  const std::string plain = read_file(room);
  // Rewrites each pair: f(code, value) gives the new value line.
  auto each = [&](auto f) {
    std::string out;
    std::istringstream in(plain);
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) out += f(code, value);
    return out;
  };
  auto isNumberOrHandle = [](const std::string& code) {
    const ovacad::GKind k = ovacad::group_kind(std::stoi(code));
    return k == ovacad::GKind::Real || k == ovacad::GKind::Point || k == ovacad::GKind::Int16 ||
           k == ovacad::GKind::Int32 || k == ovacad::GKind::Bool || k == ovacad::GKind::Handle;
  };
  const std::string blanks = each([&](const std::string& code, const std::string& value) {
    const bool word = std::stoi(code) == 0 || std::stoi(code) == 9 || value == "ENTITIES" || value == "HEADER";
    return code + "  \n" + value + (word || isNumberOrHandle(code) ? " \t" : "") + "\n";
  });
  const std::string commas = each([&](const std::string& code, std::string value) {
    const ovacad::GKind k = ovacad::group_kind(std::stoi(code));
    if ((k == ovacad::GKind::Real || k == ovacad::GKind::Point) && value.find('.') != std::string::npos)
      value[value.find('.')] = ',';
    return code + "\n" + value + "\n";
  });
  std::string crlf;
  for (char ch : plain) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  std::string unknown = plain;
  unknown.insert(unknown.find("  0\nSECTION\n  2\nENTITIES\n"),
                 "  0\nSECTION\n  2\nACDSDATA\n 70\n2\n 40\nnot a number\n  5\nnot a handle\n  0\nENDSEC\n");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"byte-order mark", "\xEF\xBB\xBF" + plain}, {"CR LF", crlf}, {"blanks", blanks},
               {"decimal commas", commas}, {"unknown section", unknown}};
  const std::string expected = ezdxf_script("summary.py", room);
  ASSERT_NE(commas, plain);
  for (const auto& c : cases) {
    const std::string path = temp_path("habit.dxf");
    write_file(path, c.text);
    AcDbDatabase d(false);
    acdbHostApplicationServices()->setWorkingDatabase(&d);
    ASSERT_EQ(d.readDwgFile(wpath(path).c_str()), Acad::eOk) << c.name << ": " << s8(d.lastErrorMessage());
    EXPECT_EQ(summary(&d), expected) << c.name;
    EXPECT_TRUE(d.impl()->readWarnings.empty()) << c.name;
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

// An insert's rotation and a view's and a viewport's twist are degrees in files and radians in
// the drawing's lists; written again, in DXF or our drawing file, they keep the file's figures.
TEST(DxfFiles, AnglesAreDegreesInFilesAndRadiansInLists) {
  const std::string path = temp_path("angles.dxf");
  write_file(path, pairs("0 SECTION|2 TABLES|0 TABLE|2 VPORT|70 1|0 VPORT|2 *ACTIVE|70 0|51 15.0|0 ENDTAB|"
                         "0 TABLE|2 VIEW|70 1|0 VIEW|2 SIDE|70 0|50 30.0|0 ENDTAB|0 ENDSEC|"
                         "0 SECTION|2 BLOCKS|0 BLOCK|8 0|2 B|70 0|10 0.0|20 0.0|30 0.0|0 ENDBLK|8 0|0 ENDSEC|"
                         "0 SECTION|2 ENTITIES|0 INSERT|8 0|2 B|10 0.0|20 0.0|30 0.0|50 33.3|0 ENDSEC|0 EOF"));
  AcDbDatabase db(false);
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  ASSERT_EQ(db.readDwgFile(wpath(path).c_str()), Acad::eOk) << s8(db.lastErrorMessage());
  auto angle = [](resbuf* list, int code) {
    const resbuf* rb = find_rb(list, code);
    const double v = rb ? rb->resval.rreal : -1;
    acutRelRb(list);
    return v;
  };
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  const double rotation = angle(acdbEntGet(e), 50);
  EXPECT_NEAR(rotation, 33.3 * M_PI / 180, 1e-15);
  EXPECT_NEAR(angle(acdbTblSearch(u"VIEW", u"SIDE", 0), 50), M_PI / 6, 1e-15);
  EXPECT_NEAR(angle(acdbTblSearch(u"VPORT", u"*ACTIVE", 0), 51), M_PI / 12, 1e-15);
  // Made in a list: radians.
  resbuf* made = acutBuildList(RTDXF0, u"INSERT", 2, u"B", 10, std::array<double, 3>{1, 0, 0}.data(), 50, M_PI / 2, 0);
  ASSERT_EQ(acdbEntMake(made), RTNORM);
  acutRelRb(made);
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, last_entity_id(), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(ref->rotation(), M_PI / 2);
  ref->close();

  const std::string out = temp_path("angles-out.dxf");
  ASSERT_EQ(db.dxfOut(wpath(out).c_str()), Acad::eOk);
  const std::string text = read_file(out);
  for (const char* figure : {" 50\n33.3\n", " 50\n90.0\n", " 50\n30.0\n", " 51\n15.0\n"})
    EXPECT_NE(text.find(figure), std::string::npos) << figure;
  const std::string own = temp_path("angles.dwg");
  ASSERT_EQ(db.saveAs(wpath(own).c_str()), Acad::eOk);
  for (const std::string& file : {out, own}) {
    AcDbDatabase again(false);
    acdbHostApplicationServices()->setWorkingDatabase(&again);
    ASSERT_EQ(again.readDwgFile(wpath(file).c_str()), Acad::eOk) << s8(again.lastErrorMessage());
    ads_name first;
    ASSERT_EQ(acdbEntNext(nullptr, first), RTNORM);
    EXPECT_EQ(angle(acdbEntGet(first), 50), rotation) << file;
    ASSERT_EQ(acdbEntLast(e), RTNORM);
    EXPECT_EQ(angle(acdbEntGet(e), 50), M_PI / 2) << file;
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}
