// ASCII DXF: read from R12 to R2018 (Windows-1252 with \U+XXXX escapes before R2007, UTF-8 after),
// written as AC1024 in UTF-8 with every section. Types the database does not know are kept as
// their groups and written back as they came.
#include "db_internal.h"

#include <win32/text.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <set>

namespace ovacad {
namespace {

struct RawPair {
  int code = 0;
  std::string_view value;  // the value line as it lies in the file, without its line break
  size_t line = 0;         // line of the group code, from 1
};

struct LGroup {
  Group g;
  size_t line;
};

struct ReadError {
  std::u16string message;
};
[[noreturn]] void fail(size_t line, const std::string& what) {
  throw ReadError{u"line " + u16(std::to_string(line)) + u": " + u16(what)};
}

std::string_view trim_view(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}
std::string trim(std::string_view s) { return std::string(trim_view(s)); }

// The file's lines as code and value pairs, a pair at a time, each checked as it is read; comments
// are passed over. Values are views of the file's bytes, which outlive the reading.
class PairReader {
 public:
  explicit PairReader(std::string_view bytes) : m_bytes(bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) m_pos = 3;
  }
  // The next pair; false once the EOF pair has been given.
  bool next(RawPair& out) {
    if (m_ended) return false;
    std::string_view c, v;
    while (nextLine(c)) {
      const size_t codeLine = m_line;
      const std::string_view t = trim_view(c);
      if (t.empty() && m_pos >= m_bytes.size()) break;  // a last empty line
      int code = 0;
      auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), code);
      if (t.empty() || ec != std::errc() || p != t.data() + t.size() || code < -32768 || code > 32767)
        fail(codeLine, "group code \"" + std::string(t.substr(0, 40)) + "\" is not a number");
      // Beyond the codes DXF defines a group's value type is unknown, and as a result-buffer type
      // it would read as a result code: such a file is damaged.
      if (code < -5 || code > 1071) fail(codeLine, "group code " + std::to_string(code) + " is not a DXF group code");
      if (!nextLine(v)) fail(codeLine, "the file ends without EOF (group code " + std::to_string(code) + " has no value)");
      if (code == 999) continue;  // a comment, wherever it stands
      out = RawPair{code, v, codeLine};
      if (code == 0 && trim_view(v) == "EOF") m_ended = true;
      return true;
    }
    fail(m_line, "the file ends without EOF");
  }

 private:
  bool nextLine(std::string_view& s) {
    if (m_pos >= m_bytes.size()) return false;
    size_t e = m_bytes.find('\n', m_pos);
    if (e == std::string::npos) e = m_bytes.size();
    s = m_bytes.substr(m_pos, e - m_pos);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    m_pos = e + 1;
    ++m_line;
    return true;
  }

  std::string_view m_bytes;
  size_t m_pos = 0, m_line = 0;
  bool m_ended = false;
};

// Windows-1252 bytes to UTF-8.
std::string ansi_to_utf8(std::string_view s) {
  bool plain = true;
  for (unsigned char ch : s) plain &= ch < 0x80;
  return plain ? std::string(s) : utf16_to_utf8(ansi_to_utf16(std::string(s)));
}
// "\U+XXXX" escapes to the characters they stand for.
std::string decode_escapes(std::string_view s) {
  if (s.find("\\U+") == std::string::npos && s.find("\\u+") == std::string::npos) return std::string(s);
  std::u16string in = u16(s), out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'\\' && i + 6 < in.size() + 0 + 1 && i + 6 <= in.size() && (in[i + 1] == u'U' || in[i + 1] == u'u') &&
        in[i + 2] == u'+') {
      unsigned v = 0;
      bool ok = true;
      for (size_t k = 3; k < 7; ++k) {
        const char16_t ch = in[i + k];
        int d = ch >= u'0' && ch <= u'9' ? ch - u'0' : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10 : -1;
        if (d < 0) ok = false;
        v = v * 16 + unsigned(d < 0 ? 0 : d);
      }
      if (ok) {
        out.push_back(char16_t(v));
        i += 6;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return u8(out);
}

// The text of a number with blanks around it taken off; programs writing with a comma as decimal
// separator ("2,5") give a comma where the point belongs, and a lone comma is read as that point
// (in scratch, the text is otherwise the file's own).
std::string_view number_text(std::string_view value, std::string& scratch) {
  const std::string_view t = trim_view(value);
  const size_t comma = t.find(',');
  if (comma == std::string_view::npos || t.find(',', comma + 1) != std::string_view::npos ||
      t.find('.') != std::string_view::npos)
    return t;
  scratch.assign(t);
  scratch[comma] = '.';
  return scratch;
}

int64_t parse_int(const RawPair& r, int64_t lo, int64_t hi) {
  std::string scratch;
  const std::string_view t = number_text(r.value, scratch);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) {
    // Some programs write integers as reals ("1.0"); a whole real is accepted.
    double d = 0;
    auto [p2, ec2] = std::from_chars(t.data(), t.data() + t.size(), d);
    // Range first: converting a real beyond 64 bits to an integer is undefined.
    if (t.empty() || ec2 != std::errc() || p2 != t.data() + t.size() || !(d >= -9.2e18 && d <= 9.2e18) ||
        d != double(int64_t(d)))
      fail(r.line, "value \"" + std::string(t.substr(0, 40)) + "\" of group " + std::to_string(r.code) + " is not an integer");
    v = int64_t(d);
  }
  if (v < lo || v > hi) fail(r.line, "value " + std::string(t) + " of group " + std::to_string(r.code) + " is out of range");
  return v;
}
double parse_real(const RawPair& r) {
  std::string scratch;
  const std::string_view t = number_text(r.value, scratch);
  double d = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size() || !std::isfinite(d))
    fail(r.line, "value \"" + std::string(t.substr(0, 40)) + "\" of group " + std::to_string(r.code) + " is not a number");
  return d;
}

