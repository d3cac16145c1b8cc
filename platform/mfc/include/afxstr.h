#pragma once
// The class library's string: UTF-16 text (WCHAR) with the platform's string operations. Narrow
// text given to it or asked of it is in the ANSI code page, Windows-1252 here.
#include <windows.h>

#include <cstdarg>
#include <string>

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCWSTR text) { assign(text); }  // NOLINT: converts as the class library's does
  CString(LPCWSTR text, int length) : m_s(text ? std::u16string(text, size_t(length > 0 ? length : 0)) : u"") {}
  CString(const char* narrow);  // NOLINT: Windows-1252
  CString(WCHAR ch, int repeat = 1) : m_s(size_t(repeat > 0 ? repeat : 0), ch) {}
  CString(const std::u16string& s) : m_s(s) {}  // NOLINT
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCWSTR text) {
    assign(text);
    return *this;
  }
  CString& operator=(const char* narrow);
  CString& operator=(WCHAR ch) {
    m_s.assign(1, ch);
    return *this;
  }

  operator LPCWSTR() const { return m_s.c_str(); }
  LPCWSTR GetString() const { return m_s.c_str(); }
  const std::u16string& str() const { return m_s; }
  // The text in the ANSI code page ('?' for characters it lacks).
  std::string GetNarrow() const;

  int GetLength() const { return int(m_s.size()); }
  BOOL IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  WCHAR GetAt(int index) const;  // an index outside the text raises the invalid-argument exception
  WCHAR operator[](int index) const { return GetAt(index); }
  void SetAt(int index, WCHAR ch);

  CString& operator+=(const CString& s) {
    m_s += s.m_s;
    return *this;
  }
  CString& operator+=(LPCWSTR s) {
    if (s) m_s += s;
    return *this;
  }
  CString& operator+=(WCHAR ch) {
    m_s += ch;
    return *this;
  }
  CString& operator+=(const char* narrow) { return *this += CString(narrow); }

  int Compare(LPCWSTR s) const;        // ordinal
  int CompareNoCase(LPCWSTR s) const;  // the platform's case folding
  bool operator==(const CString& s) const { return m_s == s.m_s; }
  bool operator==(LPCWSTR s) const { return Compare(s) == 0; }
  bool operator!=(const CString& s) const { return m_s != s.m_s; }
  bool operator!=(LPCWSTR s) const { return Compare(s) != 0; }
  bool operator<(const CString& s) const { return m_s < s.m_s; }

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  int Find(WCHAR ch, int start = 0) const;
  int Find(LPCWSTR sub, int start = 0) const;
  int ReverseFind(WCHAR ch) const;
  CString& MakeUpper();
  CString& MakeLower();
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  int Replace(LPCWSTR oldText, LPCWSTR newText);  // the number of replacements
  int Replace(WCHAR oldCh, WCHAR newCh);
  int Insert(int index, LPCWSTR text);
  int Delete(int index, int count = 1);

  // printf-style with the platform's meaning of %s (wide) and %S (narrow).
  void Format(LPCWSTR format, ...);
  void FormatV(LPCWSTR format, va_list args);
  void AppendFormat(LPCWSTR format, ...);
  // The string resource of the current resource module; FALSE (and empty) when it has none.
  BOOL LoadString(UINT id);

  // A writable buffer of at least minLength characters; ReleaseBuffer(-1) takes the text up to its
  // terminator.
  LPWSTR GetBuffer(int minLength);
  LPWSTR GetBuffer() { return GetBuffer(0); }
  void ReleaseBuffer(int newLength = -1);

 private:
  void assign(LPCWSTR text) {
    if (!text) m_s.clear();
    else if (IS_INTRESOURCE(text)) LoadString(UINT(reinterpret_cast<UINT_PTR>(text)));
    else m_s = text;
  }
  std::u16string m_s;
};

inline CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
inline CString operator+(const CString& a, LPCWSTR b) {
  CString r(a);
  r += b;
  return r;
}
inline CString operator+(LPCWSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
inline CString operator+(const CString& a, WCHAR b) {
  CString r(a);
  r += b;
  return r;
}
using CStringW = CString;
