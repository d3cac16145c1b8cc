// Editing that hands the work to an entity's class: REGEN into the recording geometry (world draw,
// then each viewport with its display corners), COPY by clone, EXPLODE, LIST with "%q0", ERASE as
// the class allows it and UNDO through the undo filer, MOVE and ROTATE through the class's own
// transformation, grip and stretch drags answered by the scriptable user; and the loaded-module
// list.
#include "acad_test_util.h"
#include "acgirecord.h"
#include "aced.h"
#include "rxregsvc.h"

#include <win32/text.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <unistd.h>

using namespace acadtest;

namespace {

// The test modules are built beside the test program.
std::string test_module_dir() {
  // readlink adds no terminating zero, so the string is built from the returned length. On failure
  // (-1) the string is empty, rfind finds no slash, and the directory comes out empty too.
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string p(buf, n > 0 ? size_t(n) : 0);
  return p.substr(0, p.rfind('/'));
}

// A module's entity: a point it draws per viewport as a line across the viewport's display size
// and an arc, with one grip (the point), a listing, and an eraser that lets itself be erased only
// right after the undo filer read it.
class OvTestMarker : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(OvTestMarker);
  AcGePoint3d at;
  // Set by each dwgInFields according to its filer and cleared by each erase that passes, so one
  // undo read lets one erase through while guarded is on.
  bool restored = false;
  // Shared by all markers and not reset in SetUp, so a test compares it right after the command
  // whose read it wants to identify.
  static AcDb::FilerType lastReadBy;
  static bool guarded;  // erasing only right after the undo filer read it

  // The base class's fields go first and the point after them. dwgInFields reads in the same
  // order, and copy and undo both depend on the two matching.
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeItem(at);
    return f->filerStatus();
  }
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
    if (es != Acad::eOk) return es;
    f->readItem(&at);
    lastReadBy = f->filerType();
    restored = f->filerType() == AcDb::kUndoFiler;
    return f->filerStatus();
  }
  // Returning false says the world draw was not enough, so REGEN calls subViewportDraw for each
  // viewport. Returning true would leave the marker with nothing drawn.
  bool subWorldDraw(AcGiWorldDraw*) override { return false; }
  void subViewportDraw(AcGiViewportDraw* vd) override {
    AcGePoint2d lo, hi;
    vd->viewport().getViewportDcCorners(lo, hi);
    vd->subEntityTraits().setColor(3);
    // The line's end encodes the viewport's width and height. A marker at 1,2 in a viewport from
    // 0,0 to 800,600 ends at 801,602, so a wrong corner shows up in the recorded points.
    const AcGePoint3d line[2] = {at, at + AcGeVector3d(hi.x - lo.x, hi.y - lo.y, 0)};
    vd->geometry().polyline(2, line);
    vd->subEntityTraits().setColor(5);
    vd->geometry().circularArc(at, at + AcGeVector3d(1, 1, 0), at + AcGeVector3d(2, 0, 0));
  }
  // The flag's argument is ignored, so erasing and bringing back pass the same check. Since a
  // successful call clears restored, a guarded marker needs a fresh undo read before either can
  // happen again.
  Acad::ErrorStatus subErase(bool) override {
    assertReadEnabled();
    if (guarded && !restored) return Acad::eNotApplicable;
    restored = false;
    return Acad::eOk;
  }
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& m) override {
    assertWriteEnabled();
    at = m.apply(at);
    return Acad::eOk;
  }
  // Gives two grips: index 0 at the point itself and index 1 ten units along x. For a marker at
  // 1,2 they lie at 1,2 and 11,2.
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& grips, AcDbIntArray&, AcDbIntArray&) const override {
    grips.push_back(at);
    grips.push_back(at + AcGeVector3d(10, 0, 0));
    return Acad::eOk;
  }
  // Index 0 moves the point by the offset and index 1 by twice the offset, so the result tells
  // which grip was used. With both indices given the moves add up to three times the offset.
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override {
    assertWriteEnabled();
    for (int i : indices) at = at + offset * (i + 1);  // the second grip moves it twice as far
    return Acad::eOk;
  }
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& set) const override {
    // The array holds plain void pointers, which keep no type. The circle is therefore converted
    // to AcRxObject* first, so that a reader casting back to that base gets the right address.
    set.push_back(static_cast<AcRxObject*>(new AcDbCircle(at, AcGeVector3d(0, 0, 1), 2.5)));
    return Acad::eOk;
  }
  // The q0 conversion prints in the drawing's units: with LUPREC at 2, an x of 1 comes out as 1.00
  // padded to nine characters, despite the 16 in the format. The bar marks where the number ends.
  void subList() const override { acutPrintf(u"%10sMarker X=%9.16q0|\n", u"", at.x); }
};
// Starts as a filer type that no test looks for, so a match with the copy or undo filer has to
// come from a real read.
AcDb::FilerType OvTestMarker::lastReadBy = AcDb::kBagFiler;
bool OvTestMarker::guarded = false;
ACRX_DXF_DEFINE_MEMBERS(OvTestMarker, AcDbEntity, 29, 6, 0, OVTESTMARKER, OrvistaTests)

