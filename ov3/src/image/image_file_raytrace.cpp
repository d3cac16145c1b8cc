// Writing the ray-traced image of a render view: the rows come from the view's image as the
// display shows it (tone mapped and dithered), the region's rows only when a region is in use.
#include "core/core_state.h"
#include "image/codec_common.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/pixel_cache.h"

namespace {

int raytrace_rows(_OV3_IMAGE_FILE* file, _OV3_ROW_REQUEST* request) {
  int x0 = 0, y0 = 0;
  const _OV3_DOCUMENT* document = ov_host_get_current_doc();
  if (document && (document->raytrace_status & 0x8)) x0 = document->region[0], y0 = document->region[1];
  const bool alpha = request->layout == OV3_ROW_RGBA;
  const int bytes = alpha ? 4 : 3;
  BYTE* out = request->buffer;
  for (int i = 0; i < file->width; ++i, out += bytes) {
    BYTE pixel[4] = {0, 0, 0, 0};
    // A pixel not traced yet (after a pause, or outside the traced part) is written black: the
    // writer's row buffer holds the previous row, or its byte-swapped form, not this one.
    if (ov_image_pixel_to_display_bytes(file->view, x0 + i, y0 + request->row, pixel, file->pixel_cache,
                                        alpha ? 1 : 0) != 1)
      for (BYTE& c : pixel) c = 0;
    for (int c = 0; c < bytes; ++c) out[c] = pixel[c];
  }
  return 1;
}

}  // namespace

OV3_API int ov_write_raytrace_image(_OV3_IMAGE_FILE* file) {
  if (!file || !file->writer || !file->view) return 0;
  _OV3_DOCUMENT* document = ov_host_get_current_doc();
  if (!document) return 0;
  const _OV3_IMAGE_BUFFER* image = file->view->image;
  file->channels = image && (image->plane_flags & OV3_IMAGE_ALPHA_PLANE) && image->alpha ? 2 : 1;
  // Images of display pixels are read as they stand; packed ones are evaluated, and neighbours
  // are often equal.
  _OV3_PIXEL_CACHE* cache = document->render_method == 2 ? nullptr : ov_init_pixel_cache();
  file->pixel_cache = cache;
  file->row_source = raytrace_rows;
  if (document->raytrace_status & 0x8) {
    file->width = document->region[2] - document->region[0];
    file->height = document->region[3] - document->region[1];
  }
  const int result = file->writer(file);
  if (result) document->raytrace_status |= 0x4;
  ov_term_pixel_cache(cache);
  file->pixel_cache = nullptr;
  return result;
}
