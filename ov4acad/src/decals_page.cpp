// The decals page of the object properties sheet and the wave dialog. The page edits the decal and
// wave lists of the sheet's record for its one entity; nothing reaches the drawing until the sheet
// ends with OK. The wave dialog edits one wave in place, for the page and for the scene objects.
#include "host_callbacks.h"
#include "host_parts.h"
#include "keyed_values.h"
#include "render_windows.h"

#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/control_handlers.h"
#include "ov3/decal.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/host_callbacks.h"
#include "ov3/material.h"
#include "ov3/material_editor.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/object_properties_sheet.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"

#include <cstring>

namespace {

// Controls of page 320.
enum : int {
  kDecalList = 1240,
  kNewDecal = 1414,
  kEditDecal = 1415,
  kRemoveDecal = 1149,
  kWaveList = 1561,
  kNewWave = 1416,
  kEditWave = 1417,
  kRemoveWave = 1152,
};
// The new-decal menu's commands: a planar, cylindrical or spherical decal.
enum : int { kPlanarDecal = 4213, kCylindricalDecal = 4214, kSphericalDecal = 4215 };
// Controls of dialog 211.
enum : int {
  kWaveName = 1018,
  kWavelength = 1562,
  kPickCentre = 1148,
};

constexpr int kWaveTemplate = 211;
constexpr int kNewDecalMenu = 176;
constexpr int kPageHelp = 404;
constexpr int kWaveHelp = 450;
constexpr int kCentrePrompt = 3605;
constexpr double kLongestWave = 1e12;  // core units

// The wave the dialog edits, and whether the scene objects opened it (no pick button then).
ac_wave* g_wave = nullptr;
int g_called_from_outside = 0;
// The new-decal menu, loaded and re-texted once.
HMENU g_new_decal_menu = nullptr;

HWND sheet_of(HWND page) { return GetParent(page); }

using ov_items::enable;

// The control window takes input while the user works in the drawing for the sheet.
void enable_control_window(bool on) {
  if (HWND control = ov4::control_window_handle()) EnableWindow(control, on ? TRUE : FALSE);
}

// The file name and extension of a path.
const WCHAR* file_part(const WCHAR* path) {
  const WCHAR* name = path;
  for (const WCHAR* c = path; *c; ++c)
    if (*c == u'\\' || *c == u'/' || *c == u':') name = c + 1;
  return name;
}

const WCHAR* decal_file(const _OV3_DECAL* d) {
  return d->image_map && d->image_map->file_name[0] ? d->image_map->file_name : d->picture.path;
}

// Takes the item out of its list; its own next link is cleared. False when it is not in the list.
template <class Node>
bool unlink(Node*& head, Node* item) {
  for (Node** link = &head; *link; link = &(*link)->next)
    if (*link == item) {
      *link = item->next;
      item->next = nullptr;
      return true;
    }
  return false;
}

template <class Node>
Node* selected(HWND page, int list) {
  HWND box = GetDlgItem(page, list);
  const LRESULT index = SendMessageW(box, LB_GETCURSEL, 0, 0);
  if (index < 0) return nullptr;
  return reinterpret_cast<Node*>(SendMessageW(box, LB_GETITEMDATA, WPARAM(index), 0));
}

void add_item(HWND box, const WCHAR* text, const void* data) {
  const LRESULT index = ov_add_list_box_item(box, text);
  if (index >= 0) SendMessageW(box, LB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(data));
}

void fill_decals(HWND page) {
  HWND box = GetDlgItem(page, kDecalList);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  for (const _OV3_DECAL* d = ac_sheet_record().decals; d; d = d->next) add_item(box, file_part(decal_file(d)), d);
  enable(page, kEditDecal, false);
  enable(page, kRemoveDecal, false);
}

void fill_waves(HWND page) {
  HWND box = GetDlgItem(page, kWaveList);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  for (const ac_wave* w = ac_sheet_record().waves; w; w = w->next) add_item(box, w->name, w);
  enable(page, kEditWave, false);
  enable(page, kRemoveWave, false);
}

// ---- The wave dialog --------------------------------------------------------------------------

int centre_ids[3] = {234, 235, 1401};
int amplitude_ids[2] = {1183, 1564};
int damping_ids[2] = {1184, 1565};
int phase_ids[2] = {1185, 1567};

// The user picks the centre in the drawing while the dialog and the sheet behind it are hidden.
void pick_centre(HWND dialog, ac_wave* w) {
  HWND owner = GetWindow(dialog, GW_OWNER);
  enable_control_window(true);
  if (owner) ShowWindow(owner, SW_HIDE);
  ShowWindow(dialog, SW_HIDE);
  ac_print_via_host(u"\n");
  double point[3];
  std::memcpy(point, w->location, sizeof point);
  const int picked = control_pickpoint(ac_text(kCentrePrompt), point, 0);
  if (owner) ShowWindow(owner, SW_SHOW);
  ShowWindow(dialog, SW_SHOW);
  enable_control_window(false);
  if (!picked) return;
  std::memcpy(w->location, point, sizeof point);
  point_msg_handler(dialog, WM_INITDIALOG, 0, 0, centre_ids, w->location);
}

INT_PTR CALLBACK wave_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  ac_wave* w = g_wave;
  if (!w) return FALSE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(dialog, ov4::string_table());
    ov_center_window(dialog);
    SendDlgItemMessageW(dialog, kWaveName, EM_LIMITTEXT, 255, 0);
    if (g_called_from_outside) ShowWindow(GetDlgItem(dialog, kPickCentre), SW_HIDE);
  }
  // The wavelength is kept in core units and shown in drawing units.
  const double shown_per_kept = ov4::doc_inverse_scale();
  if (string_msg_handler(dialog, message, wparam, lparam, kWaveName, w->name, int(sizeof w->name)) ||
      scalar_msg_handler_ex(dialog, message, wparam, lparam, kWavelength, &w->wavelength, shown_per_kept, 0,
                            kLongestWave) ||
      point_msg_handler(dialog, message, wparam, lparam, centre_ids, w->location) ||
      float_msg_handler(dialog, message, wparam, lparam, amplitude_ids, &w->amplitude, 0, 1) ||
      float_msg_handler(dialog, message, wparam, lparam, damping_ids, &w->damping, 0, 1) ||
      float_msg_handler(dialog, message, wparam, lparam, phase_ids, &w->phase, 0, 1))
    return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || HIWORD(wparam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wparam)) {
    case kPickCentre:
      if (!g_called_from_outside) pick_centre(dialog, w);
      return TRUE;
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case 9: ov_help(kWaveHelp); return TRUE;
  }
  return FALSE;
}

