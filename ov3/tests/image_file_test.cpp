// The image format table, the row progress of the writers, writing a render view's ray-traced image
// and the walkabout view's image and frames.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "display/gl_module.h"
#include "ov3/bitmap.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/image_file.h"
#include "ov3/memory.h"
#include "ov_test_files.h"
#include "win32/paths.h"
#include "popup_window.h"

namespace {

using ov_test::sandbox;

// Deleter for BitmapPtr, so a bitmap from a reader is released even when a failed ASSERT returns
// from the test early.
struct BitmapFree {
  void operator()(_OV3_BITMAP* b) const { ov_free_bitmap(b); }
};
using BitmapPtr = std::unique_ptr<_OV3_BITMAP, BitmapFree>;

// Converts the host path to its Windows form first, because the path field holds a Windows path in
// a buffer of OV3_IMAGE_PATH_CHARS characters.
void set_path(_OV3_IMAGE_FILE* file, const std::string& host_path) {
  u16cpy_s(file->path, OV3_IMAGE_PATH_CHARS, ovw_windows_path(host_path).c_str());
}

// Chooses the reader by key and not by the file's extension, which is why tests may write to names
// such as paused.img. The result is empty when the reader answers null, so callers assert on it
// before touching pixels.
BitmapPtr read_back(int key, const std::string& host_path) {
  _OV3_IMAGE_FILE file = {};
  ov_init_bitmap_format(key, &file);
  set_path(&file, host_path);
  return BitmapPtr(file.reader(&file));
}

// Treats rows as packed without padding, top row first: in a bitmap 100 wide with 3 bytes per
// pixel, (2, 1) lies at (100 + 2) * 3 = 306. Nothing checks the range, so callers compare width
// and height beforehand.
const BYTE* bitmap_pixel(const _OV3_BITMAP& b, int x, int y) {
  return b.pixels + (y * b.width + x) * b.bytes_per_pixel;
}

// Answers 1 to go on and 0 once two rows are stored, which ends the enumeration early.
int count_formats(_OV3_IMAGE_FILE* format, void* user) {
  auto* seen = static_cast<std::vector<_OV3_IMAGE_FILE>*>(user);
  seen->push_back(*format);
  return seen->size() < 2 ? 1 : 0;
}

// Stores copies of the rows, so the test can compare them after the enumeration has ended.
int all_formats(_OV3_IMAGE_FILE* format, void* user) {
  static_cast<std::vector<_OV3_IMAGE_FILE>*>(user)->push_back(*format);
  return 1;
}

}  // namespace

TEST(ImageFormats, TableRowsInOrder) {
  std::vector<_OV3_IMAGE_FILE> rows;
  EXPECT_EQ(1, ov_enum_bitmap_formats(all_formats, &rows));
  struct Row {
    int key;
    const char16_t* extension;
    const char16_t* name;
    int attribute;
  };
  const Row expected[] = {{1, u"jpg", u"^JPEG", 2},
                          {2, u"tga", u"^TARGA", 1},
                          {3, u"bmp", u"^BMP", 0},
                          {4, u"tif", u"^TIFF", 1},
                          {5, u"tiff", u"^TIFF", 1}};
  // Must be an ASSERT: the loop below indexes rows up to 4 and would run off a shorter vector.
  ASSERT_EQ(5u, rows.size());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].key, rows[i].key);
    EXPECT_EQ(0, u16cmp(expected[i].extension, rows[i].extension));
    EXPECT_EQ(0, u16cmp(expected[i].name, rows[i].name));
    EXPECT_EQ(expected[i].attribute, rows[i].attribute);
    EXPECT_NE(nullptr, rows[i].writer);
    EXPECT_NE(nullptr, rows[i].reader);
    // A combo box's index runs the same row.
    _OV3_IMAGE_FILE by_index = {};
    // Indexes count from 0 but keys from 1, so index 0 has to give key 1 and index 4 key 5.
    EXPECT_EQ(1, ov_run_bitmap_format_init(i, &by_index));
    EXPECT_EQ(expected[i].key, by_index.key);
  }
  // The two TIFF rows share their routines.
  EXPECT_EQ(rows[3].writer, rows[4].writer);
  EXPECT_EQ(rows[3].reader, rows[4].reader);

  std::vector<_OV3_IMAGE_FILE> stopped;
  // The callback's 0 comes back as the enumeration's own result, and the three rows after the
  // second are not visited.
  EXPECT_EQ(0, ov_enum_bitmap_formats(count_formats, &stopped));
  EXPECT_EQ(2u, stopped.size());
}

