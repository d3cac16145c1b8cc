// The editable list box: the in-place edit and browse button over an entry, keys, mouse and
// drags, moving and replacing entries with their item data, and owner drawing.
#include <nkt/list_box_ex.h>
#include <nkt/section_controls.h>

#include <string>

namespace {

// WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
// LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | LBS_EXTENDEDSEL | LBS_DISABLENOSCROLL.
constexpr DWORD kListStyles = 0x50201D51;
// A digit or flag changed on one side alone stops the build here, so the literal stays equal to
// the spelled-out flags.
static_assert(kListStyles == (WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                              LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | LBS_EXTENDEDSEL | LBS_DISABLENOSCROLL));

constexpr UINT kEditId = 1, kButtonId = 2;

// The buffer has one place more than the length because LB_GETTEXT also writes the terminator,
// which the last resize drops: "abc" gives length 3, a buffer of 4 and a string of 3. A bad index
// yields LB_ERR, which is -1, and so an empty string.
std::u16string entry_text(const CListBox& list, int index) {
  const int length = int(list.SendMessage(LB_GETTEXTLEN, WPARAM(index)));
  if (length < 0) return {};
  std::u16string text(size_t(length) + 1, u'\0');
  list.SendMessage(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  return text;
}

}  // namespace

IMPLEMENT_DYNCREATE(CListBoxEx, CDragListBox)

BEGIN_MESSAGE_MAP(CListBoxEx, CDragListBox)
  ON_WM_CREATE()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDown)
END_MESSAGE_MAP()

CListBoxEx::~CListBoxEx() {
  delete m_pEdit;
  delete m_pButton;
}

// F2 and a double click ask this before they start an edit. BeginEdit itself does not, so a direct
// call gets past it.
BOOL CListBoxEx::CanEdit(int) { return TRUE; }
// TRUE lets the new text in, FALSE turns the end of the edit into a cancel. After Escape the
// answer is not looked at.
BOOL CListBoxEx::OnEndEdit(int, BOOL) { return TRUE; }
void CListBoxEx::OnBrowse(int) {}
// Runs while the entry is still in the list, so an override can read its item data; OnItemDeleted
// follows once the entry is gone.
void CListBoxEx::OnDeleteItem(int) {}
void CListBoxEx::OnItemDeleted() {}

BOOL CListBoxEx::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= kListStyles;
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  // Set before the window exists, so that PreSubclassWindow can tell a window being created from
  // an existing one being attached.
  m_bCreating = true;
  return CDragListBox::PreCreateWindow(cs);
}

void CListBoxEx::PreSubclassWindow() {
  if (m_bCreating) {
    // Made by Create: the styles are the creation's; the rest waits for WM_CREATE.
    CDragListBox::PreSubclassWindow();
    return;
  }
  // An attached control had its WM_CREATE before this class took over, so OnCreate does not run
  // for it: styles, entry height and edit controls are seen to here instead.
  ModifyStyle(0, kListStyles, SWP_SHOWWINDOW);
  ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  CDragListBox::PreSubclassWindow();
  // The entries' height as the owner-drawn list asks for it.
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_LISTBOX;
  MeasureItem(&measure);
  // The structure starts zeroed and MeasureItem leaves it so when it gets no device context; the
  // list then keeps the height it has.
  if (measure.itemHeight) SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(measure.itemHeight, 0));
  CreateEditControls();
}

int CListBoxEx::OnCreate(LPCREATESTRUCTW cs) {
  (void)cs;
  // The list box does its own creation work first, since the messages below need it working. A
  // result of -1 fails the creation and nothing more is made.
  const int r = int(Default());
  if (r == -1) return -1;
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_LISTBOX;
  MeasureItem(&measure);
  if (measure.itemHeight) SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(measure.itemHeight, 0));
  CreateEditControls();
  return r;
}

// Does nothing when the edit control exists already. A failed creation leaves the pointer null,
// which makes BeginEdit refuse; if just the button fails, entries can still be edited without it.
void CListBoxEx::CreateEditControls() {
  if (m_pEdit || !m_hWnd) return;
  m_pEdit = new CInPlaceEdit;
  const RECT none{0, 0, 0, 0};
  if (!m_pEdit->CreateEx(0, u"EDIT", u"", m_dwEditStyle | WS_CHILD | WS_BORDER, none, this, kEditId)) {
    delete m_pEdit;
    m_pEdit = nullptr;
    return;
  }
  m_pEdit->SendMessage(WM_SETFONT, WPARAM(SendMessage(WM_GETFONT)), TRUE);
  m_pButton = new CInPlaceButton;
  if (!m_pButton->CreateEx(0, u"BUTTON", u"...", WS_CHILD, none, this, kButtonId)) {
    delete m_pButton;
    m_pButton = nullptr;
  }
}

