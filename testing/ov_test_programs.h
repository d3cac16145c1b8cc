#pragma once
// Outside programs a test runs to judge what was written (image tools, symbol listers, converters).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

// This test program again, running only the named test, with the environment plus `marker`=1 so
// that the test knows it is the other half. The child's process id; 0 when it could not be started.
inline pid_t ov_test_spawn_half(const std::string& test, const std::string& marker) {
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(marker + "=1");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) == 0 ? pid : 0;
}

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

// What the VRML reader (tovrmlx3d) complains of in the file: its error output, empty for a file it
// takes as it is; it exits 0 either way. *face_sets_out, when given: the face sets it wrote back.
inline std::string ov_test_vrml_reader_errors(const std::string& file, int* face_sets_out = nullptr) {
  const std::string out = file + ".x3dv", err = file + ".err";
  const int status = std::system(("tovrmlx3d '" + file + "' > '" + out + "' 2> '" + err + "'").c_str());
  if (status != 0) return "tovrmlx3d did not run (status " + std::to_string(status) + ")";
  std::ifstream e(err), o(out);
  const std::string written{std::istreambuf_iterator<char>(o), {}};
  if (face_sets_out) {
    *face_sets_out = 0;
    for (size_t at = written.find("IndexedFaceSet"); at != std::string::npos; at = written.find("IndexedFaceSet", at + 1))
      ++*face_sets_out;
  }
  return {std::istreambuf_iterator<char>(e), {}};
}
