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
void ov3res_add_material_editor(ovw::res::Module& m);
void ov3res_add_decal_pages(ovw::res::Module& m);

// Layouts more than one template shares.
// An origin (edits 1264 to 1266), a plane (combo box 1354, normal text 1356) and a rotation (edit 1209,
// spin 1012), from the top of a page.
void ov3res_add_orientation_controls(ovw::res::Dialog& d);
// A colour control's three channel rows (labels 1221, 1225, 1228; edits 1222, 1226, 1229; spins 1223,
// 1227, 1230; bars 1218 to 1220) and its mode combo box 1231, from (x, y), rows `step` apart.
void ov3res_add_colour_bars(ovw::res::Dialog& d, short x, short y, short step);
