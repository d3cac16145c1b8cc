// mill: the network-rendering queue manager on a batch cluster.
//
//   mill [--slurm-conf FILE] [--partition NAME] QUEUE_FOLDER
//       serves the queue folder until SIGINT or SIGTERM, then cancels its cluster jobs
//   mill --run-slice QUEUE_FOLDER PACKAGE SLICE_IMAGE INDEX FIRST_ROW LAST_ROW
//       the step of one slice, as the shipped batch script runs it on a node
#include "mill.h"
#include "slice_step.h"

#include <netrender/messages.h>

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads the command line and either runs one slice step, returning its status, or serves a queue
// folder round by round. The signal handler only sets this flag, and the loop sees it and leaves,
// so that Stop runs in ordinary code and not inside the handler. Bad arguments end with 2, a
// failed set-up with 1.
volatile sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

int usage() {
  std::fprintf(stderr,
               "usage: mill [--slurm-conf FILE] [--partition NAME] QUEUE_FOLDER\n"
               "       mill --run-slice QUEUE_FOLDER PACKAGE SLICE_IMAGE INDEX FIRST_ROW LAST_ROW\n");
  return 2;
}

std::string this_program() {
  char path[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminating zero, so the returned length bounds the string; a failure gives
  // an empty one.
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

int run_slice(const std::vector<std::string>& args) {
  if (args.size() != 6) return usage();
  mill::SliceStep step;
  step.queuePath = args[0];
  step.sdfPath = args[1];
  step.slicePath = args[2];
  step.index = args[3];
  if (!NRParseInt(args[4], step.start) || !NRParseInt(args[5], step.end) || step.start < 0 || step.end < step.start) {
    std::fprintf(stderr, "mill: bad rows %s to %s\n", args[4].c_str(), args[5].c_str());
    return 2;
  }
  return mill::run_slice_step(step);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--run-slice") return run_slice({args.begin() + 1, args.end()});

  mill::MillOptions options;
  std::string queue;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option in last place has no value: it fails this test, then the dash test below, and ends
    // in the usage text.
    if ((a == "--slurm-conf" || a == "--partition") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (a == "--partition")
        options.partition = value;
      else
        setenv("SLURM_CONF", value.c_str(), 1);  // every cluster command inherits it
    } else if (!a.empty() && a[0] != '-' && queue.empty()) {
      queue = a;
    } else {
      return usage();
    }
  }
  if (queue.empty()) return usage();
  char resolved[PATH_MAX] = {};
  if (!realpath(queue.c_str(), resolved)) {
    std::fprintf(stderr, "mill: no queue folder %s\n", queue.c_str());
    return 1;
  }
  options.queuePath = resolved;
  options.program = this_program();
  // The slash is kept, so /opt/bin/mill gives /opt/bin/mill-slice. If the program's path is empty,
  // npos + 1 wraps to 0 and the bare script name is looked up in the current directory.
  options.sliceScript = options.program.substr(0, options.program.rfind('/') + 1) + "mill-slice";
  if (access(options.sliceScript.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "mill: the batch script %s is missing\n", options.sliceScript.c_str());
    return 1;
  }

  // Installed before Start, so a signal that comes during start-up skips the rounds and still goes
  // through Stop.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  mill::Mill mill(options);
  std::string why;
  if (!mill.Start(why)) {
    std::fprintf(stderr, "mill: %s\n", why.c_str());
    return 1;
  }
  std::fprintf(stderr, "mill: serving %s\n", options.queuePath.c_str());
  while (!g_stop) {
    mill.Tick();
    // The one-second pause is taken in tenths so that a signal does not have to wait for all of
    // it.
    for (int i = 0; i < 10 && !g_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  mill.Stop();
  return 0;
}
