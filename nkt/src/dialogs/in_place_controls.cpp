// The in-place edit and browse button: placing, showing and hiding them, and reporting keys,
// clicks and focus changes to their owner.
#include <nkt/in_place_controls.h>

#ifndef EM_SETMARGINS
#define EM_SETMARGINS 0x00D3
#define EC_LEFTMARGIN 0x0001
#endif

namespace {

// The number is assigned at run time, so it can't be a case label; owners compare against
// NKTInPlaceControlMessage().
const UINT g_ipcMessage = ::RegisterWindowMessageW(u"ipc_CtrlMsg");

bool is_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Sends the report; the owner's answer says whether the sender hides itself.
LRESULT report(HWND owner, HWND sender, int code, INT_PTR param, DWORD pos) {
  if (!owner) return 0;
  // The record lives on the stack and is valid only during the send. The casts through short keep
  // negative screen coordinates: a low word of 0xFFF6 becomes -10, not 65526.
  NKTInPlaceReport record{sender, code, param, int(short(LOWORD(pos))), int(short(HIWORD(pos)))};
  return ::SendMessageW(owner, g_ipcMessage, 0, reinterpret_cast<LPARAM>(&record));
}

void place_and_show(HWND h, const RECT& r) {
  ::SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW | SWP_NOREDRAW);
}

void hide(HWND h, HWND owner) {
  // Hiding comes before the focus change below: SetFocus sends WM_KILLFOCUS to the control, whose
  // handler reports only while it is visible. The reverse order would report a focus loss for each
  // hide.
  if (!h || !::IsWindowVisible(h)) return;
  ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  if (owner) ::SetFocus(owner);
}

HWND owner_from(LPCREATESTRUCTW cs) { return cs ? cs->hwndParent : nullptr; }

}  // namespace

UINT NKTInPlaceControlMessage() { return g_ipcMessage; }

// ---- Edit -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CInPlaceEdit, CEdit)

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CInPlaceEdit::~CInPlaceEdit() = default;

BOOL CInPlaceEdit::PreCreateWindow(CREATESTRUCTW& cs) {
  // A multiline edit with ES_WANTRETURN would insert a line break on Enter, but
  // PreTranslateMessage takes that key first.
  cs.style |= WS_CHILD | ES_WANTRETURN | ES_NOHIDESEL | ES_AUTOHSCROLL | ES_MULTILINE;
  return CEdit::PreCreateWindow(cs);
}

int CInPlaceEdit::OnCreate(LPCREATESTRUCTW cs) {
  m_owner = owner_from(cs);
  return int(Default());
}

// Enter and Escape are consumed whatever the owner answers, so neither reaches the edit or a
// surrounding dialog. The answer only decides whether the edit hides.
BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    POINT at = msg->pt;
    if (report(m_owner, m_hWnd, NKT_IPC_KEY, INT_PTR(msg->wParam), MAKELONG(at.x, at.y))) Hide();
    return TRUE;
  }
  return CEdit::PreTranslateMessage(msg);
}

void CInPlaceEdit::OnKillFocus(CWnd* next) {
  if (IsWindowVisible()) {
    // The owner learns which window gets the focus, so it can answer 0 to keep the edit open, for
    // instance when the focus moves to a companion button.
    HWND to = next ? next->m_hWnd : nullptr;
    if (report(m_owner, m_hWnd, NKT_IPC_FOCUS_LOST, reinterpret_cast<INT_PTR>(to), ::GetMessagePos())) Hide();
  }
  Default();
}

void CInPlaceEdit::ShowAt(const RECT& rect) {
  // A visible edit is not moved; it must be hidden before it can be shown elsewhere.
  if (!m_hWnd || IsWindowVisible() || is_empty(rect)) return;
  place_and_show(m_hWnd, rect);
  SendMessage(EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(2, 0));
  // Everything is selected, so the first typed character replaces the old text.
  SetSel(0, -1);
  SendMessage(EM_SCROLLCARET);
  // The edit was placed with SWP_NOREDRAW, so it has to be painted explicitly.
  Invalidate();
  UpdateWindow();
  SetFocus();
}

void CInPlaceEdit::Hide() { hide(m_hWnd, m_owner); }

// ---- Button -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CInPlaceButton, CButton)

BEGIN_MESSAGE_MAP(CInPlaceButton, CButton)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CInPlaceButton::~CInPlaceButton() = default;

BOOL CInPlaceButton::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CHILD;
  return CButton::PreCreateWindow(cs);
}

int CInPlaceButton::OnCreate(LPCREATESTRUCTW cs) {
  m_owner = owner_from(cs);
  return int(Default());
}

BOOL CInPlaceButton::OnClicked() {
  // If the owner opens a dialog while handling the click, the button loses the focus. The flag
  // keeps OnKillFocus from reporting that and hiding the button in the middle of its click.
  m_bClicking = TRUE;
  report(m_owner, m_hWnd, NKT_IPC_CLICKED, INT_PTR(GetDlgCtrlID()), ::GetMessagePos());
  m_bClicking = FALSE;
  return TRUE;  // the parent is spared the notification: the report stands for it
}

BOOL CInPlaceButton::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && msg->wParam == VK_ESCAPE) {
    // Unlike the edit, the button ignores the answer and stays visible; the owner hides it if
    // needed.
    report(m_owner, m_hWnd, NKT_IPC_KEY, VK_ESCAPE, MAKELONG(msg->pt.x, msg->pt.y));
    return TRUE;
  }
  return CButton::PreTranslateMessage(msg);
}

void CInPlaceButton::OnKillFocus(CWnd* next) {
  if (IsWindowVisible() && !m_bClicking) {
    HWND to = next ? next->m_hWnd : nullptr;
    if (report(m_owner, m_hWnd, NKT_IPC_FOCUS_LOST, reinterpret_cast<INT_PTR>(to), ::GetMessagePos())) Hide();
  }
  Default();
}

// Doesn't take the focus, so an edit shown beside it keeps it.
void CInPlaceButton::ShowAt(const RECT& rect) {
  if (!m_hWnd || IsWindowVisible() || is_empty(rect)) return;
  place_and_show(m_hWnd, rect);
  Invalidate();
  UpdateWindow();
}

void CInPlaceButton::Hide() { hide(m_hWnd, m_owner); }
