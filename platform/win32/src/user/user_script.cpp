// The scriptable user: queued actions taken by idle modal loops, pop-up menus and file dialogs.
#include "controls_internal.h"
#include "drag_loop_internal.h"

#include "win32/clock.h"
#include "win32/messagebox.h"
#include "win32/text.h"
#include "win32/user_script.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

using namespace ovw;
using namespace ovw::user;

namespace {

enum class Kind { Click, ClickText, ClickWindow, Type, Choose, ChooseIndex, Key, Pointer, Wait, Look, MenuBar, DragFrame, FileSelect, FileOpenFolder };

enum class Hand { Press, Release, Move, DoubleClick, Wheel, CaptureLost };

struct Action {
  Kind kind;
  int id = -1;
  int index = -1;
  std::u16string text;
  WindowQuery query;
  // Pointer actions.
  Hand hand = Hand::Move;
  PointerAt at;
  PointerButton button = PointerButton::Left;
  unsigned keys = 0;
  int delta = 0;
  std::function<void(HWND)> look;
  // Frame drags: the window (null: the one the action reaches) and the move of the edge.
  HWND window = nullptr;
  int dx = 0, dy = 0;
  uint64_t seq = 0;  // the action's place in the queue
};

struct Script {
  std::mutex mu;
  std::deque<Action> actions;
  std::deque<MenuPick> picks;
  struct FileAnswer {
    std::u16string path;
    bool cancel = false;
    int filter = 0;
  };
  std::deque<FileAnswer> files;
  std::deque<CadAnswer> cad;
  std::deque<std::u16string> browseMoves;
  std::deque<PrintAnswer> prints;
  std::vector<HWND> modal;  // dialogs whose modal loops run, innermost last
  uint64_t pushed = 0;
};
Script& script() {
  static auto* s = new Script;
  return *s;
}

void push(Action a) {
  std::lock_guard<std::mutex> g(script().mu);
  a.seq = ++script().pushed;
  script().actions.push_back(std::move(a));
}

std::u16string without_marks(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      if (i + 1 < s.size() && s[i + 1] == u'&') out += s[++i];
      continue;
    }
    out += s[i];
  }
  return out;
}

void collect(HWND h, const WindowQuery& q, std::vector<HWND>& out) {
  if (!IsWindow(h)) return;
  bool ok = true;
  if (!q.cls.empty() && !class_is(h, q.cls.c_str())) ok = false;
  if (ok && q.id != -1 && GetDlgCtrlID(h) != q.id) ok = false;
  if (ok && !q.text.empty() && lstrcmpiW(without_marks(window_text(h)).c_str(), without_marks(q.text).c_str()) != 0) ok = false;
  if (ok) out.push_back(h);
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) collect(c, q, out);
}

// A control of the dialog by id: its own, else one on a page or panel inside it (a visible one
// first), as a person sees every control the dialog shows.
HWND find_in(HWND dialog, int id) {
  if (HWND direct = GetDlgItem(dialog, id)) return direct;
  WindowQuery q;
  q.id = id;
  std::vector<HWND> found;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) collect(c, q, found);
  for (HWND h : found)
    if (IsWindowVisible(h)) return h;
  return found.empty() ? nullptr : found.front();
}

HWND find_text_in(HWND dialog, const std::u16string& text) {
  WindowQuery q;
  q.text = text;
  std::vector<HWND> found;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) collect(c, q, found);
  for (HWND h : found)
    if (class_is(h, u"Button")) return h;
  return found.empty() ? nullptr : found.front();
}

// The field a person types into under that id: a page inside a dialog can reuse an id the dialog's
// own buttons have, and the person types into the shown field that takes text, not the button.
HWND find_field_in(HWND dialog, int id) {
  WindowQuery q;
  q.id = id;
  std::vector<HWND> found;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) collect(c, q, found);
  for (HWND h : found)
    if (IsWindowVisible(h) && (SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) return h;
  return find_in(dialog, id);
}

void click(HWND button) {
  if (button) SendMessageW(button, BM_CLICK, 0, 0);
}

