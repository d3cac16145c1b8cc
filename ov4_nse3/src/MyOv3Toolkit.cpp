// The extension's toolkit host: library and file lookup through caches.
#include "MyOv3Toolkit.h"

#include "NseHelpers.h"
#include "Settings.h"
#include "ov4_nse3.h"

#include <ov4_nse3/HelpTopics.h>

#include <nkt/delimited_string.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <win32/kernel.h>
#include <win32/modules.h>
#include <win32/shell.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The UI plug-in, under the names its builds have carried, this system's own last.
HMODULE ui_plugin(std::initializer_list<const WCHAR*> names) {
  // GetModuleHandleW finds only modules already loaded into this process and adds no reference, so
  // the handle must not be freed.
  for (const WCHAR* name : names)
    if (HMODULE module = GetModuleHandleW(name)) return module;
  return nullptr;
}

// The out buffer must hold MAX_PATH characters; longer paths are cut to fit.
void copy_path(const CNKTString& path, WCHAR* out) { lstrcpynW(out, path.Wide(), MAX_PATH); }

}  // namespace

double NseUnitFactor(int unitCode) {
  switch (unitCode) {
    case 1: return 0.001;
    case 2: return 0.01;
    case 3: return 0.0254;
    case 4: return 0.3048;
    default: return 1.0;
  }
}

CMyOv3Toolkit::CMyOv3Toolkit() : m_enumerator(0), m_files(20, true, true), m_libraries(50, true, true) {
  HoseCache();
  HoseFilesCache();
  // The cache age counts from construction until flush_if_old first empties the caches.
  m_cacheTime = GetTickCount();
}

CMyOv3Toolkit::~CMyOv3Toolkit() = default;

HWND CMyOv3Toolkit::GetClientAppWindow() {
  if (HWND window = theApp.GetSafeLastCabinetWindow()) return window;
  return GetDesktopWindow();
}

int CMyOv3Toolkit::StatusMessage(const WCHAR*) { return TRUE; }

int CMyOv3Toolkit::Help(int topic) {
  const WCHAR* page = ov4help::TopicForId(topic);
  if (!page) return COv3Toolkit::Help(topic);
  OpenHelpTopic(page);
  return 1;
}

// FindFile rejects a null buffer, so a caller that only wants to know whether the file exists gets
// a local one.
BOOL CMyOv3Toolkit::OV4FindFile(const WCHAR* name, WCHAR* out) {
  WCHAR own[MAX_PATH];
  return FindFile(name, out ? out : own);
}

BOOL CMyOv3Toolkit::HoseCache() {
  std::lock_guard<std::recursive_mutex> hold(m_searchLock);
  m_libraries.RemoveAll();
  return TRUE;
}

BOOL CMyOv3Toolkit::HoseFilesCache() {
  std::lock_guard<std::recursive_mutex> hold(m_searchLock);
  m_files.RemoveAll();
  return TRUE;
}

BOOL CMyOv3Toolkit::RecurseDirectory(const WCHAR* folder, const WCHAR* name, WCHAR* out) {
  if (!folder || !name || !out) return FALSE;
  // The limit is applied while the value is still unsigned, so a huge setting becomes 20 rather
  // than a negative depth. A setting of 50 also gives 20, and a missing one gives 10.
  const int depth = int(std::min<DWORD>(GetUserDWORDValue(u"MaxRecursiveSearchDepth", 10), 20));
  CNKTString found;
  if (!NKTFindFileInTree(folder, name, found, nullptr, depth)) return FALSE;
  copy_path(found, out);
  return TRUE;
}

BOOL CMyOv3Toolkit::SetLibraryEnumTypeFromPattern(const WCHAR* pattern) {
  if (!pattern) return FALSE;
  const int length = lstrlenW(pattern);
  // The fourth character from the end picks the type: in "Trees.plib" (length 10) that is index 6,
  // 'p', hence type 5. The max keeps the index valid for shorter texts, which are refused two
  // lines further on.
  const WCHAR first = WCHAR(u16tolower(pattern[std::max(0, length - 4)]));
  const int type = first == u'l' ? 1 : first == u'm' ? 0 : first == u'p' ? 5 : -1;
  if (length < 4 || type < 0) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(m_searchLock);
  // SetType resets the enumerator, so a successful call ends any walk in progress.
  return m_enumerator.SetType(type);
}

// Takes no lock itself; the caller must hold m_searchLock.
void CMyOv3Toolkit::flush_if_old() {
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to zero, which it does after
  // about 49.7 days.
  if (now - m_cacheTime <= kCacheLifetime) return;
  m_libraries.RemoveAll();
  m_files.RemoveAll();
  m_cacheTime = now;
}

