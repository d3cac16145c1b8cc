// Targa files: written uncompressed in 24 or 32 bits, bottom row first; read true colour and grey,
// uncompressed or run-length encoded, in any of the four origins.
#include "image/codec_common.h"
#include "ov3/memory.h"
#include "ov3/sys_calls.h"
#include "ov_image_limits.h"

#include <memory>

namespace {

constexpr int kHeaderBytes = 18;

// Pixels in file order, from raw or run-length packets whose state carries across rows. The file
// is read in blocks: a call to the stream library for each pixel cost more than the decoding.
struct PixelStream {
  FILE* in = nullptr;
  int bytes = 0;     // of one pixel in the file
  bool run_length = false;
  int run_left = 0;  // pixels still to take from the current packet
  bool repeat = false;
  BYTE value[4] = {};
  BYTE block[65536];
  size_t at = 0, held = 0;  // the next unread byte of the block, and how many it holds

  // The next n bytes of the file (n at most 4); false when the file ends first.
  bool take(BYTE* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (at == held) {
        held = std::fread(block, 1, sizeof block, in);
        at = 0;
        if (held == 0) return false;
      }
      out[i] = block[at++];
    }
    return true;
  }

  // The next pixel's file bytes; false when the file ends first.
  bool next(BYTE* out) {
    if (run_length && run_left == 0) {
      BYTE packet = 0;
      if (!take(&packet, 1)) return false;
      repeat = (packet & 0x80) != 0;
      run_left = (packet & 0x7F) + 1;
      if (repeat && !take(value, size_t(bytes))) return false;
    }
    if (run_length) {
      --run_left;
      if (repeat) {
        for (int i = 0; i < bytes; ++i) out[i] = value[i];
        return true;
      }
    }
    return take(out, size_t(bytes));
  }
};

}  // namespace

int ov_targa_writer(_OV3_IMAGE_FILE* file) {
  const int width = file->width, height = file->height;
  // The header holds both sides in 16 bits.
  if (!file->row_source || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return 0;
  const bool alpha = file->channels == 2;
  const int bytes = alpha ? 4 : 3;

  FILE* out = ov_open_file(file->path, u"wb");
  if (!out) return 0;
  BYTE header[kHeaderBytes] = {};
  header[2] = 2;
  ov_put_le16(header + 10, unsigned(height));
  ov_put_le16(header + 12, unsigned(width));
  ov_put_le16(header + 14, unsigned(height));
  header[16] = alpha ? 32 : 24;
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;

  BYTE* row = static_cast<BYTE*>(ov_calloc(width, bytes));
  ok = ok && row;
  for (int y = 0; ok && y < height; ++y) {
    _OV3_ROW_REQUEST request = {};
    request.layout = alpha ? OV3_ROW_RGBA : OV3_ROW_RGB;
    request.row = y;
    request.buffer = row;
    // A source that cannot give its row fails the file rather than leave a hole in it.
    if (!file->row_source(file, &request)) {
      ok = false;
      break;
    }
    for (int x = 0; x < width; ++x) std::swap(row[bytes * x], row[bytes * x + 2]);
    ok = std::fwrite(row, size_t(bytes), size_t(width), out) == size_t(width);
    if (ok) ov_image_row_progress(file, y);
  }
  ov_free(row);
  if (std::fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}

_OV3_BITMAP* ov_targa_reader(_OV3_IMAGE_FILE* file) {
  FILE* in = ov_open_file(file->path, u"rb");
  if (!in) return nullptr;
  _OV3_BITMAP* bitmap = nullptr;
  auto fail = [&]() -> _OV3_BITMAP* {
    ov_free_bitmap(bitmap);
    std::fclose(in);
    return nullptr;
  };

  BYTE header[kHeaderBytes];
  if (std::fread(header, 1, kHeaderBytes, in) != size_t(kHeaderBytes)) return fail();
  const int type = header[2], depth = header[16];
  const bool true_colour = (type == 2 || type == 10) && (depth == 16 || depth == 24 || depth == 32);
  const bool grey = (type == 3 || type == 11) && depth == 8;
  if (!true_colour && !grey) return fail();
  const int64_t width = ov_le16(header + 12), height = ov_le16(header + 14);
  const int pixel_bytes = depth / 8;
  const bool run_length = type >= 9;

  // Image ID, then a colour map that a true-colour file may carry though nothing uses it.
  int64_t data_at = kHeaderBytes + header[0];
  if (header[1] != 0) data_at += int64_t(ov_le16(header + 5)) * ((header[7] + 7) / 8);
  // The least the file must hold for its size: every pixel stored, or one packet of at most 128
  // pixels for each 128 of them.
  if (!ov_image_size_allowed(width, height)) return fail();
  const int64_t pixels = width * height;
  const int64_t least = run_length ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes;
  const int64_t file_size = ov_stream_size(in);
  if (pixels <= 0 || file_size < 0 || data_at + least > file_size) return fail();
  if (std::fseek(in, long(data_at), SEEK_SET) != 0) return fail();

  bitmap = ov_new_bitmap(width, height,
                         depth == 8 ? OV3_PIXEL_KIND_GREY : depth == 32 ? OV3_PIXEL_KIND_RGBA : OV3_PIXEL_KIND_RGB);
  if (!bitmap) return fail();

  const int channels = bitmap->bytes_per_pixel;
  const bool top_first = (header[17] & 0x20) != 0;
  const bool right_to_left = (header[17] & 0x10) != 0;
  auto stream = std::make_unique<PixelStream>();
  stream->in = in;
  stream->bytes = pixel_bytes;
  stream->run_length = run_length;
  for (int64_t i = 0; i < height; ++i) {
    const int64_t y = top_first ? height - 1 - i : i;
    for (int64_t j = 0; j < width; ++j) {
      const int64_t x = right_to_left ? width - 1 - j : j;
      BYTE v[4];
      // A file that ends early is a failed read: its missing pixels are unknown.
      if (!stream->next(v)) return fail();
      BYTE* dst = bitmap->pixels + (y * width + x) * channels;
      switch (depth) {
        case 8:
          dst[0] = v[0];
          break;
        case 16: {
          const unsigned w = ov_le16(v);
          dst[0] = BYTE(((w >> 10) & 31) * 8), dst[1] = BYTE(((w >> 5) & 31) * 8), dst[2] = BYTE((w & 31) * 8);
          break;
        }
        case 24:
          dst[0] = v[2], dst[1] = v[1], dst[2] = v[0];
          break;
        case 32:
          dst[0] = v[2], dst[1] = v[1], dst[2] = v[0], dst[3] = v[3];
          break;
      }
    }
  }
  std::fclose(in);
  return bitmap;
}
