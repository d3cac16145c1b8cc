#pragma once
// A list of files (path and, optionally, the file system's find data) filled from a folder and a
// wildcard pattern, from a drop list or file by file, handed out newest first.
#include <windows.h>
#include <win32/shobjidl.h>  // DROPFILES, the block a file drop carries

#include "nkt/wide_string.h"


class CNKTFileCollectionEntry {
 public:
  CNKTFileCollectionEntry() = default;
  virtual ~CNKTFileCollectionEntry() = default;
  CNKTFileCollectionEntry(const CNKTFileCollectionEntry&) = delete;
  CNKTFileCollectionEntry& operator=(const CNKTFileCollectionEntry&) = delete;

  CNKTFileCollectionEntry* m_older = nullptr;
  CNKTFileCollectionEntry* m_newer = nullptr;
  WIN32_FIND_DATAW m_data{};
  CNKTString m_path;
};

class CNKTFileCollection {
 public:
  explicit CNKTFileCollection(BOOL queryFileData);
  CNKTFileCollection(const WCHAR* folder, const WCHAR* pattern, BOOL queryFileData, BOOL recursive);
  CNKTFileCollection(const DROPFILES* drop, BOOL queryFileData);
  virtual ~CNKTFileCollection();
  CNKTFileCollection(const CNKTFileCollection&) = delete;
  CNKTFileCollection& operator=(const CNKTFileCollection&) = delete;

  // FALSE for a missing, empty or unsearchable folder; sub-folders that cannot be searched are skipped.
  BOOL AddFolder(const WCHAR* folder, const WCHAR* pattern, BOOL recursive);
  // Without find data and with the query on, a file that is not on disk is left out (FALSE).
  BOOL AddFile(const WCHAR* path, const WIN32_FIND_DATAW* data);
  BOOL Remove(const WCHAR* path);
  // Keeps the newest of the entries whose file names are equal without regard to case.
  BOOL RemoveDuplicates();
  void RemoveAll();

  int GetCount() const;
  // Sum of the low 32 bits of the sizes, wrapping at 2^32.
  DWORD GetTotalSize() const;
  float GetTotalSizeMB() const;
  BOOL GetOldestFile(CNKTString& path) const;

  void ResetIterator();
  CNKTString GetNextPath();
  BOOL GetNext(CNKTString& path);
  BOOL GetNext(WCHAR* buffer);  // MAX_PATH characters
  BOOL GetNext(char* buffer);   // MAX_PATH bytes, in the thread's ANSI code page

 private:
  void unlink(CNKTFileCollectionEntry* entry);

  CNKTFileCollectionEntry* m_newest = nullptr;
  CNKTFileCollectionEntry* m_cursor = nullptr;
  BOOL m_query_file_data;
};