BOOL CMyOv3Toolkit::Ov4FindLibraryFile(const WCHAR* name, WCHAR* out) {
  if (!name || !out) return FALSE;
  // The mutex has to be recursive, as SetLibraryEnumTypeFromPattern locks it again below. It stays
  // held for the whole walk because the enumerator's position is shared.
  std::lock_guard<std::recursive_mutex> hold(m_searchLock);
  CNKTString path;
  // A hit is returned without looking at the disk, so code that moves or deletes a library must
  // empty this cache with HoseCache for the change to be seen.
  if (m_libraries.Lookup(name, path, false)) {
    copy_path(path, out);
    return TRUE;
  }
  if (!SetLibraryEnumTypeFromPattern(name)) return FALSE;
  m_enumerator.SetInternal(1);
  m_enumerator.Reset();
  ++m_walks;
  WIN32_FIND_DATAW* found = nullptr;
  while (m_enumerator.GetNextLibraryPath(path, &found)) {
    if (lstrcmpiW(found->cFileName, name) != 0) continue;
    m_libraries.Add(name, path, false);
    copy_path(path, out);
    // Leaving the walk early would keep the search handle open on the folder; the reset closes it.
    m_enumerator.Reset();
    return TRUE;
  }
  // Misses are not remembered, so asking again for an absent library walks the folders again.
  return FALSE;
}

int CMyOv3Toolkit::FindLibraryFiles(const WCHAR* pattern, COv3FileList* list) {
  if (!pattern || !list) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(m_searchLock);
  flush_if_old();
  // A leading star means every library of the type. What follows it is not matched, apart from the
  // letter that selects the type: "*.mlib" lists all material libraries.
  const bool all = pattern[0] == u'*';
  CNKTString path;
  // A star request must not be answered from the cache, which may hold only the few libraries
  // looked up so far.
  if (!all && m_libraries.Lookup(pattern, path, false)) {
    list->AddItem(path.Wide());
    return TRUE;
  }
  if (!SetLibraryEnumTypeFromPattern(pattern)) return FALSE;
  m_enumerator.SetInternal(1);
  m_enumerator.Reset();
  ++m_walks;
  int added = 0;
  WIN32_FIND_DATAW* found = nullptr;
  while (m_enumerator.GetNextLibraryPath(path, &found)) {
    if (!all && lstrcmpiW(found->cFileName, pattern) != 0) continue;
    // Listing all libraries also fills the cache, so later lookups by name need no walk.
    m_libraries.Add(found->cFileName, path, false);
    list->AddItem(path.Wide());
    ++added;
  }
  return added > 0;
}

int CMyOv3Toolkit::FindFile(const WCHAR* name, WCHAR* fullPath) {
  if (!name || !fullPath) return FALSE;
  {
    // The lock covers only the lookup and is released before the slow folder search. Two threads
    // may therefore search for the same name at once, and both then add their result.
    std::lock_guard<std::recursive_mutex> hold(m_searchLock);
    CNKTString path;
    if (m_files.Lookup(name, path, false)) {
      copy_path(path, fullPath);
      return TRUE;
    }
  }
  CNKTRegistry registry;
  CNKTString search;
  if (!registry.ReadString(HKEY_CURRENT_USER, kNsePathsKey, u"SEARCH", search))
    registry.ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"SEARCH", search);
  CNKTSemicolonDelimitedString folders(search.Wide());
  if (HMODULE plugin = ui_plugin({u"ov4_browser2.arx", u"ov4_ui16.arx", u"ov4_ui18.arx"})) {
    using PathExport = BOOL (*)(WCHAR*, int);
    // These exports are optional: a folder joins the list only if the plug-in has the function and
    // the call reports success.
    for (const char* name : {"ExtGetPathToActiveDoc", "ExtGetPathToRoot"}) {
      auto get = reinterpret_cast<PathExport>(reinterpret_cast<void*>(GetProcAddress(plugin, name)));
      WCHAR folder[MAX_PATH] = {};
      if (get && get(folder, MAX_PATH)) folders.Add(folder, true);
    }
  }
  CNKTString root;
  if (GetNseRootFolder(root)) folders.Add((root + u"\\Libraries").Wide(), true);
  WCHAR common[MAX_PATH];
  if (NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false))
    folders.Add((CNKTString(common) + u"\\Orvista\\Images").Wide(), true);
  CNKTString folder;
  // The first folder whose tree contains the file wins, so the order of the list decides between
  // files of the same name.
  for (int i = 0; folders.GetField(i, folder); ++i) {
    if (!RecurseDirectory(folder.Wide(), name, fullPath)) continue;
    std::lock_guard<std::recursive_mutex> hold(m_searchLock);
    m_files.Add(name, fullPath, false);
    return TRUE;
  }
  OutputDebugStringW(NKTFormatPlain(u"\nFind Files failed - %s\n", name).Wide());
  return FALSE;
}

BOOL CMyOv3Toolkit::IsLibraryReadOnly(const WCHAR* name, const WCHAR* extension) {
  if (!name || !extension) return FALSE;
  WCHAR path[MAX_PATH];
  // The extension is passed without its dot: "Trees" and "plib" look up "Trees.plib". A library
  // that is not found is reported as not read-only.
  if (!Ov4FindLibraryFile((CNKTString(name) + u"." + extension).Wide(), path)) return FALSE;
  const DWORD attributes = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed query would look
  // like a read-only file.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

BOOL CMyOv3Toolkit::IsLibraryReadOnly(const WCHAR* name, int type) {
  // The codes are those of CLibraryFileCursor::SetType and must stay in step with them; other
  // types give FALSE.
  const WCHAR* extension = type == 0 ? u"mlib" : type == 1 ? u"llib" : type == 5 ? u"plib" : nullptr;
  return extension ? IsLibraryReadOnly(name, extension) : FALSE;
}
