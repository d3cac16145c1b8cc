// The scrolling holder of expanding sections: records, layout, the eased open/close animation on
// timer 1, scrolling by bar, wheel and drag, and the section protocol messages.
#include <nkt/diagnostics.h>
#include <nkt/expanding_scrolling_dialog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const WCHAR kHolderClass[] = u"NKTExpandingScrollingDialog";
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kMenuExpandAll = 1;
constexpr UINT kMenuCollapseAll = 2;
// A section's command is this base plus its record index, so record 3 gets 103. Ids start at 1
// because TrackPopupMenu returns 0 when the menu is dismissed.
constexpr UINT kMenuFirstSection = 100;

// Each of red, green and blue scaled by 0.95 in single precision and truncated.
COLORREF darker(COLORREF c) {
  auto part = [](BYTE v) { return BYTE(float(v) * 0.95f); };
  return RGB(part(GetRValue(c)), part(GetGValue(c)), part(GetBValue(c)));
}

}  // namespace

// COLORREF keeps red in the low byte: red 237, green 236 and blue 234 become 225, 224 and 222,
// which is 0xDEE0E1.
CNKTExpandingScrollingDialog::CNKTExpandingScrollingDialog() : m_sectionColor(darker(0xEAECED)) {}

CNKTExpandingScrollingDialog::~CNKTExpandingScrollingDialog() {
  // The sections go first. The OnDestroy that DestroyWindow triggers runs the same removal again
  // and finds the records already free.
  CNKTExpandingScrollingDialog::RemoveAllSections();
  // The window goes while this class can still answer its messages.
  if (m_hWnd) DestroyWindow();
}

BOOL CNKTExpandingScrollingDialog::Create(const WCHAR* windowName, const RECT& rect, CWnd* parent) {
  {
    // The scope ends before the class and window are made, so only the cursor is loaded from the
    // resource library.
    CNKTResourceScope scope;
    m_hHandCursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_NKT_SCROLL_DIALOG));
  }
  WNDCLASSW known;
  // The class is registered once per module instance; a second holder finds it here and goes
  // straight to CreateEx.
  if (!GetClassInfoW(AfxGetInstanceHandle(), kHolderClass, &known)) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    // The plain procedure is enough, because MFC subclasses the window during CreateEx and routes
    // its messages to the message map.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.lpszClassName = kHolderClass;
    if (!RegisterClassW(&wc)) return FALSE;
  }
  return CreateEx(m_bClientEdge ? WS_EX_CLIENTEDGE : 0, kHolderClass, windowName, WS_CHILD | WS_VISIBLE, rect, parent,
                  NKT_SCROLLING_HOLDER_ID);
}

int CNKTExpandingScrollingDialog::OnCreate(LPCREATESTRUCTW cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  // Sections may be added before the holder has a window. Their dialogs and headers are made here;
  // once the flag below is set, AddSection makes them itself.
  for (int i = 0; i < int(m_records.size()); ++i)
    if (m_records[size_t(i)].section) CreateSectionWindows(i);
  m_bWindowsCreated = TRUE;
  m_scrollBar.Create(WS_CHILD | SBS_VERT | SBS_RIGHTALIGN, CRect(0, 0, 100, 100), this, NKT_SCROLLING_BAR_ID);
  return 0;
}

void CNKTExpandingScrollingDialog::OnDestroy() {
  // A parent gets WM_DESTROY before its children are destroyed, so the section and header windows
  // can still be taken down in the normal way along with their objects.
  RemoveAllSections();
  KillTimer(kAnimationTimer);  // the removals laid out once more
  CWnd::OnDestroy();
}

// ---- Records ------------------------------------------------------------------------------------

int CNKTExpandingScrollingDialog::AddSection(const WCHAR* title, CNKTExpandingSectionDlg* section, UINT templateId,
                                             HINSTANCE resources, BOOL visible) {
  // A record without a section would read as free and be handed out again.
  if (!section) return -1;
  // The record owns both the header and the section passed in; RemoveSection deletes them.
  auto* header = new CNKTSectionHeader;
  header->SetNormalColor(m_headerColor, FALSE);
  header->SetHighlightColor(m_headerHighlight, FALSE);
  header->SetBold(m_bBoldCaptions, FALSE);
  RECT r{};
  // A section that supplies its own rectangle gives pixels. Otherwise the height comes from the
  // template in dialog units and stays so until CreateSectionWindows converts it.
  const bool inPixels = section->GetSectionRect(&r) != FALSE;
  if (!inPixels) GetDialogTemplateRect(&r, resources, templateId);
  USECTION_RECORD rec;
  rec.title = title ? title : u"";
  rec.section = section;
  rec.templateId = templateId;
  rec.header = header;
  rec.fullHeight = rec.currentHeight = r.bottom - r.top;
  rec.expanding = FALSE;
  rec.visible = visible;
  rec.resources = resources;
  rec.heightInPixels = inPixels;
  // Freed slots are reused before the list grows, so a new section can receive the index of a
  // removed one and sit at its place in the stack.
  int index = FindFreeRecord();
  if (index < 0) {
    index = int(m_records.size());
    m_records.push_back(rec);
  } else {
    m_records[size_t(index)] = rec;
  }
  // Before the holder's window exists, only the record is stored and OnCreate finishes the work.
  if (m_bWindowsCreated) CreateSectionWindows(index);
  RecalcLayout(TRUE);
  return index;
}

