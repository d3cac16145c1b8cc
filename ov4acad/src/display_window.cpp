// The display window ("OVACADDISPLAY"), in which the core's display thread draws the current render
// view: the region the user drags in it with the rubber band, the lighting value under the mouse,
// and the sizing of a view's display window to the aspect ratio of its image.
#include "host_parts.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/sys_calls.h"
#include "ov4acad/units.h"
#include "render_windows.h"
#include "viewport_image.h"

#include <win32/user.h>

#include <algorithm>

namespace {

// Handles the mouse in the display window through one state, region.selection: at 1 the next
// left-button release sets the anchor, at 2 the band follows the mouse, and a second release
// stores the region and returns the state to 0. The button need not be held in between. Outside a
// band drag, mouse moves feed the value window if one is set. Sizing is separate: it fits a screen
// rectangle to the view's aspect, then moves the view's window there.
constexpr int kRegionCursor = 133;

ov4::RenderRegion g_region;
HWND g_value_window = nullptr;

// The band of a selection: its anchor and the corner last drawn (client pixels, y down).
POINT g_anchor{}, g_corner{};
// True while a band is on screen at g_corner; it must be erased with exactly those corners before
// another is drawn.
bool g_band_drawn = false;

// Draws the band from the anchor to the corner; drawn twice it is gone again.
void draw_band(HWND window, POINT a, POINT b) {
  HDC dc = GetDC(window);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // This mode is its own inverse, so repeating the same rectangle restores the pixels; the null
  // brush keeps the interior untouched.
  const int mode = SetROP2(dc, R2_NOTXORPEN);
  Rectangle(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  SetROP2(dc, mode);
  SelectObject(dc, brush);
  SelectObject(dc, pen);
  ReleaseDC(window, dc);
}

HCURSOR region_cursor() {
  static const HCURSOR cursor = LoadCursorW(ov4::resource_module(), MAKEINTRESOURCEW(kRegionCursor));
  return cursor;
}

}  // namespace

ov4::RenderRegion& ov4::render_region() { return g_region; }
HWND& ov4::analysis_value_window() { return g_value_window; }

LRESULT CALLBACK ac_display_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ov4::RenderRegion& region = g_region;
  switch (msg) {
    case WM_CREATE:
      return 0;
    case WM_ERASEBKGND:
      ov_display_repaint();
      break;
    case WM_SETCURSOR:
      if (region.selection != 0 || g_value_window) {
        SetCursor(region_cursor());
        // Returning nonzero ends cursor handling, so the default procedure cannot put the class
        // cursor back.
        return 1;
      }
      break;
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // The value readout also runs at selection 1, until the anchor is set.
      if (region.selection < 2 && g_value_window) {
        ov_display_get_cursor_value(0, g_value_window, hwnd, p.x, p.y);
      } else if (region.selection == 2) {
        if (g_band_drawn) draw_band(hwnd, g_anchor, g_corner);
        draw_band(hwnd, g_anchor, p);
        g_corner = p;
        g_band_drawn = true;
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (region.selection == 1) {
        g_anchor = g_corner = p;
        g_band_drawn = false;
        region.selection = 2;
      } else if (region.selection == 2) {
        if (g_band_drawn) draw_band(hwnd, g_anchor, g_corner);
        g_band_drawn = false;
        RECT client{};
        GetClientRect(hwnd, &client);
        const double w = client.right - client.left, h = client.bottom - client.top;
        const int x0 = std::min(g_anchor.x, p.x), x1 = std::max(g_anchor.x, p.x);
        const int y0 = std::min(g_anchor.y, p.y), y1 = std::max(g_anchor.y, p.y);
        // Fractions and pixels are both measured from the bottom edge, so y is flipped: in a
        // client 400 high, a band from y 40 to 300 gives bottom 0.25, top 0.9, and pixels 100 and
        // 360.
        region.left = x0 / w;
        region.bottom = (h - y1) / h;
        region.right = x1 / w;
        region.top = (h - y0) / h;
        region.pixels[0] = x0;
        region.pixels[1] = int(h) - y1;
        region.pixels[2] = x1;
        region.pixels[3] = int(h) - y0;
        region.selection = 0;
      }
      return 0;
    }
    default:
      break;
  }
  return ov_DefWindowProc(hwnd, msg, wp, lp);
}

int host_size_display_window(_OV3_RENDER_VIEW* view, const RECT* rect) {
  RECT r = *rect;
  const double a = view->pixel_aspect;
  // An aspect of -1 or a view of kind 1 takes the whole rectangle. Otherwise the aspect is height
  // over width: with w and h both 400, 0.75 trims 50 from top and bottom, while 2 trims 100 from
  // left and right.
  if (a != -1.0 && view->kind != 1) {
    const int h = r.bottom - r.top + 1, w = r.right - r.left;
    if (a / (double(h) / w) < 1) {
      const int shrink = (h - int(w * a)) / 2;
      r.top += shrink;
      r.bottom -= shrink;
    } else {
      const int shrink = (w - int(h / a)) / 2;
      r.left += shrink;
      r.right -= shrink;
    }
  }
  view->requested_rect[0] = view->requested_rect[1] = 0;
  view->requested_rect[2] = r.right - r.left;
  view->requested_rect[3] = r.bottom - r.top;
  ov_display_adjust_bounds(view);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  // The rectangle arrives in screen coordinates, but MoveWindow places a child in its parent's
  // client coordinates.
  MapWindowPoints(nullptr, GetParent(view->window), corners, 2);
  return MoveWindow(view->window, corners[0].x, corners[0].y, corners[1].x - corners[0].x + 1,
                    corners[1].y - corners[0].y + 1, TRUE);
}

void ov4::install_display_window(HostParts& p) {
  p.display_window_proc = ac_display_window_proc;
  // A null document or a view index out of range is ignored.
  p.size_display_window = [](_OV3_DOCUMENT* doc, int view, const RECT* area) {
    if (doc && view >= 0 && view < OV_DOCUMENT_VIEWS) host_size_display_window(&doc->views[view], area);
  };
}
