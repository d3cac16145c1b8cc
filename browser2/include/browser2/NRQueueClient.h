#pragma once
// The client side of the network-rendering queue: whether the queue manager can be reached, the
// queue folder from its announcement, and one job's description written into that folder. All
// texts here are 8-bit, in the system code page, as the workers read them.
#include <afxwin.h>
#include <browser2/Mailslots.h>
#include <netrender/messages.h>
#include <win32/rpc.h>

#include <string>

// How long a client waits for an announcement on its slot (kNRServerInfoSlot); the manager's own
// slot (kNRMillSlot) on this computer answers at once.
constexpr DWORD kNRAnnouncementWait = 5000;

class CNRQueueClient {
 public:
  virtual ~CNRQueueClient() = default;

  // The manager's slot on this computer, or else any announcement within the wait.
  BOOL IsServerActive();
  // The queue folder from a fresh announcement, copied with its terminator; FALSE when none came,
  // when it names no folder or when the folder does not fit the buffer whole.
  BOOL GetQueuePath(char* out, int size);
};

// Takes the announcement waiting on the slot and gives the queue folder it names: its text up to
// the first NUL (the rest belongs to other readers). FALSE when no announcement waits, when it
// cannot be read or when its folder is empty.
BOOL NRReadQueuePath(CMailslotServer& slot, std::string& folder);

// One job's description, from the moment its id is drawn until it is written into the queue.
class CNRJobInfo {
 public:
  // Codes of the operations below.
  enum { kWritten = 0, kCannotCreate = 1, kNoQueuePath = 2, kWriteFailed = 3, kCloseFailed = 4, kNoIdText = 5 };

  CNRJobInfo(const char* pluginId, const char* name, const char* owner, int priority);
  virtual ~CNRJobInfo() = default;

  // Appends one key and value to the description, after the fixed ones; 0.
  int AddValue(const char* key, const char* value);
  // The job id as 36 characters, upper-case hexadecimal with hyphens, no braces: 0, or 5 when it
  // does not fit the buffer.
  int GetJobIdText(char* out, int size);
  // Writes "<queue folder>\<id>.info": 0, 2 without a queue folder, else WriteInfoFile's code.
  int QueueInfoFile();
  // "<queue folder>\<id>.sdf" from a fresh announcement: 0, or 2 without a queue folder (or when
  // the path does not fit the buffer whole).
  int GetSceneArchivePath(char* out, int size);
  // Writes the description's one line as UTF-16 with its byte-order mark, replacing the file.
  int WriteInfoFile(const char* path);

  int Priority() const { return m_priority; }
  const GUID& JobId() const { return m_jobId; }
  // Where QueueInfoFile wrote the description; empty before.
  const std::string& InfoFilePath() const { return m_infoFilePath; }
  // The line WriteInfoFile writes, as 8-bit text without its line end.
  std::string InfoLine() const;

 private:
  GUID m_jobId{};
  std::string m_name, m_owner, m_pluginId;
  int m_priority = 0;
  std::string m_pairs;  // "key = "value" " for each pair added
  std::string m_infoFilePath;
};
