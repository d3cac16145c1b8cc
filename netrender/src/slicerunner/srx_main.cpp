// The worker's engine: receive passes that claim offered slices, the render thread that has the
// plug-in render and store them, the lock refresh and the worker's announcement.
#include "srx_app.h"

#include <win32/errors.h>
#include <win32/files.h>
#include <win32/mailslots.h>
#include <win32/account.h>
#include <win32/winsock2.h>

#include <strings.h>

#include <cstring>

namespace {

// Timer callbacks carry no object pointer, so TimerProc reaches the worker through this. The
// constructor sets it and the destructor clears it only if it still points to that same object.
CSRX_Main* g_main = nullptr;

CNKTString wide(const std::string& s) { return CNKTString(s.c_str()); }

// A path whose attributes cannot be read for whatever reason counts as absent, and a folder counts
// as existing.
bool exists(const std::string& path) { return GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES; }

// Machine "." with slot "a" gives \\.\mailslot\a, the form needed to create a slot on this
// computer. Machine "*" gives \\*\mailslot\a, which a writer uses to reach that slot on the
// computers of its domain.
std::string slot_name(const char* machine, const char* slot) { return std::string("\\\\") + machine + "\\mailslot\\" + slot; }

bool nil_guid(const GUID& id) {
  static const GUID nil{};
  return std::memcmp(&id, &nil, sizeof id) == 0;
}

// Writes the bytes at the start of an open file and cuts it there.
bool rewrite(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  // SetFilePointer returns the new position, so 0 is success here. SetEndOfFile runs only after a
  // full write and drops the old tail: 118 bytes written over 120 would otherwise leave two stale
  // bytes behind the line.
  return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
         WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size() &&
         SetEndOfFile(file);
}

}  // namespace

CSRX_Main::CSRX_Main(CSRXApp& app) : m_app(app), m_secondsNow(NRSecondsSinceMidnightNow) {
  g_main = this;
  // Offers and job descriptions come over the network: a repeated attribute is traced, never shown.
  m_offerReader.SetDuplicateTrace([](const std::string&) { SRX_TRACE(); });
}

CSRX_Main::~CSRX_Main() {
  Shutdown();
  if (g_main == this) g_main = nullptr;
}

// ---- Flags ---------------------------------------------------------------------------------------------

bool CSRX_Main::IsReceivingEnabled() {
  // The flag accessors take the job lock themselves. It is recursive, so a thread that already
  // holds it may call them too.
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  return m_receivingEnabled;
}
void CSRX_Main::EnableReceiving(bool on) {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  m_receivingEnabled = on;
}
bool CSRX_Main::IsJobLocked() {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  return m_jobLocked;
}
void CSRX_Main::LockJob(bool on) {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  m_jobLocked = on;
}
bool CSRX_Main::ShouldThreadDie() {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  return m_threadShouldDie;
}
void CSRX_Main::ThreadShouldDie(bool on) {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  m_threadShouldDie = on;
}
bool CSRX_Main::IsThreadDead() {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  return m_threadIsDead;
}
void CSRX_Main::ThreadIsDead(bool on) {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  m_threadIsDead = on;
}
int CSRX_Main::IsShowRendering() {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  return m_showRendering;
}
void CSRX_Main::ShowRendering(int flag) {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  // Only records the wish. The render thread compares it with the plug-in's own state before its
  // next slice and passes it on there.
  m_showRendering = flag;
}
CNRPlugIn* CSRX_Main::RendererPlugIn() {
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  return m_current;
}

// ---- Start and end -----------------------------------------------------------------------------------------

bool CSRX_Main::InitializeNetwork() {
  if (!m_networkInitialised) {
    m_networkInitialised = true;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) == 0) {
      char host[256] = {};
      if (gethostname(host, sizeof host) == 0) {
        m_hostName = host;
        if (hostent* h = gethostbyname(host); h && h->h_addr_list && h->h_addr_list[0]) {
          in_addr address;
          std::memcpy(&address, h->h_addr_list[0], sizeof address);
          // inet_ntoa returns a buffer that later calls reuse, so the text is copied into the
          // member at once.
          m_ip = inet_ntoa(address);
        }
      }
      WSACleanup();
    }
  }
  // Unlike the name lookup, this is tried again on each call until it succeeds. Creation fails
  // while another process on this computer holds a slot of that name, and OnInitialize then fails
  // before any timer or thread exists.
  if (m_presence == INVALID_HANDLE_VALUE)
    m_presence = CreateMailslotW(wide(slot_name(".", kNRPresenceSlot)), 0, 0, nullptr);
  return m_presence != INVALID_HANDLE_VALUE;
}