TEST(ImageFormats, KeysAndExtensionsFallBackToJpeg) {
  // A writable array, not a literal, because the lookup lowers the caller's text in place.
  WCHAR tiff[] = u"TIFF";
  EXPECT_EQ(OV3_FORMAT_TIFF, ov_get_bitmap_format_key(tiff));
  EXPECT_EQ(0, u16cmp(tiff, u"tiff"));
  WCHAR png[] = u"png";
  EXPECT_EQ(OV3_FORMAT_JPEG, ov_get_bitmap_format_key(png));

  struct Case {
    const char16_t* extension;
    int result;
    int key;
  };
  // The table knows "jpg" but not "jpeg", so "jpeg" counts as unknown: the result is 0, and the
  // key is JPEG merely because that is the fallback.
  const Case cases[] = {{u"Tga", 1, OV3_FORMAT_TARGA}, {u"BMP", 1, OV3_FORMAT_BMP}, {u"jpeg", 0, OV3_FORMAT_JPEG}};
  for (const Case& c : cases) {
    WCHAR text[8];
    u16cpy_s(text, 8, c.extension);
    _OV3_IMAGE_FILE file = {};
    // No format has the key -1, so a correct key afterwards proves that the lookup wrote it, in
    // the fallback case too.
    file.key = -1;
    EXPECT_EQ(c.result, ov_get_bitmap_format_by_ext(text, &file));
    EXPECT_EQ(c.key, file.key);
  }

  _OV3_IMAGE_FILE file = {};
  // Key 9 lies beyond the table's 1 to 5. The 0 reports that, yet the request is still filled in
  // as a usable JPEG one, writer included.
  EXPECT_EQ(0, ov_init_bitmap_format(9, &file));
  EXPECT_EQ(OV3_FORMAT_JPEG, file.key);
  EXPECT_EQ(0, u16cmp(file.extension, u"jpg"));
  EXPECT_NE(nullptr, file.writer);
  // A combo box with nothing selected answers -1: JPEG, and 0.
  _OV3_IMAGE_FILE none = {};
  EXPECT_EQ(0, ov_run_bitmap_format_init(-1, &none));
  EXPECT_EQ(OV3_FORMAT_JPEG, none.key);
}

namespace {

// Row source for the writers: it fills the requested row with one grey, 40 times the row number,
// so four rows give 0, 40, 80 and 120. The byte count follows the layout the writer asks for, 4
// per pixel for RGBA and 3 otherwise; the answer 1 means the row was delivered.
int grey_rows(_OV3_IMAGE_FILE* file, _OV3_ROW_REQUEST* request) {
  const int bytes = request->layout == OV3_ROW_RGBA ? 4 : 3;
  std::memset(request->buffer, request->row * 40, size_t(file->width * bytes));
  return 1;
}

}  // namespace

