// One image window's view.
#include "editor_view.h"

#include <nkt/bitmap.h>
#include <nkt/memory_dc.h>
#include <ov3objects/utility.h>
#include <ov3objects/view.h>

#include <algorithm>
#include <cmath>

#include "OV4PostProcessPlugIn.h"
#include "editor_app.h"
#include "editor_dialogs.h"
#include "editor_doc.h"
#include "editor_image.h"
#include "resource.h"

// Shows an image document in a scrolling, zoomable window, and also picks pixels from it and
// prints it. BuildDisplayBitmap() turns the document's toolkit image into a 24-bit picture for the
// current display mode and keeps it in m_pDisplay until m_bRebuild asks for a new one; painting,
// scroll bar sizing, fitting and printing all get their picture there. Zoom and scroll position
// touch that picture only when it is drawn, so changing them needs no rebuild. Draw() and
// ClientToImage() are inverse to each other and must use the same centring and scrolling rules.
IMPLEMENT_DYNCREATE(COV4_EditorView, CPrintingView)

namespace {
// The display modes in mode order: the command and the channel whose presence enables it.
struct ModeEntry {
  UINT command;
  const GUID* channel;
};
// The index of a row is the mode number that BuildDisplayBitmap() switches on. A row put in the
// middle renumbers the modes after it, and the cases there must follow.
const ModeEntry kModes[] = {
    {ID_DISPLAY_IMAGE, &OV4PepChannelRed},
    {ID_DISPLAY_ALPHA, &OV4PepChannelAlpha},
    {ID_DISPLAY_LUMINANCE, &OV4PepChannelPhotometricRed},
    {ID_DISPLAY_FIRST_RED, &OV4PepChannelPhotometricRed},
    {ID_DISPLAY_FIRST_GREEN, &OV4PepChannelPhotometricGreen},
    {ID_DISPLAY_FIRST_BLUE, &OV4PepChannelPhotometricBlue},
    {ID_DISPLAY_SECOND_RED, &OV4PepChannelPhotometric2Red},
    {ID_DISPLAY_SECOND_GREEN, &OV4PepChannelPhotometric2Green},
    {ID_DISPLAY_SECOND_BLUE, &OV4PepChannelPhotometric2Blue},
    {ID_DISPLAY_DISTANCE, &OV4PepChannelDistance},
    {ID_DISPLAY_MATERIAL, &OV4PepChannelMaterialId},
};

// The zoom of a zoom command; 0 for fit to window, -1 for none.
double zoom_of(UINT id) {
  switch (id) {
    case ID_ZOOM_FIT: return 0.0;
    case ID_ZOOM_5: return 0.05;
    case ID_ZOOM_10: return 0.10;
    case ID_ZOOM_15: return 0.15;
    case ID_ZOOM_20: return 0.20;
    case ID_ZOOM_25: return 0.25;
    case ID_ZOOM_33: return 0.33;
    case ID_ZOOM_50: return 0.50;
    case ID_ZOOM_66: return 0.70;  // the "66%" item shows 70%
    case ID_ZOOM_75: return 0.75;
    case ID_ZOOM_100: return 1.0;
    default:
      // The ids from 200% to 1000% are consecutive, one per whole factor: ID_ZOOM_200 + 3 gives
      // 5.0.
      if (id >= ID_ZOOM_200 && id <= ID_ZOOM_1000) return 2.0 + double(id - ID_ZOOM_200);
      return -1.0;
  }
}

// A value in its range as a byte: 0 at the minimum, 255 at the maximum, clamped; a flat range is 0.
int scaled(float v, float min, float max) {
  // Written as a negated comparison so that a NaN bound also ends here, and so that the division
  // below has a span above zero.
  if (!(max > min)) return 0;
  // With a range of 0 to 10, the value 5 gives t = 0.5 and 127.5, cut to 127. Because of the cut,
  // 255 is reached only at the maximum or above it.
  const double t = (double(v) - min) / (double(max) - min);
  return std::clamp(int(t * 255.0), 0, 255);
}
int unit_byte(float v) { return std::clamp(int(double(v) * 255.0), 0, 255); }
}  // namespace

