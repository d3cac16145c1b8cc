// Image handles: files in and out by format, bitmaps in and out, and the two scalers. JPEG, PNG, TIFF
// and JPEG 2000 go through their libraries in memory; Targa and BMP through the rendering core's
// own readers and writers, which take a path.
#include "mcl_image.h"

#include <ov3/bitmap.h>
#include <ov3/image_file.h>
#include <win32/files.h>
#include <win32/text.h>

#include "ov_image_limits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace {

// The largest file read whole into memory: a picture at the pixel bound, uncompressed, with room
// for headers. Anything larger cannot hold a picture this library may keep.
constexpr int64_t kMaxFileBytes = kOvMaxImagePixels * 4 + (int64_t(1) << 20);

// Converts a name in the system's ANSI code page to UTF-16 in two calls: the first measures, the
// second fills. Passing -1 makes the count include the closing NUL, so a count of 1 means there is
// no name, and the last step drops that NUL.
bool wide_name(const char* name, std::u16string& wide) {
  if (!name || !*name) return false;
  const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (n <= 1) return false;
  wide.assign(size_t(n), u'\0');
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n)) return false;
  wide.resize(size_t(n - 1));
  return true;
}

// Goes by the last extension, whatever its case. A missing or unknown one gives back
// MCL_FMT_FROM_NAME.
int format_of_extension(const std::u16string& name) {
  const size_t dot = name.rfind(u'.');
  const size_t slash = name.find_last_of(u"\\/");
  // A dot ahead of the last separator belongs to a folder: in "C:\v1.2\pic" the dot is at 5 and
  // the separator at 7, so the name has no extension.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return MCL_FMT_FROM_NAME;
  std::string ext;
  // Characters outside ASCII become '?', which none of the extensions below contains, so they
  // cannot be cut down to a byte that matches by chance.
  for (char16_t c : name.substr(dot + 1)) ext += c < 128 ? char(std::tolower(int(c))) : '?';
  if (ext == "bmp" || ext == "dib") return MCL_FMT_BMP;
  if (ext == "tga") return MCL_FMT_TGA;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return MCL_FMT_JPG;
  if (ext == "png") return MCL_FMT_PNG;
  if (ext == "tif" || ext == "tiff") return MCL_FMT_TIF;
  if (ext == "jp2" || ext == "j2k" || ext == "j2c") return MCL_FMT_JP2;
  if (ext == "avi") return MCL_FMT_AVI;
  if (ext == "mpg" || ext == "mpeg") return MCL_FMT_MPEG;
  return MCL_FMT_FROM_NAME;
}

