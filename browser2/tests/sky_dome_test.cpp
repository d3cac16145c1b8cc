// The sky dome over a drawing open in the CAD stand-in with the render host's documents: its
// generated light sources read back through the render host's light reader, the marker data, the
// shared settings kept in step, erasing, the presets and the light-dome sheet.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>
#include <nkt/registry.h>

#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov3objects/view.h"
#include "ov4acobjects/view.h"
#include "scene_fixture.h"

#include <win32/messagebox.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The dome's texts as the plug-in's table carries them.
const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"}, {24, u"Orvista:"}, {32100, u"Sky Dome"}, {32207, u"Sky dome lights"}, {50820, u"Dome too new"}};

class SkyDome : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    drawing = open();
    app = std::make_unique<ov4test::AppObject>(kStrings, false);
    start(new CMyOv3Toolkit);
    doc = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    marker = add_marker();
  }
  void TearDown() override {
    SetUserDWORDValue(u"LDAltitudeEffectReduction", 1);
    SetUserDWORDValue(u"LDUplightEffectReduction", 2);
    ovw::msgbox_clear();
    ovacad_refuse_document_locks(false);
    app.reset();
    SceneObjects::TearDown();
  }
  // The entity that carries the dome's data: a reference of a block of its own, as a light's is.
  static AcDbObjectId add_marker() {
    auto* line = new AcDbLine;
    line->setEndPoint(AcGePoint3d(1, 0, 0));
    AcDbObjectId lineId, block, id;
    EXPECT_TRUE(AddEntityToBlock(line, u"MARKER_BLOCK", lineId));
    line->close();
    EXPECT_TRUE(IsBlockInDrawing(u"MARKER_BLOCK", block));
    auto* ref = new AcDbBlockReference;
    ref->setBlockTableRecord(block);
    EXPECT_TRUE(AddEntityToDwg(ref, id));
    ref->close();
    return id;
  }

  // The drawing saved, saved again as DXF by another run of the CAD host, judged by ezdxf (its
  // lines), then opened here: its document and the marker in it.
  void through_another_host(const std::string& stem, std::string* judged, COV4Doc** other, AcDbObjectId* reopened) {
    const std::u16string markerHandle = GetHandleString(marker).GetString();
    const std::string dwg = acadtest::temp_path(stem + ".dwg"), dxf = acadtest::temp_path(stem + ".dxf");
    ASSERT_EQ(curDoc()->database()->saveAs(acadtest::wpath(dwg).c_str()), Acad::eOk);
    int status = -1;
    const std::string out = acadtest::run(std::string(CADHOST) + " --open " + dwg + " --save " + dxf, &status);
    ASSERT_EQ(status, 0) << out;
    *judged = acadtest::run(acadtest::python() + " " + SKYDOME_DATA + "/dome_dxf.py " + dxf, &status);
    ASSERT_EQ(status, 0) << *judged;
    open(dxf);
    *other = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
    ASSERT_NE(*other, nullptr);
    *reopened = GetObjectIdFromHandle(markerHandle.c_str());
    ASSERT_FALSE(reopened->isNull());
  }

  AcApDocument* drawing = nullptr;
  std::unique_ptr<ov4test::AppObject> app;
  COV4Doc* doc = nullptr;
  AcDbObjectId marker;
};

// The model-space references of the dome-source block that are not erased.
std::vector<AcDbObjectId> live_sources() {
  AcDbObjectId block;
  std::vector<AcDbObjectId> out;
  if (!IsBlockInDrawing(u"OV4_DOMELIGHTSOURCE", block)) return out;
  AcDbBlockTable* table = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getBlockTable(table, AcDb::kForRead);
  AcDbObjectId space;
  table->getAt(u"*Model_Space", space);
  table->close();
  AcDbBlockTableRecord* rec = nullptr;
  acdbOpenObject(rec, space, AcDb::kForRead);
  const AcDbObjectIdArray ids = rec->entityIds();
  rec->close();
  for (const AcDbObjectId& id : ids) {
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
    if (ref->blockTableRecord() == block) out.push_back(id);
    ref->close();
  }
  return out;
}

// The erased objects the drawing still holds, found by their handles.
size_t erased_objects() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  size_t n = 0;
  for (uint64_t h = 1, seed = db->handseed(); h < seed; ++h) {
    AcDbObjectId id;
    AcDbObject* obj = nullptr;
    if (db->getAcDbObjectId(id, false, AcDbHandle(h)) != Acad::eOk) continue;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead, true) != Acad::eOk) continue;
    n += obj->isErased();
    obj->close();
  }
  return n;
}

bool is_erased(AcDbObjectId id) {
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, AcDb::kForRead, true) != Acad::eOk) return false;
  const bool erased = obj->isErased();
  obj->close();
  return erased;
}

// The entity's data of one application, released by the caller.
resbuf* xdata_of(AcDbObjectId id, const WCHAR* app) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead, true) != Acad::eOk) return nullptr;
  resbuf* data = ent->xData(app);
  ent->close();
  return data;
}
void set_xdata(AcDbObjectId id, const resbuf* data) {
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ent->setXData(data), Acad::eOk);
  ent->close();
}

