// What the render host does for every drawing it loads.
#include "acad_test_util.h"
#include "aced.h"
#include "ov4acad/lifecycle.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

// Entities of two modules' classes: when the drawing is opened without them they are proxies.
class OvPanStandIn : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(OvPanStandIn);
};
class OtherLamp : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(OtherLamp);
};
ACRX_DXF_DEFINE_MEMBERS(OvPanStandIn, AcDbEntity, 29, 6, 0, OVPANSTANDIN, Orvista)
ACRX_DXF_DEFINE_MEMBERS(OtherLamp, AcDbEntity, 29, 6, 0, OTHERLAMP, OtherApp)

int proxies_left(std::u16string* apps) {
  resbuf* filter = acutBuildList(RTDXF0, u"ACAD_PROXY_ENTITY", RTNONE);
  ads_name ss;
  int32_t n = 0;
  if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) == RTNORM) {
    acedSSLength(ss, &n);
    for (int32_t i = 0; i < n; ++i) {
      ads_name e;
      AcDbObjectId id;
      AcDbEntity* ent = nullptr;
      acedSSName(ss, i, e);
      acdbGetObjectId(id, e);
      acdbOpenAcDbEntity(ent, id, AcDb::kForRead);
      *apps += AcDbProxyEntity::cast(ent)->applicationDescription() + std::u16string(u" ");
      ent->close();
    }
    acedSSFree(ss);
  }
  acutRelRb(filter);
  return n;
}

TEST(DrawingLoad, ProxiesOfTheRenderHostAreErasedAndOthersStay) {
  const std::string file = temp_path("proxies.dwg");
  {
    OvPanStandIn::rxInit();
    OtherLamp::rxInit();
    AcDbDatabase db(true);
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* ms = nullptr;
    ASSERT_EQ(bt->getAt(u"*Model_Space", ms, AcDb::kForWrite), Acad::eOk);
    bt->close();
    for (AcDbEntity* e : {static_cast<AcDbEntity*>(new OvPanStandIn), static_cast<AcDbEntity*>(new OtherLamp),
                          static_cast<AcDbEntity*>(new OvPanStandIn)}) {
      ASSERT_EQ(AcDbBlockTableRecord::cast(ms)->appendAcDbEntity(e), Acad::eOk);
      e->close();
    }
    ms->close();
    ASSERT_EQ(db.saveAs(wpath(file).c_str()), Acad::eOk);
    deleteAcRxClass(OvPanStandIn::desc());
    deleteAcRxClass(OtherLamp::desc());
  }
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(file).c_str()), Acad::eOk);
  std::u16string apps;
  ASSERT_EQ(proxies_left(&apps), 3);
  EXPECT_EQ(delete_ov_proxy_objects(), 1);
  apps.clear();
  EXPECT_EQ(proxies_left(&apps), 1);
  EXPECT_EQ(apps, u"OtherApp ");
  EXPECT_EQ(ovacad_open_selection_sets(), 0);
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

}  // namespace
