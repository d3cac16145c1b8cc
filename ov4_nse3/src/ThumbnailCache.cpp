// The thumbnail cache and request queue. The cache folder is shared by every user of the machine,
// so nothing in it is trusted: a cached picture's size is read from its Targa header (not from its
// name, whose two-digit size fields cannot hold 256), and a file that is cut or not a picture is
// deleted and rendered again rather than served or kept forever.
#include "ThumbnailCache.h"

#include "PidlMgr.h"
#include "Settings.h"
#include "ThumbnailMachine.h"

#include <nkt/bitmap.h>
#include <nkt/file_utils.h>

#include <win32/crt.h>
#include <win32/files.h>
#include <win32/text.h>

#include <ctime>
#include <cstdio>

namespace {

// Size in bytes of the fixed header that opens each Targa file. The fields read below all lie
// inside it, so a file shorter than this counts as no picture.
constexpr int kTargaHeader = 18;
constexpr DWORD kMachineStopMs = 10000;

// Null stands for the platform's generator, as a null clock below stands for the time of day.
// These two pointers and the seeded flag are read and written only under g_pruneLock.
int (*g_random)() = nullptr;
unsigned (*g_clock)() = nullptr;
bool g_seeded = false;
std::mutex g_pruneLock;

unsigned time_of_day() { return unsigned(std::time(nullptr)); }

// Joins the two halves with the high one on top, so that comparing the integers compares the
// times.
uint64_t filetime_value(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// No leading zeros, so the parts of a cache name vary in length and need the "_" between the CRCs.
CNKTString hex(DWORD value) { return NKTFormatPlain(u"%X", value); }

// The width and height a Targa file's header gives; false when the file has no whole header or
// states no picture.
bool targa_size(const CNKTString& path, int& width, int& height) {
  FILE* f = _wfopen(path.Wide(), u"rb");
  if (!f) return false;
  BYTE header[kTargaHeader] = {};
  const bool read = std::fread(header, 1, kTargaHeader, f) == size_t(kTargaHeader);
  std::fclose(f);
  if (!read) return false;
  // Sizes are stored low byte first: bytes 00 01 give 0 | 1 << 8 = 256. Types 2 and 10 are the
  // true-colour pictures, plain and run-length coded; other types count as no picture.
  width = header[12] | header[13] << 8;
  height = header[14] | header[15] << 8;
  return width > 0 && height > 0 && (header[2] == 2 || header[2] == 10);
}

// The first file of the folder matching the pattern (a name below the folder), or empty.
CNKTString first_match(const CNKTString& pattern) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.Wide(), &found);
  if (search == INVALID_HANDLE_VALUE) return CNKTString();
  FindClose(search);
  return CNKTString(found.cFileName);
}

// An existing path is enough. Otherwise only the last level is made: CreateDirectoryW fails when
// the parent is missing, and the caller then stores nothing.
bool ensure_folder(const CNKTString& folder) {
  if (GetFileAttributesW(folder.Wide()) != INVALID_FILE_ATTRIBUTES) return true;
  return CreateDirectoryW(folder.Wide(), nullptr) != FALSE;
}

}  // namespace

// Recursive, so a thread that already holds it may call the cache functions that lock it again.
std::recursive_mutex& ThumbnailCacheLock() {
  static std::recursive_mutex lock;
  return lock;
}

CNKTString GetCommonCacheFolder(const WCHAR* name) {
  WCHAR folder[MAX_PATH] = {};
  if (!NKTGetSpecialFolderPath(nullptr, folder, NKT_FOLDER_COMMON_APPDATA, false) || !folder[0]) return CNKTString();
  CNKTString path(folder);
  NKTRemoveTrailingBackslash(path);
  return path + u"\\Orvista\\" + name;
}

CNKTString GetThumbnailCacheFolder() { return GetCommonCacheFolder(u"Image Cache"); }

DWORD ThumbnailKeyCrc(const std::u16string& key) {
  // Reached through key_part when an entry has no date and no "Quick" is appended; the other key
  // holds at least its prefix, so it is never empty.
  if (key.empty()) {
    const BYTE zero = 0;
    return NKTCrc32(&zero, 1);
  }
  const std::u16string roundTrip = CNKTString(CNKTString(key.c_str()).Ansi()).Wide();
  std::vector<BYTE> bytes;
  // Low byte first, so "A" adds 41 00. Changing the order or the round trip above changes the file
  // names, and pictures already cached would no longer be found.
  for (char16_t c : roundTrip) bytes.push_back(BYTE(c & 0xFF)), bytes.push_back(BYTE(c >> 8));
  return NKTCrc32(bytes.data(), unsigned(bytes.size()));
}

