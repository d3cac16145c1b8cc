// The raytrace window of a drawing.
#include <afxdlgs.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4PostEffectImage.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <OV4PostProcessPlugIn.h>
#include <acdocman.h>
#include <aced.h>
#include <acgs.h>
#include <nkt/bitmap.h>
#include <nkt/memory_dc.h>

#include "ov3objects/utility.h"

#include <algorithm>
#include <cstdlib>

// Shows a drawing's raytraced picture, with zooming, scrolling, point picking, viewport display
// and printing. Rendering updates reach OnRaytraceUpdate, which has the drawing's view fill
// m_pImage, runs the post effects on the final update and repaints. The zoom is an index into a
// table of percentages, while the scroll position lives only in the window's scroll bars, so a
// zoom change is followed by ResetScrollBars and then Repaint. ClientToImage and ImageToClient
// must match the layout OnPaint uses, because picks and wheel zooming depend on them. Picks wait
// in a nested message loop that the mouse handler ends.
IMPLEMENT_DYNAMIC(COV4RaytraceWindow, COV4LayoutView)

const int g_nOV4RaytraceZoomLevels[20] = {5, 10, 15, 20, 25, 33, 50, 66, 75, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 0};

namespace {
// Stays null until a panel registers itself, so each use tests it. The window does not own the
// panel.
IOV4RaytraceManagerPanel* g_panel = nullptr;

// Gives the lookup the signature OnCreate has to register, with the window returned as its
// interface type.
IOV4RaytraceImageWindow* WindowOfDrawing(AcApDocument* drawing) { return COV4RaytraceWindow::ForDocument(drawing); }

// RDW_UPDATENOW makes the paint happen before RedrawWindow returns, so rendering progress shows
// without waiting for the message queue.
constexpr UINT kRepaint = RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE;

CNKTString OV4Text(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false) : CNKTString(); }

// The bar's scroll limit: the last position at which a page still fits.
int ScrollLimit(HWND window, int bar) {
  // With nMax 1000 and a page of 400 the limit is 1000 - 399 = 601. A page of 0 takes nothing off,
  // and a bar that cannot be read gives 0.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  if (!::GetScrollInfo(window, bar, &si)) return 0;
  return si.nMax - std::max(int(si.nPage) - 1, 0);
}
}  // namespace

void OV4SetRaytraceManagerPanel(IOV4RaytraceManagerPanel* panel) { g_panel = panel; }
IOV4RaytraceManagerPanel* OV4GetRaytraceManagerPanel() { return g_panel; }

COV4RaytraceWindow::COV4RaytraceWindow(AcApDocument* document) : COV4LayoutView(document) {
  OV4_TRACE();
  // Starts the clock for OnRaytraceUpdate, so the first interim update is also held back until the
  // interval has passed.
  m_dwLastDisplayTick = GetTickCount();
}

COV4RaytraceWindow::~COV4RaytraceWindow() {
  OV4_TRACE();
  // A pick still waiting lower on the stack learns that the window is gone.
  if (m_pPickAlive) *m_pPickAlive = false;
  m_bPicking = FALSE;
  // The window goes while the members still exist, because its last messages, such as the one
  // OnDestroy handles, still arrive at this object.
  if (m_hWnd) DestroyWindow();
  UnregisterEventSink();
  // Cut loose from this window before the plug-in manager and the effect image are deleted in
  // turn.
  if (m_pPostEffectImage) m_pPostEffectImage->DetachWindow();
  delete m_pPlugInManager;  // the effects go before the image they work on
  delete m_pPostEffectImage;
  delete m_pImage;
  delete m_pPlaceholder;
}

COV4LayoutView* COV4RaytraceWindow::Make(AcApDocument* document) { return new COV4RaytraceWindow(document); }

COV4RaytraceWindow* COV4RaytraceWindow::ForDocument(AcApDocument* document) {
  COV4LayoutControl* control = g_pOV4 ? g_pOV4->GetLayoutControlManager(document) : nullptr;
  // The cast gives null when the control holds no raytrace view or one of another class.
  return control ? dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE)) : nullptr;
}

// Looked up afresh on each call instead of being stored, since the view can disappear while this
// window lives. Callers must expect null.
COV4View* COV4RaytraceWindow::DocumentView() {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  return documents ? documents->GetViewForDocument(m_pDocument, nullptr) : nullptr;
}

// Index 6 holds 50 and gives 0.5. The index must not reach the closing 0 of the table, because
// ClientToImage divides by this factor.
double COV4RaytraceWindow::GetZoomFactor() const { return g_nOV4RaytraceZoomLevels[m_nZoomIndex] / 100.0; }

