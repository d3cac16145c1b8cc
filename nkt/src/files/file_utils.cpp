/*
 * Splits and cleans path strings, looks up, copies, moves and deletes files, finds special
 * folders, and handles the shell's item-ID lists. The path helpers work on text alone and the file
 * system functions build on them; the existence test NKTIsExistingFile guards most of the copy and
 * delete calls. Shell file operations all pass through one helper that prepares the lists the
 * shell expects. The item-ID functions return either a new list that the caller must free or a
 * pointer into the list given. Failure is reported by false, null, zero or an empty string, not by
 * exceptions of their own.
 */
#include "nkt/file_utils.h"

#include "nkt/registry.h"

#include <cstring>
#include <string>
#include <vector>

// ---- Path strings ----------------------------------------------------------------------------------

namespace {

int last_backslash(const CNKTString& path) { return path.ReverseFind(u'\\'); }

bool is_forbidden(WCHAR c) {
  // The range over the literal takes in its closing zero too, and the test of bad skips that. The
  // separators are in the set, so this suits single names and not whole paths.
  for (WCHAR bad : u"\\:*?\"<>|/")
    if (bad && c == bad) return true;
  return false;
}

}  // namespace

// Only a backslash separates. "C:\docs\a.txt" gives "a.txt", a path without a backslash comes back
// whole, and one ending in a backslash gives an empty name.
CNKTString NKTGetFileName(const WCHAR* path) {
  CNKTString p(path ? path : u"");
  int slash = last_backslash(p);
  return slash < 0 ? p : p.Mid(slash + 1);
}

// Searching the name and not the whole path keeps a dot in a folder name out of it. The result has
// no dot: "a.tar.gz" gives "gz", and a name without a dot gives an empty string.
CNKTString NKTGetFileExtension(const WCHAR* path) {
  CNKTString name = NKTGetFileName(path);
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? CNKTString() : name.Mid(dot + 1);
}

