// The walkabout window of a drawing.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Docker.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RenderPreviewWindow.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4View.h>
#include <browser2/OV4Viewers.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <aced.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>

#include "ov3objects/radiosity_display.h"
#include "ov3objects/utility.h"
#include "ov4_OvCamera.h"

#include <algorithm>

// Shows a drawing's model in a child display window and lets the user move through it with the
// mouse. RenderPreviewProc passes the child's mouse and key messages up, so this window handles
// them in its own coordinates. A button press starts a step timer; mouse moves only record the
// position, and each tick turns the distance covered into view moves, stores them in the walkabout
// camera and redraws. The rendering itself happens in OnEraseBkgnd, which also marks the view as
// changed for the slower update timer to announce. PickRenderWindow runs its own message loop,
// steered by the bits of m_nPickState.
IMPLEMENT_DYNAMIC(COV4RenderPreviewWindow, COV4LayoutView)

namespace {

constexpr UINT kRepaint = RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE;
// The value of m_nActiveButton while no drag is running; the buttons themselves are 0 for left, 1
// for middle and 2 for right.
constexpr int kIdle = 255;
// Milliseconds, in ascending order: AdjustFrameRate takes the first entry that is larger than the
// time of the last step.
constexpr int kStepPeriods[] = {20, 25, 33, 40, 50, 66, 100, 200, 250, 333, 500, 600, 666, 750};

// The display window's own procedure before it was subclassed (all walkabout windows share it).
WNDPROC g_displayProc = nullptr;

// The right and bottom edges are outside, as in Win32 rectangles.
bool InRect(const RECT* r, POINT p) { return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
bool EmptyRect(const RECT* r) { return r->right <= r->left || r->bottom <= r->top; }

// The display window's class procedure: the wheel has reached the walkabout window already (the
// subclass sends it there), so it is not handed up a second time.
LRESULT CALLBACK DisplayClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) return 0;
  return ::DefWindowProcW(window, message, wParam, lParam);
}

CNKTString OV4Text(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false) : CNKTString(); }

bool DebugOn() { return CNKTRegistry().IsDebugEnabled(); }

COV4Doc* RenderDocumentOf(AcApDocument* doc) {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}

COV4DocumentStorage* StorageOf(AcApDocument* doc) { return g_pOV4 && doc ? g_pOV4->GetDocumentStorageObject(doc, FALSE) : nullptr; }

// The aspect of the rendering: the current camera's output when it overrides the settings and is
// not the walkabout camera, else the view's resolution. 0 when it cannot be had.
double RenderingAspect(AcApDocument* doc, COV4View* view) {
  view->GetCurrentRaytraceSettings();
  AcDbObjectId current, walkabout;
  if (COV4DocumentStorage* storage = StorageOf(doc)) {
    current = storage->GetCurrentCameraId();
    walkabout = storage->GetWalkaboutCameraId();
    // Only the ids are kept; the storage is closed before the camera is opened.
    storage->close();
  }
  // Without a class descriptor the camera class is not registered, and no object could be cast to
  // it.
  if (!current.isNull() && current != walkabout && ov4_OvCamera::desc()) {
    AcDbObject* object = nullptr;
    if (acdbOpenAcDbObject(object, current, AcDb::kForRead) == Acad::eOk) {
      double aspect = 0.0;
      if (ov4_OvCamera* camera = ov4_OvCamera::cast(object)) {
        int override = 0;
        short cx = 0, cy = 0;
        camera->override(override);
        camera->cx(cx);
        camera->cy(cy);
        // An overriding camera of 900 by 600 gives 1.5. If it does not override, or a side is not
        // positive, the aspect stays 0 and the view's resolution below decides.
        if (override && cx > 0 && cy > 0) aspect = double(cx) / double(cy);
      }
      object->close();
      if (aspect > 0.0) return aspect;
    }
  }
  int width = 0, height = 0;
  view->Resolution(width, height);
  return width > 0 && height > 0 ? double(width) / double(height) : 0.0;
}

}  // namespace

// Null when there is no docker manager or docker 9 is not a walkabout panel. Drags and the wheel
// need the panel's modes and do nothing without it.
IOV4WalkaboutPanel* OV4GetWalkaboutPanel() {
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  return dockers ? dynamic_cast<IOV4WalkaboutPanel*>(dockers->GetDocker(9)) : nullptr;
}

COV4WalkaboutChangingNotifier::COV4WalkaboutChangingNotifier() {
  // The flag lasts as long as the notifier, so the early returns in ProcessMouseMovement clear it
  // as well.
  if (g_pOV4) g_pOV4->SetMovingInWalkaboutViewFlag(true);
}
COV4WalkaboutChangingNotifier::~COV4WalkaboutChangingNotifier() {
  if (g_pOV4) g_pOV4->SetMovingInWalkaboutViewFlag(false);
}

COV4RenderPreviewWindow::COV4RenderPreviewWindow(AcApDocument* document) : COV4LayoutView(document) {
  OV4_TRACE();
  HINSTANCE module = OV4ModuleHandle();
  m_hOrbitCursor = ::LoadCursorW(module, MAKEINTRESOURCEW(12074));
  m_hWalkCursor = ::LoadCursorW(module, MAKEINTRESOURCEW(12075));
  m_hZoomCursor = ::LoadCursorW(module, MAKEINTRESOURCEW(2791));
  m_hPanCursor = ::LoadCursorW(module, MAKEINTRESOURCEW(2801));
}

COV4RenderPreviewWindow::~COV4RenderPreviewWindow() {
  OV4_TRACE();
  // A pick still waiting lower on the stack learns that the window is gone.
  if (m_pPickAlive) *m_pPickAlive = false;
  // The window goes while the members still exist, because OnDestroy works with m_pDisplayWindow.
  // It also detaches the handle, so deleting that object below has no window left to destroy.
  if (m_hWnd) DestroyWindow();
  UnregisterEventSink();
  for (HCURSOR cursor : {m_hOrbitCursor, m_hWalkCursor, m_hZoomCursor, m_hPanCursor})
    if (cursor) ::DestroyCursor(cursor);
  delete m_pRadiosityViewer;
  delete m_pDisplayWindow;
  delete m_pModelViewer;
  delete m_pPlaceholder;
  delete m_pDocLock;
}

COv3RadiosityDisplay* COV4RenderPreviewWindow::GetRadiosityDisplay() const { return m_pRadiosityViewer; }

