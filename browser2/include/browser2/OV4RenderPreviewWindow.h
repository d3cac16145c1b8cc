#pragma once
// The walkabout view: the window that covers the drawing area while a drawing's walkabout layout
// is current. A child window of its own class, the display window, shows the loaded model (or the
// radiosity solution) through OpenGL at the rendering's aspect. Drags with the three buttons and
// the wheel move the drawing's walkabout camera, in walk or orbit mode and pan or zoom mode as the
// walkabout manager panel sets them, one step per tick of a timer whose period follows the time a
// step takes. The window also lets the user pick the render window, probes the lighting under the
// cursor in the false-colour display, offers a load-model button while nothing is loaded, and
// passes two messages of the rendering server on as notifications. One window per drawing, owned
// by the drawing's layout control.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4LayoutView.h>

class AcApDocument;
class CAcadDocLock;
class COv3DibSection;
class COv3RadiosityDisplay;
class COV4ModelViewer;
class COV4RadiosityViewer;
class COV4View;

// The window's private message: the display window asks to be drawn instead of erasing itself.
#define OV4_WM_WALKABOUT_ERASE 0x8020
// The display window's control id and the load-model button's.
#define OV4_WALKABOUT_DISPLAY_ID 0xFFFF
#define OV4_WALKABOUT_LOADMODEL_ID 255
// Timers: a step of the camera while a button drags; the announcement of a changed view.
#define OV4_WALKABOUT_STEP_TIMER 2
#define OV4_WALKABOUT_UPDATE_TIMER 3

// What the window needs of the walkabout manager panel (manager kind 9): its two navigation modes
// and its context menu.
class IOV4WalkaboutPanel {
 public:
  virtual ~IOV4WalkaboutPanel() = default;
  virtual int OrbitMode() const = 0;  // 1 orbit, 0 walk
  virtual int PanMode() const = 0;    // 1 pan, 0 zoom
  virtual void DisplayContextMenu(int x, int y, CWnd* owner) = 0;
};
// The docker manager's walkabout manager panel, or null.
IOV4WalkaboutPanel* OV4GetWalkaboutPanel();

// Marks a camera movement step for the sinks that follow database changes.
class COV4WalkaboutChangingNotifier {
 public:
  COV4WalkaboutChangingNotifier();
  ~COV4WalkaboutChangingNotifier();
  COV4WalkaboutChangingNotifier(const COV4WalkaboutChangingNotifier&) = delete;
  COV4WalkaboutChangingNotifier& operator=(const COV4WalkaboutChangingNotifier&) = delete;
};

class COV4RenderPreviewWindow : public COV4LayoutView, public IOV4EventSink {
  DECLARE_DYNAMIC(COV4RenderPreviewWindow)
  DECLARE_MESSAGE_MAP()
 public:
  explicit COV4RenderPreviewWindow(AcApDocument* document);
  ~COV4RenderPreviewWindow() override;
  // The layout control's factory of the walkabout layout's window.
  static COV4LayoutView* Make(AcApDocument* document);

  void UpdateOV4View(const RECT* rect) override;
  BOOL IsEmpty() override;  // TRUE while the drawing's view has no loaded model
  HBRUSH GetBackgroundBrush() override;
  BOOL DestroyWindow() override;

  // The render-window pick: TRUE with the two corners stored as fractions of the display window
  // (or with the previous window kept, on Enter); FALSE when cancelled, when the window, the
  // display window or the host's loop goes, or when there is nothing to pick on.
  virtual BOOL PickRenderWindow();
  bool IsPickingRenderWindow() const { return m_bPickingRenderWindow; }
  int PickState() const { return m_nPickState; }

  // ---- Navigation: one operation of the drawing's view, then the walkabout camera follows ----
  // All but the turn are scaled by the speed factor.
  BOOL WalkLookLeftRight(double amount, BOOL redraw);
  BOOL WalkLookUpDown(double amount, BOOL redraw);
  BOOL OrbitLeftRight(double amount, BOOL redraw);
  BOOL OrbitUnderOver(double amount, BOOL redraw);
  BOOL OrbitDollyInOut(double factor, BOOL redraw);
  BOOL PanUpDown(double amount, BOOL redraw);
  BOOL PanLeftRight(double amount, BOOL redraw);
  BOOL Zoom(double amount, BOOL redraw);
  BOOL WalkForwardsBackwards(double amount, BOOL redraw);
  // 2 with Shift alone, 0.5 with Ctrl alone, else 1.
  double GetSpeedFactor();

