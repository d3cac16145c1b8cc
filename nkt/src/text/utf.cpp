// CNKT_UTF: UTF-8, UTF-16 and code points, with the text as the master form.
#include "nkt/exceptions.h"
#include "nkt/unicode_text.h"

#include <cstring>
#include <vector>

struct CNKT_UTFBuffers {
  char* utf8 = nullptr;
  int utf8Count = 0;
  CNKTString text;
  UINT* codePoints = nullptr;
  int codePointCount = 0;
};

namespace {

bool valid_code_point(UINT cp) { return !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFD; }

// Code points to UTF-16; false (text left empty) for an invalid code point or an empty list.
bool code_points_to_text(const UINT* cps, int count, CNKTString& text) {
  text.Empty();
  if (count <= 0) return false;
  int units = 0;
  for (int i = 0; i < count; ++i) {
    if (!valid_code_point(cps[i])) return false;
    units += cps[i] > 0xFFFF ? 2 : 1;
  }
  WCHAR* out = text.GetBuffer(units + 1);
  std::memset(out, 0, (size_t(units) + 1) * sizeof(WCHAR));
  int u = 0;
  for (int i = 0; i < count; ++i) {
    const UINT cp = cps[i];
    if (cp > 0xFFFF) {
      out[u++] = WCHAR(0xD800 | ((cp - 0x10000) >> 10));
      out[u++] = WCHAR(0xDC00 | (cp & 0x3FF));
    } else {
      out[u++] = WCHAR(cp);
    }
  }
  text.ReleaseBuffer();
  return true;
}

// A code point that no valid sequence decodes to: marks a sequence that is cut short by the end of
// the input or malformed.
constexpr UINT kInvalid = 0xFFFFFFFFu;

// The code point of the well-formed sequence of n bytes at p, or kInvalid: every byte after the
// lead must be a continuation byte (10xxxxxx), and the shortest form, no surrogate and nothing
// above U+10FFFF are required, so that no two byte sequences read as the same text.
UINT decode_sequence(const unsigned char* p, size_t n) {
  static constexpr UINT kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  const unsigned char b = p[0];
  UINT cp = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return kInvalid;
    cp = cp << 6 | (p[k] & 0x3Fu);
  }
  if (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return kInvalid;
  return cp;
}

// A zero-terminated copy of the values on the heap (delete[]); an empty list gives just the zero.
template <class T>
T* terminated_copy(const std::vector<T>& values) {
  T* out = new T[values.size() + 1];
  if (!values.empty()) std::memcpy(out, values.data(), values.size() * sizeof(T));
  out[values.size()] = 0;
  return out;
}

}  // namespace

CNKT_UTF::CNKT_UTF() : m_buffers(new CNKT_UTFBuffers) {}

CNKT_UTF::~CNKT_UTF() {
  FreeBuffers();
  delete m_buffers;
}

void CNKT_UTF::FreeBuffers() {
  delete[] m_buffers->utf8;
  m_buffers->utf8 = nullptr;
  m_buffers->utf8Count = 0;
  delete[] m_buffers->codePoints;
  m_buffers->codePoints = nullptr;
  m_buffers->codePointCount = 0;
}

void CNKT_UTF::clear_all() {
  FreeBuffers();
  m_buffers->text.Empty();
}

void CNKT_UTF::SetUTF8(const char* bytes) {
  if (bytes && bytes == m_buffers->utf8) return;
  clear_all();
  if (!bytes) return;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const size_t total = std::strlen(bytes);
  std::vector<UINT> cps;
  cps.reserve(total + 1);
  size_t i = 0;
  while (i < total) {
    const unsigned char b = p[i];
    // A continuation byte cannot lead, and F8 to FF lead nothing.
    const size_t n = b < 0x80 ? 1 : b < 0xC0 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 0;
    // A lead byte that announces more bytes than the input holds ends the decoding: the sequence
    // is invalid, and nothing beyond the terminator is read.
    const UINT cp = n == 0 || n > total - i ? kInvalid : decode_sequence(p + i, n);
    cps.push_back(cp);
    if (cp == kInvalid) break;
    i += n;
  }
  m_buffers->codePointCount = int(cps.size());
  m_buffers->codePoints = terminated_copy(cps);
  code_points_to_text(m_buffers->codePoints, m_buffers->codePointCount, m_buffers->text);
}

void CNKT_UTF::SetUTF16(const WCHAR* text) {
  if (text && text == m_buffers->text.Wide()) return;
  clear_all();
  m_buffers->text = text;
}

void CNKT_UTF::SetUTF16(const CNKTString& text) { SetUTF16(text.Wide()); }

void CNKT_UTF::SetCodePoints(const UINT* codePoints) {
  if (codePoints && codePoints == m_buffers->codePoints) return;
  clear_all();
  if (!codePoints) return;
  int n = 0;
  while (codePoints[n]) ++n;
  code_points_to_text(codePoints, n, m_buffers->text);
}

const UINT* CNKT_UTF::GetCodePoints() {
  if (m_buffers->codePoints) return m_buffers->codePoints;
  const WCHAR* t = m_buffers->text.Wide();
  std::vector<UINT> cps;
  for (size_t i = 0; t[i]; ++i) {
    const UINT u = t[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs a low one after it; anything else is a broken pair.
      const UINT v = t[i + 1];
      if (!(v >= 0xDC00 && v <= 0xDFFF)) return nullptr;
      cps.push_back((((u & 0x3FF) << 10) | (v & 0x3FF)) + 0x10000);
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return nullptr;
    } else {
      cps.push_back(u);
    }
  }
  m_buffers->codePointCount = int(cps.size());
  m_buffers->codePoints = terminated_copy(cps);
  return m_buffers->codePoints;
}

const char* CNKT_UTF::GetUTF8() {
  if (m_buffers->utf8) return m_buffers->utf8;
  const UINT* cps = GetCodePoints();
  if (!cps) return nullptr;
  std::vector<char> out;
  for (const UINT* c = cps; *c; ++c) {
    const UINT cp = *c;
    if (!valid_code_point(cp)) return nullptr;
    if (cp <= 0x7F) {
      out.push_back(char(cp));
    } else if (cp <= 0x7FF) {
      out.push_back(char(0xC0 | cp >> 6));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp <= 0xFFFF) {
      out.push_back(char(0xE0 | cp >> 12));
      out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | cp >> 18));
      out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  m_buffers->utf8Count = int(out.size());
  m_buffers->utf8 = terminated_copy(out);
  return m_buffers->utf8;
}

const WCHAR* CNKT_UTF::GetUTF16() const { return m_buffers->text.Wide(); }

CNKTString CNKT_UTF::GetString() const { return m_buffers->text; }