// The handles the marker lists (its 1005 groups), in order.
std::vector<std::u16string> marker_handles(AcDbObjectId marker) {
  std::vector<std::u16string> out;
  resbuf* data = xdata_of(marker, u"OV4_DOMESOURCE");
  for (const resbuf* rb = data; rb; rb = rb->rbnext)
    if (rb->restype == 1005) out.push_back(rb->resval.rstring);
  acutRelRb(data);
  return out;
}

// A light of the drawing as the render host reads it back.
struct ReadBack {
  ReadBack(COV4Doc* doc, AcDbObjectId id) : light(doc, 0) {
    loaded = light.Load(&id);
    light.Name(name);
  }
  const _OV3_LIGHT& record() { return *static_cast<_OV3_LIGHT*>(light.Data()); }
  COv4AcLight light;
  int loaded = 0;
  WCHAR name[256] = {};
};

std::u16string handle_of(AcDbObjectId id) { return GetHandleString(id).GetString(); }

}  // namespace

// A new dome stored on its marker: 65 invisible references of the dome-source block (made with
// its line on first use), each light read back through the render host named by its cell, with
// the down and up outputs reduced by the light's elevation; the marker's version-3 list names
// them all, and each light points back to the marker.
TEST_F(SkyDome, StoringANewDomeMakesItsSixtyFiveLights) {
  COV4SkyDome dome(doc, nullptr);
  EXPECT_EQ(dome.Horz() * 100 + dome.Vert() * 10 + dome.UpHorz(), 1065);
  EXPECT_EQ(dome.UpVert(), 1);
  EXPECT_EQ(dome.NumberOfLights(), 65);
  EXPECT_EQ(dome.HDRRotation(), 0.0);
  EXPECT_EQ(dome.LightCount(), 1);
  EXPECT_FALSE(dome.AreLightsAssociated());

  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  EXPECT_TRUE(dome.AreLightsAssociated());
  AcDbObjectId block;
  ASSERT_TRUE(IsBlockInDrawing(u"OV4_DOMELIGHTSOURCE", block));
  EXPECT_TRUE(COV4DomeSourceCheck(block).IsDomeSourceBlock());
  const std::vector<AcDbObjectId> sources = live_sources();
  ASSERT_EQ(sources.size(), 65u);

  const std::vector<std::u16string> handles = marker_handles(marker);
  ASSERT_EQ(handles.size(), 65u);
  std::set<std::u16string> named;
  for (int i = 0; i < 65; ++i) {
    SCOPED_TRACE(i);
    const AcDbObjectId id = GetObjectIdFromHandle(handles[size_t(i)].c_str());
    ASSERT_EQ(sources[size_t(i)], id);  // array order is the drawing's order
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ref->visibility(), AcDb::kInvisible);
    EXPECT_EQ(ref->position(), AcGePoint3d(0, 0, 0));
    ref->close();
    ReadBack back(doc, id);
    ASSERT_GT(back.loaded, 0);
    named.insert(back.name);
    const bool down = i < 60;
    const int j = down ? i / 6 : (i - 60), k = down ? i % 6 : 0;
    WCHAR expected[32];
    u16snprintf(expected, 32, down ? u"SD_%.2i:%.2i" : u"SD_U_%.2i:%.2i", j, k);
    EXPECT_EQ(std::u16string(back.name), std::u16string(expected));
    EXPECT_EQ(back.light.Type(), 5);
    const double c = std::cos(back.record().Altitude);
    const double output = down ? 0.0625 * (9 * c + 1) / 10 : 0.002 * (4 * c + 1) / 5 / 2;
    EXPECT_NEAR(back.light.ParallelLightOutput(), output, 1e-6);
    // The simple method's output is the dome's own: the drawing does not keep it.
    EXPECT_NEAR(dome.LightArray()[i]->OutputForSimpleRaytracing(), output, 1e-6);
    resbuf* own = xdata_of(id, u"OV4_DOMESOURCE");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->rbnext, nullptr);
    EXPECT_EQ(own->rbnext->restype, 1005);
    EXPECT_EQ(std::u16string(own->rbnext->resval.rstring), handle_of(marker));
    acutRelRb(own);
  }
  EXPECT_EQ(named.size(), 65u);

  // The marker: 26 groups, the handles' group once per light and the mask colour's three times.
  resbuf* data = xdata_of(marker, u"OV4_DOMESOURCE");
  std::vector<short> codes;
  for (const resbuf* rb = data; rb; rb = rb->rbnext) codes.push_back(rb->restype);
  acutRelRb(data);
  std::vector<short> expected = {1001, 1070, 1000, 1070, 1070, 1070, 1070};
  expected.insert(expected.end(), 65, 1005);
  for (short c : {1000, 1070, 1070, 1040, 1040, 1040, 1040, 1040, 1070, 1040, 1040, 1040, 1070, 1070, 1070, 1070,
                  1040, 1040, 1040, 1040})
    expected.push_back(c);
  EXPECT_EQ(codes, expected);
}

