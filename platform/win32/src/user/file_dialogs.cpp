// The open and save dialogs, answered by the scriptable user; the explorer-style dialog with the
// program's hook or template as a window with a shell browser.
#include "user_internal.h"

#include "win32/com_object.h"
#include "win32/commdlg.h"
#include "win32/paths.h"
#include "win32/shell.h"
#include "win32/shlobj.h"
#include "win32/shobjidl.h"
#include "win32/text.h"
#include "win32/user_script.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

using namespace ovw;
using namespace ovw::user;

namespace {

thread_local DWORD t_error = 0;

size_t name_offset(const std::u16string& p) {
  size_t s = p.find_last_of(u"\\/:");
  return s == std::u16string::npos ? 0 : s + 1;
}

bool has_extension(const std::u16string& p) {
  size_t off = name_offset(p);
  size_t dot = p.find_last_of(u'.');
  return dot != std::u16string::npos && dot >= off && dot + 1 < p.size();
}

// The number of filters of the dialog: pairs of texts, the list ended by an empty text.
int filter_count(LPCWSTR filter) {
  if (!filter) return 0;
  int texts = 0;
  for (const char16_t* p = filter; *p; p += u16len(p) + 1) ++texts;
  return texts / 2;
}

// One answer checked as the dialog checks what a person types: 1 taken (the structure filled), 0
// refused (the dialog would not take it), -1 failed (the buffer is too small; the error is set).
int take_answer(LPOPENFILENAMEW ofn, std::u16string path, int filter, bool save) {
  if (path.empty()) return 0;
  if (filter < 0 || filter > filter_count(ofn->lpstrFilter)) return 0;
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt && !has_extension(path)) {
    path += u".";
    path += ofn->lpstrDefExt;
  }
  std::error_code ec;
  std::string host = ovw_host_path(path);
  bool exists = std::filesystem::exists(host, ec);
  if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists) return 0;
  if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) || save) {
    std::filesystem::path parent = std::filesystem::path(host).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return 0;
  }
  if (path.size() + 1 > ofn->nMaxFile) {
    // The platform's answer to a short buffer: the size needed in the first two bytes.
    t_error = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) {
      WORD need = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
      ofn->lpstrFile[0] = char16_t(need);
    }
    return -1;
  }
  lstrcpynW(ofn->lpstrFile, path.c_str(), int(ofn->nMaxFile));
  // The filter shown: the one chosen, else the starting one (the first when none is named).
  if (filter > 0) ofn->nFilterIndex = DWORD(filter);
  else if (ofn->nFilterIndex == 0 && !ofn->lpstrCustomFilter && filter_count(ofn->lpstrFilter) > 0) ofn->nFilterIndex = 1;
  size_t off = name_offset(path);
  ofn->nFileOffset = WORD(off);
  size_t dot = path.find_last_of(u'.');
  ofn->nFileExtension = WORD(dot != std::u16string::npos && dot >= off ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) lstrcpynW(ofn->lpstrFileTitle, path.c_str() + off, int(ofn->nMaxFileTitle));
  if (ofn->lpstrDefExt && dot != std::u16string::npos && dot >= off && lstrcmpiW(path.c_str() + dot + 1, ofn->lpstrDefExt) != 0)
    ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  else
    ofn->Flags &= ~DWORD(OFN_EXTENSIONDIFFERENT);
  return 1;
}

// ---- The explorer-style dialog with the program's hook or template ------------------------------

constexpr int kStandardWidth = 330, kStandardHeight = 120;

class FileDialogWindow;

// The frame's shell browser: the folder shown and its view (the shell's default view).
class DialogBrowser final : public ComObject<IShellBrowser> {
 public:
  explicit DialogBrowser(FileDialogWindow* dialog) : m_dialog(dialog) {}

  HRESULT BrowseObject(LPCITEMIDLIST list, UINT flags) override;
  HRESULT QueryActiveShellView(IShellView** view) override {
    if (!view) return E_POINTER;
    *view = m_view;
    if (!m_view) return E_FAIL;
    m_view->AddRef();
    return S_OK;
  }

