#pragma once
// The window base of the two views that cover the host's drawing area while one of the plug-in's
// layouts is current. Made on demand as a sibling of the drawing view inside the drawing's frame,
// it keeps itself the size of the frame's client area less the strip of layout tabs, so the tabs
// stay visible and usable below it. The layout control owns the windows and decides which shows.
#include <afxwin.h>

class AcApDocument;

class COV4LayoutView : public CWnd {
  DECLARE_DYNAMIC(COV4LayoutView)
  DECLARE_MESSAGE_MAP()
 public:
  explicit COV4LayoutView(AcApDocument* document);
  ~COV4LayoutView() override;

  // Fits the window to rect, or with null to the drawing frame less the layout tabs; moves (and
  // repaints) only when the client rectangle differs.
  virtual void UpdateOV4View(const RECT* rect);
  // Nothing to show: the base always answers TRUE.
  virtual BOOL IsEmpty();
  // The brush of the window class (a stock brush in every derived view).
  virtual HBRUSH GetBackgroundBrush() = 0;

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL DestroyWindow() override;

  // TRUE when the window exists or was made now as the drawing frame's child.
  BOOL EnsureCreated();
  BOOL IsWindowVisible() const;
  // The height of the host's layout-tab strip: 0 without tabs, 16 while it cannot be measured.
  int GetLayoutTabsHeight();
  // The layout-tab strip of the drawing's frame, or null.
  HWND GetTabsWindow();
  AcApDocument* GetAcadDocument() const { return m_pDocument; }

 protected:
  // The drawing view of the window's document and the frame that holds it.
  HWND DrawingView() const;
  HWND DrawingFrame() const;

  int OnCreate(LPCREATESTRUCTW cs);
  LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  void OnShowWindow(BOOL, UINT) { Default(); }
  LRESULT OnMouseWheel(WPARAM, LPARAM) { return Default(); }
  void OnVScroll(UINT, UINT, CScrollBar*) {}
  BOOL OnEraseBkgnd(CDC* dc);

  AcApDocument* m_pDocument;
  int m_nLayoutTabsHeight = 0;
};
