#pragma once
// Outside programs a test runs to judge what was written (image tools, symbol listers, converters).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs the program with its arguments, no shell between them, so that no path can change the
// command; gives what it printed on standard output. *status is its exit code, -1 when it could not
// be started or did not exit.
inline std::string ov_test_exec(const std::vector<std::string>& args, int* status = nullptr) {
  std::string out;
  if (status) *status = -1;
  if (args.empty()) return out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return out;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int rc = 0;
  waitpid(pid, &rc, 0);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The same through the shell, for a command line the test itself wrote: standard output and error
// together.
inline std::string ov_test_run(const std::string& command, int* status = nullptr) {
  std::string out;
  if (status) *status = -1;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}
