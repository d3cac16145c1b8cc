// JPEG files through libjpeg's compress and decompress interfaces. libjpeg reports a fatal error by
// calling its error manager, whose standard form ends the process; ours jumps back to the codec
// instead, which frees what it holds and fails. Warnings mean damaged or truncated data (libjpeg
// would go on and make up grey pixels for it), so they fail a read just the same.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image/codec_common.h"
#include "ov3/memory.h"
#include "ov3/sys_calls.h"

namespace {

// The decoder's working memory beyond the picture itself (whole-image coefficient buffers of
// progressive files); a header that asks for more is refused rather than believed.
constexpr long kDecoderMemory = 512L << 20;

struct ErrorManager {
  jpeg_error_mgr standard;
  jmp_buf recovery;
};

[[noreturn]] void jump_back(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->recovery, 1);
}

void on_message(j_common_ptr info, int level) {
  if (level < 0) jump_back(info);  // a warning
}

void no_output(j_common_ptr) {}

void install(ErrorManager* errors) {
  jpeg_std_error(&errors->standard);
  errors->standard.error_exit = jump_back;
  errors->standard.emit_message = on_message;
  errors->standard.output_message = no_output;
}

}  // namespace

int ov_jpeg_writer(_OV3_IMAGE_FILE* file) {
  const int width = file->width, height = file->height;
  if (!file->row_source || width <= 0 || height <= 0) return 0;
  FILE* out = ov_open_file(file->path, u"wb");
  if (!out) return 0;

  jpeg_compress_struct info;
  ErrorManager errors;
  BYTE* volatile row = nullptr;
  info.err = &errors.standard;
  install(&errors);
  if (setjmp(errors.recovery)) {
    jpeg_destroy_compress(&info);
    ov_free(row);
    std::fclose(out);
    return 0;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100 - file->jpeg_compression, TRUE);
  jpeg_start_compress(&info, TRUE);

  row = static_cast<BYTE*>(ov_calloc(width, 3));
  if (!row) jump_back(reinterpret_cast<j_common_ptr>(&info));
  for (int s = 0; s < height; ++s) {
    _OV3_ROW_REQUEST request = {};
    request.layout = OV3_ROW_RGB;
    request.row = height - 1 - s;
    request.buffer = row;
    JSAMPROW line = row;
    if (!file->row_source(file, &request) || jpeg_write_scanlines(&info, &line, 1) != 1)
      jump_back(reinterpret_cast<j_common_ptr>(&info));
    ov_image_row_progress(file, s);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  ov_free(row);
  return std::fclose(out) == 0 ? 1 : 0;
}

_OV3_BITMAP* ov_jpeg_reader(_OV3_IMAGE_FILE* file) {
  FILE* in = ov_open_file(file->path, u"rb");
  if (!in) return nullptr;

  jpeg_decompress_struct info;
  ErrorManager errors;
  _OV3_BITMAP* volatile bitmap = nullptr;
  info.err = &errors.standard;
  install(&errors);
  if (setjmp(errors.recovery)) {
    jpeg_destroy_decompress(&info);
    ov_free_bitmap(bitmap);
    std::fclose(in);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kDecoderMemory;
  jpeg_stdio_src(&info, in);
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);

  const int kind = info.output_components == 1   ? OV3_PIXEL_KIND_GREY
                   : info.output_components == 3 ? OV3_PIXEL_KIND_RGB
                                                 : 0;
  if (kind) bitmap = ov_new_bitmap(info.output_width, info.output_height, kind);
  if (!bitmap) jump_back(reinterpret_cast<j_common_ptr>(&info));

  const int height = bitmap->height;
  const int64_t row_bytes = int64_t(bitmap->width) * bitmap->bytes_per_pixel;
  // The file's first scanline is the top row of the picture.
  for (int y = height - 1; y >= 0 && info.output_scanline < info.output_height; --y) {
    JSAMPROW line = bitmap->pixels + y * row_bytes;
    if (jpeg_read_scanlines(&info, &line, 1) != 1) break;
  }
  jpeg_destroy_decompress(&info);
  std::fclose(in);
  return bitmap;
}