// Every store rewrites the light sources on the entities the drawing still holds: the marker keeps
// its handles and nothing is erased; new counts replace them, the old references erased. Erasing
// and bringing back act on the generated lights only, and a store after erasing makes new ones.
TEST_F(SkyDome, StoringAgainRewritesEveryLightInPlaceAndErasingComesBack) {
  COV4SkyDome dome(doc, nullptr);
  EXPECT_EQ(dome.EraseDomeLightSources(1), 0);  // nothing generated
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  const size_t erased = erased_objects();
  const std::vector<std::u16string> first = marker_handles(marker);
  dome.SetName(u"Noon");
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  EXPECT_EQ(marker_handles(marker), first);
  EXPECT_EQ(erased_objects(), erased);
  EXPECT_EQ(live_sources().size(), 65u);
  EXPECT_EQ(std::u16string(ReadBack(doc, GetObjectIdFromHandle(first[7].c_str())).name), u"Noon_01:01");

  dome.SetHorz(5);  // 5 x 6 + 5 x 1
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  const std::vector<std::u16string> second = marker_handles(marker);
  ASSERT_EQ(second.size(), 35u);
  for (const std::u16string& h : first) EXPECT_TRUE(GetObjectIdFromHandle(h.c_str()).isNull()) << utf16_to_utf8(h);
  EXPECT_EQ(live_sources().size(), 35u);

  ASSERT_EQ(dome.EraseDomeLightSources(1), 1);
  for (const std::u16string& h : second) EXPECT_TRUE(GetObjectIdFromHandle(h.c_str()).isNull()) << utf16_to_utf8(h);
  EXPECT_TRUE(dome.AreLightsAssociated());  // the light objects stay
  ASSERT_EQ(dome.EraseDomeLightSources(0), 1);
  for (const std::u16string& h : second) EXPECT_FALSE(GetObjectIdFromHandle(h.c_str()).isNull()) << utf16_to_utf8(h);
  ASSERT_EQ(dome.EraseDomeLightSources(1), 1);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  EXPECT_EQ(live_sources().size(), 35u);
  EXPECT_NE(marker_handles(marker), second);

  ovacad_refuse_document_locks(true);
  EXPECT_EQ(dome.EraseDomeLightSources(1), 0);
  EXPECT_EQ(dome.StoreToMarker(&marker), 0);
  ovacad_refuse_document_locks(false);
}

namespace {

// Vetoes one lock of the plug-in: the n-th one counted from its making.
struct LockVeto : AcApDocManagerReactor {
  int countdown;
  explicit LockVeto(int n) : countdown(n) {}
  void documentLockModeChanged(AcApDocument*, int, int, int, const ACHAR* name) override {
    if (!name || name[0] == u'#') return;
    if (--countdown == 0) veto();
  }
};

}  // namespace

// A generation refused a lock halfway takes back the references it had made: nothing of the dome
// is left in the drawing and the marker gets no data.
TEST_F(SkyDome, AGenerationStoppedMidwayLeavesNothingBehind) {
  COV4SkyDome dome(doc, nullptr);
  LockVeto veto(40);
  acDocManagerPtr()->addReactor(&veto);
  EXPECT_EQ(dome.StoreToMarker(&marker), 0);
  acDocManagerPtr()->removeReactor(&veto);
  ASSERT_LE(veto.countdown, 0);  // the veto came during the generation
  EXPECT_TRUE(live_sources().empty());
  EXPECT_FALSE(dome.AreLightsAssociated());
  resbuf* data = xdata_of(marker, u"OV4_DOMESOURCE");
  EXPECT_EQ(data, nullptr);
  acutRelRb(data);
  // A later store makes the dome whole.
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  EXPECT_EQ(live_sources().size(), 65u);
}

