// The tree list's tip: placed over the cut text of a cell, faded in and out on two timers.
#include <browser2/OV4.h>
#include <browser2/TLCDragWnd.h>
#include <browser2/TreeListCtrl.h>

#include "TreeListCtrlInternal.h"

namespace {
constexpr UINT_PTR kFadeIn = 1;
constexpr UINT_PTR kFadeOut = 2;
}  // namespace

CTreeListTipCtrl::CTreeListTipCtrl() {
  OV4_TRACE();
  // The result must be stored before Create runs, since Create reads m_bLayered to decide on
  // WS_EX_LAYERED, and Show and Hide read it to choose between fading and plain showing.
  m_bLayered = InitLayeredWindows();
  TreeListRegisterClass(u"Velmar.TreeListTipCtrl", CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                        reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1));
}

CTreeListTipCtrl::~CTreeListTipCtrl() {
  OV4_TRACE();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CTreeListTipCtrl::Create(CTreeListCtrl* owner) {
  OV4_TRACE();
  m_pTreeListCtrl = owner;
  DWORD ex = WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW;
  if (m_bLayered) ex |= WS_EX_LAYERED;
  return CWnd::CreateEx(ex, u"Velmar.TreeListTipCtrl", nullptr, WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0),
                        static_cast<CWnd*>(owner), 0);
}

void CTreeListTipCtrl::SetFont() {
  OV4_TRACE();
  if (!m_pTreeListCtrl) return;
  LOGFONTW lf{};
  if (!m_pTreeListCtrl->GetFont()->GetLogFont(&lf)) return;
  // CFont takes a new handle only when it holds none, so the earlier font is deleted first. The
  // tip keeps a font of its own, built from the owner's description.
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
}

BOOL CTreeListTipCtrl::Show(const RECT& cell, LPCWSTR text, UINT format) {
  OV4_TRACE();
  if (CRect(cell).IsRectEmpty()) {
    Hide();
    return FALSE;
  }
  if (cell.left == m_rcCell.left && cell.top == m_rcCell.top && cell.right == m_rcCell.right &&
      cell.bottom == m_rcCell.bottom)
    return TRUE;  // the same cell: no flicker
  m_rcCell = cell;
  if (!text) text = u"";
  int w = 0;
  {
    // Measured in the same font OnPaint draws with; another font here would make the cut-text test
    // and the tip's width disagree with what is painted.
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    w = dc.GetTextExtent(text, lstrlenW(text)).cx;
    dc.SelectObject(old);
  }
  // Five pixels are kept for the margins: a cell 100 wide holds a text of 95 without a tip, while
  // one of 96 gets the tip.
  if (m_rcCell.Width() >= w + 5) {
    Hide();
    return FALSE;
  }
  m_strText = text;
  m_nFormat = format;
  CRect tip = m_rcCell;
  if (m_pTreeListCtrl) m_pTreeListCtrl->ClientToScreen(&tip);
  tip.left -= 1;
  tip.top -= 1;
  if (format & DT_RIGHT) {
    tip.left = tip.right - w - 6;
  } else if (format & DT_CENTER) {
    // The excess is shared between both sides. With a cell of 100 and a text of 140, h is 20: the
    // left edge moves out by 23, the right by 22.
    const int h = (w - m_rcCell.Width()) / 2;
    tip.left = tip.left - h - 3;
    tip.right = tip.right + h + 2;
  } else {
    tip.right = tip.left + w + 5;
  }
  m_rcTip = tip;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  KillTimer(kFadeOut);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, tip.left, tip.top, tip.Width(), tip.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (m_bLayered) {
    // The fade time is spread over the steps: a step of 15 gives 255 / 15 = 17 ticks, so a time of
    // 340 means one tick each 20 ms. m_nAlpha is not reset, so an interrupted fade-out turns round
    // at its present level.
    if (m_nAlpha < 255) SetTimer(kFadeIn, UINT(m_nFadeInTime / (255 / m_nFadeStep)), nullptr);
    ApplyAlpha();
  }
  return TRUE;
}

void CTreeListTipCtrl::Hide() {
  OV4_TRACE();
  if (!m_hWnd || !IsWindowVisible()) return;
  if (m_bLayered) {
    KillTimer(kFadeIn);
    SetTimer(kFadeOut, UINT(m_nFadeOutTime / (255 / m_nFadeStep)), nullptr);
  } else {
    ShowWindow(SW_HIDE);
  }
}

void CTreeListTipCtrl::ApplyAlpha() {
  if (g_lpfnTipSetLayeredWindowAttributes)
    g_lpfnTipSetLayeredWindowAttributes(m_hWnd, RGB(255, 0, 255), BYTE(m_nAlpha), LWA_ALPHA);
}

void CTreeListTipCtrl::OnTimer(UINT_PTR id) {
  OV4_TRACE();
  if (id == kFadeIn) {
    if (m_nAlpha >= 255) {
      m_nAlpha = 255;
      KillTimer(kFadeIn);
    } else {
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      m_nAlpha += m_nFadeStep;
      if (m_nAlpha >= 255) {
        m_nAlpha = 255;
        KillTimer(kFadeIn);
      }
      ApplyAlpha();
    }
  } else if (id == kFadeOut) {
    if (m_nAlpha > 0) {
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      m_nAlpha -= m_nFadeStep;
    }
    // A step can overshoot: 10 less 15 is -5, which ApplyAlpha would cast to a nearly opaque byte.
    // The level is therefore clamped to 0 before it is applied, and the window is hidden only now.
    if (m_nAlpha <= 0) {
      m_nAlpha = 0;
      KillTimer(kFadeOut);
      if (IsWindowVisible()) ShowWindow(SW_HIDE);
    }
    ApplyAlpha();
  }
  Default();
}

void CTreeListTipCtrl::OnPaint() {
  OV4_TRACE();
  CPaintDC dc(this);
  CRect all(0, 0, m_rcTip.Width(), m_rcTip.Height());
  dc.FillSolidRect(&all, RGB(255, 255, 240));  // the colour value 0x00F0FFFF
  CFont* old = dc.SelectObject(&m_font);
  dc.SetBkMode(TRANSPARENT);
  CRect text = all;
  text.left += 2;
  text.right -= 3;
  dc.DrawText(m_strText, m_strText.GetLength(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  dc.SelectObject(old);
}

BEGIN_MESSAGE_MAP(CTreeListTipCtrl, CWnd)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_MAP()
