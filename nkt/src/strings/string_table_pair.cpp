// A localized string table backed by the English one, and the content dictionary.
#include "nkt/string_table_pair.h"

#include "nkt/exceptions.h"
#include "nkt/file_utils.h"
#include "nkt/xml.h"

#include <win32/text.h>

CNKTStringTablePair::~CNKTStringTablePair() { clear(); }

void CNKTStringTablePair::clear() {
  // With no separate localized file both pointers hold the same table, so the comparison keeps it
  // from being deleted twice.
  if (m_localized != m_english) delete m_localized;
  delete m_english;
  m_localized = m_english = nullptr;
}

// The English file is required, the localized one optional. The result says whether a localized
// file was found, so false can still mean that the English table is loaded and serves for both.
bool CNKTStringTablePair::Load(const WCHAR* localizedPath, const WCHAR* englishPath) {
  clear();
  if (!englishPath || !NKTFileExists(englishPath)) return false;
  const bool localized = localizedPath && NKTFileExists(localizedPath);
  m_english = new CNKT_XMLStringTable(englishPath, 100000, 0);
  // Equal paths, ignoring case, share one table rather than loading the file twice.
  if (localized && lstrcmpiW(localizedPath, englishPath) != 0)
    m_localized = new CNKT_XMLStringTable(localizedPath, 100000, 0);
  else
    m_localized = m_english;
  return localized;
}

CNKTString CNKTStringTablePair::GetString(UINT id, bool forceEnglish) {
  if (!m_english) return CNKTString();
  // Testing m_english is enough: a completed Load sets both pointers. An id the localized table
  // does not define falls through to English.
  if (!forceEnglish && m_localized->IsDefined(id)) return m_localized->Lookup(id);
  return m_english->Lookup(id);
}

bool CNKTStringTablePair::LocalizeWindow(HWND window) {
  if (!window || !m_localized) return false;
  return m_localized->LocalizeWindow(window);
}

bool CNKTStringTablePair::LocalizeWindow(CWnd* window) {
  if (!window || !m_localized) return false;
  return m_localized->LocalizeWindow(window);
}

bool CNKTStringTablePair::LocalizeMenu(HMENU menu) {
  if (!menu || !m_localized) return false;
  return m_localized->LocalizeMenu(menu);
}

bool CNKTContentDictionary::Load(const WCHAR* path) {
  // Emptied before the read, so a failed load leaves no entries from the previous file.
  m_map.clear();
  CNKT_XMLRootNode root;
  try {
    root.ReadFromFile(path, false, false);
  } catch (const CNKTException&) {
    return false;
  } catch (CException* e) {
    // MFC exceptions are caught by pointer and must be released with Delete().
    e->Delete();
    return false;
  }
  for (CNKT_XMLNode* entry = root.FirstChild(); entry; entry = entry->NextSibling()) {
      CNKT_XMLProperty* english = entry->GetNamedProperty(u"english");
      CNKT_XMLProperty* localized = entry->GetNamedProperty(u"localized");
      if (!english || !localized) continue;
      const CNKTString& key = english->GetValue().AsString();
      const CNKTString& value = localized->GetValue().AsString();
      // emplace keeps the first entry when a key occurs twice.
      m_map.emplace(std::u16string(key.Wide()), std::u16string(value.Wide()));
  }
  return true;
}

CNKTString CNKTContentDictionary::Lookup(const WCHAR* text) const {
  if (!text) return CNKTString();
  const auto it = m_map.find(text);
  // Text without an entry comes back unchanged.
  return CNKTString(it == m_map.end() ? text : it->second.c_str());
}
