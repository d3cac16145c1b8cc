// The ray-trace settings sheet: the output page with its image-size tables, the quality page, and
// the sheet that opens them on the module record, again after a settings file was loaded, and
// stores the record into the document and the drawing on OK.
#include "ov4acad/rt_settings.h"

#include "cad_vars.h"
#include "host_parts.h"
#include "render_windows.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/thread_utils.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/text.h>

#include <iterator>

namespace {

// Controls of the output page.
enum : int {
  kFileLoad = 118,
  kFileSave = 119,
  kAutosaveFormat = 1178,
  kIntoViewport = 1191,
  kIntoWindow = 1192,
  kProjection = 1319,
  kProjectionLabel = 1447,
  kAutosaveLabel = 1521,
  kAutosaveName = 1522,
  kSelectFirst = 1444,
  kReloadAll = 1445,
  kLoadingGroup = 1448,
  kPresets = 231,
  kWidth = 234,
  kHeight = 235,
};
// Controls of the quality page.
enum : int { kDepthOfField = 1185 };

constexpr int kMinSize = 16;
constexpr int kMaxSize = 16000;
constexpr int kExpandedFlag = 0x100;  // the document's host flags: the control window is expanded

// A named image size; a negative width is a multiple of the image area or the viewport, -2 in a
// table of the window the size typed (Custom). A table ends with "STOP".
using SizeEntry = ac_size_row;
constexpr int kCustom = -2;

const SizeEntry kWindowSizes[] = {
    {u"^^1330Viewport", -1, -1},      {u"^^1331Custom", -2, -2},         {u"^^1332Low Res", 320, 240},
    {u"^^1333Video (NTSC)", 720, 480}, {u"^^1334Video (PAL)", 720, 576},  {u"^^1335SVGA 640", 640, 480},
    {u"^^1336SVGA 800", 800, 600},    {u"^^1337SVGA 1024", 1024, 768},   {u"^^1338SVGA 1280", 1280, 1024},
    {u"^^1339SVGA 1600", 1600, 1200}, {u"^^1340t35mm 1K", 1024, 683},    {u"^^1341t35mm 2K", 2048, 1366},
    {u"^^1342t35mm 4K", 4096, 2732},  {u"^^1343t4x5  2K", 2048, 1536},   {u"^^1344t4x5  4K", 4096, 3072},
    {u"^^1345Print 10x8", 720, 576},  {u"^^1346Print 17x11", 1224, 792}, {u"^^1347Print 36x24", 2592, 1728},
    {u"^^1348Print 40x30", 2880, 2160}, {u"STOP", 0, 0},
};
const SizeEntry kViewportSizes[] = {
    {u"^^1349t1X Viewport", -1, -1},
    {u"^^1350t2X Viewport (4X Pixels)", -2, -2},
    {u"^^1351t3X Viewport (9X Pixels)", -3, -3},
    {u"^^1352t4X Viewport (16X Pixels)", -4, -4},
    {u"^^1353t5X Viewport (25X Pixels)", -5, -5},
    {u"STOP", 0, 0},
};
const SizeEntry kCylinderSizes[] = {
    {u"^^1331Custom", -2, -2}, {u"^^1354Low Res", 1000, 250}, {u"^^1355High Res", 2000, 500}, {u"STOP", 0, 0}};
const SizeEntry kSphereSizes[] = {{u"^^1331Custom", -2, -2},
                                  {u"^^1354Low Res", 700, 350},
                                  {u"^^1356Medium Res", 1400, 700},
                                  {u"^^1355High Res", 2000, 1000},
                                  {u"STOP", 0, 0}};

bool is_stop(const SizeEntry& e) { return e.key[0] == u'S' && u16cmp(e.key, u"STOP") == 0; }

// The current table and its remembered last size.
const SizeEntry* g_table = kWindowSizes;
// Points at a width and height pair inside the remembered sizes, a separate pair for each table.
// Null until choose_table first runs, so code that can be reached earlier checks it.
int32_t* g_last = nullptr;

// Projection combo entries 0-3.
constexpr int kProjections[] = {2, 3, 4, 5};
const WCHAR* const kProjectionNames[] = {u"^^1380Perspective", u"^^1383Perspective, vertical lines kept",
                                         u"^^1381Cylindrical panorama", u"^^1382Spherical panorama"};

ac_rt_settings_record& rec() { return ac_rt_settings; }

// Sets the table and its remembered pair together, as the two must match. Viewport output is
// tested first and wins over a panorama: with viewport 1 and projection 4 the viewport table is
// used.
void choose_table() {
  ac_image_sizes& sizes = ov4::remembered_image_sizes();
  if (rec().viewport) {
    g_table = kViewportSizes, g_last = sizes.viewport;
  } else if (rec().projection == 4) {
    g_table = kCylinderSizes, g_last = sizes.projection4;
  } else if (rec().projection == 5) {
    g_table = kSphereSizes, g_last = sizes.projection5;
  } else {
    g_table = kWindowSizes, g_last = sizes.plain;
  }
}

void take_last_size() {
  rec().width = g_last[0];
  rec().height = g_last[1];
}

// Writes the record and the remembered pair in one step, so switching to another table and back
// returns to this size.
void keep_size(int width, int height) {
  rec().width = g_last[0] = width;
  rec().height = g_last[1] = height;
}

bool expanded() {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  return doc && (ov_document_flags(doc) & kExpandedFlag);
}

// The control window's image area (width, height); false while none shows.
bool image_area_size(int size[2]) {
  RECT area;
  ov4::HostParts& parts = ov4::host_parts();
  if (!parts.image_area || !parts.image_area(&area)) return false;
  size[0] = area.right - area.left;
  size[1] = area.bottom - area.top;
  return true;
}

// The current viewport's size in pixels; false when unknown.
bool viewport_pixels(int size[2]) {
  ov4::HostParts& parts = ov4::host_parts();
  return parts.viewport_size && parts.viewport_size(ov4::var_int(u"CVPORT"), size) && size[0] > 0 && size[1] > 0;
}

void show_number(HWND page, int id, int value) {
  WCHAR text[32];
  u16snprintf(text, std::size(text), u"%i", value);
  SetDlgItemTextW(page, id, text);
}

void show_size(HWND page, int width, int height) {
  show_number(page, kWidth, width);
  show_number(page, kHeight, height);
}

using ov_items::enable;
void hide(HWND page, int id) { ov_items::show(page, id, false); }

int render_method() {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  return doc ? doc->render_method : 0;
}

// A typed size: truncated and held to 16..16000; text that is no number is 0, so 16.
int typed_size(HWND page, int id) {
  WCHAR text[64] = {};
  GetDlgItemTextW(page, id, text, int(std::size(text)));
  const double v = u16tod(text, nullptr);
  // Written as a negation so that a NaN would also give 16. Examples: 800.9 becomes 800, 5 becomes
  // 16 and 20000 becomes 16000.
  if (!(v >= kMinSize)) return kMinSize;
  if (v > kMaxSize) return kMaxSize;
  return int(v);
}

// Example: the size is -1 x -1, the image area is 900x700 and 500 is typed as the width. The
// stored size becomes 500x700; with no image area it becomes 500x500.
void size_typed(HWND page, int id) {
  const int n = typed_size(page, id);
  const bool width = id == kWidth;
  int other = width ? rec().height : rec().width;
  if (other < 0) {
    // The other side had the image area's size: it keeps it (the typed size, square, without one).
    int area[2];
    other = image_area_size(area) ? area[width ? 1 : 0] : n;
  }
  if (width)
    keep_size(n, other);
  else
    keep_size(other, n);
  show_number(page, id, n);
  ac_fill_rt_size_presets(page);
}

// -- Output page --------------------------------------------------------------------------------------

void enable_autosave(HWND page) {
  // Format 0 is the combo's first entry; the name can be edited just with one of the file types
  // after it.
  enable(page, kAutosaveName, rec().autosave_format != 0);
  enable(page, kAutosaveLabel, rec().autosave_format != 0);
}

// With viewport output the size is a multiple of the viewport, so the typed size and the
// projection are switched off.
void enable_output(HWND page) {
  const bool window = !rec().viewport;
  for (int id : {int(kProjectionLabel), int(kProjection), int(kWidth), int(kHeight)}) enable(page, id, window);
}

// The order matters: the new table decides which remembered size is taken, and the presets are
// then matched against that size.
void output_mode_changed(HWND page) {
  choose_table();
  take_last_size();
  enable_output(page);
  ac_fill_rt_size_presets(page);
}

void init_output_page(HWND page) {
  ov_center_window(GetParent(page));
  ov_init_window_text(page, ov4::string_table());
  for (int id : {1348, 1323, 1324, 1326, 1322, 1325, 1327}) hide(page, id);
  if (render_method() == 1)
    for (int id : {kLoadingGroup, kSelectFirst, kReloadAll}) hide(page, id);
  HWND formats = GetDlgItem(page, kAutosaveFormat);
  SendMessageW(formats, CB_RESETCONTENT, 0, 0);
  // The entry order defines the stored format number: 0 for this first text, then 1 JPG, 2 BMP, 3
  // TGA and 4 TIF.
  ov_add_combo_box_item(formats, ac_text(4118));
  for (const WCHAR* f : {u"JPG", u"BMP", u"TGA", u"TIF"}) ov_add_combo_box_item(formats, f);
  SendMessageW(formats, CB_SETCURSEL, WPARAM(rec().autosave_format), 0);
  enable_autosave(page);
  enable_output(page);
}

// -- Quality page --------------------------------------------------------------------------------------

struct QualityRadio {
  int id, quality;
};
constexpr QualityRadio kQualityRadios[] = {{1377, 1}, {1378, 2}, {1193, 3}, {1194, 4}, {1195, 5}};

void enable_quality(HWND page) {
  // Depth of field and the options beside it can be used from quality 3 up; the fields below also
  // need the depth-of-field flag. A lower quality just greys them: the flags stay set and the
  // fields come back when the quality rises.
  const bool high = rec().quality >= 3;
  const bool focus = high && (rec().flags & AC_RT_DEPTH_OF_FIELD);
  for (int id : {int(kDepthOfField), 1342, 1187, 1186}) enable(page, id, high);
  for (int id = 1343; id <= 1347; ++id) enable(page, id, focus);
}

void init_quality_page(HWND page) {
  ov_init_window_text(page, ov4::string_table());
  // A quality outside 1 to 5 shows as 3 without changing the record.
  int checked = 1193;
  for (const QualityRadio& q : kQualityRadios)
    if (q.quality == rec().quality) checked = q.id;
  for (const QualityRadio& q : kQualityRadios) CheckDlgButton(page, q.id, q.id == checked ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kDepthOfField, (rec().flags & AC_RT_DEPTH_OF_FIELD) ? BST_CHECKED : BST_UNCHECKED);
  enable_quality(page);
  if (render_method() != 1) {
    enable(page, 1333, false);
    enable(page, 1332, false);
  }
}


int open_sheet(HWND parent) { return int(ac_rt_settings_sheet(parent, host_get_current_doc())); }

}  // namespace