TEST(ImageFormats, WritersReportEveryRowOnTheProgressBar) {
  // TIFF files are written top row first, so their last row reported is row 0.
  struct Case {
    int key;
    double fraction;
    const char16_t* text;
  };
  // The bar keeps the value of the last row reported, counted as (row + 1) / height. With 4 rows,
  // ending on row 3 leaves 4 / 4 = 1.0, while TIFF ends on row 0 and leaves 1 / 4 = 0.25.
  const Case cases[] = {{OV3_FORMAT_BMP, 1.0, u"100%"}, {OV3_FORMAT_TIF, 0.25, u"25%"}, {OV3_FORMAT_JPEG, 1.0, u"100%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    _OV3_PROGRESS_BAR bar = {};
    _OV3_IMAGE_FILE file = {};
    ov_init_bitmap_format(c.key, &file);
    set_path(&file, sandbox("progress.img"));
    file.width = 5;
    file.height = 4;
    file.channels = 1;
    file.row_source = grey_rows;
    file.progress = &bar;
    ASSERT_EQ(1, file.writer(&file));
    EXPECT_DOUBLE_EQ(c.fraction, bar.fraction);
    EXPECT_EQ(0, u16cmp(c.text, bar.text));
  }
}

namespace {

// The host callback takes no arguments, so the document it hands out has to sit in a global, which
// RenderedDocument sets.
_OV3_DOCUMENT* g_document = nullptr;
_OV3_DOCUMENT* current_document() { return g_document; }

// A document whose view 0 holds a display-kind image with every pixel's colour from its position.
struct RenderedDocument {
  // Has to be declared before view, whose initialiser reads it; members are initialised in order
  // of declaration.
  std::unique_ptr<_OV3_DOCUMENT> document = std::make_unique<_OV3_DOCUMENT>();
  _OV3_RENDER_VIEW* view = &document->views[0];

  // The channels follow different periods, so a shifted, flipped or channel-swapped image shows
  // up. Pixel (30, 20) gives red 0, green 0 and blue (15 + 6) % 2 = 1, so 255, whereas (0, 0) is
  // black.
  static void colour(int x, int y, BYTE* rgb) {
    rgb[0] = x % 2 ? 255 : 0;
    rgb[1] = y % 2 ? 255 : 0;
    rgb[2] = (x / 2 + y / 3) % 2 ? 255 : 0;
  }

  RenderedDocument(int width, int height) {
    // Clears the whole document, so it must come before the fields are set; view points into this
    // memory and stays valid.
    std::memset(document.get(), 0, sizeof *document);
    document->render_method = 2;
    view->image = ov_new_image_buffer(width, height, OV3_IMAGE_DISPLAY);
    view->width = width;
    view->height = height;
    view->magnification = view->inverse_magnification = 1.0;
    // Each row needs its signature set to OV3_ROW_FULL as well as its pixels, since a row marked
    // unsampled is written black whatever it holds.
    for (int y = 0; y < height; ++y) {
      *ov_image_buffer_signature(view->image, y) = OV3_ROW_FULL;
      for (int x = 0; x < width; ++x) colour(x, y, ov_image_buffer_pixel(view->image, x, y));
    }
    g_document = document.get();
    ov_host.host_get_current_doc = current_document;
  }
  // The callback is withdrawn before the image is destroyed, so the host no longer hands out this
  // document. The document itself goes after this body, with its unique_ptr.
  ~RenderedDocument() {
    ov_host.host_get_current_doc = nullptr;
    ov_destroy_image_buffer(view->image);
  }
  // An alpha plane whose entry (the background's share) is x + y.
  void add_alpha_plane() {
    _OV3_IMAGE_BUFFER* image = view->image;
    // Rows of the plane lie plane_row_length apart, not width, so size and index both use that
    // length.
    image->alpha = static_cast<BYTE*>(ov_calloc(image->plane_row_length * (image->height + 4), 1));
    // The flag goes with the pointer: together they make the image one with alpha, which the
    // writer turns into a second channel count.
    image->plane_flags |= OV3_IMAGE_ALPHA_PLANE;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) image->alpha[y * image->plane_row_length + x] = BYTE(x + y);
  }
};

// Leaves channels at zero on purpose: ov_write_raytrace_image sets it from the image, to 1 without
// an alpha plane and 2 with one.
_OV3_IMAGE_FILE raytrace_request(int key, const std::string& path, _OV3_RENDER_VIEW* view) {
  _OV3_IMAGE_FILE file = {};
  ov_init_bitmap_format(key, &file);
  set_path(&file, path);
  file.width = view->width;
  file.height = view->height;
  file.view = view;
  return file;
}

}  // namespace

TEST(RaytraceImage, RegionIsWrittenAtItsSizeAndTheImageMarkedSaved) {
  RenderedDocument rendered(640, 480);
  rendered.document->raytrace_status = 0x1 | 0x8;
  // Left, top, right, bottom, the last two exclusive: 130 - 30 = 100 columns and 70 - 20 = 50
  // rows.
  const int region[4] = {30, 20, 130, 70};
  std::memcpy(rendered.document->region, region, sizeof region);
  const std::string path = sandbox("region.bmp");
  _OV3_IMAGE_FILE file = raytrace_request(OV3_FORMAT_BMP, path, rendered.view);

  ASSERT_EQ(1, ov_write_raytrace_image(&file));
  EXPECT_EQ(1, file.channels);
  EXPECT_EQ(nullptr, file.pixel_cache);
  // A successful write adds 0x4 and leaves the other status bits as they were.
  EXPECT_EQ(0x1 | 0x8 | 0x4, rendered.document->raytrace_status);
  BitmapPtr back = read_back(OV3_FORMAT_BMP, path);
  ASSERT_TRUE(back);
  ASSERT_EQ(100, back->width);
  ASSERT_EQ(50, back->height);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      BYTE want[3];
      // File pixel (0, 0) is image pixel (30, 20), whose colour differs from that of (0, 0), so a
      // writer that ignored the region's origin would fail at once.
      RenderedDocument::colour(30 + x, 20 + y, want);
      ASSERT_EQ(0, std::memcmp(want, bitmap_pixel(*back, x, y), 3)) << x << "," << y;
    }
}

