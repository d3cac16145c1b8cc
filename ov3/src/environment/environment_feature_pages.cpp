// The environment sheet's Haze and Ground Plane pages: the haze's kind, colour, distance and
// strength; the ground plane's height, typed or picked in the drawing, and its library material.
#include <algorithm>

#include "core/core_state.h"
#include "dialogs/colour_controls_internal.h"
#include "environment/environment_pages.h"
#include "ov3/background.h"
#include "ov3/colour_controls.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/material.h"
#include "ov3/material_browser.h"
#include "ov3/memory.h"

#include <win32/commctrl.h>
#include <win32/text.h>

namespace {

// Two property page procedures edit the process-wide settings record in place, so no page keeps a
// copy of its own. A message is offered first to shared handlers bound to a control and a field,
// then to the page's own switch, and last to ov_env_page_message. The haze page keeps the fog
// type, the fog colour and its shown copy in step, while the ground page takes a height from the
// drawing or a material from the browser and replaces the strings the record holds.
_OV3_ENV_SETTINGS& settings() { return *get_global_env_ptrs(nullptr); }

// Lengths are shown in the drawing's units.
double drawing_scale() {
  const _OV3_DOCUMENT* document = settings().document;
  // Without a document, or with a scale that is not positive, 1.0 is used, so the number handlers
  // never receive a zero or negative scale.
  return document && document->inverse_scale > 0 ? document->inverse_scale : 1.0;
}

// ---- Haze ----------------------------------------------------------------------------------------
enum : int { kDistance = 1018, kStrength = 1040, kStrengthSpin = 1179, kFogType = 1294, kFogSwatch = 1295 };
constexpr int kHazeHelp = 503;
constexpr int kFogTypeTexts = 2114;  // three: light, dark, coloured
constexpr int kColouredFog = 2;

// Runs at the start and after each change of type, so the swatch can be clicked only while the
// type is 2.
void enable_fog_colour(HWND page) {
  EnableWindow(GetDlgItem(page, kFogSwatch), settings().FOG_TYPE == kColouredFog);
}

// The fog colour picked: the colour and its shown copy follow every colour tried; Cancel gives
// both back as they were.
void pick_fog_colour(HWND page) {
  _OV3_ENV_SETTINGS& s = settings();
  RECT rc{};
  GetWindowRect(page, &rc);
  float shown[3];
  // Saved because the lambda overwrites the shown colour with each one tried; a result of 0 or
  // less puts it back.
  std::copy_n(s.shown_fog_color, 3, shown);
  // Screen coordinates, to the right of the page and a little below its middle: right 700, top 200
  // and bottom 600 give (800, 450).
  const POINT at{rc.right + 100, (rc.top + rc.bottom) / 2 + 50};
  const int taken = ov_pick_colour(page, s.FOG_COLOR, at, [&](const float c[3]) {
    std::copy_n(c, 3, s.FOG_COLOR);
    std::copy_n(c, 3, s.shown_fog_color);
    InvalidateRect(GetDlgItem(page, kFogSwatch), nullptr, FALSE);
  });
  if (taken <= 0) std::copy_n(shown, 3, s.shown_fog_color);
}

void initialise_haze(HWND page) {
  _OV3_ENV_SETTINGS& s = settings();
  ov_env_page_started(page);
  HWND types = GetDlgItem(page, kFogType);
  // Messages 2114, 2115 and 2116 are added in type order, because the list index is used directly
  // as FOG_TYPE, here and when the selection changes.
  for (int i = 0; i < 3; ++i) ov_add_combo_box_item(types, ov_get_message(nullptr, kFogTypeTexts + i));
  SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(s.FOG_TYPE), 0);
  enable_fog_colour(page);
}

// ---- Ground plane ----------------------------------------------------------------------------------
enum : int { kPick = 1157, kHeight = 1230, kMaterialText = 1241, kMaterial = 1380 };
constexpr int kGroundHelp = 502;
constexpr int kNoMaterialText = 2084;
constexpr int kMaterialNameChars = 512, kLibraryChars = 260;

void show_material(HWND page, const WCHAR* library, const WCHAR* name) {
  // Holds the longest pair choose_material can pass: 259 characters, the backslash, 511 characters
  // and the terminator, 772 in all.
  WCHAR text[kLibraryChars + kMaterialNameChars + 2] = {};
  u16snprintf(text, kLibraryChars + kMaterialNameChars + 2, u"%s\\%s", library, name);
  SetDlgItemTextW(page, kMaterialText, text);
}

void initialise_ground(HWND page) {
  const _OV3_ENV_SETTINGS& s = settings();
  ov_env_page_started(page);
  // A null or empty material counts as none. A null library is shown as empty text, so the
  // material still appears, after a bare backslash.
  if (s.GP_MATERIAL && s.GP_MATERIAL[0]) show_material(page, s.GP_LIBRARY ? s.GP_LIBRARY : u"", s.GP_MATERIAL);
  else SetDlgItemTextW(page, kMaterialText, ov_get_message(nullptr, kNoMaterialText));
}