// 1 after OK, 0 after Cancel or when the dialog could not be made.
int run_wave_dialog(HWND parent, ac_wave* w, int from_outside) {
  g_wave = w;
  g_called_from_outside = from_outside;
  const INT_PTR r = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kWaveTemplate), parent, wave_proc, 0);
  g_called_from_outside = 0;
  g_wave = nullptr;
  return r == 1 ? 1 : 0;
}

// ---- The page's commands ----------------------------------------------------------------------

// A new decal of the command's projection: its picture chosen, placed in the drawing, then shown in
// the decal sheet; it joins the list only after all three.
void new_decal(HWND page, int command) {
  HWND sheet = sheet_of(page);
  _OV3_DECAL* d = ac_new_decal();
  if (!d) return;
  d->projection = command - kPlanarDecal;
  const bool planar = command == kPlanarDecal;
  if (planar) ov_use_temp_bitmap_list(1);
  const int chosen = ov_ui_select_bitmap(sheet, &d->picture, nullptr, nullptr);
  if (planar) ov_use_temp_bitmap_list(0);
  if (!chosen) {
    ov_free_decal(d, 1);
    return;
  }
  ac_copy_wstring(d->picture.path, d->image_map->file_name, OV3_MAT_IMAGE_PATH_CHARS);
  // The wait of the placement request enables the CAD window, pumps until the placement is done,
  // shows the control window again (outside the dialog loop) and disables the CAD window.
  if (planar) enable_control_window(true);
  ShowWindow(sheet, SW_HIDE);
  const int placed = ac_host_request(600, d);
  ShowWindow(sheet, SW_SHOW);
  if (planar) enable_control_window(false);
  if (!placed || !ov_edit_decal(sheet, d)) {
    ov_free_decal(d, 1);
    return;
  }
  ac_object_properties& r = ac_sheet_record();
  d->next = r.decals;
  r.decals = d;
  fill_decals(page);
}

// The decal sheet on the selected decal; Cancel puts back the whole list as it was.
void edit_decal(HWND page) {
  _OV3_DECAL* d = selected<_OV3_DECAL>(page, kDecalList);
  if (!d) return;
  ac_object_properties& r = ac_sheet_record();
  _OV3_DECAL* copy = ov_dupe_decal_list(r.decals);
  if (!copy) return;  // no way back: the decal is not opened
  if (ov_edit_decal(sheet_of(page), d)) {
    ov_free_decal_list(copy, 1);
  } else {
    ov_free_decal_list(r.decals, 1);
    r.decals = copy;
  }
  fill_decals(page);
}

