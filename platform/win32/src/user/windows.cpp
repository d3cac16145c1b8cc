// Window classes and windows: creation and destruction, the window tree, styles and window data,
// positions, texts, visibility and enabling, and the default window procedure.
#include "user_internal.h"
#include "other_process_windows.h"

#include "win32/errors.h"
#include "win32/text.h"
#include "win32/user_sizing.h"
#include "win32/nonclient.h"
#include "gdi/gdi_internal.h"
#include "win32/gdi.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <type_traits>
#include <map>

namespace ovw::user {

// Keeps the process's window classes and windows, and runs their creation, moving, showing and
// destruction as exchanges of messages. The lists and window fields are changed under one
// recursive lock, which is let go before most messages are sent; afterwards the handle is looked
// up again, because a procedure may have destroyed the window. Moves pass through set_window_pos,
// which asks, applies and tells, and the default procedure turns its last message into WM_MOVE and
// WM_SIZE. Child rectangles are relative to the parent's client area, top-level ones to the
// screen.
std::recursive_mutex& wm_lock() {
  static std::recursive_mutex* m = new std::recursive_mutex;  // never destroyed: used at exit
  return *m;
}

namespace {

// Classes stand in the order they were registered, which is also the order they are searched. The
// pointers are shared with the windows made from a class, so an entry taken out of the table stays
// valid for whoever still holds it.
struct ClassTable {
  std::vector<std::shared_ptr<WndClass>> classes;
};
// Allocated on first use and never freed, like the lock, so it can still be reached while the
// process exits. Callers hold wm_lock while they use the reference.
ClassTable& classes() {
  static ClassTable* t = new ClassTable;
  return *t;
}

// Windows in creation order and the top-level z-order (top first).
std::vector<HWND>& window_list() {
  // Children and top-level windows are both listed here. The desktop window is not, because
  // GetDesktopWindow gives it a handle without adding it to a list.
  static std::vector<HWND>* v = new std::vector<HWND>;
  return *v;
}
// Holds the windows that have no parent, owned pop-ups included. Index 0 is the topmost window, so
// hit testing walks forward and stops at the first match.
std::vector<HWND>& top_order() {
  static std::vector<HWND>* v = new std::vector<HWND>;
  return *v;
}

// Made once; read by any thread (the inbox's thread asks IsWindow of windows named by handle).
std::atomic<HWND> g_desktop{nullptr};

}  // namespace

// The global atom table shared by class names and registered window messages.
ATOM atom_for(std::u16string_view name, bool create);
std::u16string atom_name(ATOM atom);

// The result is null when the handle does not lead to a window, and callers must test for that. A
// pointer got before a message was sent does not prove that the window still exists afterwards, so
// code here asks again.
WindowPtr get_window(HWND hwnd) { return handle_get<Window>(hwnd, ObjKind::Window); }
// For entry points that report a bad handle to their caller. Internal steps use get_window
// instead, which leaves setting ERROR_INVALID_WINDOW_HANDLE to them.
WindowPtr checked_window(HWND hwnd) {
  WindowPtr w = get_window(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Returns a copy, so the caller can walk it without the lock while windows come and go. A handle
// in the copy may be dead by the time it is reached.
std::vector<HWND> all_windows() {
  WmGuard g(wm_lock());
  return window_list();
}

// A copy in z-order, top first. The enumerating functions call back into programs while walking
// it, and a callback may create, raise or destroy windows without upsetting the walk.
std::vector<HWND> top_level_windows() {
  WmGuard g(wm_lock());
  return top_order();
}

// The window shares ownership of the state. Replacing it drops the hold on the earlier state while
// the lock is still held, so a deleter that runs then must not wait for another thread that wants
// the lock.
void set_control_state(HWND hwnd, std::shared_ptr<void> state) {
  WmGuard g(wm_lock());
  if (auto w = get_window(hwnd)) w->control = std::move(state);
}

// Reads the stored text without sending WM_GETTEXT, so a procedure that answers that message
// itself is not asked. A missing window and an untitled one both give an empty string.
std::u16string window_text(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  return w ? w->text : std::u16string();
}

std::u16string class_name_of(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  return w && w->cls ? w->cls->name : std::u16string();
}

// The comparison goes through u16icmp, as the class lookup does. A missing window has an empty
// class name and matches nothing, not even an empty name.
bool class_is(HWND hwnd, const char16_t* name) {
  std::u16string n = class_name_of(hwnd);
  return !n.empty() && u16icmp(n.c_str(), name) == 0;
}

// ---- Classes ----------------------------------------------------------------------------------

static bool class_name_matches(const WndClass& c, LPCWSTR name) {
  // A name whose value fits in 16 bits is an atom, not a pointer, and must not be read as a
  // string. MAKEINTRESOURCE(0xC001), for example, is compared with the class's atom as the number
  // 0xC001.
  if (IS_INTRESOURCE(name)) return c.atom == ATOM(reinterpret_cast<uintptr_t>(name));
  return u16icmp(c.name.c_str(), name) == 0;
}

// Matches have a rank: an application class of the asking module is returned at once, then the
// first global class, then the first system class. A null instance on either side fits any module.
// An application can therefore register a name that a system class also has and get its own class
// back.
std::shared_ptr<WndClass> find_class(LPCWSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  register_system_classes();
  WmGuard g(wm_lock());
  std::shared_ptr<WndClass> global, sys;
  for (auto& c : classes().classes) {
    if (!class_name_matches(*c, name)) continue;
    if (c->system) {
      if (!sys) sys = c;
    } else if (c->style & CS_GLOBALCLASS) {
      if (!global) global = c;
    } else if (c->instance == instance || !instance || !c->instance) {
      // Returning inside the loop is what lets a module's own class win over a global or system
      // match that was met earlier; those are merely remembered until the walk ends.
      return c;
    }
  }
  return global ? global : sys;
}

static ATOM register_class(const WNDCLASSEXW& wc, bool system) {
  // A negative extra size has to be refused here: CreateWindowExW turns the window's extra size
  // into a size_t, and -1 would become an enormous allocation.
  if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbWndExtra < 0 || wc.cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WmGuard g(wm_lock());
  for (auto& c : classes().classes) {
    // Duplicates are looked for among classes of the same kind, so an application class may share
    // a name with a system class. Two application classes clash when both name and instance agree;
    // for system classes the name alone decides.
    if (c->system != system) continue;
    if (class_name_matches(*c, wc.lpszClassName) && (system || c->instance == wc.hInstance)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WndClass>();
  // A class may be registered by atom or by string. Name and atom are both filled in either way,
  // because later lookups may use the one or the other.
  if (IS_INTRESOURCE(wc.lpszClassName)) {
    c->atom = ATOM(reinterpret_cast<uintptr_t>(wc.lpszClassName));
    c->name = atom_name(c->atom);
  } else {
    c->name = wc.lpszClassName;
    c->atom = atom_for(c->name, true);
  }
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->clsExtra = wc.cbClsExtra;
  c->wndExtra = wc.cbWndExtra;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSm = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  // The menu is kept as a number or as a copied string, depending on how it was given. A null menu
  // name leaves menuId zero and menuName empty, which readers take as no class menu.
  if (wc.lpszMenuName) {
    if (IS_INTRESOURCE(wc.lpszMenuName))
      c->menuId = reinterpret_cast<UINT_PTR>(wc.lpszMenuName);
    else
      c->menuName = wc.lpszMenuName;
  }
  c->system = system;
  classes().classes.push_back(c);
  return c->atom;
}

// A second registration under the same name is turned down inside register_class and the first one
// stays. Nothing is returned, so a caller that needs the class looks it up with find_class, as
// GetDesktopWindow does.
void register_system_class(LPCWSTR name, WNDPROC proc, UINT style, int wndExtra, HCURSOR cursor) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = wndExtra;
  wc.hCursor = cursor;
  wc.lpszClassName = name;
  register_class(wc, true);
}

}  // namespace ovw::user

using namespace ovw;
using namespace ovw::user;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // The size must match exactly, since it is what tells that the caller's structure has the layout
  // read below.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  register_system_classes();
  return register_class(*wc, false);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The older structure has no small icon, so that field is null. Setting the size first lets the
  // value pass the size test of RegisterClassExW, where the remaining checks are made.
  WNDCLASSEXW ex{sizeof ex, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

// The instance must be equal to the registered one; a null instance is no wildcard here, unlike in
// find_class. System classes are passed over and so cannot be removed this way.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  WmGuard g(wm_lock());
  auto& v = classes().classes;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if ((*it)->system || !class_name_matches(**it, className) || (*it)->instance != instance) continue;
    // Children are in this list too, so a single control of the class is enough to refuse.
    // Comparing the shared pointers finds windows of this very registration, not of another class
    // with the same name.
    for (HWND h : window_list()) {
      auto w = get_window(h);
      if (w && w->cls == *it) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    }
    // Erasing invalidates the iterator, which is why the function returns at once instead of going
    // on with the loop.
    v.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

// The size field is written here and not checked, so the caller need not set it beforehand. The
// strings handed out point into the class object and are not copies, so the caller must neither
// free nor change them.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out) {
  auto c = find_class(className, instance);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  out->cbSize = sizeof *out;
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->clsExtra;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->instance;
  out->hIcon = c->icon;
  out->hIconSm = c->iconSm;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  // A numeric menu goes out in the same integer form in which it came in, and takes precedence
  // over a name. A class without a menu gives null.
  out->lpszMenuName = c->menuId ? MAKEINTRESOURCEW(c->menuId) : (c->menuName.empty() ? nullptr : c->menuName.c_str());
  out->lpszClassName = c->name.c_str();  // the class lives for the process
  // The atom doubles as the success value, and callers may keep it as a short name for the class.
  return c->atom;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* out) {
  // The extended query does the work, and its size and small icon are left out of the copy.
  // Nothing is written to the caller's structure when the class is not found.
  WNDCLASSEXW ex{};
  if (!out || !GetClassInfoExW(instance, className, &ex)) return FALSE;
  *out = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                   ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

namespace {
// Reads a class field an index names, and stores `value` into it when `set`; the old value, or 0
// with ERROR_INVALID_INDEX for an index that names none.
ULONG_PTR class_long(HWND hwnd, int index, bool set, LONG_PTR value) {
  WmGuard g(wm_lock());
  auto w = checked_window(hwnd);
  if (!w || !w->cls) return 0;
  // This is the object shared by the windows of the class, so a new cursor or background shows in
  // the others as well. A new procedure reaches just windows made later, because CreateWindowExW
  // copies the procedure into the window.
  WndClass& c = *w->cls;
  // One lambda serves handles, function pointers and numbers. The choice has to be made at compile
  // time, since reinterpret_cast suits the pointer fields and a plain conversion suits the numeric
  // ones. The old value is taken before the field is overwritten.
  auto swap = [&](auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    ULONG_PTR old;
    if constexpr (std::is_pointer_v<T>) {
      old = reinterpret_cast<ULONG_PTR>(field);
      if (set) field = reinterpret_cast<T>(value);
    } else {
      old = ULONG_PTR(field);
      if (set) field = T(value);
    }
    return old;
  };
  switch (index) {
    case GCLP_HCURSOR: return swap(c.cursor);
    case GCLP_HBRBACKGROUND: return swap(c.background);
    case GCLP_HICON: return swap(c.icon);
    case GCLP_HICONSM: return swap(c.iconSm);
    case GCLP_WNDPROC: return swap(c.proc);
    case GCL_STYLE: return swap(c.style);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}
}  // namespace

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) { return class_long(hwnd, index, false, 0); }
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) { return class_long(hwnd, index, true, value); }

int GetClassNameW(HWND hwnd, LPWSTR buf, int maxCount) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!buf || maxCount <= 0) return 0;
  std::u16string n = class_name_of(hwnd);
  // The copy is cut to maxCount - 1 characters plus the terminator, and the length returned is
  // that of the copy. A name of eight characters read with maxCount 5 gives four characters and
  // returns 4.
  lstrcpynW(buf, n.c_str(), maxCount);
  return lstrlenW(buf);
}

// ---- Geometry helpers -------------------------------------------------------------------------

namespace ovw::user {

// The non-client frame a style gives: borders, caption, menu bar and scroll bars.
static RECT frame_insets(DWORD style, DWORD exStyle, bool menu, bool scrolls) {
  // The first border style that applies sets the width, and the edge styles add to it. If the
  // sizing frame is 4 pixels, the client edge 2 and the caption 19, a sizable captioned window
  // with a client edge has 6 on the left, right and bottom and 25 on top.
  RECT r{0, 0, 0, 0};
  int b = 0;
  if (style & WS_THICKFRAME)
    b = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    b = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) b += GetSystemMetrics(SM_CXBORDER);
  r.left = r.top = r.right = r.bottom = b;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so both must be present. A plain
  // test for nonzero would give a caption to a window that has merely a border.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
  if (menu && !(style & WS_CHILD)) r.top += GetSystemMetrics(SM_CYMENU);
  // AdjustWindowRectEx asks without scroll bars, while the client area of a real window leaves
  // room for them.
  if (scrolls) {
    if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  }
  return r;
}

// The result is measured from the window's own top-left corner. It cannot turn inside out: a
// window 10 wide with insets of 6 on both sides gets left 6 and right max(6, 4) = 6, an empty
// client area. ncExtra holds what the window's procedure took beyond the styles' frame.
RECT client_insets_rect(const Window& w) {
  RECT in = frame_insets(w.style, w.exStyle, w.menu != nullptr, true);
  in.left += w.ncExtra.left;
  in.top += w.ncExtra.top;
  in.right += w.ncExtra.right;
  in.bottom += w.ncExtra.bottom;
  LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  RECT c{in.left, in.top, std::max<LONG>(in.left, width - in.right), std::max<LONG>(in.top, height - in.bottom)};
  return c;
}

// Screen position of a window's top-left corner.
static POINT window_origin_screen(HWND hwnd) {
  // Works together with client_origin_screen, each calling the other one level further up until a
  // window without a parent is reached. The lock is taken again at each level, which works because
  // it is recursive.
  WmGuard g(wm_lock());
  POINT p{0, 0};
  auto w = get_window(hwnd);
  if (!w) return p;
  p = {w->rect.left, w->rect.top};
  if (w->parent) {
    POINT o = client_origin_screen(w->parent);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

// Adds the client offset to the window's own origin. With a parent at (100, 50) whose client area
// starts at (4, 23), a child at (10, 10) has its corner at (114, 83); its own insets then come on
// top. A missing window gives (0, 0).
POINT client_origin_screen(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  if (!w) return {0, 0};
  POINT p = window_origin_screen(hwnd);
  RECT c = client_insets_rect(*w);
  return {p.x + c.left, p.y + c.top};
}

// Asks the procedure where the client area lies in the proposed rectangle and stores the answer as
// ncExtra. The lock is not held during the message, since the procedure may run on another thread
// that needs the lock while this one waits for it.
void nc_calc_size(HWND hwnd, const RECT& proposed) {
  RECT frame{};
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return;
    frame = frame_insets(w->style, w->exStyle, w->menu != nullptr, true);
  }
  RECT client = proposed;
  // With a false wParam the message carries one rectangle and not an NCCALCSIZE_PARAMS. It goes in
  // as the whole window, and the procedure shrinks it in place to the client area.
  SendMessageW(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  if (!w) return;
  // Only what the procedure took beyond the frame is kept, so a later change of style still moves
  // the client area as the frame it gives.
  auto extra = [](LONG took, LONG frameSide) { return std::max<LONG>(0, took - frameSide); };
  // If the procedure moved the left side in by 10 and the frame accounts for 4, the extra is 6.
  // The default procedure takes just the frame, so its extras are 0. A side that was moved in by
  // less than the frame also counts as 0.
  w->ncExtra = {extra(client.left - proposed.left, frame.left), extra(client.top - proposed.top, frame.top),
                extra(proposed.right - client.right, frame.right), extra(proposed.bottom - client.bottom, frame.bottom)};
  // A window with a frame paints it with its next paint.
  const RECT& e = w->ncExtra;
  w->framePending = frame.left || frame.top || frame.right || frame.bottom || e.left || e.top || e.right || e.bottom;
}

void surface_update(HWND hwnd) {
  // The window's drawing surface follows its client size.
  int cw = 0, ch = 0;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    // A window on its way out is passed over, so a late resize from one of its handlers does not
    // set up drawing storage for it again.
    if (!w || w->destroying) return;
    RECT c = client_insets_rect(*w);
    cw = c.right - c.left;
    ch = c.bottom - c.top;
    // destroy_tree reads this flag to decide whether there is a surface to free, so it is set
    // before the surface is asked for.
    w->hasSurface = true;
  }
  gdi::window_surface_resize(hwnd, cw, ch);
}

// The procedure is copied under the lock and called without it, so it may send messages or wait
// for other threads. If it replaces itself with SetWindowLongPtrW, the running call finishes in
// the old one and the next call uses the new one.
LRESULT call_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wp, lp) : 0;
}

