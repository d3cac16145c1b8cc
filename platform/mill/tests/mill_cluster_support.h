#pragma once
// What the tests on the batch cluster share: the system's programs as processes of the test's own,
// the cluster's jobs of a queued job, and the fixture of a queue manager on the tests' cluster
// (SLURM_CONF names it).
#include "mill_test_support.h"

#include "ov_test_programs.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace mill_test {


// Each test process names its job by its own id: the tests share the cluster and list its jobs.
// One job per case, apart from the jobs of other processes and of the cases before it in this one.
inline std::string job_guid() {
  static unsigned cases = 0;
  char guid[40];
  std::snprintf(guid, sizeof guid, "5C1D0E2F-3A4B-4C5D-8E6F-%04X%08X", ++cases & 0xFFFFu, unsigned(getpid()));
  return guid;
}

inline std::string program_beside_test(const char* name) {
  char path[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self(path, n > 0 ? size_t(n) : 0);
  return self.substr(0, self.rfind('/') + 1) + name;
}

// A program of the system as a process of its own, its reports in a log; stopped like a service is.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, std::vector<std::string> args, const std::string& log) : m_log(log) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() { Stop(); }
  bool Running() const { return m_pid != 0; }
  // SIGTERM, and SIGKILL for one that has not ended 30 s later; its exit code (-1: killed).
  int Stop() {
    if (!m_pid) return m_status;
    kill(m_pid, SIGTERM);
    int rc = 0;
    if (!wait_until([&] { return waitpid(m_pid, &rc, WNOHANG) == m_pid; }, 30)) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &rc, 0);
    }
    m_pid = 0;
    m_status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return m_status;
  }
  std::string Log() const { return read_all(m_log); }

 private:
  std::string m_log;
  pid_t m_pid = 0;
  int m_status = -1;
};

class MillProcess : public ChildProcess {
 public:
  explicit MillProcess(const std::string& queue, std::vector<std::string> options = {})
      : ChildProcess(program_beside_test("mill"), with(std::move(options), queue),
                     ov_test_case_folder() + "/mill.log") {}

 private:
  static std::vector<std::string> with(std::vector<std::string> options, const std::string& queue) {
    options.push_back(queue);
    return options;
  }
};

// This test's cluster jobs (named after the job and slice) by slice number, each slice's jobs in
// the order submitted, with their states as scontrol shows them.
inline std::map<int, std::vector<std::string>> cluster_jobs(const std::string& guid) {
  std::map<int, std::vector<std::pair<unsigned long, std::string>>> ids;
  const std::string listing = ov_test_exec({"squeue", "-h", "-t", "all", "--me", "-o", "%i %j"});
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(at, end - at);
    at = end + 1;
    const size_t gap = line.find(' ');
    if (gap == std::string::npos || line.compare(gap + 1, guid.size() + 1, guid + "_") != 0) continue;
    const unsigned long id = std::stoul(line.substr(0, gap));
    const int slice = std::stoi(line.substr(gap + 2 + guid.size()));
    const std::string record = ov_test_exec({"scontrol", "show", "job", "-o", std::to_string(id)});
    const size_t state = record.find(" JobState=");
    ids[slice].emplace_back(id, state == std::string::npos ? "" : record.substr(state + 10, record.find(' ', state + 10) - state - 10));
  }
  std::map<int, std::vector<std::string>> out;
  for (auto& [slice, jobs] : ids) {
    std::sort(jobs.begin(), jobs.end());
    for (auto& job : jobs) out[slice].push_back(job.second);
  }
  return out;
}

inline std::string description_value(const std::string& path, const char* name) {
  const std::string bytes = read_all(path);
  std::string line, value;
  CNRXMLLine reader;
  if (NRFirstLineOfBytes(bytes.data(), bytes.size(), line) && reader.Read(line.c_str())) reader.GetValue(name, value);
  return value;
}

class MillOnCluster : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("SLURM_CONF"), nullptr) << "the tests' cluster is not named";
    private_mailslots();
    UseQueue("queue");
  }
  void UseQueue(const std::string& name) {
    queue = make_folder(name);
    info = queue + "/" + guid + ".info";
    package = queue + "/" + guid + ".sdf";
    image = queue + "/" + guid + ".bmp";
  }
  void Queue(int height) {
    write_all(info, NRLineFileBytes(submitted_line(height)));
    write_package(package);
  }
  // Every row of the image is its slice's colour, by the rows the worker was offered.
  void ExpectBands(const std::vector<NRSliceOffer>& claimed, int width, int height) {
    EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h", image}), "BMP3 " + std::to_string(width) + " " + std::to_string(height));
    const auto pixels = read_bitmap(image);
    ASSERT_EQ(int(pixels.size()), height);
    std::vector<int> rowsSeen(size_t(height), 0);
    for (const NRSliceOffer& offer : claimed) {
      const int index = std::stoi(offer.currentSliceIndex);
      for (int y = offer.startOfSlice; y <= offer.endOfSlice; ++y) {
        rowsSeen[size_t(y)] = 1;
        EXPECT_EQ(pixels[size_t(y)].front(), band_colour(index)) << "row " << y;
        EXPECT_EQ(pixels[size_t(y)].back(), band_colour(index)) << "row " << y;
      }
    }
    EXPECT_EQ(std::count(rowsSeen.begin(), rowsSeen.end(), 1), height);
  }

  const std::string guid = job_guid();
  std::string queue, info, package, image;
};

}  // namespace mill_test
