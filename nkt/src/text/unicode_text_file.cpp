// CNKTUnicodeTextFile: text files with a byte-order mark and CR LF lines, in UTF-16 LE or UTF-8.
#include "nkt/exceptions.h"
#include "nkt/unicode_text.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

const BYTE kMarkUtf8[3] = {0xEF, 0xBB, 0xBF};
const BYTE kMarkUtf16[2] = {0xFF, 0xFE};
constexpr UINT kReadBlock = 4096;  // bytes read at a time when reading lines

}  // namespace

CNKTUnicodeTextFile::CNKTUnicodeTextFile(BOOL utf8) : m_bUTF8(utf8) {}

CNKTUnicodeTextFile::CNKTUnicodeTextFile(LPCWSTR path, UINT openFlags, BOOL utf8)
    : CFile(path, openFlags), m_bUTF8(utf8) {
  mark_step(openFlags);
}

CNKTUnicodeTextFile::~CNKTUnicodeTextFile() = default;

void CNKTUnicodeTextFile::SetFilePath(LPCWSTR path) { CFile::SetFilePath(path); }

BOOL CNKTUnicodeTextFile::Open(LPCWSTR path, UINT openFlags, CFileException* error) {
  crt_srand(unsigned(std::time(nullptr)));
  // Another program may hold the file for a moment (a writer, a virus scanner): try for ~10 s.
  bool opened = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (CFile::Open(path, openFlags, error)) {
      opened = true;
      break;
    }
    const double jitter = (crt_rand() / 32767.0 - 0.5) * 10.0;
    Sleep(DWORD(100.0 + jitter));
  }
  if (!opened) return FALSE;
  return mark_step(openFlags);
}

BOOL CNKTUnicodeTextFile::mark_step(UINT openFlags) {
  // Created, or opened without cutting a file that already has content: that content keeps its
  // mark, which is read (when the file may be read) rather than written over the first bytes.
  const bool kept = (openFlags & modeCreate) && (openFlags & modeNoTruncate) && GetLength() > 0;
  if (kept && (openFlags & (modeWrite | modeReadWrite)) == modeWrite) {
    Seek(mark_size(), begin);
    return TRUE;
  }
  if ((openFlags & modeCreate) && !kept) {
    Seek(0, begin);
    if (m_bUTF8) Write(kMarkUtf8, 3);
    else Write(kMarkUtf16, 2);
    return TRUE;
  }
  BYTE mark[3] = {0, 0, 0};
  const UINT got = Read(mark, 2);
  if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
    m_bUTF8 = FALSE;
    return TRUE;
  }
  if (got == 2 && mark[0] == 0xEF && mark[1] == 0xBB && Read(mark + 2, 1) == 1 && mark[2] == 0xBF) {
    m_bUTF8 = TRUE;
    return TRUE;
  }
  return FALSE;
}

BOOL CNKTUnicodeTextFile::ReadString(CNKTString& line) {
  line.Empty();
  if (GetPosition() == 0) {
    // Not opened through Open: the mark must be there and agree with the encoding.
    BYTE mark[3] = {0, 0, 0};
    if (m_bUTF8) {
      if (Read(mark, 3) != 3 || std::memcmp(mark, kMarkUtf8, 3) != 0) return FALSE;
    } else {
      if (Read(mark, 2) != 2 || std::memcmp(mark, kMarkUtf16, 2) != 0) return FALSE;
    }
  }
  // The text is read a block at a time; what lies beyond the line's end is given back, so the
  // file stands right after the line as if it had been read a character at a time.
  bool sawCR = false;
  BOOL ended = FALSE;
  if (!m_bUTF8) {
    std::u16string text;
    WCHAR block[kReadBlock / 2];
    for (;;) {
      const UINT got = Read(block, sizeof block);
      const UINT units = got / 2;
      UINT i = 0;
      for (; i < units && !ended; ++i) {
        const WCHAR unit = block[i];
        if (unit == u'\r') sawCR = true;
        else if (unit == u'\n' && sawCR) ended = TRUE;
        else if (unit != 0xFFFE) text += unit;
      }
      if (ended) {
        if (got > i * 2) Seek(-LONGLONG(got - i * 2), current);
        break;
      }
      if (got < sizeof block) break;
    }
    line = text.c_str();
    return ended;
  }
  CNKTSimpleByteArray bytes;
  char block[kReadBlock];
  for (;;) {
    const UINT got = Read(block, sizeof block);
    UINT i = 0, start = 0;
    for (; i < got && !ended; ++i) {
      const char b = block[i];
      if (b == '\r') {
        sawCR = true;
      } else if (b == '\n' && sawCR) {
        ended = TRUE;
      } else {
        continue;
      }
      // A CR, or the line's end, closes the run of text before it.
      if (i > start) bytes.Append(block + start, int(i - start));
      start = i + 1;
    }
    if (!ended && i > start) bytes.Append(block + start, int(i - start));
    if (ended) {
      if (got > i) Seek(-LONGLONG(got - i), current);
      break;
    }
    if (got < sizeof block) break;
  }
  const char zero = 0;
  bytes.Append(&zero, 1);
  CNKT_UTF utf;
  utf.SetUTF8(reinterpret_cast<const char*>(bytes.m_pData));
  line = utf.GetUTF16();
  return ended;
}

BOOL CNKTUnicodeTextFile::ReadAll(CNKTString& text) {
  const ULONGLONG length = GetLength(), position = GetPosition();
  const size_t remaining = length > position ? size_t(length - position) : 0;
  // At least two zero bytes after what is read, so the bytes end as a text in either encoding.
  const size_t units = remaining / 2 + 2;
  std::unique_ptr<WCHAR, void (*)(void*)> buffer(static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR))), std::free);
  if (!buffer) AfxThrowMemoryException();
  const UINT got = Read(buffer.get(), UINT(remaining));
  std::memset(reinterpret_cast<char*>(buffer.get()) + got, 0, units * sizeof(WCHAR) - got);
  if (m_bUTF8) {
    CNKT_UTF utf;
    utf.SetUTF8(reinterpret_cast<const char*>(buffer.get()));
    text = utf.GetUTF16();
  } else {
    // A whole document can be large: the string takes the buffer over rather than copying it.
    text.Attach(buffer.release());
  }
  return !text.IsEmpty();
}

BOOL CNKTUnicodeTextFile::WriteString(const CNKTString& line) {
  if (!m_bUTF8) {
    Write(line.Wide(), UINT(line.GetLength()) * 2);
    Write(u"\r\n", 4);
    return TRUE;
  }
  CNKT_UTF utf;
  utf.SetUTF16(line + u"\r\n");
  const char* bytes = utf.GetUTF8();
  // Text with a broken surrogate pair has no UTF-8 form: say so rather than drop the line silently.
  if (!bytes) return FALSE;
  Write(bytes, UINT(std::strlen(bytes)));
  return TRUE;
}

void CNKTUnicodeTextFile::SetLength(ULONGLONG newLength) {
  if (newLength < mark_size()) {
    CFile::SetLength(0);
    if (m_bUTF8) Write(kMarkUtf8, 3);
    else Write(kMarkUtf16, 2);
    return;
  }
  CFile::SetLength(newLength);
}
