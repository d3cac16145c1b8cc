// The core's resource library: every dialog template, icon, cursor, bitmap and menu of the core's
// dialogs, compiled in. Texts are keys of the core's string table ("^^" + number + default text);
// the dialogs replace them when they open.
#include "resource_parts.h"

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  ov3res_add_small_dialogs(m);
  ov3res_add_progress(m);
  ov3res_add_environment_pages(m);
  ov3res_add_colour_dialogs(m);
  ov3res_add_control_icons(m);
  ov3res_add_exposure_dialog(m);
  ov3res_add_bitmap_dialogs(m);
  ov3res_add_library_dialogs(m);
  ov3res_add_save_dialogs(m);
  ov3res_add_material_browser(m);
  ov3res_add_sunsky_pages(m);
  ov3res_add_material_editor(m);
  ov3res_add_decal_pages(m);
  ov3res_add_light_pages(m);
  ov3res_add_lighting_library(m);
  ov3res_add_plant_dialogs(m);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
