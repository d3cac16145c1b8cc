// The icon button that repeats its click while held (the walkabout's arrows).
#include <browser2/AutoRepeatOV4BitmapButton.h>
#include <browser2/OV4.h>

namespace {
constexpr UINT_PTR kRepeatTimer = 1;
constexpr LRESULT kPushed = 4;  // BST_PUSHED of BM_GETSTATE
}  // namespace

BEGIN_MESSAGE_MAP(CAutoRepeatOV4BitmapButton, COV4BitmapButton)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CAutoRepeatOV4BitmapButton::CAutoRepeatOV4BitmapButton() : m_initialDelay(500), m_repeatInterval(50) { OV4_TRACE(); }

void CAutoRepeatOV4BitmapButton::SendClick() {
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CAutoRepeatOV4BitmapButton::SendEnded() {
  if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, OV4_AUTOREPEAT_ENDED, WPARAM(GetDlgCtrlID()), 0);
}

void CAutoRepeatOV4BitmapButton::OnLButtonDown(UINT, CPoint) {
  OV4_TRACE();
  // The first period is the long one, 500 ms by default; OnTimer sets the same timer id again with
  // 50 ms, which replaces the period instead of adding a second timer. A button held for 620 ms
  // thus sends clicks at about 500, 550 and 600 ms.
  SetTimer(kRepeatTimer, UINT(m_initialDelay), nullptr);
  m_repeatCount = 0;
  Default();
}

void CAutoRepeatOV4BitmapButton::OnTimer(UINT_PTR) {
  OV4_TRACE();
  if (g_pOV4 && !g_pOV4->AreTimersEnabled()) {
    KillTimer(kRepeatTimer);
    return;
  }
  if (SendMessage(BM_GETSTATE) & kPushed) {
    SetTimer(kRepeatTimer, UINT(m_repeatInterval), nullptr);
    SendClick();
    ++m_repeatCount;
    Default();
  } else {
    // The pointer left the button while it was held.
    KillTimer(kRepeatTimer);
    SendEnded();
  }
}

void CAutoRepeatOV4BitmapButton::OnLButtonUp(UINT, CPoint) {
  OV4_TRACE();
  KillTimer(kRepeatTimer);
  if (::GetCapture()) {
    // A press released before the first tick has sent nothing yet, so its single click goes out
    // here. After one or more repeats the count is nonzero and the parent gets the end notice
    // instead of one click more.
    if (m_repeatCount == 0 && (SendMessage(BM_GETSTATE) & kPushed)) SendClick();
    else SendEnded();
  }
  ::ReleaseCapture();
  Default();
}
