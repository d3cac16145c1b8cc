// JPEG through libjpeg and PNG through libpng, both from and into memory. A damaged or cut file
// ends in the libraries' error paths, which come back here as MCL_ERR_DATA.
#include "mcl_image.h"

#include "ov_image_limits.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace {

// The manager must stay the first member: the handlers get only libjpeg's error pointer and cast
// it back to the whole struct to reach jump and cut.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool cut = false;  // the data ended before the picture did
};

// libjpeg requires that error_exit does not return, so a fatal error leaves by this jump to the
// setjmp of the decode or encode call that owns the struct.
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Warnings are not shown; the one that says the data ended early fails the read, since libjpeg
// would otherwise hand back a picture padded with grey.
void jpeg_quiet(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError*>(info->err)->cut = true;
}

}  // namespace

// Decodes into a local picture and moves it into image only at the end, so a failed read leaves
// the caller's image as it was. A grey file is decoded as one component, which is then copied to
// red, green and blue.
int mcl_decode_jpeg(const uint8_t* data, size_t size, MclImage& image) {
  if (!data || size == 0 || size > 0xFFFFFFFFu) return MCL_ERR_DATA;
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_quiet;
  MclImage picture;
  std::vector<uint8_t> row;
  // Everything that outlives a jump is declared above it; the jump leaves through here.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return MCL_ERR_DATA;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return MCL_ERR_DATA;
  }
  // The size is judged from the header alone, before jpeg_start_decompress allocates for it. The
  // row loop writes into picture.rgba, so mcl_size_picture must have run by then.
  if (!mcl_size_believable(info.image_width, info.image_height, size) ||
      !mcl_size_picture(picture, info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return MCL_ERR_SIZE;
  }
  // A file that is not grey is asked for as RGB; where libjpeg has no such conversion, as from
  // CMYK, it raises an error and the read ends in MCL_ERR_DATA.
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  const int components = info.output_components;
  row.resize(size_t(info.output_width) * size_t(components));
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1 || error.cut) break;
    uint8_t* out = picture.rgba.data() + size_t(y) * size_t(picture.width) * 4;
    for (int x = 0; x < picture.width; ++x, out += 4) {
      const uint8_t* in = row.data() + size_t(x) * size_t(components);
      out[0] = in[0];
      out[1] = components >= 3 ? in[1] : in[0];
      out[2] = components >= 3 ? in[2] : in[0];
    }
  }
  // Both conditions are needed: the flag may be set on the very last row, when output_scanline
  // already equals output_height.
  if (error.cut || info.output_scanline < info.output_height) {
    jpeg_destroy_decompress(&info);
    return MCL_ERR_DATA;
  }
  jpeg_finish_decompress(&info);
  // Unit 1 is dots per inch. Other units, among them 0 for a bare aspect ratio, leave the
  // picture's own resolution in place.
  if (info.density_unit == 1 && info.X_density > 0 && info.Y_density > 0)
    picture.xDpi = info.X_density, picture.yDpi = info.Y_density;
  jpeg_destroy_decompress(&info);
  picture.format = MCL_FMT_JPG;
  image = std::move(picture);
  return MCL_OK;
}

// Alpha is dropped, since the rows handed to libjpeg carry three bytes a pixel. libjpeg allocates
// the output buffer itself, so the result is copied to out and the buffer freed here.
int mcl_encode_jpeg(const MclImage& image, int quality, std::vector<uint8_t>& out) {
  if (image.empty()) return MCL_ERR_EMPTY;
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_quiet;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  std::vector<uint8_t> row(size_t(image.width) * 3);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return MCL_ERR_WRITE;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &length);
  info.image_width = JDIMENSION(image.width);
  info.image_height = JDIMENSION(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.density_unit = 1;
  info.X_density = UINT16(image.xDpi), info.Y_density = UINT16(image.yDpi);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const uint8_t* in = image.rgba.data() + size_t(info.next_scanline) * size_t(image.width) * 4;
    for (int x = 0; x < image.width; ++x) std::memcpy(&row[size_t(x) * 3], in + size_t(x) * 4, 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  out.assign(buffer, buffer + length);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return MCL_OK;
}

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void png_read_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // at never exceeds size, so the subtraction cannot wrap. png_error does not return: it jumps
  // through png_fail, and the copy below is not reached with too few bytes.
  if (n > source->size - source->at) png_error(png, "cut");
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
}

void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

// The largest ancillary chunk read: profiles and texts beyond this are damage, not pictures.
constexpr png_alloc_size_t kPngChunkBytes = 1 << 20;

}  // namespace

int mcl_decode_png(const uint8_t* data, size_t size, MclImage& image) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return MCL_ERR_DATA;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
    return MCL_ERR_DATA;
  }
  PngSource source{data, size, 0};
  MclImage picture;
  int status = MCL_ERR_DATA;
  // Everything that outlives a jump is declared above it; the jump leaves through here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return status;
  }
  png_set_read_fn(png, &source, png_read_memory);
  png_set_chunk_malloc_max(png, kPngChunkBytes);
  // This lifts libpng's default limit of a million pixels a side and leaves the judgement to
  // mcl_size_believable below.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (!mcl_size_believable(width, height, size) || !mcl_size_picture(picture, width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return MCL_ERR_SIZE;
  }
  const int colour = png_get_color_type(png, info);
  // A tRNS chunk gives transparency to a picture whose colour type has no alpha, so either sign
  // counts. This is asked before the transforms below give every row an alpha byte.
  picture.alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // Every kind of PNG becomes 8-bit red, green, blue and alpha rows.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows go straight into picture.rgba, so a longer row would run into the next one or past
  // the end; a width of 7 must give 28 bytes.
  if (png_get_rowbytes(png, info) != size_t(width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return MCL_ERR_DATA;
  }
  // An interlaced file takes seven passes over the same rows, each filling in more pixels, so the
  // rows must keep their contents between passes. Other files take one.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, picture.rgba.data() + size_t(y) * size_t(width) * 4, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  picture.format = MCL_FMT_PNG;
  image = std::move(picture);
  return MCL_OK;
}

int mcl_encode_png(const MclImage& image, std::vector<uint8_t>& out) {
  if (image.empty()) return MCL_ERR_EMPTY;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  std::vector<uint8_t> rgb;
  const void* pixels = image.rgba.data();
  png.format = PNG_FORMAT_RGBA;
  // Without alpha the fourth bytes are squeezed out first, so that the file is written as plain
  // RGB: a 7 by 5 picture goes from 140 bytes to 105.
  if (!image.alpha) {
    png.format = PNG_FORMAT_RGB;
    rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    for (size_t i = 0, n = size_t(image.width) * size_t(image.height); i < n; ++i)
      std::memcpy(&rgb[i * 3], &image.rgba[i * 4], 3);
    pixels = rgb.data();
  }
  png_alloc_size_t length = 0;
  // Without a buffer this call only measures the encoded length. The second call writes and sets
  // length to what it used, hence the last resize. The stride of 0 says that the rows are tightly
  // packed.
  if (!png_image_write_to_memory(&png, nullptr, &length, 0, pixels, 0, nullptr)) return MCL_ERR_WRITE;
  out.resize(length);
  if (!png_image_write_to_memory(&png, out.data(), &length, 0, pixels, 0, nullptr)) return MCL_ERR_WRITE;
  out.resize(length);
  return MCL_OK;
}
