/*
 * Asks for drawing units and elevations in modal dialogs and carries the answers into the document
 * or back to the caller. The units dialog works on one shared record, g_units, which the entry
 * functions fill before opening it; on OK the record goes to the document and, if the box was
 * ticked, to the registry. The elevation dialogs get a record on the caller's stack through the
 * creation parameter and show heights relative to the floor elevation. The templates come from the
 * resource module, so that has to be set first.
 */
#include "ov4acad/units.h"

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "render_windows.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov3/thread_utils.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/settings_store.h"

#include <win32/registry.h>
#include <win32/text.h>

#include <cmath>

namespace {

const WCHAR kMiscKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";
constexpr int kFloorElevationKey = 1020;

struct UnitRow {
  const WCHAR* singular;
  const WCHAR* plural;
};
// The row number is the unit type and also the combo box position, so the order must not change;
// english_units relies on 3 and 4 being inch and foot.
const UnitRow kUnitTexts[5] = {{u"^^5110Meter", u"^^5115Meters"},
                               {u"^^5111Millimeter", u"^^5116Millimeters"},
                               {u"^^5112Centimeter", u"^^5117Centimeters"},
                               {u"^^5113Inch", u"^^5118Inches"},
                               {u"^^5114Foot", u"^^5119Feet"}};

HMODULE g_resources = nullptr, g_icons = nullptr;

// The units dialog's state while it is open.
struct UnitsState {
  int type;
  double factor;
  // Reciprocal of metres; ac_edit_units compares it with the document's inverse_scale to see
  // whether the scale changed.
  double per_metre;
  double metres;
  int save_default;
} g_units;

// Has to follow every change of type or factor. With a unit of 0.001 metres and a factor of 10,
// metres becomes 0.01 and per_metre 100.
void recompute_units() {
  g_units.metres = ov4::unit_metres(g_units.type) * g_units.factor;
  g_units.per_metre = 1.0 / g_units.metres;
}

void show_factor(HWND dlg) {
  WCHAR text[64];
  u16snprintf(text, 64, u"%.4f", g_units.factor);
  SetDlgItemTextW(dlg, 1231, text);
}

// The wording depends on the factor (1 or less takes the singular, 2.5 the plural), so the list is
// rebuilt when the factor changes. The reset drops the selection, which is why it is set again at
// the end.
void fill_unit_combo(HWND dlg) {
  SendDlgItemMessageW(dlg, 1232, CB_RESETCONTENT, 0, 0);
  for (const UnitRow& row : kUnitTexts) {
    WCHAR text[OV3_KEYED_TEXT_CHARS];
    ov_get_string_from_table(ov4::string_table(), g_units.factor <= 1 ? row.singular : row.plural, text);
    SendDlgItemMessageW(dlg, 1232, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendDlgItemMessageW(dlg, 1232, CB_SETCURSEL, WPARAM(g_units.type), 0);
}

INT_PTR CALLBACK units_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      g_units.save_default = 0;
      CheckDlgButton(dlg, 1292, BST_UNCHECKED);
      ov_center_window(dlg);
      ov_init_window_text(dlg, ov4::string_table());
      show_factor(dlg);
      fill_unit_combo(dlg);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case 1232:
          if (HIWORD(wp) == CBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageW(dlg, 1232, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives -1 when nothing is selected; the range check keeps type a valid
            // row of kUnitTexts.
            if (sel >= 0 && sel < 5) g_units.type = int(sel), recompute_units();
          }
          return TRUE;
        case 1231:
          // The factor is read when the field loses the focus, not at each keystroke, so a
          // half-typed number is not taken.
          if (HIWORD(wp) == EN_KILLFOCUS) {
            WCHAR text[64] = u"";
            GetDlgItemTextW(dlg, 1231, text, 64);
            g_units.factor = u16tod(text, nullptr);
            // Written as a negated comparison so that NaN fails it too, along with zero and
            // negative numbers.
            if (!(g_units.factor > 0) || !std::isfinite(g_units.factor)) g_units.factor = 1.0;
            show_factor(dlg);
            recompute_units();
            fill_unit_combo(dlg);
          }
          return TRUE;
        // Copied at each click because the caller reads it after the dialog window is gone.
        case 1292: g_units.save_default = IsDlgButtonChecked(dlg, 1292) == BST_CHECKED; return TRUE;
        case IDOK: EndDialog(dlg, 1); return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        case 9: ov_help(120); return TRUE;
      }
      break;
  }
  return FALSE;
}

// Gives 1 for OK and 0 for Cancel; a dialog that cannot be created gives -1, so callers compare
// with 1 instead of testing for nonzero.
int units_dialog(HWND parent, int id) {
  return int(DialogBoxParamW(g_resources, MAKEINTRESOURCEW(id), parent, units_proc, 0));
}

// The defaults the units question starts from, when both values are there. A type outside the
// table is ignored (metres), a factor that is not a positive number reads as 1.
void read_default_units() {
  HKEY key = nullptr;
  if (ov_RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_READ, &key) != 0) return;
  WCHAR quantity[64] = u"", type[64] = u"";
  // The sizes offered are one character short of the zero-filled buffers (126 of 128 bytes), so a
  // value stored without its terminator still ends in a zero.
  DWORD kind = 0, qsize = sizeof quantity - 2, tsize = sizeof type - 2;
  // Both values must be readable before either is used; otherwise g_units stays as the caller set
  // it.
  if (ov_RegQueryValueEx(key, u"UNITS_QUANTITY", nullptr, &kind, reinterpret_cast<LPBYTE>(quantity), &qsize) == 0 &&
      ov_RegQueryValueEx(key, u"UNITS_TYPE", nullptr, &kind, reinterpret_cast<LPBYTE>(type), &tsize) == 0) {
    // Checked as a double before the conversion to int: 7 or NaN leaves the type alone, 3.9
    // becomes 3.
    const double t = u16tod(type, nullptr);
    if (t >= 0 && t < 5) g_units.type = int(t);
    g_units.factor = u16tod(quantity, nullptr);
    if (!(g_units.factor > 0) || !std::isfinite(g_units.factor)) g_units.factor = 1.0;
  }
  RegCloseKey(key);
}

