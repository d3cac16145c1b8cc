// The shell utilities: the namespace's roots, names and thumbnails through the shell, the library
// settings, the thumbnail cache and the extension's texts.
#include <shellsupport/OV4ShellUtilities.h>

#include "OV4NSEPidlMgr.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/shell_extract.h>
#include <win32/shellapi.h>
#include <win32/text.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace {

const WCHAR kSettingsKey[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings";
const WCHAR kPathsKey[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";
const char kFallbackA[] = "???";
const WCHAR kFallbackW[] = u"???";

// Any number other than 2 selects SEARCH.
const WCHAR* paths_value(int which) { return which == 2 ? u"LIBRARY" : u"SEARCH"; }

// The first call asks for the length, which with -1 includes the terminator; the resize drops it.
// "abc" gives n = 4 and a string of 3. A failed conversion gives n = 0, a buffer of one character
// and so an empty result.
std::string ansi_of(const WCHAR* text) {
  if (!text || !*text) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

std::u16string wide_of(const char* text) {
  if (!text || !*text) return std::u16string();
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::u16string out(size_t(n > 0 ? n : 1), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

// The LPARAM carries the address of the caller's bool. Returning FALSE ends the enumeration at the
// first window, which is enough to know.
BOOL CALLBACK any_window(HWND, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// The extension, loaded by the shell when the namespace's name is parsed. Without it, the user
// hears of it once a process and only from a thread that shows windows: the thumbnail worker and
// later calls write a trace line instead.
HMODULE nse_module() {
  HMODULE nse = GetModuleHandleW(u"ov4_nse3.dll");
  if (nse) return nse;
  // Parsing the namespace's name and binding to its root makes the shell load the extension.
  COV4NSEPidlMgr pidls;
  ITEMIDLIST* root = pidls.PidlFromPath(kNamespacePrefix, nullptr);
  IShellFolder* desktop = nullptr;
  IShellFolder* folder = nullptr;
  if (root && SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      SUCCEEDED(desktop->BindToObject(root, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))))
    folder->Release();
  if (desktop) desktop->Release();
  pidls.Delete(root);
  nse = GetModuleHandleW(u"ov4_nse3.dll");
  if (nse) return nse;
  static std::atomic<bool> told{false};
  bool windows = false;
  EnumThreadWindows(GetCurrentThreadId(), any_window, reinterpret_cast<LPARAM>(&windows));
  // windows is tested first, so a call from a thread without windows does not use up the one
  // message. exchange returns the old value, so of several threads arriving together just one
  // shows it.
  if (windows && !told.exchange(true)) MessageBoxW(nullptr, u"Couldn't find NSE DLL", u"OV4ShellSupport", MB_OK);
  else OV4SS_TRACE();
  return nullptr;
}

template <typename Fn>
Fn nse_export(const char* name) {
  HMODULE nse = nse_module();
  return nse ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(nse, name))) : nullptr;
}

}  // namespace

const WCHAR* COV4ShellUtilities::GetNSE_WString(int id) {
  auto text = nse_export<const WCHAR* (*)(int)>("ExtGetNSEWideString");
  return text ? text(id) : kFallbackW;
}

const char* COV4ShellUtilities::GetNSE_String(int id) {
  auto text = nse_export<const char* (*)(int)>("ExtGetNSEString");
  return text ? text(id) : kFallbackA;
}

CString COV4ShellUtilities::GetRootPath(int contentType) {
  OV4SS_TRACE();
  // Maps a content type to the number of its root's name in the extension: 0 to 0, 1 to 2, 5 to 1.
  // Type -1 also falls to -1 here but means the bare prefix, so it is tested before the negative
  // result returns an empty path.
  const int root = contentType == 0 ? 0 : contentType == 1 ? 2 : contentType == 5 ? 1 : -1;
  if (contentType == -1) return CString(kNamespacePrefix);
  if (root < 0) return CString();
  return CString((std::u16string(kNamespacePrefix) + wide_of(GetNSE_String(root))).c_str());
}

std::string COV4ShellUtilities::GetRootPathA(int contentType) { return ansi_of(GetRootPath(contentType)); }

ITEMIDLIST* COV4ShellUtilities::GetRootPidl(int contentType) { return GetPidlFromPath(GetRootPath(contentType)); }

// The list belongs to the caller; OpenExplorerWindow, for one, deletes it after use.
ITEMIDLIST* COV4ShellUtilities::GetPidlFromPath(const WCHAR* path) {
  if (!path) return nullptr;
  return CNKTPidlMgr().PidlFromPath(path, nullptr);
}

ITEMIDLIST* COV4ShellUtilities::GetPidlFromPath(const char* path) {
  if (!path) return nullptr;
  return GetPidlFromPath(wide_of(path).c_str());
}

// out must have room for MAX_PATH characters. StrRetToBufW also frees the string a STRRET_WSTR
// name carries, so nothing is left to release.
BOOL COV4ShellUtilities::GetStringFromPidl(const ITEMIDLIST* item, DWORD nameFlags, WCHAR* out) {
  IShellFolder* desktop = nullptr;
  if (!out || FAILED(SHGetDesktopFolder(&desktop))) return FALSE;
  STRRET name{};
  const HRESULT hr = desktop->GetDisplayNameOf(item, nameFlags, &name);
  desktop->Release();
  if (FAILED(hr)) return FALSE;
  StrRetToBufW(&name, item, out, MAX_PATH);
  return TRUE;
}

// Binds to the item's parent folder, asks it for the item's IExtractImage and lets that draw the
// picture. On TRUE the caller owns bitmap.
BOOL COV4ShellUtilities::ExtractThumbnailImage(const ITEMIDLIST* item, HBITMAP& bitmap, int width, int height) {
  OV4SS_TRACE();
  if (!item) return FALSE;
  COV4NSEPidlMgr pidls;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return FALSE;
  // One reference is held in parent whichever way it is found: an item of one component uses the
  // desktop itself, a deeper one releases the desktop after binding. The single Release below
  // therefore fits both.
  IShellFolder* parent = desktop;
  if (pidls.GetCount(item) > 1) {
    ITEMIDLIST* parentList = pidls.CopyParent(item);
    parent = nullptr;
    if (!parentList ||
        FAILED(desktop->BindToObject(parentList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&parent))))
      parent = nullptr;
    pidls.Delete(parentList);
    desktop->Release();
    if (!parent) return FALSE;
  }
  ITEMIDLIST* last = pidls.Copy(pidls.GetLastItem(item));
  IExtractImage* extractor = nullptr;
  LPCITEMIDLIST items[1] = {last};
  HRESULT hr = last ? parent->GetUIObjectOf(nullptr, 1, items, IID_IExtractImage, nullptr, reinterpret_cast<void**>(&extractor))
                    : E_OUTOFMEMORY;
  pidls.Delete(last);
  parent->Release();
  if (FAILED(hr) || !extractor) return FALSE;
  WCHAR path[MAX_PATH] = {};
  DWORD priority = 1, flags = IEIFLAG_CACHE;
  const SIZE size = {width, height};
  // Extract works from the size and colour depth given to GetLocation, so this call must come
  // first.
  hr = extractor->GetLocation(path, MAX_PATH, &priority, &size, 24, &flags);
  if (SUCCEEDED(hr)) hr = extractor->Extract(&bitmap);
  extractor->Release();
  return SUCCEEDED(hr);
}

int COV4ShellUtilities::ThumbnailQuality() {
  DWORD quality = 3;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, kSettingsKey, u"ThumbnailDetail", quality, 3);
  return int(quality);
}

