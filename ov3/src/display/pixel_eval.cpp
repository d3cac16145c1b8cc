// Evaluation of stored image pixels into display colours, and the walk that fills a display
// rectangle from a view's image at any magnification and centre of projection.
#include <cstring>
#include <vector>

#include "image/row_handover.h"
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/pixel_cache.h"
#include "ov3/tone.h"

namespace {

// Black as every reader sees it: long enough for a cache key.
const BYTE kZeroPixel[16] = {};

// Any other mark means the row has no pixels to show yet, and the readers below treat it as black
// or as no pixel.
bool row_is_sampled(BYTE signature) {
  return signature == OV3_ROW_GRID4 || signature == OV3_ROW_GRID2 || signature == OV3_ROW_FULL;
}

// Moves an index down to the grid point that was sampled for its cell: 7 becomes 4 on a grid of
// four and 6 on a grid of two. The index must not be negative.
int snap_to_grid(int v, BYTE signature) {
  if (signature == OV3_ROW_GRID4) return v - v % 4;
  if (signature == OV3_ROW_GRID2) return v - v % 2;
  return v;
}

// The count must be at least 1, or the upper limit itself would be -1.
int clamp_index(int v, int count) {
  if (v < 0) return 0;
  if (v > count - 1) return count - 1;
  return v;
}

// Pixel layout of the buffer behind a walk: slot size and row stride.
void walk_layout(const _OV3_IMAGE_DISPLAY* d, int* bytes_per_pixel, int* row_stride) {
  // Without an image buffer the walk assumes slots of 5 bytes and rows of width + 8 slots.
  const _OV3_IMAGE_BUFFER* image = d->view ? d->view->image : nullptr;
  *bytes_per_pixel = image ? image->bytes_per_pixel : 5;
  *row_stride = image ? image->row_stride : (d->image_width + 8) * 5;
}

}  // namespace

OV3_API int ov_get_rgb_from_pixel_components(_OV3_RENDER_VIEW* view, const _OV3_PIXEL_COMPONENTS* c, float* rgb) {
  // A display image already holds final colours, so neither the indirect share nor tone mapping is
  // applied.
  if (view->image && view->image->kind == OV3_IMAGE_DISPLAY) {
    for (int i = 0; i < 3; ++i) rgb[i] = c->display[i];
    return 1;
  }
  // A pixel with neither flag set is treated as a surface too; only one marked background alone
  // takes the path below.
  if ((c->flags & OV3_PIXEL_SURFACE) || !(c->flags & OV3_PIXEL_BACKGROUND)) {
    const float f = c->indirect;
    const float k = view->indirect;
    // The indirect fraction f of the surface colour is scaled by the view's setting k and the rest
    // is kept. With surface 0.8, f 0.25 and k 0.5 this gives 0.6 + 0.1 = 0.7, before the
    // background part is added.
    for (int i = 0; i < 3; ++i) rgb[i] = (1.0f - f) * c->surface[i] + f * k * c->surface[i] + c->background[i];
    ov_tone_map_pixel(view, view->surface_exponent, view->surface_scale, rgb, 0);
    return 1;
  }
  for (int i = 0; i < 3; ++i) rgb[i] = c->background[i];
  ov_tone_map_pixel(view, view->background_exponent, view->background_scale, rgb, 1);
  // The view's background factor is applied after tone mapping and can push a channel past 1,
  // hence the cap.
  for (int i = 0; i < 3; ++i) {
    rgb[i] *= view->background;
    if (rgb[i] > 1.0f) rgb[i] = 1.0f;
  }
  return 1;
}

OV3_API int ov_evaluate_and_unpack_rt_pixel(_OV3_RENDER_VIEW* view, const BYTE* pixel,
                                            _OV3_PIXEL_COMPONENTS* components, float* rgb) {
  std::memset(components, 0, sizeof *components);
  ov_unpack_internal_pixel(view->image, pixel, components, 1);
  return ov_get_rgb_from_pixel_components(view, components, rgb);
}

