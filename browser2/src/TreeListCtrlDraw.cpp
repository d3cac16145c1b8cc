// The tree list's layout, scrolling and painting: the rows area under the header, the scroll bars,
// rectangles of rows and cells, scrolling into view, auto-sized columns, and the painting of the
// background, rows, grid, tree lines, buttons, boxes, images and texts through one off-screen bitmap.
#include <browser2/OV4.h>
#include <browser2/TreeListCtrl.h>

#include <algorithm>

namespace {

bool expanded(const CTreeListItem* item) { return item->GetState(TLIS_EXPANDED) != 0; }

// Tree-line parts of a 16-pixel line cell, from its centre.
constexpr DWORD kLineUp = 1, kLineLeft = 2, kLineRight = 4, kLineDown = 8;
// Expand buttons: black plus, black minus, grey plus (never expanded).
constexpr int kButtonPlus = 1, kButtonMinus = 2, kButtonUnknown = 4;

// LineTo leaves out the end point, so callers pass a coordinate one past the last pixel they want.
// The line takes whatever pen is selected in the DC.
void line(CDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

}  // namespace

void TreeListLine(CDC* dc, int x0, int y0, int x1, int y1) { line(dc, x0, y0, x1, y1); }

// ---- Measures --------------------------------------------------------------------------------------

int CTreeListCtrl::GetWidth() {
  int width = 0;
  // ShownColumns yields indexes into m_arColumns in display order, so columns that are not shown
  // add nothing.
  for (int column : ShownColumns()) width += m_arColumns[size_t(column)]->GetWidth();
  return width;
}

// Rows only; SetAllScroll adds the header's height itself.
int CTreeListCtrl::GetHeight() { return GetVisibleCount() * m_nItemHeight; }

// The offset from the row's left edge, before scrolling, or -1 for a column that is not shown.
// With the order 2, 0, 1 and widths of 50, 100 and 80, column 0 starts at 50.
int CTreeListCtrl::ColumnLeft(int column) {
  int x = 0;
  for (int shown : ShownColumns()) {
    if (shown == column) return x;
    x += m_arColumns[size_t(shown)]->GetWidth();
  }
  return -1;
}

// The width in front of the text of column 0, built from the same steps that DrawItemTree and
// DrawItemSlots take; a change there belongs here too. A level 3 row with tree lines, check box
// and image gets 2 + 32 + 16 + 16 + 16 + 2 = 84.
int CTreeListCtrl::SlotsWidth(CTreeListItem* item, BOOL tree) {
  int x = 2;
  if (tree && (m_dwStyle & TLC_TREELIST)) x += (item->m_nLevel - 1) * 16;
  if (m_dwStyle & (TLC_TREELINE | TLC_BUTTON)) x += 16;
  if ((m_dwStyle & TLC_CHECKBOX) && item->IsShowCheckBox()) x += 16;
  if ((m_dwStyle & TLC_LOCKBOX) && item->IsShowLockBox()) x += 8;
  if ((m_dwStyle & TLC_IMAGE) && item->IsShowTreeImage()) x += 16;
  if (m_dwStyle & (TLC_LOCKBOX | TLC_IMAGE)) x += 2;
  return x;
}

int CTreeListCtrl::SetItemHeight(int height) {
  OV4_TRACE();
  if (height == -1) {
    LOGFONTW lf{};
    m_Font.GetLogFont(&lf);
    const int h = lf.lfHeight;
    // A negative lfHeight is a character height, so its sign is dropped: -12 gives 17, which the
    // next step rounds up to 18. A height of 0 gives 20.
    height = h < 0 ? 5 - h : h == 0 ? 20 : h + 5;
  }
  // Even rows keep the dotted tree lines in step from row to row.
  if (height % 2) ++height;
  const int old = m_nItemHeight;
  m_nItemHeight = height;
  Repaint();
  return old;
}

void CTreeListCtrl::SetFont() {
  OV4_TRACE();
  CWnd* parent = GetParent();
  if (!parent) return;
  auto font = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT));
  LOGFONTW lf{};
  // Without a usable font from the parent the control keeps the one it has.
  if (!font || GetObjectW(font, sizeof lf, &lf) != int(sizeof lf)) return;
  // The stock font is not the control's to delete, so it is detached before DeleteObject runs.
  if (m_Font.GetSafeHandle() == GetStockObject(SYSTEM_FIXED_FONT)) m_Font.Detach();
  m_Font.DeleteObject();
  m_Font.CreateFontIndirect(&lf);
  Repaint();
}

// Measures with m_Font, on the screen's DC while there is no window. Null counts as empty text and
// gives 6, the margin added to each result.
int CTreeListCtrl::GetStringWidth(LPCWSTR text) {
  HDC dc = ::GetDC(m_hWnd && ::IsWindow(m_hWnd) ? m_hWnd : nullptr);
  HGDIOBJ old = ::SelectObject(dc, m_Font.GetSafeHandle());
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text ? text : u"", text ? lstrlenW(text) : 0, &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return size.cx + 6;
}

// Index 0 is the plain row colour, 1 and 2 are the odd and even rows, and any other value is the
// colour used with TLC_BKGNDCOLOR. SetBkColor repeats this mapping, so keep the two alike.
COLORREF CTreeListCtrl::GetBkColor(int index) {
  switch (index) {
    case 0: return m_crBkColorNormal;
    case 1: return m_crBkColorOdd;
    case 2: return m_crBkColorEven;
    default: return m_crBkColor;
  }
}

COLORREF CTreeListCtrl::SetBkColor(COLORREF color, int index) {
  OV4_TRACE();
  COLORREF* field = index == 0 ? &m_crBkColorNormal : index == 1 ? &m_crBkColorOdd : index == 2 ? &m_crBkColorEven
                                                                                                   : &m_crBkColor;
  const COLORREF old = *field;
  *field = color;
  Repaint();
  return old;
}

// Returns the colour just set, unlike SetBkColor, which returns the one it replaced.
COLORREF CTreeListCtrl::SetTextColor(COLORREF color) {
  OV4_TRACE();
  m_crTextColor = color;
  Repaint();
  return m_crTextColor;
}

