// The lighting-analysis page shows the range of the false-colour display as values in the chosen
// units, the values the display's legend gives the same places of its bar: a fraction f of the range
// is shown as f x r x u, r the document's reference value of the display type (the brightest
// illuminance for type 8, the brightest luminance otherwise) and u the units factor. In the
// logarithmic scale mode the display colours by log10(r) in place of r and its legend shows ten to
// the power of each scale value, so the page shows r^f x u and reads a typed value back through its
// logarithm. A typed value is moved into the range (never refused); a reference that makes the scale
// 0 ignores it.
#include "analysis_page.h"

#include "control_menus.h"
#include "host_parts.h"
#include "radiosity_run.h"
#include "render_windows.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/exposure.h"
#include "ov3/render_view.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"

#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kClose = 1258;
constexpr int kMinimum = 1259;
constexpr int kMaximum = 1260;
constexpr int kUnits = 1261;
constexpr int kCursorValue = 1262;
constexpr int kReset = 1263;
constexpr int kIlluminance = 8;
constexpr int kLogarithmic = 2;
constexpr double kGap = 1e-10;

struct Unit {
  int text;
  double factor;
  int display_type;
};
const Unit kUnitTable[] = {{1177, 1.0, kIlluminance}, {1178, 0.09290304, kIlluminance}, {1179, 1.0, 7}};

// The range the page shows, read from the core when the page opens.
double g_range[2] = {0.0, 1.0};

_OV3_RENDER_VIEW* current_view(_OV3_DOCUMENT* doc) { return doc ? &doc->views[doc->current_view] : nullptr; }

int display_type(_OV3_DOCUMENT* doc) {
  _OV3_RENDER_VIEW* view = current_view(doc);
  return view ? view->display_type : kIlluminance;
}

// The scale the display colours the range by: c, whose fractions are the scale values, and whether
// the legend shows ten to the power of each (the logarithmic mode, when the scale's top is above
// 1e-6), as the display itself works them out.
struct Scale {
  double c = 0.0;
  double units = 1.0;
  bool powers = false;
};

Scale scale_of(_OV3_DOCUMENT* doc) {
  Scale s;
  if (!doc) return s;
  ov_get_lighting_analysis_units(&s.units);
  const double r = display_type(doc) == kIlluminance ? doc->rad_max_irradiance : doc->rad_max_display;
  if (current_view(doc)->analysis_scale != kLogarithmic) {
    s.c = r;
    return s;
  }
  s.c = r > 0.0 ? std::log10(r) : 0.0;
  s.powers = s.c * g_range[1] > 1e-6;
  return s;
}

// The value shown for a fraction of the range, and the fraction of a typed value (NaN when the
// scale cannot take one).
double shown_value(const Scale& s, double fraction) {
  const double v = fraction * s.c;
  return (s.powers && v > 0.0 ? std::pow(10.0, v) : v) * s.units;
}
double fraction_of(const Scale& s, double typed) {
  if (s.c == 0.0 || !std::isfinite(s.c) || s.units == 0.0) return NAN;
  const double w = typed / s.units;
  return (s.powers && w > 0.0 ? std::log10(w) : w) / s.c;
}

HWND control_window() { return ov4::control_window_handle(); }

void show_range(HWND page) {
  const Scale s = scale_of(host_get_current_doc());
  for (int i = 0; i < 2; ++i) {
    WCHAR text[64];
    u16snprintf(text, 64, u"%.5g", shown_value(s, g_range[i]));
    SetDlgItemTextW(page, i == 0 ? kMinimum : kMaximum, text);
  }
}

void redisplay(HWND page, int type) {
  ac_set_display_type(control_window(), type, 0);
  show_range(page);
}

