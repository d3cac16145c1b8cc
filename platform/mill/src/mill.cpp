// The queue manager's rounds: taking jobs, submitting and following their slices, and putting the
// finished slices together.
#include "mill.h"

#include "slice_images.h"
#include "slurm_control.h"

#include <netrender/messages.h>
#include <win32/files.h>
#include <win32/mailslots.h>
#include <win32/text.h>

#include <win32/account.h>
#include <win32/winsock2.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mill {

namespace {

// A description is one line; anything this large is not one.
constexpr std::streamsize kMaxDescription = 1 << 20;
// What of a failed step's output is passed on.
constexpr std::streamsize kMaxStepLog = 2000;

void report(const std::string& text) { std::fprintf(stderr, "mill: %s\n", text.c_str()); }

std::u16string slot_name(const char* machine, const char* name) {
  return u"\\\\" + utf8_to_utf16(machine) + u"\\mailslot\\" + utf8_to_utf16(name);
}

// Asks for one byte beyond the limit to tell a file of exactly that size from a longer one. A
// longer file returns false, yet bytes then holds its first limit + 1 bytes.
bool read_file(const std::string& path, std::streamsize limit, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(size_t(limit) + 1, '\0');
  in.read(bytes.data(), limit + 1);
  bytes.resize(size_t(in.gcount()));
  return std::streamsize(bytes.size()) <= limit;
}

// Written beside and renamed into place: a worker reading the description sees the old or the new.
bool write_file_whole(const std::string& path, const std::string& bytes) {
  const std::string partial = path + ".part";
  {
    // The enclosing block closes the stream before the rename, so the file is complete when it
    // takes over the name.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
      std::remove(partial.c_str());
      return false;
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

// A package is whole once its central directory can be read: the submitter writes it last.
bool package_complete(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return false;
  zip_discard(archive);
  return true;
}

// Time to the nanosecond and size together mark one state of a file; the text is only compared for
// equality.
std::string stamp_of(const struct stat& st) {
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "/" +
         std::to_string(st.st_size);
}

// Who and where this queue manager is, for the announcement: the machine's and the user's names and
// the machine's address as the system's programs see them (a simulated machine has its own).
NRServerInfo server_info(const std::string& queuePath) {
  NRServerInfo info;
  info.queuePath = queuePath;
  info.hasInfo = true;
  char text[256] = {};
  DWORD size = sizeof text;
  info.computerName = GetComputerNameA(text, &size) ? text : "unknown";
  // The call above stores a length in size, so it has to be set back to the buffer's size.
  size = sizeof text;
  if (GetUserNameA(text, &size)) info.userName = text;
  // Stays in place when the sockets cannot be started or the machine's own name does not resolve.
  info.ip = "0.0.0.0";
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) == 0) {
    char host[256] = {};
    if (gethostname(host, sizeof host) == 0)
      if (hostent* h = gethostbyname(host); h && h->h_addr_list && h->h_addr_list[0]) {
        in_addr address;
        std::memcpy(&address, h->h_addr_list[0], sizeof address);
        info.ip = inet_ntoa(address);
      }
    WSACleanup();
  }
  return info;
}

}  // namespace

Mill::Mill(MillOptions options) : m_options(std::move(options)) {}

Mill::~Mill() { Stop(); }

bool Mill::Start(std::string& why) {
  // Holding this mailslot is what keeps a second queue manager off the machine, so it comes first:
  // when it fails, no announcer thread has been started.
  m_slot = CreateMailslotW(slot_name(".", kNRMillSlot).c_str(), 0, 0, nullptr);
  if (m_slot == INVALID_HANDLE_VALUE) {
    why = GetLastError() == ERROR_ALREADY_EXISTS ? "another queue manager runs on this machine"
                                                 : "cannot hold the queue manager's mailslot";
    return false;
  }
  // Built before the thread starts, because Announce reads it without holding the mutex.
  m_announcement = NRBuildServerInfo(server_info(m_options.queuePath));
  m_announcer = std::thread([this] {
    std::unique_lock<std::mutex> lk(m_mutex);
    while (!m_stopping) {
      // Released while announcing, so that Stop can set m_stopping without waiting for the write
      // to the slots.
      lk.unlock();
      Announce();
      lk.lock();
      // The predicate lets Stop end the pause at once, and a flag set just before the wait began
      // is not missed.
      m_wake.wait_for(lk, std::chrono::seconds(1), [this] { return m_stopping; });
    }
  });
  return true;
}

