// Image maps of materials: the record with its placement and mask, copying and releasing it, and
// the lookups of a picture's mipmap levels that resolution makes at every hit.
#include "ov3/bitmap.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/ray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// While on, pictures loaded for materials go into no bitmap list and belong to their image map.
int g_bitmaps_not_cached = 0;

// Halves the size once a level, rounding down and stopping at 1: 300 x 5 gives 150 x 2, then 75 x
// 1, then 37 x 1. The stored levels must have just these sizes, because the width found here is
// also the row stride in level_pixel.
void level_size(const _OV3_BITMAP* bitmap, int level, int* width, int* height) {
  int w = bitmap->width, h = bitmap->height;
  for (int i = 0; i < level; ++i) {
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
  }
  *width = w;
  *height = h;
}

// R, G, B, alpha of one pixel of a level. Alpha is byte x 0.004 so that bytes 250 to 255 all read as
// fully opaque, as the pictures were authored for.
void level_pixel(const _OV3_BITMAP* bitmap, int level, int x, int y, int width, double* out) {
  // Zeros go in first, so a picture without pixels or a level that is absent reads as black with
  // alpha 0.
  out[0] = out[1] = out[2] = out[3] = 0.0;
  if (!bitmap->pixels || level < 0 || level >= bitmap->level_count || !bitmap->levels[level]) return;
  const int channels = bitmap->bytes_per_pixel;
  // Rows are packed without padding. x and y are not checked here; read_level clamps them
  // beforehand.
  const BYTE* p = bitmap->levels[level] + (static_cast<size_t>(y) * width + x) * channels;
  out[0] = p[0] / 255.0;
  // With fewer than three channels the first byte serves as grey for all three colours.
  out[1] = channels >= 3 ? p[1] / 255.0 : out[0];
  out[2] = channels >= 3 ? p[2] / 255.0 : out[0];
  out[3] = channels == 4 ? std::min(p[3] * 0.004, 1.0) : 0.0;
}

// Takes the nearest pixel without filtering: at width 4, u = 0.6 gives 2.4 and so column 2. The
// clamp brings u = 1.0 back to the last column, but it does not repeat the picture, so tiling has
// to be applied to uv before the call.
void read_level(const _OV3_BITMAP* bitmap, const double* uv, int level, double* out) {
  int w, h;
  level_size(bitmap, level, &w, &h);
  const int x = std::clamp(static_cast<int>(w * uv[0]), 0, w - 1);
  const int y = std::clamp(static_cast<int>(h * uv[1]), 0, h - 1);
  level_pixel(bitmap, level, x, y, w, out);
}

void set_identity(double* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

}  // namespace

// The switch is read when an image is copied or freed and is not stored in the record, so it
// should keep its value from the making of an image to its release.
OV3_API int ov_set_bitmap_ui_not_cached(int on) {
  g_bitmaps_not_cached = on;
  return 1;
}

OV3_API int ov_bitmap_ui_not_cached(void) { return g_bitmaps_not_cached; }

// Fields not set here, such as the list link, the bitmap and the first two axis components, rely
// on ov_calloc clearing the record. The inverse tile sizes must stay the reciprocals of the tile
// sizes: 1 / 0.25 = 4.
OV3_API _OV3_MAT_IMAGE* ov_new_mat_image(void) {
  auto* image = static_cast<_OV3_MAT_IMAGE*>(ov_calloc(1, sizeof(_OV3_MAT_IMAGE)));
  if (!image) return nullptr;
  image->mask = static_cast<_OV3_MASK*>(ov_calloc(1, sizeof(_OV3_MASK)));
  if (!image->mask) {
    ov_free(image);
    return nullptr;
  }
  image->flags = OV3_IMAGE_COLOR;
  image->strength = 1.0f;
  image->relief = 0.0f;
  image->tile_width = image->tile_height = 0.25;
  image->inverse_tile_width = image->inverse_tile_height = 4.0;
  image->axis[2] = 1.0;
  set_identity(image->matrix);
  return image;
}

