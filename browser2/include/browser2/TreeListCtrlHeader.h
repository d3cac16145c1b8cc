#pragma once
// The column header of the tree list: a window of its own over the rows that draws the owner's
// columns in display order (captions, images, sort arrows), sizes a column by its divider (a double
// click fits it) and reorders columns when a caption is dragged. It owns no column data: it reads
// the owner's columns, display order and sort order each time.
#include <afxwin.h>
#include <afxcmn.h>
#include <win32/commctrl.h>

#include <vector>

class CTreeListCtrl;
class CTLHDragWnd;
class CTLHDropWnd;

// The header's layout request: lParam is the RECT offered in the owner's client coordinates.
#ifndef HDM_LAYOUT
#define HDM_LAYOUT 0x1205
#endif

// Header style bits.
#define TLHS_SHOW 0x1      // header shown; its height is 0 without it
#define TLHS_DRAGDROP 0x2  // captions can be dragged to reorder columns
#define TLHS_FULLDRAG 0x4  // the dragged caption follows the mouse vertically too
#define TLHS_FLAG 0x8      // kept, not read by the header

// Hit-test results: dividers (HitTestSize), parts of a caption (HitTest, flags), gaps (HitTestGaps).
#define TLHHT_ONDIVIDER 1
#define TLHHT_ONHIDDENDIVIDER 2
#define TLHHT_ONEDGE 0x1
#define TLHHT_ONSORTARROW 0x2
#define TLHHT_ONIMAGE 0x4
#define TLHHT_ONTEXT 0x8
#define TLHHT_GAPBEFORE 4
#define TLHHT_GAPAFTER 8

class CTreeListHeaderCtrl : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  // Registers "Velmar.TreeListHeaderCtrl" once (a failed registration raises the resource
  // exception) and loads the two sizing cursors.
  CTreeListHeaderCtrl();
  ~CTreeListHeaderCtrl() override;
  CTreeListHeaderCtrl(const CTreeListHeaderCtrl&) = delete;
  CTreeListHeaderCtrl& operator=(const CTreeListHeaderCtrl&) = delete;

  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CTreeListCtrl* owner, UINT id);
  // Makes the two image lists; FALSE when either cannot be made.
  BOOL Create();

  // A copy of the owner's font.
  void SetHeaderFont();
  CFont* GetHeaderFont() { return &m_font; }
  // -1 derives the height from the font: h + 6 for h above 0, 6 - h below 0, 20 for 0. The old height.
  int SetHeaderHeight(int height);
  int GetHeaderHeight() const { return (m_dwStyle & TLHS_SHOW) ? m_nHeaderHeight : 0; }
  int GetHeaderWidth();
  // A shown column's cell, unscrolled; FALSE for a column that is not shown.
  BOOL GetHeaderRect(RECT* out, int column);
  int GetSortIndex(int column);
  DWORD GetStyle() const { return m_dwStyle; }
  DWORD SetStyle(DWORD style);

  // Client points. Dividers: TLHHT_ONDIVIDER or TLHHT_ONHIDDENDIVIDER; captions: TLHHT_ON* flags;
  // gaps while a caption is dragged: TLHHT_GAPBEFORE or TLHHT_GAPAFTER.
  BOOL HitTestSize(int x, int y, int* result, int* column);
  BOOL HitTest(int x, int y, int* result, int* column);
  BOOL HitTestGaps(int x, int y, int* result, int* column);

  // The sort arrow, image and caption of a column inside `content`, clipped to `cell`.
  void DrawHeaderContent(CDC* dc, const CRect& cell, CRect content, int column);

  COLORREF m_crDarkColor = RGB(128, 128, 128);
  COLORREF m_crFaceColor;
  COLORREF m_crHighlightColor;
  COLORREF m_crShadowColor;
  CFont m_font;
  int m_nHeaderHeight = 0;
  DWORD m_dwStyle = 0;
  BOOL m_bCreated = FALSE;
  BOOL m_bOffscreen = TRUE;
  HCURSOR m_hDivider = nullptr;
  HCURSOR m_hHiddenDivider = nullptr;
  CImageList m_imgSort;
  CImageList m_imgColumns;
  CImageList* m_pColumnImages = nullptr;
  CTreeListCtrl* m_pTreeListCtrl = nullptr;
  BOOL m_bSizing = FALSE;
  int m_nDividerKind = 0;  // 0: a column with a width, 1: a column of width 0
  BOOL m_bDragging = FALSE;
  int m_nActiveColumn = 0;
  CTLHDragWnd* m_pDragWnd = nullptr;
  CTLHDropWnd* m_pDropWnd = nullptr;
  CPoint m_ptDragStart;
  CPoint m_ptDragOffset;

 protected:
  void PreSubclassWindow() override;
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();
  LRESULT OnLayout(WPARAM wParam, LPARAM lParam);
  void DrawCtrl(CDC* dc);
  void DrawHeaders(CDC* dc);
  void DrawHeader(CDC* dc, const CRect& cell, int column);

  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  LRESULT OnRButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnRButtonDblClk(WPARAM wParam, LPARAM lParam);
  void OnCancelMode();

  void BeginSizing(int x);
  void DoSizing(int x);
  void EndSizing(int x);
  BOOL BeginDraging(int x, int y);
  void DoChecking(int x, int y);
  void DoDraging(int x, int y);
  void EndDraging(int x, int y);

  int ScrollPos();
  // The owner's display order, without entries outside its columns.
  std::vector<int> Shown();
  void RedrawOwner();
};
