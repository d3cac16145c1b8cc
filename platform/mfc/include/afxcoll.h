#pragma once
// The class library's string-to-string map: keys compared exactly, as the platform's hash map
// compares them; the hash-table size and block size are kept for callers that ask for them.
#include <afxstr.h>

#include <unordered_map>

class CMapStringToString {
 public:
  explicit CMapStringToString(INT_PTR blockSize = 10) : m_nBlockSize(blockSize) {}
  CMapStringToString(const CMapStringToString&) = delete;
  CMapStringToString& operator=(const CMapStringToString&) = delete;

  // Sets the number of buckets; the platform does this only while the map is empty.
  void InitHashTable(UINT hashSize, BOOL allocNow = TRUE);
  UINT GetHashTableSize() const { return m_nHashTableSize; }
  INT_PTR GetBlockSize() const { return m_nBlockSize; }

  INT_PTR GetCount() const { return INT_PTR(m_map.size()); }
  INT_PTR GetSize() const { return GetCount(); }
  BOOL IsEmpty() const { return m_map.empty(); }
  BOOL Lookup(LPCWSTR key, CString& value) const;
  // A later value of a key replaces the earlier one.
  void SetAt(LPCWSTR key, LPCWSTR value);
  CString& operator[](LPCWSTR key);
  BOOL RemoveKey(LPCWSTR key);
  void RemoveAll();

 private:
  std::unordered_map<std::u16string, CString> m_map;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nBlockSize;
};