// Gives the index in kModes, or -1 for a command that is not a display mode. Callers must test for
// -1 before they use the result as an index.
int EditorDisplayModeOf(UINT command) {
  for (size_t i = 0; i < std::size(kModes); ++i)
    if (kModes[i].command == command) return int(i);
  return -1;
}

COV4_EditorView::~COV4_EditorView() {
  // The effects' image must not keep this view (or its document) as the active one.
  if (COV4_EditorApp* app = EditorApp(); app && app->Image()) app->Image()->ClearCaches();
  delete m_pDisplay;
}

// Null when the view has no document or one of another class.
COV4_EditorDoc* COV4_EditorView::GetDocument() const { return dynamic_cast<COV4_EditorDoc*>(m_pDocument); }

BOOL COV4_EditorView::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_HSCROLL | WS_VSCROLL;
  return CView::PreCreateWindow(cs);
}

// Returns the picture, still owned by the view: callers must not delete it, nor keep it past the
// next rebuild. The mode counts only when a rebuild is due; otherwise the kept picture comes back,
// whichever mode it was built for. Null means there is no image or the build failed, and
// m_bRebuild then stays set so that the next call tries again.
COv3DibSection* COV4_EditorView::BuildDisplayBitmap(int mode) {
  if (!m_bRebuild || m_bChainRunning) return m_pDisplay;
  COV4_EditorDoc* doc = GetDocument();
  COv3View* image = doc ? doc->ToolkitView() : nullptr;
  if (!image) return nullptr;
  int w = 0, h = 0;
  image->Resolution(w, h);
  delete m_pDisplay;
  m_pDisplay = new COv3DibSection(w, h, 24);
  if (mode == 0) {
    if (!image->DisplayRaytracingInDibSection(m_pDisplay, 1)) {
      delete m_pDisplay;
      m_pDisplay = nullptr;
      return nullptr;
    }
    if (COV4PlugInManager* manager = EditorManager()) {
      manager->StateCRC();
      // The effects work on this same bitmap and may ask for it, or cause a repaint, while they
      // run. The flag makes such calls return the bitmap as it stands. Without it they would start
      // a second build and delete the picture under the running effects.
      m_bChainRunning = true;
      manager->ProcessImage();
      m_bChainRunning = false;
    }
  } else {
    auto* bits = static_cast<unsigned char*>(m_pDisplay->Bits());
    const int line = m_pDisplay->Linelen();
    if (!bits) return nullptr;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        float rgb[3], alpha, a[3], b[3], distance;
        unsigned short id = 0;
        // A failed read leaves the bitmap as far as it got, to be built again at the next paint.
        if (!image->GetImagePixel(x, y, rgb, &alpha, a, b, &distance, &id)) return nullptr;
        int blue = 0, green = 0, red = 0;
        switch (mode) {
          case 1: blue = green = red = unit_byte(alpha); break;
          // Weighted brightness of the colour: pure green (0, 1, 0) gives 0.59 and so the byte
          // 150.
          case 2: blue = green = red = unit_byte(0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2]); break;
          // Single components are shown in their own colour. In the range arrays index 0 belongs
          // to the whole triple and 1 to 3 to red, green and blue, hence the shift by one against
          // a[] and b[].
          case 3: red = scaled(a[0], m_first[1].min, m_first[1].max); break;
          case 4: green = scaled(a[1], m_first[2].min, m_first[2].max); break;
          case 5: blue = scaled(a[2], m_first[3].min, m_first[3].max); break;
          case 6: red = scaled(b[0], m_second[1].min, m_second[1].max); break;
          case 7: green = scaled(b[1], m_second[2].min, m_second[2].max); break;
          case 8: blue = scaled(b[2], m_second[3].min, m_second[3].max); break;
          case 9: blue = green = red = scaled(distance, m_distance.min, m_distance.max); break;
          case 10: blue = green = red = scaled(float(id), float(m_idMin), float(m_idMax)); break;
          default: break;
        }
        // Rows are Linelen() bytes apart, which may exceed 3 * w because bitmap rows are padded.
        // With a line of 16 bytes, pixel (2, 1) starts at 16 + 6 = 22. The bytes go in as blue,
        // green, red.
        unsigned char* p = bits + size_t(y) * size_t(line) + size_t(3 * x);
        p[0] = static_cast<unsigned char>(blue);
        p[1] = static_cast<unsigned char>(green);
        p[2] = static_cast<unsigned char>(red);
      }
  }
  // Reached only after a complete build. The early returns above skip it, which is what makes a
  // failed build repeat.
  m_bRebuild = false;
  return m_pDisplay;
}

