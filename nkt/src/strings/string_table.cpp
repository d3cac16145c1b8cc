// String tables by numeric id, from the XML and the UTF-16 line formats, and the replacement of
// "[id]" markers in window texts, menus and files.
#include "nkt/string_table.h"

#include "nkt/unicode_text.h"

#include <cstring>
#include <mutex>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Tables are read by every thread of a program (a shell extension's by the shell's threads): the
// first reader loads the table under this lock, and the others wait for it.
std::recursive_mutex& tables_lock() {
  // It has to be recursive: EnsureLoaded holds it while Load calls AddString, whose Lookup enters
  // EnsureLoaded again on the same thread.
  static std::recursive_mutex lock;
  return lock;
}

// The text answered for an id a table does not define, one per thread.
thread_local CNKTString t_missing(u"???");

// An id text as markers and line files accept it: a non-zero number, or zeros only.
bool accept_id(const CNKTString& idText, int& id) {
  // Zero is also what a text without a number gives, so it is accepted only if each character is a
  // zero: "000" is id 0, while "abc" and an empty text are refused.
  id = u16toi(idText.Wide());
  if (id != 0) return true;
  if (idText.IsEmpty()) return false;
  for (int i = 0; i < idText.GetLength(); ++i)
    if (idText[i] != u'0') return false;
  return true;
}

// A start equal to the length is allowed and finds nothing, so callers may search from just behind
// the last character.
int find_from(const CNKTString& text, WCHAR ch, int start) {
  if (start > text.GetLength()) return -1;
  const WCHAR* hit = u16chr(text.Wide() + start, ch);
  return hit ? int(hit - text.Wide()) : -1;
}

int find_text(const CNKTString& text, const WCHAR* what) {
  const std::u16string haystack(text.Wide());
  const size_t at = haystack.find(what);
  return at == std::u16string::npos ? -1 : int(at);
}

CNKTString window_text(HWND window) {
  const int n = GetWindowTextLengthW(window);
  std::u16string buffer(size_t(n) + 1, u'\0');
  GetWindowTextW(window, buffer.data(), n + 1);
  return CNKTString(buffer.c_str());
}

}  // namespace

// Only notes the path; the file is not opened until the first lookup.
CNKTUnicodeStringTable::CNKTUnicodeStringTable(const WCHAR* path, UINT highestId, UINT lowestId)
    : m_loaded(false), m_adding(false), m_path(path), m_highestId(highestId), m_lowestId(lowestId), m_fallback(u"???") {}

// The table owns the strings that AddString allocated.
CNKTUnicodeStringTable::~CNKTUnicodeStringTable() {
  for (auto& entry : m_strings) delete entry.second;
}

bool CNKTUnicodeStringTable::EnsureLoaded() {
  std::lock_guard<std::recursive_mutex> hold(tables_lock());
  // m_adding lets the lookup made by AddString through while a load is still running; without it
  // that lookup would start the load again from within itself.
  if (m_loaded || m_adding) return true;
  bool loaded = false;
  try {
    loaded = Load(m_path.Wide());
  } catch (CException* e) {
    // A missing line file raises the file exception; it is a failed load like any other, not an
    // error for whoever merely asked for a text.
    e->Delete();
  }
  // Only a successful load is remembered, so after a failure the next lookup tries again.
  if (loaded) {
    m_loaded = true;
    return true;
  }
  MessageBoxW(nullptr, u"Error populating string table", u"String Table Error", MB_OK);
  return false;
}

const CNKTString& CNKTUnicodeStringTable::Lookup(UINT id) {
  EnsureLoaded();
  const auto it = m_strings.find(id);
  if (it != m_strings.end() && it->second) return *it->second;
  t_missing.Format(u"??? [%d]", int(id));
  return t_missing;
}

// A miss has just written its text to t_missing, and out is a copy of it, so the two compare equal
// and the answer is false. In that case out holds the placeholder.
bool CNKTUnicodeStringTable::Lookup(UINT id, CNKTString& out) {
  out = Lookup(id);
  return out.CompareNoCase(t_missing.Wide()) != 0;
}

bool CNKTUnicodeStringTable::Lookup(UINT id, CString& out) {
  CNKTString text;
  bool defined = Lookup(id, text);
  out = CString(text.Wide(), text.GetLength());
  return defined;
}

// Asks the map itself, so no placeholder text is made.
bool CNKTUnicodeStringTable::IsDefined(UINT id) {
  EnsureLoaded();
  return m_strings.count(id) != 0;
}

