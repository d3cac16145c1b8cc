// The bitmap record's pixel buffer: the picture and, after it, room for all its mipmap levels.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>

#include "image/codec_common.h"
#include "ov3/memory.h"
#include "ov_image_limits.h"

namespace {

// The longest side whose chain of halvings still fits the levels array: five levels, for example,
// would allow 16, as in 16, 8, 4, 2, 1.
constexpr int64_t kMaxSide = int64_t(1) << (OV3_BITMAP_LEVELS - 1);

// Bytes of all levels: level 0 and its integer halvings, ceil(log2 of the longer side) + 1 levels
// in all (the last ones 1 x 1).
int64_t all_levels_bytes(int64_t width, int64_t height, int64_t channels) {
  int64_t longer = width > height ? width : height;
  int levels = 1;
  while ((int64_t(1) << (levels - 1)) < longer) ++levels;
  // A 4 x 2 picture with three channels has three levels, 24 + 6 + 3 = 33 bytes.
  int64_t sum = 0;
  for (int i = 0; i < levels; ++i) {
    sum += width * height * channels;
    width = width / 2 > 0 ? width / 2 : 1;
    height = height / 2 > 0 ? height / 2 : 1;
  }
  return sum;
}

}  // namespace

// Needs width, height and byte_size set beforehand. An earlier pixels pointer is overwritten
// without being freed, so the record should not own a buffer yet.
OV3_API int ov_alloc_bitmap_pixels(_OV3_BITMAP* bitmap) {
  if (!bitmap) return 0;
  const int64_t width = bitmap->width, height = bitmap->height, bytes = bitmap->byte_size;
  // Fewer bytes than pixels would make the channel count below come out as 0.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || bytes < width * height) return 0;
  const int64_t channels = bytes / (width * height);
  // The smaller levels add about a third (1/4 + 1/16 + ...), and the two sides leave room for
  // rounding. Long thin pictures can need more: 1024 x 1 with three channels gives 5122 here, but
  // its levels take 6141, so the exact sum then wins.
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

// Frees the record and its one buffer; the levels point into that buffer and need no freeing. A
// record still linked in a list must be unlinked first, or the list keeps a dangling pointer.
OV3_API int ov_free_bitmap(_OV3_BITMAP* bitmap) {
  if (!bitmap) return 1;
  ov_free(bitmap->pixels);
  ov_free(bitmap);
  return 1;
}

// The copy owns its own buffer and belongs to no list. Returns null when memory runs out, with
// nothing left allocated.
OV3_API _OV3_BITMAP* ov_dupe_bitmap(const _OV3_BITMAP* bitmap) {
  if (!bitmap) return nullptr;
  auto* copy = static_cast<_OV3_BITMAP*>(ov_malloc(sizeof(_OV3_BITMAP)));
  if (!copy) return nullptr;
  *copy = *bitmap;
  copy->next = nullptr;
  if (bitmap->pixels) {
    // The allocated size is copied, not just byte_size, so mipmap levels behind the picture come
    // along.
    copy->pixels = static_cast<BYTE*>(ov_malloc(bitmap->allocated_size));
    if (!copy->pixels) {
      ov_free(copy);
      return nullptr;
    }
    std::memcpy(copy->pixels, bitmap->pixels, bitmap->allocated_size);
    // Each level keeps its place relative to the buffer's start.
    for (int i = 0; i < OV3_BITMAP_LEVELS; ++i)
      if (bitmap->levels[i]) copy->levels[i] = copy->pixels + (bitmap->levels[i] - bitmap->pixels);
  }
  return copy;
}

OV3_API int ov_free_bitmap_list(_OV3_BITMAP* first) {
  while (first) {
    // The link is read before its record is freed.
    _OV3_BITMAP* next = first->next;
    ov_free_bitmap(first);
    first = next;
  }
  return 1;
}

// Fills the levels one after another in the pixel buffer, each pixel averaging a 2 x 2 block of
// the level above, and takes the average colour from the last level. Calling it again rebuilds the
// levels from the picture.
OV3_API int ov_build_mipmap(_OV3_BITMAP* bitmap) {
  if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0) return 0;
  const int channels = bitmap->bytes_per_pixel;
  int count = 1;
  while ((int64_t(1) << (count - 1)) < std::max(bitmap->width, bitmap->height)) ++count;
  // Readers allocate through ov_alloc_bitmap_pixels, which leaves room for every level; a buffer
  // made another way gets only the levels that fit.
  const int64_t needed = all_levels_bytes(bitmap->width, bitmap->height, channels);
  if (needed > bitmap->allocated_size) count = 1;
  std::fill(std::begin(bitmap->levels), std::end(bitmap->levels), nullptr);
  bitmap->levels[0] = bitmap->pixels;
  int w = bitmap->width, h = bitmap->height;
  for (int level = 1; level < count; ++level) {
    const BYTE* source = bitmap->levels[level - 1];
    // Each level starts right behind the one above, without padding, which is the layout
    // all_levels_bytes adds up.
    BYTE* target = bitmap->levels[level] = const_cast<BYTE*>(source) + size_t(w) * h * channels;
    // Halving rounds down, so an odd last row or column is not read: a width of 5 gives 2, made
    // from columns 0 to 3.
    const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
    for (int y = 0; y < nh; ++y) {
      // A single row or column of the level above counts twice.
      const int y0 = h == 1 ? 0 : 2 * y, y1 = h == 1 ? 0 : 2 * y + 1;
      for (int x = 0; x < nw; ++x) {
        const int x0 = w == 1 ? 0 : 2 * x, x1 = w == 1 ? 0 : 2 * x + 1;
        for (int c = 0; c < channels; ++c) {
          const int sum = source[(size_t(y0) * w + x0) * channels + c] + source[(size_t(y0) * w + x1) * channels + c] +
                          source[(size_t(y1) * w + x0) * channels + c] + source[(size_t(y1) * w + x1) * channels + c];
          // Rounds to the nearest value, halves upwards: a sum of 10 is 2.5 and becomes 3. The
          // largest sum, 1020, gives 255, so the byte cannot overflow.
          target[(size_t(y) * nw + x) * channels + c] = BYTE(int(sum / 4.0 + 0.5));
        }
      }
    }
    w = nw;
    h = nh;
  }
  bitmap->level_count = count;
  const BYTE* last = bitmap->levels[count - 1];
  // With fewer than three channels, the first one is used for red, green and blue alike.
  for (int c = 0; c < 3; ++c) bitmap->average_color[c] = last[channels >= 3 ? c : 0] / 255.0f;
  return 1;
}