void type_into(HWND dialog, HWND edit, const std::u16string& text) {
  if (!edit) return;
  SetFocus(edit);
  // The keys go where the focus went: a field may hand it on to an edit inside it.
  HWND focus = GetFocus();
  if (focus && focus != edit && IsChild(edit, focus)) edit = focus;
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (char16_t c : text) SendMessageW(edit, WM_CHAR, WPARAM(c), 1);
  (void)dialog;
}

void click_list_row(HWND list, int row);

// A list view's row is chosen by its first column's text (without regard to case) or its index:
// the person scrolls it into view and clicks it, so that it alone is selected.
void choose(HWND ctl, int index, const std::u16string* text) {
  if (!ctl) return;
  if (class_is(ctl, WC_LISTVIEWW)) {
    if (text) {
      LVFINDINFOW find{};
      find.flags = LVFI_STRING;
      find.psz = text->c_str();
      index = int(SendMessageW(ctl, LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
    }
    click_list_row(ctl, index);
  } else if (class_is(ctl, u"ListBox")) {
    if (text) index = int(SendMessageW(ctl, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text->c_str())));
    listbox_user_select(ctl, index, false);
  } else if (class_is(ctl, u"ComboBox")) {
    if (text) index = int(SendMessageW(ctl, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text->c_str())));
    combobox_user_select(ctl, index);
  } else if (class_is(ctl, WC_TABCONTROLW)) {
    if (text) {
      index = -1;
      int n = int(SendMessageW(ctl, TCM_GETITEMCOUNT, 0, 0));
      for (int i = 0; i < n && index < 0; ++i) {
        WCHAR buf[256];
        TCITEMW it{};
        it.mask = TCIF_TEXT;
        it.pszText = buf;
        it.cchTextMax = 256;
        if (SendMessageW(ctl, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&it)) && lstrcmpiW(buf, text->c_str()) == 0)
          index = i;
      }
    }
    tab_user_select(ctl, index);
  }
}

// ---- The pointer --------------------------------------------------------------------------------

thread_local LoopPretranslate t_pretranslate = nullptr;
// Modifier keys held for a key posted outside a modal loop, let go once the queue has run dry.
thread_local bool t_release_keys = false;

void hold_keys(unsigned keys) {
  key_state_set(VK_SHIFT, (keys & PointerShift) != 0);
  key_state_set(VK_CONTROL, (keys & PointerControl) != 0);
}

WPARAM key_flags() {
  WPARAM f = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) f |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) f |= MK_RBUTTON;
  if (GetKeyState(VK_SHIFT) & 0x8000) f |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) f |= MK_CONTROL;
  return f;
}

bool screen_point(HWND dialog, const PointerAt& at, POINT& out) {
  out = at.pt;
  if (at.controlId == -1) return true;
  HWND ctl = at.controlId == 0 ? dialog : find_in(dialog, at.controlId);
  if (!ctl) return false;
  return ClientToScreen(ctl, &out) != FALSE;
}

// The window a person's pointer reaches at a screen point: the capture, else the deepest window
// under it, passed up to the parent while it is disabled or lets the pointer through.
HWND pointer_target(POINT screen, LRESULT& hit) {
  hit = HTCLIENT;
  if (HWND c = GetCapture()) return c;
  HWND h = window_from_point(screen, false);
  while (h) {
    if (IsWindowEnabled(h)) {
      hit = SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
      if (hit != HTTRANSPARENT) return h;
    }
    if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) {
      // A disabled top-level window takes no pointer input at all.
      return nullptr;
    }
    h = GetParent(h);
  }
  return nullptr;
}

bool class_has_double_clicks(HWND h) {
  WmGuard g(wm_lock());
  auto w = get_window(h);
  return w && w->cls && (w->cls->style & CS_DBLCLKS);
}

// A pointer message reaches its window as if taken from the queue: the thread's mouse hooks see it
// first and may discard it.
void hand_to(HWND target, UINT msg, WPARAM wp, LPARAM lp, POINT screen, UINT hit = HTCLIENT) {
  if (!IsWindow(target)) return;
  MSG m{target, msg, wp, lp, DWORD(clock_now_ms()), screen};
  if (mouse_hooks_discard(m, hit) || !IsWindow(target)) return;
  current_queue().last = m;
  // The thread's loop looks at the message first, as it does at what it takes from the queue.
  if (LoopPretranslate look = t_pretranslate; look && look(&m)) return;
  if (IsWindow(m.hwnd)) DispatchMessageW(&m);
}

