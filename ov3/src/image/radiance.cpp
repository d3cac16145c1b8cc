// Radiance pictures: a text header, a resolution line, then one scanline of RGBE pixels per image
// row, top row first, run-length encoded by component when the scanline is of a length that allows
// it. Everything a read or a write needs lives in the call, so pictures can be read and written on
// several threads at once.
#include "ov3/radiance.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/codec_common.h"
#include "ov3/memory.h"
#include "sys/narrow.h"

namespace {

constexpr int kMinEncodedLength = 8;  // shorter and longer scanlines are written flat
constexpr int kMaxEncodedLength = 0x7FFF;
constexpr int kMinRun = 4;            // equal values worth a run packet
constexpr int kMaxRun = 127;
constexpr int kMaxLiteral = 128;
constexpr int kResolutionChars = 31;
constexpr int kPathBytes = 256;       // the ANSI form of a path is cut to this

// ---- RGBE pixels ----------------------------------------------------------------------------------

void encode_rgbe(const float* rgb, BYTE* out) {
  float c[3];
  // Light is never negative; a negative or NaN channel would make a mantissa out of range.
  for (int i = 0; i < 3; ++i) c[i] = rgb[i] > 0.0f ? rgb[i] : 0.0f;
  const double m = std::fmax(c[0], std::fmax(c[1], c[2]));
  if (!(m > 1e-32)) {
    std::memset(out, 0, 4);
    return;
  }
  int e = 0;
  const double f = std::frexp(m, &e);
  if (!std::isfinite(m) || e + 128 > 255) {
    // Beyond the largest exponent: the brightest colour the format holds, in the same proportions.
    for (int i = 0; i < 3; ++i) out[i] = std::isfinite(m) ? BYTE(c[i] / m * 255.0) : BYTE(std::isinf(c[i]) ? 255 : 0);
    out[3] = 255;
    return;
  }
  const double scale = f * 255.9999 / m;
  for (int i = 0; i < 3; ++i) out[i] = BYTE(c[i] * scale);
  out[3] = BYTE(e + 128);
}

void decode_rgbe(const BYTE* in, float* rgb) {
  if (in[3] == 0) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  const double unit = std::ldexp(1.0, int(in[3]) - 136);
  for (int i = 0; i < 3; ++i) rgb[i] = float((in[i] + 0.5) * unit);
}

// ---- Writing --------------------------------------------------------------------------------------

// Run-length packets of one component: runs of at least kMinRun equal values, a short run when it
// fills the whole gap before the next long run, literals for the rest.
void encode_component(const BYTE* v, int n, std::vector<BYTE>& out) {
  int j = 0;
  while (j < n) {
    int begin = j, count = 0;
    for (; begin < n; begin += count) {
      for (count = 1; count < kMaxRun && begin + count < n && v[begin + count] == v[begin]; ++count) {
      }
      if (count >= kMinRun) break;
    }
    if (begin - j > 1 && begin - j < kMinRun) {
      bool same = true;
      for (int k = j + 1; k < begin; ++k) same = same && v[k] == v[j];
      if (same) {
        out.push_back(BYTE(128 + begin - j));
        out.push_back(v[j]);
        j = begin;
      }
    }
    while (j < begin) {
      const int literal = begin - j < kMaxLiteral ? begin - j : kMaxLiteral;
      out.push_back(BYTE(literal));
      out.insert(out.end(), v + j, v + j + literal);
      j += literal;
    }
    if (begin < n && count >= kMinRun) {
      out.push_back(BYTE(128 + count));
      out.push_back(v[begin]);
      j = begin + count;
    }
  }
}

// One scanline of RGBE pixels (4 bytes each) as the file holds it.
void encode_scanline(const std::vector<BYTE>& pixels, int width, std::vector<BYTE>& out) {
  out.clear();
  if (width < kMinEncodedLength || width > kMaxEncodedLength) {
    out = pixels;
    return;
  }
  out.push_back(2);
  out.push_back(2);
  out.push_back(BYTE(width >> 8));
  out.push_back(BYTE(width & 0xFF));
  std::vector<BYTE> component(static_cast<size_t>(width));
  for (int c = 0; c < 4; ++c) {
    for (int x = 0; x < width; ++x) component[size_t(x)] = pixels[size_t(x) * 4 + size_t(c)];
    encode_component(component.data(), width, out);
  }
}

// ---- Reading --------------------------------------------------------------------------------------

struct Resolution {
  int width = 0;
  int height = 0;
};

// Skips the header lines up to and including the first empty one. False when the file ends first.
bool skip_header(FILE* in) {
  int length = 0;
  for (int ch; (ch = std::fgetc(in)) != EOF;) {
    if (ch == '\n') {
      if (length == 0) return true;
      length = 0;
    } else {
      ++length;
    }
  }
  return false;
}

// "-Y <height> +X <width>" and its variants: both letters, each followed by a positive size. Any
// orientation is read as the standard one.
bool read_resolution(FILE* in, Resolution& out) {
  char line[kResolutionChars + 1];
  int n = 0;
  for (int ch; n < kResolutionChars && (ch = std::fgetc(in)) != EOF && ch != '\n';) line[n++] = char(ch);
  line[n] = 0;
  int64_t size[2] = {-1, -1};  // X, Y
  for (int i = 0; i < n; ++i) {
    const int axis = line[i] == 'X' ? 0 : line[i] == 'Y' ? 1 : -1;
    if (axis < 0) continue;
    int k = i + 1;
    while (k < n && line[k] == ' ') ++k;
    if (k >= n || line[k] < '0' || line[k] > '9') return false;
    int64_t value = 0;
    for (; k < n && line[k] >= '0' && line[k] <= '9'; ++k) {
      value = value * 10 + (line[k] - '0');
      if (value > OV3_RADIANCE_MAX_SIDE) return false;
    }
    size[axis] = value;
    i = k - 1;
  }
  if (size[0] <= 0 || size[1] <= 0) return false;
  out.width = int(size[0]);
  out.height = int(size[1]);
  return true;
}

// The older form: 4-byte pixels, where a pixel (1, 1, 1, k) repeats the one before it k << shift
// times, the shift growing by 8 with each repeat pixel in a row. A repeat with nothing before it or
// running past the scanline is a damaged scanline.
bool read_old_scanline(FILE* in, BYTE* line, int width, const BYTE* first) {
  int x = 0, shift = 0;
  BYTE pixel[4];
  std::memcpy(pixel, first, 4);
  for (bool have = true;;) {
    if (!have && std::fread(pixel, 1, 4, in) != 4) return false;
    have = false;
    if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
      if (x == 0 || shift > 24) return false;
      const int64_t repeat = int64_t(pixel[3]) << shift;
      if (repeat > width - x) return false;
      for (int64_t r = 0; r < repeat; ++r, ++x) std::memcpy(line + size_t(x) * 4, line + size_t(x - 1) * 4, 4);
      shift += 8;
    } else {
      std::memcpy(line + size_t(x) * 4, pixel, 4);
      ++x;
      shift = 0;
    }
    if (x >= width) return true;
  }
}