void COV4RaytraceWindow::Repaint() {
  if (m_hWnd) RedrawWindow(nullptr, nullptr, kRepaint);
}

// ---- Creation and the inherited operations ----------------------------------------------------------

int COV4RaytraceWindow::OnCreate(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  if (COV4LayoutView::OnCreate(cs) == -1) return -1;
  m_pPlaceholder = new CBitmap;
  // LoadBitmapW may return null; Attach then fails and the placeholder is dropped, so that later
  // code needs only its null test.
  if (!m_pPlaceholder->Attach(::LoadBitmapW(OV4ModuleHandle(), MAKEINTRESOURCEW(2670)))) {
    delete m_pPlaceholder;
    m_pPlaceholder = nullptr;
  }
  RegisterEventSink(m_pDocument);
  m_pPostEffectImage = new COV4PostEffectImage(DocumentView(), this);
  m_pPlugInManager = new COV4PlugInManager;
  if (m_pPlugInManager && m_pPostEffectImage)
    m_pPlugInManager->Initialize(m_pPostEffectImage, g_pOV4 ? g_pOV4->GetPostEffectHost() : nullptr);
  // Saving the image finds it through the drawing's window from now on.
  OV4SetRaytraceWindowSource(&WindowOfDrawing);
  // Announced last, so that listeners find the effect image and the plug-in manager already in
  // place.
  if (g_pOV4 && g_pOV4->GetEventSinkManager()) g_pOV4->GetEventSinkManager()->OnPostEffectManagerCreated(m_pDocument);
  return 0;
}

void COV4RaytraceWindow::OnDestroy() {
  // A pick cannot outlive the window it picks on.
  m_bPicking = FALSE;
  // Default passes the current message to the window's default processing; the handler of the base
  // class is not called.
  Default();
}

void COV4RaytraceWindow::UpdateOV4View(const RECT* rect) {
  COV4LayoutView::UpdateOV4View(rect);
  if (IsWindowVisible() && !IsEmpty()) Repaint();
}

// Tells only whether an image exists, not whether anything has been rendered into it.
BOOL COV4RaytraceWindow::IsEmpty() { return m_pImage ? FALSE : TRUE; }

HBRUSH COV4RaytraceWindow::GetBackgroundBrush() { return HBRUSH(GetStockObject(BLACK_BRUSH)); }

BOOL COV4RaytraceWindow::DestroyWindow() { return COV4LayoutView::DestroyWindow(); }

COv3DibSection* COV4RaytraceWindow::GetDIB() { return m_pImage; }

void COV4RaytraceWindow::SetImageSaved() { m_bImageSaved = true; }

// Refills the image from the view and applies the effects again, as a final update does. It does
// not repaint; that is left to the caller.
void COV4RaytraceWindow::UpdateImage() {
  if (!IsWindowVisible() || IsEmpty() || !m_pImage) return;
  COV4View* view = DocumentView();
  if (!view) return;
  view->DisplayInDibSection(m_pImage, 0, 0);
  if (m_pPlugInManager) m_pPlugInManager->ProcessImage();
}

// ---- Event sinks ----------------------------------------------------------------------------------

void COV4RaytraceWindow::OnRenderingStarted(AcApDocument*) { m_bImageSaved = false; }
void COV4RaytraceWindow::OnRenderingEnded(AcApDocument*) {}
void COV4RaytraceWindow::OnRaytraceProgress(UINT_PTR, LONG_PTR) {}
void COV4RaytraceWindow::OnRadiosityProgress(UINT_PTR, LONG_PTR) {}
void COV4RaytraceWindow::OnRadiosityUpdate(UINT_PTR, LONG_PTR) {}
void COV4RaytraceWindow::OnCommandWillStart(const WCHAR*) {}

