// Focus, activation, capture and the foreground window; the keyboard state fed by the scriptable
// user; system metrics and colours of the stand-in's screen; cursors and the system's icons.
#include "user_internal.h"
#include "other_process_windows.h"

#include "gdi/gdi_internal.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/resources.h"
#include "win32/user_script.h"
#include "win32/user_threads.h"

#include <array>
#include <atomic>
#include <map>
#include <tuple>

using namespace ovw;
using namespace ovw::user;

// ---- Focus, activation, capture ---------------------------------------------------------------

namespace {
std::atomic<HWND> g_foreground{nullptr};
}

std::shared_ptr<InputState> ovw::user::current_input() { return current_queue().input.load(); }

bool ovw::user::shares_input(const Queue& q, DWORD tid) {
  if (tid == q.tid) return true;
  auto other = queue_of_thread(tid);
  return other && other->input.load() == q.input.load();
}

HWND GetFocus() {
  HWND f = current_input()->focus;
  return IsWindow(f) ? f : nullptr;
}

HWND GetActiveWindow() {
  HWND a = current_input()->active;
  return IsWindow(a) ? a : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  Queue& q = current_queue();
  const std::shared_ptr<InputState> in = q.input.load();
  if (hwnd) {
    hwnd = GetAncestor(hwnd, GA_ROOT);
    auto w = get_window(hwnd);
    if (!w || !shares_input(q, w->threadId)) return nullptr;
  }
  HWND old = in->active;
  if (!IsWindow(old)) old = nullptr;
  if (old == hwnd) return old;
  in->active = hwnd;
  if (old) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd) {
    g_foreground = hwnd;
    // On a palette screen the window coming to the front may realise its palette first.
    if (ovw::gdi_screen_bits() == 8) SendMessageW(hwnd, WM_QUERYNEWPALETTE, 0, 0);
    SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    // A window activated without a focused descendant takes the focus itself.
    HWND f = GetFocus();
    if (in->active == hwnd && f != hwnd && !IsChild(hwnd, f)) SetFocus(hwnd);
  }
  return old;
}

HWND SetFocus(HWND hwnd) {
  Queue& q = current_queue();
  const std::shared_ptr<InputState> in = q.input.load();
  auto shown = [](HWND h) { return IsWindow(h) ? h : nullptr; };
  HWND old = shown(in->focus);
  if (hwnd) {
    auto w = checked_window(hwnd);
    if (!w) return nullptr;
    if (!shares_input(q, w->threadId)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (hwnd == old) return old;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != in->active) {
      SetActiveWindow(root);
      HWND moved = shown(in->focus);
      if (moved && moved != old) old = moved;  // activation moved it already
    }
    if (hwnd == in->focus) return old;
  }
  HWND prev = shown(in->focus);
  in->focus = hwnd;
  if (prev && prev != hwnd) SendMessageW(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && in->focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
  return old;
}

HWND SetCapture(HWND hwnd) {
  const std::shared_ptr<InputState> in = current_input();
  HWND old = in->capture;
  if (!IsWindow(old)) old = nullptr;
  if (hwnd && !IsWindow(hwnd)) return old;
  in->capture = hwnd;
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = current_input()->capture.exchange(nullptr);
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  HWND c = current_input()->capture;
  return IsWindow(c) ? c : nullptr;
}

// ---- Attached input ---------------------------------------------------------------------------

namespace {
// Which thread's input each attached thread shares: attacher -> the thread it attached to.
std::mutex g_attach_mu;
std::map<DWORD, DWORD>& attachments() {
  static auto* a = new std::map<DWORD, DWORD>;
  return *a;
}

// The thread's queue; the calling thread gets one when it has none yet.
std::shared_ptr<Queue> queue_for(DWORD tid) {
  if (tid == current_tid()) current_queue();
  return queue_of_thread(tid);
}

BOOL refused() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Moves what of the shared state belongs to the thread's own windows into a state of its own.
std::shared_ptr<InputState> split_off(InputState& shared, DWORD tid) {
  auto own = std::make_shared<InputState>();
  auto take = [&](std::atomic<HWND>& from, std::atomic<HWND>& to) {
    HWND h = from;
    if (h && IsWindow(h) && GetWindowThreadProcessId(h, nullptr) == tid) {
      to = h;
      from = nullptr;
    }
  };
  take(shared.focus, own->focus);
  take(shared.active, own->active);
  take(shared.capture, own->capture);
  return own;
}
}  // namespace

// The key state of the stand-in is one for the whole process, so attached threads share it as they
// are; focus, activation and capture become one set until the threads are detached.
BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL attach) {
  if (idAttach == idAttachTo) return refused();
  std::shared_ptr<Queue> from = queue_for(idAttach), to = queue_for(idAttachTo);
  if (!from || !to) return refused();
  std::lock_guard<std::mutex> g(g_attach_mu);
  auto& links = attachments();
  auto it = links.find(idAttach);
  if (attach) {
    if (it != links.end()) return refused();
    links[idAttach] = idAttachTo;
    from->input.store(to->input.load());
    return TRUE;
  }
  if (it == links.end() || it->second != idAttachTo) return refused();
  links.erase(it);
  from->input.store(split_off(*from->input.load(), idAttach));
  return TRUE;
}