class EntityEditing : public ::testing::Test {
 protected:
  // The class is registered once per process, since later tests find it already there. The guard
  // is static and would otherwise carry over from the erase test.
  void SetUp() override {
    if (!acrxFindClass(u"OvTestMarker")) OvTestMarker::rxInit();
    OvTestMarker::guarded = false;
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  }
  // Scripted answers and the viewport list live outside the fixture. Left in place, unused answers
  // would be taken by the next test's commands.
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
    ovacad_set_regen_viewports({});
  }
  AcDbDatabase* db() { return curDoc()->database(); }
  // Adds a marker to model space and returns its handle as text, the form in which the tests name
  // entities to commands. The table, the record and the marker are all closed again, because a
  // command could not open them for writing while they are held open here.
  std::u16string add_marker(const AcGePoint3d& at) {
    AcDbBlockTable* bt = nullptr;
    AcDbObjectId ms;
    db()->getBlockTable(bt, AcDb::kForRead);
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    AcDbBlockTableRecord* btr = nullptr;
    EXPECT_EQ(acdbOpenObject(btr, ms, AcDb::kForWrite), Acad::eOk);
    auto* m = new OvTestMarker;
    m->at = at;
    AcDbObjectId id;
    EXPECT_EQ(btr->appendAcDbEntity(id, m), Acad::eOk);
    // Once appended, the marker belongs to the database, so it is closed and not deleted.
    m->close();
    btr->close();
    // A handle has 64 bits, which is at most 16 hex digits plus the terminating zero.
    ACHAR h[17] = {};
    id.handle().getIntoAsciiBuffer(h);
    ids[h] = id;
    return h;
  }
  std::map<std::u16string, AcDbObjectId> ids;
  // Returns null if the handle is unknown, the open fails or the entity is not a marker. The
  // caller must close a marker it gets, or later commands cannot change it.
  OvTestMarker* open(const std::u16string& handle, AcDb::OpenMode mode = AcDb::kForRead, bool erased = false) {
    ads_name en;
    // Handles from add_marker are found in the map. Others, such as that of a copy made by COPY,
    // give a null id here and are looked up in the drawing instead.
    AcDbObjectId id = ids[handle];
    if (id.isNull() && (acdbHandEnt(handle.c_str(), en) != RTNORM || acdbGetObjectId(id, en) != Acad::eOk)) return nullptr;
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, mode, erased) != Acad::eOk) return nullptr;
    return OvTestMarker::cast(e);
  }
  // Opens erased markers as well, so an erased one reads "1,2,3 erased" while one that cannot be
  // opened reads "none".
  std::string at(const std::u16string& handle) {
    OvTestMarker* m = open(handle, AcDb::kForRead, true);
    if (!m) return "none";
    const std::string s = n6(m->at.x) + "," + n6(m->at.y) + "," + n6(m->at.z) + (m->isErased() ? " erased" : "");
    m->close();
    return s;
  }
  // Lists entities of every type in model space, not just markers, as type and handle, for example
  // "CIRCLE:" followed by the handle.
  static std::vector<std::u16string> markers_in(AcDbDatabase* db) {
    std::vector<std::u16string> out;
    AcDbBlockTable* bt = nullptr;
    AcDbObjectId ms;
    db->getBlockTable(bt, AcDb::kForRead);
    bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
    bt->close();
    AcDbBlockTableRecord* btr = nullptr;
    acdbOpenObject(btr, ms, AcDb::kForRead);
    for (AcDbObjectId id : btr->entityIds()) {
      AcDbEntity* e = nullptr;
      // An erased entity does not open in this mode and is skipped, so the counts cover only what
      // is still in the drawing.
      if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
      ACHAR h[17] = {};
      id.handle().getIntoAsciiBuffer(h);
      out.push_back(u16(dxf_type(e)) + u":" + h);
      e->close();
    }
    btr->close();
    return out;
  }
  static std::string dxf_type(AcDbEntity* e) { return s8(e->isA()->dxfName()); }
  static std::u16string u16(const std::string& s) { return utf8_to_utf16(s); }
  // Answers are queued before the command starts and taken in order, so a test must queue them in
  // the order of the command's prompts.
  void pick(const std::u16string& handle) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Pick;
    a.text = handle;
    ovw::script_cad_answer(a);
  }
  void answer_text(const std::u16string& t) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Text;
    a.text = t;
    ovw::script_cad_answer(a);
  }
  void answer_point(double x, double y, double z) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    a.v[0] = x, a.v[1] = y, a.v[2] = z;
    ovw::script_cad_answer(a);
  }
};