BOOL CNKTExpandingScrollingDialog::RemoveSection(int index) {
  if (index < 0 || index >= int(m_records.size()) || !m_records[size_t(index)].section) return FALSE;
  USECTION_RECORD& rec = m_records[size_t(index)];
  CNKTExpandingSectionDlg* section = rec.section;
  CNKTSectionHeader* header = rec.header;
  // The slot is blanked before the windows go, so messages sent during their destruction find a
  // free record and not a dying object. It is not erased either, because indexes and header ids
  // are positions in this list.
  rec = USECTION_RECORD{};
  DestroySectionWindow(section);
  DestroySectionWindow(header);
  RecalcLayout(TRUE);
  return TRUE;
}

BOOL CNKTExpandingScrollingDialog::RemoveAllSections() {
  // RemoveSection leaves the list's length alone, so counting upwards reaches each record; free
  // ones are refused without effect.
  for (int i = 0; i < int(m_records.size()); ++i) RemoveSection(i);
  return TRUE;
}

int CNKTExpandingScrollingDialog::FindFreeRecord() {
  for (size_t i = 0; i < m_records.size(); ++i)
    if (!m_records[i].section) return int(i);
  // A record counts as free when its section pointer is null.
  return -1;
}

BOOL CNKTExpandingScrollingDialog::CreateSectionDialog(CNKTExpandingSectionDlg* section, UINT templateId) {
  // The template is looked up through the current resource handle, which CreateSectionWindows sets
  // beforehand.
  return section->Create(templateId, this);
}

