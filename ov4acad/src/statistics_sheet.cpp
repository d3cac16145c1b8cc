// The render statistics sheet: five read-only pages of what the current render document holds and
// what its last rendering, radiosity run and animation cost. Each page fills itself when it opens
// and again on its refresh button; nothing the pages read is changed.
#include "ov4acad/statistics_sheet.h"

#include "host_parts.h"
#include "radiosity_run.h"
#include "rt_run.h"

#include "ov3/bitmap.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_buffer.h"
#include "ov3/memory.h"
#include "ov3/screen_frustum.h"
#include "ov3/sys_calls.h"
#include "ov3/voxel_grid.h"
#include "ov4acad/animation_window.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/units.h"

#include <win32/gdi.h>
#include <win32/text.h>
#include <win32/user.h>

namespace {

constexpr int kRefresh = 1211;
constexpr int kRayTraceView = 1;
// The bit is tested in the document's flags; while it is clear, the model page shows 0 in its four
// mesh rows and in their sum.
constexpr int kRadiosityMesh = 0x10;
constexpr int kCloseText = 1006, kCaptionText = 4699;

// Asked again at every fill, so a refresh follows a change of the current document. The result can
// be null, which the callers test before reading from it.
_OV3_DOCUMENT* doc() { return host_get_current_doc(); }

void show_int(HWND page, int id, int value) {
  WCHAR text[32];
  u16snprintf(text, 32, u"%i", value);
  SetDlgItemTextW(page, id, text);
}

// The value must already be in kilobytes: callers shift their bytes right by 10 first, and only
// the "K" is added here.
void show_kilobytes(HWND page, int id, int value) {
  WCHAR text[32];
  u16snprintf(text, 32, u"%iK", value);
  SetDlgItemTextW(page, id, text);
}

void show_time(HWND page, int id, int seconds) {
  WCHAR text[32];
  ov_format_time(seconds, text);
  SetDlgItemTextW(page, id, text);
}

// The ray counters of the view full ray tracing renders into (all 0 without a document).
void ray_counters(unsigned out[7]) {
  const _OV3_DOCUMENT* d = doc();
  for (int i = 0; i < 7; ++i) out[i] = d ? unsigned(d->views[kRayTraceView].ray_stats[i]) : 0u;
}

// Rays per pixel (1244) and first-generation rays per pixel (1243); "0.00" without pixels.
void show_ratios(HWND page) {
  unsigned c[7];
  ray_counters(c);
  WCHAR all[32] = u"0.00", first[32] = u"0.00";
  // Slot 0 is the divisor, so when it is zero both texts keep their preset "0.00".
  if (c[0] != 0) {
    // The cast of c[1] makes the whole sum floating point, so large counters cannot wrap at 32
    // bits. With c[0] = 1000, c[1] = 1000, c[2] = 500 and c[3] = c[6] = 250 the two texts are 2.00
    // and 1.00. Slot 4 has its own row on the ray tracing page but is not part of this sum.
    u16snprintf(all, 32, u"%.2f", double(double(c[1]) + c[2] + c[3] + c[6]) / double(c[0]));
    u16snprintf(first, 32, u"%.2f", double(c[1]) / double(c[0]));
  }
  SetDlgItemTextW(page, 1244, all);
  SetDlgItemTextW(page, 1243, first);
}

// The client size of the window the current view is shown in (0 x 0 without one).
SIZE display_size() {
  SIZE s{0, 0};
  const _OV3_DOCUMENT* d = doc();
  if (!d) return s;
  int view = d->current_view;
  // An index outside the view array falls back to view 0 instead of reading past the array.
  if (view < 0 || view >= OV_DOCUMENT_VIEWS) view = 0;
  RECT r{};
  // Without a window, or when the call fails, s stays 0 x 0 and the memory figures derived from it
  // become 0.
  if (d->views[view].window && GetClientRect(d->views[view].window, &r)) {
    s.cx = r.right - r.left;
    s.cy = r.bottom - r.top;
  }
  return s;
}

bool palette_screen() {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  // A device context from GetDC has to be given back, so the depth is read into a local first.
  ReleaseDC(nullptr, screen);
  return bits == 8;
}

// ---- Pages --------------------------------------------------------------------------------------

void fill_model(HWND page) {
  // The sums are made for showing only: the document's own totals record is also what its radiosity
  // solution file keeps, and a read-only sheet must not change it.
  int totals[15] = {};
  int lights = 0;
  if (const _OV3_DOCUMENT* d = doc()) {
    const _OV3_OBJECT_GROUP &a = d->group_a, &b = d->group_b;
    // Slots not filled here or below stay 0 from the initializer, so every row gets a number even
    // without a document.
    for (int slot : {1, 8, 9}) totals[slot] = a.counters[slot] + b.counters[slot];
    if (ov_document_flags(d) & kRadiosityMesh)
      for (int slot : {11, 12, 13, 14}) totals[slot] = a.counters[slot] + b.counters[slot];
    // Either daylight bit adds one light, and both together still add only one: 3 lights with bits
    // 0x1 and 0x4 set show as 4.
    lights = d->light_count + ((d->daylight & 0x1) || (d->daylight & 0x4) ? 1 : 0);
  }
  show_int(page, 1523, totals[1]);
  show_int(page, 1524, totals[8]);
  show_int(page, 1525, totals[9]);
  show_int(page, 1450, lights);
  show_int(page, 1196, totals[11]);
  show_int(page, 1197, totals[12]);
  show_int(page, 1198, totals[13]);
  show_int(page, 1200, totals[14]);
  show_int(page, 1201, totals[13] + totals[14]);
}

void fill_memory(HWND page) {
  _OV3_DOCUMENT* d = doc();
  int lists = 0, grid[12] = {}, frustum = 0, image = 0;
  if (d) {
    // The first cast widens the whole addition to 64 bits; the sum is narrowed to int only at the
    // end.
    lists = int((long long)ov_mem_get_alloc(d->group_a.memory) + ov_mem_get_alloc(d->group_b.memory) +
                ov_mem_get_alloc(d->element_memory));
    ov_voxel_grid_stats(d->voxel_grid, grid);
    frustum = ov_get_screen_frustum_allocation(&d->views[kRayTraceView]);
  }
  const SIZE shown = display_size();
  const bool palette = palette_screen();
  // Multiplied in 64 bits before the shift to kilobytes. A 1024 x 768 window on a screen without a
  // palette gives 786432 * 7 = 5505024 bytes, shown as 5376K.
  const long long display = (long long)shown.cx * shown.cy * (palette ? 8 : 7);
  if (d && d->views[kRayTraceView].image) {
    const _OV3_IMAGE_BUFFER* buffer = d->views[kRayTraceView].image;
    // Two parts with different sizes: the buffer at its own size, and a copy at the window's size.
    // An 800 x 600 buffer in a 1024 x 768 window without a palette gives 1920000 + 2359296 bytes,
    // shown as 4179K.
    image = int((long long)buffer->width * buffer->height * 4 + (long long)shown.cx * shown.cy * (palette ? 1 : 3));
  }
  // Pairs of control id and kilobytes. A new row needs the array bound raised too; the total below
  // then includes it by itself.
  const int values[7][2] = {
      {1202, lists >> 10},
      {1203, grid[11] >> 10},
      {1207, ov_get_bitmap_allocation() >> 10},
      {1205, frustum >> 10},
      {1206, int(display >> 10)},
      {1208, image >> 10},
      {1209, 3145728 >> 10},
  };
  int sum = 0;
  for (const auto& v : values) {
    show_kilobytes(page, v[0], v[1]);
    // Adds the rounded figures, so the total always agrees with the rows on the page. Each shift
    // drops a remainder: two rows of 1535 bytes each show 1K and add 2K.
    sum += v[1];
  }
  show_kilobytes(page, 1210, sum);
}

void fill_ray_tracing(HWND page) {
  unsigned c[7];
  ray_counters(c);
  // Pairs of control id and counter slot. The slots do not follow the ids: 1240 shows slot 6 and
  // 1241 shows slot 4.
  const int shown[6][2] = {{1242, 0}, {1237, 1}, {1238, 2}, {1239, 3}, {1240, 6}, {1241, 4}};
  for (const auto& s : shown) {
    WCHAR text[32];
    u16snprintf(text, 32, u"%u", c[s[1]]);
    SetDlgItemTextW(page, s[0], text);
  }
  show_time(page, 1212, ov4::rt_elapsed_seconds());
  show_ratios(page);
}

void fill_radiosity(HWND page) {
  const _OV3_DOCUMENT* d = doc();
  show_int(page, 1213, d ? d->rad_evaluations : 0);
  show_int(page, 1214, d ? d->rad_samples : 0);
  // Control ids are meaningful only within one page: 1208 is a count here but a kilobyte figure on
  // the memory page, and 1214 is a count here but a time on the animation page.
  show_int(page, 1208, d ? d->rad_shadow_rays : 0);
  show_time(page, 1212, ov4::radiosity_elapsed_seconds());
}

void fill_animation(HWND page) {
  int frames = 0, seconds = 0;
  ac_animation_timing(&frames, &seconds);
  show_int(page, 1526, frames);
  show_time(page, 1212, seconds);
  // Whole-second division, guarded against zero frames: 100 seconds over 8 frames show as 12
  // seconds.
  show_time(page, 1214, frames > 0 ? seconds / frames : 0);
  show_ratios(page);
}

// One page: its help topic and how it fills itself.
INT_PTR page_messages(HWND page, UINT message, WPARAM wparam, LPARAM lparam, int topic, void (*fill)(HWND)) {
  // The help handler sees each message first, and what it takes never reaches the code below.
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, topic)) return TRUE;
  if (message == WM_INITDIALOG) {
    // The texts are set up from the string table before fill runs, so the figures are written
    // last.
    ov_init_window_text(page, ov4::string_table());
    fill(page);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    if (LOWORD(wparam) == kRefresh && HIWORD(wparam) == BN_CLICKED) fill(page);
    return TRUE;  // the sheet edits nothing
  }
  return FALSE;
}