// A view paused half way: the rows not traced yet are written black in every format, whatever the
// writer's row buffer last held (a traced row, or its bytes swapped for the file).
TEST(RaytraceImage, UntracedRowsAreWrittenBlack) {
  for (int key : {OV3_FORMAT_BMP, OV3_FORMAT_TARGA, OV3_FORMAT_TIF}) {
    SCOPED_TRACE(key);
    RenderedDocument rendered(8, 6);
    // Only the signatures change; the pixels keep the constructor's colours. Black in the file
    // therefore proves that the signature is consulted and the stored pixels are not.
    for (int y = 3; y < 6; ++y) *ov_image_buffer_signature(rendered.view->image, y) = OV3_ROW_UNSAMPLED;
    rendered.document->raytrace_status = 0x1;
    const std::string path = sandbox("paused.img");
    _OV3_IMAGE_FILE file = raytrace_request(key, path, rendered.view);
    ASSERT_EQ(1, ov_write_raytrace_image(&file));
    BitmapPtr back = read_back(key, path);
    ASSERT_TRUE(back);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        BYTE want[3] = {0, 0, 0};
        if (y < 3) RenderedDocument::colour(x, y, want);
        ASSERT_EQ(0, std::memcmp(want, bitmap_pixel(*back, x, y), 3)) << x << "," << y;
      }
  }
}

TEST(RaytraceImage, AlphaPlaneGivesAFourthChannelAndAFailedWriteLeavesTheFlag) {
  RenderedDocument rendered(6, 4);
  rendered.add_alpha_plane();
  rendered.document->raytrace_status = 0x1;
  const std::string path = sandbox("alpha.tga");
  _OV3_IMAGE_FILE file = raytrace_request(OV3_FORMAT_TARGA, path, rendered.view);
  ASSERT_EQ(1, ov_write_raytrace_image(&file));
  EXPECT_EQ(2, file.channels);
  BitmapPtr back = read_back(OV3_FORMAT_TARGA, path);
  ASSERT_TRUE(back);
  ASSERT_EQ(4, back->bytes_per_pixel);
  // The plane holds the background's share and the file the opposite: at (5, 3) the entry is 8 and
  // the file's alpha 255 - 8 = 247.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(255 - (x + y), bitmap_pixel(*back, x, y)[3]) << x << "," << y;

  // Reset because the write above added 0x4; without this the check after the failing write could
  // not tell whether it set the flag again.
  rendered.document->raytrace_status = 0x1;
  _OV3_IMAGE_FILE nowhere = raytrace_request(OV3_FORMAT_TARGA, sandbox("missing/alpha.tga"), rendered.view);
  EXPECT_EQ(0, ov_write_raytrace_image(&nowhere));
  EXPECT_EQ(0x1, rendered.document->raytrace_status);
  _OV3_IMAGE_FILE no_writer = file;
  no_writer.writer = nullptr;
  EXPECT_EQ(0, ov_write_raytrace_image(&no_writer));
}

namespace {

// A template argument has to refer to an object with static storage, so the class name is a named
// array and not a literal at the call.
constexpr WCHAR kWindowClass[] = u"OvWalkaboutWindow";
HWND make_window(int width, int height) { return ov_test_popup_window<kWindowClass>(width, height); }

// The OpenGL module's block read as the display thread calls it: the walkabout view's colours,
// red from the column, green from the row, blue 1.
int g_block_reads = 0;
// Offsets by x and y, so a single row read gives the same colours as that row in a whole read. The
// divisors suit the 4 by 3 test image: red runs from 0 to 0.75, green from 0 to 1.
int read_view_block(int x, int y, int width, int height, float* rgb) {
  ++g_block_reads;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      float* p = rgb + 3 * (r * width + c);
      p[0] = float(x + c) / 4.0f;
      p[1] = float(y + r) / 2.0f;
      p[2] = 1.0f;
    }
  return 1;
}