int COV4ShellUtilities::SetThumbnailQuality(int quality) {
  const int before = ThumbnailQuality();
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kSettingsKey, u"ThumbnailDetail", DWORD(quality));
  return before;
}

// The user's list wins over the machine's. With neither present paths becomes empty and the result
// is still TRUE.
BOOL COV4ShellUtilities::GetSemicolonDelimitedPaths(int which, CString& paths) {
  CNKTRegistry registry;
  CNKTString text;
  if (!registry.ReadString(HKEY_CURRENT_USER, kPathsKey, paths_value(which), text) &&
      !registry.ReadString(HKEY_LOCAL_MACHINE, kPathsKey, paths_value(which), text))
    text = u"";
  paths = text.Wide();
  return TRUE;
}

// size counts characters with the terminator. A longer list is cut and reported by FALSE: with
// size 4, "abc" fits and gives TRUE, while "abcd" leaves "abc" and gives FALSE.
BOOL COV4ShellUtilities::GetSemicolonDelimitedPaths(int which, WCHAR* paths, DWORD size) {
  if (!paths || size == 0) return FALSE;
  CString text;
  GetSemicolonDelimitedPaths(which, text);
  lstrcpynW(paths, text, int(std::min<DWORD>(size, 0x7FFFFFFF)));
  return DWORD(text.GetLength()) < size;
}

