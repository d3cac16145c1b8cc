// Cameras in drawings: saved, reopened and saved again by another run of the host with and
// without the camera module; written to DXF, judged by ezdxf and read back.
#include "camera_test_util.h"

using namespace camtest;
using acadtest::run;
using acadtest::temp_path;

namespace {

// Runs the host as a process of its own, so it starts without the module or cameras this test
// process holds. The result is streamed into the assertion when the status is not 0.
std::string cadhost(const std::string& args, int* status) { return run(bin_dir() + "/cadhost " + args, status); }
std::string ezdxf(const std::string& args, int* status) {
  return run(acadtest::python() + " " + std::string(OV_TEST_DATA_DIR) + "/camera_dxf.py " + args, status);
}

// Returns the id of model space, or a null id if the block table will not open. Callers do not
// test for null: they pass the id to acdbOpenObject and check that result.
AcDbObjectId model_space(AcDbDatabase& db) {
  AcDbBlockTable* bt = nullptr;
  AcDbObjectId id;
  if (db.getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return id;
  bt->getAt(AcDbBlockTableRecord::kModelSpace, id);
  bt->close();
  return id;
}

// On success the database owns the camera, and both objects are closed here: one left open for
// write could not be opened again by contents(). ASSERT_EQ needs a void function and leaves only
// this helper, so the calling test carries on after a failure.
void append(AcDbDatabase& db, ov4_OvCamera* c) {
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, model_space(db), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ms->appendAcDbEntity(c), Acad::eOk);
  ms->close();
  c->close();
}

// A named camera with every setting changed and an unnamed one looking straight down, rolled.
void make_cameras(AcDbDatabase& db) {
  auto* named = new ov4_OvCamera(AcGePoint3d(1, 2, 3), AcGePoint3d(11, 7, 2), 52.5, AcGeVector3d(0, 0, 1),
                                 u"Entrance \u00e9t\u00e9", false);
  // The rotation is set after change_all, so 30 degrees holds whatever change_all wrote.
  change_all(named, 1);
  named->setRotation(30);
  append(db, named);
  auto* unnamed = new ov4_OvCamera(AcGePoint3d(0, 0, 20), AcGePoint3d(0, 0, 0), 35, AcGeVector3d(0, 1, 0), nullptr, false);
  // The override is switched on so that the reopened drawing can show it as 0 again; see the
  // comparison by describe() with and without it.
  unnamed->setOverride(1);
  unnamed->setCx(1920);
  append(db, unnamed);
}

// Each entity of model space: a camera's every value, or what a proxy keeps of its class.
std::vector<std::string> contents(AcDbDatabase& db, bool withOverride) {
  // An entity that will not open adds no line, and one that is neither camera nor proxy adds
  // "other", so either shows up as a difference when two lists are compared.
  std::vector<std::string> out;
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, model_space(db), AcDb::kForRead) != Acad::eOk) return out;
  for (AcDbObjectId id : ms->entityIds()) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    // Tried before the proxy cast. With the module loaded a stored camera comes back as its own
    // class; without it the same record is an AcDbProxyEntity that still knows its DXF name.
    if (auto* c = ov4_OvCamera::cast(e)) out.push_back(describe(c, withOverride));
    else if (auto* p = AcDbProxyEntity::cast(e)) out.push_back("proxy " + acadtest::s8(p->originalDxfName()));
    else out.push_back("other");
    e->close();
  }
  ms->close();
  return out;
}

}  // namespace

TEST_F(CameraModule, DrawingReopensInAnotherRunWithEqualCamerasAndKeepsThemAsProxiesWithoutTheModule) {
  const std::string first = temp_path("cams.dwg"), withModule = temp_path("with.dwg"),
                    without = temp_path("without.dwg");
  std::vector<std::string> made;
  {
    AcDbDatabase db;
    make_cameras(db);
    // Taken without the override: make_cameras sets it to 1 on the unnamed camera, but a reopened
    // drawing reports 0, so including it would make the lists differ.
    made = contents(db, false);
    // Guards the comparisons below. contents() returns an empty list when model space cannot be
    // opened, and two empty lists would count as equal.
    ASSERT_EQ(made.size(), 2u);
    ASSERT_EQ(db.saveAs(acadtest::wpath(first).c_str()), Acad::eOk);
  }
  int status = -1;
  // Two runs start from the same file, one with the camera module and one without, and each saves
  // to a file of its own.
  std::string out = cadhost("--open " + first + " --load " + module_host_path() + " --save " + withModule + " --exit", &status);
  ASSERT_EQ(status, 0) << out;
  out = cadhost("--open " + first + " --save " + without + " --exit", &status);
  ASSERT_EQ(status, 0) << out;

  {
    // Built with false, so the database starts without the default contents, as readDwgFile
    // expects.
    AcDbDatabase db(false);
    ASSERT_EQ(db.readDwgFile(acadtest::wpath(withModule).c_str()), Acad::eOk) << acadtest::s8(db.lastErrorMessage());
    EXPECT_EQ(contents(db, false), made);
    // The value set to 1 before saving is 0 for both cameras now: the override does not travel
    // with the drawing.
    for (const std::string& c : contents(db, true)) EXPECT_NE(c.find(" override=0 "), std::string::npos) << c;
  }
  {
    // Saved by a host without the module: whole again with it.
    AcDbDatabase db(false);
    ASSERT_EQ(db.readDwgFile(acadtest::wpath(without).c_str()), Acad::eOk) << acadtest::s8(db.lastErrorMessage());
    EXPECT_EQ(contents(db, false), made);
  }
  // And without the module here either, they are proxies of the camera's class.
  ASSERT_TRUE(acrxUnloadModule(module_path().c_str()));
  {
    // The databases above ended with their scopes before the module was unloaded, so no live
    // camera is left without its class.
    AcDbDatabase db(false);
    ASSERT_EQ(db.readDwgFile(acadtest::wpath(without).c_str()), Acad::eOk) << acadtest::s8(db.lastErrorMessage());
    EXPECT_EQ(contents(db, false), std::vector<std::string>({"proxy OV4OVCAMERA", "proxy OV4OVCAMERA"}));
  }
  // Loaded again so that the test leaves the process as it found it.
  ASSERT_TRUE(acrxLoadModule(module_path().c_str(), false));
}

