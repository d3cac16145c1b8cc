// The spin lock of the radiosity workers.
#include "ov3/spinlock.h"

OV3_API int ov_spin_lock(volatile LONG* word) {
  while (__atomic_exchange_n(word, 1, __ATOMIC_ACQUIRE) != 0) {
  }
  return 0;
}

OV3_API void ov_spin_unlock(volatile LONG* word) {
  // A release store: the writes made under the lock must be visible before the word reads as free.
  __atomic_store_n(word, 0, __ATOMIC_RELEASE);
}
