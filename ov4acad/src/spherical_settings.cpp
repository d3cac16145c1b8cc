// The spherical panorama settings an outside program asks the user for: dialog 193 on a working copy
// of the caller's record, shown by the control window's thread while the CAD thread runs the control
// loop, and copied back only when the user confirms.
#include "ov4acad/spherical_settings.h"

#include "host_parts.h"
#include "render_windows.h"
#include "rt_driver.h"

#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/units.h"

#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <cstring>

namespace {

constexpr int kTemplate = 193;
constexpr int kResolutions = 231, kWidth = 234, kHeight = 235;
constexpr int kOnRadio = 1246, kOffRadio = 1247, kOptionGroup = 1514;
constexpr int kSizeControls[] = {kWidth, kHeight, 1410, 1411, 1423, kResolutions};
constexpr int kOptionBit = 2;

struct Resolution {
  const WCHAR* key;
  int width, height;
};
// The list ends at the row whose text is "STOP".
constexpr Resolution kResolutionTable[] = {
    {u"^^2098Custom", -2, -2},
    {u"^^2099Low Res", 700, 350},
    {u"^^2100Medium Res", 1400, 700},
    {u"^^2101High Res", 2000, 1000},
    {u"STOP", 0, 0},
};

ac_spherical_panorama_record g_work;
// Written on the windows' thread, read by the CAD thread once the loop has ended.
std::atomic<int> g_result{0};

int width_ids[2] = {kWidth, 0}, height_ids[2] = {kHeight, 0};
int brightness_ids[2] = {1225, 1478}, contrast_ids[2] = {1226, 1479}, ambient_ids[2] = {1227, 1480};

bool stop_row(const Resolution& r) { return std::u16string_view(r.key) == u"STOP"; }

// The row the size stands for: the first from the second on with both sizes equal, else Custom.
void select_row(HWND dialog) {
  int row = 0;
  for (int i = 1; !stop_row(kResolutionTable[i]); ++i)
    if (kResolutionTable[i].width == g_work.width && kResolutionTable[i].height == g_work.height) {
      row = i;
      break;
    }
  SendDlgItemMessageW(dialog, kResolutions, CB_SETCURSEL, WPARAM(row), 0);
}

void fill_resolutions(HWND dialog) {
  HWND combo = GetDlgItem(dialog, kResolutions);
  for (int i = 0; !stop_row(kResolutionTable[i]); ++i) {
    const Resolution& r = kResolutionTable[i];
    WCHAR name[OV3_KEYED_TEXT_CHARS], text[OV3_KEYED_TEXT_CHARS + 32];
    ov_get_string_from_table(ov4::string_table(), r.key, name);
    if (r.width >= 1) u16snprintf(text, int(std::size(text)), u"%s (%ix%i)", name, r.width, r.height);
    else u16snprintf(text, int(std::size(text)), u"%s", name);
    ov_add_combo_box_item(combo, text);
  }
}

void init_dialog(HWND dialog) {
  ov_center_window(dialog);
  fill_resolutions(dialog);
  select_row(dialog);
  if (g_work.display_bits & 1)
    for (int id : kSizeControls) ov_items::show(dialog, id, false);
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  if (doc && doc->render_method == 1) {
    for (int id : {kOptionGroup, kOnRadio, kOffRadio}) ov_items::enable(dialog, id, false);
  } else {
    CheckRadioButton(dialog, kOnRadio, kOffRadio, (g_work.option_bits & kOptionBit) ? kOnRadio : kOffRadio);
  }
}

INT_PTR CALLBACK settings_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The quality controls' start re-texts the dialog and shows the shared ray-trace settings.
    ac_rt_quality_page(dialog, message, wparam, lparam);
    init_dialog(dialog);
  }
  if (integer_msg_handler(dialog, message, wparam, lparam, width_ids, &g_work.width, 32, 10000) ||
      integer_msg_handler(dialog, message, wparam, lparam, height_ids, &g_work.height, 32, 10000)) {
    select_row(dialog);
    return TRUE;
  }
  if (double_msg_handler_ex(dialog, message, wparam, lparam, brightness_ids, &g_work.brightness, -5, 5, 0.125, 3) ||
      double_msg_handler_ex(dialog, message, wparam, lparam, contrast_ids, &g_work.contrast, 0.001, 0.999, 0.05, 3) ||
      double_msg_handler_ex(dialog, message, wparam, lparam, ambient_ids, &g_work.ambient, 0, 2, 0.1, 3))
    return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam), code = HIWORD(wparam);
    switch (id) {
      case kResolutions:
        if (code == CBN_SELCHANGE) {
          const LRESULT row = SendDlgItemMessageW(dialog, kResolutions, CB_GETCURSEL, 0, 0);
          if (row >= 0 && row < LRESULT(std::size(kResolutionTable)) - 1) {
            g_work.width = kResolutionTable[row].width;
            g_work.height = kResolutionTable[row].height;
            // Shown again through the edits' own start, which clamps what they show.
            integer_msg_handler(dialog, WM_INITDIALOG, 0, 0, width_ids, &g_work.width, 32, 10000);
            integer_msg_handler(dialog, WM_INITDIALOG, 0, 0, height_ids, &g_work.height, 32, 10000);
          }
        }
        return TRUE;
      case kOnRadio:
        if (code == BN_CLICKED) g_work.option_bits |= kOptionBit;
        return TRUE;
      case kOffRadio:
        if (code == BN_CLICKED) g_work.option_bits &= ~kOptionBit;
        return TRUE;
      case IDOK:
        EndDialog(dialog, 1);
        return TRUE;
      case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    }
  }
  return ac_rt_quality_page(dialog, message, wparam, lparam);
}

}  // namespace