HWND GetForegroundWindow() {
  HWND f = g_foreground.load();
  return IsWindow(f) ? f : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (is_other_process_window(hwnd)) return foreground_other_process_window(hwnd) ? TRUE : FALSE;
  if (!IsWindow(hwnd)) return FALSE;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  g_foreground = root;
  auto w = get_window(root);
  if (w && w->threadId == current_tid()) SetActiveWindow(root);
  return TRUE;
}

// ---- Keyboard state ---------------------------------------------------------------------------

namespace {
struct KeyState {
  std::mutex mu;
  std::array<BYTE, 256> keys{};  // bit 7 down, bit 0 toggled
  std::array<bool, 256> pressedSinceAsked{};
};
KeyState& keys() {
  static auto* k = new KeyState;
  return *k;
}
}  // namespace

void ovw::user::key_state_set(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  KeyState& k = keys();
  std::lock_guard<std::mutex> g(k.mu);
  auto set = [&](int v) {
    bool was = (k.keys[v] & 0x80) != 0;
    if (down) {
      if (!was) k.keys[v] ^= 1;  // each press toggles
      k.keys[v] |= 0x80;
      k.pressedSinceAsked[v] = true;
    } else {
      k.keys[v] &= ~0x80;
    }
  };
  set(vk);
  // The side-neutral keys follow their left and right keys.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
  if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  KeyState& k = keys();
  std::lock_guard<std::mutex> g(k.mu);
  BYTE s = k.keys[vk];
  return SHORT(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  KeyState& k = keys();
  std::lock_guard<std::mutex> g(k.mu);
  SHORT r = SHORT(((k.keys[vk] & 0x80) ? 0x8000 : 0) | (k.pressedSinceAsked[vk] ? 1 : 0));
  k.pressedSinceAsked[vk] = false;
  return r;
}

// ---- System metrics and colours ---------------------------------------------------------------

namespace {
struct Metrics {
  std::mutex mu;
  std::map<int, int> overrides;
  int cx = 1280, cy = 1024;
};
Metrics& metrics() {
  static auto* m = new Metrics;
  return *m;
}

// The classic desktop scheme: the colours the system's dialogs were drawn for.
constexpr COLORREF kSysColors[31] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(212, 208, 200)};

// A window realised a palette that changed the system palette: every top-level window hears of it
// (on its own thread), so that windows drawn with palettes realise theirs again.
void palette_changed(HWND realisedBy) {
  for (HWND t : top_level_windows()) {
    auto w = get_window(t);
    if (!w) continue;
    if (w->threadId == current_tid()) SendMessageW(t, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(realisedBy), 0);
    else PostMessageW(t, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(realisedBy), 0);
  }
}
[[maybe_unused]] const bool g_paletteSinkRegistered = (gdi::set_palette_changed_sink(palette_changed), true);

[[maybe_unused]] const bool g_colorsRegistered = (gdi::set_sys_color_source([](int i) -> COLORREF { return GetSysColor(i); }), true);
}  // namespace

void ovw::user_set_screen_size(int cx, int cy) {
  std::lock_guard<std::mutex> g(metrics().mu);
  metrics().cx = cx;
  metrics().cy = cy;
}

void ovw::user_set_system_metric(int index, int value) {
  std::lock_guard<std::mutex> g(metrics().mu);
  metrics().overrides[index] = value;
}

int GetSystemMetrics(int index) {
  Metrics& m = metrics();
  std::lock_guard<std::mutex> g(m.mu);
  auto it = m.overrides.find(index);
  if (it != m.overrides.end()) return it->second;
  switch (index) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return m.cx;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: case SM_CYMAXIMIZED: return m.cy;
    case SM_CYFULLSCREEN: return m.cy - 19;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: case SM_CXICONSPACING: return 32;
    case SM_CYICONSPACING: return 43;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON: return 0;
    case SM_CMONITORS: return 1;
  }
  return 0;
}

