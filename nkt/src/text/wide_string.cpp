// CNKTString: storage, conversion, comparison, editing and searching.
#include <afxwin.h>
#include "nkt/wide_string.h"

#include <afx.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The one text that every string without a buffer of its own points at; never written, never freed.
const WCHAR kEmptyText[2] = {0, 0};

// The cast only lets m_text hold the address. Code that writes to m_text must first get a buffer,
// for example through make_room, or see that the text is not empty.
WCHAR* shared_empty() { return const_cast<WCHAR*>(kEmptyText); }

// A negative byte count means "measure up to the terminator". Null text, empty text and a failed
// conversion all give an empty string.
std::u16string from_ansi(const char* text, int bytes = -1) {
  if (!text) return {};
  if (bytes < 0) bytes = int(std::strlen(text));
  // MultiByteToWideChar treats a byte count of zero as an error, so empty text ends here.
  if (bytes == 0) return {};
  // Without an output buffer the call only returns the number of units needed. The byte count is
  // explicit, so the terminator does not become part of the result.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
  std::u16string out(size_t(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, bytes, out.data(), n);
  return out;
}

// The byte is converted on its own, so it has to be a whole character in the ANSI code page, not
// one half of a double-byte character.
WCHAR from_ansi_char(char ch) {
  WCHAR w = 0;
  MultiByteToWideChar(CP_ACP, 0, &ch, 1, &w, 1);
  return w;
}

char to_ansi_char(WCHAR ch) {
  // Four bytes let a character of several bytes convert as a whole, though only its first byte is
  // handed back.
  char out[4] = {0, 0, 0, 0};
  WideCharToMultiByte(CP_ACP, 0, &ch, 1, out, int(sizeof out), nullptr, nullptr);
  return out[0];
}

// The search covers the characters of the set and not its terminator, so a zero unit does not
// count as a member the way it would with wcschr.
bool in_set(WCHAR ch, const std::u16string& set) { return set.find(ch) != std::u16string::npos; }

}  // namespace

// ---- Storage ----------------------------------------------------------------------------------------

CNKTString::CNKTString() : m_text(shared_empty()), m_ansi(nullptr), m_capacity(0), m_length(0) {}
CNKTString::CNKTString(const CNKTString& other) : CNKTString() {
  // A length of -1 means "not known"; GetLength then counts up to the terminator and stores the
  // result.
  m_length = -1;
  *this = other;
}
CNKTString::CNKTString(const WCHAR* text) : CNKTString() {
  m_length = -1;
  *this = text;
}
CNKTString::CNKTString(const char* text) : CNKTString() {
  m_length = -1;
  *this = text;
}
CNKTString::CNKTString(WCHAR ch) : CNKTString() { *this = ch; }
CNKTString::CNKTString(char ch) : CNKTString() { *this = ch; }
// Copies exactly n units, zeros among them included, so text must supply that many. With n at zero
// or below the result is empty but already has a buffer of its own.
CNKTString::CNKTString(const WCHAR* text, int n) : CNKTString() {
  if (n < 0) n = 0;
  make_room(n + 1);
  if (n) std::memcpy(m_text, text, size_t(n) * sizeof(WCHAR));
  m_text[n] = 0;
  m_length = n;
}

CNKTString::~CNKTString() {
  if (owns_buffer()) std::free(m_text);
  std::free(m_ansi);
}

// Ensures a capacity of n units plus the terminator and keeps the present text; it never shrinks
// the buffer. For n = 32 the capacity becomes 33 and 34 units are allocated.
void CNKTString::make_room_exact(int n) {
  if (n < 0) n = 0;
  if (m_capacity >= UINT(n) + 1) return;
  const size_t units = size_t(n) + 2;  // one unit beyond the capacity
  if (owns_buffer()) {
    // The result goes into p first: if realloc fails, m_text still holds the old block and the
    // string stays usable after the exception.
    auto* p = static_cast<WCHAR*>(std::realloc(m_text, units * sizeof(WCHAR)));
    if (!p) AfxThrowMemoryException();
    m_text = p;
  } else {
    auto* p = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
    if (!p) AfxThrowMemoryException();
    p[0] = 0;  // the shared text was empty; keep the string a valid empty text
    m_text = p;
    m_length = 0;
  }
  m_capacity = UINT(n) + 1;
}