// Both limits are inclusive. The first text for an id stays: a duplicate is reported with the
// existing text and refused.
bool CNKTUnicodeStringTable::AddString(UINT id, const WCHAR* text) {
  if (id > m_highestId || id < m_lowestId) return false;
  CNKTString copy(text);
  // Files spell line breaks as a backslash and a letter; these become the real control characters
  // before the text is stored.
  copy.Replace(u"\\n", u"\n");
  copy.Replace(u"\\r", u"\r");
  // Must be set before the lookup below, which would otherwise set off a load.
  m_adding = true;
  CNKTString existing;
  bool stored = false;
  if (Lookup(id, existing)) {
    MessageBoxW(nullptr, existing.Wide(), u"String already assigned", MB_OK);
  } else {
    m_strings[id] = new CNKTString(copy);
    stored = true;
  }
  m_adding = false;
  return stored;
}

// ---- File formats -------------------------------------------------------------------------------------

void CNKTUnicodeStringTable::handle_xml_line(const CNKTString& line) {
  // The lower-case copy serves only to find the attribute names. The offsets found in it are
  // applied to the original line, so the value keeps its case.
  CNKTString lower = line;
  lower.MakeLower();
  const int idAt = find_text(lower, u"string id");
  if (idAt < 0) return;
  const int idQuote = find_from(line, u'"', idAt);
  if (idQuote < 0) return;
  const int id = u16toi(line.Wide() + idQuote + 1);
  const int localizedAt = find_text(lower, u"localized");
  if (localizedAt < 0) return;
  const int open = find_from(line, u'"', localizedAt);
  if (open < 0) return;
  const int close = find_from(line, u'"', open + 1);
  if (close < 0) return;
  CNKTString value = line.Mid(open + 1, close - open - 1);
  const int colon = find_from(value, u':', 0);
  // Removes a prefix up to the first colon and the character after it: in "en: Open" the colon is
  // at 2, four characters go, and "Open" remains. Without a colon only the first character goes.
  value.Delete(0, colon >= 0 ? colon + 2 : 1);
  // Decoding comes last, so it cannot bring in a quote or colon that the searches above would take
  // for a delimiter.
  value.XmlDecode();
  AddString(UINT(id), value.Wide());
}

// A line such as [12] "Open" ; note defines id 12 as Open. The semicolon is looked for first and
// starts a comment wherever it stands, inside quotes too. Lines of any other shape are skipped
// silently.
void CNKTUnicodeStringTable::handle_utf16_line(const CNKTString& text) {
  CNKTString line = text;
  const int comment = find_from(line, u';', 0);
  if (comment >= 0) line = line.Left(comment);
  if (line.IsEmpty()) return;
  const int open = find_from(line, u'[', 0);
  const int close = open >= 0 ? find_from(line, u']', open + 1) : -1;
  if (close < 0) return;
  int id = 0;
  if (!accept_id(line.Mid(open + 1, close - open - 1), id)) return;
  const int q1 = find_from(line, u'"', close + 1);
  const int q2 = q1 >= 0 ? find_from(line, u'"', q1 + 1) : -1;
  if (q2 < 0) return;
  AddString(UINT(id), line.Mid(q1 + 1, q2 - q1 - 1).Wide());
}

// Only CR LF ends a line; a lone CR or LF is dropped and the line goes on, so "a", LF, "b", CR LF
// reads as "ab". A blank line still gives true, so it does not stop Load early.
bool CNKTUnicodeStringTable::ReadLine(CArchive& archive, CNKTString& line) {
  std::u16string text;
  bool sawCR = false;
  WCHAR unit;
  bool any = false;
  while (archive.Read(&unit, sizeof unit) == sizeof unit) {
    any = true;
    if (unit == u'\r') {
      sawCR = true;
    } else if (unit == u'\n') {
      if (sawCR) {
        line = text.c_str();
        return true;
      }
    } else {
      text += unit;
      sawCR = false;
    }
  }
  // A last line without CR LF is a line all the same.
  line = text.c_str();
  return any && !text.empty();
}

bool CNKTUnicodeStringTable::Load(const WCHAR* path) {
  CFile file(path, CFile::modeRead);
  CArchive archive(&file, CArchive::load, 4096);
  CNKTString line;
  while (ReadLine(archive, line)) handle_utf16_line(line);
  archive.Close();
  return true;
}

CNKT_XMLStringTable::CNKT_XMLStringTable(const WCHAR* path, UINT highestId, UINT lowestId)
    : CNKTUnicodeStringTable(path, highestId, lowestId) {}

CNKT_XMLStringTable::~CNKT_XMLStringTable() = default;

bool CNKT_XMLStringTable::Load(const WCHAR* path) {
  CNKTUnicodeTextFile file;
  // A file that cannot be opened gives false here, which EnsureLoaded handles like the exception
  // from the other format.
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  CNKTString line;
  for (;;) {
    const BOOL ended = file.ReadString(line);
    // The last line of a file need not end in CR LF; it is read all the same.
    if (ended || !line.IsEmpty()) handle_xml_line(line);
    if (!ended) break;
  }
  return true;
}

// ---- Markers ------------------------------------------------------------------------------------------