// A width from -4 to -1 asks for a fit to the contents: -1 and -3 start from `min`, -2 and -4 from
// the heading's width plus 4, and the widest visible row may raise it. The result then goes
// through the fixed-width path below. `column` has to be a valid index.
int CTreeListCtrl::SetColumnWidth(int column, int width, int min, int max) {
  OV4_TRACE();
  CTreeListColumnInfo* info = GetColumnInfo(column);
  if (width >= -4 && width <= -1) {
    int fit = (width == -1 || width == -3) ? min : GetStringWidth(info->GetText()) + 4;
    // Walks the rows that are shown, from the first one on, so rows inside closed branches do not
    // widen the column.
    for (CTreeListItem* item = GetFirstShowItem(0); item; item = GetNextShowItem(item, TRUE)) {
      LPCWSTR text = item->GetText(column);
      int need = GetStringWidth(text) + 2;
      // SlotsWidth counts the 2-pixel margin that `need` already has. A measured text of 40 gives
      // 42, and with slots of 84 the row needs 42 + 84 - 2 = 124.
      if (column == 0) need += SlotsWidth(item, TRUE) - 2;
      fit = std::max(fit, need);
    }
    return SetColumnWidth(column, fit, min, max);
  }
  info->SetWidth(width, min, max);
  // The total width has changed, so the scroll bars are worked out again before the repaint.
  Layout();
  Repaint();
  return 0;
}

// ---- Layout and scroll bars --------------------------------------------------------------------------

void CTreeListCtrl::Layout() {
  OV4_TRACE();
  if (!m_wndHeader.m_hWnd || !::IsWindow(m_wndHeader.m_hWnd)) return;
  m_wndTip.Hide();
  // Comes before GetClientRect, because a bar that appears or goes changes the client area.
  SetAllScroll();
  GetClientRect(&m_rcClient);
  m_rcHeader = m_rcTreeList = m_rcClient;
  // The header gets the whole client area in m_rcHeader, and the code below reads the same
  // rectangle back as the header's part.
  m_wndHeader.SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&m_rcHeader));
  if (m_wndHeader.GetHeaderHeight() == 0) {
    m_rcTreeList = m_rcClient;
  } else if (m_rcHeader.Height() >= m_rcClient.Height()) {
    // No room is left for rows: the rows area becomes empty at the header's lower edge, not one of
    // negative height.
    m_rcTreeList.top = m_rcTreeList.bottom = m_rcHeader.bottom;
  } else {
    m_rcTreeList.top = m_rcHeader.bottom;
  }
  // Needed a second time because the vertical page size comes from m_rcTreeList, which has only
  // now been set.
  SetAllScroll();
}

void CTreeListCtrl::SetAllScroll() {
  OV4_TRACE();
  if (!m_hWnd) return;
  CRect r;
  // The window rectangle is used because the client area already lacks the bars shown at the
  // moment. The 1-pixel deflation matches the border from OnNcCalcSize.
  GetWindowRect(&r);
  r.DeflateRect(1, 1);
  const int cxV = GetSystemMetrics(SM_CXVSCROLL), cyH = GetSystemMetrics(SM_CYHSCROLL);
  SCROLLINFO h{UINT(sizeof(SCROLLINFO)), SIF_ALL, 0, 0, 0, 0, 0}, v = h;
  ::GetScrollInfo(m_hWnd, SB_HORZ, &h);
  ::GetScrollInfo(m_hWnd, SB_VERT, &v);
  const int total = GetWidth();
  const int needed = m_wndHeader.GetHeaderHeight() + GetVisibleCount() * m_nItemHeight;
  bool horz = false, vert = false;
  // Each bar takes room from the other direction. At a width of 300 with columns of 290 and a
  // 17-pixel vertical bar, the rows alone decide: once they need that bar, 283 is less than 290
  // and the horizontal bar is needed too.
  if (r.Width() < total) {
    horz = true;
    vert = r.Height() - cyH < needed;
  } else {
    vert = r.Height() < needed;
    if (vert) horz = r.Width() - cxV < total;
  }
  // A bar scrolled away from its start stays.
  if (h.nPos != h.nMin) horz = true;
  if (v.nPos != v.nMin) vert = true;
  (void)vert;
  if (horz) r.right = r.Width() > cxV ? r.right - cxV : r.left;
  SetHorzScroll(&r);
  SetVertScroll();
}

// The horizontal bar counts pixels. `rect` gives the width available to the columns and may have
// been reduced by the caller, so it is held at 0 or more.
void CTreeListCtrl::SetHorzScroll(CRect* rect) {
  OV4_TRACE();
  SCROLLINFO si{UINT(sizeof(SCROLLINFO)), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_HORZ, &si);
  const int total = GetWidth();
  const int width = std::max(0, rect->Width());
  if (width < total) {
    si.nMin = 0;
    si.nMax = total - 1;
    si.nPage = UINT(width);
    // A position beyond the new range goes back to the start. The limit below cannot be negative,
    // since width is less than total here: 500 and 300 give at most 199.
    if (si.nPos > si.nMax) si.nPos = 0;
    si.nPos = std::min(si.nPos, total - 1 - width);
  } else {
    // An empty range makes Windows hide the bar.
    si.nMin = si.nMax = si.nPos = 0;
    si.nPage = 0;
  }
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
}