COV4LayoutView* COV4RenderPreviewWindow::Make(AcApDocument* document) { return new COV4RenderPreviewWindow(document); }

COV4View* COV4RenderPreviewWindow::DocumentView() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  return documents ? documents->GetViewForDocument(m_pDocument, nullptr) : nullptr;
}

// ---- Creation and the inherited operations ----------------------------------------------------------

int COV4RenderPreviewWindow::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  if (COV4LayoutView::OnCreate(cs) == -1) return -1;
  static const WCHAR kClass[] = u"OV4OpenGLWalkaboutDisplayClass";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // The class is registered once and then found by later walkabout windows. The failed query may
  // have touched the structure, so it is filled from scratch.
  if (!::GetClassInfoExW(AfxGetInstanceHandle(), kClass, &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DisplayClassProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.lpszClassName = kClass;
    ::RegisterClassExW(&wc);
  }
  RECT client{};
  GetClientRect(&client);
  HWND display = ::CreateWindowExW(0, kClass, u"OV4OpenGLWalkaboutDisplay", WS_CHILD | WS_VISIBLE, client.left, client.top,
                                   client.right - client.left, client.bottom - client.top, m_hWnd,
                                   HMENU(UINT_PTR(OV4_WALKABOUT_DISPLAY_ID)), AfxGetInstanceHandle(), nullptr);
  if (display) {
    m_pDisplayWindow = new CWnd;
    m_pDisplayWindow->Attach(display);
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(display, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&COV4RenderPreviewWindow::RenderPreviewProc)));
    // If the window already had RenderPreviewProc, keeping that as the old procedure would make it
    // call itself without end.
    if (old != &COV4RenderPreviewWindow::RenderPreviewProc) g_displayProc = old;
  }
  m_pPlaceholder = new CBitmap;
  // Attach fails on a null handle, so a missing bitmap leaves m_pPlaceholder null and OnPaint
  // shows the plain fill.
  if (!m_pPlaceholder->Attach(::LoadBitmapW(OV4ModuleHandle(), MAKEINTRESOURCEW(2670)))) {
    delete m_pPlaceholder;
    m_pPlaceholder = nullptr;
  }
  m_pModelViewer = new COV4ModelViewer;
  m_pRadiosityViewer = new COV4RadiosityViewer;
  CreateLoadModelButton();
  RegisterEventSink(nullptr);
  // Twice a second this timer looks for a changed view to announce; DestroyWindow stops it.
  SetTimer(OV4_WALKABOUT_UPDATE_TIMER, 500, nullptr);
  return 0;
}

void COV4RenderPreviewWindow::CreateLoadModelButton() {
  const CNKTString caption = OV4Text(25201);
  if (!m_loadModelButton.Create(caption.Wide(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 120, 30), this,
                                OV4_WALKABOUT_LOADMODEL_ID))
    return;
  m_loadModelButton.SetFont(CFont::FromHandle(HFONT(::GetStockObject(DEFAULT_GUI_FONT))));
  m_loadModelButton.LoadFromResourceIcon(174, 0, 0, FALSE);
  m_loadModelButton.SetTooltipText(caption.Wide());
  m_loadModelButton.SetFlat(FALSE);
}

void COV4RenderPreviewWindow::OnDestroy() {
  // A pick cannot outlive the window it picks on, nor a drag the window it drags in.
  if (m_nPickState) m_nPickState = 16;
  if (m_nActiveButton != kIdle) EndDrag();
  // The display window goes with this one: its own procedure back, and its object let go of it.
  if (m_pDisplayWindow && m_pDisplayWindow->m_hWnd) {
    if (g_displayProc)
      ::SetWindowLongPtrW(m_pDisplayWindow->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_displayProc));
    m_pDisplayWindow->Detach();
  }
  Default();
}

BOOL COV4RenderPreviewWindow::DestroyWindow() {
  // A window that goes down with its parent gets OnDestroy but not this call, which is why the
  // display window is cleaned up there.
  if (m_hWnd) KillTimer(OV4_WALKABOUT_UPDATE_TIMER);
  // OnDestroy gives the display window its own procedure back.
  return COV4LayoutView::DestroyWindow();
}

BOOL COV4RenderPreviewWindow::IsEmpty() {
  COV4View* view = DocumentView();
  // A drawing without a view counts as empty too, so painting falls back to the placeholder and
  // navigation stops.
  return view && view->m_modelLoaded ? FALSE : TRUE;
}

HBRUSH COV4RenderPreviewWindow::GetBackgroundBrush() { return HBRUSH(GetStockObject(LTGRAY_BRUSH)); }

void COV4RenderPreviewWindow::UpdateOV4View(const RECT* rect) {
  COV4LayoutView::UpdateOV4View(rect);
  if (!m_hWnd || !IsWindowVisible()) return;
  if (m_pDisplayWindow && m_pDisplayWindow->m_hWnd) {
    RECT r{};
    GetOpenGLWindowRect(&r);
    m_pDisplayWindow->MoveWindow(&r);
    // The display window is shown even for an empty drawing; the repaint that follows reaches
    // OnPaint, which hides it again.
    m_pDisplayWindow->ShowWindow(SW_SHOW);
  }
  RedrawDisplay();
}

void COV4RenderPreviewWindow::GetOpenGLWindowRect(RECT* rect) {
  if (!rect) return;
  GetClientRect(rect);
  COV4View* view = DocumentView();
  // When rendering to the viewport the display fills the whole client area, as it does when no
  // aspect can be had.
  if (!view || view->RenderToViewport()) return;
  const double aspect = RenderingAspect(m_pDocument, view);
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  if (aspect <= 0.0 || width <= 0 || height <= 0) return;
  int w = width, h = height;
  // Fits the largest rectangle of the aspect into the client area and centres it. For aspect 1.5,
  // a 1000 by 600 window gives 900 by 600 with bars of 50 left and right, and a 600 by 600 window
  // gives 600 by 400 with bars of 100 above and below.
  if (double(width) / double(height) < aspect)
    h = int(width / aspect);
  else
    w = int(aspect * height);
  const int dx = (width - w) / 2, dy = (height - h) / 2;
  rect->left += dx;
  rect->right = rect->left + w;
  rect->top += dy;
  rect->bottom = rect->top + h;
}

