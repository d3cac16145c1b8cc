// TIFF files: written as little-endian baseline files (one uncompressed strip of 8-bit RGB, or RGB
// with unassociated alpha); read from the first directory of either byte order, 8 bits a sample with 1, 3 or 4
// samples, uncompressed or PackBits, in one or several strips, grey or through a colour map.
#include "image/codec_common.h"
#include "ov3/memory.h"
#include "ov3/sys_calls.h"
#include "ov_image_limits.h"

namespace {

constexpr unsigned kShort = 3, kLong = 4, kRational = 5, kByte = 1;
constexpr unsigned kPackBits = 32773;

// One directory entry as it stands in the file.
struct Entry {
  unsigned type = 0;
  uint32_t count = 0;
  BYTE field[4] = {};
  bool present = false;
};

struct TiffReader {
  FILE* in;
  bool big_endian = false;

  uint32_t number(const BYTE* p, int bytes) const {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[big_endian ? bytes - 1 - i : i]) << (8 * i);
    return v;
  }
  bool read(BYTE* out, size_t n) { return std::fread(out, 1, n, in) == n; }

  // The entry's single value: 32 bits for LONG and RATIONAL entries and for counts above 2,
  // else the first 16 bits of the field.
  uint32_t value(const Entry& e) const {
    return (e.type == kLong || e.type == kRational || e.count > 2) ? number(e.field, 4) : number(e.field, 2);
  }

  static int element_bytes(unsigned type) { return type == kLong ? 4 : type == kByte ? 1 : 2; }

  // Element i of an array entry, from the field itself when the whole array fits in it, else from
  // the offset the field holds. False when the file does not hold it.
  bool element(const Entry& e, uint32_t i, uint32_t* out) {
    const int size = element_bytes(e.type);
    if (uint64_t(e.count) * size <= 4) {
      if (uint64_t(i + 1) * size > 4) return false;
      *out = number(e.field + i * size, size);
      return true;
    }
    const uint64_t at = uint64_t(number(e.field, 4)) + uint64_t(i) * size;
    BYTE b[4];
    if (std::fseek(in, long(at), SEEK_SET) != 0 || !read(b, size_t(size))) return false;
    *out = number(b, size);
    return true;
  }
};

// One PackBits-encoded row of `length` bytes. A packet that runs past the row's end is cut there
// (its surplus bytes consumed); false when the file ends first.
bool unpack_row(FILE* in, BYTE* row, int64_t length) {
  int64_t at = 0;
  while (at < length) {
    const int n = std::fgetc(in);
    if (n == EOF) return false;
    if (n < 128) {
      for (int i = 0; i <= n; ++i) {
        const int c = std::fgetc(in);
        if (c == EOF) return false;
        if (at < length) row[at++] = BYTE(c);
      }
    } else if (n > 128) {
      const int c = std::fgetc(in);
      if (c == EOF) return false;
      for (int i = 0; i < 257 - n && at < length; ++i) row[at++] = BYTE(c);
    }
  }
  return true;
}

}  // namespace

