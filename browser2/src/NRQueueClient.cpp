// The network-rendering queue's client: the manager's slot, its announcements and the job
// description file.
#include <browser2/NRQueueClient.h>

#include <win32/files.h>
#include <win32/mailslots.h>
#include <win32/objbase.h>
#include <win32/text.h>

#include <algorithm>
#include <vector>

namespace {

// The announcement slot, served for one wait.
BOOL open_announcement_slot(CMailslotServer& slot) {
  return slot.Open(kNRServerInfoSlot, 0, kNRAnnouncementWait, nullptr);
}

// A read of no bytes waits for a message (or the time-out) and leaves a message that has bytes in
// the slot; TRUE only when it took a message of none.
BOOL wait_for_message(CMailslotServer& slot) {
  char nothing = 0;
  DWORD read = 0;
  return slot.Read(&nothing, 0, &read);
}

// Copies text with its terminator into a caller's buffer; false (nothing copied) when it does not
// fit whole, since a cut path would name another file.
bool copy_whole(const std::string& text, char* out, int size) {
  if (!out || size <= 0 || text.size() >= size_t(size)) return false;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return true;
}

// Values go between double quotes without escaping, so a quote inside one would end it early and
// let the rest read as keys of its own: it is written as an apostrophe.
std::string quoted(const std::string& value) {
  std::string out = value;
  std::replace(out.begin(), out.end(), '"', '\'');
  return "\"" + out + "\"";
}

std::string computer_name() {
  DWORD size = 0;
  GetComputerNameW(nullptr, &size);
  std::u16string name(size ? size : 1, u'\0');
  if (!GetComputerNameW(name.data(), &size)) return std::string();
  name.resize(size);
  return utf16_to_ansi(name);
}

}  // namespace

BOOL NRReadQueuePath(CMailslotServer& slot, std::string& folder) {
  folder.clear();
  const DWORD size = slot.GetNextMessageSize();
  if (size == 0) return FALSE;
  std::vector<char> message(size);
  DWORD read = 0;
  NRServerInfo info;
  if (!slot.Read(message.data(), size, &read) || !NRParseServerInfo(message.data(), read, info)) return FALSE;
  folder = info.queuePath;
  return folder.empty() ? FALSE : TRUE;
}

BOOL CNRQueueClient::IsServerActive() {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((std::string("\\\\.\\mailslot\\") + kNRMillSlot).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return TRUE;
  }
  CMailslotServer slot;
  // Another program of this computer may serve the slot now: nothing can be heard then.
  if (!open_announcement_slot(slot)) return FALSE;
  wait_for_message(slot);
  return slot.GetNextMessageSize() != 0;
}

BOOL CNRQueueClient::GetQueuePath(char* out, int size) {
  if (!IsServerActive()) return FALSE;
  CMailslotServer slot;
  if (!open_announcement_slot(slot)) return FALSE;
  if (wait_for_message(slot)) return FALSE;  // an empty message names no folder
  std::string folder;
  if (!NRReadQueuePath(slot, folder)) return FALSE;
  return copy_whole(folder, out, size) ? TRUE : FALSE;
}

CNRJobInfo::CNRJobInfo(const char* pluginId, const char* name, const char* owner, int priority)
    : m_name(name ? name : ""), m_owner(owner ? owner : ""), m_pluginId(pluginId ? pluginId : ""),
      m_priority(priority) {
  UuidCreate(&m_jobId);
}

int CNRJobInfo::AddValue(const char* key, const char* value) {
  m_pairs += std::string(key ? key : "") + " = " + quoted(value ? value : "") + " ";
  return 0;
}

int CNRJobInfo::GetJobIdText(char* out, int size) {
  WCHAR braced[40] = {};
  if (StringFromGUID2(m_jobId, braced, 40) != 39) return kNoIdText;
  // Without the braces.
  const std::string text = utf16_to_ansi(std::u16string_view(braced + 1, 36));
  return copy_whole(text, out, size) ? 0 : kNoIdText;
}

int CNRJobInfo::QueueInfoFile() {
  char folder[MAX_PATH] = {};
  char id[40] = {};
  if (!CNRQueueClient().GetQueuePath(folder, MAX_PATH) || GetJobIdText(id, 40) != 0) return kNoQueuePath;
  const std::string path = std::string(folder) + "\\" + id + ".info";
  const int code = WriteInfoFile(path.c_str());
  if (code == kWritten) m_infoFilePath = path;
  return code;
}

int CNRJobInfo::GetSceneArchivePath(char* out, int size) {
  char folder[MAX_PATH] = {};
  char id[40] = {};
  if (!CNRQueueClient().GetQueuePath(folder, MAX_PATH) || GetJobIdText(id, 40) != 0) return kNoQueuePath;
  return copy_whole(std::string(folder) + "\\" + id + ".sdf", out, size) ? 0 : kNoQueuePath;
}

std::string CNRJobInfo::InfoLine() const {
  return "<xml><nr_pluginid=" + quoted(m_pluginId) + " nr_job_name=" + quoted(m_name) + " nr_job_owner=" +
         quoted(m_owner) + " nr_job_computername=" + quoted(computer_name()) + " " + m_pairs + "/></xml>";
}

int CNRJobInfo::WriteInfoFile(const char* path) {
  const std::string bytes = NRLineFileBytes(InfoLine());
  const std::u16string file = ansi_to_utf16(path ? path : "");
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kCannotCreate;
  DWORD written = 0;
  const bool wrote = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  if (!CloseHandle(h)) return kCloseFailed;
  return wrote ? kWritten : kWriteFailed;
}