void COV4RaytraceWindow::OnRaytraceUpdate(UINT_PTR viewWord, LONG_PTR code) {
  if (!viewWord) return;
  // The update was posted by the rendering; by now its view may be gone. Only the drawing's own
  // current view is used, and the word is compared, never followed.
  COV4View* view = DocumentView();
  if (!view || reinterpret_cast<UINT_PTR>(view) != viewWord) return;
  int width = 0, height = 0;
  view->Resolution(width, height);
  // A changed resolution calls for a new image. OnNewRaytrace can leave m_pImage null when memory
  // for the picture is lacking, hence the test that follows.
  if (!m_pImage || m_pImage->Width() != width || m_pImage->Height() != height) OnNewRaytrace(view);
  if (!m_pImage) return;
  DWORD interval = GetUserDWORDValue(u"RaytraceUpdate", 0);
  const DWORD last = GetUserDWORDValue(u"LastDisplayTime", 0);
  // Keeps display work to a fraction of the rendering time. With RaytraceUpdate 200 and
  // LastDisplayTime 50 the interval becomes 500, so an interim update 400 ticks after the last one
  // is dropped.
  if (interval < 10u * last) interval = 10u * last;
  const DWORD now = GetTickCount();
  // The difference survives the tick counter's wrap.
  if (code != 2 && now - m_dwLastDisplayTick <= interval) return;
  m_dwLastDisplayTick = now;
  if (code == 2) {
    // The effects run on the final picture only; interim updates are shown without them.
    view->DisplayInDibSection(m_pImage, 0, 0);
    if (m_pPlugInManager) m_pPlugInManager->ProcessImage();
  } else {
    view->DisplayInDibSection(m_pImage, 1, 0);
  }
  AcApDocument* rendering = g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr;
  if (view->RenderToViewport()) {
    COV4LayoutControl* control = g_pOV4 ? g_pOV4->GetLayoutControlManager(rendering) : nullptr;
    // The viewport is drawn only while the model layout is current, since its place on the screen
    // belongs to that layout.
    if (control && control->IsCurrentLayout(OV4_VIEW_MODEL)) DisplayRaytracingInModelSpaceViewport(view, code == 2);
  }
  Repaint();
  view->AutoSaveRendering(rendering, FALSE);
}

// ---- The image ------------------------------------------------------------------------------------

void COV4RaytraceWindow::OnNewRaytrace(COV4View* view) {
  // After a terminated rendering the old image stays, so the user keeps what was already drawn.
  if (!view || (g_pOV4 && g_pOV4->RenderingWasTerminated())) return;
  delete m_pImage;
  // Cleared at once, so that nothing can reach the deleted image before the new one exists.
  m_pImage = nullptr;
  m_bPicking = FALSE;  // a pick on the old image has nothing left to pick on
  m_bImageSaved = false;
  int width = 0, height = 0;
  view->Resolution(width, height);
  m_pImage = new COv3DibSection(width, height, 24);
  // The object can exist without its bitmap, so the handle decides whether the creation worked.
  if (m_pImage->hDibSection()) {
    ResetScrollBars();
    return;
  }
  delete m_pImage;
  m_pImage = nullptr;
  // Without a bitmap the rendering has nowhere to show its result: it is stopped through the panel
  // and the user is told. m_pImage stays null, which the rest of the class takes as empty.
  if (g_panel) g_panel->OnBnClickedRtStop();
  if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 6009, 14, MB_ICONERROR);
}

void COV4RaytraceWindow::ResetScrollBars() {
  if (!m_hWnd) return;
  int width = 0, height = 0;
  if (m_pImage) {
    width = int(m_pImage->Width() * GetZoomFactor());
    height = int(m_pImage->Height() * GetZoomFactor());
  } else if (m_pPlaceholder && m_pPlaceholder->m_hObject) {
    // The placeholder is measured without the zoom factor, as OnPaint also draws it at its own
    // size.
    BITMAP bm{};
    m_pPlaceholder->GetBitmap(&bm);
    width = bm.bmWidth;
    height = bm.bmHeight;
  }
  // A bar shown or hidden changes the client area, and so the other bar's page: set again until
  // the area holds (twice at most, one bar bringing the other).
  for (int pass = 0; pass < 3; ++pass) {
    RECT client{};
    GetClientRect(&client);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // The position is left out of the mask, so the bars keep their place and Windows only pulls it
    // into the new range.
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = width;
    // Pages and ranges are both in zoomed pixels, so one scroll unit is one pixel on the screen.
    si.nPage = UINT(client.right);
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    si.nMax = height;
    si.nPage = UINT(client.bottom);
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    RECT after{};
    GetClientRect(&after);
    if (after.right == client.right && after.bottom == client.bottom) break;
  }
}

// ---- Coordinates ----------------------------------------------------------------------------------
// One convention both ways: image rows from the top, the picture centred on an axis where it is
// smaller than the client area and scrolled where it is not.