// Rebuilds the preset combo from the current table and derives the selection and the two size
// fields from the record. It changes no setting, so callers update the record first.
int ac_fill_rt_size_presets(HWND page) {
  if (!g_last) choose_table();
  const ac_rt_settings_record& r = rec();
  HWND combo = GetDlgItem(page, kPresets);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  int selected = -1, custom = -1;
  // Rows are added in table order and the combo index is later used as the table index, so no row
  // may be skipped.
  for (int i = 0; !is_stop(g_table[i]); ++i) {
    const SizeEntry& e = g_table[i];
    WCHAR name[OV3_KEYED_TEXT_CHARS], text[OV3_KEYED_TEXT_CHARS + 32];
    ov_get_string_from_table(ov4::string_table(), e.key, name);
    if (e.width > 0)
      u16snprintf(text, std::size(text), u"%s (%ix%i)", name, e.width, e.height);
    else
      u16snprintf(text, std::size(text), u"%s", name);
    ov_add_combo_box_item(combo, text);
    // The first match wins where two rows share a size: 720x576 selects Video (PAL) and not Print
    // 10x8 further down.
    if (selected < 0 && e.width == r.width && e.height == r.height) selected = i;
    if (e.width == kCustom) custom = i;
  }
  // In the viewport table -2 means 2X and not Custom, so an unmatched size stays at -1 there,
  // which clears the combo's selection.
  if (selected < 0 && !r.viewport) selected = custom;
  SendMessageW(combo, CB_SETCURSEL, WPARAM(selected), 0);
  const SizeEntry* e = selected >= 0 ? &g_table[selected] : nullptr;
  int size[2];
  if (r.viewport) {
    // Negative sizes are factors here: with a 600x400 viewport the 2X row (-2) shows 1200x800.
    if (e && viewport_pixels(size))
      show_size(page, size[0] * -e->width, size[1] * -e->height);
    else
      SetDlgItemTextW(page, kWidth, u""), SetDlgItemTextW(page, kHeight, u"");
  } else if (!e || e->width == kCustom) {
    show_size(page, r.width, r.height);
  } else if (e->width == -1) {
    // The Viewport row has no size of its own: it shows the image area, or blank fields while the
    // control window is not expanded.
    if (expanded() && image_area_size(size))
      show_size(page, size[0], size[1]);
    else
      SetDlgItemTextW(page, kWidth, u""), SetDlgItemTextW(page, kHeight, u"");
  } else {
    show_size(page, e->width, e->height);
  }
  return 1;
}