TEST_F(EntityEditing, RegenDrawsBuiltInsOnceAndAskingEntitiesInEachViewportWithItsCornersAndColours) {
  ASSERT_EQ(acedCommand(RTSTR, u"_.LINE", RTSTR, u"0,0", RTSTR, u"5,0", RTSTR, u"", RTNONE), RTNORM);
  add_marker(AcGePoint3d(1, 2, 0));
  // The second viewport does not start at the origin: its size is 200 by 300, not 1000 by 300, so
  // the marker's line there must end at 201,302.
  ovacad_set_regen_viewports({{2, {0, 0}, {800, 600}}, {3, {800, 0}, {1000, 300}}});
  ASSERT_EQ(acedCommand(RTSTR, u"_.REGEN", RTNONE), RTNORM);
  const auto& rec = ovacad_regen_record();
  std::vector<std::string> seen;
  for (const OvDrawnPrimitive& p : rec) {
    std::string s = p.kind + " vp" + std::to_string(p.viewport) + " c" + std::to_string(p.color);
    for (const AcGePoint3d& q : p.points) s += " " + n6(q.x) + "," + n6(q.y);
    seen.push_back(s);
  }
  // The LINE draws itself in the world draw and appears once, under viewport 0 with colour 256
  // (ByLayer). The marker appears only under viewports 2 and 3, with the colours it set before
  // each shape.
  EXPECT_EQ(seen, (std::vector<std::string>{"polyline vp0 c256 0,0 5,0", "polyline vp2 c3 1,2 801,602",
                                            "arc vp2 c5 1,2 2,3 3,2", "polyline vp3 c3 1,2 201,302",
                                            "arc vp3 c5 1,2 2,3 3,2"}));
  // Without viewports set, the one of the drawing window.
  ovacad_set_regen_viewports({});
  const auto vps = ovacad_regen_viewports();
  ASSERT_EQ(vps.size(), 1u);
  EXPECT_GT(vps[0].upperRight.x, vps[0].lowerLeft.x);
  EXPECT_GT(vps[0].upperRight.y, vps[0].lowerLeft.y);
}