// The vertical bar counts rows, not pixels, so its position is the index of the top row. That is
// what GetTopIndex returns and what GetItemRect and DrawItems build on.
void CTreeListCtrl::SetVertScroll() {
  OV4_TRACE();
  SCROLLINFO si{UINT(sizeof(SCROLLINFO)), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_VERT, &si);
  // Full rows only: 210 pixels of 20-pixel rows make a page of 10. GetCountPerPage adds one for a
  // row that is partly shown.
  const int page = m_nItemHeight > 0 ? m_rcTreeList.Height() / m_nItemHeight : 0;
  si.nPage = UINT(std::max(page, 1));
  si.nMin = 0;
  const int rows = GetVisibleCount();
  if (rows - 1 > 0) si.nMax = rows - 1;
  // After a branch closes the old position may lie past the last row, so it is pulled back.
  if (si.nPos > si.nMax) si.nPos = si.nMax;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

int CTreeListCtrl::GetTopIndex() { return m_hWnd ? ::GetScrollPos(m_hWnd, SB_VERT) : 0; }

int CTreeListCtrl::GetCountPerPage() { return m_nItemHeight > 0 ? m_rcTreeList.Height() / m_nItemHeight + 1 : 1; }

BOOL CTreeListCtrl::GetOrigin(LPPOINT point) {
  point->x = m_rcTreeList.left;
  point->y = m_rcTreeList.top;
  return TRUE;
}

BOOL CTreeListCtrl::GetViewRect(LPRECT rect) {
  *rect = m_rcTreeList;
  return m_rcTreeList.IsRectEmpty();
}

// ---- Rectangles --------------------------------------------------------------------------------------

BOOL CTreeListCtrl::GetItemRect(CTreeListItem* item, LPRECT rect) {
  if (!item || !rect || m_nItemHeight <= 0) return FALSE;
  const int r = GetTreeListItem(item), v = GetTopIndex();
  // Rows above the top one or well below the area have no rectangle, and `rect` is left untouched.
  // The + 1 keeps the partly shown row at the bottom.
  if (r < 0 || r < v || r > v + m_rcTreeList.Height() / m_nItemHeight + 1) return FALSE;
  const int h = m_hWnd ? ::GetScrollPos(m_hWnd, SB_HORZ) : 0;
  // Scrolled to the right, the row starts left of the rows area, so this edge can be negative.
  rect->left = m_rcTreeList.left - h;
  rect->right = rect->left + GetWidth();
  // With the area at 24, row 5 on top and a height of 20, row 7 runs from 24 + 2 * 20 = 64 to 84.
  rect->top = m_rcTreeList.top + (r - v) * m_nItemHeight;
  rect->bottom = rect->top + m_nItemHeight;
  return TRUE;
}

// Narrows the row's rectangle to one cell, and for column 0 with `textOnly` to the part behind the
// indentation and boxes. For a column that is not shown it returns FALSE with the whole row left
// in `rect`.
BOOL CTreeListCtrl::GetItemRect(CTreeListItem* item, int column, LPRECT rect, BOOL textOnly) {
  if (!GetItemRect(item, rect)) return FALSE;
  const int x = ColumnLeft(column);
  if (x < 0) return FALSE;
  rect->left += x;
  rect->right = rect->left + m_arColumns[size_t(column)]->GetWidth();
  if (textOnly && column == 0)
    return (m_dwStyle & TLC_TREELIST) ? GetItemRectTree(item, rect) : GetItemRectMain(item, rect);
  return TRUE;
}

// FALSE means that fewer than 2 pixels remain for the text; `rect` has been changed by then.
BOOL CTreeListCtrl::GetItemRectTree(CTreeListItem* item, LPRECT rect) {
  rect->left += SlotsWidth(item, TRUE);
  return rect->right - rect->left >= 2;
}

BOOL CTreeListCtrl::GetItemRectMain(CTreeListItem* item, LPRECT rect) {
  rect->left += SlotsWidth(item, FALSE);
  return rect->right - rect->left >= 2;
}

BOOL CTreeListCtrl::EnsureVisible(CTreeListItem* item, int column) {
  OV4_TRACE();
  if (!item || !m_hWnd || m_nItemHeight <= 0) return TRUE;
  const int r = GetTreeListItem(item), v = ::GetScrollPos(m_hWnd, SB_VERT);
  int p = m_rcTreeList.Height() / m_nItemHeight;
  // Now the distance from the top row to the last full one: 210 pixels of 20-pixel rows give 9.
  // With row 5 on top, row 20 then moves the top to 11 and becomes the last full row.
  if (p > 0) --p;
  if (r >= 0 && r < v) ::SetScrollPos(m_hWnd, SB_VERT, r, TRUE);
  else if (r > v + p) ::SetScrollPos(m_hWnd, SB_VERT, r - p, TRUE);
  const int left = column >= 0 && column < GetColumns() ? ColumnLeft(column) : -1;
  if (left >= 0) {
    int x0 = left;
    const int x1 = left + m_arColumns[size_t(column)]->GetWidth();
    // For the tree column the indentation may stay out of view, so the edge to show is where the
    // item's own level begins.
    if (column == 0) x0 += (item->m_nLevel - 1) * 16;
    const int h = ::GetScrollPos(m_hWnd, SB_HORZ), w = m_rcClient.Width();
    // Shows the right edge, or the left one if the cell is wider than the view: a cell from 250 to
    // 400 in a view of 300 scrolls to 100.
    if (h < x0 && x1 > h + w) ::SetScrollPos(m_hWnd, SB_HORZ, x1 - x0 > w ? x0 : x1 - w, TRUE);
    else if (h >= x0) ::SetScrollPos(m_hWnd, SB_HORZ, x0, TRUE);
  }
  Repaint();
  return TRUE;
}

// ---- Messages --------------------------------------------------------------------------------------------

BOOL CTreeListCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CTreeListCtrl::OnSize(UINT, int, int) {
  // Default goes first, then the rectangles and bars follow the new size.
  Default();
  Layout();
}

void CTreeListCtrl::OnEnable(BOOL enable) {
  OV4_TRACE();
  Default();
  // Painting picks its colours by IsWindowEnabled, so the header and the tip follow the state and
  // the rows are repainted.
  if (m_wndHeader.m_hWnd) m_wndHeader.EnableWindow(enable);
  if (m_wndTip.m_hWnd) m_wndTip.EnableWindow(enable);
  Repaint();
}

LRESULT CTreeListCtrl::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  // With WS_EX_CLIENTEDGE the window brings its own edge. Otherwise the rectangle shrinks before
  // Default runs, so the scroll bars are placed inside the border that OnNcPaint draws.
  if (!(GetExStyle() & WS_EX_CLIENTEDGE) && lParam) {
    // The control's own 1-pixel border.
    RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    ++r->left, ++r->top, --r->right, --r->bottom;
  }
  return Default();
}

LRESULT CTreeListCtrl::OnNcPaint(WPARAM, LPARAM) {
  OV4_TRACE();
  // Default paints the scroll bars and any standard frame first; the border goes on top.
  const LRESULT result = Default();
  if (GetExStyle() & WS_EX_CLIENTEDGE) return result;
  CRect window;
  GetWindowRect(&window);
  const int w = window.Width(), h = window.Height();
  HDC dc = ::GetWindowDC(m_hWnd);
  if (!dc) return result;
  CDC* out = CDC::FromHandle(dc);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), light = GetSysColor(COLOR_3DHIGHLIGHT);
  // Coordinates are the window's, from its corner. Dark at the top and left with light at the
  // right and bottom makes the control look sunken.
  out->FillSolidRect(0, 0, w - 1, 1, dark);
  out->FillSolidRect(0, 0, 1, h - 1, dark);
  out->FillSolidRect(w - 1, 0, 1, h, light);
  out->FillSolidRect(0, h - 1, w, 1, light);
  ::ReleaseDC(m_hWnd, dc);
  return result;
}

