/*
 * Turns folder ids into paths, and paths into item ID lists and back. An id is looked up in a
 * table that names its registry value and its usual place; resolve prefers what the registry
 * keeps, records the usual place when nothing is kept, and creates the folder on disk.
 * SHGetFolderPathW and SHGetSpecialFolderLocation both go through resolve, so a plain query can
 * write to the registry and the disk. The list builder and SHGetPathFromIDListW share one item
 * layout and must change together.
 */
#include "win32/shell.h"

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/text.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const WCHAR kShellFolders[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Values here may hold %NAME% parts and are expanded when read. The matching values under Shell
// Folders hold the finished path.
const WCHAR kUserShellFolders[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const WCHAR kCurrentVersion[] = u"Software\\Microsoft\\Windows\\CurrentVersion";

std::u16string env(const WCHAR* name) {
  WCHAR buffer[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length, so a value that is too long
  // counts as unset, like a missing one.
  if (n == 0 || n >= MAX_PATH) return {};
  return buffer;
}

std::u16string windows_folder() { return u"C:\\Windows"; }

std::u16string profile_folder() {
  // Falls back step by step so that the profile path always ends in a user name, even with an
  // empty environment.
  std::u16string user = env(u"USERNAME");
  if (user.empty()) user = env(u"USER");
  if (user.empty()) user = u"User";
  return u"C:\\Users\\" + user;
}

// Where the platform keeps a folder and where it lies when nothing is kept yet.
struct FolderPlace {
  int id;
  HKEY root;
  const WCHAR* valueName;  // null: not kept in the registry
  bool explorer;           // under the Explorer keys (else under CurrentVersion)
  // A function rather than a stored string, so the environment is read when the folder is asked
  // for and not while the table is set up.
  std::u16string (*usual)();
};

// Both desktop ids share one registry value, so moving one moves the other. Rows without a value
// name are worked out afresh and leave the registry alone.
const FolderPlace kPlaces[] = {
    {CSIDL_DESKTOP, HKEY_CURRENT_USER, u"Desktop", true, [] { return profile_folder() + u"\\Desktop"; }},
    {CSIDL_DESKTOPDIRECTORY, HKEY_CURRENT_USER, u"Desktop", true, [] { return profile_folder() + u"\\Desktop"; }},
    {CSIDL_PERSONAL, HKEY_CURRENT_USER, u"Personal", true, [] { return profile_folder() + u"\\Documents"; }},
    {CSIDL_APPDATA, HKEY_CURRENT_USER, u"AppData", true, [] { return profile_folder() + u"\\AppData\\Roaming"; }},
    {CSIDL_LOCAL_APPDATA, HKEY_CURRENT_USER, u"Local AppData", true,
     [] { return profile_folder() + u"\\AppData\\Local"; }},
    {CSIDL_COMMON_APPDATA, HKEY_LOCAL_MACHINE, u"Common AppData", true,
     [] { return std::u16string(u"C:\\ProgramData"); }},
    {CSIDL_COMMON_DESKTOPDIRECTORY, HKEY_LOCAL_MACHINE, u"Common Desktop", true,
     [] { return std::u16string(u"C:\\Users\\Public\\Desktop"); }},
    {CSIDL_COMMON_DOCUMENTS, HKEY_LOCAL_MACHINE, u"Common Documents", true,
     [] { return std::u16string(u"C:\\Users\\Public\\Documents"); }},
    {CSIDL_PROGRAM_FILES, HKEY_LOCAL_MACHINE, u"ProgramFilesDir", false,
     [] { return std::u16string(u"C:\\Program Files"); }},
    {CSIDL_PROGRAM_FILES_COMMON, HKEY_LOCAL_MACHINE, u"CommonFilesDir", false,
     [] { return std::u16string(u"C:\\Program Files\\Common Files"); }},
    {CSIDL_WINDOWS, nullptr, nullptr, false, windows_folder},
    {CSIDL_SYSTEM, nullptr, nullptr, false, [] { return windows_folder() + u"\\System32"; }},
    {CSIDL_PROFILE, nullptr, nullptr, false, profile_folder},
};

// True means a non-empty string was read. An empty value counts as missing, which sends the caller
// on to its next source.
bool read_string(HKEY root, const WCHAR* subKey, const WCHAR* name, std::u16string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  DWORD type = 0;
  bool ok = false;
  // The first query has no buffer and just fetches the type and size, so values that are not
  // strings are turned away before anything is allocated.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<BYTE> data(size + 2, 0);
    if (RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &size) == ERROR_SUCCESS) {
      // Size is in bytes, so it is halved for characters. An odd last byte is dropped: 7 bytes
      // give 3 characters.
      std::u16string s(size / 2, u'\0');
      std::memcpy(s.data(), data.data(), s.size() * 2);
      text = s.c_str();  // up to the first terminator
      ok = !text.empty();
    }
  }
  RegCloseKey(key);
  return ok;
}

// Failure is not reported, as the caller already has its path and merely loses the stored copy.
void write_string(HKEY root, const WCHAR* subKey, const WCHAR* name, DWORD type, const std::u16string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  // The registry wants bytes with the terminator counted: the 10 characters of "C:\Windows" are
  // stored as 22 bytes.
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1) * 2);
  RegCloseKey(key);
}