// Checks the bound before each block is added, so the buffer never holds more than kMaxFileBytes
// however long the file is. Every return sets status, and a read that breaks off reports
// MCL_ERR_OPEN just as a failed open does.
bool read_whole(const std::u16string& name, std::vector<uint8_t>& bytes, int& status) {
  FILE* f = _wfopen(name.c_str(), u"rb");
  if (!f) {
    status = MCL_ERR_OPEN;
    return false;
  }
  bytes.clear();
  uint8_t block[65536];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    if (int64_t(bytes.size() + n) > kMaxFileBytes) {
      std::fclose(f);
      status = MCL_ERR_SIZE;
      return false;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  // fread gives 0 at the end of the file and on an error alike. ferror tells them apart and has to
  // be asked before the file is closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  status = failed ? MCL_ERR_OPEN : MCL_OK;
  return !failed;
}

// Targa and BMP through the core: its bitmap's row 0 is the bottom row.
int read_core(const std::u16string& name, int format, MclImage& image) {
  // A name of exactly this length is refused too, because the copy below also needs room for the
  // NUL.
  if (name.size() >= OV3_IMAGE_PATH_CHARS) return MCL_ERR_OPEN;
  _OV3_IMAGE_FILE request{};
  ov_init_bitmap_format(format == MCL_FMT_TGA ? OV3_FORMAT_TARGA : OV3_FORMAT_BMP, &request);
  std::memcpy(request.path, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  _OV3_BITMAP* b = request.reader ? request.reader(&request) : nullptr;
  if (!b) return MCL_ERR_DATA;
  MclImage picture;
  // Tested left to right, so the picture is sized only for a bitmap with pixels of 1 to 4 bytes.
  // From here on every way out has to free b.
  if (!b->pixels || b->bytes_per_pixel < 1 || b->bytes_per_pixel > 4 || !mcl_size_picture(picture, b->width, b->height)) {
    ov_free_bitmap(b);
    return MCL_ERR_DATA;
  }
  const int bpp = b->bytes_per_pixel;
  picture.alpha = bpp == 4;
  for (int y = 0; y < b->height; ++y) {
    // The core's rows are read as packed, with no padding, and turned over: in a picture 3 rows
    // high, output row 0 comes from bitmap row 2.
    const BYTE* in = b->pixels + size_t(b->height - 1 - y) * size_t(b->width) * size_t(bpp);
    uint8_t* out = picture.rgba.data() + size_t(y) * size_t(b->width) * 4;
    for (int x = 0; x < b->width; ++x, in += bpp, out += 4) {
      out[0] = in[0];
      // Pixels of one or two bytes are taken as grey from their first byte. Those of three or four
      // are copied in the order they have.
      out[1] = bpp >= 3 ? in[1] : in[0];
      out[2] = bpp >= 3 ? in[2] : in[0];
      out[3] = bpp == 4 ? in[3] : 255;
    }
  }
  ov_free_bitmap(b);
  picture.format = format;
  // Moved in only once complete, so a failed read leaves the caller's picture as it was.
  image = std::move(picture);
  return MCL_OK;
}

// Carries the picture to core_rows, which is handed nothing but the writer's record. The pointer
// is borrowed, so the picture has to outlive the writer's call.
struct CoreWrite {
  _OV3_IMAGE_FILE file;  // first, so the writer's record leads back here
  const MclImage* image;
};

// Fills the writer's buffer with one row, counted from the bottom: at height 3, request row 0
// takes picture row 2. A row outside the picture returns 0 and leaves the buffer alone.
int core_rows(_OV3_IMAGE_FILE* file, _OV3_ROW_REQUEST* request) {
  const MclImage& p = *reinterpret_cast<CoreWrite*>(file)->image;
  if (request->row < 0 || request->row >= p.height) return 0;
  const int out = request->layout == OV3_ROW_RGBA ? 4 : 3;
  const uint8_t* src = p.rgba.data() + size_t(p.height - 1 - request->row) * size_t(p.width) * 4;
  // Copying 3 of the 4 stored bytes is what drops alpha for a layout without it.
  for (int x = 0; x < p.width; ++x) std::memcpy(request->buffer + size_t(x) * size_t(out), src + size_t(x) * 4, size_t(out));
  return 1;
}

int write_core(const MclImage& image, int format, const std::u16string& name) {
  if (name.size() >= OV3_IMAGE_PATH_CHARS) return MCL_ERR_OPEN;
  CoreWrite job{};
  job.image = &image;
  if (!ov_init_bitmap_format(format == MCL_FMT_TGA ? OV3_FORMAT_TARGA : OV3_FORMAT_BMP, &job.file)) return MCL_ERR_FORMAT;
  std::memcpy(job.file.path, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  job.file.width = image.width;
  job.file.height = image.height;
  // The value 2 is chosen only for a Targa of a picture with alpha. A BMP gets 1 either way.
  job.file.channels = image.alpha && format == MCL_FMT_TGA ? 2 : 1;
  job.file.row_source = core_rows;
  return job.file.writer && job.file.writer(&job.file) ? MCL_OK : MCL_ERR_WRITE;
}

int write_bytes(const std::vector<uint8_t>& bytes, const std::u16string& name) {
  FILE* f = _wfopen(name.c_str(), u"wb");
  if (!f) return MCL_ERR_OPEN;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes what is still buffered, so a full disk may show only here. fclose stands first
  // so that the file is closed even after a short write.
  return std::fclose(f) == 0 && written ? MCL_OK : MCL_ERR_WRITE;
}

// One axis of the area-weighted resampler: for each new pixel the source pixels it covers and their
// shares of it, in units of 1 / (old size) so the shares of a new pixel add up to exactly new size.
struct Span {
  // The source pixel that weights[0] belongs to; weights[k] goes with source pixel first + k.
  int first = 0;
  std::vector<int64_t> weights;
};

// Whole numbers keep the shares exact. From 3 to 2, new pixel 0 covers [0, 3): source pixel 0
// spans [0, 2) and gives 2, source pixel 1 spans [2, 4) and gives 1. New pixel 1 gets 1 and 2.
// Each set adds up to from. Enlarging uses the same steps: from 2 to 3, new pixel 1 covers [2, 4)
// and takes 1 and 1.
std::vector<Span> area_spans(int from, int to) {
  std::vector<Span> spans(static_cast<size_t>(to));
  // New pixel i covers [i * from, (i + 1) * from) in units of 1 / to of a source pixel.
  for (int i = 0; i < to; ++i) {
    const int64_t start = int64_t(i) * from, end = int64_t(i + 1) * from;
    Span& s = spans[size_t(i)];
    s.first = int(start / to);
    // Starting at the pixel that holds start and stopping before end keeps every weight above
    // zero, and keeps first + k below from, so callers can index the source without a check.
    for (int64_t j = s.first; j * to < end; ++j) {
      const int64_t lo = std::max(start, j * to), hi = std::min(end, (j + 1) * to);
      s.weights.push_back(hi - lo);
    }
  }
  return spans;
}

}  // namespace

// A refused size leaves the picture untouched. An allowed one discards the old pixels but keeps
// alpha, format and resolution, which the caller sets itself.
bool mcl_size_picture(MclImage& image, int64_t width, int64_t height) {
  if (!ov_image_size_allowed(width, height)) return false;
  image.width = int(width);
  image.height = int(height);
  image.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return true;
}

// The bound is tested first, so the product is formed only for an allowed size. A 1000-byte file
// may claim 16,384,000 pixels: 4000 x 4000 passes this second test, 4100 x 4000 does not.
bool mcl_size_believable(int64_t width, int64_t height, size_t bytes) {
  return ov_image_size_allowed(width, height) && width * height <= int64_t(bytes) * kMclPixelsPerByte;
}

// Each test looks at n before it reads, so a short or empty buffer falls through to MCL_FMT_AUTO.
int mcl_detect_format(const uint8_t* d, size_t n) {
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return MCL_FMT_BMP;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return MCL_FMT_JPG;
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return MCL_FMT_PNG;
  // Little-endian and big-endian TIFF. The marks contain a zero byte, hence memcmp with a length
  // rather than a string compare.
  if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return MCL_FMT_TIF;
  if (n >= 12 && std::memcmp(d, "\0\0\0\x0cjP  \r\n\x87\n", 12) == 0) return MCL_FMT_JP2;
  // A bare JPEG 2000 codestream, without the JP2 boxes that the test above looks for.
  if (n >= 4 && d[0] == 0xFF && d[1] == 0x4F && d[2] == 0xFF && d[3] == 0x51) return MCL_FMT_JP2;
  return MCL_FMT_AUTO;
}

// Targa and BMP end in the default case, since the core reads them by path; MclSimpleReadImage
// sends them to read_core instead.
int mcl_decode_memory(const uint8_t* data, size_t size, int format, MclImage& image) {
  switch (format) {
    case MCL_FMT_JPG: return mcl_decode_jpeg(data, size, image);
    case MCL_FMT_PNG: return mcl_decode_png(data, size, image);
    case MCL_FMT_TIF: return mcl_decode_tiff(data, size, image);
    case MCL_FMT_JP2: return mcl_decode_jp2(data, size, image);
    default: return MCL_ERR_FORMAT;
  }
}

// Averages by area, one axis after the other, so a new pixel costs the sum of its two spans and
// not their product. The picture is replaced only at the end; an error leaves it as it was.
int mcl_resample(MclImage& image, int width, int height) {
  if (width < 1 || height < 1) return MCL_ERR_ARGUMENT;
  if (image.empty()) return MCL_ERR_EMPTY;
  if (!ov_image_size_allowed(width, height)) return MCL_ERR_SIZE;
  const std::vector<Span> xs = area_spans(image.width, width), ys = area_spans(image.height, height);
  // Horizontal pass into sums in units of 1 / width, then the vertical one; the total weight of a
  // new pixel is old width x old height, and each channel is rounded once at the end.
  std::vector<int64_t> rows(size_t(width) * size_t(image.height) * 4, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < width; ++x) {
      const Span& s = xs[size_t(x)];
      int64_t* out = &rows[(size_t(y) * size_t(width) + size_t(x)) * 4];
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const uint8_t* in = &image.rgba[(size_t(y) * size_t(image.width) + size_t(s.first) + k) * 4];
        for (int c = 0; c < 4; ++c) out[c] += s.weights[k] * in[c];
      }
    }
  MclImage result;
  // The result can be ignored because the same size was checked above.
  mcl_size_picture(result, width, height);
  // Horizontal weights add up to the old width and vertical ones to the old height, so this
  // product is the full weight of any new pixel.
  const int64_t total = int64_t(image.width) * int64_t(image.height);
  for (int y = 0; y < height; ++y) {
    const Span& s = ys[size_t(y)];
    for (int x = 0; x < width; ++x) {
      int64_t sum[4] = {};
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const int64_t* in = &rows[((size_t(s.first) + k) * size_t(width) + size_t(x)) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += s.weights[k] * in[c];
      }
      uint8_t* out = &result.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      // Adding half the total rounds to nearest. Pixels 10 and 11 merged into one give a sum of 21
      // and a total of 2, so (21 + 1) / 2 = 11. A flat area keeps its exact value.
      for (int c = 0; c < 4; ++c) out[c] = uint8_t((sum[c] + total / 2) / total);
    }
  }
  result.alpha = image.alpha, result.format = image.format, result.xDpi = image.xDpi, result.yDpi = image.yDpi;
  image = std::move(result);
  return MCL_OK;
}

// Takes the nearest source pixel and blends nothing, so no new colours appear; mcl_resample is the
// one that averages.
int mcl_resize(MclImage& image, int width, int height) {
  if (width < 1 || height < 1) return MCL_ERR_ARGUMENT;
  if (image.empty()) return MCL_ERR_EMPTY;
  if (!ov_image_size_allowed(width, height)) return MCL_ERR_SIZE;
  MclImage result;
  mcl_size_picture(result, width, height);
  for (int y = 0; y < height; ++y) {
    // Maps the middle of the new row to the old picture: from 4 rows to 2, row 0 gives 1 * 4 / 4 =
    // 1 and row 1 gives 3 * 4 / 4 = 3. As 2 * y + 1 is below 2 * height, the result stays below
    // the old height.
    const int sy = int((int64_t(2 * y + 1) * image.height) / (2 * int64_t(height)));
    for (int x = 0; x < width; ++x) {
      const int sx = int((int64_t(2 * x + 1) * image.width) / (2 * int64_t(width)));
      std::memcpy(&result.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4],
                  &image.rgba[(size_t(sy) * size_t(image.width) + size_t(sx)) * 4], 4);
    }
  }
  result.alpha = image.alpha, result.format = image.format, result.xDpi = image.xDpi, result.yDpi = image.yDpi;
  image = std::move(result);
  return MCL_OK;
}

