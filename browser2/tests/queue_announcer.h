#pragma once
// The tests' queue manager as another process (modules/queue_announcer.cpp): started with its
// arguments and with the test's environment plus the settings given ("NAME=value"), ready once it
// has said so, ended by its process id with the object.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

#ifndef QUEUE_ANNOUNCER
#error "the build names the announcer program"
#endif

class QueueAnnouncer {
 public:
  explicit QueueAnnouncer(const std::vector<std::string>& args, const std::vector<std::string>& settings = {}) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> argv{QUEUE_ANNOUNCER};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      bool replaced = false;
      for (const std::string& s : settings)
        replaced = replaced || (eq && s.compare(0, size_t(eq - *e) + 1, *e, size_t(eq - *e) + 1) == 0);
      if (!replaced) env.emplace_back(*e);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> av, ev;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&m_pid, av[0], &actions, nullptr, av.data(), ev.data()) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // Its word that the slots are held, within ten seconds.
    std::string said;
    pollfd p{out[0], POLLIN, 0};
    while (m_pid && said.find("ready\n") == std::string::npos && poll(&p, 1, 10000) > 0) {
      char buffer[64];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, size_t(n));
    }
    close(out[0]);
    m_ready = said.find("ready\n") != std::string::npos;
  }
  ~QueueAnnouncer() {
    if (!m_pid) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  QueueAnnouncer(const QueueAnnouncer&) = delete;
  QueueAnnouncer& operator=(const QueueAnnouncer&) = delete;

  bool ready() const { return m_ready; }

 private:
  pid_t m_pid = 0;
  bool m_ready = false;
};