// The user picks in the drawing, so the sheet steps aside and its owner takes the input meanwhile.
void pick_height(HWND page) {
  HWND sheet = GetParent(page);
  HWND owner = GetWindow(sheet, GW_OWNER);
  // The owner is enabled before the sheet is hidden, since a disabled window could not take the
  // activation the sheet gives up.
  if (owner) EnableWindow(owner, TRUE);
  ShowWindow(sheet, SW_HIDE);
  double point[3] = {0, 0, 0};
  const int picked = ov_control_pickpoint(u"Point:", point, 0);
  // Showing the sheet and disabling the owner come before the result is tested, so a cancelled
  // pick also returns to the sheet with its owner blocked.
  ShowWindow(sheet, SW_SHOW);
  if (owner) EnableWindow(owner, FALSE);
  if (!picked) return;
  settings().GP_HEIGHT = point[2];
  WCHAR text[64];
  // Six decimals are written: 12.5 becomes 12.500000.
  u16snprintf(text, 64, u"%f", point[2]);
  SetDlgItemTextW(page, kHeight, text);
  // The edit's handler takes the value when the edit loses the focus.
  SetFocus(GetDlgItem(page, kHeight));
  SetFocus(GetDlgItem(page, kPick));
}

void replace_string(WCHAR** to, const WCHAR* from) {
  // The copy is made before the old string is freed, so a failed allocation leaves the old one in
  // place.
  WCHAR* copy = ov_dupestring(from);
  if (!copy) return;
  ov_free(*to);
  *to = copy;
}

void choose_material(HWND page) {
  _OV3_ENV_SETTINGS& s = settings();
  // Stays at 1 while the browser runs and is cleared whether or not a material was taken; an early
  // return added in between would leave it set.
  ov_set_bitmap_ui_not_cached(1);
  // The browser works on these local buffers, so the record's strings stay as they were unless a
  // choice is accepted.
  WCHAR name[kMaterialNameChars] = {}, library[kLibraryChars] = {};
  if (s.GP_MATERIAL) lstrcpynW(name, s.GP_MATERIAL, kMaterialNameChars);
  if (s.GP_LIBRARY) lstrcpynW(library, s.GP_LIBRARY, kLibraryChars);
  // An accepted dialog with an empty name is treated as no choice.
  if (ov_browse_material(page, name, library) && name[0]) {
    // An empty library is shown under a fixed name, while the empty string itself is what gets
    // stored.
    show_material(page, library[0] ? library : u"ORVISTA", name);
    replace_string(&s.GP_MATERIAL, name);
    replace_string(&s.GP_LIBRARY, library);
  }
  ov_set_bitmap_ui_not_cached(0);
}

}  // namespace

INT_PTR CALLBACK ov_env_haze_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_ENV_SETTINGS& s = settings();
  int strength[2] = {kStrength, kStrengthSpin};
  // The handlers are tried in order, and the first to return non-zero ends the message, so neither
  // the later ones nor the switch see it.
  if (color_swatch_message_handler(page, message, wparam, lparam, kFogSwatch, s.shown_fog_color, 0) ||
      scalar_msg_handler_ex(page, message, wparam, lparam, kDistance, &s.FOG_DISTANCE, drawing_scale(), 0, 1e12) ||
      float_msg_handler(page, message, wparam, lparam, strength, &s.FOG_STRENGTH, 0, 1) ||
      ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kHazeHelp))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // The shared page code runs before the page's own setup. Its result is ignored, and TRUE
      // lets the dialog manager set the first focus.
      ov_env_page_message(page, message, lparam);
      initialise_haze(page);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == kFogType && code == CBN_SELCHANGE) {
        const LRESULT index = SendMessageW(reinterpret_cast<HWND>(lparam), CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 when nothing is selected, which must not reach FOG_TYPE.
        if (index < 0) return TRUE;
        s.FOG_TYPE = static_cast<int>(index);
        // Needs the new FOG_TYPE, so it follows the assignment.
        ov_fog_color(s.FOG_TYPE, s.FOG_COLOR, s.shown_fog_color);
        InvalidateRect(GetDlgItem(page, kFogSwatch), nullptr, FALSE);
        enable_fog_colour(page);
        return TRUE;
      }
      if (id == kFogSwatch && code == BN_CLICKED) {
        pick_fog_colour(page);
        return TRUE;
      }
      break;
    }
  }
  return ov_env_page_message(page, message, lparam);
}

INT_PTR CALLBACK ov_env_ground_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_ENV_SETTINGS& s = settings();
  if (scalar_msg_handler_ex(page, message, wparam, lparam, kHeight, &s.GP_HEIGHT, drawing_scale(), -1e15, 1e12) ||
      ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, kGroundHelp))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ov_env_page_message(page, message, lparam);
      initialise_ground(page);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      // Other notifications, and clicks on other controls, leave the switch and go on to
      // ov_env_page_message.
      if (code != BN_CLICKED) break;
      if (id == kPick) pick_height(page);
      else if (id == kMaterial) choose_material(page);
      else break;
      return TRUE;
    }
  }
  return ov_env_page_message(page, message, lparam);
}
