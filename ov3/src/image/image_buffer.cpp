// Image buffers: making and freeing them, reaching pixels and plane entries, and the stored header.
#include "ov3/image_buffer.h"

#include <climits>
#include <cstdint>

#include "image/row_handover.h"
#include "ov3/document.h"
#include "ov3/memory.h"

namespace {

constexpr int kSpareSlots = 8;  // the signature slot and seven more after the last pixel of a row
constexpr int kSpareRows = 4;

// What the document asks for beside the pixels.
constexpr int kEnvAlphaChannel = 0x10;
constexpr int kTraceMaterialPlane = 0x8000;
constexpr int kTraceDistancePlane = 0x10000;

// Handed out for pixels of rows that are not sampled yet. Two slots long, because the passes also read
// the identity word in the slot after a pixel; read-only, so that it stays zero for every reader.
alignas(8) const BYTE kZeroPixels[16] = {};

int bytes_per_pixel_of(int kind) { return kind == OV3_IMAGE_DISPLAY ? 4 : 5; }

bool plane_present(const _OV3_IMAGE_BUFFER* buffer, int flag, const void* plane) {
  return (buffer->plane_flags & flag) && plane;
}

void free_blocks(_OV3_IMAGE_BUFFER* buffer) {
  ov_free(buffer->pixels);
  ov_free(buffer->alpha);
  ov_free(buffer->distances);
  ov_free(buffer->material_ids);
  buffer->pixels = nullptr;
  buffer->alpha = nullptr;
  buffer->distances = nullptr;
  buffer->material_ids = nullptr;
}

// Allocates the whole buffer or nothing. The sizes are checked first: every size is a 32-bit word of
// the stored header and an argument of the core allocator, and a product that wrapped would make a
// block far smaller than the rows written into it.
_OV3_IMAGE_BUFFER* make_buffer(int width, int height, int kind, int plane_flags) {
  if (width < 0 || height < 0) return nullptr;
  const int bpp = bytes_per_pixel_of(kind);
  const int64_t slots = (static_cast<int64_t>(width) + kSpareSlots) * (static_cast<int64_t>(height) + kSpareRows);
  if (slots * bpp > INT_MAX) return nullptr;
  const int entries = static_cast<int>(slots);

  auto* buffer = static_cast<_OV3_IMAGE_BUFFER*>(ov_calloc(1, sizeof(_OV3_IMAGE_BUFFER)));
  if (!buffer) return nullptr;
  buffer->kind = kind;
  buffer->width = width;
  buffer->height = height;
  buffer->bytes_per_pixel = bpp;
  buffer->row_stride = (width + kSpareSlots) * bpp;
  buffer->data_size = entries * bpp;
  buffer->plane_row_length = width + kSpareSlots;

  buffer->pixels = static_cast<BYTE*>(ov_calloc(buffer->data_size, 1));
  bool whole = buffer->pixels != nullptr;
  if (whole && (plane_flags & OV3_IMAGE_ALPHA_PLANE)) {
    buffer->alpha = static_cast<BYTE*>(ov_calloc(entries, sizeof(BYTE)));
    whole = buffer->alpha != nullptr;
  }
  if (whole && (plane_flags & OV3_IMAGE_MATERIAL_PLANE)) {
    buffer->material_ids = static_cast<WORD*>(ov_calloc(entries, sizeof(WORD)));
    whole = buffer->material_ids != nullptr;
  }
  if (whole && (plane_flags & OV3_IMAGE_DISTANCE_PLANE)) {
    buffer->distances = static_cast<float*>(ov_calloc(entries, sizeof(float)));
    whole = buffer->distances != nullptr;
  }
  if (!whole) {
    free_blocks(buffer);
    ov_free(buffer);
    return nullptr;
  }
  buffer->plane_flags = plane_flags;
  return buffer;
}

uint32_t load_u32_le(const BYTE* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

int load_int_le(const BYTE* in) { return static_cast<int>(load_u32_le(in)); }

}  // namespace

OV3_API _OV3_IMAGE_BUFFER* new_image_buffer(_OV3_DOCUMENT* document, int width, int height) {
  int planes = 0;
  if (document->env_flags & kEnvAlphaChannel) planes |= OV3_IMAGE_ALPHA_PLANE;
  if (document->raytrace_flags & kTraceMaterialPlane) planes |= OV3_IMAGE_MATERIAL_PLANE;
  if (document->raytrace_flags & kTraceDistancePlane) planes |= OV3_IMAGE_DISTANCE_PLANE;
  const int kind = document->render_method == 2 ? OV3_IMAGE_DISPLAY : OV3_IMAGE_PACKED;
  return make_buffer(width, height, kind, planes);
}

OV3_API _OV3_IMAGE_BUFFER* ov_new_image_buffer(int width, int height, int kind) {
  return make_buffer(width, height, kind, 0);
}

OV3_API int ov_destroy_image_buffer(_OV3_IMAGE_BUFFER* buffer) {
  if (!buffer) return 1;
  free_blocks(buffer);
  ov_free(buffer);
  return 1;
}

OV3_API BYTE* ov_image_buffer_signature(_OV3_IMAGE_BUFFER* buffer, int row) {
  if (!buffer->pixels) return nullptr;
  return buffer->pixels + static_cast<intptr_t>(row) * buffer->row_stride;
}

OV3_API BYTE* ov_image_buffer_pixel(_OV3_IMAGE_BUFFER* buffer, int x, int y) {
  if (!buffer->pixels) return nullptr;
  return buffer->pixels + static_cast<intptr_t>(y) * buffer->row_stride +
         (static_cast<intptr_t>(x) + 1) * buffer->bytes_per_pixel;
}

OV3_API BYTE* ov_image_buffer_locate(_OV3_IMAGE_BUFFER* buffer, int x, int y, _OV3_PIXEL_POINTERS* pointers) {
  BYTE* pixel = ov_image_buffer_pixel(buffer, x, y);
  if (pointers) {
    const intptr_t entry = static_cast<intptr_t>(y) * buffer->plane_row_length + x;
    pointers->pixel = pixel;
    if (plane_present(buffer, OV3_IMAGE_ALPHA_PLANE, buffer->alpha)) pointers->alpha = buffer->alpha + entry;
    if (plane_present(buffer, OV3_IMAGE_MATERIAL_PLANE, buffer->material_ids))
      pointers->material_id = buffer->material_ids + entry;
    if (plane_present(buffer, OV3_IMAGE_DISTANCE_PLANE, buffer->distances))
      pointers->distance = buffer->distances + entry;
  }
  return pixel;
}

OV3_API BYTE* ov_image_buffer_pixel_ex(_OV3_IMAGE_BUFFER* buffer, int x, int y, _OV3_PIXEL_POINTERS* pointers) {
  // Without pixel data there is no signature to read; such a buffer shows nothing, as outside.
  if (x < 0 || x >= buffer->width || y < 0 || y >= buffer->height || !buffer->pixels) {
    if (pointers) *pointers = _OV3_PIXEL_POINTERS{};
    return nullptr;
  }
  switch (ov_load_row_mark(ov_image_buffer_signature(buffer, y))) {
    case OV3_ROW_GRID4:
      x &= ~3;
      y &= ~3;
      break;
    case OV3_ROW_GRID2:
      x &= ~1;
      y &= ~1;
      break;
    case OV3_ROW_FULL:
      break;
    default:
      if (pointers) *pointers = _OV3_PIXEL_POINTERS{};
      return const_cast<BYTE*>(kZeroPixels);
  }
  return ov_image_buffer_locate(buffer, x, y, pointers);
}

OV3_API BYTE* ov_image_buffer_skip_pixels(_OV3_IMAGE_BUFFER* buffer, BYTE* pixel, int n) {
  return pixel + static_cast<intptr_t>(n) * buffer->bytes_per_pixel;
}

OV3_API int ov_image_buffer_advance_cursor(_OV3_IMAGE_BUFFER* buffer, int* cursor, int n) {
  if (buffer->pixels) cursor[0] += n * buffer->bytes_per_pixel;
  if (plane_present(buffer, OV3_IMAGE_ALPHA_PLANE, buffer->alpha)) cursor[1] += n;
  if (plane_present(buffer, OV3_IMAGE_MATERIAL_PLANE, buffer->material_ids)) cursor[2] += n;
  if (plane_present(buffer, OV3_IMAGE_DISTANCE_PLANE, buffer->distances)) cursor[3] += n;
  return 1;
}

OV3_API int ov_store_u32_le(BYTE* out, int value) {
  const auto v = static_cast<uint32_t>(value);
  out[0] = static_cast<BYTE>(v);
  out[1] = static_cast<BYTE>(v >> 8);
  out[2] = static_cast<BYTE>(v >> 16);
  out[3] = static_cast<BYTE>(v >> 24);
  return 1;
}

OV3_API int ov_image_buffer_store_header(const _OV3_IMAGE_BUFFER* buffer, BYTE* out) {
  const int words[] = {buffer->kind,        buffer->width,      buffer->height,    buffer->plane_flags,
                       buffer->bytes_per_pixel, buffer->row_stride, buffer->data_size, buffer->plane_row_length};
  for (int i = 0; i < 8; ++i) ov_store_u32_le(out + 4 * i, words[i]);
  // Words 8 to 11 held the pixel data and plane pointers of a 32-bit process; the file carries zeros
  // there (pointers mean nothing in a file, and ours are 64 bits). Word 12 is reserved, 0.
  for (int i = 8; i < 13; ++i) ov_store_u32_le(out + 4 * i, 0);
  return 1;
}

OV3_API int ov_image_buffer_load_header(_OV3_IMAGE_BUFFER* buffer, const BYTE* in) {
  const int kind = load_int_le(in);
  const int width = load_int_le(in + 4);
  const int height = load_int_le(in + 8);
  const int plane_flags = load_int_le(in + 12);
  const int bpp = load_int_le(in + 16);
  const int row_stride = load_int_le(in + 20);
  const int data_size = load_int_le(in + 24);
  const int plane_row_length = load_int_le(in + 28);

  // The header comes from a file; the reader sizes its blocks from it and then writes height rows of
  // row_stride bytes and planes of plane_row_length entries a row. Only a header under which all of
  // that stays inside the blocks is taken. Stricter equalities are not asked for, so that images laid
  // out with fewer spare slots still load.
  const int64_t stride = row_stride, rows = height, plane_row = plane_row_length;
  const bool fits = width >= 0 && height >= 0 && (plane_flags & ~7) == 0 && bpp == bytes_per_pixel_of(kind) &&
                    stride >= (static_cast<int64_t>(width) + 1) * bpp && data_size >= stride * rows &&
                    plane_row >= width && plane_row * rows * static_cast<int64_t>(sizeof(float)) <= INT_MAX;
  if (!fits) return 0;

  free_blocks(buffer);
  buffer->kind = kind;
  buffer->width = width;
  buffer->height = height;
  buffer->plane_flags = plane_flags;
  buffer->bytes_per_pixel = bpp;
  buffer->row_stride = row_stride;
  buffer->data_size = data_size;
  buffer->plane_row_length = plane_row_length;
  buffer->reserved = 0;
  return 1;
}