BOOL CThumbnailRequest::Init(LPCITEMIDLIST list, int w, int h, int d, BOOL q, BOOL hq) {
  *this = CThumbnailRequest();
  width = w, height = h, depth = d, quick = q ? 1 : 0, quality = hq ? 1 : 0;
  if (!list) return FALSE;
  CPidlMgr pidls;
  LPCITEMIDLIST last = pidls.GetLastItem(list);
  switch (pidls.GetLibraryType(last)) {
    case LT_MATERIALS: kind = 0; break;
    case LT_PLANTS: kind = 1; break;
    case LT_LIGHTS: kind = 2; break;
    default: kind = -1; break;
  }
  // A date that is not filled in stays an empty string and does not make the request invalid,
  // unlike an empty library or key.
  WCHAR lib[MAX_PATH] = {}, key[MAX_PATH] = {}, when[MAX_PATH] = {};
  const BOOL found = pidls.GetLibraryNameAndPath(list, lib, key);
  pidls.GetDateModified(last, when, MAX_PATH);
  library = lib, entry = key, date = when;
  valid = found && kind >= 0 && !library.empty() && !entry.empty() && depth > 16 ? 1 : 0;
  return valid;
}

// Call only for a valid request: Init leaves kind at -1 for other content types, which would index
// outside the prefixes. Quick pictures get a name of their own only for plants (kind 1); for the
// other kinds quick and full requests share one file.
CNKTString CThumbnailRequest::key_part() const {
  static const char16_t* const prefixes[3] = {u"mat:", u"pla:", u"lig:"};
  const std::u16string key1 = std::u16string(prefixes[kind]) + library + u"\\" + entry;
  const std::u16string key2 = date + (quick && kind == 1 ? u"Quick" : u"");
  return hex(ThumbnailKeyCrc(key1)) + u"_" + hex(ThumbnailKeyCrc(key2));
}

CNKTString CThumbnailRequest::GetCacheName() const {
  if (!valid) return CNKTString();
  // A 256 x 256 request ends in "100100", a 96 x 96 one in "6060".
  return key_part() + u"_" + hex(DWORD(width)) + hex(DWORD(height));
}

CNKTString CThumbnailRequest::GetCachePath() const {
  const CNKTString folder = GetThumbnailCacheFolder();
  if (!valid || folder.IsEmpty()) return CNKTString();
  return folder + u"\\" + GetCacheName() + u".tga";
}

int CThumbnailRequest::GetRenderSize() const {
  if (!valid) return 0;
  if (quality) return 2 * width;
  // Widened to 64 bits before multiplying, so a huge setting cannot wrap round into the accepted
  // range. 3 gives 150 and 20 gives 1000, while 0 (0) and 21 (1050) fall back to 150.
  const int64_t size = int64_t(GetUserDWORDValue(u"ThumbnailDetail", 3)) * 50;
  return size >= 50 && size <= 1000 ? int(size) : 150;
}

BOOL CThumbnailRequest::FindCachedFile(CNKTString& path) const {
  const CNKTString folder = GetThumbnailCacheFolder();
  if (!valid || folder.IsEmpty()) return FALSE;
  // Every size of this entry and date shares the part of the name before the size.
  const CNKTString prefix = folder + u"\\" + key_part() + u"_";
  CNKTString name;
  {
    std::lock_guard<std::recursive_mutex> lock(ThumbnailCacheLock());
    // Pictures are looked for before markers, so a marker counts only while no picture of any size
    // exists for the entry and date.
    name = first_match(prefix + u"*.tga");
    if (name.IsEmpty()) {
      const CNKTString marker = first_match(prefix + u"*.err");
      if (marker.IsEmpty()) return FALSE;
      // Deleting the marker reports the failure once; unless a new one is left, the next lookup
      // returns FALSE and the entry can be rendered again.
      DeleteFileW((folder + u"\\" + marker).Wide());
      path = CNKTString();
      return TRUE;
    }
  }
  const CNKTString found = folder + u"\\" + name;
  int w = 0, h = 0;
  // Both sides must be large enough, as pictures are only scaled down: a 256 x 256 file serves a
  // 96 x 96 request, but a 96 x 96 file is deleted when 256 x 256 is asked for.
  if (!targa_size(found, w, h) || w < width || h < height) {
    std::lock_guard<std::recursive_mutex> lock(ThumbnailCacheLock());
    DeleteFileW(found.Wide());
    return FALSE;
  }
  path = found;
  return TRUE;
}

