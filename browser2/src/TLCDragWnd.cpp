// The drag image of the tree list's rows, its drop arrow, and the header's dragged caption with its
// pair of arrows.
#include <browser2/OV4.h>
#include <browser2/TLCDragWnd.h>
#include <browser2/TreeListCtrl.h>

#include "TreeListCtrlInternal.h"

#include <algorithm>
#include <cmath>

// This pair is separate from the drag windows' pair below and stays null until InitLayeredWindows
// has found the functions.
PFN_UpdateLayeredWindow g_lpfnTipUpdateLayeredWindow = nullptr;
PFN_SetLayeredWindowAttributes g_lpfnTipSetLayeredWindowAttributes = nullptr;

namespace {

// The drag windows' pair, shared by the four kinds.
PFN_UpdateLayeredWindow g_lpfnUpdateLayeredWindow = nullptr;
PFN_SetLayeredWindowAttributes g_lpfnSetLayeredWindowAttributes = nullptr;

// Serves as width, height and row stride of the pixel buffer, so the bitmap and the loops over it
// have to change together.
constexpr int kImageSize = 320;  // the layered drag image, centred on the pointer
constexpr int kImageCentre = 160;
// Used both as the greatest alpha, at the centre, and as the distance in pixels at which the fade
// reaches zero. As it equals kImageCentre, the image vanishes just at the middle of its edges.
constexpr BYTE kOpacity = 160;

// Fills only the pointers that are still null, so it can be called again after a partial result.
// The functions are looked up at run time, and callers have to cope with either one staying null.
void look_up(PFN_UpdateLayeredWindow& update, PFN_SetLayeredWindowAttributes& attributes) {
  // The module stays loaded for the life of the process: the functions are kept.
  HMODULE user32 = ::LoadLibraryW(u"USER32.DLL");
  if (!user32) return;
  if (!update) update = reinterpret_cast<PFN_UpdateLayeredWindow>(::GetProcAddress(user32, "UpdateLayeredWindow"));
  if (!attributes)
    attributes =
        reinterpret_cast<PFN_SetLayeredWindowAttributes>(::GetProcAddress(user32, "SetLayeredWindowAttributes"));
}

// Made when one of the four windows is constructed while either function is still missing.
BOOL drag_windows_layered() {
  if (!g_lpfnUpdateLayeredWindow || !g_lpfnSetLayeredWindowAttributes)
    look_up(g_lpfnUpdateLayeredWindow, g_lpfnSetLayeredWindowAttributes);
  return g_lpfnUpdateLayeredWindow && g_lpfnSetLayeredWindowAttributes;
}

// Adding 1 to a system colour index is the Win32 form for naming that colour as a class brush; no
// brush object is created or has to be freed.
void register_drag_class(LPCWSTR name) {
  TreeListRegisterClass(name, CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

// The layered calls work only on a window with WS_EX_LAYERED, so the flag passed here must be the
// same m_bLayered that later decides whether they are made.
DWORD drag_ex_style(BOOL layered) {
  return WS_EX_TOPMOST | WS_EX_TOOLWINDOW | (layered ? WS_EX_LAYERED : 0);
}

void set_opacity(HWND hwnd) {
  if (g_lpfnSetLayeredWindowAttributes) g_lpfnSetLayeredWindowAttributes(hwnd, 0, kOpacity, LWA_ALPHA);
}

// Moves and shows the window in one call without activating it, so the focus stays where it was
// during the drag.
void show_at(CWnd* wnd, int x, int y, UINT more) {
  ::SetWindowPos(wnd->m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE | more);
}

// A window that was never created is accepted, so hiding needs no earlier Create.
void hide(CWnd* wnd) {
  if (wnd->m_hWnd)
    ::SetWindowPos(wnd->m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window region made of polygons, handed to the window (which owns it from then on).
void set_region(CWnd* wnd, const std::vector<std::vector<POINT>>& polygons) {
  // The first polygon's region becomes the accumulator; later ones are merged into it and deleted.
  // Only the accumulator goes to the window, so it must not be deleted here.
  HRGN all = nullptr;
  for (const auto& p : polygons) {
    HRGN r = ::CreatePolygonRgn(p.data(), int(p.size()), WINDING);
    if (!all) {
      all = r;
    } else {
      ::CombineRgn(all, all, r, RGN_OR);
      ::DeleteObject(r);
    }
  }
  ::SetWindowRgn(wnd->m_hWnd, all, FALSE);
}

}  // namespace

// Returns TRUE only when both functions are there. Once they are found, further calls just test
// the pointers.
BOOL InitLayeredWindows() {
  OV4_TRACE();
  if (!g_lpfnTipUpdateLayeredWindow || !g_lpfnTipSetLayeredWindowAttributes)
    look_up(g_lpfnTipUpdateLayeredWindow, g_lpfnTipSetLayeredWindowAttributes);
  return g_lpfnTipUpdateLayeredWindow && g_lpfnTipSetLayeredWindowAttributes;
}

// ---- The rows' drag image -------------------------------------------------------------------------------

CTLCDragWnd::CTLCDragWnd() {
  OV4_TRACE();
  register_drag_class(u"Velmar.TLCDragWnd");
  m_bLayered = drag_windows_layered();
  m_dc.CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = kImageSize;
  bi.bmiHeader.biHeight = kImageSize;  // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // 320 * 320 pixels of 4 bytes each make 409600 bytes; at 32 bits a row needs no padding, which
  // lets m_pBits be indexed as a plain array.
  bi.bmiHeader.biSizeImage = kImageSize * kImageSize * 4;
  void* bits = nullptr;
  // The pixel memory belongs to the bitmap, so m_pBits is valid only as long as m_hBitmap exists
  // and stays null if creation fails.
  m_hBitmap = ::CreateDIBSection(m_dc.m_hDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  m_pBits = static_cast<DWORD*>(bits);
  // The previous bitmap is kept because the destructor has to select it back before it can delete
  // this one.
  if (m_hBitmap) m_hOldBitmap = ::SelectObject(m_dc.m_hDC, m_hBitmap);
}

// The order matters: the window goes first, then the bitmap is deselected, and only after that are
// the context and the bitmap deleted, since GDI does not delete a bitmap that is selected into a
// context.
CTLCDragWnd::~CTLCDragWnd() {
  OV4_TRACE();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_hOldBitmap) ::SelectObject(m_dc.m_hDC, m_hOldBitmap);
  m_dc.DeleteDC();
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
}

// A layered window takes the rectangle as given. Otherwise right and bottom are ignored and the
// size comes from the control, which therefore must already have its window. The control pointer
// is kept for drawing, so the control has to outlive the drag.
BOOL CTLCDragWnd::Create(int left, int top, int right, int bottom, CTreeListCtrl* control) {
  OV4_TRACE();
  m_pTreeListCtrl = control;
  CRect rect(left, top, right, bottom);
  if (!m_bLayered) {
    // The strip: one row of the control's width.
    CRect client;
    control->GetClientRect(&client);
    rect = CRect(left, top, left + client.Width(), top + control->GetItemHeight());
  }
  DWORD ex = drag_ex_style(m_bLayered) | (m_bLayered ? WS_EX_TRANSPARENT : 0);
  return CWnd::CreateEx(ex, u"Velmar.TLCDragWnd", nullptr, WS_POPUP | WS_DISABLED, rect, nullptr, 0);
}

// Shows the window where it already stands. The layered image is composed anew on each call, while
// the plain strip is left to OnPaint.
BOOL CTLCDragWnd::Show() {
  OV4_TRACE();
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (m_bLayered) OnPaintBMP();
  return TRUE;
}

BOOL CTLCDragWnd::Hide() {
  OV4_TRACE();
  hide(this);
  return TRUE;
}

// Composes the layered image in three steps: fill the buffer with a marker value, let DrawWnd
// paint rows over it, then turn each pixel into premultiplied colour with an alpha that fades from
// the centre. Whatever still holds the marker becomes transparent.
BOOL CTLCDragWnd::OnPaintBMP() {
  OV4_TRACE();
  if (!m_pBits) return FALSE;
  // The marker has its top byte set, while ordinary GDI drawing leaves that byte zero. White
  // painted by a row is thus 0x00FFFFFF and is not mistaken for an untouched pixel.
  std::fill(m_pBits, m_pBits + kImageSize * kImageSize, 0xFFFFFFFFu);
  DrawWnd(&m_dc);
  ::GdiFlush();
  for (int j = 0; j < kImageSize; ++j)
    for (int k = 0; k < kImageSize; ++k) {
      const int dj = j - kImageCentre, dk = k - kImageCentre;
      // The distance from the centre is capped at kOpacity so that alpha cannot go negative: 0
      // pixels away gives 160, 100 away gives 60, and 160 or more gives 0.
      const int a = std::min(int(kOpacity), int(std::sqrt(double(dj * dj + dk * dk))));
      const DWORD alpha = DWORD(kOpacity - a);
      DWORD& p = m_pBits[j * kImageSize + k];
      if (p == 0xFFFFFFFFu) {
        p = 0;  // not painted: fully transparent
        continue;
      }
      // UpdateLayeredWindow expects colours already multiplied by their alpha; a red of 255 at
      // alpha 60 is stored as 60.
      const DWORD b = (p & 0xFF) * alpha / 255, g = ((p >> 8) & 0xFF) * alpha / 255, r = ((p >> 16) & 0xFF) * alpha / 255;
      p = (alpha << 24) | (r << 16) | (g << 8) | b;
    }
  CRect rect;
  GetWindowRect(&rect);
  POINT at{rect.left, rect.top}, from{0, 0};
  SIZE size{rect.Width(), rect.Height()};
  // The constant alpha of 255 leaves the per-pixel values unscaled.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HDC screen = ::GetDC(m_hWnd);
  g_lpfnUpdateLayeredWindow(m_hWnd, screen, &at, &size, m_dc.m_hDC, &from, 0, &blend, ULW_ALPHA);
  ::ReleaseDC(m_hWnd, screen);
  g_lpfnSetLayeredWindowAttributes(m_hWnd, 0, kOpacity, LWA_ALPHA);
  return TRUE;
}

void CTLCDragWnd::OnPaint() {
  OV4_TRACE();
  CPaintDC dc(this);
  // The layered image was composed when shown and stays as it is.
  if (!m_bLayered) DrawDragWnd(&dc);
}

// The flag is raised only around this one call, because the control object is shared and its own
// painting must not find it set.
void CTLCDragWnd::DrawItem(CDC* dc, const CRect& row, CTreeListItem* item) {
  m_pTreeListCtrl->m_bDragPicture = TRUE;
  m_pTreeListCtrl->DrawItem(dc, row, item);
  m_pTreeListCtrl->m_bDragPicture = FALSE;
}

// Draws the selected rows at their true distance from the point where the drag began, with that
// point in the image centre. Rows that are not selected are skipped but still take up their
// height, so the gaps between selected rows are preserved.
BOOL CTLCDragWnd::DrawWnd(CDC* dc) {
  OV4_TRACE();
  CTreeListCtrl* c = m_pTreeListCtrl;
  const int ih = c->GetItemHeight();
  if (!c || ih <= 0) return TRUE;
  const int h = ::GetScrollPos(c->m_hWnd, SB_HORZ), v = ::GetScrollPos(c->m_hWnd, SB_VERT);
  const int header = c->m_wndHeader.GetHeaderHeight();
  // The horizontal scroll position counts pixels, the vertical one counts rows, hence the factor
  // ih below.
  const int x0 = kImageCentre - (h + c->m_ptDragStart.x);
  const int y0 = kImageCentre - (v * ih + c->m_ptDragStart.y - header);
  // With v = 10, ih = 20, a drag start at y 110 and a header of 20, the start lies at content y
  // 290. Then y0 is -130 and first is 130 / 20 = 6, so that row begins at -130 + 120 = -10, just
  // above the image. Near the top of the list the index is held at 0.
  const int first = std::max(0, (v * ih + c->m_ptDragStart.y - header - kImageCentre) / ih);
  // The two extra rows cover the ones cut off at the top and the bottom edge: 18 rows of 20
  // starting at -10 reach down to 350, past the 320 needed.
  const int count = kImageSize / ih + 2;
  const int width = c->GetWidth();
  const int rows = c->GetVisibleCount();
  const DWORD style = c->GetStyle();

  CPen grid(PS_SOLID, 1, c->m_crGridColor);
  // The pen is a local object, so the old one has to be selected back before the function ends and
  // destroys it.
  HGDIOBJ oldPen = ::SelectObject(dc->m_hDC, grid.GetSafeHandle());
  HGDIOBJ oldFont = ::SelectObject(dc->m_hDC, c->m_Font.GetSafeHandle());
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CRect row(x0, y0 + first * ih, x0 + width, y0 + (first + 1) * ih);
  int i = first;
  for (CTreeListItem* item = c->GetFirstShowItem(first); item && i < first + count;
       item = c->GetNextShowItem(item, TRUE), ++i) {
    if (item->GetSelected()) DrawItem(dc, row, item);
    if ((style & TLC_HGRID_FULL) && row.right < kImageSize)
      TreeListLine(dc, row.right, row.bottom - 1, kImageSize, row.bottom - 1);
    row.OffsetRect(0, ih);
  }
  // The walk has already moved row past the last one drawn, so row.top - 1 is that row's bottom
  // line.
  if (rows > 0 && (style & TLC_HGRID) && !(style & (TLC_HGRID_EXT | TLC_VGRID_EXT)))
    TreeListLine(dc, row.left, row.top - 1, row.right - 1, row.top - 1);
  // Places below the last item get grid lines only. If the walk stopped because the image was
  // full, i already equals first + count and nothing is drawn.
  for (i = std::max(i, rows); i < first + count; ++i) {
    c->DrawGrid(dc, row);
    if ((style & TLC_HGRID_EXT) && (style & TLC_HGRID_FULL) && row.right < kImageSize)
      TreeListLine(dc, row.right, row.bottom - 1, kImageSize, row.bottom - 1);
    row.OffsetRect(0, ih);
  }
  dc->SetBkMode(oldMode);
  ::SelectObject(dc->m_hDC, oldFont);
  ::SelectObject(dc->m_hDC, oldPen);
  return TRUE;
}

// The strip used without layering shows a single row, the one GetSelectedItem returns, however
// many are selected. Without such an item only the background is painted.
BOOL CTLCDragWnd::DrawDragWnd(CDC* dc) {
  OV4_TRACE();
  CTreeListCtrl* c = m_pTreeListCtrl;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, c->m_crBkColor);
  CTreeListItem* anchor = c->GetSelectedItem();
  if (!anchor) return TRUE;
  HGDIOBJ oldFont = ::SelectObject(dc->m_hDC, c->m_Font.GetSafeHandle());
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  DrawItem(dc, CRect(0, 0, c->GetWidth(), c->GetItemHeight()), anchor);
  dc->SetBkMode(oldMode);
  ::SelectObject(dc->m_hDC, oldFont);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CTLCDragWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

// ---- The rows' drop arrow ------------------------------------------------------------------------------

CTLCDropWnd::CTLCDropWnd() {
  OV4_TRACE();
  register_drag_class(u"Velmar.TLCDropWnd");
  m_bLayered = drag_windows_layered();
}

CTLCDropWnd::~CTLCDropWnd() {
  OV4_TRACE();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CTLCDropWnd::Create(CTreeListCtrl* control) {
  OV4_TRACE();
  m_pTreeListCtrl = control;
  if (!CWnd::CreateEx(drag_ex_style(m_bLayered), u"Velmar.TLCDropWnd", nullptr, WS_POPUP | WS_DISABLED,
                      CRect(0, 0, 80, 80), nullptr, 0))
    return FALSE;
  // The outline is an arrow pointing right with its tip at (15, 8). Show depends on that point, so
  // the two have to be changed together.
  set_region(this, {{{0, 5}, {6, 5}, {6, 0}, {15, 8}, {6, 16}, {6, 12}, {0, 12}}});
  return TRUE;
}

BOOL CTLCDropWnd::Show(int x, int y) {
  OV4_TRACE();
  // Puts the tip just beside the given point: for (100, 50) the window goes to (82, 41) and the
  // tip to (97, 49).
  show_at(this, x - 18, y - 9, 0);
  if (m_bLayered) set_opacity(m_hWnd);
  return TRUE;
}

BOOL CTLCDropWnd::Hide() {
  OV4_TRACE();
  hide(this);
  return TRUE;
}

// Fills the whole client area; the window region set in Create is what cuts the arrow out of it.
BOOL CTLCDropWnd::DrawWnd(CDC* dc) {
  OV4_TRACE();
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(0, 0, 255));
  return TRUE;
}

void CTLCDropWnd::OnPaint() {
  OV4_TRACE();
  CPaintDC dc(this);
  if (m_pTreeListCtrl && m_pTreeListCtrl->GetState(TLS_OFFSCREEN)) {
    // The off-screen context lives in this inner block so that it is destroyed before the paint
    // context it was built on.
    CTreeListDC offscreen(&dc);
    DrawWnd(&offscreen);
  } else {
    DrawWnd(&dc);
  }
}

BEGIN_MESSAGE_MAP(CTLCDropWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

// ---- The header's dragged caption -----------------------------------------------------------------------

CTLHDragWnd::CTLHDragWnd()
    : m_crFaceColor(GetSysColor(COLOR_BTNFACE)),
      m_crHighlightColor(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_crShadowColor(GetSysColor(COLOR_BTNSHADOW)) {
  OV4_TRACE();
  register_drag_class(u"Velmar.TLHDragWnd");
  m_bLayered = drag_windows_layered();
}

CTLHDragWnd::~CTLHDragWnd() {
  OV4_TRACE();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// The header and the column index are only stored here and used on each paint, so the header must
// outlive the window and the index must stay valid for it.
BOOL CTLHDragWnd::Create(int left, int top, int right, int bottom, CTreeListHeaderCtrl* header, int column) {
  OV4_TRACE();
  m_pTreeListHeaderCtrl = header;
  m_nColumn = column;
  return CWnd::CreateEx(drag_ex_style(m_bLayered), u"Velmar.TLHDragWnd", nullptr, WS_POPUP | WS_DISABLED,
                        CRect(left, top, right, bottom), nullptr, 0);
}

// Unlike the rows' image, a layered caption gets one uniform opacity and is still drawn through
// OnPaint.
BOOL CTLHDragWnd::Show() {
  OV4_TRACE();
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (m_bLayered) set_opacity(m_hWnd);
  return TRUE;
}

BOOL CTLHDragWnd::Hide() {
  OV4_TRACE();
  hide(this);
  return TRUE;
}

BOOL CTLHDragWnd::DrawWnd(CDC* dc) {
  OV4_TRACE();
  CRect client;
  GetClientRect(&client);
  if (m_bLayered) {
    dc->FillSolidRect(&client, m_crShadowColor);
  } else {
    dc->FillSolidRect(&client, m_crFaceColor);
    dc->Draw3dRect(&client, m_crHighlightColor, m_crShadowColor);
  }
  // The caption is inset by 2 on the left and 3 on the right, so a window up to 5 pixels wide
  // shows its background alone.
  CRect content = client;
  content.left += 2;
  content.right -= 3;
  if (content.Width() <= 0) return TRUE;
  m_pTreeListHeaderCtrl->DrawHeaderContent(dc, client, content, m_nColumn);
  return TRUE;
}

void CTLHDragWnd::OnPaint() {
  OV4_TRACE();
  CPaintDC dc(this);
  if (m_pTreeListHeaderCtrl && m_pTreeListHeaderCtrl->m_bOffscreen) {
    CTreeListDC offscreen(&dc);
    DrawWnd(&offscreen);
  } else {
    DrawWnd(&dc);
  }
}

BEGIN_MESSAGE_MAP(CTLHDragWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

// ---- The header's drop arrows ---------------------------------------------------------------------------

CTLHDropWnd::CTLHDropWnd() {
  OV4_TRACE();
  register_drag_class(u"Velmar.TLHDropWnd");
  m_bLayered = drag_windows_layered();
}

CTLHDropWnd::~CTLHDropWnd() {
  OV4_TRACE();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CTLHDropWnd::Create(CTreeListHeaderCtrl* header) {
  OV4_TRACE();
  m_pTreeListHeaderCtrl = header;
  if (!CWnd::CreateEx(drag_ex_style(m_bLayered), u"Velmar.TLHDropWnd", nullptr, WS_POPUP | WS_DISABLED,
                      CRect(0, 0, 80, 80), nullptr, 0))
    return FALSE;
  // The upward arrow is written relative to its base line and then moved down. With a header 20
  // high, down is 41 and its tip, at -10, lands on 31; the downward arrow's tip is at 9. The
  // header height is read once, so the region fits only while that height stays the same.
  const int down = 21 + header->GetHeaderHeight();
  std::vector<POINT> up{{8, -4}, {12, -4}, {6, -10}, {0, -4}, {4, -4}, {4, 0}, {8, 0}};
  for (POINT& p : up) p.y += down;
  set_region(this, {{{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}}, up});
  return TRUE;
}

BOOL CTLHDropWnd::Show(int x, int y) {
  OV4_TRACE();
  // Both tips have x = 6 and so fall on the given x. The upper tip ends 2 pixels above y and the
  // lower one at y plus the header height, which suits a y at the header's top edge.
  show_at(this, x - 6, y - 11, 0);
  if (m_bLayered) set_opacity(m_hWnd);
  return TRUE;
}

BOOL CTLHDropWnd::Hide() {
  OV4_TRACE();
  hide(this);
  return TRUE;
}

BOOL CTLHDropWnd::DrawWnd(CDC* dc) {
  OV4_TRACE();
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 0, 0));
  return TRUE;
}

void CTLHDropWnd::OnPaint() {
  OV4_TRACE();
  CPaintDC dc(this);
  // The header's own flag decides here, where the rows' drop arrow asks the tree control's state.
  if (m_pTreeListHeaderCtrl && m_pTreeListHeaderCtrl->m_bOffscreen) {
    CTreeListDC offscreen(&dc);
    DrawWnd(&offscreen);
  } else {
    DrawWnd(&dc);
  }
}

BEGIN_MESSAGE_MAP(CTLHDropWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()