// Keeps the dialog's units as the machine's defaults; a failed write is said on the command line.
void write_default_units() {
  HKEY key = nullptr;
  WCHAR quantity[64], type[16];
  u16snprintf(quantity, 64, u"%f", g_units.factor);
  u16snprintf(type, 16, u"%i", g_units.type);
  bool ok = ov_RegCreateKeyEx(HKEY_LOCAL_MACHINE, kMiscKey, 0, const_cast<LPWSTR>(u"REG_SZ"), 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr) == 0;
  if (ok) {
    // The byte count includes the terminator: "2.500000" has 8 characters and is stored as 18
    // bytes.
    ok = ov_RegSetValueEx(key, u"UNITS_QUANTITY", 0, REG_SZ, reinterpret_cast<const BYTE*>(quantity),
                          DWORD(2 * (u16len(quantity) + 1))) == 0 &&
         ov_RegSetValueEx(key, u"UNITS_TYPE", 0, REG_SZ, reinterpret_cast<const BYTE*>(type),
                          DWORD(2 * (u16len(type) + 1))) == 0;
    RegCloseKey(key);
  }
  if (!ok) acutPrintf(u"\n%s\n", ac_text(5106));
}

void units_into(_OV3_DOCUMENT* doc) { ac_set_document_units(doc, g_units.type, g_units.factor); }

// Falls back to 2, decimal, when the variable cannot be read, so the caller then goes on to ask.
// The number is taken from the long or the short member according to restype.
int lunits() {
  resbuf r{};
  if (acedGetVar(u"LUNITS", &r) != RTNORM) return 2;
  return r.restype == RTLONG ? int(r.resval.rlong) : r.resval.rint;
}

// ---- Elevation dialogs -------------------------------------------------------------------------

struct ElevationState {
  // These pointers lead to locals of the function that opened the dialog, which stay valid because
  // that call blocks until the dialog closes. Without dimensions both dims are null, so each use
  // is guarded by that flag.
  double* elevation;
  double* dims[2];
  const WCHAR* title;
  const WCHAR* labels[2];
  bool dimensions;
};

