// Windows bitmap files: written as uncompressed 24-bit pictures, read in 1, 4, 8, 16, 24 and 32
// bits a pixel, uncompressed or (16 and 32 bits) with bit-field masks.
#include "image/codec_common.h"
#include "ov3/memory.h"
#include "ov3/sys_calls.h"
#include "ov_image_limits.h"

namespace {

constexpr int kWriteHeaderBytes = 56;
constexpr int kReadHeaderBytes = 54;

// One colour channel of a 16- or 32-bit pixel: its mask, where the mask starts and how many bits
// it spans.
struct BitField {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

BitField make_field(uint32_t mask) {
  BitField field;
  field.mask = mask;
  if (!mask) return field;
  while (!((mask >> field.shift) & 1)) ++field.shift;
  for (uint32_t rest = mask >> field.shift; rest; rest >>= 1) ++field.bits;
  return field;
}

// The channel as a byte: its top bits repeated until they fill eight, so that the largest value
// gives 255; `absent` when the file gives the channel no bits.
BYTE field_byte(const BitField& field, uint32_t pixel, BYTE absent) {
  if (!field.mask) return absent;
  const uint32_t value = (pixel & field.mask) >> field.shift;
  if (field.bits >= 8) return BYTE(value >> (field.bits - 8));
  uint32_t byte = value << (8 - field.bits);
  for (int filled = field.bits; filled < 8; filled *= 2) byte |= byte >> filled;
  return BYTE(byte);
}

}  // namespace

int ov_bmp_writer(_OV3_IMAGE_FILE* file) {
  const int64_t width = file->width, height = file->height;
  if (!file->row_source || width <= 0 || height <= 0) return 0;
  const int64_t padding = (3 * width) % 4 ? 4 - (3 * width) % 4 : 0;
  const int64_t row_bytes = 3 * width + padding;
  const int64_t image_bytes = row_bytes * height;
  if (kWriteHeaderBytes + image_bytes > 0xFFFFFFFFll || row_bytes > 0x7FFFFFFFll) return 0;

  FILE* out = ov_open_file(file->path, u"wb");
  if (!out) return 0;
  BYTE header[kWriteHeaderBytes] = {'B', 'M'};
  ov_put_le32(header + 2, uint32_t(kWriteHeaderBytes + image_bytes));
  ov_put_le32(header + 10, kWriteHeaderBytes);
  ov_put_le32(header + 14, 40);
  ov_put_le32(header + 18, uint32_t(width));
  ov_put_le32(header + 22, uint32_t(height));
  ov_put_le16(header + 26, 1);
  ov_put_le16(header + 28, 24);
  ov_put_le32(header + 34, uint32_t(image_bytes));
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;

  BYTE* row = static_cast<BYTE*>(ov_calloc(int(row_bytes), 1));
  ok = ok && row;
  for (int y = 0; ok && y < height; ++y) {
    _OV3_ROW_REQUEST request = {};
    request.layout = OV3_ROW_RGB;
    request.row = y;
    request.buffer = row;
    // A source that cannot give its row fails the file rather than leave a hole in it.
    if (!file->row_source(file, &request)) {
      ok = false;
      break;
    }
    for (int64_t x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    for (int64_t i = 3 * width; i < row_bytes; ++i) row[i] = 0;
    ok = std::fwrite(row, 1, size_t(row_bytes), out) == size_t(row_bytes);
    if (ok) ov_image_row_progress(file, y);
  }
  ov_free(row);
  // A full disk often shows only when the stream's buffer is flushed.
  if (std::fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}

_OV3_BITMAP* ov_bmp_reader(_OV3_IMAGE_FILE* file) {
  FILE* in = ov_open_file(file->path, u"rb");
  if (!in) return nullptr;
  _OV3_BITMAP* bitmap = nullptr;
  BYTE* row = nullptr;
  BYTE header[kReadHeaderBytes + 16] = {};
  BYTE table[256][3] = {};  // red, green, blue
  int64_t width = 0, height = 0;
  int bits = 0, entry_bytes = 4;
  int64_t table_at = 0;
  uint32_t compression = 0;
  BitField red, green, blue, alpha;
  int64_t row_bytes = 0, offset = 0, file_size = 0;

  auto fail = [&]() -> _OV3_BITMAP* {
    ov_free(row);
    ov_free_bitmap(bitmap);
    std::fclose(in);
    return nullptr;
  };

  if (std::fread(header, 1, kReadHeaderBytes, in) != size_t(kReadHeaderBytes) || header[0] != 'B' ||
      header[1] != 'M')
    return fail();
  {
    const uint32_t info_size = ov_le32(header + 14);
    if (info_size == 12) {
      width = ov_le16(header + 18);
      height = ov_le16(header + 20);
      bits = int(ov_le16(header + 24));
      table_at = 26;
      entry_bytes = 3;
    } else {
      if (info_size < 40) return fail();
      compression = ov_le32(header + 30);
      width = int32_t(ov_le32(header + 18));
      height = int32_t(ov_le32(header + 22));
      bits = int(ov_le16(header + 28));
      table_at = 14 + int64_t(info_size);
      // Bit-field masks describe 16- and 32-bit pixels only.
      if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return fail();
    }
    // Within the bound on pictures first, so that no size computed from the two can overflow.
    if (!ov_image_size_allowed(width, height)) return fail();
    if (bits == 16 || bits == 32) {
      if (compression == 3) {
        // The masks follow a 40-byte header; larger headers hold them (and alpha from 56 bytes on).
        const size_t extra = info_size == 40 ? 12 : (info_size >= 56 ? 16 : 12);
        if (std::fread(header + kReadHeaderBytes, 1, extra, in) != extra) return fail();
        red = make_field(ov_le32(header + 54));
        green = make_field(ov_le32(header + 58));
        blue = make_field(ov_le32(header + 62));
        if (info_size >= 56) alpha = make_field(ov_le32(header + 66));
      } else if (bits == 16) {
        red = make_field(0x7C00), green = make_field(0x03E0), blue = make_field(0x001F);
      } else {
        red = make_field(0xFF0000), green = make_field(0xFF00), blue = make_field(0xFF);
      }
    } else if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
      return fail();
    }
  }

  row_bytes = ((width * bits + 31) / 32) * 4;
  offset = ov_le32(header + 10);
  file_size = ov_stream_size(in);
  // The header's size must be one the file holds before anything is allocated for it.
  // Compared by division first: a huge width times a huge height does not fit in 64 bits.
  if (file_size < 0 || row_bytes > file_size || height > file_size / row_bytes ||
      offset + row_bytes * height > file_size)
    return fail();

  bitmap = ov_new_bitmap(width, height,
                         bits == 1 ? OV3_PIXEL_KIND_GREY : bits == 32 ? OV3_PIXEL_KIND_RGBA : OV3_PIXEL_KIND_RGB);
  if (!bitmap) return fail();

  if (bits <= 8) {
    // Always the full table, whatever the header says about the colours used; a table that the
    // file cuts short leaves black entries.
    const int entries = 1 << bits;
    BYTE raw[256 * 4];
    size_t got = 0;
    if (std::fseek(in, long(table_at), SEEK_SET) == 0) got = std::fread(raw, 1, size_t(entries * entry_bytes), in);
    for (int i = 0; i < entries && size_t((i + 1) * entry_bytes) <= got; ++i) {
      table[i][0] = raw[i * entry_bytes + 2];
      table[i][1] = raw[i * entry_bytes + 1];
      table[i][2] = raw[i * entry_bytes];
    }
  }

  row = static_cast<BYTE*>(ov_malloc(int(row_bytes)));
  if (!row || std::fseek(in, long(offset), SEEK_SET) != 0) return fail();
  const int channels = bitmap->bytes_per_pixel;
  for (int64_t y = 0; y < height; ++y) {
    if (std::fread(row, 1, size_t(row_bytes), in) != size_t(row_bytes)) return fail();
    BYTE* dst = bitmap->pixels + y * width * channels;
    for (int64_t x = 0; x < width; ++x, dst += channels) {
      switch (bits) {
        case 1:
          dst[0] = table[(row[x >> 3] >> (7 - (x & 7))) & 1][0];
          break;
        case 4: {
          const BYTE* c = table[(x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4];
          dst[0] = c[0], dst[1] = c[1], dst[2] = c[2];
          break;
        }
        case 8: {
          const BYTE* c = table[row[x]];
          dst[0] = c[0], dst[1] = c[1], dst[2] = c[2];
          break;
        }
        case 24:
          dst[0] = row[3 * x + 2], dst[1] = row[3 * x + 1], dst[2] = row[3 * x];
          break;
        case 16: {
          const uint32_t v = ov_le16(row + 2 * x);
          dst[0] = field_byte(red, v, 0), dst[1] = field_byte(green, v, 0), dst[2] = field_byte(blue, v, 0);
          break;
        }
        case 32: {
          const uint32_t v = ov_le32(row + 4 * x);
          dst[0] = field_byte(red, v, 0), dst[1] = field_byte(green, v, 0), dst[2] = field_byte(blue, v, 0);
          dst[3] = field_byte(alpha, v, 255);
          break;
        }
      }
    }
  }
  ov_free(row);
  std::fclose(in);
  return bitmap;
}