// Cuts at the last dot, so "a.tar.gz" gives "a.tar", and a name such as ".profile" gives an empty
// title.
CNKTString NKTGetFileTitle(const WCHAR* path) {
  CNKTString name = NKTGetFileName(path);
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

// The closing backslash is dropped, so "C:\a.txt" gives "C:". Without a backslash the result is
// empty, which NKTCreateFolderPath relies on to end its recursion.
CNKTString NKTGetFolder(const WCHAR* path) {
  CNKTString p(path ? path : u"");
  int slash = last_backslash(p);
  return slash < 0 ? CNKTString() : p.Left(slash);
}

// Gives the letter alone, without the colon: "C:\docs" yields "C". UNC and relative paths yield an
// empty string.
CNKTString NKTGetDrive(const WCHAR* path) {
  if (!path || lstrlenW(path) < 2 || path[1] != u':') return CNKTString();
  return CNKTString(path[0]);
}

CNKTString NKTWithoutTrailingBackslash(const WCHAR* path) {
  CNKTString p(path ? path : u"");
  NKTRemoveTrailingBackslash(p);
  return p;
}

// Takes off one backslash at most, so "C:\a\\" keeps its first one.
void NKTRemoveTrailingBackslash(CNKTString& path) {
  int n = path.GetLength();
  if (n > 0 && path[n - 1] == u'\\') path.Delete(n - 1);
}

// Tests characters only; a null or empty name passes.
bool NKTIsValidFileName(const WCHAR* name) {
  if (!name) return true;
  for (const WCHAR* p = name; *p; ++p)
    if (is_forbidden(*p)) return false;
  return true;
}

// Replaces character for character, so the length stays the same: "a:b?.txt" becomes "a_b_.txt".
// Different names can end up equal.
CNKTString NKTMakeValidFileName(const WCHAR* name) {
  std::u16string out(name ? name : u"");
  for (auto& c : out)
    if (is_forbidden(c)) c = u'_';
  return CNKTString(out.c_str());
}

bool NKTIsUNCPath(const WCHAR* path) { return PathIsUNCW(path) != FALSE; }

// ---- File system ------------------------------------------------------------------------------------

bool NKTIsExistingFile(const WCHAR* path) {
  if (!path || !*path) return false;
  WIN32_FIND_DATAW found;
  // Asks the directory instead of opening the file, so a file that another program holds locked is
  // still found.
  HANDLE find = FindFirstFileW(path, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool NKTFileExists(const WCHAR* path) { return NKTIsExistingFile(path); }

bool NKTIsSafeToOpen(const WCHAR* target) {
  if (!target || !*target) return false;
  for (const WCHAR* scheme : {u"http://", u"https://", u"mailto:"}) {
    const int n = lstrlenW(scheme);
    if (lstrlenW(target) > n && u16nicmp(target, scheme, size_t(n)) == 0) return true;
  }
  // A file opens in the program registered for it; files the system runs themselves never do.
  static const WCHAR* const kPrograms[] = {u"exe", u"com", u"bat", u"cmd", u"pif", u"scr", u"msi", u"msp",
                                           u"cpl", u"hta", u"js",  u"jse", u"vbs", u"vbe", u"wsf", u"wsh",
                                           u"ps1", u"lnk", u"reg", u"jar", u"scf", u"inf", u"url", u"application"};
  const CNKTString extension = NKTGetFileExtension(target);
  for (const WCHAR* program : kPrograms)
    if (lstrcmpiW(extension.Wide(), program) == 0) return false;
  if (std::u16string(target).find_first_of(u"*?") != std::u16string::npos) return false;
  const DWORD attributes = GetFileAttributesW(target);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool NKTDirectoryExists(const WCHAR* path) { return PathIsDirectoryW(path) != FALSE; }

// Nothing is created or reserved: the caller gets a name that was free at the time of the test.
CNKTString NKTMakeUniqueFileName(const WCHAR* path) {
  CNKTString p(path ? path : u"");
  if (!NKTIsExistingFile(p)) return p;
  // The extension's '.' must lie in the file name, not in a folder name.
  int dot = p.ReverseFind(u'.');
  CNKTString base = p;
  CNKTString extension;
  // In "C:\a.b\report" the last dot is at 4 and the last backslash at 6, so the number goes to the
  // end: "C:\a.b\report (1)". "C:\a.b\report.txt" becomes "C:\a.b\report (1).txt".
  if (dot > last_backslash(p)) {
    base = p.Left(dot);
    extension = p.Mid(dot);
  }
  for (int n = 1;; ++n) {
    CNKTString candidate = NKTFormatPlain(u"%s (%d)%s", base.Wide(), n, extension.Wide());
    if (!NKTIsExistingFile(candidate)) return candidate;
  }
}

bool NKTFindFileInTree(const WCHAR* folder, const WCHAR* name, CNKTString& found,
                       CNKTDelimitedString* alternativeExtensions, int depth) {
  // The depth counts the levels below the folder: 0 searches the folder alone, 1 its direct
  // subfolders as well. Each recursion passes one less, so the negative value ends it.
  if (depth < 0) return false;
  CNKTString f(folder ? folder : u"");
  found = f + u"\\" + (name ? name : u"");
  if (NKTIsExistingFile(found)) return true;
  // The alternatives are tried in their list order, and before any subfolder, so a near file with
  // another extension wins over a deeper one with the exact name.
  if (alternativeExtensions) {
    CNKTString title = NKTGetFileTitle(name);
    CNKTString extension;
    for (int i = 0; alternativeExtensions->GetField(i, extension); ++i) {
      found = f + u"\\" + title + u"." + extension;
      if (NKTIsExistingFile(found)) return true;
    }
  }
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(f + u"\\*.*", &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  // The recursion writes each path it tries into last. After a failure found therefore holds the
  // last path tried, not an empty string, so callers must go by the return value.
  CNKTString last = found;
  bool ok = false;
  do {
    // The dot test keeps "." and ".." from sending the search round in circles; other folders
    // whose names start with a dot are passed over too. In this loop continue still runs
    // FindNextFileW.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || entry.cFileName[0] == u'.') continue;
    if (NKTFindFileInTree(f + u"\\" + entry.cFileName, name, last, alternativeExtensions, depth - 1)) {
      ok = true;
      break;
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  found = last;
  return ok;
}

// Creates missing parents first: with just "C:\a" present, "C:\a\b\c" makes "C:\a\b" and then
// itself. A folder that already exists gives false, because CreateDirectoryW fails on it, and so
// does a bare name, whose parent is empty.
bool NKTCreateFolderPath(const WCHAR* path) {
  if (!path || !*path) return false;
  CNKTString parent = NKTGetFolder(path);
  if (!NKTDirectoryExists(parent) && !NKTCreateFolderPath(parent)) return false;
  return CreateDirectoryW(path, nullptr) != FALSE;
}

// False covers both a failure and a destination that is already up to date, so it is not an error
// by itself. A missing destination is always copied to.
bool NKTCopyFileIfNewer(const WCHAR* source, const WCHAR* destination) {
  WIN32_FILE_ATTRIBUTE_DATA from;
  if (!NKTIsExistingFile(source) || !GetFileAttributesExW(source, GetFileExInfoStandard, &from)) return false;
  WIN32_FILE_ATTRIBUTE_DATA to;
  if (NKTIsExistingFile(destination) && GetFileAttributesExW(destination, GetFileExInfoStandard, &to)) {
    // Joins the two 32-bit halves into one number, so that a single comparison orders the times.
    // Equal times count as up to date.
    auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    if (ticks(from.ftLastWriteTime) <= ticks(to.ftLastWriteTime)) return false;
  }
  return CopyFileW(source, destination, FALSE) != FALSE;
}

bool NKTGetTempFileName(CNKTString& path) {
  WCHAR folder[MAX_PATH] = {};
  DWORD n = GetTempPathW(MAX_PATH, folder);
  // When the buffer is too small GetTempPathW returns the size it needs instead of a written
  // length, hence the upper test.
  if (n == 0 || n >= MAX_PATH) return false;
  WCHAR name[MAX_PATH] = {};
  // With 0 as the number the system picks a unique name and creates an empty file under it. That
  // file is left for the caller to use and delete.
  if (GetTempFileNameW(folder, u"nkt", 0, name) == 0) return false;
  path = name;
  return true;
}

bool NKTDeleteFile(const WCHAR* path) { return NKTDeleteFileShell(path, nullptr); }

namespace {

// The shell wants each list ended by two terminators; a zero-filled buffer gives them.
bool shell_operation(UINT function, const WCHAR* source, const WCHAR* destination, WORD flags, HWND owner) {
  WCHAR from[MAX_PATH + 1] = {};
  WCHAR to[MAX_PATH + 1] = {};
  // lstrlenW gives 0 for null, so a missing destination passes. The longest accepted path, 259
  // characters, fills indexes 0 to 258 and leaves zeros at 259 and 260; a longer one is refused
  // instead of being cut to name another file.
  if (lstrlenW(source) >= MAX_PATH || lstrlenW(destination) >= MAX_PATH) return false;
  lstrcpynW(from, source, MAX_PATH);
  if (destination) lstrcpynW(to, destination, MAX_PATH);
  SHFILEOPSTRUCTW op{};
  op.hwnd = owner ? owner : GetDesktopWindow();
  op.wFunc = function;
  op.pFrom = from;
  op.pTo = destination ? to : nullptr;
  op.fFlags = flags;
  return SHFileOperationW(&op) == 0;
}

// FOF_ALLOWUNDO is not among the flags, so a delete does not go to the recycle bin.
constexpr WORD kQuietFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;  // 0x214

}  // namespace

bool NKTDeleteFileShell(const WCHAR* path, HWND owner) {
  if (!NKTIsExistingFile(path)) return false;
  // Done before the delete so that the read-only attribute does not stand in its way. The result
  // is ignored; the delete itself decides the outcome.
  NKTClearReadOnly(path);
  return shell_operation(FO_DELETE, path, nullptr, kQuietFlags, owner);
}

bool NKTCopyFileShell(const WCHAR* source, const WCHAR* destination, HWND owner) {
  if (!NKTIsExistingFile(source)) return false;
  // The security flag keeps the source's security attributes from being copied along.
  return shell_operation(FO_COPY, source, destination, kQuietFlags | FOF_NOCOPYSECURITYATTRIBS, owner);
}

bool NKTMoveFileShell(const WCHAR* source, const WCHAR* destination, HWND owner) {
  if (!NKTIsExistingFile(source)) return false;
  return shell_operation(FO_MOVE, source, destination, kQuietFlags | FOF_NOCOPYSECURITYATTRIBS, owner);
}

bool NKTClearReadOnly(const WCHAR* path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // Masks out one bit and writes the others back, so hidden, system and the rest survive.
  return SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;
}

// Finds out by creating a file, since attributes alone do not show whether the user may write
// there. A path that is not a folder counts as read-only.
bool NKTIsFolderReadOnly(const WCHAR* folder) {
  if (!NKTDirectoryExists(folder)) return true;
  CNKTString probe(folder);
  probe.TrimRight(u"\\/");
  probe += u"\\NKT_test_write_file_name.testingtesting";
  // Read access is enough, because creating the file is already the test. The handle shares
  // nothing, so it must be closed before DeleteFileW can remove the probe.
  HANDLE file = CreateFileW(probe, GENERIC_READ, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  CloseHandle(file);
  DeleteFileW(probe);
  return false;
}

// False means that access was not refused, not that the file can be opened: a missing file or one
// in use by others gives false too. OPEN_EXISTING makes sure the test creates nothing.
bool NKTIsAccessDenied(const WCHAR* path, bool forWriting) {
  HANDLE file = CreateFileW(path, forWriting ? GENERIC_WRITE : GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  DWORD error = GetLastError();
  constexpr DWORD kLogonFailure = 1326;  // a share that wants other credentials
  return error == kLogonFailure || error == ERROR_ACCESS_DENIED;
}

// ---- Special folders ---------------------------------------------------------------------------------

bool NKTGetSpecialFolderPath(HWND, WCHAR* buffer, int folder, bool) {
  static const WCHAR kExplorer[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  HKEY root = HKEY_CURRENT_USER;
  const WCHAR* key = kExplorer;
  const WCHAR* value = nullptr;
  switch (folder) {
    case NKT_FOLDER_PERSONAL: value = u"Personal"; break;
    case NKT_FOLDER_DESKTOPDIRECTORY: value = u"Desktop"; break;
    case NKT_FOLDER_COMMON_APPDATA: root = HKEY_LOCAL_MACHINE; value = u"Common AppData"; break;
    case NKT_FOLDER_PROGRAM_FILES_COMMON:
      root = HKEY_LOCAL_MACHINE;
      key = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
      value = u"CommonFilesDir";
      break;
    default: return false;
  }
  CNKTString text;
  if (CNKTRegistry().ReadString(root, key, value, text)) {
    lstrcpynW(buffer, text, MAX_PATH);
    return true;
  }
  // Only the common application data folder has a fallback, built from the Windows folder; the
  // others fail when the registry value cannot be read.
  if (folder != NKT_FOLDER_COMMON_APPDATA) return false;
  WCHAR windows[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  CNKTString fallback(windows);
  // The Windows folder carries a backslash when it is a drive root, and the piece added next
  // brings its own.
  NKTRemoveTrailingBackslash(fallback);
  fallback += u"\\Profiles\\All Users\\Application Data";
  lstrcpynW(buffer, fallback, MAX_PATH);
  return true;
}

// ---- Item-ID lists ---------------------------------------------------------------------------------

namespace {
// Each item starts with its size in bytes, these two bytes included, and a size of 0 ends the
// list. Items need not lie on even addresses, so the size is copied out instead of being read
// through a USHORT pointer.
USHORT item_bytes(const BYTE* p) {
  USHORT cb;
  std::memcpy(&cb, p, sizeof cb);
  return cb;
}

// A new zero-ended list of the bytes given; the three spare zero bytes end it whatever it holds.
LPITEMIDLIST new_list(const BYTE* items, UINT count) {
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(count + 3));
  if (!block) return nullptr;
  std::memset(block, 0, count + 3);
  if (count) std::memcpy(block, items, count);
  return reinterpret_cast<LPITEMIDLIST>(block);
}
}  // namespace

void CNKTPidlMgr::Delete(LPITEMIDLIST list) {
  if (list) ILFree(list);
}

// The result points into the list given, as with GetLastItem, so it must not be passed to Delete
// and is valid as long as that list.
LPITEMIDLIST CNKTPidlMgr::GetNextItem(LPCITEMIDLIST list) { return list ? ILGetNext(list) : nullptr; }

LPITEMIDLIST CNKTPidlMgr::Copy(LPCITEMIDLIST list) { return list ? ILClone(list) : nullptr; }

UINT CNKTPidlMgr::GetSize(LPCITEMIDLIST list) { return list ? ILGetSize(list) : 0; }

LPITEMIDLIST CNKTPidlMgr::GetLastItem(LPCITEMIDLIST list) { return list ? ILFindLastID(list) : nullptr; }

LPITEMIDLIST CNKTPidlMgr::Concatenate(LPCITEMIDLIST first, LPCITEMIDLIST second) {
  return ILCombine(first, second);
}

// Steps from size to size until the zero. Null and the empty list, which stands for the desktop,
// both count 0.
int CNKTPidlMgr::GetCount(LPCITEMIDLIST list) {
  if (!list) return 0;
  int count = 0;
  for (const BYTE* p = reinterpret_cast<const BYTE*>(list); USHORT cb = item_bytes(p); p += cb) ++count;
  return count;
}

// Adds up the sizes of all items but the last and copies that many bytes: items of 20, 30 and 8
// bytes give a copy of the first 50. A list of one item has no parent to copy and gives null,
// which NKTGetPidlAttributes takes as the desktop.
LPITEMIDLIST CNKTPidlMgr::CopyParent(LPCITEMIDLIST list) {
  int count = GetCount(list);
  if (count <= 1) return nullptr;
  const BYTE* start = reinterpret_cast<const BYTE*>(list);
  UINT bytes = 0;
  for (int i = 0; i < count - 1; ++i) bytes += item_bytes(start + bytes);
  return new_list(start, bytes);
}

// The index starts at 0. The copy is a list of its own with a single item, and the caller frees it
// with Delete.
LPITEMIDLIST CNKTPidlMgr::CopyItem(LPCITEMIDLIST list, int index) {
  if (index < 0 || index >= GetCount(list)) return nullptr;
  const BYTE* p = reinterpret_cast<const BYTE*>(list);
  for (int i = 0; i < index; ++i) p += item_bytes(p);
  return new_list(p, item_bytes(p));
}

LPITEMIDLIST CNKTPidlMgr::GetDesktopPidl() {
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &list))) return nullptr;
  return list;
}

// Null and empty lists count as the desktop; any other list must match the system's desktop list
// byte for byte. The sizes are compared first so that memcmp stays within both.
bool CNKTPidlMgr::IsDesktop(LPCITEMIDLIST list) {
  if (!list || GetCount(list) == 0) return true;
  LPITEMIDLIST desktop = GetDesktopPidl();
  if (!desktop) return false;
  UINT size = GetSize(list);
  bool same = size == GetSize(desktop) && std::memcmp(list, desktop, size) == 0;
  Delete(desktop);
  return same;
}

LPITEMIDLIST CNKTPidlMgr::PidlFromPath(const WCHAR* path, HWND owner) {
  if (!path) return nullptr;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  std::u16string name(path);  // the shell may write into the name it parses
  LPITEMIDLIST list = nullptr;
  if (FAILED(desktop->ParseDisplayName(owner, nullptr, name.data(), nullptr, &list, nullptr))) list = nullptr;
  desktop->Release();
  return list;
}

// ---- Shell dialogs and names -------------------------------------------------------------------------

namespace {

// Shows the initial folder (carried as the callback data) selected once the dialog is up.
int browse_callback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

}  // namespace

bool NKTBrowseForFolder(HWND owner, const WCHAR* title, CNKTString& folder, bool newStyle) {
  CoInitialize(nullptr);
  WCHAR display[MAX_PATH] = {0};
  // One buffer does two jobs: it carries the starting folder to the callback, and it is where the
  // dialog puts the display name. The chosen path is worked out from the returned list instead.
  lstrcpynW(display, folder.Wide(), MAX_PATH);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = newStyle ? BIF_NEWDIALOGSTYLE | BIF_VALIDATE | BIF_EDITBOX | BIF_RETURNONLYFSDIRS : BIF_RETURNONLYFSDIRS;
  info.lpfn = browse_callback;
  info.lParam = reinterpret_cast<LPARAM>(display);
  LPITEMIDLIST list = SHBrowseForFolderW(&info);
  // On cancel the caller's folder string keeps its old value.
  if (!list) return false;
  // Chosen only when its path could be had: a name that failed is not an answer.
  bool chosen = false;
  IShellFolder* desktop = nullptr;
  if (SUCCEEDED(SHGetDesktopFolder(&desktop))) {
    STRRET name;
    WCHAR path[MAX_PATH];
    if (SUCCEEDED(desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, &name)) &&
        SUCCEEDED(StrRetToBufW(&name, list, path, MAX_PATH))) {
      folder = path;
      chosen = true;
    }
    desktop->Release();
  }
  CoTaskMemFree(list);
  return chosen;
}

ULONG NKTGetPidlAttributes(LPCITEMIDLIST list) {
  CNKTPidlMgr pidls;
  const int count = pidls.GetCount(list);
  if (count == 0) return 0;
  // GetAttributesOf answers for items directly inside a folder, so the list is split into its last
  // item and the parent that holds it.
  LPITEMIDLIST item = pidls.CopyItem(list, count - 1);
  LPITEMIDLIST parent = pidls.CopyParent(list);
  IShellFolder* desktop = nullptr;
  IShellFolder* folder = nullptr;
  if (SUCCEEDED(SHGetDesktopFolder(&desktop))) {
    if (!parent || pidls.GetCount(parent) == 0) {
      folder = desktop;
      // The extra reference lets both branches end alike: desktop and folder are each released
      // once, even when they are the same object.
      folder->AddRef();
    } else if (FAILED(desktop->BindToObject(parent, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) {
      folder = nullptr;
    }
    desktop->Release();
  }
  ULONG attributes = 0;
  if (folder) {
    // On entry the mask names the attributes wanted, here all of them; on return it holds those
    // the item has.
    SFGAOF asked = 0xFFFFFFFF;
    LPCITEMIDLIST items[] = {item};
    // An item the folder cannot answer for has no attributes, not all of them.
    if (SUCCEEDED(folder->GetAttributesOf(1, items, &asked))) attributes = asked;
    folder->Release();
  }
  pidls.Delete(item);
  pidls.Delete(parent);
  return attributes;
}

HRESULT NKTStrRetToBufA(STRRET* name, LPCITEMIDLIST item, char* buffer, UINT size) {
  return StrRetToBufA(name, item, buffer, size);
}