bool CNKTUnicodeStringTable::ReplaceMarker(CNKTString& text) {
  // Only the first bracket pair is considered: in "[7] and [8]" the 8 is left alone, and if the
  // first pair holds no id the text stays unchanged. An undefined id is replaced by its
  // placeholder.
  const int open = find_from(text, u'[', 0);
  if (open < 0) return false;
  const int close = find_from(text, u']', open + 1);
  if (close < 0) return false;
  const CNKTString idText = text.Mid(open + 1, close - open - 1);
  int id = 0;
  if (!accept_id(idText, id)) return false;
  const CNKTString replacement = Lookup(UINT(id));
  text.Replace((CNKTString(u"[") + idText + u"]").Wide(), replacement.Wide());
  return true;
}

bool CNKTUnicodeStringTable::LocalizeWindow(HWND window) {
  if (!window || !IsWindow(window)) return false;
  // Covers the window and its direct children, not deeper descendants. The list is complete before
  // any text is set, so message handlers run by SetWindowTextW cannot disturb the walk.
  std::vector<HWND> windows{window};
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) windows.push_back(child);
  for (HWND w : windows) {
    CNKTString text = window_text(w);
    if (ReplaceMarker(text)) SetWindowTextW(w, text.Wide());
  }
  return true;
}

bool CNKTUnicodeStringTable::LocalizeWindow(CWnd* window) {
  return window && LocalizeWindow(window->GetSafeHwnd());
}

bool CNKTUnicodeStringTable::LocalizeMenu(CMenu* menu) { return menu && LocalizeMenu(menu->GetSafeHmenu()); }

bool CNKTUnicodeStringTable::LocalizeMenu(HMENU menu) {
  if (!menu) return false;
  const UINT kNoItem = UINT(-1);
  for (int position = 0;; ++position) {
    const UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
    // A missing position does not end the loop until 100 is reached, so a menu of five items is
    // probed at positions 0 to 100.
    if (state == kNoItem) {
      if (position < 100) continue;
      break;
    }
    HMENU submenu = GetSubMenu(menu, position);
    const bool popup = (state & MF_POPUP) != 0 || submenu;
    // For a popup, GetMenuState returns the item count in the high byte, so a submenu with 8 items
    // has the same bit set as MF_SEPARATOR. The popup test keeps such an entry from being skipped.
    if (!(state & MF_SEPARATOR) || popup) {
      const int n = GetMenuStringW(menu, UINT(position), nullptr, 0, MF_BYPOSITION);
      std::u16string buffer(size_t(n > 0 ? n : 0) + 1, u'\0');
      GetMenuStringW(menu, UINT(position), buffer.data(), n + 1, MF_BYPOSITION);
      CNKTString text(buffer.c_str());
      if (!text.IsEmpty() && ReplaceMarker(text)) {
        // ModifyMenuW sets the state anew, so the grayed, disabled and checked flags must be
        // passed along or they would be lost.
        const UINT keep = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        if (popup)
          ModifyMenuW(menu, UINT(position), MF_BYPOSITION | MF_STRING | MF_POPUP | keep, UINT_PTR(submenu), text.Wide());
        else
          ModifyMenuW(menu, UINT(position), MF_BYPOSITION | MF_STRING | keep, GetMenuItemID(menu, position), text.Wide());
      }
    }
    if (submenu) LocalizeMenu(submenu);
  }
  return true;
}

// Leaves the source as it is and writes the result beside it, with a "c" added to the name: "a.rc"
// gives "a.rcc". An existing file of that name is overwritten.
bool CNKTUnicodeStringTable::LocalizeFile(const WCHAR* path) {
  CFile in;
  if (!in.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  CFile out;
  const CNKTString outPath = CNKTString(path) + u"c";
  if (!out.Open(outPath.Wide(), CFile::modeCreate | CFile::modeWrite)) return false;
  std::string bytes(size_t(in.GetLength()), '\0');
  // Trims the buffer to the bytes actually read.
  bytes.resize(in.Read(bytes.data(), UINT(bytes.size())));
  std::string line;
  bool sawCR = false;
  auto emit = [&](bool lineEnd) {
    // Each line is handled by itself, so ReplaceMarker's limit to the first bracket pair applies
    // per line.
    CNKTString text(line.c_str());
    ReplaceMarker(text);
    if (lineEnd) text += u"\r\n";
    const char* ansi = text.AnsiArray();
    out.Write(ansi, UINT(std::strlen(ansi)));
    line.clear();
  };
  for (char b : bytes) {
    if (b == '\r') {
      sawCR = true;
    } else if (b == '\n') {
      if (sawCR) emit(true);
      sawCR = false;
    } else {
      line += b;
      sawCR = false;
    }
  }
  // A last line without CR LF is kept, as it stood.
  if (!line.empty()) emit(false);
  out.Close();
  return true;
}
