/*
 * Holds an archive's sections in memory between a load and a write. Load fills the list from a
 * file, WriteSection replaces or appends one entry in it, and WriteArchive puts the whole list on
 * disk, so no change reaches a file before that last call. An existing file that cannot be read as
 * an archive sets a flag, and both write methods then return 0 until another Load clears it.
 */
#include "SMArchive.h"

#include "archive_sections.h"

#include <win32/paths.h>
#include <win32/text.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

using smarchive::Section;

struct SM_ARCHIVE::Sections {
  std::vector<Section> list;
  bool unreadable = false;  // an existing file was not an archive: nothing may be written over it
};

namespace {

std::string host_path_of(const char* path) {
  if (!path || !*path) return {};
  return ovw_host_path(utf8_to_utf16(path));
}

bool read_all(int fd, unsigned char* out, size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, out, n);
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 means the file ended before n bytes came, for example because it shrank after
    // its size was taken.
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool write_all(int fd, const unsigned char* data, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// A name beside the target that no other writer uses at the same time.
std::string temporary_name(const std::string& target) {
  // The process id keeps programs apart and the atomic counter keeps calls within one program
  // apart, across threads too.
  static std::atomic<unsigned> counter{0};
  return target + ".~" + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

}  // namespace

SM_ARCHIVE::SM_ARCHIVE() : m_sections(new Sections) {}

SM_ARCHIVE::~SM_ARCHIVE() { delete m_sections; }

int SM_ARCHIVE::Load(const char* path) {
  m_sections->list.clear();
  m_sections->unreadable = false;
  const std::string host = host_path_of(path);
  if (host.empty()) return 1;  // nothing to keep; writing to no path fails there
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 1;  // a new archive
    m_sections->unreadable = true;
    return 0;
  }
  struct stat st;
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= smarchive::kMaxArchiveBytes;
  if (ok) {
    std::vector<unsigned char> bytes(static_cast<size_t>(st.st_size));
    ok = read_all(fd, bytes.data(), bytes.size()) && smarchive::parse_archive(bytes.data(), bytes.size(), &m_sections->list);
  }
  ::close(fd);
  m_sections->unreadable = !ok;
  return ok ? 1 : 0;
}

int SM_ARCHIVE::WriteSection(const char* tag, const void* data, DWORD size, int flags) {
  if (m_sections->unreadable || !tag || flags != 0 || (!data && size != 0)) return 0;
  if (std::strlen(tag) != 4) return 0;
  std::vector<Section>& list = m_sections->list;
  Section* slot = nullptr;
  for (Section& s : list)
    if (std::memcmp(s.tag, tag, 4) == 0) slot = &s;
  // The file size without the section being replaced. With a single 5-byte section the file is 8 +
  // 8 + 5 = 21 bytes; giving it 3 bytes makes this 21 - 13 = 8, and the next line tests 8 + 8 + 3
  // = 19. The sums are 64-bit, so a size near the DWORD maximum does not wrap.
  const uint64_t without = smarchive::archive_size(list) - (slot ? smarchive::kSectionHeadBytes + slot->bytes.size() : 0);
  if (without + smarchive::kSectionHeadBytes + size > smarchive::kMaxArchiveBytes) return 0;
  if (!slot && list.size() >= smarchive::kMaxSections) return 0;  // the file could not be read back
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!slot) {
    list.push_back({});
    slot = &list.back();
    std::memcpy(slot->tag, tag, 4);
  }
  slot->bytes.assign(bytes, bytes + size);
  return 1;
}

int SM_ARCHIVE::WriteArchive(const char* path) {
  if (m_sections->unreadable) return 0;
  const std::string host = host_path_of(path);
  if (host.empty()) return 0;
  struct stat st;
  // A read-only file is not replaced, whoever runs the program (as the platform refuses it).
  if (::stat(host.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0)) return 0;
  const std::vector<unsigned char> bytes = smarchive::archive_bytes(m_sections->list);
  const std::string temp = temporary_name(host);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  // The bytes are flushed before the rename, so the target's name does not come to stand for data
  // that is still unwritten.
  bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failed write; its own error also counts as a
  // failure.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), host.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok ? 1 : 0;
}

SM_PAN_ARCHIVE::SM_PAN_ARCHIVE(const char* path) { Load(path); }
