#pragma once
// A bounded map from short keys (file names or titles) to strings (full paths) that remembers where
// files were found. Each entry counts the times it was added; when the cache is full the entry
// added least often goes (the earliest added among equals). With file checking on, a lookup of a
// path that no longer names a file forgets the entry.
#include "nkt/wide_string.h"

#include <string>
#include <vector>

class CNKTSimpleStringCache {
 public:
  CNKTSimpleStringCache(UINT maximumEntries, bool verifyFiles, bool lowerCaseKeys);
  virtual ~CNKTSimpleStringCache();

  // A key already present only counts one more use; its value stays. Always true.
  bool Add(const CNKTString& key, const CNKTString& value, bool keyIsPath);
  // Keyed by the path's file name (with extension) or its title.
  bool AddFile(const CNKTString& path, bool keyByFileName);
  bool Lookup(const CNKTString& key, CNKTString& value, bool keyIsPath);
  void RemoveAll();
  UINT GetCount() const { return UINT(m_entries.size()); }

 private:
  std::u16string key_of(const CNKTString& key, bool keyIsPath) const;
  struct Entry {
    std::u16string key;
    CNKTString value;
    int uses;
  };
  std::vector<Entry> m_entries;  // in the order they were added
  UINT m_maximum;
  bool m_lowerCase;
  bool m_verify;
};