// Gives null when memory runs out instead of throwing across the C interface.
MCL_API MCLIMG MclImgCreate(void) { return new (std::nothrow) MclImage(); }

MCL_API void MclImgFree(MCLIMG image) { delete image; }

// Judges by the name alone and opens nothing, so the file need not exist. MclConvert uses it to
// choose its encoder.
MCL_API int MclGetFileFmt(const char* name) {
  std::u16string wide;
  return wide_name(name, wide) ? format_of_extension(wide) : MCL_FMT_FROM_NAME;
}

// MCL_FMT_FROM_NAME trusts the extension, MCL_FMT_AUTO the file's first bytes, and any other value
// is taken as the format itself.
MCL_API int MclSimpleReadImage(const char* name, int format, MCLIMG image) {
  std::u16string wide;
  if (!image || !wide_name(name, wide)) return MCL_ERR_ARGUMENT;
  if (format == MCL_FMT_FROM_NAME) format = format_of_extension(wide);
  if (format == MCL_FMT_AVI || (format != MCL_FMT_AUTO && (format < MCL_FMT_BMP || format > MCL_FMT_JP2)))
    return MCL_ERR_FORMAT;
  std::vector<uint8_t> bytes;
  int status = MCL_OK;
  // Targa and BMP are read here as well, though the core opens them again by path: the bytes serve
  // detection, and the size bound then covers every format.
  if (!read_whole(wide, bytes, status)) return status;
  if (format == MCL_FMT_AUTO) {
    format = mcl_detect_format(bytes.data(), bytes.size());
    // Targa carries no signature: a file that shows no other format is read as one.
    if (format == MCL_FMT_AUTO) format = MCL_FMT_TGA;
  }
  if (format == MCL_FMT_TGA || format == MCL_FMT_BMP) return read_core(wide, format, *image);
  return mcl_decode_memory(bytes.data(), bytes.size(), format, *image);
}

