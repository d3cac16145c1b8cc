// Publishing this process's top-level windows and reading those of the user's other processes.
#include "other_process_windows.h"

#include "files/runtime_folder.h"
#include "user_internal.h"
#include "win32/text.h"
#include "win32/user.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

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

std::string machine_folder() {
  const std::string root = runtime_subfolder("windows");
  if (root.empty()) return {};
  const std::string folder = root + "/" + file_part(this_machine());
  return private_folder(folder) ? folder : std::string();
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

// The titles another process published, when it still lives.
bool read_titles(pid_t pid, std::vector<std::u16string>& titles) {
  const std::string folder = machine_folder();
  if (folder.empty()) return false;
  std::ifstream in(folder + "/" + std::to_string(pid));
  std::string started, line;
  if (!std::getline(in, started) || started.empty() || started != start_time(pid)) return false;
  titles.clear();
  while (std::getline(in, line)) titles.push_back(utf8_to_utf16(line));
  return true;
}

std::mutex g_publishMutex;
std::string g_published;  // what the file holds now
std::string g_publishedPath;

// The file goes with the process (one that dies without exiting leaves it to the next reader).
void remove_published() {
  if (!g_publishedPath.empty()) ::unlink(g_publishedPath.c_str());
}

}  // namespace

void publish_top_level_windows() {
  std::string content = start_time(getpid()) + "\n";
  for (HWND h : user::top_level_windows()) {
    std::u16string title = user::window_text(h);
    for (char16_t& c : title)
      if (c == u'\n' || c == u'\r') c = u' ';
    content += utf16_to_utf8(title) + "\n";
  }
  std::lock_guard<std::mutex> lk(g_publishMutex);
  if (content == g_published) return;
  const std::string folder = machine_folder();
  if (folder.empty()) return;
  const std::string path = folder + "/" + std::to_string(getpid());
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << content;
    if (!out) return;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return;
  g_published = content;
  if (g_publishedPath.empty()) std::atexit(remove_published);
  g_publishedPath = path;
}

std::vector<HWND> other_process_windows() {
  std::vector<HWND> out;
  const std::string folder = machine_folder();
  if (folder.empty()) return out;
  DIR* d = opendir(folder.c_str());
  if (!d) return out;
  std::vector<pid_t> pids;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid > 0 && end && *end == 0 && pid != getpid()) pids.push_back(pid_t(pid));
  }
  closedir(d);
  for (pid_t pid : pids) {
    std::vector<std::u16string> titles;
    if (!read_titles(pid, titles)) {
      if (kill(pid, 0) != 0 && errno == ESRCH) ::unlink((folder + "/" + std::to_string(pid)).c_str());
      continue;
    }
    for (size_t i = 0; i < titles.size(); ++i) out.push_back(foreign_handle(DWORD(pid), i));
  }
  return out;
}

bool is_other_process_window(HWND hwnd) {
  DWORD pid = 0;
  size_t line = 0;
  return decode(hwnd, pid, line);
}

bool other_process_window(HWND hwnd, std::u16string* title, DWORD* processId) {
  DWORD pid = 0;
  size_t line = 0;
  if (!decode(hwnd, pid, line)) return false;
  std::vector<std::u16string> titles;
  if (!read_titles(pid_t(pid), titles) || line >= titles.size()) return false;
  if (title) *title = titles[line];
  if (processId) *processId = pid;
  return true;
}

}  // namespace ovw
