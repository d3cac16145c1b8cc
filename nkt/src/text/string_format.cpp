// CNKTString: formatting, text checks, XML escaping, hex and random text, and the CRC-32.
#include "nkt/exceptions.h"
#include "nkt/wide_string.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The string's convention is the reverse of the platform formatter's: swap "%s" and "%S" in the
// format. Only a percent sign directly followed by the letter is touched, each occurrence once.
std::u16string exchange_string_conversions(const WCHAR* format) {
  std::u16string f(format ? format : u"");
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == u'%' && (f[i + 1] == u's' || f[i + 1] == u'S')) at.push_back(i + 1);
  for (size_t i : at) f[i] = f[i] == u's' ? u'S' : u's';
  return f;
}

// Trims a copy, so the const checks below leave their own string as it was.
std::u16string trimmed(const CNKTString& s) {
  CNKTString t(s);
  t.TrimLeft();
  t.TrimRight();
  return std::u16string(t.Wide());
}

constexpr std::array<unsigned int, 256> make_crc_table() {
  std::array<unsigned int, 256> t{};
  for (unsigned int i = 0; i < 256; ++i) {
    unsigned int c = i;
    // One step per bit, lowest first, with the reflected CRC-32 polynomial. Entry 128 shifts down
    // to 1 in seven steps, and the eighth makes it 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr auto kCrcTable = make_crc_table();

// Hashes of text are taken over its UTF-16 little-endian bytes.
static_assert(std::endian::native == std::endian::little);

}  // namespace

void CNKTString::FormatV(const WCHAR* format, va_list args) {
  // The result is complete before GetBuffer touches this string, so an argument may point into the
  // string's own text.
  const std::u16string result = u16vformat(exchange_string_conversions(format).c_str(), args);
  WCHAR* buf = GetBuffer(int(result.size()) + 1);
  std::memcpy(buf, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  // The text was written straight into the buffer, so the stored length no longer holds.
  m_length = -1;
}

void CNKTString::Format(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CNKTString::Format(const char* format, ...) {
  const CNKTString wide(format);
  va_list args;
  // va_start needs the function's own last named parameter, not the widened copy.
  va_start(args, format);
  FormatV(wide.Wide(), args);
  va_end(args);
}

CNKTString NKTFormat(const WCHAR* format, ...) {
  CNKTString s;
  va_list args;
  va_start(args, format);
  s.FormatV(format, args);
  va_end(args);
  return s;
}

CNKTString NKTFormatPlain(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  // No exchange of %s and %S here: the format keeps the platform formatter's meaning.
  const std::u16string result = u16vformat(format ? format : u"", args);
  va_end(args);
  return CNKTString(result.c_str());
}

// ---- Text checks ----------------------------------------------------------------------------------------

bool CNKTString::IsInteger() const {
  // Looks at which characters occur, not at their order, so passing is no proof that the text
  // parses as an integer.
  if (IsEmpty()) return false;
  for (WCHAR c : trimmed(*this))
    if (!(c >= u'0' && c <= u'9') && c != u'-') return false;
  return true;
}

bool CNKTString::IsNumber() const {
  if (IsEmpty()) return false;
  // Point and comma share one counter: "1.5" and "1,5" pass, "1,234.5" does not.
  int separators = 0, exponents = 0;
  for (WCHAR c : trimmed(*this)) {
    if (c >= u'0' && c <= u'9') continue;
    if (c == u'.' || c == u',') ++separators;
    else if (c == u'e' || c == u'E') ++exponents;
    else if (c != u'+' && c != u'-') return false;
  }
  return separators <= 1 && exponents <= 1;
}

bool CNKTString::IsNumberList(int n) const {
  if (n <= 0 || IsEmpty()) return false;
  if (n == 1) return IsNumber();
  // The added comma closes the last item, so each of the n items ends the same way. Anything after
  // the nth is ignored: "1,2,3" passes for n = 2.
  std::u16string rest = std::u16string(m_text) + u",";
  for (int i = 0; i < n; ++i) {
    const size_t comma = rest.find(u',');
    if (comma == std::u16string::npos) return false;
    if (!CNKTString(rest.substr(0, comma).c_str()).IsNumber()) return false;
    rest.erase(0, comma + 1);
  }
  return true;
}

// ---- XML escaping -----------------------------------------------------------------------------------------

void CNKTString::XmlEncode(bool highChars) {
  if (IsEmpty()) return;
  // The ampersand must go first; later it would also hit the entities just written, turning "&lt;"
  // into "&amp;lt;".
  Replace(u"&", u"&amp;");
  Replace(u"\"", u"&quot;");
  Replace(u"'", u"&apos;");
  Replace(u"<", u"&lt;");
  Replace(u">", u"&gt;");
  // Comes last for the same reason: the references it writes start with an ampersand.
  if (highChars) EncodeHighChars();
}

bool CNKTString::NeedsXmlEncode(bool highChars) const {
  if (FindOneOf(u"&\"'<>") >= 0) return true;
  return highChars && FindHighChar() >= 0;
}

int CNKTString::FindHighChar() const {
  for (int i = 0, n = GetLength(); i < n; ++i)
    if (static_cast<unsigned char>(GetAnsiAt(i)) & 0x80) return i;
  return -1;
}

void CNKTString::EncodeHighChars() {
  // Each pass replaces every occurrence of one character with plain ASCII, so the search runs out.
  // The number is the character's ANSI byte: é in code page 1252 becomes "&#233;".
  for (int i = FindHighChar(); i >= 0; i = FindHighChar()) {
    const unsigned int code = static_cast<unsigned char>(GetAnsiAt(i));
    const WCHAR ch[2] = {m_text[i], 0};
    Replace(ch, NKTFormatPlain(u"&#%d;", code).Wide());
  }
}

void CNKTString::XmlDecode() {
  if (!u16chr(m_text, u'&')) return;
  Replace(u"&quot;", u"\"");
  Replace(u"&apos;", u"'");
  Replace(u"&lt;", u"<");
  Replace(u"&gt;", u">");
  // Last, so that text is decoded just once: "&amp;lt;" gives "&lt;", not "<". Numeric references
  // are not decoded.
  Replace(u"&amp;", u"&");
}

bool CNKTString::IsXmlEntity() const {
  for (const WCHAR* e : {u"&quot;", u"&apos;", u"&lt;", u"&gt;", u"&amp;"})
    if (u16icmp(m_text, e) == 0) return true;
  return false;
}

// ---- Hex and random text -----------------------------------------------------------------------------------

CNKTString CNKTString::ToHex() const {
  CNKTString out;
  // Four digits per UTF-16 unit, so "A" gives "0041"; ToHexAnsi gives "41".
  for (int i = 0, n = GetLength(); i < n; ++i) out += NKTFormatPlain(u"%.4X", unsigned(m_text[i]));
  return out;
}

CNKTString CNKTString::ToHexAnsi() const {
  CNKTString out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(AnsiArray()); *p; ++p)
    out += NKTFormatPlain(u"%.2X", unsigned(*p));
  return out;
}

void NKTSeedRandomOnce() {
  static std::atomic<bool> seeded{false};
  // exchange returns the previous value, so only one caller goes on to seed, even when several
  // threads arrive together.
  if (seeded.exchange(true)) return;
  crt_srand(unsigned(std::time(nullptr)));
  crt_rand();
}

void CNKTString::SetRandom(int n) {
  NKTSeedRandomOnce();
  Empty();
  for (int i = 0; i < n; ++i) {
    // Maps 0 to 32767 onto the codes 32 to 122, from space to 'z'. The range includes quotes, '&'
    // and '<', so the text may need XmlEncode.
    const float share = float(crt_rand() / 32767.0);
    *this += WCHAR(int(double(share) * 90.0 + 32.0));
  }
}

// ---- Hashes ---------------------------------------------------------------------------------------------------

unsigned int NKTCrc32(const void* data, unsigned int count) {
  const auto* p = static_cast<const unsigned char*>(data);
  unsigned int c = 0xFFFFFFFFu;
  // The low byte of the running value, mixed with the next data byte, picks the table entry.
  // Starting from all ones and inverting at the end is standard CRC-32: "123456789" as single
  // bytes gives 0xCBF43926, and no data gives 0.
  for (unsigned int i = 0; i < count; ++i) c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

unsigned int CNKTString::Hash() const {
  // Empty text has a fixed value of its own, where the CRC of no bytes would be 0.
  if (IsEmpty()) return 0x1234;
  return NKTCrc32(m_text, unsigned(GetLength()) * sizeof(WCHAR));
}

CNKTCrcAccumulator::CNKTCrcAccumulator() : m_bytes(new CNKTSimpleByteArray) {}
CNKTCrcAccumulator::~CNKTCrcAccumulator() { delete m_bytes; }

void CNKTCrcAccumulator::Append(const void* bytes, int count) { m_bytes->Append(bytes, count); }

void CNKTCrcAccumulator::Append(const WCHAR* text) {
  if (!text || !*text) {
    // Null and empty text both add one zero byte, so an empty item still changes the data. Other
    // text goes in without a terminator, so "ab" then "c" gives the same CRC as "a" then "bc".
    const BYTE zero = 0;
    m_bytes->Append(&zero, 1);
    return;
  }
  m_bytes->Append(text, int(u16len(text) * sizeof(WCHAR)));
}

// Widened first, so that narrow text counts the same as its wide form.
void CNKTCrcAccumulator::Append(const char* text) { Append(CNKTString(text).Wide()); }

// Computed afresh over everything appended so far; the bytes are kept, so more can be added
// afterwards.
unsigned int CNKTCrcAccumulator::Crc() const { return NKTCrc32(m_bytes->m_pData, unsigned(m_bytes->m_nCount)); }