MCL_API int MclSimpleWriteImage(MCLIMG image, const char* name, int format, double quality) {
  std::u16string wide;
  if (!image || !wide_name(name, wide)) return MCL_ERR_ARGUMENT;
  if (image->empty()) return MCL_ERR_EMPTY;
  if (format == MCL_FMT_FROM_NAME || format == MCL_FMT_AUTO) format = format_of_extension(wide);
  if (format < MCL_FMT_BMP || format > MCL_FMT_JP2 || format == MCL_FMT_AVI) return MCL_ERR_FORMAT;
  // Written under a name of its own beside the target, then renamed over it: a failed write leaves
  // the target as it was and no half file.
  const std::u16string partial = wide + u".partial";
  int status = MCL_OK;
  if (format == MCL_FMT_TGA || format == MCL_FMT_BMP) {
    status = write_core(*image, format, partial);
  } else {
    std::vector<uint8_t> bytes;
    // Clamping passes NaN through, and turning NaN into an int is undefined, so it is caught
    // first. Fractions are cut: 92.7 becomes 92. Only the JPEG encoder takes this value.
    const int q = std::isnan(quality) ? 100 : int(std::clamp(quality, 0.0, 100.0));
    switch (format) {
      case MCL_FMT_JPG: status = mcl_encode_jpeg(*image, q, bytes); break;
      case MCL_FMT_PNG: status = mcl_encode_png(*image, bytes); break;
      case MCL_FMT_TIF: status = mcl_encode_tiff(*image, bytes); break;
      default: status = mcl_encode_jp2(*image, bytes); break;
    }
    if (status == MCL_OK) status = write_bytes(bytes, partial);
  }
  if (status == MCL_OK && !MoveFileExW(partial.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING)) status = MCL_ERR_WRITE;
  // Also reached when the partial file was never made; the delete then simply fails and its result
  // is ignored.
  if (status != MCL_OK) DeleteFileW(partial.c_str());
  return status;
}