// One scanline into width RGBE pixels. False when it cannot be read whole.
bool read_scanline(FILE* in, BYTE* line, int width) {
  BYTE head[4];
  if (std::fread(head, 1, 4, in) != 4) return false;
  if (width < kMinEncodedLength || width > kMaxEncodedLength || head[0] != 2 || head[1] != 2 || (head[2] & 0x80))
    return read_old_scanline(in, line, width, head);
  if (((head[2] << 8) | head[3]) != width) return false;
  for (int c = 0; c < 4; ++c) {
    for (int x = 0; x < width;) {
      const int code = std::fgetc(in);
      if (code == EOF) return false;
      if (code > 128) {
        const int count = code - 128;
        const int value = std::fgetc(in);
        // A packet longer than what is left of the scanline is damage, never written past it.
        if (value == EOF || count > width - x) return false;
        for (int k = 0; k < count; ++k, ++x) line[size_t(x) * 4 + size_t(c)] = BYTE(value);
      } else {
        if (code > width - x) return false;
        for (int k = 0; k < code; ++k, ++x) {
          const int value = std::fgetc(in);
          if (value == EOF) return false;
          line[size_t(x) * 4 + size_t(c)] = BYTE(value);
        }
      }
    }
  }
  return true;
}

// Gives the buffer fresh pixel data of the image-buffer layout for the size; its planes stay as
// they are but no longer count. False, with the buffer untouched, when memory fails.
bool reshape_buffer(_OV3_IMAGE_BUFFER* buffer, int width, int height) {
  _OV3_IMAGE_BUFFER* fresh = ov_new_image_buffer(width, height, OV3_IMAGE_PACKED);
  if (!fresh) return false;
  BYTE* alpha = buffer->alpha;
  WORD* material_ids = buffer->material_ids;
  float* distances = buffer->distances;
  ov_free(buffer->pixels);
  *buffer = *fresh;
  buffer->alpha = alpha;
  buffer->material_ids = material_ids;
  buffer->distances = distances;
  fresh->pixels = nullptr;
  ov_destroy_image_buffer(fresh);
  return true;
}

}  // namespace

