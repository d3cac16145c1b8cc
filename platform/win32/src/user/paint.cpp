// Update regions and painting. The window manager keeps each window's update rectangle and asks
// for WM_PAINT when the queue is otherwise idle; the pixels live in GDI's window surfaces.
#include "user_internal.h"

#include "gdi/gdi_internal.h"
#include "win32/errors.h"
#include "win32/text.h"

#include <algorithm>

using namespace ovw;
using namespace ovw::user;

namespace {

RECT client_rect_of(const Window& w) {
  RECT c = client_insets_rect(w);
  return {0, 0, c.right - c.left, c.bottom - c.top};
}

void union_into(RECT& dst, const RECT& r) {
  if (dst.right <= dst.left || dst.bottom <= dst.top) {
    dst = r;
    return;
  }
  dst.left = std::min(dst.left, r.left);
  dst.top = std::min(dst.top, r.top);
  dst.right = std::max(dst.right, r.right);
  dst.bottom = std::max(dst.bottom, r.bottom);
}

// A group box draws only its frame and caption: what lies inside it shows through.
bool shows_siblings_through(const Window& w) {
  return w.cls && u16icmp(w.cls->name.c_str(), u"Button") == 0 && (w.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// The visible children of a window with their rectangles, bottom of the z-order first, for GDI's
// composed window pictures. Windows that show their siblings through come first of all, so the
// controls they frame stay visible over them.
std::vector<gdi::WindowChild> children_for_gdi(HWND parent) {
  std::vector<gdi::WindowChild> out;
  WmGuard g(wm_lock());
  auto w = get_window(parent);
  if (!w) return out;
  for (bool through : {true, false})
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
      auto c = get_window(*it);
      if (c && (c->style & WS_VISIBLE) && !c->destroying && shows_siblings_through(*c) == through) {
        const RECT in = client_insets_rect(*c);
        out.push_back({*it, c->rect, POINT{in.left, in.top}});
      }
    }
  return out;
}

[[maybe_unused]] const bool g_registered = (gdi::set_child_enumerator(children_for_gdi), true);

// Before a picture of a window is taken, the paints waiting in it and in its children run, the
// parent's before its children's, as the queue would hand them out. Only the calling thread's
// windows are painted: another thread's paint would wait for that thread's loop.
void paint_pending(HWND hwnd) {
  std::vector<HWND> kids;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w || w->destroying || w->threadId != current_tid()) return;
    kids = w->children;
  }
  UpdateWindow(hwnd);
  for (HWND k : kids) paint_pending(k);
}

// The open drop-down lists of the controls in a window's top-level window, which a person sees
// over the window: their client rectangles in the window's client coordinates, bottom first.
std::vector<gdi::WindowChild> drop_lists_over(HWND hwnd) {
  std::vector<gdi::WindowChild> out;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root) return out;
  const POINT origin = client_origin_screen(hwnd);
  std::vector<HWND> order = top_level_windows();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    HWND t = *it;
    if (!IsWindowVisible(t) || !class_is(t, u"ComboLBox") || GetWindow(t, GW_OWNER) != root) continue;
    RECT c;
    GetClientRect(t, &c);
    const POINT at = client_origin_screen(t);
    out.push_back({t, RECT{at.x - origin.x, at.y - origin.y, at.x - origin.x + c.right, at.y - origin.y + c.bottom}});
  }
  return out;
}

[[maybe_unused]] const bool g_picture_hooks =
    (gdi::set_pending_painter(paint_pending), gdi::set_overlay_enumerator(drop_lists_over), true);

bool invalidate(HWND hwnd, const RECT* rect, bool erase) {
  DWORD tid;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return false;
    RECT cr = client_rect_of(*w);
    RECT r = rect ? *rect : cr;
    r.left = std::max(r.left, cr.left);
    r.top = std::max(r.top, cr.top);
    r.right = std::min(r.right, cr.right);
    r.bottom = std::min(r.bottom, cr.bottom);
    if (r.right <= r.left || r.bottom <= r.top) {
      // An empty area of a window with an empty client still asks for one paint.
      if (cr.right > cr.left && cr.bottom > cr.top) return true;
      r = cr;
    }
    if (!w->needsPaint) w->updateRect = r;
    else union_into(w->updateRect, r);
    w->needsPaint = true;
    w->needsErase = w->needsErase || erase;
    tid = w->threadId;
  }
  wake_thread(tid);
  return true;
}