// Each output pointer may be null. An empty picture still fills them in, with 0 bits and channels,
// before MCL_ERR_EMPTY is returned.
MCL_API int MclImgGetInfo(MCLIMG image, int* width, int* height, int* bitsPerPixel, int* channels, int* xDpi,
                          int* yDpi, int* format, int* hasAlpha) {
  if (!image) return MCL_ERR_ARGUMENT;
  const MclImage& p = *image;
  if (width) *width = p.width;
  if (height) *height = p.height;
  if (bitsPerPixel) *bitsPerPixel = p.empty() ? 0 : p.alpha ? 32 : 24;
  if (channels) *channels = p.empty() ? 0 : p.alpha ? 4 : 3;
  if (xDpi) *xDpi = p.xDpi;
  if (yDpi) *yDpi = p.yDpi;
  if (format) *format = p.format;
  if (hasAlpha) *hasAlpha = p.alpha ? 1 : 0;
  return p.empty() ? MCL_ERR_EMPTY : MCL_OK;
}

MCL_API int MclDIBToImg(MCLIMG image, HBITMAP bitmap) {
  if (!image) return MCL_ERR_ARGUMENT;
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return MCL_ERR_BITMAP;
  MclImage picture;
  if (!mcl_size_picture(picture, bm.bmWidth, bm.bmHeight)) return MCL_ERR_SIZE;
  std::vector<uint8_t> bgra(picture.rgba.size());
  BITMAPINFO bmi{};
  // The negative height asks for top-down rows, the order MclImage keeps. At 32 bits a row needs
  // no padding, so the buffer is exactly width x height x 4.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  // GetDIBits returns the number of rows it copied, so anything short of the full height counts as
  // a failure.
  const bool read = dc && GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), bgra.data(), &bmi, DIB_RGB_COLORS) == bm.bmHeight;
  if (dc) DeleteDC(dc);
  if (!read) return MCL_ERR_BITMAP;
  // A 32-bit bitmap's fourth byte is alpha only when some pixel uses it: bitmaps drawn with GDI
  // leave it zero everywhere, and those are opaque pictures.
  bool alphaUsed = false;
  if (bm.bmBitsPixel == 32)
    for (size_t i = 3; i < bgra.size() && !alphaUsed; i += 4) alphaUsed = bgra[i] != 0;
  // GDI stores blue first, so the first and third bytes trade places.
  for (size_t i = 0; i < bgra.size(); i += 4) {
    picture.rgba[i] = bgra[i + 2];
    picture.rgba[i + 1] = bgra[i + 1];
    picture.rgba[i + 2] = bgra[i];
    picture.rgba[i + 3] = alphaUsed ? bgra[i + 3] : 255;
  }
  picture.alpha = alphaUsed;
  *image = std::move(picture);
  return MCL_OK;
}

