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
void ov3res_add_light_pages(ovw::res::Module& m);
void ov3res_add_lighting_library(ovw::res::Module& m);
void ov3res_add_plant_dialogs(ovw::res::Module& m);

// The controls the property pages are built of, in dialog units: a page of the sheets' size, and
// labels, edits, spins, check and radio buttons, push buttons and the owner-drawn colour swatch.
inline ovw::res::Dialog ov3res_page(int id, const char16_t* caption) {
  return ovw::res::Dialog{.id = UINT(id), .caption = caption, .style = WS_CHILD | WS_CAPTION | DS_SETFONT,
                          .font = u"MS Sans Serif", .pointSize = 8, .cx = 252, .cy = 218};
}
inline ovw::res::Control ov3res_label(int id, const char16_t* text, short x, short y, short cx) {
  return ovw::res::Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 10};
}
inline ovw::res::Control ov3res_edit(int id, short x, short y, short cx) {
  return ovw::res::Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, cx, 12};
}
inline ovw::res::Control ov3res_spin(int id, short x, short y) {
  return ovw::res::Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12};
}
inline ovw::res::Control ov3res_check(int id, const char16_t* text, short x, short y, short cx) {
  return ovw::res::Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, x, y, cx, 10};
}
inline ovw::res::Control ov3res_radio(int id, const char16_t* text, short x, short y, short cx) {
  return ovw::res::Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, x, y, cx, 10};
}
inline ovw::res::Control ov3res_button(int id, const char16_t* text, short x, short y, short cx) {
  return ovw::res::Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, cx, 14};
}
inline ovw::res::Control ov3res_swatch(int id, short x, short y, short cx) {
  return ovw::res::Control{id, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, x, y, cx, 14};
}

// Layouts more than one template shares.
// An origin (edits 1264 to 1266), a plane (combo box 1354, normal text 1356) and a rotation (edit 1209,
// spin 1012), from the top of a page.
void ov3res_add_orientation_controls(ovw::res::Dialog& d);
// A colour control's three channel rows (labels 1221, 1225, 1228; edits 1222, 1226, 1229; spins 1223,
// 1227, 1230; bars 1218 to 1220) and its mode combo box 1231, from (x, y), rows `step` apart.
void ov3res_add_colour_bars(ovw::res::Dialog& d, short x, short y, short step);