bool known_section(const std::string& name) {
  return name == "HEADER" || name == "CLASSES" || name == "TABLES" || name == "BLOCKS" || name == "ENTITIES" ||
         name == "OBJECTS";
}

// What reading noted and let pass; the first ones are kept word for word, the rest counted.
struct Warnings {
  static constexpr size_t kKept = 50;
  std::vector<std::u16string> kept;
  size_t more = 0;
  void add(size_t line, const std::string& what) {
    if (kept.size() < kKept) kept.push_back(u"line " + u16(std::to_string(line)) + u": " + u16(what));
    else ++more;
  }
};

// Whether the file's text is UTF-8: $ACADVER among its first pairs names AC1021 or later (before
// that, the code page).
bool unicode_text(std::string_view bytes) {
  PairReader pairs(bytes);
  RawPair prev, r;
  for (size_t i = 0; i <= 2000 && pairs.next(r); ++i) {
    if (i > 0 && prev.code == 9 && trim_view(prev.value) == "$ACADVER") return trim_view(r.value) >= "AC1021";
    prev = r;
  }
  return false;
}

// The file's groups, typed and read as the reader asks for them: a point's x, y and z pairs become
// one group. Only a short run behind the last group asked for is kept, so a big drawing is never
// held as groups whole beside the objects made of them.
//
// What a group carries follows the record it stands in (group 5 is a handle in most records and an
// arrow block's name in an R12 dimension style), so the records are followed here: the type of the
// last group 0, the header variable of the last group 9. Sections the database does not keep are
// left out unread, whatever their values hold.
class GroupStream {
 public:
  GroupStream(std::string_view bytes, bool unicode, Warnings& warnings)
      : m_pairs(bytes), m_unicode(unicode), m_warnings(warnings) {}
  // Whether group i exists; the groups up to it are read. Groups are asked for in order, never
  // more than a few behind the furthest one asked for.
  bool has(size_t i) {
    while (i >= m_base + m_window.size() && pull()) {}
    return i < m_base + m_window.size();
  }
  const LGroup& operator[](size_t i) {
    has(i);
    return m_window[i - m_base];
  }
  size_t lastLine() const { return m_window.empty() ? 0 : m_window.back().line; }

 private:
  static constexpr size_t kKept = 64;

  bool nextPair(RawPair& r) {
    if (m_peeked) {
      m_peeked = false;
      r = m_peek;
      return true;
    }
    return m_pairs.next(r);
  }
  const RawPair* peekPair() {
    if (!m_peeked && m_pairs.next(m_peek)) m_peeked = true;
    return m_peeked ? &m_peek : nullptr;
  }
  // Reads pairs until one makes a group, and keeps the group.
  bool pull() {
    RawPair r;
    while (nextPair(r)) {
      Group g;
      if (!convert(r, g)) continue;
      // Popping from the front leaves the groups still held where they are.
      while (m_window.size() >= kKept) {
        m_window.pop_front();
        ++m_base;
      }
      m_window.push_back(LGroup{std::move(g), r.line});
      return true;
    }
    return false;
  }

  std::string text(std::string_view v) const { return decode_escapes(m_unicode ? std::string(v) : ansi_to_utf8(v)); }

