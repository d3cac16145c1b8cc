#pragma once
// One image window's view: a 24-bit display bitmap of the document's image at full resolution
// (tone-mapped and run through the post effects, or one channel of the image buffer), zoomed and
// scrolled into the window, with the wheel, picks for the effects and the exposure dialog.
#include <afxprintview.h>

class COv3DibSection;
class COV4_EditorDoc;

class COV4_EditorView : public CPrintingView {
  DECLARE_DYNCREATE(COV4_EditorView)
  DECLARE_MESSAGE_MAP()
 public:
  COV4_EditorView() = default;
  ~COV4_EditorView() override;

  COV4_EditorDoc* GetDocument() const;
  void OnDraw(CDC* dc) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

  // Printing: the size is asked first (Cancel prints nothing); the page holds the picture of the
  // display mode at the print width and height in inches.
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;

  // The bitmap of the mode, built again when marked for rebuilding (not while the chain runs).
  COv3DibSection* BuildDisplayBitmap(int mode);
  COv3DibSection* DisplayBitmap() const { return m_pDisplay; }
  void MarkForRebuild() { m_bRebuild = true; }
  bool NeedsRebuild() const { return m_bRebuild; }
  void ComputeChannelRanges();
  // A client point to the image pixel under it (rows from the bottom); false without a bitmap.
  bool ClientToImage(CPoint& point);
  void UpdateScrollSizes();
  void SetZoom(double zoom);
  void FitToWindow();
  void Scroll(int bar, UINT code, int thumb);
  // One modal pick in the image; the picked column and row (from the bottom).
  bool PickImagePoint(int& x, int& y);
  void SetDisplayMode(int mode);

  int DisplayMode() const { return m_nMode; }
  double Zoom() const { return m_dZoom; }
  bool IsChainRunning() const { return m_bChainRunning; }

  // A channel's range: (maximum, minimum).
  struct Range {
    float max = 100.0f;
    float min = 0.0f;
  };
  Range m_first[4], m_second[4];  // overall, then red, green, blue
  Range m_distance, m_alpha;
  unsigned short m_idMax = 100, m_idMin = 0;

  // What the next print is asked with: the resolution (image pixels per inch), the size in inches
  // and the unit of the print size dialog (3 inches).
  int m_nPrintResolution = 72;
  double m_dPrintWidth = 8.0, m_dPrintHeight = 6.0;
  int m_nPrintUnits = 3;

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_HORZ, code, int(pos)); }
  void OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(SB_VERT, code, int(pos)); }
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnDisplayMode(UINT id);
  void OnUpdateDisplayMode(CCmdUI* ui);
  void OnZoom(UINT id);
  void OnExposure();
  void OnFileSave();
  void OnFileSaveAs();

 private:
  void Draw(CDC* dc, COv3DibSection* dib);

  int m_nMode = 0;
  COv3DibSection* m_pDisplay = nullptr;
  bool m_bRebuild = true;
  bool m_bChainRunning = false;
  double m_dZoom = 1.0;
  bool m_bPicking = false;
  bool m_bPickResult = false;
  int m_nPickX = 0, m_nPickY = 0;
};

// The display mode of a command (ID_DISPLAY_*), or -1.
int EditorDisplayModeOf(UINT command);