// One message of the pointer at a point: WM_SETCURSOR first while nobody holds the capture, then
// the message in the target's client coordinates.
void pointer_message(POINT screen, UINT msg) {
  LRESULT hit;
  HWND target = pointer_target(screen, hit);
  if (!target) return;
  bool captured = GetCapture() == target;
  if (!captured) {
    if (hit != HTCLIENT) return;  // the frame and caption are not the client's
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, msg));
  }
  POINT client = screen;
  ScreenToClient(target, &client);
  hand_to(target, msg, key_flags(), MAKELPARAM(client.x, client.y), screen, UINT(hit));
}

UINT button_message(PointerButton b, Hand what) {
  bool left = b == PointerButton::Left;
  switch (what) {
    case Hand::Press: return left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    case Hand::Release: return left ? WM_LBUTTONUP : WM_RBUTTONUP;
    default: return left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
  }
}

void press(POINT screen, PointerButton b) {
  key_state_set(b == PointerButton::Left ? VK_LBUTTON : VK_RBUTTON, true);
  pointer_message(screen, button_message(b, Hand::Press));
}

void release(POINT screen, PointerButton b) {
  key_state_set(b == PointerButton::Left ? VK_LBUTTON : VK_RBUTTON, false);
  pointer_message(screen, button_message(b, Hand::Release));
}

void click_list_row(HWND list, int row) {
  if (row < 0 || !SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(row), FALSE)) return;
  RECT r{LVIR_LABEL, 0, 0, 0};
  if (!SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r))) return;
  POINT screen{std::max(int(r.left), 0) + 4, (r.top + r.bottom) / 2};
  ClientToScreen(list, &screen);
  SetCursorPos(screen.x, screen.y);
  hold_keys(0);
  press(screen, PointerButton::Left);
  release(screen, PointerButton::Left);
}

void run_pointer(HWND dialog, const Action& a) {
  if (a.hand == Hand::CaptureLost) {
    if (GetCapture()) ReleaseCapture();
    return;
  }
  POINT screen;
  if (!screen_point(dialog, a.at, screen)) return;
  SetCursorPos(screen.x, screen.y);
  hold_keys(a.keys);
  switch (a.hand) {
    case Hand::Press: press(screen, a.button); break;
    case Hand::Release: release(screen, a.button); break;
    case Hand::Move: pointer_message(screen, WM_MOUSEMOVE); break;
    case Hand::DoubleClick: {
      press(screen, a.button);
      release(screen, a.button);
      LRESULT hit;
      HWND target = pointer_target(screen, hit);
      if (target && class_has_double_clicks(target)) {
        key_state_set(a.button == PointerButton::Left ? VK_LBUTTON : VK_RBUTTON, true);
        pointer_message(screen, button_message(a.button, Hand::DoubleClick));
      } else {
        press(screen, a.button);
        key_state_set(a.button == PointerButton::Left ? VK_LBUTTON : VK_RBUTTON, true);
      }
      release(screen, a.button);
      break;
    }
    case Hand::Wheel: {
      HWND f = GetFocus();
      if (!f) f = dialog;
      if (IsWindow(f))
        hand_to(f, WM_MOUSEWHEEL, MAKEWPARAM(WORD(key_flags()), WORD(short(a.delta))), MAKELPARAM(screen.x, screen.y), screen);
      break;
    }
    case Hand::CaptureLost: break;
  }
  // The modifiers are let go with the last button.
  if (!(GetKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_RBUTTON) & 0x8000)) hold_keys(0);
}

