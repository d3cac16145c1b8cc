// The host's tabbed OPTIONS dialog and the pages modules add to it.
#include <aduitab.h>

#include <acedtabdialog.h>
#include <aced.h>
#include <win32/commctrl.h>
#include <win32/user_script.h>

#include <algorithm>
#include <vector>

// Builds and runs the modal OPTIONS dialog, with the host's own tabs first and the pages modules
// add after them. AdUiRunTabDialog creates the frame, the tab control and the pages, sizes
// everything to the largest page, then runs the modal loop. While it runs, tab changes arrive in
// OnNotify and switch the visible page through Follow and Show, and OnCommand passes the buttons
// on to the pages. A static initializer at the end registers the runner with the host.
IMPLEMENT_DYNAMIC(CAdUiTabChildDialog, CAdUiDialog)
IMPLEMENT_DYNAMIC(CAcUiTabChildDialog, CAdUiTabChildDialog)

CAdUiTabChildDialog::CAdUiTabChildDialog(CWnd* parent, HINSTANCE resource) : CAdUiDialog(0, parent, resource) {}

namespace {

// The host's own pages come first; they hold nothing a module reads.
const char16_t* const kHostTabs[] = {u"Files", u"Display", u"Documents", u"Printing",
                                     u"System", u"Preferences", u"Editing", u"Input"};
// Must equal the number of names in kHostTabs, since it is also the offset between a tab's index
// and its page's index.
constexpr int kHostTabCount = 8;
constexpr int kTabId = 0x3020;
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75, kButtonHeight = 23;

class CAdUiTabMainDialog : public CWnd {
 public:
  // Borrowed pointers from the manager's list. The page at index i belongs to the tab at
  // kHostTabCount + i.
  std::vector<CAdUiTabChildDialog*> pages;
  HWND tab = nullptr;
  // Index into pages, or -1 while a host tab is selected and no page shows.
  int shown = -1;