int ov_tiff_writer(_OV3_IMAGE_FILE* file) {
  const int64_t width = file->width, height = file->height;
  if (!file->row_source || width <= 0 || height <= 0) return 0;
  const bool alpha = file->channels == 2;
  const int samples = alpha ? 4 : 3;

  // One directory in ascending tag order with every field a baseline RGB reader looks for, then
  // its out-of-line values (bits per sample, the two resolutions), then the one uncompressed strip.
  // Every offset is even, as the format wants.
  const int entry_count = alpha ? 14 : 13;
  const uint32_t bits_at = 8 + 2 + 12 * uint32_t(entry_count) + 4;
  const uint32_t x_resolution_at = bits_at + 2 * uint32_t(samples);
  const uint32_t y_resolution_at = x_resolution_at + 8;
  const uint32_t data_at = y_resolution_at + 8;
  const int64_t strip_bytes = width * height * samples;
  if (data_at + strip_bytes > 0xFFFFFFFFll || width * samples > 0x7FFFFFFFll) return 0;

  struct Tag {
    unsigned tag, type;
    uint32_t count, value;
  };
  const Tag tags[] = {
      {256, kLong, 1, uint32_t(width)},
      {257, kLong, 1, uint32_t(height)},
      {258, kShort, uint32_t(samples), bits_at},
      {259, kShort, 1, 1},  // no compression
      {262, kShort, 1, 2},  // RGB
      {273, kLong, 1, data_at},
      {277, kShort, 1, uint32_t(samples)},
      {278, kLong, 1, uint32_t(height)},
      {279, kLong, 1, uint32_t(strip_bytes)},
      {282, kRational, 1, x_resolution_at},
      {283, kRational, 1, y_resolution_at},
      {284, kShort, 1, 1},  // samples of a pixel stored together
      {296, kShort, 1, 2},  // resolution in pixels an inch
      {338, kShort, 1, 2},  // the fourth sample is alpha, not premultiplied into the colour
  };

  FILE* out = ov_open_file(file->path, u"wb");
  if (!out) return 0;
  BYTE head[256] = {'I', 'I'};
  ov_put_le16(head + 2, 42);
  ov_put_le32(head + 4, 8);
  ov_put_le16(head + 8, unsigned(entry_count));
  for (int i = 0; i < entry_count; ++i) {
    BYTE* e = head + 10 + 12 * i;
    ov_put_le16(e, tags[i].tag);
    ov_put_le16(e + 2, tags[i].type);
    ov_put_le32(e + 4, tags[i].count);
    // A single SHORT sits in the first two bytes of the value field.
    if (tags[i].type == kShort && tags[i].count == 1)
      ov_put_le16(e + 8, tags[i].value);
    else
      ov_put_le32(e + 8, tags[i].value);
  }
  // The next-directory offset stays 0.
  for (int i = 0; i < samples; ++i) ov_put_le16(head + bits_at + 2 * i, 8);
  for (const uint32_t at : {x_resolution_at, y_resolution_at}) {
    ov_put_le32(head + at, 72);
    ov_put_le32(head + at + 4, 1);
  }
  bool ok = std::fwrite(head, 1, data_at, out) == data_at;

  BYTE* row = static_cast<BYTE*>(ov_calloc(int(width), samples));
  ok = ok && row;
  for (int64_t y = height - 1; ok && y >= 0; --y) {
    _OV3_ROW_REQUEST request = {};
    request.layout = alpha ? OV3_ROW_RGBA : OV3_ROW_RGB;
    request.row = int(y);
    request.buffer = row;
    // A source that cannot give its row fails the file rather than leave a hole in it.
    if (!file->row_source(file, &request)) {
      ok = false;
      break;
    }
    ok = std::fwrite(row, size_t(samples), size_t(width), out) == size_t(width);
    if (ok) ov_image_row_progress(file, int(y));
  }
  ov_free(row);
  if (std::fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}

_OV3_BITMAP* ov_tiff_reader(_OV3_IMAGE_FILE* file) {
  FILE* in = ov_open_file(file->path, u"rb");
  if (!in) return nullptr;
  _OV3_BITMAP* bitmap = nullptr;
  BYTE* row = nullptr;
  auto fail = [&]() -> _OV3_BITMAP* {
    ov_free(row);
    ov_free_bitmap(bitmap);
    std::fclose(in);
    return nullptr;
  };

  TiffReader tiff{in};
  BYTE head[8];
  if (!tiff.read(head, 8)) return fail();
  if (head[0] == 'I' && head[1] == 'I')
    tiff.big_endian = false;
  else if (head[0] == 'M' && head[1] == 'M')
    tiff.big_endian = true;
  else
    return fail();
  BYTE word[2];
  if (std::fseek(in, long(tiff.number(head + 4, 4)), SEEK_SET) != 0 || !tiff.read(word, 2)) return fail();

  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 1, photometric = 0, samples = 1, rows_per_strip = 0xFFFFFFFFu, planar = 1;
  Entry offsets, colour_map;
  const unsigned entry_count = tiff.number(word, 2);
  for (unsigned i = 0; i < entry_count; ++i) {
    BYTE raw[12];
    if (!tiff.read(raw, 12)) return fail();
    Entry e;
    e.type = tiff.number(raw + 2, 2);
    e.count = tiff.number(raw + 4, 4);
    for (int k = 0; k < 4; ++k) e.field[k] = raw[8 + k];
    e.present = true;
    switch (tiff.number(raw, 2)) {
      case 256: width = tiff.value(e); break;
      case 257: height = tiff.value(e); break;
      case 258: {
        // Several values stand at their offset; the directory is read on from here afterwards.
        const long here = std::ftell(in);
        if (!tiff.element(e, 0, &bits) || std::fseek(in, here, SEEK_SET) != 0) return fail();
        break;
      }
      case 259: compression = tiff.value(e); break;
      case 262: photometric = tiff.value(e); break;
      case 273: offsets = e; break;
      case 277: samples = tiff.value(e); break;
      case 278: rows_per_strip = tiff.value(e); break;
      case 284: planar = tiff.value(e); break;
      case 320: colour_map = e; break;
      default: break;
    }
  }

  uint32_t first_offset = 0;
  if (offsets.present && offsets.count > 0 && !tiff.element(offsets, 0, &first_offset)) return fail();
  if (bits != 8 || !(samples == 1 || samples == 3 || samples == 4) || !ov_image_size_allowed(width, height) ||
      first_offset == 0 || (compression != 1 && compression != kPackBits))
    return fail();
  // Samples stored plane after plane are not pixels in a row; such files are refused rather than
  // read as interleaved samples.
  if (planar != 1 && samples > 1) return fail();

  const int64_t row_bytes = (int64_t(samples) * 8 * width + 7) / 8;
  const int64_t file_size = ov_stream_size(in);
  // The rows the directory describes must fit in the file before anything is allocated for them:
  // stored whole, or in PackBits at best 128 bytes for every 2.
  const int64_t least = compression == 1 ? row_bytes * height : (row_bytes + 127) / 128 * 2 * height;
  if (file_size < 0 || least > file_size) return fail();

  BYTE map[256][3] = {};
  const bool mapped = colour_map.present && colour_map.count >= 3;
  if (mapped) {
    const uint32_t per_channel = colour_map.count / 3 < 256 ? colour_map.count / 3 : 256;
    for (int c = 0; c < 3; ++c)
      for (uint32_t i = 0; i < per_channel; ++i) {
        uint32_t v = 0;
        if (!tiff.element(colour_map, c * (colour_map.count / 3) + i, &v)) return fail();
        map[i][c] = BYTE(v >> 8);  // entries are 16 bits, 0 to 65535
      }
  }

  bitmap = ov_new_bitmap(width, height, samples == 4 ? OV3_PIXEL_KIND_RGBA : OV3_PIXEL_KIND_RGB);
  if (!bitmap) return fail();
  row = static_cast<BYTE*>(ov_malloc(int(row_bytes + 1)));
  if (!row) return fail();
  const int channels = bitmap->bytes_per_pixel;

  auto read_row = [&](int64_t r) -> bool {
    if (compression == 1) {
      if (!tiff.read(row, size_t(row_bytes))) return false;
    } else if (!unpack_row(in, row, row_bytes)) {
      return false;
    }
    BYTE* dst = bitmap->pixels + (height - 1 - r) * width * channels;
    const BYTE* src = row;
    for (int64_t x = 0; x < width; ++x, dst += channels, src += samples) {
      if (samples == 1) {
        if (mapped) {
          dst[0] = map[src[0]][0], dst[1] = map[src[0]][1], dst[2] = map[src[0]][2];
        } else {
          // White-is-zero grey stores the complement of the brightness.
          const BYTE grey = photometric == 0 ? BYTE(255 - src[0]) : src[0];
          dst[0] = dst[1] = dst[2] = grey;
        }
      } else {
        for (int c = 0; c < channels; ++c) dst[c] = src[c];
      }
    }
    return true;
  };

  if (offsets.count == 1) {
    if (std::fseek(in, long(first_offset), SEEK_SET) != 0) return fail();
    for (int64_t r = 0; r < height; ++r)
      if (!read_row(r)) return fail();
  } else {
    const int64_t per_strip = rows_per_strip;
    for (uint32_t g = 0; per_strip > 0 && g < offsets.count && int64_t(g) * per_strip < height; ++g) {
      uint32_t at = 0;
      if (!tiff.element(offsets, g, &at) || std::fseek(in, long(at), SEEK_SET) != 0) return fail();
      for (int64_t i = 0; i < per_strip && int64_t(g) * per_strip + i < height; ++i)
        if (!read_row(int64_t(g) * per_strip + i)) return fail();
    }
  }
  ov_free(row);
  std::fclose(in);
  return bitmap;
}
