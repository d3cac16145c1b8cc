#pragma once
// A module's texts in two languages: the user's language and English (1033), which answers every id
// the user's table lacks. And the content dictionary, which gives the localized name of a library,
// folder or entry whose stored name is English.
#include "nkt/string_table.h"
#include "nkt/wide_string.h"

#include <map>
#include <string>

class CNKTStringTablePair {
 public:
  CNKTStringTablePair() = default;
  CNKTStringTablePair(const CNKTStringTablePair&) = delete;
  CNKTStringTablePair& operator=(const CNKTStringTablePair&) = delete;
  ~CNKTStringTablePair();

  // False when the English file does not exist. A missing localized file leaves English serving
  // both; equal paths (without regard to case) share one table. True exactly when the localized
  // file exists.
  bool Load(const WCHAR* localizedPath, const WCHAR* englishPath);
  // The localized text unless English is forced or the localized table lacks the id; then the
  // English text; "??? [id]" when neither holds it; empty when nothing is loaded.
  CNKTString GetString(UINT id, bool forceEnglish = false);
  bool IsLoaded() const { return m_english != nullptr; }

  bool LocalizeWindow(HWND window);
  bool LocalizeWindow(CWnd* window);
  bool LocalizeMenu(HMENU menu);

 private:
  void clear();
  CNKT_XMLStringTable* m_localized = nullptr;
  CNKT_XMLStringTable* m_english = nullptr;
};

class CNKTContentDictionary {
 public:
  // Reads a document whose root's children carry "english" and "localized"; false on an XML error
  // (the dictionary is then empty).
  bool Load(const WCHAR* path);
  // The localized text, or the text itself when it is no key (keys compare with case).
  CNKTString Lookup(const WCHAR* text) const;
  size_t GetCount() const { return m_map.size(); }

 private:
  std::map<std::u16string, std::u16string> m_map;
};