  IShellFolder* folder() const { return m_folder; }
  IShellView* view() const { return m_view; }
  LPCITEMIDLIST absolute() const { return m_absolute; }
  void close() {
    if (m_view) m_view->Release();
    if (m_folder) m_folder->Release();
    ILFree(m_absolute);
    m_view = nullptr;
    m_folder = nullptr;
    m_absolute = nullptr;
  }

 private:
  ~DialogBrowser() override { close(); }
  void* interface_of(REFIID iid) override { return iid == IID_IShellBrowser ? static_cast<IShellBrowser*>(this) : nullptr; }

  FileDialogWindow* m_dialog;
  IShellFolder* m_folder = nullptr;
  IShellView* m_view = nullptr;
  LPITEMIDLIST m_absolute = nullptr;
};

std::u16string name_in(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags) {
  STRRET name{};
  WCHAR text[MAX_PATH] = {};
  if (FAILED(folder->GetDisplayNameOf(item, flags, &name)) || FAILED(StrRetToBufW(&name, item, text, MAX_PATH))) return {};
  return text;
}

class FileDialogWindow {
 public:
  FileDialogWindow(LPOPENFILENAMEW ofn, bool save) : m_ofn(ofn), m_save(save), m_browser(new DialogBrowser(this)) {}
  ~FileDialogWindow() {
    m_browser->close();
    m_browser->Release();
  }

  BOOL run();