bool CSRX_Main::OnInitialize() {
  if (!InitializeNetwork()) return false;
  // Name and address go into the settings before the first pass can run. ExtractData later
  // replaces only the job's fields, so these two remain for the lock line.
  SRXAppData data = m_app.Settings().GetAppData();
  data.computerName = m_hostName;
  data.ipAddress = m_ip;
  m_app.Settings().SetAppData(data);
  // Without a window, SetTimer ignores the id passed in and returns a new one, which TimerProc
  // compares with this array. The callbacks run in the message loop of the thread that calls this
  // method, so that thread must keep dispatching messages.
  m_timers[1] = SetTimer(nullptr, 0, 2000, TimerProc);
  m_timers[2] = SetTimer(nullptr, 0, 60000, TimerProc);
  m_timers[3] = SetTimer(nullptr, 0, 2000, TimerProc);
  StartRenderThread();
  return true;
}

void CSRX_Main::StartRenderThread() {
  if (m_renderThread.joinable()) return;
  // Cleared before the thread starts. Were it left to the thread, Shutdown could still see the
  // initial true and go straight to join, without its 30 s limit.
  ThreadIsDead(false);
  m_renderThread = std::thread([this] { RenderThread(); });
}

void CSRX_Main::Shutdown() {
  // The destructor calls this as well, so a second call must do nothing.
  if (m_shutDown) return;
  m_shutDown = true;
  for (UINT_PTR& id : m_timers)
    if (id) {
      KillTimer(nullptr, id);
      id = 0;
    }
  if (m_presence != INVALID_HANDLE_VALUE) {
    CloseHandle(m_presence);
    m_presence = INVALID_HANDLE_VALUE;
  }
  m_app.SetClosing();  // the window thread no longer takes trace lines: nobody waits on it now
  // The flag is set before the cancel, so that when the plug-in returns from its rendering the
  // render thread already finds the order to end.
  ThreadShouldDie(true);
  if (CNRPlugIn* current = RendererPlugIn()) current->CancelRendering();
  if (m_renderThread.joinable()) {
    // A plug-in that cannot stop its rendering must not keep the program from ending.
    for (int waited = 0; !IsThreadDead() && waited < 30000; waited += 100) Sleep(100);
    if (IsThreadDead())
      m_renderThread.join();
    else {
      // A std::thread that is still joinable when destroyed ends the whole process, so a thread
      // that is not joined has to be detached.
      m_renderThread.detach();
      m_abandoned = true;
    }
  }
  if (m_passThread.joinable()) m_passThread.join();  // a pass waits 5 s at most
}

// ---- Timers -------------------------------------------------------------------------------------------------

void CALLBACK CSRX_Main::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  CSRX_Main* self = g_main;
  // Unused places in m_timers hold 0, so an id of 0 would match one of them by accident.
  if (!self || !id) return;
  if (id == self->m_timers[1]) {
    self->Main();
  } else if (id == self->m_timers[2]) {
    self->UpdateLockfileTimeStamp();
  } else if (id == self->m_timers[3]) {
    self->Announce();
  } else if (id == self->m_timers[5]) {
    self->m_app.OutputToTraceWindow("Receiver will reactivate, time up.");
    self->SwitchReceiver(true);
  }
}

void CSRX_Main::Main() {
  // One pass at a time, and none while a slice is claimed: a pass never touches a claimed slice.
  if (!IsReceivingEnabled() || IsJobLocked() || m_shutDown) return;
  bool idle = false;
  // Tests and takes the flag in one step. The pass thread gives it back as its last act, so once
  // it is free the join below hardly waits. The join is still needed, because assigning to a
  // joinable std::thread ends the process.
  if (!m_passRunning.compare_exchange_strong(idle, true)) return;
  if (m_passThread.joinable()) m_passThread.join();  // the earlier pass has ended
  m_passThread = std::thread([this] {
    ReceivePass();
    m_passRunning = false;
  });
}