  // The group of a pair (with the pairs of a point's other coordinates); false for a pair of a
  // section left out.
  bool convert(const RawPair& r, Group& g) {
    if (r.code == 0) {
      // Record types, section and table names and header variables are words of the structure,
      // read without the blanks around them.
      m_type = text(trim_view(r.value));
      if (m_skipping && m_type != "ENDSEC" && m_type != "EOF") return false;
      m_skipping = false;
      m_named = m_type == "SECTION" || m_type == "TABLE";
      if (m_type == "ENDSEC") m_section.clear();
      g = Group::str(0, m_type);
      return true;
    }
    if (m_skipping) return false;
    if (m_named && r.code == 2) {
      const std::string name = text(trim_view(r.value));
      m_named = false;
      if (m_type == "SECTION") {
        m_section = name;
        m_skipping = !known_section(m_section);
      }
      g = Group::str(2, name);
      return true;
    }
    const bool inHeader = m_section == "HEADER" && m_type == "SECTION";
    if (inHeader && r.code == 9) {
      m_variable = text(trim_view(r.value));
      g = Group::str(9, m_variable);
      return true;
    }
    g.code = int16_t(r.code);
    g.kind = inHeader ? group_kind(r.code) : group_kind(m_type, r.code);
    switch (g.kind) {
      case GKind::Str: g.setText(text(r.value)); break;
      case GKind::Real: g.setReal(parse_real(r)); break;
      case GKind::Point: {
        const double x = parse_real(r);
        const RawPair* n = peekPair();
        if (!n || n->code != r.code + 10) fail(r.line, "point group " + std::to_string(r.code) + " has no y value");
        const double y = parse_real(*n);
        m_peeked = false;
        double z = 0;
        g.dim = 2;
        if ((n = peekPair()) && n->code == r.code + 20) {
          z = parse_real(*n);
          m_peeked = false;
          g.dim = 3;
        }
        g.setPoint(x, y, z);
        break;
      }
      case GKind::Int16: g.setInt(parse_int(r, -32768, 65535)); break;
      case GKind::Int32: g.setInt(parse_int(r, INT32_MIN, UINT32_MAX)); break;
      case GKind::Int64: g.setInt(parse_int(r, INT64_MIN, INT64_MAX)); break;
      case GKind::Bool: g.setInt(parse_int(r, -32768, 32767) != 0); break;
      case GKind::Bin: {
        const std::string_view t = trim_view(r.value);
        if (t.size() % 2) fail(r.line, "binary value of group " + std::to_string(r.code) + " has an odd length");
        std::vector<uint8_t> bin;
        bin.reserve(t.size() / 2);
        for (size_t k = 0; k < t.size(); k += 2) {
          uint64_t b = 0;
          if (!parse_hex_handle(t.substr(k, 2), b))
            fail(r.line, "binary value of group " + std::to_string(r.code) + " is not hexadecimal");
          bin.push_back(uint8_t(b));
        }
        g.setBinary(bin.data(), bin.size());
        break;
      }
      case GKind::Handle: {
        uint64_t h = 0;
        const bool hex = parse_hex_handle(r.value, h);
        // A record's own handle (and the header's handle seed) must be one; the range is checked
        // where the record is made.
        if ((inHeader && m_variable == "$HANDSEED") || (!inHeader && is_own_handle_code(m_type, r.code))) {
          if (!hex)
            fail(r.line, "handle \"" + trim(r.value).substr(0, 40) + "\" of group " + std::to_string(r.code) + " is not hexadecimal");
          g.setHandle(h);
          break;
        }
        // A pointer to another object that holds something else (a name, as some programs write
        // there) or a number beyond every handle points nowhere.
        if (hex && h < kMaxHandle) {
          g.setHandle(h);
          break;
        }
        g.setHandle(0);
        m_warnings.add(r.line, "\"" + trim(r.value).substr(0, 40) + "\" of group " + std::to_string(r.code) +
                                   " is not a handle; read as no object");
        break;
      }
    }
    return true;
  }

  PairReader m_pairs;
  bool m_unicode;
  Warnings& m_warnings;
  RawPair m_peek;
  bool m_peeked = false;
  std::deque<LGroup> m_window;
  size_t m_base = 0;  // index of the window's first group
  // The record being read: its type, the section, the header variable.
  std::string m_type, m_section, m_variable;
  bool m_named = false, m_skipping = false;
};

struct Parsed {
  std::string type;
  size_t line = 0;
  uint64_t handle = 0;
  uint64_t owner = 0;
  std::vector<uint64_t> reactors;
  uint64_t xdict = 0;
  Groups data;
  std::vector<XApp> xdata;
};

class Reader {
 public:
  Reader(std::string_view bytes, bool unicode, Warnings& warnings, AcDbDatabase* db)
      : m_g(bytes, unicode, warnings), m_db(db), m_d(db->impl()) {}

  void run() {
    while (true) {
      expect0();
      const std::string what(m_g[m_i].g.s());
      if (what == "EOF") break;
      if (what != "SECTION") fail(m_g[m_i].line, "expected SECTION, found \"" + what + "\"");
      ++m_i;
      if (!m_g.has(m_i) || m_g[m_i].g.code != 2) fail(line(), "section without a name");
      const std::string name(m_g[m_i++].g.s());
      if (name == "HEADER") header();
      else if (name == "CLASSES") classes();
      else if (name == "TABLES") tables();
      else if (name == "BLOCKS") blocks();
      else if (name == "ENTITIES") entities();
      else if (name == "OBJECTS") objects();
      else skipSection(name);
    }
    finish();
    const Stub* at = nullptr;
    const std::string fault = m_d->structureFault(&at);
    if (!fault.empty()) fail(lineOf(at), fault);
  }

 private:
  // The line of the group 0 that began an object of the file (the last line for one it did not
  // hold).
  size_t lineOf(const Stub* s) const {
    auto it = std::find_if(m_lines.begin(), m_lines.end(), [&](const auto& l) { return l.first == s; });
    return it != m_lines.end() ? it->second : m_g.lastLine();
  }
  size_t line() const { return m_g.has(m_i) ? m_g[m_i].line : m_g.lastLine(); }
  void expect0() {
    if (!m_g.has(m_i)) fail(line(), "the file ends without EOF");
    if (m_g[m_i].g.code != 0) fail(m_g[m_i].line, "expected group 0, found group " + std::to_string(m_g[m_i].g.code));
  }
  bool at0(const char* s) const { return m_g.has(m_i) && m_g[m_i].g.code == 0 && m_g[m_i].g.s() == s; }

