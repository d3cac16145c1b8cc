// Child processes of the system's own programs, on posix_spawn, waited for by a watcher thread.
#include "win32/processthreads.h"

#include "handles.h"
#include "kernel_internal.h"
#include "win32/errors.h"
#include "win32/modules.h"
#include "win32/paths.h"
#include "win32/text.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <map>
#include <thread>

// Starts, opens, queries and kills child processes. CreateProcessW splits the command line, spawns
// the program, enters a ProcessObj in children() and leaves a detached thread blocked in waitpid
// for it. That thread stores the exit code, drops the table entry and signals the waiters in one
// hold of kernel_lock(), so a thread woken by the end of a child reads the final code through
// GetExitCodeProcess. OpenProcess makes new handles from the table while the child is still
// listed, and TerminateProcess leaves its code on the object for the watcher to pick up.
extern char** environ;

namespace ovw {

namespace {

struct ProcessObj : Waitable {
  ProcessObj() : Waitable(ObjKind::Process) {}
  bool ready(DWORD) const override { return ended; }
  // Taking consumes nothing, so an ended process stays signalled and also satisfies waits that
  // begin later.
  bool take(DWORD) override { return false; }
  pid_t pid = 0;
  // Under kernel_lock():
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  // Set before the kill, so that the watcher reports terminationCode rather than a code derived
  // from SIGKILL.
  bool terminated = false;
  DWORD terminationCode = 0;
};

// The children this process started, by id, for OpenProcess.
std::map<pid_t, std::weak_ptr<ProcessObj>>& children() {
  // The entries are weak. The watcher's own reference keeps the object alive until the child is
  // reaped, so a running child can still be opened by id after its handles are closed.
  static auto* started = new std::map<pid_t, std::weak_ptr<ProcessObj>>;
  return *started;
}

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// The result has at least one entry, the program name, which is empty for an empty line.
// CreateProcessW relies on this when it reads args[0].
std::vector<std::u16string> command_line_arguments(const std::u16string& line) {
  std::vector<std::u16string> args;
  size_t i = 0;
  // The program name: quoted up to the closing quote, else up to a blank; backslashes are plain.
  std::u16string first;
  if (i < line.size() && line[i] == u'"') {
    ++i;
    while (i < line.size() && line[i] != u'"') first += line[i++];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !blank(line[i])) first += line[i++];
  }
  args.push_back(first);
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    // Trailing blanks end the loop without adding an argument, while a bare pair of quotes further
    // on still adds an empty one.
    if (i >= line.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(line[i]))) {
      if (line[i] == u'\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == u'\\') ++n, ++i;
        // Backslashes are special only in front of a quote: each pair gives one, and an odd one
        // left over makes the quote literal. Three and a quote give one backslash and a quote. Two
        // and a quote give one backslash, and the next pass treats the quote as a delimiter.
        if (i < line.size() && line[i] == u'"') {
          arg.append(n / 2, u'\\');
          if (n % 2) arg += line[i++];
        } else {
          arg.append(n, u'\\');
        }
      } else if (line[i] == u'"') {
        // Inside quotes a doubled quote stands for one literal quote and the quoted part goes on,
        // so "a""b" gives a"b.
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

std::u16string command_line_from_arguments(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (size_t a = 0; a < arguments.size(); ++a) {
    const std::u16string& arg = arguments[a];
    if (a) line += u' ';
    if (a == 0) {
      // The program name ends at its closing quote; backslashes in it are plain.
      line += u'"' + arg + u'"';
      continue;
    }
    // Quoting each argument, needed or not, lets empty ones and those with blanks come back whole
    // from command_line_arguments.
    line += u'"';
    size_t backslashes = 0;
    for (char16_t c : arg) {
      if (c == u'\\') {
        // Held back until the next character shows whether a quote follows: one backslash and a
        // quote are written as three backslashes and a quote.
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled and the quote escaped; elsewhere they are plain.
      line.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
      backslashes = 0;
      line += c;
    }
    // Before the closing quote they are doubled, so it stays a closing quote.
    line.append(2 * backslashes, u'\\');
    line += u'"';
  }
  return line;
}

// True when the program is named with a folder that does not exist.
bool program_folder_missing(const std::u16string& program) {
  const size_t slash = program.find_last_of(u"\\/");
  // A bare name, or one whose only slash is the leading one, has no folder to check.
  if (slash == std::u16string::npos || slash == 0) return false;
  struct stat st {};
  const std::string folder = ovw_host_path(program.substr(0, slash));
  return folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace ovw

using namespace ovw;

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(intptr_t(-1)); }

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION info) {
  if ((!applicationName && !commandLine) || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::u16string> args = command_line_arguments(commandLine ? commandLine : u"");
  const std::u16string program = applicationName ? std::u16string(applicationName) : args[0];
  std::string path = program.empty() ? std::string() : module_resolve(program.c_str());
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // As the platform tells them apart: a program whose folder is missing, or a missing program.
    SetLastError(program_folder_missing(program) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!(st.st_mode & S_IXUSR)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);  // a file that is no program
    return FALSE;
  }
  // The child gets the resolved host path as its first argument. The name in the command line is
  // dropped, even when applicationName chose the program.
  std::vector<std::string> argv8{path};
  for (size_t i = 1; i < args.size(); ++i) argv8.push_back(utf16_to_utf8(args[i]));
  std::vector<char*> argv;
  // Pointers are taken only once argv8 is full, since a growing vector moves its strings and would
  // leave them dangling.
  for (auto& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env8;
  std::vector<char*> envp;
  if (environment) {
    if (creationFlags & CREATE_UNICODE_ENVIRONMENT) {
      // The block is a run of null-terminated strings closed by an empty one. Stepping by size
      // plus one skips each terminator, so "A=1" moves p on by four characters.
      for (auto* p = static_cast<const char16_t*>(environment); *p;) {
        const std::u16string e(p);
        env8.push_back(utf16_to_utf8(e));
        p += e.size() + 1;
      }
    } else {
      for (auto* p = static_cast<const char*>(environment); *p;) {
        const std::string e(p);
        env8.push_back(utf16_to_utf8(ansi_to_utf16(e)));
        p += e.size() + 1;
      }
    }
    for (auto& e : env8) envp.push_back(e.data());
    envp.push_back(nullptr);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string folder;
  if (currentDirectory) {
    folder = ovw_host_path(currentDirectory);
    // The change of folder takes place in the child, so this process keeps its own current
    // directory.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    SetLastError(spawned == ENOENT ? ERROR_FILE_NOT_FOUND : spawned == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto proc = std::make_shared<ProcessObj>();
  proc->pid = pid;
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    // Entered before the watcher starts. A child that ends at once could otherwise be erased first
    // and then listed for good.
    children()[pid] = proc;
  }
  // The watcher reaps the child and signals its waiters.
  std::thread([proc] {
    int status = 0;
    while (waitpid(proc->pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lk(kernel_lock());
    // A code given to TerminateProcess wins over the real status. Otherwise an exit with 3 gives
    // 3, and death by signal 9 gives 128 + 9 = 137.
    proc->exitCode = proc->terminated ? proc->terminationCode
                     : WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
    children().erase(proc->pid);
    proc->ended = true;
    kernel_signal(*proc);
  }).detach();
  info->hProcess = handle_of<HANDLE>(handle_insert(proc));
  // Both handles refer to the same process object, so a wait on the thread handle also lasts until
  // the process ends. Each has to be closed separately.
  info->hThread = handle_of<HANDLE>(handle_insert(proc));
  info->dwProcessId = DWORD(pid);
  info->dwThreadId = DWORD(pid);
  return TRUE;
}

UINT WinExec(LPCSTR cmdLine, UINT) {
  if (!cmdLine) return 0;
  std::u16string line = ansi_to_utf16(cmdLine);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    // The platform's answers: 2 no such file, 3 no such folder, 11 not a program, 0 otherwise.
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND: return 2;
      case ERROR_PATH_NOT_FOUND: return 3;
      case ERROR_BAD_EXE_FORMAT: return 11;
      default: return 0;
    }
  }
  // The watcher reaps the child; the caller gets no handle to it.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Callers of WinExec take a result above 31 as success.
  return 33;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto p = handle_get<ProcessObj>(process, ObjKind::Process);
  if (!p || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // While the child runs this yields STILL_ACTIVE, the initial value of the field.
  std::lock_guard<std::mutex> lk(kernel_lock());
  *exitCode = p->exitCode;
  return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  std::shared_ptr<ProcessObj> proc;
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    auto it = children().find(pid_t(processId));
    if (it != children().end()) proc = it->second.lock();
  }
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return handle_of<HANDLE>(handle_insert(proc));
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto p = handle_get<ProcessObj>(process, ObjKind::Process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lk(kernel_lock());
    // Once the end is recorded the exit code is final, and a late call must not replace it.
    if (p->ended) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    p->terminated = true;
    p->terminationCode = exitCode;
  }
  // Success means only that the signal was sent. The process object becomes signalled later, when
  // the watcher has reaped the child.
  return kill(p->pid, SIGKILL) == 0 ? TRUE : FALSE;
}