namespace {

// A dome with every stored setting away from its default.
void change_everything(COV4SkyDome& dome) {
  dome.SetName(u"Sky");
  dome.SetHorz(4);
  dome.SetVert(2);
  dome.SetUpHorz(3);
  dome.SetUpVert(1);
  dome.SetImageMapFilename(u"C:\\Images\\clouds.bmp");
  dome.SetSampleArea(0.3f);
  dome.SetDownOutput(2.0f);
  dome.SetUpOutput(0.5f);
  dome.SetFalloffExponent(2.0f);
  dome.SetLampColor(6500.0f);
  dome.SetSamples(3);
  dome.SetJitter(0.05f);
  dome.SetShadowSoftness(0.5f);
  dome.SetShadowDarkness(0.75f);
  dome.SetOn(0);
  dome.SetAsHDRIDome();
  dome.SetHDRBackgroundToneOperator(3);
  dome.SetHDRProjection(5);
  dome.SetHDRRotation(0.7);
  dome.SetHDRBackgroundBrightness(1.5);
  dome.SetHDRBackgroundContrast(0.25);
  dome.SetHDRBackgroundTransparency(0.4);
}

// The marker's groups with the version group set and only the first `keep` groups (all: -1).
resbuf* variant(const resbuf* stored, int version, int keep, short changeCode = 0, int changeAt = -1) {
  resbuf* copy = nullptr;
  resbuf** tail = &copy;
  for (const resbuf* rb = stored; rb; rb = rb->rbnext) {
    if (rb->restype == 1040)
      *tail = acutBuildList(1040, rb->resval.rreal, 0);
    else if (rb->restype == 1070)
      *tail = acutBuildList(1070, int(rb->resval.rint), 0);
    else
      *tail = acutBuildList(rb->restype, rb->resval.rstring, 0);
    tail = &(*tail)->rbnext;
  }
  copy->rbnext->resval.rint = short(version);
  int n = 0;
  for (resbuf* rb = copy; rb; rb = rb->rbnext, ++n) {
    if (n == changeAt) rb->restype = changeCode;
    if (n + 1 == keep) {
      acutRelRb(rb->rbnext);
      rb->rbnext = nullptr;
      break;
    }
  }
  return copy;
}

// Every field change_everything set, as a dome loaded back from its marker must show it.
void expect_everything_changed(COV4SkyDome& back) {
  WCHAR name[257];
  back.Name(name);
  EXPECT_EQ(std::u16string(name), u"Sky");
  CNKTString file;
  EXPECT_GT(back.ImageMapFilename(file), 0);
  EXPECT_EQ(std::u16string(file.Wide()), u"C:\\Images\\clouds.bmp");
  EXPECT_FLOAT_EQ(back.SampleArea(), 0.3f);
  EXPECT_FLOAT_EQ(back.DownOutput(), 2.0f);
  EXPECT_FLOAT_EQ(back.UpOutput(), 0.5f);
  EXPECT_FLOAT_EQ(back.FalloffExponent(), 2.0f);
  EXPECT_FLOAT_EQ(back.LampColor(), 6500.0f);
  EXPECT_EQ(back.Samples(), 3);
  EXPECT_FLOAT_EQ(back.Jitter(), 0.05f);
  EXPECT_FLOAT_EQ(back.ShadowSoftness(), 0.5f);
  EXPECT_FLOAT_EQ(back.ShadowDarkness(), 0.75f);
  EXPECT_EQ(back.On(), 0);
  EXPECT_EQ(back.IsHDRIDome(), 1);
  EXPECT_EQ(back.HDRBackgroundToneOperator(), 3);
  EXPECT_EQ(back.HDRProjection(), 5);
  EXPECT_DOUBLE_EQ(back.HDRRotation(), 0.7);
  EXPECT_DOUBLE_EQ(back.HDRBackgroundBrightness(), 1.5);
  EXPECT_DOUBLE_EQ(back.HDRBackgroundContrast(), 0.25);
  EXPECT_DOUBLE_EQ(back.HDRBackgroundTransparency(), 0.4);
}

}  // namespace

// A stored dome loads back whole: the marker's fields and the settings its lights carry.
TEST_F(SkyDome, AStoredDomeLoadsBackWhole) {
  COV4SkyDome dome(doc, nullptr);
  change_everything(dome);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  COV4SkyDome back(doc, nullptr);
  ASSERT_EQ(back.LoadFromMarker(&marker), 1);
  EXPECT_TRUE(back.AreLightsAssociated());
  expect_everything_changed(back);
  EXPECT_EQ(back.Horz() * 1000 + back.Vert() * 100 + back.UpHorz() * 10 + back.UpVert(), 4231);
  // The loaded dome owns the drawing's lights: storing it rewrites them where they are.
  const std::vector<std::u16string> before = marker_handles(marker);
  ASSERT_EQ(back.StoreToMarker(&marker), 1);
  EXPECT_EQ(marker_handles(marker), before);
  EXPECT_EQ(live_sources().size(), 11u);
}

// Versions 1 to 3 load, the older ones keeping the later fields' defaults; versions 0 and 5 are
// refused with the warning; a marker cut short or carrying another code is refused without one (as
// is a version-4 marker whose groups still list the handles: they are not where that one keeps them).
TEST_F(SkyDome, MarkerVersionsAndDamagedMarkers) {
  COV4SkyDome dome(doc, nullptr);
  change_everything(dome);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  resbuf* stored = xdata_of(marker, u"OV4_DOMESOURCE");
  ASSERT_NE(stored, nullptr);
  const int all = CResbufPtr(static_cast<const resbuf*>(stored)).Count();
  ASSERT_EQ(all, 7 + 11 + 12 + 2 + 6);  // 4 x 2 + 3 x 1 handles
  struct Case {
    int version, keep;
    short code;
    int at;
    int loads;
    bool warned;
  } cases[] = {
      {3, -1, 0, -1, 1, false},       {2, all - 6, 0, -1, 1, false}, {1, all - 8, 0, -1, 1, false},
      {0, -1, 0, -1, 0, true},        {5, -1, 0, -1, 0, true},       {3, all - 1, 0, -1, 0, false},
      {4, -1, 0, -1, 0, false},
      {1, 10, 0, -1, 0, false},       {3, 2, 0, -1, 0, false},       {3, -1, 1071, 4, 0, false},
      {3, -1, 1000, 9, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " keep " << c.keep << " code " << c.code);
    resbuf* v = variant(stored, c.version, c.keep, c.code, c.at);
    set_xdata(marker, v);
    acutRelRb(v);
    ovw::msgbox_clear();
    COV4SkyDome back(doc, nullptr);
    EXPECT_EQ(back.LoadFromMarker(&marker), c.loads);
    const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
    ASSERT_EQ(boxes.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(boxes[0].text, u"Dome too new");
      EXPECT_EQ(boxes[0].caption, u"Orvista");
    }
    if (!c.loads) {
      EXPECT_FALSE(back.AreLightsAssociated());
      EXPECT_EQ(back.Horz(), 10);  // nothing taken
      continue;
    }
    EXPECT_EQ(back.NumberOfLights(), 11);
    EXPECT_FLOAT_EQ(back.DownOutput(), 2.0f);
    EXPECT_EQ(back.IsHDRIDome(), c.version >= 2 ? 1 : 0);
    EXPECT_EQ(back.HDRProjection(), c.version >= 3 ? 5 : 6);
    EXPECT_DOUBLE_EQ(back.HDRBackgroundBrightness(), c.version >= 3 ? 1.5 : 1.0);
    EXPECT_DOUBLE_EQ(back.HDRRotation(), c.version >= 3 ? 0.7 : 0.0);
  }
  acutRelRb(stored);
  // A marker without the dome's data is no dome.
  COV4SkyDome none(doc, nullptr);
  const AcDbObjectId plain = add_marker();
  EXPECT_EQ(none.LoadFromMarker(const_cast<AcDbObjectId*>(&plain)), 0);
}