BOOL CNKTExpandingScrollingDialog::CreateSectionWindows(int index) {
  if (index < 0 || index >= int(m_records.size())) return FALSE;
  USECTION_RECORD& rec = m_records[size_t(index)];
  if (!rec.section || !rec.header) return FALSE;
  // The section's template may live in another module, so the resource handle is switched for the
  // creation and put back before the failure return below.
  const HINSTANCE saved = AfxGetResourceHandle();
  if (rec.resources) AfxSetResourceHandle(rec.resources);
  rec.section->SetBackgroundColor(m_sectionColor);
  const BOOL created = CreateSectionDialog(rec.section, rec.templateId);
  if (rec.resources) AfxSetResourceHandle(saved);
  if (!created) return FALSE;
  // Dialog units depend on the dialog's font, so the conversion has to wait until the dialog
  // exists. With a vertical base unit of 13 pixels, a height of 80 becomes 80 * 13 / 8 = 130. It
  // must run once per record, or the height would be scaled twice.
  if (!rec.heightInPixels) {
    RECT r{0, 0, 10, rec.fullHeight};
    ::MapDialogRect(rec.section->m_hWnd, &r);
    rec.fullHeight = r.bottom - r.top;
  }
  // Sections start collapsed: zero height, a header marked as not expanded and a hidden dialog
  // have to agree.
  rec.currentHeight = 0;
  if (!rec.header->Create(rec.title, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                          UINT(NKT_SECTION_HEADER_ID_BASE + index)))
    return FALSE;
  // The header is linked after its window exists. Its control id, the base plus the index, is what
  // the message handlers later turn back into a record.
  rec.section->SetHeader(rec.header);
  rec.header->SetBackgroundColor(m_background, TRUE);
  rec.header->SetExpanded(FALSE);
  rec.section->ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CNKTExpandingScrollingDialog::DestroySectionWindow(CWnd* window) {
  if (!window) return FALSE;
  // The object is deleted right after its window, so a class used here must not delete itself when
  // its window is destroyed. An object that never got a window is just deleted.
  if (window->m_hWnd) window->DestroyWindow();
  delete window;
  return TRUE;
}

BOOL CNKTExpandingScrollingDialog::ShowSection(int index, BOOL visible) {
  if (index < 0 || index >= int(m_records.size())) return FALSE;
  // Only the flag changes here; RecalcLayout hides or shows the windows and closes the gap in the
  // stack.
  m_records[size_t(index)].visible = visible;
  RecalcLayout(TRUE);
  return TRUE;
}

BOOL CNKTExpandingScrollingDialog::IsSectionExpanded(int index) {
  // The stretch section counts as expanded whatever its header says.
  if (index == m_nStretchSection) return TRUE;
  const USECTION_RECORD* rec = GetRecord(index);
  return rec && rec->header ? rec->header->IsExpanded() : FALSE;
}

BOOL CNKTExpandingScrollingDialog::IsSectionVisible(int index) {
  const USECTION_RECORD* rec = GetRecord(index);
  return rec ? rec->visible : 0;
}

CString CNKTExpandingScrollingDialog::GetSectionTitle(int index) {
  const USECTION_RECORD* rec = GetRecord(index);
  return rec ? rec->title : CString();
}

void CNKTExpandingScrollingDialog::SetActiveSection(int index) {
  // An index that matches no record, such as -1, leaves all sections inactive.
  for (size_t i = 0; i < m_records.size(); ++i) {
    USECTION_RECORD& rec = m_records[i];
    if (!rec.section) continue;
    const BOOL active = int(i) == index;
    rec.section->SetActive(active);
    if (rec.header) rec.header->SetActive(active);
  }
}

void CNKTExpandingScrollingDialog::SetStretchSection(int index) {
  // A negative index means that no section stretches.
  m_nStretchSection = index;
  RecalcLayout(TRUE);
}

// ---- Expanding ----------------------------------------------------------------------------------

BOOL CNKTExpandingScrollingDialog::ExpandSection(int index, BOOL expand) {
  // The stretch section fills the spare height and cannot be collapsed.
  if (!expand && index == m_nStretchSection) return FALSE;
  const USECTION_RECORD* rec = GetRecord(index);
  if (!rec || !rec->header) return FALSE;
  // Both sides are reduced to true or false before comparing. Asking for the present state returns
  // FALSE and does not restart the animation.
  if ((rec->header->IsExpanded() != 0) == (expand != 0)) return FALSE;
  // The header's state goes first, then OnExpandSection sets the starting height, and RecalcLayout
  // starts the timer that carries it on.
  rec->header->SetExpanded(expand);
  OnExpandSection(index, expand);
  RecalcLayout(TRUE);
  return TRUE;
}

void CNKTExpandingScrollingDialog::OnExpandSection(int index, BOOL expand) {
  if (index == m_nStretchSection || index < 0 || index >= int(m_records.size())) return;
  if (m_records[size_t(index)].section) {
    m_records[size_t(index)].section->OnExpand(expand);
    SetActiveSection(index);
  }
  USECTION_RECORD& rec = m_records[size_t(index)];
  rec.expanding = expand ? TRUE : FALSE;
  // Opening starts at 1 because the layout hides a section of height 0. Without animation the
  // height goes straight to its end value and the timer finds nothing to move. A toggle halfway
  // restarts from the full height or from 1, not from the height reached.
  if (expand) rec.currentHeight = m_bAnimate ? 1 : rec.fullHeight;
  else rec.currentHeight = m_bAnimate ? rec.fullHeight : 0;
}

void CNKTExpandingScrollingDialog::ExpandAll() {
  // Each section that opens also becomes the active one, so the last one opened stays active.
  for (int i = 0; i < int(m_records.size()); ++i) ExpandSection(i, TRUE);
}

void CNKTExpandingScrollingDialog::CollapseAll() {
  // The stretch section refuses and stays open.
  for (int i = 0; i < int(m_records.size()); ++i) ExpandSection(i, FALSE);
}

// ---- Looks --------------------------------------------------------------------------------------

void CNKTExpandingScrollingDialog::SetIndent(int indent) {
  // Child windows move to the new indent at the next RecalcLayout; this call repaints the holder's
  // own surface.
  m_nIndent = indent;
  if (m_hWnd) redraw_now();
}

void CNKTExpandingScrollingDialog::SetSpacing(int spacing) {
  m_nSpacing = spacing;
  if (m_hWnd) redraw_now();
}

void CNKTExpandingScrollingDialog::SetBackgroundColor(COLORREF color) {
  m_background = color;
  if (m_hWnd) redraw_now();
}

void CNKTExpandingScrollingDialog::SetSectionColor(COLORREF color) {
  // The colour is kept for sections whose dialogs are created later, and handed at once to those
  // already present.
  m_sectionColor = color;
  for (auto& rec : m_records) {
    if (!rec.section) continue;
    rec.section->SetBackgroundColor(color);
    if (rec.section->m_hWnd) rec.section->Invalidate(TRUE);
  }
}

void CNKTExpandingScrollingDialog::SetHeaderColor(COLORREF color) {
  m_headerColor = color;
  // The headers only store the colour here; invalidate_all then marks the windows for repainting
  // together.
  for (auto& rec : m_records)
    if (rec.header) rec.header->SetNormalColor(color, FALSE);
  invalidate_all();
}

void CNKTExpandingScrollingDialog::SetHeaderHighlightColor(COLORREF color) {
  m_headerHighlight = color;
  for (auto& rec : m_records)
    if (rec.header) rec.header->SetHighlightColor(color, FALSE);
  invalidate_all();
}

void CNKTExpandingScrollingDialog::SetBoldCaptions(BOOL bold) {
  m_bBoldCaptions = bold != 0;
  for (auto& rec : m_records)
    if (rec.header) rec.header->SetBold(bold, FALSE);
  invalidate_all();
}

void CNKTExpandingScrollingDialog::invalidate_all() {
  for (auto& rec : m_records) {
    // This only marks areas, and the painting follows with later paint messages, unlike
    // redraw_now, which erases and paints before it returns.
    if (rec.section && rec.section->m_hWnd) rec.section->Invalidate(TRUE);
    if (rec.header && rec.header->m_hWnd) rec.header->Invalidate(TRUE);
  }
}

void CNKTExpandingScrollingDialog::redraw_now() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

// ---- Section hooks ------------------------------------------------------------------------------

void CNKTExpandingScrollingDialog::NotifySections1() {
  for (auto& rec : m_records)
    if (rec.section) rec.section->OnNotifySection1();
}

void CNKTExpandingScrollingDialog::OkAllSections() {
  for (auto& rec : m_records)
    if (rec.section) rec.section->OnOK();
}

void CNKTExpandingScrollingDialog::CancelAllSections() {
  for (auto& rec : m_records)
    if (rec.section) rec.section->OnCancel();
}

void CNKTExpandingScrollingDialog::NotifySections2() {
  for (auto& rec : m_records)
    if (rec.section) rec.section->OnNotifySection2();
}

CString CNKTExpandingScrollingDialog::GetMenuText(int which) {
  // These numbers are text selectors, not menu commands: 1 is "Expand all", and 0 is "Collapse
  // all", whose command id is 2.
  if (which == 0) return CString(u"Collapse all");
  if (which == 1) return CString(u"Expand all");
  return CString(u"[Error]");
}

// ---- Templates ----------------------------------------------------------------------------------

BOOL CNKTExpandingScrollingDialog::GetDialogTemplateRect(RECT* out, HINSTANCE resources, UINT templateId) {
  if (!out) return FALSE;
  *out = RECT{0, 0, 0, 0};
  // Without a module of its own, the template is sought through the current resource handle.
  HINSTANCE module = resources ? resources : AfxGetResourceHandle();
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG);
  if (!found) return FALSE;
  HGLOBAL loaded = ::LoadResource(module, found);
  const auto* bytes = static_cast<const BYTE*>(loaded ? ::LockResource(loaded) : nullptr);
  const DWORD size = ::SizeofResource(module, found);
  // Fields are put together from bytes, low byte first, so the template needs no particular
  // alignment.
  auto word = [&](DWORD at) { return WORD(bytes[at] | (bytes[at + 1] << 8)); };
  // A template too short for the fields it is read for counts as missing.
  if (!bytes || size < 4) return FALSE;
  // An extended template has 0xFFFF in its second word, and its rectangle starts at byte 18; in
  // the older form it starts at byte 10.
  const DWORD at = word(2) == 0xFFFF ? 18 : 10;
  // The rectangle is four 16-bit fields, eight bytes in all.
  if (size < at + 8) return FALSE;
  // The fields are signed, so a negative position survives. They are in dialog units: x 5 with cx
  // 200 gives a right edge of 205.
  const int x = short(word(at)), y = short(word(at + 2)), cx = short(word(at + 4)), cy = short(word(at + 6));
  *out = RECT{x, y, x + cx, y + cy};
  return TRUE;
}