// size counts bytes here, measured after the conversion to the ANSI code page.
BOOL COV4ShellUtilities::GetSemicolonDelimitedPaths(int which, char* paths, DWORD size) {
  if (!paths || size == 0) return FALSE;
  CString text;
  GetSemicolonDelimitedPaths(which, text);
  const std::string ansi = ansi_of(text);
  lstrcpynA(paths, ansi.c_str(), int(std::min<DWORD>(size, 0x7FFFFFFF)));
  return ansi.size() < size;
}

BOOL COV4ShellUtilities::SetSemicolonDelimitedPaths(int which, const char* paths) {
  return SetSemicolonDelimitedPaths(which, wide_of(paths).c_str());
}

// Writes under the current user and leaves the machine's list alone. A null pointer stores an
// empty text.
BOOL COV4ShellUtilities::SetSemicolonDelimitedPaths(int which, const WCHAR* paths) {
  return CNKTRegistry().WriteString(HKEY_CURRENT_USER, kPathsKey, paths_value(which), paths ? paths : u"");
}

// TRUE means that the root's list was found; ExploreItemList reports nothing back.
BOOL COV4ShellUtilities::OpenExplorerWindow(int contentType) {
  OV4SS_TRACE();
  ITEMIDLIST* root = GetRootPidl(contentType);
  if (!root) return FALSE;
  ExploreItemList(root);
  COV4NSEPidlMgr().Delete(root);
  return TRUE;
}

void COV4ShellUtilities::ExploreItemList(ITEMIDLIST* list) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // SEE_MASK_IDLIST makes the shell take the target from lpIDList, and SEE_MASK_CLASSNAME makes it
  // look up the verb under lpClass. The list stays the caller's.
  info.fMask = SEE_MASK_IDLIST | SEE_MASK_CLASSNAME;
  info.lpClass = u"folder";
  info.lpVerb = u"explore";
  info.nShow = SW_SHOWNORMAL;
  info.lpIDList = list;
  ShellExecuteExW(&info);  // Explorer reports its own failures
}

// Deletes the files directly in the cache folder and leaves subfolders alone. A folder that is
// missing counts as emptied, so the result is TRUE.
BOOL COV4ShellUtilities::HoseThumbnailImageCache() {
  OV4SS_TRACE();
  WCHAR common[MAX_PATH] = {};
  if (!NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false)) return FALSE;
  std::u16string folder = common;
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  folder += u"\\Orvista\\Image Cache\\";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return TRUE;
  do {
    // The directory test also passes over "." and "..".
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return TRUE;
}

CString COV4ShellUtilities::GetInstallPath() {
  CNKTString root;
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, kPathsKey, u"ROOT", root)) return CString();
  return CString(root.Wide());
}

CString COV4ShellUtilities::GetLightPath() {
  CString path = GetInstallPath();
  path += u"\\Libraries\\Lights";
  return path;
}

// The caller must release the folder; null means that the root could not be found or bound.
IShellFolder* COV4ShellUtilities::GetLibrariesFolder() {
  COV4NSEPidlMgr pidls;
  ITEMIDLIST* root = pidls.GetFullyQualifiedPidl();
  IShellFolder* desktop = nullptr;
  IShellFolder* folder = nullptr;
  if (root && SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      FAILED(desktop->BindToObject(root, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))))
    folder = nullptr;
  if (desktop) desktop->Release();
  pidls.Delete(root);
  return folder;
}