void notify_parent_command(HWND control, WORD code) {
  HWND parent;
  UINT_PTR id;
  {
    WmGuard g(wm_lock());
    auto w = get_window(control);
    if (!w || !w->parent) return;
    parent = w->parent;
    id = w->id;
  }
  // The low word is the control's id and the high word the notification code: id 100 with code
  // 0x0300 travels as 0x03000064. Just 16 bits of the id fit, but the control's handle in lParam
  // still tells controls apart.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

}  // namespace ovw::user

namespace {

struct PosResult {
  bool moved = false, sized = false;
};

// The common core of SetWindowPos: asks, applies, tells.
BOOL set_window_pos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  // This structure is handed to the window's procedure, which may change position, size, order and
  // flags. The steps that place the window read it again instead of the arguments.
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  {
    WmGuard g(wm_lock());
    auto w = checked_window(hwnd);
    if (!w) return FALSE;
    // The arguments are ignored under this flag, so the current position stands in for them. The
    // procedure then sees real numbers, and the rectangle built later stays where it is.
    if (flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->rect.right - w->rect.left;
      wp.cy = w->rect.bottom - w->rect.top;
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // Clamped after the message, because the procedure as well as the caller can supply a negative
  // size.
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  // A new size or frame: the window's procedure says where its client area lies in it.
  if (!(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))
    nc_calc_size(hwnd, RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy});
  bool moved = false, sized = false, showChange = false;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    RECT old = w->rect;
    RECT oldClient = client_insets_rect(*w);
    RECT nr{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    w->rect = nr;
    RECT nc = client_insets_rect(*w);
    moved = (old.left != nr.left || old.top != nr.top || oldClient.left != nc.left || oldClient.top != nc.top);
    sized = (old.right - old.left != wp.cx || old.bottom - old.top != wp.cy ||
             oldClient.right - oldClient.left != nc.right - nc.left ||
             oldClient.bottom - oldClient.top != nc.bottom - nc.top);
    // Children are ordered in their parent's list and top-level windows in the global one; the
    // steps are the same for both. Taking the window out before putting it back keeps it from
    // being listed twice.
    if (!(wp.flags & SWP_NOZORDER)) {
      std::vector<HWND>* order = nullptr;
      if (w->parent) {
        if (auto p = get_window(w->parent)) order = &p->children;
      } else {
        order = &top_order();
      }
      if (order) {
        auto it = std::find(order->begin(), order->end(), hwnd);
        if (it != order->end()) order->erase(it);
        if (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST ||
            wp.hwndInsertAfter == HWND_NOTOPMOST) {
          order->insert(order->begin(), hwnd);
        } else if (wp.hwndInsertAfter == HWND_BOTTOM) {
          order->push_back(hwnd);
        } else {
          // The neighbour is looked up after the removal, since that shifts positions. Moving A
          // behind C in A, B, C first leaves B, C and then gives B, C, A. A neighbour that is not
          // in the list sends the window to the bottom.
          auto a = std::find(order->begin(), order->end(), wp.hwndInsertAfter);
          order->insert(a == order->end() ? order->end() : a + 1, hwnd);
        }
      }
      if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~DWORD(WS_EX_TOPMOST);
    }
    // Showing a visible window, or hiding a hidden one, leaves showChange false, so by itself it
    // causes no repaint.
    if ((wp.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      showChange = true;
    }
    if ((wp.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~DWORD(WS_VISIBLE);
      showChange = true;
    }
    // The flags now describe what happened and not what was asked. The default procedure reads
    // them to decide on WM_MOVE and WM_SIZE, so placing a window where it already stands sends
    // neither.
    if (!moved) wp.flags |= SWP_NOMOVE;
    if (!sized) wp.flags |= SWP_NOSIZE;
  }
  // The surface is resized before the window is told, so a handler that draws at once finds one of
  // the new size. The lock has been released by now.
  if (sized) surface_update(hwnd);
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if ((sized || moved || showChange) && !(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// Sends the client size, not the window size: 640 by 480 is packed as 0x01E00280, width in the low
// word. The kind comes from the style bits, so ShowWindow has to change those before it moves the
// window.
void send_size(HWND hwnd) {
  RECT c{};
  WPARAM kind = SIZE_RESTORED;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return;
    c = client_insets_rect(*w);
    if (w->style & WS_MINIMIZE) kind = SIZE_MINIMIZED;
    else if (w->style & WS_MAXIMIZE) kind = SIZE_MAXIMIZED;
  }
  SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(c.right - c.left, c.bottom - c.top));
}

// The point is the corner of the client area, relative to the parent's client area for a child.
// Negative positions travel as 16-bit values, -5 as 0xFFFB, so a receiver must read the halves as
// signed.
void send_move(HWND hwnd) {
  POINT p{};
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return;
    RECT c = client_insets_rect(*w);
    p = {w->rect.left + c.left, w->rect.top + c.top};
  }
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
}

bool thread_owns(const Window& w) { return w.threadId == current_tid(); }

}  // namespace

// ---- Creation and destruction -----------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The lookups and refusals come before the window gets a handle, so these early failures have no
  // window to take down and send no message.
  auto cls = find_class(className, instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A message-only window is made like a top-level window without an owner. Together with WS_CHILD
  // it has no parent left and is refused below.
  if (parent == HWND_MESSAGE) parent = nullptr;
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  current_queue();  // the creating thread receives the window's messages
  auto w = std::make_shared<Window>();
  w->cls = cls;
  // The window keeps its own copy of the procedure, so replacing it for one window leaves the
  // others of the class alone.
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  // A window made without a scroll bar has an empty range on that side until one is set.
  if (!(style & WS_HSCROLL)) w->scroll[SB_HORZ].max = 0;
  if (!(style & WS_VSCROLL)) w->scroll[SB_VERT].max = 0;
  w->instance = instance;
  w->threadId = current_tid();
  w->extra.assign(size_t(cls->wndExtra), 0);
  // 0x8002 is 32770 in decimal, so both tests look for the same dialog class, by atom and by name.
  // GetWindowLongPtrW relies on this data for the low offsets of a dialog.
  if (cls->atom == 0x8002 || u16icmp(cls->name.c_str(), u"#32770") == 0) w->dlg = std::make_unique<DialogData>();
  // An integer in place of a title is a resource number, not a string, and must not be copied
  // from.
  if (windowName && !IS_INTRESOURCE(windowName)) w->text = windowName;
  if (style & WS_CHILD) {
    w->parent = parent;
    // The menu argument has two meanings: for a child it is the control id, otherwise a menu
    // handle.
    w->id = reinterpret_cast<UINT_PTR>(menu);
  } else {
    // A top-level window's owner is the top-level ancestor of the window given.
    HWND o = parent;
    // Climbs from a control to the window that holds it: naming a button as the owner makes its
    // dialog the owner. The loop ends at a window without a parent, or at a null start.
    while (o) {
      auto ow = get_window(o);
      if (!ow || !ow->parent) break;
      o = ow->parent;
    }
    w->owner = o;
    w->menu = menu;
    // The class's menu steps in just when the caller gave none. The creation data passed to the
    // procedure still carries the caller's own argument.
    if (!menu && (cls->menuId || !cls->menuName.empty()))
      w->menu = LoadMenuW(cls->instance, cls->menuId ? MAKEINTRESOURCEW(cls->menuId) : cls->menuName.c_str());
  }
  if (!(style & WS_CHILD)) {
    // CW_USEDEFAULT is a marker and has to be replaced before it enters arithmetic. In x it also
    // overrides y, and in width it overrides height. On a 1920 by 1080 screen the default size is
    // 1440 by 810.
    if (x == CW_USEDEFAULT) {
      x = 0;
      y = 0;
    }
    if (width == CW_USEDEFAULT) {
      width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
      height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  }
  w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->style &= ~DWORD(WS_VISIBLE);  // shown once created
  HWND hwnd = handle_of<HWND>(handle_insert(w));
  if (!hwnd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    WmGuard g(wm_lock());
    // IsWindow asks for this field, so until now the handle counted as no window even though it
    // was already in the handle table.
    w->self = hwnd;
    window_list().push_back(hwnd);
    if (w->parent) {
      // A new child goes to the end of its siblings, the bottom, so controls keep the order of
      // their creation. A new top-level window goes to the front.
      if (auto p = get_window(w->parent)) p->children.push_back(hwnd);
    } else {
      top_order().insert(top_order().begin(), hwnd);
    }
  }
  if (w->menu) menu_attach(w->menu, hwnd);

  // Height comes before width and y before x, as the structure lays them out. Positions and sizes
  // have the defaults filled in, while the style is the caller's, with WS_VISIBLE still in it.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
  CBT_CREATEWNDW cbt{&cs, HWND_TOP};
  // A hook that returns nonzero forbids the window. It is taken down again without WM_DESTROY,
  // because created is still false; WM_NCDESTROY is sent all the same.
  if (call_cbt_hooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    // Set after the window is destroyed, so that nothing done during the destruction replaces this
    // error.
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  {
    WmGuard g(wm_lock());
    // From here on destruction sends WM_DESTROY, also when WM_CREATE itself turns the window down.
    // A change of title is likewise passed on to other processes just for created windows.
    w->created = true;
  }
  RECT placed;
  {
    WmGuard g(wm_lock());
    // Read again from the window and not taken from the arguments, since a handler may have moved
    // it during the earlier messages.
    placed = w->rect;
  }
  // The client area and the surface are ready before WM_CREATE, so a handler can already measure
  // the window and draw on it.
  nc_calc_size(hwnd, placed);
  surface_update(hwnd);
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed its window during WM_CREATE and still have returned success.
  if (!IsWindow(hwnd)) return nullptr;
  if (!(style & WS_CHILD)) publish_top_level_windows();  // the user's other processes see it now
  // Nothing has moved since creation, so set_window_pos would not lead to these messages. They are
  // sent here so that a procedure laying out its contents on WM_SIZE gets a first one.
  send_size(hwnd);
  send_move(hwnd);
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id), reinterpret_cast<LPARAM>(hwnd));
  // The caller's style is tested, because the bit was taken out of the window's own style when it
  // was set up.
  if (style & WS_VISIBLE) {
    int cmd = SW_SHOW;
    if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
    else if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
    ShowWindow(hwnd, cmd);
  }
  // Showing the window runs its handlers once more, and one of them may have destroyed it.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// Takes a window out of its parent's children, the z-order and the window list; the lock is held.
void unlink_window(HWND hwnd, const Window& w) {
  // Erasing a handle that is not in a list changes nothing, so this serves children and top-level
  // windows alike. The handle itself stays in use; the callers remove it next, under the same
  // lock.
  if (w.parent) {
    if (auto p = get_window(w.parent)) {
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
  }
  auto& t = top_order();
  t.erase(std::remove(t.begin(), t.end(), hwnd), t.end());
  auto& l = window_list();
  l.erase(std::remove(l.begin(), l.end(), hwnd), l.end());
}

void destroy_tree(HWND hwnd) {
  std::vector<HWND> kids, owned;
  HWND parent = nullptr;
  bool notify = false;
  UINT_PTR id = 0;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    // The flag makes a second call do nothing, as when a handler calls DestroyWindow on its window
    // during WM_DESTROY. Without it the two would call each other without end.
    if (!w || w->destroying) return;
    w->destroying = true;
    w->style &= ~DWORD(WS_VISIBLE);
    // A copy is needed, since each child destroyed below takes itself out of the parent's list.
    kids = w->children;
    parent = w->parent;
    id = w->id;
    notify = parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY);
    for (HWND t : top_order()) {
      auto o = get_window(t);
      if (o && o->owner == hwnd) owned.push_back(t);
    }
  }
  // The window loses what pointed at it: focus, capture, activation.
  {
    const std::shared_ptr<InputState> in = current_input();
    HWND f = in->focus;
    // The focus is cleared before WM_KILLFOCUS goes out, so it is gone by the time the handler
    // runs. A focused descendant counts too, which is why this comes while the tree is still
    // linked and IsChild can climb it.
    if (f == hwnd || IsChild(hwnd, f)) {
      in->focus = nullptr;
      SendMessageW(f, WM_KILLFOCUS, 0, 0);
    }
    HWND c = in->capture;
    if (c == hwnd || IsChild(hwnd, c)) in->capture = nullptr;
    if (in->active == hwnd) in->active = nullptr;
  }
  // Owned windows go first, while their owner still exists. They pass through DestroyWindow and
  // its test of the owning thread, whereas children further down are destroyed directly.
  for (HWND o : owned) DestroyWindow(o);
  if (notify) SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, id), reinterpret_cast<LPARAM>(hwnd));
  bool created;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    created = w && w->created;
  }
  if (created) SendMessageW(hwnd, WM_DESTROY, 0, 0);
  // Children fall between the parent's two messages. For a parent P with a child C the order is
  // WM_DESTROY to P, WM_DESTROY to C, WM_NCDESTROY to C, WM_NCDESTROY to P. P can still read its
  // controls in the first and has none in the last.
  for (HWND k : kids) destroy_tree(k);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  DWORD tid = 0;
  bool surface = false;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (w) {
      // Kept for the steps after the lock, when the handle no longer leads to the window.
      tid = w->threadId;
      surface = w->hasSurface;
      unlink_window(hwnd, *w);
      if (w->menu && !(w->style & WS_CHILD)) DestroyMenu(w->menu);
    }
    // The handle goes in the same locked stretch as the list entries, so code holding the lock
    // does not find a listed window without an object.
    handle_remove(reinterpret_cast<uintptr_t>(hwnd));
  }
  if (surface) gdi::window_surface_free(hwnd);
  drop_window_timers(hwnd, tid);
  if (!parent) publish_top_level_windows();
}

}  // namespace

