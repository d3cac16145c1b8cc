// The tree list's column header: its drawing, its dividers and the dragging of its captions.
#include <browser2/OV4.h>
#include <browser2/TLCDragWnd.h>
#include <browser2/TreeListCtrl.h>

#include "TreeListCtrlInternal.h"

#include <algorithm>

namespace {

// AfxFindResourceHandle searches the module chain for the cursor, so it is found even when it sits
// in an extension DLL instead of the executable.
HCURSOR load_cursor(UINT id) {
  LPCWSTR name = MAKEINTRESOURCEW(id);
  return LoadCursorW(AfxFindResourceHandle(name, RT_CURSOR), name);
}

}  // namespace

CTreeListHeaderCtrl::CTreeListHeaderCtrl()
    : m_crFaceColor(GetSysColor(COLOR_BTNFACE)),
      m_crHighlightColor(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_crShadowColor(GetSysColor(COLOR_BTNSHADOW)) {
  OV4_TRACE();
  // The class must be registered before Create passes its name to CreateEx. CS_DBLCLKS is what
  // makes Windows send the double-click messages that the handlers below rely on.
  TreeListRegisterClass(u"Velmar.TreeListHeaderCtrl", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                        LoadCursorW(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(5));
  // A stock object is only borrowed. The destructor and SetHeaderFont compare against this same
  // handle and detach it, so that the wrapper does not delete it.
  m_font.Attach(GetStockObject(SYSTEM_FIXED_FONT));
  m_hDivider = load_cursor(IDC_TREELIST_DIVIDER);
  m_hHiddenDivider = load_cursor(IDC_TREELIST_HIDDEN_DIVIDER);
}

CTreeListHeaderCtrl::~CTreeListHeaderCtrl() {
  OV4_TRACE();
  if (m_font.GetSafeHandle() == GetStockObject(SYSTEM_FIXED_FONT)) m_font.Detach();
  for (HCURSOR c : {m_hDivider, m_hHiddenDivider})
    if (c) DestroyCursor(c);
  // Both pointers are null unless a drag is under way, because EndDraging resets them, and
  // deleting null does nothing.
  delete m_pDragWnd;
  delete m_pDropWnd;
}

BOOL CTreeListHeaderCtrl::Create(DWORD style, const RECT& rect, CTreeListCtrl* owner, UINT id) {
  OV4_TRACE();
  m_dwStyle = style;
  m_pTreeListCtrl = owner;
  // Set before CreateEx because MFC calls PreSubclassWindow while the window is being created.
  // With the flag set, that hook skips loading the images, and a failed load is reported by the
  // return value here instead of an exception there.
  m_bCreated = TRUE;
  if (!CWnd::CreateEx(0, u"Velmar.TreeListHeaderCtrl", nullptr, style | WS_CHILD | WS_VISIBLE | 0x20, rect,
                      static_cast<CWnd*>(owner), id))
    return FALSE;
  return Create();
}

// Loads the image lists on both routes, creation and subclassing. The handle tests let it run
// again without reloading a list that already exists.
BOOL CTreeListHeaderCtrl::Create() {
  OV4_TRACE();
  // The width of 8 matches the strip that DrawHeaderContent and HitTest take off the right of a
  // sortable caption, and the 16 of the column images matches image_slot. Change them together.
  // Magenta is the transparent colour.
  if (!m_imgSort.GetSafeHandle() && !m_imgSort.Create(IDB_TREELIST_SORT, 8, 4, RGB(255, 0, 255))) return FALSE;
  if (!m_imgColumns.GetSafeHandle() && !m_imgColumns.Create(IDB_TREELIST_COLUMNS, 16, 4, RGB(255, 0, 255)))
    return FALSE;
  m_pColumnImages = &m_imgColumns;
  return TRUE;
}

void CTreeListHeaderCtrl::PreSubclassWindow() {
  OV4_TRACE();
  CWnd::PreSubclassWindow();
  // Reached with the flag clear when an existing window is subclassed instead of made through
  // Create. This hook has no return value, so failure has to be thrown.
  if (!m_bCreated && !Create()) AfxThrowMemoryException();
}

// Builds a separate font from the owner's LOGFONT, so the header's copy does not depend on the
// lifetime of the owner's. If the owner has no usable font, the present one stays. The stored
// height is not touched; SetHeaderHeight(-1) derives it from the new font.
void CTreeListHeaderCtrl::SetHeaderFont() {
  OV4_TRACE();
  if (!m_pTreeListCtrl) return;
  CFont* font = m_pTreeListCtrl->GetFont();
  LOGFONTW lf{};
  if (!font || !font->GetSafeHandle() || !font->GetLogFont(&lf)) return;
  if (m_font.GetSafeHandle() == GetStockObject(SYSTEM_FIXED_FONT)) m_font.Detach();
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
}

// Stores the height and returns the previous one, without moving the window; OnLayout applies it.
// Passing -1 derives it from the font, whose lfHeight is negative when it gives character height:
// -12 and 12 both yield 18, and 0 yields 20.
int CTreeListHeaderCtrl::SetHeaderHeight(int height) {
  OV4_TRACE();
  const int old = m_nHeaderHeight;
  if (height == -1) {
    LOGFONTW lf{};
    m_font.GetLogFont(&lf);
    const int h = lf.lfHeight;
    height = h > 0 ? h + 6 : h < 0 ? 6 - h : 20;
  }
  m_nHeaderHeight = height;
  return old;
}

int CTreeListHeaderCtrl::GetHeaderWidth() {
  OV4_TRACE();
  return m_pTreeListCtrl ? m_pTreeListCtrl->GetWidth() : 0;
}

// Gives the columns in display order, leaving out entries that are not valid column indices.
// Without an owner the list is empty, so the loops over it do nothing. It is a copy, unaffected by
// later changes to m_arShows.
std::vector<int> CTreeListHeaderCtrl::Shown() {
  std::vector<int> out;
  if (!m_pTreeListCtrl) return out;
  for (int c : m_pTreeListCtrl->m_arShows)
    if (c >= 0 && c < m_pTreeListCtrl->GetColumns()) out.push_back(c);
  return out;
}

// Adding this to a client x gives a content x, measured from the left of the first shown column;
// subtracting it goes back. It is 0 until the owner has a window.
int CTreeListHeaderCtrl::ScrollPos() {
  return m_pTreeListCtrl && m_pTreeListCtrl->m_hWnd ? ::GetScrollPos(m_pTreeListCtrl->m_hWnd, SB_HORZ) : 0;
}

// The rectangle is in content coordinates, with no scrolling applied. With column 2 (100 wide)
// shown before column 0 (50 wide), column 0 spans 100 to 150. For a column that is not shown it
// returns FALSE and leaves the output as it was.
BOOL CTreeListHeaderCtrl::GetHeaderRect(RECT* out, int column) {
  OV4_TRACE();
  m_pTreeListCtrl->GetColumnInfo(column);  // a column outside the owner's raises
  int x = 0;
  for (int c : Shown()) {
    const int w = m_pTreeListCtrl->GetColumnInfo(c)->GetWidth();
    if (c == column) {
      *out = CRect(x, 0, x + w, GetHeaderHeight());
      return TRUE;
    }
    x += w;
  }
  return FALSE;
}

// Position of the column among the sort keys, 0 being the first key, or -1 if it is not sorted on.
int CTreeListHeaderCtrl::GetSortIndex(int column) {
  OV4_TRACE();
  const auto& sorts = m_pTreeListCtrl->m_arSorts;
  auto it = std::find(sorts.begin(), sorts.end(), column);
  return it == sorts.end() ? -1 : int(it - sorts.begin());
}

DWORD CTreeListHeaderCtrl::SetStyle(DWORD style) {
  OV4_TRACE();
  const DWORD old = m_dwStyle;
  m_dwStyle = style;
  return old;
}

LRESULT CTreeListHeaderCtrl::OnLayout(WPARAM, LPARAM lParam) {
  OV4_TRACE();
  auto* area = reinterpret_cast<RECT*>(lParam);
  if (!area) return FALSE;
  const int height = GetHeaderHeight();
  // The caller's rectangle is trimmed in place, so the caller sees the area the header took. With
  // a height of 20, an area 200 high is cut to 20, while one 15 high is used whole.
  if (area->bottom - area->top >= height) area->bottom = area->top + height;
  MoveWindow(area, TRUE);
  return TRUE;
}

// ---- Painting ----------------------------------------------------------------------------------------------

void CTreeListHeaderCtrl::OnPaint() {
  OV4_TRACE();
  CPaintDC dc(this);
  if (m_bOffscreen) {
    // Declared after the paint DC and in an inner scope, so it is destroyed while the paint DC is
    // still valid.
    CTreeListDC offscreen(&dc);
    DrawCtrl(&offscreen);
  } else {
    DrawCtrl(&dc);
  }
}

void CTreeListHeaderCtrl::DrawCtrl(CDC* dc) {
  CRect clip;
  ::GetClipBox(dc->m_hDC, &clip);
  if (clip.IsRectEmpty()) return;
  CRect client;
  GetClientRect(&client);
  if (m_pTreeListCtrl && (m_pTreeListCtrl->GetStyle() & TLC_BKGNDCOLOR)) {
    dc->FillSolidRect(&client, m_crDarkColor);
  } else {
    dc->FillSolidRect(&client, m_crFaceColor);
    dc->Draw3dRect(&client, m_crHighlightColor, m_crShadowColor);
  }
  DrawHeaders(dc);
}

void CTreeListHeaderCtrl::DrawHeaders(CDC* dc) {
  const int total = GetHeaderWidth();
  if (total == 0) return;
  CRect client;
  GetClientRect(&client);
  const int scroll = ScrollPos();
  // The band covers all columns at their scrolled place. With a scroll of 30 and a total of 200 it
  // runs from -30 to 170, and the client area beyond it keeps the background from DrawCtrl.
  CRect band(-scroll, 0, total - scroll, client.bottom);
  dc->FillSolidRect(&band, m_crFaceColor);
  dc->Draw3dRect(&band, m_crHighlightColor, m_crShadowColor);
  int x = -scroll;
  for (int c : Shown()) {
    const int w = m_pTreeListCtrl->GetColumnInfo(c)->GetWidth();
    if (w > 0) {
      const CRect cell(x, 0, x + w, GetHeaderHeight());
      // Cells scrolled out of view are not drawn, but x still advances past them so that later
      // cells land correctly.
      if (cell.right >= client.left && client.right >= cell.left) DrawHeader(dc, cell, c);
    }
    x += w;
  }
}

void CTreeListHeaderCtrl::DrawHeader(CDC* dc, const CRect& cell, int column) {
  // m_nActiveColumn keeps its value after a drag ends, so it counts only together with the flag.
  const bool active = m_bDragging && column == m_nActiveColumn;
  if (active && !cell.IsRectEmpty()) {
    CBrush blue(RGB(0, 0, 255));
    ::FrameRect(dc->m_hDC, &cell, static_cast<HBRUSH>(blue.GetSafeHandle()));
  }
  CRect edges(cell.left, cell.top + 2, cell.right, cell.bottom - 2);
  if (!edges.IsRectEmpty() && !active) {
    const std::vector<int> shown = Shown();
    // The outermost edges are left to the band's 3D border; only inner boundaries get a divider.
    // The list cannot be empty here, as the column came from it.
    if (column != shown.front()) ::DrawEdge(dc->m_hDC, &edges, BDR_RAISEDINNER, BF_LEFT);
    if (column != shown.back()) ::DrawEdge(dc->m_hDC, &edges, BDR_RAISEDINNER, BF_RIGHT);
  }
  CRect content = cell;
  if (active) {
    // The dragged caption is shifted by one pixel to look pressed. For a cell from 0 to 100 the
    // content runs from 3 to 98 when active and from 2 to 96 otherwise.
    content.OffsetRect(1, 1);
  } else {
    content.right -= 1;
    content.bottom -= 1;
  }
  content.left += 2;
  content.right -= 3;
  if (content.Width() <= 0 || content.Height() <= 0) return;
  DrawHeaderContent(dc, cell, content, column);
}

namespace {

// Where a column's image goes in the content, which gives up its room (all of it when centred).
CRect image_slot(DWORD format, CRect& content) {
  CRect slot;
  if (format & TLF_IMAGE_RIGHT) {
    slot = CRect(content.right - 16, content.top, content.right, content.bottom);
    content.right -= 16;
  } else if (format & TLF_IMAGE_CENTER) {
    // In content narrower than 16 pixels the image sticks out on both sides, which is why the
    // drawing is also clipped to the cell.
    const int left = content.left + (content.Width() - 16) / 2;
    slot = CRect(left, content.top, left + 16, content.bottom);
    // A centred image leaves an empty content rectangle, so neither the text drawing nor the text
    // hit test applies to that column.
    content.right = content.left;
  } else {
    slot = CRect(content.left, content.top, content.left + 16, content.bottom);
    content.left += 16;
  }
  return slot;
}

// Clips to both rectangles at once. IntersectClipRect can only narrow the region already in force,
// and RestoreDC brings that region back for the cells that follow.
void draw_clipped(CDC* dc, CImageList* list, int image, CPoint at, const CRect& clip1, const CRect& clip2) {
  if (!list || !list->GetSafeHandle()) return;
  const int saved = ::SaveDC(dc->m_hDC);
  ::IntersectClipRect(dc->m_hDC, clip1.left, clip1.top, clip1.right, clip1.bottom);
  ::IntersectClipRect(dc->m_hDC, clip2.left, clip2.top, clip2.right, clip2.bottom);
  list->Draw(dc, image, at, ILD_TRANSPARENT);
  ::RestoreDC(dc->m_hDC, saved);
}

}  // namespace

void CTreeListHeaderCtrl::DrawHeaderContent(CDC* dc, const CRect& cell, CRect content, int column) {
  CTreeListColumnInfo* info = m_pTreeListCtrl->GetColumnInfo(column);
  const DWORD format = info->GetFormat();
  if ((format & TLF_SORTABLE) && !m_pTreeListCtrl->m_arSorts.empty()) {
    const int index = GetSortIndex(column);
    const bool up = (format & TLF_SORT_UP) != 0;
    // Image 0 marks a sortable column that is not a sort key, 1 and 2 the first key, 3 and 4 the
    // later keys. The lower number of each pair is for TLF_SORT_UP.
    const int image = index < 0 ? 0 : index == 0 ? (up ? 1 : 2) : (up ? 3 : 4);
    // The image is placed as 16 pixels high: in content 20 high it starts 2 below the top. One
    // clip is enough here, so the cell is passed twice.
    draw_clipped(dc, &m_imgSort, image, CPoint(content.right - 8, content.top + (content.Height() - 16) / 2), cell,
                 cell);
    content.right -= 8;
    if (content.Width() <= 0) return;
  }
  // A negative image index means the column has no image, and the text then keeps that room.
  if ((format & TLF_CAPTION_IMAGE) && info->GetImage() >= 0) {
    const CRect slot = image_slot(format, content);
    draw_clipped(dc, m_pColumnImages, info->GetImage(), CPoint(slot.left, content.top + (content.Height() - 16) / 2),
                 cell, slot);
  }
  content.left += 1;
  content.right -= 1;
  if (content.Width() > 0 && (format & TLF_CAPTION_TEXT)) {
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(dc->m_hDC, m_font.GetSafeHandle());
    dc->DrawText(info->GetText(), -1, &content, info->GetCaptionFormat());
    ::SelectObject(dc->m_hDC, oldFont);
    dc->SetBkMode(oldMode);
  }
}

// ---- Hit testing ----------------------------------------------------------------------------------------------

BOOL CTreeListHeaderCtrl::HitTestSize(int x, int y, int* result, int* column) {
  OV4_TRACE();
  const int scroll = ScrollPos(), total = GetHeaderWidth();
  if (!CRect(-scroll, 0, total + 2 - scroll, GetHeaderHeight()).PtInRect(CPoint(x, y))) return FALSE;
  const int X = x + scroll;
  int R = 0, best = -1, distance = 0;
  for (int c : Shown()) {
    CTreeListColumnInfo* info = m_pTreeListCtrl->GetColumnInfo(c);
    R += info->GetWidth();
    if (info->GetFormat(TLF_FIXEDWIDTH)) continue;
    if (R - 3 <= X && X < R && (best < 0 || R - X < distance)) best = c, distance = R - X;
    // The comparison is <= here and < above, so that on and right of a shared edge the later,
    // zero-width column takes the tie.
    if (R <= X && X <= R + 2 && (best < 0 || X - R <= distance)) best = c, distance = X - R;
  }
  if (best < 0) return FALSE;
  if (result)
    *result = m_pTreeListCtrl->GetColumnInfo(best)->GetWidth() > 0 ? TLHHT_ONDIVIDER : TLHHT_ONHIDDENDIVIDER;
  if (column) *column = best;
  return TRUE;
}

// Finds the caption under the point and reports its parts as combined flags, which may be 0. The
// content is cut down in the same sequence as in drawing: sort arrow, image, then text.
BOOL CTreeListHeaderCtrl::HitTest(int x, int y, int* result, int* column) {
  OV4_TRACE();
  const int scroll = ScrollPos(), height = GetHeaderHeight();
  const CPoint point(x, y);
  if (!CRect(-scroll, 0, GetHeaderWidth() - scroll, height).PtInRect(point)) return FALSE;
  int left = -scroll;
  for (int c : Shown()) {
    CTreeListColumnInfo* info = m_pTreeListCtrl->GetColumnInfo(c);
    const CRect cell(left, 0, left + info->GetWidth(), height);
    left = cell.right;
    if (!cell.PtInRect(point)) continue;
    int flags = 0;
    CRect content(cell.left + 2, cell.top, cell.right - 3, cell.bottom);
    // The margins take 2 and 3 pixels, so a cell of 5 or less has no inside to tell from its edge
    // and gets no edge flag.
    if (cell.Width() > 5 && !content.PtInRect(point)) flags = TLHHT_ONEDGE;
    const DWORD format = info->GetFormat();
    if (format & TLF_SORTABLE) {
      if (CRect(content.right - 8, content.top, content.right, content.bottom).PtInRect(point))
        flags |= TLHHT_ONSORTARROW;
      content.right -= 8;
    }
    if (content.Width() > 0 && (format & TLF_CAPTION_IMAGE)) {
      // image_slot also shrinks the content, so the text test below no longer covers the image.
      if (image_slot(format, content).PtInRect(point)) flags |= TLHHT_ONIMAGE;
    }
    if (content.Width() > 0 && (format & TLF_CAPTION_TEXT) && content.PtInRect(point)) flags |= TLHHT_ONTEXT;
    if (result) *result = flags;
    if (column) *column = c;
    return TRUE;
  }
  return FALSE;
}

// Finds the nearest place to drop a caption, up to 16 pixels beyond either end. Each gap reaches
// half a neighbouring column, or at least 16. With widths 100 and 40, content x 30 is before the
// first column, 60 and 110 are both after it, and 130 is after the second.
BOOL CTreeListHeaderCtrl::HitTestGaps(int x, int y, int* result, int* column) {
  OV4_TRACE();
  const int scroll = ScrollPos();
  if (!CRect(-16 - scroll, 0, GetHeaderWidth() + 16 - scroll, GetHeaderHeight()).PtInRect(CPoint(x, y)))
    return FALSE;
  const int X = x + scroll;
  const std::vector<int> shown = Shown();
  auto width = [&](size_t i) { return m_pTreeListCtrl->GetColumnInfo(shown[i])->GetWidth(); };
  int kind = 0, best = -1, distance = 0;
  if (!shown.empty()) {
    // Only the first column can yield TLHHT_GAPBEFORE; every other gap is named by the column on
    // its left. DoChecking relies on this.
    if (-16 <= X && X < 0) kind = TLHHT_GAPBEFORE, best = shown.front(), distance = -X;
    const int half = std::max(16, width(0) / 2);
    if (0 <= X && X <= half) kind = TLHHT_GAPBEFORE, best = shown.front(), distance = X;
  }
  int R = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    R += width(i);
    const int half = std::max(16, width(i) / 2);
    if (R - half <= X && X < R && (best < 0 || R - X < distance))
      kind = TLHHT_GAPAFTER, best = shown[i], distance = R - X;
    const int next = i + 1 < shown.size() ? std::max(16, width(i + 1) / 2) : 16;
    // The <= gives a tie to the later column, so a drop at an edge shared with zero-width columns
    // goes after the last of them.
    if (R <= X && X <= R + next && (best < 0 || X - R <= distance))
      kind = TLHHT_GAPAFTER, best = shown[i], distance = X - R;
  }
  if (best < 0) return FALSE;
  if (result) *result = kind;
  if (column) *column = best;
  return TRUE;
}

// ---- Mouse ---------------------------------------------------------------------------------------------------

void CTreeListHeaderCtrl::OnMouseMove(UINT, CPoint point) {
  OV4_TRACE();
  if (m_bSizing) {
    DoSizing(point.x);
  } else if (m_bDragging) {
    DoChecking(point.x, point.y);
    DoDraging(point.x, point.y);
  } else {
    int result = 0;
    if (HitTestSize(point.x, point.y, &result, nullptr)) {
      // The kind is stored as well as shown, because BeginSizing picks the same cursor from it.
      m_nDividerKind = result == TLHHT_ONDIVIDER ? 0 : 1;
      ::SetCursor(m_nDividerKind == 0 ? m_hDivider : m_hHiddenDivider);
    }
  }
  Default();
}

void CTreeListHeaderCtrl::OnLButtonDown(UINT, CPoint point) {
  OV4_TRACE();
  if (m_pTreeListCtrl) m_pTreeListCtrl->SetFocus();
  Default();
  // A press that arrives during a gesture must not start another or change m_nActiveColumn, which
  // the running one still uses.
  if (m_bSizing || m_bDragging) return;
  int result = 0, column = 0;
  // Dividers are tested first because their zones overlap the captions; the other way round, the
  // part inside a caption would start a drag.
  if (HitTestSize(point.x, point.y, &result, &column)) {
    m_nActiveColumn = column;
    m_nDividerKind = result == TLHHT_ONDIVIDER ? 0 : 1;
    BeginSizing(point.x);
  } else if (HitTest(point.x, point.y, &result, &column)) {
    // Set before BeginDraging, whose repaint already frames this column.
    m_nActiveColumn = column;
    BeginDraging(point.x, point.y);
  }
}

void CTreeListHeaderCtrl::OnLButtonUp(UINT, CPoint point) {
  OV4_TRACE();
  if (m_bSizing) EndSizing(point.x);
  else if (m_bDragging) EndDraging(point.x, point.y);
  Default();
}

void CTreeListHeaderCtrl::OnLButtonDblClk(UINT, CPoint point) {
  OV4_TRACE();
  Default();
  int column = 0;
  // The first click of the pair has begun and ended its own sizing by now, so both flags are
  // normally clear.
  if (!m_bSizing && !m_bDragging && HitTestSize(point.x, point.y, nullptr, &column))
    m_pTreeListCtrl->SetColumnWidth(column, -2, 0, 0);
}

LRESULT CTreeListHeaderCtrl::OnRButtonDown(WPARAM, LPARAM) {
  OV4_TRACE();
  if (m_pTreeListCtrl) m_pTreeListCtrl->SetFocus();
  return Default();
}

LRESULT CTreeListHeaderCtrl::OnRButtonDblClk(WPARAM, LPARAM lParam) {
  OV4_TRACE();
  const LRESULT r = Default();
  // This handler is mapped with ON_MESSAGE and gets the raw parameter; CPoint unpacks the signed
  // coordinates from it.
  const CPoint point(lParam);
  int column = 0;
  if (!m_bSizing && !m_bDragging && HitTestSize(point.x, point.y, nullptr, &column))
    m_pTreeListCtrl->SetColumnWidth(column, -1, 0, 0);
  return r;
}

// WM_CANCELMODE carries no position, so the cursor's is read. The gesture is finished there as if
// the button had been released, which includes carrying out a drop.
void CTreeListHeaderCtrl::OnCancelMode() {
  OV4_TRACE();
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  if (m_bSizing) EndSizing(point.x);
  if (m_bDragging) EndDraging(point.x, point.y);
  Default();
}

// ---- Sizing ------------------------------------------------------------------------------------------------

void CTreeListHeaderCtrl::RedrawOwner() {
  m_pTreeListCtrl->SetAllScroll();
  // RDW_UPDATENOW repaints before returning, so the columns follow the mouse instead of waiting
  // for the queue to empty.
  m_pTreeListCtrl->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// Needs m_nActiveColumn and m_nDividerKind to be set. The capture keeps moves and the release
// coming when the mouse leaves the narrow header. All three tracking calls get a content x, so
// scrolling between them does not distort the width.
void CTreeListHeaderCtrl::BeginSizing(int x) {
  OV4_TRACE();
  m_bSizing = TRUE;
  ::SetCapture(m_hWnd);
  ::SetCursor(m_nDividerKind == 0 ? m_hDivider : m_hHiddenDivider);
  m_pTreeListCtrl->GetColumnInfo(m_nActiveColumn)->BeginTrack(x + ScrollPos());
}

void CTreeListHeaderCtrl::DoSizing(int x) {
  OV4_TRACE();
  m_pTreeListCtrl->GetColumnInfo(m_nActiveColumn)->DoTrack(x + ScrollPos());
  RedrawOwner();
}

void CTreeListHeaderCtrl::EndSizing(int x) {
  OV4_TRACE();
  m_bSizing = FALSE;
  m_pTreeListCtrl->GetColumnInfo(m_nActiveColumn)->EndTrack(x + ScrollPos());
  RedrawOwner();
  ::ReleaseCapture();
}

// ---- Dragging a caption --------------------------------------------------------------------------------

BOOL CTreeListHeaderCtrl::BeginDraging(int x, int y) {
  OV4_TRACE();
  // Without either drag style no drag starts and the flag stays clear, so the later moves and the
  // release are treated as ordinary ones.
  if (!(m_dwStyle & (TLHS_DRAGDROP | TLHS_FULLDRAG))) return FALSE;
  m_bDragging = TRUE;
  ::SetCapture(m_hWnd);
  m_ptDragStart = CPoint(x, y);
  // Added to a later mouse position, this turns a content rectangle into the dragged client
  // rectangle. With a scroll of 30, a press at 50 gives -80; at 60 the shift is -20, so a column
  // at content x 100 is placed at 80, ten right of its original 70.
  m_ptDragOffset = CPoint(-ScrollPos() - x, -y);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return TRUE;
}

void CTreeListHeaderCtrl::DoChecking(int x, int y) {
  OV4_TRACE();
  int kind = 0, column = 0;
  if (HitTestGaps(x, y, &kind, &column)) {
    // The marker window is made on the first hit and reused for the rest of the drag. If creation
    // fails the pointer goes back to null, so the next move tries again.
    if (!m_pDropWnd) {
      m_pDropWnd = new CTLHDropWnd;
      if (!m_pDropWnd->Create(this)) {
        delete m_pDropWnd;
        m_pDropWnd = nullptr;
        return;
      }
    }
    int gap = 0;
    // A gap before a column is the very start, so its offset stays 0. Otherwise the widths are
    // added up through the named column: for 100, 50 and 80, the gap after the second is at 150.
    if (kind == TLHHT_GAPAFTER) {
      for (int c : Shown()) {
        gap += m_pTreeListCtrl->GetColumnInfo(c)->GetWidth();
        if (c == column) break;
      }
    }
    CPoint at(gap - ScrollPos(), 0);
    ClientToScreen(&at);
    m_pDropWnd->Show(at.x, at.y);
  } else if (m_pDropWnd) {
    m_pDropWnd->Hide();
  }
}

void CTreeListHeaderCtrl::DoDraging(int x, int y) {
  OV4_TRACE();
  auto dragged = [&] {
    CRect rect;
    GetHeaderRect(&rect, m_nActiveColumn);
    // Only TLHS_FULLDRAG lets the window follow the mouse vertically; otherwise it slides along
    // the header row.
    rect.OffsetRect(x + m_ptDragOffset.x, (m_dwStyle & TLHS_FULLDRAG) ? y + m_ptDragOffset.y : 0);
    ClientToScreen(&rect);
    return rect;
  };
  if (m_pDragWnd) {
    const CRect rect = dragged();
    m_pDragWnd->MoveWindow(&rect, TRUE);
    return;
  }
  const int cx = ::GetSystemMetrics(SM_CXDRAG), cy = ::GetSystemMetrics(SM_CYDRAG);
  // Movement past the system threshold on one axis is enough. Until then no window appears, so a
  // plain click shows none. Once the window exists this test is no longer reached, even if the
  // mouse returns to the start.
  if (std::abs(x - m_ptDragStart.x) <= cx && std::abs(y - m_ptDragStart.y) <= cy) return;
  const CRect rect = dragged();
  m_pDragWnd = new CTLHDragWnd;
  if (!m_pDragWnd->Create(rect.left, rect.top, rect.right, rect.bottom, this, m_nActiveColumn)) {
    delete m_pDragWnd;
    m_pDragWnd = nullptr;
    return;
  }
  m_pDragWnd->Show();
}

void CTreeListHeaderCtrl::EndDraging(int x, int y) {
  OV4_TRACE();
  // Cleared before the capture is released and the windows are destroyed, so messages sent by
  // those calls do not find a drag still running.
  m_bDragging = FALSE;
  ::ReleaseCapture();
  if (m_pDragWnd) {
    m_pDragWnd->Hide();
    // Destroyed before the delete, so the C++ object is still whole while its window handles the
    // destruction messages.
    m_pDragWnd->DestroyWindow();
    delete m_pDragWnd;
    m_pDragWnd = nullptr;
  }
  if (m_pDropWnd) {
    m_pDropWnd->Hide();
    m_pDropWnd->DestroyWindow();
    delete m_pDropWnd;
    m_pDropWnd = nullptr;
  }
  int kind = 0, column = 0;
  // This runs for plain clicks too, and they keep the order: in 0, 1, 2 a click on the left half
  // of 1 gives the gap after 0, which puts 1 back in its place. The right half names column 1
  // itself and is skipped.
  if (HitTestGaps(x, y, &kind, &column) && column != m_nActiveColumn) {
    std::vector<int>& order = m_pTreeListCtrl->m_arShows;
    auto self = std::find(order.begin(), order.end(), m_nActiveColumn);
    if (self != order.end()) {
      order.erase(self);
      // Looked up only after the erase, which invalidates iterators and shifts positions. Dragging
      // 0 behind 2 in 0, 1, 2, 3 leaves 1, 2, 3, and inserting after 2 gives 1, 2, 0, 3.
      auto at = std::find(order.begin(), order.end(), column);
      if (at != order.end()) {
        if (kind == TLHHT_GAPAFTER) ++at;
        order.insert(at, m_nActiveColumn);
      } else {
        order.push_back(m_nActiveColumn);
      }
    }
  }
  Invalidate();
  // The owner is repainted too, since the display order just changed is its own m_arShows.
  m_pTreeListCtrl->Invalidate();
}

BEGIN_MESSAGE_MAP(CTreeListHeaderCtrl, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_MESSAGE(HDM_LAYOUT, OnLayout)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
  ON_MESSAGE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()