  // Draws at once when the display window fills the window, then repaints; FALSE without it.
  BOOL RedrawDisplay();
  COv3RadiosityDisplay* GetRadiosityDisplay() const;
  CWnd* GetDisplayWindow() const { return m_pDisplayWindow; }
  // The picture of the current display, the caller's to delete (loads the model first when it
  // must); null without a document manager or view.
  COv3DibSection* GetWalkaboutImage();
  void GetOpenGLWindowRect(RECT* rect);
  void ThisToDisplay(POINT* point);
  void DisplayToThis(POINT* point);
  BOOL IsClientPointInDisplayWindow(POINT point);
  BOOL GetCurrentMousePositionForBaseWindow(POINT* point);
  BOOL CheckForModelLoad();
  void SetCursorToMode();
  // The step period for a step of ms milliseconds; the timer restarts only when it changes.
  void AdjustFrameRate(int ms);
  int StepPeriod() const { return m_nStepPeriod; }
  int ActiveButton() const { return m_nActiveButton; }
  bool HoldsDocumentLock() const { return m_pDocLock != nullptr; }
  void ProbeLuminance();
  void DrawCurrentRenderWindow(BOOL crossOnly);
  const RECT& RenderWindow() const { return m_rcRenderWindow; }

  // The display window's procedure: mouse messages, the wheel and key-ups go to the parent first.
  static LRESULT CALLBACK RenderPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnEnvironmentSettingsChanged(AcApDocument* doc) override;
  void OnRadiosityProgress(UINT_PTR code, LONG_PTR status) override;
  void OnRadiosityUpdate(UINT_PTR record, LONG_PTR code) override;
  void OnLightingAnalysisScaleChanged(AcApDocument* doc) override;

 protected:
  // The drawing's current render view (the document manager's), or null.
  virtual COV4View* DocumentView();

  int OnCreate(LPCREATESTRUCTW cs);
  void OnDestroy();
  void OnShowWindow(BOOL show, UINT status);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  LRESULT OnMButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnMButtonUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnRButtonDown(WPARAM wParam, LPARAM lParam);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  void OnLoadModelButton();
  LRESULT OnDisplayErase(WPARAM, LPARAM);
  LRESULT OnForceRadiosityCompleteMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnForceBeginRaytracingMessage(WPARAM wParam, LPARAM lParam);

 private:
  BOOL Navigate(BOOL (COV4View::*operation)(double), double value, BOOL redraw);
  void ButtonDown(int button);
  void ButtonUp(int button, CPoint point);
  // Ends a drag: timer 2 stopped, the capture given back, the lock released.
  void EndDrag();
  void ProcessMouseMovement();
  void CreateLoadModelButton();
  void HandleWindowPick(CPoint point);
  void HandleWindowPickMouseMove(CPoint point);
  void KillStepTimer();

  COV4ModelViewer* m_pModelViewer = nullptr;
  COV4RadiosityViewer* m_pRadiosityViewer = nullptr;
  POINT m_ptCurrent{0, 0};
  POINT m_ptPrevious{0, 0};
  POINT m_ptDown{0, 0};
  int m_nActiveButton = 255;
  int m_nStepPeriod = 100;
  CWnd* m_pDisplayWindow = nullptr;
  CBitmap* m_pPlaceholder = nullptr;
  DWORD m_dwLastRadiosityRedraw = 0;
  COV4BitmapButton m_loadModelButton;
  int m_nPickState = 0;
  // First corner left/top, second corner right/bottom, display-window coordinates.
  RECT m_rcRenderWindow{0, 0, 0, 0};
  BOOL m_bPreviousWindowOffered = FALSE;
  BOOL m_bViewersNeedRefresh = TRUE;
  HCURSOR m_hOrbitCursor = nullptr;
  HCURSOR m_hWalkCursor = nullptr;
  HCURSOR m_hZoomCursor = nullptr;
  HCURSOR m_hPanCursor = nullptr;
  HCURSOR m_hLastCursor = nullptr;
  bool m_bPickingRenderWindow = false;
  bool m_bViewChanged = false;
  CAcadDocLock* m_pDocLock = nullptr;
  bool m_bStepTimerRunning = false;
  // Set by the destructor so that a pick's loop, still on the stack, ends without touching more.
  bool* m_pPickAlive = nullptr;
};