HDC client_dc(HWND hwnd) {
  RECT cr;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return nullptr;
    cr = client_rect_of(*w);
  }
  if (!gdi::window_surface_exists(hwnd)) surface_update(hwnd);
  return gdi::window_dc_create(hwnd, hwnd, POINT{0, 0}, cr);
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    for (HWND t : top_level_windows()) invalidate(t, nullptr, erase);
    return TRUE;
  }
  if (!invalidate(hwnd, rect, erase)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    w->needsPaint = false;
    w->needsErase = false;
    w->updateRect = {};
    return TRUE;
  }
  // A rectangle that covers the whole update area validates it; a part keeps the window waiting.
  RECT& u = w->updateRect;
  if (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom) {
    w->needsPaint = false;
    w->needsErase = false;
    u = {};
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  bool pending;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    pending = w->needsPaint;
    if (rect) *rect = pending ? w->updateRect : RECT{0, 0, 0, 0};
  }
  return pending ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  bool pending;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    pending = w && w->needsPaint && w->redraw && IsWindowVisible(hwnd);
  }
  if (pending) {
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    ValidateRect(hwnd, nullptr);
  }
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (flags & RDW_INVALIDATE) invalidate(hwnd, rect, (flags & RDW_ERASE) != 0);
  if ((flags & RDW_INVALIDATE) && (flags & RDW_FRAME)) {
    WmGuard g(wm_lock());
    if (auto w = get_window(hwnd)) w->framePending = true;
  }
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_ALLCHILDREN) {
    std::vector<HWND> kids;
    {
      WmGuard g(wm_lock());
      if (auto w = get_window(hwnd)) kids = w->children;
    }
    for (HWND k : kids) RedrawWindow(k, nullptr, nullptr, flags);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  bool erase;
  {
    WmGuard g(wm_lock());
    auto w = checked_window(hwnd);
    if (!w) return nullptr;
    ps->rcPaint = w->needsPaint ? w->updateRect : RECT{0, 0, 0, 0};
    erase = w->needsErase;
    w->needsPaint = false;
    w->needsErase = false;
    w->updateRect = {};
  }
  // The frame first, when it changed since it was last painted.
  bool frame = false;
  {
    WmGuard g(wm_lock());
    if (auto w = get_window(hwnd)) {
      frame = w->framePending;
      w->framePending = false;
    }
  }
  if (frame) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  ps->hdc = client_dc(hwnd);
  if (erase && ps->hdc) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  else ps->fErase = erase ? TRUE : FALSE;
  return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) gdi::window_dc_release(ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd || hwnd == GetDesktopWindow()) return gdi::screen_dc_create();
  return client_dc(hwnd);
}

// A window with a frame paints it on a surface of the whole window; one without has its client
// area only.
HDC GetWindowDC(HWND hwnd) {
  int width = 0, height = 0;
  bool framed = false;
  if (hwnd && hwnd != GetDesktopWindow()) {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return nullptr;
    const RECT in = client_insets_rect(*w);
    width = w->rect.right - w->rect.left;
    height = w->rect.bottom - w->rect.top;
    framed = in.left || in.top || in.right != width || in.bottom != height;
  }
  return framed ? gdi::frame_dc_create(hwnd, width, height) : GetDC(hwnd);
}

int ReleaseDC(HWND, HDC dc) { return gdi::window_dc_release(dc) ? 1 : 0; }

// The client area's pixels (or those of `rect`) move by (dx, dy); what they leave is invalidated
// with erase. Without a rectangle the children move along, as the content they sit on does.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
  RECT cr;
  std::vector<HWND> kids;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    cr = client_rect_of(*w);
    if (!rect) kids = w->children;
  }
  RECT area = rect ? *rect : cr;
  if (clip) {
    area.left = std::max(area.left, clip->left);
    area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right);
    area.bottom = std::min(area.bottom, clip->bottom);
  }
  area.left = std::max(area.left, cr.left);
  area.top = std::max(area.top, cr.top);
  area.right = std::min(area.right, cr.right);
  area.bottom = std::min(area.bottom, cr.bottom);
  if (area.right > area.left && area.bottom > area.top && (dx || dy)) {
    // The part of the area whose pixels stay inside it after the move.
    RECT src{std::max(area.left, area.left - dx), std::max(area.top, area.top - dy),
             std::min(area.right, area.right - dx), std::min(area.bottom, area.bottom - dy)};
    if (src.right > src.left && src.bottom > src.top) {
      if (HDC dc = GetDC(hwnd)) {
        BitBlt(dc, src.left + dx, src.top + dy, src.right - src.left, src.bottom - src.top, dc, src.left, src.top,
               SRCCOPY);
        ReleaseDC(hwnd, dc);
      }
    }
    // The strips that were uncovered.
    if (dy > 0) {
      RECT r{area.left, area.top, area.right, std::min(area.bottom, area.top + dy)};
      invalidate(hwnd, &r, true);
    } else if (dy < 0) {
      RECT r{area.left, std::max(area.top, area.bottom + dy), area.right, area.bottom};
      invalidate(hwnd, &r, true);
    }
    if (dx > 0) {
      RECT r{area.left, area.top, std::min(area.right, area.left + dx), area.bottom};
      invalidate(hwnd, &r, true);
    } else if (dx < 0) {
      RECT r{std::max(area.left, area.right + dx), area.top, area.right, area.bottom};
      invalidate(hwnd, &r, true);
    }
  }
  for (HWND k : kids) {
    RECT wr;
    if (!GetWindowRect(k, &wr)) continue;
    POINT tl{wr.left, wr.top};
    ScreenToClient(hwnd, &tl);
    SetWindowPos(k, nullptr, tl.x + dx, tl.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}