// Shared settings only record without generated lights (1) and push to every light, stored
// again, with them (0); a sample area outside 0..1 is refused; counts are clamped and drop the
// generated lights, as a new output does.
TEST_F(SkyDome, SettingsReachEveryGeneratedLight) {
  COV4SkyDome dome(doc, nullptr);
  EXPECT_EQ(dome.SetFalloffExponent(1.5f), 1);
  EXPECT_FLOAT_EQ(dome.FalloffExponent(), 1.5f);
  EXPECT_EQ(dome.SetSampleArea(1.5f), 0);
  EXPECT_EQ(dome.SetSampleArea(-0.25f), 0);
  EXPECT_FLOAT_EQ(dome.SampleArea(), 0.1f);
  EXPECT_EQ(dome.SetSampleArea(1.0f), 1);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  EXPECT_EQ(dome.SetFalloffExponent(2.5f), 0);
  EXPECT_EQ(dome.SetSamples(4), 0);
  EXPECT_EQ(dome.SetLampColor(3200.0f), 0);
  const std::vector<std::u16string> handles = marker_handles(marker);
  for (const std::u16string& h : handles) {
    ReadBack back(doc, GetObjectIdFromHandle(h.c_str()));
    ASSERT_GT(back.loaded, 0);
    EXPECT_FLOAT_EQ(back.light.FalloffExponent(), 2.5f);
    EXPECT_EQ(back.light.ShadowSamples(), 4);
    EXPECT_FLOAT_EQ(back.light.LampColor(), 3200.0f);
  }

  struct Count {
    int asked, kept;
  } counts[] = {{0, 1}, {40, 32}, {7, 7}};
  for (const Count& c : counts) {
    ASSERT_EQ(dome.StoreToMarker(&marker), 1);
    const std::vector<std::u16string> made = marker_handles(marker);
    EXPECT_EQ(dome.SetHorz(c.asked), 1);
    EXPECT_EQ(dome.Horz(), c.kept);
    EXPECT_FALSE(dome.AreLightsAssociated());
    EXPECT_TRUE(GetObjectIdFromHandle(made.front().c_str()).isNull());
  }
  EXPECT_EQ(dome.SetVert(40), 1);
  EXPECT_EQ(dome.Vert(), 32);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  EXPECT_EQ(dome.SetDownOutput(3.0f), 1);
  EXPECT_FALSE(dome.AreLightsAssociated());
  EXPECT_TRUE(live_sources().empty());
}

// The altitude and up-light reductions from the user's settings; a setting of 0 counts as 1.
TEST_F(SkyDome, TheReductionsComeFromTheUsersSettings) {
  struct Case {
    DWORD altitude, uplight;
    double a, r;
  } cases[] = {{3, 1, 3, 1}, {0, 0, 1, 1}, {2, 4, 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.altitude << " " << c.uplight);
    SetUserDWORDValue(u"LDAltitudeEffectReduction", c.altitude);
    SetUserDWORDValue(u"LDUplightEffectReduction", c.uplight);
    COV4SkyDome dome(doc, nullptr);
    ASSERT_EQ(dome.StoreToMarker(&marker), 1);
    for (int i : {0, 5, 59, 60, 64}) {
      const double c0 = std::cos(static_cast<_OV3_LIGHT*>(dome.LightArray()[i]->Data())->Altitude);
      const bool down = i < 60;
      const double f = down ? (((9 * c0 + 1) / 10) + c.a - 1) / c.a : (((4 * c0 + 1) / 5) + c.a - 1) / c.a / c.r;
      const double output = (down ? 0.0625 : 0.002) * f;
      EXPECT_NEAR(static_cast<COv4AcLight*>(dome.LightArray()[i])->ParallelLightOutput(), output, 1e-6) << i;
      EXPECT_TRUE(std::isfinite(dome.LightArray()[i]->OutputForSimpleRaytracing()));
    }
  }
}

