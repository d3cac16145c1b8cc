// Mailslots on Unix datagram sockets in the user's runtime folder, one folder per machine name.
#include "text/ascii_case.h"
#include "files/mailslot_internal.h"
#include "files/path_util.h"
#include "files/runtime_folder.h"
#include "kernel/kernel_internal.h"
#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/mailslots.h"
#include "win32/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace ovw {

// Carries mailslots over Unix datagram sockets: a slot is a socket file at root/machine/slot, and
// one message is one datagram. A server end binds that path, moves arriving datagrams into its
// waiting list and serves reads and queries from the front of it; a client end holds an unbound
// socket and works out its target paths at each write. The file handle layer reaches both through
// mailslot_transfer, which picks the direction by the kind of end. The end's mutex covers its
// list, read timeout and times. A server's socket file lives as long as its MailslotEnd.
struct MailslotEnd {
  // boundPath is set only after a successful bind, so an end that failed to open never removes a
  // socket file belonging to another server.
  ~MailslotEnd() {
    if (fd >= 0) ::close(fd);
    if (!boundPath.empty()) ::unlink(boundPath.c_str());
  }
  std::mutex mu;
  int fd = -1;
  bool server = false;
  // Server: the socket it is bound to (removed when it closes), its limits and the messages taken
  // off the socket but not read yet.
  std::string boundPath;
  DWORD maxMessageSize = 0;
  DWORD readTimeout = 0;
  struct Message {
    std::string data;
    uint32_t uid = 0, pid = 0;  // the sending process and its user, as the kernel tells them
  };
  std::deque<Message> waiting;
  // Client: the machine ("*" every machine) and the slot's file name.
  std::string machine;
  std::string slotFile;
  FILETIME created{}, accessed{}, written{};
};

namespace {

FILETIME now_filetime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return ft;
}

// Can be empty, which each caller checks before building a path from it.
std::string slots_root() { return runtime_subfolder("mailslots"); }

// Splits "\\machine\mailslot\name" into machine and name; false when it is no mailslot name.
bool split_name(const std::u16string& full, std::string& machine, std::string& slot) {
  auto sep = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (full.size() < 3 || !sep(full[0]) || !sep(full[1])) return false;
  size_t end = 2;
  while (end < full.size() && !sep(full[end])) ++end;
  if (end == 2 || end == full.size()) return false;
  machine = utf16_to_utf8(full.substr(2, end - 2));
  const std::u16string rest = full.substr(end + 1);
  // "mailslot" takes indexes 0 to 7, its separator 8, and the name at least one more character, so
  // the rest must have 10 or more. For "\\.\mailslot\a" end is 3 and the rest is "mailslot\a",
  // exactly 10.
  if (rest.size() <= 9 || !sep(rest[8])) return false;
  if (ascii_lower(utf16_to_utf8(rest.substr(0, 8))) != "mailslot") return false;
  slot = utf16_to_utf8(rest.substr(9));
  return !slot.empty();
}

// The strict comparison leaves room for the terminator that address_of copies. Paths must pass
// this test before address_of is called, or the copy would run past sun_path.
bool fits_socket(const std::string& path) { return path.size() < sizeof(sockaddr_un{}.sun_path); }

sockaddr_un address_of(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return a;
}

// Whether a server is bound to path now (a socket file left by a dead one answers ECONNREFUSED).
bool live_socket(const std::string& path) {
  int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  sockaddr_un a = address_of(path);
  // Connecting a datagram socket sends nothing, so the probe leaves no message in the server's
  // queue.
  bool live = connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(probe);
  return live;
}

// Moves every datagram on the server's socket into its list (under end.mu), each with the sender's
// credentials, which the kernel attaches since the server asked for them (SO_PASSCRED).
void drain(MailslotEnd& end) {
  for (;;) {
    // Peeks with no buffer: MSG_TRUNC makes the result the datagram's full length, and MSG_PEEK
    // leaves it queued for the real read below. An empty queue ends the loop through EAGAIN.
    ssize_t size = recv(end.fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0) {
      if (errno == EINTR) continue;
      return;
    }
    MailslotEnd::Message msg;
    // Sized from the peek, so the message is not cut. An empty datagram gives size 0 and is still
    // received and listed as a message of its own.
    msg.data.assign(size_t(size), '\0');
    iovec iov{msg.data.data(), msg.data.size()};
    // The alignment is needed because the buffer is read through cmsghdr pointers.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = control;
    mh.msg_controllen = sizeof control;
    ssize_t got = recvmsg(end.fd, &mh, MSG_DONTWAIT);
    if (got < 0) return;
    msg.data.resize(size_t(got));
    msg.uid = 0xFFFFFFFFu;  // unknown unless the kernel says
    for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
        ucred cred;
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
        msg.uid = uint32_t(cred.uid);
        msg.pid = uint32_t(cred.pid);
      }
    end.waiting.push_back(std::move(msg));
    end.written = now_filetime();
  }
}