// Adds slack so that repeated appends seldom reallocate: 10 becomes 32, 41 becomes 164 and 200000
// becomes 210000. Since even a request for 0 asks for 32, the string has its own buffer
// afterwards. The slack is requested even when n already fits, which is why the appending and
// inserting methods compare m_capacity before they call this.
void CNKTString::make_room(int n) {
  if (n < 32) n = 32;
  else if (n <= 100000) n *= 4;
  else n += 10000;
  make_room_exact(n);
}

bool CNKTString::lies_in_own_buffer(const WCHAR* text) const {
  if (!owns_buffer()) return false;
  // The addresses are compared as integers because C++ defines no order between pointers into
  // different objects. The range includes the unit that make_room_exact allocates beyond the
  // capacity.
  const auto p = reinterpret_cast<uintptr_t>(text), first = reinterpret_cast<uintptr_t>(m_text);
  return p >= first && p < first + (size_t(m_capacity) + 1) * sizeof(WCHAR);
}

int CNKTString::GetLength() const {
  // m_length is a cache that even a const call may fill. Code that changes the text must either
  // set it or put it back to -1.
  if (m_length < 0) m_length = int(u16len(m_text));
  return m_length;
}

void CNKTString::Empty() {
  // A buffer is kept with its capacity, so the next text can reuse it.
  m_length = 0;
  if (owns_buffer()) m_text[0] = 0;
  else m_text = shared_empty();
}

// The caller gives the length, so zeros inside the text are copied too. Null text or a count of
// zero or less empties the string.
void CNKTString::assign(const WCHAR* text, int n) {
  if (!text || n <= 0) {
    Empty();
    return;
  }
  if (lies_in_own_buffer(text)) {
    // Making room can move our buffer: copy the text out first.
    std::u16string copy(text, size_t(n));
    make_room(n + 1);
    std::memcpy(m_text, copy.data(), size_t(n) * sizeof(WCHAR));
  } else {
    make_room(n + 1);
    std::memcpy(m_text, text, size_t(n) * sizeof(WCHAR));
  }
  m_text[n] = 0;
  m_length = n;
}

CNKTString& CNKTString::operator=(const CNKTString& other) {
  if (this == &other) return *this;
  // Passing the known length copies the whole text, where the overload for a plain pointer stops
  // at the first zero.
  assign(other.m_text, other.GetLength());
  return *this;
}

CNKTString& CNKTString::operator=(const WCHAR* text) {
  if (!text || !*text || text == kEmptyText) {
    Empty();
    return *this;
  }
  // Equal text is left alone, which saves the copy and keeps pointers into the buffer valid. A
  // pointer into the middle of this string gets past this test and is handled by assign.
  if (text == m_text || u16cmp(text, m_text) == 0) return *this;
  assign(text, int(u16len(text)));
  return *this;
}

CNKTString& CNKTString::operator=(const char* text) {
  if (!text) {
    Empty();
    return *this;
  }
  std::u16string w = from_ansi(text);
  // The byte count serves as an upper bound for the converted units. Even empty text asks for room
  // here, so the terminator below goes into an owned buffer and not into the shared text.
  make_room(int(std::strlen(text)) + 1);
  std::memcpy(m_text, w.data(), w.size() * sizeof(WCHAR));
  m_text[w.size()] = 0;
  m_length = int(w.size());
  return *this;
}

CNKTString& CNKTString::operator=(WCHAR ch) {
  make_room(2);
  m_text[0] = ch;
  m_text[1] = 0;
  m_length = 1;
  return *this;
}

CNKTString& CNKTString::operator=(char ch) { return *this = from_ansi_char(ch); }

