// The class library's string over the platform's UTF-16 text calls.
#include <afxwin.h>

#include <algorithm>

// Implements the string class over a single std::u16string, m_s, with lengths and indexes counted
// in UTF-16 units rather than characters. Null text is taken as empty or as nothing to do. Slicing
// and insertion clamp their positions, searches answer -1 when nothing is found, and GetAt and
// SetAt throw on a bad index. GetBuffer and ReleaseBuffer work as a pair around code that writes
// straight into the storage.
CString::CString(const char* narrow) {
  if (narrow) m_s = ansi_to_utf16(narrow);
}

CString& CString::operator=(const char* narrow) {
  m_s = narrow ? ansi_to_utf16(narrow) : std::u16string();
  return *this;
}

std::string CString::GetNarrow() const { return utf16_to_ansi(m_s); }

WCHAR CString::GetAt(int index) const {
  // An index equal to the length is refused too, so the terminator cannot be reached this way.
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  return m_s[size_t(index)];
}

void CString::SetAt(int index, WCHAR ch) {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  m_s[size_t(index)] = ch;
}

int CString::Compare(LPCWSTR s) const { return u16cmp(m_s.c_str(), s ? s : u""); }
int CString::CompareNoCase(LPCWSTR s) const { return lstrcmpiW(m_s.c_str(), s ? s : u""); }

CString CString::Left(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_s.substr(0, size_t(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_s.substr(m_s.size() - size_t(count)));
}

// Passing the whole length is enough, as the other overload cuts it to what remains: "abcdef" from
// 2 asks for 6 and gets the 4 units "cdef".
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // The start is clamped first so that the length minus it, the upper bound of the next clamp,
  // cannot be negative.
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_s.substr(size_t(first), size_t(count)));
}

int CString::Find(WCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t at = m_s.find(ch, size_t(start));
  return at == std::u16string::npos ? -1 : int(at);
}

int CString::Find(LPCWSTR sub, int start) const {
  // Unlike the search for one character, a start equal to the length is allowed, since an empty
  // text can be found at the end.
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t at = m_s.find(sub, size_t(start));
  return at == std::u16string::npos ? -1 : int(at);
}

int CString::ReverseFind(WCHAR ch) const {
  size_t at = m_s.rfind(ch);
  return at == std::u16string::npos ? -1 : int(at);
}

CString& CString::MakeUpper() {
  // Works in place by explicit length, so a null unit inside the text does not stop it.
  if (!m_s.empty()) CharUpperBuffW(m_s.data(), DWORD(m_s.size()));
  return *this;
}

CString& CString::MakeLower() {
  if (!m_s.empty()) CharLowerBuffW(m_s.data(), DWORD(m_s.size()));
  return *this;
}

namespace {
bool is_space(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x00A0 || c == 0x3000; }
}  // namespace

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_s.size() && is_space(m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_s.size();
  while (n > 0 && is_space(m_s[n - 1])) --n;
  m_s.resize(n);
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

int CString::Replace(LPCWSTR oldText, LPCWSTR newText) {
  if (!oldText || !*oldText) return 0;
  const std::u16string from(oldText), to(newText ? newText : u"");
  int count = 0;
  // The search resumes after the inserted text, so replacing "a" by "aa" in "aa" gives "aaaa" with
  // a count of 2 and does not loop on its own output.
  for (size_t at = m_s.find(from); at != std::u16string::npos; at = m_s.find(from, at + to.size())) {
    m_s.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

int CString::Replace(WCHAR oldCh, WCHAR newCh) {
  int count = 0;
  for (auto& c : m_s)
    if (c == oldCh) {
      c = newCh;
      ++count;
    }
  return count;
}

int CString::Insert(int index, LPCWSTR text) {
  index = std::clamp(index, 0, GetLength());
  if (text) m_s.insert(size_t(index), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (index < GetLength() && count > 0) m_s.erase(size_t(index), size_t(count));
  return GetLength();
}

// The new text is complete before it is assigned, so an argument may point into this string's
// present contents.
void CString::FormatV(LPCWSTR format, va_list args) { m_s = format ? u16vformat(format, args) : std::u16string(); }

void CString::Format(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(LPCWSTR format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  m_s += u16vformat(format, args);
  va_end(args);
}

BOOL CString::LoadString(UINT id) {
  WCHAR buf[4096];
  int n = LoadStringW(AfxGetResourceHandle(), id, buf, 4096);
  m_s.assign(buf, size_t(n > 0 ? n : 0));
  return n > 0;
}

LPWSTR CString::GetBuffer(int minLength) {
  // Growing fills with null units, and GetLength reports the grown size until ReleaseBuffer is
  // called.
  if (minLength > GetLength()) m_s.resize(size_t(minLength));
  m_s.reserve(m_s.size() + 1);
  return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
  // A negative length means "up to the first null": after GetBuffer(260) and a write of "abc" the
  // length becomes 3. The min below keeps a given length from growing the string.
  if (newLength < 0) newLength = int(u16nlen(m_s.c_str(), m_s.size()));
  m_s.resize(size_t(std::min(newLength, GetLength())));
}
