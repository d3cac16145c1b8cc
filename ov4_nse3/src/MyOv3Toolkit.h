#pragma once
// The extension's host of the object toolkit: where the host window is, how a file or a library is
// found by name (through two caches of found paths). The shell's
// threads and the thumbnail thread share it, so every cache lookup and each walk of its one library
// enumerator runs under its lock.
#include "LibraryEnumerator.h"

#include <nkt/string_cache.h>

#include <ov3objects/document.h>
#include <ov3objects/toolkit.h>
#include <ov3objects/utility.h>

#include <windows.h>

#include <mutex>

class CMyOv3Toolkit : public COv3Toolkit {
 public:
  CMyOv3Toolkit();
  ~CMyOv3Toolkit() override;

  HWND GetClientAppWindow() override;
  int StatusMessage(const WCHAR* text) override;
  int FindLibraryFiles(const WCHAR* pattern, COv3FileList* list) override;
  int FindFile(const WCHAR* name, WCHAR* fullPath) override;
  // A help id of the system's topic table opens its topic; any other goes to the toolkit.
  int Help(int topic) override;

  BOOL OV4FindFile(const WCHAR* name, WCHAR* out);
  BOOL HoseCache();
  BOOL HoseFilesCache();
  BOOL RecurseDirectory(const WCHAR* folder, const WCHAR* name, WCHAR* out);
  BOOL SetLibraryEnumTypeFromPattern(const WCHAR* pattern);
  BOOL Ov4FindLibraryFile(const WCHAR* name, WCHAR* out);
  BOOL IsLibraryReadOnly(const WCHAR* name, const WCHAR* extension);
  BOOL IsLibraryReadOnly(const WCHAR* name, int type);

  // The host's one library enumerator, and the lock that renders and the editors (which must not
  // run while a preview renders) hold.
  COV4LibraryEnumerator& GetLibraryEnumerator() { return m_enumerator; }
  std::recursive_mutex& GetLock() { return m_lock; }
  // The caches and the enumerator have a lock of their own: a render or an editor that holds the
  // host's lock still finds libraries from the core's threads (the plant previewer loads its leaf
  // materials on its own thread while the thumbnail machine waits for it under the host's lock).
  std::recursive_mutex& GetSearchLock() { return m_searchLock; }

  // How often the library folders were walked: what the caches save.
  int GetLibraryWalkCount() const { return m_walks; }

 private:
  // The caches are flushed every two minutes of the clock, at the next library search.
  static constexpr DWORD kCacheLifetime = 120000;
  void flush_if_old();
  COV4LibraryEnumerator m_enumerator;
  std::recursive_mutex m_lock;
  std::recursive_mutex m_searchLock;
  CNKTSimpleStringCache m_files;
  CNKTSimpleStringCache m_libraries;
  DWORD m_cacheTime;
  int m_walks = 0;
};

// Metres per drawing unit of a unit code: -1 and 0 metres, 1 millimetres, 2 centimetres, 3 inches,
// 4 feet; any other code 1.
double NseUnitFactor(int unitCode);