// Goes through screen coordinates, because the display window may be offset by the bars around it.
// Without a display window the point is left as it is.
void COV4RenderPreviewWindow::ThisToDisplay(POINT* point) {
  if (!point || !m_pDisplayWindow || !m_pDisplayWindow->m_hWnd) return;
  ::ClientToScreen(m_hWnd, point);
  ::ScreenToClient(m_pDisplayWindow->m_hWnd, point);
}

void COV4RenderPreviewWindow::DisplayToThis(POINT* point) {
  if (!point || !m_pDisplayWindow || !m_pDisplayWindow->m_hWnd) return;
  ::ClientToScreen(m_pDisplayWindow->m_hWnd, point);
  ::ScreenToClient(m_hWnd, point);
}

BOOL COV4RenderPreviewWindow::IsClientPointInDisplayWindow(POINT point) {
  if (!m_pDisplayWindow || !m_pDisplayWindow->m_hWnd) return FALSE;
  // Changes only the local copy, so callers have to convert their own point again. A point on the
  // bars beside the display is outside.
  ThisToDisplay(&point);
  RECT client{};
  ::GetClientRect(m_pDisplayWindow->m_hWnd, &client);
  return InRect(&client, point);
}

BOOL COV4RenderPreviewWindow::GetCurrentMousePositionForBaseWindow(POINT* point) {
  ::GetCursorPos(point);
  ::ScreenToClient(m_hWnd, point);
  return TRUE;
}

BOOL COV4RenderPreviewWindow::CheckForModelLoad() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  return documents ? documents->IsLoadModelRequired(m_pDocument) : FALSE;
}

// ---- Drawing ------------------------------------------------------------------------------------

BOOL COV4RenderPreviewWindow::RedrawDisplay() {
  if (!m_pDisplayWindow || !m_pDisplayWindow->m_hWnd || !m_hWnd) return FALSE;
  RECT display{}, self{};
  ::GetClientRect(m_pDisplayWindow->m_hWnd, &display);
  GetClientRect(&self);
  // Rendering hangs on the erase message. When the display covers the client area there may be
  // nothing of this window left to erase, so the message is sent by hand; otherwise RDW_ERASE
  // below brings it about.
  if (display.right - display.left >= self.right - self.left && display.bottom - display.top >= self.bottom - self.top) {
    HDC dc = ::GetDC(m_hWnd);
    SendMessage(WM_ERASEBKGND, WPARAM(dc), 0);
    ::ReleaseDC(m_hWnd, dc);
  }
  RedrawWindow(nullptr, nullptr, kRepaint);
  return TRUE;
}

BOOL COV4RenderPreviewWindow::OnEraseBkgnd(CDC* dc) {
  const BOOL empty = IsEmpty();
  // The load button is offered only while there is no model to show, and is switched at each
  // erase.
  if (m_loadModelButton.m_hWnd) m_loadModelButton.ShowWindow(empty ? SW_SHOW : SW_HIDE);
  if (DebugOn()) acutPrintf(u"OnEraseBkgnd\n");
  // Reported as erased, because OnPaint covers the whole client area of an empty window.
  if (empty) return TRUE;
  COV4View* view = DocumentView();
  COV4Doc* doc = RenderDocumentOf(m_pDocument);
  if (!view || !doc) return FALSE;
  // A drawing without a storage object draws on black (nothing stores another colour).
  float background[3] = {0.0f, 0.0f, 0.0f};
  BOOL planar = TRUE;
  int brightness = 1;
  if (COV4DocumentStorage* storage = StorageOf(m_pDocument)) {
    // The stored channels run from 0 to 255 and the viewers take 0 to 1, so 51 becomes 0.2.
    background[0] = float(storage->GetWalkaboutBackgroundRed() / 255.0);
    background[1] = float(storage->GetWalkaboutBackgroundGreen() / 255.0);
    background[2] = float(storage->GetWalkaboutBackgroundBlue() / 255.0);
    planar = storage->GetWalkaboutShowPlanarBackground();
    brightness = storage->GetWalkaboutBrightness();
    storage->close();
  }
  const int mode = view->GetCurrentWalkaboutDisplayMode();
  // Modes 2 to 4 belong to the radiosity viewer, which counts them from 0, so mode 3 is its mode
  // 1. The other modes go to the model viewer, where mode 0 becomes 1 and the rest 0.
  const bool radiosity = mode >= 2 && mode <= 4;
  if (radiosity && m_pRadiosityViewer) {
    const int viewerMode = mode - 2;
    // The mode is set only when it differs, so an ordinary redraw leaves the viewer's mode alone.
    if (m_pRadiosityViewer->DisplayMode() != viewerMode) {
      m_pRadiosityViewer->SetDisplayMode(viewerMode);
      // On entering mode 4 the value under the pointer is reported at once, without waiting for a
      // mouse move.
      if (mode == 4) ProbeLuminance();
    }
  } else if (!radiosity && m_pModelViewer) {
    const int viewerMode = mode == 0 ? 1 : 0;
    if (m_pModelViewer->DisplayMode() != viewerMode) m_pModelViewer->SetDisplayMode(viewerMode);
  }
  HWND display = m_pDisplayWindow ? m_pDisplayWindow->m_hWnd : nullptr;
  // A user value of 0 turns off the drawing only; the change mark below is still set and the base
  // still erases.
  if (display && GetUserDWORDValue(u"EnableWalkaboutView", 1) != 0) {
    if (radiosity) {
      if (m_pRadiosityViewer) {
        if (m_bViewersNeedRefresh) m_pRadiosityViewer->ForceBitmapBackgroundReload(TRUE);
        // View, window and settings are handed over before each drawing, because they may have
        // changed since the last one.
        m_pRadiosityViewer->SetView(view);
        m_pRadiosityViewer->SetWindow(display);
        m_pRadiosityViewer->SetBackgroundColor(background);
        m_pRadiosityViewer->SetDisplayBitmapBackground(planar);
        m_pRadiosityViewer->SetBrightness(brightness);
        doc->DisplayRadiosity(m_pRadiosityViewer);
      }
    } else if (m_pModelViewer) {
      if (m_bViewersNeedRefresh) m_pModelViewer->ForceBitmapBackgroundReload(TRUE);
      m_pModelViewer->SetView(view);
      m_pModelViewer->SetWindow(display);
      m_pModelViewer->SetBackgroundColor(background);
      m_pModelViewer->SetDisplayFlags(planar ? 7 : 6);
      m_pModelViewer->SetBrightness(brightness);
      doc->DisplayModel(m_pModelViewer);
    }
  }
  // The background reload is asked for once; the next one needs another environment change.
  m_bViewersNeedRefresh = FALSE;
  // Picked up by the update timer in OnTimer, so a run of redraws leads to a single announcement.
  m_bViewChanged = true;
  if (DebugOn()) acutPrintf(u"m_bEventNotifierDirty = true\n");
  return COV4LayoutView::OnEraseBkgnd(dc);
}

