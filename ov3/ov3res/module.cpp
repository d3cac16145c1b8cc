// The core's resource library: every dialog template, icon, cursor, bitmap and menu of the core's
// dialogs, compiled in. Texts are keys of the core's string table ("^^" + number + default text);
// the dialogs replace them when they open.
#include "resource_parts.h"

extern "C" __attribute__((visibility("default"))) const ovw::res::Module* ovw_resource_module() {
  static const ovw::res::Module m = [] {
    ovw::res::Module m;
    ov3res_add_small_dialogs(m);
    ov3res_add_progress(m);
    ov3res_add_environment_pages(m);
    return m;
  }();
  return &m;
}