// ---- Layout -------------------------------------------------------------------------------------

int CNKTExpandingScrollingDialog::GetTotalHeight() {
  int total = 0;
  for (int i = 0; i < int(m_records.size()); ++i) {
    const USECTION_RECORD& rec = m_records[size_t(i)];
    if (!rec.visible) continue;
    // Collapsed sections still count their header and spacing. The stretch section counts with its
    // full height, its least size, because its currentHeight does not drive the layout.
    total += (i == m_nStretchSection ? rec.fullHeight : rec.currentHeight) + m_nSpacing + NKT_SECTION_HEADER_HEIGHT;
  }
  return total;
}

BOOL CNKTExpandingScrollingDialog::NeedsScrollBar() {
  // A disabled holder shows no bar, however tall its content.
  if (GetStyle() & WS_DISABLED) return FALSE;
  CRect c;
  GetClientRect(&c);
  // Content exactly as tall as the client area fits: 300 in 300 needs no bar, 301 does.
  return c.Height() < GetTotalHeight();
}

int CNKTExpandingScrollingDialog::GetMaxScrollPos() {
  int lo = 0, hi = 0;
  if (m_scrollBar.m_hWnd) ::GetScrollRange(m_scrollBar.m_hWnd, SB_CTL, &lo, &hi);
  CRect c;
  GetClientRect(&c);
  // The last useful position shows the final page: a range up to 500 and a client height of 300
  // give 201. The result can be negative when there is no range, so callers raise it to 0 before
  // clamping.
  return hi - c.Height() + 1;
}

int CNKTExpandingScrollingDialog::scroll_pos() { return m_scrollBar.m_hWnd ? m_scrollBar.GetScrollPos() : 0; }

void CNKTExpandingScrollingDialog::set_scroll_pos(int pos) {
  if (m_scrollBar.m_hWnd) m_scrollBar.SetScrollPos(pos, TRUE);
}

