#pragma once
#include "ov3/radiosity.h"
// State the display thread shares between its files: the mailbox, the switches, the image DIB
// section and the lighting-analysis scale.
#include <windows.h>

#include <atomic>

#include "core/core_state.h"
#include "ov3/display.h"

struct _OV3_RENDER_VIEW;

#ifndef WM_QUERYNEWPALETTE
#define WM_QUERYNEWPALETTE 0x030F
#endif
#ifndef WM_PALETTECHANGED
#define WM_PALETTECHANGED 0x0311
#endif

struct OvDisplayState {
  std::atomic<int> running{0};
  std::atomic<int> off{0};
  std::atomic<int> gl_ready{0};
  std::atomic<void*> external{nullptr};
  std::atomic<int> raytrace_disabled{0};
  std::atomic<DWORD> last_display_time{0};
  UINT cursor_message = 0;
  DWORD init_thread = 0;
  std::atomic<DWORD> thread_id{0};
  HCURSOR wait_cursor = nullptr;
  std::atomic<int> wait_cursor_shown{0};
  HDC gl_dc = nullptr;

  // The image display's DIB section; only the display thread touches it.
  HBITMAP dib = nullptr;
  HDC dib_dc = nullptr;
  HGDIOBJ dib_previous = nullptr;
  BYTE* dib_bits = nullptr;
  int dib_row_length = 0;
  int dib_depth = 0;
  int dib_width = 0;
  int dib_height = 0;

  // The false-colour scale of the lighting analysis.
  double scale_minimum = 0.0;
  double scale_maximum = 0.0;
  double scale_range = 0.0;
  double domain[2] = {0.0, 1.0};
  double units = 1.0;
  // How the radiosity vertices are coloured, and the record kept while an analysis shows.
  _OV3_RAD_TONE vertex_tone{};
  _OV3_RAD_TONE saved_tone{};
  bool tone_saved = false;
};

// Visible outside the library only for the core's own tests.
OV3_STATE OvDisplayState& ov_display_state();

// Pending flag of the mailbox: read, set and cleared atomically; clearing wakes every waiter.
int ov_display_pending_get();
OV3_STATE void ov_display_pending_set(int value);  // visible to the core's tests as well

// A document about to be freed stops being the one the display shows; returns once no message
// the thread took can still be reading it.
void ov_display_forget_document(const _OV3_DOCUMENT* document);

// Image width and height a view shows: its buffer's, else the view's own.
void ov_view_image_size(const _OV3_RENDER_VIEW* view, int* width, int* height);
// Displayed rectangle in window pixels (right - left + 1, bottom - top + 1).
void ov_view_display_size(const _OV3_RENDER_VIEW* view, int* width, int* height);

// Draws the view's image into the window; 0 when there is nothing to draw.
int ov_show_raytrace_image(_OV3_RENDER_VIEW* view);

// Legend of the lighting analysis: label k (0..8) of the scale as the strip shows it, and the strip
// drawn across the bottom 100 pixels of the window.
OV3_STATE int ov_legend_label(const _OV3_RENDER_VIEW* view, int k, WCHAR* text, int chars);
int ov_draw_legend(_OV3_RENDER_VIEW* view, HWND window);