BOOL COV4RaytraceWindow::ClientToImage(POINT& point) {
  // On FALSE the point is left unchanged.
  if (!m_pImage || !m_hWnd) return FALSE;
  const double z = GetZoomFactor();
  RECT client{};
  GetClientRect(&client);
  // Image width 400 at zoom 0.5 is 200 wide on the screen; in a client area of 600 the margin is
  // 200, so x 300 becomes (300 - 200) / 0.5 = 200. The result is not limited to the image: x 100,
  // in the margin, gives -200.
  const int zw = int(m_pImage->Width() * z), zh = int(m_pImage->Height() * z);
  if (zw < client.right) point.x = int((point.x - (client.right - zw) / 2.0) / z);
  else point.x = int((point.x + ::GetScrollPos(m_hWnd, SB_HORZ)) / z);
  if (zh < client.bottom) point.y = int((point.y - (client.bottom - zh) / 2.0) / z);
  else point.y = int((point.y + ::GetScrollPos(m_hWnd, SB_VERT)) / z);
  return TRUE;
}

// The inverse of ClientToImage, with 0.5 added to round to the nearest pixel. At zoom 3.0 and
// scroll position 50, image x 100 lands at 300 - 50 = 250. A change to one method has to be made
// in the other and in OnPaint.
BOOL COV4RaytraceWindow::ImageToClient(POINT& point) {
  if (!m_pImage || !m_hWnd) return FALSE;
  const double z = GetZoomFactor();
  RECT client{};
  GetClientRect(&client);
  const int zw = int(m_pImage->Width() * z), zh = int(m_pImage->Height() * z);
  if (zw < client.right) point.x = int(point.x * z + (client.right - zw) / 2.0 + 0.5);
  else point.x = int(point.x * z - ::GetScrollPos(m_hWnd, SB_HORZ) + 0.5);
  if (zh < client.bottom) point.y = int(point.y * z + (client.bottom - zh) / 2.0 + 0.5);
  else point.y = int(point.y * z - ::GetScrollPos(m_hWnd, SB_VERT) + 0.5);
  return TRUE;
}

// ---- Painting -------------------------------------------------------------------------------------

BOOL COV4RaytraceWindow::OnEraseBkgnd(CDC*) { return TRUE; }

// Picks the rendered image or else the placeholder, shrinks it if the zoom is below 1, and draws
// it centred where it is smaller than the client area and cut to the scrolled part where it is
// not.
void COV4RaytraceWindow::OnPaint() {
  // Constructed before any return, because CPaintDC validates the window; without it Windows would
  // keep sending paint messages.
  CPaintDC paint(this);
  double z = 1.0;
  int sh = ::GetScrollPos(m_hWnd, SB_HORZ), sv = ::GetScrollPos(m_hWnd, SB_VERT);
  int w = 0, h = 0;
  HBITMAP source = nullptr;
  if (m_pImage) {
    w = m_pImage->Width();
    h = m_pImage->Height();
    source = m_pImage->hDibSection();
    z = GetZoomFactor();
  } else if (m_pPlaceholder && m_pPlaceholder->m_hObject) {
    BITMAP bm{};
    m_pPlaceholder->GetBitmap(&bm);
    w = bm.bmWidth;
    h = bm.bmHeight;
    source = HBITMAP(m_pPlaceholder->m_hObject);
  }
  HBITMAP reduced = nullptr;
  // Only reductions need a scaled copy; enlargements are left to StretchBlt below.
  if (source && z < 1.0) {
    // Reductions are rescaled by the image-support library when the installation has one, else by
    // the bitmap class's own area-weighted scaler.
    CNKTBitmap::LoadImageSupportLibrary((g_pOV4 ? g_pOV4->GetRootPath() : CNKTString()) + u"\\support\\NKTImageSupport_mcl4.dll");
    reduced = NKTScaleBitmap(source, int(w * z), int(h * z), true);
    if (!reduced) {
      // Falling back to 100 percent means the next paint needs no reduced copy and cannot fail in
      // the same way.
      m_nZoomIndex = kOV4RaytraceZoom100;
      acutPrintf(u"%s\n", OV4Text(6009).Wide());
      return;
    }
  }
  CNKTMemDC dc(&paint);
  RECT client{};
  GetClientRect(&client);
  // The whole area is filled on each paint, since OnEraseBkgnd leaves the old contents in place.
  dc.FillSolidRect(&client, RGB(4, 0, 0));
  if (!source) return;
  int dw = int(w * z), dh = int(h * z), x0 = 0, y0 = 0;
  if (dw < client.right) {
    x0 = (client.right - dw) / 2;
    // A centred axis shows the picture from its first pixel, so whatever position the bar still
    // holds is ignored.
    sh = 0;
  } else {
    dw = client.right;
  }
  if (dh < client.bottom) {
    y0 = (client.bottom - dh) / 2;
    sv = 0;
  } else {
    dh = client.bottom;
  }
  // The reduced copy already has its final size, so scroll offsets apply to it directly. For an
  // enlargement they are divided: at zoom 2.0, position 100 and a drawn width of 600 take source
  // pixels from 50 on, 300 wide.
  if (reduced) z = 1.0;
  HDC memory = ::CreateCompatibleDC(dc.m_hDC);
  // The previous bitmap is selected back before the DC is deleted, because a bitmap still selected
  // into a DC cannot be deleted.
  HGDIOBJ previous = ::SelectObject(memory, reduced ? reduced : source);
  ::StretchBlt(dc.m_hDC, x0, y0, dw, dh, memory, int(sh / z), int(sv / z), int(dw / z), int(dh / z), SRCCOPY);
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
  // Only the reduced copy belongs to this call; the source bitmap stays with its member.
  if (reduced) ::DeleteObject(reduced);
}

