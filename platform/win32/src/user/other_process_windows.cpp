// Publishing this process's top-level windows and reading those of the user's other processes.
#include "other_process_windows.h"

#include "files/runtime_folder.h"
#include "handles.h"
#include "user_internal.h"
#include "win32/text.h"
#include "win32/user.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <cstring>

namespace ovw {
namespace {

// Foreign handles: the process id and the window's line in its file, with low bits 2 so that the
// handle table never takes them for its own.
constexpr uintptr_t kForeignTag = 2;

HWND foreign_handle(DWORD pid, size_t line) {
  return reinterpret_cast<HWND>((uintptr_t(pid) << 32) | (uintptr_t(line) << 2) | kForeignTag);
}

bool decode(HWND h, DWORD& pid, size_t& line) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if ((v & 3) != kForeignTag || (v >> 32) == 0) return false;
  pid = DWORD(v >> 32);
  line = size_t((v & 0xFFFFFFFFu) >> 2);
  return true;
}

// A window of another process known here by its handle there (adopt_process_window).
struct AdoptedWindow : Object {
  AdoptedWindow(DWORD p, uint64_t r, HWND up) : Object(ObjKind::Other), pid(p), remote(r), parent(up) {}
  const DWORD pid;
  const uint64_t remote;
  const HWND parent;
};
std::mutex g_adoptedMutex;
std::map<std::pair<DWORD, uint64_t>, HWND> g_adopted;

std::shared_ptr<AdoptedWindow> adopted(HWND h) {
  return std::dynamic_pointer_cast<AdoptedWindow>(handle_lookup(reinterpret_cast<uintptr_t>(h)));
}

// The desktop's folder: OV_DESKTOP when it names a folder (a path from the root), else the
// machine's folder of the user's runtime folder, with OV_DESKTOP's name below it when set.
std::string machine_folder() {
  const char* desktop = std::getenv("OV_DESKTOP");
  if (desktop && desktop[0] == '/') {
    const std::string folder = std::string(desktop) + "/" + file_part(this_machine());
    return private_folder(desktop) && private_folder(folder) ? folder : std::string();
  }
  const std::string root = runtime_subfolder("windows");
  if (root.empty()) return {};
  std::string folder = root + "/" + file_part(this_machine());
  if (!private_folder(folder)) return {};
  if (desktop && *desktop) {
    folder += "/" + file_part(desktop);
    if (!private_folder(folder)) return {};
  }
  return folder;
}

// The process's start time (clock ticks after boot), so that a reused process id is not taken for
// the process that published; empty when the process is gone.
std::string start_time(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) return field;
  return {};
}

// One published window: its minimised state, class and title.
struct Published {
  bool iconic = false;
  std::u16string className, title;
};

std::string clean(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
  return utf16_to_utf8(text);
}

// The windows another process published, when it still lives.
bool read_published(pid_t pid, std::vector<Published>& windows) {
  const std::string folder = machine_folder();
  if (folder.empty()) return false;
  std::ifstream in(folder + "/" + std::to_string(pid));
  std::string started, line;
  if (!std::getline(in, started) || started.empty() || started != start_time(pid)) return false;
  windows.clear();
  while (std::getline(in, line)) {
    Published p;
    const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    p.iconic = line.compare(0, a, "i") == 0;
    p.className = utf8_to_utf16(line.substr(a + 1, b - a - 1));
    p.title = utf8_to_utf16(line.substr(b + 1));
    windows.push_back(std::move(p));
  }
  return true;
}

// A request to a window of another process, as its inbox receives it.
struct Request {
  uint32_t kind = 0;  // kPost, kShow, kForeground
  uint32_t line = 0;  // the window's line in the process's file
  uint32_t msg = 0;
  uint32_t pad = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t handle = 0;  // kPostToHandle: the window's handle in the receiving process
};
enum : uint32_t { kPost = 1, kShow = 2, kForeground = 3, kPostToHandle = 4 };

// Messages posted to a window by its handle, waiting for the window's thread: the message and the
// process that sent it (as the kernel reports the sender).
struct Relayed {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD sender = 0;
};
std::mutex g_relayMutex;
std::map<uint64_t, Relayed> g_relayed;
uint64_t g_nextRelay = 1;
thread_local DWORD t_sender = 0;

std::string inbox_path(const std::string& folder, pid_t pid) { return folder + "/" + std::to_string(pid) + ".in"; }

std::mutex g_publishMutex;
std::string g_published;  // what the file holds now
std::string g_publishedPath;
std::vector<HWND> g_publishedWindows;  // the windows of the file's lines, in order
std::string g_inboxPath;

// The file and the inbox go with the process (one that dies without exiting leaves them to the
// next reader).
void remove_published() {
  if (!g_publishedPath.empty()) ::unlink(g_publishedPath.c_str());
  if (!g_inboxPath.empty()) ::unlink(g_inboxPath.c_str());
}

