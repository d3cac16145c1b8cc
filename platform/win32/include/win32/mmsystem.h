#pragma once
// Sounds: PlaySound is a recorder. Nothing is played; each request is kept for tests to read.
#include "types.h"

#include <string>
#include <vector>

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_NOWAIT 0x00002000
#define SND_ALIAS 0x00010000
#define SND_FILENAME 0x00020000
#define SND_RESOURCE 0x00040004

// A null sound stops what plays; TRUE.
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);

namespace ovw {
struct SoundRequest {
  std::u16string sound;  // empty for a null sound
  DWORD flags = 0;
};
std::vector<SoundRequest> sound_requests();  // oldest first
void sound_requests_clear();
}  // namespace ovw
