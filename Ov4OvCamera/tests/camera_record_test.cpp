// The camera's drawing-file record: records of every layout made by hand, read back; names at
// and past the length the record keeps; the 16-bit settings; the roll.
#include "camera_test_util.h"

#include <acdbads.h>

#include <cmath>

using namespace camtest;

namespace {

using Items = std::function<void(AcDbDwgFiler*)>;

// The base entity's data of a fresh entity, then the items given.
std::string record(const Items& items) {
  ov4_OvCamera base;
  std::unique_ptr<AcDbDwgFiler> f(acdbNewMemoryDwgFiler(nullptr));
  EXPECT_EQ(base.AcDbEntity::dwgOutFields(f.get()), Acad::eOk);
  items(f.get());
  return acdbMemoryDwgFilerBytes(f.get());
}

Acad::ErrorStatus read(ov4_OvCamera& c, const std::string& bytes, AcDb::FilerType type = AcDb::kFileFiler) {
  std::unique_ptr<AcDbDwgFiler> f(acdbNewMemoryDwgFiler(nullptr, bytes, type));
  return c.dwgInFields(f.get());
}

// Items 1 to 6 (eye at the origin looking along x, up vector rolled to y) and, by version, the
// settings with values none of them has by default.
std::string layout(const WCHAR* item1, int version, bool withSettings = true) {
  return record([&](AcDbDwgFiler* f) {
    f->writeString(item1);
    f->writePoint3d(AcGePoint3d(0, 0, 0));
    f->writePoint3d(AcGePoint3d(10, 0, 0));
    f->writeDouble(45.0);
    f->writeVector3d(AcGeVector3d(0, 1, 0));
    if (!withSettings) return;
    f->writeUInt16(uint16_t(version));
    f->writeBoolean(0);       // Visible
    f->writeInt16(-7);        // EnvironmentCode
    f->writeBoolean(1);       // EnvironmentOverride
    f->writeBoolean(1);       // override
    f->writeInt16(1024);      // cx
    f->writeInt16(768);       // cy
    f->writeInt16(2);         // projection
    f->writeInt16(5);         // SaveType
    f->writeString(u"D:\\img\\a.tga");
    f->writeBoolean(1);       // SaveImageDuringRender
    f->writeInt16(4);         // Quality
    f->writeDouble(0.25);     // Noise
    f->writeInt16(8);         // BouncesReflection
    f->writeInt16(9);         // BouncesRefraction
    f->writeBoolean(0);       // SoftShadows
    f->writeInt16(16);        // Samples
    f->writeBoolean(1);       // DOF
    f->writeDouble(2.8);      // FStop
    f->writeBoolean(0);       // BlurryReflections
    f->writeBoolean(0);       // BlurryRefractions
    f->writeBoolean(0);       // Caustics
    f->writeBoolean(1);       // RecalculateLights
    f->writeInt16(3);         // RenderMethod
    f->writeBoolean(1);       // IsCurrentWalkaboutCamera
    f->writeBoolean(1);       // IsInterior
    f->writeBoolean(0);       // SaveAlphaChannel
    f->writeBoolean(0);       // SaveDistanceChannel
    if (version >= 1) {
      f->writeBoolean(1);     // InternallyDisabled
      f->writeInt16(4);       // BlurryReflectionSamples
      f->writeDouble(0.5);    // BlurryReflectionJitter
      f->writeInt16(5);       // BlurryRefractionSamples
      f->writeDouble(0.6);    // BlurryRefractionJitter
      f->writeInt16(300);     // RadiositySteps
      f->writeDouble(0.01);   // TargetResidual
      f->writeDouble(0.5);    // ColorBleeding
    }
    if (version >= 2) f->writeBoolean(1);  // Dormant
    if (version >= 4) f->writeBoolean(0);  // SaveMaterialChannel
  });
}

const char* const kGeometry = "name=Hall eye=0,0,0 target=10,0,0";
const char* const kSettings0 =
    " cx=1024 cy=768 proj=2 savetype=5 sidr=1 quality=4 noise=0.25 br=8 bf=9 soft=0 samples=16 dof=1 fstop=2.8 "
    "blr=0 blf=0 caustics=0 recalc=1 method=3 walk=1 interior=1 alpha=0 dist=0";
const char* const kDefaults1 = " disabled=0 envcode=-7 brs=1 brj=0.1 bfs=1 bfj=0.1 steps=100 residual=0 bleeding=0.25";
const char* const kSettings1 = " disabled=1 envcode=-7 brs=4 brj=0.5 bfs=5 bfj=0.6 steps=300 residual=0.01 bleeding=0.5";

}  // namespace

