// Running the cluster's commands and reading their answers.
#include "slurm_control.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace mill {

namespace {

// Neither output grows without bound however chatty a command is.
constexpr size_t kMaxOutput = 1 << 20;

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// 0 stands for no id. Nine digits at most keep stoul from throwing: 999999999 fits even a 32-bit
// unsigned long.
unsigned long to_id(const std::string& s) {
  if (!all_digits(s) || s.size() > 9) return 0;
  return std::stoul(s);
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& args) {
  CommandResult result;
  if (args.empty()) return result;
  int outPipe[2], errPipe[2];
  // Close-on-exec leaves the child only the copies made on descriptors 1 and 2, so it holds no
  // stray pipe end.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A command that tries to read its input gets end of file at once instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends before reading; while it held them, read would never
  // report the end and the loop below would not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = args[0] + ": " + std::strerror(spawned);
    return result;
  }
  // Both pipes at once, so that a command filling one while we wait on the other cannot stall.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A closed pipe's entry has fd -1, which poll ignores. A hang-up is read too, since output
      // may still be waiting before the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        // Beyond the bound the output is still read but thrown away, so the command does not block
        // on a full pipe. The size is tested before appending, so a sink can pass the bound by
        // less than one buffer.
        if (sinks[i]->size() < kMaxOutput) sinks[i]->append(buf, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int rc = 0;
  // Reaps the child once both outputs are closed, starting again when a signal interrupts the
  // wait.
  while (waitpid(pid, &rc, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return result;
}

unsigned long parse_sbatch_job_id(const std::string& out) {
  // "1234;cluster" is cut to "1234"; without any of these characters the whole text is taken.
  std::string first = out.substr(0, out.find_first_of(";\r\n"));
  return to_id(first);
}

std::map<unsigned long, std::string> parse_squeue_states(const std::string& out) {
  std::map<unsigned long, std::string> states;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t lead = line.find_first_not_of(' ');
    if (lead == std::string::npos) continue;
    line.erase(0, lead);
    const size_t gap = line.find(' ');
    if (gap == std::string::npos) continue;
    const unsigned long id = to_id(line.substr(0, gap));
    // Trailing blanks are already gone, so something other than a blank always follows the gap and
    // the search cannot fail.
    const std::string state = line.substr(line.find_first_not_of(' ', gap));
    // "12 RUNNING" is kept, while "12_3 RUNNING" gives id 0 and is dropped, as is a line with a
    // third word.
    if (id == 0 || state.empty() || state.find(' ') != std::string::npos) continue;
    states[id] = state;
  }
  return states;
}

std::string parse_scontrol_state(const std::string& out, unsigned long jobId) {
  // "JobId=12 JobName=... JobState=COMPLETED Reason=None ..."; a job name may hold blanks, so
  // the fields are found by their " Key=" and the record must begin with this job's id.
  const std::string head = "JobId=" + std::to_string(jobId) + " ";
  // The blank that ends head keeps job 12 from matching a record that begins with JobId=123.
  if (out.compare(0, head.size(), head) != 0) return {};
  const size_t key = out.find(" JobState=");
  if (key == std::string::npos) return {};
  // 10 is the length of " JobState=", so from is the first character of the state's name.
  const size_t from = key + 10;
  const size_t to = out.find_first_of(" \r\n", from);
  return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Names must match exactly, and one that is not listed counts as Running, so COMPLETING is not yet
// done. An empty state also gives Running; a caller that must tell a missing record apart has to
// test for it first.
JobOutcome outcome_of_state(const std::string& state) {
  if (state == "COMPLETED") return JobOutcome::Completed;
  static const char* const kEnded[] = {"FAILED",  "CANCELLED", "TIMEOUT",  "NODE_FAIL",    "PREEMPTED",
                                       "BOOT_FAIL", "DEADLINE", "OUT_OF_MEMORY", "REVOKED", "SPECIAL_EXIT"};
  for (const char* s : kEnded)
    if (state == s) return JobOutcome::Failed;
  return JobOutcome::Running;
}

}  // namespace mill