void COV4RenderPreviewWindow::OnPaint() {
  // Constructed before the early returns, since its BeginPaint and EndPaint validate the window;
  // without them Windows would keep sending WM_PAINT.
  CPaintDC paint(this);
  if (!IsEmpty()) return;
  if (m_pDisplayWindow && m_pDisplayWindow->m_hWnd) m_pDisplayWindow->ShowWindow(SW_HIDE);
  RECT client{};
  GetClientRect(&client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return;
  // Fill and picture are put together in memory and copied in one go, which avoids flicker.
  HDC memory = ::CreateCompatibleDC(paint.m_hDC);
  HBITMAP canvas = ::CreateCompatibleBitmap(paint.m_hDC, w, h);
  HGDIOBJ previous = ::SelectObject(memory, canvas);
  HBRUSH fill = ::CreateSolidBrush(RGB(1, 0, 0));
  ::FillRect(memory, &client, fill);
  ::DeleteObject(fill);
  if (m_pPlaceholder && m_pPlaceholder->m_hObject) {
    BITMAP bm{};
    m_pPlaceholder->GetBitmap(&bm);
    HDC picture = ::CreateCompatibleDC(memory);
    HGDIOBJ old = ::SelectObject(picture, m_pPlaceholder->m_hObject);
    // A picture larger than the window shows its top-left part.
    const int x = std::max(0, (w - bm.bmWidth) / 2), y = std::max(0, (h - bm.bmHeight) / 2);
    ::BitBlt(memory, x, y, std::min<int>(bm.bmWidth, w), std::min<int>(bm.bmHeight, h), picture, 0, 0, SRCCOPY);
    ::SelectObject(picture, old);
    ::DeleteDC(picture);
  }
  ::BitBlt(paint.m_hDC, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, previous);
  ::DeleteObject(canvas);
  ::DeleteDC(memory);
}

void COV4RenderPreviewWindow::OnSize(UINT, int cx, int cy) {
  // Centres the 120 by 30 button and moves it 50 down, clear of the middle: in an 800 by 600
  // window it lies at 340, 335.
  if (m_loadModelButton.m_hWnd) m_loadModelButton.MoveWindow(int(cx / 2.0 - 60), int(cy / 2.0 - 15 + 50), 120, 30);
  Default();
  UpdateOV4View(nullptr);
}

void COV4RenderPreviewWindow::OnShowWindow(BOOL show, UINT status) {
  COV4LayoutView::OnShowWindow(show, status);
  COV4View* view = DocumentView();
  if (!view) return;
  // Showing loads the view from the walkabout camera and hiding saves it back, so the position
  // outlasts a hidden window.
  if (show) {
    view->SetFromWalkaboutCamera();
    CheckForModelLoad();
  } else {
    view->SetWalkaboutCameraToCurrentView();
  }
}

COv3DibSection* COV4RenderPreviewWindow::GetWalkaboutImage() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  COV4View* view = DocumentView();
  if (!documents || !view) return nullptr;
  // The image is to show the model as it is now, so a model that is due is loaded before the
  // redraw.
  if (documents->IsLoadModelRequired(m_pDocument)) ov4_ov4_loadmodel();
  UpdateOV4View(nullptr);
  // Needed besides the call above, which returns early when the window is hidden.
  RedrawDisplay();
  const int mode = view->GetCurrentWalkaboutDisplayMode();
  // Takes the same split as OnEraseBkgnd, so the image comes from the viewer that has just drawn.
  if (mode >= 2 && mode <= 4) return m_pRadiosityViewer ? m_pRadiosityViewer->DibSection() : nullptr;
  return m_pModelViewer ? m_pModelViewer->DibSection() : nullptr;
}

// ---- Navigation ---------------------------------------------------------------------------------

double COV4RenderPreviewWindow::GetSpeedFactor() {
  // GetKeyState is negative while a key is down. Shift doubles a movement, Control halves it, and
  // both together cancel out.
  const bool shift = ::GetKeyState(VK_SHIFT) < 0, control = ::GetKeyState(VK_CONTROL) < 0;
  if (shift && !control) return 2.0;
  if (control && !shift) return 0.5;
  return 1.0;
}

BOOL COV4RenderPreviewWindow::Navigate(BOOL (COV4View::*operation)(double), double value, BOOL redraw) {
  if (COV4View* view = DocumentView()) {
    (view->*operation)(value);
    // Each step goes into the walkabout camera at once, so other readers of the camera see the new
    // position. With redraw FALSE a caller can join several steps and redraw once.
    view->SetWalkaboutCameraToCurrentView();
  }
  if (redraw) RedrawDisplay();
  return TRUE;
}

BOOL COV4RenderPreviewWindow::WalkLookLeftRight(double amount, BOOL redraw) {
  return Navigate(&COV4View::WalkLookLeftRight, amount, redraw);
}
BOOL COV4RenderPreviewWindow::WalkLookUpDown(double amount, BOOL redraw) {
  return Navigate(&COV4View::WalkLookUpDown, GetSpeedFactor() * amount, redraw);
}
BOOL COV4RenderPreviewWindow::OrbitLeftRight(double amount, BOOL redraw) {
  return Navigate(&COV4View::OrbitLeftRight, GetSpeedFactor() * amount, redraw);
}
BOOL COV4RenderPreviewWindow::OrbitUnderOver(double amount, BOOL redraw) {
  return Navigate(&COV4View::OrbitUnderOver, GetSpeedFactor() * amount, redraw);
}
BOOL COV4RenderPreviewWindow::OrbitDollyInOut(double factor, BOOL redraw) {
  const double s = GetSpeedFactor();
  // The speed acts on the distance from 1, which means no movement; scaling the factor itself
  // would turn a standstill into a dolly. With Shift 0.9 becomes 0.8 and 1.1 becomes 1.2; with
  // Control 0.9 becomes 0.95.
  if (factor < 1.0)
    factor = 1.0 - s * (1.0 - factor);
  else if (factor > 1.0)
    factor = 1.0 + s * (factor - 1.0);
  return Navigate(&COV4View::DollyInOut, factor, redraw);
}
BOOL COV4RenderPreviewWindow::PanUpDown(double amount, BOOL redraw) {
  return Navigate(&COV4View::PanUpDown, GetSpeedFactor() * amount, redraw);
}
BOOL COV4RenderPreviewWindow::PanLeftRight(double amount, BOOL redraw) {
  return Navigate(&COV4View::PanLeftRight, GetSpeedFactor() * amount, redraw);
}
BOOL COV4RenderPreviewWindow::Zoom(double amount, BOOL redraw) {
  return Navigate(&COV4View::Zoom, GetSpeedFactor() * amount, redraw);
}
BOOL COV4RenderPreviewWindow::WalkForwardsBackwards(double amount, BOOL redraw) {
  return Navigate(&COV4View::WalkForwardsBackwards, GetSpeedFactor() * amount, redraw);
}