// Returns 1 for a message it has dealt with. WM_INITDIALOG gives 0 although the size controls are
// set up here, so that the page procedure goes on with its own set-up.
int ac_rt_size_msg_handler(HWND page, UINT message, WPARAM wparam, LPARAM) {
  ac_rt_settings_record& r = rec();
  if (message == WM_INITDIALOG) {
    if (render_method() == 1) {
      enable(page, kIntoViewport, false);
      enable(page, kIntoWindow, false);
      CheckDlgButton(page, kIntoViewport, BST_UNCHECKED);
      CheckDlgButton(page, kIntoWindow, BST_CHECKED);
    } else {
      CheckDlgButton(page, kIntoViewport, r.viewport ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(page, kIntoWindow, r.viewport ? BST_UNCHECKED : BST_CHECKED);
    }
    HWND projections = GetDlgItem(page, kProjection);
    SendMessageW(projections, CB_RESETCONTENT, 0, 0);
    WCHAR name[OV3_KEYED_TEXT_CHARS];
    for (const WCHAR* key : kProjectionNames) {
      ov_get_string_from_table(ov4::string_table(), key, name);
      ov_add_combo_box_item(projections, name);
    }
    // A projection outside 3 to 5 shows as the first entry, Perspective.
    const int entry = r.projection == 3 ? 1 : r.projection == 4 ? 2 : r.projection == 5 ? 3 : 0;
    SendMessageW(projections, CB_SETCURSEL, WPARAM(entry), 0);
    choose_table();
    // The document's size becomes the remembered one for this table, so a switch of output and
    // back finds it again.
    g_last[0] = r.width;
    g_last[1] = r.height;
    ac_fill_rt_size_presets(page);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  if (id == kPresets && code == CBN_SELCHANGE) {
    const LRESULT i = SendMessageW(GetDlgItem(page, kPresets), CB_GETCURSEL, 0, 0);
    if (!g_last) choose_table();
    int n = 0;
    while (!is_stop(g_table[n])) ++n;
    // In the viewport table -2 is a real choice (2X) and is kept. Elsewhere it is Custom, which
    // carries no size: the record stays, and the refill selects the row that fits it.
    if (i >= 0 && i < n && (r.viewport || g_table[i].width != kCustom)) keep_size(g_table[i].width, g_table[i].height);
    ac_fill_rt_size_presets(page);
    return 1;
  }
  // Read when the field loses the focus and not at each key: the 1 of a half-typed 1200 would
  // otherwise be raised to 16 at once.
  if ((id == kWidth || id == kHeight) && code == EN_KILLFOCUS) {
    if (!g_last) choose_table();
    size_typed(page, id);
    return 1;
  }
  return 0;
}

INT_PTR CALLBACK ac_rt_output_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ac_rt_size_msg_handler(page, message, wparam, lparam)) return TRUE;
  ac_rt_settings_record& r = rec();
  if (message == WM_INITDIALOG) init_output_page(page);
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 130)) return TRUE;
  if (string_msg_handler(page, message, wparam, lparam, kAutosaveName, r.autosave_name, int(sizeof r.autosave_name)) ||
      toggle_msg_handler(page, message, wparam, lparam, kSelectFirst,
                         reinterpret_cast<unsigned*>(&ac_rt_select_before_loading()), 1) ||
      toggle_msg_handler(page, message, wparam, lparam, kReloadAll,
                         reinterpret_cast<unsigned*>(&ac_rt_reload_whole_model()), 1))
    return TRUE;
  if (message != WM_COMMAND) return message == WM_INITDIALOG;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  ov4::HostParts& parts = ov4::host_parts();
  HWND sheet = GetParent(page);
  if (id == kAutosaveFormat && code == CBN_SELCHANGE) {
    const LRESULT i = SendMessageW(GetDlgItem(page, kAutosaveFormat), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 with nothing selected; that counts as format 0.
    r.autosave_format = i > 0 ? int(i) : 0;
    enable_autosave(page);
    return TRUE;
  }
  // Past this point the id alone decides, so other notifications, such as focus changes, have to
  // be dropped here.
  if (code != BN_CLICKED && !(id == kProjection && code == CBN_SELCHANGE)) return FALSE;
  switch (id) {
    case kFileLoad:
      // A loaded file closes the sheet without storing; it opens again on the loaded values.
      if (parts.open_render_file && parts.open_render_file(sheet)) {
        // Tells the sheet's loop that the OK pressed next means opening again and not the user's
        // consent to store.
        ac_rt_reload_mark() = 1;
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      }
      return TRUE;
    case kFileSave:
      if (parts.save_render_file) parts.save_render_file(sheet);
      return TRUE;
    case kIntoViewport:
      // The flag and the viewport field say the same thing and change together: the store writes
      // the flag to the document but also tests the field.
      r.flags |= AC_RT_INTO_VIEWPORT;
      r.viewport = 1;
      output_mode_changed(page);
      return TRUE;
    case kIntoWindow:
      r.flags &= ~AC_RT_INTO_VIEWPORT;
      r.viewport = 0;
      output_mode_changed(page);
      return TRUE;
    case kProjection: {
      const LRESULT i = SendMessageW(GetDlgItem(page, kProjection), CB_GETCURSEL, 0, 0);
      // Entry 2, for example, gives projection 4, the cylindrical panorama; with no selection the
      // old projection stays.
      if (i >= 0 && i < LRESULT(std::size(kProjections))) r.projection = kProjections[i];
      // Each panorama kind has its own table, so the size changes with the projection: going from
      // 4 to 5, the sphere's remembered size replaces the cylinder's.
      output_mode_changed(page);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK ac_rt_quality_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  ac_rt_settings_record& r = rec();
  if (message == WM_INITDIALOG) init_quality_page(page);
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 131)) return TRUE;
  _OV3_DOCUMENT* doc = host_get_current_doc();
  // The unit factor for the focal distance field; 1 without a document or with a scale that is not
  // positive.
  const double units = doc && doc->inverse_scale > 0 ? doc->inverse_scale : 1.0;
  auto* flags = reinterpret_cast<unsigned*>(&r.flags);
  int jitter_ids[2] = {1340, 1341}, f_stop_ids[2] = {1344, 1345};
  int reflection_ids[2] = {1350, 1351}, refraction_ids[2] = {1353, 1354};
  // The handlers are offered the message in turn, and the first to take it ends the call. The
  // changes go into the record alone, so the document keeps its values until OK.
  if (toggle_msg_handler(page, message, wparam, lparam, 1333, flags, 1024) ||
      toggle_msg_handler(page, message, wparam, lparam, 1342, flags, 16) ||
      toggle_msg_handler(page, message, wparam, lparam, 1187, flags, 32) ||
      toggle_msg_handler(page, message, wparam, lparam, 1186, flags, 64) ||
      scalar_msg_handler_ex(page, message, wparam, lparam, 1347, &r.focal_distance, units, 0.001, 1e12) ||
      float_msg_handler(page, message, wparam, lparam, jitter_ids, &r.jitter, 0, 0.25) ||
      float_msg_handler(page, message, wparam, lparam, f_stop_ids, &r.f_stop, 1, 32) ||
      integer_msg_handler(page, message, wparam, lparam, reflection_ids, &r.reflections, 0, 20) ||
      integer_msg_handler(page, message, wparam, lparam, refraction_ids, &r.refractions, 0, 20))
    return TRUE;
  if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    const int id = LOWORD(wparam);
    for (const QualityRadio& q : kQualityRadios)
      if (q.id == id) {
        r.quality = q.quality;
        enable_quality(page);
        return TRUE;
      }
    if (id == kDepthOfField) {
      if (IsDlgButtonChecked(page, kDepthOfField) == BST_CHECKED)
        r.flags |= AC_RT_DEPTH_OF_FIELD;
      else
        r.flags &= ~AC_RT_DEPTH_OF_FIELD;
      enable_quality(page);
      return TRUE;
    }
  }
  return message == WM_INITDIALOG;
}