namespace {
// The new position of a scroll bar for a scroll request.
int scrolled_position(const SCROLLINFO& si, UINT code) {
  int pos = si.nPos;
  const int page = int(si.nPage);
  switch (code) {
    case SB_LINEUP: if (pos > si.nMin) --pos; break;
    // Stops when the last row is at the bottom: with nMax = 99 and a page of 10, the last step
    // goes from 89 to 90.
    case SB_LINEDOWN: if (pos <= si.nMax - page) ++pos; break;
    case SB_PAGEUP: pos = std::max(pos - page, si.nMin); break;
    case SB_PAGEDOWN: pos = std::min(pos + page, si.nMax); break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    // nTrackPos holds the full 32-bit position, while the scroll message itself carries only 16
    // bits of it.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = si.nTrackPos; break;
    default: break;
  }
  return pos;
}
}  // namespace

void CTreeListCtrl::OnHScroll(UINT code, UINT, CScrollBar*) {
  OV4_TRACE();
  SCROLLINFO si{UINT(sizeof(SCROLLINFO)), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_HORZ, &si);
  ::SetScrollPos(m_hWnd, SB_HORZ, scrolled_position(si, code), TRUE);
  // Header and rows are both redrawn at once, so the headings stay above their columns while the
  // thumb is dragged.
  if (m_wndHeader.m_hWnd) m_wndHeader.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CTreeListCtrl::OnVScroll(UINT code, UINT, CScrollBar*) {
  OV4_TRACE();
  SCROLLINFO si{UINT(sizeof(SCROLLINFO)), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_VERT, &si);
  const int pos = scrolled_position(si, code);
  CRect client;
  GetClientRect(&client);
  // Back at the start with room for the whole range, the bar may no longer be needed, so the
  // layout is worked out again. The new position has to be set after this, because SetVertScroll
  // writes back the one it read.
  if (pos == si.nMin && m_nItemHeight > 0 && client.Height() / m_nItemHeight >= si.nMax - si.nMin + 1) Layout();
  ::SetScrollPos(m_hWnd, SB_VERT, pos, TRUE);
  Repaint();
}

LRESULT CTreeListCtrl::OnMouseWheel(WPARAM wParam, LPARAM) {
  OV4_TRACE();
  m_wndTip.Hide();
  // Each notch moves a whole page.
  const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
  // One request is posted per wheel message: a delta of 120 gives 1 and pages up, -120 gives -1
  // and pages down.
  PostMessage(WM_VSCROLL, notches < 1 ? SB_PAGEDOWN : SB_PAGEUP, 0);
  return TRUE;
}

// ---- Painting ----------------------------------------------------------------------------------------------

void CTreeListCtrl::OnPaint() {
  OV4_TRACE();
  CPaintDC dc(this);
  HPALETTE oldPalette = nullptr;
  if (dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) {
    oldPalette = ::SelectPalette(dc.m_hDC, static_cast<HPALETTE>(m_Palette.GetSafeHandle()), FALSE);
    ::RealizePalette(dc.m_hDC);
  }
  ::ExcludeClipRect(dc.m_hDC, m_rcHeader.left, m_rcHeader.top, m_rcHeader.right, m_rcHeader.bottom);
  // The off-screen DC lives only inside this block, so it is gone before the palette is put back
  // and before `dc` ends.
  if (GetState(TLS_OFFSCREEN)) {
    CTreeListDC offscreen(&dc);
    DrawCtrl(&offscreen);
  } else {
    DrawCtrl(&dc);
  }
  if (oldPalette) ::SelectPalette(dc.m_hDC, oldPalette, FALSE);
}

void CTreeListCtrl::DrawCtrl(CDC* dc) {
  CRect clip;
  ::GetClipBox(dc->m_hDC, &clip);
  // One normal and one bold cell font for the paint, from the parent's current font.
  LOGFONTW lf{};
  CWnd* parent = GetParent();
  auto parentFont = parent ? reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT)) : nullptr;
  // Without a font from the parent the control's own one serves as the model.
  if (!parentFont || GetObjectW(parentFont, sizeof lf, &lf) != int(sizeof lf)) m_Font.GetLogFont(&lf);
  CFont normal, bold;
  // The weight is set for both fonts, so a bold parent font does not turn plain rows bold.
  lf.lfWeight = FW_NORMAL;
  normal.CreateFontIndirect(&lf);
  lf.lfWeight = FW_BOLD;
  bold.CreateFontIndirect(&lf);
  // These point at locals and hold only for this paint. They are cleared below before the fonts
  // are destroyed, and DrawItemText accepts null.
  m_pPaintFonts[0] = &normal;
  m_pPaintFonts[1] = &bold;
  DrawBkgnd(dc, clip);
  DrawItems(dc, clip);
  m_pPaintFonts[0] = m_pPaintFonts[1] = nullptr;
}

// Lies under everything else. With TLC_BKGNDIMAGE the rows are not filled and the bitmap shows
// through; otherwise DrawItems paints the row colours over this.
void CTreeListCtrl::DrawBkgnd(CDC* dc, const CRect& clip) {
  if (IsWindowEnabled()) {
    if (m_dwStyle & TLC_BKGNDIMAGE) DrawBkgndBmp(dc, clip, &m_bmpBkBitmap);
    else dc->FillSolidRect(&clip, (m_dwStyle & TLC_BKGNDCOLOR) ? m_crBkColor : m_crBkColorNormal);
  } else {
    if (m_dwStyle & TLC_BKGNDIMAGE) DrawBkgndBmp(dc, clip, &m_bmpBkDisable);
    else dc->FillSolidRect(&clip, (m_dwStyle & TLC_BKGNDCOLOR) ? m_crBkColorDisabled : m_crBkColorDisabledNormal);
  }
}

void CTreeListCtrl::DrawBkgndBmp(CDC* dc, const CRect& clip, CBitmap* bitmap) {
  BITMAP info{};
  // The sizes must be positive: they are the steps of the loops below and the divisor for the
  // first tile.
  if (!bitmap->GetSafeHandle() || !bitmap->GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0) return;
  const int saved = ::SaveDC(dc->m_hDC);
  ::IntersectClipRect(dc->m_hDC, clip.left, clip.top, clip.right, clip.bottom);
  CDC tile;
  tile.CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(tile.m_hDC, bitmap->GetSafeHandle());
  // Tiles from the client area's top; they move with horizontal scrolling only.
  const int h = ::GetScrollPos(m_hWnd, SB_HORZ);
  // The first tile starts left of the edge when scrolled: at position 70 with a 32-pixel bitmap, x
  // begins at -6.
  for (int y = 0; y < m_rcClient.bottom; y += info.bmHeight)
    for (int x = -(h % info.bmWidth); x < m_rcClient.right; x += info.bmWidth)
      dc->BitBlt(x, y, info.bmWidth, info.bmHeight, &tile, 0, 0, SRCCOPY);
  ::SelectObject(tile.m_hDC, old);
  ::RestoreDC(dc->m_hDC, saved);
}

