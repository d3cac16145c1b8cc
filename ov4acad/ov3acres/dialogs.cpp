// The render host's resource library: the templates of its units, elevation, view list and
// drawing-conversion dialogs, compiled in. Texts are keys of the render host's string table ("^^"
// + number + default text); the dialogs replace them when they open.
#include <windows.h>

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

Dialog frame(UINT id, const char16_t* caption, short cx, short cy) {
  Dialog d;
  d.id = id;
  d.caption = caption;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = cx;
  d.cy = cy;
  return d;
}

// Dialogs 272 (the first choice) and 304 (editing) share one layout and one procedure.
Dialog units(UINT id) {
  Dialog d = frame(id, u"^^5100Drawing Units", 200, 84);
  d.controls = {
      Control{-1, u"Static", u"^^5101One drawing unit is", WS_VISIBLE | SS_LEFT, 0, 7, 9, 80, 8},
      Control{1231, u"Edit", u"", kEdit, 0, 90, 7, 40, 12},
      Control{1232, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 134, 7, 59, 80},
      Control{1292, u"Button", u"^^5102Use as default", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 28, 120, 10},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 33, 63, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 87, 63, 50, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 141, 63, 50, 14},
  };
  return d;
}

// Dialog 142 (an elevation) and 271 (an elevation and two dimensions).
Dialog elevation(UINT id, bool dimensions) {
  Dialog d = frame(id, u"", 200, dimensions ? 110 : 70);
  d.controls = {
      Control{-1, u"Static", u"^^5103Floor elevation:", WS_VISIBLE | SS_LEFT, 0, 7, 9, 70, 8},
      Control{1233, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 80, 9, 60, 8},
      Control{-1, u"Static", u"^^5104Elevation:", WS_VISIBLE | SS_LEFT, 0, 7, 27, 70, 8},
      Control{1230, u"Edit", u"", kEdit, 0, 80, 25, 60, 12},
      Control{1419, u"Button", u"^^5105Pick <", kPush, 0, 144, 24, 49, 14},
  };
  if (dimensions) {
    d.controls.push_back(Control{1410, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 45, 70, 8});
    d.controls.push_back(Control{1231, u"Edit", u"", kEdit, 0, 80, 43, 60, 12});
    d.controls.push_back(Control{1421, u"Button", u"^^5105Pick <", kPush, 0, 144, 42, 49, 14});
    d.controls.push_back(Control{1411, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 63, 70, 8});
    d.controls.push_back(Control{1232, u"Edit", u"", kEdit, 0, 80, 61, 60, 12});
    d.controls.push_back(Control{1422, u"Button", u"^^5105Pick <", kPush, 0, 144, 60, 49, 14});
  }
  const short y = dimensions ? 89 : 49;
  d.controls.push_back(Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 87, y, 50, 14});
  d.controls.push_back(Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 143, y, 50, 14});
  return d;
}

// Dialog 182: the steps of converting an older drawing's render data.
Dialog conversion_steps() {
  Dialog d = frame(182, u"^^5130Convert Drawing Data", 220, 122);
  constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  d.controls = {
      Control{-1, u"Static", u"^^5131Convert the render data of this drawing:", WS_VISIBLE | SS_LEFT, 0, 7, 7, 206, 8},
      Control{1449, u"Button", u"^^5132Layer materials", kCheck, 0, 14, 21, 190, 10},
      Control{1450, u"Button", u"^^5133Lights", kCheck, 0, 14, 35, 190, 10},
      Control{1451, u"Button", u"^^5134Object materials, mappings, decals and waves", kCheck, 0, 14, 49, 190, 10},
      Control{1013, u"Button", u"^^5135Environment", kCheck, 0, 14, 63, 190, 10},
      Control{1014, u"Button", u"^^5136Plants", kCheck, 0, 14, 77, 190, 10},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 53, 101, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 107, 101, 50, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 161, 101, 50, 14},
  };
  return d;
}

// Dialog 205: the material libraries a conversion named but could not open.
Dialog missing_libraries() {
  Dialog d = frame(205, u"^^5137Missing Material Libraries", 220, 130);
  d.controls = {
      Control{-1, u"Static", u"^^5138These material libraries could not be found:", WS_VISIBLE | SS_LEFT, 0, 7, 7, 206, 8},
      Control{1240, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 19, 206, 84},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 85, 109, 50, 14},
  };
  return d;
}

// Dialog 160: the drawing's views, the current view first.
Dialog view_list() {
  Dialog d = frame(160, u"^^4997Views", 180, 150);
  d.controls = {
      Control{-1, u"Static", u"^^4998Render the view:", WS_VISIBLE | SS_LEFT, 0, 7, 7, 166, 8},
      Control{1315, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 19, 166, 104},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 13, 129, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 67, 129, 50, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 121, 129, 50, 14},
  };
  return d;
}

// Dialog 177: how a daylight portal is placed.
Dialog portal_mode() {
  Dialog d = frame(177, u"^^5140Daylight Portal", 180, 78);
  constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
  d.controls = {
      Control{1191, u"Button", u"^^5141Vertical window from its lower corner", kRadio | WS_GROUP, 0, 10, 10, 160, 10},
      Control{1192, u"Button", u"^^5142Three corner points", kRadio, 0, 10, 26, 160, 10},
      Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 66, 56, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 122, 56, 50, 14},
  };
  return d;
}

