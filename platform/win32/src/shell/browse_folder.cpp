// The folder-browse dialog. It has a window, so that its callback can talk to it as to the real one,
// and the scriptable user chooses the folder.
#include "win32/shlobj.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <string>

namespace {

const WCHAR kBrowseClass[] = u"OvBrowseForFolder";

struct BrowseState {
  std::u16string selection;  // the folder shown selected
};

LRESULT browse_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BFFM_SETSELECTIONW) {
    auto* state = reinterpret_cast<BrowseState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!state) return 0;
    if (wParam) {
      state->selection = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
    } else {
      WCHAR path[MAX_PATH];
      if (lParam && SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) state->selection = path;
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool register_browse_class() {
  WNDCLASSW known;
  if (GetClassInfoW(nullptr, kBrowseClass, &known)) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = browse_window_proc;
  wc.lpszClassName = kBrowseClass;
  return RegisterClassW(&wc) != 0;
}

}  // namespace

LPITEMIDLIST SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (!info || !register_browse_class()) return nullptr;
  BrowseState state;
  HWND dialog = CreateWindowExW(0, kBrowseClass, info->lpszTitle ? info->lpszTitle : u"", WS_POPUP, 0, 0, 0, 0,
                                info->hwndOwner, nullptr, nullptr, nullptr);
  if (!dialog) return nullptr;
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  if (info->lpfn) info->lpfn(dialog, BFFM_INITIALIZED, 0, info->lParam);
  std::u16string answer;
  bool cancelled = true;
  const bool answered = ovw::script_take_file_answer(answer, cancelled);
  DestroyWindow(dialog);
  if (!answered || cancelled) return nullptr;
  std::u16string chosen = answer.empty() ? state.selection : answer;
  if (chosen.empty() || !PathIsDirectoryW(chosen.c_str())) return nullptr;

  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  LPITEMIDLIST list = nullptr;
  if (SUCCEEDED(desktop->ParseDisplayName(info->hwndOwner, nullptr, chosen.data(), nullptr, &list, nullptr)) &&
      info->pszDisplayName) {
    STRRET name;
    if (SUCCEEDED(desktop->GetDisplayNameOf(list, SHGDN_NORMAL, &name)))
      StrRetToBufW(&name, list, info->pszDisplayName, MAX_PATH);
  }
  desktop->Release();
  return list;
}
