// The light group dialog. A check box ticks each setting to be changed; the two on/off boxes turn
// into three-state boxes when the lights disagree, and their third state leaves each light's own
// value. The two scales multiply the lights' output and a spot's beam.
#include "ov4acad/light_group.h"

#include "ov3/colour_controls.h"
#include "ov3/composite_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/lighting_library.h"
#include "ov3/material_browser.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/units.h"
#include "host_parts.h"

#include <win32/commctrl.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cstring>
#include <string>

namespace {

constexpr int kTemperatureBox = 1482, kTemperatureSwatch = 1483, kTemperatureEdit = 1457, kTemperatureSpin = 1456;
constexpr int kFilterBox = 1484, kFilterSwatch = 1157;
constexpr int kOnBox = 1151, kVisibleBox = 1181;
constexpr int kMaterialBox = 1487, kMaterialText = 1379, kMaterialBrowse = 1380;
constexpr int kLuminaireBox = 1485, kLuminaireText = 1478, kLuminaireBrowse = 1104;
constexpr int kLuminaireGroup = 1486;
// Also the result for an empty light list, since gather starts from this value.
constexpr float kMixedTemperature = 5000.0f;

// One record serves every opening of the dialog. ac_light_group_record hands out its address, so
// the next gather overwrites what a caller reads through it.
ac_light_group_edit g_record{};
// The colour temperature handler works on this value, and the dialog procedure then copies it to
// the record's lamp_colour to keep the two equal.
float g_shared_temperature = kMixedTemperature;
_OV3_COLOR_TEMP g_temperature{};
int g_output_ids[2] = {1275, 1274};
int g_beam_ids[2] = {1012, 1228};
// Whether each light flag differs among the lights (the box is then three-state).
bool g_mixed[2] = {};

constexpr int kSpotControls[] = {1479, 1228, 1012, 1480, 1481};
constexpr int kLuminaireControls[] = {kLuminaireGroup, kLuminaireBox, kMaterialBox};

// Exact comparison without a tolerance: colours that differ in the last bit count as different.
bool same_colour(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// A name and library the lights share: the first one given, cleared at the first difference.
struct SharedEntry {
  bool seen = false, differs = false;
  // The first call copies its pair into the record and later calls compare with that copy. Once
  // differs is set the outputs stay empty, so A, B, A ends with no shared entry rather than A. The
  // same name from two libraries counts as a difference too.
  void take(const WCHAR* name, const WCHAR* library, WCHAR* out_name, WCHAR* out_library) {
    if (differs) return;
    if (!seen) {
      seen = true;
      ac_copy_wstring(name, out_name, 512);
      ac_copy_wstring(library, out_library, 260);
    } else if (lstrcmpW(name, out_name) != 0 || lstrcmpW(library, out_library) != 0) {
      differs = true;
      out_name[0] = out_library[0] = 0;
    }
  }
};

// Algorithm of the opening: what the lights have in common.
void gather(ac_light_context* lights) {
  ac_light_group_edit& r = g_record;
  // No flag set means no change asked for. The bits come on when a box is clicked, so a dialog
  // closed with OK straight away leaves flags at 0, even though the on and visible boxes may show
  // a tick.
  r.flags = r.availability = 0;
  r.output_factor = r.beam_factor = 1.0f;
  r.filter[0] = r.filter[1] = r.filter[2] = 1.0f;
  r.on = r.visible = 0;
  r.material_name[0] = r.material_library[0] = r.luminaire_name[0] = r.luminaire_library[0] = 0;
  r.lights = lights;
  g_mixed[0] = g_mixed[1] = false;
  bool first = true, temperature_differs = false, colour_differs = false;
  float temperature = kMixedTemperature, colour[3] = {1, 1, 1};
  SharedEntry material, luminaire;
  for (ac_light_context* c = lights; c; c = c->next) {
    const ac_light& light = c->light;
    const _OV3_LIGHT& l = light.core;
    if (l.Distribution == OV3_DISTRIBUTION_SPOT) r.availability |= AC_GROUP_HAS_SPOT;
    // Reduced to 0 or 1 so that the comparison with r.on and r.visible doesn't depend on which bit
    // each flag uses.
    const int on = (l.Flags & OV3_LIGHT_ON) ? 1 : 0, visible = (l.Flags & OV3_LIGHT_VISIBLE) ? 1 : 0;
    if (first) {
      temperature = l.LampColor;
      std::memcpy(colour, l.Color, sizeof colour);
      r.on = on;
      r.visible = visible;
    } else {
      // Each test is against the first light, and |= keeps a difference once found: temperatures
      // 3500, 4000, 3500 still count as differing.
      temperature_differs |= l.LampColor != temperature;
      colour_differs |= !same_colour(l.Color, colour);
      g_mixed[0] |= on != r.on;
      g_mixed[1] |= visible != r.visible;
    }
    first = false;
    // Lights of other types take no part in the shared entries, so a spot among luminaires doesn't
    // clear a material they have in common.
    if (l.Type == AC_LIGHT_TYPE_LUMINAIRE) {
      r.availability |= AC_GROUP_HAS_LUMINAIRE;
      material.take(light.LuminaireMaterial, light.LuminaireMaterialLibrary, r.material_name, r.material_library);
      luminaire.take(light.LuminaireName, light.LuminaireLib, r.luminaire_name, r.luminaire_library);
    }
  }
  g_shared_temperature = temperature_differs ? kMixedTemperature : temperature;
  r.lamp_colour = g_shared_temperature;
  if (!colour_differs) std::memcpy(r.filter, colour, sizeof colour);
}

using ov_items::enable;
bool ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void show_entry(HWND dialog, int id, const WCHAR* library, const WCHAR* name) {
  std::u16string text = library;
  text += u"\\";
  text += name;
  SetDlgItemTextW(dialog, id, text.c_str());
}

// The browser of one of the two library entries; true with a new entry chosen (the record keeps
// its entry otherwise).
bool browse(HWND dialog, bool material) {
  WCHAR name[512], library[260];
  ac_copy_wstring(material ? g_record.material_name : g_record.luminaire_name, name, 512);
  ac_copy_wstring(material ? g_record.material_library : g_record.luminaire_library, library, 260);
  // The two browsers report differently: a material counts as chosen with result 2 and a name that
  // isn't empty, a luminaire with result 1.
  const bool chosen = material ? ov_material_library(name, library, dialog) == 2 && name[0]
                               : ov_luminaire_library(name, library, dialog) == 1;
  if (!chosen) return false;
  ac_copy_wstring(name, material ? g_record.material_name : g_record.luminaire_name, 512);
  ac_copy_wstring(library, material ? g_record.material_library : g_record.luminaire_library, 260);
  if (material) show_entry(dialog, kMaterialText, g_record.material_library, g_record.material_name);
  else show_entry(dialog, kLuminaireText, g_record.luminaire_library, g_record.luminaire_name);
  return true;
}

// Box 1487 or 1485 clicked.
void library_box(HWND dialog, bool material) {
  const int box = material ? kMaterialBox : kLuminaireBox, bit = material ? AC_GROUP_MATERIAL : AC_GROUP_LUMINAIRE;
  const int text = material ? kMaterialText : kLuminaireText, button = material ? kMaterialBrowse : kLuminaireBrowse;
  bool on = ticked(dialog, box);
  // Ticking the box opens the browser at once. If that is cancelled the tick is taken back, so a
  // set bit means an entry was chosen while this dialog was open.
  if (on && !browse(dialog, material)) {
    CheckDlgButton(dialog, box, BST_UNCHECKED);
    on = false;
  }
  if (on) g_record.flags |= bit;
  else g_record.flags &= ~bit;
  enable(dialog, text, on);
  enable(dialog, button, on);
}

// Box 1151 or 1181 clicked: the third state leaves the lights' own values.
void flag_box(HWND dialog, int id) {
  // The bit, not the value, tells whether the setting is to be changed: the third state clears the
  // bit and leaves the stored value as it was. A two-state box sets the bit on each click, even
  // when it is clicked back to where it began.
  const int bit = id == kOnBox ? AC_GROUP_ON : AC_GROUP_VISIBLE;
  const UINT state = IsDlgButtonChecked(dialog, id);
  if (state == BST_INDETERMINATE) {
    g_record.flags &= ~bit;
    return;
  }
  g_record.flags |= bit;
  (id == kOnBox ? g_record.on : g_record.visible) = state == BST_CHECKED ? 1 : 0;
}

// Called by the picker while it is open. The dialog's handle arrives as the integer pick_colour
// put in user_data, and the colour goes straight into the record so that the swatch repaints with
// it.
void live_colour(INT_PTR dialog, _OV3_COLOR_REQUEST* request) {
  std::memcpy(g_record.filter, request->rgb, sizeof g_record.filter);
  InvalidateRect(GetDlgItem(reinterpret_cast<HWND>(dialog), kFilterSwatch), nullptr, FALSE);
}

void pick_colour(HWND dialog) {
  // live_colour overwrites the record during picking, so the colour is saved here and put back
  // when the picker returns zero.
  float before[3];
  std::memcpy(before, g_record.filter, sizeof before);
  _OV3_COLOR_REQUEST request{};
  std::memcpy(request.rgb, g_record.filter, sizeof request.rgb);
  RECT r{};
  GetWindowRect(dialog, &r);
  // Asks for a place 100 pixels right of the dialog at half its height: a right edge of 800 with
  // top 200 and bottom 600 gives (900, 400).
  request.x = r.right + 100;
  request.y = (r.top + r.bottom) / 2;
  request.callback = live_colour;
  request.user_data = reinterpret_cast<INT_PTR>(dialog);
  if (ov_color_picker(dialog, &request)) std::memcpy(g_record.filter, request.rgb, sizeof g_record.filter);
  else std::memcpy(g_record.filter, before, sizeof before);
  InvalidateRect(GetDlgItem(dialog, kFilterSwatch), nullptr, FALSE);
}

void init_flag_box(HWND dialog, int id, bool mixed, int value) {
  HWND box = GetDlgItem(dialog, id);
  if (mixed) {
    // A button's type sits in the low four bits of its style, so they are cleared before
    // BS_AUTO3STATE goes in. This must come before the check, since a two-state box can't show
    // BST_INDETERMINATE.
    SetWindowLongPtrW(box, GWL_STYLE, (GetWindowLongPtrW(box, GWL_STYLE) & ~LONG_PTR(0xF)) | BS_AUTO3STATE);
    CheckDlgButton(dialog, id, BST_INDETERMINATE);
  } else {
    CheckDlgButton(dialog, id, value ? BST_CHECKED : BST_UNCHECKED);
  }
}

void init_dialog(HWND dialog) {
  ov_center_window(dialog);
  ov_init_window_text(dialog, ov4::string_table());
  if (!(g_record.availability & AC_GROUP_HAS_SPOT))
    for (int id : kSpotControls) enable(dialog, id, false);
  if (!(g_record.availability & AC_GROUP_HAS_LUMINAIRE))
    for (int id : kLuminaireControls) enable(dialog, id, false);
  init_flag_box(dialog, kOnBox, g_mixed[0], g_record.on);
  init_flag_box(dialog, kVisibleBox, g_mixed[1], g_record.visible);
  // These belong to boxes that start unticked, in step with the flags of 0 from gather. The
  // WM_COMMAND cases enable them once their box is ticked.
  for (int id : {kTemperatureSwatch, kTemperatureEdit, kTemperatureSpin, kFilterSwatch, kMaterialText, kMaterialBrowse,
                 kLuminaireText, kLuminaireBrowse})
    enable(dialog, id, false);
  WCHAR text[32];
  u16snprintf(text, 32, u"%.0f", double(g_shared_temperature));
  SetDlgItemTextW(dialog, kTemperatureEdit, text);
  if (g_record.material_name[0]) show_entry(dialog, kMaterialText, g_record.material_library, g_record.material_name);
  if (g_record.luminaire_name[0])
    show_entry(dialog, kLuminaireText, g_record.luminaire_library, g_record.luminaire_name);
}

}  // namespace

ac_light_group_edit* ac_light_group_record(void) { return &g_record; }
float ac_light_group_temperature(void) { return g_shared_temperature; }

// WM_INITDIALOG isn't stopped by a true result from the temperature handler or the two scale
// handlers, because init_dialog still has to run. For other messages the first handler that takes
// one ends the matter.
INT_PTR CALLBACK ac_light_group_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  if (color_temp_message_handler_ex(dialog, message, wp, lp, &g_temperature, &g_shared_temperature)) {
    g_record.lamp_colour = g_shared_temperature;
    if (message != WM_INITDIALOG) return TRUE;
  }
  if (color_swatch_message_handler(dialog, message, wp, lp, kFilterSwatch, g_record.filter, 9)) return TRUE;
  // Both scales run evenly about the 1 that gather sets: 0 to 2 for the output, and 0.1 to 1.9 for
  // the beam, whose range stops short of zero.
  if (track_edit_handler_ex(dialog, message, wp, lp, &g_record.output_factor, g_output_ids, 0.0, 2.0) &&
      message != WM_INITDIALOG)
    return TRUE;
  if (track_edit_handler_ex(dialog, message, wp, lp, &g_record.beam_factor, g_beam_ids, 0.1, 1.9) &&
      message != WM_INITDIALOG)
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      init_dialog(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      switch (id) {
        case kTemperatureBox: {
          const bool on = ticked(dialog, id);
          if (on) {
            g_record.flags |= AC_GROUP_LAMP_COLOUR;
            g_record.lamp_colour = g_shared_temperature;
          } else {
            g_record.flags &= ~AC_GROUP_LAMP_COLOUR;
          }
          for (int c : {kTemperatureSwatch, kTemperatureEdit, kTemperatureSpin}) enable(dialog, c, on);
          InvalidateRect(GetDlgItem(dialog, kTemperatureSwatch), nullptr, FALSE);
          return TRUE;
        }
        case kFilterBox: {
          const bool on = ticked(dialog, id);
          if (on) g_record.flags |= AC_GROUP_FILTER;
          else g_record.flags &= ~AC_GROUP_FILTER;
          enable(dialog, kFilterSwatch, on);
          InvalidateRect(GetDlgItem(dialog, kFilterSwatch), nullptr, FALSE);
          return TRUE;
        }
        case kMaterialBox: library_box(dialog, true); return TRUE;
        case kLuminaireBox: library_box(dialog, false); return TRUE;
        case kMaterialBrowse: browse(dialog, true); return TRUE;
        case kLuminaireBrowse: browse(dialog, false); return TRUE;
        case kFilterSwatch: pick_colour(dialog); return TRUE;
        case kOnBox:
        case kVisibleBox: flag_box(dialog, id); return TRUE;
        // The result is what separates OK from Cancel. The record is edited in place and isn't
        // rolled back, so a caller must look at the result before using it.
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// gather must run first, since both the temperature state and init_dialog read what it finds. The
// light list is borrowed: the record keeps the pointer, so the list must outlive the record's use.
int ac_edit_light_group(HWND parent, ac_light_context* lights) {
  gather(lights);
  g_temperature = _OV3_COLOR_TEMP{};
  g_temperature.kelvin = g_shared_temperature;
  g_temperature.swatch_id = kTemperatureSwatch;
  g_temperature.edit_id = kTemperatureEdit;
  g_temperature.updown_id = kTemperatureSpin;
  g_temperature.palette_index = 2;
  const INT_PTR result = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(1568), parent, ac_light_group_proc, 0);
  // DialogBoxParamW gives -1 when the dialog can't be created, which counts as Cancel here.
  return result == 1 ? 1 : 0;
}
