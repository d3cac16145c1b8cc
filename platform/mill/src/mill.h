#pragma once
// The queue manager: it holds its mailslot so that submitters know it runs here, announces its queue
// folder every second, takes each job whose description and whole package lie in the folder, hands
// its slices to the batch cluster one job each, follows those jobs, resubmits failed slices a few
// times, and puts the finished slices together as <GUID>.bmp.
#include "job_description.h"

#include <win32/types.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mill {

struct MillOptions {
  std::string queuePath;    // absolute host path of the queue folder
  std::string partition;    // empty: the cluster's default
  std::string sliceScript;  // the batch script shipped beside the program
  std::string program;      // this program, which the script runs for the slice's step
  int maxAttempts = 3;      // submissions of one slice before its job is given up
};

class Mill {
 public:
  explicit Mill(MillOptions options);
  ~Mill();
  Mill(const Mill&) = delete;
  Mill& operator=(const Mill&) = delete;

  // Holds the queue manager's mailslot and starts the announcements; false with the reason when
  // another queue manager runs on this machine.
  bool Start(std::string& why);
  // One round: new jobs taken, waiting slices submitted, submitted ones followed.
  void Tick();
  // Cancels every job still in the cluster and ends the announcements.
  void Stop();

  // Jobs being worked on, by GUID.
  size_t ActiveJobs() const { return m_jobs.size(); }

 private:
  enum class SliceState { Waiting, Submitted, Done };
  struct Slice {
    SliceRows rows;
    std::string image;  // where the worker stores it
    SliceState state = SliceState::Waiting;
    unsigned long jobId = 0;
    int attempts = 0;
  };
  struct Job {
    std::string guid;
    JobDescription description;
    std::vector<Slice> slices;
    int rendered = 0;
  };

  void Announce();
  void ScanQueue();
  bool TakeJob(const std::string& guid);
  void SubmitWaiting();
  bool Submit(Job& job, size_t index);
  void Follow();
  void SliceEnded(Job& job, size_t index, const std::string& state);
  void GiveUp(Job& job, const std::string& why);
  void Finish(Job& job);
  bool WriteCounts(const Job& job);
  std::string Path(const std::string& name) const;
  std::string LogPath(const Job& job, size_t index, unsigned long jobId) const;
  void ReportStepLog(const Job& job, size_t index, unsigned long jobId);
  void RemoveSliceFiles(const Slice& slice) const;

  MillOptions m_options;
  HANDLE m_slot = INVALID_HANDLE_VALUE;  // the queue manager's mailslot, held and never read
  std::map<std::string, Job> m_jobs;
  std::set<std::string> m_done;  // finished or given up in this run: not taken again
  std::map<std::string, std::string> m_unreadable;  // description files that did not read, by their stamp
  std::string m_announcement;

  std::thread m_announcer;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
};

}  // namespace mill