// A removed decal or wave is freed at once: the record's list no longer leads to it.
void remove_decal(HWND page) {
  _OV3_DECAL* d = selected<_OV3_DECAL>(page, kDecalList);
  if (d && unlink(ac_sheet_record().decals, d)) ov_free_decal(d, 1);
  fill_decals(page);
}

void remove_wave(HWND page) {
  ac_wave* w = selected<ac_wave>(page, kWaveList);
  if (w && unlink(ac_sheet_record().waves, w)) ac_free_wave_list(w);
  fill_waves(page);
}

// A new wave at a centre the user picks, kept when the wave dialog ends with OK.
void new_wave(HWND page) {
  HWND sheet = sheet_of(page);
  double centre[3] = {0, 0, 0};
  enable_control_window(true);
  ShowWindow(sheet, SW_HIDE);
  const int picked = control_pickpoint(ac_text(kCentrePrompt), centre, 0);
  ShowWindow(sheet, SW_SHOW);
  enable_control_window(false);
  if (!picked) return;
  ac_wave* w = ac_new_wave();
  if (!w) return;
  std::memcpy(w->location, centre, sizeof centre);
  if (!run_wave_dialog(sheet, w, 0)) {
    ac_free_wave_list(w);
    return;
  }
  ac_object_properties& r = ac_sheet_record();
  w->next = r.waves;
  r.waves = w;
  fill_waves(page);
}

// The wave dialog on the selected wave; Cancel puts back the whole list as it was.
void edit_wave(HWND page) {
  ac_wave* w = selected<ac_wave>(page, kWaveList);
  if (!w) return;
  ac_object_properties& r = ac_sheet_record();
  ac_wave* copy = ac_dupe_wave_list(r.waves);
  if (!copy) return;
  if (run_wave_dialog(sheet_of(page), w, 0)) {
    ac_free_wave_list(copy);
  } else {
    ac_free_wave_list(r.waves);
    r.waves = copy;
  }
  fill_waves(page);
}

// The new-decal menu under its button; the command chosen, 0 when none.
int new_decal_choice(HWND page) {
  if (!g_new_decal_menu) {
    g_new_decal_menu = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(kNewDecalMenu));
    if (g_new_decal_menu) ov_set_menu_text(g_new_decal_menu, ov4::string_table());
  }
  HMENU popup = g_new_decal_menu ? GetSubMenu(g_new_decal_menu, 0) : nullptr;
  if (!popup) return 0;
  RECT r{};
  GetWindowRect(GetDlgItem(page, kNewDecal), &r);
  return TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, page, nullptr);
}

}  // namespace

INT_PTR CALLBACK ac_decals_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kPageHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ov_init_window_text(page, ov4::string_table());
      ov_init_dropdown_button(GetDlgItem(page, kNewDecal));
      fill_decals(page);
      fill_waves(page);
      return TRUE;
    case WM_DESTROY:
      ov_release_dropdown_button(GetDlgItem(page, kNewDecal));
      return FALSE;
    case WM_COMMAND: break;
    default: return FALSE;
  }
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  if (id == kDecalList || id == kWaveList) {
    if (code != LBN_SELCHANGE) return FALSE;
    const bool any = SendDlgItemMessageW(page, id, LB_GETCURSEL, 0, 0) >= 0;
    enable(page, id == kDecalList ? kEditDecal : kEditWave, any);
    enable(page, id == kDecalList ? kRemoveDecal : kRemoveWave, any);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case kNewDecal:
      if (const int command = new_decal_choice(page);
          command == kPlanarDecal || command == kCylindricalDecal || command == kSphericalDecal)
        new_decal(page, command);
      return TRUE;
    case kEditDecal: edit_decal(page); return TRUE;
    case kRemoveDecal: remove_decal(page); return TRUE;
    case kNewWave: new_wave(page); return TRUE;
    case kEditWave: edit_wave(page); return TRUE;
    case kRemoveWave: remove_wave(page); return TRUE;
  }
  return FALSE;
}

int ac_edit_wave(ac_wave* wave, HWND parent) {
  if (!wave) return 0;
  return run_wave_dialog(parent, wave, 1);
}