// Elevations are stored absolute and shown relative to this: with a floor at 3, an elevation of 5
// shows as 2, and typing 4 stores 7.
double floor_elevation() { return ov4::host_parts().doc_real(kFloorElevationKey, 0); }

// The two -1 arguments select the drawing's current unit mode and precision; acdbDisToF reads the
// text back in the current mode likewise.
void show_distance(HWND dlg, int id, double v) {
  WCHAR text[256] = u"";
  acdbRToS(v, -1, -1, text);
  SetDlgItemTextW(dlg, id, text);
}

// Null until WM_INITDIALOG has stored the pointer, which it does before filling any field.
ElevationState* state_of(HWND dlg) { return reinterpret_cast<ElevationState*>(GetWindowLongPtrW(dlg, DWLP_USER)); }

// The dialog steps aside while the user picks in the drawing.
template <class Pick>
void pick_in_drawing(HWND dlg, int prompt, Pick pick) {
  // A modal dialog disables its owner, so the main window is enabled for the pick and disabled
  // again before the dialog returns. A cancelled pick only leaves the callback, so the restoring
  // steps still run.
  HWND main = adsw_acadMainWnd();
  EnableWindow(main, TRUE);
  ShowWindow(dlg, SW_HIDE);
  ac_print_newline();
  pick(ac_text(prompt));
  EnableWindow(main, FALSE);
  ShowWindow(dlg, SW_SHOW);
}

INT_PTR CALLBACK elevation_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  ElevationState* s = state_of(dlg);
  switch (msg) {
    case WM_INITDIALOG:
      s = reinterpret_cast<ElevationState*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, LONG_PTR(s));
      ov_center_window(dlg);
      ov_init_window_text(dlg, ov4::string_table());
      if (s->title) SetWindowTextW(dlg, s->title);
      ac_show_floor_elevation(dlg, msg);
      show_distance(dlg, 1230, *s->elevation - floor_elevation());
      if (s->dimensions) {
        for (int i = 0; i < 2; ++i) {
          SetDlgItemTextW(dlg, 1410 + i, s->labels[i] ? s->labels[i] : u"");
          show_distance(dlg, 1231 + i, *s->dims[i]);
        }
      }
      return TRUE;
    case WM_CONTEXTMENU:
      if (!s->dimensions) EndDialog(dlg, 1);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      // The field is rewritten from the stored value after each edit, which also replaces text
      // that could not be read. Fields 1231 and 1232 map to dims 0 and 1.
      if ((id == 1230 || (s->dimensions && (id == 1231 || id == 1232))) && HIWORD(wp) == EN_KILLFOCUS) {
        WCHAR text[256] = u"";
        GetDlgItemTextW(dlg, id, text, 256);
        double v = 0;
        // A text that does not read as a distance leaves the value as it was.
        const bool read = acdbDisToF(text, -1, &v) == RTNORM;
        if (id == 1230) {
          if (read) *s->elevation = v + floor_elevation();
          show_distance(dlg, 1230, *s->elevation - floor_elevation());
        } else {
          if (read) *s->dims[id - 1231] = v;
          show_distance(dlg, id, *s->dims[id - 1231]);
        }
        return TRUE;
      }
      switch (id) {
        case 1419:
          pick_in_drawing(dlg, 5804, [&](const WCHAR* prompt) {
            ads_point pt;
            if (acedGetPoint(nullptr, prompt, pt) != RTNORM) return;
            // The elevation dialog takes the point in world coordinates, the dimensions dialog as given.
            if (!s->dimensions) ac_ucs_to_wcs_point(pt, pt);
            *s->elevation = pt[2];
            show_distance(dlg, 1230, *s->elevation - floor_elevation());
          });
          return TRUE;
        case 1421:
        case 1422:
          // The plain elevation dialog has no dimensions to write to. Otherwise button 1421 fills
          // dims[0] and field 1231, button 1422 dims[1] and field 1232.
          if (!s->dimensions) break;
          pick_in_drawing(dlg, 5805, [&](const WCHAR* prompt) {
            double d = 0;
            if (acedGetDist(nullptr, prompt, &d) != RTNORM) return;
            *s->dims[id - 1421] = d;
            show_distance(dlg, id - 1421 + 1231, d);
          });
          return TRUE;
        case IDOK: EndDialog(dlg, 1); return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

HMODULE ov4::resource_module() { return g_resources; }
// Only stores the handle; nothing here loads or frees the module.
void ov4::set_resource_module(HMODULE module) { g_resources = module; }
HMODULE ov4::icon_module() { return g_icons; }
void ov4::set_icon_module(HMODULE module) { g_icons = module; }

int english_units(_OV3_DOCUMENT* doc) { return doc && (doc->units == 3 || doc->units == 4); }

int ac_choose_units(HWND parent, _OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  const int lu = lunits();
  // These drawings are taken to be in inches with a factor of 1, and the user is not asked.
  if (lu == 3 || lu == 4) return ac_set_document_units(doc, 3, 1.0);  // engineering, architectural
  g_units = {0, 1.0, 1.0, 1.0, 0};
  read_default_units();
  recompute_units();
  // The defaults are applied before the question, so after Cancel the document keeps them although
  // 0 is returned.
  units_into(doc);
  if (units_dialog(parent, 272) != 1) return 0;
  units_into(doc);
  if (g_units.save_default) write_default_units();
  return 1;
}

int ac_edit_units(HWND parent, _OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  // A document without units shows metres.
  const bool known = ov4::unit_metres(doc->units) > 0;
  // The scales are copied from the document, not recomputed, so an untouched dialog leaves
  // per_metre exactly equal to inverse_scale in the comparison below.
  g_units = {known ? doc->units : 0, ov4::doc_settings(doc)->unit_factor, doc->inverse_scale, doc->scale, 0};
  if (!known) recompute_units();
  if (units_dialog(parent, 304) != 1) return 0;
  // A changed scale clears both views' near clip distances. The test comes before units_into,
  // while the document still has its old scale.
  if (g_units.per_metre != doc->inverse_scale) doc->views[0].near_clip = doc->views[1].near_clip = 0;
  units_into(doc);
  if (g_units.save_default) write_default_units();
  // The settings are stored on the CAD thread.
  ac_host_request(401, nullptr);
  return 1;
}

int ac_apply_document_units(void) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc) return 0;
  ac_read_doc(doc, 1);
  // Negative units leave nothing to apply, so the flag below is not set either.
  if (doc->units < 0) return 0;
  ac_set_document_units(doc, doc->units, ov4::doc_settings(doc)->unit_factor);
  ov_document_set_flags(doc, 4, true);
  return 1;
}

