// The sun-study reader on the extended data a drawing written elsewhere may give a study's insert:
// items of any kind, mostly under the study keys 6000-6051. The data is read straight from the
// chain, then as the insert of a drawing: listed, every study updated and listed again, and once
// more after the drawing went through a DXF file.
#include "acdbads.h"
#include "aced.h"
#include "dbmain.h"
#include "fuzz_input.h"
#include "keyed_items.h"
#include "ov3/memory.h"
#include "ov4acad/sun_study.h"

#include <string>

namespace {

// -3, 1001 "Orvista3", then items: a study key followed by an item of any kind, or any item.
resbuf* study_chain(ovfuzz::Bytes& in) {
  resbuf* chain = acutBuildList(-3, 1001, u"Orvista3", RTNONE);
  resbuf* tail = chain->rbnext;
  for (int i = 0; i < 512 && in.n; ++i) {
    uint8_t op = 0;
    in.take(&op, 1);
    if (op < 160) {
      tail = tail->rbnext = acutBuildList(1070, 6000 + op % 52, RTNONE);
      continue;
    }
    resbuf* item = ovfuzz::next_item(in);
    if (!item) break;
    tail->rbnext = item;
    while (tail->rbnext) tail = tail->rbnext;
  }
  return chain;
}

void free_list(ac_sun_study* s) {
  while (s) {
    ac_sun_study* next = s->next;
    ov_free(s);
    s = next;
  }
}

void list_and_update() {
  ac_sun_study* list = ac_list_sun_studies();
  for (ac_sun_study* s = list; s; s = s->next) ac_update_sun_study(s);
  free_list(list);
  free_list(ac_list_sun_studies());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovfuzz::Bytes in{data, size};
  resbuf* xdata = study_chain(in);
  {
    ac_sun_study study{};
    ov4::read_sun_study(xdata, &study);
    resbuf* written = acutBuildList(-3, 1001, u"Orvista3", RTNONE);
    ov4::write_sun_study(written, &study);
    ov4::read_sun_study(written, &study);
    acutRelRb(written);
  }
  const std::u16string dxf = u"C:\\sun_studies.dxf";
  {
    AcDbDatabase db(true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    acdbRegApp(u"Orvista3");
    ads_name first;
    ac_make_sun_study_insert(first);
    static const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    resbuf* insert = acutBuildList(RTDXF0, u"INSERT", 8, u"OV3_UTIL", 2, u"OV3_SUN_STUDY", 10, origin, 210, z, RTNONE);
    resbuf* tail = insert;
    while (tail->rbnext) tail = tail->rbnext;
    tail->rbnext = xdata;
    acdbEntMake(insert);
    tail->rbnext = nullptr;
    acutRelRb(insert);
    list_and_update();
    db.dxfOut(dxf.c_str());
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  acutRelRb(xdata);
  AcDbDatabase back(false);
  if (back.dxfIn(dxf.c_str()) == Acad::eOk) {
    acdbHostApplicationServices()->setWorkingDatabase(&back);
    list_and_update();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  return 0;
}
