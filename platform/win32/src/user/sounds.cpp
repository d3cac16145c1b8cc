// The recorder behind PlaySound: a headless run has nobody to hear it, and tests read what would
// have played.
#include "win32/mmsystem.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<ovw::SoundRequest> g_sounds;
}  // namespace

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags) {
  ovw::SoundRequest r;
  // A resource or memory image is named by a pointer, not by text; only its kind is kept.
  if (sound && !(flags & (SND_MEMORY | SND_RESOURCE))) r.sound = sound;
  r.flags = flags;
  std::lock_guard<std::mutex> hold(g_lock);
  g_sounds.push_back(std::move(r));
  return TRUE;
}

namespace ovw {
std::vector<SoundRequest> sound_requests() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_sounds;
}
void sound_requests_clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_sounds.clear();
}
}  // namespace ovw
