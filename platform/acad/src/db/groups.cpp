// DXF groups: what each code carries, and small helpers over group lists.
#include "db_internal.h"

#include <win32/text.h>

#include <cstring>
#include <stdexcept>

namespace ovacad {

// Sorts a code into its kind, which the Group factories below and every reader of a group's value
// depend on. The tests run in ascending order and up to 149 most check only an upper bound, so
// each relies on the ones above it: 105 must be caught before the test for 109, or it would become
// text. Code 62 fails the tests up to 59 and stops at 79 as Int16; code 20 passes the point test
// and stops at 59 as a Real.
GKind group_kind(int code) {
  if (code < 0) {
    if (code == -1 || code == -2 || code == -5 || code == -6) return GKind::Handle;
    return GKind::Str;
  }
  if (code == 5) return GKind::Handle;  // an object's own handle
  if (code <= 9) return GKind::Str;
  // Points are filed under their x code (10-18); a y or z code alone is a real.
  if (code <= 18) return GKind::Point;
  if (code <= 59) return GKind::Real;
  if (code <= 79) return GKind::Int16;
  if (code <= 89) return GKind::Int32;  // unassigned; read as integers
  if (code <= 99) return GKind::Int32;
  if (code == 105) return GKind::Handle;
  if (code <= 109) return GKind::Str;
  if (code <= 112) return GKind::Point;
  if (code <= 139) return GKind::Real;
  if (code <= 149) return GKind::Real;
  if (code >= 160 && code <= 169) return GKind::Int64;
  if (code >= 170 && code <= 179) return GKind::Int16;
  if (code >= 210 && code <= 219) return GKind::Point;
  if (code >= 220 && code <= 239) return GKind::Real;
  if (code >= 270 && code <= 289) return GKind::Int16;
  if (code >= 290 && code <= 299) return GKind::Bool;
  if (code >= 300 && code <= 309) return GKind::Str;
  if (code >= 310 && code <= 319) return GKind::Bin;
  if (code >= 320 && code <= 369) return GKind::Handle;
  if (code >= 370 && code <= 389) return GKind::Int16;
  if (code >= 390 && code <= 399) return GKind::Handle;
  if (code >= 400 && code <= 409) return GKind::Int16;
  if (code >= 410 && code <= 419) return GKind::Str;
  // The text range 430 to 439 sits inside an integer range, so 420 gives Int32, 430 gives Str and
  // 440 gives Int32 again.
  if (code >= 420 && code <= 459) return code >= 430 && code <= 439 ? GKind::Str : GKind::Int32;
  if (code >= 460 && code <= 469) return GKind::Real;
  if (code >= 470 && code <= 479) return GKind::Str;
  if (code >= 480 && code <= 481) return GKind::Handle;
  if (code == 999) return GKind::Str;
  if (code >= 1000 && code <= 1009) {
    if (code == 1004) return GKind::Bin;
    if (code == 1005) return GKind::Handle;
    return GKind::Str;
  }
  if (code >= 1010 && code <= 1019) return GKind::Point;
  if (code >= 1020 && code <= 1039) return GKind::Real;
  if (code >= 1040 && code <= 1059) return GKind::Real;
  if (code >= 1060 && code <= 1070) return GKind::Int16;
  if (code == 1071) return GKind::Int32;
  // Codes in the gaps between the ranges, such as 150 to 159 or 180 to 209, end here and are kept
  // as text.
  return GKind::Str;
}

GKind group_kind(std::string_view dxfType, int code) {
  // Before handles had their own code in dimension styles, groups 5, 6 and 7 of a DIMSTYLE named
  // its arrow blocks (DIMBLK, DIMBLK1, DIMBLK2); its handle is group 105.
  if (code == 5 && dxfType == "DIMSTYLE") return GKind::Str;
  return group_kind(code);
}

// Must agree with the two-argument group_kind: in a DIMSTYLE, group 5 is text and may not be taken
// for the object's identity.
bool is_own_handle_code(std::string_view dxfType, int code) {
  return code == (dxfType == "DIMSTYLE" ? 105 : 5);
}

const double Group::kZeroPoint[3] = {0, 0, 0};

void Group::setBytes(const void* data, size_t size) {
  // Sizes from files are checked against the file-wide cap before they reach a group; one beyond
  // 32 bits is a caller's fault.
  if (size > UINT32_MAX) throw std::length_error("group value too long");
  // Made first and stored after: the value given may be this group's own.
  Value v;
  // The size alone tells which member of the value is in use: above kInline the bytes are on the
  // heap and belong to this group, otherwise they sit in the group itself. Value and size must
  // therefore change together, and copyValue has to apply the same limit.
  if (size > kInline) {
    v.heap = new char[size];
    std::memcpy(v.heap, data, size);
  } else if (size) {
    std::memcpy(v.small, data, size);
  }
  // The old value goes only after the new one is complete, so an allocation that throws leaves the
  // group as it was.
  release();
  m_v = v;
  m_size = uint32_t(size);
}
// Overwrites the value without releasing what was there, so it may be called only on a group that
// holds no heap value.
void Group::copyValue(const Group& o) {
  // If the allocation below throws, a size of zero keeps the group from claiming a heap value it
  // never got.
  m_size = 0;
  if (o.m_size > kInline) {
    m_v.heap = new char[o.m_size];
    std::memcpy(m_v.heap, o.m_v.heap, o.m_size);
  } else {
    m_v = o.m_v;
  }
  m_size = o.m_size;
}

// The kind follows from the code, as it does in integer(); the factories for reals, points,
// handles and binary data fix the kind themselves.
Group Group::str(int code, std::string_view v) {
  Group g;
  g.code = int16_t(code);
  g.kind = group_kind(code);
  g.setText(v);
  return g;
}
Group Group::real(int code, double v) {
  Group g;
  g.code = int16_t(code);
  g.kind = GKind::Real;
  g.setReal(v);
  return g;
}
// All three coordinates are stored whatever dim says, and equality compares dim as well as all
// three.
Group Group::point(int code, double x, double y, double z, int dim) {
  Group g;
  g.code = int16_t(code);
  g.kind = GKind::Point;
  g.setPoint(x, y, z);
  g.dim = uint8_t(dim);
  return g;
}
// The code picks the width: 62 gives Int16, 90 gives Int32, 160 gives Int64 and 290 gives Bool.
Group Group::integer(int code, int64_t v) {
  Group g;
  g.code = int16_t(code);
  g.kind = group_kind(code);
  g.setInt(v);
  return g;
}
Group Group::handle(int code, uint64_t v) {
  Group g;
  g.code = int16_t(code);
  g.kind = GKind::Handle;
  g.setHandle(v);
  return g;
}
Group Group::binary(int code, const void* data, size_t size) {
  Group g;
  g.code = int16_t(code);
  g.kind = GKind::Bin;
  g.setBinary(data, size);
  return g;
}
bool Group::operator==(const Group& o) const {
  if (code != o.code || kind != o.kind) return false;
  switch (kind) {
    case GKind::Str: return s() == o.s();
    case GKind::Real: return r() == o.r();
    // Points are compared bit by bit, so 0.0 and -0.0 differ here although two Real groups with
    // those values are equal.
    case GKind::Point: return dim == o.dim && std::memcmp(p(), o.p(), 3 * sizeof(double)) == 0;
    case GKind::Bin: return bytes() == o.bytes();
    case GKind::Handle: return h() == o.h();
    default: return i() == o.i();
  }
}

// The first group with the code wins, so lists that repeat a code, such as a polyline's vertices,
// need a loop of their own. The pointer leads into the list and holds only until groups are added
// or removed.
const Group* find_group(const Groups& g, int code) {
  for (const Group& x : g)
    if (x.code == code) return &x;
  return nullptr;
}
Group* find_group(Groups& g, int code) {
  for (Group& x : g)
    if (x.code == code) return &x;
  return nullptr;
}
// The default stands in for a missing group, not for an empty value. It is made into a string when
// the group is missing, so it may not be null.
std::string group_string(const Groups& g, int code, const char* dflt) {
  const Group* x = find_group(g, code);
  return x ? std::string(x->s()) : std::string(dflt);
}
double group_real(const Groups& g, int code, double dflt) {
  const Group* x = find_group(g, code);
  return x ? x->r() : dflt;
}
int64_t group_int(const Groups& g, int code, int64_t dflt) {
  const Group* x = find_group(g, code);
  return x ? x->i() : dflt;
}
AcGePoint3d group_point(const Groups& g, int code, AcGePoint3d dflt) {
  const Group* x = find_group(g, code);
  return x ? AcGePoint3d(x->p()[0], x->p()[1], x->p()[2]) : dflt;
}
// Replaces the first group with the code where it stands, so the order of the list is kept and
// later repeats stay untouched. A missing code goes to the very end of the list, whatever section
// that is; set_entity_group exists for groups that belong in the common section.
void set_group(Groups& g, Group v) {
  if (Group* x = find_group(g, v.code)) {
    *x = std::move(v);
    return;
  }
  g.push_back(std::move(v));
}

// For an application "APP1" with the string "abc" and one real: 2 + 4 + 2 for the name, 2 + 3 + 2
// for the string and 2 + 8 for the real, 25 in all. Text counts in UTF-8 bytes. setXData holds the
// sum against its limit.
size_t xdata_size(const std::vector<XApp>& apps) {
  // The platform's count: each application's name group, then every group's code and value.
  size_t n = 0;
  for (const XApp& a : apps) {
    n += 2 + a.name.size() + 2;
    for (const Group& g : a.groups) {
      n += 2;
      switch (g.kind) {
        case GKind::Str: n += g.s().size() + 2; break;
        case GKind::Real: n += 8; break;
        case GKind::Point: n += 24; break;
        case GKind::Int16: n += 2; break;
        case GKind::Int32: n += 4; break;
        case GKind::Bin: n += g.bin().size() + 1; break;
        case GKind::Handle: n += 8; break;
        default: n += 8; break;
      }
    }
  }
  return n;
}

std::u16string u16(std::string_view utf8) { return utf8_to_utf16(utf8); }
std::string u8(std::u16string_view s) { return utf16_to_utf8(s); }
// Null gives an empty string, so optional names can be passed straight in.
std::string u8(const ACHAR* s) { return s ? utf16_to_utf8(std::u16string_view(s)) : std::string(); }
// Folds one UTF-16 unit at a time and needs equal lengths first, so spellings whose upper case has
// a different length never match.
bool iequal(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (u16toupper(a[i]) != u16toupper(b[i])) return false;
  return true;
}
namespace {
bool ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
}  // namespace
// Bytes are compared only when both sides are ASCII. Otherwise the UTF-8 lengths prove nothing,
// since the two cases of one letter can take a different number of bytes.
bool iequal8(std::string_view a, std::string_view b) {
  // Names are nearly always plain ASCII, which folds byte by byte as UTF-16 does.
  if (ascii(a) && ascii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
  }
  return iequal(u16(a), u16(b));
}
// An ASCII byte is exactly one UTF-16 unit, so the two lengths can be compared without converting.
bool iequal_utf8(std::string_view a, std::u16string_view b) {
  if (ascii(a)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (u16toupper(char16_t(uint8_t(a[i]))) != u16toupper(b[i])) return false;
    return true;
  }
  return iequal(u16(a), b);
}
std::string fold_name(std::string_view utf8) {
  if (ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out) c = ascii_upper(c);
    return out;
  }
  // Text read from UTF-8 holds no lone surrogates, so the folded UTF-16 goes back to UTF-8 one to one.
  std::u16string w = u16(utf8);
  for (char16_t& c : w) c = u16toupper(c);
  return u8(w);
}