// Waits for a datagram on the server's socket until the clock reaches deadline (kNoDeadline: no
// limit). In test mode a wait that nothing answers at once moves the clock to its deadline.
bool wait_for_message(MailslotEnd& end, uint64_t deadline) {
  for (;;) {
    // Draining before looking at the clock lets a read with timeout 0 still return a message that
    // has already arrived.
    drain(end);
    if (!end.waiting.empty()) return true;
    const uint64_t now = clock_now_ms();
    if (deadline != kNoDeadline && now >= deadline) return false;
    // The test clock would not advance during a poll, so it is moved straight to the deadline and
    // the socket gets one last look.
    if (deadline != kNoDeadline && clock_test_mode()) {
      clock_sleep(deadline - now);
      drain(end);
      return !end.waiting.empty();
    }
    // Slices, so that a clock moved by a test or a far deadline is noticed.
    const uint64_t slice = deadline == kNoDeadline ? 200 : std::min<uint64_t>(deadline - now, 200);
    // The result of poll is not needed: after a datagram, a timeout or a signal the loop drains
    // and checks the clock again.
    pollfd p{end.fd, POLLIN, 0};
    poll(&p, 1, int(slice));
  }
}

BOOL server_read(MailslotEnd& end, char* buffer, DWORD count, LPDWORD done) {
  std::lock_guard<std::mutex> lk(end.mu);
  const uint64_t start = clock_now_ms();
  // The relative timeout becomes a fixed end time here, so waking up early does not extend the
  // wait.
  const uint64_t deadline = end.readTimeout == MAILSLOT_WAIT_FOREVER ? kNoDeadline : start + end.readTimeout;
  if (!wait_for_message(end, deadline)) {
    SetLastError(ERROR_SEM_TIMEOUT);
    return FALSE;
  }
  const std::string& msg = end.waiting.front().data;
  // The message stays at the front of the list, so the caller can ask GetMailslotInfo for its size
  // and read again with a larger buffer.
  if (msg.size() > count) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, msg.data(), msg.size());
  if (done) *done = DWORD(msg.size());
  // msg refers into this front element, so it must not be used after the pop.
  end.waiting.pop_front();
  end.accessed = now_filetime();
  return TRUE;
}

