#pragma once
// CNKTString: the library's zero-terminated UTF-16 string with value semantics. Equality ignores
// case; 8-bit text is the process's ANSI code page; in a format "%s" takes an ANSI argument and "%S"
// a wide one. Buffers come from the C run-time heap, so Attach and Detach trade them with callers.
#include <windows.h>

class CString;
class CWnd;

class CNKTSimpleByteArray;

class CNKTString {
 public:
  CNKTString();
  CNKTString(const CNKTString& other);
  CNKTString(const WCHAR* text);
  CNKTString(const char* text);
  CNKTString(WCHAR ch);
  CNKTString(char ch);
  CNKTString(const WCHAR* text, int n);
  CNKTString(const CString& text);  // NOLINT: the class library's string, character for character  // the first n characters (the text holds at least n)
  ~CNKTString();

  CNKTString& operator=(const CNKTString& other);
  CNKTString& operator=(const WCHAR* text);
  CNKTString& operator=(const char* text);
  CNKTString& operator=(WCHAR ch);
  CNKTString& operator=(char ch);
  CNKTString& operator=(int value);     // "%d"
  CNKTString& operator=(float value);   // "%.4f"
  CNKTString& operator=(double value);  // "%.15g"

  void Set(const WCHAR* text, int n);
  void Set(const char* text, int n);
  void Attach(WCHAR* heapBuffer);  // takes over a buffer of the C run-time heap
  WCHAR* Detach();                 // the caller frees the buffer with free()

  // ---- Access ----
  int GetLength() const;
  bool IsEmpty() const { return GetLength() == 0; }
  void Empty();
  WCHAR GetAt(int index) const { return m_text[index]; }
  WCHAR operator[](int index) const { return m_text[index]; }
  // Characters the own buffer holds, terminator included; 0 while the shared empty text is used.
  int GetAllocLength() const { return int(m_capacity); }

  const WCHAR* Wide() const { return m_text; }
  const WCHAR* WideArray() const { return m_text; }
  const WCHAR* Array() const { return m_text; }
  operator const WCHAR*() const { return m_text; }
  const char* AnsiArray() const;
  const char* Ansi() const { return AnsiArray(); }
  operator const char*() const { return AnsiArray(); }
  char GetAnsiAt(int index) const;
  void SetAt(int index, char ch);

  WCHAR* GetBuffer(int n);
  void ReleaseBuffer();
  WCHAR* GetExactBuffer(int n);
  char* GetAnsiBuffer(int n);
  void ReleaseAnsiBuffer();

  BSTR AllocSysString() const;
  BSTR SetSysString(BSTR* bstr) const;
  unsigned int Hash() const;

  static CNKTString FromWindowText(HWND window);
  static CNKTString FromWindowText(CWnd* window);  // empty for null or a wrapper without a window
  bool CopyToClipboard(HWND owner) const;
  bool PasteFromClipboard(HWND owner);

  // ---- Comparison (a null argument: 1 for an empty string, 0 otherwise) ----
  int Compare(const WCHAR* text) const;
  int Compare(const char* text) const;
  int CompareNoCase(const WCHAR* text) const;
  int CompareNoCase(const char* text) const;
  int Collate(const WCHAR* text) const;
  int Collate(const char* text) const;
  int CollateNoCase(const WCHAR* text) const;
  int CollateNoCase(const char* text) const;
  bool StartsWith(const CNKTString& text) const;
  bool StartsWithNoCase(const CNKTString& text) const;
  bool EndsWith(const CNKTString& text) const;
  bool EndsWithNoCase(const CNKTString& text) const;
  bool ContainsNoCase(const CNKTString& text) const;

  // ---- Extraction ----
  CNKTString Mid(int first, int count) const;
  CNKTString Mid(int first) const;
  CNKTString Left(int n) const;
  CNKTString Right(int n) const;
  CNKTString SpanIncluding(const WCHAR* set) const;
  CNKTString SpanIncluding(const char* set) const;
  CNKTString SpanExcluding(const WCHAR* set) const;
  CNKTString SpanExcluding(const char* set) const;

  // ---- Editing ----
  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  void TrimLeft();
  void TrimRight();
  void TrimLeft(WCHAR ch);
  void TrimLeft(char ch);
  void TrimLeft(const WCHAR* set);
  void TrimLeft(const char* set);
  void TrimRight(WCHAR ch);
  void TrimRight(char ch);
  void TrimRight(const WCHAR* set);
  void TrimRight(const char* set);
  int Replace(WCHAR oldCh, WCHAR newCh);
  int Replace(char oldCh, char newCh);
  int Replace(const WCHAR* oldText, const WCHAR* newText);
  int Replace(const char* oldText, const char* newText);
  int Remove(WCHAR ch);
  int Remove(char ch);
  int Insert(int index, const WCHAR* text);
  int Insert(int index, char ch);
  int Insert(int index, const char* text);
  int Insert(int index, WCHAR ch, int count);
  int Delete(int index, int count = 1);

