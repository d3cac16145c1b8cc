// Drag lists: list boxes that report drags of their entries to their parent.
#include "win32/drag_list.h"

#include "win32/kernel.h"
#include "win32/text.h"
#include "win32/user.h"

#include <map>
#include <mutex>

namespace {

// Turns an ordinary list box into one that tells its parent when an entry is dragged. MakeDragList
// puts drag_list_proc in front of the box's own window procedure and keeps the old one in g_lists,
// which g_lock guards. A left press on an entry asks the parent whether a drag may begin; if so,
// moves, the release, Escape or a lost capture are sent to it as further notifications.
// LBItemFromPt finds the entry under a screen point and can scroll the box.
struct DragList {
  WNDPROC old = nullptr;
  bool dragging = false;
  DWORD lastScroll = 0;
};

std::mutex g_lock;
std::map<HWND, DragList> g_lists;

UINT drag_message() {
  static const UINT id = RegisterWindowMessageW(DRAGLISTMSGSTRING);
  return id;
}

LRESULT notify(HWND h, UINT code, POINT screen) {
  // The record lives on this stack frame, so the parent may read it only while SendMessageW runs.
  // Without a parent the result is 0, which refuses a DL_BEGINDRAG.
  DRAGLISTINFO info{code, h, screen};
  HWND parent = GetParent(h);
  return parent ? SendMessageW(parent, drag_message(), WPARAM(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&info)) : 0;
}

POINT screen_of(HWND h, LPARAM lp) {
  // The halves are signed: with the capture held the pointer can be left of or above the box, and
  // 0xFFFB must read as -5, not 65531.
  POINT p{short(LOWORD(lp)), short(HIWORD(lp))};
  ClientToScreen(h, &p);
  return p;
}

LRESULT CALLBACK drag_list_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC old = nullptr;
  bool dragging = false;
  {
    // The lock covers only this copy. The old procedure and the parent can send messages back into
    // this one, and std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_lists.find(h);
    if (it == g_lists.end()) return DefWindowProcW(h, msg, wp, lp);
    old = it->second.old;
    dragging = it->second.dragging;
  }
  auto set_dragging = [&](bool on) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_lists.find(h);
    if (it != g_lists.end()) it->second.dragging = on;
  };
  switch (msg) {
    case WM_LBUTTONDOWN: {
      // The list box handles the press first, so the parent is asked after the box has acted on
      // it.
      const LRESULT r = CallWindowProcW(old, h, msg, wp, lp);
      const POINT at = screen_of(h, lp);
      if (LBItemFromPt(h, at, FALSE) >= 0 && notify(h, DL_BEGINDRAG, at)) {
        set_dragging(true);
        SetCapture(h);
      }
      return r;
    }
    case WM_MOUSEMOVE:
      if (dragging) {
        notify(h, DL_DRAGGING, screen_of(h, lp));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (dragging) {
        // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once,
        // and a flag still set would report a cancel before the drop.
        set_dragging(false);
        if (GetCapture() == h) ReleaseCapture();
        notify(h, DL_DROPPED, screen_of(h, lp));
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (dragging && wp == VK_ESCAPE) {
        set_dragging(false);
        if (GetCapture() == h) ReleaseCapture();
        POINT at{};
        GetCursorPos(&at);
        notify(h, DL_CANCELDRAG, at);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      if (dragging && reinterpret_cast<HWND>(lp) != h) {
        set_dragging(false);
        POINT at{};
        GetCursorPos(&at);
        notify(h, DL_CANCELDRAG, at);
      }
      break;
    case WM_NCDESTROY: {
      const LRESULT r = CallWindowProcW(old, h, msg, wp, lp);
      std::lock_guard<std::mutex> hold(g_lock);
      // Erased only after the old procedure has run, since a window without an entry gets
      // DefWindowProcW instead.
      g_lists.erase(h);
      return r;
    }
  }
  return CallWindowProcW(old, h, msg, wp, lp);
}

}  // namespace

BOOL MakeDragList(HWND listBox) {
  WCHAR cls[32] = {};
  if (!IsWindow(listBox) || !GetClassNameW(listBox, cls, 32) || lstrcmpiW(cls, WC_LISTBOXW) != 0) return FALSE;
  drag_message();
  std::lock_guard<std::mutex> hold(g_lock);
  // A second subclassing would store drag_list_proc as its own old procedure and recurse without
  // end.
  if (g_lists.count(listBox)) return TRUE;
  DragList& list = g_lists[listBox];
  list.old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(listBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&drag_list_proc)));
  return TRUE;
}

int LBItemFromPt(HWND listBox, POINT screen, BOOL autoScroll) {
  if (!IsWindow(listBox)) return -1;
  POINT p = screen;
  ScreenToClient(listBox, &p);
  RECT client{};
  GetClientRect(listBox, &client);
  const int count = int(SendMessageW(listBox, LB_GETCOUNT, 0, 0));
  const int top = int(SendMessageW(listBox, LB_GETTOPINDEX, 0, 0));
  if (p.x < client.left || p.x >= client.right) return -1;
  if (p.y < client.top || p.y >= client.bottom) {
    if (autoScroll) {
      // Outside above or below: scroll one entry towards the point, not oftener than every 100 ms.
      const DWORD now = GetTickCount();
      bool due = false;
      {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_lists.find(listBox);
        // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x60 gives 112,
        // so a scroll is due. Boxes not in g_lists never scroll here.
        if (it != g_lists.end() && now - it->second.lastScroll >= 100) {
          it->second.lastScroll = now;
          due = true;
        }
      }
      if (due) {
        const int next = p.y < client.top ? top - 1 : top + 1;
        if (next >= 0 && next < count) SendMessageW(listBox, LB_SETTOPINDEX, WPARAM(next), 0);
      }
    }
    return -1;
  }
  for (int i = top; i < count; ++i) {
    RECT r{};
    if (SendMessageW(listBox, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR) break;
    if (r.top > client.bottom) break;
    // The bottom edge belongs to the next entry; a point below the last entry ends with -1.
    if (p.y >= r.top && p.y < r.bottom) return i;
  }
  return -1;
}
