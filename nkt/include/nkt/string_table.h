#pragma once
// String tables: the user-visible texts of the system by numeric id, loaded from a per-language file
// on the first lookup. The base class reads the UTF-16 line format ([id] "text" ; comment), the XML
// table the library's XML string-table files. Markers (an id in square brackets) in window texts,
// menus and text files are replaced by the texts they name.
#include "nkt/wide_string.h"

#include <afx.h>
#include <afxwin.h>

#include <unordered_map>

class CNKTUnicodeStringTable {
 public:
  CNKTUnicodeStringTable(const WCHAR* path, UINT highestId, UINT lowestId);
  CNKTUnicodeStringTable(const CNKTUnicodeStringTable&) = delete;
  CNKTUnicodeStringTable& operator=(const CNKTUnicodeStringTable&) = delete;
  virtual ~CNKTUnicodeStringTable();

  // True when the file could be read.
  virtual bool Load(const WCHAR* path);
  // One line of UTF-16 text; false at the end of the archive when nothing was left to read.
  virtual bool ReadLine(CArchive& archive, CNKTString& line);
  virtual bool EnsureLoaded();

  // The text of the id, or "??? [id]"; that fallback text is the table's and changes at every miss.
  const CNKTString& Lookup(UINT id);
  bool Lookup(UINT id, CNKTString& out);  // true when the id is defined
  bool Lookup(UINT id, CString& out);     // the UTF-16 text as it is; true when the id is defined
  bool IsDefined(UINT id);
  bool AddString(UINT id, const WCHAR* text);  // the first text of an id wins

  bool ReplaceMarker(CNKTString& text);
  bool LocalizeWindow(HWND window);
  bool LocalizeWindow(CWnd* window);  // false for null or a wrapper without a handle
  bool LocalizeMenu(HMENU menu);
  bool LocalizeMenu(CMenu* menu);  // false for null or a wrapper without a handle
  bool LocalizeFile(const WCHAR* path);  // writes the path with "c" appended

 protected:
  void handle_xml_line(const CNKTString& line);
  void handle_utf16_line(const CNKTString& line);

 private:
  bool m_loaded;
  bool m_adding;
  std::unordered_map<UINT, CNKTString*> m_strings;
  CNKTString m_path;
  UINT m_highestId;
  UINT m_lowestId;
  CNKTString m_fallback;
};

class CNKT_XMLStringTable : public CNKTUnicodeStringTable {
 public:
  CNKT_XMLStringTable(const WCHAR* path, UINT highestId, UINT lowestId);
  ~CNKT_XMLStringTable() override;
  bool Load(const WCHAR* path) override;
};