COLORREF CTreeListCtrl::RowColor(int row) {
  // The parity is the row's own, so colours stay with their rows while scrolling.
  if (IsWindowEnabled()) {
    if (m_dwStyle & TLC_DOUBLECOLOR) return row % 2 ? m_crBkColorOdd : m_crBkColorEven;
    return m_crBkColorNormal;
  }
  if (m_dwStyle & TLC_DOUBLECOLOR) return row % 2 ? m_crBkColorDisabledOdd : m_crBkColorDisabledEven;
  return m_crBkColorDisabledNormal;
}

void CTreeListCtrl::DrawItems(CDC* dc, const CRect&) {
  // An empty list shows only the background, without the extended grid rows.
  if (GetCount() == 0 || m_nItemHeight <= 0) return;
  // This pen stays selected for the whole loop and draws the grid lines in the cell methods, so a
  // method that selects another pen must put this one back.
  CPen grid(PS_SOLID, 1, m_crGridColor);
  HGDIOBJ oldPen = ::SelectObject(dc->m_hDC, grid.GetSafeHandle());
  HGDIOBJ oldFont = ::SelectObject(dc->m_hDC, m_Font.GetSafeHandle());
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const int h = ::GetScrollPos(m_hWnd, SB_HORZ), v = ::GetScrollPos(m_hWnd, SB_VERT);
  CRect row(m_rcTreeList.left - h, m_rcTreeList.top, m_rcTreeList.left - h + GetWidth(),
            m_rcTreeList.top + m_nItemHeight);
  // One row more than fits, to cover a partly shown one: top row 5 and 210 pixels of 20-pixel rows
  // give 16.
  const int last = v + m_rcTreeList.Height() / m_nItemHeight + 1;
  const int rows = GetVisibleCount();
  int i = v;
  // `i` runs along with the item as its index among the shown rows, which RowColor needs for the
  // parity.
  for (CTreeListItem* item = GetFirstShowItem(v); item && i <= last; item = GetNextShowItem(item, TRUE), ++i) {
    if (!(m_dwStyle & TLC_BKGNDIMAGE)) dc->FillSolidRect(&row, RowColor(i));
    DrawItem(dc, row, item);
    // Carries the row's line on from the last column to the edge of the client area.
    if ((m_dwStyle & TLC_HGRID_FULL) && row.right < m_rcClient.right)
      line(dc, row.right, row.bottom - 1, m_rcClient.right, row.bottom - 1);
    row.OffsetRect(0, m_nItemHeight);
  }
  // The grid closed under the last row.
  if (rows > 0 && (m_dwStyle & TLC_HGRID) && !(m_dwStyle & (TLC_HGRID_EXT | TLC_VGRID_EXT)))
    line(dc, row.left, row.top - 1, row.right - 1, row.top - 1);
  // Fills the space below the last item. With 4 rows, none scrolled off and last = 11, it paints 4
  // to 11; if items go on below the view, `i` is already past `last` and nothing happens.
  for (i = std::max(i, rows); i <= last; ++i) {
    if (!(m_dwStyle & TLC_BKGNDIMAGE)) dc->FillSolidRect(&row, RowColor(i));
    DrawGrid(dc, row);
    if ((m_dwStyle & TLC_HGRID_EXT) && (m_dwStyle & TLC_HGRID_FULL) && row.right < m_rcClient.right)
      line(dc, row.right, row.bottom - 1, m_rcClient.right, row.bottom - 1);
    row.OffsetRect(0, m_nItemHeight);
  }
  dc->SetBkMode(oldMode);
  ::SelectObject(dc->m_hDC, oldFont);
  ::SelectObject(dc->m_hDC, oldPen);
}

// Draws the grid of the empty rows, which is why it asks for the _EXT styles. Column 0 also needs
// TLC_TGRID, the style that gives its cells a line in item rows.
void CTreeListCtrl::DrawGrid(CDC* dc, const CRect& row) {
  int x = row.left;
  for (int column : ShownColumns()) {
    const int width = m_arColumns[size_t(column)]->GetWidth();
    if (width > 0) {
      const CRect cell(x, row.top, x + width, row.bottom);
      if (column == 0) {
        if ((m_dwStyle & TLC_HGRID_EXT) && (m_dwStyle & TLC_TGRID))
          line(dc, cell.left, cell.bottom - 1, cell.right - 1, cell.bottom - 1);
      } else if (m_dwStyle & TLC_HGRID_EXT) {
        line(dc, cell.left, cell.bottom - 1, cell.right, cell.bottom - 1);
      }
      // Drawn upwards to top - 1 because the end point is left out; the last pixel set is the one
      // at cell.top.
      if (m_dwStyle & TLC_VGRID_EXT) line(dc, cell.right - 1, cell.bottom - 1, cell.right - 1, cell.top - 1);
    }
    x += width;
  }
}

// Goes from back to front: the row's fill, then the cells in display order, then the focus
// rectangle, which the cells would otherwise cover.
void CTreeListCtrl::DrawItem(CDC* dc, const CRect& row, CTreeListItem* item) {
  DrawItemBkgnd(dc, row, item);
  int x = row.left;
  for (int column : ShownColumns()) {
    const int width = m_arColumns[size_t(column)]->GetWidth();
    // A column of zero width stays in the order but has nothing to paint.
    if (width > 0) {
      const CRect cell(x, row.top, x + width, row.bottom);
      if (column == 0) {
        if (m_dwStyle & TLC_TREELIST) DrawItemTree(dc, cell, item, column);
        else DrawItemMain(dc, cell, item, column);
      } else {
        DrawItemList(dc, cell, item, column);
      }
    }
    x += width;
  }
  if (item == m_pFocusItem) {
    CRect focus = row;
    // The focus rectangle keeps off the grid lines, which the drag image ignores.
    if (!m_bDragPicture && (m_dwStyle & TLC_HGRID)) --focus.bottom;
    if (!m_bDragPicture && (m_dwStyle & TLC_VGRID)) --focus.right;
    COLORREF back;
    if (m_bDragPicture) back = m_crBkColor;
    else if (IsWindowEnabled()) back = (m_dwStyle & (TLC_BKGNDIMAGE | TLC_BKGNDCOLOR)) ? m_crBkColor : m_crBkColorNormal;
    else back = (m_dwStyle & (TLC_BKGNDIMAGE | TLC_BKGNDCOLOR)) ? m_crBkColorDisabled : m_crBkColorDisabledNormal;
    const COLORREF oldBack = dc->SetBkColor(back), oldText = dc->SetTextColor(m_crTextColor);
    ::DrawFocusRect(dc->m_hDC, &focus);
    // The DC is shared with the rows still to come, so its colours are put back.
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
  }
}