TEST_F(EntityEditing, CopyClonesMovesAndUndoesExplodeReplacesListPrintsInDrawingUnits) {
  const std::u16string m = add_marker(AcGePoint3d(1, 2, 3));
  ASSERT_EQ(acedCommand(RTSTR, u"_.COPY", RTSTR, m.c_str(), RTSTR, u"", RTSTR, u"0,0", RTSTR, u"10,0", RTNONE), RTNORM);
  std::vector<std::u16string> now = markers_in(db());
  ASSERT_EQ(now.size(), 2u);
  // The copy is appended after the original, so it is the second entry; its handle is what follows
  // the colon.
  const std::u16string copy = now[1].substr(now[1].find(u':') + 1);
  EXPECT_EQ(at(copy), "11,2,3");
  EXPECT_EQ(OvTestMarker::lastReadBy, AcDb::kCopyFiler);
  EXPECT_EQ(at(m), "1,2,3");
  // One undo step takes back the whole COPY.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"1", RTNONE), RTNORM);
  EXPECT_EQ(markers_in(db()).size(), 1u);

  resbuf prec{};
  prec.restype = RTSHORT;
  prec.resval.rint = 2;
  ASSERT_EQ(acedSetVar(u"LUPREC", &prec), RTNORM);
  // Remembering the transcript's length limits the checks below to what LIST itself prints.
  const size_t before = curDoc()->transcript().size();
  ASSERT_EQ(acedCommand(RTSTR, u"_.LIST", RTSTR, m.c_str(), RTSTR, u"", RTNONE), RTNORM);
  const std::string listed = s8(curDoc()->transcript().substr(before).c_str());
  EXPECT_NE(listed.find("\n                  OVTESTMARKERLayer: \"0\"\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Space: Model space\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Handle = " + s8(m.c_str()) + "\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("          Marker X=     1.00|\n"), std::string::npos) << listed;

  ASSERT_EQ(acedCommand(RTSTR, u"_.EXPLODE", RTSTR, m.c_str(), RTSTR, u"", RTNONE), RTNORM);
  now = markers_in(db());
  ASSERT_EQ(now.size(), 1u);
  ASSERT_EQ(now[0].substr(0, 7), u"CIRCLE:");
  ads_name en;
  // The prefix "CIRCLE:" is seven characters long, so the handle starts at index 7.
  ASSERT_EQ(acdbHandEnt(now[0].substr(7).c_str(), en), RTNORM);
  resbuf* list = acdbEntGet(en);
  // Group 10 is the circle's centre and group 40 its radius, matching what subExplode made from
  // the marker at 1,2,3.
  EXPECT_EQ(value_text(find_rb(list, 10)), "1 2 3");
  EXPECT_EQ(value_text(find_rb(list, 40)), "2.5");
  // The list from acdbEntGet belongs to the caller and must be released here.
  acutRelRb(list);
}

// A polyline of vertices is not copied: its copy would share the original's vertices.
TEST_F(EntityEditing, CopyLeavesEntitiesMadeOfSubObjectsAlone) {
  const std::string dxf = temp_path("heavy.dxf");
  // Starts at a failing value, so only a run that really reports success passes the check.
  int status = -1;
  const std::string made = run(python() + " -c \"import ezdxf,sys; d=ezdxf.new(); "
                               "d.modelspace().add_polyline2d([(0,0),(5,0),(5,5)]); d.saveas(sys.argv[1])\" " + dxf,
                               &status);
  ASSERT_EQ(status, 0) << made;
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(dxf).c_str()), Acad::eOk);
  ads_name pl;
  ASSERT_EQ(acdbEntNext(nullptr, pl), RTNORM);
  const std::string handle = handle_of(pl);
  const std::u16string h = utf8_to_utf16(handle);
  const std::string before = summary(db());
  const size_t at = curDoc()->transcript().size();
  ASSERT_EQ(acedCommand(RTSTR, u"_.COPY", RTSTR, h.c_str(), RTSTR, u"", RTSTR, u"0,0", RTSTR, u"10,0", RTNONE), RTNORM);
  EXPECT_EQ(s8(curDoc()->transcript().substr(at).c_str()), "1 object(s) could not be copied.\n");
  // Equal summaries show that the refused copy left nothing half made in the drawing.
  EXPECT_EQ(summary(db()), before);
}

