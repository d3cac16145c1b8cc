// A module of the AEC add-on's kind: loaded under the name "AecTestObjects" it makes model loading
// keep AEC objects out of the face pipeline, and its three entity classes draw themselves as such
// objects do.
//   AecTestWall  (AEC_TEST_WALL): sets its colour and layer, then draws a 4 x 4 square with a 1 x 1
//                hole as one shell with a hole (area 15).
//   AecTestSlab  (AEC_TEST_SLAB): world drawing answers false; its viewport drawing gives a 3 x 4
//                mesh whose first row is one point (a pole), with edge colours (the first edge 6).
//   AECTestOther (AEC_TEST_OTHER): a class of another case, drawing a shell that must never be
//                captured.
// Its command AECTESTSCENE puts into model space a wall (colour 3), a wall in the block "AEC_B1"
// whose base is (10, 0, 0) inserted at the origin, and an AECTestOther.
#include "acgi.h"
#include "aced.h"
#include "rxregsvc.h"

namespace {

class AecTestWall : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AecTestWall);
  bool subWorldDraw(AcGiWorldDraw* wd) override {
    wd->subEntityTraits().setColor(Adesk::UInt16(colorIndex()));
    wd->subEntityTraits().setLayer(layerId());
    const AcGePoint3d pts[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
    const Adesk::Int32 faces[10] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
    wd->geometry().shell(8, pts, 10, faces);
    return true;
  }
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override { return AcDbEntity::dwgOutFields(f); }
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override { return AcDbEntity::dwgInFields(f); }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
    const Acad::ErrorStatus es = AcDbEntity::dxfOutFields(f);
    if (es != Acad::eOk) return es;
    f->writeItem(AcDb::kDxfSubclass, u"AecTestWall");
    return f->filerStatus();
  }
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override {
    const Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    f->atSubclassData(u"AecTestWall");
    return f->filerStatus();
  }
};
ACRX_DXF_DEFINE_MEMBERS(AecTestWall, AcDbEntity, 29, 6, 0, AEC_TEST_WALL, AecTestObjects)

class AecTestSlab : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AecTestSlab);
  bool subWorldDraw(AcGiWorldDraw*) override { return false; }
  void subViewportDraw(AcGiViewportDraw* vd) override {
    AcGePoint3d pts[12];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) pts[r * 4 + c] = r == 0 ? AcGePoint3d(0, 0, 5) : AcGePoint3d(c, r, 5);
    static const short colours[17] = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
    AcGiEdgeData edges;
    edges.setColors(colours);
    vd->geometry().mesh(3, 4, pts, &edges);
  }
};
ACRX_DXF_DEFINE_MEMBERS(AecTestSlab, AcDbEntity, 29, 6, 0, AEC_TEST_SLAB, AecTestObjects)

class AECTestOther : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AECTestOther);
  bool subWorldDraw(AcGiWorldDraw* wd) override {
    const AcGePoint3d pts[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Adesk::Int32 faces[4] = {3, 0, 1, 2};
    wd->geometry().shell(3, pts, 4, faces);
    return true;
  }
};
ACRX_DXF_DEFINE_MEMBERS(AECTestOther, AcDbEntity, 29, 6, 0, AEC_TEST_OTHER, AecTestObjects)

AcDbObjectId model_space(AcDbDatabase* db) {
  AcDbBlockTable* bt = nullptr;
  AcDbObjectId ms;
  if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return ms;
  bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
  bt->close();
  return ms;
}

void append(AcDbObjectId owner, AcDbEntity* e) {
  AcDbBlockTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, owner, AcDb::kForWrite) != Acad::eOk) {
    delete e;
    return;
  }
  if (rec->appendAcDbEntity(e) == Acad::eOk) e->close();
  else delete e;
  rec->close();
}

void scene() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  const AcDbObjectId ms = model_space(db);
  auto* wall = new AecTestWall;
  wall->setColorIndex(3);
  append(ms, wall);
  AcDbBlockTable* bt = nullptr;
  if (db->getBlockTable(bt, AcDb::kForWrite) != Acad::eOk) return;
  auto* block = new AcDbBlockTableRecord;
  block->setName(u"AEC_B1");
  AcDbObjectId blockId;
  const bool added = bt->add(blockId, block) == Acad::eOk;
  if (added) block->setOrigin(AcGePoint3d(10, 0, 0));
  block->close();
  bt->close();
  if (!added) return;
  append(blockId, new AecTestWall);
  auto* ref = new AcDbBlockReference;
  ref->setBlockTableRecord(blockId);
  ref->setPosition(AcGePoint3d(0, 0, 0));
  append(ms, ref);
  append(ms, new AECTestOther);
  acutPrintf(u"\nAEC test scene made.\n");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      AecTestWall::rxInit();
      AecTestSlab::rxInit();
      AECTestOther::rxInit();
      acrxBuildClassHierarchy();
      acedRegCmds->addCommand(u"AECTESTOBJECTS", u"AECTESTSCENE", u"AECTESTSCENE", ACRX_CMD::kMODAL, scene);
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(u"AECTESTOBJECTS");
      deleteAcRxClass(AecTestWall::desc());
      deleteAcRxClass(AecTestSlab::desc());
      deleteAcRxClass(AECTestOther::desc());
      break;
    default: break;
  }
  return AcRx::kRetOK;
}