BOOL CNKTExpandingScrollingDialog::RecalcLayout(BOOL redraw) {
  if (!m_bLayoutEnabled || !m_hWnd) return FALSE;
  // Each layout starts the timer again; OnTimer stops it once no section is moving and no scroll
  // is pending.
  SetTimer(kAnimationTimer, 10, nullptr);
  CRect client;
  GetClientRect(&client);
  int W = client.Width();
  const int H = client.Height();
  int P = 0;
  const int total = GetTotalHeight();
  if (NeedsScrollBar()) {
    const int bar = GetSystemMetrics(SM_CXHSCROLL);
    // The bar takes its width from the sections, so this must come before their width is computed.
    W -= bar;
    m_scrollBar.SetWindowPos(nullptr, W, 0, bar, H, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_SHOWWINDOW);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // The position is left out of the mask: the bar keeps its own, and the new range or page may
    // pull it back. That is why it is read after this call.
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = total;
    info.nPage = UINT(H);
    m_scrollBar.SetScrollInfo(&info, TRUE);
    P = m_scrollBar.GetScrollPos();
  } else if (m_scrollBar.m_hWnd) {
    // P stays 0, so the stack returns to the top when everything fits.
    m_scrollBar.ShowWindow(SW_HIDE);
  }
  const UINT move = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
  const int width = W - 2 * m_nIndent;
  // Scrolling is done purely by placing windows: at position 50 with indent 5 the first header
  // starts at -45.
  int y = m_nIndent - P;
  for (int i = 0; i < int(m_records.size()); ++i) {
    USECTION_RECORD& rec = m_records[size_t(i)];
    // Records that are free or have no windows yet take no space.
    if (!rec.section || !rec.section->m_hWnd || !rec.header || !rec.header->m_hWnd) continue;
    if (!rec.visible) {
      rec.header->ShowWindow(SW_HIDE);
      rec.section->ShowWindow(SW_HIDE);
      continue;
    }
    rec.header->SetWindowPos(nullptr, m_nIndent, y, width, NKT_SECTION_HEADER_HEIGHT, move | SWP_SHOWWINDOW);
    if (i == m_nStretchSection) {
      // The total already contains fullHeight, so H - total is the space left over. With H 400,
      // total 300 and fullHeight 100 the section gets 200; with total 450 the sum is 50 and it
      // keeps 100.
      const int h = std::max(H - total + rec.fullHeight, rec.fullHeight);
      rec.section->SetWindowPos(nullptr, m_nIndent, y + NKT_SECTION_HEADER_HEIGHT, width, h, move);
      y += h + NKT_SECTION_HEADER_HEIGHT + m_nSpacing;
    } else if (rec.currentHeight <= 0) {
      // A closed section leaves just its header and the spacing in the stack.
      rec.section->ShowWindow(SW_HIDE);
      y += NKT_SECTION_HEADER_HEIGHT + m_nSpacing;
    } else {
      // While a section grows through these heights the view follows it a step at a time.
      for (int k = 3; k < rec.fullHeight; k += 20)
        if (rec.currentHeight == k) m_bScrollStepArmed = TRUE;
      // The dialog is not scaled: its window is cut to currentHeight, so opening uncovers it from
      // the top down.
      rec.section->SetWindowPos(nullptr, m_nIndent, y + NKT_SECTION_HEADER_HEIGHT, width, rec.currentHeight,
                                move | SWP_SHOWWINDOW);
      y += rec.currentHeight + NKT_SECTION_HEADER_HEIGHT + m_nSpacing;
    }
  }
  SendMessage(WM_SETREDRAW, TRUE, 0);
  // The moves above were made with SWP_NOREDRAW, so nothing is repainted until here. OnVScroll
  // passes FALSE because it does its own scrolling and repainting.
  if (redraw) redraw_now();
  return TRUE;
}

BOOL CNKTExpandingScrollingDialog::ForceLayout() {
  // Layout is switched on for one pass, and the earlier setting comes back whatever the result.
  // Without a window the pass still returns FALSE.
  const bool saved = m_bLayoutEnabled;
  m_bLayoutEnabled = true;
  const BOOL result = RecalcLayout(TRUE);
  m_bLayoutEnabled = saved;
  return result;
}

// ---- Animation and scrolling into view ----------------------------------------------------------

void CNKTExpandingScrollingDialog::OnTimer(UINT_PTR id) {
  if (id != kAnimationTimer) {
    CWnd::OnTimer(id);
    return;
  }
  // The first tick counts as one 10 ms step; after that, a gap of 30 ms gives a factor of 3. The
  // unsigned difference stays right when the tick count wraps to 0.
  const DWORD now = ::GetTickCount();
  // A late tick takes a proportionally larger step, so the animation keeps its pace.
  const double b = m_dwLastTick == 0 ? 1.0 : double(DWORD(now - m_dwLastTick)) / 10.0;
  m_dwLastTick = now;
  bool keep = false;
  for (int i = 0; i < int(m_records.size()); ++i) {
    if (!m_records[size_t(i)].section) continue;
    // A pending scroll runs only while that section's header has the focus, so moving the focus
    // elsewhere suspends it. It ends when ScrollSectionIntoView reports nothing more to do.
    if (m_bScrollIntoViewPending && m_records[size_t(i)].header && m_records[size_t(i)].header->m_hWnd &&
        ::GetFocus() == m_records[size_t(i)].header->m_hWnd) {
      if (ScrollSectionIntoView(i)) keep = true;
      else m_bScrollIntoViewPending = false;
    }
    USECTION_RECORD& rec = m_records[size_t(i)];
    const int f = rec.fullHeight;
    const int c = rec.currentHeight;
    if ((rec.expanding && c < f) || (!rec.expanding && c > 0)) {
      // The ease factor is a triangle over the height: for a full height of 200 it is 0.5 at 50, 1
      // at 100 and near 0 at both ends.
      const double ease = 1.0 - std::fabs(1.0 - double(c) / (double(f) / 2.0));
      // Taller sections take larger steps, with 250 pixels as the unit. Speed 20, full height 250,
      // height 125 and factor 1 give a step of 20; at height 1 the result truncates to 0.
      int step = int(double(m_nAnimationSpeed) * ease * (double(f) / 250.0) * b);
      // At least one pixel per tick, or the animation would stand still near either end.
      step = std::max(step, 1);
      // The last step is cut so that the height lands exactly on fullHeight or 0, which ends the
      // condition above.
      rec.currentHeight = rec.expanding ? std::min(c + step, f) : std::max(c - step, 0);
      keep = true;
    }
  }
  // New heights and scroll positions reach the windows through this layout.
  if (keep) RecalcLayout(TRUE);
  else KillTimer(kAnimationTimer);
  CWnd::OnTimer(id);
}