TEST(CameraRecord, EachVersionReadsItsItemsAndKeepsTheLaterSettingsDefaults) {
  struct Case {
    int version;
    const char* up;   // a record before version 3 is read upright (roll 0)
    const char* mat;  // SaveMaterialChannel: filed from version 4
    const char* later;
    const char* dormant;
  } cases[] = {
      {0, "0,0,1", "1", kDefaults1, "0"},
      {1, "0,0,1", "1", kSettings1, "0"},
      {2, "0,0,1", "1", kSettings1, "1"},
      {3, "0,1,0", "1", kSettings1, "1"},
      {4, "0,1,0", "0", kSettings1, "1"},
  };
  for (const Case& k : cases) {
    ov4_OvCamera c;
    ASSERT_EQ(read(c, layout(u"ov4+Hall", k.version)), Acad::eOk) << k.version;
    std::string expected = std::string(kGeometry) + " up=" + k.up + " angle=45 override=0" + kSettings0 +
                           " mat=" + k.mat + " eo=1 visible=0" + k.later + " dormant=" + k.dormant +
                           " savename=D:\\img\\a.tga";
    // EnvironmentCode's place in the line comes after the flags of the second group.
    EXPECT_EQ(describe(&c), expected) << "version " << k.version;
    EXPECT_FALSE(c.RestoredByUndo());
  }
}

TEST(CameraRecord, ANewerVersionIsRefusedKeepingWhatWasRead) {
  ov4_OvCamera c;
  EXPECT_EQ(read(c, layout(u"ov4+Hall", 5)), Acad::ErrorStatus(301));
  ov4_OvCamera fresh;
  // Name and geometry are in; not one setting after the version is.
  EXPECT_EQ(describe(&c), std::string(kGeometry) + " up=0,1,0 angle=45" +
                              describe(&fresh).substr(describe(&fresh).find(" override=")));
}

TEST(CameraRecord, TheOlderLayoutIsANameAndTheGeometryOnly) {
  ov4_OvCamera c, fresh;
  ASSERT_EQ(read(c, layout(u"Hall", 0, false)), Acad::eOk);
  // The roll is kept as stored and every setting keeps its default.
  EXPECT_EQ(describe(&c), std::string(kGeometry) + " up=0,1,0 angle=45" +
                              describe(&fresh).substr(describe(&fresh).find(" override=")));
  // "ov4" without its plus is a name like any other.
  ov4_OvCamera d;
  ASSERT_EQ(read(d, layout(u"ov4", 0, false)), Acad::eOk);
  WCHAR* name = nullptr;
  d.Name(name);
  EXPECT_EQ(owned(name), "ov4");
}

TEST(CameraRecord, RoundTripWithoutANameKeepsAllButOverrideAndTheUndoFilerMarksTheCamera) {
  ov4_OvCamera c(AcGePoint3d(1, 2, 3), AcGePoint3d(4, 8, 3), 60, AcGeVector3d(0, 0, 1), nullptr, false);
  change_all(&c, 0);
  std::unique_ptr<AcDbDwgFiler> out(acdbNewMemoryDwgFiler(nullptr));
  ASSERT_EQ(c.dwgOutFields(out.get()), Acad::eOk);
  const std::string bytes = acdbMemoryDwgFilerBytes(out.get());
  for (AcDb::FilerType type : {AcDb::kFileFiler, AcDb::kUndoFiler}) {
    ov4_OvCamera back;
    ASSERT_EQ(read(back, bytes, type), Acad::eOk);
    EXPECT_EQ(describe(&back, false), describe(&c, false));
    int ov = 1;
    back.override(ov);
    EXPECT_EQ(ov, 0);
    EXPECT_EQ(back.RestoredByUndo(), type == AcDb::kUndoFiler);
  }
  // The name item of a camera without a name is the prefix alone.
  std::unique_ptr<AcDbDwgFiler> in(acdbNewMemoryDwgFiler(nullptr, bytes, AcDb::kFileFiler));
  ov4_OvCamera probe;
  ASSERT_EQ(probe.AcDbEntity::dwgInFields(in.get()), Acad::eOk);
  ACHAR* item = nullptr;
  in->readString(&item);
  EXPECT_EQ(owned(item), "ov4+");
}