// The view of the frame edge case: two pixels, (1, 0.5, 0) and (0, 0, 1).
int read_two_pixels(int, int, int width, int height, float* rgb) {
  const float pixels[6] = {1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(rgb, pixels, sizeof(float) * size_t(3 * (width * height < 2 ? width * height : 2)));
  return 1;
}

class Walkabout : public testing::Test {
 protected:
  void SetUp() override {
    document_ = std::make_unique<_OV3_DOCUMENT>();
    std::memset(document_.get(), 0, sizeof *document_);
    window_ = make_window(32, 24);
    ASSERT_NE(nullptr, window_);
    // Comes after the memset, which would wipe the lock, and before the display is given the view.
    InitializeCriticalSection(&document_->views[0].row_lock);
    ASSERT_NE(0, ov_init_display(document_.get(), &document_->views[0], window_));
  }
  // The display is ended first, while the block reader and the window it was given still exist.
  // GoogleTest runs this even after an ASSERT failed in SetUp.
  void TearDown() override {
    ov_term_display();
    ov_gl.gl_read_pixel_block = nullptr;
    ov_term_walkabout_frame();
    DestroyWindow(window_);
  }
  std::unique_ptr<_OV3_DOCUMENT> document_;
  HWND window_ = nullptr;
};

}  // namespace

TEST_F(Walkabout, FrameBytesAreBlueGreenRed) {
  ov_gl.gl_read_pixel_block = read_two_pixels;
  BYTE out[8];
  std::memset(out, 0x77, sizeof out);
  EXPECT_EQ(0, ov_get_walkabout_frame(2, 1, out, 8));  // no frame buffer yet
  ASSERT_EQ(1, ov_init_walkabout_frame(2, 1));
  ASSERT_EQ(1, ov_get_walkabout_frame(2, 1, out, 8));
  // The first pixel (1, 0.5, 0) is stored as blue 0, green 127.5 rounded up to 128, red 255. The
  // row size passed is 8 but two pixels take 6 bytes, so the last two must keep the 0x77 filler.
  const BYTE expected[8] = {0, 128, 255, 255, 0, 0, 0x77, 0x77};
  EXPECT_EQ(0, std::memcmp(expected, out, sizeof out));
  // A size beyond the frame buffer is not read into it.
  BYTE big[4 * 3 * 4];
  EXPECT_EQ(0, ov_get_walkabout_frame(4, 4, big, 12));
}

TEST_F(Walkabout, ImageRowsComeFromTheDisplayThread) {
  ov_gl.gl_read_pixel_block = read_view_block;
  struct Case {
    int key;
    int channels;
    const char* name;
  };
  const Case cases[] = {{OV3_FORMAT_BMP, 1, "walk.bmp"}, {OV3_FORMAT_TARGA, 2, "walk.tga"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _OV3_IMAGE_FILE file = {};
    ov_init_bitmap_format(c.key, &file);
    set_path(&file, sandbox(c.name));
    file.width = 4;
    file.height = 3;
    file.channels = c.channels;
    g_block_reads = 0;
    ASSERT_EQ(1, ov_write_walkabout_image(&file));
    // One block read for each of the three rows.
    EXPECT_EQ(3, g_block_reads);
    BitmapPtr back = read_back(c.key, sandbox(c.name));
    ASSERT_TRUE(back);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const BYTE* p = bitmap_pixel(*back, x, y);
        // Rounds to nearest: column 1 gives 0.25 * 255 = 63.75, stored as 64. Since green differs
        // from row to row, a file written upside down would fail on the next line.
        EXPECT_EQ(int(float(x) / 4.0f * 255.0f + 0.5f), p[0]);
        EXPECT_EQ(int(float(y) / 2.0f * 255.0f + 0.5f), p[1]);
        EXPECT_EQ(255, p[2]);
        if (c.channels == 2) EXPECT_EQ(255, p[3]);
      }
  }
}

// Uses no fixture, so no display is open. The frame buffer can still be set up, but both the image
// and the frame fail for want of a view to read.
TEST(WalkaboutWithoutDisplay, WritingFails) {
  _OV3_IMAGE_FILE file = {};
  ov_init_bitmap_format(OV3_FORMAT_BMP, &file);
  set_path(&file, sandbox("nothing.bmp"));
  file.width = 2;
  file.height = 2;
  EXPECT_EQ(0, ov_write_walkabout_image(&file));
  ASSERT_EQ(1, ov_init_walkabout_frame(2, 2));
  BYTE out[12];
  EXPECT_EQ(0, ov_get_walkabout_frame(2, 2, out, 6));
  // No TearDown runs here, so the test releases the frame buffer itself.
  ov_term_walkabout_frame();
}
