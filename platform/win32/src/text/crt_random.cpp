// The platform's run-time generator: a linear congruential sequence whose state every thread keeps
// for itself.
#include "win32/crt.h"

namespace {
thread_local unsigned t_seed = 1;
}

void crt_srand(unsigned seed) { t_seed = seed; }

int crt_rand() {
  t_seed = t_seed * 214013u + 2531011u;
  return static_cast<int>((t_seed >> 16) & 0x7fff);
}