// Finds the value ranges that the scaled display modes map to 0 to 255, in one pass over the
// pixels. Results gather in locals and reach the members at the end, so a failed pixel read leaves
// the earlier ranges whole.
void COV4_EditorView::ComputeChannelRanges() {
  COV4_EditorDoc* doc = GetDocument();
  COv3View* image = doc ? doc->ToolkitView() : nullptr;
  if (!image || !BuildDisplayBitmap(0)) return;
  int w = 0, h = 0;
  image->Resolution(w, h);
  Range first[4], second[4], distance, alpha;
  for (Range* r : {&first[0], &first[1], &first[2], &first[3], &second[0], &second[1], &second[2], &second[3], &distance, &alpha})
    *r = Range{0.0f, 1000000.0f};
  // Starts with the bounds crossed, so that the first pixel sets both: id 7 gives 7 and 7. If the
  // image has no pixels they stay crossed, and the test at the end keeps the old range.
  unsigned short idMax = 0, idMin = 10000;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      float rgb[3], al, a[3], b[3], d;
      unsigned short id = 0;
      if (!image->GetImagePixel(x, y, rgb, &al, a, b, &d, &id)) return;
      for (int c = 0; c < 3; ++c) {
        // Entry 0 gathers the three components together, entry c + 1 just the one.
        first[0].min = std::min(first[0].min, a[c]);
        first[0].max = std::max(first[0].max, a[c]);
        first[c + 1].min = std::min(first[c + 1].min, a[c]);
        first[c + 1].max = std::max(first[c + 1].max, a[c]);
        second[0].min = std::min(second[0].min, b[c]);
        second[0].max = std::max(second[0].max, b[c]);
        second[c + 1].min = std::min(second[c + 1].min, b[c]);
        second[c + 1].max = std::max(second[c + 1].max, b[c]);
      }
      distance.min = std::min(distance.min, d);
      distance.max = std::max(distance.max, d);
      alpha.min = std::min(alpha.min, al);
      alpha.max = std::max(alpha.max, al);
      idMin = std::min(idMin, id);
      idMax = std::max(idMax, id);
    }
  // The three component displays of a triple share the triple's overall range.
  if (first[0].max >= first[0].min) m_first[0] = first[0];
  // A component's own range serves only as the test here. Sharing the overall range keeps
  // brightness comparable between the displays: with an overall range of 0 to 80, a red of 20
  // shows as 63 even if no red is higher.
  for (int c = 1; c < 4; ++c)
    if (first[c].max >= first[c].min) m_first[c] = first[0];
  if (second[0].max >= second[0].min) m_second[0] = second[0];
  for (int c = 1; c < 4; ++c)
    if (second[c].max >= second[c].min) m_second[c] = second[0];
  if (distance.max >= distance.min) m_distance = distance;
  if (idMax >= idMin) m_idMax = idMax, m_idMin = idMin;
  if (alpha.max >= alpha.min) m_alpha = alpha;
}