BOOL SaveThumbnailToCache(const CThumbnailRequest& request, HBITMAP bitmap) {
  // Pruning comes before the write, so the picture about to be stored is not among the files it
  // may delete.
  PruneThumbnailCache();
  const CNKTString path = request.GetCachePath();
  if (path.IsEmpty() || !bitmap) return FALSE;
  if (!ensure_folder(GetThumbnailCacheFolder())) return FALSE;
  // The file holds exactly the request's size: a picture rendered at another size is scaled to it,
  // so that the lookup, which goes by the file's own size, finds it for this request.
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof info, &info)) return FALSE;
  HBITMAP scaled = nullptr;
  if (info.bmWidth != request.width || info.bmHeight != request.height) {
    scaled = NKTSmoothScaleBitmap(bitmap, WORD(request.width), WORD(request.height));
    if (!scaled) return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(ThumbnailCacheLock());
  const BOOL written = CNKTBitmap::WriteToFile(scaled ? scaled : bitmap, path, FALSE, -1, nullptr);
  // Only the scaled copy is released here; the bitmap passed in stays the caller's.
  if (scaled) DeleteObject(scaled);
  return written;
}

BOOL MarkThumbnailFailed(const CThumbnailRequest& request) {
  const CNKTString folder = GetThumbnailCacheFolder();
  // An empty path covers both an invalid request and a missing cache folder, so the name below is
  // never built from an unset kind.
  if (request.GetCachePath().IsEmpty()) return FALSE;
  if (!ensure_folder(folder)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(ThumbnailCacheLock());
  // CREATE_ALWAYS makes marking the same request twice succeed. The file's existence is the whole
  // message, so nothing is written to it.
  HANDLE marker = CreateFileW((folder + u"\\" + request.GetCacheName() + u".err").Wide(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(marker);
  return TRUE;
}

void SetThumbnailPruneSource(int (*random)(), unsigned (*clock)()) {
  std::lock_guard<std::mutex> lock(g_pruneLock);
  g_random = random;
  g_clock = clock;
  // Makes the next pruning call seed again, with the clock just set.
  g_seeded = false;
}

// The ".err" markers match none of these patterns, so they neither count towards the limit nor get
// pruned.
void PruneThumbnailCache() { PruneCacheFolder(GetThumbnailCacheFolder(), {u"*.tga", u"*.jpg", u"*.bmp"}, 5); }

// The patterns should not overlap: a file matching two of them would be listed, and its size
// counted, twice.
void PruneCacheFolder(const CNKTString& folder, std::initializer_list<const char16_t*> patterns, DWORD defaultLimitMB) {
  {
    std::lock_guard<std::mutex> lock(g_pruneLock);
    if (!g_seeded) {
      crt_srand((g_clock ? g_clock : time_of_day)());
      g_seeded = true;
    }
    const int draw = g_random ? g_random() : crt_rand();
    // With draws from 0 to 32767 the bound is 163, so only 0 to 162 go on. The draw comes first,
    // so most calls read no setting and touch no file. The block ends before the cache lock is
    // taken, so the two locks are never held together here.
    if (draw >= CRT_RAND_MAX / 200) return;
  }
  const DWORD limit = GetUserDWORDValue(u"MaxThumbnailCacheMB", defaultLimitMB);
  if (limit == 0 || folder.IsEmpty()) return;
  struct Cached {
    CNKTString path;
    FILETIME written;
    DWORD bytes;
  };
  std::vector<Cached> files;
  std::lock_guard<std::recursive_mutex> lock(ThumbnailCacheLock());
  for (const char16_t* pattern : patterns) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + u"\\" + pattern).Wide(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        files.push_back({folder + u"\\" + found.cFileName, found.ftLastWriteTime, found.nFileSizeLow});
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  auto total = [&files] {
    double sum = 0;
    for (const Cached& f : files) sum += double(f.bytes);
    return sum / double(1 << 20);
  };
  // With a limit of 5 and three files of 2 MB, the total of 6 costs the oldest file, and the
  // remaining 4 ends the loop.
  while (!files.empty() && total() > double(limit)) {
    size_t oldest = 0;
    for (size_t i = 1; i < files.size(); ++i)
      if (filetime_value(files[i].written) < filetime_value(files[oldest].written)) oldest = i;
    DeleteFileW(files[oldest].path.Wide());
    // The entry leaves the list even when its file could not be deleted, so the loop always ends;
    // such a file counts as gone for this run.
    files.erase(files.begin() + std::ptrdiff_t(oldest));
  }
}

COV4ContentThumbnailQueue& ThumbnailQueue() {
  static COV4ContentThumbnailQueue queue;
  return queue;
}

BOOL COV4ContentThumbnailQueue::AddRequest(const CThumbnailRequest& request) {
  if (!request.valid) return FALSE;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Queued before the machine is started, so a new machine finds the request waiting. Equal
    // requests are not merged. The queue lock is released before StartMachine takes the thread
    // lock.
    m_requests.push_back(request);
  }
  StartMachine();
  return TRUE;
}

BOOL COV4ContentThumbnailQueue::TakeNextRequest(CThumbnailRequest& request) {
  std::lock_guard<std::mutex> lock(m_queueLock);
  if (m_requests.empty()) return FALSE;
  // The newest request is the default; the loop replaces it with the oldest quick one. Queued as
  // A, B (quick), C, D (quick), the requests come out as B, D, C, A.
  size_t take = m_requests.size() - 1;
  for (size_t i = 0; i < m_requests.size(); ++i)
    if (m_requests[i].quick) {
      take = i;
      break;
    }
  request = m_requests[take];
  m_requests.erase(m_requests.begin() + std::ptrdiff_t(take));
  return TRUE;
}

size_t COV4ContentThumbnailQueue::QueuedCount() {
  std::lock_guard<std::mutex> lock(m_queueLock);
  return m_requests.size();
}

COV4ContentThumbnailQueue::COV4ContentThumbnailQueue()
    : m_machineClass(RUNTIME_CLASS(COV4ContentThumbnailMachine)) {}

COV4ContentThumbnailQueue::~COV4ContentThumbnailQueue() { StopMachine(); }

// A machine already running is left alone; the new class counts from the next start. It must
// derive from COV4ContentThumbnailMachine, because StartMachine casts the thread to that type
// unchecked.
void COV4ContentThumbnailQueue::SetMachineClass(CRuntimeClass* machineClass) {
  std::lock_guard<std::mutex> lock(m_threadLock);
  m_machineClass = machineClass;
}

void COV4ContentThumbnailQueue::StartMachine() {
  std::lock_guard<std::mutex> lock(m_threadLock);
  if (m_machine || !m_machineClass) return;
  // Held until it knows its queue; then it runs at once.
  CWinThread* thread = AfxBeginThread(m_machineClass, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!thread) return;
  // The pointer is set while the thread is still suspended and the lock held, so a machine that
  // ends at once has its MachineEnded wait and then clear this pointer, not an earlier one.
  m_machine = static_cast<COV4ContentThumbnailMachine*>(thread);
  m_machine->SetQueue(this);
  m_machine->ResumeThread();
}

void COV4ContentThumbnailQueue::MachineEnded() {
  std::lock_guard<std::mutex> lock(m_threadLock);
  // Only forgets the pointer. The object is deleted by the thread itself, or by StopMachine when
  // that has switched off the self-deletion.
  m_machine = nullptr;
}

void COV4ContentThumbnailQueue::StopMachine() {
  COV4ContentThumbnailMachine* machine = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (!m_machine) return;
    machine = m_machine;
    // The machine forgets itself under this lock before it ends, so it cannot be gone yet; it
    // stays for this wait instead of deleting itself, and the wait is outside the lock it needs.
    machine->m_bAutoDelete = FALSE;
    machine->Stop();
  }
  // Deleted only once the thread has ended; after a timeout the object is left alone, as the
  // thread may still be using it. Calling this from the machine's own thread would make it wait
  // for itself until the timeout.
  if (WaitForSingleObject(machine->m_hThread, kMachineStopMs) == WAIT_OBJECT_0) delete machine;
}

HBITMAP COV4ContentThumbnailQueue::GetCachedThumbnail(const CThumbnailRequest& request) {
  // Asking for a picture also restarts a machine that has ended, so requests still queued are
  // served without a new AddRequest.
  StartMachine();
  CNKTString path;
  if (!request.FindCachedFile(path)) return nullptr;
  // This value is a marker and not a bitmap: callers must compare against it before drawing or
  // deleting the result.
  if (path.IsEmpty()) return kThumbnailFailed;
  CNKTBitmap picture;
  {
    std::lock_guard<std::recursive_mutex> lock(ThumbnailCacheLock());
    if (!picture.ReadFromFile(path, FALSE)) {
      // A header that looked whole over a cut or foreign body: rendered again, not asked forever.
      DeleteFileW(path.Wide());
      return nullptr;
    }
  }
  if (picture.GetWidth() == request.width && picture.GetHeight() == request.height) return HBITMAP(picture.Detach());
  HBITMAP scaled = picture.GetScaledCopy(request.width, request.height, false, false);
  if (!scaled) return nullptr;
  CNKTBitmap resampled;
  resampled.Attach(scaled);
  // A rescaled picture is turned into a 32-bit section when it has 24 bits or the request asks for
  // 32. An exact match returned above skips this and keeps the depth it was read with.
  if (resampled.GetBitsPerPixel() == 24 || request.depth == 32) {
    void* bits = nullptr;
    HBITMAP section = resampled.CreateDIBCopy32(&bits);
    if (section && bits) {
      // The section replaces the scaled bitmap, which is detached and deleted here so that just
      // one handle goes to the caller. If no section could be made, the scaled bitmap itself is
      // returned below.
      DeleteObject(resampled.Detach());
      return section;
    }
    if (section) DeleteObject(section);
  }
  return HBITMAP(resampled.Detach());
}