CNKTString& CNKTString::operator=(int value) {
  // "%d" by hand: typed values are turned into text for every element an XML document writes.
  WCHAR* out = GetBuffer(20);
  // The negation is done in unsigned arithmetic because -2147483648 has no positive int. Its
  // magnitude, 2147483648, has ten digits and just fills the array.
  unsigned int magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
  WCHAR digits[10];
  int n = 0;
  do {
    digits[n++] = WCHAR(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  // The digits were collected lowest first and are now written backwards: -305 collects 5, 0, 3
  // and comes out as "-305". The do loop above runs at least once, so 0 gives "0".
  if (value < 0) *out++ = u'-';
  while (n) *out++ = digits[--n];
  *out = 0;
  m_length = -1;
  return *this;
}

CNKTString& CNKTString::operator=(float value) {
  // The longest finite float has 39 digits before the point; with sign, point and four decimals
  // that makes 45 units, within the limit.
  u16snprintf(GetBuffer(50), 51, u"%.4f", double(value));
  m_length = -1;
  return *this;
}

CNKTString& CNKTString::operator=(double value) {
  // Fifteen significant digits hide the binary rounding error, so 0.1 + 0.2 is written as "0.3".
  u16snprintf(GetBuffer(50), 51, u"%.15g", value);
  m_length = -1;
  return *this;
}

// The result always has length n, if n is not negative. Null text gives n zero units.
void CNKTString::Set(const WCHAR* text, int n) {
  if (n < 0) n = 0;
  // The copy is taken before make_room because text may lie in this string's own buffer, which can
  // move.
  std::u16string copy(text ? text : u"", text ? size_t(n) : 0);
  copy.resize(size_t(n), u'\0');
  make_room(n);
  std::memcpy(m_text, copy.data(), size_t(n) * sizeof(WCHAR));
  m_text[n] = 0;
  m_length = n;
}

void CNKTString::Set(const char* text, int n) {
  std::u16string w = from_ansi(text);
  // n counts converted units, not bytes, and is cut to what the text holds: "abc" with n = 10
  // gives length 3.
  if (n > int(w.size())) n = int(w.size());
  Set(w.c_str(), n);
}

// Takes ownership of a zero-terminated block. It must come from malloc, since it is later passed
// to std::free or realloc, and it must not be this string's present buffer, which is freed first.
// Null resets the string to empty.
void CNKTString::Attach(WCHAR* heapBuffer) {
  if (owns_buffer()) std::free(m_text);
  std::free(m_ansi);
  m_ansi = nullptr;
  if (!heapBuffer) {
    m_text = shared_empty();
    m_capacity = 0;
    m_length = 0;
    return;
  }
  m_text = heapBuffer;
  m_length = int(u16len(heapBuffer));
  // The true size of the block is not known, so only the text and its terminator are counted as
  // capacity.
  m_capacity = UINT(m_length) + 1;
}

// Hands the text to the caller, who must release it with std::free; the string itself becomes
// empty.
WCHAR* CNKTString::Detach() {
  WCHAR* out = m_text;
  if (!owns_buffer()) {
    // The shared text cannot be freed, so a string without a buffer gives out a fresh block that
    // holds only a terminator.
    out = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR)));
    if (!out) AfxThrowMemoryException();
    out[0] = 0;
  }
  std::free(m_ansi);
  m_ansi = nullptr;
  m_text = shared_empty();
  m_capacity = 0;
  m_length = 0;
  return out;
}

// ---- Access and buffers -------------------------------------------------------------------------------

const char* CNKTString::AnsiArray() const {
  const int n = GetLength();
  const size_t bytes = size_t(n) * 2 + 2;
  char* made = static_cast<char*>(std::calloc(bytes, 1));
  if (!made) AfxThrowMemoryException();
  // Holding back one byte keeps the last zero from calloc as the terminator: 3 units give 8 bytes,
  // of which at most 7 are written.
  if (n) WideCharToMultiByte(CP_ACP, 0, m_text, n, made, int(bytes) - 1, nullptr, nullptr);
  // Keep the old copy while the content is the same, so callers may hold the pointer.
  if (m_ansi && std::strcmp(m_ansi, made) == 0) {
    std::free(made);
  } else {
    std::free(m_ansi);
    m_ansi = made;
  }
  return m_ansi;
}

char CNKTString::GetAnsiAt(int index) const { return to_ansi_char(m_text[index]); }

// The index is not checked and must be below the length. The write goes straight into the text,
// and the cached length stays as it is.
void CNKTString::SetAt(int index, char ch) { m_text[index] = from_ansi_char(ch); }