TEST(CameraRecord, NamesAreCutTo95CharactersWhenFiledAndWhenRead) {
  const std::u16string longName(130, u'n');
  ov4_OvCamera c(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 5, 0), 40, AcGeVector3d(0, 0, 1), longName.c_str(), false);
  std::unique_ptr<AcDbDwgFiler> out(acdbNewMemoryDwgFiler(nullptr));
  ASSERT_EQ(c.dwgOutFields(out.get()), Acad::eOk);
  ov4_OvCamera back;
  ASSERT_EQ(read(back, acdbMemoryDwgFilerBytes(out.get())), Acad::eOk);
  WCHAR* name = nullptr;
  back.Name(name);
  EXPECT_EQ(owned(name), std::string(95, 'n'));
  // Items longer than any writer of ours makes, in either layout.
  const std::u16string item = u"ov4+" + std::u16string(300, u'x');
  for (const std::u16string& s : {item, std::u16string(300, u'y')}) {
    ov4_OvCamera d;
    ASSERT_EQ(read(d, layout(s.c_str(), 4, s[0] == u'o')), Acad::eOk);
    d.Name(name);
    EXPECT_EQ(owned(name).size(), 95u);
  }
}

TEST(CameraRecord, SixteenBitSettingsKeepTheLowHalf) {
  ov4_OvCamera c;
  struct {
    int set, get;
  } cases[] = {{70000, 4464}, {40000, -25536}, {-1, -1}, {65536, 0}};
  for (auto k : cases) {
    int code = 0;
    c.setEnvironmentCode(k.set);
    c.EnvironmentCode(code);
    EXPECT_EQ(code, k.get) << k.set;
    short s = 0;
    c.setRadiositySteps(k.set);
    c.RadiositySteps(s);
    EXPECT_EQ(s, k.get) << k.set;
  }
}

TEST(CameraRecord, ConstructorsAndStrings) {
  ov4_OvCamera walk(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 30, AcGeVector3d(0, 0, 1), u"Walk", true);
  int dormant = 0;
  walk.Dormant(dormant);
  EXPECT_EQ(dormant, 1);
  walk.WakeUp();
  walk.Dormant(dormant);
  EXPECT_EQ(dormant, 0);
  WCHAR* s = nullptr;
  walk.setName(nullptr);
  walk.Name(s);
  EXPECT_EQ(s, nullptr);
  walk.SaveName(s);
  EXPECT_EQ(owned(s), "");  // the defaults give an empty save name, not none
  walk.setSaveName(nullptr);
  walk.SaveName(s);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(walk.GetNodeRadius(), 2.0);
  walk.SetSelected(3);
  EXPECT_EQ(walk.Selected(), 3);
}

TEST(CameraRoll, SetRotationReadsBackAndUprightIsTheWorldZOrY) {
  struct View {
    AcGePoint3d eye, target;
    AcGeVector3d upright;
  } views[] = {
      {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGeVector3d(0, 0, 1)},
      {AcGePoint3d(1, 2, 3), AcGePoint3d(4, -2, 9), AcGeVector3d()},
      // Straight down the z axis the roll is measured from the world y axis.
      {AcGePoint3d(0, 0, 10), AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0)},
  };
  for (const View& v : views) {
    ov4_OvCamera c(v.eye, v.target, 50, AcGeVector3d(0, 0, 1), u"R", false);
    c.setRotation(0);
    AcGeVector3d up;
    c.normal(up);
    if (v.upright.length() > 0) EXPECT_TRUE(up.isEqualTo(v.upright, 1e-9)) << up.x << " " << up.y << " " << up.z;
    EXPECT_NEAR(up.dotProduct((v.target - v.eye).normal()), 0.0, 1e-9);
    for (double x : {0.0, 30.0, 90.0, 179.5, 180.0, 270.0, 359.0}) {
      c.setRotation(x);
      double r = -1;
      c.rotation(r);
      EXPECT_NEAR(r, x, 1e-6) << x;
    }
  }
  // A quarter turn of the camera looking along x puts its up vector along -y or +y: one way only.
  ov4_OvCamera c(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 50, AcGeVector3d(0, 1, 0), u"R", false);
  double r = 0;
  c.rotation(r);
  EXPECT_TRUE(std::fabs(r - 90) < 1e-6 || std::fabs(r - 270) < 1e-6) << r;
  c.setNormal(AcGeVector3d(0, -1, 0));
  double r2 = 0;
  c.rotation(r2);
  EXPECT_NEAR(std::fmod(r + r2, 360.0), 0.0, 1e-6);
}