  // ---- Search ----
  int Find(char ch) const;
  int Find(char ch, int start) const;
  int ReverseFind(WCHAR ch) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const WCHAR* set) const;
  int FindOneOf(const char* set) const;
  int Count(WCHAR ch) const;
  int Count(char ch) const;

  // ---- Concatenation ----
  CNKTString& operator+=(const CString& text);
  CNKTString& operator+=(const CNKTString& text);
  CNKTString& operator+=(const WCHAR* text);
  CNKTString& operator+=(const char* text);
  CNKTString& operator+=(WCHAR ch);
  CNKTString& operator+=(char ch);

  // ---- Formatting ----
  void Format(const WCHAR* format, ...);
  void Format(const char* format, ...);
  void FormatV(const WCHAR* format, va_list args);

  // ---- Text checks ----
  bool IsInteger() const;
  bool IsNumber() const;
  bool IsNumberList(int n) const;
  bool Is2dArray() const { return IsNumberList(2); }
  bool Is3dArray() const { return IsNumberList(3); }
  bool Is4dArray() const { return IsNumberList(4); }
  bool IsMatrix() const { return IsNumberList(16); }

  // ---- XML escaping ----
  void XmlEncode(bool highChars = false);
  bool NeedsXmlEncode(bool highChars = false) const;
  void EncodeHighChars();
  int FindHighChar() const;
  void XmlDecode();
  bool IsXmlEntity() const;

  // ---- Hex and random text ----
  CNKTString ToHex() const;
  CNKTString ToHexAnsi() const;
  void SetRandom(int n);

 private:
  void make_room_exact(int n);
  void make_room(int n);
  bool owns_buffer() const { return m_capacity != 0; }
  bool lies_in_own_buffer(const WCHAR* text) const;
  void assign(const WCHAR* text, int n);
  void append(const WCHAR* text, int n);
  int insert_text(int index, const WCHAR* text, int n);

  WCHAR* m_text;
  mutable char* m_ansi;
  UINT m_capacity;
  mutable int m_length;
};

bool operator==(const CNKTString& a, const CNKTString& b);
bool operator==(const CNKTString& a, const WCHAR* b);
bool operator==(const WCHAR* a, const CNKTString& b);
bool operator==(const CNKTString& a, const char* b);
bool operator==(const char* a, const CNKTString& b);
bool operator!=(const CNKTString& a, const CNKTString& b);
bool operator!=(const CNKTString& a, const WCHAR* b);
bool operator!=(const WCHAR* a, const CNKTString& b);
bool operator!=(const CNKTString& a, const char* b);
bool operator!=(const char* a, const CNKTString& b);

CNKTString operator+(const CNKTString& a, const CNKTString& b);
CNKTString operator+(const CNKTString& a, const WCHAR* b);
CNKTString operator+(const WCHAR* a, const CNKTString& b);
CNKTString operator+(const CNKTString& a, const char* b);
CNKTString operator+(const char* a, const CNKTString& b);
CNKTString operator+(const CNKTString& a, WCHAR b);
CNKTString operator+(WCHAR a, const CNKTString& b);
CNKTString operator+(const CNKTString& a, char b);
CNKTString operator+(char a, const CNKTString& b);

// Formats with the string's convention ("%s" ANSI, "%S" wide).
CNKTString NKTFormat(const WCHAR* format, ...);
// Formats with the platform's own convention ("%s" wide, "%S" ANSI).
CNKTString NKTFormatPlain(const WCHAR* format, ...);

// The CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320).
unsigned int NKTCrc32(const void* data, unsigned int count);

// Collects bytes and hashes them with NKTCrc32.
class CNKTCrcAccumulator {
 public:
  CNKTCrcAccumulator();
  ~CNKTCrcAccumulator();
  CNKTCrcAccumulator(const CNKTCrcAccumulator&) = delete;
  CNKTCrcAccumulator& operator=(const CNKTCrcAccumulator&) = delete;

  void Append(const void* bytes, int count);
  void Append(const WCHAR* text);  // UTF-16 bytes; one zero byte for a null or empty text
  void Append(const char* text);
  unsigned int Crc() const;

 private:
  CNKTSimpleByteArray* m_bytes;
};

// Seeds the C run-time generator from the clock the first time the library needs random numbers;
// one flag for the whole process, whoever asks first.
void NKTSeedRandomOnce();