void CSRX_Main::SwitchReceiver(bool on) {
  if (on) {
    // m_switchFlag means "switched on already". It starts false, so the first call takes effect,
    // and further ones do nothing until the receiver has been switched off again.
    if (m_switchFlag) return;
    m_switchFlag = true;
    if (m_timers[5]) {
      KillTimer(nullptr, m_timers[5]);
      m_timers[5] = 0;
    }
    EnableReceiving(true);
  } else {
    m_switchFlag = false;
    EnableReceiving(false);
    // The old timer is stopped first, so that repeated calls leave a single one running. The 10 s
    // count from the latest call: switched off at 0 s and again at 6 s, the receiver comes back at
    // 16 s.
    if (m_timers[5]) KillTimer(nullptr, m_timers[5]);
    m_timers[5] = SetTimer(nullptr, 0, 10000, TimerProc);
  }
}

// ---- Receiving and claiming -------------------------------------------------------------------------------------

bool CSRX_Main::ReceivePass() {
  m_app.OutputToTraceWindow(m_app.Text(5100));
  std::string text;
  {
    // The slot exists only during the pass, so offers sent between passes are not queued. The 5000
    // ms are the read timeout and so the longest wait for an offer.
    HANDLE slot = CreateMailslotW(wide(slot_name(".", kNRSliceOfferSlot)), 0, 5000, nullptr);
    if (slot == INVALID_HANDLE_VALUE) return false;
    DWORD got = 0, next = 0;
    ReadFile(slot, nullptr, 0, &got, nullptr);  // waits for a message and leaves it
    // The read above has no buffer and reports failure even when a message is there, so its result
    // is ignored and the slot is asked instead. MAILSLOT_NO_MESSAGE is the largest DWORD and must
    // be ruled out before next is used as a string size.
    if (!GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr) || next == MAILSLOT_NO_MESSAGE || next == 0) {
      CloseHandle(slot);
      return false;
    }
    // Offers name files that the worker opens, creates and deletes: only this user's processes count.
    const bool ownUser = ovw::mailslot_next_sender_is_own_user(slot);
    std::string message(next, '\0');
    const BOOL read = ReadFile(slot, message.data(), next, &got, nullptr);
    CloseHandle(slot);
    if (!read) return false;
    if (!ownUser) {
      SRX_TRACE();
      return false;
    }
    message.resize(got);
    // The text ends at the first NUL, and without one the whole message is used: the four bytes
    // "abc" plus NUL give "abc".
    text = message.substr(0, message.find('\0'));
    m_lastOffer = text;
  }
  return HandleOffer(text);
}

bool CSRX_Main::HandleOffer(const std::string& text) {
  // ExtractData leaves the job in the settings even if a later check here refuses it. That has no
  // effect, because the render thread looks at them only once the job is locked.
  if (!ExtractData(text)) return false;
  const SRXAppData data = m_app.Settings().GetAppData();
  GUID id{};
  if (!NRParseGuid(data.pluginId, id)) {
    SRX_TRACE();
    return false;
  }
  // Checked before the claim, so that a slice this worker cannot render gets no lock file and
  // stays free for others.
  if (m_app.IsBadPlugIn(id)) {
    m_app.OutputToTraceWindow(m_app.TextWith(5101, data.pluginId));
    return false;
  }
  std::string base;
  if (!NRSliceBase(data.fullSlicePath, base) || !OnWriteLogFile(base, data)) return false;
  {
    // Locking the job is what hands the slice to the render thread. Both flags change under one
    // lock, so no thread sees a claimed job with receiving still on.
    std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
    m_receivingEnabled = false;
    m_jobLocked = true;
  }
  m_app.OutputToTraceWindow(m_app.TextWith(5102, data.jobName));
  return true;
}

