#pragma once
// The windows of a drag in the tree list: the translucent image of the dragged rows and the arrow
// that marks the drop place, and for the header the dragged caption and the pair of arrows at the
// gap it would go to. All four are disabled top-most pop-ups, so the window under the pointer is
// always the one below them; where layered windows exist they are translucent.
#include <afxwin.h>
#include <win32/layered.h>

class CTreeListCtrl;
class CTreeListHeaderCtrl;
class CTreeListItem;

// The tip's layered-window functions, found by name once and kept: TRUE when both exist.
BOOL InitLayeredWindows();

class CTLCDragWnd : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  CTLCDragWnd();
  ~CTLCDragWnd() override;
  CTLCDragWnd(const CTLCDragWnd&) = delete;
  CTLCDragWnd& operator=(const CTLCDragWnd&) = delete;

  using CWnd::Create;
  // Layered: over the given screen rectangle. Otherwise one row high and as wide as the control.
  BOOL Create(int left, int top, int right, int bottom, CTreeListCtrl* control);
  BOOL Show();
  BOOL Hide();
  // The dragged rows around the drag's start point, at their place relative to it.
  BOOL DrawWnd(CDC* dc);
  // The one-row strip: the anchor row.
  BOOL DrawDragWnd(CDC* dc);
  // One row as the control paints it, in the drag image's way.
  void DrawItem(CDC* dc, const CRect& row, CTreeListItem* item);

  CTreeListCtrl* m_pTreeListCtrl = nullptr;
  BOOL m_bLayered = FALSE;
  CDC m_dc;                         // off-screen, compatible with the screen
  HBITMAP m_hBitmap = nullptr;      // 320 x 320, 32 bits, bottom-up
  HGDIOBJ m_hOldBitmap = nullptr;
  DWORD* m_pBits = nullptr;

 protected:
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();
  // Composes the layered image once, when the window is shown.
  BOOL OnPaintBMP();
};

class CTLCDropWnd : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  CTLCDropWnd();
  ~CTLCDropWnd() override;
  using CWnd::Create;
  BOOL Create(CTreeListCtrl* control);
  // The arrow's tip 3 pixels left of and 1 above the screen point.
  BOOL Show(int x, int y);
  BOOL Hide();
  BOOL DrawWnd(CDC* dc);

  CTreeListCtrl* m_pTreeListCtrl = nullptr;
  CRgn m_rgn;
  BOOL m_bLayered = FALSE;

 protected:
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();
};

class CTLHDragWnd : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  CTLHDragWnd();
  ~CTLHDragWnd() override;
  using CWnd::Create;
  BOOL Create(int left, int top, int right, int bottom, CTreeListHeaderCtrl* header, int column);
  BOOL Show();
  BOOL Hide();
  BOOL DrawWnd(CDC* dc);

  CTreeListHeaderCtrl* m_pTreeListHeaderCtrl = nullptr;
  int m_nColumn = 0;
  COLORREF m_crFaceColor;
  COLORREF m_crHighlightColor;
  COLORREF m_crShadowColor;
  BOOL m_bLayered = FALSE;

 protected:
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();
};

class CTLHDropWnd : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  CTLHDropWnd();
  ~CTLHDropWnd() override;
  using CWnd::Create;
  BOOL Create(CTreeListHeaderCtrl* header);
  // The downward arrow's tip 2 pixels above the screen point, the upward one a header height below.
  BOOL Show(int x, int y);
  BOOL Hide();
  BOOL DrawWnd(CDC* dc);

  CTreeListHeaderCtrl* m_pTreeListHeaderCtrl = nullptr;
  CRgn m_rgn;
  BOOL m_bLayered = FALSE;

 protected:
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();
};