BOOL CNKTExpandingScrollingDialog::ScrollSectionIntoView(int index) {
  // One step is allowed per arming. The flag is set when a growing section passes heights 3, 23,
  // 43 and so on, when a header loses focus or is activated, and by the end of this method.
  if (!m_bScrollStepArmed) return FALSE;
  m_bScrollStepArmed = FALSE;
  const int margin = 2 * m_nSpacing + 2 * m_nIndent;
  const USECTION_RECORD* rec = GetRecord(index);
  if (!rec || !rec->section || !rec->section->m_hWnd || !rec->header || !rec->header->m_hWnd) return FALSE;
  CRect header, section, client;
  rec->header->GetWindowRect(&header);
  ScreenToClient(&header);
  rec->section->GetWindowRect(&section);
  ScreenToClient(&section);
  GetClientRect(&client);
  const int T = header.top;
  // The section's window may lag behind the record, so the bottom is worked out from
  // currentHeight.
  const int bottom = section.top + rec->currentHeight;
  const int H = client.Height();
  int d = T < margin ? T - margin : 0;
  // Scrolling down is wanted only while the header is far enough from the top, so a section taller
  // than the view does not push its own header out. With H 400, margin 20, bottom 460 and T 200, d
  // is 80.
  if (H - margin < bottom && T >= m_nIndent + margin) d = bottom - H + margin;
  if (d == 0) return FALSE;
  // Each call covers an eighth of the distance, so the movement slows as it nears the goal: 80
  // gives 10, and anything under 16 gives 1.
  int step = std::max(std::abs(d / 8), 1);
  if (d < 0) step = -step;
  const int wanted = scroll_pos() + step;
  const int pos = std::clamp(wanted, 0, std::max(GetMaxScrollPos(), 0));
  set_scroll_pos(pos);
  // It re-arms only if the step was taken in full. At either end of the range the position is
  // clamped, the flag stays off and the scrolling stops.
  if (scroll_pos() == pos && pos == wanted) m_bScrollStepArmed = TRUE;
  return TRUE;
}

void CNKTExpandingScrollingDialog::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
  // Scroll messages from other bars go to the base class untouched.
  if (!bar || ::GetDlgCtrlID(bar->m_hWnd) != NKT_SCROLLING_BAR_ID) {
    CWnd::OnVScroll(code, position, bar);
    return;
  }
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  m_scrollBar.GetScrollInfo(&info);
  const int old = info.nPos;
  int pos = old;
  switch (code) {
    case SB_LINEUP: pos -= NKT_SECTION_HEADER_HEIGHT; break;
    case SB_LINEDOWN: pos += NKT_SECTION_HEADER_HEIGHT; break;
    case SB_PAGEUP: pos -= int(info.nPage); break;
    case SB_PAGEDOWN: pos += int(info.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = int(short(position)); break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = info.nMax; break;
    default: break;
  }
  // The upper limit is kept from falling below the lower, as std::clamp requires.
  pos = std::clamp(pos, info.nMin, std::max(info.nMin, info.nMax));
  set_scroll_pos(pos);
  RecalcLayout(FALSE);
  // The position is read back because the bar may have settled on a different value from the one
  // asked for.
  const int now = scroll_pos();
  if (now != old) {
    CRect area;
    GetClientRect(&area);
    if (NeedsScrollBar()) area.right -= GetSystemMetrics(SM_CXHSCROLL);
    // The sections were already moved by RecalcLayout. Giving a rectangle makes ScrollWindow shift
    // the pixels without moving the child windows again; from 40 to 60 the shift is -20, upwards.
    ScrollWindow(0, old - now, &area, nullptr);
    redraw_now();
  }
  CWnd::OnVScroll(code, position, bar);
}