bool CSRX_Main::ExtractData(const std::string& text) {
  NRSliceOffer offer;
  if (!NRReadSliceOffer(m_offerReader, text.c_str(), offer)) {
    SRX_TRACE();
    return false;
  }
  // The package, its description and the slice must lie in the queue folder.
  if (!NRSliceOfferPathsSafe(offer)) {
    SRX_TRACE();
    return false;
  }
  // Starts from a copy of the current settings to keep the worker's own name and address. The copy
  // is stored only after both the offer and the job description have been read, so a failure
  // leaves the earlier job data as it was.
  SRXAppData data = m_app.Settings().GetAppData();
  data.fullSdfPath = offer.fullSdfPath;
  data.queuePath = offer.queuePath;
  data.fullSlicePath = offer.fullSlicePath;
  data.currentSliceIndex = offer.currentSliceIndex;
  data.startOfSlice = offer.startOfSlice;
  data.endOfSlice = offer.endOfSlice;
  // Difference between this clock and the offer's. With 36010 s here and an offer stamped 36000
  // the offset is 10, and a lock written at 36070 local time carries 36060, the time on the
  // offer's clock.
  data.clockOffset = SecondsNow() - offer.timestamp;

  std::string jobFile, line;
  NRJobInfo job;
  // Stops at the first step that fails, each needing the result of the one before. The job
  // description goes through the same reader as the offer, which is finished with by now.
  if (!NRJobFilePath(offer.fullSdfPath, jobFile) || !exists(jobFile) || !NRReadFirstLine(jobFile.c_str(), line) ||
      !NRReadJobInfo(m_offerReader, line.c_str(), job)) {
    SRX_TRACE();
    return false;
  }
  data.pluginId = job.pluginId;
  data.jobName = job.jobName;
  data.jobOwner = job.jobOwner;
  data.slicesToRender = job.slicesToRender;
  data.slicesRendered = job.slicesRendered;
  // Held across both setters so that no other thread sees the scene information of one job with
  // the data of another.
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  m_app.Settings().SetSceneInfo(line);
  m_app.Settings().SetAppData(data);
  return true;
}

