// Dialogs: creation from a resource module's template, the dialog manager (default procedure,
// keyboard navigation, default button), the modal loop answered by the scriptable user, and the
// dialog-item helpers.
#include "user_internal.h"

#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/resources.h"
#include "win32/text.h"

#include <algorithm>

using namespace ovw;
using namespace ovw::user;

namespace {

// Windows of the built-in dialog class have no behaviour of their own here: DefDlgProcW calls the
// program's dialog procedure first and supplies the defaults.
LRESULT CALLBACK dialog_class_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcW(h, m, w, l); }

// Gives null both for a missing window and for one without dialog data. The window owns the data,
// so callers hold a WmGuard while they use the pointer.
DialogData* dlg_of(const WindowPtr& w) { return w ? w->dlg.get() : nullptr; }

// The dialog base units of a font: the average width of the alphabet and the cell height.
void font_base_units(HFONT font, int& bx, int& by) {
  // These values stand when there is no font or it cannot be measured, so callers get usable units
  // either way.
  bx = 8;
  by = 16;
  if (!font) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  SIZE sz{};
  static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  if (GetTextMetricsW(dc, &tm) && GetTextExtentPoint32W(dc, kAlphabet, 52, &sz) && tm.tmHeight > 0 && sz.cx > 0) {
    // The text holds 52 letters, so this is its width divided by 52, rounded to nearest: a width
    // of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7.
    bx = (sz.cx / 26 + 1) / 2;
    by = tm.tmHeight;
  }
  // The font has to leave the DC before the DC goes, because the caller still owns the font and
  // may delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
}

// Moves the focus as the keyboard does: a control that reports DLGC_HASSETSEL gets its whole text
// selected first. The control is then recorded in lastFocus, which WM_SETFOCUS uses to restore the
// focus. A null control changes nothing.
void dialog_focus(HWND dlg, HWND ctl) {
  if (!ctl) return;
  LRESULT code = SendMessageW(ctl, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_HASSETSEL) SendMessageW(ctl, EM_SETSEL, 0, -1);
  SetFocus(ctl);
  WmGuard g(wm_lock());
  if (auto d = dlg_of(get_window(dlg))) d->lastFocus = ctl;
}

// Looks at the control's own style bits and not at its ancestors, so controls count as usable
// while the dialog itself is still hidden, as it is when the first tab stop is chosen during
// creation.
bool usable(HWND h) {
  WmGuard g(wm_lock());
  auto w = get_window(h);
  return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Returns a copy, so callers can send messages while they walk the list, even if a handler adds or
// destroys children. A handle in the copy may therefore be stale.
std::vector<HWND> children_of(HWND h) {
  WmGuard g(wm_lock());
  auto w = get_window(h);
  return w ? w->children : std::vector<HWND>{};
}

DWORD style_of(HWND h) { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }

// Asks by message, so a dialog procedure can give its own answer. Without a DC_HASDEFID reply the
// IDOK control is taken; the result is null when no control has the ID.
HWND default_button(HWND dlg) {
  LRESULT r = SendMessageW(dlg, DM_GETDEFID, 0, 0);
  int id = HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
  return GetDlgItem(dlg, id);
}

}  // namespace

namespace ovw::user {

// What makes a window a dialog is its attached DialogData, not its class, so dialogs from
// templates that name another class count too.
bool is_dialog(HWND hwnd) {
  WmGuard g(wm_lock());
  return dlg_of(get_window(hwnd)) != nullptr;
}

void register_dialog_class() {
  // The same class atom is used by create_from_template when a template names no class; the two
  // must match.
  register_system_class(MAKEINTRESOURCEW(0x8002), dialog_class_proc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, nullptr);
}

}  // namespace ovw::user

// ---- Creation ---------------------------------------------------------------------------------

