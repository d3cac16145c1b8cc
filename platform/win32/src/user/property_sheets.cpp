// Property sheets: the frame is a dialog window of the window layer with a tab control and the
// standard buttons; each page is a child dialog made from its template when it is first shown.
// Pages are kept in a table of their own and reached by handle, so a stale page handle is refused.
#include "user_internal.h"

#include "win32/errors.h"
#include "win32/prsht.h"
#include "win32/resources.h"
#include "win32/text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace ovw::user;

namespace {

// Runs a modal property sheet: PropertySheetW builds the frame, adds the pages, pumps messages
// until the sheet has ended and then destroys pages and frame. Pages live in a locked global
// table, while a Sheet holds only their handles in tab order and the index of the current one.
// Buttons, tab notifications and PSM_ messages all arrive in sheet_procedure, which finds the
// Sheet through DWLP_USER and moves between pages with leave_page and show_page. Pages take part
// through WM_NOTIFY codes whose results can stop a page change or an apply. The Sheet has to be
// attached and its tab control made before the first PSM_ADDPAGE.
struct Page {
  // A private copy of the caller's record. Its address is the creation parameter of the page's
  // dialog, so it has to stay put as long as the Page lives.
  PROPSHEETPAGEW record{};
  std::u16string title;
  // Null until show_page first makes the dialog, so a page nobody visited has no window.
  HWND window = nullptr;
};

// Guards the table and the handle counter. It is not recursive, so it is never held while a window
// is made, destroyed or sent a message.
std::mutex g_pages_lock;
std::map<HPROPSHEETPAGE, std::shared_ptr<Page>> g_pages;
// Raised by 0x10 before each use, so the first handle is 0x7010. Values are not handed out again
// after a page is destroyed, which is what makes a stale handle miss in the table.
uintptr_t g_next_page = 0x7000;

// The shared pointer keeps the Page alive for the caller even if the handle is destroyed
// meanwhile.
std::shared_ptr<Page> page_of(HPROPSHEETPAGE handle) {
  std::lock_guard<std::mutex> hold(g_pages_lock);
  auto it = g_pages.find(handle);
  return it == g_pages.end() ? nullptr : it->second;
}

struct Sheet {
  // Entry i belongs to tab i, so each insertion or removal here has to be matched in the tab
  // control.
  std::vector<HPROPSHEETPAGE> pages;
  // Index into pages, or -1 when no page is shown.
  int current = -1;
  HWND tab = nullptr;
  bool started = false;  // the start page has been shown; pages added later show when none is
};

// A sheet starts at this size, buttons at the bottom right, and then takes its pages' size.
constexpr int kWidth = 360, kHeight = 300, kButtonsHeight = 40;
constexpr int kMargin = 6, kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 5;

Sheet* sheet_of(HWND sheet) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(sheet, DWLP_USER)); }

LRESULT notify_page(HWND sheet, HWND page, UINT code) {
  // A page without a window answers 0. That equals PSNRET_NOERROR and also permits leaving, so
  // unvisited pages never block an apply or a page change.
  if (!page) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = sheet;
  n.hdr.code = code;
  // The dialog manager hands back what the page stored with DWLP_MSGRESULT.
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

HWND page_window(Sheet* s, int index) {
  if (index < 0 || index >= static_cast<int>(s->pages.size())) return nullptr;
  auto page = page_of(s->pages[static_cast<size_t>(index)]);
  return page ? page->window : nullptr;
}

std::u16string title_of(const Page& page) {
  if ((page.record.dwFlags & PSP_USETITLE) && page.record.pszTitle) {
    if (IS_INTRESOURCE(page.record.pszTitle)) {
      // With a buffer length of 0 LoadStringW stores a pointer to the string itself in text and
      // returns its length, so nothing is cut off and the string is built from pointer and length.
      const WCHAR* text = nullptr;
      int n = LoadStringW(page.record.hInstance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(page.record.pszTitle)),
                          reinterpret_cast<LPWSTR>(&text), 0);
      return n > 0 ? std::u16string(text, static_cast<size_t>(n)) : std::u16string();
    }
    return page.record.pszTitle;
  }
  // Without a title of its own the page takes the caption of its dialog template.
  const ovw::res::Dialog* t = ovw::res::find_dialog(page.record.hInstance, page.record.pszTemplate);
  return t ? t->caption : std::u16string();
}