// The style is read when the edit control is created, so a new one means destroying and rebuilding
// both controls. m_nEditing goes back to -1 because BeginEdit refuses while it holds an index.
// Before the window exists the style is merely stored.
void CListBoxEx::SetEditStyle(DWORD style) {
  if (style == m_dwEditStyle) return;
  m_dwEditStyle = style;
  if (m_pEdit) m_pEdit->DestroyWindow();
  if (m_pButton) m_pButton->DestroyWindow();
  delete m_pEdit;
  delete m_pButton;
  m_pEdit = nullptr;
  m_pButton = nullptr;
  m_nEditing = -1;
  if (m_hWnd) CreateEditControls();
}

// LB_SETCURSEL serves single-selection lists, so with multiple selection everything is deselected
// first (index -1) and the one entry selected. Moving the caret too matters because GetCurSel
// reports the caret entry in such a list.
void CListBoxEx::Select(int index) {
  if (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    SendMessage(LB_SETSEL, FALSE, -1);
    SendMessage(LB_SETSEL, TRUE, index);
    SendMessage(LB_SETCARETINDEX, WPARAM(index), FALSE);
  } else {
    SetCurSel(index);
  }
}

// An index of -1 stands for the last selection. One at or past the end appends an empty entry and
// edits that: with 3 entries, BeginEdit(7) adds and edits entry 3.
void CListBoxEx::BeginEdit(int index) {
  if (!m_bEditingAllowed || m_nEditing >= 0 || !m_pEdit) return;
  if (index == -1) index = m_nLastSelection;
  if (index < 0) return;
  if (index >= GetCount()) {
    index = GetCount();
    SendMessage(LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u""));
  }
  Select(index);
  m_nLastSelection = m_nEditing = index;
  RECT entry{};
  SendMessage(LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&entry));
  m_buttonRect = entry;
  const bool browse = (m_dwEditStyle & NKT_LISTBOXEX_BROWSE) != 0;
  // For an entry from 0 to 200 the edit control spans 5 to 195, or 5 to 170 with a browse button,
  // which then takes 170 to 195. Both stand out 2 pixels above and below the entry.
  m_editRect = RECT{entry.left + 5, entry.top - 2, entry.right - (browse ? 30 : 5), entry.bottom + 2};
  m_pEdit->SetWindowText(entry_text(*this, index).c_str());
  m_pEdit->ShowAt(m_editRect);
  if (browse && m_pButton) {
    m_buttonRect = RECT{m_editRect.right, entry.top - 2, entry.right - 5, entry.bottom + 2};
    m_pButton->ShowAt(m_buttonRect);
  }
}

void CListBoxEx::EndEdit(BOOL cancel) {
  if (m_pEdit) m_pEdit->Hide();
  if (m_pButton) m_pButton->Hide();
  // The index is taken and m_nEditing reset before the entry changes, so the hooks that DeleteItem
  // calls find no edit in progress.
  const int index = m_nEditing;
  m_nEditing = -1;
  if (index >= 0 && m_pEdit) {
    CString text;
    m_pEdit->GetWindowText(text);
    // Empty text removes the entry on a cancel as well, so an entry that BeginEdit appended and
    // nobody filled in does not stay behind.
    if (text.IsEmpty()) {
      DeleteItem(index);
    } else if (!cancel) {
      SetItemText(index, text);
      // SetItemText deletes and reinserts the entry, which loses its selection, so it is selected
      // anew.
      Select(index);
    }
  }
  Invalidate();
}

// Works during a visible edit alone. The text goes into the edit control, not the list, and
// reaches the entry when EndEdit stores it.
void CListBoxEx::SetEditText(const WCHAR* text) {
  if (!m_pEdit || !m_pEdit->IsWindowVisible()) return;
  m_pEdit->SetWindowText(text ? text : u"");
  m_pEdit->SetFocus();
}

void CListBoxEx::DeleteItem(int index) {
  OnDeleteItem(index);
  SendMessage(LB_DELETESTRING, WPARAM(index));
  OnItemDeleted();
}

void CListBoxEx::DeleteSelected() {
  m_nLastSelection = GetCurSel();
  if (m_nLastSelection < 0) return;
  DeleteItem(m_nLastSelection);
  const int count = GetCount();
  // Deleting entry 2 of 3 leaves a count of 2 and selects entry 1; deleting the sole entry gives
  // -1 and selects nothing.
  if (m_nLastSelection >= count) m_nLastSelection = count - 1;
  if (m_nLastSelection >= 0) Select(m_nLastSelection);
}