OV3_API int ov_read_radiance_file(const WCHAR* path, _OV3_IMAGE_BUFFER* buffer, OV3_RADIANCE_PROGRESS progress,
                                  void* user) {
  if (!path || !buffer) return 0;
  FILE* in = _wfopen(ov_narrow_round_trip(path, kPathBytes).c_str(), u"rb");
  if (!in) return 0;
  Resolution size;
  const int64_t file_size = ov_stream_size(in);
  bool ok = skip_header(in) && read_resolution(in, size);
  // Every scanline takes at least one 4-byte pixel, so a file too short for its rows states a size
  // it cannot hold; that and the bounds are checked before anything is allocated.
  if (ok) {
    const int64_t left = file_size - int64_t(std::ftell(in));
    ok = file_size >= 0 && int64_t(size.height) * 4 <= left &&
         int64_t(size.width) * size.height <= OV3_RADIANCE_MAX_PIXELS;
  }
  if (!ok || !reshape_buffer(buffer, size.width, size.height)) {
    std::fclose(in);
    return 0;
  }

  std::vector<BYTE> line(size_t(size.width) * 4);
  _OV3_PIXEL_COMPONENTS components{};
  for (int e = 0; e < size.height; ++e) {
    if (progress && e % 16 == 0) progress(user, 1, size.height > 1 ? double(e) / (size.height - 1) : 0.0);
    if (!read_scanline(in, line.data(), size.width)) break;
    const int row = size.height - 1 - e;
    for (int x = 0; x < size.width; ++x) {
      decode_rgbe(&line[size_t(x) * 4], components.surface);
      ov_pack_internal_pixel(buffer, &components, ov_image_buffer_pixel(buffer, x, row));
    }
    *ov_image_buffer_signature(buffer, row) = OV3_ROW_FULL;
  }
  std::fclose(in);
  return 1;
}

OV3_API int ov_write_radiance_file(const WCHAR* path, _OV3_IMAGE_BUFFER* buffer) {
  if (!path || !buffer || !buffer->pixels || buffer->width <= 0 || buffer->height <= 0) return 0;
  FILE* out = _wfopen(ov_narrow_round_trip(path, kPathBytes).c_str(), u"wb");
  if (!out) return 0;
  const int width = buffer->width, height = buffer->height;
  bool ok = std::fprintf(out, "#?RADIANCE\nFORMAT=%s\n\n%cY %d %cX %d\n", "32-bit_rle_rgbe", '-', height, '+', width) > 0;

  std::vector<BYTE> pixels(size_t(width) * 4), encoded;
  for (int i = 0; ok && i < height; ++i) {
    for (int x = 0; x < width; ++x) {
      const BYTE* pixel = ov_image_buffer_pixel_ex(buffer, x, height - 1 - i, nullptr);
      _OV3_PIXEL_COMPONENTS c{};
      // The display kind keeps display bytes only: they are taken back to linear light.
      const int flags = ov_unpack_internal_pixel(buffer, pixel, &c, 0);
      float rgb[3];
      for (int k = 0; k < 3; ++k) rgb[k] = (flags & OV3_PIXEL_DISPLAY) ? c.display[k] : c.surface[k] + c.background[k];
      encode_rgbe(rgb, &pixels[size_t(x) * 4]);
    }
    encode_scanline(pixels, width, encoded);
    ok = std::fwrite(encoded.data(), 1, encoded.size(), out) == encoded.size();
  }
  if (std::fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}