// A person drags an edge or corner of the frame: the window hears WM_SIZING with the edge and the
// rectangle proposed (screen coordinates) and may change it; the frame then takes that rectangle.
// Only a sizing frame can be dragged.
void drag_frame(HWND window, int edge, int dx, int dy) {
  if (!IsWindow(window) || edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT) return;
  if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME)) return;
  RECT r;
  GetWindowRect(window, &r);
  if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r.left += dx;
  if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r.right += dx;
  if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r.top += dy;
  if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r.bottom += dy;
  SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
  SendMessageW(window, WM_SIZING, WPARAM(edge), reinterpret_cast<LPARAM>(&r));
  if (IsWindow(window)) {
    RECT parent{0, 0, 0, 0};
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) {
      // A child's frame moves in its parent's client coordinates.
      POINT o{0, 0};
      ClientToScreen(GetParent(window), &o);
      parent = {o.x, o.y, o.x, o.y};
    }
    SetWindowPos(window, nullptr, r.left - parent.left, r.top - parent.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (IsWindow(window)) SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
}

// A key pressed while a thread's own loop runs: down and up arrive through the thread's queue, so
// the loop's dialog manager and accelerators see them as a person's key.
void post_key(HWND window, int vk) {
  HWND f = GetFocus();
  if (!f || (f != window && !IsChild(window, f))) f = window;
  key_state_set(vk, true);
  key_state_set(vk, false);
  PostMessageW(f, WM_KEYDOWN, WPARAM(vk), 1);
  PostMessageW(f, WM_KEYUP, WPARAM(vk), LPARAM(0xC0000001u));
}

bool on_this_thread(HWND h) { return h && GetWindowThreadProcessId(h, nullptr) == current_tid(); }

// The window of this thread that a person's input reaches now: the foreground window when it is
// this thread's; when no window takes input in front, this thread's active window, else its front
// visible, enabled top-level window. Null when the input goes to another thread's window.
HWND thread_input_window() {
  auto takes_input = [](HWND h) { return h && IsWindowVisible(h) && IsWindowEnabled(h); };
  HWND fg = GetForegroundWindow();
  if (takes_input(fg)) return on_this_thread(fg) ? fg : nullptr;
  HWND active = GetActiveWindow();
  if (takes_input(active)) return active;
  for (HWND t : top_level_windows())
    if (on_this_thread(t) && takes_input(t)) return t;
  return nullptr;
}

// Whether a thread's own loop can carry out the action on its input window: a control named must be
// there, a menu command in its menu bar; pointer actions, waits and looks stay for a modal loop.
bool reaches(HWND window, const Action& a) {
  switch (a.kind) {
    case Kind::Click:
    case Kind::Type:
    case Kind::Choose:
    case Kind::ChooseIndex: return find_in(window, a.id) != nullptr;
    case Kind::ClickText: return find_text_in(window, a.text) != nullptr;
    case Kind::ClickWindow: return on_this_thread(user_find_window(a.query));
    case Kind::Key: return true;
    case Kind::MenuBar: {
      HMENU bar = GetMenu(GetAncestor(window, GA_ROOT));
      return bar && GetMenuState(bar, UINT(a.id), MF_BYCOMMAND) != UINT(-1);
    }
    case Kind::DragFrame: return !a.window || on_this_thread(a.window);
    default: return false;
  }
}