// The presets act on an HDR image dome for any level asked but 0; a level outside 1..3 leaves one
// light of each set and no samples. Every level is recorded.
TEST_F(SkyDome, LuminosityPresets) {
  struct Case {
    int level, horz, vert, upHorz, upVert, samples;
  } cases[] = {{1, 5, 3, 3, 1, 1}, {2, 10, 6, 5, 1, 2}, {3, 10, 10, 5, 2, 4}, {7, 1, 1, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    COV4SkyDome dome(doc, nullptr);
    dome.SetAsHDRIDome();
    dome.SetHDRILuminosity(c.level);
    EXPECT_EQ(dome.HDRILuminosity(), c.level);
    EXPECT_EQ(dome.Horz(), c.horz);
    EXPECT_EQ(dome.Vert(), c.vert);
    EXPECT_EQ(dome.UpHorz(), c.upHorz);
    EXPECT_EQ(dome.UpVert(), c.upVert);
    EXPECT_EQ(dome.Samples(), c.samples);
  }
  COV4SkyDome hdr(doc, nullptr);
  hdr.SetAsHDRIDome();
  ASSERT_EQ(hdr.StoreToMarker(&marker), 1);
  const std::vector<std::u16string> old = marker_handles(marker);
  hdr.SetHDRILuminosity(2);
  EXPECT_FALSE(hdr.AreLightsAssociated());
  EXPECT_TRUE(GetObjectIdFromHandle(old.front().c_str()).isNull());
  ASSERT_EQ(hdr.StoreToMarker(&marker), 1);
  const std::vector<std::u16string> made = marker_handles(marker);
  ASSERT_EQ(made.size(), 65u);
  for (const std::u16string& h : made) EXPECT_EQ(ReadBack(doc, GetObjectIdFromHandle(h.c_str())).light.ShadowSamples(), 2);

  COV4SkyDome plain(doc, nullptr);  // not an HDR image dome: only the level is recorded
  plain.SetHDRILuminosity(1);
  EXPECT_EQ(plain.HDRILuminosity(), 1);
  EXPECT_EQ(plain.NumberOfLights(), 65);
  COV4SkyDome zero(doc, nullptr);
  zero.SetAsHDRIDome();
  zero.SetHDRILuminosity(0);
  EXPECT_EQ(zero.NumberOfLights(), 65);
}

namespace {
struct SheetCall {
  std::u16string caption;
  COV4Light* owner = nullptr;
  int calls = 0;
  INT_PTR answer = IDOK;
} g_sheetCall;
INT_PTR fake_sheet(const WCHAR* caption, COV4Light* owner, CWnd* parent) {
  g_sheetCall.caption = caption;
  g_sheetCall.owner = owner;
  ++g_sheetCall.calls;
  EXPECT_EQ(parent, nullptr);
  return g_sheetCall.answer;
}
}  // namespace

// Edit opens the installed light-dome sheet for the owner light with its caption: 1 after OK only.
TEST_F(SkyDome, EditOpensTheLightDomeSheet) {
  auto* owner = reinterpret_cast<COV4Light*>(&g_sheetCall);  // only handed through
  COV4SkyDome dome(doc, owner);
  SetLightDomeSheet(fake_sheet);
  EXPECT_EQ(dome.Edit(nullptr), 1);
  EXPECT_EQ(g_sheetCall.caption, u"Sky Dome");
  EXPECT_EQ(g_sheetCall.owner, owner);
  g_sheetCall.answer = IDCANCEL;
  EXPECT_EQ(dome.Edit(nullptr), 0);
  EXPECT_EQ(g_sheetCall.calls, 2);
  SetLightDomeSheet(nullptr);
}

// A stored dome goes through the drawing file, another run of the CAD host that saves it as DXF,
// ezdxf, and back: every marker field and the settings its lights carry.
TEST_F(SkyDome, ADomeSurvivesTheDrawingFileAnotherHostAndDXF) {
  COV4SkyDome dome(doc, nullptr);
  change_everything(dome);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  const std::u16string markerHandle = handle_of(marker);
  std::string judged;
  COV4Doc* other = nullptr;
  AcDbObjectId reopened;
  ASSERT_NO_FATAL_FAILURE(through_another_host("dome", &judged, &other, &reopened));
  // The marker with the 37 groups after its name, version 3 first; the eleven lights with one each.
  EXPECT_NE(judged.find(utf16_to_utf8(markerHandle) + " 37 3\n"), std::string::npos) << judged;
  EXPECT_NE(judged.find("sources 11\n"), std::string::npos) << judged;
  EXPECT_EQ(judged.find("audit errors"), std::string::npos) << judged;

  COV4SkyDome back(other, nullptr);
  ASSERT_EQ(back.LoadFromMarker(&reopened), 1);
  expect_everything_changed(back);
  EXPECT_EQ(back.NumberOfLights(), 11);
  for (int i = 0; i < 11; ++i) {
    ReadBack light(other, static_cast<COv4AcLight*>(back.LightArray()[i])->ObjectId());
    EXPECT_GT(light.loaded, 0) << i;
  }
}

// A dome of 32 x 32 + 32 x 32 lights, the most the counts allow: its 2,048 handles do not fit into
// the marker's own data, so the marker lists them in its dictionary's record (version 4). Storing
// it again rewrites the same lights and leaves no further erased objects; the dome goes through the
// drawing file, another run of the CAD host that saves it as DXF, ezdxf, and back whole.
TEST_F(SkyDome, TheLargestDomeListsItsLightsInItsRecordAndSurvivesAnotherHost) {
  COV4SkyDome dome(doc, nullptr);
  for (int (COV4SkyDome::*set)(int) : {&COV4SkyDome::SetHorz, &COV4SkyDome::SetVert, &COV4SkyDome::SetUpHorz,
                                        &COV4SkyDome::SetUpVert})
    (dome.*set)(32);
  ASSERT_EQ(dome.NumberOfLights(), 2048);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  const size_t erased = erased_objects();
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  EXPECT_EQ(erased_objects(), erased);
  EXPECT_EQ(live_sources().size(), 2048u);
  resbuf* data = xdata_of(marker, u"OV4_DOMESOURCE");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->rbnext->resval.rint, 4);
  EXPECT_EQ(CResbufPtr(static_cast<const resbuf*>(data)).Count(), 7 + 12 + 2 + 6);  // no handles
  acutRelRb(data);
  EXPECT_TRUE(marker_handles(marker).empty());

  const std::u16string markerHandle = handle_of(marker);
  std::string judged;
  COV4Doc* other = nullptr;
  AcDbObjectId reopened;
  ASSERT_NO_FATAL_FAILURE(through_another_host("large_dome", &judged, &other, &reopened));
  EXPECT_NE(judged.find(utf16_to_utf8(markerHandle) + " 26 4\n"), std::string::npos) << judged;
  EXPECT_NE(judged.find(utf16_to_utf8(markerHandle) + " record 2048 2048\n"), std::string::npos) << judged;
  EXPECT_NE(judged.find("sources 2048\n"), std::string::npos) << judged;
  EXPECT_EQ(judged.find("audit errors"), std::string::npos) << judged;

  COV4SkyDome back(other, nullptr);
  ASSERT_EQ(back.LoadFromMarker(&reopened), 1);
  ASSERT_EQ(back.NumberOfLights(), 2048);
  std::set<AcDbObjectId> distinct;
  for (int i = 0; i < 2048; ++i) {
    const AcDbObjectId id = static_cast<COv4AcLight*>(back.LightArray()[i])->ObjectId();
    ASSERT_FALSE(id.isNull()) << i;
    distinct.insert(id);
  }
  EXPECT_EQ(distinct.size(), 2048u);
  ReadBack last(other, static_cast<COv4AcLight*>(back.LightArray()[2047])->ObjectId());
  EXPECT_GT(last.loaded, 0);
  EXPECT_EQ(std::u16string(last.name), u"SD_U_31:31");
}

