// CNKTUuid: creation (from the system's generator), comparison, parsing and text forms.
#include "nkt/uuid.h"

#include <uuid/uuid.h>

#include <cstring>

// Bytes() is compared, hashed and copied as one run of 16 bytes, here and in CNKTVariant, so the
// fields must lie without padding.
static_assert(sizeof(CNKTUuid) == 16);

namespace {

int hex_digit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The platform's parser: exactly 36 characters 8-4-4-4-12, hexadecimal digits in either case.
bool parse(const WCHAR* t, CNKTUuid& out) {
  // Counting stops at 37, which is enough to tell a text that is too long from one of exactly 36.
  if (!t || u16nlen(t, 37) != 36) return false;
  // The digits are gathered here first, so a failed parse leaves out as it was. Compare relies on
  // this to keep its nil value.
  BYTE b[16];
  int k = 0;
  for (int i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (t[i] != u'-') return false;
      ++i;
      continue;
    }
    const int hi = hex_digit(t[i]), lo = hex_digit(t[i + 1]);
    if (hi < 0 || lo < 0) return false;
    b[k++] = BYTE(hi << 4 | lo);
    i += 2;
  }
  // The text's first byte is the highest of Data1, whatever the machine's byte order: 01020304
  // gives 0x01020304.
  out.Data1 = DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | b[3];
  out.Data2 = WORD(b[4] << 8 | b[5]);
  out.Data3 = WORD(b[6] << 8 | b[7]);
  std::memcpy(out.Data4, b + 8, 8);
  return true;
}

template <class T>
int order(T a, T b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

CNKTUuid::CNKTUuid() : Data1(0), Data2(0), Data3(0), Data4{} {}

long CNKTUuid::Create() {
  uuid_t u;
  uuid_generate(u);
  // Assembled high byte first as in parse, so ToString shows the generator's bytes in their own
  // order.
  Data1 = DWORD(u[0]) << 24 | DWORD(u[1]) << 16 | DWORD(u[2]) << 8 | u[3];
  Data2 = WORD(u[4] << 8 | u[5]);
  Data3 = WORD(u[6] << 8 | u[7]);
  std::memcpy(Data4, u + 8, 8);
  return 0;
}

bool CNKTUuid::IsNil() const { return *this == CNKTUuid(); }

// Fields are compared as numbers, which gives the order of the ToString texts. Comparing the raw
// memory would not do so on a little-endian machine.
int CNKTUuid::Compare(const CNKTUuid& o) const {
  if (int c = order(Data1, o.Data1)) return c;
  if (int c = order(Data2, o.Data2)) return c;
  if (int c = order(Data3, o.Data3)) return c;
  for (int i = 0; i < 8; ++i)
    if (int c = order(Data4[i], o.Data4[i])) return c;
  return 0;
}

int CNKTUuid::Compare(const char* text) const { return Compare(CNKTString(text).Wide()); }

int CNKTUuid::Compare(const WCHAR* text) const {
  CNKTUuid other;
  parse(text, other);  // an unparsable text compares as nil
  return Compare(other);
}

bool CNKTUuid::operator==(const CNKTUuid& o) const { return std::memcmp(Bytes(), o.Bytes(), 16) == 0; }

CNKTString CNKTUuid::ToString() const {
  return NKTFormatPlain(u"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(Data1), unsigned(Data2),
                        unsigned(Data3), Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6],
                        Data4[7]);
}

CNKTString CNKTUuid::ToRegistryString() const { return u"{" + ToString() + u"}"; }

void CNKTUuid::SetFromText(const WCHAR* text) {
  if (!text) return;
  if (text[0] == u'{') {
    // At most 37 characters follow the brace: 36 for the UUID and one for the closing brace, which
    // is then cut off unread.
    CNKTString inner(text + 1, int(u16nlen(text + 1, 37)));
    if (!inner.IsEmpty()) inner.Delete(inner.GetLength() - 1, 1);
    SetFromText(inner.Wide());
    return;
  }
  if (!parse(text, *this)) *this = CNKTUuid();
}

void CNKTUuid::SetFromText(const char* text) {
  if (!text) return;
  SetFromText(CNKTString(text).Wide());
}

// Short names give a UUID whose digits spell the name's ANSI codes, padded with the code of "0";
// long names give the codes of their first 12 characters followed by their CRC.
bool CNKTUuid::MakeFromText(const char* name) {
  CNKTString t(name);
  CNKTString hex;
  const int n = t.GetLength();
  if (n <= 16) {
    // "AB" becomes "AB" and fourteen zeros, hence 41423030-3030-3030-3030-303030303030.
    if (n < 16) t = (t + u"00000000000000000").Left(16);
    hex = t.ToHexAnsi();
  } else {
    const char* ansi = name ? name : "";
    const unsigned int crc = NKTCrc32(ansi, unsigned(std::strlen(ansi)));
    hex = t.Left(12).ToHexAnsi() + NKTFormatPlain(u"%X", crc);
  }
  CNKTString text;
  // The last group is counted from the end, so a CRC that prints in fewer than eight digits still
  // fills it, by sharing digits with the fourth group.
  text.Format(u"%S-%S-%S-%S-%S", hex.Left(8).Wide(), hex.Mid(8, 4).Wide(), hex.Mid(12, 4).Wide(),
              hex.Mid(16, 4).Wide(), hex.Right(12).Wide());
  text.MakeUpper();
  SetFromText(text);
  return true;
}

unsigned int CNKTUuid::GetHash() const { return NKTCrc32(Bytes(), 16); }
