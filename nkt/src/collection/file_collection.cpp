// File collections: a doubly linked list from the newest entry to the oldest.
#include "nkt/file_collection.h"

#include "nkt/diagnostics.h"

#include <cstring>
#include <string>

// Collects file paths, with their find data where it is available, from folders, drop blocks or
// single calls. Folder searches and drop blocks both end in AddFile, which puts each new entry at
// the head, so walks run from the latest addition to the earliest. Removals go through unlink,
// which repairs the links and the iteration cursor before freeing the entry. A walk begins with
// ResetIterator and then calls GetNextPath or GetNext, which share one cursor, so two walks cannot
// run side by side.
CNKTFileCollection::CNKTFileCollection(BOOL queryFileData) : m_query_file_data(queryFileData) {}

CNKTFileCollection::CNKTFileCollection(const WCHAR* folder, const WCHAR* pattern, BOOL queryFileData,
                                       BOOL recursive)
    : m_query_file_data(queryFileData) {
  AddFolder(folder, pattern, recursive);
}

// The names start pFiles bytes into the block, each ends with a null, and an empty name ends the
// list: "a", null, "b", null, null gives two files. A null block leaves the collection empty.
CNKTFileCollection::CNKTFileCollection(const DROPFILES* drop, BOOL queryFileData)
    : m_query_file_data(queryFileData) {
  if (!drop) return;
  const char* names = reinterpret_cast<const char*>(drop) + drop->pFiles;
  if (drop->fWide) {
    // The block comes from a byte buffer, so the names need not be aligned for char16_t.
    for (;;) {
      CNKTString name;
      for (;;) {
        WCHAR c;
        std::memcpy(&c, names, sizeof c);
        names += sizeof c;
        if (!c) break;
        name += c;
      }
      if (name.IsEmpty()) break;
      AddFile(name, nullptr);
    }
  } else {
    for (const char* p = names; *p; p += std::strlen(p) + 1) {
      // With -1 as the length the count includes the terminator, so "abc" asks for a buffer of 4.
      const int n = MultiByteToWideChar(CP_ACP, 0, p, -1, nullptr, 0);
      CNKTString name;
      if (n > 0) {
        WCHAR* buffer = name.GetBuffer(n);
        MultiByteToWideChar(CP_ACP, 0, p, -1, buffer, n);
        name.ReleaseBuffer();
      }
      AddFile(name, nullptr);
    }
  }
}

CNKTFileCollection::~CNKTFileCollection() { RemoveAll(); }