int ac_edit_spherical_settings(ac_spherical_panorama_record* record, HWND parent) {
  if (!record) return 0;
  std::memcpy(&g_work, record, sizeof g_work);
  ac_rt_settings_record& s = ac_rt_settings;
  s = ac_rt_settings_record{};
  s.flags = record->raytrace_flags;
  s.quality = record->quality;
  s.reflections = record->reflections;
  s.refractions = record->refractions;
  s.jitter = record->jitter;
  s.focal_distance = record->focal_distance;
  s.f_stop = record->f_stop;
  s.projection = 2;
  s.view = nullptr;
  const INT_PTR result =
      DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kTemplate), parent, settings_proc, 0);
  if (result != 1) return 0;
  std::memcpy(record, &g_work, sizeof g_work);
  record->raytrace_flags = s.flags;
  record->quality = s.quality;
  record->refractions = s.refractions;
  record->reflections = s.reflections;
  record->jitter = s.jitter;
  record->focal_distance = s.focal_distance;
  record->f_stop = s.f_stop;
  return 1;
}

int ac_spherical_settings_callback(ac_loop_callback* record) {
  if (record->event != 1) return g_result = 0;
  const int result = ac_edit_spherical_settings(static_cast<ac_spherical_panorama_record*>(record->settings),
                                                ov4::cad_main_window());
  // Stored before the window closes: the close wakes the CAD thread, which answers with it at once.
  g_result = result;
  // The hold is let go first: neither the window's close (as for a stopped run) nor its timer (as for a
  // loop just started) may call back and open the dialog a second time.
  record->callback = nullptr;
  ov4::render_window_flags().callback_active = 0;
  if (HWND control = ov4::control_window_handle()) SendMessageW(control, WM_COMMAND, IDOK, 0);
  return result;
}

int ac_spherical_panorama_settings(ac_spherical_panorama_record* record) {
  g_result = 0;
  ac_run_loop_callback(ac_spherical_settings_callback, record);
  return g_result;
}

void ov4::install_spherical_settings(HostParts& parts) {
  parts.run_spherical_panorama_session = [](void* settings) {
    return ac_spherical_panorama_settings(static_cast<ac_spherical_panorama_record*>(settings));
  };
}