// A dome whose handles no longer fit beside what else its marker carries keeps them in the record;
// once they fit again the marker lists them itself and the record goes.
TEST_F(SkyDome, TheRecordIsUsedOnlyWhileTheListDoesNotFit) {
  // Another application's data taking most of what an entity may carry.
  acdbRegApp(u"OTHER_APP");
  resbuf* other = acutBuildList(1001, u"OTHER_APP", 0);
  resbuf* tail = other;
  for (int i = 0; i < 128; ++i) tail = tail->rbnext = acutBuildList(1000, std::u16string(120, u'x').c_str(), 0);
  set_xdata(marker, other);
  acutRelRb(other);

  COV4SkyDome dome(doc, nullptr);
  ASSERT_EQ(dome.StoreToMarker(&marker), 1);
  resbuf* data = xdata_of(marker, u"OV4_DOMESOURCE");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->rbnext->resval.rint, 4);
  acutRelRb(data);
  COV4SkyDome back(doc, nullptr);
  ASSERT_EQ(back.LoadFromMarker(&marker), 1);
  EXPECT_EQ(back.NumberOfLights(), 65);
  for (int i = 0; i < 65; ++i)
    EXPECT_GT(ReadBack(doc, static_cast<COv4AcLight*>(back.LightArray()[i])->ObjectId()).loaded, 0) << i;

  // The other data gone, the list fits: version 3 again, and no record left behind.
  resbuf* none = acutBuildList(1001, u"OTHER_APP", 0);
  set_xdata(marker, none);
  acutRelRb(none);
  ASSERT_EQ(back.StoreToMarker(&marker), 1);
  EXPECT_EQ(marker_handles(marker).size(), 65u);
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, marker, AcDb::kForRead), Acad::eOk);
  const AcDbObjectId dict = ent->extensionDictionary();
  ent->close();
  AcDbDictionary* d = nullptr;
  ASSERT_EQ(acdbOpenObject(d, dict, AcDb::kForRead), Acad::eOk);
  EXPECT_FALSE(d->has(u"OV4_DOMESOURCE"));
  d->close();
}

