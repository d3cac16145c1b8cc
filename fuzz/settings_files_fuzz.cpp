// A settings file or scheme file written elsewhere: the first byte chooses the reader (render,
// materials, lights with or without zones in use, plants, exposure with the tone operator free or
// locked, a scheme with the second byte as its section mask, or a batch job's settings-file step
// whose file extension the second byte chooses), the rest is the file the reader
// takes, applied to a drawing holding a layer, a light and a plant instance. Each input gets a new
// database in the one open document, so that one input's result never depends on the inputs before
// it and what a reader stores in a drawing does not pile up from input to input.
#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "fuzz_input.h"

#include "ov4acad/batch_runner.h"

#include "ov3/document.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"
#include "ov4acad/materials.h"
#include "ov4acad/plants.h"
#include "ov4acad/settings_files.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/zones.h"

#include <cstdio>

namespace {

_OV3_DOCUMENT* g_doc = nullptr;
AcDbDatabase* g_db = nullptr;

void insert_lamp(ads_name e) {
  const double at[3] = {0, 0, 0};
  resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"LAMP", 10, at, RTNONE);
  acdbEntMake(i);
  acutRelRb(i);
  acdbEntLast(e);
}

void setup() {
  g_db = new AcDbDatabase(true);
  acdbHostApplicationServices()->setWorkingDatabase(g_db);
  for (const WCHAR* app : {u"Orvista3", u"OV3_LIGHT", u"OV3_PLANT"}) acdbRegApp(app);
  resbuf* layer = acutBuildList(RTDXF0, u"LAYER", 2, u"Walls", 70, 0, 62, 3, 6, u"Continuous", RTNONE);
  acdbEntMake(layer);
  acutRelRb(layer);
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, u"LAMP", 70, 0, 10, o, RTNONE),
                       acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, o, 11, x, RTNONE),
                       acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
    acdbEntMake(part);
    acutRelRb(part);
  }
  ads_name light;
  insert_lamp(light);
  tag_insert_as_light(light);
  ac_plant_instance plant{};
  plant.flags = AC_PLANT_TAGGED_BLOCK;
  insert_lamp(plant.ename);
  ac_tag_plant(&plant);
  g_doc = ov_open_document();
  acad_set_ac_main_doc(g_doc);
  ac_read_doc(g_doc, 0);
}

void teardown() {
  acad_set_ac_main_doc(nullptr);
  ov4::forget_doc_settings(g_doc);
  ov_close_document(g_doc);
  g_doc = nullptr;
  acdbHostApplicationServices()->setWorkingDatabase(curDoc()->database());
  delete g_db;
  g_db = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  acDocManagerPtr()->appContextNewDocument(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int choice = data[0] % 10;
  static const char* const kStepFiles[8] = {"step.sc", "step.rs", "step.ma", "step.en",
                                            "step.li", "step.su", "step.ex", "step.pl"};
  const std::u16string path =
      ovfuzz::write_input(choice == 9 ? kStepFiles[data[1] % 8] : "settings.bin", data + 2, size - 2);
  FILE* f = ac_wfopen(path.c_str(), u"rb");
  if (!f) return 0;
  setup();
  ac_module_zones()->flags = choice == 3 ? 1 : 0;
  g_doc->views[1].tone_flags = choice == 6 ? 1 : 0;
  switch (choice) {
    case 0: ac_read_render_block(f); break;
    case 1: ac_read_materials_block(f); break;
    case 2:
    case 3:
      ov4::zone_refresh_mark() = data[1] & 1;
      ac_read_lights_block(f);
      break;
    case 4: ac_read_plants_block(f); break;
    case 5:
    case 6: ac_read_exposure_block(f, g_doc); break;
    case 9: {
      _OV3_JOB_STEP step{};
      step.kind = AC_STEP_SETTINGS_FILE;
      step.p[AC_STEP_SCHEME_SECTIONS] = AC_SCHEME_ALL;
      lstrcpynW(step.text, path.c_str(), 512);
      ac_load_settings_file(&step);
      break;
    }
    default: ac_read_scheme(f, data[1] & AC_SCHEME_ALL); break;
  }
  std::fclose(f);
  teardown();
  return 0;
}