OV3_API int ov_get_pixel_rgb(_OV3_RENDER_VIEW* view, _OV3_PIXEL_CACHE* cache, const BYTE* pixel,
                             const _OV3_PIXEL_COMPONENTS* components, float* rgb) {
  // The key is the raw pixel, so components must have been unpacked from those same bytes. Entries
  // do not record the view, so a cache must not be kept across a change of its tone settings. A
  // null cache simply misses and every pixel is evaluated.
  if (ov_pixel_cache_lookup(cache, pixel, rgb)) return 1;
  ov_get_rgb_from_pixel_components(view, components, rgb);
  ov_pixel_cache_store(cache, pixel, rgb);
  return 1;
}

OV3_API int ov_evaluate_rt_pixel_ex(_OV3_RENDER_VIEW* view, _OV3_PIXEL_CACHE* cache, const BYTE* pixel, int* out,
                                    int bits) {
  float rgb[3];
  if (!ov_pixel_cache_lookup(cache, pixel, rgb)) {
    _OV3_PIXEL_COMPONENTS components;
    ov_evaluate_and_unpack_rt_pixel(view, pixel, &components, rgb);
    ov_pixel_cache_store(cache, pixel, rgb);
  }
  // The largest code is 255 for 8 bits and 2047 for 11, and 0.5 rounds to 128 or 1024. Nothing is
  // clamped here, so the result stays in range only for colours from 0 to 1.
  const float top = static_cast<float>((1 << bits) - 1);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(rgb[i] * top + 0.5f);
  return 1;
}

OV3_API int ov_evaluate_rt_pixel(_OV3_RENDER_VIEW* view, _OV3_PIXEL_CACHE* cache, const BYTE* pixel, BYTE* out) {
  int c[3];
  ov_evaluate_rt_pixel_ex(view, cache, pixel, c, 8);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<BYTE>(c[i]);
  return 1;
}

OV3_API int rt_pixel_to_dib_color(_OV3_RENDER_VIEW* view, _OV3_PIXEL_CACHE* cache, const BYTE* pixel, BYTE* out,
                                  int x, int y, int depth) {
  int c[3];
  int r, g, b;
  // Depths of 24 and up write three bytes in DIB order, blue first. Evaluating at 11 bits gives
  // dither24 finer steps to spread over neighbouring pixels than 8 bits would.
  if (depth >= 24) {
    ov_evaluate_rt_pixel_ex(view, cache, pixel, c, 11);
    dither24(x, y, c[0], c[1], c[2], &r, &g, &b);
    out[0] = static_cast<BYTE>(b);
    out[1] = static_cast<BYTE>(g);
    out[2] = static_cast<BYTE>(r);
  } else if (depth < 15) {
    ov_evaluate_rt_pixel_ex(view, cache, pixel, c, 8);
    // Below 15 bits the output is a single byte, chosen by the dither from the pixel's position
    // and colour.
    out[0] = static_cast<BYTE>(dither(x, y, static_cast<BYTE>(c[0]), static_cast<BYTE>(c[1]), static_cast<BYTE>(c[2])));
  } else {
    ov_evaluate_rt_pixel_ex(view, cache, pixel, c, 8);
    dither16(x, y, static_cast<BYTE>(c[0]), static_cast<BYTE>(c[1]), static_cast<BYTE>(c[2]), &r, &g, &b);
    // Depths 15 to 23 also write three bytes, each a dithered level shifted up by three: level 31
    // becomes 248.
    out[0] = static_cast<BYTE>(b << 3);
    out[1] = static_cast<BYTE>(g << 3);
    out[2] = static_cast<BYTE>(r << 3);
  }
  return 1;
}

// ---- The walk's callbacks -------------------------------------------------------------------------

