// The bounded cache of found file paths.
#include "nkt/string_cache.h"

#include "nkt/file_utils.h"

#include <algorithm>

CNKTSimpleStringCache::CNKTSimpleStringCache(UINT maximumEntries, bool verifyFiles, bool lowerCaseKeys)
    : m_maximum(maximumEntries), m_lowerCase(lowerCaseKeys), m_verify(verifyFiles) {}

CNKTSimpleStringCache::~CNKTSimpleStringCache() { RemoveAll(); }

std::u16string CNKTSimpleStringCache::key_of(const CNKTString& key, bool keyIsPath) const {
  // With keyIsPath the folder and extension fall away: with lower-case keys "C:\img\Logo.PNG"
  // becomes "logo".
  CNKTString k = keyIsPath ? NKTGetFileTitle(key.Wide()) : key;
  if (m_lowerCase) k.MakeLower();
  return k.Wide();
}

bool CNKTSimpleStringCache::Add(const CNKTString& key, const CNKTString& value, bool keyIsPath) {
  const std::u16string k = key_of(key, keyIsPath);
  for (Entry& e : m_entries)
    if (e.key == k) {
      // A key already present keeps its old value; adding it again only raises its count. Lookup
      // does not count as a use.
      ++e.uses;
      return true;
    }
  // The empty test keeps min_element from handing end() to erase when the maximum is 0; such a
  // cache still holds one entry.
  if (!m_entries.empty() && m_entries.size() >= m_maximum) {
    // The first entry with the fewest uses: min_element keeps the earliest of equals.
    auto least = std::min_element(m_entries.begin(), m_entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.uses < b.uses; });
    m_entries.erase(least);
  }
  m_entries.push_back({k, value, 1});
  return true;
}

bool CNKTSimpleStringCache::AddFile(const CNKTString& path, bool keyByFileName) {
  const CNKTString key = keyByFileName ? NKTGetFileName(path.Wide()) : NKTGetFileTitle(path.Wide());
  // The key is already cut from the path, so keyIsPath is false. Entries keyed by full file name
  // are found by a name with its extension.
  return Add(key, path, false);
}

bool CNKTSimpleStringCache::Lookup(const CNKTString& key, CNKTString& value, bool keyIsPath) {
  const std::u16string k = key_of(key, keyIsPath);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->key != k) continue;
    if (m_verify && !NKTFileExists(it->value.Wide())) {
      // Erasing invalidates the iterator, so the search must end here; as keys are unique, nothing
      // is missed.
      m_entries.erase(it);
      return false;
    }
    value = it->value;
    return true;
  }
  return false;
}

void CNKTSimpleStringCache::RemoveAll() { m_entries.clear(); }