// %NAME% from the environment; the profile and Windows folders are known without it.
std::u16string expand(const std::u16string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(u'%', i);
    size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
    // Without a closing percent sign there is nothing to replace, so the rest is copied as it
    // stands, a lone sign included.
    if (close == std::u16string::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, open - i);
    // In "%USERPROFILE%\Desktop" open is 0 and close is 12, so the name is the 11 characters
    // between them and the scan goes on at 13.
    std::u16string name = text.substr(open + 1, close - open - 1);
    std::u16string value = env(name.c_str());
    if (value.empty() && u16icmp(name.c_str(), u"USERPROFILE") == 0) value = profile_folder();
    if (value.empty() && (u16icmp(name.c_str(), u"SystemRoot") == 0 || u16icmp(name.c_str(), u"windir") == 0))
      value = windows_folder();
    // An unknown name stays in the text with its percent signs. A replaced value is not scanned
    // again.
    if (value.empty()) value = text.substr(open, close - open + 1);
    out += value;
    i = close + 1;
  }
  return out;
}

void create_chain(const std::u16string& folder) {
  // Starting at 3 steps over "C:\". "C:\Program Files\Common Files" first makes "C:\Program
  // Files", then the whole path, as CreateDirectoryW makes just one level at a time. Folders that
  // already exist simply fail, and the loop goes on.
  for (size_t i = 3; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == u'\\') CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
  }
}

