// File handles: CreateFileW and the calls on an open file.
#include "file_util.h"
#include "handles.h"
#include "mailslot_internal.h"
#include "path_util.h"
#include "win32/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace ovw {
namespace {

// Declared ahead because the table below stores pointers to it before the type is complete.
struct FileObject;

// The files open through handles, by host file identity, with what each open asked and allowed:
// an open is refused while it and an open already there do not allow each other's access, as the
// platform's share modes do. The lock is held from the check until the new open is listed.
using FileIdentity = std::pair<dev_t, ino_t>;
// A static inside a function is built on first use, so the lock is ready even for an open made
// while other static objects are still being built.
std::mutex& share_lock() {
  static std::mutex mu;
  return mu;
}
// Keyed by device and inode instead of by path, so that two hard links to one file meet under the
// same key; one key may hold several opens. The pointers own nothing: an object takes itself out
// in its destructor, so an entry must be used only while share_lock is held.
std::multimap<FileIdentity, const FileObject*>& open_files() {
  static std::multimap<FileIdentity, const FileObject*> files;
  return files;
}

// Stands for either a host file (fd set) or a mailslot end (mailslot set, fd -1). It is held by
// shared_ptr, so a call that got it from file_of keeps fd open until it returns, even if another
// thread closes the handle meanwhile.
struct FileObject : Object {
  FileObject() : Object(ObjKind::File) {}
  // Closing the handle (CloseHandle removes it from the table) closes the host file, and deletes it
  // when it was opened for deletion on close.
  ~FileObject() override {
    // The entry must be gone before this memory is freed, or sharing_allows would follow a dead
    // pointer. Other opens of the same file share the key, so the right entry is found by address.
    if (listed) {
      std::lock_guard<std::mutex> lk(share_lock());
      auto range = open_files().equal_range(identity);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second == this) {
          open_files().erase(it);
          break;
        }
    }
    if (fd >= 0) ::close(fd);
    if (deleteOnClose) ::unlink(hostPath.c_str());
  }
  FileIdentity identity{};
  // True once the object is in open_files(). It stays false for folders and mailslots, whose
  // destructor then does not take the lock.
  bool listed = false;
  int fd = -1;
  std::string hostPath;
  DWORD access = 0;
  DWORD shareMode = 0;
  bool deleteOnClose = false;
  std::shared_ptr<MailslotEnd> mailslot;  // set for a mailslot's server or client (fd stays -1)
  bool canRead() const { return access & (GENERIC_READ | GENERIC_ALL); }
  bool canWrite() const { return access & (GENERIC_WRITE | GENERIC_ALL); }
};

// On null the last error is already set, so callers only return their own failure value.
std::shared_ptr<FileObject> file_of(HANDLE h) {
  auto f = handle_get<FileObject>(h, ObjKind::File);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

bool reads(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL); }
bool writes(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL); }

// Whether an open with this access and share mode may join the opens of the file already there
// (share_lock held). Opens for attributes only (no read or write access) never conflict.
bool sharing_allows(const FileIdentity& id, DWORD access, DWORD shareMode) {
  if (!reads(access) && !writes(access)) return true;
  auto range = open_files().equal_range(id);
  for (auto it = range.first; it != range.second; ++it) {
    const FileObject& other = *it->second;
    // An open for attributes only takes part in no conflict from this side either, whatever share
    // mode it gave.
    if (!reads(other.access) && !writes(other.access)) continue;
    // The test runs both ways. Say a reader that shares only FILE_SHARE_READ is there: a new
    // writer fails on the second condition, and a new reader that shares only FILE_SHARE_WRITE
    // fails on the third.
    if ((reads(access) && !(other.shareMode & FILE_SHARE_READ)) ||
        (writes(access) && !(other.shareMode & FILE_SHARE_WRITE)) ||
        (reads(other.access) && !(shareMode & FILE_SHARE_READ)) ||
        (writes(other.access) && !(shareMode & FILE_SHARE_WRITE)))
      return false;
  }
  return true;
}

