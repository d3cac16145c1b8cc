// The shell's folder-browse dialog with the chosen folder's path in its status line.
#include <nkt/section_controls.h>

CNKTFolderBrowser::CNKTFolderBrowser(HWND owner, const WCHAR* title) : m_owner(owner) {
  // The title field holds 259 characters and its terminator; a longer title is cut.
  if (title) lstrcpynW(m_title, title, 260);
  if (FAILED(SHGetDesktopFolder(&m_desktop))) m_desktop = nullptr;
}

CNKTFolderBrowser::~CNKTFolderBrowser() {
  if (m_desktop) m_desktop->Release();
}

// Runs the dialog modally and leaves the result in m_path and m_displayName. The initialFolder
// pointer is kept, not copied, so its text must stay valid until the dialog closes.
BOOL CNKTFolderBrowser::Browse(const WCHAR* initialFolder, int rootFolder, UINT flags) {
  LPITEMIDLIST root = nullptr;
  // On failure the root stays null, which makes the shell start at the desktop.
  if (FAILED(SHGetSpecialFolderLocation(m_owner, rootFolder, &root))) root = nullptr;
  m_initialFolder = initialFolder;
  BROWSEINFOW info{};
  info.hwndOwner = m_owner;
  info.pidlRoot = root;
  info.pszDisplayName = m_displayName;
  info.lpszTitle = m_title;
  // The status line is forced on because the callback writes to it.
  info.ulFlags = flags | BIF_STATUSTEXT;
  info.lpfn = &CNKTFolderBrowser::browse_callback;
  info.lParam = reinterpret_cast<LPARAM>(this);
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (root) CoTaskMemFree(root);
  if (!chosen) return FALSE;
  const BOOL havePath = SHGetPathFromIDListW(chosen, m_path);
  if (!havePath) m_path[0] = 0;
  CoTaskMemFree(chosen);
  // A virtual folder has no file system path. It still counts as a choice when it has a display
  // name, so callers can get TRUE with an empty m_path.
  return havePath || m_displayName[0] != 0;
}

int CNKTFolderBrowser::browse_callback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
  auto* self = reinterpret_cast<CNKTFolderBrowser*>(data);
  if (!self) return 0;
  if (message == BFFM_INITIALIZED) {
    if (self->m_initialFolder && *self->m_initialFolder)
      ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(self->m_initialFolder));
    self->m_tree = ::FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr);
  } else if (message == BFFM_SELCHANGED) {
    auto list = reinterpret_cast<LPCITEMIDLIST>(lParam);
    // A failed lookup empties the path, so the previous selection's path can't linger in the
    // status line.
    if (!list || !SHGetPathFromIDListW(list, self->m_path)) self->m_path[0] = 0;
    self->m_displayName[0] = 0;
    if (self->m_tree) {
      TVITEMW item{};
      item.mask = TVIF_TEXT;
      // The caret item is the selected tree node; its label replaces the path in the status line
      // when the path is empty.
      item.hItem = reinterpret_cast<HTREEITEM>(::SendMessageW(self->m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
      item.pszText = self->m_displayName;
      item.cchTextMax = 260;
      if (item.hItem) ::SendMessageW(self->m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    const WCHAR* status = self->m_path[0] ? self->m_path : self->m_displayName;
    ::SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(status));
  }
  return 0;
}