// Takes the nearest stored pixel without blending and scales its channels to 0..1. Unused outputs
// stay 0. The return value is the bitmap's channel count, or 0 without a picture.
OV3_API int ov_sample_bitmap(const _OV3_BITMAP* bitmap, const double* uv, double* out8) {
  for (int i = 0; i < 8; ++i) out8[i] = 0.0;
  if (!bitmap || !bitmap->pixels || bitmap->bytes_per_pixel < 1) return 0;
  const int channels = bitmap->bytes_per_pixel;
  // Coordinates outside the picture take the edge pixel: with a width of 4, 0.5 gives column 2,
  // and 1.0 gives 4, clamped to 3.
  const int x = std::clamp(int(bitmap->width * uv[0]), 0, bitmap->width - 1);
  const int y = std::clamp(int(bitmap->height * uv[1]), 0, bitmap->height - 1);
  const BYTE* p = bitmap->pixels + (size_t(y) * bitmap->width + x) * channels;
  for (int c = 0; c < channels && c < 8; ++c) out8[c] = p[c] / 255.0;
  return channels;
}

// Reads one pixel by whole coordinates. Unlike ov_sample_bitmap it does not clamp: a position
// outside the picture returns -1 with the output zeroed.
OV3_API int ov_sample_image_map(const _OV3_BITMAP* bitmap, const int* xy, BYTE* out4) {
  for (int i = 0; i < 4; ++i) out4[i] = 0;
  if (!bitmap || !bitmap->pixels || xy[0] < 0 || xy[1] < 0 || xy[0] >= bitmap->width || xy[1] >= bitmap->height)
    return -1;
  const int channels = std::min(bitmap->bytes_per_pixel, 4);
  // Steps by the full pixel size, even when only the first four channels are copied.
  const BYTE* p = bitmap->pixels + (size_t(xy[1]) * bitmap->width + xy[0]) * bitmap->bytes_per_pixel;
  for (int c = 0; c < channels; ++c) out4[c] = p[c];
  return channels;
}

// Makes a zeroed picture with tightly packed rows, to be freed with ov_free_bitmap. Returns null
// for an unknown kind, a refused size or lack of memory.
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
  // byte_size is an int; since each pixel takes at least one byte, this check covers pixel_count
  // as well.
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
  // Comes after the sizes are set, because the allocation works out the channel count and the
  // mipmap room from them.
  if (!ov_alloc_bitmap_pixels(bitmap)) {
    ov_free(bitmap);
    return nullptr;
  }
  return bitmap;
}