OV3_API int set_raytrace_scanline(_OV3_IMAGE_DISPLAY* d, int outside) {
  d->dest_pixel = d->bits + static_cast<ptrdiff_t>(d->display_y) * d->dib_row_length;
  // A row outside the image needs only its destination, because black pixels never read the
  // source.
  if (outside) return 1;
  if (d->magnification > 1.0) {
    d->replicate_counter[0] = d->replicate[0] + 1;
    d->replicate_counter[1] = d->replicate[1] + 1;
  }
  int bpp, stride;
  walk_layout(d, &bpp, &stride);
  // Maps the display row back to the image: at magnification 2 with row_offset 10, display row 5
  // falls on image row 7. The clamp catches rounding at the last row.
  int row = clamp_index(static_cast<int>((d->display_y + d->row_offset) * d->inverse_magnification), d->image_height);
  // The mark of the row that was hit decides the grid, and the walk then reads the sampled row at
  // the top of that cell.
  row = snap_to_grid(row, ov_load_row_mark(d->source + static_cast<ptrdiff_t>(row) * stride));
  // The image may be in the middle of a ray trace: the walk reads a copy of the row taken whole.
  thread_local std::vector<BYTE> copy;
  // The buffer is shared by all walks on this thread and only grows. current_row points into it,
  // so it holds until the next call here.
  if (copy.size() < static_cast<size_t>(stride)) copy.resize(static_cast<size_t>(stride));
  ov_copy_image_row(d->source, stride, bpp, d->image_width, row, copy.data());
  d->current_row = copy.data();
  int column = snap_to_grid(d->source_column_start, *d->current_row);
  d->source_column = column;
  // The first slot of a row holds its mark, so pixel 0 sits in slot 1.
  d->source_pixel = d->current_row + static_cast<ptrdiff_t>(column + 1) * bpp;
  return 1;
}

// The source follows the display column: each image pixel covers its magnification's worth of
// display pixels, and on a row sampled on a grid it stands for the whole grid cell. The address
// changes only when the column does.
OV3_API int next_raytrace_pixel(_OV3_IMAGE_DISPLAY* d, int outside) {
  // The destination advances for black pixels too, which keeps it in step with the display column
  // across the margins.
  d->dest_pixel += d->dest_bytes;
  ++d->display_x;
  if (outside || !d->current_row || !row_is_sampled(*d->current_row)) return 1;
  // At magnification 2 and offset 0, display columns 0 and 1 read image column 0, and columns 2
  // and 3 read column 1.
  int column = static_cast<int>((d->display_x + d->column_offset) * d->inverse_magnification);
  column = snap_to_grid(clamp_index(column, d->image_width), *d->current_row);
  if (column != d->source_column) {
    int bpp, stride;
    walk_layout(d, &bpp, &stride);
    d->source_pixel += static_cast<ptrdiff_t>(column - d->source_column) * bpp;
    d->source_column = column;
  }
  return 1;
}

OV3_API int get_raytrace_pixel(_OV3_IMAGE_DISPLAY* d) {
  const BYTE* pixel = d->current_row && row_is_sampled(*d->current_row) ? d->source_pixel : kZeroPixel;
  return rt_pixel_to_dib_color(d->view, d->cache, pixel, d->dest_pixel, d->display_x, d->display_y, d->dib_depth);
}

OV3_API int raytrace_black_pixel(_OV3_IMAGE_DISPLAY* d) {
  return rt_pixel_to_dib_color(d->view, d->cache, kZeroPixel, d->dest_pixel, d->display_x, d->display_y,
                               d->dib_depth);
}

