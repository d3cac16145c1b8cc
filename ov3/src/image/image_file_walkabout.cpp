// The walkabout view as an image: its pixels are read by the display thread, which owns the OpenGL
// context, one row at a time for the image writers or the whole frame for a host.
#include <algorithm>

#include "image/codec_common.h"
#include "ov3/display.h"
#include "ov3/memory.h"

namespace {

// One walkabout image or frame at a time in the process.
float* g_frame = nullptr;
int64_t g_frame_pixels = 0;
float* g_row = nullptr;
int g_row_width = 0;

BYTE to_byte(float f) {
  const float v = f * 255.0f + 0.5f;
  return v <= 0.0f ? 0 : v >= 255.0f ? 255 : BYTE(v);
}

// Reads a block of the walkabout view into floats (red, green, blue), waiting until it is done.
bool read_block(int x, int y, int width, int height, float* buffer) {
  intptr_t span[5] = {x, y, width, height, reinterpret_cast<intptr_t>(buffer)};
  return send_display_msg(OV3_DISPLAY_GL_READ_BLOCK, reinterpret_cast<intptr_t>(span), OV3_SEND_WAIT) == 1;
}

int walkabout_rows(_OV3_IMAGE_FILE* file, _OV3_ROW_REQUEST* request) {
  const int width = file->width;
  if (width <= 0) return 0;
  if (width != g_row_width) {
    ov_free(g_row);
    g_row = static_cast<float*>(ov_calloc(width, 3 * int(sizeof(float))));
    g_row_width = g_row ? width : 0;
    if (!g_row) return 0;
  }
  std::fill(g_row, g_row + 3 * width, 0.0f);
  if (!read_block(0, request->row, width, 1, g_row)) return 0;
  // The view has no coverage of its own: with alpha every pixel is opaque.
  const int bytes = request->layout == OV3_ROW_RGBA ? 4 : 3;
  for (int x = 0; x < width; ++x) {
    BYTE* out = request->buffer + x * bytes;
    for (int c = 0; c < 3; ++c) out[c] = to_byte(g_row[3 * x + c]);
    if (bytes == 4) out[3] = 255;
  }
  return 1;
}

}  // namespace

OV3_API int ov_write_walkabout_image(_OV3_IMAGE_FILE* file) {
  if (!file || !file->writer) return 0;
  file->row_source = walkabout_rows;
  return file->writer(file);
}

OV3_API int ov_init_walkabout_frame(int width, int height) {
  ov_term_walkabout_frame();
  const int64_t pixels = int64_t(width) * height;
  if (width <= 0 || height <= 0 || pixels * 3 * int64_t(sizeof(float)) > 0x7FFFFFFF) return 0;
  g_frame = static_cast<float*>(ov_calloc(int(pixels * 3), int(sizeof(float))));
  g_frame_pixels = g_frame ? pixels : 0;
  return g_frame ? 1 : 0;
}

OV3_API int ov_term_walkabout_frame(void) {
  ov_free(g_frame);
  g_frame = nullptr;
  g_frame_pixels = 0;
  return 1;
}

OV3_API int ov_get_walkabout_frame(int width, int height, BYTE* pixels, int stride) {
  // A size beyond the frame buffer would have the display thread write past its end.
  if (!g_frame || !pixels || width <= 0 || height <= 0 || int64_t(width) * height > g_frame_pixels) return 0;
  if (!read_block(0, 0, width, height, g_frame)) return 0;
  for (int r = 0; r < height; ++r) {
    BYTE* out = pixels + int64_t(r) * stride;
    const float* in = g_frame + int64_t(r) * width * 3;
    for (int x = 0; x < width; ++x) {
      out[3 * x] = to_byte(in[3 * x + 2]);
      out[3 * x + 1] = to_byte(in[3 * x + 1]);
      out[3 * x + 2] = to_byte(in[3 * x]);
    }
  }
  return 1;
}