void COV4_EditorView::OnPaint() {
  // Created before the picture is asked for, because it marks the window as painted. If the
  // function returned without it, Windows would keep sending paint messages.
  CPaintDC paint(this);
  COv3DibSection* dib = BuildDisplayBitmap(m_nMode);
  if (!dib) return;
  CNKTMemDC dc(&paint);
  Draw(&dc, dib);
}

void COV4_EditorView::OnDraw(CDC* dc) {
  if (COv3DibSection* dib = BuildDisplayBitmap(m_nMode)) Draw(dc, dib);
}

// Draws the picture at the current zoom. The two axes are treated apart: one that fills the window
// follows its scroll bar, one that is smaller is centred between black margins.
void COV4_EditorView::Draw(CDC* dc, COv3DibSection* dib) {
  const double z = m_dZoom;
  const int w = dib->Width(), h = dib->Height();
  const int sx = GetScrollPos(SB_HORZ), sy = GetScrollPos(SB_VERT);
  CRect client;
  GetClientRect(&client);
  HBITMAP source = dib->hDibSection();
  HBITMAP resized = nullptr;
  // Screen pixels per pixel of the source bitmap. It drops to 1 once a resampled copy replaces the
  // source; if no copy could be made, the original is stretched at the zoom itself.
  double scale = z;
  // Below 100% a resampled copy is drawn at scale 1 instead of shrinking while stretching.
  if (z < 1.0) {
    const int rw = int(w * z), rh = int(h * z);
    if (rw > 0 && rh > 0) resized = NKTSmoothScaleBitmap(source, WORD(rw), WORD(rh));
    if (resized) {
      source = resized;
      scale = 1.0;
    }
  }
  dc->FillSolidRect(&client, RGB(0, 0, 0));
  const int dw = int(w * z), dh = int(h * z);
  // A picture 1000 wide at 50% takes 500 pixels. In a window 400 wide it is drawn from 0 over 400
  // pixels, starting at the scroll position; in one 800 wide it is drawn from 150 over 500,
  // starting at 0.
  int dx, dwidth, srcx;
  if (dw >= client.Width()) dx = 0, dwidth = client.Width(), srcx = sx;
  else dx = client.left + (client.Width() - dw) / 2, dwidth = dw, srcx = 0;
  int dy, dheight, srcy;
  if (dh >= client.Height()) dy = 0, dheight = client.Height(), srcy = sy;
  else dy = client.top + (client.Height() - dh) / 2, dheight = dh, srcy = 0;
  HDC memory = CreateCompatibleDC(dc->m_hDC);
  HGDIOBJ previous = SelectObject(memory, source);
  // The scroll position and the size are in screen pixels and must be brought back to source
  // pixels: at 200%, scrolled by 300 in a window 400 wide, the source part starts at 150 and is
  // 200 wide.
  StretchBlt(dc->m_hDC, dx, dy, dwidth, dheight, memory, int(srcx / scale), int(srcy / scale), int(dwidth / scale),
             int(dheight / scale), SRCCOPY);
  // The bitmap has to leave the memory DC first, since GDI does not delete one that is still
  // selected. Only the resampled copy is deleted here; the other belongs to the display picture.
  SelectObject(memory, previous);
  DeleteDC(memory);
  if (resized) DeleteObject(resized);
}

void COV4_EditorView::OnSize(UINT, int, int) { UpdateScrollSizes(); }

// Sets the scroll range to the zoomed picture and the page to the window, so it must run after a
// change of either. The position is left out of the mask: Windows keeps it, moving it only if it
// falls outside the new range.
void COV4_EditorView::UpdateScrollSizes() {
  COv3DibSection* dib = BuildDisplayBitmap(m_nMode);
  if (!dib) return;
  CRect client;
  GetClientRect(&client);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = 0;
  info.nMax = int(dib->Width() * m_dZoom);
  info.nPage = UINT(client.Width());
  SetScrollInfo(SB_HORZ, &info, TRUE);
  info.nMax = int(dib->Height() * m_dZoom);
  info.nPage = UINT(client.Height());
  SetScrollInfo(SB_VERT, &info, TRUE);
}