// False means the id is not in the table. Registry or disk errors do not stop a known id from
// getting a path.
bool resolve(int id, std::u16string& folder) {
  for (const FolderPlace& place : kPlaces) {
    if (place.id != id) continue;
    if (!place.valueName) {
      folder = place.usual();
    } else if (place.explorer) {
      std::u16string kept;
      // The user key wins and is expanded, the plain key is taken literally, and the usual place
      // comes last and is then written back for the next lookup.
      if (read_string(place.root, kUserShellFolders, place.valueName, kept)) {
        folder = expand(kept);
      } else if (read_string(place.root, kShellFolders, place.valueName, kept)) {
        folder = kept;
      } else {
        folder = place.usual();
        write_string(place.root, kUserShellFolders, place.valueName, REG_EXPAND_SZ, folder);
      }
      std::u16string shown;
      // Keeps the plain key equal to the resolved path for programs that read it directly. It is
      // written just when missing or different, so repeated lookups do not rewrite it.
      if (!read_string(place.root, kShellFolders, place.valueName, shown) || shown != folder)
        write_string(place.root, kShellFolders, place.valueName, REG_SZ, folder);
    } else if (!read_string(place.root, kCurrentVersion, place.valueName, folder)) {
      folder = place.usual();
      write_string(place.root, kCurrentVersion, place.valueName, REG_SZ, folder);
    }
    while (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    create_chain(folder);
    return true;
  }
  return false;
}

void append_item(std::vector<BYTE>& list, const std::u16string& name) {
  // The length counts itself, the characters and their terminator: "Users" takes 2 + 6 * 2 = 14
  // bytes. The list's own terminator is left to the caller.
  USHORT cb = USHORT(sizeof(USHORT) + (name.size() + 1) * 2);
  size_t at = list.size();
  // The new bytes are zeroed, which supplies the terminator that the copy of the name leaves out.
  list.resize(at + cb, 0);
  std::memcpy(list.data() + at, &cb, sizeof cb);
  std::memcpy(list.data() + at + sizeof cb, name.c_str(), name.size() * 2);
}

}  // namespace

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  std::u16string folder = windows_folder();
  // The two results differ by the terminator: 10 when the path was copied, 11 as the size needed
  // when it was not. Nothing is written in the second case.
  if (!buffer || size <= folder.size()) return UINT(folder.size() + 1);
  u16cpy(buffer, folder.c_str());
  return UINT(folder.size());
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  std::u16string found;
  // The flag bits are taken off first because the table is searched by the bare id.
  if (!resolve(folder & ~CSIDL_FLAG_MASK, found)) return E_INVALIDARG;
  // The caller's buffer is taken to hold MAX_PATH characters with the terminator, so the longest
  // path returned is one shorter.
  if (found.size() >= MAX_PATH) return E_FAIL;
  u16cpy(path, found.c_str());
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  std::vector<BYTE> bytes;
  // The desktop is the root of the shell's tree, so its list has no items, just the terminator
  // added below.
  if (folder != CSIDL_DESKTOP) {
    std::u16string path;
    if (!resolve(folder, path)) return E_INVALIDARG;
    // "C:\" first, then each folder name.
    append_item(bytes, path.substr(0, 3));
    size_t start = 3;
    while (start < path.size()) {
      size_t end = path.find(u'\\', start);
      if (end == std::u16string::npos) end = path.size();
      // "C:\Windows\System32" gives items of 10, 18 and 20 bytes, 50 with the terminator. Empty
      // pieces between doubled backslashes are left out.
      if (end > start) append_item(bytes, path.substr(start, end - start));
      start = end + 1;
    }
  }
  bytes.resize(bytes.size() + sizeof(USHORT), 0);
  // The caller owns the block and frees it with CoTaskMemFree.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(bytes.size()));
  if (!block) return E_OUTOFMEMORY;
  std::memcpy(block, bytes.data(), bytes.size());
  *list = reinterpret_cast<LPITEMIDLIST>(block);
  return S_OK;
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
  if (!list || !path) return FALSE;
  std::u16string out;
  const BYTE* p = reinterpret_cast<const BYTE*>(list);
  USHORT cb;
  std::memcpy(&cb, p, sizeof cb);
  // An empty list is the desktop, whose path comes from the desktop folder; the loop below then
  // has nothing to do.
  if (cb == 0 && !resolve(CSIDL_DESKTOPDIRECTORY, out)) return FALSE;
  // The step moves on by the old length before reading the next one, and continue runs it too.
  // Lengths are copied out because items may lie at odd addresses.
  for (; cb != 0; p += cb, std::memcpy(&cb, p, sizeof cb)) {
    if (cb < sizeof(USHORT) + 2) return FALSE;
    std::u16string name((cb - sizeof(USHORT)) / 2, u'\0');
    std::memcpy(name.data(), p + sizeof(USHORT), name.size() * 2);
    name = name.c_str();
    // The computer folder holds the drives: a list through it names the same paths.
    if (out.empty() && p == reinterpret_cast<const BYTE*>(list) && u16icmp(name.c_str(), u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}") == 0)
      continue;
    // The first named item has to be a drive root, since a path cannot start from any other kind
    // of item.
    if (out.empty()) {
      if (name.size() != 3 || name[1] != u':' || name[2] != u'\\') return FALSE;  // not a drive root
      out = name;
    } else {
      // "C:\" already ends in a backslash, so "Windows" follows directly, while "System32" after
      // it gets one.
      if (out.back() != u'\\') out += u'\\';
      out += name;
    }
  }
  // The length is checked before copying, so a failed call leaves the caller's buffer as it was.
  if (out.size() >= MAX_PATH) return FALSE;
  u16cpy(path, out.c_str());
  return TRUE;
}