// The message that carries another process's ShowWindow and SetForegroundWindow to the window's
// thread.
UINT call_message() {
  static const UINT m = RegisterWindowMessageW(u"OvwCallFromOtherProcess");
  return m;
}

// Reads the inbox for the life of the process: posted messages go to the window's queue, calls
// are posted as the call message for the window's thread to run.
void serve_inbox(int fd) {
  for (;;) {
    Request r;
    iovec io{&r, sizeof r};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &m, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (size_t(n) != sizeof r) continue;
    DWORD sender = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred who{};
        std::memcpy(&who, CMSG_DATA(c), sizeof who);
        sender = DWORD(who.pid);
      }
    if (r.kind == kPostToHandle) {
      // A window of this process named by its handle here (not only a published one).
      HWND window = reinterpret_cast<HWND>(uintptr_t(r.handle));
      if (!sender || !IsWindow(window) || is_other_process_window(window)) continue;
      uint64_t id = 0;
      {
        std::lock_guard<std::mutex> lk(g_relayMutex);
        id = g_nextRelay++;
        g_relayed[id] = Relayed{UINT(r.msg), WPARAM(r.wParam), LPARAM(r.lParam), sender};
      }
      if (!PostMessageW(window, call_message(), WPARAM(kPostToHandle), LPARAM(id))) {
        std::lock_guard<std::mutex> lk(g_relayMutex);
        g_relayed.erase(id);
      }
      continue;
    }
    HWND target = nullptr;
    {
      std::lock_guard<std::mutex> lk(g_publishMutex);
      if (r.line < g_publishedWindows.size()) target = g_publishedWindows[r.line];
    }
    if (!target || !IsWindow(target)) continue;
    if (r.kind == kPost)
      PostMessageW(target, r.msg, WPARAM(r.wParam), LPARAM(r.lParam));
    else if (r.kind == kShow || r.kind == kForeground)
      PostMessageW(target, call_message(), WPARAM(r.kind), LPARAM(r.wParam));
  }
}

// The inbox beside the file, made once: only this user's processes can write to it (the folder
// is private).
void open_inbox(const std::string& folder) {
  if (!g_inboxPath.empty()) return;
  const std::string path = inbox_path(folder, getpid());
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Each datagram comes with its sender's process as the kernel knows it.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return;
  }
  g_inboxPath = path;
  std::thread(serve_inbox, fd).detach();
}

bool send_to_inbox(DWORD pid, const Request& r) {
  const std::string path = inbox_path(machine_folder(), pid_t(pid));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool sent = ::sendto(fd, &r, sizeof r, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == ssize_t(sizeof r);
  ::close(fd);
  return sent;
}

bool send_request(HWND hwnd, uint32_t kind, UINT msg, uint64_t wParam, int64_t lParam) {
  DWORD pid = 0;
  size_t line = 0;
  if (!decode(hwnd, pid, line)) return false;
  std::vector<Published> windows;
  if (!read_published(pid_t(pid), windows) || line >= windows.size()) return false;
  Request r;
  r.kind = kind;
  r.line = uint32_t(line);
  r.msg = msg;
  r.wParam = wParam;
  r.lParam = lParam;
  return send_to_inbox(pid, r);
}

}  // namespace

void publish_top_level_windows() {
  std::string content = start_time(getpid()) + "\n";
  const std::vector<HWND> windows = user::top_level_windows();
  for (HWND h : windows)
    content += std::string(IsIconic(h) ? "i" : "-") + "\t" + clean(user::class_name_of(h)) + "\t" +
               clean(user::window_text(h)) + "\n";
  std::lock_guard<std::mutex> lk(g_publishMutex);
  if (content == g_published) return;
  const std::string folder = machine_folder();
  if (folder.empty()) return;
  open_inbox(folder);
  const std::string path = folder + "/" + std::to_string(getpid());
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << content;
    if (!out) return;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return;
  g_published = content;
  g_publishedWindows = windows;
  if (g_publishedPath.empty()) std::atexit(remove_published);
  g_publishedPath = path;
}

namespace {

// The live other processes that publish windows here, by process id.
std::vector<pid_t> publishing_processes(const std::string& folder) {
  std::vector<pid_t> pids;
  DIR* d = opendir(folder.c_str());
  if (!d) return pids;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid > 0 && end && *end == 0 && pid != getpid()) pids.push_back(pid_t(pid));
  }
  closedir(d);
  return pids;
}

}  // namespace

std::vector<HWND> other_process_windows() {
  std::vector<HWND> out;
  const std::string folder = machine_folder();
  if (folder.empty()) return out;
  for (pid_t pid : publishing_processes(folder)) {
    std::vector<Published> windows;
    if (!read_published(pid, windows)) {
      if (kill(pid, 0) != 0 && errno == ESRCH) {
        ::unlink((folder + "/" + std::to_string(pid)).c_str());
        ::unlink(inbox_path(folder, pid).c_str());
      }
      continue;
    }
    for (size_t i = 0; i < windows.size(); ++i) out.push_back(foreign_handle(DWORD(pid), i));
  }
  return out;
}