TEST_F(CameraModule, GettersAndSettersAssertTheOpenMode) {
  AcDbDatabase db;
  AcDbBlockTable* bt = nullptr;
  ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, [&] {
              AcDbObjectId id;
              bt->getAt(AcDbBlockTableRecord::kModelSpace, id);
              return id;
            }(), AcDb::kForWrite),
            Acad::eOk);
  bt->close();
  auto* c = new ov4_OvCamera(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 30, AcGeVector3d(0, 0, 1), u"A", false);
  AcDbObjectId id;
  ASSERT_EQ(ms->appendAcDbEntity(id, c), Acad::eOk);
  ms->close();
  c->close();
  // Closed, it may be neither read nor changed; open for read, it may be read only.
  EXPECT_THROW(c->setCx(1), AcRxAbort);
  short cx = 0;
  EXPECT_THROW(c->cx(cx), AcRxAbort);
  ov4_OvCamera* r = nullptr;
  ASSERT_EQ(acdbOpenObject(r, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(r->cx(cx), Acad::eOk);
  EXPECT_EQ(cx, 640);
  EXPECT_THROW(r->setCx(1), AcRxAbort);
  r->close();
}

TEST_F(CameraModule, DxfSectionMarkerMissingGroupsAndSettings) {
  auto section = [](bool marker, bool up, bool angle) {
    resbuf* head = acutBuildList(100, u"AcDbEntity", 8, u"0", RTNONE);
    resbuf* tail = head;
    while (tail->rbnext) tail = tail->rbnext;
    auto add = [&](resbuf* rb) { tail = tail->rbnext = rb; };
    const double eye[3] = {1, 2, 3}, target[3] = {4, 5, 6}, upv[3] = {0, 1, 0};
    if (marker) add(acutBuildList(100, u"ov4_OvCamera", RTNONE));
    add(acutBuildList(70, 4, 10, eye, 11, target, 1, u"Stair", RTNONE));
    while (tail->rbnext) tail = tail->rbnext;
    if (angle) add(acutBuildList(40, 33.0, RTNONE));
    if (up) add(acutBuildList(12, upv, RTNONE));
    return head;
  };
  struct Case {
    bool marker, up, angle;
    Acad::ErrorStatus status;
    const char* geometry;
  } cases[] = {
      {true, true, true, Acad::eOk, "name=Stair eye=1,2,3 target=4,5,6 up=0,1,0 angle=33"},
      {true, false, false, Acad::eOk, "name=Stair eye=1,2,3 target=4,5,6 up=0,0,1 angle=0"},
      {false, true, true, Acad::ErrorStatus(52), "name=<none> eye=0,0,0 target=0,0,0 up=0,0,0 angle=0"},
  };
  for (const Case& k : cases) {
    resbuf* groups = section(k.marker, k.up, k.angle);
    std::unique_ptr<AcDbDxfFiler> f(acdbNewGroupDxfFiler(nullptr, groups));
    acutRelRb(groups);
    ov4_OvCamera c, fresh;
    c.setCx(1);  // a setting DXF does not carry keeps its value
    EXPECT_EQ(c.dxfInFields(f.get()), k.status);
    const std::string d = describe(&c);
    EXPECT_EQ(d.substr(0, d.find(" override=")), k.geometry);
    EXPECT_NE(d.find(" cx=1 "), std::string::npos);
  }
  // What the writer gives: the marker, version 4, the points, the angle as 40, the name, the up
  // vector as 12.
  ov4_OvCamera c(AcGePoint3d(1, 2, 3), AcGePoint3d(4, 5, 6), 33, AcGeVector3d(0, 1, 0), u"Stair", false);
  std::unique_ptr<AcDbDxfFiler> out(acdbNewGroupDxfFiler(nullptr));
  ASSERT_EQ(c.dxfOutFields(out.get()), Acad::eOk);
  std::string codes;
  resbuf* written = acdbDxfFilerGroups(out.get());
  for (resbuf* rb = written; rb; rb = rb->rbnext) codes += std::to_string(rb->restype) + " ";
  acutRelRb(written);
  EXPECT_NE(codes.find("100 70 10 11 40 1 12 "), std::string::npos) << codes;
}