// Drops a thread's windows without sending a message, so their procedures hear nothing. The
// handles are collected first because unlink_window changes the very list being walked; the lock
// held throughout keeps them valid until their turn.
void ovw::user::forget_thread_windows(DWORD tid) {
  WmGuard g(wm_lock());
  std::vector<HWND> gone;
  for (HWND h : window_list()) {
    auto w = get_window(h);
    if (w && w->threadId == tid) gone.push_back(h);
  }
  for (HWND h : gone) {
    auto w = get_window(h);
    unlink_window(h, *w);
    handle_remove(reinterpret_cast<uintptr_t>(h));
  }
}

// Just the creating thread may destroy a window, and the desktop is refused like a bad handle. A
// window that is already being destroyed still gives TRUE, since destroy_tree then simply returns.
BOOL DestroyWindow(HWND hwnd) {
  auto w = get_window(hwnd);
  if (!w || hwnd == g_desktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!thread_owns(*w)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  destroy_tree(hwnd);
  return TRUE;
}

// The desktop is told by its handle, and another process's window is asked about separately, as
// neither has to be looked up here. For the rest, self must be set, which shuts out a window still
// being built.
BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (hwnd == g_desktop) return TRUE;
  if (is_other_process_window(hwnd)) return other_process_window(hwnd, nullptr, nullptr) ? TRUE : FALSE;
  auto w = get_window(hwnd);
  return w && w->self ? TRUE : FALSE;
}