  void header() {
    while (!at0("ENDSEC")) {
      if (!m_g.has(m_i)) fail(line(), "the file ends without EOF");
      if (m_g[m_i].g.code != 9) fail(m_g[m_i].line, "expected a header variable (group 9)");
      HeaderVar v{std::string(m_g[m_i++].g.s()), {}};
      while (m_g.has(m_i) && m_g[m_i].g.code != 9 && m_g[m_i].g.code != 0) v.groups.push_back(m_g[m_i++].g);
      if (v.name == "$HANDSEED") {
        if (!v.groups.empty() && v.groups[0].kind == GKind::Handle) m_handseed = std::min(v.groups[0].h(), kMaxHandle);
        continue;
      }
      m_d->header.push_back(std::move(v));
    }
    ++m_i;
  }

  void classes() {
    while (!at0("ENDSEC")) {
      expect0();
      ++m_i;
      ClassRec c;
      while (m_g.has(m_i) && m_g[m_i].g.code != 0) {
        const Group& g = m_g[m_i++].g;
        if (g.code == 1) c.dxfName = u16(g.s());
        else if (g.code == 2) c.cppName = u16(g.s());
        else if (g.code == 3) c.appName = u16(g.s());
        else if (g.code == 90) c.proxyFlags = int32_t(g.i());
        else if (g.code == 281) c.isEntity = g.i() != 0;
      }
      m_d->classes.push_back(c);
      m_lastClasses.known = false;  // its record may have moved, or be the type's
    }
    ++m_i;
  }

  // What is left of a section the database does not keep: its groups were not read.
  void skipSection(const std::string& name) {
    while (!at0("ENDSEC")) {
      if (!m_g.has(m_i) || at0("EOF")) fail(line(), "section " + name + " ends without ENDSEC");
      ++m_i;
    }
    ++m_i;
  }

  Parsed parse() {
    Parsed p;
    // The groups are gathered in the buffer of the records before (each object keeps a copy of
    // its own size): a drawing's hundreds of thousands of records make no buffer each.
    p.data.swap(m_spare);
    p.data.clear();
    p.type = m_g[m_i].g.s();
    p.line = m_g[m_i].line;
    ++m_i;
    bool inXdata = false, anyData = false;
    XApp* app = nullptr;
    while (m_g.has(m_i) && m_g[m_i].g.code != 0) {
      const LGroup& lg = m_g[m_i++];
      const Group& g = lg.g;
      if (inXdata) {
        if (g.code == 1001) {
          p.xdata.push_back(XApp{std::string(g.s()), {}});
          app = &p.xdata.back();
        } else if (g.code < 1000 || g.code > 1071) {
          fail(lg.line, "group " + std::to_string(g.code) + " inside extended data");
        } else {
          app->groups.push_back(g);
        }
        continue;
      }
      if (is_own_handle_code(p.type, g.code) && !p.handle && g.kind == GKind::Handle) {
        p.handle = g.h();
        // Handles count up from 1; the top of the range is kept for objects that come without one.
        if (!p.handle || p.handle >= kMaxHandle) fail(lg.line, "handle " + hex_handle(p.handle) + " is out of range");
        continue;
      }
      if (g.code == 102 && (g.s() == "{ACAD_REACTORS" || g.s() == "{ACAD_XDICTIONARY")) {
        const bool reactors = g.s() == "{ACAD_REACTORS";
        while (m_g.has(m_i) && !(m_g[m_i].g.code == 102 && m_g[m_i].g.s() == "}")) {
          const Group& x = m_g[m_i].g;
          if (x.code == 0) fail(m_g[m_i].line, "group 102 section without its end");
          if (reactors && x.code == 330) p.reactors.push_back(x.h());
          else if (!reactors && x.code == 360) p.xdict = x.h();
          ++m_i;
        }
        ++m_i;
        continue;
      }
      if (g.code == 330 && !anyData && !p.owner) {
        p.owner = g.h();
        continue;
      }
      if (g.code == 1001) {
        inXdata = true;
        p.xdata.push_back(XApp{std::string(g.s()), {}});
        app = &p.xdata.back();
        continue;
      }
      if (g.code >= 1000 && g.code <= 1071) fail(lg.line, "extended data group " + std::to_string(g.code) + " before its application");
      if (g.code == 100) anyData = true;
      p.data.push_back(g);
    }
    return p;
  }

  bool isDictionaryType(const std::string& t) const { return t == "DICTIONARY"; }

  // The registered class and the file's class record of a record type. Records of one type come
  // in runs (a drawing's hundreds of thousands of faces), so the last type's are kept.
  struct TypeClasses {
    std::string type;
    AcRxClass* cls = nullptr;
    const ClassRec* rec = nullptr;  // the last of the file's records of the type
    bool known = false;
  };
  const TypeClasses& classesOf(const std::string& type) {
    if (m_lastClasses.known && m_lastClasses.type == type) return m_lastClasses;
    const std::u16string type16 = u16(type);
    m_lastClasses = TypeClasses{type, acrxFindClassByDxfName(type16.c_str()), nullptr, true};
    for (const ClassRec& c : m_d->classes)
      if (iequal(c.dxfName, type16)) m_lastClasses.rec = &c;
    return m_lastClasses;
  }