// ---- Scrolling and zooming --------------------------------------------------------------------------

void COV4RaytraceWindow::OnScroll(int bar, UINT code, UINT position) {
  // The bars themselves store the position, so scrolling means moving the bar and repainting:
  // OnPaint reads the position back from there.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ::GetScrollInfo(m_hWnd, bar, &si);
  const int minimum = si.nMin, limit = ScrollLimit(m_hWnd, bar), page = int(si.nPage);
  int pos = si.nPos;
  switch (code) {
    case SB_LINEUP: if (pos > minimum) --pos; break;
    case SB_LINEDOWN: if (pos < limit) ++pos; break;
    // Page steps are cut at the ends: at position 100 with a page of 400, page up stops at the
    // minimum.
    case SB_PAGEUP: if (pos > minimum) pos = std::max(pos - page, minimum); break;
    case SB_PAGEDOWN: if (pos < limit) pos = std::min(pos + page, limit); break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: pos = int(position); break;
    case SB_TOP: pos = minimum; break;
    case SB_BOTTOM: pos = limit; break;
    default: break;
  }
  ::SetScrollPos(m_hWnd, bar, pos, TRUE);
  Repaint();
  SetFocus();
}

void COV4RaytraceWindow::OnHScroll(UINT code, UINT position, CScrollBar*) {
  OnScroll(SB_HORZ, code, position);
  // Goes to default processing directly, whereas OnVScroll hands its message to the base class
  // handler.
  Default();
}

void COV4RaytraceWindow::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
  OnScroll(SB_VERT, code, position);
  COV4LayoutView::OnVScroll(code, position, bar);
}

void COV4RaytraceWindow::OnKeyDown(UINT, UINT, UINT) { Default(); }
void COV4RaytraceWindow::OnMButtonDown(UINT, CPoint) { Default(); }
void COV4RaytraceWindow::OnMove(int, int) { Default(); }

void COV4RaytraceWindow::OnSize(UINT, int, int) {
  // The client area is the scroll page, so both bars are set again on each resize.
  ResetScrollBars();
  Default();
}

LRESULT COV4RaytraceWindow::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  // Wheel messages carry screen coordinates. The casts to short keep the sign, which is needed on
  // monitors left of or above the primary one.
  POINT cursor{short(LOWORD(lParam)), short(HIWORD(lParam))};
  ::ScreenToClient(m_hWnd, &cursor);
  // The image point under the cursor has to be taken before the zoom changes; without an image the
  // wheel does nothing.
  POINT image = cursor;
  if (!ClientToImage(image)) return 0;
  // One wheel notch is 120 and moves one level. Smaller amounts divide to 0 and are not added up;
  // larger ones move several levels, held within the table.
  m_nZoomIndex = std::clamp(m_nZoomIndex + short(HIWORD(wParam)) / 120, 0, kOV4RaytraceZoomCount - 1);
  if (g_panel) g_panel->SetCurrentZoomLevel();
  // The ranges must match the new zoom before the position is set, or the old range would cut it
  // off.
  ResetScrollBars();
  // Keeps the same image point under the cursor. From 100 to 200 percent with cursor x 100 and
  // position 0, image x 100 would move to 200, so the bar advances by 200 - 100 = 100.
  POINT back = image;
  ImageToClient(back);
  ::SetScrollPos(m_hWnd, SB_HORZ, ::GetScrollPos(m_hWnd, SB_HORZ) + back.x - cursor.x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, ::GetScrollPos(m_hWnd, SB_VERT) + back.y - cursor.y, TRUE);
  Repaint();
  SetFocus();
  return Default();
}