// Climbs from the window, so descendants at any depth count, but not the window itself nor windows
// it merely owns. Null is answered with FALSE, so callers can pass the current focus without
// testing it.
BOOL IsChild(HWND parent, HWND hwnd) {
  if (!parent || !hwnd) return FALSE;
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = get_window(w->parent);
  }
  return FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  DWORD otherProcess = 0;
  if (other_process_window(hwnd, nullptr, &otherProcess)) {
    if (processId) *processId = otherProcess;
    return 1;  // its thread is not known here; any nonzero id tells that the window exists
  }
  auto w = get_window(hwnd);
  if (!w) return 0;
  if (processId) *processId = DWORD(getpid());
  return w->threadId;
}

// ---- Window data ------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  WmGuard g(wm_lock());
  auto w = checked_window(hwnd);
  if (!w) return 0;
  // Indexes from zero up are byte offsets into the window's extra bytes, negative ones name
  // fields. In a dialog three low offsets stand for dialog data; other offsets there fall through
  // to the extra bytes.
  if (index >= 0) {
    if (w->dlg && index < DLGWINDOWEXTRA) {
      switch (index) {
        case DWLP_MSGRESULT: return w->dlg->msgResult;
        case DWLP_DLGPROC: return reinterpret_cast<LONG_PTR>(w->dlg->proc);
        case DWLP_USER: return w->dlg->user;
      }
    }
    // The whole value has to fit. With 8 extra bytes and a LONG_PTR of 8, index 0 is accepted,
    // while index 4 would end at byte 12 and is refused. The copy by memcpy allows offsets that
    // are not aligned.
    if (size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return LONG_PTR(w->id);
    // The cast makes the 32-bit style signed, so a style with WS_POPUP, the top bit, comes back
    // negative when LONG_PTR is wider. Callers should test bits and not compare the number.
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    case GWLP_USERDATA: return w->userData;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  bool styleChange = false;
  int which = 0;
  // Laid out as the pair of old and new style that the style messages carry. The procedure gets a
  // pointer to it and may alter the new one.
  struct { DWORD styleOld, styleNew; } ss{};
  LONG_PTR old = 0;
  {
    WmGuard g(wm_lock());
    auto w = checked_window(hwnd);
    if (!w) return 0;
    if (index >= 0) {
      if (w->dlg && index < DLGWINDOWEXTRA) {
        switch (index) {
          case DWLP_MSGRESULT: old = w->dlg->msgResult; w->dlg->msgResult = value; return old;
          case DWLP_DLGPROC: old = reinterpret_cast<LONG_PTR>(w->dlg->proc); w->dlg->proc = reinterpret_cast<DLGPROC>(value); return old;
          case DWLP_USER: old = w->dlg->user; w->dlg->user = value; return old;
        }
      }
      if (size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      memcpy(&old, w->extra.data() + index, sizeof old);
      memcpy(w->extra.data() + index, &value, sizeof value);
      return old;
    }
    // Plain fields are exchanged and returned at once under the lock. The two styles break out of
    // the switch instead, because their messages have to be sent after the lock is released.
    switch (index) {
      case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
      case GWLP_HWNDPARENT:
        if (w->parent) return reinterpret_cast<LONG_PTR>(w->parent);
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        return old;
      case GWLP_ID:
        old = LONG_PTR(w->id);
        w->id = UINT_PTR(value);
        return old;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
      case GWL_STYLE:
      case GWL_EXSTYLE:
        which = index;
        ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
        ss.styleNew = DWORD(value);
        styleChange = true;
        break;
      default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  }
  if (styleChange) {
    SendMessageW(hwnd, WM_STYLECHANGING, WPARAM(which), reinterpret_cast<LPARAM>(&ss));
    {
      WmGuard g(wm_lock());
      auto w = get_window(hwnd);
      if (!w) return 0;
      // What is stored is the value as WM_STYLECHANGING left it, so a procedure can refuse a bit.
      // Whether the window still exists has to be asked again after that message.
      if (which == GWL_STYLE) w->style = ss.styleNew;
      else w->exStyle = ss.styleNew;
    }
    // The procedure is not asked here for a new client area. A caller that changed frame styles
    // follows with SetWindowPos and SWP_FRAMECHANGED, which leads to nc_calc_size.
    SendMessageW(hwnd, WM_STYLECHANGED, WPARAM(which), reinterpret_cast<LPARAM>(&ss));
    return LONG(ss.styleOld);
  }
  return old;
}

// The result is cut to 32 bits, which suits styles and ids; a pointer can lose its upper half
// where pointers are wider.
LONG GetWindowLongW(HWND hwnd, int index) { return LONG(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) { return LONG(SetWindowLongPtrW(hwnd, index, value)); }

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// ---- Texts ------------------------------------------------------------------------------------

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Sent as a message and not stored directly, so a control that keeps its own text can take it.
  // The default procedure stores it in the window.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buf, int maxCount) {
  if (!buf || maxCount <= 0) return 0;
  // Cleared first, so each failure below leaves the caller with a valid empty string.
  buf[0] = 0;
  // The title of another process's window is at hand as a string, so no message is sent for it.
  // One character is kept for the terminator: "Editor" read with maxCount 5 gives "Edit" and
  // returns 4.
  if (std::u16string title; other_process_window(hwnd, &title, nullptr)) {
    const size_t n = std::min(title.size(), size_t(maxCount - 1));
    std::copy(title.begin(), title.begin() + std::ptrdiff_t(n), buf);
    buf[n] = 0;
    return int(n);
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (std::u16string title; other_process_window(hwnd, &title, nullptr)) return int(title.size());
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Positions --------------------------------------------------------------------------------

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return set_window_pos(hwnd, insertAfter, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // A null neighbour is the same value as HWND_TOP, so without SWP_NOZORDER a plain move would
  // also raise the window.
  return set_window_pos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {
// The desktop is the screen; any other window is looked up and measured by `measure` under the lock.
template <class Measure>
BOOL window_rect_of(HWND hwnd, LPRECT rect, Measure measure) {
  if (!rect) return FALSE;
  if (hwnd == GetDesktopWindow()) {
    *rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  // Held while the measuring runs, so a window and the ancestors its position depends on are read
  // in one consistent state.
  WmGuard g(wm_lock());
  auto w = checked_window(hwnd);
  if (!w) return FALSE;
  *rect = measure(*w);
  return TRUE;
}
}  // namespace

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  return window_rect_of(hwnd, rect, [&](const auto& w) {
    POINT o = window_origin_screen(hwnd);
    // The stored rectangle of a child is relative to its parent, so just its size is taken from
    // there; the corner comes from the climb to the screen.
    return RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
  });
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  return window_rect_of(hwnd, rect, [](const auto& w) {
    RECT c = client_insets_rect(w);
    // Client coordinates start at (0, 0). A 200 by 100 window with insets of 4 at the sides and
    // bottom and 23 on top has the inner area 4..196 by 23..96, reported as 192 by 73.
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
  });
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  // The desktop's client area is the screen itself, so the point needs no change.
  if (hwnd == g_desktop) return TRUE;
  POINT o = client_origin_screen(hwnd);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  if (hwnd == g_desktop) return TRUE;
  POINT o = client_origin_screen(hwnd);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && from != g_desktop) {
    if (!IsWindow(from)) return 0;
    a = client_origin_screen(from);
  }
  if (to && to != g_desktop) {
    if (!IsWindow(to)) return 0;
    b = client_origin_screen(to);
  }
  // Null and the desktop both stand for the screen, with origin (0, 0). From a client area at
  // (100, 50) to one at (30, 70) the shift is (70, -20), returned as 0xFFEC0046. A result of 0 can
  // mean a bad handle or simply no shift.
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  WORD lo = WORD(dx & 0xFFFF), hi = WORD(dy & 0xFFFF);
  return MAKELONG(lo, hi);
}

// The reverse of finding the client area: a wanted client rectangle grows by the frame of the
// styles. No window is involved, so scroll bars and what a procedure takes for itself are not
// counted.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT in = frame_insets(style, exStyle, menu != FALSE, false);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

static bool point_in(const RECT& r, POINT p) {
  // Right and bottom edges lie outside, so a point on the line between two adjoining windows
  // belongs to one of them.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  WmGuard g(wm_lock());
  auto w = get_window(parent);
  if (!w) return nullptr;
  // The point is in the parent's client coordinates, like the children's rectangles, so no
  // conversion is needed. Direct children are tried top first, and hidden or disabled ones count
  // as well.
  for (HWND c : w->children) {
    auto cw = get_window(c);
    if (cw && point_in(cw->rect, pt)) return c;
  }
  RECT cr;
  GetClientRect(parent, &cr);
  return point_in(cr, pt) ? parent : nullptr;
}

HWND ovw::user::window_from_point(POINT pt, bool passDisabled) {
  WmGuard g(wm_lock());
  for (HWND t : top_order()) {
    RECT r;
    if (!IsWindowVisible(t) || !GetWindowRect(t, &r) || !point_in(r, pt)) continue;
    auto tw = get_window(t);
    if (!tw) continue;
    // Pop-ups that let the pointer through (drag images, tips) are never the window under the
    // pointer, nor is a window outside its region; disabled pop-ups are passed over when asked.
    if ((tw->style & WS_POPUP) && (((tw->style & WS_DISABLED) && passDisabled) || (tw->exStyle & WS_EX_TRANSPARENT)))
      continue;
    // The region box is relative to the window's corner, and its mask is read row by row. In a box
    // 10 wide, the point 3 across and 2 down is entry 2 * 10 + 3 = 23. The bounds are tested
    // first, so the index stays inside the box.
    if (tw->hasRegion) {
      const LONG rx = pt.x - r.left - tw->regionBox.left, ry = pt.y - r.top - tw->regionBox.top;
      const LONG rw = tw->regionBox.right - tw->regionBox.left, rh = tw->regionBox.bottom - tw->regionBox.top;
      if (rx < 0 || ry < 0 || rx >= rw || ry >= rh || !tw->regionMask[size_t(ry) * size_t(rw) + size_t(rx)]) continue;
    }
    HWND cur = t;
    // Goes down one level at a time into the first visible child under the point and ends at a
    // window with none. Disabled children are not passed over; the flag concerns top-level
    // pop-ups.
    for (;;) {
      auto w = get_window(cur);
      HWND next = nullptr;
      for (HWND c : w->children) {
        RECT cr;
        if (IsWindowVisible(c) && GetWindowRect(c, &cr) && point_in(cr, pt)) {
          next = c;
          break;
        }
      }
      if (!next) return cur;
      cur = next;
    }
  }
  return nullptr;
}

HWND WindowFromPoint(POINT pt) { return ovw::user::window_from_point(pt, true); }

// ---- Visibility and enabling ------------------------------------------------------------------

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    WmGuard g(wm_lock());
    auto w = checked_window(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Nothing to do when the window is already in the state asked for, and no WM_ENABLE is sent
    // then. The value returned is whether the window was disabled before, not whether the call
    // worked.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~DWORD(WS_DISABLED);
    else w->style |= WS_DISABLED;
  }
  if (!enable) {
    HWND f = GetFocus();
    // A disabled window must not keep the keyboard, nor may one of its children, so the focus
    // leaves before the procedure is told.
    if (f == hwnd || IsChild(hwnd, f)) SetFocus(nullptr);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  // Looks at the window's own bit; a disabled parent does not make its children answer FALSE.
  return w && !(w->style & WS_DISABLED);
}

BOOL IsWindowVisible(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  if (!w) return FALSE;
  // A window is visible when it and its ancestors all have the bit, so hiding a parent hides its
  // controls without touching their styles. A broken chain of parents counts as hidden.
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
    w = get_window(w->parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  if (bool iconic = false; other_process_window_state(hwnd, nullptr, &iconic)) return iconic ? TRUE : FALSE;
  return (GetWindowLongW(hwnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE; }

namespace {
// The owned windows of a window being minimised are told to hide (the visible ones), and those so
// told are told to show again as it is restored. Nobody waits for the messages, so an owned window
// on a busy thread holds nobody up; the default procedure does the hiding and showing.
void tell_owned_windows(HWND owner, bool opening) {
  std::vector<HWND> told;
  {
    WmGuard g(wm_lock());
    for (HWND h : top_order()) {
      auto w = get_window(h);
      if (!w || w->owner != owner || w->destroying) continue;
      // Closing picks the windows that are visible and marks them; opening picks the marked ones.
      // A window its program had already hidden before the owner was minimised is not marked and
      // so stays hidden afterwards.
      if (opening ? !w->hiddenByOwner : !(w->style & WS_VISIBLE)) continue;
      w->hiddenByOwner = !opening;
      told.push_back(h);
    }
  }
  for (HWND h : told) send_notify(h, WM_SHOWWINDOW, opening ? TRUE : FALSE, opening ? SW_PARENTOPENING : SW_PARENTCLOSING);
}
}  // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
  // Another process's window is shown by its own thread: TRUE when the request reached it.
  if (is_other_process_window(hwnd)) return show_other_process_window(hwnd, cmd) ? TRUE : FALSE;
  bool wasVisible, wasMin, wasMax;
  RECT restore{};
  {
    WmGuard g(wm_lock());
    auto w = checked_window(hwnd);
    if (!w) return FALSE;
    w->hiddenByOwner = false;  // shown or hidden by its program now, not by its owner
    wasVisible = (w->style & WS_VISIBLE) != 0;
    wasMin = (w->style & WS_MINIMIZE) != 0;
    wasMax = (w->style & WS_MAXIMIZE) != 0;
    // Copied before messages go out, so the restore below uses the rectangle as it stood when the
    // call began.
    restore = w->restoreRect;
  }
  if (cmd == SW_HIDE) {
    // The result tells whether the window was visible before, so hiding a hidden window gives
    // FALSE without being a failure.
    if (!wasVisible) return FALSE;
    SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
    set_window_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND f = GetFocus();
    if (f == hwnd || IsChild(hwnd, f)) SetFocus(nullptr);
    return TRUE;
  }
  bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
  bool maximize = cmd == SW_MAXIMIZE;
  bool restoreCmd = cmd == SW_RESTORE || cmd == SW_SHOWNORMAL;
  if (!wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
  UINT flags = SWP_SHOWWINDOW | SWP_NOZORDER | (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : 0);
  // Covers a real change of state; asking to minimise a minimised window falls through to the last
  // branch and merely shows it.
  if ((minimize && !wasMin) || (maximize && !wasMax)) {
    RECT target;
    {
      WmGuard g(wm_lock());
      auto w = get_window(hwnd);
      // Saved from the normal state alone. When a maximised window is minimised the earlier
      // rectangle stays, as otherwise restoring would bring back the full screen as its normal
      // size.
      if (!wasMin && !wasMax) w->restoreRect = w->rect;
      // The bits change before the move, so a WM_SIZE sent during the move already names the new
      // state. The two are cleared together, and so are not both set.
      w->style &= ~DWORD(WS_MINIMIZE | WS_MAXIMIZE);
      w->style |= minimize ? WS_MINIMIZE : WS_MAXIMIZE;
    }
    if (minimize)
      target = {0, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYMIN), GetSystemMetrics(SM_CXMIN),
                GetSystemMetrics(SM_CYSCREEN)};
    else
      target = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    set_window_pos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top, flags);
    // Sent once more on purpose of the state: the move sends WM_SIZE through the default procedure
    // and just for a changed size, while a change between states has to be told in any case.
    send_size(hwnd);
  } else if (restoreCmd && (wasMin || wasMax)) {
    {
      WmGuard g(wm_lock());
      auto w = get_window(hwnd);
      w->style &= ~DWORD(WS_MINIMIZE | WS_MAXIMIZE);
    }
    set_window_pos(hwnd, nullptr, restore.left, restore.top, restore.right - restore.left, restore.bottom - restore.top, flags);
    send_size(hwnd);
  } else {
    set_window_pos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
  }
  // Read afresh, since handlers may have changed the state during the messages. Comparing with the
  // state at the start keeps owned windows from being told when nothing changed.
  const bool nowMin = IsIconic(hwnd) != FALSE;
  if (nowMin != wasMin) {
    tell_owned_windows(hwnd, !nowMin);
    if (!GetParent(hwnd)) publish_top_level_windows();  // the other processes see its state
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) {
  return set_window_pos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- The window tree --------------------------------------------------------------------------

HWND GetParent(HWND hwnd) {
  HWND adoptedParent = nullptr;
  if (adopted_window_parent(hwnd, &adoptedParent)) return adoptedParent;
  WmGuard g(wm_lock());
  auto w = checked_window(hwnd);
  if (!w) return nullptr;
  // The style bits decide: a child gives its parent and a pop-up its owner. An overlapped window
  // gives null even when it has an owner, which GetWindow with GW_OWNER would return.
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  // Putting a window under itself or a descendant would close a loop, and the walks up the
  // parents, as in IsChild and IsWindowVisible, would then not end.
  if (!w || (newParent && !IsWindow(newParent)) || newParent == hwnd || IsChild(hwnd, newParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (newParent == g_desktop) newParent = nullptr;
  HWND old = w->parent;
  if (old) {
    if (auto p = get_window(old)) {
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
  } else {
    auto& t = top_order();
    t.erase(std::remove(t.begin(), t.end(), hwnd), t.end());
  }
  // Style and rectangle are left as they are, so the same numbers now count from the new parent's
  // client area. The caller changes WS_CHILD and the position if the move calls for it.
  w->parent = newParent;
  if (newParent) {
    get_window(newParent)->children.insert(get_window(newParent)->children.begin(), hwnd);
  } else {
    top_order().insert(top_order().begin(), hwnd);
  }
  // A former top-level window reports the desktop, because null is the sign of failure.
  return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      while (w->parent) w = get_window(w->parent);
      return w->self;
    case GA_ROOTOWNER: {
      while (w->parent) w = get_window(w->parent);
      // First up the parents to the top-level window, then along the owners. A dialog opened from
      // another dialog of the main window leads back to the main window; an owner that no longer
      // exists ends the walk at the last one found.
      while (w->owner) {
        auto o = get_window(w->owner);
        if (!o) break;
        w = o;
      }
      return w->self;
    }
  }
  return nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  WmGuard g(wm_lock());
  // The desktop keeps no child list of its own; top-level windows take that part, and the first of
  // them is the topmost.
  if (hwnd == g_desktop && cmd == GW_CHILD) return top_order().empty() ? nullptr : top_order().front();
  auto w = checked_window(hwnd);
  if (!w) return nullptr;
  const std::vector<HWND>* siblings = &top_order();
  if (w->parent) siblings = &get_window(w->parent)->children;
  auto it = std::find(siblings->begin(), siblings->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return siblings->empty() ? nullptr : siblings->front();
    case GW_HWNDLAST: return siblings->empty() ? nullptr : siblings->back();
    // Both ends are tested, since a window at the bottom has no next one and a window missing from
    // the list gives an iterator that must not be read.
    case GW_HWNDNEXT: return it == siblings->end() || it + 1 == siblings->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings->begin() || it == siblings->end() ? nullptr : *(it - 1);
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP:
      for (HWND t : top_order()) {
        auto o = get_window(t);
        if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return t;
      }
      return nullptr;
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

int GetDlgCtrlID(HWND hwnd) {
  WmGuard g(wm_lock());
  auto w = get_window(hwnd);
  // The id is filled in for children at creation, where other windows have a menu instead, so
  // those report 0.
  if (!w || !(w->style & WS_CHILD)) return 0;
  return int(w->id);
}

static bool window_matches(HWND h, LPCWSTR className, LPCWSTR windowName) {
  auto w = get_window(h);
  // A null class or title matches everything. Titles are compared exactly and read from the stored
  // text, so a search does not wait for a busy window to answer a message.
  if (!w || w->destroying) return false;
  if (className && !class_name_matches(*w->cls, className)) return false;
  if (windowName && w->text != windowName) return false;
  return true;
}

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  WmGuard g(wm_lock());
  std::vector<HWND> list;
  if (!parent || parent == g_desktop) {
    list = top_order();
  } else {
    auto p = get_window(parent);
    if (!p) return nullptr;
    list = p->children;
  }
  auto it = list.begin();
  if (childAfter) {
    // The search goes on after this window, so passing back the last result steps through the
    // matches. A window that is not in the list ends the search with null.
    it = std::find(list.begin(), list.end(), childAfter);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it)
    if (window_matches(*it, className, windowName)) return *it;
  // Top-level windows of the user's other processes come after this process's own.
  if ((!parent || parent == g_desktop) && !childAfter && (!className || !IS_INTRESOURCE(className)))
    return find_other_process_window(className, windowName);
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  for (HWND h : top_level_windows()) {
    // The callback may have destroyed windows still to come in the copied list, so each is tested
    // just before its turn.
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  // Then those of the user's other processes on this machine.
  for (HWND h : other_process_windows())
    if (!proc(h, lParam)) return FALSE;
  return TRUE;
}

static bool enum_children(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> kids;
  {
    WmGuard g(wm_lock());
    auto w = get_window(parent);
    if (!w) return true;
    kids = w->children;
  }
  // A child is reported before its own children, and the lock is free during the callback. False
  // means that the callback asked to stop, and it is passed up through the levels; a parent that
  // has gone counts as an empty one.
  for (HWND k : kids) {
    if (!IsWindow(k)) continue;
    if (!proc(k, lParam)) return false;
    if (!enum_children(k, proc, lParam)) return false;
  }
  return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  if (!parent || parent == g_desktop) {
    for (HWND t : top_level_windows()) {
      if (!IsWindow(t)) continue;
      if (!proc(t, lParam) || !enum_children(t, proc, lParam)) return FALSE;
    }
    return TRUE;
  }
  return enum_children(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  for (HWND t : top_level_windows()) {
    auto w = get_window(t);
    if (!w || w->threadId != threadId) continue;
    if (!proc(t, lParam)) return FALSE;
  }
  return TRUE;
}

namespace {
LRESULT desktop_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
}  // namespace

HWND GetDesktopWindow() {
  static std::once_flag once;
  // Made on first demand, once for the process, even if several threads ask together. It is left
  // out of the window lists, so enumerations and searches by title do not come across it.
  std::call_once(once, [] {
    auto w = std::make_shared<Window>();
    register_system_class(u"#32769", desktop_proc, 0, 0, nullptr);
    w->cls = find_class(u"#32769", nullptr);
    w->proc = desktop_proc;
    w->style = WS_VISIBLE | WS_POPUP | WS_CLIPCHILDREN;
    w->rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND h = handle_of<HWND>(handle_insert(w));
    WmGuard g(wm_lock());
    w->self = h;
    // Stored last, when the window is complete, because other threads read this value without the
    // lock.
    g_desktop = h;
  });
  return g_desktop;
}

// ---- The default window procedure -------------------------------------------------------------

// Where a screen point lies on a window: outside, the client area, a sizing border (with corners
// as wide as a sizing border plus a caption's height), the caption or another part of the frame.
static LRESULT default_hit_test(HWND hwnd, POINT pt) {
  RECT wr;
  if (!GetWindowRect(hwnd, &wr)) return HTNOWHERE;
  if (pt.x < wr.left || pt.x >= wr.right || pt.y < wr.top || pt.y >= wr.bottom) return HTNOWHERE;
  DWORD style;
  RECT client;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return HTNOWHERE;
    style = w->style;
    client = client_insets_rect(*w);
  }
  const int x = pt.x - wr.left, y = pt.y - wr.top;
  const int width = wr.right - wr.left, height = wr.bottom - wr.top;
  // Tested before the borders, so a point the procedure counts as client area stays so even where
  // a sizing border would otherwise be.
  if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) return HTCLIENT;
  if (style & WS_THICKFRAME) {
    const int b = GetSystemMetrics(SM_CXFRAME);
    // Corners reach further along the edge than the border is thick. With a border of 4 and a
    // caption of 19 a corner is 23 long: (15, 2) is the top-left corner, (30, 2) the top edge.
    const int corner = b + GetSystemMetrics(SM_CYCAPTION);
    const bool left = x < b, right = x >= width - b, top = y < b, bottom = y >= height - b;
    const bool nearLeft = x < corner, nearRight = x >= width - corner;
    const bool nearTop = y < corner, nearBottom = y >= height - corner;
    if (top) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
    if (bottom) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
    if (right) return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  // Everything left above the client area counts as caption, a menu bar included. The rest, such
  // as room for scroll bars, is reported as border.
  if ((style & WS_CAPTION) == WS_CAPTION && y < client.top) return HTCAPTION;
  return HTBORDER;
}

// The frame the styles give, painted on the window's frame surface: a dialog or sizing frame as a
// raised edge, a border as one line of the window-frame colour, then a client edge sunken two
// pixels deep or a static edge one; what else the frame holds (room for scroll bars) takes the face
// colour. A disabled edit or list shows its box by this frame alone: its inside is the face colour
// it sits on. A window with a caption or a menu bar paints its own frame: until it does, nothing is
// drawn there.
static void paint_default_frame(HWND hwnd) {
  DWORD style, exStyle;
  RECT wr;
  {
    WmGuard g(wm_lock());
    auto w = get_window(hwnd);
    if (!w) return;
    style = w->style;
    exStyle = w->exStyle;
    wr = w->rect;
    if ((style & WS_CAPTION) == WS_CAPTION || (w->menu && !(style & WS_CHILD))) return;
  }
  const bool thick = (style & WS_THICKFRAME) != 0;
  const bool dialog = !thick && ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME));
  const bool border = !thick && !dialog && (style & WS_BORDER);
  if (!thick && !dialog && !border && !(exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  // The device context covers the whole window, so drawing starts at (0, 0) and not at the
  // window's place in its parent.
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  // The client area is drawn over the middle.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (thick || dialog) {
    const int b = GetSystemMetrics(thick ? SM_CXFRAME : SM_CXDLGFRAME);
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    // Shrunk by the full frame width, so that an edge style drawn next lies inside the frame and
    // not over it.
    r = {r.left + b, r.top + b, r.right - b, r.bottom - b};
  } else if (border) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  // BF_ADJUST shrinks the rectangle by the edge just drawn, so a static edge on the same window
  // goes inside it.
  if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  ReleaseDC(hwnd, dc);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCPAINT: paint_default_frame(hwnd); return 0;
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        WmGuard g(wm_lock());
        if (auto w = get_window(hwnd)) w->text = cs->lpszName;
      }
      // Creation stops at a zero answer, so a procedure that handles this message itself must
      // return nonzero or pass it on.
      return TRUE;
    }
    case WM_SETTEXT: {
      bool topLevel = false;
      {
        WmGuard g(wm_lock());
        auto w = get_window(hwnd);
        if (!w) return FALSE;
        auto* t = reinterpret_cast<LPCWSTR>(lParam);
        w->text = t ? t : u"";
        // A title set before creation is complete is not announced here; CreateWindowExW announces
        // the window once it has accepted WM_CREATE.
        topLevel = !w->parent && w->created;
      }
      if (topLevel) publish_top_level_windows();
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      int max = int(wParam);
      if (!buf || max <= 0) return 0;
      std::u16string t = window_text(hwnd);
      // One place is kept for the terminator: with room for 5, a text of 6 characters is cut to 4,
      // and 4 is returned.
      int n = std::min<int>(int(t.size()), max - 1);
      std::copy_n(t.data(), n, buf);
      buf[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH: return LRESULT(window_text(hwnd).size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCCALCSIZE: {
      // The client area is the window rectangle less the frame the styles give.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      RECT in{};
      {
        WmGuard g(wm_lock());
        auto w = get_window(hwnd);
        if (!w) return 0;
        in = frame_insets(w->style, w->exStyle, w->menu != nullptr, true);
      }
      r->left += in.left;
      r->top += in.top;
      // Uses the left side already moved, so a window too narrow for its frame ends with an empty
      // client area: 0..10 less 6 on both sides becomes 6..6.
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair has to be called: it marks the window as painted, and
      // without it WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      {
        WmGuard g(wm_lock());
        auto w = get_window(hwnd);
        if (w && w->cls) brush = w->cls->background;
      }
      // Zero tells the caller that the background was not erased. The null test also has to come
      // before the conversion below, where 0 is not a colour index.
      if (!brush || !wParam) return 0;
      // A class brush may be a system colour index plus one, as the platform allows.
      uintptr_t v = reinterpret_cast<uintptr_t>(brush);
      // COLOR_WINDOW is 5, so a class that stores it as 6 gets the brush of index 5. Values above
      // the range are taken as real brush handles.
      if (v >= 1 && v <= uintptr_t(COLOR_MENUBAR) + 1) brush = GetSysColorBrush(int(v - 1));
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_SHOWWINDOW: {
      // An owner minimised or restored: the owned window hides or shows again, without activation.
      bool visible;
      {
        WmGuard g(wm_lock());
        auto w = get_window(hwnd);
        // ShowWindow sends this message too, with 0 in lParam, and does the showing itself. Acting
        // on that as well would do the work twice.
        if (!w || (lParam != SW_PARENTCLOSING && lParam != SW_PARENTOPENING)) return 0;
        visible = (w->style & WS_VISIBLE) != 0;
      }
      if (lParam == SW_PARENTCLOSING && !wParam && visible) {
        // Goes straight to set_window_pos because ShowWindow would clear hiddenByOwner, and the
        // window would then be passed over when its owner is restored.
        set_window_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWND f = GetFocus();
        if (f == hwnd || IsChild(hwnd, f)) SetFocus(nullptr);
      } else if (lParam == SW_PARENTOPENING && wParam && !visible) {
        set_window_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // set_window_pos has marked what did not change, so an unmoved window gets no WM_MOVE. A
      // procedure that keeps this message to itself gets neither of the two from here.
      if (wp && !(wp->flags & SWP_NOMOVE)) send_move(hwnd);
      if (wp && !(wp->flags & SWP_NOSIZE)) send_size(hwnd);
      return 0;
    }
    case WM_SETFONT: {
      WmGuard g(wm_lock());
      if (auto w = get_window(hwnd)) w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      WmGuard g(wm_lock());
      auto w = get_window(hwnd);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_SETICON: {
      WmGuard g(wm_lock());
      auto w = get_window(hwnd);
      // The kind is used as an index, so others are refused first. The earlier icon is returned,
      // and its owner can then release it.
      if (!w || wParam > 1) return 0;
      HICON old = w->icons[wParam];
      w->icons[wParam] = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      WmGuard g(wm_lock());
      auto w = get_window(hwnd);
      if (!w || wParam > 2) return 0;
      return reinterpret_cast<LRESULT>(w->icons[wParam == 0 ? 0 : 1]);
    }
    case WM_SETREDRAW: {
      DWORD wake = 0;
      {
        WmGuard g(wm_lock());
        if (auto w = get_window(hwnd)) {
          w->redraw = wParam != 0;
          // What was invalidated meanwhile is painted now that redrawing is back.
          if (w->redraw && w->needsPaint) wake = w->threadId;
        }
      }
      // The owning thread may be asleep waiting for a message, and would not notice the pending
      // paint by itself. It is woken after the lock is released.
      if (wake) wake_thread(wake);
      return 0;
    }
    case WM_SETCURSOR: {
      HCURSOR c = nullptr;
      {
        WmGuard g(wm_lock());
        auto w = get_window(hwnd);
        if (w && w->cls) c = w->cls->cursor;
      }
      if (c) {
        SetCursor(c);
        return TRUE;
      }
      return FALSE;
    }
    case WM_SYSCOMMAND:
      // The low four bits are used by the system and have to be masked off: a double click on the
      // caption arrives as 0xF032, which is SC_MAXIMIZE, 0xF030.
      switch (wParam & 0xFFF0) {
        // Sent as WM_CLOSE and not destroyed here, so the window's procedure can still ask the
        // user or decline.
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
      }
      return 0;
    case WM_KEYF1: {
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = GetDlgCtrlID(hwnd);
      info.hItemHandle = hwnd;
      GetCursorPos(&info.MousePos);
      return SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    }
    case WM_RBUTTONUP: {
      // Releasing the right button asks the window for its context menu, at the screen point.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The button message has client coordinates while WM_CONTEXTMENU carries screen ones. The
      // signed reading above matters with the mouse captured, when the point can lie left of or
      // above the window.
      ClientToScreen(hwnd, &at);
      SendMessageW(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), MAKELPARAM(at.x, at.y));
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP: {
      // Unanswered requests travel up to the parent, as the platform does.
      HWND p = nullptr;
      {
        WmGuard g(wm_lock());
        auto w = get_window(hwnd);
        // Just children pass the request on, so it ends at the top-level window and does not go to
        // that window's owner. Parents using the default procedure repeat the step for their own
        // parent.
        if (w && (w->style & WS_CHILD)) p = w->parent;
      }
      if (p) return SendMessageW(p, msg, msg == WM_CONTEXTMENU ? WPARAM(hwnd) : wParam, lParam);
      return 0;
    }
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    // The screen point is unpacked as signed halves, since a window can reach past the left or top
    // of the screen: 0xFFF6 is -10, not 65526.
    case WM_NCHITTEST: return default_hit_test(hwnd, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Edit fields and lists get the window colour, the other controls the face colour. These are
      // system brushes, which the receiver must not delete.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  return 0;
}