  // Makes the object of a parsed record; custom classes read their own data, unknown classes
  // listed in CLASSES become proxies.
  Stub* make(Parsed& p, bool entity) {
    AcDbObject* obj = nullptr;
    const TypeClasses& classes = classesOf(p.type);
    AcRxClass* cls = classes.cls;
    std::vector<DictEntry> entries;
    std::vector<std::pair<std::string, uint64_t>> pendingKeys;
    if (isDictionaryType(p.type)) {
      // Entries (3 key, then 350 or 360 id) are the dictionary's contents, not its data.
      Groups rest;
      for (size_t k = 0; k < p.data.size(); ++k) {
        if (p.data[k].code == 3 && k + 1 < p.data.size() && (p.data[k + 1].code == 350 || p.data[k + 1].code == 360)) {
          m_dictEntries.push_back({nullptr, std::string(p.data[k].s()), p.data[k + 1].h(), p.data[k + 1].code, p.line});
          ++k;
          continue;
        }
        rest.push_back(p.data[k]);
      }
      p.data = std::move(rest);
    }
    const ClassRec* rec = classes.rec;
    // The class's object is made once: asking the factory twice left the first one behind.
    AcRxObject* made = cls && !is_builtin_class(cls) ? cls->create() : nullptr;
    if (made && !dynamic_cast<AcDbObject*>(made)) {
      delete made;
      made = nullptr;
    }
    if (made) {
      delete obj;
      obj = static_cast<AcDbObject*>(made);
      obj->impl()->writer = false;
    } else if (rec && rec->cppName.compare(0, 4, u"AcDb") != 0 && !cls) {
      obj = entity ? static_cast<AcDbObject*>(new AcDbProxyEntity) : new AcDbProxyObject;
      obj->impl()->rare().proxy->cls = *rec;
      obj->impl()->writer = false;
    } else {
      MadeToBeFiledIn filedIn;  // its data follows at once
      obj = create_for_dxf(p.type, p.data, entity);
      obj->impl()->writer = false;
    }
    if (p.handle && m_d->lookup(p.handle)) {
      delete obj;
      fail(p.line, "handle " + hex_handle(p.handle) + " is used twice");
    }
    Stub* s = m_d->add(obj, p.handle ? p.handle : ~uint64_t(0) - m_unhandled++);
    if (!p.handle) m_needHandle.push_back(s);
    std::u16string msg;
    if (dxf_in_object(obj, p.data, msg) != Acad::eOk)
      fail(p.line, "the " + p.type + " object's data could not be read: " + u8(msg));
    ObjData* d = obj->impl();
    if (d->builtin) angles_from_file(p.type, d->data);
    d->owner = p.owner;
    d->reactors = p.reactors;
    if (p.xdict || d->rare().xdict) d->setRare().xdict = p.xdict;
    d->xdata = std::move(p.xdata);
    if (isDictionaryType(p.type))
      for (auto& e : m_dictEntries)
        if (!e.dict) e.dict = s;
    m_lines.emplace_back(s, p.line);
    if (p.data.capacity() > m_spare.capacity()) m_spare.swap(p.data);
    return s;
  }

  // Reads entities until a group 0 of one of the stop names; attributes and vertices join the
  // entity before them, with the end marker.
  void readEntities(std::vector<Stub*>& into, std::initializer_list<const char*> stops) {
    Stub* parent = nullptr;
    while (true) {
      expect0();
      const std::string_view t = m_g[m_i].g.s();
      for (const char* s : stops)
        if (t == s) return;
      if (t == "EOF") fail(m_g[m_i].line, "the section ends without ENDSEC");
      Parsed p = parse();
      const bool sub = p.type == "VERTEX" || p.type == "ATTRIB";
      const bool seqend = p.type == "SEQEND";
      Stub* s = make(p, true);
      if ((sub || seqend) && parent) {
        ObjData* pd = parent->obj->impl();
        if (!s->obj->impl()->owner) s->obj->impl()->owner = parent->handle;
        s->obj->impl()->setRare().parent = parent;
        if (seqend) {
          pd->setRare().seqend = s;
          parent = nullptr;
        } else {
          pd->children.push_back(s);
        }
        continue;
      }
      if (sub || seqend) fail(p.line, p.type + " without the entity it belongs to");
      into.push_back(s);
      parent = (p.type == "POLYLINE" || (p.type == "INSERT" && group_int(s->obj->impl()->data, 66, 0))) ? s : nullptr;
    }
  }