// ---- Mouse drags --------------------------------------------------------------------------------

void COV4RenderPreviewWindow::ButtonDown(int button) {
  // The first button owns the drag; others pressed meanwhile are ignored, as are all of them
  // during a pick.
  if (m_bPickingRenderWindow || m_nActiveButton != kIdle) return;
  // The right button works in an empty window as well, because its release may open the context
  // menu.
  if (button != 2 && IsEmpty()) return;
  m_bStepTimerRunning = SetTimer(OV4_WALKABOUT_STEP_TIMER, UINT(m_nStepPeriod), nullptr) != 0;
  ::SetCapture(m_hWnd);
  POINT point{};
  GetCurrentMousePositionForBaseWindow(&point);
  // All three start at the same point, so the first tick sees no movement, and ButtonUp can tell a
  // click from a drag by m_ptDown.
  m_ptCurrent = m_ptPrevious = m_ptDown = point;
  // Set before the cursor call, which chooses the cursor by it and takes the document lock for the
  // drag.
  m_nActiveButton = button;
  SetCursorToMode();
}

void COV4RenderPreviewWindow::KillStepTimer() {
  if (m_hWnd) KillTimer(OV4_WALKABOUT_STEP_TIMER);
  m_bStepTimerRunning = false;
}

void COV4RenderPreviewWindow::EndDrag() {
  KillStepTimer();
  // Idle before the capture goes, so that the loss it announces ends nothing more.
  m_nActiveButton = kIdle;
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  // With no active button this call also gives back the document lock taken when the drag began.
  SetCursorToMode();
}

void COV4RenderPreviewWindow::ButtonUp(int button, CPoint point) {
  if (m_bPickingRenderWindow || m_nActiveButton != button) return;
  EndDrag();
  // Only a right button released on the very pixel where it went down opens the menu; after a drag
  // the release does nothing more.
  if (button != 2 || point.x != m_ptDown.x || point.y != m_ptDown.y) return;
  if (IOV4WalkaboutPanel* panel = OV4GetWalkaboutPanel()) {
    POINT screen = point;
    ClientToScreen(&screen);
    panel->DisplayContextMenu(screen.x, screen.y, this);
  }
}

void COV4RenderPreviewWindow::OnLButtonDown(UINT, CPoint) {
  Default();
  SetFocus();
  ButtonDown(0);
}

LRESULT COV4RenderPreviewWindow::OnMButtonDown(WPARAM, LPARAM) {
  const LRESULT result = Default();
  ButtonDown(1);
  return result;
}

LRESULT COV4RenderPreviewWindow::OnRButtonDown(WPARAM, LPARAM) {
  const LRESULT result = Default();
  ButtonDown(2);
  return result;
}

void COV4RenderPreviewWindow::OnLButtonUp(UINT, CPoint point) {
  // During a pick a corner is set when the button is released, and no drag is running that would
  // need ending.
  if (m_bPickingRenderWindow) {
    HandleWindowPick(point);
    return;
  }
  ButtonUp(0, point);
}

LRESULT COV4RenderPreviewWindow::OnMButtonUp(WPARAM, LPARAM lParam) {
  ButtonUp(1, CPoint(lParam));
  return 0;
}

void COV4RenderPreviewWindow::OnRButtonUp(UINT, CPoint point) { ButtonUp(2, point); }

LRESULT COV4RenderPreviewWindow::OnCaptureChanged(WPARAM, LPARAM lParam) {
  // The pointer was taken away mid-drag: the drag ends as a button-up would end it.
  if (m_nActiveButton != kIdle && HWND(lParam) != m_hWnd) EndDrag();
  return 0;
}

void COV4RenderPreviewWindow::OnLButtonDblClk(UINT, CPoint) {
  if (COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr) dockers->OpenDocker(9, FALSE);
  Default();
}

void COV4RenderPreviewWindow::OnMouseMove(UINT, CPoint point) {
  if (m_bPickingRenderWindow) {
    HandleWindowPickMouseMove(point);
    return;
  }
  // The view does not move here. The step timer compares this point with m_ptPrevious, so many
  // mouse messages between two ticks make one step.
  m_ptCurrent = point;
  ProbeLuminance();
}

void COV4RenderPreviewWindow::OnTimer(UINT_PTR id) {
  if (id == OV4_WALKABOUT_STEP_TIMER) {
    ProcessMouseMovement();
    return;
  }
  if (id != OV4_WALKABOUT_UPDATE_TIMER) return;
  if (DebugOn()) acutPrintf(u"OnTimer - nIDEvent = %d\n", int(id));
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  if (!g_pOV4 || !g_pOV4->AreTimersEnabled() || !documents || !documents->IsDocumentValid(m_pDocument)) return;
  // While a drawing is rendering the change mark stays set, so the announcement is put off to a
  // later tick and not lost.
  if (g_pOV4->GetCurrentlyRenderingDocument() || !m_bViewChanged) return;
  if (DebugOn()) acutPrintf(u"Firing OnWalkaboutViewUpdated event\n");
  if (COV4EventSinkManager* sinks = g_pOV4->GetEventSinkManager()) sinks->OnWalkaboutViewUpdated(m_pDocument);
  // Cleared after the sinks have run, so a redraw that one of them causes does not count as a new
  // change and lead to announcement after announcement.
  m_bViewChanged = false;
  ::ValidateRect(m_hWnd, nullptr);
}