void insert_tab(Sheet* s, int index, const std::u16string& title) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  // TCITEMW wants a writable pointer, so the tab gets a local copy that lives until the message
  // returns.
  std::u16string text = title;
  item.pszText = text.data();
  SendMessageW(s->tab, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Shows a page, making it on first use; false when the page could not be made.
bool show_page(HWND sheet, Sheet* s, int index) {
  if (index < 0 || index >= static_cast<int>(s->pages.size())) return false;
  auto page = page_of(s->pages[static_cast<size_t>(index)]);
  if (!page) return false;
  // The tab shows the page before the page is made, as the page may look at its sheet (or add
  // pages to it) then.
  int previous = s->current;
  s->current = index;
  SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (!page->window) {
    page->window = CreateDialogParamW(page->record.hInstance, page->record.pszTemplate, sheet, page->record.pfnDlgProc,
                                      reinterpret_cast<LPARAM>(&page->record));
    if (!page->window) {
      // The tab was moved ahead of creation, so a failure has to put both the index and the
      // selection back. The old page has not been hidden yet and simply stays.
      s->current = previous;
      if (previous >= 0) SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(previous), 0);
      return false;
    }
  }
  // The old page is hidden only once the new one exists. Showing the current page again must not
  // hide it, hence the comparison.
  if (HWND old = page_window(s, previous); old && old != page->window) ShowWindow(old, SW_HIDE);
  RECT area;
  GetClientRect(s->tab, &area);
  // FALSE turns the control's whole rectangle into the display area inside it; fit_pages uses TRUE
  // for the opposite direction.
  SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  // The page is the sheet's child: the display area is placed in the sheet's coordinates.
  MapWindowPoints(s->tab, sheet, reinterpret_cast<POINT*>(&area), 2);
  // The page lies above the tab control, so that the pointer reaches the page's controls.
  if (GetWindowLongW(page->window, GWL_STYLE) & WS_CHILD)
    SetWindowPos(page->window, HWND_TOP, area.left, area.top, 0, 0, SWP_NOSIZE);
  ShowWindow(page->window, SW_SHOW);
  HWND help = GetDlgItem(sheet, IDHELP);
  // Help follows the page on show, so it is set again at each change.
  if (help) EnableWindow(help, (page->record.dwFlags & PSP_HASHELP) != 0);
  notify_page(sheet, page->window, PSN_SETACTIVE);
  return true;
}

// The current page may refuse to be left (its data is not valid).
bool leave_page(HWND sheet, Sheet* s) { return notify_page(sheet, page_window(s, s->current), PSN_KILLACTIVE) == 0; }

bool apply_pages(HWND sheet, Sheet* s) {
  // The current page must accept being left before any page is asked to apply.
  if (!leave_page(sheet, s)) return false;
  for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) {
    // Pages are asked in tab order and the first refusal stops the round; pages before it have
    // already applied their changes by then.
    if (notify_page(sheet, page_window(s, i), PSN_APPLY) != PSNRET_NOERROR) return false;
  }
  return true;
}