  void tables() {
    while (!at0("ENDSEC")) {
      expect0();
      if (!at0("TABLE")) fail(m_g[m_i].line, "expected TABLE, found \"" + std::string(m_g[m_i].g.s()) + "\"");
      Parsed tp = parse();
      const std::string name = group_string(tp.data, 2);
      const int t = table_index(name);
      Stub* ts = make(tp, false);
      if (t >= 0) {
        if (m_d->tables[t]) fail(tp.line, "table " + name + " appears twice");
        m_d->tables[t] = ts;
      }
      while (!at0("ENDTAB")) {
        expect0();
        if (at0("ENDSEC") || at0("EOF")) fail(m_g[m_i].line, "table " + name + " without ENDTAB");
        Parsed rp = parse();
        Stub* rs = make(rp, false);
        if (!rs->obj->impl()->owner) rs->obj->impl()->owner = ts->handle;
        ts->obj->impl()->children.push_back(rs);
      }
      ++m_i;
    }
    ++m_i;
  }

  void blocks() {
    while (!at0("ENDSEC")) {
      expect0();
      if (!at0("BLOCK")) fail(m_g[m_i].line, "expected BLOCK, found \"" + std::string(m_g[m_i].g.s()) + "\"");
      Parsed bp = parse();
      Stub* begin = make(bp, true);
      BlockDef def;
      def.begin = begin;
      def.line = bp.line;
      readEntities(def.entities, {"ENDBLK", "ENDSEC"});
      if (!at0("ENDBLK")) fail(line(), "block without ENDBLK");
      Parsed ep = parse();
      def.end = make(ep, true);
      m_blocks.push_back(std::move(def));
    }
    ++m_i;
  }

  void entities() {
    readEntities(m_entities, {"ENDSEC"});
    ++m_i;
  }

  void objects() {
    while (!at0("ENDSEC")) {
      expect0();
      if (at0("EOF")) fail(m_g[m_i].line, "the section ends without ENDSEC");
      Parsed p = parse();
      Stub* s = make(p, false);
      if (!m_d->nod && p.type == "DICTIONARY") m_d->nod = s;
      m_objects.push_back(s);
    }
    ++m_i;
  }

  void finish() {
    // Handles for the objects the file gave none (tables and records of R12, vertices and end
    // markers, entities of programs that write no handles), above every handle the file holds.
    // Until now they stood in with numbers above the range of handles; what names them as its
    // owner (a record its table, a vertex its polyline) is renumbered with them before any owner
    // is looked up.
    uint64_t seed = std::max<uint64_t>(m_handseed, 1);
    for (auto& st : m_d->stubs)
      if (st->handle < kMaxHandle) seed = std::max(seed, st->handle + 1);
    std::unordered_map<uint64_t, uint64_t> renumbered;
    for (Stub* s : m_needHandle) {
      m_d->byHandle.erase(s->handle);
      if (seed >= kMaxHandle) fail(lineOf(s), "no handle is left for the " + dxf_name_of(s->obj) + " object");
      renumbered[s->handle] = seed;
      s->handle = seed++;
      m_d->byHandle[s->handle] = s;
    }
    m_d->handseed = seed;
    if (!renumbered.empty())
      for (auto& st : m_d->stubs) {
        uint64_t& owner = st->obj->impl()->owner;
        if (owner >= kMaxHandle)
          if (auto it = renumbered.find(owner); it != renumbered.end()) owner = it->second;
      }
    for (auto& e : m_dictEntries) {
      Stub* target = m_d->lookup(e.handle);
      if (!target) fail(e.line, "dictionary entry \"" + e.key + "\" refers to the missing object " + hex_handle(e.handle));
      e.dict->obj->impl()->entries.push_back(DictEntry{e.key, target, int16_t(e.code)});
    }
    // Blocks: each BLOCK belongs to its record (by owner, else by name; R12 files have none).
    for (BlockDef& b : m_blocks) {
      ObjData* bd = b.begin->obj->impl();
      Stub* rec = bd->owner ? m_d->lookup(bd->owner) : nullptr;
      if (rec && !AcDbBlockTableRecord::cast(rec->obj)) rec = nullptr;
      const std::string name = group_string(bd->data, 2);
      if (!rec) rec = m_d->blockRecord(u16(name));
      if (!rec) {
        if (!m_d->tables[kBlockRecord]) m_d->completeStructure();
        AcDbSymbolTableRecord* r = m_d->newRecord(kBlockRecord, name);
        r->impl()->writer = false;
        rec = m_d->add(r);
        r->impl()->owner = m_d->tables[kBlockRecord]->handle;
        m_d->tables[kBlockRecord]->obj->impl()->children.push_back(rec);
      }
      ObjData* rd = rec->obj->impl();
      if (rd->rare().blockBegin) fail(b.line, "block " + name + " is defined twice");
      rd->setRare().blockBegin = b.begin;
      rd->setRare().blockEnd = b.end;
      bd->owner = rec->handle;
      b.end->obj->impl()->owner = rec->handle;
      for (Stub* e : b.entities) {
        e->obj->impl()->owner = rec->handle;
        rd->children.push_back(e);
      }
    }
    m_d->completeStructure();
    // Layers named by entities but missing from the table (older files may have no table) are made;
    // each name is looked up once, not once for each of its entities.
    std::set<std::string, std::less<>> ensured;
    for (size_t k = 0; k < m_d->stubs.size(); ++k) {
      Stub* st = m_d->stubs[k].get();
      if (!st->obj->isKindOf(AcDbEntity::desc())) continue;
      const Group* layer = find_group(st->obj->impl()->data, 8);
      if (!layer || layer->s().empty() || ensured.count(layer->s())) continue;
      m_d->ensureLayer(std::string(layer->s()));
      ensured.emplace(layer->s());
    }
    for (Stub* e : m_entities) {
      ObjData* ed = e->obj->impl();
      Stub* rec = ed->owner ? m_d->lookup(ed->owner) : nullptr;
      if (!rec || !AcDbBlockTableRecord::cast(rec->obj))
        rec = group_int(ed->data, 67, 0) ? m_d->paperSpace() : m_d->modelSpace();
      ed->owner = rec->handle;
      rec->obj->impl()->children.push_back(e);
    }
    // Owners must exist: a dangling owner is a damaged file.
    for (auto& st : m_d->stubs) {
      const uint64_t o = st->obj->impl()->owner;
      if (o && !m_d->lookup(o))
        fail(lineOf(st.get()), "owner " + hex_handle(o) + " of object " + hex_handle(st->handle) + " does not exist");
    }
  }