LRESULT CNKTExpandingScrollingDialog::OnMouseWheelMessage(WPARAM wParam, LPARAM lParam) {
  // A divisor of 0 would divide by zero: such a holder does not scroll by the wheel.
  if (NeedsScrollBar() && m_nWheelDivisor != 0) {
    // The wheel distance is signed and positive when turned forward, which lowers the position.
    // One notch of 120 with divisor 3 moves 40 pixels; a distance smaller than the divisor gives
    // 0.
    const int d = int(short(HIWORD(wParam))) / m_nWheelDivisor;
    const int pos = scroll_pos();
    const int max = GetMaxScrollPos();
    const int wanted = pos - d;
    // At an end, a turn further outwards causes no layout or repaint. A turn that merely
    // overshoots from inside the range is clamped to the end below.
    const bool idle = d == 0 || (pos >= max && wanted > max) || (pos == 0 && wanted < 0);
    if (!idle) {
      set_scroll_pos(std::clamp(wanted, 0, std::max(max, 0)));
      RecalcLayout(TRUE);
    }
  }
  // Default handling runs in each case and passes the wheel message on to the parent window.
  return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

void CNKTExpandingScrollingDialog::OnLButtonDown(UINT flags, CPoint point) {
  if (NeedsScrollBar()) {
    m_bDragScrolling = TRUE;
    ::SetCapture(m_hWnd);
  }
  // The first move is measured from here, so the point is stored before any WM_MOUSEMOVE can use
  // it.
  m_lastMouse = point;
  CWnd::OnLButtonDown(flags, point);
}

void CNKTExpandingScrollingDialog::OnMouseMove(UINT flags, CPoint point) {
  if (m_bDragScrolling) {
    const int p = scroll_pos();
    const int dy = point.y - m_lastMouse.y;
    if (dy != 0) {
      // The content follows the mouse: from position 10, dragging 4 down gives 6, while dragging
      // 12 down gives -2, which is refused and leaves 10.
      const int wanted = p - dy;
      // A drag never pushes the stack onto either end itself.
      if (wanted > 0 && wanted < GetMaxScrollPos()) {
        set_scroll_pos(wanted);
        RecalcLayout(TRUE);
      }
    }
    // The reference point advances even after a refused move, so reversing the drag takes effect
    // at once.
    m_lastMouse = point;
  }
  CWnd::OnMouseMove(flags, point);
}

void CNKTExpandingScrollingDialog::OnLButtonUp(UINT flags, CPoint point) {
  ::ReleaseCapture();
  m_bDragScrolling = FALSE;
  CWnd::OnLButtonUp(flags, point);
}

LRESULT CNKTExpandingScrollingDialog::OnSetCursorMessage(WPARAM wParam, LPARAM) {
  HWND under = reinterpret_cast<HWND>(wParam);
  // FALSE leaves the cursor to the window under the mouse. TRUE, below, stops it from replacing
  // the cursor set here, since child windows ask their parent first.
  if (!under || m_bInContextMenu || !NeedsScrollBar()) return FALSE;
  if (IsHolderWindow(under) || IsSectionWindow(under) || IsDragSurface(under)) ::SetCursor(m_hHandCursor);
  else ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

// ---- Context menu -------------------------------------------------------------------------------

void CNKTExpandingScrollingDialog::OnContextMenu(CWnd*, CPoint point) {
  // The menu runs its own message loop inside ShowContextMenu; the flag keeps OnSetCursorMessage
  // from bringing back the hand while it is open.
  m_bInContextMenu = true;
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  POINT p{point.x, point.y};
  ShowContextMenu(&p);
  m_bInContextMenu = false;
}

void CNKTExpandingScrollingDialog::ShowContextMenu(const POINT* screenPoint) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return;
  ::AppendMenuW(menu, MF_STRING, kMenuExpandAll, GetMenuText(1));
  ::AppendMenuW(menu, MF_STRING, kMenuCollapseAll, GetMenuText(0));
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  int items = 0;
  for (size_t i = 0; i < m_records.size(); ++i) {
    // Skipped records still use up their number, so a command always leads back to the right
    // index.
    if (!m_records[i].section || !m_records[i].visible) continue;
    ::AppendMenuW(menu, MF_STRING, kMenuFirstSection + i, m_records[i].title);
    ++items;
  }
  // With no visible section the two general commands have nothing to act on, so no menu appears.
  if (items == 0) {
    ::DestroyMenu(menu);
    return;
  }
  const POINT at = screenPoint ? *screenPoint : POINT{0, 0};
  // TPM_RETURNCMD gives the choice back directly instead of sending WM_COMMAND. A dismissed menu
  // returns 0, which matches none of the branches.
  const UINT command = UINT(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, m_hWnd, nullptr));
  ::DestroyMenu(menu);
  if (command == kMenuExpandAll) {
    ExpandAll();
  } else if (command == kMenuCollapseAll) {
    CollapseAll();
  } else if (command >= kMenuFirstSection && command - kMenuFirstSection < m_records.size()) {
    const int index = int(command - kMenuFirstSection);
    // An already open section makes this return FALSE, but it still gets the focus and is scrolled
    // into view.
    ExpandSection(index, TRUE);
    if (m_records[size_t(index)].header && m_records[size_t(index)].header->m_hWnd)
      m_records[size_t(index)].header->SetFocus();
    // OnTimer does the scrolling, and it looks for the header with the focus, so SetFocus comes
    // first. The layout below starts the timer.
    m_bScrollIntoViewPending = true;
    RecalcLayout(TRUE);
  }
}

// ---- Windows the holder knows -------------------------------------------------------------------

BOOL CNKTExpandingScrollingDialog::IsSectionWindow(HWND window) {
  // Sections without a window hold a null handle, which a null argument would otherwise match.
  if (!window) return FALSE;
  for (auto& rec : m_records)
    if (rec.section && rec.section->m_hWnd == window) return TRUE;
  return FALSE;
}

