// The content-browser panel's browser: its first folder, the view modes from the user settings
// and the remembered folder.
#include <browser2/OV4.h>
#include <browser2/OV4ContentBrowserEx.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>

#include <nkt/registry.h>

#include <cstdlib>
#include <cstring>

COV4ContentBrowserEx::COV4ContentBrowserEx() { OV4_TRACE(); }
COV4ContentBrowserEx::~COV4ContentBrowserEx() { OV4_TRACE(); }

// Reads back the two values OnFolderChanged stores. If the length was never written, as on a first
// start, the browser opens at the content root.
void COV4ContentBrowserEx::NavigateToInitialFolder() {
  OV4_TRACE();
  CNKTRegistry registry;
  DWORD length = 0;
  if (!registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidlLength", length)) {
    NavigateToContentRoot();
    return;
  }
  if (length > OV4_LAST_PIDL_MAX) return;
  BYTE buffer[OV4_LAST_PIDL_MAX] = {};
  BYTE* stored = nullptr;
  DWORD count = 0;
  bool readable = registry.ReadBinary(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidl", stored, count);
  if (readable) {
    // The smaller of the two lengths is copied: with 40 bytes stored and a recorded length of 60,
    // take is 40. The recorded length has already passed the limit, so the copy fits the buffer.
    const DWORD take = count < length ? count : length;
    std::memcpy(buffer, stored, take);
    // The list must end inside what was stored: a damaged value never reaches the shell.
    readable = OV4IsWellFormedPidl(buffer, take);
  }
  // Freed before the branch so both outcomes release it; a pointer still null is harmless to free.
  std::free(stored);
  if (!readable) {
    NavigateToContentRoot();
    return;
  }
  NavigateToPidl(reinterpret_cast<const ITEMIDLIST*>(buffer));
}

UINT COV4ContentBrowserEx::GetViewMode(int kind) {
  OV4_TRACE();
  const WCHAR* name = u"";
  DWORD fallback = 3;
  if (kind == 0) name = u"ViewModeLibraries", fallback = 3;
  else if (kind == 1) name = u"ViewModeFolders", fallback = 5;
  else if (kind == 2) name = u"ViewModeOthers", fallback = 1;
  DWORD mode = fallback;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, mode, fallback);
  return UINT(mode);
}

// The current drawing's content folder is not remembered, so the last other folder stays stored.
void COV4ContentBrowserEx::OnFolderChanged(const ITEMIDLIST* folder) {
  OV4_TRACE();
  if (!folder || IsCurrentDwgContentFolder(const_cast<ITEMIDLIST*>(folder))) return;
  const UINT size = CPidlMgr().GetSize(folder);
  CNKTRegistry registry;
  // Both values must be written together, because NavigateToInitialFolder needs the length as well
  // as the bytes.
  registry.WriteBinary(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidl", reinterpret_cast<const BYTE*>(folder), size);
  registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidlLength", size);
}
