#pragma once
// Thumbnails of library entries on disk: one request per entry, size and date, named by the CRCs of
// its keys, stored as a Targa file in the common application data folder, with an empty ".err"
// marker where rendering failed. The queue hands requests to the thumbnail machine and serves
// finished pictures from the cache.
#include <nkt/wide_string.h>

#include <windows.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

class CThumbnailRequest {
 public:
  // Fills the request from an absolute list of an entry: its kind by the content type (materials 0,
  // plants 1, luminaires 2), library, key and modification date. Valid only when the library and
  // key were found and the depth is above 16 bits.
  BOOL Init(LPCITEMIDLIST list, int width, int height, int depth, BOOL quick, BOOL quality);

  // "%X_%X_%X%X" of the keys' CRCs, width and height; empty for an invalid request.
  CNKTString GetCacheName() const;
  // The cache folder, "\", the name and ".tga"; empty when invalid or without a cache folder.
  CNKTString GetCachePath() const;
  // The size the previews render at: twice the width for high quality, else the "ThumbnailDetail"
  // setting x 50 when that is 50 to 1000, else 150; 0 for an invalid request.
  int GetRenderSize() const;
  // TRUE with the path of a cached picture at least as large as the request (its size read from
  // its Targa header), or TRUE with an empty path when a failure marker was there (and is now
  // consumed); FALSE when the entry must be rendered. Smaller, cut or foreign files are deleted.
  BOOL FindCachedFile(CNKTString& path) const;

  int kind = -1;
  std::u16string library;
  std::u16string entry;
  std::u16string date;
  int width = 0;
  int height = 0;
  BYTE quick = 0;
  BYTE quality = 0;
  int depth = 0;
  BYTE valid = 0;

 private:
  // The name without its size: "%X_%X" of the keys' CRCs.
  CNKTString key_part() const;
};

// <common application data folder>\Orvista\<name>; empty when the folder cannot be read.
CNKTString GetCommonCacheFolder(const WCHAR* name);
// <common application data folder>\Orvista\Image Cache; empty when the folder cannot be read.
CNKTString GetThumbnailCacheFolder();
// The CRC of a key as the cache names use it: the key through the ANSI code page and back, its
// UTF-16LE bytes hashed; an empty key is one zero byte.
DWORD ThumbnailKeyCrc(const std::u16string& key);

// Writes the picture as the request's Targa file (after pruning); FALSE without a cache path, a
// folder or a written file.
BOOL SaveThumbnailToCache(const CThumbnailRequest& request, HBITMAP bitmap);
// Leaves the request's empty ".err" marker.
BOOL MarkThumbnailFailed(const CThumbnailRequest& request);
// On average one call in 200: deletes the oldest "*.tga", "*.jpg" and "*.bmp" files of the cache
// folder until they total no more than "MaxThumbnailCacheMB" (0: never).
void PruneThumbnailCache();
// The same pruning for any cache folder: on average one call in 200, the files matching the
// patterns, oldest first, down to "MaxThumbnailCacheMB" (defaultLimitMB when unset; 0: never).
void PruneCacheFolder(const CNKTString& folder, std::initializer_list<const char16_t*> patterns, DWORD defaultLimitMB);
// The random source of the pruning (0 to 32767) and the clock that seeds it once; null restores the
// platform's generator and the time of day.
void SetThumbnailPruneSource(int (*random)(), unsigned (*clock)());

// The lock that guards creating, reading and deleting cache files.
std::recursive_mutex& ThumbnailCacheLock();

// The value GetCachedThumbnail answers for a request whose rendering failed.
inline HBITMAP const kThumbnailFailed = reinterpret_cast<HBITMAP>(-1);

class COV4ContentThumbnailMachine;
struct CRuntimeClass;

class COV4ContentThumbnailQueue {
 public:
  COV4ContentThumbnailQueue();
  ~COV4ContentThumbnailQueue();  // stops the machine
  COV4ContentThumbnailQueue(const COV4ContentThumbnailQueue&) = delete;
  COV4ContentThumbnailQueue& operator=(const COV4ContentThumbnailQueue&) = delete;

  // FALSE for an invalid request; else queued (a copy) and the machine started.
  BOOL AddRequest(const CThumbnailRequest& request);
  // The first quick request, else the newest one, taken out of the queue; FALSE when empty.
  BOOL TakeNextRequest(CThumbnailRequest& request);
  // Null: not there yet; kThumbnailFailed: the rendering failed; else a new bitmap of the request's
  // size, the caller's.
  HBITMAP GetCachedThumbnail(const CThumbnailRequest& request);
  // Starts a machine thread serving this queue when none runs.
  void StartMachine();
  // Forgets the machine; called by the machine as it ends.
  void MachineEnded();
  // Asks a running machine to end and waits up to 10 seconds for its thread.
  void StopMachine();
  // The thread class StartMachine starts (the thumbnail machine's at first); null starts none, and
  // requests wait in the queue.
  void SetMachineClass(CRuntimeClass* machineClass);
  size_t QueuedCount();

 private:
  std::mutex m_queueLock;
  std::mutex m_threadLock;
  std::vector<CThumbnailRequest> m_requests;
  COV4ContentThumbnailMachine* m_machine = nullptr;
  CRuntimeClass* m_machineClass = nullptr;
};

COV4ContentThumbnailQueue& ThumbnailQueue();
