#pragma once
// Rows of an image buffer handed from the ray-trace workers to readers on other threads (the display
// walk, pixel readers), which read the image while it is being traced.
//
// A row's signature byte is the hand-over: a worker writes a row's pixels and then stores its
// signature with release order, and a reader loads the signature with acquire order before it reads
// the pixels the signature points it to. The coarse passes never write a pixel that the signature
// they replace points a reader to. The final pass does: it replaces the pixels of the 2 x 2 grid that
// a row marked OV3_ROW_GRID2 is shown from. It traces each row aside and copies it in whole under the
// mark OV3_ROW_WRITING, and readers take a copy of the row that is checked against the signature
// before and after it (ov_copy_image_row). A row's signature only ever moves on (to a finer grid), so
// an unchanged signature means that nothing was written in between.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "ov3/image_buffer.h"

// The signature of a row while the final pass copies its pixels in. Readers that do not copy the row
// see a row not yet sampled; the copy lasts as long as copying one row of bytes.
constexpr BYTE OV3_ROW_WRITING = 0xFE;

inline BYTE ov_load_row_mark(const BYTE* signature) { return __atomic_load_n(signature, __ATOMIC_ACQUIRE); }

inline void ov_store_row_mark(BYTE* signature, BYTE mark) { __atomic_store_n(signature, mark, __ATOMIC_RELEASE); }

// Copies the pixel slots of columns [x_from, x_to) of `row` from `staged` (a whole row laid out as in
// the image) into the image and marks the row `mark`.
inline void ov_publish_image_row(_OV3_IMAGE_BUFFER* image, int row, int x_from, int x_to, const BYTE* staged,
                                 BYTE mark) {
  BYTE* line = ov_image_buffer_signature(image, row);
  if (!line || x_to <= x_from) return;
  __atomic_store_n(line, OV3_ROW_WRITING, __ATOMIC_RELAXED);
  std::atomic_thread_fence(std::memory_order_release);
  const int bpp = image->bytes_per_pixel;
  const intptr_t from = (static_cast<intptr_t>(x_from) + 1) * bpp, to = (static_cast<intptr_t>(x_to) + 1) * bpp;
  for (intptr_t i = from; i < to; ++i) __atomic_store_n(line + i, staged[i], __ATOMIC_RELAXED);
  __atomic_store_n(line, mark, __ATOMIC_RELEASE);
}

// Copies the signature of `row` and the pixel slots that the signature points readers to into `out` (a
// whole row's bytes, laid out as in the image; other slots are left as they were), never from a row
// half copied in. Returns the signature copied.
inline BYTE ov_copy_image_row(const BYTE* pixels, int row_stride, int bytes_per_pixel, int width, int row, BYTE* out) {
  BYTE* line = const_cast<BYTE*>(pixels) + static_cast<intptr_t>(row) * row_stride;
  for (;;) {
    const BYTE mark = __atomic_load_n(line, __ATOMIC_ACQUIRE);
    if (mark == OV3_ROW_WRITING) {
      // A worker is copying the row in; that takes no longer than copying it out.
      std::this_thread::yield();
      continue;
    }
    out[0] = mark;
    const int grid = mark == OV3_ROW_GRID4 ? 4 : mark == OV3_ROW_GRID2 ? 2 : mark == OV3_ROW_FULL ? 1 : 0;
    if (grid == 0) return mark;
    for (int x = 0; x < width; x += grid) {
      const intptr_t at = (static_cast<intptr_t>(x) + 1) * bytes_per_pixel;
      for (int b = 0; b < bytes_per_pixel; ++b) out[at + b] = __atomic_load_n(line + at + b, __ATOMIC_RELAXED);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (__atomic_load_n(line, __ATOMIC_RELAXED) == mark) return mark;
  }
}