bool CSRX_Main::OnWriteLogFile(const std::string& sliceBase, const SRXAppData& data) {
  // An image means the slice is done, a lock that somebody works on it. This is only an early way
  // out; the exclusive creation below decides.
  if (exists(sliceBase + ".bmp") || exists(sliceBase + ".lck")) return false;
  // Created only when it does not exist yet: of two workers that both found the slice free, exactly
  // one creates the lock.
  const std::string lockPath = sliceBase + ".lck";
  HANDLE file = CreateFileW(wide(lockPath), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string bytes =
      NRLineFileBytes(NRWriteSliceLock({data.computerName.empty() ? m_hostName : data.computerName,
                                        data.ipAddress.empty() ? m_ip : data.ipAddress, SecondsNow() - data.clockOffset}));
  DWORD written = 0;
  // A short write counts as failure, and so does a failed close, since data may be reported lost
  // only then.
  const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  const bool closed = CloseHandle(file);
  if (ok && closed) return true;
  DeleteFileW(wide(lockPath));  // a lock without its line would hold the slice for nobody
  return false;
}

bool CSRX_Main::UpdateLockfileTimeStamp() {
  // Called each minute by timer 2, and does something only while a slice is claimed.
  if (!IsJobLocked()) return false;
  const SRXAppData data = m_app.Settings().GetAppData();
  std::string base;
  if (!NRSliceBase(data.fullSlicePath, base) || !exists(base + ".lck")) return false;
  // Opened without sharing, so nobody can read a half-written line. If another process has the
  // file open, this attempt fails and the next timer call tries again.
  HANDLE file = CreateFileW(wide(base + ".lck"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool refreshed = false;
  const DWORD size = GetFileSize(file, nullptr);
  // The size is limited before a buffer of that size is allocated.
  if (size != INVALID_FILE_SIZE && size <= 65536) {
    std::string bytes(size, '\0');
    DWORD got = 0;
    std::string line, ip, out;
    // A reader of its own, because m_offerReader belongs to the receive pass, which runs on
    // another thread.
    CNRXMLLine lock;
    lock.SetDuplicateTrace([](const std::string&) { SRX_TRACE(); });
    // The file is rewritten only if the whole line was read and its address is this worker's, so a
    // lock that now belongs to another worker is left alone. The new time is moved to the offer's
    // clock, as when the lock was created.
    if (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size &&
        NRFirstLineOfBytes(bytes.data(), bytes.size(), line) && lock.Read(line.c_str()) &&
        lock.GetValue("nr_lock_ipaddress", ip) && strcasecmp(ip.c_str(), m_ip.c_str()) == 0 &&
        lock.SetValue("nr_lock_timestamp", std::to_string(SecondsNow() - data.clockOffset).c_str()) && lock.Write(out))
      refreshed = rewrite(file, NRLineFileBytes(out));
  }
  CloseHandle(file);
  if (refreshed) ++m_lockRefreshes;
  return refreshed;
}

void CSRX_Main::Announce() {
  HANDLE client = CreateFileW(wide(slot_name("*", kNRNodeInfoSlot)), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (client == INVALID_HANDLE_VALUE) return;
  // Built at the first announcement that finds the slot open and reused afterwards, since its
  // contents are settled at start-up.
  if (m_announcement.empty()) {
    NRNodeInfo info;
    char user[256];
    DWORD size = sizeof user;
    if (GetUserNameA(user, &size)) {
      info.hasUserName = true;
      info.userName = user;
    }
    info.computerName = m_hostName;
    info.ip = m_ip;
    m_announcement = NRBuildNodeInfo(info);
  }
  DWORD written = 0;
  // The result is not checked: a lost announcement is replaced by the next one two seconds later.
  WriteFile(client, m_announcement.c_str(), DWORD(m_announcement.size() + 1), &written, nullptr);  // with its NUL
  CloseHandle(client);
}

// ---- Rendering ----------------------------------------------------------------------------------------------------

void CSRX_Main::RenderThread() {
  uint64_t lastWork = GetTickCount64();
  while (RenderStep(lastWork)) {
  }
  // The plug-in is closed on the thread that used it. The dead flag comes last because Shutdown
  // takes it as the sign that join will return promptly.
  UnloadCurrentPlugIn();
  ThreadIsDead(true);
}

bool CSRX_Main::RenderStep(uint64_t& lastWork) {
  if (ShouldThreadDie()) return false;
  // After 30 s without work the plug-in and its package are let go. With lastWork at 100000 this
  // happens from tick 130000 on, and the reset below starts the next 30 s.
  if (GetTickCount64() - lastWork >= 30000) {
    UnloadCurrentPlugIn();
    lastWork = GetTickCount64();
  }
  if (!IsJobLocked()) {
    // Bounds both delays: a claimed slice is noticed, and an order to end obeyed, after about a
    // second at most.
    Sleep(1000);
    return true;
  }
  // One copy serves the whole turn, so every step below works on the same slice.
  const SRXAppData job = m_app.Settings().GetAppData();
  GUID wanted{};
  const bool parsed = NRParseGuid(job.pluginId, wanted);
  CNRPlugIn* plugIn = RendererPlugIn();
  bool change = plugIn == nullptr;
  if (plugIn) {
    GUID have{};
    // Without two ids to compare nobody can tell whether the loaded plug-in fits, so the slice is
    // given back.
    if (!parsed || !plugIn->GetPlugInID(&have)) {
      FailureInOnRenderFunction(job);
      lastWork = GetTickCount64();
      return true;
    }
    change = std::memcmp(&have, &wanted, sizeof have) != 0;
  }
  const bool newScene = strcasecmp(job.fullSdfPath.c_str(), m_sceneData.fullSdfPath.c_str()) != 0;
  if (newScene) m_sceneData = job;
  // A new package with the same plug-in needs only OpenScene again, so the plug-in stays loaded. A
  // different plug-in means unloading the current one first.
  if (change || newScene) {
    if (change) UnloadCurrentPlugIn();
    plugIn = InitializePlugIn(job);
    if (!plugIn) {
      // Nothing holds the package now: the next slice of it opens it again.
      UnloadCurrentPlugIn();
      m_sceneData = SRXAppData{};
      FailureInOnRenderFunction(job);
      lastWork = GetTickCount64();
      return true;
    }
    // Posted rather than sent, so the render thread does not wait for the window.
    if (const HWND window = m_app.MainDialogHwnd())
      PostMessageW(window, SRX_WM_SHOWRENDERINGSTATE, plugIn->CanShowRendering() ? 1 : 0, plugIn->IsRenderingShown());
  }
  const int show = IsShowRendering();
  // Compared as yes or no, so that the values 1 and 2 both count as shown and the plug-in is not
  // called for a mere difference in number.
  if (plugIn->CanShowRendering() && (plugIn->IsRenderingShown() != 0) != (show != 0)) plugIn->ShowRendering(show);

  m_app.OutputToTraceWindow(m_app.Text(5103));
  if (!plugIn->RenderSlice(job.startOfSlice, job.endOfSlice)) {
    SRX_TRACE();
    lastWork = GetTickCount64();
    m_app.OutputToTraceWindow(m_app.Text(5104));
    FailureInOnRenderFunction(job);
    return true;
  }
  m_app.OutputToTraceWindow(m_app.Text(5105));
  if (ShouldThreadDie()) return false;  // closing: the slice is not stored, its lock stays
  if (!plugIn->SaveSlice(job.fullSlicePath.c_str())) {
    SRX_TRACE();
    lastWork = GetTickCount64();
    m_app.OutputToTraceWindow(m_app.Text(5106));
    FailureInOnRenderFunction(job);
    return true;
  }
  {
    // Frees the worker for the next offer, both flags together. The lock file is not deleted here;
    // only the failure path does that.
    std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
    m_app.Settings().SetSceneInfo("");
    m_jobLocked = false;
    m_receivingEnabled = true;
  }
  // The idle time counts from the end of the work. After a slice that took 45 s, the old tick
  // would make the next turn unload the plug-in at once.
  lastWork = GetTickCount64();
  return true;
}

void CSRX_Main::FailureInOnRenderFunction(const SRXAppData& data) {
  std::string base;
  // Gives the slice back so that a worker can claim it again. The file must go before the flags
  // are cleared: a pass started earlier could claim the same slice, and this call would then
  // delete its new lock. If no base can be derived, the flags are still cleared.
  if (NRSliceBase(data.fullSlicePath, base)) DeleteFileW(wide(base + ".lck"));
  std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
  m_app.Settings().SetSceneInfo("");
  m_jobLocked = false;
  m_receivingEnabled = true;
}

CNRPlugIn* CSRX_Main::InitializePlugIn(const SRXAppData& data) {
  GUID id{};
  // A fresh SRXPlugInEntry has an id of zeros, so such an id must not be searched for.
  if (!NRParseGuid(data.pluginId, id) || nil_guid(id)) return nullptr;
  // PlugIn() walks the list with a cursor kept in the application object, so each search has to
  // rewind it.
  m_app.RestartPlugIns();
  while (const SRXPlugInEntry* entry = m_app.PlugIn()) {
    if (std::memcmp(&entry->id, &id, sizeof id) != 0) continue;
    const SRXPlugInEntry candidate = *entry;
    // Bad entries are kept by id and path, so one failed library does not rule out another with
    // the same id.
    if (m_app.IsBadPlugInEntry(id, candidate.path)) continue;
    HMODULE library = LoadLibraryW(wide(candidate.path));
    if (!library) {
      m_app.AddBadPlugIn(id, candidate.path);
      m_app.ClearLastRegisteredPlugIn();
      continue;
    }
    // LoadLibrary yields only the module; the plug-in object is the one last registered with the
    // application. If the library was loaded already, its start-up code does not run again and the
    // earlier registration has to serve, which is why that is cleared on unloading.
    CNRPlugIn* plugIn = m_app.LastRegisteredPlugIn();
    if (!plugIn) {
      FreeLibrary(library);
      continue;
    }
    if (plugIn->OpenScene(data.fullSdfPath.c_str())) {
      std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
      // Opening another package with the same plug-in raises the library's count from 1 to 2. This
      // brings it back to 1, matching the single FreeLibrary in UnloadCurrentPlugIn.
      if (m_current && library == m_currentLibrary)
        FreeLibrary(library);  // loaded already: the one reference it holds is enough
      m_current = plugIn;
      m_currentLibrary = library;
      return plugIn;
    }
    m_app.AddBadPlugIn(id, candidate.path);
    plugIn->CloseDown();
  }
  return nullptr;
}

void CSRX_Main::UnloadCurrentPlugIn() {
  CNRPlugIn* current = nullptr;
  HMODULE library = nullptr;
  {
    // Both members are taken and cleared in one step, so from here on RendererPlugIn returns null.
    // CloseDown then runs without the job lock and does not hold up other threads that need it.
    std::lock_guard<std::recursive_mutex> lk(m_app.JobLock());
    current = m_current;
    library = m_currentLibrary;
    m_current = nullptr;
    m_currentLibrary = nullptr;
  }
  if (!current) return;
  // The order matters: the plug-in's code lies in the library, so it is closed and its
  // registration forgotten before the library is freed.
  current->CloseDown();
  m_app.ClearLastRegisteredPlugIn();
  // With the package path blank, the next job compares as a new scene and its package is opened
  // again.
  m_sceneData = SRXAppData{};
  if (library) FreeLibrary(library);
}
