// The bitmap record's pixel buffer: the picture and, after it, room for all its mipmap levels.
#include <climits>
#include <cstdint>

#include "image/codec_common.h"
#include "ov3/memory.h"
#include "ov_image_limits.h"

namespace {

constexpr int64_t kMaxSide = int64_t(1) << (OV3_BITMAP_LEVELS - 1);

// Bytes of all levels: level 0 and its integer halvings, ceil(log2 of the longer side) + 1 levels
// in all (the last ones 1 x 1).
int64_t all_levels_bytes(int64_t width, int64_t height, int64_t channels) {
  int64_t longer = width > height ? width : height;
  int levels = 1;
  while ((int64_t(1) << (levels - 1)) < longer) ++levels;
  int64_t sum = 0;
  for (int i = 0; i < levels; ++i) {
    sum += width * height * channels;
    width = width / 2 > 0 ? width / 2 : 1;
    height = height / 2 > 0 ? height / 2 : 1;
  }
  return sum;
}

}  // namespace

OV3_API int ov_alloc_bitmap_pixels(_OV3_BITMAP* bitmap) {
  if (!bitmap) return 0;
  const int64_t width = bitmap->width, height = bitmap->height, bytes = bitmap->byte_size;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || bytes < width * height) return 0;
  const int64_t channels = bytes / (width * height);
  int64_t size = int64_t(double(bytes) * 1.3334 + double(height) + double(width) + 1.5);
  const int64_t needed = all_levels_bytes(width, height, channels);
  if (size < needed) size = needed;
  if (size > INT_MAX) return 0;
  BYTE* pixels = static_cast<BYTE*>(ov_calloc(int(size), 1));
  if (!pixels) return 0;
  bitmap->pixels = pixels;
  bitmap->allocated_size = int(size);
  bitmap->flags |= OV3_BITMAP_PIXELS_ALLOCATED;
  if (size > OV3_BITMAP_LARGE_BYTES) bitmap->flags |= OV3_BITMAP_LARGE_BUFFER;
  return 1;
}

OV3_API int ov_free_bitmap(_OV3_BITMAP* bitmap) {
  if (!bitmap) return 1;
  ov_free(bitmap->pixels);
  ov_free(bitmap);
  return 1;
}

_OV3_BITMAP* ov_new_bitmap(int64_t width, int64_t height, int pixel_kind) {
  int channels = 0, bits = 0;
  switch (pixel_kind) {
    case OV3_PIXEL_KIND_RGB: channels = 3, bits = 24; break;
    case OV3_PIXEL_KIND_RGBA: channels = 4, bits = 32; break;
    case OV3_PIXEL_KIND_GREY: channels = 1, bits = 8; break;
    default: return nullptr;
  }
  // Every reader's picture is made here, so the system's one bound on pictures read from files
  // holds for all of them.
  if (width > kMaxSide || height > kMaxSide || !ov_image_size_allowed(width, height)) return nullptr;
  const int64_t bytes = width * height * channels;
  if (bytes > INT_MAX) return nullptr;
  auto* bitmap = static_cast<_OV3_BITMAP*>(ov_calloc(1, sizeof(_OV3_BITMAP)));
  if (!bitmap) return nullptr;
  bitmap->width = int(width);
  bitmap->height = int(height);
  bitmap->pixel_count = int(width * height);
  bitmap->bits_per_pixel = bits;
  bitmap->pixel_kind = pixel_kind;
  bitmap->bytes_per_pixel = channels;
  bitmap->byte_size = int(bytes);
  if (!ov_alloc_bitmap_pixels(bitmap)) {
    ov_free(bitmap);
    return nullptr;
  }
  return bitmap;
}