void HeaderVars::push_back(HeaderVar v) {
  // The key is folded before the variable is moved away below. The index holds positions rather
  // than pointers, so it stays good when m_vars grows.
  m_index.emplace(fold_name(v.name), m_vars.size());
  m_vars.push_back(std::move(v));
}
const HeaderVar* HeaderVars::find(std::string_view name) const {
  auto it = m_index.find(fold_name(name));
  return it == m_index.end() ? nullptr : &m_vars[it->second];
}
// The entry can be changed through the pointer, but its name should not be: the index keeps the
// key made when it was added.
HeaderVar* HeaderVars::find(std::string_view name) {
  auto it = m_index.find(fold_name(name));
  return it == m_index.end() ? nullptr : &m_vars[it->second];
}

std::string hex_handle(uint64_t h) {
  // Upper-case digits without leading zeros, as "%llX" writes them (every entity list has one).
  char buf[16];
  char* p = buf + sizeof buf;
  // Digits are written from the end of the buffer backwards, 42 giving "A" and then "2". The loop
  // runs at least once, so zero becomes "0", and 64 bits never need more than the 16 places.
  do {
    *--p = "0123456789ABCDEF"[h & 15];
    h >>= 4;
  } while (h);
  return std::string(p, size_t(buf + sizeof buf - p));
}
// Accepts either case with blanks around it, but no prefix. On failure h is left alone, so a
// caller may set a default beforehand.
bool parse_hex_handle(std::string_view s, uint64_t& h) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // Sixteen digits fill 64 bits exactly; one more would push the first out of the value.
  if (s.empty() || s.size() > 16) return false;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v << 4 | uint64_t(d);
  }
  h = v;
  return true;
}

uint32_t crc32(const void* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  // A static's initialiser runs once even when several threads arrive together, so the table is
  // complete before any of them reads it.
  static bool ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)ready;
  // Inverting here and again on return lets a checksum be continued: passing the result for one
  // block as crc for the next gives the checksum of both joined.
  crc = ~crc;
  auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace ovacad
