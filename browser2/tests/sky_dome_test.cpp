// The sky dome over a drawing open in the CAD stand-in with the render host's documents: its
// generated light sources read back through the render host's light reader, the marker data, the
// shared settings kept in step, erasing, the presets and the light-dome sheet.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>
#include <nkt/registry.h>

#include "ov3/light.h"
#include "ov4_fixture.h"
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
