#pragma once
// Conversion between UTF-8 bytes, UTF-16 text and code points, and the library's Unicode text files:
// a byte-order mark (FF FE for UTF-16 little-endian, EF BB BF for UTF-8) and CR LF line ends.
#include "nkt/wide_string.h"

#include <afx.h>

struct CNKT_UTFBuffers;

// Holds one text; the UTF-8 and code-point forms are made from it on request and kept until the next
// change. Pointers handed out stay the object's.
class CNKT_UTF {
 public:
  CNKT_UTF();
  virtual ~CNKT_UTF();
  CNKT_UTF(const CNKT_UTF&) = delete;
  CNKT_UTF& operator=(const CNKT_UTF&) = delete;

  // Decodes zero-terminated UTF-8; a malformed, cut-off or out-of-range sequence leaves the text empty.
  void SetUTF8(const char* bytes);
  void SetUTF16(const WCHAR* text);
  void SetUTF16(const CNKTString& text);
  void SetCodePoints(const UINT* codePoints);  // zero-terminated

  const char* GetUTF8();         // null when the text cannot be encoded
  const WCHAR* GetUTF16() const;
  CNKTString GetString() const;
  const UINT* GetCodePoints();   // zero-terminated; null for a broken surrogate pair
  void FreeBuffers();

 private:
  void clear_all();
  CNKT_UTFBuffers* m_buffers;
};

class CNKTUnicodeTextFile : public CFile {
 public:
  explicit CNKTUnicodeTextFile(BOOL utf8 = FALSE);
  // Opens as CFile does (raising CFileException on failure), then writes or reads the mark.
  CNKTUnicodeTextFile(LPCWSTR path, UINT openFlags, BOOL utf8);
  ~CNKTUnicodeTextFile() override;

  // Retries a locked or missing file for about ten seconds; true when the file is open and its mark
  // was written (modeCreate) or recognised.
  BOOL Open(LPCWSTR path, UINT openFlags, CFileException* error = nullptr) override;
  BOOL ReadAll(CNKTString& text);
  BOOL ReadString(CNKTString& line);  // true when the line ended with CR LF
  BOOL WriteString(const CNKTString& line);
  void SetLength(ULONGLONG newLength) override;
  void SetFilePath(LPCWSTR path) override;

 private:
  BOOL mark_step(UINT openFlags);
  UINT mark_size() const { return m_bUTF8 ? 3 : 2; }

  BOOL m_bUTF8;
};