  struct BlockDef {
    Stub* begin = nullptr;
    Stub* end = nullptr;
    std::vector<Stub*> entities;
    size_t line = 0;
  };
  struct PendingEntry {
    Stub* dict;
    std::string key;
    uint64_t handle;
    int code;
    size_t line;
  };

  mutable GroupStream m_g;  // read as it is asked for
  size_t m_i = 0;
  AcDbDatabase* m_db;
  DbImpl* m_d;
  uint64_t m_handseed = 0;
  uint64_t m_unhandled = 0;
  std::vector<Stub*> m_needHandle;
  std::vector<BlockDef> m_blocks;
  std::vector<Stub*> m_entities, m_objects;
  std::vector<PendingEntry> m_dictEntries;
  Groups m_spare;  // the group buffer the next record is gathered in
  TypeClasses m_lastClasses;
  // Where each object began, for messages about it: a list, as it is searched only when one fails.
  std::vector<std::pair<Stub*, size_t>> m_lines;
};

// ---- Writing ----------------------------------------------------------------------------------
class Writer {
 public:
  explicit Writer(AcDbDatabase* db) : m_db(db), m_d(db->impl()) { m_out.reserve(1 << 20); }

  std::string run() {
    section("HEADER");
    pair(9, "$ACADVER");
    pair(1, "AC1024");
    pair(9, "$DWGCODEPAGE");
    pair(3, "ANSI_1252");
    pair(9, "$HANDSEED");
    pair(5, hex_handle(m_d->handseed));
    for (const HeaderVar& v : m_d->header) {
      if (v.name == "$ACADVER" || v.name == "$DWGCODEPAGE" || v.name == "$HANDSEED") continue;
      pair(9, v.name);
      for (const Group& g : v.groups) group(g);
    }
    endsec();
    classes();
    section("TABLES");
    for (int t = 0; t < kTableCount; ++t) table(t);
    endsec();
    section("BLOCKS");
    for (Stub* br : m_d->tables[kBlockRecord]->obj->impl()->children) {
      if (br->obj->impl()->erased) continue;
      ObjData* bd = br->obj->impl();
      if (bd->rare().blockBegin) object(bd->rare().blockBegin);
      if (!AcDbBlockTableRecord::cast(br->obj)->isLayout() || !(br == m_d->modelSpace() || br == m_d->paperSpace()))
        for (Stub* e : bd->children) entity(e);
      if (bd->rare().blockEnd) object(bd->rare().blockEnd);
    }
    endsec();
    section("ENTITIES");
    for (Stub* e : m_d->modelSpace()->obj->impl()->children) entity(e);
    for (Stub* e : m_d->paperSpace()->obj->impl()->children) entity(e);
    endsec();
    section("OBJECTS");
    object(m_d->nod);
    for (auto& st : m_d->stubs) {
      Stub* s = st.get();
      if (s == m_d->nod || s->obj->isKindOf(AcDbEntity::desc()) || s->obj->isKindOf(AcDbSymbolTable::desc()) ||
          s->obj->isKindOf(AcDbSymbolTableRecord::desc()))
        continue;
      object(s);
    }
    endsec();
    pair(0, "EOF");
    return std::move(m_out);
  }

