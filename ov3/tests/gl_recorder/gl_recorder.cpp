// A stand-in for the OpenGL module in the core's tests: it exports the 22 entries the core binds and
// records what the core asks of them, so that a test reads the exact sequence a model view draws.
// Consecutive scans of one kind are recorded once, with their count.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ov3/document.h"
#include "ov3/prim.h"

#define RECORDER_API extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
std::vector<std::string> g_log;
std::string g_last_scan;
int g_last_count = 0;
std::vector<RECT> g_view_rects;
std::vector<double> g_far_clips;
std::vector<int> g_stencil_values;
constexpr float kShown = -1.0f;
int g_stencil_passes = 0;
int g_changed[4][4][2];  // pass, stencil value, changed
int g_bands[4];
int g_band_rows[4];

void flush_scan() {
  if (g_last_count) g_log.push_back(g_last_scan + " x" + std::to_string(g_last_count));
  g_last_scan.clear();
  g_last_count = 0;
}

void call(const std::string& entry) {
  std::lock_guard<std::mutex> guard(g_mutex);
  flush_scan();
  g_log.push_back(entry);
}

int scan(const char* entry, const _OV3_DRAW_ITEM* item) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const std::string name = std::string(entry) + (item->kind == 2 ? " line" : "");
  if (name != g_last_scan) flush_scan();
  g_last_scan = name;
  ++g_last_count;
  return 1;
}

std::string hex(int flags) {
  char text[16];
  snprintf(text, sizeof text, "0x%x", flags);
  return text;
}

}  // namespace

RECORDER_API int gl_scan_triangle(_OV3_DRAW_ITEM* item) { return scan("gl_scan_triangle", item); }
RECORDER_API int gl_scan_and_light_triangle(_OV3_DRAW_ITEM* item) { return scan("gl_scan_and_light_triangle", item); }
RECORDER_API int gl_scan_triangle_with_edges(_OV3_DRAW_ITEM* item) { return scan("gl_scan_triangle_with_edges", item); }
RECORDER_API int gl_scan_triangle_stencil(_OV3_DRAW_ITEM* item, int value) {
  {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_stencil_values.push_back(value);
  }
  return scan("gl_scan_triangle_stencil", item);
}
RECORDER_API int gl_scan_edges(_OV3_DRAW_ITEM* item) { return scan("gl_scan_edges", item); }
RECORDER_API int gl_scan_lines(_OV3_DRAW_ITEM* item) { return scan("gl_scan_lines", item); }
RECORDER_API int gl_begin_scan(int flags) {
  call("gl_begin_scan " + hex(flags));
  return 1;
}
RECORDER_API int gl_end_scan(int flags) {
  if (flags & 4) {
    std::lock_guard<std::mutex> guard(g_mutex);
    ++g_stencil_passes;
  }
  call("gl_end_scan " + hex(flags));
  return 1;
}
RECORDER_API int gl_display(HDC, RECT*) {
  call("gl_display");
  return 1;
}
RECORDER_API int gl_setup_view(_OV3_RENDER_VIEW* view, HWND, RECT* rect) {
  call("gl_setup_view");
  std::lock_guard<std::mutex> guard(g_mutex);
  g_view_rects.push_back(*rect);
  g_far_clips.push_back(view->far_clip);
  return 1;
}
RECORDER_API HGLRC gl_init(HDC, RECT*) { return reinterpret_cast<HGLRC>(1); }
RECORDER_API int gl_term(void) { return 1; }
RECORDER_API int gl_read_pixel(int, int, float*) { return 1; }
// The progressive preview's view of the frame: every shown pixel reads as the marker colour and its
// stencil value is x mod 4; a write-back counts, per stencil pass, which pixels came back changed.

RECORDER_API int gl_read_pixel_block(int, int, int w, int h, float* rgb) {
  for (int i = 0; i < 3 * w * h; ++i) rgb[i] = kShown;
  return 1;
}
RECORDER_API int gl_write_pixel_block(int x, int, int w, int h, const float* rgb) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const int pass = std::min(g_stencil_passes, 3);
  for (int r = 0; r < h; ++r)
    for (int i = 0; i < w; ++i) {
      const float* p = rgb + 3 * (r * w + i);
      ++g_changed[pass][(x + i) % 4][p[0] != kShown || p[1] != kShown || p[2] != kShown];
    }
  return 1;
}
RECORDER_API int gl_write_pixel_block_char(int x, int y, int w, int h, double, double, const BYTE*) {
  call("gl_write_pixel_block_char " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
       std::to_string(h));
  return 1;
}
RECORDER_API int gl_read_stencil_buffer(int x, int, int w, int h, BYTE* out) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const int pass = std::min(g_stencil_passes, 3);
  ++g_bands[pass];
  g_band_rows[pass] = h;
  for (int r = 0; r < h; ++r)
    for (int i = 0; i < w; ++i) out[r * w + i] = static_cast<BYTE>((x + i) % 4);
  return 1;
}
RECORDER_API int gl_setup_raster(HWND, RECT*, int back_buffer) {
  call("gl_setup_raster " + std::to_string(back_buffer));
  return 1;
}
RECORDER_API HPALETTE gl_palette(HDC, int, const int*) { return nullptr; }
RECORDER_API void gl_dither(int) {}
RECORDER_API void gl_clear(const float*) { call("gl_clear"); }
RECORDER_API void gl_clear_depth(void) { call("gl_clear_depth"); }

// What the test reads: the calls since the last reset, the rectangles and far clips the views were
// set up with, and the stencil values in scan order.
RECORDER_API void gl_recorder_reset(void) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_log.clear();
  g_last_scan.clear();
  g_last_count = 0;
  g_view_rects.clear();
  g_far_clips.clear();
  g_stencil_values.clear();
  g_stencil_passes = 0;
  std::memset(g_changed, 0, sizeof g_changed);
  std::memset(g_bands, 0, sizeof g_bands);
  std::memset(g_band_rows, 0, sizeof g_band_rows);
}
// The preview's counts after stencil pass `pass` (1 the first): pixels of a stencil value written
// back changed or as shown, the bands read and the rows of the last one.
RECORDER_API int gl_recorder_preview_pixels(int pass, int stencil, int changed) {
  return g_changed[pass][stencil][changed];
}
RECORDER_API int gl_recorder_preview_bands(int pass, int* last_rows) {
  *last_rows = g_band_rows[pass];
  return g_bands[pass];
}
RECORDER_API const std::vector<std::string>* gl_recorder_log(void) {
  std::lock_guard<std::mutex> guard(g_mutex);
  flush_scan();
  return &g_log;
}
RECORDER_API const std::vector<RECT>* gl_recorder_view_rects(void) { return &g_view_rects; }
RECORDER_API const std::vector<double>* gl_recorder_far_clips(void) { return &g_far_clips; }
RECORDER_API const std::vector<int>* gl_recorder_stencil_values(void) { return &g_stencil_values; }
