/*
 * Keeps a tree of keys for each root in memory and mirrors them in one text file that several
 * processes may share. Store::read and Store::write run a callback on the trees under a mutex,
 * first reloading them when the file is no longer the one last loaded or stored. A write also
 * holds a lock file, and if the callback reports a change, both trees are serialized to a
 * temporary file that is renamed over the old one. Reloading destroys the nodes, so pointers into
 * the trees must not outlive the callback.
 */
#include "registry_store.h"

#include "files/file_util.h"
#include "files/path_util.h"

#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovw::reg {

// Indexed by Root, and also the first part of each section heading in the file. parse skips
// sections with any other root name, so renaming one here would lose what existing files hold
// under it.
const char* const kRootNames[kRootCount] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};

// Names are compared without regard to case by folding both sides, and children are keyed by the
// folded form; a lookup with an unfolded name can miss.
std::u16string fold(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = u16toupper(c);
  return out;
}

Key* Key::child(std::u16string_view n) const {
  auto it = children.find(fold(n));
  return it == children.end() ? nullptr : it->second.get();
}

// Returns the existing key if there is one, whatever the case of n, and keeps the spelling it was
// first added with.
Key& Key::add_child(std::u16string_view n) {
  auto& slot = children[fold(n)];
  if (!slot) {
    slot = std::make_unique<Key>();
    slot->name = n;
  }
  return *slot;
}

// The pointer is into the values vector, so adding or erasing a value can invalidate it.
Value* Key::value(std::u16string_view n) {
  std::u16string f = fold(n);
  for (auto& v : values)
    if (fold(v.name) == f) return &v;
  return nullptr;
}

// ---- Text form --------------------------------------------------------------------------------------

namespace {

// parse does not check this line; it passes over it because it starts with neither a bracket nor a
// quote.
constexpr std::string_view kHeader = "ORVISTA REGISTRY 1";
constexpr int kMostKeyLevels = 512;  // below a root, as on the platform

// A high surrogate needs a low one right after it, and a low one a high one right before it. The
// pair D83D DE00 is ordinary text; D83D alone has no valid UTF-8 form and must be escaped to
// survive.
bool is_lone_surrogate(std::u16string_view s, size_t i) {
  char16_t c = s[i];
  if (c >= 0xD800 && c <= 0xDBFF) return !(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF);
  if (c >= 0xDC00 && c <= 0xDFFF) return !(i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF);
  return false;
}

void append_escape(std::string& out, bool quoted, char16_t c) {
  char buf[8];
  // Four digits, padded with zeros, because read_hex4 takes exactly four.
  snprintf(buf, sizeof buf, "%04X", unsigned(c));
  out += quoted ? "\\u" : "%";
  out += buf;
}

// Units as UTF-8 where they are plain text; the rest (controls, lone surrogates, and the characters
// the form itself uses) as an escape of the unit, so any sequence of units comes back unchanged.
void escape_units(std::u16string_view s, std::string& out, bool quoted) {
  // Start of the plain text not yet written. Converting a whole run at once keeps surrogate pairs
  // together.
  size_t runStart = 0;
  auto flush = [&](size_t end) {
    if (end > runStart) out += utf16_to_utf8(s.substr(runStart, end - runStart));
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    // In a key name the backslash separates the path's keys: one inside a name is escaped, or the
    // name would come back as two keys.
    bool special = c < 0x20 || c == 0x7F || is_lone_surrogate(s, i) ||
                   (quoted ? (c == u'\\' || c == u'"') : (c == u'%' || c == u'\\'));
    if (!special) continue;
    flush(i);
    if (quoted && (c == u'\\' || c == u'"')) {
      out += '\\';
      out += char(c);
    } else {
      append_escape(out, quoted, c);
    }
    runStart = i + 1;
  }
  flush(s.size());
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Fails if fewer than four characters are left or one is no hex digit, and then leaves out
// untouched.
bool read_hex4(std::string_view s, size_t i, char16_t& out) {
  if (i + 4 > s.size()) return false;
  unsigned v = 0;
  for (size_t k = 0; k < 4; ++k) {
    int h = hex_value(s[i + k]);
    if (h < 0) return false;
    v = v * 16 + unsigned(h);
  }
  out = char16_t(v);
  return true;
}

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
bool unescape_quoted(std::string_view s, size_t& i, std::u16string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  size_t runStart = i;
  auto flush = [&](size_t end) {
    if (end > runStart) out += utf8_to_utf16(s.substr(runStart, end - runStart));
  };
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      flush(i);
      ++i;
      return true;
    }
    if (c == '\\') {
      flush(i);
      if (i + 1 >= s.size()) return false;
      char e = s[i + 1];
      if (e == '\\' || e == '"') {
        out += char16_t(e);
        i += 2;
      } else if (e == 'u') {
        char16_t u;
        if (!read_hex4(s, i + 2, u)) return false;
        out += u;
        // The backslash, the u and four digits.
        i += 6;
      } else {
        return false;
      }
      runStart = i;
      continue;
    }
    ++i;
  }
  // The text ended before a closing quote.
  return false;
}

