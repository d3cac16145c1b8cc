#pragma once
// The window that covers the drawing area while a drawing's raytrace layout is current: it shows
// the image its render view is ray-tracing, refreshed as often as the update throttle allows, at
// one of nineteen zoom levels with scroll bars; it runs the post effects over the finished image,
// mirrors the rendering into the model-space viewport when the view renders there, lets a post
// effect pick a point or a rectangle on the image, and prints the image on one page. One window
// per drawing, owned by the drawing's layout control. It is also the drawing's raytrace image
// window for saving (IOV4RaytraceImageWindow).
#include <browser2/OV4EventSink.h>
#include <browser2/OV4LayoutView.h>
#include <browser2/OV4SaveImage.h>

class AcApDocument;
class CPrintInfo;
class COv3DibSection;
class COV4View;
class COV4PlugInManager;
class COV4PostEffectImage;

// The private messages the render manager panel sends to the window.
#define OV4_WM_ZOOM100 (WM_USER + 4)     // zoom index 9 (100 %)
#define OV4_WM_ZOOM (WM_USER + 5)        // zoom index = wParam, 0 to 18; any other value changes nothing
#define OV4_WM_PAN (WM_USER + 6)         // takes the focus
#define OV4_WM_ZOOMTOFIT (WM_USER + 7)   // zoom to fit the document's view

// The zoom levels in percent, index 9 being 100 %, ended by 0.
extern const int g_nOV4RaytraceZoomLevels[20];
constexpr int kOV4RaytraceZoomCount = 19;
constexpr int kOV4RaytraceZoom100 = 9;

// The render manager panel as the window reaches it: its stop button, the zoom combo box that
// follows a wheel zoom, and its context menu. Null until the panel registers itself.
class IOV4RaytraceManagerPanel {
 public:
  virtual ~IOV4RaytraceManagerPanel() = default;
  virtual void OnBnClickedRtStop() = 0;
  virtual void SetCurrentZoomLevel() = 0;
  virtual void DisplayContextMenu(int x, int y, CWnd* window) = 0;
};
void OV4SetRaytraceManagerPanel(IOV4RaytraceManagerPanel* panel);
IOV4RaytraceManagerPanel* OV4GetRaytraceManagerPanel();

class COV4RaytraceWindow : public COV4LayoutView, public IOV4EventSink, public IOV4RaytraceImageWindow {
  DECLARE_DYNAMIC(COV4RaytraceWindow)
  DECLARE_MESSAGE_MAP()
 public:
  explicit COV4RaytraceWindow(AcApDocument* document);
  ~COV4RaytraceWindow() override;
  // The layout control's factory of the raytrace layout's window.
  static COV4LayoutView* Make(AcApDocument* document);
  // The drawing's raytrace window through its layout control, or null (the saving code's source).
  static COV4RaytraceWindow* ForDocument(AcApDocument* document);

  // Copies the view's image anew and runs the post effects, when the window shows an image.
  virtual void UpdateImage();
  virtual BOOL OnPreparePrinting(CPrintInfo* info);
  // One page, when there is a DC, print information and an image.
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
  // Stretches the image over the print size at the printer's resolution.
  virtual void OnPrint(CDC* dc, CPrintInfo* info);

  void UpdateOV4View(const RECT* rect) override;
  BOOL IsEmpty() override;  // TRUE while there is no image
  HBRUSH GetBackgroundBrush() override;
  BOOL DestroyWindow() override;

  // The image (24 bits, the view's resolution), or null.
  COv3DibSection* GetDIB() override;
  void SetImageSaved() override;
  bool IsImageSaved() const { return m_bImageSaved; }

  // Waits for a left click on the image: TRUE with its image coordinates (rows from the top).
  // Escape, WM_QUIT, the loss of the image or the window's destruction end it with FALSE.
  BOOL PickPointOnImage(int* x, int* y);
  // Two picks: left/top the first point, right/bottom the second, in pick order.
  BOOL PickRectangleOnImage(RECT* rect);
  // A new image of the view's resolution; on failure the rendering is stopped and the user told.
  void OnNewRaytrace(COV4View* view);
  void ResetScrollBars();
  // The largest level up to 100 % at which the view's resolution fits the client area.
  BOOL ResetZoomToFitView(COV4View* view);
  void ZoomIn();
  void ZoomOut();
  int GetZoomIndex() const { return m_nZoomIndex; }
  double GetZoomFactor() const;
  void DisplayRaytracingInModelSpaceViewport(COV4View* view, BOOL final);
  // Prints the image on one page after the print dialog; FALSE when cancelled or without an image.
  BOOL PrintImage();
  BOOL GetPrintSizeInInches(double* heightInches, double* widthInches);
  // Client point <-> image point (rows from the top of the image, centring and scrolling applied);
  // FALSE without an image. Each undoes the other within the rounding of the zoom.
  BOOL ClientToImage(POINT& point);
  BOOL ImageToClient(POINT& point);
  void OnScroll(int bar, UINT code, UINT position);

  COV4PlugInManager* GetPlugInManager() const { return m_pPlugInManager; }
  COV4PostEffectImage* GetPostEffectImage() const { return m_pPostEffectImage; }

  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRaytraceProgress(UINT_PTR code, LONG_PTR value) override;
  void OnRaytraceUpdate(UINT_PTR view, LONG_PTR code) override;
  void OnRadiosityProgress(UINT_PTR code, LONG_PTR status) override;
  void OnRadiosityUpdate(UINT_PTR status, LONG_PTR code) override;
  void OnCommandWillStart(const WCHAR* command) override;

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnDestroy();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnMButtonDown(UINT flags, CPoint point);
  void OnSize(UINT type, int cx, int cy);
  void OnMove(int x, int y);
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  LRESULT OnZoom100(WPARAM, LPARAM);
  LRESULT OnZoom(WPARAM wParam, LPARAM);
  LRESULT OnPan(WPARAM, LPARAM);
  LRESULT OnZoomToFit(WPARAM, LPARAM);
  // The document's current render view (the document manager's), or null.
  virtual COV4View* DocumentView();

 private:
  void Repaint();

  COv3DibSection* m_pImage = nullptr;
  int m_nZoomIndex = kOV4RaytraceZoom100;
  CBitmap* m_pPlaceholder = nullptr;
  DWORD m_dwLastDisplayTick = 0;
  BOOL m_bPicking = FALSE;
  BOOL m_bPickResult = FALSE;
  int m_nPickedX = 0;
  int m_nPickedY = 0;
  COV4PostEffectImage* m_pPostEffectImage = nullptr;
  COV4PlugInManager* m_pPlugInManager = nullptr;
  bool m_bImageSaved = false;
  // Set by the destructor so that a pick's loop, still on the stack, ends without touching more.
  bool* m_pPickAlive = nullptr;
};