TEST_F(EntityEditing, EraseAsksTheClassAndUndoReadsThroughTheUndoFiler) {
  const std::u16string m = add_marker(AcGePoint3d(1, 2, 3));
  OvTestMarker::guarded = true;
  // The marker has not been read by the undo filer yet, so its class refuses. The command still
  // returns RTNORM, which is why the marker's state has to be checked.
  ASSERT_EQ(acedCommand(RTSTR, u"_.ERASE", RTSTR, m.c_str(), RTSTR, u"", RTNONE), RTNORM);
  EXPECT_EQ(at(m), "1,2,3");  // refused
  // Moved by the class's own transformation, then put back by the undo filer: now it may go.
  ASSERT_EQ(acedCommand(RTSTR, u"_.MOVE", RTSTR, m.c_str(), RTSTR, u"", RTSTR, u"0,0", RTSTR, u"0,5", RTNONE), RTNORM);
  EXPECT_EQ(at(m), "1,7,3");
  ASSERT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"1", RTNONE), RTNORM);
  EXPECT_EQ(OvTestMarker::lastReadBy, AcDb::kUndoFiler);
  EXPECT_EQ(at(m), "1,2,3");
  // The undo before this read the marker through the undo filer and set restored, so the same
  // ERASE now passes and clears the flag again.
  ASSERT_EQ(acedCommand(RTSTR, u"_.ERASE", RTSTR, m.c_str(), RTSTR, u"", RTNONE), RTNORM);
  EXPECT_EQ(at(m), "1,2,3 erased");
  // Undoing the erasing reads it back through the undo filer first, so that it may come back.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"1", RTNONE), RTNORM);
  EXPECT_EQ(at(m), "1,2,3");
  // ROTATE turns it about the current z axis through its own transformation too.
  ASSERT_EQ(acedCommand(RTSTR, u"_.ROTATE", RTSTR, m.c_str(), RTSTR, u"", RTSTR, u"0,0", RTSTR, u"90", RTNONE), RTNORM);
  // A quarter turn about the origin takes x,y to -y,x, so 1,2 becomes -2,1 while z stays 3.
  EXPECT_EQ(at(m), "-2,1,3");
}

TEST_F(EntityEditing, GripAndStretchDragsMoveTheClassPoints) {
  const std::u16string m = add_marker(AcGePoint3d(1, 2, 0));
  // The person picks the entity, makes its second grip hot and drags that grip (at 11,2) to 12,4.
  pick(m);
  // The text is the grip's index counted from 0, so 1 means the second grip.
  answer_text(u"1");
  answer_point(12, 4, 0);
  ASSERT_EQ(acedCommand(RTSTR, u"GRIP_STRETCH", RTNONE), RTNORM);
  // The drag from 11,2 to 12,4 is an offset of 1,2. The second grip doubles it to 2,4, which takes
  // the point from 1,2 to 3,6.
  EXPECT_EQ(at(m), "3,6,0");
  // A grip the entity does not have ends the drag with nothing moved.
  pick(m);
  answer_text(u"2");
  EXPECT_EQ(acedCommand(RTSTR, u"GRIP_STRETCH", RTNONE), RTERROR);
  EXPECT_EQ(at(m), "3,6,0");
  // STRETCH: a window round the first grip only (3,6; the second is at 13,6).
  ASSERT_EQ(acedCommand(RTSTR, u"_.STRETCH", RTSTR, m.c_str(), RTSTR, u"", RTSTR, u"0,0", RTSTR, u"5,10", RTSTR,
                        u"0,0", RTSTR, u"1,1", RTNONE),
            RTNORM);
  // Only index 0 is passed on, so the offset 1,1 counts once. Had the second grip been caught as
  // well, the point would have moved by 3,3 to 6,9.
  EXPECT_EQ(at(m), "4,7,0");
  ASSERT_EQ(acedCommand(RTSTR, u"_.STRETCH", RTSTR, m.c_str(), RTSTR, u"", RTSTR, u"20,20", RTSTR, u"30,30", RTSTR,
                        u"0,0", RTSTR, u"1,1", RTNONE),
            RTNORM);
  EXPECT_EQ(at(m), "4,7,0");  // nothing in the window
}

TEST_F(EntityEditing, LoadedAppsAreTheModulesFileNames) {
  auto names = [] {
    std::vector<std::string> out;
    // The caller owns both the vector and the strings in it: each string is freed with free, the
    // vector with delete.
    std::vector<void*>* apps = acrxLoadedApps();
    for (void* n : *apps) {
      out.push_back(s8(static_cast<const ACHAR*>(n)));
      free(n);
    }
    delete apps;
    return out;
  };
  const std::vector<std::string> before = names();
  const std::u16string path = wpath(test_module_dir() + "/testapp.arx");
  ASSERT_TRUE(acrxLoadModule(path.c_str(), false));
  std::vector<std::string> after = names();
  ASSERT_EQ(after.size(), before.size() + 1);
  // The new module comes last in the list, by its file name without the directory it was loaded
  // from.
  EXPECT_EQ(after.back(), "testapp.arx");
  ASSERT_TRUE(acrxUnloadModule(path.c_str()));
  EXPECT_EQ(names(), before);
}

}  // namespace