// A list box has no message to change a text in place, so the entry is deleted and inserted again
// and its data put back. LB_DELETESTRING is sent directly, not through DeleteItem, so the deletion
// hooks do not run. Replacing the last entry works because inserting at the count appends.
void CListBoxEx::ReplaceItem(int index, const WCHAR* text, DWORD_PTR data) {
  SetRedraw(FALSE);
  SendMessage(LB_DELETESTRING, WPARAM(index));
  const int at = int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text ? text : u"")));
  if (at >= 0) SendMessage(LB_SETITEMDATA, WPARAM(at), LPARAM(data));
  SetRedraw(TRUE);
}

void CListBoxEx::SetItemText(int index, const WCHAR* text) {
  ReplaceItem(index, text, DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(index))));
}

void CListBoxEx::SwapItems(int a, int b) {
  if (a == b) return;
  // Both texts and both data values are copied before the first replacement, which destroys those
  // of entry a. Each replacement restores the count, so index b still fits.
  const std::u16string textA = entry_text(*this, a), textB = entry_text(*this, b);
  const auto dataA = DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(a)));
  const auto dataB = DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(b)));
  ReplaceItem(a, textB.c_str(), dataB);
  ReplaceItem(b, textA.c_str(), dataA);
}

void CListBoxEx::MoveUp(int index) {
  if (index <= 0) return;
  SwapItems(index, index - 1);
  Select(index - 1);
}

void CListBoxEx::MoveDown(int index) {
  if (index < 0 || index + 1 >= GetCount()) return;
  SwapItems(index, index + 1);
  Select(index + 1);
}

LRESULT CListBoxEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message number comes from a call at run time, so it is compared here, ahead of the message
  // map.
  if (message == NKTInPlaceControlMessage() && lParam) return OnInPlaceReport(*reinterpret_cast<const NKTInPlaceReport*>(lParam));
  return CDragListBox::WindowProc(message, wParam, lParam);
}

LRESULT CListBoxEx::OnInPlaceReport(const NKTInPlaceReport& report) {
  switch (report.code) {
    case NKT_IPC_KEY:
      if (report.param == VK_ESCAPE) {
        OnEndEdit(m_nEditing, TRUE);
        EndEdit(TRUE);
      } else {
        // Any reported key but Escape accepts the edit. OnEndEdit must be asked before EndEdit,
        // which resets m_nEditing; its FALSE becomes EndEdit(TRUE), and a non-empty edit then
        // leaves the entry as it was.
        EndEdit(!OnEndEdit(m_nEditing, FALSE));
      }
      return 1;
    case NKT_IPC_CLICKED:
      OnBrowse(m_nEditing);
      return 0;
    case NKT_IPC_FOCUS_LOST: {
      const HWND to = reinterpret_cast<HWND>(report.param);
      // Focus passing between the edit control and its button is still the same edit; without this
      // test, a click on the browse button would end it.
      if (to && (to == GetEditWindow() || to == GetButtonWindow())) return 0;
      EndEdit(!OnEndEdit(m_nEditing, FALSE));
      return 1;
    }
  }
  return 1;
}

void CListBoxEx::OnKeyDown(UINT key, UINT, UINT) {
  Default();
  if (key == VK_F2) {
    m_nLastSelection = GetCurSel();
    if (m_nLastSelection != -1 && m_bEditingAllowed && CanEdit(m_nLastSelection)) BeginEdit(m_nLastSelection);
  } else if (key == VK_DELETE) {
    m_nLastSelection = GetCurSel();
    if (m_nLastSelection != -1) DeleteItem(m_nLastSelection);
  }
}

LRESULT CListBoxEx::OnSysKeyDown(WPARAM wParam, LPARAM lParam) {
  // Bit 29 is set when Alt is held. An empty list gives -1, which MoveUp and MoveDown both refuse.
  if ((lParam & (1 << 29)) && m_bReorderingAllowed) {
    const int current = GetCount() ? GetCurSel() : -1;
    if (wParam == VK_LEFT || wParam == VK_UP) MoveUp(current);
    else if (wParam == VK_RIGHT || wParam == VK_DOWN) MoveDown(current);
  }
  return Default();
}

int CListBoxEx::ItemUnder(CPoint client) const {
  POINT screen = client;
  ::ClientToScreen(m_hWnd, &screen);
  // LBItemFromPt wants screen coordinates and gives -1 off the entries; FALSE keeps it from
  // scrolling the list.
  return ::LBItemFromPt(m_hWnd, screen, FALSE);
}

void CListBoxEx::OnLButtonDown(UINT, CPoint at) {
  const int under = ItemUnder(at);
  if (under != m_nLastSelection) m_nLastSelection = under;
  Default();
}

void CListBoxEx::OnLButtonDblClk(UINT, CPoint at) {
  Default();
  if (!m_bEditingAllowed) return;
  const int under = ItemUnder(at);
  if (under >= 0 && CanEdit(under)) BeginEdit(under);
}