// Carries out one action on the window it reaches (a modal dialog, or a thread's input window).
void apply(HWND dialog, const Action& a, bool modal) {
  switch (a.kind) {
    case Kind::Click: click(find_in(dialog, a.id)); break;
    case Kind::ClickText: click(find_text_in(dialog, a.text)); break;
    case Kind::ClickWindow: click(user_find_window(a.query)); break;
    case Kind::Type: type_into(dialog, find_field_in(dialog, a.id), a.text); break;
    case Kind::Choose: choose(find_in(dialog, a.id), -1, &a.text); break;
    case Kind::ChooseIndex: choose(find_in(dialog, a.id), a.index, nullptr); break;
    case Kind::Key: {
      hold_keys(a.keys);
      if (!modal) {
        post_key(dialog, a.id);
        t_release_keys = a.keys != 0;
        break;
      }
      // Down and up go through the dialog manager as the loop would pass them, with the key state
      // showing the key pressed while its WM_KEYDOWN is handled.
      HWND f = GetFocus();
      if (!f || (f != dialog && !IsChild(dialog, f))) f = dialog;
      // A class library's loop offers each message to its windows first (as the pointer's).
      auto pass = [&](MSG& m) {
        if (t_pretranslate && t_pretranslate(&m)) return;
        IsDialogMessageW(dialog, &m);
      };
      MSG down{f, WM_KEYDOWN, WPARAM(a.id), 1, 0, {0, 0}};
      key_state_set(a.id, true);
      pass(down);
      key_state_set(a.id, false);
      if (IsWindow(f)) {
        MSG up{f, WM_KEYUP, WPARAM(a.id), LPARAM(0xC0000001u), 0, {0, 0}};
        pass(up);
      }
      hold_keys(0);
      break;
    }
    case Kind::Pointer: run_pointer(dialog, a); break;
    case Kind::Look:
      if (a.look) a.look(dialog);
      break;
    case Kind::Wait:
      if (clock_test_mode()) clock_advance(uint64_t(a.index));
      else clock_sleep(uint64_t(a.index));
      break;
    case Kind::MenuBar: menu_bar_pick(GetAncestor(dialog, GA_ROOT), UINT_PTR(a.id)); break;
    case Kind::DragFrame: drag_frame(a.window ? a.window : dialog, a.index, a.dx, a.dy); break;
    case Kind::FileSelect:
      if (!file_dialog_select(dialog, a.text))
        std::fprintf(stderr, "scripted user: the file dialog shows no item \"%s\"\n", utf16_to_utf8(a.text).c_str());
      break;
    case Kind::FileOpenFolder:
      if (!file_dialog_open_folder(dialog, a.text))
        std::fprintf(stderr, "scripted user: the file dialog shows no folder \"%s\"\n", utf16_to_utf8(a.text).c_str());
      break;
  }
}

}  // namespace

namespace ovw::user {

void modal_enter(HWND dialog) {
  std::lock_guard<std::mutex> g(script().mu);
  script().modal.push_back(dialog);
}

void modal_leave(HWND dialog) {
  std::lock_guard<std::mutex> g(script().mu);
  auto& v = script().modal;
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if (*it == dialog) {
      v.erase(std::next(it).base());
      break;
    }
}

bool script_dialog_idle(HWND dialog) {
  Action a;
  {
    std::lock_guard<std::mutex> g(script().mu);
    if (script().actions.empty()) return false;
    a = std::move(script().actions.front());
    script().actions.pop_front();
  }
  apply(dialog, a, true);
  return true;
}

bool script_thread_idle() {
  if (t_release_keys) {
    t_release_keys = false;
    hold_keys(0);
  }
  Action a;
  {
    std::lock_guard<std::mutex> g(script().mu);
    // While a modal loop runs, the actions are its own.
    if (script().actions.empty() || !script().modal.empty()) return false;
    a = script().actions.front();
  }
  HWND window = thread_input_window();
  if (!window || !reaches(window, a)) return false;
  {
    std::lock_guard<std::mutex> g(script().mu);
    if (script().actions.empty() || script().actions.front().seq != a.seq || !script().modal.empty()) return false;
    script().actions.pop_front();
  }
  apply(window, a, false);
  return true;
}

DWORD drag_key_state() { return DWORD(key_flags()); }

bool script_take_drag_step(DragStep& out) {
  for (;;) {
    Action a;
    {
      std::lock_guard<std::mutex> g(script().mu);
      if (script().actions.empty()) return false;
      const Action& f = script().actions.front();
      const bool hand = f.kind == Kind::Pointer && (f.hand == Hand::Move || f.hand == Hand::Press || f.hand == Hand::Release);
      const bool escape = f.kind == Kind::Key && f.id == VK_ESCAPE;
      if (!hand && !escape && f.kind != Kind::Look && f.kind != Kind::Wait) return false;
      a = std::move(script().actions.front());
      script().actions.pop_front();
    }
    HWND dialog = script_active_dialog();
    if (!dialog) dialog = thread_input_window();
    if (a.kind == Kind::Look) {
      apply(dialog, a, true);
      continue;
    }
    POINT now{0, 0};
    GetCursorPos(&now);
    out = DragStep{};
    out.screen = now;
    if (a.kind == Kind::Wait) {
      // The hand rests: the drag takes a turn where the pointer is, once the time has passed.
      apply(dialog, a, true);
      out.keys = drag_key_state();
      return true;
    }
    if (a.kind == Kind::Key) {
      out.escape = true;
      out.keys = drag_key_state();
      return true;
    }
    POINT screen;
    if (!screen_point(dialog, a.at, screen)) screen = now;
    SetCursorPos(screen.x, screen.y);
    hold_keys(a.keys);
    const int vk = a.button == PointerButton::Left ? VK_LBUTTON : VK_RBUTTON;
    if (a.hand == Hand::Press) key_state_set(vk, true);
    if (a.hand == Hand::Release) key_state_set(vk, false);
    out.screen = screen;
    out.keys = drag_key_state();
    if (!(GetKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_RBUTTON) & 0x8000)) hold_keys(0);
    return true;
  }
}

}  // namespace ovw::user