// Cannot fail: a percent sign without four hex digits after it is kept as plain text. a%005Cb
// becomes one name with a backslash in it, not two keys.
std::u16string unescape_key_name(std::string_view s) {
  std::u16string out;
  size_t runStart = 0, i = 0;
  while (i < s.size()) {
    char16_t u;
    if (s[i] == '%' && read_hex4(s, i + 1, u)) {
      if (i > runStart) out += utf8_to_utf16(s.substr(runStart, i - runStart));
      out += u;
      i += 5;
      runStart = i;
    } else {
      ++i;
    }
  }
  if (i > runStart) out += utf8_to_utf16(s.substr(runStart, i - runStart));
  return out;
}

// These words are part of the file format. For a type without one the result is null, and
// write_value writes the number instead.
const char* type_name(DWORD type) {
  switch (type) {
    case REG_NONE: return "none";
    case REG_SZ: return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_BINARY: return "binary";
    case REG_DWORD: return "dword";
    case REG_DWORD_BIG_ENDIAN: return "dword_be";
    case REG_LINK: return "link";
    case REG_MULTI_SZ: return "multi_sz";
    case REG_QWORD: return "qword";
    default: return nullptr;
  }
}

bool type_from_name(std::string_view n, DWORD& type) {
  for (DWORD t = 0; t <= REG_QWORD; ++t)
    if (const char* name = type_name(t); name && n == name) {
      type = t;
      return true;
    }
  // The largest 32-bit number has ten digits, so this limit also keeps v from overflowing in the
  // loop.
  if (n.empty() || n.size() > 10) return false;
  uint64_t v = 0;
  for (char c : n) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  type = DWORD(v);
  return true;
}

bool is_text_type(DWORD t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ || t == REG_LINK; }

