#include "ov4acad/lifecycle.h"

#include "acdbads.h"
#include "aced.h"
#include "dbmain.h"
#include "ov3/sys.h"

#include <cstring>

int delete_ov_proxy_objects(void) {
  resbuf* filter = acutBuildList(RTDXF0, u"ACAD_PROXY_ENTITY", RTNONE);
  ads_name ss;
  const int found = acedSSGet(u"_X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (found != RTNORM) return 1;
  int32_t n = 0;
  acedSSLength(ss, &n);
  for (int32_t i = 0; i < n; ++i) {
    ads_name e;
    AcDbObjectId id;
    AcDbEntity* ent = nullptr;
    if (acedSSName(ss, i, e) != RTNORM || acdbGetObjectId(id, e) != Acad::eOk ||
        acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk)
      continue;
    // The description is compared as 8-bit text: a name only equal after narrowing counts too.
    AcDbProxyEntity* proxy = AcDbProxyEntity::cast(ent);
    char app[256] = "";
    if (proxy && proxy->applicationDescription()) ov_wcstombs(proxy->applicationDescription(), app, sizeof app);
    ent->close();
    if (std::strcmp(app, "Orvista") == 0) acdbEntDel(e);
  }
  acedSSFree(ss);
  return 1;
}
