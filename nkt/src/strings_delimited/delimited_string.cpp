/*
 * Keeps a list of fields in one string, split by the character Delimiter() gives, and builds a
 * name=value store on such a list. Leading and repeated delimiters are removed lazily: new text
 * clears m_normalised, and the methods that read fields call normalise() first. A lookup walks the
 * string from its start each time, as no split copy is kept. The name=value class treats each
 * field as one line and reads and adds through the list's methods.
 */
#include "nkt/delimited_string.h"

#include <cstring>

CNKTDelimitedString::CNKTDelimitedString() : m_normalised(false) {}

CNKTDelimitedString::CNKTDelimitedString(const WCHAR* text) : m_text(text ? text : u""), m_normalised(false) {}

CNKTDelimitedString::~CNKTDelimitedString() = default;

void CNKTDelimitedString::normalise() {
  if (m_normalised) return;
  const WCHAR d = Delimiter();
  // Spaces are dropped only here, ahead of the first field. With ';' as delimiter, " ;;a;; b"
  // becomes "a; b".
  int skip = 0;
  const int n = m_text.GetLength();
  while (skip < n && (m_text[skip] == d || m_text[skip] == u' ')) ++skip;
  // Runs of any length collapse to one delimiter.
  std::u16string out;
  out.reserve(size_t(n - skip));
  for (int i = skip; i < n; ++i) {
    WCHAR c = m_text[i];
    if (c == d && !out.empty() && out.back() == d) continue;
    out.push_back(c);
  }
  m_text = out.c_str();
  m_normalised = true;
}

void CNKTDelimitedString::SetText(const WCHAR* text) {
  m_text = text ? text : u"";
  m_normalised = false;
  normalise();
}

CNKTString CNKTDelimitedString::GetText() {
  normalise();
  return m_text;
}

int CNKTDelimitedString::GetCount() {
  normalise();
  if (m_text.IsEmpty()) return 0;
  return m_text.Count(Delimiter()) + 1;
}

bool CNKTDelimitedString::GetField(int index, CNKTString& field) {
  normalise();
  field.Empty();
  if (index < 0) return false;
  const WCHAR d = Delimiter();
  const WCHAR* p = m_text.Wide();
  // Steps over one delimiter per index. In "a;bc", index 1 leaves p at 'b', and with no further
  // delimiter the length is 2.
  for (int i = 0; i < index; ++i) {
    p = u16chr(p, d);
    if (!p) return false;
    ++p;
  }
  const WCHAR* end = u16chr(p, d);
  int length = end ? int(end - p) : lstrlenW(p);
  field.Set(p, length);
  // False covers an empty field as well as a missing one.
  return length > 0;
}

CNKTString CNKTDelimitedString::GetField(int index) {
  CNKTString field;
  GetField(index, field);
  return field;
}

bool CNKTDelimitedString::GetField(int index, WCHAR* buffer) {
  CNKTString field;
  if (!GetField(index, field)) return false;
  // The buffer must have room for MAX_PATH characters; longer fields are cut to fit with their
  // terminator. It is left untouched when the field is missing or empty.
  lstrcpynW(buffer, field, MAX_PATH);
  return true;
}

bool CNKTDelimitedString::GetField(int index, char* buffer) {
  CNKTString field;
  if (!GetField(index, field)) return false;
  lstrcpynA(buffer, field.Ansi(), MAX_PATH);
  return true;
}

namespace {
CNKTString without_trailing_backslash(const CNKTString& text) {
  int n = text.GetLength();
  if (n > 0 && text[n - 1] == u'\\') return text.Left(n - 1);
  return text;
}
}  // namespace

bool CNKTDelimitedString::Add(const WCHAR* text, bool unique) {
  if (!text || !*text) return false;
  normalise();
  if (unique) {
    // Paths that differ only in case or in one final backslash count as the same: "C:\Data\" is
    // refused when "c:\data" is present.
    CNKTString wanted = without_trailing_backslash(CNKTString(text));
    CNKTString field;
    for (int i = 0; GetField(i, field); ++i) {
      if (without_trailing_backslash(field).CompareNoCase(wanted.Wide()) == 0) return false;
    }
  }
  // The delimiter goes in even when the list is empty or already ends in one; normalise() then
  // drops the surplus.
  m_text += Delimiter();
  m_text += text;
  m_normalised = false;
  normalise();
  return true;
}

bool CNKTDelimitedString::Add(const char* text, bool unique) {
  if (!text || !*text) return false;
  CNKTString wide(text);
  return Add(wide.Wide(), unique);
}

bool CNKTDelimitedString::Contains(const WCHAR* text) {
  if (!text) return false;
  CNKTString field;
  // Stopping at the first empty field misses nothing, since normalising leaves no empty field
  // between two others.
  for (int i = 0; GetField(i, field); ++i) {
    if (field.CompareNoCase(text) == 0) return true;
  }
  return false;
}

// ---- CNKTNamedValueString ---------------------------------------------------------------------------

CNKTNamedValueString::CNKTNamedValueString(int separator) : m_separator(separator) {}

CNKTNamedValueString::CNKTNamedValueString(const CNKTString& text, int separator)
    : m_separator(separator), m_lines(text) {}

CNKTNamedValueString::~CNKTNamedValueString() = default;

CNKTVariant CNKTNamedValueString::GetValue(const CNKTString& name) {
  const int count = m_lines.GetCount();
  CNKTString line;
  for (int i = 0; i < count; ++i) {
    m_lines.GetField(i, line);
    // The split is at the first '=', so a value may itself contain one: "a=b=c" gives name "a" and
    // value "b=c". Lines without '=' are passed over, and the first matching name wins.
    int equals = line.Find('=');
    if (equals < 0) continue;
    if (line.Left(equals).CompareNoCase(name.Wide()) == 0) return CNKTVariant(line.Mid(equals + 1));
  }
  return CNKTVariant();
}

void CNKTNamedValueString::SetValue(const CNKTString& name, CNKTVariant value) {
  CNKTString line = name;
  line += u'=';
  line += value.AsString();
  m_lines.Add(line.Wide(), false);
}

CNKTString CNKTNamedValueString::GetText() { return m_lines.GetText(); }
