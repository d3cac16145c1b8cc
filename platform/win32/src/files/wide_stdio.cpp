// _wfopen and the wide stream calls (see files.h for what each mode stores).
//
// Binary streams are plain C library streams. Text streams are C library streams over our own
// read/write/seek functions (fopencookie), which translate line ends beneath the stream's buffer, so
// the narrow calls (fprintf, fputs, fread ...) see the same translation as the wide ones; a table
// keeps each text stream's encoding for the u16* calls.
#include "win32/files.h"

#include "file_util.h"
#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/text.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace ovw {
namespace {

enum class Encoding { Utf16Units, Ansi, Utf16Text, Utf8 };

struct TextStream {
  int fd = -1;
  Encoding enc = Encoding::Ansi;
  size_t unit() const { return enc == Encoding::Utf16Text ? 2 : 1; }
  std::string readCarry;   // bytes read from the host but not yet translated
  std::string ready;       // translated bytes not yet handed to the stream's buffer
  std::string writeCarry;  // the first byte of a UTF-16 unit whose second byte has not come yet
  WCHAR pendingLow = 0;    // UTF-8: the second half of a decoded surrogate pair
  WCHAR pendingHigh = 0;   // UTF-8: the first half of a pair waiting for its second half
  FILE* file = nullptr;
};

std::mutex g_mu;
std::unordered_map<FILE*, TextStream*> g_streams;
std::atomic<int> g_count{0};

TextStream* text_stream(FILE* f) {
  if (g_count.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_streams.find(f);
  return it == g_streams.end() ? nullptr : it->second;
}

bool is_cr(const std::string& s, size_t i, size_t u) { return s[i] == '\r' && (u == 1 || s[i + 1] == 0); }
bool is_lf(const std::string& s, size_t i, size_t u) { return s[i] == '\n' && (u == 1 || s[i + 1] == 0); }

// CR LF -> LF over what has been read. A CR at the end waits for the next read (or the end of the
// file) to learn what follows it; at the end of the file an odd byte passes through as it is.
void translate_read(TextStream* s, bool eof) {
  const size_t u = s->unit();
  const std::string& in = s->readCarry;
  size_t i = 0;
  while (in.size() - i >= u) {
    if (is_cr(in, i, u)) {
      if (in.size() - i < 2 * u && !eof) break;
      if (in.size() - i >= 2 * u && is_lf(in, i + u, u)) i += u;
    }
    s->ready.append(in, i, u);
    i += u;
  }
  s->readCarry.erase(0, i);
  if (eof) {
    s->ready += s->readCarry;
    s->readCarry.clear();
  }
}

ssize_t cookie_read(void* c, char* buf, size_t size) {
  auto* s = static_cast<TextStream*>(c);
  bool eof = false;
  while (s->ready.empty()) {
    translate_read(s, eof);
    if (!s->ready.empty() || eof) break;
    char raw[8192];
    ssize_t n = ::read(s->fd, raw, sizeof raw);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) eof = true;
    s->readCarry.append(raw, size_t(n));
  }
  size_t n = std::min(size, s->ready.size());
  std::memcpy(buf, s->ready.data(), n);
  s->ready.erase(0, n);
  return ssize_t(n);
}

// LF -> CR LF.
ssize_t cookie_write(void* c, const char* buf, size_t size) {
  auto* s = static_cast<TextStream*>(c);
  const size_t u = s->unit();
  std::string in = s->writeCarry + std::string(buf, size);
  size_t whole = in.size() - in.size() % u;
  std::string out;
  out.reserve(whole + whole / 8);
  for (size_t i = 0; i < whole; i += u) {
    if (is_lf(in, i, u)) out.append(u == 1 ? "\r" : std::string("\r\0", 2));
    out.append(in, i, u);
  }
  s->writeCarry = in.substr(whole);
  if (!write_all(s->fd, out.data(), out.size())) return -1;
  return ssize_t(size);
}

int cookie_seek(void* c, off64_t* pos, int whence) {
  auto* s = static_cast<TextStream*>(c);
  if (!s->writeCarry.empty()) {
    if (!write_all(s->fd, s->writeCarry.data(), s->writeCarry.size())) return -1;
    s->writeCarry.clear();
  }
  off64_t target = *pos;
  if (whence == SEEK_CUR) {
    off64_t here = lseek64(s->fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    target += here - off64_t(s->readCarry.size() + s->ready.size());
    whence = SEEK_SET;
    if (*pos != 0) s->pendingLow = 0;
  } else {
    s->pendingLow = 0;
  }
  off64_t r = lseek64(s->fd, target, whence);
  if (r < 0) return -1;
  s->readCarry.clear();
  s->ready.clear();
  *pos = r;
  return 0;
}

int cookie_close(void* c) {
  auto* s = static_cast<TextStream*>(c);
  int rc = 0;
  if (!s->writeCarry.empty() && !write_all(s->fd, s->writeCarry.data(), s->writeCarry.size())) rc = -1;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_streams.erase(s->file);
    g_count.fetch_sub(1, std::memory_order_release);
  }
  if (::close(s->fd) != 0) rc = -1;
  delete s;
  return rc;
}

struct Mode {
  char kind = 0;  // r, w or a
  bool plus = false;
  bool binary = false;
  bool text = false;
  bool ccs = false;
  Encoding ccsEncoding = Encoding::Ansi;
};

bool parse_mode(const std::u16string& m, Mode& out) {
  size_t i = 0;
  while (i < m.size() && m[i] == u' ') ++i;
  if (i == m.size() || (m[i] != u'r' && m[i] != u'w' && m[i] != u'a')) return false;
  out.kind = char(m[i++]);
  for (; i < m.size() && m[i] != u','; ++i) {
    char16_t c = m[i];
    if (c == u'+' && !out.plus) out.plus = true;
    else if (c == u'b' && !out.binary && !out.text) out.binary = true;
    else if (c == u't' && !out.binary && !out.text) out.text = true;
    else if (c != u' ') return false;
  }
  if (i == m.size()) return true;
  // ", ccs=NAME"
  auto skip = [&] { while (i < m.size() && m[i] == u' ') ++i; };
  ++i;
  skip();
  if (m.compare(i, 3, u"ccs") != 0) return false;
  i += 3;
  skip();
  if (i == m.size() || m[i] != u'=') return false;
  ++i;
  skip();
  size_t end = i;
  while (end < m.size() && m[end] != u' ') ++end;
  std::u16string name = m.substr(i, end - i);
  i = end;
  skip();
  if (i != m.size() || out.binary) return false;
  if (u16icmp(name.c_str(), u"UNICODE") == 0 || u16icmp(name.c_str(), u"UTF-16LE") == 0)
    out.ccsEncoding = Encoding::Utf16Text;
  else if (u16icmp(name.c_str(), u"UTF-8") == 0)
    out.ccsEncoding = Encoding::Utf8;
  else
    return false;
  out.ccs = true;
  return true;
}

// ---- Units to bytes and back ------------------------------------------------------------------

Encoding encoding_of(TextStream* s) { return s ? s->enc : Encoding::Utf16Units; }

// Appends the bytes of units in the stream's encoding to out. What an encoding cannot hold is
// replaced: a character the ANSI code page lacks by '?', a lone surrogate in UTF-8 as the UTF-8
// conversion of text.h replaces it.
void encode_units(TextStream* s, const WCHAR* p, size_t n, std::string& out) {
  switch (encoding_of(s)) {
    case Encoding::Utf16Units:
    case Encoding::Utf16Text:
      for (size_t i = 0; i < n; ++i) {
        out.push_back(char(p[i] & 0xFF));
        out.push_back(char(p[i] >> 8));
      }
      return;
    case Encoding::Ansi:
      out += utf16_to_ansi(std::u16string_view(p, n));
      return;
    case Encoding::Utf8: {
      std::u16string units;
      if (s->pendingHigh) {
        units.push_back(s->pendingHigh);
        s->pendingHigh = 0;
      }
      units.append(p, n);
      // A first half at the end waits for its second half from the next call.
      if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
        s->pendingHigh = units.back();
        units.pop_back();
      }
      out += utf16_to_utf8(units);
      return;
    }
  }
}

