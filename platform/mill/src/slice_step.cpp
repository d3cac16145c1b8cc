// Offering one slice to this node's worker and following it until the image is stored.
#include "slice_step.h"

#include "slice_images.h"

#include <netrender/messages.h>
#include <win32/files.h>
#include <win32/text.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace mill {

namespace {

std::u16string local_slot(const char* name) { return u"\\\\.\\mailslot\\" + utf8_to_utf16(name); }

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Puts one offer into this machine's offer slot; false when no receive pass holds it now.
bool offer_once(const SliceStep& step) {
  NRSliceOffer offer;
  offer.fullSdfPath = step.sdfPath;
  offer.queuePath = step.queuePath;
  offer.fullSlicePath = step.slicePath;
  offer.currentSliceIndex = step.index;
  offer.timestamp = NRSecondsSinceMidnightNow();
  offer.startOfSlice = step.start;
  offer.endOfSlice = step.end;
  std::string message = NRWriteSliceOffer(offer);
  message += '\0';  // the message carries its terminating NUL
  HANDLE slot = CreateFileW(local_slot(kNRSliceOfferSlot).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (slot == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(slot, message.data(), DWORD(message.size()), &written, nullptr);
  CloseHandle(slot);
  return ok && written == message.size();
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Notices files made in the slice's folder, so that a lock that a worker creates and removes again
// between two looks (a slice failed at once) still counts as a claim. Without the kernel's
// notification only the looks remain.
class CreationWatch {
 public:
  explicit CreationWatch(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~CreationWatch() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  // Whether a file of one of the names was made since the watch began.
  bool Seen(const std::string& a, const std::string& b) {
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len && (a == e->name || b == e->name)) m_seen = true;
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    return m_seen;
  }

 private:
  int m_fd = -1;
  bool m_seen = false;
};

std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

bool worker_present() {
  HANDLE slot = CreateFileW(local_slot(kNRPresenceSlot).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (slot == INVALID_HANDLE_VALUE) return false;
  CloseHandle(slot);
  return true;
}

int run_slice_step(const SliceStep& step, const StepTiming& timing) {
  std::string base;
  if (!NRSliceBase(step.slicePath, base)) {
    std::fprintf(stderr, "mill: slice path %s has no extension\n", step.slicePath.c_str());
    return 1;
  }
  const std::string image = base + ".bmp", lock = base + ".lck";
  const int rows = step.end - step.start + 1;

  // Offered until a worker takes it: its lock (or, quickly done, its image) shows that.
  CreationWatch watch(lock);
  auto claimed = [&] { return watch.Seen(file_name(lock), file_name(image)) || exists(image) || exists(lock); };
  while (!claimed()) {
    if (!worker_present()) {
      std::fprintf(stderr, "mill: no worker runs on this node\n");
      return 1;
    }
    offer_once(step);
    for (int waited = 0; waited < timing.offerMs && !claimed(); waited += timing.pollMs) pause(timing.pollMs);
  }

  for (;;) {
    if (slice_image_complete(image, rows)) return 0;
    struct stat st;
    if (::stat(lock.c_str(), &st) != 0) {
      if (slice_image_complete(image, rows)) return 0;  // stored between the two looks
      std::fprintf(stderr, "mill: the worker gave slice %s up\n", step.index.c_str());
      return 1;
    }
    if (std::time(nullptr) - st.st_mtime >= timing.staleLockSeconds) {
      ::unlink(lock.c_str());
      std::fprintf(stderr, "mill: the lock of slice %s went %d s unrefreshed; removed\n", step.index.c_str(),
                   timing.staleLockSeconds);
      return 1;
    }
    pause(timing.pollMs);
  }
}

}  // namespace mill