// Releases one record without following next. The picture goes with it only when forced or when
// the switch says that images own their pictures; otherwise it may still be in use through a
// bitmap list.
OV3_API int ov_free_mat_image(_OV3_MAT_IMAGE* image, int force) {
  if (!image) return 0;
  if (force || g_bitmaps_not_cached) ov_free_bitmap(image->bitmap);
  ov_free(image->mask);
  if (image->owner_free) {
    image->owner_free(image->owner_data);
    image->owner_data = 0;
  }
  ov_free(image);
  return 1;
}

// The mask is always duplicated, while the picture is shared unless deep is set.
OV3_API _OV3_MAT_IMAGE* ov_dupe_mat_image_ex(const _OV3_MAT_IMAGE* image, int deep) {
  if (!image) return nullptr;
  auto* copy = static_cast<_OV3_MAT_IMAGE*>(ov_malloc(sizeof(_OV3_MAT_IMAGE)));
  if (!copy) return nullptr;
  *copy = *image;
  copy->next = nullptr;
  copy->mask = nullptr;
  if (image->mask) {
    copy->mask = static_cast<_OV3_MASK*>(ov_malloc(sizeof(_OV3_MASK)));
    if (!copy->mask) {
      // Freed by hand and not through ov_free_mat_image, because the copy still carries the
      // source's owner_data and owner_free, and that call would release data the source is using.
      ov_free(copy);
      return nullptr;
    }
    *copy->mask = *image->mask;
  }
  if (deep && image->bitmap) {
    copy->bitmap = ov_dupe_bitmap(image->bitmap);
    if (!copy->bitmap) {
      ov_free(copy->mask);
      ov_free(copy);
      return nullptr;
    }
  }
  // Runs last, on a complete copy, so a copy that failed never reaches the owner. The callback
  // receives the copy itself and can give it owner data of its own.
  if (copy->owner_dupe) copy->owner_dupe(copy->owner_data, copy);
  return copy;
}

// When images own their pictures the copy has to be deep, or two records would free the same
// bitmap.
OV3_API _OV3_MAT_IMAGE* ov_dupe_mat_image(const _OV3_MAT_IMAGE* image) {
  return ov_dupe_mat_image_ex(image, g_bitmaps_not_cached);
}

OV3_API int free_image_list(_OV3_MAT_IMAGE* first) {
  while (first) {
    _OV3_MAT_IMAGE* next = first->next;
    ov_free_mat_image(first, 0);
    first = next;
  }
  return 1;
}