// The caller owns the returned bitmap and frees it with DeleteObject. Null stands for an empty
// picture or a failed allocation.
MCL_API HBITMAP MclImgToDIB(MCLIMG image) {
  if (!image || image->empty()) return nullptr;
  const MclImage& p = *image;
  const int depth = p.alpha ? 32 : 24;
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), p.width, p.height, 1, WORD(depth), BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) {
    if (section) DeleteObject(section);
    return nullptr;
  }
  // DIB rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3, so the
  // stride is 12 bytes for 9 of pixels.
  const size_t stride = ((size_t(p.width) * size_t(depth) + 31) / 32) * 4;
  const size_t step = size_t(depth / 8);
  for (int y = 0; y < p.height; ++y) {
    // The positive height in the header makes the section bottom-up, so picture row 0 goes to the
    // last row in memory.
    BYTE* row = static_cast<BYTE*>(bits) + stride * size_t(p.height - 1 - y);
    const uint8_t* in = p.rgba.data() + size_t(y) * size_t(p.width) * 4;
    for (int x = 0; x < p.width; ++x, in += 4) {
      BYTE* px = row + size_t(x) * step;
      px[0] = in[2], px[1] = in[1], px[2] = in[0];
      if (depth == 32) px[3] = in[3];
    }
  }
  return section;
}

MCL_API int MclImgResample(MCLIMG image, int width, int height) {
  return image ? mcl_resample(*image, width, height) : MCL_ERR_ARGUMENT;
}

// An empty source is an error and leaves the destination alone. Copying a picture onto itself
// succeeds without doing anything.
MCL_API int MclImgCopy(MCLIMG destination, MCLIMG source) {
  if (!destination || !source) return MCL_ERR_ARGUMENT;
  if (source->empty()) return MCL_ERR_EMPTY;
  if (destination != source) *destination = *source;
  return MCL_OK;
}

MCL_API int MclImgResize(MCLIMG image, int width, int height) {
  return image ? mcl_resize(*image, width, height) : MCL_ERR_ARGUMENT;
}