void write_value(const Value& v, std::string& out) {
  out += '"';
  escape_units(v.name, out, true);
  out += "\"=";
  if (const char* n = type_name(v.type))
    out += n;
  else
    out += std::to_string(v.type);
  out += ':';
  const std::string& d = v.data;
  char buf[24];
  if (is_text_type(v.type) && d.size() % 2 == 0) {
    std::u16string units(d.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = char16_t(uint8_t(d[2 * i]) | (uint8_t(d[2 * i + 1]) << 8));
    out += '"';
    escape_units(units, out, true);
    out += '"';
  } else if (v.type == REG_DWORD && d.size() == 4) {
    uint32_t x = 0;
    // Goes from the last byte down, as the data is little-endian: 90 1F 00 00 is written as
    // 0x00001F90.
    for (int i = 3; i >= 0; --i) x = (x << 8) | uint8_t(d[size_t(i)]);
    snprintf(buf, sizeof buf, "0x%08X", x);
    out += buf;
  } else if (v.type == REG_QWORD && d.size() == 8) {
    uint64_t x = 0;
    for (int i = 7; i >= 0; --i) x = (x << 8) | uint8_t(d[size_t(i)]);
    snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(x));
    out += buf;
  } else {
    out += "hex:";
    static const char digits[] = "0123456789abcdef";
    for (unsigned char c : d) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  out += '\n';
}

bool parse_value(std::string_view line, Value& v) {
  size_t i = 0;
  if (!unescape_quoted(line, i, v.name)) return false;
  if (i >= line.size() || line[i] != '=') return false;
  // The search starts after the quoted name, so a colon inside the name does no harm.
  size_t colon = line.find(':', i + 1);
  if (colon == std::string_view::npos || !type_from_name(line.substr(i + 1, colon - i - 1), v.type)) return false;
  std::string_view data = line.substr(colon + 1);
  v.data.clear();
  if (!data.empty() && data[0] == '"') {
    std::u16string units;
    size_t k = 0;
    // Text left over after the closing quote makes the whole line invalid.
    if (!unescape_quoted(data, k, units) || k != data.size()) return false;
    for (char16_t c : units) {
      v.data += char(c & 0xFF);
      v.data += char(c >> 8);
    }
    return true;
  }
  // The number of digits sets the size of the data, not the type: 8 digits give 4 bytes and 16
  // give 8, lowest byte first.
  if (data.substr(0, 2) == "0x" && (data.size() == 10 || data.size() == 18)) {
    uint64_t x = 0;
    for (char c : data.substr(2)) {
      int h = hex_value(c);
      if (h < 0) return false;
      x = (x << 4) | uint64_t(h);
    }
    size_t bytes = (data.size() - 2) / 2;
    for (size_t b = 0; b < bytes; ++b) v.data += char((x >> (8 * b)) & 0xFF);
    return true;
  }
  // The prefix has four characters, so an even total means the digits pair up. The prefix alone is
  // empty data.
  if (data.substr(0, 4) == "hex:" && data.size() % 2 == 0) {
    for (size_t k = 4; k < data.size(); k += 2) {
      int hi = hex_value(data[k]), lo = hex_value(data[k + 1]);
      if (hi < 0 || lo < 0) return false;
      v.data += char(hi * 16 + lo);
    }
    return true;
  }
  return false;
}

// A key without values still gets its heading, otherwise it would be gone after the next load.
void write_key(const Key& k, const std::string& path, std::string& out) {
  out += '[';
  out += path;
  out += "]\n";
  for (const auto& v : k.values) write_value(v, out);
  for (const auto& [folded, child] : k.children) {
    std::string childPath = path + "\\";
    escape_units(child->name, childPath, false);
    write_key(*child, childPath, out);
  }
}

}  // namespace

std::string serialize(const Key (&roots)[kRootCount]) {
  std::string out(kHeader);
  out += '\n';
  for (int r = 0; r < kRootCount; ++r) write_key(roots[r], kRootNames[r], out);
  return out;
}

// Adds to whatever the roots hold, so reload clears them first.
void parse(std::string_view text, Key (&roots)[kRootCount]) {
  Key* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Accepts a file saved with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string_view path = line.substr(1, line.size() - 2);
      size_t sep = path.find('\\');
      std::string_view rootName = path.substr(0, sep);
      // While this is null, value lines are skipped, so the values of an unknown root do not land
      // in the section before it.
      current = nullptr;
      for (int r = 0; r < kRootCount; ++r)
        if (rootName == kRootNames[r]) current = &roots[r];
      // Keys nest at most as deep as the platform allows; a deeper section is damage and its
      // values are dropped with it.
      if (std::count(path.begin(), path.end(), '\\') > kMostKeyLevels) current = nullptr;
      while (current && sep != std::string_view::npos) {
        size_t next = path.find('\\', sep + 1);
        std::string_view comp = path.substr(sep + 1, next == std::string_view::npos ? next : next - sep - 1);
        // Parents without a section of their own are created on the way, and a repeated section
        // adds to the same key.
        if (!comp.empty()) current = &current->add_child(unescape_key_name(comp));
        sep = next;
      }
    } else if (current && !line.empty() && line.front() == '"') {
      Value v;
      if (!parse_value(line, v)) continue;  // a damaged line costs that value only
      // Of two lines whose names differ only in case, the later one wins.
      if (Value* old = current->value(v.name))
        *old = std::move(v);
      else
        current->values.push_back(std::move(v));
    }
  }
}

