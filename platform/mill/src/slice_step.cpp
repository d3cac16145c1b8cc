// Offering one slice to this node's worker and following it until the image is stored.
#include "slice_step.h"

#include "slice_images.h"

#include <netrender/messages.h>
#include <win32/files.h>
#include <win32/text.h>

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
  auto claimed = [&] { return exists(image) || exists(lock); };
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