void COV4RenderPreviewWindow::ProcessMouseMovement() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  // A tick may still arrive after the drawing has become invalid, so this is checked before the
  // document is used.
  if (!g_pOV4 || !g_pOV4->AreTimersEnabled() || !documents || !documents->IsDocumentValid(m_pDocument)) return;
  if (m_bPickingRenderWindow || IsEmpty()) return;
  const DWORD start = GetTickCount();
  IOV4WalkaboutPanel* panel = OV4GetWalkaboutPanel();
  if (!RenderDocumentOf(m_pDocument) || !panel) return;
  COV4DocumentStorage* storage = StorageOf(m_pDocument);
  if (!storage) return;
  const double walk = storage->GetWalk(), pan = storage->GetPanMultiplier();
  // The values are copied and the storage closed before the steps, which write to the camera.
  storage->close();
  COV4WalkaboutChangingNotifier moving;
  const int orbit = panel->OrbitMode(), panning = panel->PanMode();
  // Previous minus current: moving the mouse left or up gives positive values.
  const int dx = m_ptPrevious.x - m_ptCurrent.x, dy = m_ptPrevious.y - m_ptCurrent.y;
  if (dx == 0 && dy == 0) return;
  switch (m_nActiveButton) {
    case 0:
      // Five pixels make one unit. Moving 10 pixels to the left gives dx 10, which is an orbit of
      // 2 or a look of -2, before any speed factor.
      if (orbit) {
        OrbitLeftRight(dx / 5.0, FALSE);
        OrbitUnderOver(dy / 5.0, FALSE);
      } else {
        WalkLookLeftRight(-dx / 5.0, FALSE);
        WalkLookUpDown(-dy / 5.0, FALSE);
      }
      break;
    case 1:
      // Moving up 20 pixels gives a factor of 0.9. The clamp keeps a fast movement from reaching
      // zero or a negative factor; the lower limit is met at 180 pixels.
      if (orbit)
        OrbitDollyInOut(std::clamp(1.0 - dy / 200.0, 0.1, 10.0), FALSE);
      else
        WalkForwardsBackwards(dy * walk, FALSE);
      break;
    case 2:
      if (panning) {
        PanLeftRight(dx * pan * 0.01, FALSE);
        PanUpDown(-dy * pan * 0.01, FALSE);
      } else {
        Zoom(dy / 5.0, FALSE);
      }
      break;
    // Without an active button nothing moved, so there is nothing to redraw.
    default: return;
  }
  // One redraw for both directions, which is why the calls above pass FALSE.
  RedrawDisplay();
  m_ptPrevious = m_ptCurrent;
  const DWORD end = GetTickCount();
  // The time of a whole step, drawing included, sets the timer period. When the tick count is
  // unchanged or has wrapped round to a smaller value, the period stays.
  if (end > start) AdjustFrameRate(int(end - start));
}

void COV4RenderPreviewWindow::AdjustFrameRate(int ms) {
  int period = 1000;
  for (int p : kStepPeriods)
    if (p > ms) {
      period = p;
      break;
    }
  if (period == m_nStepPeriod) return;
  m_nStepPeriod = period;
  // Setting a timer with the same id replaces the running one. Outside a drag the period is only
  // kept, and ButtonDown starts with it.
  if (m_bStepTimerRunning && m_hWnd) SetTimer(OV4_WALKABOUT_STEP_TIMER, UINT(period), nullptr);
}

LRESULT COV4RenderPreviewWindow::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  if (!m_bPickingRenderWindow && !IsEmpty()) {
    if (COV4DocumentStorage* storage = StorageOf(m_pDocument)) {
      const double walk = storage->GetWalk();
      storage->close();
      IOV4WalkaboutPanel* panel = OV4GetWalkaboutPanel();
      if (!panel) return 0;
      const DWORD start = GetTickCount();
      // The high word is signed, negative when the wheel turns towards the user. In orbit mode a
      // notch of 120 gives a factor of 0.94; when walking only the sign counts, so each message is
      // one step.
      const int delta = short(HIWORD(wParam));
      if (panel->OrbitMode())
        OrbitDollyInOut(std::clamp(1.0 - delta / 2000.0, 0.1, 10.0), FALSE);
      else
        WalkForwardsBackwards(delta < 0 ? -walk : walk, FALSE);
      RedrawDisplay();
      const DWORD end = GetTickCount();
      if (end > start) AdjustFrameRate(int(end - start));
      KillStepTimer();
    }
  }
  return COV4LayoutView::OnMouseWheel(wParam, lParam);
}

void COV4RenderPreviewWindow::SetCursorToMode() {
  IOV4WalkaboutPanel* panel = OV4GetWalkaboutPanel();
  if (!panel) return;
  if (m_nActiveButton == 2)
    m_hLastCursor = panel->PanMode() ? m_hPanCursor : m_hZoomCursor;
  else if (m_nActiveButton == 0 || m_nActiveButton == 1)
    m_hLastCursor = panel->OrbitMode() ? m_hOrbitCursor : m_hWalkCursor;
  // The end of a drag: the cursor of the drag stays, and the document lock is released.
  if (m_nActiveButton == kIdle) {
    if (m_hLastCursor) ::SetCursor(m_hLastCursor);
    delete m_pDocLock;
    m_pDocLock = nullptr;
    return;
  }
  ::SetCursor(m_hLastCursor);
  // The drawing is locked for the length of the drag, because each step writes to the camera. An
  // earlier lock goes first, so the window holds at most one.
  delete m_pDocLock;
  m_pDocLock = new CAcadDocLock(m_pDocument);
}

// ---- The luminance probe ------------------------------------------------------------------------

void COV4RenderPreviewWindow::ProbeLuminance() {
  if (IsEmpty() || !m_pRadiosityViewer || !m_pDisplayWindow || !m_pDisplayWindow->m_hWnd) return;
  COV4View* view = DocumentView();
  COV4Doc* doc = RenderDocumentOf(m_pDocument);
  // Only display mode 4 has values to read, and only with a radiosity model; in the other modes a
  // mouse move ends here.
  if (!view || !doc || view->GetCurrentWalkaboutDisplayMode() != 4 || !doc->RadiosityModelAvailable()) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  RECT screen{};
  ::GetWindowRect(m_pDisplayWindow->m_hWnd, &screen);
  if (!InRect(&screen, cursor)) return;
  ::SetCursor(::LoadCursorW(nullptr, IDC_CROSS));
  ::ScreenToClient(m_pDisplayWindow->m_hWnd, &cursor);
  float value = 0.0f;
  // A failed lookup is announced as 0, so the sinks do not go on showing the value of an earlier
  // point.
  if (m_pRadiosityViewer->GetLightingValueFromPseudoColor(cursor.x, cursor.y, &value) < 1) value = 0.0f;
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnLightingAnalysisMeterChanged(m_pDocument, value);
}