TEST_F(CameraModule, DxfPassesEzdxfAndReadsBackNamePointsAngleAndUpVectorEitherPairOfGroups) {
  const std::string dxf = temp_path("cams.dxf"), other = temp_path("cams140.dxf");
  {
    AcDbDatabase db;
    make_cameras(db);
    ASSERT_EQ(db.dxfOut(acadtest::wpath(dxf).c_str()), Acad::eOk);
  }
  int status = -1;
  // The script does two jobs: it prints a line per camera for the searches below, and it writes
  // the second DXF file, which the loop at the end reads back.
  const std::string judged = ezdxf(dxf + " --rewrite " + other, &status);
  ASSERT_EQ(status, 0) << judged;
  // The unnamed camera looks straight down with its up vector along y (roll 0 there).
  EXPECT_NE(judged.find("camera name=Entrance \xc3\xa9t\xc3\xa9 eye=1 2 3 target=11 7 2 angle=52.5 up="), std::string::npos)
      << judged;
  // A camera without a name is reported with nothing between "name=" and the next field.
  EXPECT_NE(judged.find("camera name= eye=0 0 20 target=0 0 0 angle=35 up=0 1 0"), std::string::npos) << judged;
  EXPECT_NE(judged.find("audit errors=0"), std::string::npos) << judged;

  // Read back: geometry, name, angle and up vector survive; the settings are the defaults.
  std::vector<std::string> expected;
  {
    // The expected cameras are made afresh without change_all, setOverride or setCx, because DXF
    // brings the settings back as defaults. The rotation of 30 is repeated, since the roll
    // survives through the up vector.
    AcDbDatabase db;
    auto* named = new ov4_OvCamera(AcGePoint3d(1, 2, 3), AcGePoint3d(11, 7, 2), 52.5, AcGeVector3d(0, 0, 1),
                                   u"Entrance \u00e9t\u00e9", false);
    named->setRotation(30);
    append(db, named);
    append(db, new ov4_OvCamera(AcGePoint3d(0, 0, 20), AcGePoint3d(0, 0, 0), 35, AcGeVector3d(0, 1, 0), nullptr, false));
    // The override is included this time: it was 1 when the file was written and has to read back
    // as the default.
    expected = contents(db, true);
  }
  // Both files must give the same cameras, the one dxfOut wrote and the one the script wrote.
  for (const std::string& file : {dxf, other}) {
    AcDbDatabase db(false);
    ASSERT_EQ(db.dxfIn(acadtest::wpath(file).c_str()), Acad::eOk) << acadtest::s8(db.lastErrorMessage());
    EXPECT_EQ(contents(db, true), expected) << file;
  }
}

TEST_F(CameraModule, AliasCamerasFileAndLoadUnderTheirOwnDxfName) {
  const std::string dwg = temp_path("alias.dwg"), dxf = temp_path("alias.dxf");
  {
    AcDbDatabase db;
    auto* c = new CHvxOvCamera();
    c->setName(u"Old");
    c->setTarget(AcGePoint3d(5, 0, 0));
    append(db, c);
    ASSERT_EQ(db.saveAs(acadtest::wpath(dwg).c_str()), Acad::eOk);
    ASSERT_EQ(db.dxfOut(acadtest::wpath(dxf).c_str()), Acad::eOk);
  }
  // The line breaks on both sides make the name match only as a whole line of the file.
  EXPECT_NE(acadtest::read_file(dxf).find("\nHVXOVCAMERA\n"), std::string::npos);
  for (const std::string& file : {dwg, dxf}) {
    AcDbDatabase db(false);
    const std::u16string path = acadtest::wpath(file);
    ASSERT_EQ(file == dxf ? db.dxfIn(path.c_str()) : db.readDwgFile(path.c_str()), Acad::eOk)
        << acadtest::s8(db.lastErrorMessage());
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, model_space(db), AcDb::kForRead), Acad::eOk);
    const AcDbObjectIdArray ids = ms->entityIds();
    ms->close();
    ASSERT_EQ(ids.size(), 1u);
    CHvxOvCamera* c = nullptr;
    // Opening through a CHvxOvCamera pointer already fails for an object of another class. The
    // isA() check then demands exactly this class, not one derived from it.
    ASSERT_EQ(acdbOpenObject(c, ids[0], AcDb::kForRead), Acad::eOk) << file;
    EXPECT_EQ(c->isA(), CHvxOvCamera::desc());
    WCHAR* name = nullptr;
    c->Name(name);
    EXPECT_EQ(owned(name), "Old") << file;
    c->close();
  }
}