// Dialog 207: one button per edit of a decal being adjusted in the drawing.
Dialog decal_adjust() {
  Dialog d = frame(207, u"^^5143Adjust Decal", 172, 150);
  d.controls = {
      Control{2, u"Button", u"^^5144Move", kPush, 0, 7, 7, 76, 14},
      Control{4, u"Button", u"^^5145Radius", kPush, 0, 89, 7, 76, 14},
      Control{5, u"Button", u"^^5146Lower edge", kPush, 0, 7, 27, 76, 14},
      Control{6, u"Button", u"^^5147Upper edge", kPush, 0, 89, 27, 76, 14},
      Control{7, u"Button", u"^^5148Start edge", kPush, 0, 7, 47, 76, 14},
      Control{8, u"Button", u"^^5149End edge", kPush, 0, 89, 47, 76, 14},
      Control{1148, u"Button", u"^^5150Three points", kPush, 0, 7, 67, 76, 14},
      Control{1180, u"Button", u"^^5151Project from inside", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 91, 158, 10},
      Control{IDOK, u"Button", u"^^5152Done", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 33, 127, 64, 14},
      Control{3, u"Button", u"^^5066Help", kPush, 0, 101, 127, 64, 14},
  };
  return d;
}

}  // namespace

// The control window's menus and its commands' dialogs (control_menus.cpp).
void ov3acres_add_control_menus(ovw::res::Module& m);
// A modal dialog's frame, as the dialogs above have it.
ovw::res::Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy) { return frame(id, caption, cx, cy); }
// The control window's templates (control_pages.cpp).
void ov3acres_add_control_pages(ovw::res::Module& m);
void ov3acres_add_display_cursor(ovw::res::Module& m);
// The pages of the ray-trace settings sheet (rt_settings_pages.cpp).
void ov3acres_add_rt_settings_pages(ovw::res::Module& m);
// The section choice of a scheme file load (scheme_sections.cpp).
void ov3acres_add_scheme_sections(ovw::res::Module& m);
// The radiosity page, its settings dialog and start menu (radiosity_pages.cpp).
void ov3acres_add_radiosity_pages(ovw::res::Module& m);
// The ray-trace page, the viewport progress window and the start menus (rt_page.cpp).
void ov3acres_add_rt_page(ovw::res::Module& m);
// The panorama name and vista-pair dialogs and the panorama sheet's pages (panorama_dialogs.cpp).
void ov3acres_add_panorama_dialogs(ovw::res::Module& m);
// The animation sheet's pages, the segment dialog and the new-segment menu (animation_dialogs.cpp).
void ov3acres_add_animation_dialogs(ovw::res::Module& m);
// The lights dialog, the zone editor, the radiosity warning, their menus and cursors (lights_dialog.cpp).
void ov3acres_add_lights_dialog(ovw::res::Module& m);
// The lighting-analysis and information pages and the light group dialog (light_pages.cpp).
void ov3acres_add_light_pages(ovw::res::Module& m);
// The panorama rendering page and its render menu (panorama_render.cpp).
void ov3acres_add_panorama_render(ovw::res::Module& m);
// The material assignment dialog (material_assignment.cpp).
void ov3acres_add_material_assignment(ovw::res::Module& m);
// The plant instance, plant manager and plant group dialogs (plant_dialogs.cpp).
void ov3acres_add_plant_dialogs(ovw::res::Module& m);
// The object properties sheet's pages (object_properties_pages.cpp).
void ov3acres_add_object_properties_pages(ovw::res::Module& m);
// The decals page of the object properties sheet, its new-decal menu and the wave dialog
// (decals_page.cpp).
void ov3acres_add_decals_page(ovw::res::Module& m);
// The batch jobs' dialogs and the menu of new steps (batch_dialogs.cpp).
void ov3acres_add_batch_dialogs(ovw::res::Module& m);
// The sun studies' list and the pages of a study's sheet (sun_study_dialogs.cpp).
void ov3acres_add_sun_study_dialogs(ovw::res::Module& m);
// The search paths sheet, the statistics sheet and the spherical panorama settings
// (options_dialogs.cpp).
void ov3acres_add_options_dialogs(ovw::res::Module& m);
// The walkabout dialog and its pages (walkabout.cpp).
void ov3acres_add_walkabout(ovw::res::Module& m);

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.dialogs = {elevation(142, false), view_list(), conversion_steps(), missing_libraries(), elevation(271, true),
               units(272), units(304), portal_mode(), decal_adjust()};
  ov3acres_add_control_menus(m);
  ov3acres_add_control_pages(m);
  ov3acres_add_display_cursor(m);
  ov3acres_add_rt_settings_pages(m);
  ov3acres_add_scheme_sections(m);
  ov3acres_add_radiosity_pages(m);
  ov3acres_add_rt_page(m);
  ov3acres_add_panorama_dialogs(m);
  ov3acres_add_animation_dialogs(m);
  ov3acres_add_lights_dialog(m);
  ov3acres_add_light_pages(m);
  ov3acres_add_panorama_render(m);
  ov3acres_add_material_assignment(m);
  ov3acres_add_plant_dialogs(m);
  ov3acres_add_object_properties_pages(m);
  ov3acres_add_decals_page(m);
  ov3acres_add_batch_dialogs(m);
  ov3acres_add_sun_study_dialogs(m);
  ov3acres_add_options_dialogs(m);
  ov3acres_add_walkabout(m);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