bool write_units(FILE* f, const WCHAR* p, size_t n) {
  std::string bytes;
  encode_units(text_stream(f), p, n, bytes);
  return fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

WINT read_unit(FILE* f) {
  TextStream* s = text_stream(f);
  switch (encoding_of(s)) {
    case Encoding::Utf16Units:
    case Encoding::Utf16Text: {
      int lo = getc(f);
      if (lo == EOF) return U16EOF;
      int hi = getc(f);
      if (hi == EOF) return U16EOF;
      return WINT(lo | (hi << 8));
    }
    case Encoding::Ansi: {
      int b = getc(f);
      if (b == EOF) return U16EOF;
      char ch = char(b);
      std::u16string w = ansi_to_utf16(std::string_view(&ch, 1));
      return w.empty() ? WINT(0xFFFD) : WINT(w[0]);
    }
    case Encoding::Utf8: {
      if (s->pendingLow) {
        WINT low = s->pendingLow;
        s->pendingLow = 0;
        return low;
      }
      int b = getc(f);
      if (b == EOF) return U16EOF;
      int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
      std::string seq(1, char(b));
      for (int k = 1; k < len; ++k) {
        int c = getc(f);
        if (c == EOF) break;
        if ((c & 0xC0) != 0x80) {
          ungetc(c, f);  // belongs to the next character
          break;
        }
        seq.push_back(char(c));
      }
      std::u16string w = utf8_to_utf16(seq);
      if (w.empty()) return WINT(0xFFFD);
      if (w.size() > 1) s->pendingLow = w[1];
      return WINT(w[0]);
    }
  }
  return U16EOF;
}

}  // namespace
}  // namespace ovw