// ---- The file ---------------------------------------------------------------------------------------

namespace {

std::string default_registry_path() {
  if (const char* p = std::getenv("OV_REGISTRY"); p && *p) return p;
  return ovw::data_home() + "/orvista/registry.txt";
}

void clear(Key (&roots)[kRootCount]) {
  for (auto& r : roots) {
    r.children.clear();
    r.values.clear();
  }
}

}  // namespace

Store::Store() : path_(default_registry_path()) {}

Store& Store::instance() {
  static Store* s = new Store;  // never destroyed: keys may be used from static destructors
  return *s;
}

bool Store::changed_on_disk() const {
  struct stat onDisk, mine;
  bool exists = stat(path_.c_str(), &onDisk) == 0;
  // No file was open after the last load, so the only possible change is that one has appeared.
  if (fd_ < 0) return exists;
  if (!exists || fstat(fd_, &mine) != 0) return true;
  // Writers replace the file, and the file we read stays open here, so its inode is not reused:
  // a different inode means another writer. Size and time catch edits made in place.
  return onDisk.st_ino != mine.st_ino || onDisk.st_dev != mine.st_dev || onDisk.st_size != mine.st_size ||
         onDisk.st_mtim.tv_sec != mine.st_mtim.tv_sec || onDisk.st_mtim.tv_nsec != mine.st_mtim.tv_nsec;
}

void Store::reload() {
  clear(roots_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened reads as an empty registry.
  if (fd_ < 0) return;
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  parse(text, roots_);
}

void Store::refresh() {
  if (!loaded_ || stale_ || changed_on_disk()) reload();
  loaded_ = true;
  stale_ = false;
}

LONG Store::read(const Reader& fn) {
  // The mutex is not recursive, so a callback must not call the store again. Readers skip the lock
  // file: writers swap the file by rename, so an open gets either the old file or the new one
  // whole.
  std::lock_guard<std::mutex> lock(mu_);
  refresh();
  return fn(roots_);
}

LONG Store::write(const Writer& fn) {
  std::lock_guard<std::mutex> lock(mu_);
  std::error_code ec;
  std::filesystem::path file(path_);
  // The error is not looked at here; without the directory, opening the lock file below fails and
  // ends the call.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // The lock lives in a file of its own: the registry file itself is replaced by every writer.
  int lockFd = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lockFd < 0) return ERROR_CANTWRITE;
  while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  refresh();  // the change applies to what the last writer left
  bool changed = false;
  LONG status = fn(roots_, changed);
  // A callback that returns an error must leave the tree untouched, and one that alters it must
  // set changed; otherwise memory would differ from the file with no reload to correct it.
  if (status == ERROR_SUCCESS && changed) {
    // The process id keeps processes apart and the mutex keeps threads apart. The file is in the
    // same directory because rename cannot cross file systems.
    std::string tmp = path_ + "." + std::to_string(getpid()) + ".tmp";
    std::string text = serialize(roots_);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // The rename comes only after all the text is written, so a failed write leaves the previous
    // file in place.
    bool ok = fd >= 0 && write_all(fd, text.data(), text.size()) && ::rename(tmp.c_str(), path_.c_str()) == 0;
    if (ok) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = fd;  // what is on disk now is exactly the tree in memory
    } else {
      if (fd >= 0) ::close(fd);
      ::unlink(tmp.c_str());
      stale_ = true;  // drop the change that could not be stored
      status = ERROR_CANTWRITE;
    }
  }
  // Held until after the rename, so the next writer loads this change before applying its own.
  flock(lockFd, LOCK_UN);
  ::close(lockFd);
  return status;
}

}  // namespace ovw::reg