// Picks at most one fill, in this order: drag image, drop target, selection. Without
// TLC_SHOWSELFULLROWS a selected row gets none here, and DrawItemText fills behind its texts
// instead.
void CTreeListCtrl::DrawItemBkgnd(CDC* dc, const CRect& row, CTreeListItem* item) {
  CRect area = row;
  if (m_dwStyle & TLC_HGRID) --area.bottom;
  if (m_dwStyle & TLC_VGRID) --area.right;
  COLORREF fill = 0;
  bool filled = false;
  if (m_bDragPicture) {
    // The drag image fills the dragged rows only, whatever the row style.
    if (!item->GetSelected()) return;
    fill = GetState(TLS_FOCUS) ? m_crSelectedColor : m_crInactiveColor;
    filled = true;
  } else if (item == m_pTargetItem) {
    fill = m_crTargetColor;
    filled = true;
  } else if (item->GetSelected() && (m_dwStyle & TLC_SHOWSELFULLROWS)) {
    // Without the focus a selection shows only under TLC_SHOWSELALWAYS, and then in the inactive
    // colour.
    if (!GetState(TLS_FOCUS)) {
      if (m_dwStyle & TLC_SHOWSELALWAYS) fill = m_crInactiveColor, filled = true;
    } else {
      fill = item == GetSelectedItem() ? m_crAnchorColor : m_crSelectedColor;
      filled = true;
    }
  }
  if (!filled) return;
  // The exclusions made next are part of the DC's clip region; restoring it lets the boxes and
  // images be drawn there afterwards.
  const int saved = ::SaveDC(dc->m_hDC);
  DrawItemExclude(dc, row, item);
  dc->FillSolidRect(&area, fill);
  ::RestoreDC(dc->m_hDC, saved);
}

void CTreeListCtrl::DrawItemExclude(CDC* dc, const CRect& row, CTreeListItem* item) {
  // Column 0 can stand anywhere in the display order. If it is not shown there are no boxes to
  // spare.
  const int left = ColumnLeft(0);
  if (left < 0) return;
  const CRect cell(row.left + left, row.top, row.left + left + m_arColumns[0]->GetWidth(), row.bottom);
  int x = cell.left + 2;
  if (m_dwStyle & TLC_TREELIST) x += (item->m_nLevel - 1) * 16;
  if (m_dwStyle & (TLC_TREELINE | TLC_BUTTON)) x += 16;
  // Keeps the fill out from behind one box, cut to the cell so that a narrow column does not spare
  // part of its neighbour. In a cell from 0 to 30, a check box at 18 spares 18 to 30; an image
  // after it starts at 34 and spares nothing.
  auto exclude = [&](bool shown, int width) {
    if (!shown) return;
    const CRect slot(std::max(x, cell.left), cell.top, std::min(x + width, cell.right), cell.bottom);
    if (!slot.IsRectEmpty()) ::ExcludeClipRect(dc->m_hDC, slot.left, slot.top, slot.right, slot.bottom);
    x += width;
  };
  // The order and the widths of 16, 8 and 16 have to match DrawItemSlots, or the fill would run
  // under an image.
  exclude((m_dwStyle & TLC_CHECKBOX) && item->IsShowCheckBox(), 16);
  exclude((m_dwStyle & TLC_LOCKBOX) && item->IsShowLockBox(), 8);
  exclude((m_dwStyle & TLC_IMAGE) && item->IsShowTreeImage(), 16);
}

void CTreeListCtrl::DrawItemSlots(CDC* dc, const CRect& clip, CRect& slot, CTreeListItem* item, BOOL tree) {
  // slot.left is where the boxes start; it ends where the text part starts.
  const int y = slot.top + (m_nItemHeight - 16) / 2;
  // The row under a drag is drawn with its images blended, whether it is a valid target or just
  // hovered; the drag image leaves this out.
  const UINT blend = !m_bDragPicture && (item == m_pTargetItem || item == m_pHoverItem) ? ILD_BLEND25 : 0;
  // Clipped to the cell and also to the box, so a picture wider than its slot does not spill into
  // the next. The position moves on even without an image list, which keeps the text in place.
  auto draw = [&](CImageList* list, int image, int width) {
    const CRect box(slot.left, slot.top, slot.left + width, slot.bottom);
    if (list && list->GetSafeHandle()) {
      const int saved = ::SaveDC(dc->m_hDC);
      ::IntersectClipRect(dc->m_hDC, clip.left, clip.top, clip.right, clip.bottom);
      ::IntersectClipRect(dc->m_hDC, box.left, box.top, box.right, box.bottom);
      list->Draw(dc, image, CPoint(slot.left, y), ILD_TRANSPARENT | blend);
      ::RestoreDC(dc->m_hDC, saved);
    }
    slot.left += width;
  };
  if ((m_dwStyle & TLC_CHECKBOX) && item->IsShowCheckBox()) draw(&m_imgCheck, item->GetCheck(), 16);
  if ((m_dwStyle & TLC_LOCKBOX) && item->IsShowLockBox()) draw(&m_imgLock, item->GetLock(), 8);
  if ((m_dwStyle & TLC_IMAGE) && item->IsShowTreeImage()) {
    const bool anchor = item == GetSelectedItem();
    int image;
    // The expanded pictures need the tree view, an open item and at least one child; an open item
    // without children keeps its plain picture.
    if (tree && expanded(item) && item->m_pChild) image = anchor ? item->m_nExpandSelectedImage : item->m_nExpandImage;
    else image = anchor ? item->m_nSelectedImage : item->m_nImage;
    draw(m_pImageList, image, 16);
  }
  // The same gap that SlotsWidth adds, so that measured and painted text begin at one place.
  if (m_dwStyle & (TLC_LOCKBOX | TLC_IMAGE)) slot.left += 2;
}

