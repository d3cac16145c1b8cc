// The tree list's tip window: made hidden with its owner, hidden again at every layout.
#include <browser2/OV4.h>
#include <browser2/TreeListCtrl.h>

#include "TreeListCtrlInternal.h"

CTreeListTipCtrl::CTreeListTipCtrl() {
  OV4_TRACE();
  TreeListRegisterClass(u"Velmar.TreeListTipCtrl", CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                        reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1));
}

BOOL CTreeListTipCtrl::Create(CTreeListCtrl* owner) {
  OV4_TRACE();
  m_pTreeListCtrl = owner;
  return CWnd::CreateEx(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW, u"Velmar.TreeListTipCtrl", nullptr,
                        WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), static_cast<CWnd*>(owner), 0);
}

void CTreeListTipCtrl::SetFont() {
  OV4_TRACE();
  if (!m_pTreeListCtrl) return;
  LOGFONTW lf{};
  if (!m_pTreeListCtrl->GetFont()->GetLogFont(&lf)) return;
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
}

void CTreeListTipCtrl::Hide() {
  OV4_TRACE();
  if (m_hWnd && IsWindowVisible()) ShowWindow(SW_HIDE);
}

void CTreeListTipCtrl::Show(const RECT& part, LPCWSTR text, UINT format) {
  OV4_TRACE();
  m_rcOffered = part;
  m_strOffered = text ? text : u"";
  m_nOfferedFormat = format;
  ++m_nOffers;
  if (m_rcOffered.IsRectEmpty()) Hide();
}