DWORD GetSysColor(int index) {
  if (index < 0 || index >= int(std::size(kSysColors))) return 0;
  return kSysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= int(std::size(kSysColors))) return nullptr;
  // One brush a colour for the life of the process, as the platform's system brushes.
  static std::mutex mu;
  static std::array<HBRUSH, std::size(kSysColors)> brushes{};
  std::lock_guard<std::mutex> g(mu);
  if (!brushes[index]) brushes[index] = CreateSolidBrush(kSysColors[index]);
  return brushes[index];
}

// ---- Cursors and icons ------------------------------------------------------------------------

namespace {
struct CursorObj : Object {
  explicit CursorObj(ObjKind k, UINT_PTR id, bool shared, HINSTANCE module = nullptr)
      : Object(k), id(id), shared(shared), module(module) {}
  UINT_PTR id;
  bool shared;
  HINSTANCE module;  // null for the system's icons and cursors
  // An icon made by the program (not shared): its own picture and hot spot.
  int width = 0, height = 0;
  std::vector<uint32_t> picture;
  POINT hotspot{0, 0};
};

struct SharedIcons {
  std::mutex mu;
  std::map<std::tuple<int, uintptr_t, UINT_PTR>, uintptr_t> handles;  // (kind, module, id) -> handle
  HCURSOR current = nullptr;
  int showCount = 0;
  POINT pos{0, 0};
};
SharedIcons& icons() {
  static auto* s = new SharedIcons;
  return *s;
}

bool is_system_cursor(UINT_PTR id) {
  return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651);
}
bool is_system_icon(UINT_PTR id) { return id >= 32512 && id <= 32518; }

uintptr_t shared_handle(ObjKind kind, UINT_PTR id, HINSTANCE module = nullptr) {
  SharedIcons& s = icons();
  std::lock_guard<std::mutex> g(s.mu);
  auto key = std::make_tuple(int(kind), reinterpret_cast<uintptr_t>(module), id);
  auto it = s.handles.find(key);
  if (it != s.handles.end()) return it->second;
  uintptr_t h = handle_insert(std::make_shared<CursorObj>(kind, id, true, module));
  s.handles[key] = h;
  return h;
}
}  // namespace

// Icons of resource modules (resources.cpp) come through here as shared handles too.
HICON ovw_user_module_icon(HINSTANCE instance, UINT_PTR id, bool cursor);
HICON ovw_user_module_icon(HINSTANCE instance, UINT_PTR id, bool cursor) {
  return handle_of<HICON>(shared_handle(cursor ? ObjKind::Cursor : ObjKind::Icon, id, instance));
}

// What DrawIcon needs of an icon or cursor handle: its size and its picture (null when the
// resource has none, as the system's own icons). False for anything that is no icon or cursor.
bool ovw_user_icon_picture(HICON icon, int* width, int* height, const std::vector<uint32_t>** pixels);
bool ovw_user_icon_picture(HICON icon, int* width, int* height, const std::vector<uint32_t>** pixels) {
  auto o = handle_lookup(reinterpret_cast<uintptr_t>(icon));
  if (!o || (o->kind != ObjKind::Icon && o->kind != ObjKind::Cursor)) return false;
  const auto& c = static_cast<const CursorObj&>(*o);
  *width = *height = 32;
  *pixels = nullptr;
  if (!c.shared) {
    *width = c.width;
    *height = c.height;
    *pixels = &c.picture;
    return true;
  }
  if (const ovw::res::Module* m = c.module ? ovw::res::module_resources(c.module) : nullptr) {
    const auto& list = o->kind == ObjKind::Icon ? m->icons : m->cursors;
    for (const auto& r : list) {
      if (r.id != c.id) continue;
      *width = r.width;
      *height = r.height;
      if (!r.pixels.empty() && r.pixels.size() == size_t(r.width) * size_t(r.height)) *pixels = &r.pixels;
      break;
    }
  }
  return true;
}