void CTreeListCtrl::DrawItemTree(CDC* dc, const CRect& cell, CTreeListItem* item, int column) {
  const CRect clip(cell.left + 2, cell.top, cell.right - 3, cell.bottom);
  if (clip.IsRectEmpty()) return;
  int x = cell.left + 2;
  if (item->m_nLevel > 1) {
    // The ancestors' lines: one cell per level above the item's own.
    std::vector<CTreeListItem*> ancestors(size_t(item->m_nLevel), nullptr);
    // Indexed by level, with slot 0 unused: an item on level 4 fills slots 1 to 3. The walk ends
    // at the root, whose level is below 1.
    for (CTreeListItem* p = item->m_pParent; p && p->m_nLevel >= 1; p = p->m_pParent)
      ancestors[size_t(p->m_nLevel)] = p;
    for (int level = 1; level < item->m_nLevel; ++level) {
      CTreeListItem* a = ancestors[size_t(level)];
      // A line passes through this row only if the ancestor has a sibling further down. For a
      // level 3 item whose parent is a last child but whose grandparent is not, the first cell
      // gets a line and the second stays empty.
      if (a && a->m_pNext && (level != 1 || (m_dwStyle & TLC_ROOTLINE)))
        DrawItemTreeLine(dc, clip, CRect(x, cell.top, x + 16, cell.bottom), kLineUp | kLineDown);
      x += 16;
    }
  }
  if (m_dwStyle & (TLC_TREELINE | TLC_BUTTON)) {
    const CRect own(x, cell.top, x + 16, cell.bottom);
    DWORD parts;
    // Root items have no vertical part without TLC_ROOTLINE, and the very first one has nothing
    // above it to join.
    if (item->m_nLevel == 1 && !(m_dwStyle & TLC_ROOTLINE)) parts = kLineRight;
    else if (item->m_nLevel == 1 && !item->m_pPrev) parts = item->m_pNext ? kLineRight | kLineDown : kLineRight;
    else parts = item->m_pNext ? kLineUp | kLineRight | kLineDown : kLineUp | kLineRight;
    DrawItemTreeLine(dc, clip, own, parts);
    if (m_dwStyle & TLC_BUTTON) {
      // Until an item has been expanded once it shows the grey plus, whether or not it has
      // children. After that a button appears only if there are any.
      if (!item->GetState(TLIS_EXPANDEDONCE)) DrawItemTreeButton(dc, clip, own, kButtonUnknown);
      else if (item->m_pChild) DrawItemTreeButton(dc, clip, own, expanded(item) ? kButtonMinus : kButtonPlus);
    }
    x += 16;
  }
  // The slots get the rest of the cell, and DrawItemSlots moves slot.left on to where the text
  // begins.
  CRect slot(x, cell.top, cell.right, cell.bottom);
  DrawItemSlots(dc, clip, slot, item, TRUE);
  DrawItemTreeText(dc, cell, item, column, slot.left);
  if (m_dwStyle & TLC_TGRID) line(dc, cell.left, cell.bottom - 1, cell.right - 1, cell.bottom - 1);
  if (m_dwStyle & TLC_VGRID) line(dc, cell.right - 1, cell.bottom - 1, cell.right - 1, cell.top - 1);
}

// Column 0 without the tree style: no indentation, lines or buttons, so the boxes start right at
// the margin.
void CTreeListCtrl::DrawItemMain(CDC* dc, const CRect& cell, CTreeListItem* item, int column) {
  const CRect clip(cell.left + 2, cell.top, cell.right - 3, cell.bottom);
  if (clip.IsRectEmpty()) return;
  CRect slot(cell.left + 2, cell.top, cell.right, cell.bottom);
  DrawItemSlots(dc, clip, slot, item, FALSE);
  DrawItemTreeText(dc, cell, item, column, slot.left);
  if (m_dwStyle & TLC_TGRID) line(dc, cell.left, cell.bottom - 1, cell.right - 1, cell.bottom - 1);
  if (m_dwStyle & TLC_VGRID) line(dc, cell.right - 1, cell.bottom - 1, cell.right - 1, cell.top - 1);
}

void CTreeListCtrl::DrawItemList(CDC* dc, const CRect& cell, CTreeListItem* item, int column) {
  // The text's fill reaches cell.right, so the vertical grid line has to be drawn after it.
  DrawItemListText(dc, cell, item, column);
  if (m_dwStyle & TLC_HGRID) line(dc, cell.left, cell.bottom - 1, cell.right, cell.bottom - 1);
  if (m_dwStyle & TLC_VGRID) line(dc, cell.right - 1, cell.bottom - 1, cell.right - 1, cell.top - 1);
}

void CTreeListCtrl::DrawItemTreeLine(CDC* dc, const CRect& clip, const CRect& cell, DWORD parts) {
  if (!(m_dwStyle & TLC_TREELINE) || clip.IsRectEmpty()) return;
  const int saved = ::SaveDC(dc->m_hDC);
  ::IntersectClipRect(dc->m_hDC, clip.left, clip.top, clip.right, clip.bottom);
  ::IntersectClipRect(dc->m_hDC, cell.left, cell.top, cell.right, cell.bottom);
  // The centre lies one pixel up and left of the middle: a 16-pixel cell at 18 gives cx = 25, and
  // its right-hand part sets the pixels 25, 27, 29, 31 and 33.
  const int cx = cell.left + cell.Width() / 2 - 1, cy = cell.top + cell.Height() / 2 - 1;
  // Dotted: every second pixel from the centre.
  if (parts & kLineLeft)
    for (int x = cx; x >= cell.left; x -= 2) dc->SetPixel(x, cy, m_crTreeLineColor);
  if (parts & kLineRight)
    for (int x = cx; x < cell.right; x += 2) dc->SetPixel(x, cy, m_crTreeLineColor);
  if (parts & kLineUp)
    for (int y = cy; y >= cell.top; y -= 2) dc->SetPixel(cx, y, m_crTreeLineColor);
  if (parts & kLineDown)
    for (int y = cy; y < cell.bottom; y += 2) dc->SetPixel(cx, y, m_crTreeLineColor);
  ::RestoreDC(dc->m_hDC, saved);
}