using namespace ovw;

FILE* _wfopen(LPCWSTR path, LPCWSTR mode) {
  Mode m;
  if (!path || !mode || !*path || !parse_mode(mode, m)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string host = ovw_host_path(path);
  if (host.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  bool writes = m.kind != 'r' || m.plus;
  struct stat st;
  if (writes && stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && is_read_only(st)) {
    errno = EACCES;  // the READONLY attribute holds for every user here, as on the platform
    return nullptr;
  }
  int flags = O_CLOEXEC | (m.plus ? O_RDWR : m.kind == 'r' ? O_RDONLY : O_WRONLY);
  if (m.kind == 'w') flags |= O_CREAT | O_TRUNC;
  if (m.kind == 'a') flags |= O_CREAT | O_APPEND;
  int fd = open(host.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return nullptr;
  }
  const char* cmode = m.kind == 'r' ? (m.plus ? "r+" : "r") : m.kind == 'w' ? (m.plus ? "w+" : "w") : (m.plus ? "a+" : "a");
  if (m.binary) {
    FILE* f = fdopen(fd, cmode);
    if (!f) {
      int e = errno;
      ::close(fd);
      errno = e;
    }
    return f;
  }

  auto* s = new TextStream;
  s->fd = fd;
  s->enc = m.ccs ? m.ccsEncoding : Encoding::Ansi;
  if (m.ccs) {
    off_t size = fstat(fd, &st) == 0 ? st.st_size : 0;
    if (size > 0) {
      // A mark at the start of the file decides over the ccs given (w has emptied the file).
      unsigned char bom[3] = {0, 0, 0};
      int peek = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
      ssize_t n = peek >= 0 ? pread(peek, bom, 3, 0) : 0;
      if (peek >= 0) ::close(peek);
      off_t skip = 0;
      if (n >= 2 && bom[0] == 0xFF && bom[1] == 0xFE) {
        s->enc = Encoding::Utf16Text;
        skip = 2;
      } else if (n == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF) {
        s->enc = Encoding::Utf8;
        skip = 3;
      }
      if (m.kind != 'a') lseek(fd, skip, SEEK_SET);
    } else if (m.kind != 'r') {
      static const char utf16Bom[] = {char(0xFF), char(0xFE)};
      static const char utf8Bom[] = {char(0xEF), char(0xBB), char(0xBF)};
      bool ok = s->enc == Encoding::Utf8 ? write_all(fd, utf8Bom, 3) : write_all(fd, utf16Bom, 2);
      if (!ok) {
        int e = errno;
        ::close(fd);
        delete s;
        errno = e;
        return nullptr;
      }
    }
  }
  cookie_io_functions_t io{cookie_read, cookie_write, cookie_seek, cookie_close};
  // Made outside the table's lock: the C library takes its own list lock here, and a stream's
  // lock is always taken before the table's.
  FILE* f = fopencookie(s, cmode, io);
  if (!f) {
    int e = errno;
    ::close(fd);
    delete s;
    errno = e;
    return nullptr;
  }
  s->file = f;
  std::lock_guard<std::mutex> lock(g_mu);
  g_streams[f] = s;
  g_count.fetch_add(1, std::memory_order_release);
  return f;
}

WINT u16fgetc(FILE* stream) {
  if (!stream) return U16EOF;
  flockfile(stream);
  WINT c = read_unit(stream);
  funlockfile(stream);
  return c;
}

WINT u16fputc(WCHAR c, FILE* stream) {
  if (!stream) return U16EOF;
  flockfile(stream);
  bool ok = write_units(stream, &c, 1);
  funlockfile(stream);
  return ok ? WINT(c) : U16EOF;
}

WINT u16ungetc(WINT c, FILE* stream) {
  if (!stream || c == U16EOF) return U16EOF;
  flockfile(stream);
  TextStream* s = text_stream(stream);
  std::string bytes;
  bool ok = true;
  if (s && s->enc == Encoding::Utf8) {
    if (c >= 0xD800 && c <= 0xDBFF && s->pendingLow) {
      // The first half of a pair whose second half is still held: push the whole character back.
      std::u16string pair{char16_t(c), s->pendingLow};
      s->pendingLow = 0;
      bytes = utf16_to_utf8(pair);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      ok = false;
    } else {
      bytes = utf16_to_utf8(std::u16string(1, char16_t(c)));
    }
  } else if (s && s->enc == Encoding::Ansi) {
    std::u16string one(1, char16_t(c));
    bytes = utf16_to_ansi(one);
    ok = ansi_to_utf16(bytes) == one;  // only characters the code page holds go back
  } else {
    bytes = {char(c & 0xFF), char(c >> 8)};
  }
  for (size_t i = bytes.size(); ok && i > 0; --i) ok = ungetc((unsigned char)bytes[i - 1], stream) != EOF;
  funlockfile(stream);
  return ok ? c : U16EOF;
}

WCHAR* u16fgets(WCHAR* buffer, int n, FILE* stream) {
  if (!buffer || n <= 0 || !stream) return nullptr;
  flockfile(stream);
  int i = 0;
  while (i < n - 1) {
    WINT c = read_unit(stream);
    if (c == U16EOF) break;
    buffer[i++] = WCHAR(c);
    if (c == u'\n') break;
  }
  funlockfile(stream);
  buffer[i] = 0;
  return (i == 0 && n > 1) ? nullptr : buffer;
}

int u16fputs(const WCHAR* s, FILE* stream) {
  if (!s || !stream) return -1;
  flockfile(stream);
  bool ok = write_units(stream, s, u16len(s));
  funlockfile(stream);
  return ok ? 0 : -1;
}

int u16vfprintf(FILE* stream, const WCHAR* format, va_list args) {
  if (!stream || !format) return -1;
  std::u16string text = u16vformat(format, args);
  flockfile(stream);
  bool ok = write_units(stream, text.data(), text.size());
  funlockfile(stream);
  return ok ? int(text.size()) : -1;
}

int u16fprintf(FILE* stream, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int r = u16vfprintf(stream, format, args);
  va_end(args);
  return r;
}

namespace {
int errno_from_last_error() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    default: return EACCES;
  }
}
}  // namespace

int _wremove(LPCWSTR path) {
  if (DeleteFileW(path)) return 0;
  errno = errno_from_last_error();
  return -1;
}

int _wrename(LPCWSTR oldPath, LPCWSTR newPath) {
  if (MoveFileExW(oldPath, newPath, MOVEFILE_COPY_ALLOWED)) return 0;
  errno = errno_from_last_error();
  return -1;
}

int _waccess(LPCWSTR path, int mode) {
  if (mode & ~6) {
    errno = EINVAL;
    return -1;
  }
  std::string host = path ? ovw_host_path(path) : std::string();
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) {
    errno = ENOENT;
    return -1;
  }
  if ((mode & 2) && is_read_only(st)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int _access(const char* path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  std::u16string wide(size_t(n > 0 ? n : 1), u'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
  return _waccess(wide.c_str(), mode);
}

bool ovw_file_exists(LPCWSTR path) {
  std::string host = path ? ovw_host_path(path) : std::string();
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0;
}
