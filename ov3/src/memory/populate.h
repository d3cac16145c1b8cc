#pragma once
// Making the pages of a large block present in one call rather than one fault at a time, which
// costs far more per page, for memory that is about to be filled from its start. A hint only: where
// the system cannot, the pages come on first touch as before.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

inline void ov_populate_pages(void* data, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  constexpr uintptr_t kPage = 4096;
  if (!data || bytes < 16 * kPage) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}
