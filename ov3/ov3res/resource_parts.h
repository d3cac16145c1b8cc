#pragma once
// The resource library is assembled from one part per area of the core's dialogs; each adds its
// templates, menus, icons and bitmaps to the module.
#include <windows.h>

#include "dialogs/resource_ids.h"

void ov3res_add_small_dialogs(ovw::res::Module& m);
void ov3res_add_progress(ovw::res::Module& m);
void ov3res_add_environment_pages(ovw::res::Module& m);
void ov3res_add_colour_dialogs(ovw::res::Module& m);
void ov3res_add_control_icons(ovw::res::Module& m);
void ov3res_add_exposure_dialog(ovw::res::Module& m);
void ov3res_add_bitmap_dialogs(ovw::res::Module& m);
void ov3res_add_library_dialogs(ovw::res::Module& m);
void ov3res_add_save_dialogs(ovw::res::Module& m);
void ov3res_add_material_browser(ovw::res::Module& m);
void ov3res_add_sunsky_pages(ovw::res::Module& m);