// Gives a writable buffer of at least n units with the present text still in it. The cached length
// is not touched, so a caller that changes the length must call ReleaseBuffer afterwards.
WCHAR* CNKTString::GetBuffer(int n) {
  if (!owns_buffer()) make_room(0);
  if (n < 0) n = 0;
  if (m_capacity < UINT(n)) make_room(n);
  return m_text;
}

// Keeps the buffer at its size and only forgets the length. The caller must have left a
// terminator, because the next GetLength counts up to it.
void CNKTString::ReleaseBuffer() { m_length = -1; }

// Asks for n units and the terminator without the slack of make_room, for text whose final size is
// known.
WCHAR* CNKTString::GetExactBuffer(int n) {
  make_room_exact(n);
  return m_text;
}

// Gives a zeroed scratch buffer, not the string's text, and frees whatever AnsiArray returned
// before. What the caller writes reaches the string only through ReleaseAnsiBuffer.
char* CNKTString::GetAnsiBuffer(int n) {
  std::free(m_ansi);
  m_ansi = static_cast<char*>(std::calloc(size_t(n > 0 ? n : 0) * 2 + 1, 1));
  if (!m_ansi) AfxThrowMemoryException();
  return m_ansi;
}

void CNKTString::ReleaseAnsiBuffer() {
  if (!m_ansi) return;
  std::string held(m_ansi);  // assignment of ANSI text may rebuild the copy
  *this = held.c_str();
}

// The caller owns the result and must free it with SysFreeString. The length is passed along, so
// zeros inside the text are kept.
BSTR CNKTString::AllocSysString() const {
  BSTR b = SysAllocStringLen(m_text, UINT(GetLength()));
  if (!b) AfxThrowMemoryException();
  return b;
}

// Reallocation may move the caller's BSTR, so earlier copies of that pointer must not be used
// afterwards.
BSTR CNKTString::SetSysString(BSTR* bstr) const {
  if (!SysReAllocStringLen(bstr, m_text, UINT(GetLength()))) AfxThrowMemoryException();
  return *bstr;
}

// This constructor takes the length from the CString and keeps zeros inside it, while the += below
// measures the text and stops at the first one.
CNKTString::CNKTString(const CString& text) : CNKTString(text.GetString(), text.GetLength()) {}

CNKTString& CNKTString::operator+=(const CString& text) { return *this += text.GetString(); }

CNKTString CNKTString::FromWindowText(CWnd* window) {
  return window ? FromWindowText(window->GetSafeHwnd()) : CNKTString();
}

CNKTString CNKTString::FromWindowText(HWND window) {
  // The buffer holds 258 units and a terminator, so a longer caption is cut. It starts zeroed, so
  // a failed call gives an empty string.
  WCHAR buf[259] = {0};
  GetWindowTextW(window, buf, 259);
  return CNKTString(buf);
}

bool CNKTString::CopyToClipboard(HWND owner) const {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  const size_t bytes = (size_t(GetLength()) + 1) * sizeof(WCHAR);
  bool ok = false;
  // SetClipboardData requires movable global memory. The byte count above includes the terminator,
  // which CF_UNICODETEXT also needs.
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* p = GlobalLock(mem)) {
      std::memcpy(p, m_text, bytes);
      GlobalUnlock(mem);
      ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    }
    // After a successful SetClipboardData the system owns the block, so it is freed here only on
    // failure.
    if (!ok) GlobalFree(mem);
  }
  CloseClipboard();
  return ok;
}