  LRESULT notify(UINT code, LPWSTR file = nullptr) {
    if (!m_child || !IsWindow(m_child)) return 0;
    OFNOTIFYW n{};
    n.hdr.hwndFrom = m_frame;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = m_ofn;
    n.pszFile = file;
    return SendMessageW(m_child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  }

  bool select(const std::u16string& name) {
    IShellView* view = m_browser->view();
    if (!view) return false;
    if (name.empty()) {
      view->SelectItem(nullptr, SVSI_DESELECTOTHERS);
      notify(CDN_SELCHANGE);
      return true;
    }
    LPCITEMIDLIST item = find(name);
    if (!item) return false;
    view->SelectItem(item, SVSI_SELECT | SVSI_DESELECTOTHERS);
    // A file's name goes into the name field, as a click on it puts it there.
    ULONG attributes = SFGAO_FOLDER;
    LPCITEMIDLIST one[1] = {item};
    if (SUCCEEDED(m_browser->folder()->GetAttributesOf(1, one, &attributes)) && !(attributes & SFGAO_FOLDER))
      SetWindowTextW(m_edit, name_in(m_browser->folder(), item, SHGDN_INFOLDER).c_str());
    notify(CDN_SELCHANGE);
    return true;
  }

  bool open_folder(const std::u16string& name) {
    LPITEMIDLIST target = nullptr;
    if (name == u"..") {
      target = ILClone(m_browser->absolute());
      if (!target || !target->mkid.cb) {
        ILFree(target);
        return false;  // the desktop has no folder above it
      }
      ILFindLastID(target)->mkid.cb = 0;
    } else {
      LPCITEMIDLIST item = find(name);
      if (!item) return false;
      target = ILCombine(m_browser->absolute(), item);
    }
    const HRESULT hr = m_browser->BrowseObject(target, SBSP_SAMEBROWSER);
    ILFree(target);
    return SUCCEEDED(hr);
  }

  void folder_changed() {
    if (m_started) notify(CDN_FOLDERCHANGE);
  }

  HWND frame() const { return m_frame; }
  LPOPENFILENAMEW record() const { return m_ofn; }
  DialogBrowser* browser() const { return m_browser; }

  // OK pressed: the name typed, inside the folder shown when it is not a whole path.
  void ok_pressed() {
    std::u16string typed = window_text(m_edit);
    if (typed.empty()) return;
    if (typed.find(u':') == std::u16string::npos && typed.rfind(u"\\\\", 0) != 0) {
      WCHAR folder[MAX_PATH] = {};
      std::u16string base;
      if (SHGetPathFromIDListW(m_browser->absolute(), folder)) {
        base = folder;
      } else {
        // A folder outside the file system (a namespace extension's): the name under its parse name.
        IShellFolder* desktop = nullptr;
        if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return;
        base = name_in(desktop, m_browser->absolute(), SHGDN_FORPARSING);
        desktop->Release();
        if (base.empty()) return;
      }
      if (!base.empty() && base.back() != u'\\') base += u'\\';
      typed = base + typed;
    }
    finish_with(typed, 0);
  }

  void cancel_pressed() { end(FALSE); }

  // The answer the person gives last (the scriptable user's file answer), as the loop falls idle.
  void answer() {
    std::u16string path;
    bool cancel = false;
    int filter = 0;
    if (!script_take_file_answer(path, cancel, filter) || cancel) {
      end(FALSE);
      return;
    }
    if (pick_outside_file_system(path)) return;
    finish_with(path, filter);
  }

  // An answer naming an item of a folder outside the file system (a namespace extension's, by its
  // parse name): the person opens its folder, clicks the item and presses OK, as a program that
  // reads the selection expects.
  bool pick_outside_file_system(const std::u16string& path) {
    // A drive's path or a share's is the file system's ("::" starts a junction's parse name).
    if (path.size() >= 2 && ((path[1] == u':' && path[0] != u':') || path.rfind(u"\\\\", 0) == 0)) return false;
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return false;
    LPITEMIDLIST item = nullptr;
    std::u16string parse = path;
    const bool parsed = SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, parse.data(), nullptr, &item, nullptr)) && item;
    desktop->Release();
    if (!parsed) return false;
    WCHAR fileSystem[MAX_PATH] = {};
    if (!item->mkid.cb || SHGetPathFromIDListW(item, fileSystem)) {
      ILFree(item);
      return false;
    }
    LPITEMIDLIST folder = ILClone(item);
    ILFindLastID(folder)->mkid.cb = 0;
    const bool shown = SUCCEEDED(m_browser->BrowseObject(folder, SBSP_SAMEBROWSER));
    ILFree(folder);
    std::u16string name;
    if (shown && m_browser->folder()) name = name_in(m_browser->folder(), ILFindLastID(item), SHGDN_INFOLDER);
    ILFree(item);
    if (name.empty() || !select(name)) return false;
    ok_pressed();
    return true;
  }

 private:
  LPCITEMIDLIST find(const std::u16string& name) {
    IShellView* view = m_browser->view();
    if (!view) return nullptr;
    for (LPCITEMIDLIST item : shell_view_items(view))
      if (lstrcmpiW(name_in(m_browser->folder(), item, SHGDN_INFOLDER).c_str(), name.c_str()) == 0) return item;
    return nullptr;
  }

  void finish_with(std::u16string path, int filter) {
    const int taken = take_answer(m_ofn, std::move(path), filter, m_save);
    if (taken < 0) {
      end(FALSE);
      return;
    }
    if (taken == 0) return;  // refused: the dialog stays open for the next answer
    // The program may keep the dialog open (a non-zero answer to CDN_FILEOK).
    if (notify(CDN_FILEOK, m_ofn->lpstrFile) != 0) return;
    end(TRUE);
  }

  void end(BOOL result) {
    m_result = result;
    m_ended = true;
  }

  void layout();

  LPOPENFILENAMEW m_ofn;
  bool m_save;
  DialogBrowser* m_browser;
  HWND m_frame = nullptr, m_child = nullptr, m_edit = nullptr;
  bool m_started = false, m_ended = false;
  BOOL m_result = FALSE;
};

HRESULT DialogBrowser::BrowseObject(LPCITEMIDLIST list, UINT) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return E_FAIL;
  IShellFolder* folder = nullptr;
  HRESULT hr = S_OK;
  if (!list || !list->mkid.cb) folder = desktop, desktop->AddRef();
  else hr = desktop->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
  desktop->Release();
  if (FAILED(hr) || !folder) return FAILED(hr) ? hr : E_FAIL;
  static const BYTE kEmpty[2] = {0, 0};
  LPITEMIDLIST absolute = ILClone(list ? list : reinterpret_cast<LPCITEMIDLIST>(kEmpty));
  CSFV create{};
  create.cbSize = sizeof create;
  create.pshf = folder;
  create.pidl = absolute;
  IShellView* view = nullptr;
  hr = SHCreateShellFolderViewEx(&create, &view);
  if (FAILED(hr)) {
    folder->Release();
    ILFree(absolute);
    return hr;
  }
  close();
  m_folder = folder;
  m_view = view;
  m_absolute = absolute;
  m_dialog->folder_changed();
  return S_OK;
}

// The dialogs open, by their frames.
std::mutex g_openLock;
std::map<HWND, FileDialogWindow*> g_open;

FileDialogWindow* dialog_of(HWND frame) {
  return reinterpret_cast<FileDialogWindow*>(GetWindowLongPtrW(frame, DWLP_USER));
}

INT_PTR frame_procedure(HWND frame, UINT message, WPARAM wParam, LPARAM) {
  FileDialogWindow* d = dialog_of(frame);
  if (!d) return FALSE;
  switch (message) {
    case WM_GETISHELLBROWSER:
      // Not counted: the browser lives as long as the dialog.
      SetWindowLongPtrW(frame, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(static_cast<IShellBrowser*>(d->browser())));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) d->ok_pressed();
      else if (LOWORD(wParam) == IDCANCEL) d->cancel_pressed();
      return TRUE;
    case WM_SIZE: {
      // The program's child dialog takes the whole client area.
      HWND child = GetWindow(frame, GW_CHILD);
      RECT client;
      GetClientRect(frame, &client);
      for (; child; child = GetWindow(child, GW_HWNDNEXT))
        if (is_dialog(child)) SetWindowPos(child, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOMOVE);
      return TRUE;
    }
  }
  return FALSE;
}

FileDialogWindow* file_dialog_around(HWND window);

// The child dialog's procedure: the program's hook, when it gave one.
INT_PTR child_procedure(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  FileDialogWindow* d = file_dialog_around(GetParent(child));
  if (!d) return FALSE;
  LPOPENFILENAMEW ofn = d->record();
  if (!(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return FALSE;
  return INT_PTR(ofn->lpfnHook(child, message, wParam, lParam));
}

// The dialog's own controls at (x, y) of the frame.
HWND make_standard_controls(HWND frame, int x, int y) {
  CreateWindowExW(0, u"Static", u"File &name:", WS_CHILD | WS_VISIBLE, x + 6, y + 80, 90, 16, frame,
                  reinterpret_cast<HMENU>(INT_PTR(0x0442)), nullptr, nullptr);
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, x + 100,
                              y + 78, 140, 21, frame, reinterpret_cast<HMENU>(INT_PTR(edt1)), nullptr, nullptr);
  CreateWindowExW(0, u"Button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, x + 250, y + 76, 75, 23, frame,
                  reinterpret_cast<HMENU>(INT_PTR(IDOK)), nullptr, nullptr);
  CreateWindowExW(0, u"Button", u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x + 250, y + 100, 75, 23, frame,
                  reinterpret_cast<HMENU>(INT_PTR(IDCANCEL)), nullptr, nullptr);
  return edit;
}

// The child dialog holds the program's controls; where its template marks the place of the
// dialog's own controls (stc32), that place grows to hold them and the controls right of it and
// below it move by as much; without the mark the dialog's own controls lie above the program's.
void FileDialogWindow::layout() {
  RECT childRect;
  GetWindowRect(m_child, &childRect);
  int width = childRect.right - childRect.left, height = childRect.bottom - childRect.top;
  int x = 0, y = 0;
  HWND mark = GetDlgItem(m_child, stc32);
  int dx = 0, dy = 0;
  RECT place{0, 0, 0, 0};
  if (mark) {
    GetWindowRect(mark, &place);
    MapWindowPoints(nullptr, m_child, reinterpret_cast<POINT*>(&place), 2);
    dx = std::max(0, kStandardWidth - int(place.right - place.left));
    dy = std::max(0, kStandardHeight - int(place.bottom - place.top));
    x = place.left;
    y = place.top;
    SetWindowPos(mark, nullptr, 0, 0, place.right - place.left + dx, place.bottom - place.top + dy, SWP_NOZORDER | SWP_NOMOVE);
  } else {
    dy = kStandardHeight;
    place = RECT{0, 0, 0, 0};
  }
  for (HWND c = GetWindow(m_child, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == mark) continue;
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, m_child, reinterpret_cast<POINT*>(&r), 2);
    const int moveX = mark && r.left >= place.right ? dx : 0;
    const int moveY = !mark || r.top >= place.bottom ? dy : 0;
    if (moveX || moveY) SetWindowPos(c, nullptr, r.left + moveX, r.top + moveY, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  }
  width = std::max(width + dx, x + kStandardWidth);
  height = std::max(height + dy, y + kStandardHeight);
  m_edit = make_standard_controls(m_frame, x, y);
  // The child lies under the dialog's own controls, so that the pointer reaches them.
  SetWindowPos(m_child, HWND_BOTTOM, 0, 0, width, height, 0);
  RECT whole, client;
  GetWindowRect(m_frame, &whole);
  GetClientRect(m_frame, &client);
  const int w = (whole.right - whole.left) - client.right + width;
  const int h = (whole.bottom - whole.top) - client.bottom + height;
  SetWindowPos(m_frame, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
               SWP_NOZORDER);
}

bool frame_ended(HWND frame) {
  WmGuard g(wm_lock());
  auto w = get_window(frame);
  return !w || !w->dlg || w->dlg->ended;
}

BOOL FileDialogWindow::run() {
  HWND owner = m_ofn->hwndOwner ? GetAncestor(m_ofn->hwndOwner, GA_ROOT) : nullptr;
  const std::u16string title = m_ofn->lpstrTitle ? m_ofn->lpstrTitle : (m_save ? u"Save As" : u"Open");
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | ((m_ofn->Flags & OFN_ENABLESIZING) ? WS_THICKFRAME : 0);
  m_frame = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, WC_DIALOG, title.c_str(), style, 0, 0,
                            kStandardWidth, kStandardHeight, owner, nullptr, m_ofn->hInstance, nullptr);
  if (!m_frame) {
    t_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  {
    WmGuard g(wm_lock());
    auto w = get_window(m_frame);
    w->dlg = std::make_unique<DialogData>();
    w->dlg->proc = frame_procedure;
    w->dlg->modal = true;
  }
  SetWindowLongPtrW(m_frame, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  {
    std::lock_guard<std::mutex> hold(g_openLock);
    g_open[m_frame] = this;
  }
  struct Forget {
    HWND frame;
    ~Forget() {
      std::lock_guard<std::mutex> hold(g_openLock);
      g_open.erase(frame);
    }
  } forget{m_frame};

  // The folder first shown: the initial folder, else the starting file's, else the current one.
  std::u16string start = m_ofn->lpstrInitialDir ? m_ofn->lpstrInitialDir : u"";
  if (start.empty() && m_ofn->lpstrFile && m_ofn->lpstrFile[0]) {
    std::u16string file = m_ofn->lpstrFile;
    const size_t off = name_offset(file);
    if (off > 0) start = file.substr(0, off);
  }
  if (start.empty()) {
    WCHAR current[MAX_PATH] = {};
    if (GetCurrentDirectoryW(MAX_PATH, current)) start = current;
  }
  LPITEMIDLIST folder = nullptr;
  if (IShellFolder* desktop = nullptr; SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, start.data(), nullptr, &folder, nullptr))) folder = nullptr;
    desktop->Release();
  }
  const HRESULT shown = m_browser->BrowseObject(folder, SBSP_SAMEBROWSER);
  ILFree(folder);
  if (FAILED(shown) && FAILED(m_browser->BrowseObject(nullptr, SBSP_SAMEBROWSER))) {
    DestroyWindow(m_frame);
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }

  if ((m_ofn->Flags & OFN_ENABLEHOOK) && !m_ofn->lpfnHook) {
    DestroyWindow(m_frame);
    t_error = CDERR_NOHOOK;
    return FALSE;
  }
  const DLGPROC hook = child_procedure;
  if (m_ofn->Flags & OFN_ENABLETEMPLATE) {
    if (dialog_template_size(m_ofn->hInstance, m_ofn->lpTemplateName).cx == 0) {
      DestroyWindow(m_frame);
      t_error = CDERR_FINDRESFAILURE;
      return FALSE;
    }
    m_child = CreateDialogParamW(m_ofn->hInstance, m_ofn->lpTemplateName, m_frame, hook, reinterpret_cast<LPARAM>(m_ofn));
  } else {
    m_child = CreateWindowExW(WS_EX_CONTROLPARENT, WC_DIALOG, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_frame, nullptr,
                              nullptr, nullptr);
    if (m_child) {
      {
        WmGuard g(wm_lock());
        auto w = get_window(m_child);
        w->dlg = std::make_unique<DialogData>();
        w->dlg->proc = hook;
      }
      SendMessageW(m_child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(m_ofn));
    }
  }
  if (!m_child) {
    DestroyWindow(m_frame);
    t_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  layout();
  m_started = true;
  notify(CDN_INITDONE);
  notify(CDN_FOLDERCHANGE);

  const bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  ShowWindow(m_frame, SW_SHOWNORMAL);
  modal_enter(m_frame);
  while (!m_ended && !frame_ended(m_frame)) {
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        break;
      }
      if (!IsDialogMessageW(m_child, &m) && !IsDialogMessageW(m_frame, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    if (script_dialog_idle(m_frame)) continue;
    answer();
  }
  modal_leave(m_frame);
  if (disabled) EnableWindow(owner, TRUE);
  if (IsWindow(m_frame)) DestroyWindow(m_frame);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return m_result;
}

FileDialogWindow* file_dialog_around(HWND window) {
  std::lock_guard<std::mutex> hold(g_openLock);
  for (HWND h = window; h; h = GetParent(h))
    if (auto it = g_open.find(h); it != g_open.end()) return it->second;
  return nullptr;
}


BOOL file_dialog(LPOPENFILENAMEW ofn, bool save) {
  t_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  if ((ofn->Flags & OFN_EXPLORER) && (ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE))) {
    FileDialogWindow dialog(ofn, save);
    return dialog.run();
  }
  // Each answer is checked as the dialog checks what a person types; an answer the dialog would
  // refuse is passed over for the next one, and with none left the dialog is cancelled.
  for (;;) {
    std::u16string path;
    bool cancel = false;
    int filter = 0;
    if (!script_take_file_answer(path, cancel, filter) || cancel) return FALSE;
    const int taken = take_answer(ofn, std::move(path), filter, save);
    if (taken != 0) return taken > 0;
  }
}

}  // namespace

namespace ovw::user {

bool file_dialog_select(HWND window, const std::u16string& name) {
  FileDialogWindow* d = file_dialog_around(window);
  return d && d->select(name);
}

bool file_dialog_open_folder(HWND window, const std::u16string& name) {
  FileDialogWindow* d = file_dialog_around(window);
  return d && d->open_folder(name);
}

}  // namespace ovw::user

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return file_dialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return file_dialog(ofn, true); }
DWORD CommDlgExtendedError() { return t_error; }
