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

// A code point that no valid sequence decodes to: marks a sequence cut short by the end of the input.
constexpr UINT kTruncated = 0xFFFFFFFFu;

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
    const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b < 0xC0 ? 1 : 2;
    // A lead byte that announces more bytes than the input holds ends the decoding: the sequence
    // is invalid, and nothing beyond the terminator is read.
    if (n > total - i) {
      cps.push_back(kTruncated);
      break;
    }
    UINT cp;
    switch (n) {
      case 1: cp = b; break;
      case 2: cp = UINT(b & 0x1F) << 6 | (p[i + 1] & 0x3F); break;
      case 3: cp = UINT(b & 0x0F) << 12 | UINT(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F); break;
      default:
        cp = UINT(b & 0x07) << 18 | UINT(p[i + 1] & 0x3F) << 12 | UINT(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
        break;
    }
    cps.push_back(cp);
    i += n;
  }
  m_buffers->codePointCount = int(cps.size());
  m_buffers->codePoints = new UINT[cps.size() + 1];
  std::memcpy(m_buffers->codePoints, cps.data(), cps.size() * sizeof(UINT));
  m_buffers->codePoints[cps.size()] = 0;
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
  m_buffers->codePoints = new UINT[cps.size() + 1];
  std::memcpy(m_buffers->codePoints, cps.data(), cps.size() * sizeof(UINT));
  m_buffers->codePoints[cps.size()] = 0;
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
  m_buffers->utf8 = new char[out.size() + 1];
  std::memcpy(m_buffers->utf8, out.data(), out.size());
  m_buffers->utf8[out.size()] = 0;
  return m_buffers->utf8;
}

const WCHAR* CNKT_UTF::GetUTF16() const { return m_buffers->text.Wide(); }

CNKTString CNKT_UTF::GetString() const { return m_buffers->text; }