 private:
  void code(int c) {
    char buf[16];
    const int n = snprintf(buf, sizeof buf, "%3d\n", c);
    m_out.append(buf, size_t(n));
  }
  void pair(int c, std::string_view v) {
    code(c);
    for (char ch : v) {
      // A line break inside a value would end it: the platform writes ^J.
      if (ch == '\n') m_out += "^J";
      else if (ch != '\r') m_out += ch;
    }
    m_out += '\n';
  }
  void real(int c, double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view s(buf, size_t(p - buf));
    code(c);
    m_out.append(s);
    if (s.find_first_of(".eEn") == std::string_view::npos) m_out += ".0";
    m_out += '\n';
  }
  void integer(int c, int64_t v) {
    code(c);
    m_out += std::to_string(v);
    m_out += '\n';
  }
  void group(const Group& g) {
    switch (g.kind) {
      case GKind::Str: pair(g.code, g.s()); break;
      case GKind::Real: real(g.code, g.r()); break;
      case GKind::Point:
        real(g.code, g.p()[0]);
        real(g.code + 10, g.p()[1]);
        if (g.dim == 3) real(g.code + 20, g.p()[2]);
        break;
      case GKind::Int16:
      case GKind::Int32:
      case GKind::Int64:
      case GKind::Bool: integer(g.code, g.i()); break;
      case GKind::Bin: {
        static const char* hex = "0123456789ABCDEF";
        code(g.code);
        for (uint8_t b : g.bin()) m_out += hex[b >> 4], m_out += hex[b & 15];
        m_out += '\n';
        break;
      }
      case GKind::Handle: pair(g.code, hex_handle(g.h())); break;
    }
  }
  void section(const char* name) {
    pair(0, "SECTION");
    pair(2, name);
  }
  void endsec() { pair(0, "ENDSEC"); }

  void classes() {
    // The file's own class records, then those of the custom classes and proxies in the drawing.
    std::vector<ClassRec> recs = m_d->classes;
    for (auto& st : m_d->stubs) {
      const AcDbObject* o = st->obj;
      if (o->impl()->erased || (o->impl()->builtin && !o->impl()->rare().proxy)) continue;
      ClassRec r = class_record(o);
      bool have = false;
      for (const ClassRec& x : recs) have |= iequal(x.dxfName, r.dxfName);
      if (!have) recs.push_back(r);
    }
    section("CLASSES");
    for (const ClassRec& r : recs) {
      pair(0, "CLASS");
      pair(1, u8(r.dxfName));
      pair(2, u8(r.cppName));
      pair(3, u8(r.appName));
      integer(90, r.proxyFlags);
      integer(91, 0);
      integer(280, 0);
      integer(281, r.isEntity ? 1 : 0);
    }
    endsec();
  }

  void table(int t) {
    Stub* ts = m_d->tables[t];
    ObjData* td = ts->obj->impl();
    pair(0, "TABLE");
    pair(2, kTableNames[t]);
    common(ts, 5);
    Groups data;
    dxf_out_object(ts->obj, data);
    int64_t count = 0;
    for (Stub* r : td->children) count += !r->obj->impl()->erased;
    for (Group& g : data) {
      if (g.code == 2) continue;
      if (g.code == 70) g.setInt(count);
      group(g);
    }
    xdata(td);
    for (Stub* r : td->children) object(r);
    pair(0, "ENDTAB");
  }

  void common(Stub* s, int handleCode) {
    ObjData* d = s->obj->impl();
    pair(handleCode, hex_handle(s->handle));
    if (!d->reactors.empty()) {
      pair(102, "{ACAD_REACTORS");
      for (uint64_t h : d->reactors) pair(330, hex_handle(h));
      pair(102, "}");
    }
    if (d->rare().xdict) {
      pair(102, "{ACAD_XDICTIONARY");
      pair(360, hex_handle(d->rare().xdict));
      pair(102, "}");
    }
    pair(330, hex_handle(d->owner));
  }
  void xdata(ObjData* d) {
    for (const XApp& a : d->xdata) {
      pair(1001, a.name);
      for (const Group& g : a.groups) group(g);
    }
  }

  void object(Stub* s) {
    if (!s || s->obj->impl()->erased) return;
    ObjData* d = s->obj->impl();
    const std::string type = dxf_name_of(s->obj);
    pair(0, type);
    common(s, type == "DIMSTYLE" ? 105 : 5);
    Groups data;
    dxf_out_object(s->obj, data);
    if (d->builtin) angles_to_file(type, data);
    for (const Group& g : data) group(g);
    for (const DictEntry& e : d->entries) {
      if (e.stub->obj->impl()->erased) continue;
      pair(3, e.key);
      pair(e.code, hex_handle(e.stub->handle));
    }
    xdata(d);
  }
  void entity(Stub* s) {
    if (s->obj->impl()->erased) return;
    object(s);
    ObjData* d = s->obj->impl();
    for (Stub* c : d->children) object(c);
    if (d->rare().seqend) object(d->rare().seqend);
  }

  AcDbDatabase* m_db;
  DbImpl* m_d;
  std::string m_out;
};

}  // namespace

Acad::ErrorStatus read_dxf(std::string_view bytes, AcDbDatabase* into, std::u16string& message) {
  try {
    Warnings warnings;
    Reader r(bytes, unicode_text(bytes), warnings, into);
    r.run();
    std::vector<std::u16string>& kept = into->impl()->readWarnings;
    kept = std::move(warnings.kept);
    if (warnings.more) kept.push_back(u16(std::to_string(warnings.more)) + u" more groups alike");
  } catch (const ReadError& e) {
    message = e.message;
    return Acad::eBadDxfSequence;
  }
  return Acad::eOk;
}

std::string write_dxf(AcDbDatabase* db) {
  db->impl()->completeStructure();
  ensure_extents(db->impl());
  return Writer(db).run();
}

}  // namespace ovacad