namespace ovw {

std::vector<HWND> user_find_windows(const WindowQuery& query) {
  std::vector<HWND> out;
  for (HWND t : top_level_windows()) collect(t, query, out);
  return out;
}

HWND user_find_window(const WindowQuery& query) {
  auto v = user_find_windows(query);
  return v.empty() ? nullptr : v.front();
}

void script_click(int controlId) { push({Kind::Click, controlId}); }
void script_file_select(const std::u16string& name) { push({Kind::FileSelect, -1, -1, name}); }
void script_file_open_folder(const std::u16string& name) { push({Kind::FileOpenFolder, -1, -1, name}); }
void script_click_text(const std::u16string& text) { push({Kind::ClickText, -1, -1, text}); }
void script_click_window(const WindowQuery& query) { push({Kind::ClickWindow, -1, -1, {}, query}); }
void script_type(int controlId, const std::u16string& text) { push({Kind::Type, controlId, -1, text}); }
void script_choose(int controlId, const std::u16string& itemText) { push({Kind::Choose, controlId, -1, itemText}); }
void script_choose_index(int controlId, int index) { push({Kind::ChooseIndex, controlId, index}); }
void script_key(int vk) { push({Kind::Key, vk}); }
void script_key(int vk, unsigned keys) {
  Action a{Kind::Key, vk};
  a.keys = keys;
  push(std::move(a));
}
void set_loop_pretranslate(LoopPretranslate look) { t_pretranslate = look; }
void script_menu_command(UINT_PTR id) { push({Kind::MenuBar, int(id)}); }
void script_drag_frame(HWND window, int edge, int dx, int dy) {
  Action a{Kind::DragFrame};
  a.window = window;
  a.index = edge;
  a.dx = dx;
  a.dy = dy;
  push(std::move(a));
}
void script_look(std::function<void(HWND)> look) {
  Action a{Kind::Look};
  a.look = std::move(look);
  push(std::move(a));
}

namespace {
void push_pointer(Hand hand, PointerAt at, PointerButton button, unsigned keys, int delta = 0) {
  Action a{Kind::Pointer};
  a.hand = hand;
  a.at = at;
  a.button = button;
  a.keys = keys;
  a.delta = delta;
  push(std::move(a));
}
}  // namespace

void script_pointer_press(PointerAt at, PointerButton button, unsigned keys) { push_pointer(Hand::Press, at, button, keys); }
void script_pointer_release(PointerAt at, PointerButton button, unsigned keys) {
  push_pointer(Hand::Release, at, button, keys);
}
void script_pointer_move(PointerAt at, unsigned keys) { push_pointer(Hand::Move, at, PointerButton::Left, keys); }
void script_pointer_click(PointerAt at, PointerButton button, unsigned keys) {
  script_pointer_press(at, button, keys);
  script_pointer_release(at, button, keys);
}
void script_pointer_double_click(PointerAt at, PointerButton button, unsigned keys) {
  push_pointer(Hand::DoubleClick, at, button, keys);
}
void script_pointer_wheel(PointerAt at, int delta, unsigned keys) {
  push_pointer(Hand::Wheel, at, PointerButton::Left, keys, delta);
}
void script_pointer_capture_lost() { push_pointer(Hand::CaptureLost, {}, PointerButton::Left, 0); }
void script_wait(unsigned ms) {
  Action a{Kind::Wait};
  a.index = int(ms);
  push(std::move(a));
}

void script_menu_pick(UINT_PTR id) {
  std::lock_guard<std::mutex> g(script().mu);
  script().picks.push_back(MenuPick{false, false, id, {}});
}
void script_menu_pick_text(const std::u16string& text) {
  std::lock_guard<std::mutex> g(script().mu);
  script().picks.push_back(MenuPick{true, false, 0, text});
}
void script_menu_cancel() {
  std::lock_guard<std::mutex> g(script().mu);
  script().picks.push_back(MenuPick{false, true, 0, {}});
}
bool script_take_menu_pick(MenuPick& out) {
  std::lock_guard<std::mutex> g(script().mu);
  if (script().picks.empty()) return false;
  out = script().picks.front();
  script().picks.pop_front();
  return true;
}

void script_file_answer(const std::u16string& windowsPath, int filterIndex) {
  std::lock_guard<std::mutex> g(script().mu);
  script().files.push_back({windowsPath, false, filterIndex});
}
void script_file_cancel() {
  std::lock_guard<std::mutex> g(script().mu);
  script().files.push_back({{}, true, 0});
}
bool script_take_file_answer(std::u16string& path, bool& cancel, int& filterIndex) {
  std::lock_guard<std::mutex> g(script().mu);
  if (script().files.empty()) return false;
  path = script().files.front().path;
  cancel = script().files.front().cancel;
  filterIndex = script().files.front().filter;
  script().files.pop_front();
  return true;
}
bool script_take_file_answer(std::u16string& path, bool& cancel) {
  int filter = 0;
  return script_take_file_answer(path, cancel, filter);
}

void script_message_box(int answer) { msgbox_push_answer(answer); }

void script_print_answer(const PrintAnswer& answer) {
  std::lock_guard<std::mutex> g(script().mu);
  script().prints.push_back(answer);
}
void script_print_cancel() {
  PrintAnswer cancel;
  cancel.cancel = true;
  script_print_answer(cancel);
}
bool script_take_print_answer(PrintAnswer& out) {
  std::lock_guard<std::mutex> g(script().mu);
  if (script().prints.empty()) return false;
  out = script().prints.front();
  script().prints.pop_front();
  return true;
}

void script_cad_answer(const CadAnswer& answer) {
  std::lock_guard<std::mutex> g(script().mu);
  script().cad.push_back(answer);
}
bool script_take_cad_answer(CadAnswer& out) {
  for (;;) {
    std::unique_lock<std::mutex> g(script().mu);
    if (script().cad.empty()) return false;
    out = script().cad.front();
    script().cad.pop_front();
    if (out.kind != CadAnswer::Look) return true;
    // The look runs unlocked: it may queue the answers that follow it.
    g.unlock();
    if (out.look) out.look();
  }
}

size_t script_pending() {
  std::lock_guard<std::mutex> g(script().mu);
  return script().actions.size() + script().picks.size() + script().files.size() + script().cad.size() +
         script().browseMoves.size() + script().prints.size();
}

void script_clear() {
  std::lock_guard<std::mutex> g(script().mu);
  script().actions.clear();
  script().picks.clear();
  script().files.clear();
  script().cad.clear();
  script().browseMoves.clear();
  script().prints.clear();
}

void script_move_cursor(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  HWND under = WindowFromPoint(screen);
  if (!under) return;
  HWND target = GetCapture() ? GetCapture() : under;
  POINT client = screen;
  ScreenToClient(target, &client);
  PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
}

void script_browse_select(const std::u16string& folder) {
  std::lock_guard<std::mutex> g(script().mu);
  script().browseMoves.push_back(folder);
}

bool script_take_browse_select(std::u16string& folder) {
  std::lock_guard<std::mutex> g(script().mu);
  if (script().browseMoves.empty()) return false;
  folder = std::move(script().browseMoves.front());
  script().browseMoves.pop_front();
  return true;
}

void script_modal_enter(HWND dialog) { user::modal_enter(dialog); }
void script_modal_leave(HWND dialog) { user::modal_leave(dialog); }
bool script_modal_idle(HWND dialog) { return user::script_dialog_idle(dialog); }

HWND script_active_dialog() {
  std::lock_guard<std::mutex> g(script().mu);
  return script().modal.empty() ? nullptr : script().modal.back();
}

}  // namespace ovw