void COV4_EditorView::SetZoom(double zoom) {
  m_dZoom = zoom;
  // Comes before the redraw because Draw() reads the scroll positions, which the new range may
  // have moved.
  UpdateScrollSizes();
  RedrawWindow();
}

// Takes the largest step of 5% at which both sides fit, without going above 100%. A 1000 x 500
// picture in a 620 x 600 window first fails at 65% (650 > 620) and so gets 60%. One that is too
// large even at 5% stays at 5%.
void COV4_EditorView::FitToWindow() {
  COv3DibSection* dib = BuildDisplayBitmap(m_nMode);
  if (!dib) return;
  CRect client;
  GetClientRect(&client);
  const double w = dib->Width(), h = dib->Height();
  double zoom = 1.0;
  for (int p = 5; p <= 100; p += 5) {
    const double d = p * 0.01;
    if (w * d > client.Width() || h * d > client.Height()) {
      zoom = p == 5 ? 0.05 : (p - 5) * 0.01;
      break;
    }
  }
  m_dZoom = zoom;
  UpdateScrollSizes();
  RedrawWindow();
}

void COV4_EditorView::Scroll(int bar, UINT code, int thumb) {
  SCROLLINFO info{};
  if (!GetScrollInfo(bar, &info, SIF_ALL)) return;
  const int minimum = info.nMin;
  // The last position that still fills the window: a range of 500 and a page of 400 give 100. The
  // max() covers a picture smaller than the page, where the difference would fall below the
  // minimum.
  const int limit = std::max(minimum, info.nMax - int(info.nPage));
  const int page = int(info.nPage);
  int pos = info.nPos;
  switch (code) {
    case SB_LINEUP:
      if (pos > minimum) --pos;
      break;
    case SB_LINEDOWN:
      if (pos < limit) ++pos;
      break;
    case SB_PAGEUP:
      if (pos > minimum) pos = std::max(minimum, pos - page);
      break;
    case SB_PAGEDOWN:
      if (pos < limit) pos = std::min(limit, pos + page);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = thumb; break;
    case SB_TOP: pos = minimum; break;
    case SB_BOTTOM: pos = limit; break;
    default: break;
  }
  SetScrollPos(bar, pos, TRUE);
  RedrawWindow();
}

// Turns a window point into a picture pixel, with y counted from the bottom. It uses the picture
// already built and fails if there is none. The result is not clamped: a point on the black margin
// gives coordinates outside the picture.
bool COV4_EditorView::ClientToImage(CPoint& point) {
  COv3DibSection* dib = m_pDisplay;
  if (!dib) return false;
  const double z = m_dZoom;
  const int w = dib->Width(), h = dib->Height();
  const int sx = GetScrollPos(SB_HORZ), sy = GetScrollPos(SB_VERT);
  CRect client;
  GetClientRect(&client);
  int x = int((sx + point.x) / z);
  int r = int((sy + point.y) / z);
  const int dw = int(w * z), dh = int(h * z);
  if (dw < client.Width()) x = int((point.x - (client.Width() - dw) * 0.5) / z);
  // Undoes the centring of Draw(). With a height of 500 at 50% in a window 400 high the margin is
  // 75, so the point at 85 gives row 20 from the top and y = 479.
  if (dh < client.Height()) r = int((point.y - (client.Height() - dh) * 0.5) / z);
  point.x = x;
  point.y = h - 1 - r;
  return true;
}