BOOL CNKTExpandingScrollingDialog::IsHeaderWindow(HWND window) {
  if (!window) return FALSE;
  for (auto& rec : m_records)
    if (rec.header && rec.header->m_hWnd == window) return TRUE;
  return FALSE;
}

BOOL CNKTExpandingScrollingDialog::IsStaticWindow(HWND window) {
  WCHAR name[64] = {};
  if (!window || !::GetClassNameW(window, name, 64)) return FALSE;
  return lstrcmpiW(name, u"static") == 0;
}

BOOL CNKTExpandingScrollingDialog::IsHolderWindow(HWND window) { return window && window == m_hWnd; }

BOOL CNKTExpandingScrollingDialog::IsDragSurface(HWND window) {
  // The window itself decides, by answering the query with 1; one that does not know the message
  // normally answers 0.
  return window && ::SendMessageW(window, WM_NKT_QUERY_DRAG_SURFACE, 0, 0) == 1;
}

// ---- Painting and the rest ----------------------------------------------------------------------

BOOL CNKTExpandingScrollingDialog::OnEraseBkgnd(CDC* dc) {
  // With the children clipped out, the fill does not flash over them before they repaint. The
  // scroll bar's strip is left out by the narrower area.
  NKTExcludeChildWindows(m_hWnd, dc->m_hDC);
  CRect area;
  GetClientRect(&area);
  if (NeedsScrollBar()) area.right -= GetSystemMetrics(SM_CXHSCROLL);
  dc->FillSolidRect(&area, m_background);
  ::SelectClipRgn(dc->m_hDC, nullptr);
  // TRUE tells Windows that the background is done.
  return TRUE;
}

void CNKTExpandingScrollingDialog::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RecalcLayout(TRUE);
}

void CNKTExpandingScrollingDialog::OnEnable(BOOL enable) {
  for (auto& rec : m_records) {
    if (rec.section && rec.section->m_hWnd) rec.section->EnableWindow(enable);
    if (rec.header && rec.header->m_hWnd) rec.header->EnableWindow(enable);
  }
}

int CNKTExpandingScrollingDialog::header_index(HWND header) const {
  if (!header) return -1;
  // Undoes the id given in CreateSectionWindows. The range check does not tell whether the record
  // is in use, so callers still test its section.
  const int index = ::GetDlgCtrlID(header) - NKT_SECTION_HEADER_ID_BASE;
  return index >= 0 && index < int(m_records.size()) ? index : -1;
}

LRESULT CNKTExpandingScrollingDialog::OnHeaderKillFocus(WPARAM wParam, LPARAM) {
  const int index = header_index(reinterpret_cast<HWND>(wParam));
  if (index < 0) return 0;
  // Lets a pending scroll take another step after the focus has changed.
  m_bScrollStepArmed = TRUE;
  CNKTExpandingSectionDlg* section = m_records[size_t(index)].section;
  if (section && section->m_hWnd) section->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return 0;
}

LRESULT CNKTExpandingScrollingDialog::OnSectionActivate(WPARAM wParam, LPARAM lParam) {
  const int index = header_index(reinterpret_cast<HWND>(wParam));
  if (index < 0) return 0;
  // The active state changes first, so the immediate repaint in OnHeaderKillFocus already shows
  // it.
  SetActiveSection(index);
  return OnHeaderKillFocus(wParam, lParam);
}

LRESULT CNKTExpandingScrollingDialog::OnHeaderToggled(WPARAM wParam, LPARAM) {
  // Here wParam carries the header's control id, not its window handle as in the two handlers
  // above.
  const int index = int(wParam) - NKT_SECTION_HEADER_ID_BASE;
  if (index < 0 || index >= int(m_records.size())) return 1;
  const CNKTSectionHeader* header = m_records[size_t(index)].header;
  // The header's state is only read here, whereas ExpandSection sets it before taking the same
  // path.
  OnExpandSection(index, header ? header->IsExpanded() : FALSE);
  RecalcLayout(TRUE);
  return 1;
}

LRESULT CNKTExpandingScrollingDialog::OnIsStretchSection(WPARAM wParam, LPARAM) {
  // Without the first test, an id one below the base would match a stretch index of -1.
  return m_nStretchSection >= 0 && int(wParam) - NKT_SECTION_HEADER_ID_BASE == m_nStretchSection ? 1 : 0;
}

LRESULT CNKTExpandingScrollingDialog::OnSectionsRepaint(WPARAM, LPARAM) {
  invalidate_all();
  return 1;
}

BEGIN_MESSAGE_MAP(CNKTExpandingScrollingDialog, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ENABLE()
  ON_WM_TIMER()
  ON_WM_ERASEBKGND()
  ON_WM_VSCROLL()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_CONTEXTMENU()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMessage)
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
  ON_MESSAGE(WM_NKT_SECTION_KILLFOCUS, OnHeaderKillFocus)
  ON_MESSAGE(WM_NKT_SECTION_ACTIVATE, OnSectionActivate)
  ON_MESSAGE(WM_NKT_SECTION_TOGGLE, OnHeaderToggled)
  ON_MESSAGE(WM_NKT_SECTION_IS_STRETCH, OnIsStretchSection)
  ON_MESSAGE(WM_NKT_SECTIONS_REPAINT, OnSectionsRepaint)
END_MESSAGE_MAP()