void CTreeListCtrl::DrawItemTreeButton(CDC* dc, const CRect& clip, const CRect& cell, int kind) {
  if (clip.IsRectEmpty()) return;
  const int saved = ::SaveDC(dc->m_hDC);
  ::IntersectClipRect(dc->m_hDC, clip.left, clip.top, clip.right, clip.bottom);
  const int cx = cell.left + cell.Width() / 2 - 1, cy = cell.top + cell.Height() / 2 - 1;
  // Nine pixels square around the centre, painted over the tree line that DrawItemTree has already
  // drawn there.
  const CRect box(cx - 4, cy - 4, cx + 5, cy + 5);
  dc->FillSolidRect(&box, IsWindowEnabled() ? RGB(255, 255, 255) : RGB(208, 208, 208));
  CBrush frame(m_crTreeLineColor);
  ::FrameRect(dc->m_hDC, &box, static_cast<HBRUSH>(frame.GetSafeHandle()));
  CPen pen(PS_SOLID, 1, kind == kButtonUnknown ? m_crTreeLineColor : RGB(0, 0, 0));
  // The old pen must come back before `pen` is destroyed, and the grid lines drawn afterwards
  // depend on it.
  HGDIOBJ old = ::SelectObject(dc->m_hDC, pen.GetSafeHandle());
  // Five pixels, from cx - 2 to cx + 2; the upright stroke below turns the minus into a plus for
  // both other kinds.
  line(dc, cx - 2, cy, cx + 3, cy);
  if (kind != kButtonMinus) line(dc, cx, cy - 2, cx, cy + 3);
  ::SelectObject(dc->m_hDC, old);
  ::RestoreDC(dc->m_hDC, saved);
}

void CTreeListCtrl::DrawItemTreeText(CDC* dc, const CRect& cell, CTreeListItem* item, int column, int x) {
  // The fill stops one pixel above the bottom, where the grid line goes; the text keeps a margin
  // of 2 on the left and 3 on the right.
  DrawItemText(dc, CRect(x, cell.top, cell.right, cell.bottom - 1), CRect(x + 2, cell.top, cell.right - 3, cell.bottom),
               item, column);
}

void CTreeListCtrl::DrawItemListText(CDC* dc, const CRect& cell, CTreeListItem* item, int column) {
  DrawItemText(dc, CRect(cell.left, cell.top, cell.right, cell.bottom - 1),
               CRect(cell.left + 2, cell.top, cell.right - 3, cell.bottom), item, column);
}

// Chooses the text colour and, for selected rows, fills `fill` behind the text. The choices follow
// those of DrawItemBkgnd, so a new row state has to be added in both.
void CTreeListCtrl::DrawItemText(CDC* dc, const CRect& fill, const CRect& text, CTreeListItem* item, int column) {
  if (fill.IsRectEmpty()) return;
  COLORREF color = m_crTextColor;
  if (m_bDragPicture) {
    // The dragged rows and the rows below them; no drop-target colours.
    bool below = false;
    for (CTreeListItem* p = item->m_pParent; p && !below; p = p->m_pParent) below = p->GetSelected();
    // Other rows leave no text in the drag image. Rows below a selected one are drawn in the plain
    // colour, without a fill.
    if (!item->GetSelected() && !below) return;
    if (item->GetSelected()) {
      COLORREF back = m_crInactiveColor;
      color = m_crInactiveTextColor;
      if (GetState(TLS_FOCUS)) {
        if (item == GetSelectedItem()) {
          const bool cell = (m_dwStyle & TLC_SHOWSELCOLUMN) && column == m_nSelectColumn;
          back = cell ? m_crTargetColor : m_crAnchorColor;
          color = cell ? m_crTargetTextColor : m_crAnchorTextColor;
        } else {
          back = m_crSelectedColor;
          color = m_crSelectedTextColor;
        }
      }
      dc->FillSolidRect(&fill, back);
    }
  } else if (item == m_pTargetItem) {
    // DrawItemBkgnd has already filled the target row, so only the text colour changes.
    color = m_crTargetTextColor;
  } else if (item->GetSelected()) {
    if (!GetState(TLS_FOCUS)) {
      if (m_dwStyle & TLC_SHOWSELALWAYS) {
        color = m_crInactiveTextColor;
        // With full-row selection the fill is there already, so it is painted here only without
        // that style.
        if (!(m_dwStyle & TLC_SHOWSELFULLROWS)) dc->FillSolidRect(&fill, m_crInactiveColor);
      }
    } else {
      COLORREF back;
      if (item == GetSelectedItem()) {
        // With TLC_SHOWSELCOLUMN the chosen cell of the anchor row stands out in the target
        // colours; the row's other cells take the anchor colours.
        const bool cell = (m_dwStyle & TLC_SHOWSELCOLUMN) && column == m_nSelectColumn;
        back = cell ? m_crTargetColor : m_crAnchorColor;
        color = cell ? m_crTargetTextColor : m_crAnchorTextColor;
      } else {
        back = m_crSelectedColor;
        color = m_crSelectedTextColor;
      }
      dc->FillSolidRect(&fill, back);
    }
  }
  // Tested after the fill, so a cell too narrow for text still shows its selection.
  if (text.Width() < 1 || text.Height() < 1) return;
  const COLORREF oldColor = dc->SetTextColor(color);
  // Outside DrawCtrl both entries are null, and the font already selected in the DC stays in use.
  CFont* font = m_pPaintFonts[item->GetState(TLIS_BOLD) ? 1 : 0];
  HGDIOBJ oldFont = font ? ::SelectObject(dc->m_hDC, font->GetSafeHandle()) : nullptr;
  LPCWSTR s = item->GetText(column);
  CRect r = text;
  dc->DrawText(s ? s : u"", -1, &r, m_arColumns[size_t(column)]->GetTextFormat());
  if (oldFont) ::SelectObject(dc->m_hDC, oldFont);
  dc->SetTextColor(oldColor);
}

// Also routes to the drag code, such as OnTimer and OnCancelMode. The ON_MESSAGE entries pass
// wParam and lParam unsplit, which OnNcCalcSize needs to change the rectangle in place and
// OnMouseWheel to read the delta.
BEGIN_MESSAGE_MAP(CTreeListCtrl, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_ENABLE()
  ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
  ON_MESSAGE(WM_NCPAINT, OnNcPaint)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_WM_DESTROY()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDownMessage)
  ON_WM_RBUTTONUP()
  ON_WM_MBUTTONDOWN()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_TIMER()
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()
