// The shell's icons and names of files, folders and item ID lists, and the kinds of drives.
#include "win32/commctrl.h"
#include "win32/files.h"
#include "win32/gdi.h"
#include "win32/shell_file_info.h"
#include "win32/text.h"
#include "win32/user.h"

#include <mutex>
#include <string>

namespace {

// The values double as image positions in the lists from make_system_list and as the iIcon given
// to callers, so their order must match the colours table.
enum SystemIcon { kFile, kFolder, kOpenFolder, kDrive, kDesktop, kIconCount };

// One picture per icon, drawn as a small coloured shape on white.
HIMAGELIST make_system_list(int size) {
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24, kIconCount, 0);
  static const COLORREF colours[kIconCount] = {RGB(250, 250, 250), RGB(230, 190, 70), RGB(250, 215, 110),
                                               RGB(150, 150, 160), RGB(60, 110, 200)};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (int i = 0; i < kIconCount; ++i) {
    // The bitmap is made to match the screen because a fresh memory DC holds a monochrome bitmap,
    // and one made to match it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, size, size};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    // Folders, drives and the desktop get a wide shape, files a tall one. At size 32 the wide one
    // is {1, 8, 31, 30} and the file's is {8, 1, 24, 31}.
    RECT shape{1, size / 4, size - 1, size - 2};
    if (i == kFile) shape = RECT{size / 4, 1, size - size / 4, size - 1};
    HBRUSH frame = CreateSolidBrush(RGB(80, 80, 80));
    FillRect(dc, &shape, frame);
    DeleteObject(frame);
    // Filling one pixel further in leaves the dark rectangle showing as a border.
    RECT inner{shape.left + 1, shape.top + 1, shape.right - 1, shape.bottom - 1};
    HBRUSH fill = CreateSolidBrush(colours[i]);
    FillRect(dc, &inner, fill);
    DeleteObject(fill);
    // The bitmap has to leave the DC before the list reads it and before it can be deleted.
    // ImageList_Add copies the picture, so the bitmap is not needed afterwards.
    SelectObject(dc, old);
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return list;
}

// Both sizes are built together by the first caller, while other threads wait. Every later call
// returns the same handles, so a caller must not destroy them.
HIMAGELIST system_list(bool small) {
  static std::once_flag made;
  static HIMAGELIST lists[2] = {nullptr, nullptr};
  std::call_once(made, [] {
    lists[0] = make_system_list(32);
    lists[1] = make_system_list(16);
  });
  return lists[small ? 1 : 0];
}

// Just the three-character form counts: "C:\" is a root, "C:" and "C:\Windows" are not.
bool is_drive_root(const std::u16string& path) { return path.size() == 3 && path[1] == u':' && path[2] == u'\\'; }

}  // namespace

DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD fileAttributes, SHFILEINFOW* info, UINT infoSize, UINT flags) {
  if (!path || (info && infoSize < sizeof(SHFILEINFOW))) return 0;
  // What the item is: the desktop, a drive's root, a folder or a file, and its own name.
  SystemIcon icon = kFile;
  std::u16string name;
  DWORD attributes = 0;
  if (flags & SHGFI_PIDL) {
    auto list = reinterpret_cast<LPCITEMIDLIST>(path);
    // ILGetSize counts the two-byte terminator, so a list of at most that size has no items and
    // stands for the desktop itself.
    if (ILGetSize(list) <= sizeof(USHORT)) {
      icon = kDesktop;
      name = u"Desktop";
      attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    } else {
      IShellFolder* desktop = nullptr;
      if (FAILED(SHGetDesktopFolder(&desktop))) return 0;
      // The mask goes in as the question and comes back as the answer, holding the attributes the
      // item has.
      SFGAOF asked = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_HIDDEN | SFGAO_READONLY;
      HRESULT hr = desktop->GetAttributesOf(1, &list, &asked);
      STRRET display{};
      if (SUCCEEDED(hr)) hr = desktop->GetDisplayNameOf(list, SHGDN_NORMAL, &display);
      WCHAR text[MAX_PATH] = {};
      if (SUCCEEDED(hr)) hr = StrRetToBufW(&display, list, text, MAX_PATH);
      desktop->Release();
      if (FAILED(hr)) return 0;
      name = text;
      attributes = asked;
      WCHAR full[MAX_PATH] = {};
      // A list with no file path fails here and is then judged by its folder attribute alone.
      const bool root = SHGetPathFromIDListW(list, full) && is_drive_root(full);
      icon = root ? kDrive : (asked & SFGAO_FOLDER) ? kFolder : kFile;
    }
  } else {
    std::u16string full = path;
    DWORD a = fileAttributes;
    // With this flag the caller's attributes are taken as given and the path need not exist.
    if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
      a = GetFileAttributesW(path);
      if (a == INVALID_FILE_ATTRIBUTES) return 0;
    }
    const size_t slash = full.find_last_of(u"\\/");
    // "C:\Windows\notes.txt" gives "notes.txt". A root is handled first, giving "C:", since
    // nothing follows its last backslash.
    name = is_drive_root(full) ? full.substr(0, 2) : slash == std::u16string::npos ? full : full.substr(slash + 1);
    if (a & FILE_ATTRIBUTE_DIRECTORY) attributes |= SFGAO_FOLDER;
    if (a & FILE_ATTRIBUTE_HIDDEN) attributes |= SFGAO_HIDDEN;
    if (a & FILE_ATTRIBUTE_READONLY) attributes |= SFGAO_READONLY;
    icon = is_drive_root(full) ? kDrive : (a & FILE_ATTRIBUTE_DIRECTORY) ? kFolder : kFile;
  }
  if (icon == kFolder && (flags & SHGFI_OPENICON)) icon = kOpenFolder;
  if (info) {
    info->hIcon = nullptr;
    info->iIcon = int(icon);
    if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = attributes;
    if (flags & SHGFI_DISPLAYNAME) lstrcpynW(info->szDisplayName, name.c_str(), MAX_PATH);
    if (flags & SHGFI_TYPENAME) {
      // An opened folder and the desktop also end up as "File folder", because only files and
      // drives are singled out.
      const char16_t* type = icon == kFile ? u"File" : icon == kDrive ? u"Local Disk" : u"File folder";
      lstrcpynW(info->szTypeName, type, 80);
    }
  }
  // The result is then the list that iIcon points into, in the size asked for, instead of plain
  // TRUE.
  if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<DWORD_PTR>(system_list(flags & SHGFI_SMALLICON));
  return TRUE;
}

UINT GetDriveTypeW(LPCWSTR root) {
  WCHAR current[MAX_PATH] = {};
  if (!root) {
    if (!GetCurrentDirectoryW(MAX_PATH, current)) return DRIVE_UNKNOWN;
    root = current;
  }
  // Passes "C:" and "C:\" but not "C:\Windows". The tests run left to right and stop at the
  // terminator, so a short string is not read past its end.
  if (!root[0] || root[1] != u':' || (root[2] && (root[2] != u'\\' || root[3]))) return DRIVE_NO_ROOT_DIR;
  // The backslash is added because "C:" alone means the current directory on that drive.
  const WCHAR drive[4] = {root[0], u':', u'\\', 0};
  const DWORD a = GetFileAttributesW(drive);
  return (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}