BOOL COV4RaytraceWindow::ResetZoomToFitView(COV4View* view) {
  if (!view) return FALSE;
  int w = 0, h = 0;
  view->Resolution(w, h);
  RECT client{};
  if (m_hWnd) GetClientRect(&client);
  // A picture that fits needs no scroll bars: the room is the client area with the bars it shows
  // now given back.
  if (m_hWnd) {
    const DWORD style = GetStyle();
    if (style & WS_VSCROLL) client.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) client.bottom += GetSystemMetrics(SM_CYHSCROLL);
  }
  // Finds the first level too large and takes the one before it, with 100 percent as the ceiling.
  // A 1600 by 1200 picture in an 800 by 600 area fits exactly at 50 percent and fails at 66, so 50
  // is chosen. If even the lowest level is too large, that level is used.
  int index = kOV4RaytraceZoom100;
  for (int i = 0; i <= kOV4RaytraceZoom100; ++i) {
    const double z = g_nOV4RaytraceZoomLevels[i] / 100.0;
    if (client.right < w * z || client.bottom < h * z) {
      index = i == 0 ? 0 : i - 1;
      break;
    }
  }
  m_nZoomIndex = index;
  ResetScrollBars();
  Repaint();
  if (m_hWnd) SetFocus();
  return TRUE;
}

void COV4RaytraceWindow::ZoomIn() {
  // At the largest level nothing happens and listeners are not told.
  if (m_nZoomIndex + 1 >= kOV4RaytraceZoomCount) return;
  ++m_nZoomIndex;
  // Sent after the index has changed, so that a listener asking for GetZoomFactor gets the new
  // value.
  if (g_pOV4 && g_pOV4->GetEventSinkManager()) g_pOV4->GetEventSinkManager()->OnRaytraceDisplayChanged(m_pDocument);
  ResetScrollBars();
  Repaint();
  SetFocus();
}

void COV4RaytraceWindow::ZoomOut() {
  if (m_nZoomIndex < 1) return;
  --m_nZoomIndex;
  if (g_pOV4 && g_pOV4->GetEventSinkManager()) g_pOV4->GetEventSinkManager()->OnRaytraceDisplayChanged(m_pDocument);
  ResetScrollBars();
  Repaint();
  SetFocus();
}

// Uses OnZoom's own convention: the parameter is a table index, not a percentage.
LRESULT COV4RaytraceWindow::OnZoom100(WPARAM, LPARAM) { return OnZoom(kOV4RaytraceZoom100, 0); }

LRESULT COV4RaytraceWindow::OnZoom(WPARAM wParam, LPARAM) {
  // Only the panel's own indices come here; anything else leaves the zoom as it is.
  if (wParam >= WPARAM(kOV4RaytraceZoomCount)) return 1;
  m_nZoomIndex = int(wParam);
  ResetScrollBars();
  Repaint();
  SetFocus();
  return 1;
}

LRESULT COV4RaytraceWindow::OnPan(WPARAM, LPARAM) {
  SetFocus();
  return 1;
}

LRESULT COV4RaytraceWindow::OnZoomToFit(WPARAM, LPARAM) {
  if (COV4View* view = DocumentView()) ResetZoomToFitView(view);
  return 1;
}

// ---- Mouse ----------------------------------------------------------------------------------------

void COV4RaytraceWindow::OnRButtonUp(UINT, CPoint point) {
  POINT screen{point.x, point.y};
  ::ClientToScreen(m_hWnd, &screen);
  if (g_panel) g_panel->DisplayContextMenu(screen.x, screen.y, this);
  SetFocus();
  Default();
}

void COV4RaytraceWindow::OnLButtonDblClk(UINT, CPoint) {
  if (COV4DockerManager* dockers = OV4GetDockerManager()) dockers->OpenDocker(8, FALSE);
  SetFocus();
  Default();
}

void COV4RaytraceWindow::OnLButtonDown(UINT, CPoint point) {
  // Clicks matter only while PickPointOnImage is waiting.
  if (!m_bPicking) return;
  POINT p{point.x, point.y};
  if (!ClientToImage(p)) return;  // nothing to pick on yet
  m_nPickedX = p.x;
  m_nPickedY = p.y;
  // Clearing m_bPicking ends the waiting loop, and m_bPickResult tells it that a point was chosen.
  // OnDestroy and OnNewRaytrace clear only the first, so the pick then ends without a point.
  m_bPicking = FALSE;
  m_bPickResult = TRUE;
}

// ---- Picks ----------------------------------------------------------------------------------------

