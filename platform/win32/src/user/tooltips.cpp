// The tooltip control: tools, the relayed pointer moves that pick the tool under the pointer, and
// the text request to the tool's window.
#include "user_internal.h"

#include "win32/commctrl.h"
#include "win32/text.h"
#include "win32/tooltip_tracking.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace ovw::user;

namespace {

// Keeps a list of tools for each tooltip window and shows or hides that window as messages arrive.
// A relayed pointer move goes through tool_at to pick a tool and tool_text to get its text, and
// then the window is shown; tracking messages skip both and show a tool the caller names. Tools
// are identified by their window and id together, while current is an index into the list, so code
// that changes the list has to keep it in step.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  // In client coordinates of hwnd; tool_at ignores it for TTF_IDISHWND tools, whose id is itself a
  // window handle.
  RECT rect{};
  bool callback = false;
  std::u16string text;
  LPARAM lParam = 0;
};

struct TipState {
  std::vector<Tool> tools;
  bool active = true;
  int current = -1;  // the tool under the pointer, or the tracked tool while it is shown
  POINT tracked{0, 0};  // where a tracked tool shows
};

int find_tool(TipState& s, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return int(i);
  return -1;
}

// The tool under a screen point: a window tool whose window holds the point, else a rectangle
// tool of the window under the point.
int tool_at(TipState& s, POINT screen) {
  HWND under = WindowFromPoint(screen);
  // List order decides when tools overlap: the first match wins, whichever kind it is.
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& t = s.tools[i];
    if (t.flags & TTF_IDISHWND) {
      HWND w = reinterpret_cast<HWND>(t.id);
      if (!IsWindow(w)) continue;
      RECT r;
      GetWindowRect(w, &r);
      // Right and bottom edges are outside: a window from 10 to 20 holds x = 19 but not x = 20.
      if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return int(i);
    } else if (t.hwnd == under) {
      POINT p = screen;
      ScreenToClient(t.hwnd, &p);
      if (p.x >= t.rect.left && p.x < t.rect.right && p.y >= t.rect.top && p.y < t.rect.bottom) return int(i);
    }
  }
  return -1;
}

std::u16string tool_text(HWND tip, const Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = t.id;
  info.hdr.code = TTN_NEEDTEXTW;
  info.uFlags = t.flags;
  info.lParam = t.lParam;
  SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
  // The owner may answer with a pointer of its own or by filling szText; a callback marker or
  // resource number is not a readable string. An owner that does neither leaves szText empty.
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info.lpszText)) return info.lpszText;
  info.szText[79] = 0;
  return info.szText;
}

void pop(HWND tip, TipState& s) {
  // With no current tool, the next relayed move over the same tool shows its tip again.
  s.current = -1;
  SetWindowTextW(tip, u"");
  ShowWindow(tip, SW_HIDE);
}

