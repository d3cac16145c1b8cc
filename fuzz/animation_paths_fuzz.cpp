// The animations a drawing from elsewhere may hold, on arbitrary DXF text: every stored animation
// listed is read, its frames' cameras computed at the start, middle and end, and it is written
// back and read again.
#include "acdbads.h"
#include "aced.h"
#include "dbmain.h"
#include "fuzz_input.h"
#include "ov3/memory.h"
#include "ov4acad/animation.h"

#include <win32/text.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> g_keys;

int collect(const WCHAR* key) {
  if (g_keys.size() >= 8) return 0;
  g_keys.emplace_back(key);
  return 1;
}

void walk(_OV3_ANIMATION* a) {
  const int total = ac_animation_total_frames(a);
  for (int f : {0, total / 2, total - 1, total}) {
    a->current_frame = f;
    ac_animation_frame_camera(a);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string dxf = ovfuzz::write_input("animation_paths.dxf", data, size);
  AcDbDatabase db(false);
  if (db.dxfIn(dxf.c_str()) != Acad::eOk) return 0;
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  acdbRegApp(u"Orvista3");
  g_keys.clear();
  ac_list_animation_paths(collect);
  for (const std::u16string& key : g_keys) {
    _OV3_ANIMATION* a = ac_new_animation();
    lstrcpynW(a->name, key.size() > 10 ? key.c_str() + 10 : u"", 256);
    if (ac_read_animation(a)) {
      walk(a);
      ac_store_animation(a);
      ac_free_animation_segments(a);
      if (ac_read_animation(a)) walk(a);
    }
    ac_free_animation(a);
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}