void Mill::Announce() {
  // Every machine's announcement slot, whoever listens there now; nobody listening is no failure.
  HANDLE slot = CreateFileW(slot_name("*", kNRServerInfoSlot).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (slot == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(slot, m_announcement.data(), DWORD(m_announcement.size()), &written, nullptr);
  CloseHandle(slot);
}

// Called by main and again by the destructor, so each step must bear repeating: the second time
// the thread is no longer joinable, the job list is empty and the slot is already invalid.
// Description files and slice images stay in the folder, and a later run clears the slice images
// when it takes the job again.
void Mill::Stop() {
  {
    std::lock_guard<std::mutex> lk(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_announcer.joinable()) m_announcer.join();
  std::vector<std::string> cancel = {"scancel"};
  for (auto& [guid, job] : m_jobs)
    for (auto& slice : job.slices)
      if (slice.state == SliceState::Submitted) cancel.push_back(std::to_string(slice.jobId));
  // The list starts with the command's own name, so a size above 1 means there is a job to cancel.
  if (cancel.size() > 1) {
    const CommandResult r = run_command(cancel);
    if (r.status != 0) report("scancel failed: " + r.err);
  }
  m_jobs.clear();
  if (m_slot != INVALID_HANDLE_VALUE) {
    CloseHandle(m_slot);
    m_slot = INVALID_HANDLE_VALUE;
  }
}

std::string Mill::Path(const std::string& name) const { return m_options.queuePath + "/" + name; }

std::string Mill::LogPath(const Job& job, size_t index, unsigned long jobId) const {
  return Path(job.guid + "_" + std::to_string(index) + "." + std::to_string(jobId) + ".out");
}

// The order lets a job taken in this round have its slices submitted in the same round. A slice
// that Follow sets back to Waiting is submitted again in the next one.
void Mill::Tick() {
  ScanQueue();
  SubmitWaiting();
  Follow();
}

void Mill::ScanQueue() {
  DIR* dir = opendir(m_options.queuePath.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // 41 is the 36 characters of the job's name and the 5 of ".info".
    if (name.size() != 41 || name.compare(36, 5, ".info") != 0) continue;
    const std::string guid = name.substr(0, 36);
    if (is_job_guid(guid) && !m_jobs.count(guid) && !m_done.count(guid)) found.push_back(guid);
  }
  closedir(dir);
  // Jobs are taken only after the directory is closed, since TakeJob itself writes and removes
  // files in that folder.
  for (const std::string& guid : found) TakeJob(guid);
}

bool Mill::TakeJob(const std::string& guid) {
  struct stat st;
  if (::stat(Path(guid + ".bmp").c_str(), &st) == 0) {  // rendered before this run
    m_done.insert(guid);
    return false;
  }
  // Nothing is recorded for a package still being written, so the next round looks at it again.
  if (!package_complete(Path(guid + ".sdf"))) return false;
  const std::string info = Path(guid + ".info");
  if (::stat(info.c_str(), &st) != 0) return false;
  // Taken before the file is read: if the file changes during the read, the next round sees
  // another stamp and reads it again.
  const std::string stamp = stamp_of(st);
  auto unreadable = m_unreadable.find(guid);
  if (unreadable != m_unreadable.end() && unreadable->second == stamp) return false;  // unchanged since

  Job job;
  job.guid = guid;
  std::string bytes, why;
  if (!read_file(info, kMaxDescription, bytes)) why = "cannot be read whole";
  else read_job_description(bytes, job.description, why);
  // The reason doubles as the result, since why stays empty only if both the file and its
  // description were read.
  if (!why.empty()) {
    report("job " + guid + " not taken: its description " + why);
    m_unreadable[guid] = stamp;
    return false;
  }
  m_unreadable.erase(guid);
  for (const std::string& name : job.description.duplicates)
    report("job " + guid + ": the description repeats " + name + "; the rest of it is not read");
  for (const SliceRows& rows : plan_slices(job.description.heightInPixels, job.description.minimumSliceHeight)) {
    Slice slice;
    slice.rows = rows;
    // The size before the push is the index this slice will get, so the images end in _0.bmp,
    // _1.bmp and so on.
    slice.image = Path(guid + "_" + std::to_string(job.slices.size()) + ".bmp");
    RemoveSliceFiles(slice);  // left from an earlier run: not this run's work
    job.slices.push_back(slice);
  }
  // The counts are in the description before the first slice is submitted. A failed write is not
  // remembered, so the next round tries the job again.
  if (!WriteCounts(job)) {
    report("job " + guid + " not taken: its description cannot be written");
    return false;
  }
  report("job " + guid + ": " + std::to_string(job.slices.size()) + " slices of " +
         std::to_string(job.description.heightInPixels) + " rows");
  m_jobs.emplace(guid, std::move(job));
  return true;
}

bool Mill::WriteCounts(const Job& job) {
  return write_file_whole(Path(job.guid + ".info"),
                          description_with_counts(job.description, int(job.slices.size()), job.rendered));
}

void Mill::RemoveSliceFiles(const Slice& slice) const {
  std::string base;
  if (!NRSliceBase(slice.image, base)) return;
  std::remove((base + ".bmp").c_str());
  std::remove((base + ".lck").c_str());
}

void Mill::SubmitWaiting() {
  for (auto& [guid, job] : m_jobs)
    for (size_t i = 0; i < job.slices.size(); ++i)
      if (job.slices[i].state == SliceState::Waiting && !Submit(job, i))
        return;  // the cluster does not answer now: the next round tries again
}

bool Mill::Submit(Job& job, size_t index) {
  Slice& slice = job.slices[index];
  RemoveSliceFiles(slice);
  // The cluster fills in %-patterns of the output's name: a '%' of the folder's name is doubled.
  std::string output;
  for (char c : m_options.queuePath) output += c == '%' ? std::string("%%") : std::string(1, c);
  // sbatch puts the cluster job's id in place of %j, which yields the name LogPath builds: slice 3
  // run as job 512 writes to a file ending in _3.512.out.
  output += "/" + job.guid + "_" + std::to_string(index) + ".%j.out";
  std::vector<std::string> args = {"sbatch", "--parsable", "--job-name=" + job.guid + "_" + std::to_string(index),
                                   "--chdir=" + m_options.queuePath, "--ntasks=1", "--output=" + output};
  if (!m_options.partition.empty()) args.push_back("--partition=" + m_options.partition);
  // The slice's values go to the script as its arguments: nothing of them is read by a shell.
  args.insert(args.end(), {m_options.sliceScript, m_options.program, m_options.queuePath, Path(job.guid + ".sdf"),
                           slice.image, std::to_string(index), std::to_string(slice.rows.start),
                           std::to_string(slice.rows.end)});
  const CommandResult r = run_command(args);
  // An id of 0 stands for failure, whether sbatch itself failed or its output held no job id.
  const unsigned long id = r.status == 0 ? parse_sbatch_job_id(r.out) : 0;
  if (id == 0) {
    report("sbatch for slice " + std::to_string(index) + " of job " + job.guid + " failed (" +
           std::to_string(r.status) + "): " + r.err);
    return false;
  }
  slice.jobId = id;
  slice.state = SliceState::Submitted;
  // Counted only once the cluster has accepted the job, so a refused sbatch does not use up a try.
  ++slice.attempts;
  return true;
}

void Mill::Follow() {
  // Names and indexes are noted instead of references, because SliceEnded can give a job up and
  // erase it from m_jobs while this list is being worked through.
  std::vector<std::pair<std::string, size_t>> submitted;
  for (auto& [guid, job] : m_jobs)
    for (size_t i = 0; i < job.slices.size(); ++i)
      if (job.slices[i].state == SliceState::Submitted) submitted.emplace_back(guid, i);
  if (submitted.empty()) return;
  const CommandResult queue = run_command({"squeue", "-h", "-t", "all", "--me", "-o", "%i %T"});
  if (queue.status != 0) {
    report("squeue failed: " + queue.err);
    return;
  }
  const auto states = parse_squeue_states(queue.out);
  for (const auto& [guid, index] : submitted) {
    auto job = m_jobs.find(guid);
    if (job == m_jobs.end()) continue;  // given up on an earlier slice of this round
    const unsigned long id = job->second.slices[index].jobId;
    auto state = states.find(id);
    std::string name = state != states.end() ? state->second : std::string();
    bool gone = false;
    if (name.empty()) {
      // A job that squeue did not list is asked for by its id. It counts as gone only if the
      // answer says the id is invalid; after another failure the name stays empty and the slice
      // remains Submitted until the next round.
      const CommandResult r = run_command({"scontrol", "show", "job", "-o", std::to_string(id)});
      name = parse_scontrol_state(r.out, id);
      gone = name.empty() && r.status != 0 && r.err.find("Invalid job id") != std::string::npos;
    }
    if (gone || (!name.empty() && outcome_of_state(name) != JobOutcome::Running))
      SliceEnded(job->second, index, gone ? std::string() : name);
  }
  // Finished jobs are collected in a pass of their own, where erase hands back the next valid
  // iterator.
  for (auto it = m_jobs.begin(); it != m_jobs.end();) {
    Job& job = it->second;
    bool all = !job.slices.empty();
    for (const Slice& s : job.slices) all = all && s.state == SliceState::Done;
    if (!all) {
      ++it;
      continue;
    }
    Finish(job);
    // Whatever Finish came to, the job counts as done for this run and ScanQueue passes over its
    // .info file. The name is copied before the erase below destroys the job.
    m_done.insert(job.guid);
    it = m_jobs.erase(it);
  }
}

void Mill::ReportStepLog(const Job& job, size_t index, unsigned long jobId) {
  const std::string log = LogPath(job, index, jobId);
  std::string text;
  // The result is not needed: a log over the limit still leaves its beginning in text, and a log
  // that cannot be opened leaves text empty.
  read_file(log, kMaxStepLog, text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) report("slice " + std::to_string(index) + " of job " + job.guid + " said: " + text);
}

void Mill::SliceEnded(Job& job, size_t index, const std::string& state) {
  Slice& slice = job.slices[index];
  const unsigned long id = slice.jobId;
  // Both ends are inclusive, so rows 33 to 65 are 33 rows.
  const int rows = slice.rows.end - slice.rows.start + 1;
  // A job the controller no longer knows (empty state) ended some time ago: its image tells how.
  const bool completed = state.empty() || outcome_of_state(state) == JobOutcome::Completed;
  // The cluster's word is not enough: the image must also prove complete for this number of rows,
  // otherwise the slice goes back to Waiting.
  const bool done = completed && slice_image_complete(slice.image, rows);
  if (done) {
    slice.state = SliceState::Done;
    ++job.rendered;
    if (!WriteCounts(job)) report("job " + job.guid + ": its description cannot be written");
  } else {
    report("slice " + std::to_string(index) + " of job " + job.guid + (state.empty() ? " is gone from the cluster" : " ended " + state) + " (cluster job " +
           std::to_string(id) + ", try " + std::to_string(slice.attempts) + " of " +
           std::to_string(m_options.maxAttempts) + ")");
    ReportStepLog(job, index, id);
    slice.state = SliceState::Waiting;
  }
  // Removed after ReportStepLog has read it. The next try gets another cluster job id and so a log
  // of its own.
  std::remove(LogPath(job, index, id).c_str());
  // Has to stay the last step, since GiveUp erases the job and leaves both job and slice dangling.
  // With maxAttempts at 3, the third failed try ends the job.
  if (!done && slice.attempts >= m_options.maxAttempts)
    GiveUp(job, "slice " + std::to_string(index) + " failed " + std::to_string(slice.attempts) + " times");
}

void Mill::GiveUp(Job& job, const std::string& why) {
  const std::string guid = job.guid;  // the job goes with its entry
  report("job " + job.guid + " given up: " + why);
  std::vector<std::string> cancel = {"scancel"};
  for (Slice& s : job.slices) {
    // The slice that failed is already back to Waiting, so this cancels only the others that are
    // still with the cluster.
    if (s.state == SliceState::Submitted) cancel.push_back(std::to_string(s.jobId));
    RemoveSliceFiles(s);
  }
  if (cancel.size() > 1) run_command(cancel);
  // Without this entry the next ScanQueue would find the .info file and take the job anew. As no
  // .bmp was made, a later run does try it again.
  m_done.insert(guid);
  m_jobs.erase(guid);
}

void Mill::Finish(Job& job) {
  // The two lists run in parallel, one entry per slice from the top row down.
  std::vector<std::string> images;
  std::vector<SliceRows> rows;
  for (const Slice& s : job.slices) {
    images.push_back(s.image);
    rows.push_back(s.rows);
  }
  std::string why;
  if (!assemble_image(images, rows, Path(job.guid + ".bmp"), why)) {
    report("job " + job.guid + ": no image: " + why);
    // The slice images are left in the folder here; they are removed only once the whole image has
    // been assembled.
    return;
  }
  for (const Slice& s : job.slices) RemoveSliceFiles(s);
  report("job " + job.guid + " rendered: " + Path(job.guid + ".bmp"));
}

}  // namespace mill