BOOL COV4RaytraceWindow::PickPointOnImage(int* x, int* y) {
  // Blocks the caller but keeps dispatching messages, so rendering updates and painting go on
  // during the pick. TRUE is returned only when OnLButtonDown has stored a point.
  if (!m_hWnd) return FALSE;
  acutPrintf(u"%s", OV4Text(5620).Wide());
  ::SetCapture(m_hWnd);
  m_bPicking = TRUE;
  m_bPickResult = FALSE;
  // Lives on this stack frame so that it outlasts the object: the destructor clears it through
  // m_pPickAlive, and after that no member may be touched.
  bool alive = true;
  // A dispatched message can start another pick. The earlier pointer is kept so that the waiting
  // pick can be told too if the window goes.
  bool* outer = m_pPickAlive;
  m_pPickAlive = &alive;
  MSG msg{};
  for (;;) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit belongs to the loop outside: it gets it back once the pick is over.
      ::PostQuitMessage(int(msg.wParam));
      break;
    }
    if (got < 0) break;
    // Escape is taken out here and not dispatched, so it cancels the pick and nothing else.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;  // the user gave up
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    if (!alive || !m_bPicking) break;
  }
  if (!alive) {
    // The destructor reaches only the innermost flag; each pick passes the news to the one around
    // it.
    if (outer) *outer = false;
    return FALSE;
  }
  m_pPickAlive = outer;
  // After Escape or a quit m_bPicking is still set, which means that no point was picked.
  const BOOL picked = m_bPicking ? FALSE : m_bPickResult;
  m_bPicking = FALSE;
  if (picked) {
    if (x) *x = m_nPickedX;
    if (y) *y = m_nPickedY;
  }
  // Released only if this window still holds the capture, so that another window's capture is left
  // alone.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  return picked;
}

// Asks for two points and stores them in click order, without sorting: a second click up and to
// the left gives right < left and bottom < top. If the second pick fails, left and top have
// already been written.
BOOL COV4RaytraceWindow::PickRectangleOnImage(RECT* rect) {
  acutPrintf(u"%s", OV4Text(5621).Wide());
  int x = 0, y = 0;
  if (!PickPointOnImage(&x, &y)) return FALSE;
  if (rect) {
    rect->left = x;
    rect->top = y;
  }
  acutPrintf(u"%s", OV4Text(5622).Wide());
  if (!PickPointOnImage(&x, &y)) return FALSE;
  if (rect) {
    rect->right = x;
    rect->bottom = y;
  }
  return TRUE;
}

// ---- The model-space viewport ---------------------------------------------------------------------

void COV4RaytraceWindow::DisplayRaytracingInModelSpaceViewport(COV4View*, BOOL final) {
  if (!m_pImage) return;
  resbuf cvport{};
  // CVPORT gives the number of the active viewport, which the calls below use to find its
  // rectangle.
  if (acedGetVar(u"CVPORT", &cvport) != RTNORM) return;
  const int viewport = cvport.resval.rint;
  HWND drawingView = DrawingView();
  if (!drawingView) return;
  RECT client{};
  ::GetClientRect(drawingView, &client);
  int left = 0, bottom = 0, right = 0, top = 0;
  if (!acgsGetViewportInfo(viewport, left, bottom, right, top)) return;
  // Only the size is wanted here, so the order of the edges does not matter.
  const int vw = std::abs(right - left), vh = std::abs(bottom - top);
  // Without a storage object the value stays 0 and the picture is scaled to the viewport.
  int scale = 0;
  if (g_pOV4)
    if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(m_pDocument, FALSE)) {
      scale = storage->GetAutoCADViewportScale();
      storage->close();
    }
  // The final picture is handed to the viewport itself; interim ones are only copied onto the
  // drawing window's surface. There y is measured from the top, while the viewport's edges count
  // from the bottom, hence client.bottom - top.
  auto show = [&](HBITMAP bitmap) {
    if (final) {
      DumpBitmapToViewport(viewport, bitmap);
      return;
    }
    HDC target = ::GetDC(drawingView);
    HDC memory = ::CreateCompatibleDC(target);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(target, left, client.bottom - top, vw, vh, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(drawingView, target);
  };
  // Scale 1 shows the image pixel for pixel, with an interim copy limited to the viewport's size.
  if (scale == 1) {
    show(m_pImage->hDibSection());
    return;
  }
  CNKTBitmap::LoadImageSupportLibrary((g_pOV4 ? g_pOV4->GetRootPath() : CNKTString()) + u"\\support\\NKTImageSupport_mcl4.dll");
  // The scaled copy belongs to this method and is deleted once it has been shown.
  if (HBITMAP copy = NKTScaleBitmap(m_pImage->hDibSection(), int(WORD(vw)), int(WORD(vh)), true)) {
    show(copy);
    ::DeleteObject(copy);
  }
}

