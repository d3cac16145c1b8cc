#pragma once
// The column header of the tree list: a window of its own that lies over the rows, is laid out by its
// owner with HDM_LAYOUT and takes its height from its font. It keeps the header style bits the owner
// sets from its own style.
#include <afxwin.h>
#include <win32/commctrl.h>

class CTreeListCtrl;

// The header's layout request: lParam is the RECT offered in the owner's client coordinates.
#ifndef HDM_LAYOUT
#define HDM_LAYOUT 0x1205
#endif

// Header style bits.
#define TLHS_SHOW 0x1      // header shown; its height is 0 without it
#define TLHS_DRAGDROP 0x2  // captions can be dragged to reorder columns
#define TLHS_FULLDRAG 0x4  // the dragged caption follows the mouse vertically too
#define TLHS_FLAG 0x8      // kept, not read by the header

class CTreeListHeaderCtrl : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  // Registers "Velmar.TreeListHeaderCtrl" once; a failed registration raises the resource exception.
  CTreeListHeaderCtrl();
  ~CTreeListHeaderCtrl() override;
  CTreeListHeaderCtrl(const CTreeListHeaderCtrl&) = delete;
  CTreeListHeaderCtrl& operator=(const CTreeListHeaderCtrl&) = delete;

  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CTreeListCtrl* owner, UINT id);

  // A copy of the owner's font.
  void SetHeaderFont();
  CFont* GetHeaderFont() { return &m_font; }
  // -1 derives the height from the font: h + 6 for h above 0, 6 - h below 0, 20 for 0. The old height.
  int SetHeaderHeight(int height);
  int GetHeaderHeight() const { return (m_dwStyle & TLHS_SHOW) ? m_nHeaderHeight : 0; }
  int GetHeaderWidth();
  DWORD GetStyle() const { return m_dwStyle; }
  DWORD SetStyle(DWORD style);

  COLORREF m_crDarkColor = RGB(128, 128, 128);
  COLORREF m_crFaceColor;
  COLORREF m_crHighlightColor;
  COLORREF m_crShadowColor;
  CFont m_font;
  int m_nHeaderHeight = 0;
  DWORD m_dwStyle = 0;
  BOOL m_bCreated = FALSE;
  CTreeListCtrl* m_pTreeListCtrl = nullptr;

 protected:
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();
  LRESULT OnLayout(WPARAM wParam, LPARAM lParam);
};