bool ovw_user_module_has_resource(HINSTANCE instance, LPCWSTR type, LPCWSTR name);

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (!name) return nullptr;
  if (!instance) {
    if (!IS_INTRESOURCE(name) || !is_system_cursor(reinterpret_cast<UINT_PTR>(name))) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return handle_of<HCURSOR>(shared_handle(ObjKind::Cursor, reinterpret_cast<UINT_PTR>(name)));
  }
  if (!IS_INTRESOURCE(name) || !ovw_user_module_has_resource(instance, MAKEINTRESOURCEW(1), name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return ovw_user_module_icon(instance, reinterpret_cast<UINT_PTR>(name), true);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!name) return nullptr;
  if (!instance) {
    if (!IS_INTRESOURCE(name) || !is_system_icon(reinterpret_cast<UINT_PTR>(name))) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return handle_of<HICON>(shared_handle(ObjKind::Icon, reinterpret_cast<UINT_PTR>(name)));
  }
  if (!IS_INTRESOURCE(name) || !ovw_user_module_has_resource(instance, MAKEINTRESOURCEW(3), name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return ovw_user_module_icon(instance, reinterpret_cast<UINT_PTR>(name), false);
}

// An icon of the program's own making: its picture (top-down 0xAARRGGBB, width x height) and hot
// spot; DestroyIcon frees it.
HICON ovw_user_icon_create(bool cursor, int width, int height, std::vector<uint32_t> picture, POINT hotspot);
HICON ovw_user_icon_create(bool cursor, int width, int height, std::vector<uint32_t> picture, POINT hotspot) {
  if (width <= 0 || height <= 0 || picture.size() != size_t(width) * size_t(height)) return nullptr;
  auto o = std::make_shared<CursorObj>(cursor ? ObjKind::Cursor : ObjKind::Icon, 0, false);
  o->width = width;
  o->height = height;
  o->picture = std::move(picture);
  o->hotspot = hotspot;
  return handle_of<HICON>(handle_insert(o));
}

// The hot spot and kind of an icon or cursor; false for anything else.
bool ovw_user_icon_hotspot(HICON icon, POINT* hotspot, bool* isIcon);
bool ovw_user_icon_hotspot(HICON icon, POINT* hotspot, bool* isIcon) {
  auto o = handle_lookup(reinterpret_cast<uintptr_t>(icon));
  if (!o || (o->kind != ObjKind::Icon && o->kind != ObjKind::Cursor)) return false;
  const auto& c = static_cast<const CursorObj&>(*o);
  *isIcon = o->kind == ObjKind::Icon;
  if (!c.shared) {
    *hotspot = c.hotspot;
    return true;
  }
  // A loaded icon's hot spot is its centre; a cursor's its top-left corner.
  int w = 32, h = 32;
  const std::vector<uint32_t>* pixels = nullptr;
  ovw_user_icon_picture(icon, &w, &h, &pixels);
  *hotspot = *isIcon ? POINT{w / 2, h / 2} : POINT{0, 0};
  return true;
}

BOOL DestroyIcon(HICON icon) {
  auto o = handle_lookup(reinterpret_cast<uintptr_t>(icon));
  if (!o || (o->kind != ObjKind::Icon && o->kind != ObjKind::Cursor)) return FALSE;
  // Loaded icons are shared for the process: destroying one is allowed and changes nothing. Icons
  // the program made are its own.
  if (!static_cast<const CursorObj&>(*o).shared) handle_remove(reinterpret_cast<uintptr_t>(icon));
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

HCURSOR SetCursor(HCURSOR cursor) {
  SharedIcons& s = icons();
  std::lock_guard<std::mutex> g(s.mu);
  HCURSOR old = s.current;
  s.current = cursor;
  return old;
}

HCURSOR GetCursor() {
  SharedIcons& s = icons();
  std::lock_guard<std::mutex> g(s.mu);
  return s.current;
}

BOOL GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  SharedIcons& s = icons();
  std::lock_guard<std::mutex> g(s.mu);
  *pt = s.pos;
  return TRUE;
}

void ovw_user_pointer_moved(POINT screen);

BOOL SetCursorPos(int x, int y) {
  {
    SharedIcons& s = icons();
    std::lock_guard<std::mutex> g(s.mu);
    s.pos = {x, y};
  }
  ovw_user_pointer_moved(POINT{x, y});  // windows that asked to hear when the pointer leaves them
  return TRUE;
}

int ovw::pointer_show_count() {
  SharedIcons& s = icons();
  std::lock_guard<std::mutex> g(s.mu);
  return s.showCount;
}

int ShowCursor(BOOL show) {
  SharedIcons& s = icons();
  std::lock_guard<std::mutex> g(s.mu);
  s.showCount += show ? 1 : -1;
  return s.showCount;
}