// GENERIC_ALL counts as both read and write. Access with neither still gives O_RDONLY, because the
// host has to open the file in some mode.
int open_flags(DWORD access) {
  bool r = access & (GENERIC_READ | GENERIC_ALL);
  bool w = access & (GENERIC_WRITE | GENERIC_ALL);
  return (w ? (r ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC;
}

bool seek_to(int fd, LPOVERLAPPED ov) {
  if (!ov) return true;
  // The offset comes in two 32-bit halves: OffsetHigh 1 with Offset 16 is position 4294967312. The
  // file pointer itself is moved, so after the transfer it stands behind the last byte moved.
  off_t pos = off_t((uint64_t(ov->OffsetHigh) << 32) | ov->Offset);
  return lseek(fd, pos, SEEK_SET) >= 0;
}

// ReadFile and WriteFile: the whole count at the file pointer (or at the OVERLAPPED's offset),
// short only at the end of the file.
BOOL transfer(HANDLE file, bool writing, char* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) {
  // Cleared first, so that a caller reading the count after an early failure finds 0.
  if (done) *done = 0;
  auto f = file_of(file);
  if (!f) return FALSE;
  // Tested against the access asked for, not left to the host: an open for attributes only has a
  // readable fd, yet ReadFile on it must fail.
  if (!(writing ? f->canWrite() : f->canRead())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Has to come before the seek, since a mailslot has no fd to seek on.
  if (f->mailslot) return mailslot_transfer(*f->mailslot, writing, buffer, count, done);
  if (!seek_to(f->fd, ov)) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  DWORD moved = 0;
  // The host may move fewer bytes than asked. If 10000 are wanted and the first call moves 4096,
  // the next asks for 5904 at buffer + 4096. A count of 0 skips the loop and succeeds.
  while (moved < count) {
    ssize_t n = writing ? ::write(f->fd, buffer + moved, count - moved) : ::read(f->fd, buffer + moved, count - moved);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes moved by earlier rounds are still reported along with the failure.
      if (done) *done = moved;
      SetLastError(win_error_from_errno(errno));
      return FALSE;
    }
    // At the end of the file the call succeeds with a short count, or with 0, which is how a
    // reader notices the end.
    if (n == 0) break;
    moved += DWORD(n);
  }
  if (done) *done = moved;
  return TRUE;
}

// Only works out the new position; the callers do the seek, which lets SetFilePointer refuse a
// position before anything has moved. newPos is written on success alone, and false comes with the
// last error set.
bool move_pointer(FileObject& f, int64_t distance, DWORD method, int64_t& newPos) {
  int64_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(f.fd, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      base = fstat(f.fd, &st) == 0 ? st.st_size : -1;
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  // Here errno is still that of the failed lseek or fstat. A mailslot's fd of -1 ends up here for
  // FILE_CURRENT and FILE_END.
  if (base < 0) {
    SetLastError(win_error_from_errno(errno));
    return false;
  }
  // From position 100 a distance of -150 would give -50 and is refused. A position past the end is
  // accepted; the file does not grow until something is written there or SetEndOfFile is called.
  if ((distance < 0 && base + distance < 0)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  newPos = base + distance;
  return true;
}

}  // namespace

// Wraps a mailslot end in a FileObject so that ReadFile, WriteFile and GetFileTime take the same
// kind of handle. With fd at -1 and listed false, the destructor has no host file to close and no
// entry to remove.
HANDLE file_handle_for_mailslot(std::shared_ptr<MailslotEnd> end, DWORD access) {
  auto f = std::make_shared<FileObject>();
  f->mailslot = std::move(end);
  f->access = access;
  uintptr_t h = handle_insert(std::move(f));
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  return handle_of<HANDLE>(h);
}

// A handle to an ordinary file is refused just like an unknown one, with ERROR_INVALID_HANDLE.
std::shared_ptr<MailslotEnd> mailslot_of_handle(HANDLE h) {
  auto f = handle_get<FileObject>(h, ObjKind::File);
  if (!f || !f->mailslot) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return f->mailslot;
}

}  // namespace ovw

using namespace ovw;

// The order matters: mailslot names are split off before any host path is made, arguments and
// attributes are checked before the share lock is taken, and the lock then covers the share check,
// the host open and the listing as one step.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE) {
  if (is_mailslot_name(fileName)) {
    if (disposition != OPEN_EXISTING) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    return mailslot_open_client(fileName, desiredAccess);
  }
  std::string host;
  if (!host_path_for(fileName, host)) return INVALID_HANDLE_VALUE;
  // Relies on the five dispositions being consecutive numbers, from CREATE_NEW (1) to
  // TRUNCATE_EXISTING (5).
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  bool wantsWrite = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  if (disposition == TRUNCATE_EXISTING && !wantsWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (stat(host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      // A folder opens only for its attributes and times, and only when the caller says so.
      if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || wantsWrite || disposition == CREATE_NEW ||
          disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
        SetLastError(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
    } else if (is_read_only(st) && disposition != CREATE_NEW &&
               (wantsWrite || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
      // Decided from the mode bits because the host would let a privileged user write anyway.
      // CREATE_NEW is let through so that O_EXCL can report that the file exists.
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }

  // Checked before the host open, which may already cut the file that another open holds.
  std::unique_lock<std::mutex> shareGuard(share_lock());
  // Looked up again under the lock, since the first stat was made outside it. A name that is not
  // there yet has no opens to conflict with.
  struct stat before;
  if (stat(host.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
      !sharing_allows({before.st_dev, before.st_ino}, desiredAccess, shareMode)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }

  int base = open_flags(desiredAccess);
  // Used only if the open creates the file, and reduced by the process umask. Even with 0444 this
  // fd stays writable, because the mode is applied to later opens.
  mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = -1;
  bool existed = false;
  switch (disposition) {
    case CREATE_NEW:
      fd = open(host.c_str(), base | O_CREAT | O_EXCL, mode);
      if (fd < 0 && errno == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      break;
    case OPEN_EXISTING:
      fd = open(host.c_str(), base);
      existed = true;
      break;
    case TRUNCATE_EXISTING:
      fd = open(host.c_str(), base | O_TRUNC);
      existed = true;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // Create first, so that "did it exist" is the answer of one host call, not of a race.
      for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        // A round creates the file or, on EEXIST, opens the one that is there; ENOENT then means
        // it vanished in between, so another round is tried. The limit matters for a link that
        // points at nothing: it gives EEXIST and then ENOENT in each round, and after eight is
        // reported as missing.
        fd = open(host.c_str(), base | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) break;
        fd = open(host.c_str(), base | (disposition == CREATE_ALWAYS ? O_TRUNC : 0));
        if (fd >= 0) existed = true;
        else if (errno != ENOENT) break;
      }
      break;
  }
  if (fd < 0) {
    set_error_from_errno(errno, host);
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_shared<FileObject>();
  f->fd = fd;
  f->hostPath = host;
  f->access = desiredAccess;
  f->shareMode = shareMode;
  f->deleteOnClose = flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
  struct stat opened;
  // The identity is read from fd, not from the path, which may name another file by now. Anything
  // but a regular file stays unlisted and so takes no part in sharing.
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    f->identity = {opened.st_dev, opened.st_ino};
    open_files().emplace(f->identity, f.get());
    f->listed = true;
  }
  // Must be released before handle_insert: if the insert fails and drops the last reference, the
  // destructor takes this same lock and would wait for ever.
  shareGuard.unlock();
  uintptr_t h = handle_insert(std::move(f));
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  bool reportsExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  // The last error is set on success too, because callers of CREATE_ALWAYS and OPEN_ALWAYS learn
  // from it whether the file was already there.
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle_of<HANDLE>(h);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  return transfer(file, false, static_cast<char*>(buffer), toRead, bytesRead, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  return transfer(file, true, static_cast<char*>(const_cast<void*>(buffer)), toWrite, written, overlapped);
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  auto f = file_of(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part the two halves form one signed 64-bit distance: high -1 and low 0xFFFFFFF6
  // make -10. Without it the low part alone is signed. The unsigned casts keep a negative low half
  // from spilling into the high one.
  int64_t dist = distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                              : int64_t(distance);
  int64_t pos;
  if (!move_pointer(*f, dist, moveMethod, pos)) return INVALID_SET_FILE_POINTER;
  // Without a high part the caller can only take a position below 4 GB.
  if (!distanceHigh && pos > int64_t(0xFFFFFFFEu)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(f->fd, off_t(pos), SEEK_SET) < 0) {
    SetLastError(win_error_from_errno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = LONG(uint64_t(pos) >> 32);
  // A position whose low part is INVALID_SET_FILE_POINTER is told from a failure by the last error.
  SetLastError(NO_ERROR);
  return DWORD(uint64_t(pos) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod) {
  auto f = file_of(file);
  if (!f) return FALSE;
  int64_t pos;
  if (!move_pointer(*f, distance.QuadPart, moveMethod, pos)) return FALSE;
  if (lseek(f->fd, off_t(pos), SEEK_SET) < 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  if (newPosition) newPosition->QuadPart = pos;
  return TRUE;
}

// Makes the file end at the file pointer. With 100 bytes and the pointer at 40, 40 bytes remain;
// with the pointer at 200, the added 100 bytes read as zeros.
BOOL SetEndOfFile(HANDLE file) {
  auto f = file_of(file);
  if (!f) return FALSE;
  if (!f->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = file_of(file);
  if (!f) return FALSE;
  if (!f->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The host gives EINVAL for files that cannot be synced, such as pipes; that counts as success.
  if (fsync(f->fd) != 0 && errno != EINVAL) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = file_of(file);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(win_error_from_errno(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = uint64_t(st.st_size);
  if (sizeHigh) *sizeHigh = DWORD(size >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so the cleared last error is what marks it
  // as a real size.
  SetLastError(NO_ERROR);
  return DWORD(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  auto f = file_of(file);
  if (!f) return FALSE;
  struct stat st;
  // The null test comes first, so fstat is skipped and errno is not consulted for a bad argument.
  if (!size || fstat(f->fd, &st) != 0) {
    SetLastError(size ? win_error_from_errno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size->QuadPart = st.st_size;
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = file_of(file);
  if (!f) return FALSE;
  // Filled in locals first, so that a failure leaves the caller's times untouched and any of the
  // three pointers may be null.
  FILETIME c, a, w;
  if (f->mailslot) {
    mailslot_times(*f->mailslot, c, a, w);
  } else if (!host_file_times(f->fd, "", AT_EMPTY_PATH, c, a, w)) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  if (creation) *creation = c;
  if (lastAccess) *lastAccess = a;
  if (lastWrite) *lastWrite = w;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto f = file_of(file);
  if (!f) return FALSE;
  // A null time, or one of all zeros or all ones, leaves that time as it is.
  auto pick = [](const FILETIME* ft) {
    // UTIME_OMIT in tv_nsec tells futimens to leave that time alone; tv_sec is then ignored.
    struct timespec s{};
    bool keep = !ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
                (ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu);
    if (keep)
      s.tv_nsec = UTIME_OMIT;
    else
      s = timespec_from_filetime(*ft);
    return s;
  };
  // futimens takes the access time first and the modification time second.
  struct timespec times[2] = {pick(lastAccess), pick(lastWrite)};
  if (futimens(f->fd, times) != 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}