namespace {

// An uncompressed Radiance picture of 8 x 4, black but for the pixel (x, row) of the file (row 0
// the top), whose value is 50 in each channel.
void write_hdr(const std::u16string& windowsPath, int bx, int brow) {
  std::string bytes = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 8\n";
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool bright = x == bx && y == brow;
      const char p[4] = {char(bright ? 200 : 0), char(bright ? 200 : 0), char(bright ? 200 : 0), char(bright ? 134 : 0)};
      bytes.append(p, 4);
    }
  ov4test::write_text(windowsPath, bytes);
}

void wait_for_trace(_OV3_DOCUMENT* core) {
  if (HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&core->raytrace_thread, __ATOMIC_ACQUIRE)))
    WaitForSingleObject(thread, INFINITE);
}

}  // namespace

// A dome made from an 8 x 4 HDR image with one bright pixel ("HDR" read as Radiance in any case)
// aims its lights that see the pixel at it, their strengths adding up to 10000; the box on the
// floor, ray-traced through the render host, is lit on the side facing the pixel and throws its
// shadow on the other.
TEST_F(SkyDome, AnHDRDomeAimsAtItsBrightPixelAndLightsThatSide) {
  open(scenetest::sample_drawing("box-on-floor.dxf"));
  COV4Doc* box = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
  ASSERT_NE(box, nullptr);
  AcDbObjectId boxMarker = add_marker();
  const std::u16string path = u"C:\\sky.HDR";
  // The brightness of the floor beside the box, left and right in the image, lit from one side.
  auto floor_sides = [&](int column, double& left, double& right) {
    // Which file row the view reads as its row 3 (altitudes of about 22 to 67 degrees).
    int row = -1;
    for (int r = 0; r < 4 && row < 0; ++r) {
      write_hdr(path, column, r);
      COv3Doc probe;
      COv3View view(&probe, u"probe");
      view.ReadLumFile(path.c_str(), 2, 0, nullptr, nullptr);
      float a[3] = {0, 0, 0};
      if (view.GetImagePixel(column, 3, nullptr, nullptr, a, nullptr, nullptr, nullptr) > 0 && a[0] > 1) row = r;
    }
    ASSERT_GE(row, 0);
    // The dome of the marker, when it has one, so that storing replaces its lights.
    COV4SkyDome dome(box, nullptr);
    dome.LoadFromMarker(&boxMarker);
    dome.SetHDRProjection(5);
    dome.SetUseBitmap(1);
    dome.SetImageMapFilename(path.c_str());
    ASSERT_EQ(dome.StoreToMarker(&boxMarker), 1);
    // Taken again on the generated lights, without the altitude reduction: the strengths of the
    // down lights add up to 10000, and the lights that see the pixel look at it.
    ASSERT_EQ(dome.SetImageMapFilename(path.c_str()), 1);
    double sum = 0;
    int lit = 0;
    for (int i = 0; i < 60; ++i) {
      COv3Light* l = dome.LightArray()[i];
      sum += l->DirectNormalIlluminance();
      if (l->DirectNormalIlluminance() < 1e-3) continue;
      ++lit;
      double z[3];
      l->ZAxis(z);
      float x = 0, y = 0;
      ov_equirectangular_vector_to_pixels(z, 8, 4, &x, &y);
      EXPECT_EQ(int(x + 0.5f), column) << i;
      EXPECT_EQ(int(y + 0.5f), 3) << i;
    }
    EXPECT_GT(lit, 0);
    EXPECT_NEAR(sum, 10000.0, 1.0);

    ASSERT_EQ(box->LoadModel(nullptr, nullptr, 0), 1);
    COv4AcView view(box, u"top");
    const double eye[3] = {0, 0, 30}, down[3] = {0, 0, -1}, across[3] = {1, 0, 0};
    view.SetProjection(2);
    view.SetEyePoint(eye);
    view.SetViewDirection(down);
    view.SetViewAcrossVector(across);
    view.SetFOV(0.4);
    view.SetResolution(60, 60);
    view.SetQualityLevel(1);
    ASSERT_GT(view.StartRaytracing(nullptr, nullptr, 0, nullptr), 0);
    wait_for_trace(box->Data());
    left = right = 0;
    for (int y = 27; y <= 32; ++y)
      for (int x = 0; x < 6; ++x) {
        // The radiance the trace found there.
        float l[3] = {0, 0, 0}, r[3] = {0, 0, 0};
        ASSERT_GT(view.GetImagePixel(18 + x, y, nullptr, nullptr, l, nullptr, nullptr, nullptr), 0);
        ASSERT_GT(view.GetImagePixel(36 + x, y, nullptr, nullptr, r, nullptr, nullptr, nullptr), 0);
        left += l[0] + l[1] + l[2];
        right += r[0] + r[1] + r[2];
      }
  };
  // Columns 2 and 6 of the picture look along +x and -x.
  double left2 = 0, right2 = 0, left6 = 0, right6 = 0;
  floor_sides(2, left2, right2);
  floor_sides(6, left6, right6);
  EXPECT_GT(right2, 1.5 * left2) << left2 << " " << right2;
  EXPECT_GT(left6, 1.5 * right6) << left6 << " " << right6;
}