bool is_other_process_window(HWND hwnd) {
  DWORD pid = 0;
  size_t line = 0;
  return decode(hwnd, pid, line) || adopted(hwnd);
}

bool adopted_window_parent(HWND hwnd, HWND* parent) {
  auto a = adopted(hwnd);
  if (!a) return false;
  if (parent) *parent = a->parent;
  return true;
}

bool other_process_window(HWND hwnd, std::u16string* title, DWORD* processId) {
  if (auto a = adopted(hwnd)) {
    // Its title is not known here; it lives while its process does.
    if (kill(pid_t(a->pid), 0) != 0 && errno == ESRCH) return false;
    if (title) title->clear();
    if (processId) *processId = a->pid;
    return true;
  }
  DWORD pid = 0;
  size_t line = 0;
  if (!decode(hwnd, pid, line)) return false;
  std::vector<Published> windows;
  if (!read_published(pid_t(pid), windows) || line >= windows.size()) return false;
  if (title) *title = windows[line].title;
  if (processId) *processId = pid;
  return true;
}

bool other_process_window_state(HWND hwnd, std::u16string* className, bool* iconic) {
  DWORD pid = 0;
  size_t line = 0;
  if (!decode(hwnd, pid, line)) return false;
  std::vector<Published> windows;
  if (!read_published(pid_t(pid), windows) || line >= windows.size()) return false;
  if (className) *className = windows[line].className;
  if (iconic) *iconic = windows[line].iconic;
  return true;
}

HWND find_other_process_window(LPCWSTR className, LPCWSTR title) {
  const std::string folder = machine_folder();
  if (folder.empty()) return nullptr;
  for (pid_t pid : publishing_processes(folder)) {
    std::vector<Published> windows;
    if (!read_published(pid, windows)) continue;
    for (size_t i = 0; i < windows.size(); ++i) {
      if (className && lstrcmpiW(windows[i].className.c_str(), className) != 0) continue;
      if (title && windows[i].title != title) continue;
      return foreign_handle(DWORD(pid), i);
    }
  }
  return nullptr;
}

bool post_to_other_process_window(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (auto a = adopted(hwnd)) return post_to_process_window(a->pid, reinterpret_cast<HWND>(uintptr_t(a->remote)), msg, wParam, lParam);
  return send_request(hwnd, kPost, msg, uint64_t(wParam), int64_t(lParam));
}

bool show_other_process_window(HWND hwnd, int command) { return send_request(hwnd, kShow, 0, uint64_t(command), 0); }

bool foreground_other_process_window(HWND hwnd) { return send_request(hwnd, kForeground, 0, 0, 0); }

bool post_to_process_window(DWORD processId, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!processId || !window || machine_folder().empty()) return false;
  Request r;
  r.kind = kPostToHandle;
  r.msg = msg;
  r.wParam = uint64_t(wParam);
  r.lParam = int64_t(lParam);
  r.handle = uint64_t(reinterpret_cast<uintptr_t>(window));
  return send_to_inbox(processId, r);
}

DWORD message_sender_process() { return t_sender; }

HWND adopt_process_window(DWORD processId, uint64_t window, HWND parent) {
  if (!processId) return nullptr;
  std::lock_guard<std::mutex> lk(g_adoptedMutex);
  auto it = g_adopted.find({processId, window});
  if (it != g_adopted.end() && adopted(it->second)) return it->second;
  const HWND h = handle_of<HWND>(handle_insert(std::make_shared<AdoptedWindow>(processId, window, parent)));
  g_adopted[{processId, window}] = h;
  return h;
}

bool run_call_from_other_process(const MSG& msg) {
  if (msg.message != call_message() || !msg.hwnd) return false;
  if (msg.wParam == kPostToHandle) {
    Relayed relayed;
    {
      std::lock_guard<std::mutex> lk(g_relayMutex);
      auto it = g_relayed.find(uint64_t(msg.lParam));
      if (it == g_relayed.end()) return true;
      relayed = it->second;
      g_relayed.erase(it);
    }
    // The window handles the message while its sender can be asked for.
    const DWORD outer = t_sender;
    t_sender = relayed.sender;
    SendMessageW(msg.hwnd, relayed.msg, relayed.wParam, relayed.lParam);
    t_sender = outer;
    return true;
  }
  if (msg.wParam == kShow) ShowWindow(msg.hwnd, int(msg.lParam));
  if (msg.wParam == kForeground) SetForegroundWindow(msg.hwnd);
  return true;
}

std::string desktop_folder() { return machine_folder(); }

}  // namespace ovw