LRESULT COV4_EditorView::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  CPoint cursor(lParam);
  ScreenToClient(&cursor);
  CPoint pixel = cursor;
  // The pixel must be worked out with the old zoom and scroll positions, so this comes before
  // either changes.
  if (ClientToImage(pixel)) {
    const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // One wheel notch is 120 and adds 0.125: 100% becomes 112.5%. The lower bound also keeps the
    // zoom off zero, which ClientToImage() divides by.
    m_dZoom = std::clamp(m_dZoom + delta / 960.0, 0.05, 10.0);
    UpdateScrollSizes();
    // The pixel under the cursor stays under it: its column and its row from the top.
    const int row = m_pDisplay->Height() - 1 - pixel.y;
    // Needs the range set just above, since Windows clamps the position to it. Column 400 at
    // 112.5% lies at 450; with the cursor at 100 the position becomes 350.
    SetScrollPos(SB_HORZ, int(std::lround(pixel.x * m_dZoom)) - cursor.x, TRUE);
    SetScrollPos(SB_VERT, int(std::lround(row * m_dZoom)) - cursor.y, TRUE);
    RedrawWindow();
  }
  return Default();
}

// Waits in its own message loop until OnLButtonDown() clears m_bPicking, so the program goes on
// painting and reacting meanwhile. x and y are written even when the result is false, and then
// hold no picked point.
bool COV4_EditorView::PickImagePoint(int& x, int& y) {
  m_bPicking = true;
  m_bPickResult = false;
  // With the mouse captured, a click on another of the program's windows also comes to this view
  // and ends the pick.
  SetCapture(m_hWnd);
  MSG msg{};
  while (m_bPicking) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The program is ending: the outer loop must hear it too.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  m_bPicking = false;
  ReleaseCapture();
  x = m_nPickX;
  y = m_nPickY;
  return m_bPickResult;
}

void COV4_EditorView::OnLButtonDown(UINT, CPoint point) {
  if (!m_bPicking) return;
  CPoint pixel = point;
  m_bPickResult = ClientToImage(pixel);
  m_nPickX = pixel.x;
  m_nPickY = pixel.y;
  // Ends the loop in PickImagePoint(), so the result and the coordinates must be stored before it.
  m_bPicking = false;
}

void COV4_EditorView::SetDisplayMode(int mode) {
  m_nMode = mode;
  m_bRebuild = true;
  RedrawWindow();
}

void COV4_EditorView::OnDisplayMode(UINT id) {
  const int mode = EditorDisplayModeOf(id);
  if (mode >= 0) SetDisplayMode(mode);
}

void COV4_EditorView::OnUpdateDisplayMode(CCmdUI* ui) {
  const int mode = EditorDisplayModeOf(ui->m_nID);
  COV4_EditorApp* app = EditorApp();
  COV4_EditorImage* image = app ? app->Image() : nullptr;
  // The test of the mode comes first because -1 must not index kModes. A mode is offered only
  // while the image reports that mode's channel as available.
  ui->Enable(mode >= 0 && image && image->ChannelInformationAvailable(*kModes[mode].channel));
  ui->SetCheck(mode == m_nMode ? 1 : 0);
}

void COV4_EditorView::OnZoom(UINT id) {
  const double zoom = zoom_of(id);
  if (zoom == 0.0) FitToWindow();
  else if (zoom > 0.0) SetZoom(zoom);
}

void COV4_EditorView::OnExposure() {
  COV4_EditorDoc* doc = GetDocument();
  if (!doc || !doc->ToolkitView()) return;
  CExposureDialog dialog(doc->ToolkitView(), this, AfxGetMainWnd());
  dialog.DoModal();
  // Set whatever way the dialog was closed, as its result is not looked at. In mode 0 the rebuild
  // also runs the effects again.
  m_bRebuild = true;
  RedrawWindow();
}

