// The tree list's column header: its class, its layout and height, its style bits and its font.
#include <browser2/OV4.h>
#include <browser2/TreeListCtrl.h>

#include "TreeListCtrlInternal.h"

CTreeListHeaderCtrl::CTreeListHeaderCtrl()
    : m_crFaceColor(GetSysColor(COLOR_BTNFACE)),
      m_crHighlightColor(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_crShadowColor(GetSysColor(COLOR_BTNSHADOW)) {
  OV4_TRACE();
  TreeListRegisterClass(u"Velmar.TreeListHeaderCtrl", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                        LoadCursorW(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(5));
  m_font.Attach(GetStockObject(SYSTEM_FIXED_FONT));
}

CTreeListHeaderCtrl::~CTreeListHeaderCtrl() {
  OV4_TRACE();
  if (m_font.GetSafeHandle() == GetStockObject(SYSTEM_FIXED_FONT)) m_font.Detach();
}

BOOL CTreeListHeaderCtrl::Create(DWORD style, const RECT& rect, CTreeListCtrl* owner, UINT id) {
  OV4_TRACE();
  m_dwStyle = style;
  m_pTreeListCtrl = owner;
  m_bCreated = TRUE;
  return CWnd::CreateEx(0, u"Velmar.TreeListHeaderCtrl", nullptr, style | WS_CHILD | WS_VISIBLE | 0x20, rect,
                        static_cast<CWnd*>(owner), id);
}

void CTreeListHeaderCtrl::SetHeaderFont() {
  OV4_TRACE();
  if (!m_pTreeListCtrl) return;
  CFont* font = m_pTreeListCtrl->GetFont();
  LOGFONTW lf{};
  if (!font || !font->GetSafeHandle() || !font->GetLogFont(&lf)) return;
  if (m_font.GetSafeHandle() == GetStockObject(SYSTEM_FIXED_FONT)) m_font.Detach();
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
}

int CTreeListHeaderCtrl::SetHeaderHeight(int height) {
  OV4_TRACE();
  const int old = m_nHeaderHeight;
  if (height == -1) {
    LOGFONTW lf{};
    m_font.GetLogFont(&lf);
    const int h = lf.lfHeight;
    height = h > 0 ? h + 6 : h < 0 ? 6 - h : 20;
  }
  m_nHeaderHeight = height;
  return old;
}

int CTreeListHeaderCtrl::GetHeaderWidth() {
  OV4_TRACE();
  return m_pTreeListCtrl ? m_pTreeListCtrl->GetWidth() : 0;
}

DWORD CTreeListHeaderCtrl::SetStyle(DWORD style) {
  OV4_TRACE();
  const DWORD old = m_dwStyle;
  m_dwStyle = style;
  return old;
}

LRESULT CTreeListHeaderCtrl::OnLayout(WPARAM, LPARAM lParam) {
  OV4_TRACE();
  auto* area = reinterpret_cast<RECT*>(lParam);
  if (!area) return FALSE;
  const int height = GetHeaderHeight();
  if (area->bottom - area->top >= height) area->bottom = area->top + height;
  MoveWindow(area, TRUE);
  return TRUE;
}

void CTreeListHeaderCtrl::OnPaint() {
  OV4_TRACE();
  // The band the captions are drawn on; the captions themselves come with the header's drawing.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  dc.FillSolidRect(&client, m_crFaceColor);
  ::DrawEdge(dc.m_hDC, &client, BDR_RAISEDINNER, BF_RECT);
}

BEGIN_MESSAGE_MAP(CTreeListHeaderCtrl, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_MESSAGE(HDM_LAYOUT, OnLayout)
END_MESSAGE_MAP()
