// Checking slice images and putting the job's image together from them.
#include "slice_images.h"

#include <nkt/image_io.h>
#include <win32/gdi.h>
#include <win32/text.h>

#include <ov_image_limits.h>

#include <cstdio>
#include <cstring>

namespace mill {

namespace {

CNKTString wide_path(const std::string& path) { return CNKTString(utf8_to_utf16(path).c_str()); }

// Owns one GDI bitmap, so that every early return below releases it. Keep one holder to a handle:
// a copy would delete the same bitmap twice.
struct BitmapHolder {
  HBITMAP bm = nullptr;
  ~BitmapHolder() {
    if (bm) DeleteObject(bm);
  }
};

// The negative height puts row 0 at the top, so a slice's first row times the stride is its place
// in the buffer.
BITMAPINFO top_down_24(int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

// Bitmap rows are padded to whole groups of four bytes: 5 pixels take 15 bytes and get a stride of
// 16.
size_t stride_24(int width) { return (size_t(width) * 3 + 3) / 4 * 4; }

bool bitmap_size(HBITMAP bm, int& width, int& height) {
  BITMAP info{};
  if (!bm || GetObjectW(bm, sizeof info, &info) != sizeof info) return false;
  width = info.bmWidth;
  height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  return true;
}

}  // namespace

bool slice_image_complete(const std::string& path, int rows, int* width) {
  BitmapHolder image{CNKT_BMPImageReader(wide_path(path)).Read()};
  int w = 0, h = 0;
  if (!bitmap_size(image.bm, w, h) || h != rows) return false;
  if (width) *width = w;
  return true;
}

bool assemble_image(const std::vector<std::string>& slicePaths, const std::vector<SliceRows>& rows,
                    const std::string& path, std::string& why) {
  if (slicePaths.empty() || slicePaths.size() != rows.size()) {
    why = "no slices";
    return false;
  }
  // The last slice's inclusive end fixes the height, so slices must come in row order: 0-99 and
  // 100-199 give 200 rows. A slice reaching beyond that end would be written past the buffer.
  const int height = rows.back().end + 1;
  int width = 0;
  std::vector<BYTE> pixels;
  for (size_t i = 0; i < slicePaths.size(); ++i) {
    BitmapHolder slice{CNKT_BMPImageReader(wide_path(slicePaths[i])).Read()};
    int w = 0, h = 0;
    if (!bitmap_size(slice.bm, w, h)) {
      why = "slice " + std::to_string(i) + " is no readable bitmap";
      return false;
    }
    const int expected = rows[i].end - rows[i].start + 1;
    // While width is still 0 only the row count is checked; the first slice then sets the width
    // that the others must match.
    if (h != expected || (width && w != width)) {
      why = "slice " + std::to_string(i) + " is " + std::to_string(w) + " x " + std::to_string(h) + ", not " +
            std::to_string(width ? width : w) + " x " + std::to_string(expected);
      return false;
    }
    if (!width) {
      // Checked before the buffer is allocated, and once is enough, since neither width nor height
      // changes afterwards.
      if (!ov_image_size_allowed(w, height)) {
        why = "an image of " + std::to_string(w) + " x " + std::to_string(height) + " is beyond the bound";
        return false;
      }
      width = w;
      pixels.assign(stride_24(width) * size_t(height), 0);
    }
    BITMAPINFO bmi = top_down_24(w, h);
    HDC dc = CreateCompatibleDC(nullptr);
    // GDI converts whatever depth the slice has to 24 bits, straight into its rows: at a stride of
    // 16, a slice starting at row 100 lands at byte 1600.
    const int got = GetDIBits(dc, slice.bm, 0, UINT(h), pixels.data() + stride_24(width) * size_t(rows[i].start), &bmi,
                              DIB_RGB_COLORS);
    DeleteDC(dc);
    if (got != h) {
      why = "the pixels of slice " + std::to_string(i) + " cannot be read";
      return false;
    }
  }
  BITMAPINFO bmi = top_down_24(width, height);
  void* bits = nullptr;
  BitmapHolder image{CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0)};
  if (!image.bm || !bits) {
    why = "no bitmap of " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  // One copy suffices because the section has the same header, and so the same stride and row
  // order, as the buffer.
  std::memcpy(bits, pixels.data(), pixels.size());
  const std::string partial = path + ".part";
  if (!CNKT_BMPImageWriter(image.bm, nullptr).Write(wide_path(partial), 24) ||
      std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    why = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace mill
