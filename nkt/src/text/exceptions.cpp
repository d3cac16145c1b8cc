/*
 * Builds and shows exception messages, and manages a growable byte buffer. The exceptions put
 * their text together in the constructor, so Report() only has to display it. The buffer owns
 * malloc memory that Append enlarges through Grow and the destructor frees.
 */
#include "nkt/exceptions.h"

#include <afx.h>

#include <cstdlib>
#include <cstring>

void CNKTRunTimeException::Report() { MessageBoxW(nullptr, m_message.Wide(), u"Error", MB_ICONERROR | MB_OK); }

CNKTProgramException::CNKTProgramException(const WCHAR* message)
    : CNKTException(u"**** Program Error ****\n\n") {
  m_message += message;
}

const WCHAR* CNKT_XMLException::CodeText(int code) {
  static const WCHAR* const kTexts[] = {
      u"OK", u"Malformed tag on read", u"Tag not found", u"End tag not found", u"Bad File", u"File Not Found",
      u"Bad Type", u"No Valid XML", u"Bad Tag Name", u"Bad Characters in String",
  };
  return (code >= 0 && code < int(_countof(kTexts))) ? kTexts[code] : u"Unknown error";
}

CNKT_XMLException::CNKT_XMLException() : CNKT_XMLException(0, u"") {}

CNKT_XMLException::CNKT_XMLException(int code, const WCHAR* context)
    : CNKTRunTimeException(u""), m_code(code), m_context(context) {
  // %S takes wide text here, because CNKTString::Format swaps %s and %S before formatting.
  m_message.Format(u"Type: %S, Context: %S", CodeText(code), m_context.Wide());
}

CNKTSimpleByteArray::CNKTSimpleByteArray()
    : m_pData(static_cast<BYTE*>(std::malloc(100))), m_nCount(0), m_nCapacity(100) {}

CNKTSimpleByteArray::~CNKTSimpleByteArray() { std::free(m_pData); }

int CNKTSimpleByteArray::Grow(int n, bool exact) {
  // Over-allocates so that repeated appends seldom reallocate: one byte added to a full 100 asks
  // for 101 and gets 404.
  if (!exact) n = n < 32 ? 32 : n <= 100000 ? n * 4 : n + 10000;
  if (m_nCapacity < n) {
    BYTE* p = static_cast<BYTE*>(std::realloc(m_pData, size_t(n) + 1));
    if (!p) AfxThrowMemoryException();
    // Stored only after the check, as a failed realloc leaves the old block valid and still owned.
    m_pData = p;
    m_nCapacity = n;
  }
  return m_nCapacity;
}

void CNKTSimpleByteArray::Append(const void* bytes, int n) {
  if (n <= 0) return;
  if (m_nCount + n > m_nCapacity) Grow(m_nCount + n, false);
  std::memcpy(m_pData + m_nCount, bytes, size_t(n));
  m_nCount += n;
}