OV3_API int ov_display_image(_OV3_IMAGE_DISPLAY* d) {
  // For render method 2 the walk runs without a cache; the lookup and store calls accept the null
  // pointer.
  const bool display_pixels = d->view && d->view->document && d->view->document->render_method == 2;
  d->cache = display_pixels ? nullptr : ov_init_pixel_cache();

  const double m = d->magnification;
  // x0 is the position in the magnified image that falls on the left display edge. An image 100
  // wide at magnification 1, centred in a display 300 wide, gives 50 - 150 = -100, so columns 100
  // to 199 show the image and the rest is black.
  const int x0 = static_cast<int>(d->image_width * m * d->center[0]) - d->display_width / 2;
  const int y0 = static_cast<int>(d->image_height * m * d->center[1]) - d->display_height / 2;
  d->column_offset = x0;
  d->row_offset = y0;
  // With a left margin the source starts at column 0 and waits there, since outside steps do not
  // move it.
  d->source_column_start = x0 > 0 ? static_cast<int>(x0 * d->inverse_magnification) : 0;
  const int first_column = -x0;
  const int end_column = static_cast<int>(d->image_width * m - x0);
  const int first_row = -y0;
  const int end_row = static_cast<int>(d->image_height * m - y0);

  for (int y = 0; y < d->display_height; ++y) {
    d->display_y = y;
    d->display_x = 0;
    if (y >= first_row && y < end_row) {
      d->set_scanline(d, 0);
      for (int x = 0; x < d->display_width; ++x) {
        d->display_x = x;
        if (x >= first_column && x < end_column) {
          // The pixel is written before the step, because next_pixel moves both the destination
          // and the source on.
          d->get_pixel(d);
          d->next_pixel(d, 0);
        } else {
          d->black_pixel(d);
          d->next_pixel(d, 1);
        }
      }
    } else {
      d->set_scanline(d, 1);
      for (int x = 0; x < d->display_width; ++x) {
        d->display_x = x;
        d->black_pixel(d);
        d->next_pixel(d, 1);
      }
    }
  }
  ov_term_pixel_cache(d->cache);
  d->cache = nullptr;
  return 1;
}

OV3_API int image_pixel_to_display_pixel(const _OV3_IMAGE_DISPLAY* d, const int* image_xy, int* display_xy) {
  const double m = d->magnification;
  // With the centre at 0.5 this places the image's middle at the display's middle: column 200 of
  // an image 400 wide, at magnification 2 in a display 300 wide, gives 400 + 150 - 400 = 150.
  display_xy[0] = static_cast<int>(image_xy[0] * m + d->display_width * d->center[0] - d->image_width * m * 0.5 + 0.5);
  const float offset = static_cast<float>(d->display_height * d->center[1] - d->image_height * m * 0.5);
  display_xy[1] = static_cast<int>(image_xy[1] * m + offset + 0.5);
  return 1;
}

OV3_API int ov_image_pixel_to_display_bytes(_OV3_RENDER_VIEW* view, int x, int y, BYTE* out, _OV3_PIXEL_CACHE* cache,
                                            int alpha) {
  _OV3_IMAGE_BUFFER* image = view->image;
  if (!image || !image->pixels) return 0;
  // Rows are tested before columns, so a point beyond a corner reports the vertical side.
  if (y < 0) return OV3_PIXEL_BELOW_IMAGE;
  if (y > image->height - 1) return OV3_PIXEL_ABOVE_IMAGE;
  if (x < 0) return OV3_PIXEL_LEFT_OF_IMAGE;
  if (x > image->width - 1) return OV3_PIXEL_RIGHT_OF_IMAGE;
  const BYTE signature = ov_load_row_mark(ov_image_buffer_signature(image, y));
  if (!row_is_sampled(signature)) return 0;
  // From here on x and y name the sampled pixel, which also fixes the dither position and the
  // alpha lookup.
  x = snap_to_grid(x, signature);
  y = snap_to_grid(y, signature);
  int c[3];
  ov_evaluate_rt_pixel_ex(view, cache, ov_image_buffer_pixel(image, x, y), c, 11);
  int r, g, b;
  dither24(x, y, c[0], c[1], c[2], &r, &g, &b);
  // Bytes go out red first here, the reverse of rt_pixel_to_dib_color.
  out[0] = static_cast<BYTE>(r);
  out[1] = static_cast<BYTE>(g);
  out[2] = static_cast<BYTE>(b);
  // Asking for alpha needs a fourth output byte. The stored value is inverted, so 255 in the plane
  // gives 0, and an image without an alpha plane gives 0 as well.
  if (alpha) {
    out[3] = image->alpha ? static_cast<BYTE>(255 - image->alpha[static_cast<ptrdiff_t>(y) * image->plane_row_length + x])
                          : 0;
  }
  return 1;
}
