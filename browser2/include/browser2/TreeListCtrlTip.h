#pragma once
// The tip of the tree list: a small pale-yellow popup laid over a cell whose text is cut, showing
// the text whole. Where layered windows exist it fades in and out; it never takes the focus and
// lets the pointer through to the control below.
#include <afxwin.h>

class CTreeListCtrl;

#ifndef MA_NOACTIVATE
#define MA_NOACTIVATE 3
#endif

class CTreeListTipCtrl : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  // Registers "Velmar.TreeListTipCtrl" once; a failed registration raises the resource exception.
  CTreeListTipCtrl();
  ~CTreeListTipCtrl() override;
  CTreeListTipCtrl(const CTreeListTipCtrl&) = delete;
  CTreeListTipCtrl& operator=(const CTreeListTipCtrl&) = delete;

  using CWnd::Create;
  // The hidden popup, owned by the control.
  BOOL Create(CTreeListCtrl* owner);
  // A copy of the owner's font.
  void SetFont();
  CFont* GetFont() { return &m_font; }
  // `cell` in the owner's client coordinates; TRUE when the tip shows (or already showed) that cell.
  BOOL Show(const RECT& cell, LPCWSTR text, UINT format);
  void Hide();
  BOOL PreTranslateMessage(MSG* msg) override { return CWnd::PreTranslateMessage(msg); }

  int m_nFadeStep = 10;  // opacity added or taken each tick
  int m_nFadeInTime = 500;
  int m_nFadeOutTime = 200;
  BOOL m_bLayered = FALSE;
  int m_nAlpha = 0;
  CRect m_rcCell;  // the last cell asked for
  CRect m_rcTip;   // screen coordinates
  CString m_strText;
  CFont m_font;
  UINT m_nFormat = 0;
  CTreeListCtrl* m_pTreeListCtrl = nullptr;

 protected:
  void OnPaint();
  void OnTimer(UINT_PTR id);
  LRESULT OnMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }
  void ApplyAlpha();
};
