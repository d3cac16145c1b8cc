// The format table of the image files and the row progress that every writer reports.
#include <cstring>

#include "dialogs/progress_bar_value.h"
#include "image/codec_common.h"

namespace {

// The constant part of an image file record, which init_format copies into the caller's record.
struct FormatRow {
  int key;
  const WCHAR* extension;
  const WCHAR* name;
  OV3_IMAGE_WRITER writer;
  OV3_IMAGE_READER reader;
  int attribute;
};

// Order matters: row 0 is the fallback of the failed lookups, and ov_run_bitmap_format_init takes
// a position in this table as its argument. TIFF has two rows with the same codec so that both
// extensions match.
const FormatRow kFormats[OV3_FORMAT_ROWS] = {
    {OV3_FORMAT_JPEG, u"jpg", u"^JPEG", ov_jpeg_writer, ov_jpeg_reader, 2},
    {OV3_FORMAT_TARGA, u"tga", u"^TARGA", ov_targa_writer, ov_targa_reader, 1},
    {OV3_FORMAT_BMP, u"bmp", u"^BMP", ov_bmp_writer, ov_bmp_reader, 0},
    {OV3_FORMAT_TIF, u"tif", u"^TIFF", ov_tiff_writer, ov_tiff_reader, 1},
    {OV3_FORMAT_TIFF, u"tiff", u"^TIFF", ov_tiff_writer, ov_tiff_reader, 1},
};

// Sets the format fields only; the rest of the record, such as height and progress, stays as the
// caller left it.
void init_format(const FormatRow& row, _OV3_IMAGE_FILE* file) {
  file->key = row.key;
  file->attribute = row.attribute;
  file->writer = row.writer;
  file->reader = row.reader;
  u16cpy_s(file->name, OV3_FORMAT_NAME_CHARS, row.name);
  u16cpy_s(file->extension, OV3_FORMAT_EXT_CHARS, row.extension);
}

// The row whose extension the caller's text names, after lower-casing the text in place; null
// when none does.
const FormatRow* row_by_extension(WCHAR* extension) {
  if (!extension) return nullptr;
  // The table holds lower-case extensions without a dot, so "TGA" matches once lowered, but ".tga"
  // matches no row.
  u16lwr(extension);
  for (const FormatRow& row : kFormats)
    if (u16cmp(extension, row.extension) == 0) return &row;
  return nullptr;
}

}  // namespace

OV3_API int ov_enum_bitmap_formats(OV3_FORMAT_CALLBACK callback, void* user) {
  for (const FormatRow& row : kFormats) {
    _OV3_IMAGE_FILE scratch;
    // Cleared because init_format fills only part of the record. It lives for one turn of the
    // loop, so a callback must copy what it wants to keep.
    std::memset(&scratch, 0, sizeof scratch);
    init_format(row, &scratch);
    if (callback(&scratch, user) == 0) return 0;
  }
  return 1;
}

// An unknown key still leaves a usable record, filled from row 0; only the result of 0 tells the
// caller.
OV3_API int ov_init_bitmap_format(int key, _OV3_IMAGE_FILE* file) {
  for (const FormatRow& row : kFormats)
    if (row.key == key) {
      init_format(row, file);
      return 1;
    }
  init_format(kFormats[0], file);
  return 0;
}

OV3_API int ov_run_bitmap_format_init(int row, _OV3_IMAGE_FILE* file) {
  // A combo box with nothing selected answers -1; such an index must not reach past the table.
  if (row < 0 || row >= OV3_FORMAT_ROWS) {
    init_format(kFormats[0], file);
    return 0;
  }
  init_format(kFormats[row], file);
  return 1;
}

// Null or unknown text also answers JPEG, so the result alone does not show whether the extension
// was found.
OV3_API int ov_get_bitmap_format_key(WCHAR* extension) {
  const FormatRow* row = row_by_extension(extension);
  return row ? row->key : OV3_FORMAT_JPEG;
}

OV3_API int ov_init_bitmap_format_by_ext(WCHAR* extension, _OV3_IMAGE_FILE* file) {
  const FormatRow* row = row_by_extension(extension);
  init_format(row ? *row : kFormats[0], file);
  return row ? 1 : 0;
}

OV3_API int ov_get_bitmap_format_by_ext(WCHAR* extension, _OV3_IMAGE_FILE* file) {
  return ov_init_bitmap_format_by_ext(extension, file);
}

void ov_image_row_progress(_OV3_IMAGE_FILE* file, int row) {
  _OV3_PROGRESS_BAR* bar = file->progress;
  if (!bar || file->height <= 0) return;
  // Rows count from 0, so row 49 of 100 reports 0.5 and the last row exactly 1.
  ov_progress_bar_store(bar, double(row + 1) / double(file->height), true);
  ov_set_progress_bar(bar->window, bar, nullptr);
}

// Measures by seeking to the end, then returns to the old position so that reading can go on. A
// failure at any step gives -1, including a failed second ftell, whose own -1 is passed on.
int64_t ov_stream_size(FILE* stream) {
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(stream);
  if (std::fseek(stream, here, SEEK_SET) != 0) return -1;
  return size;
}