// ---- The render-window pick ---------------------------------------------------------------------

BOOL COV4RenderPreviewWindow::PickRenderWindow() {
  HWND display = m_pDisplayWindow ? m_pDisplayWindow->m_hWnd : nullptr;
  RECT client{};
  // An empty display is refused, since the picked corners are later divided by its width and
  // height.
  if (!m_hWnd || !display || !::GetClientRect(display, &client) || EmptyRect(&client)) return FALSE;
  // The state is a set of bits: 1 keeps the loop running, 2 waits for the first corner and 4 for
  // the second, 8 means both are picked, 16 cancelled, and 32 keep the previous window. So 3 waits
  // for the first corner and 5 for the second.
  m_nPickState = 3;
  m_bPickingRenderWindow = true;
  // A drawing without a storage object offers no previous window.
  double fl = 0, ft = 0, fr = 0, fb = 0;
  if (COV4DocumentStorage* storage = StorageOf(m_pDocument)) {
    storage->GetRenderWindow(&fl, &ft, &fr, &fb);
    storage->close();
  }
  const int width = client.right - client.left, height = client.bottom - client.top;
  // The stored window is a set of fractions of the display: 0.25 of a width of 800 is pixel 200.
  // All zeros give an empty rectangle, and then no previous window is offered.
  m_rcRenderWindow = {int(client.left + width * fl), int(client.top + height * ft), int(client.left + width * fr),
                      int(client.top + height * fb)};
  acutPrintf(u"\n%s", OV4Text(20020).Wide());
  m_bPreviousWindowOffered = !EmptyRect(&m_rcRenderWindow);
  if (m_bPreviousWindowOffered) acutPrintf(u" %s", OV4Text(20021).Wide());
  acutPrintf(u"\n");
  DrawCurrentRenderWindow(FALSE);
  ::SetCapture(m_hWnd);
  SetFocus();
  HWND noted = ::GetActiveWindow();
  CWnd* frame = acedGetAcadFrame();
  HWND host = frame ? frame->m_hWnd : nullptr;

  // A dispatched message can delete this object. The destructor reports that through this flag on
  // the stack, which stays readable when the members are gone; outer keeps the flag of a pick
  // further out.
  bool alive = true;
  bool* outer = m_pPickAlive;
  m_pPickAlive = &alive;
  MSG msg{};
  // HandleWindowPick, OnKeyUp and OnDestroy end the loop from inside a dispatch by storing a state
  // without bit 1.
  while (m_nPickState & 1) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The quit belongs to the loop outside: it gets it back, and the pick ends unanswered.
      if (got == 0) ::PostQuitMessage(int(msg.wParam));
      m_nPickState = 16;
      break;
    }
    // Escape is caught before it is dispatched, so it works whichever window of the thread has the
    // focus.
    if (msg.message == WM_KEYUP && msg.wParam == VK_ESCAPE) {
      m_nPickState = 0;
      m_bPickingRenderWindow = false;
      m_pPickAlive = outer;
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      return FALSE;
    }
    if (msg.message == WM_KEYUP && msg.wParam == VK_RETURN) {
      HWND front = ::GetForegroundWindow();
      // Enter counts only while the main frame or the window active at the start is in front;
      // otherwise it is dispatched like other keys.
      if (front && (front == host || front == noted)) {
        // Enter keeps the previous window only when one was offered; without one it cancels.
        m_nPickState = m_bPreviousWindowOffered ? 32 : 16;
        break;
      }
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    // Checked before any member is touched. An outer pick on the same window is told too, because
    // the destructor only reached the innermost flag.
    if (!alive) {
      if (outer) *outer = false;
      return FALSE;
    }
    // The display window went with its host or on its own: nothing is left to pick on.
    if (!m_hWnd || !::IsWindow(display)) m_nPickState = 16;
  }
  m_pPickAlive = outer;
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (m_nPickState & 8) {
    RECT r = m_rcRenderWindow;
    // The second corner may lie left of or above the first, so the sides are put in order before
    // they are stored.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    CAcadDocLock lock(m_pDocument);
    if (!lock.Failed())
      if (COV4DocumentStorage* storage = StorageOf(m_pDocument)) {
        // The storage was opened for reading; writing needs the upgrade, and if that is refused
        // nothing is stored.
        if (storage->upgradeOpen() == Acad::eOk) {
          m_rcRenderWindow = r;
          // Stored as fractions, so the window still fits after the display is resized: 200 to 600
          // of 800 becomes 0.25 to 0.75.
          storage->SetRenderWindow(double(r.left) / width, double(r.top) / height, double(r.right) / width,
                                   double(r.bottom) / height);
        }
        storage->close();
      }
  }
  // Redraws the display and so removes the cross and rectangle drawn over it.
  if (m_hWnd) UpdateOV4View(nullptr);
  // Read before the state is reset; only bit 16 makes the pick fail.
  const BOOL result = (m_nPickState & 16) ? FALSE : TRUE;
  m_nPickState = 0;
  m_bPickingRenderWindow = false;
  return result;
}

LRESULT COV4RenderPreviewWindow::OnKeyUp(WPARAM wParam, LPARAM) {
  // Serves the keys that the pick's loop has dispatched; either answer lacks bit 1 and so ends the
  // loop.
  if (!m_bPickingRenderWindow) return Default();
  if (wParam == VK_RETURN)
    m_nPickState = m_bPreviousWindowOffered ? 32 : 16;
  else if (wParam == VK_ESCAPE)
    m_nPickState = 16;
  return 0;
}

void COV4RenderPreviewWindow::HandleWindowPick(CPoint point) {
  // A click on the bars is ignored and the pick goes on waiting.
  if (!IsClientPointInDisplayWindow(point)) return;
  POINT p = point;
  ThisToDisplay(&p);
  if (m_nPickState & 2) {
    // The rectangle starts empty on the first corner, and the mouse moves that follow pull out its
    // right and bottom.
    m_rcRenderWindow = {p.x, p.y, p.x, p.y};
    m_nPickState = 5;
  } else if (m_nPickState & 4) {
    m_rcRenderWindow.right = p.x;
    m_rcRenderWindow.bottom = p.y;
    m_nPickState = 8;
  }
}