// ---- Printing -------------------------------------------------------------------------------------

BOOL COV4RaytraceWindow::OnPreparePrinting(CPrintInfo*) { return TRUE; }

void COV4RaytraceWindow::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
  if (!dc || !info || !m_pImage) return;
  info->SetMaxPage(1);
}

void COV4RaytraceWindow::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL COV4RaytraceWindow::GetPrintSizeInInches(double* heightInches, double* widthInches) {
  COV4View* view = DocumentView();
  if (!view || view->GetCurrentRaytraceSettings() <= 0) return FALSE;
  int w = 0, h = 0;
  if (view->Resolution(w, h) <= 0 || w <= 0 || h <= 0) return FALSE;
  // Used when the drawing has no storage object; a stored value of 0 or less makes the method fail
  // instead of dividing by it.
  double dpi = 72.0;
  if (g_pOV4)
    if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(m_pDocument, FALSE)) {
      dpi = storage->GetDPI();
      storage->close();
    }
  if (dpi <= 0.0) return FALSE;
  // Cut, not rounded, to hundredths of an inch: 1000 pixels at 300 dpi are 3.333 inches and give
  // 3.33.
  if (heightInches) *heightInches = int(h / dpi * 100.0) / 100.0;
  if (widthInches) *widthInches = int(w / dpi * 100.0) / 100.0;
  return TRUE;
}

void COV4RaytraceWindow::OnPrint(CDC* dc, CPrintInfo* info) {
  if (!dc || !m_pImage) return;
  double heightInches = 0.0, widthInches = 0.0;
  if (!GetPrintSizeInInches(&heightInches, &widthInches)) return;
  // Inches become printer pixels separately for each axis, whose resolutions may differ: 3.33
  // inches at 600 per inch give 1998.
  const CRect page(0, 0, int(dc->GetDeviceCaps(LOGPIXELSX) * widthInches), int(dc->GetDeviceCaps(LOGPIXELSY) * heightInches));
  if (info) info->m_rectDraw = page;
  HDC memory = ::CreateCompatibleDC(dc->m_hDC);
  HGDIOBJ previous = ::SelectObject(memory, m_pImage->hDibSection());
  ::StretchBlt(dc->m_hDC, page.left, page.top, page.Width(), page.Height(), memory, 0, 0, m_pImage->Width(),
               m_pImage->Height(), SRCCOPY);
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
}

BOOL COV4RaytraceWindow::PrintImage() {
  // Without an image every page would come out blank: nothing is printed.
  if (!m_pImage) return FALSE;
  CPrintDialog dialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE, this);
  if (dialog.DoModal() != IDOK) return FALSE;
  HDC printer = dialog.GetPrinterDC();
  if (!printer) return FALSE;
  CDC dc;
  // From here dc owns the printer's handle, so each way out below has to delete it.
  dc.Attach(printer);
  // Set by hand because this method runs the print job itself instead of going through the view's
  // own printing.
  dc.m_bPrinting = TRUE;
  WCHAR title[256] = {};
  ::LoadStringW(OV4ModuleHandle(), 0xE000, title, 256);
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = title;
  if (StartDocW(printer, &doc) <= 0) {
    dc.DeleteDC();
    return FALSE;
  }
  CPrintInfo info;
  OnBeginPrinting(&dc, &info);
  bool everyPage = true;
  for (UINT page = info.GetFromPage(); page <= info.GetToPage(); ++page) {
    info.m_nCurPage = page;
    StartPage(printer);
    OnPrint(&dc, &info);
    // A page that fails ends the loop, and the job is then aborted rather than closed as complete.
    if (EndPage(printer) <= 0) {
      everyPage = false;
      break;
    }
  }
  OnEndPrinting(&dc, &info);
  if (everyPage) EndDoc(printer);
  else AbortDoc(printer);
  dc.DeleteDC();
  // TRUE means the job was started, even if it was aborted on a page.
  return TRUE;
}

// The wheel is mapped as a plain message, so OnMouseWheel gets the raw parameters and takes them
// apart itself.
BEGIN_MESSAGE_MAP(COV4RaytraceWindow, COV4LayoutView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_MBUTTONDOWN()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_SHOWWINDOW()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_WM_RBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(OV4_WM_ZOOM100, OnZoom100)
  ON_MESSAGE(OV4_WM_ZOOM, OnZoom)
  ON_MESSAGE(OV4_WM_PAN, OnPan)
  ON_MESSAGE(OV4_WM_ZOOMTOFIT, OnZoomToFit)
END_MESSAGE_MAP()