void remove_page(HWND sheet, Sheet* s, int index, HPROPSHEETPAGE handle) {
  // A handle takes precedence over the index. One that is not in this sheet leaves -1, and nothing
  // is removed.
  if (handle) {
    index = -1;
    for (size_t i = 0; i < s->pages.size(); ++i)
      if (s->pages[i] == handle) index = static_cast<int>(i);
  }
  if (index < 0 || index >= static_cast<int>(s->pages.size())) return;
  HPROPSHEETPAGE removed = s->pages[static_cast<size_t>(index)];
  s->pages.erase(s->pages.begin() + index);
  SendMessageW(s->tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
  // Compared before current is adjusted. Removing page 0 while page 2 is current makes current 1,
  // the same page in its new place.
  bool was_current = index == s->current;
  if (index < s->current) --s->current;
  if (was_current) s->current = -1;
  DestroyPropertySheetPage(removed);
  // The following page has slid into the freed index and is shown. If the last page was removed,
  // the one before it is: with three pages, removing index 2 shows 1.
  if (was_current && !s->pages.empty()) show_page(sheet, s, index < static_cast<int>(s->pages.size()) ? index : index - 1);
}

// TRUE means the message was handled. An answer that carries a value goes into DWLP_MSGRESULT, as
// the return value of a dialog procedure is not passed on to the sender.
INT_PTR sheet_procedure(HWND sheet, UINT message, WPARAM wparam, LPARAM lparam) {
  Sheet* s = sheet_of(sheet);
  if (!s) return FALSE;
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          // The sheet stays open when a page refuses; otherwise it ends with result 1.
          if (apply_pages(sheet, s)) EndDialog(sheet, 1);
          return TRUE;
        case IDCANCEL:
          for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) notify_page(sheet, page_window(s, i), PSN_RESET);
          EndDialog(sheet, 0);
          return TRUE;
        case ID_APPLY_NOW:
          apply_pages(sheet, s);
          return TRUE;
        case IDHELP:
          notify_page(sheet, page_window(s, s->current), PSN_HELP);
          return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (!hdr || hdr->hwndFrom != s->tab) return FALSE;
      if (hdr->code == TCN_SELCHANGING) {
        // For TCN_SELCHANGING a result of TRUE forbids the change, so the answer of leave_page is
        // inverted.
        SetWindowLongPtrW(sheet, DWLP_MSGRESULT, leave_page(sheet, s) ? FALSE : TRUE);
        return TRUE;
      }
      // The tab control has already moved its selection here, so the new index is read back from
      // it.
      if (hdr->code == TCN_SELCHANGE) show_page(sheet, s, static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    }
    case PSM_ADDPAGE: {
      auto handle = reinterpret_cast<HPROPSHEETPAGE>(lparam);
      auto page = page_of(handle);
      if (!page) return FALSE;
      s->pages.push_back(handle);
      insert_tab(s, static_cast<int>(s->pages.size()) - 1, page->title);
      // Pages added during setup are only listed, because PropertySheetW picks the start page
      // itself. Later this revives a sheet whose pages had all been removed.
      if (s->started && s->current < 0) show_page(sheet, s, 0);
      SetWindowLongPtrW(sheet, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case PSM_REMOVEPAGE:
      remove_page(sheet, s, static_cast<int>(wparam), reinterpret_cast<HPROPSHEETPAGE>(lparam));
      return TRUE;
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wparam);
      // A handle that belongs to this sheet overrides the index; with an unknown one the index in
      // wparam stands.
      if (lparam)
        for (size_t i = 0; i < s->pages.size(); ++i)
          if (s->pages[i] == reinterpret_cast<HPROPSHEETPAGE>(lparam)) index = static_cast<int>(i);
      // show_page is not reached when the current page refuses to be left.
      bool ok = leave_page(sheet, s) && show_page(sheet, s, index);
      SetWindowLongPtrW(sheet, DWLP_MSGRESULT, ok);
      return TRUE;
    }
    case PSM_PRESSBUTTON: {
      int id = wparam == PSBTN_OK ? IDOK : wparam == PSBTN_CANCEL ? IDCANCEL : wparam == PSBTN_APPLYNOW ? ID_APPLY_NOW
               : wparam == PSBTN_HELP ? IDHELP : 0;
      // Posted, not sent, so the button's work runs from the message loop after the caller has
      // returned. An unknown button code gives id 0 and posts nothing.
      if (id) PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
      return TRUE;
    }
    case PSM_CHANGED:
      if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, TRUE);
      return TRUE;
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = GetDlgItem(sheet, IDCANCEL)) SetWindowTextW(cancel, u"Close");
      return TRUE;
    case PSM_UNCHANGED:
      if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
      return TRUE;
    case PSM_GETTABCONTROL:
      SetWindowLongPtrW(sheet, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(s->tab));
      return TRUE;
    case PSM_GETCURRENTPAGEHWND:
      SetWindowLongPtrW(sheet, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(page_window(s, s->current)));
      return TRUE;
  }
  return FALSE;
}

bool dialog_ended(HWND sheet, INT_PTR* result) {
  WmGuard g(wm_lock());
  auto w = get_window(sheet);
  // A sheet whose window or dialog data is gone counts as ended, so the loop cannot wait for it
  // forever. The result then keeps its earlier value.
  if (!w || !w->dlg) return true;
  *result = w->dlg->result;
  return w->dlg->ended;
}