BOOL CListBoxEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM && lParam) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  if (message == WM_MEASUREITEM && lParam) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  if (message != DragListMessage() || !lParam) return CDragListBox::OnChildNotify(message, wParam, lParam, result);
  const auto* info = reinterpret_cast<const DRAGLISTINFO*>(lParam);
  LRESULT r = 0;
  // During an edit, or with reordering off, the result stays 0, and 0 for DL_BEGINDRAG refuses the
  // drag.
  if (m_nEditing < 0 && m_bReorderingAllowed) {
    const CPoint at(info->ptCursor);
    switch (info->uNotification) {
      case DL_BEGINDRAG: r = 1; break;
      case DL_DRAGGING: r = Dragging(at); break;
      case DL_DROPPED: Dropped(GetCurSel(), at); break;
      case DL_CANCELDRAG: CancelDrag(at); break;
    }
  }
  if (result) *result = r;
  return TRUE;
}

void CListBoxEx::InvertMark(int index) {
  RECT entry{};
  if (index < 0 || SendMessage(LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&entry)) == LB_ERR) return;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  RECT client{};
  GetClientRect(&client);
  HRGN clip = ::CreateRectRgnIndirect(&client);
  ::SelectClipRgn(dc, clip);
  // The halftone brush: every other pixel, as an 8 x 8 pattern.
  static const WORD pattern[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
  HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, pattern);
  HBRUSH brush = ::CreatePatternBrush(bits);
  HGDIOBJ old = ::SelectObject(dc, brush);
  // With an entry from 0 to 200 and its top at 40, the bar covers 5 to 195 across and 38 to 42
  // down, with end posts at 2 to 5 and 195 to 198 reaching from 34 to 46.
  const int l = entry.left + 5, r = entry.right - 5, t = entry.top;
  ::PatBlt(dc, l, t - 2, r - l, 4, PATINVERT);
  ::PatBlt(dc, l - 3, t - 6, 3, 12, PATINVERT);
  ::PatBlt(dc, r, t - 6, 3, 12, PATINVERT);
  ::SelectObject(dc, old);
  ::DeleteObject(brush);
  ::DeleteObject(bits);
  ::SelectClipRgn(dc, nullptr);
  ::DeleteObject(clip);
  ::ReleaseDC(m_hWnd, dc);
}

void CListBoxEx::DrawInsert(int index) {
  // The same index again must draw nothing, because a second inversion would wipe the mark. An
  // index of -1 just erases the old one.
  if (index == m_nLast) return;
  InvertMark(m_nLast);  // drawing the old mark again erases it
  InvertMark(index);
  m_nLast = index;
}

void CListBoxEx::MeasureItem(LPMEASUREITEMSTRUCT measure) {
  HDC dc = ::GetWindowDC(m_hWnd);
  if (!dc) return;
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  ::ReleaseDC(m_hWnd, dc);
  measure->itemHeight = UINT(tm.tmHeight + tm.tmExternalLeading);
}

void CListBoxEx::DrawItem(LPDRAWITEMSTRUCT draw) {
  // An item ID of -1 comes for an empty list, which has no text to draw. Changes of focus alone
  // are skipped too.
  if (!draw || int(draw->itemID) < 0 || !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  HDC dc = draw->hDC;
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  RECT rect = draw->rcItem;
  COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::FillRect(dc, &rect, ::GetSysColorBrush(selected ? COLOR_ACTIVECAPTION : COLOR_WINDOW));
  ::SetBkMode(dc, TRANSPARENT);
  // The item data, not the text, marks the closing entry: it shows a fixed caption whatever string
  // it holds.
  const std::u16string text =
      draw->itemData == NKT_LISTBOXEX_LAST_ITEM ? std::u16string(u"--- Last Item") : entry_text(*this, int(draw->itemID));
  RECT textRect = rect;
  textRect.left += 8;
  ::DrawTextW(dc, text.c_str(), int(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER);
  if (selected) {
    ::SetTextColor(dc, oldText);
    ::DrawFocusRect(dc, &rect);
  }
}

// ---- Folder list ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNKTDirectoryListBox, CListBoxEx)

CNKTDirectoryListBox::CNKTDirectoryListBox() { m_dwEditStyle = NKT_LISTBOXEX_BROWSE; }
CNKTDirectoryListBox::~CNKTDirectoryListBox() = default;

void CNKTDirectoryListBox::OnBrowse(int) {
  // The chosen path goes into the running edit, so it still passes through OnEndEdit before it
  // reaches the list. When Browse reports failure the edit text stays as it is.
  CNKTFolderBrowser browser(nullptr, u"\nPlease Select Folder:");
  // Flag 4 shows the status text; the root is the desktop and no folder is chosen at first.
  if (browser.Browse(nullptr, 0, 4)) SetEditText(browser.GetPath());
}
