#pragma once
// What the window manager and GDI tell each other. The window manager owns windows, their sizes and
// their order; GDI owns the pixels. Each window that can be drawn on has a surface of its client
// size, which the window manager creates, resizes and frees; GetDC/BeginPaint make a DC on a surface
// (a child window may have a surface of its own, or draw into its parent's through an origin and a
// clip); GetDC(NULL) is the screen.
#include "win32/gdi.h"

#include <vector>

namespace ovw::gdi {

// Creates the window's surface on the first call, else resizes it keeping what lies in both sizes.
// The surface has the screen's format at the time it is made.
void window_surface_resize(HWND hwnd, int width, int height);
void window_surface_free(HWND hwnd);
bool window_surface_exists(HWND hwnd);

// A DC that draws on surfaceOwner's surface for the window `forWindow`: logical (0, 0) lies at
// `origin` on the surface, and nothing outside `clip` (surface coordinates) is touched. Null when
// surfaceOwner has no surface.
HDC window_dc_create(HWND surfaceOwner, HWND forWindow, POINT origin, const RECT& clip);
// GetWindowDC of a window with a frame: a DC on a surface of the whole window (0, 0 its top-left
// corner), kept beside the client's, on which the window paints its frame (WM_NCPAINT). Made on the
// first call, resized to the window's size on each.
HDC frame_dc_create(HWND hwnd, int width, int height);
HDC screen_dc_create();
// ReleaseDC/EndPaint: frees a DC made by the two calls above; false for any other handle.
bool window_dc_release(HDC hdc);
// The window a DC was made for (null for the screen, memory DCs and stale handles).
HWND window_dc_window(HDC hdc);

// How GDI learns a window's children for composing a window picture: the visible children with
// their rectangles in the parent's client coordinates, bottom of the z-order first; a child's frame
// (when it painted one) lies under its client area.
struct WindowChild {
  HWND hwnd;
  RECT rect;
  POINT client;  // where the child's client area lies in its window rectangle
};
using ChildEnumerator = std::vector<WindowChild> (*)(HWND parent);
void set_child_enumerator(ChildEnumerator fn);
// What else a picture of a window needs of the window manager, asked outside GDI's lock: the paints
// still waiting in the window and its children run first (the picture shows what the controls
// hold, not what they held when last painted), and the pop-ups shown over the window (an open
// drop-down's list) are drawn on it, each with its rectangle in the window's client coordinates,
// bottom of the z-order first.
using PendingPainter = void (*)(HWND window);
void set_pending_painter(PendingPainter fn);
using OverlayEnumerator = std::vector<WindowChild> (*)(HWND window);
void set_overlay_enumerator(OverlayEnumerator fn);

// System colours (COLOR_* indexes) used by DrawEdge and by FillRect with a colour-index brush: the
// window manager's GetSysColor, or the reader handed over here.
using SysColorSource = COLORREF (*)(int index);
void set_sys_color_source(SysColorSource fn);
COLORREF sys_color(int index);

// Told, outside GDI's lock, when realising a window's palette changed the system palette of a
// palette screen: the window manager then tells every top-level window (WM_PALETTECHANGED).
using PaletteChangedSink = void (*)(HWND realisedBy);
void set_palette_changed_sink(PaletteChangedSink fn);

// One top-level window as the screen shows it, for the screen's picture: its rectangle and client
// origin, its opacity (255 when none), the ARGB picture of a layered window (empty when it has
// none: its surface shows), and its window region as a mask over a box (window coordinates).
struct ScreenLayer {
  HWND hwnd = nullptr;
  RECT rect{};
  POINT client{};
  int alpha = 255;
  std::vector<uint32_t> argb;
  int argbWidth = 0, argbHeight = 0;
  bool hasRegion = false;
  RECT regionBox{};
  std::vector<uint8_t> regionMask;
};
// Composes the layers, bottom first, over black inside `area` and writes the PNG.
bool save_screen_png(const std::vector<ScreenLayer>& layers, const RECT& area, const std::string& path);

}  // namespace ovw::gdi