namespace {

// The template's font (null without one) and its dialog base units.
HFONT template_font(const res::Dialog& t, int& bx, int& by) {
  bx = 8;
  by = 16;
  if (!(t.style & DS_SETFONT) || t.font.empty()) return nullptr;
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (dpi <= 0) dpi = 96;
  // A negative height asks for character height rather than cell height. Adding 36 rounds the
  // division by 72: 8 points at 96 dpi give (768 + 36) / 72 = 11 pixels.
  HFONT font = CreateFontW(-((int(t.pointSize) * dpi + 36) / 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, 0, 0, 0, 0, t.font.c_str());
  font_base_units(font, bx, by);
  return font;
}

// The window rectangle of the template's dialog at the origin.
RECT template_window_rect(const res::Dialog& t, int bx, int by) {
  // Horizontal dialog units are quarters of the base width and vertical ones eighths of the base
  // height. With a 6 by 13 base, 200 by 100 units make a client area of 300 by 162 pixels; the
  // frame and menu are added around it.
  RECT r{0, 0, (t.cx * bx) / 4, (t.cy * by) / 8};
  AdjustWindowRectEx(&r, t.style, t.menu != 0, t.exStyle);
  return r;
}

// Builds the window hidden, attaches the dialog data, creates the controls, sends WM_INITDIALOG
// and only then shows the dialog if the template asks for it. Returns null when the window or a
// required control cannot be created, or when the dialog is gone after WM_INITDIALOG.
HWND create_from_template(HINSTANCE instance, const res::Dialog& t, HWND owner, DLGPROC proc, LPARAM param) {
  int bx = 8, by = 16;
  HFONT font = template_font(t, bx, by);
  auto toPx = [&](int v, bool horiz) { return horiz ? (v * bx) / 4 : (v * by) / 8; };
  RECT r = template_window_rect(t, bx, by);
  DWORD style = t.style;
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = toPx(t.x, true), y = toPx(t.y, false);
  if (style & WS_CHILD) {
    // position relative to the parent's client area, as given
  } else if (style & (DS_CENTER | DS_CENTERMOUSE)) {
    x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  } else if (owner && !(style & DS_ABSALIGN)) {
    // The template position is relative to the owner's client area, so the screen position of that
    // area's origin is added.
    POINT o{0, 0};
    ClientToScreen(owner, &o);
    x += o.x;
    y += o.y;
  }
  LPCWSTR cls = t.cls.empty() ? MAKEINTRESOURCEW(0x8002) : t.cls.c_str();
  HMENU menu = t.menu ? LoadMenuW(instance, MAKEINTRESOURCEW(t.menu)) : nullptr;
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has run.
  HWND dlg = CreateWindowExW(t.exStyle, cls, t.caption.c_str(), style & ~DWORD(WS_VISIBLE), x, y, w, h, owner, menu,
                             instance, reinterpret_cast<LPVOID>(param));
  if (!dlg) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  {
    WmGuard g(wm_lock());
    auto win = get_window(dlg);
    // The procedure is stored only after CreateWindowExW returns, so DefDlgProcW does not pass it
    // the messages sent during window creation. Dialog data already present is kept and filled in.
    if (!win->dlg) win->dlg = std::make_unique<DialogData>();
    win->dlg->proc = proc;
    win->dlg->baseX = bx;
    win->dlg->baseY = by;
  }
  // The dialog learns its font before any control is created, and each control gets the same font
  // handle right after its own creation.
  if (font) SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (auto& c : t.controls) {
    // Both edges are converted and the size is taken from their difference, so neighbouring
    // controls meet without rounding gaps. With a base width of 6, x = 7 and cx = 7 give edges 10
    // and 21, a width of 11, where converting cx alone would give 10.
    RECT cr{toPx(c.x, true), toPx(c.y, false), toPx(c.x + c.cx, true), toPx(c.y + c.cy, false)};
    HWND ctl = CreateWindowExW(c.exStyle | WS_EX_NOPARENTNOTIFY, c.cls.c_str(), c.text.c_str(), c.style | WS_CHILD,
                               cr.left, cr.top, cr.right - cr.left, cr.bottom - cr.top, dlg,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), instance, nullptr);
    if (!ctl) {
      // One failed control makes the whole dialog fail, unless DS_NOFAILCREATE is set; then that
      // control is left out and the rest are still created.
      if (!(style & DS_NOFAILCREATE)) {
        DestroyWindow(dlg);
        if (font) DeleteObject(font);
        return nullptr;
      }
      continue;
    }
    if (font) SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  // A dialog procedure that has set the focus itself returns FALSE to keep it. The handler may
  // also destroy the dialog or the control, hence the IsWindow tests after the call.
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg)) {
    // The focus rule: TRUE from WM_INITDIALOG puts the focus on the first tab stop.
    if (first && IsWindow(first)) dialog_focus(dlg, first);
  }
  if (!IsWindow(dlg)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

}  // namespace

namespace ovw::user {

// Works out the size the dialog's window would have without creating it. The font is needed only
// for measuring and is deleted at once; an unknown template gives 0 by 0.
SIZE dialog_template_size(HINSTANCE instance, LPCWSTR name) {
  const res::Dialog* t = res::find_dialog(instance, name);
  if (!t) return SIZE{0, 0};
  int bx = 8, by = 16;
  if (HFONT font = template_font(*t, bx, by)) DeleteObject(font);
  RECT r = template_window_rect(*t, bx, by);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace ovw::user

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const res::Dialog* t = res::find_dialog(instance, templateName);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return create_from_template(instance, *t, owner, proc, param);
}

// Runs the dialog until EndDialog marks it ended or its window disappears, then returns the stored
// result. A missing template or failed creation returns -1, after the owner has been enabled
// again.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const res::Dialog* t = res::find_dialog(instance, templateName);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  // A modal dialog's owner is a top-level window; it takes no input while the dialog runs.
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  // Remembers whether this call disables the owner, so that an owner which was already disabled,
  // for instance by an outer modal dialog, is not enabled on the way out.
  bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  HWND dlg = create_from_template(instance, *t, owner, proc, param);
  if (!dlg) {
    if (disabled) EnableWindow(owner, TRUE);
    return -1;
  }
  {
    WmGuard g(wm_lock());
    get_window(dlg)->dlg->modal = true;
    get_window(dlg)->dlg->status = t->status;
  }
  // A window that no longer exists counts as ended; otherwise the loop would go on for a dialog
  // destroyed directly.
  auto ended = [&] {
    WmGuard g(wm_lock());
    auto d = dlg_of(get_window(dlg));
    return !d || d->ended;
  };
  // EndDialog may already have been called from WM_INITDIALOG. The dialog is then not shown here
  // and the loop body does not run.
  if (!ended()) ShowWindow(dlg, SW_SHOWNORMAL);
  modal_enter(dlg);
  // Queued messages come first. Only with an empty queue is the script asked, and a true answer
  // returns to the queue and the ended test. If the script does nothing, a status dialog waits and
  // any other is cancelled.
  while (!ended()) {
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The quit is for the thread's own loop: pass it on and end the dialog as cancelled.
        PostQuitMessage(int(m.wParam));
        EndDialog(dlg, IDCANCEL);
        break;
      }
      if (!IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    if (script_dialog_idle(dlg)) continue;
    if (t->status) {
      // Nothing to answer: wait for the program to update or close the dialog.
      WaitMessage();
      continue;
    }
    // Nobody to answer: as a non-interactive run, the dialog is cancelled at once.
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
    // The program may handle the IDCANCEL command without closing the dialog, so the end is forced
    // here to keep the loop from repeating.
    if (!ended()) EndDialog(dlg, IDCANCEL);
  }
  modal_leave(dlg);
  INT_PTR result = IDCANCEL;
  {
    // The result lives in the dialog data, so it is read before DestroyWindow. If the window has
    // already gone, IDCANCEL is returned.
    WmGuard g(wm_lock());
    if (auto d = dlg_of(get_window(dlg))) result = d->result;
  }
  // The owner is enabled before the dialog is destroyed, so that it can take the activation back.
  if (disabled) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

// Only records the result and the end. For a modal dialog the window is hidden here, and
// DialogBoxParamW destroys it once its loop has stopped. A window without dialog data gives FALSE.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  bool modal;
  {
    WmGuard g(wm_lock());
    auto d = dlg_of(get_window(dialog));
    if (!d) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    d->ended = true;
    d->result = result;
    modal = d->modal;
  }
  if (modal) {
    ShowWindow(dialog, SW_HIDE);
    PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop wherever EndDialog was called from
  }
  return TRUE;
}

// ---- The dialog manager -----------------------------------------------------------------------

LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = nullptr;
  {
    WmGuard g(wm_lock());
    auto d = dlg_of(get_window(dialog));
    if (!d) return DefWindowProcW(dialog, msg, wParam, lParam);
    proc = d->proc;
    // Cleared for every message, including those sent while another is being handled. A procedure
    // must therefore set its message result after any nested send to the same dialog, or the value
    // is lost.
    d->msgResult = 0;
  }
  INT_PTR r = proc ? proc(dialog, msg, wParam, lParam) : 0;
  if (r) {
    switch (msg) {
      // For these messages the procedure's return value is itself the answer, such as a brush
      // handle. For others it only says "handled", and the answer is taken from msgResult.
      case WM_INITDIALOG:
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC:
        return r;
    }
    WmGuard g(wm_lock());
    auto d = dlg_of(get_window(dialog));
    // The procedure may have destroyed the dialog, in which case no stored result remains and its
    // return value is used.
    return d ? d->msgResult : r;
  }
  switch (msg) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // Closing is turned into a Cancel command, and the dialog procedure decides what happens. A
      // disabled Cancel button blocks closing; a missing one does not.
      if (!cancel || IsWindowEnabled(cancel))
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      {
        WmGuard g(wm_lock());
        auto d = dlg_of(get_window(dialog));
        if (d && d->hasDefId) return MAKELONG(d->defId, DC_HASDEFID);
      }
      // With no ID set explicitly, the first child in child order that reports itself as the
      // default push button is used.
      for (HWND c : children_of(dialog))
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID: {
      // Must be read before defId is overwritten, or the former default button could no longer be
      // found and would keep its default look.
      HWND old = default_button(dialog);
      {
        WmGuard g(wm_lock());
        auto d = dlg_of(get_window(dialog));
        if (!d) return FALSE;
        d->defId = WORD(wParam);
        d->hasDefId = true;
      }
      HWND now = GetDlgItem(dialog, int(wParam));
      // The button codes are checked so that only push buttons are restyled; BM_SETSTYLE on a
      // check box or radio button would turn it into a push button.
      if (old && old != now && (SendMessageW(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (now && (SendMessageW(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // The low word of lParam decides how wParam is read: nonzero makes it the handle of the
      // control to focus, zero makes it a direction, with nonzero meaning backwards.
      if (LOWORD(lParam)) target = reinterpret_cast<HWND>(wParam);
      else target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      dialog_focus(dialog, target);
      return 0;
    }
    case WM_SETFONT: {
      WmGuard g(wm_lock());
      if (auto d = dlg_of(get_window(dialog))) d->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      WmGuard g(wm_lock());
      auto d = dlg_of(get_window(dialog));
      return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    }
    case WM_SETFOCUS: {
      HWND last = nullptr;
      {
        WmGuard g(wm_lock());
        if (auto d = dlg_of(get_window(dialog))) last = d->lastFocus;
      }
      // The remembered control may have been destroyed or moved to another parent since, so it is
      // checked before use and the first tab stop is the fallback.
      if (!last || !IsWindow(last) || !IsChild(dialog, last)) last = GetNextDlgTabItem(dialog, nullptr, FALSE);
      if (last) dialog_focus(dialog, last);
      return 0;
    }
    case WM_ACTIVATE:
      // Saves the focused control when the dialog loses activation, so that WM_SETFOCUS can return
      // to it later. A focus outside the dialog is not recorded.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        WmGuard g(wm_lock());
        if (auto d = dlg_of(get_window(dialog)))
          if (IsChild(dialog, f)) d->lastFocus = f;
      }
      return 0;
    case WM_ERASEBKGND: {
      // The dialog's background is the brush its WM_CTLCOLORDLG answer names, the button face
      // colour when the dialog leaves it to the default.
      if (!wParam) return 0;
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      RECT rc;
      GetClientRect(dialog, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_NOTIFY:
      return 0;
  }
  return DefWindowProcW(dialog, msg, wParam, lParam);
}

// Considers direct children that have WS_TABSTOP and are visible and enabled, in child order, and
// wraps at both ends. A null control gives the first stop, or the last when going backwards; no
// stops at all give null.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> kids = children_of(dialog);
  std::vector<HWND> stops;
  for (HWND k : kids)
    if ((style_of(k) & WS_TABSTOP) && usable(k)) stops.push_back(k);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) {
    if (!control) return previous ? stops.back() : stops.front();
    // A control that is no tab stop itself: the next stop after it in the child order.
    auto pos = std::find(kids.begin(), kids.end(), control);
    if (pos != kids.end()) {
      if (!previous) {
        for (auto k = pos + 1; k != kids.end(); ++k)
          if (std::find(stops.begin(), stops.end(), *k) != stops.end()) return *k;
        return stops.front();
      }
      // A reverse iterator made from pos starts at the element before it, so the control itself is
      // not examined.
      for (auto k = std::make_reverse_iterator(pos); k != kids.rend(); ++k)
        if (std::find(stops.begin(), stops.end(), *k) != stops.end()) return *k;
      return stops.back();
    }
    return previous ? stops.back() : stops.front();
  }
  size_t i = size_t(it - stops.begin());
  size_t n = stops.size();
  // Adding n before subtracting keeps the unsigned index from going below zero: from the first of
  // three stops, backwards is (0 + 3 - 1) % 3 = 2, the last one.
  return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

// Moves within one group and wraps inside it. For children A, B, C, D with WS_GROUP on A and D,
// the group of B is A, B, C, and going forward from C leads to A. A control that is not a direct
// child falls back to the tab order.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> kids = children_of(dialog);
  auto pos = std::find(kids.begin(), kids.end(), control);
  if (pos == kids.end()) return GetNextDlgTabItem(dialog, nullptr, previous);
  // The group runs from the WS_GROUP control at or before `control` to the next WS_GROUP control.
  size_t start = size_t(pos - kids.begin());
  while (start > 0 && !(style_of(kids[start]) & WS_GROUP)) --start;
  // Starts one past the control, because its own WS_GROUP opens the group and must not end it.
  size_t end = size_t(pos - kids.begin()) + 1;
  while (end < kids.size() && !(style_of(kids[end]) & WS_GROUP)) ++end;
  std::vector<HWND> group(kids.begin() + long(start), kids.begin() + long(end));
  size_t i = size_t(std::find(group.begin(), group.end(), control) - group.begin());
  size_t n = group.size();
  // The last step, n, comes back to the control itself, so disabled or hidden members are skipped
  // and the search still ends.
  for (size_t step = 1; step <= n; ++step) {
    HWND c = group[previous ? (i + n - step) % n : (i + step) % n];
    if (usable(c)) return c;
  }
  return control;
}

// TRUE means the message has been dealt with, either as dialog navigation or by dispatching it
// here, so the caller must not dispatch it again. Messages for windows outside the dialog give
// FALSE.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & DLGC_WANTALLKEYS)) {
      switch (msg->wParam) {
        case VK_TAB:
          // Leaving the switch sends the key on to the normal translate and dispatch at the end,
          // so the control receives it.
          if (code & DLGC_WANTTAB) break;
          dialog_focus(dialog, GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0));
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(dialog, GetFocus(), msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          if (next) {
            dialog_focus(dialog, next);
            // Arrow keys both move to a radio button and click it, so the selection follows the
            // focus.
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          HWND f = GetFocus();
          // Enter presses the focused push button if there is one, else the default button. With
          // neither, IDOK is sent with a null control handle; a disabled button swallows the key.
          HWND button = (f && (SendMessageW(f, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
                            ? f : default_button(dialog);
          int id = button ? GetDlgCtrlID(button) : IDOK;
          if (!button || IsWindowEnabled(button))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          if (!cancel || IsWindowEnabled(cancel))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
      }
    }
  } else if (msg->message == WM_CHAR) {
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    // Drops the characters belonging to Tab, Enter and Escape, unless the control asked for them.
    // Note that DLGC_WANTTAB frees only Tab; Enter and Escape need DLGC_WANTALLKEYS.
    if ((msg->wParam == u'\t' && !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) ||
        ((msg->wParam == u'\r' || msg->wParam == 0x1B) && !(code & DLGC_WANTALLKEYS)))
      return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// ---- Dialog items -----------------------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id) {
  WmGuard g(wm_lock());
  auto w = checked_window(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    auto cw = get_window(c);
    if (cw && int(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buf, int maxCount) {
  // Cleared first so that the caller gets an empty string when the control does not exist.
  if (buf && maxCount > 0) buf[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? UINT(GetWindowTextW(c, buf, maxCount)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // Room enough for the longest value, "-2147483648", which takes 11 characters and the
  // terminator.
  WCHAR buf[16];
  if (isSigned) u16itoa(int(value), buf, 10);
  else u16ultoa(value, buf, 10);
  return SetDlgItemTextW(dialog, id, buf);
}

// Reads optional blanks, a sign when isSigned is set, digits and trailing spaces; anything else
// fails. Failure returns 0, just as the text "0" does, so only `translated` tells them apart.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buf[64];
  if (!GetDlgItem(dialog, id)) return 0;
  GetDlgItemTextW(dialog, id, buf, 64);
  const WCHAR* p = buf;
  while (*p == u' ' || *p == u'\t') ++p;
  bool neg = false;
  if (isSigned && (*p == u'-' || *p == u'+')) neg = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return 0;
  uint64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + uint64_t(*p - u'0');
    // Testing after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit value cannot overflow however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == u' ') ++p;
  if (*p) return 0;
  if (isSigned) {
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not.
    if ((!neg && v > 0x7FFFFFFFull) || (neg && v > 0x80000000ull)) return 0;
    if (translated) *translated = TRUE;
    // A negative number comes back as its two's complement bits, so -5 is 0xFFFFFFFB and the
    // caller casts it to int.
    return UINT(neg ? -int64_t(v) : int64_t(v));
  }
  if (translated) *translated = TRUE;
  return UINT(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

// Checks one button and unchecks the others whose IDs lie between firstId and lastId inclusive. A
// checkId outside that range clears them all; FALSE means no child had an ID in the range.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  bool any = false;
  for (HWND c : children_of(dialog)) {
    int id = GetDlgCtrlID(c);
    if (id < firstId || id > lastId) continue;
    SendMessageW(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    any = true;
  }
  return any ? TRUE : FALSE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  // A missing control also gives 0, which cannot be told from a control that answered 0.
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

// Converts dialog units to pixels in place, using the base units stored when the dialog was
// created. With a 6 by 13 base, the point 4, 8 becomes 6, 13.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return FALSE;
  int bx, by;
  {
    WmGuard g(wm_lock());
    auto d = dlg_of(get_window(dialog));
    if (!d) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    bx = d->baseX;
    by = d->baseY;
  }
  rect->left = rect->left * bx / 4;
  rect->right = rect->right * bx / 4;
  rect->top = rect->top * by / 8;
  rect->bottom = rect->bottom * by / 8;
  return TRUE;
}

// Width in the low word, height in the high word: the same 8 by 16 that dialogs without a font of
// their own use. A dialog with a template font can have other units, which MapDialogRect applies.
LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }
