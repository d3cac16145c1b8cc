// The folder-browse dialog. It has a window with a tree view and a status line, so that its
// callback can talk to it as to the real one; the scriptable user moves the selection and chooses.
#include "win32/commctrl.h"
#include "win32/shlobj.h"
#include "win32/text.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Plays a folder choice from a script. SHBrowseForFolderW creates the dialog, tells the callback
// it is initialized, replays the scripted moves and then takes the scripted answer. The current
// selection is a BrowseState on that call's stack; the window procedure reaches it through
// GWLP_USERDATA, so the callback can change it by message while the dialog exists. list_of turns
// the selection into the item list that the callback and the caller receive. The status text is
// saved under a mutex before the window goes, so it can be read after the call.
const WCHAR kBrowseClass[] = u"OvBrowseForFolder";
const int kTreeId = 0x3741;
const int kStatusId = 0x3743;

struct BrowseState {
  std::u16string selection;  // a folder path, or the name of a folder outside the file system
  // Chooses how list_of works: true wraps the name in a single item, false has the desktop parse
  // the text.
  bool virtualFolder = false;
};

std::mutex& status_mu() {
  static std::mutex m;
  return m;
}
std::u16string& last_status() {
  static std::u16string s;
  return s;
}

// The length test comes first so that both indexes are in range. "C:\" passes with exactly three
// units, "C:" does not.
bool is_path(const std::u16string& s) { return s.size() >= 3 && s[1] == u':' && s[2] == u'\\'; }

LRESULT browse_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until SHBrowseForFolderW stores the pointer, so messages sent during window creation find
  // no state.
  auto* state = reinterpret_cast<BrowseState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == BFFM_SETSELECTIONW) {
    if (!state) return 0;
    // A nonzero wParam means lParam is a string, zero means it is an item list. A list without a
    // file-system path leaves the selection as it was.
    if (wParam) {
      state->selection = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      state->virtualFolder = false;
    } else {
      WCHAR path[MAX_PATH];
      if (lParam && SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) {
        state->selection = path;
        state->virtualFolder = false;
      }
    }
    return 0;
  }
  if (message == BFFM_SETSTATUSTEXTW) {
    SetDlgItemTextW(window, kStatusId, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool register_browse_class() {
  WNDCLASSW known;
  // The class outlives each dialog, so later calls find it here and do not register it again.
  if (GetClassInfoW(nullptr, kBrowseClass, &known)) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = browse_window_proc;
  wc.lpszClassName = kBrowseClass;
  return RegisterClassW(&wc) != 0;
}

// The absolute list of a selection: a path parsed by the desktop, or one item of a folder's name.
LPITEMIDLIST list_of(HWND owner, const BrowseState& s) {
  if (s.virtualFolder) {
    // The size word counts itself, the name and the name's null. "Net" gives 2 + 4 * 2 = 10, and
    // 12 bytes are allocated to leave room for the terminator.
    const size_t cb = sizeof(USHORT) + (s.selection.size() + 1) * sizeof(WCHAR);
    // The size must fit the 16-bit word that starts the item.
    if (cb > 0xFFFF) return nullptr;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(cb + sizeof(USHORT)));
    if (!block) return nullptr;
    const USHORT size = USHORT(cb);
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + sizeof(USHORT), s.selection.c_str(), (s.selection.size() + 1) * sizeof(WCHAR));
    // A zero size word ends the list; without it a reader would run past the block.
    std::memset(block + cb, 0, sizeof(USHORT));
    return reinterpret_cast<LPITEMIDLIST>(block);
  }
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  LPITEMIDLIST list = nullptr;
  // Copied because ParseDisplayName takes a pointer to writable text.
  std::u16string path = s.selection;
  if (FAILED(desktop->ParseDisplayName(owner, nullptr, path.data(), nullptr, &list, nullptr))) list = nullptr;
  desktop->Release();
  return list;
}

// A virtual folder is its own display name. For the others the desktop is asked, and a failure
// gives an empty string.
std::u16string display_name_of(LPCITEMIDLIST list, const BrowseState& s) {
  if (s.virtualFolder) return s.selection;
  std::u16string out;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return out;
  STRRET name;
  WCHAR buf[MAX_PATH] = {};
  if (SUCCEEDED(desktop->GetDisplayNameOf(list, SHGDN_NORMAL, &name)) &&
      SUCCEEDED(StrRetToBufW(&name, list, buf, MAX_PATH)))
    out = buf;
  desktop->Release();
  return out;
}

// Shows the selection in the tree: one item per selection, the newest the caret.
void show_in_tree(HWND tree, const std::u16string& name) {
  std::u16string text = name;
  TVINSERTSTRUCTW ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = text.data();
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  if (item) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

}  // namespace

namespace ovw {
std::u16string browse_last_status_text() {
  std::lock_guard<std::mutex> g(status_mu());
  return last_status();
}
}  // namespace ovw

LPITEMIDLIST SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (!info || !register_browse_class()) return nullptr;
  InitCommonControls();
  BrowseState state;
  HWND dialog = CreateWindowExW(0, kBrowseClass, info->lpszTitle ? info->lpszTitle : u"", WS_POPUP, 0, 0, 320, 360,
                                info->hwndOwner, nullptr, nullptr, nullptr);
  if (!dialog) return nullptr;
  // Must come before BFFM_INITIALIZED: a callback often answers that with BFFM_SETSELECTIONW,
  // which is ignored while there is no state.
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 40, 300, 260, dialog,
                              reinterpret_cast<HMENU>(intptr_t(kTreeId)), nullptr, nullptr);
  if (info->ulFlags & BIF_STATUSTEXT)
    CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 20, 300, 16, dialog,
                    reinterpret_cast<HMENU>(intptr_t(kStatusId)), nullptr, nullptr);
  if (info->lpfn) info->lpfn(dialog, BFFM_INITIALIZED, 0, info->lParam);

  // The user moves the selection; each move is announced to the callback.
  std::u16string move;
  while (ovw::script_take_browse_select(move)) {
    // Replaces whatever the callback selected before. The callback can replace it again while it
    // handles BFFM_SELCHANGED.
    state.selection = move;
    state.virtualFolder = !is_path(move);
    if (state.virtualFolder && move.empty()) continue;
    LPITEMIDLIST list = list_of(info->hwndOwner, state);
    // A move that gives no list is neither shown nor announced, yet it remains the selection.
    if (!list) continue;
    if (tree) show_in_tree(tree, display_name_of(list, state));
    // The list is only lent to the callback, since it is freed right after the call.
    if (info->lpfn) info->lpfn(dialog, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list), info->lParam);
    CoTaskMemFree(list);
  }

  std::u16string answer;
  bool cancelled = true;
  const bool answered = ovw::script_take_file_answer(answer, cancelled);
  {
    WCHAR status[MAX_PATH] = {};
    // Has to be read before DestroyWindow, which destroys the status control too.
    GetDlgItemTextW(dialog, kStatusId, status, MAX_PATH);
    std::lock_guard<std::mutex> g(status_mu());
    last_status() = status;
  }
  DestroyWindow(dialog);
  if (!answered || cancelled) return nullptr;
  // An empty answer accepts the current selection; any other text replaces it, even a virtual one.
  if (!answer.empty()) {
    state.selection = answer;
    state.virtualFolder = false;
  }
  if (state.selection.empty()) return nullptr;
  // A shell namespace's parsing name ("::{class}\...") is a folder when the desktop parses it.
  const bool inNamespace = state.selection.rfind(u"::", 0) == 0;
  // Only ordinary paths are checked on disk. Virtual names and namespace names have no directory
  // to find and depend on list_of alone.
  if (!state.virtualFolder && !inNamespace && !PathIsDirectoryW(state.selection.c_str())) return nullptr;
  LPITEMIDLIST list = list_of(info->hwndOwner, state);
  if (list && info->pszDisplayName) {
    std::u16string name = display_name_of(list, state);
    // Cuts the name to MAX_PATH units with its null, so the caller's buffer must hold that many.
    lstrcpynW(info->pszDisplayName, name.c_str(), MAX_PATH);
  }
  return list;
}