// The sockets a client writes to: one machine's slot, or the slot in every machine's folder.
std::vector<std::string> targets(const MailslotEnd& end) {
  std::vector<std::string> out;
  const std::string root = slots_root();
  if (root.empty()) return out;
  if (end.machine != "*") {
    out.push_back(root + "/" + file_part(end.machine) + "/" + end.slotFile);
    return out;
  }
  // The folders are listed anew at each write, so machines that appeared after the handle was
  // opened are included. Names starting with a dot are skipped, among them "." and "..".
  if (DIR* d = opendir(root.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(root + "/" + e->d_name + "/" + end.slotFile);
    closedir(d);
  }
  return out;
}

// Sends the same bytes to each target and succeeds for this machine's slot only if a send went
// through. For another machine or "*" it reports the full count even when there was no target.
BOOL client_write(MailslotEnd& end, const char* buffer, DWORD count, LPDWORD done) {
  std::lock_guard<std::mutex> lk(end.mu);
  const bool local = end.machine == this_machine();
  bool sent = false;
  // Starting from ENOENT makes a write with no usable target report ERROR_FILE_NOT_FOUND.
  int lastErrno = ENOENT;
  for (const std::string& path : targets(end)) {
    if (!fits_socket(path)) continue;
    sockaddr_un a = address_of(path);
    // A datagram goes out whole or not at all, so anything but the full count is a failure.
    if (sendto(end.fd, buffer, count, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a) == ssize_t(count))
      sent = true;
    else
      lastErrno = errno;
  }
  // A write to another machine or to all of them is not confirmed on the platform either; one to
  // this machine's slot fails when the slot is gone.
  if (local && !sent) {
    SetLastError(lastErrno == EMSGSIZE ? ERROR_BAD_LENGTH : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (done) *done = count;
  end.written = now_filetime();
  return TRUE;
}

}  // namespace

bool is_mailslot_name(LPCWSTR name) {
  if (!name) return false;
  std::string machine, slot;
  return split_name(name, machine, slot);
}

HANDLE mailslot_open_client(LPCWSTR name, DWORD desiredAccess) {
  std::string machine, slot;
  if (!split_name(name, machine, slot)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  if (desiredAccess & (GENERIC_READ | GENERIC_ALL)) {
    SetLastError(ERROR_ACCESS_DENIED);  // a slot is read only through its server's handle
    return INVALID_HANDLE_VALUE;
  }
  auto end = std::make_shared<MailslotEnd>();
  // "." becomes this machine's own name and other names are upper-cased, so the comparisons with
  // this_machine() here and in client_write treat all spellings alike. "*" is kept as the mark for
  // every machine.
  end->machine = machine == "." ? this_machine() : (machine == "*" ? machine : ascii_upper(machine));
  end->slotFile = file_part(slot);
  const std::string root = slots_root();
  if (root.empty()) return INVALID_HANDLE_VALUE;
  // Only a slot on this machine is checked for a running server. Opening another machine's slot or
  // "*" succeeds without one.
  if (end->machine == this_machine()) {
    const std::string path = root + "/" + file_part(end->machine) + "/" + end->slotFile;
    if (!fits_socket(path) || !live_socket(path)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  // The socket is neither bound nor connected; client_write gives an address with each send.
  end->fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (end->fd < 0) {
    SetLastError(win_error_from_errno(errno));
    return INVALID_HANDLE_VALUE;
  }
  end->created = end->accessed = end->written = now_filetime();
  return file_handle_for_mailslot(std::move(end), desiredAccess);
}

// Finds the slot by probing its socket, so a socket file left by a dead server does not count. "*"
// is not accepted, since it is not this machine's name.
bool mailslot_served(LPCWSTR name, std::u16string& slotName) {
  std::string machine, slot;
  if (!name || !split_name(name, machine, slot)) return false;
  if (machine != "." && ascii_upper(machine) != this_machine()) return false;
  const std::string root = slots_root();
  if (root.empty()) return false;
  const std::string path = root + "/" + file_part(this_machine()) + "/" + file_part(slot);
  if (!fits_socket(path) || !live_socket(path)) return false;
  // Returns the name as the caller wrote it, not the file_part form used on disk.
  slotName = utf8_to_utf16(slot);
  return true;
}

BOOL mailslot_transfer(MailslotEnd& end, bool writing, char* buffer, DWORD count, LPDWORD done) {
  // True for a server that writes and for a client that reads: a server end only reads and a
  // client end only writes.
  if (writing != !end.server) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return writing ? client_write(end, buffer, count, done) : server_read(end, buffer, count, done);
}

void mailslot_times(MailslotEnd& end, FILETIME& creation, FILETIME& access, FILETIME& write) {
  std::lock_guard<std::mutex> lk(end.mu);
  creation = end.created;
  access = end.accessed;
  write = end.written;
}

}  // namespace ovw

using namespace ovw;

HANDLE CreateMailslotW(LPCWSTR name, DWORD maxMessageSize, DWORD readTimeout, LPSECURITY_ATTRIBUTES) {
  std::string machine, slot;
  // A server can create slots only on its own machine, so the machine part has to be ".".
  if (!name || !split_name(name, machine, slot) || machine != ".") {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const std::string root = slots_root();
  if (root.empty()) return INVALID_HANDLE_VALUE;
  const std::string folder = root + "/" + file_part(this_machine());
  // The machine's folder must be in place before bind, which creates the socket file but no
  // folders.
  if (!private_folder(folder)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = folder + "/" + file_part(slot);
  if (!fits_socket(path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  auto end = std::make_shared<MailslotEnd>();
  end->server = true;
  end->maxMessageSize = maxMessageSize;
  end->readTimeout = readTimeout;
  end->fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (end->fd < 0) {
    SetLastError(win_error_from_errno(errno));
    return INVALID_HANDLE_VALUE;
  }
  const int passCredentials = 1;
  // Set before bind, because datagrams can arrive as soon as the name exists and their credentials
  // are wanted from the first one.
  setsockopt(end->fd, SOL_SOCKET, SO_PASSCRED, &passCredentials, sizeof passCredentials);
  sockaddr_un a = address_of(path);
  if (bind(end->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // A name in use is refused only when something answers on it. Otherwise the socket file is a
    // leftover, and bind would keep failing until it is removed.
    if (errno != EADDRINUSE || live_socket(path)) {
      SetLastError(errno == EADDRINUSE ? ERROR_ALREADY_EXISTS : win_error_from_errno(errno));
      return INVALID_HANDLE_VALUE;
    }
    // Left behind by a server that ended without closing: take the name over.
    ::unlink(path.c_str());
    if (bind(end->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      SetLastError(errno == EADDRINUSE ? ERROR_ALREADY_EXISTS : win_error_from_errno(errno));
      return INVALID_HANDLE_VALUE;
    }
  }
  // From here on the end owns the socket file and its destructor removes it.
  end->boundPath = path;
  end->created = end->accessed = end->written = now_filetime();
  return file_handle_for_mailslot(std::move(end), GENERIC_READ);
}

BOOL GetMailslotInfo(HANDLE slot, LPDWORD maxMessageSize, LPDWORD nextSize, LPDWORD messageCount,
                     LPDWORD readTimeout) {
  auto end = mailslot_of_handle(slot);
  if (!end) return FALSE;
  if (!end->server) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(end->mu);
  // Messages still on the socket are not in the list yet, so without this the count and next size
  // would lag behind what has arrived.
  drain(*end);
  if (maxMessageSize) *maxMessageSize = end->maxMessageSize;
  // An empty message reports size 0, which is why an empty list needs the separate value
  // MAILSLOT_NO_MESSAGE.
  if (nextSize) *nextSize = end->waiting.empty() ? MAILSLOT_NO_MESSAGE : DWORD(end->waiting.front().data.size());
  if (messageCount) *messageCount = DWORD(end->waiting.size());
  if (readTimeout) *readTimeout = end->readTimeout;
  return TRUE;
}

BOOL SetMailslotInfo(HANDLE slot, DWORD readTimeout) {
  auto end = mailslot_of_handle(slot);
  if (!end) return FALSE;
  if (!end->server) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(end->mu);
  // server_read turns the timeout into a deadline when it starts, so the new value applies to
  // reads that begin after this.
  end->readTimeout = readTimeout;
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = utf8_to_utf16(this_machine());
  // The two outcomes count differently: a failure stores the size needed with the terminator, a
  // success the length without it. For "HOST" a size of 4 fails and becomes 5; a size of 5
  // succeeds and becomes 4.
  if (!buffer || *size <= name.size()) {
    *size = DWORD(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = DWORD(name.size());
  return TRUE;
}

// Looks at the front message without removing it, so it describes the one the next read returns.
// Call it before that read; afterwards it speaks of the following message.
bool ovw::mailslot_next_sender(HANDLE slot, uint32_t* uid, uint32_t* pid) {
  auto end = mailslot_of_handle(slot);
  if (!end || !end->server) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard<std::mutex> lk(end->mu);
  drain(*end);
  // Does not wait: an empty list gives false, and so does a message that came without credentials.
  if (end->waiting.empty() || end->waiting.front().uid == 0xFFFFFFFFu) return false;
  if (uid) *uid = end->waiting.front().uid;
  if (pid) *pid = end->waiting.front().pid;
  return true;
}

// False also when no message is waiting or its sender is unknown, so false alone does not prove
// that another user sent it.
bool ovw::mailslot_next_sender_is_own_user(HANDLE slot) {
  uint32_t uid = 0;
  return mailslot_next_sender(slot, &uid, nullptr) && uid == uint32_t(getuid());
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Sizes here count bytes of the converted text, which can differ from the number of UTF-16 units
  // in GetComputerNameW.
  const std::string name = utf16_to_ansi(utf8_to_utf16(this_machine()));
  if (!buffer || *size <= name.size()) {
    *size = DWORD(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = DWORD(name.size());
  return TRUE;
}