// The edit of one end lost the focus.
void read_end(HWND page, int id) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  WCHAR text[64] = u"";
  GetDlgItemTextW(page, id, text, 64);
  const std::string narrow = utf16_to_utf8(text);
  double fraction = fraction_of(scale_of(doc), std::strtod(narrow.c_str(), nullptr));
  if (!std::isfinite(fraction)) return;
  fraction = std::max(fraction, 0.0);
  const int end = id == kMinimum ? 0 : 1;
  if (end == 0) fraction = std::min(fraction, g_range[1] - kGap);
  else fraction = std::max(fraction, g_range[0] + kGap);
  if (fraction == g_range[end]) return;
  g_range[end] = fraction;
  ov_set_vertex_scale_domain(g_range[0], g_range[1]);
  redisplay(page, display_type(doc));
}

void open_page(HWND page) {
  ac_center_page(GetParent(page), page);
  if (HWND tabs = ac_view_tab_control(control_window())) EnableWindow(tabs, FALSE);
  ov_init_window_text(page, ov4::string_table());
  ov_SetDialogBackgroundAsPropertyPage(page);
  ov_init_edit_box(GetDlgItem(page, kMinimum));
  ov_init_edit_box(GetDlgItem(page, kMaximum));
  HWND units = GetDlgItem(page, kUnits);
  for (const Unit& u : kUnitTable) SendMessageW(units, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(u.text)));
  SendMessageW(units, CB_SETCURSEL, 0, 0);
  ov4::analysis_value_window() = GetDlgItem(page, kCursorValue);
  ov_get_vertex_scale_domain(&g_range[0], &g_range[1]);
  show_range(page);
}

void close_page() {
  HWND window = control_window();
  if (HWND tabs = ac_view_tab_control(window)) EnableWindow(tabs, TRUE);
  ac_set_display_type(window, ov4::analysis_return_display_type(), 0);
  _OV3_DOCUMENT* doc = host_get_current_doc();
  ac_build_method_tabs(window, 1, doc ? doc->render_method : 0);  // the page goes here
  if (ov4::host_parts().set_main_menu) ov4::host_parts().set_main_menu(0);
  ov4::analysis_value_window() = nullptr;
  SetFocus(window);
}


}  // namespace

INT_PTR CALLBACK ac_lighting_analysis_page_proc(HWND page, UINT message, WPARAM wp, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      open_page(page);
      return TRUE;
    case WM_DESTROY:
      if (ov4::analysis_value_window() && GetParent(ov4::analysis_value_window()) == page)
        ov4::analysis_value_window() = nullptr;
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if ((id == kMinimum || id == kMaximum) && code == EN_KILLFOCUS) {
        read_end(page, id);
        SetFocus(control_window());
        return TRUE;
      }
      if (id == kUnits && code == CBN_SELCHANGE) {
        const LRESULT item = SendMessageW(GetDlgItem(page, kUnits), CB_GETCURSEL, 0, 0);
        if (item >= 0 && item < LRESULT(sizeof kUnitTable / sizeof kUnitTable[0])) {
          ov_set_lighting_analysis_units(kUnitTable[item].factor);
          redisplay(page, kUnitTable[item].display_type);
        }
        SetFocus(control_window());
        return TRUE;
      }
      if (id == kUnits && code == CBN_CLOSEUP) {
        SetFocus(control_window());
        return TRUE;
      }
      if (id == kReset && code == BN_CLICKED) {
        g_range[0] = 0.0;
        g_range[1] = 1.0;
        ov_set_vertex_scale_domain(0.0, 1.0);
        redisplay(page, display_type(host_get_current_doc()));
        return TRUE;
      }
      if (id == kClose && code == BN_CLICKED) {
        close_page();
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK ac_information_page_proc(HWND page, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  ac_center_page(GetParent(page), page);
  ov_init_window_text(page, ov4::string_table());
  ov_SetDialogBackgroundAsPropertyPage(page);
  return TRUE;
}

void ov4::install_analysis_page(HostParts& parts) {
  enter_method_page(parts, 276, ac_lighting_analysis_page_proc);
  enter_method_page(parts, 252, ac_information_page_proc);
}
