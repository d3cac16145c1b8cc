// Opens a drawing in a process of its own, reads its render settings into a new render document
// and prints them (settings_dump.h); the settings tests run it on the drawings they saved.
#include "acdbads.h"
#include "acdocman.h"
#include "dbmain.h"
#include "ov3/document.h"
#include "ov4acad/settings_store.h"
#include "settings_dump.h"

#include <win32/paths.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s drawing\n", argv[0]);
    return 2;
  }
  if (acDocManagerPtr()->appContextOpenDocument(ovw_windows_path(argv[1]).c_str()) != Acad::eOk) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  _OV3_DOCUMENT* doc = ov_open_document();
  if (!doc || ac_read_doc(doc, 0) != 1) return 1;
  std::fputs(settings_dump(doc).c_str(), stdout);
  std::printf("last view present=%d\n", ac_is_last_view_present());
  ov4::forget_doc_settings(doc);
  ov_close_document(doc);
  acDocManagerPtr()->closeDocument(curDoc());
  return 0;
}