// Returns FALSE only when the folder name is empty or the folder itself cannot be listed. Finding
// no match, or failing in a subfolder, still gives TRUE.
BOOL CNKTFileCollection::AddFolder(const WCHAR* folder, const WCHAR* pattern, BOOL recursive) {
  if (!folder || !*folder) return FALSE;
  CNKTString base = folder;
  if (!base.EndsWith(u"\\")) base += u"\\";
  CNKTString search = base;
  // Everything is listed and the pattern applied afterwards; searching for the pattern directly
  // would miss subfolders whose own names do not match it.
  search += u"*.*";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(search, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  do {
    CNKTString path = base;
    path += data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Following "." or ".." would lead back into the same tree without end.
      if (recursive && u16cmp(data.cFileName, u".") != 0 && u16cmp(data.cFileName, u"..") != 0)
        AddFolder(path, pattern, recursive);
    } else if (NKTWildcardMatch(pattern, data.cFileName)) {
      // The find data is already at hand, which spares AddFile a second lookup.
      AddFile(path, &data);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return TRUE;
}

BOOL CNKTFileCollection::AddFile(const WCHAR* path, const WIN32_FIND_DATAW* data) {
  if (!path) return FALSE;
  auto* entry = new CNKTFileCollectionEntry;
  if (data) {
    entry->m_data = *data;
  } else if (m_query_file_data) {
    HANDLE find = FindFirstFileW(path, &entry->m_data);
    if (find == INVALID_HANDLE_VALUE) {
      delete entry;
      return FALSE;
    }
    FindClose(find);
  }
  entry->m_path = path;
  entry->m_older = m_newest;
  if (m_newest) m_newest->m_newer = entry;
  m_newest = entry;
  return TRUE;
}

// The entry is freed here, so callers must read its links beforehand or stop using it.
void CNKTFileCollection::unlink(CNKTFileCollectionEntry* entry) {
  if (entry->m_newer) entry->m_newer->m_older = entry->m_older;
  if (entry->m_older) entry->m_older->m_newer = entry->m_newer;
  if (m_newest == entry) m_newest = entry->m_older;
  // An iteration in progress moves on rather than landing on a deleted entry.
  if (m_cursor == entry) m_cursor = entry->m_older;
  delete entry;
}

// Compares the whole path without regard to case and removes only the first match, which is the
// one added last.
BOOL CNKTFileCollection::Remove(const WCHAR* path) {
  if (!path) return FALSE;
  for (auto* e = m_newest; e; e = e->m_older) {
    if (e->m_path.CompareNoCase(path) == 0) {
      unlink(e);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CNKTFileCollection::RemoveDuplicates() {
  for (auto* e = m_newest; e; e = e->m_older) {
    for (auto* o = e->m_older; o;) {
      // Taken before unlink can free o.
      auto* next = o->m_older;
      if (u16icmp(o->m_data.cFileName, e->m_data.cFileName) == 0) unlink(o);
      o = next;
    }
  }
  return TRUE;
}

void CNKTFileCollection::RemoveAll() {
  while (m_newest) unlink(m_newest);
  m_cursor = nullptr;
}

int CNKTFileCollection::GetCount() const {
  int n = 0;
  for (auto* e = m_newest; e; e = e->m_older) ++n;
  return n;
}

DWORD CNKTFileCollection::GetTotalSize() const {
  DWORD total = 0;
  for (auto* e = m_newest; e; e = e->m_older) total += e->m_data.nFileSizeLow;
  return total;
}

float CNKTFileCollection::GetTotalSizeMB() const { return float(GetTotalSize() / 1048576.0); }

// Write times are compared as 64-bit numbers: high 1 and low 5 give 4294967301. The strict
// comparison lets the entry added last win a tie. When nothing is found, path is left untouched.
BOOL CNKTFileCollection::GetOldestFile(CNKTString& path) const {
  auto time_of = [](const FILETIME& t) { return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime; };
  unsigned long long best = ~0ull;
  const CNKTFileCollectionEntry* oldest = nullptr;
  for (auto* e = m_newest; e; e = e->m_older) {
    const unsigned long long t = time_of(e->m_data.ftLastWriteTime);
    if (best > t) {
      best = t;
      oldest = e;
    }
  }
  if (!oldest) return FALSE;
  path = oldest->m_path;
  return TRUE;
}

void CNKTFileCollection::ResetIterator() { m_cursor = m_newest; }

CNKTString CNKTFileCollection::GetNextPath() {
  if (!m_cursor) return CNKTString();
  CNKTString path = m_cursor->m_path;
  m_cursor = m_cursor->m_older;
  return path;
}

BOOL CNKTFileCollection::GetNext(CNKTString& path) {
  path = GetNextPath();
  return !path.IsEmpty();
}

BOOL CNKTFileCollection::GetNext(WCHAR* buffer) {
  // Tested before GetNextPath, so a null buffer does not use up an entry.
  if (!m_cursor || !buffer) return FALSE;
  const CNKTString path = GetNextPath();
  if (path.IsEmpty()) return FALSE;
  // The buffer must hold MAX_PATH (260) characters; a longer path is cut to 259 plus the
  // terminator.
  const int n = path.GetLength() < MAX_PATH - 1 ? path.GetLength() : MAX_PATH - 1;
  std::memcpy(buffer, path.Wide(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return TRUE;
}

BOOL CNKTFileCollection::GetNext(char* buffer) {
  if (!m_cursor || !buffer) return FALSE;
  const CNKTString path = GetNextPath();
  if (path.IsEmpty()) return FALSE;
  const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(size > 0 ? size_t(size) : 1, '\0');
  if (size > 0) WideCharToMultiByte(CP_THREAD_ACP, 0, path, -1, ansi.data(), size, nullptr, nullptr);
  // The limit applies to the converted text, so it counts bytes, not the wide characters of the
  // path.
  const size_t n = std::strlen(ansi.c_str()) < MAX_PATH - 1 ? std::strlen(ansi.c_str()) : MAX_PATH - 1;
  std::memcpy(buffer, ansi.data(), n);
  buffer[n] = 0;
  return TRUE;
}