LRESULT CALLBACK tooltip_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto s = control_state<TipState>(h);
  switch (m) {
    case WM_NCCREATE:
      set_control_state(h, std::make_shared<TipState>());
      return DefWindowProcW(h, m, w, l);
    case TTM_ACTIVATE:
      if (!s) return 0;
      s->active = w != 0;
      if (!s->active) pop(h, *s);
      return 0;
    case TTM_ADDTOOLW: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(l);
      if (!s || !ti) return FALSE;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      t.lParam = ti->lParam;
      t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
      if (!t.callback && ti->lpszText && !IS_INTRESOURCE(ti->lpszText)) t.text = ti->lpszText;
      int at = find_tool(*s, t.hwnd, t.id);
      // Replacing in place keeps the index, so current still names the same tool.
      if (at >= 0) s->tools[size_t(at)] = t;
      else s->tools.push_back(t);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(l);
      if (!s || !ti) return 0;
      int at = find_tool(*s, ti->hwnd, ti->uId);
      if (at < 0) return 0;
      // Later tools move down one place: with current 3 and tool 1 deleted, current becomes 2.
      if (at == s->current) pop(h, *s);
      else if (at < s->current) --s->current;
      s->tools.erase(s->tools.begin() + at);
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(l);
      const int at = s && ti ? find_tool(*s, ti->hwnd, ti->uId) : -1;
      if (at < 0) return 0;
      Tool& t = s->tools[size_t(at)];
      t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
      t.text = !t.callback && ti->lpszText && !IS_INTRESOURCE(ti->lpszText) ? ti->lpszText : u"";
      if (at == s->current) SetWindowTextW(h, t.text.c_str());
      return 0;
    }
    case TTM_GETTEXTW: {
      auto* ti = reinterpret_cast<TOOLINFOW*>(l);
      const int at = s && ti && ti->lpszText ? find_tool(*s, ti->hwnd, ti->uId) : -1;
      if (at < 0) return 0;
      const std::u16string& text = s->tools[size_t(at)].text;
      // The size counts the terminator, 0 meaning 80: with room 10 and a text of 12, 9 characters
      // are copied and the terminator goes to index 9.
      const size_t room = w ? size_t(w) : 80;
      const size_t n = std::min(text.size(), room - 1);
      std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), ti->lpszText);
      ti->lpszText[n] = 0;
      return LRESULT(n);
    }
    case TTM_GETTOOLCOUNT: return s ? LRESULT(s->tools.size()) : 0;
    case TTM_GETCURRENTTOOLW: {
      if (!s || s->current < 0) return FALSE;
      if (auto* ti = reinterpret_cast<TOOLINFOW*>(l)) {
        const Tool& t = s->tools[size_t(s->current)];
        ti->uFlags = t.flags;
        ti->hwnd = t.hwnd;
        ti->uId = t.id;
        ti->rect = t.rect;
        ti->lParam = t.lParam;
      }
      return TRUE;
    }
    case TTM_POP:
      if (s) pop(h, *s);
      return 0;
    case TTM_TRACKACTIVATE: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(l);
      if (!s) return 0;
      if (!w) {
        pop(h, *s);
        return 0;
      }
      const int at = ti ? find_tool(*s, ti->hwnd, ti->uId) : -1;
      if (at < 0 || !(s->tools[size_t(at)].flags & TTF_TRACK)) return 0;
      s->current = at;
      SetWindowTextW(h, s->tools[size_t(at)].text.c_str());
      SetWindowPos(h, nullptr, s->tracked.x, s->tracked.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(h, SW_SHOWNOACTIVATE);
      return 0;
    }
    case TTM_TRACKPOSITION:
      if (!s) return 0;
      // The words are signed, since screens left of or above the primary one have negative
      // coordinates: 0xFFF6 is -10, not 65526.
      s->tracked = POINT{short(LOWORD(l)), short(HIWORD(l))};
      SetWindowPos(h, nullptr, s->tracked.x, s->tracked.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_RELAYEVENT: {
      auto* msg = reinterpret_cast<const MSG*>(l);
      if (!s || !msg) return 0;
      if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN) {
        pop(h, *s);
        return 0;
      }
      if (msg->message != WM_MOUSEMOVE || !s->active) return 0;
      POINT p{short(LOWORD(msg->lParam)), short(HIWORD(msg->lParam))};
      ClientToScreen(msg->hwnd, &p);
      int at = tool_at(*s, p);
      // Moves within the current tool stop here, so the owner is not asked for its text again.
      if (at == s->current) return 0;
      pop(h, *s);
      if (at < 0) return 0;
      // A copy, because the owner's handler may add or delete tools during the request and a
      // reference into the list could dangle.
      Tool t = s->tools[size_t(at)];
      std::u16string text = tool_text(h, t);
      s = control_state<TipState>(h);  // the request may have changed the tools
      // Empty text leaves current at -1, so the next move over the tool asks again.
      if (!s || text.empty()) return 0;
      s->current = find_tool(*s, t.hwnd, t.id);
      SetWindowTextW(h, text.c_str());
      ShowWindow(h, SW_SHOWNOACTIVATE);
      return 0;
    }
  }
  return DefWindowProcW(h, m, w, l);
}

}  // namespace

namespace ovw::user {
// Has to run before a TOOLTIPS_CLASSW window is created, as creation finds the class by name.
void register_tooltip() {
  register_system_class(TOOLTIPS_CLASSW, tooltip_proc, CS_DBLCLKS | CS_SAVEBITS, 0, LoadCursorW(nullptr, IDC_ARROW));
}
}  // namespace ovw::user
