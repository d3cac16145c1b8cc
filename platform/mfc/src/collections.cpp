// The string-to-string map.
#include <afxcoll.h>

// The size is only a hint for reserving buckets and is ignored once the map has entries.
void CMapStringToString::InitHashTable(UINT hashSize, BOOL) {
  if (!m_map.empty() || hashSize == 0) return;
  m_nHashTableSize = hashSize;
  m_map.reserve(hashSize);
}

BOOL CMapStringToString::Lookup(LPCWSTR key, CString& value) const {
  auto it = m_map.find(key ? key : u"");
  if (it == m_map.end()) return FALSE;
  value = it->second;
  return TRUE;
}

void CMapStringToString::SetAt(LPCWSTR key, LPCWSTR value) { (*this)[key] = value; }

// A missing key is added with an empty value, so use Lookup to test for one. A null key counts as
// the empty string throughout.
CString& CMapStringToString::operator[](LPCWSTR key) { return m_map[key ? key : u""]; }

BOOL CMapStringToString::RemoveKey(LPCWSTR key) { return m_map.erase(key ? key : u"") ? TRUE : FALSE; }

void CMapStringToString::RemoveAll() { m_map.clear(); }