BOOL COV4_EditorView::OnPreparePrinting(CPrintInfo* info) {
  const int width = m_pDisplay ? m_pDisplay->Width() : 640, height = m_pDisplay ? m_pDisplay->Height() : 480;
  CPrintSizeDialog size(width, height, m_nPrintResolution, m_dPrintWidth, m_dPrintHeight, m_nPrintUnits);
  // Cancelling stops the print job and leaves the stored settings alone. After OK they are kept in
  // the view and fill the dialog at the next print.
  if (size.DoModal() != IDOK) return FALSE;
  m_nPrintResolution = size.m_nResolution;
  m_dPrintWidth = size.m_dPrintWidth;
  m_dPrintHeight = size.m_dPrintHeight;
  m_nPrintUnits = size.m_nUnits;
  return DoPreparePrinting(info);
}

void COV4_EditorView::OnBeginPrinting(CDC*, CPrintInfo* info) {
  if (m_pDisplay && info) info->SetMaxPage(1);
}

// Prints the current display mode. The whole picture is stretched to the chosen size, so the zoom
// and scroll position of the window play no part. At 300 dots per inch, a width of 8.9 gives 2670
// dots.
void COV4_EditorView::OnPrint(CDC* dc, CPrintInfo*) {
  if (!dc) return;
  // The page holds the whole size: 8.9 inches print 8.9 inches wide.
  const CRect page(0, 0, int(std::lround(dc->GetDeviceCaps(LOGPIXELSX) * m_dPrintWidth)),
                   int(std::lround(dc->GetDeviceCaps(LOGPIXELSY) * m_dPrintHeight)));
  if (!GetDocument()) return;
  COv3DibSection* dib = BuildDisplayBitmap(m_nMode);
  if (!dib) return;
  HDC memory = CreateCompatibleDC(dc->m_hDC);
  HGDIOBJ previous = SelectObject(memory, dib->hDibSection());
  StretchBlt(dc->m_hDC, page.left, page.top, page.Width(), page.Height(), memory, 0, 0, dib->Width(), dib->Height(),
             SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
}

void COV4_EditorView::OnFileSave() {
  if (COV4_EditorDoc* doc = GetDocument()) doc->SaveImage(AfxGetMainWnd());
}

void COV4_EditorView::OnFileSaveAs() {
  if (COV4_EditorDoc* doc = GetDocument()) doc->SaveImageAs(AfxGetMainWnd());
}

void COV4_EditorView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
  CView::OnActivateView(activate, activateView, deactiveView);
  COV4_EditorApp* app = EditorApp();
  CWnd* main = AfxGetMainWnd();
  if (activate && activateView == this) {
    // The cached view and document are dropped before the main window is told, so that a lookup
    // during that message cannot return the view that was active before.
    if (app && app->Image()) app->Image()->ClearCaches();
    if (main) main->SendMessage(WM_EDITOR_VIEW_ACTIVATED, reinterpret_cast<WPARAM>(GetDocument()));
  } else if (!activate && main) {
    main->SendMessage(WM_EDITOR_VIEW_DEACTIVATED, reinterpret_cast<WPARAM>(GetDocument()));
  }
}

// A new display or zoom command must lie within the id ranges below as well as in kModes or
// zoom_of(). Outside them it does not reach its handler.
BEGIN_MESSAGE_MAP(COV4_EditorView, CPrintingView)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_COMMAND_RANGE(ID_DISPLAY_IMAGE, ID_DISPLAY_MATERIAL, OnDisplayMode)
  ON_COMMAND_RANGE(ID_DISPLAY_FIRST_RED, ID_DISPLAY_SECOND_BLUE, OnDisplayMode)
  ON_UPDATE_COMMAND_UI_RANGE(ID_DISPLAY_IMAGE, ID_DISPLAY_MATERIAL, OnUpdateDisplayMode)
  ON_UPDATE_COMMAND_UI_RANGE(ID_DISPLAY_FIRST_RED, ID_DISPLAY_SECOND_BLUE, OnUpdateDisplayMode)
  ON_COMMAND_RANGE(ID_ZOOM_FIT, ID_ZOOM_1000, OnZoom)
  ON_COMMAND(ID_IMAGE_EXPOSURE, OnExposure)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()