  void Show(int index) {
    if (index == shown) return;
    // The old page hears of its deactivation while it is still visible, and is hidden before the
    // new one appears.
    if (shown >= 0 && pages[size_t(shown)]->m_hWnd) {
      pages[size_t(shown)]->OnTabActivation(FALSE);
      pages[size_t(shown)]->ShowWindow(SW_HIDE);
    }
    shown = index;
    if (shown >= 0 && pages[size_t(shown)]->m_hWnd) {
      // The new page is visible by the time it is told that it is active.
      pages[size_t(shown)]->ShowWindow(SW_SHOW);
      pages[size_t(shown)]->OnTabActivation(TRUE);
    }
  }
  // The page of the selected tab (a host tab: none).
  void Follow() {
    // Tab 9 gives page 1, while tab 3, a host tab, gives -1. No selection also comes back as -1
    // and shows no page.
    const int sel = int(::SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    Show(sel >= kHostTabCount && sel - kHostTabCount < int(pages.size()) ? sel - kHostTabCount : -1);
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam);
    if (id == IDOK || id == IDCANCEL) {
      // Every created page is told, not just the visible one, and before the loop ends, while the
      // page windows still exist.
      for (CAdUiTabChildDialog* page : pages) {
        if (id == IDOK) page->OnMainDialogOK();
        else page->OnMainDialogCancel();
      }
      EndModalLoop(id);
      return TRUE;
    }
    if (id == IDHELP) {
      // Help goes only to the page on show; on a host tab the button does nothing.
      if (shown >= 0) pages[size_t(shown)]->OnMainDialogHelp();
      return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
  }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->hwndFrom == tab && hdr->code == TCN_SELCHANGE) {
      Follow();
      return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
  }
};

HWND make_child(HWND parent, LPCWSTR cls, LPCWSTR text, DWORD style, int x, int y, int cx, int cy, int id) {
  // For a child window the menu argument carries the control id, hence the cast through a
  // pointer-sized integer.
  return ::CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

}  // namespace

INT_PTR AdUiRunTabDialog(CAdUiTabExtensionManager* manager) {
  if (!manager) return IDCANCEL;
  HWND owner = adsw_acadMainWnd();
  CAdUiTabMainDialog frame;
  if (!frame.CreateEx(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, u"#32770", u"Options",
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CRect(0, 0, 200, 200),
                      CWnd::FromHandle(owner), 0))
    return IDCANCEL;
  // The tab control is made empty and filled afterwards, as the host fills its own.
  frame.tab = make_child(frame.m_hWnd, WC_TABCONTROLW, u"Tab1", WS_TABSTOP | WS_CLIPSIBLINGS, kMargin, kMargin, 100, 100,
                         kTabId);
  auto add_tab = [&](int index, const char16_t* text) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // The structure's text pointer is not const, but inserting a tab only reads the text.
    item.pszText = const_cast<LPWSTR>(text);
    ::SendMessageW(frame.tab, TCM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  };
  for (int i = 0; i < kHostTabCount; ++i) add_tab(i, kHostTabs[i]);
  // The pages, each from its module's template, as children of the dialog.
  int pageWidth = 300, pageHeight = 200;
  for (const CAdUiTabExtensionManager::Tab& t : manager->tabs()) {
    CAdUiTabChildDialog* page = t.dialog;
    // The resource module must be set before Create, which loads the page's template from it.
    page->m_hResource = t.resource;
    // A page that cannot be created gets no tab. The index for the next tab comes from
    // pages.size(), so tabs and pages stay aligned: if the second of three fails, the third takes
    // tab 9 and page 1.
    if (!page->Create(t.templateId, &frame)) continue;
    page->ShowWindow(SW_HIDE);
    RECT r{};
    page->GetWindowRect(&r);
    // The page area grows to the largest page and is at least 300 by 200.
    pageWidth = std::max(pageWidth, int(r.right - r.left));
    pageHeight = std::max(pageHeight, int(r.bottom - r.top));
    add_tab(kHostTabCount + int(frame.pages.size()), t.name.c_str());
    frame.pages.push_back(page);
  }
  // The tab control around the pages; the buttons under it.
  RECT display{0, 0, pageWidth, pageHeight};
  ::SendMessageW(frame.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
  // TCM_ADJUSTRECT with TRUE has turned the page area into the full size of the control, tab row
  // and borders included.
  const int tabWidth = display.right - display.left, tabHeight = display.bottom - display.top;
  ::MoveWindow(frame.tab, kMargin, kMargin, tabWidth, tabHeight, TRUE);
  // With FALSE the message works the other way and shrinks the control's rectangle to the area
  // where the pages go.
  RECT inner{kMargin, kMargin, kMargin + tabWidth, kMargin + tabHeight};
  ::SendMessageW(frame.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inner));
  for (CAdUiTabChildDialog* page : frame.pages)
    ::SetWindowPos(page->m_hWnd, HWND_TOP, inner.left, inner.top, pageWidth, pageHeight, SWP_NOACTIVATE);
  const int buttonsY = kMargin + tabHeight + kMargin;
  const int width = kMargin + tabWidth + kMargin;
  const char16_t* const names[] = {u"OK", u"Cancel", u"Apply", u"Help"};
  const int ids[] = {IDOK, IDCANCEL, 0x3021, IDHELP};
  // Buttons are placed from the right edge: the last starts at width - 82 and ends at width - 7,
  // one margin from the edge, and each earlier one lies 81 further left.
  for (int i = 0; i < 4; ++i)
    make_child(frame.m_hWnd, u"Button", names[i], WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : 0),
               width - kMargin - (4 - i) * (kButtonWidth + 6) + 6, buttonsY, kButtonWidth, kButtonHeight, ids[i]);
  // Starts from the client area wanted and adds the caption and borders for the window's styles.
  RECT client{0, 0, width, buttonsY + kButtonHeight + kMargin};
  ::AdjustWindowRectEx(&client, frame.GetStyle(), FALSE, frame.GetExStyle());
  frame.SetWindowPos(nullptr, 0, 0, client.right - client.left, client.bottom - client.top, SWP_NOMOVE | SWP_NOZORDER);
  // Brings the shown page into line with the selected tab before the user sees the dialog.
  frame.Follow();
  // True only if this call is the one that disables the owner, so an owner that was already
  // disabled stays so afterwards.
  const bool disabled = owner && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  const INT_PTR result = frame.RunModalLoop();
  // The owner is enabled before the dialog is destroyed, so that Windows can hand activation back
  // to it.
  if (disabled) ::EnableWindow(owner, TRUE);
  if (frame.m_hWnd) frame.DestroyWindow();
  // Any result other than IDOK counts as a cancel.
  return result == IDOK ? IDOK : IDCANCEL;
}

namespace {
// The kit shows the OPTIONS dialog from the moment it is loaded.
const bool g_registered = [] {
  ovacad_set_tab_dialog_runner(AdUiRunTabDialog);
  return true;
}();
}  // namespace