bool CNKTString::PasteFromClipboard(HWND owner) {
  if (!OpenClipboard(owner)) return false;
  bool ok = false;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const WCHAR*>(GlobalLock(mem))) {
      // The length is limited by the size of the block, which may be larger than the text. The
      // text is copied out before the unlock, and the block stays the property of the clipboard,
      // so it is not freed.
      std::u16string text(p, u16nlen(p, GlobalSize(mem) / sizeof(WCHAR)));
      GlobalUnlock(mem);
      *this = text.c_str();
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

// ---- Comparison -----------------------------------------------------------------------------------------
// The process runs in the "C" locale, where collation is the order of the character codes.

int CNKTString::Compare(const WCHAR* text) const { return text ? u16cmp(m_text, text) : (IsEmpty() ? 1 : 0); }
int CNKTString::Compare(const char* text) const {
  return text ? u16cmp(m_text, from_ansi(text).c_str()) : (IsEmpty() ? 1 : 0);
}
int CNKTString::CompareNoCase(const WCHAR* text) const {
  return text ? u16icmp(m_text, text) : (IsEmpty() ? 1 : 0);
}
int CNKTString::CompareNoCase(const char* text) const {
  return text ? u16icmp(m_text, from_ansi(text).c_str()) : (IsEmpty() ? 1 : 0);
}
int CNKTString::Collate(const WCHAR* text) const { return Compare(text); }
int CNKTString::Collate(const char* text) const { return Compare(text); }
int CNKTString::CollateNoCase(const WCHAR* text) const { return CompareNoCase(text); }
int CNKTString::CollateNoCase(const char* text) const { return CompareNoCase(text); }

// An empty text never counts as a match here, nor in the three tests that follow.
bool CNKTString::StartsWith(const CNKTString& text) const {
  const int n = text.GetLength();
  return n > 0 && n <= GetLength() && Left(n).Compare(text.m_text) == 0;
}
bool CNKTString::StartsWithNoCase(const CNKTString& text) const {
  const int n = text.GetLength();
  return n > 0 && n <= GetLength() && Left(n).CompareNoCase(text.m_text) == 0;
}
bool CNKTString::EndsWith(const CNKTString& text) const {
  const int n = text.GetLength();
  return n > 0 && n <= GetLength() && Right(n).Compare(text.m_text) == 0;
}
bool CNKTString::EndsWithNoCase(const CNKTString& text) const {
  const int n = text.GetLength();
  return n > 0 && n <= GetLength() && Right(n).CompareNoCase(text.m_text) == 0;
}
bool CNKTString::ContainsNoCase(const CNKTString& text) const {
  // Both copies are put in upper case so that an exact search ignores case; neither original
  // changes.
  CNKTString a(*this), b(text);
  a.MakeUpper();
  b.MakeUpper();
  return u16str(a.m_text, b.m_text) != nullptr;
}

// Equality ignores case in all of these operators, so "Abc" == "abc" is true. Use Compare where
// case matters.
bool operator==(const CNKTString& a, const CNKTString& b) { return a.CompareNoCase(b.Wide()) == 0; }
bool operator==(const CNKTString& a, const WCHAR* b) { return a.CompareNoCase(b) == 0; }
bool operator==(const WCHAR* a, const CNKTString& b) { return b.CompareNoCase(a) == 0; }
bool operator==(const CNKTString& a, const char* b) { return a.CompareNoCase(b) == 0; }
bool operator==(const char* a, const CNKTString& b) { return b.CompareNoCase(a) == 0; }
bool operator!=(const CNKTString& a, const CNKTString& b) { return !(a == b); }
bool operator!=(const CNKTString& a, const WCHAR* b) { return !(a == b); }
bool operator!=(const WCHAR* a, const CNKTString& b) { return !(a == b); }
bool operator!=(const CNKTString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CNKTString& b) { return !(a == b); }

// ---- Extraction -------------------------------------------------------------------------------------------

CNKTString CNKTString::Mid(int first, int count) const {
  const int len = GetLength();
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  // This test comes before the next one, so that len - first is positive there.
  if (first >= len) return CNKTString();
  // Comparing with len - first avoids the sum first + count, which could overflow. For "hello",
  // Mid(3, 10) has 2 units left and gives "lo".
  if (count > len - first) count = len - first;
  if (first == 0 && count == len) return *this;
  return CNKTString(m_text + first, count);
}
// A negative first makes this count too large, but the other overload clamps both values and
// returns the whole text.
CNKTString CNKTString::Mid(int first) const { return Mid(first, GetLength() - first); }
CNKTString CNKTString::Left(int n) const { return Mid(0, n); }
CNKTString CNKTString::Right(int n) const {
  const int len = GetLength();
  if (n < 0) n = 0;
  // Asking for more than there is returns the whole text; with length 5 and n = 2 the copy starts
  // at 3.
  return Mid(n > len ? 0 : len - n);
}

CNKTString CNKTString::SpanIncluding(const WCHAR* set) const {
  return Left(int(u16spn(m_text, set ? set : u"")));
}
// The converted set is a temporary that lives until the call returns, which is long enough because
// the result is a copy.
CNKTString CNKTString::SpanIncluding(const char* set) const { return SpanIncluding(from_ansi(set).c_str()); }
CNKTString CNKTString::SpanExcluding(const WCHAR* set) const {
  return Left(int(u16cspn(m_text, set ? set : u"")));
}
CNKTString CNKTString::SpanExcluding(const char* set) const { return SpanExcluding(from_ansi(set).c_str()); }

// ---- Editing ---------------------------------------------------------------------------------------------------

void CNKTString::MakeUpper() {
  // The change is made in place, so the test keeps an empty string from passing the shared text on
  // for writing.
  if (!IsEmpty()) u16upr(m_text);
}
void CNKTString::MakeLower() {
  if (!IsEmpty()) u16lwr(m_text);
}
void CNKTString::MakeReverse() {
  const int n = GetLength();
  // For an empty string j starts at -1 and nothing is written.
  for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(m_text[i], m_text[j]);
}

void CNKTString::TrimLeft() {
  const int n = GetLength();
  int i = 0;
  while (i < n && u16isspace(m_text[i])) ++i;
  // The run is measured first and removed with one Delete, so the rest of the text moves only
  // once.
  if (i) Delete(0, i);
}
void CNKTString::TrimRight() {
  int n = GetLength();
  while (n > 0 && u16isspace(m_text[n - 1])) --n;
  if (n != GetLength()) Delete(n, GetLength() - n);
}
void CNKTString::TrimLeft(const WCHAR* set) {
  // A null or empty set removes nothing; it does not fall back to white space.
  if (!set || !*set) return;
  const std::u16string s(set);
  const int n = GetLength();
  int i = 0;
  while (i < n && in_set(m_text[i], s)) ++i;
  if (i) Delete(0, i);
}
void CNKTString::TrimRight(const WCHAR* set) {
  if (!set || !*set) return;
  const std::u16string s(set);
  int n = GetLength();
  while (n > 0 && in_set(m_text[n - 1], s)) --n;
  if (n != GetLength()) Delete(n, GetLength() - n);
}
void CNKTString::TrimLeft(WCHAR ch) {
  // A zero ch makes an empty set, so the call then does nothing.
  const WCHAR set[2] = {ch, 0};
  TrimLeft(set);
}
void CNKTString::TrimRight(WCHAR ch) {
  const WCHAR set[2] = {ch, 0};
  TrimRight(set);
}
void CNKTString::TrimLeft(char ch) { TrimLeft(from_ansi_char(ch)); }
void CNKTString::TrimRight(char ch) { TrimRight(from_ansi_char(ch)); }
void CNKTString::TrimLeft(const char* set) { TrimLeft(from_ansi(set).c_str()); }
void CNKTString::TrimRight(const char* set) { TrimRight(from_ansi(set).c_str()); }

int CNKTString::Replace(WCHAR oldCh, WCHAR newCh) {
  if (oldCh == newCh) return 0;
  int count = 0;
  const int n = GetLength();
  for (int i = 0; i < n; ++i)
    if (m_text[i] == oldCh) {
      m_text[i] = newCh;
      ++count;
    }
  // If newCh is zero the text now ends at the first replaced unit, so the length has to be counted
  // again.
  m_length = -1;
  return count;
}
int CNKTString::Replace(char oldCh, char newCh) { return Replace(from_ansi_char(oldCh), from_ansi_char(newCh)); }

int CNKTString::Replace(const WCHAR* oldText, const WCHAR* newText) {
  if (IsEmpty() || !oldText || !*oldText) return 0;
  const WCHAR* first = oldText[1] == 0 ? u16chr(m_text, oldText[0]) : u16str(m_text, oldText);
  if (!first) return 0;  // the common case: nothing to replace and nothing allocated
  // Copies: either text may lie inside this string's own buffer.
  const std::u16string oldS(oldText), newS(newText ? newText : u"");
  const int oldLen = int(oldS.size()), newLen = int(newS.size());
  const int diff = newLen - oldLen;
  int count = 0;
  // Positions are kept as indexes, not pointers, because make_room may move the buffer between
  // hits.
  int pos = int(first - m_text);
  for (;;) {
    const WCHAR* hit = oldLen == 1 ? u16chr(m_text + pos, oldS[0]) : u16str(m_text + pos, oldS.c_str());
    if (!hit) break;
    const int at = int(hit - m_text);
    if (diff != 0) {
      const int len = GetLength();
      if (m_capacity < UINT(len + diff + 1)) make_room(len + diff + 1);
      // The rest is shifted before the new text goes in. Replacing "-" by "--" in "a-b-c" moves
      // the 3 units from index 2 to 3, sets the length to 6 and searches on from 3; the second hit
      // at 4 leads to "a--b--c" and a result of 2.
      std::memmove(m_text + at + newLen, m_text + at + oldLen, size_t(len - at - oldLen) * sizeof(WCHAR));
      m_text[len + diff] = 0;
      m_length = len + diff;
    }
    std::memcpy(m_text + at, newS.data(), size_t(newLen) * sizeof(WCHAR));
    ++count;
    pos = at + newLen;  // what was put in is not searched again
  }
  return count;
}
int CNKTString::Replace(const char* oldText, const char* newText) {
  if (!oldText) return 0;
  // A null newText converts to an empty string, so the matches are removed.
  return Replace(from_ansi(oldText).c_str(), from_ansi(newText).c_str());
}

int CNKTString::Remove(WCHAR ch) {
  const int n = GetLength();
  // Kept units are moved down in place; out never passes i, so no unit is overwritten before it is
  // read. "a-b-" without "-" ends with out = 2 and returns 2.
  int out = 0;
  for (int i = 0; i < n; ++i)
    if (m_text[i] != ch) m_text[out++] = m_text[i];
  // Without a buffer m_text is the shared text, which must not be written.
  if (owns_buffer()) m_text[out] = 0;
  m_length = -1;
  return n - out;
}
int CNKTString::Remove(char ch) { return Remove(from_ansi_char(ch)); }

// Clamps the index into the text, so an index past the end appends. Returns the new length, or the
// unchanged one if there is nothing to insert.
int CNKTString::insert_text(int index, const WCHAR* text, int n) {
  const int len = GetLength();
  if (index < 0) index = 0;
  if (index > len) index = len;
  if (n <= 0) return len;
  const std::u16string copy(text, size_t(n));  // the text may lie in our own buffer
  if (m_capacity < UINT(len + n + 1)) make_room(len + n + 1);
  // memmove is needed because the ranges can overlap. Inserting "cd" at 2 into "abef" moves "ef"
  // to index 4; the terminator is not moved with it but written at 6.
  std::memmove(m_text + index + n, m_text + index, size_t(len - index) * sizeof(WCHAR));
  std::memcpy(m_text + index, copy.data(), size_t(n) * sizeof(WCHAR));
  m_text[len + n] = 0;
  m_length = len + n;
  return m_length;
}

int CNKTString::Insert(int index, const WCHAR* text) {
  return insert_text(index, text ? text : u"", text ? int(u16len(text)) : 0);
}
int CNKTString::Insert(int index, char ch) {
  const WCHAR w = from_ansi_char(ch);
  return insert_text(index, &w, 1);
}
int CNKTString::Insert(int index, const char* text) {
  const std::u16string w = from_ansi(text);
  return insert_text(index, w.c_str(), int(w.size()));
}
int CNKTString::Insert(int index, WCHAR ch, int count) {
  // A count of zero or less makes an empty text, which leaves the string as it is.
  const std::u16string w(size_t(count > 0 ? count : 0), ch);
  return insert_text(index, w.c_str(), int(w.size()));
}

int CNKTString::Delete(int index, int count) {
  const int len = GetLength();
  if (index < 0) index = 0;
  if (count > len - index) count = len - index;
  // This also catches an index past the end, where the clamped count is negative, and keeps an
  // empty string from writing to the shared text.
  if (count <= 0) return len;
  // The extra unit carries the terminator along. With length 5, Delete(3, 10) is cut to 2 units
  // and moves only the terminator.
  std::memmove(m_text + index, m_text + index + count, size_t(len - index - count + 1) * sizeof(WCHAR));
  m_length = len - count;
  return m_length;
}

// ---- Search ---------------------------------------------------------------------------------------------------

int CNKTString::Find(char ch) const { return Find(ch, 0); }
int CNKTString::Find(char ch, int start) const {
  // A start equal to the length is allowed and finds nothing, since only the terminator is left.
  if (start < 0 || start > GetLength()) return -1;
  const WCHAR* hit = u16chr(m_text + start, from_ansi_char(ch));
  // The second test rejects a hit on the terminator, as when ch is zero. The result counts from
  // the beginning of the text, not from start.
  return hit && *hit ? int(hit - m_text) : -1;
}
int CNKTString::ReverseFind(WCHAR ch) const {
  for (int i = GetLength() - 1; i >= 0; --i)
    if (m_text[i] == ch) return i;
  return -1;
}
int CNKTString::ReverseFind(char ch) const { return ReverseFind(from_ansi_char(ch)); }
int CNKTString::FindOneOf(const WCHAR* set) const {
  if (!set || !*set) return -1;
  const WCHAR* hit = u16pbrk(m_text, set);
  return hit ? int(hit - m_text) : -1;
}
int CNKTString::FindOneOf(const char* set) const { return FindOneOf(from_ansi(set).c_str()); }
int CNKTString::Count(WCHAR ch) const {
  int count = 0;
  // The comparison adds 0 or 1, and the loop runs by length, so zeros inside the text do not stop
  // it.
  for (int i = 0, n = GetLength(); i < n; ++i) count += m_text[i] == ch;
  return count;
}
int CNKTString::Count(char ch) const { return Count(from_ansi_char(ch)); }

// ---- Concatenation ------------------------------------------------------------------------------------------

void CNKTString::append(const WCHAR* text, int n) {
  if (!text || n <= 0) return;
  const int len = GetLength();
  // Declared outside the block because text may point into it until the memcpy below.
  std::u16string copy;
  if (lies_in_own_buffer(text)) {  // our own text: making room may move it
    copy.assign(text, size_t(n));
    text = copy.c_str();
  }
  // For a length of 40 and one more unit, a capacity of 33 is too small for 42, so 168 units are
  // requested and later appends fit without a move.
  if (m_capacity < UINT(len + n + 1)) make_room(len + n + 1);
  std::memcpy(m_text + len, text, size_t(n) * sizeof(WCHAR));
  m_text[len + n] = 0;
  m_length = len + n;
}

CNKTString& CNKTString::operator+=(const CNKTString& text) {
  append(text.m_text, text.GetLength());
  return *this;
}
CNKTString& CNKTString::operator+=(const WCHAR* text) {
  append(text, text ? int(u16len(text)) : 0);
  return *this;
}
CNKTString& CNKTString::operator+=(const char* text) {
  const std::u16string w = from_ansi(text);
  append(w.c_str(), int(w.size()));
  return *this;
}
CNKTString& CNKTString::operator+=(WCHAR ch) {
  const int len = GetLength();
  if (m_capacity < UINT(len + 2)) make_room(len + 2);
  m_text[len] = ch;
  m_text[len + 1] = 0;
  // An appended zero is itself a terminator, so the length is left to be counted again and does
  // not grow by one.
  m_length = ch ? len + 1 : -1;
  return *this;
}
CNKTString& CNKTString::operator+=(char ch) { return *this += from_ansi_char(ch); }

// Each of these operators builds the result from the left operand and appends the right one, so
// neither operand changes.
CNKTString operator+(const CNKTString& a, const CNKTString& b) { CNKTString r(a); r += b; return r; }
CNKTString operator+(const CNKTString& a, const WCHAR* b) { CNKTString r(a); r += b; return r; }
CNKTString operator+(const WCHAR* a, const CNKTString& b) { CNKTString r(a); r += b; return r; }
CNKTString operator+(const CNKTString& a, const char* b) { CNKTString r(a); r += b; return r; }
CNKTString operator+(const char* a, const CNKTString& b) { CNKTString r(a); r += b; return r; }
CNKTString operator+(const CNKTString& a, WCHAR b) { CNKTString r(a); r += b; return r; }
CNKTString operator+(WCHAR a, const CNKTString& b) { CNKTString r(a); r += b; return r; }
CNKTString operator+(const CNKTString& a, char b) { CNKTString r(a); r += b; return r; }
CNKTString operator+(char a, const CNKTString& b) { CNKTString r(a); r += b; return r; }