void COV4RenderPreviewWindow::HandleWindowPickMouseMove(CPoint point) {
  if (!IsClientPointInDisplayWindow(point)) return;
  POINT p = point;
  ThisToDisplay(&p);
  const BOOL crossOnly = (m_nPickState & 4) ? FALSE : TRUE;
  // Drawn with the old corner, this call wipes the last figure; the one after the change draws the
  // new one. Both need the same crossOnly, or part of a figure would stay behind.
  DrawCurrentRenderWindow(crossOnly);
  m_rcRenderWindow.right = p.x;
  m_rcRenderWindow.bottom = p.y;
  DrawCurrentRenderWindow(crossOnly);
}

void COV4RenderPreviewWindow::DrawCurrentRenderWindow(BOOL crossOnly) {
  HWND display = m_pDisplayWindow ? m_pDisplayWindow->m_hWnd : nullptr;
  if (!display) return;
  HDC dc = ::GetDC(display);
  if (!dc) return;
  HGDIOBJ brush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  HGDIOBJ pen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  // In this mode drawing the same lines twice restores the pixels, which HandleWindowPickMouseMove
  // uses to move the figure without repainting the model.
  const int rop = ::SetROP2(dc, R2_NOTXORPEN);
  // The cross sits on the right and bottom, the corner that follows the pointer, and its arms of
  // 2000 pixels run to the edges of the display.
  const RECT& r = m_rcRenderWindow;
  if (!crossOnly) ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  ::MoveToEx(dc, r.right - 2000, r.bottom, nullptr);
  ::LineTo(dc, r.right + 2000, r.bottom);
  ::MoveToEx(dc, r.right, r.bottom - 2000, nullptr);
  ::LineTo(dc, r.right, r.bottom + 2000);
  ::SetROP2(dc, rop);
  ::SelectObject(dc, pen);
  ::SelectObject(dc, brush);
  ::ReleaseDC(display, dc);
}

// ---- The display window's procedure -------------------------------------------------------------

LRESULT CALLBACK COV4RenderPreviewWindow::RenderPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = ::GetParent(window);
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      if (parent) {
        // The cast to short keeps coordinates left of or above the window negative: a word of
        // 0xFFFB is -5, not 65531. The parent gets the point in its own client coordinates.
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        ::ClientToScreen(window, &p);
        ::ScreenToClient(parent, &p);
        ::SendMessageW(parent, message, wParam, MAKELPARAM(p.x, p.y));
      }
      break;
    // Passed on unchanged: the wheel message already carries screen coordinates and the key
    // message none.
    case WM_MOUSEWHEEL:
    case WM_KEYUP:
      if (parent) ::SendMessageW(parent, message, wParam, lParam);
      break;
    case WM_ERASEBKGND:
      // The display does not draw its own content; it asks the parent, whose erase handling
      // renders into it.
      if (parent) ::SendMessageW(parent, OV4_WM_WALKABOUT_ERASE, 0, 0);
      break;
    default: break;
  }
  // The parent's handling may have put the display window's own procedure back already.
  if (!::IsWindow(window)) return 0;
  return g_displayProc ? ::CallWindowProcW(g_displayProc, window, message, wParam, lParam)
                       : ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT COV4RenderPreviewWindow::OnDisplayErase(WPARAM, LPARAM) {
  // Only marks the window for repainting, so the rendering does not run inside the display's own
  // erase message.
  InvalidateRect(nullptr, TRUE);
  return 1;
}

// The trailing space acts as Enter on the command line, so the command starts at once.
void COV4RenderPreviewWindow::OnLoadModelButton() { SendCommandToAcad(u"_.ov4_loadmodel "); }

// The two posted messages of the rendering server are turned into notifications by the
// application's message hook, which sees every posted one before it reaches this window; the
// window only answers them, so that each is announced once.
LRESULT COV4RenderPreviewWindow::OnForceRadiosityCompleteMessage(WPARAM, LPARAM) { return 0; }
LRESULT COV4RenderPreviewWindow::OnForceBeginRaytracingMessage(WPARAM, LPARAM) { return 0; }

// ---- Event sinks ----------------------------------------------------------------------------------

void COV4RenderPreviewWindow::OnRaytraceSettingsChanged(AcApDocument*) {
  // The aspect may have changed.
  if (m_hWnd && IsWindowVisible() && !IsEmpty()) UpdateOV4View(nullptr);
}

void COV4RenderPreviewWindow::OnEnvironmentSettingsChanged(AcApDocument* doc) {
  // If the window is hidden or empty now, the mark waits for the next erase that draws.
  m_bViewersNeedRefresh = TRUE;
  OnRaytraceSettingsChanged(doc);
}

void COV4RenderPreviewWindow::OnRadiosityProgress(UINT_PTR, LONG_PTR) {}

void COV4RenderPreviewWindow::OnRadiosityUpdate(UINT_PTR, LONG_PTR code) {
  const DWORD now = GetTickCount();
  // Limits redraws during a calculation: with a RadiosityUpdate of 500, an update 300 ms after the
  // last redraw is dropped. Code 1002 redraws regardless of the time. The unsigned subtraction
  // stays right when the tick count wraps.
  if (now - m_dwLastRadiosityRedraw > GetUserDWORDValue(u"RadiosityUpdate", 0) || code == 1002) {
    m_dwLastRadiosityRedraw = now;
    RedrawDisplay();
  }
}

void COV4RenderPreviewWindow::OnLightingAnalysisScaleChanged(AcApDocument*) {
  if (m_hWnd) RedrawWindow(nullptr, nullptr, kRepaint);
}

BEGIN_MESSAGE_MAP(COV4RenderPreviewWindow, COV4LayoutView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SHOWWINDOW()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_MBUTTONDOWN, OnMButtonDown)
  ON_MESSAGE(WM_MBUTTONUP, OnMButtonUp)
  ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_MESSAGE(WM_KEYUP, OnKeyUp)
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
  ON_WM_TIMER()
  ON_BN_CLICKED(OV4_WALKABOUT_LOADMODEL_ID, OnLoadModelButton)
  ON_MESSAGE(OV4_WM_WALKABOUT_ERASE, OnDisplayErase)
  ON_MESSAGE(OV4_WM_FORCE_RADIOSITY_COMPLETE, OnForceRadiosityCompleteMessage)
  ON_MESSAGE(OV4_WM_FORCE_BEGIN_RAYTRACING, OnForceBeginRaytracingMessage)
END_MESSAGE_MAP()
