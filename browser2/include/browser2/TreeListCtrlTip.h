#pragma once
// The tip window of the tree list: a hidden popup of the owner that shows a cell's text in full and
// hides when the owner lays itself out.
#include <afxwin.h>

class CTreeListCtrl;

class CTreeListTipCtrl : public CWnd {
 public:
  // Registers "Velmar.TreeListTipCtrl" once; a failed registration raises the resource exception.
  CTreeListTipCtrl();
  CTreeListTipCtrl(const CTreeListTipCtrl&) = delete;
  CTreeListTipCtrl& operator=(const CTreeListTipCtrl&) = delete;

  using CWnd::Create;
  BOOL Create(CTreeListCtrl* owner);
  // A copy of the owner's font.
  void SetFont();
  CFont* GetFont() { return &m_font; }
  void Hide();
  // Offers a cell's text: the part of the cell and its DrawText format. Until the tip draws, it
  // keeps what it was offered; an empty part hides it.
  void Show(const RECT& part, LPCWSTR text, UINT format);

  CRect m_rcOffered;
  CString m_strOffered;
  UINT m_nOfferedFormat = 0;
  int m_nOffers = 0;

  CFont m_font;
  CTreeListCtrl* m_pTreeListCtrl = nullptr;
};