// The dialogs work on copies: what the user typed or picked reaches the caller only with OK (or
// the elevation dialog's context menu); Cancel leaves the caller's values as they came.
int ac_ask_elevation(HWND parent, double* elevation, const WCHAR* title) {
  double e = *elevation;
  ElevationState s{&e, {nullptr, nullptr}, title, {nullptr, nullptr}, false};
  // Anything but 1, a failed creation included, counts as not confirmed.
  if (DialogBoxParamW(g_resources, MAKEINTRESOURCEW(142), parent, elevation_proc, reinterpret_cast<LPARAM>(&s)) != 1)
    return 0;
  *elevation = e;
  return 1;
}

int ac_ask_elevation_and_dimensions(HWND parent, double* elevation, double* first, double* second, const WCHAR* title,
                                    const WCHAR* first_label, const WCHAR* second_label) {
  // The three pointers are read before the dialog opens, so none may be null; the title and the
  // labels may be.
  double e = *elevation, d[2] = {*first, *second};
  ElevationState s{&e, {&d[0], &d[1]}, title, {first_label, second_label}, true};
  if (DialogBoxParamW(g_resources, MAKEINTRESOURCEW(271), parent, elevation_proc, reinterpret_cast<LPARAM>(&s)) != 1)
    return 0;
  *elevation = e, *first = d[0], *second = d[1];
  return 1;
}

int ac_ask_elevation_and_dimensions_default(HWND parent, double* elevation, double* first, double* second,
                                            const WCHAR* title) {
  return ac_ask_elevation_and_dimensions(parent, elevation, first, second, title, ac_text(2925), ac_text(2918));
}