INT_PTR CALLBACK model_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // A single close button: OK hidden, Cancel renamed.
    HWND sheet = GetParent(page);
    // Done before page_messages, which returns as soon as it has handled WM_INITDIALOG. The
    // remaining button keeps the id IDCANCEL, so only its text changes.
    ShowWindow(GetDlgItem(sheet, IDOK), SW_HIDE);
    SetDlgItemTextW(sheet, IDCANCEL, ac_text(kCloseText));
  }
  return page_messages(page, message, wparam, lparam, 920, fill_model);
}
INT_PTR CALLBACK memory_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  return page_messages(page, message, wparam, lparam, 910, fill_memory);
}
INT_PTR CALLBACK ray_tracing_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  return page_messages(page, message, wparam, lparam, 940, fill_ray_tracing);
}
INT_PTR CALLBACK radiosity_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  return page_messages(page, message, wparam, lparam, 930, fill_radiosity);
}
INT_PTR CALLBACK animation_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  return page_messages(page, message, wparam, lparam, 900, fill_animation);
}

}  // namespace

INT_PTR ac_show_statistics_sheet(HWND parent) {
  static HINSTANCE resources;
  // The page table holds the address of this variable, hence the static. It is assigned on every
  // call, since a static initializer would keep the module handle of the first call.
  resources = ov4::resource_module();
  const _OV3_PROP_PAGE pages[5] = {
      {u"^^4720Model     ", model_page, &resources, 256, 0},
      {u"^^4701Memory    ", memory_page, &resources, 257, 0},
      {u"^^4780Ray Tracing ", ray_tracing_page, &resources, 273, 0},
      {u"^^4754Radiosity ", radiosity_page, &resources, 258, 0},
      {u"^^4790Animation    ", animation_page, &resources, 1574, 0},
  };
  return ov_PropertySheetEx(pages, 5, parent, ac_text(kCaptionText), PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW, 0,
                            ov4::string_table());
}

void ov4::install_statistics_sheet(HostParts& parts) {
  // The sheet's result is dropped here; code that needs it calls ac_show_statistics_sheet
  // directly.
  parts.statistics_sheet = [](HWND window) { ac_show_statistics_sheet(window); };
}