// The id travels in the menu parameter, as for any child window, and lets GetDlgItem find the
// button later. The position is provisional until fit_pages moves it.
HWND make_button(HWND sheet, int id, const char16_t* text, int x, DWORD style) {
  return CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, kHeight - 32, kButtonWidth,
                         kButtonHeight, sheet,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// The sheet takes the size its largest page asks for: the tab control's display area holds that
// page, the buttons lie below the tab control at the right (the sheet is at least as wide as they
// need), and the sheet is centred again.
void fit_pages(HWND sheet, Sheet* s) {
  int width = 0, height = 0;
  for (HPROPSHEETPAGE handle : s->pages) {
    auto page = page_of(handle);
    if (!page) continue;
    SIZE size = dialog_template_size(page->record.hInstance, page->record.pszTemplate);
    width = std::max<int>(width, size.cx);
    height = std::max<int>(height, size.cy);
  }
  // With no measurable template the starting size and layout stay.
  if (width <= 0 || height <= 0) return;
  RECT need{0, 0, width, height};
  // TRUE grows the wanted display area to the whole control. The edges may move in any direction,
  // so only differences of them are used below.
  SendMessageW(s->tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&need));
  std::vector<HWND> buttons;
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
    if (HWND button = GetDlgItem(sheet, id)) buttons.push_back(button);
  // One gap fewer than buttons: four take 4 * 80 - 5 = 315, three without Apply take 235.
  const int buttons_width = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
  const int client_width = std::max<int>(need.right - need.left, buttons_width) + 2 * kMargin;
  const int tab_height = need.bottom - need.top;
  SetWindowPos(s->tab, nullptr, kMargin, kMargin, client_width - 2 * kMargin, tab_height, SWP_NOZORDER);
  const int buttons_top = kMargin + tab_height + 8;
  // Aligns the row to the right margin. At the minimum client width of 327 four buttons start at
  // 327 - 6 - 315 = 6.
  int x = client_width - kMargin - buttons_width;
  for (HWND button : buttons) {
    SetWindowPos(button, nullptr, x, buttons_top, kButtonWidth, kButtonHeight, SWP_NOZORDER);
    x += kButtonWidth + kButtonGap;
  }
  RECT whole, client;
  GetWindowRect(sheet, &whole);
  GetClientRect(sheet, &client);
  // Window size minus client size is the frame and caption, which is added to the wanted client
  // size.
  const int w = (whole.right - whole.left) - client.right + client_width;
  const int h = (whole.bottom - whole.top) - client.bottom + buttons_top + kButtonHeight + 8;
  SetWindowPos(sheet, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
               SWP_NOZORDER);
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW record) {
  // Shorter records that end before pfnCallback are accepted; anything smaller lacks fields that
  // are read later.
  if (!record || record->dwSize < offsetof(PROPSHEETPAGEW, pfnCallback)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto page = std::make_shared<Page>();
  // Copies no more than either side holds. Fields a shorter record lacks stay zero, and dwSize is
  // then set to the full size of the copy.
  std::memcpy(&page->record, record, std::min<size_t>(record->dwSize, sizeof(PROPSHEETPAGEW)));
  page->record.dwSize = sizeof(PROPSHEETPAGEW);
  page->title = title_of(*page);
  std::lock_guard<std::mutex> hold(g_pages_lock);
  HPROPSHEETPAGE handle = reinterpret_cast<HPROPSHEETPAGE>(g_next_page += 0x10);
  g_pages[handle] = page;
  return handle;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE handle) {
  // Holds the Page past its removal from the table, so that the window is destroyed after the lock
  // is released. Its handlers may call page functions, which take the same lock.
  std::shared_ptr<Page> page;
  {
    std::lock_guard<std::mutex> hold(g_pages_lock);
    auto it = g_pages.find(handle);
    if (it == g_pages.end()) return FALSE;
    page = it->second;
    g_pages.erase(it);
  }
  // The window may already be gone, for instance together with its sheet.
  if (page->window && IsWindow(page->window)) DestroyWindow(page->window);
  return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header || (header->dwFlags & PSH_MODELESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::vector<HPROPSHEETPAGE> pages;
  const BYTE* record = reinterpret_cast<const BYTE*>(header->ppsp);
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE page = nullptr;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      auto* p = reinterpret_cast<LPCPROPSHEETPAGEW>(record);
      if (!p) break;
      page = CreatePropertySheetPageW(p);
      // Records lie back to back, so the step is the size each one declares and not the size of
      // the structure known here.
      record += p->dwSize;
    } else if (header->phpage) {
      page = header->phpage[i];
    }
    if (page) pages.push_back(page);
  }
  if (pages.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }

  // Raised to the top-level window, since disabling only a child would leave the rest of the owner
  // usable.
  HWND owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
  std::u16string caption = header->pszCaption && !IS_INTRESOURCE(header->pszCaption) ? header->pszCaption : u"";
  if (header->dwFlags & PSH_PROPTITLE) caption = u"Properties for " + caption;
  HWND sheet = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, WC_DIALOG, caption.c_str(),
                               WS_POPUP | WS_CAPTION | WS_SYSMENU, (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2,
                               (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2, kWidth, kHeight, owner, nullptr,
                               header->hInstance, nullptr);
  if (!sheet) return -1;
  auto state = std::make_unique<Sheet>();
  {
    WmGuard g(wm_lock());
    auto w = get_window(sheet);
    w->dlg = std::make_unique<DialogData>();
    w->dlg->proc = sheet_procedure;
    w->dlg->modal = true;
  }
  // sheet_procedure ignores messages until this is set. The window only borrows the pointer; state
  // stays owned by this function, which destroys the sheet before it returns.
  SetWindowLongPtrW(sheet, DWLP_USER, reinterpret_cast<LONG_PTR>(state.get()));
  state->tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 6, 6, kWidth - 18,
                               kHeight - kButtonsHeight - 36, sheet,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PROPSHEET_TAB)), nullptr, nullptr);
  // Starts at 360 - 12 - 320 = 28, with the buttons 80 apart at 28, 108, 188 and 268.
  int x = kWidth - 12 - 80 * 4;
  make_button(sheet, IDOK, u"OK", x, BS_DEFPUSHBUTTON);
  make_button(sheet, IDCANCEL, u"Cancel", x + 80, BS_PUSHBUTTON);
  if (!(header->dwFlags & PSH_NOAPPLYNOW)) {
    HWND apply = make_button(sheet, ID_APPLY_NOW, u"&Apply", x + 160, BS_PUSHBUTTON);
    // Apply stays disabled until a page reports a change with PSM_CHANGED.
    EnableWindow(apply, FALSE);
  }
  make_button(sheet, IDHELP, u"Help", x + 240, BS_PUSHBUTTON);

  for (HPROPSHEETPAGE page : pages) SendMessageW(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page));
  // Has to come before the start page is shown, as show_page places the page by the tab control's
  // final area.
  fit_pages(sheet, state.get());
  UINT start = header->nStartPage < pages.size() ? header->nStartPage : 0;
  state->started = true;
  if (!show_page(sheet, state.get(), static_cast<int>(start))) {
    // Goes by the sheet's own list, because a page may have added or removed pages while it was
    // being made.
    for (HPROPSHEETPAGE page : state->pages) DestroyPropertySheetPage(page);
    DestroyWindow(sheet);
    return -1;
  }
  // The sheet itself hears WM_INITDIALOG once its tabs and start page are there, as a dialog does
  // once its controls are: a class over the sheet initialises itself then.
  SendMessageW(sheet, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(header));

  // Remembers whether the owner was disabled here, so one that was already disabled is not enabled
  // at the end.
  bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  ShowWindow(sheet, SW_SHOWNORMAL);
  modal_enter(sheet);
  INT_PTR result = 0;
  while (!dialog_ended(sheet, &result)) {
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // Posted again so that the message loop outside this one sees the quit as well.
        PostQuitMessage(static_cast<int>(m.wParam));
        EndDialog(sheet, 0);
        break;
      }
      // Looked up for each message, as handling one can change the page. The page gets the first
      // try at keyboard navigation, then the sheet, and only then is the message dispatched
      // normally.
      HWND page = page_window(state.get(), state->current);
      if (!(page && IsDialogMessageW(page, &m)) && !IsDialogMessageW(sheet, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    // Reached only with an empty queue. When the script reports true, the loop goes back to look
    // for messages.
    if (script_dialog_idle(sheet)) continue;
    // Nobody to answer: as a non-interactive run, the sheet is cancelled at once.
    SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, IDCANCEL)));
  }
  modal_leave(sheet);
  // Read again because leaving through WM_QUIT skips the check in the loop condition.
  dialog_ended(sheet, &result);
  // Page handles end with the sheet, including those the caller made itself and passed in phpage.
  for (HPROPSHEETPAGE page : state->pages) DestroyPropertySheetPage(page);
  state->pages.clear();
  // Enabled before the sheet goes, since Windows does not activate a disabled owner and would turn
  // to another window.
  if (disabled) EnableWindow(owner, TRUE);
  if (IsWindow(sheet)) DestroyWindow(sheet);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}