// Keeps the order of the list and copies all of it or nothing. Null comes back for an empty list
// as well as for a failed copy.
OV3_API _OV3_MAT_IMAGE* dupe_image_list(const _OV3_MAT_IMAGE* first) {
  _OV3_MAT_IMAGE* head = nullptr;
  _OV3_MAT_IMAGE** tail = &head;
  for (const _OV3_MAT_IMAGE* image = first; image; image = image->next) {
    _OV3_MAT_IMAGE* copy = ov_dupe_mat_image(image);
    if (!copy) {
      // The partial list can be walked at this point because each copy starts with a null next.
      free_image_list(head);
      return nullptr;
    }
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

// Mixes two neighbouring levels, alpha included: a fraction of 0.25 takes 0.75 of this level and
// 0.25 of the next. The last level has no successor and is returned unmixed.
OV3_API int ov_sample_mipmap(const _OV3_BITMAP* bitmap, const double* uv, int level, double fraction, double* out4) {
  read_level(bitmap, uv, level, out4);
  if (fraction != 0.0 && level + 1 < bitmap->level_count) {
    double next[4];
    read_level(bitmap, uv, level + 1, next);
    for (int i = 0; i < 4; ++i) out4[i] = (1.0 - fraction) * out4[i] + fraction * next[i];
  }
  return 1;
}

// Gives the footprint in squared pixels of level 0, the larger of the two directions. With an
// inverse tile of 2, a width of 256 and a footprint of 0.01, that is 5.12 pixels, or 26.2 squared;
// a cosine of 0.5 doubles it to 52.4.
OV3_API double ov_texture_footprint(const _OV3_RAY* ray, const double* inverse_tile2, const _OV3_BITMAP* bitmap) {
  double c = std::fabs(ray->normal[0] * ray->direction[0] + ray->normal[1] * ray->direction[1] +
                       ray->normal[2] * ray->direction[2]);
  // Keeps the division below finite when the ray grazes the surface.
  c = std::max(c, 1e-8);
  double s1 = ray->footprint[0], s2 = ray->footprint[1];
  if (ray->footprint_growth[0] != 0.0) {
    const double d = ray->t + ray->distance_sum;
    s1 = ray->footprint_growth[0] * d;
    s2 = d * ray->footprint_growth[1];
  }
  const double a = inverse_tile2[0] * bitmap->width, b = inverse_tile2[1] * bitmap->height;
  return std::max(s1 * s1 * a * a / c, s2 * s2 * b * b / c);
}

// Each level covers four times the area of the one before. An area of 10 becomes 2.5, then 0.625,
// giving level 2 and fraction 0.625; with only two levels it stops at level 1 with fraction 0.
OV3_API int ov_mip_level_select(double squared_footprint, int* level, double* fraction, int level_count) {
  double area = squared_footprint;
  *level = 0;
  *fraction = 0.0;
  if (area < 1.0) return 1;
  while (area > 1.0) {
    if (*level >= level_count - 1) return 1;
    ++*level;
    area /= 4.0;
  }
  *fraction = area - std::floor(area);
  return 1;
}

OV3_API int ov_image_mask_value(const _OV3_MASK* mask, const BYTE* rgb, float* value) {
  int result = 0;
  double v = 0.0;
  if (mask->type == OV3_MASK_COLOR_KEY) {
    result = 1;
    const int d[3] = {std::abs(rgb[0] - mask->key_bytes[0]), std::abs(rgb[1] - mask->key_bytes[1]),
                      std::abs(rgb[2] - mask->key_bytes[2])};
    // The comparison is strict, so a range of 0 matches nothing and the division below never sees
    // it.
    if (d[0] < mask->range_byte && d[1] < mask->range_byte && d[2] < mask->range_byte) {
      v = 1.0;
      if (mask->blur != 0.0f) {
        const double s = static_cast<double>(d[0] + d[1] + d[2]) / mask->range_byte * 0.33333333;
        // Fades the match towards the edge of the range. With range 10, blur 0.5 and differences
        // of 9 each, s is 0.9 and v is 0.1 / 0.5 = 0.2; differences of 3 give s = 0.3 and v stays
        // 1.
        if (mask->blur > 1.0 - s) v = (1.0 - s) / mask->blur;
      }
    }
  }
  if (mask->flags & OV3_MASK_INVERT) v = 1.0 - v;
  *value = static_cast<float>(v);
  return result;
}

OV3_API int ov_mask_value_of_sample(const _OV3_BITMAP* bitmap, const _OV3_MASK* mask, const double* rgb,
                                    float* value) {
  *value = 0.0f;
  if (!mask || mask->type == OV3_MASK_NONE) return 0;
  if (mask->type == OV3_MASK_ALPHA) {
    // Without a fourth channel level_pixel reports alpha 0, which would turn into a mask value of
    // 1 here.
    if (bitmap->bytes_per_pixel != 4) return 0;
    double v = 1.0 - rgb[3];
    if (mask->flags & OV3_MASK_INVERT) v = 1.0 - v;
    *value = static_cast<float>(v);
    return 1;
  }
  BYTE bytes[3];
  // Rounds to the nearest byte, so an unmixed sample gets back the byte it was read from. Values
  // must lie in 0 to 1, since the cast to BYTE does not clamp.
  for (int i = 0; i < 3; ++i) bytes[i] = static_cast<BYTE>(static_cast<int>(rgb[i] * 255.0 + 0.5));
  return ov_image_mask_value(mask, bytes, value);
}