INT_PTR ac_rt_settings_sheet(HWND owner, _OV3_DOCUMENT* doc) {
  // The pages work on the module record, so it has to be filled before they open. A null document
  // gives the default values.
  ac_load_rt_settings(doc);
  static HINSTANCE resources;
  resources = ov4::resource_module();
  const _OV3_PROP_PAGE pages[2] = {
      {u"^^4300Main", ac_rt_output_page, &resources, 208, 0},
      {u"^^4301Quality", ac_rt_quality_page, &resources, 309, 0},
  };
  INT_PTR result;
  for (;;) {
    result = ov_PropertySheetEx(pages, 2, owner, ac_text(4229), PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW, 0,
                                ov4::string_table());
    // After a file was loaded the mark is set: it is cleared and the sheet opens again. The record
    // is not refilled from the document in between, as that would throw away the loaded values.
    if (!ac_rt_reload_mark()) break;
    ac_rt_reload_mark() = 0;
  }
  // Cancel gives 0 and a failure -1; both leave the document as it was.
  if (result <= 0 || !doc) return result;
  ac_store_rt_settings(doc);
  // The drawing's settings are written on the CAD thread, which must not take the write for a change.
  const int ignored = ac_changes_ignored();
  ac_ignore_changes(1);
  ac_host_request(401, nullptr);
  // Puts back the earlier state instead of 0, so a caller that was already ignoring changes still
  // is.
  ac_ignore_changes(ignored);
  return result;
}

void ov4::install_rt_settings(HostParts& parts) {
  enter_loop_dialog(parts, 9, open_sheet);
  parts.refresh_rt_settings = [](_OV3_DOCUMENT* doc) {
    // Loading and storing at once still has effects: it drops the viewport flag for methods that
    // cannot use it, works out the aspects again and can fit the display window anew.
    ac_load_rt_settings(doc);
    ac_store_rt_settings(doc);
  };
}

// Starts one row in, at Custom, so callers do not get the Viewport row; the list still ends with
// STOP.
const ac_size_row* ac_image_size_presets(void) { return kWindowSizes + 1; }
