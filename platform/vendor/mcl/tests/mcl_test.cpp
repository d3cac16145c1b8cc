// The image side of the media conversion library: files by content and by name, damaged files,
// bitmaps in and out, and what the two scalers make of known pixels.
#include "mcl_image.h"

#include "ov_test_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A picture whose every pixel differs: red by column, green by row, blue mixed.
MclImage pattern(int w, int h, bool alpha) {
  MclImage p;
  mcl_size_picture(p, w, h);
  p.alpha = alpha;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four bytes a pixel and no padding between rows. The widening to size_t comes before the
      // multiplication, so the offset cannot overflow an int.
      uint8_t* px = &p.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      // The products wrap at 256. As 37 and 53 are odd, no red repeats within 256 columns and no
      // green within 256 rows, so a swapped or shifted pixel shows up in a comparison.
      px[0] = uint8_t(x * 37), px[1] = uint8_t(y * 53), px[2] = uint8_t(x * 11 + y * 7);
      // Alpha falls by 5 a column from 255; at 13 columns it ends at 195, so it varies without
      // reaching zero.
      px[3] = alpha ? uint8_t(255 - x * 5) : 255;
    }
  return p;
}

// Builds a one-row picture with equal red, green and blue, so that reds() alone tells what a
// scaler did. The alpha bytes stay as mcl_size_picture left them.
MclImage row_of(std::initializer_list<int> greys) {
  MclImage p;
  mcl_size_picture(p, int(greys.size()), 1);
  size_t i = 0;
  for (int g : greys) p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = uint8_t(g), i += 4;
  return p;
}

// Takes the first byte of each four-byte pixel, in storage order.
std::vector<int> reds(const MclImage& p) {
  std::vector<int> out;
  for (size_t i = 0; i < p.rgba.size(); i += 4) out.push_back(p.rgba[i]);
  return out;
}

TEST(MclScaling, ResampleAveragesTheCoveredAreaAndResizePicksTheCentrePixel) {
  // Three pixels onto two: each new pixel covers one and a half old ones, so the middle 90 counts
  // half on either side.
  MclImage shrunk = row_of({0, 90, 255});
  ASSERT_EQ(mcl_resample(shrunk, 2, 1), MCL_OK);
  EXPECT_EQ(reds(shrunk), (std::vector<int>{30, 200}));  // (2*0 + 90) / 3, (90 + 2*255) / 3
  MclImage grown = row_of({0, 90});
  ASSERT_EQ(mcl_resample(grown, 3, 1), MCL_OK);
  // Each new pixel covers two thirds of an old one. The middle one takes a third from either side,
  // which gives 45.
  EXPECT_EQ(reds(grown), (std::vector<int>{0, 45, 90}));
  MclImage picked = row_of({10, 20, 30, 40});
  ASSERT_EQ(mcl_resize(picked, 2, 1), MCL_OK);
  // The centres of the two new pixels fall at 1.0 and 3.0 in the old row, which selects the pixels
  // with index 1 and 3.
  EXPECT_EQ(reds(picked), (std::vector<int>{20, 40}));
  // The scalers work in place, so this starts from the two pixels {20, 40}. The five centres fall
  // at 0.2, 0.6, 1.0, 1.4 and 1.8; the one at exactly 1.0 belongs to the right-hand pixel.
  ASSERT_EQ(mcl_resize(picked, 5, 1), MCL_OK);
  EXPECT_EQ(reds(picked), (std::vector<int>{20, 20, 40, 40, 40}));  // the middle centre lies on the border
}

// The preview scales a copy: the frame being encoded keeps its size and pixels.
TEST(MclScaling, ACopyIsScaledAloneAndAnEmptySourceLeavesTheDestination) {
  MclImage source = row_of({10, 20, 30, 40});
  MCLIMG copy = MclImgCreate();
  // The destination comes first. A plain MclImage can be passed by address because the handle is a
  // pointer to one.
  ASSERT_EQ(MclImgCopy(copy, &source), MCL_OK);
  ASSERT_EQ(MclImgResize(copy, 2, 1), MCL_OK);
  EXPECT_EQ(reds(*copy), (std::vector<int>{20, 40}));
  EXPECT_EQ(reds(source), (std::vector<int>{10, 20, 30, 40}));
  MCLIMG empty = MclImgCreate();
  // The failed copy must not clear its destination: the two pixels from the scaling above are
  // still expected afterwards.
  EXPECT_EQ(MclImgCopy(copy, empty), MCL_ERR_EMPTY);
  EXPECT_EQ(reds(*copy), (std::vector<int>{20, 40}));
  EXPECT_EQ(MclImgCopy(nullptr, copy), MCL_ERR_ARGUMENT);
  MclImgFree(empty);
  MclImgFree(copy);
}

TEST(MclScaling, AFlatPictureKeepsItsValueAtAnySize) {
  // The sizes cover shrinking by uneven ratios, one column more with one row less, and everything
  // averaged into one pixel. The first entry names the pair type that the bare braces after it
  // convert to.
  for (auto [w, h] : {std::pair{200, 120}, {7, 3}, {301, 199}, {1, 1}}) {
    MclImage white;
    mcl_size_picture(white, 300, 200);
    std::fill(white.rgba.begin(), white.rgba.end(), uint8_t(255));
    ASSERT_EQ(mcl_resample(white, w, h), MCL_OK);
    EXPECT_EQ(white.width, w);
    EXPECT_EQ(white.height, h);
    // Area weights that added up to slightly less than one would turn some 255 into 254. All four
    // channels are looked at, alpha included.
    EXPECT_TRUE(std::all_of(white.rgba.begin(), white.rgba.end(), [](uint8_t v) { return v == 255; })) << w << "x" << h;
  }
  MclImage p = pattern(4, 4, false);
  // Zero and negative sizes are argument errors, while a valid size asked of a picture without
  // pixels is reported as empty.
  EXPECT_EQ(mcl_resample(p, 0, 4), MCL_ERR_ARGUMENT);
  EXPECT_EQ(mcl_resize(p, 4, -1), MCL_ERR_ARGUMENT);
  MclImage none;
  EXPECT_EQ(mcl_resample(none, 4, 4), MCL_ERR_EMPTY);
}

// One row of the codec table, so that the same test body runs for each format. The lossless flag
// decides whether the pixels are compared exactly or only the size and the alpha flag.
struct Codec {
  const char* name;
  int (*encode)(const MclImage&, std::vector<uint8_t>&);
  int format;
  bool lossless;
};

// Fixes the quality at 90 so that the JPEG encoder fits the two-argument encode pointer in Codec.
int jpeg90(const MclImage& p, std::vector<uint8_t>& out) { return mcl_encode_jpeg(p, 90, out); }

const Codec kCodecs[] = {
    {"jpeg", jpeg90, MCL_FMT_JPG, false},
    {"png", mcl_encode_png, MCL_FMT_PNG, true},
    {"tiff", mcl_encode_tiff, MCL_FMT_TIF, true},
    {"jp2", mcl_encode_jp2, MCL_FMT_JP2, true},
};

TEST(MclCodecs, EachFormatComesBackAndACutOrDamagedFileFailsLeavingTheImageAlone) {
  for (const Codec& c : kCodecs) {
    SCOPED_TRACE(c.name);
    // JPEG has no alpha channel, so its original is made opaque; otherwise the alpha flag could
    // not come back equal.
    const MclImage original = pattern(13, 9, c.format != MCL_FMT_JPG);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(c.encode(original, bytes), MCL_OK);
    EXPECT_EQ(mcl_detect_format(bytes.data(), bytes.size()), c.format);
    MclImage back;
    ASSERT_EQ(mcl_decode_memory(bytes.data(), bytes.size(), c.format, back), MCL_OK);
    EXPECT_EQ(back.width, 13);
    EXPECT_EQ(back.height, 9);
    EXPECT_EQ(back.alpha, original.alpha);
    if (c.lossless) {
      EXPECT_EQ(back.rgba, original.rgba);
    }

    const MclImage kept = pattern(2, 2, false);
    // Nothing at all, eight bytes (the length of the PNG signature, with no chunk after it), and
    // cuts at half and three quarters, where the headers may be whole but the data ends early.
    for (size_t cut : {size_t(0), size_t(8), bytes.size() / 2, bytes.size() * 3 / 4}) {
      // A fresh copy for each cut, so that one failure cannot hide or cause another. The decoder
      // may change its output only once the whole file has decoded.
      MclImage image = kept;
      EXPECT_NE(mcl_decode_memory(bytes.data(), cut, c.format, image), MCL_OK) << cut;
      EXPECT_EQ(image.rgba, kept.rgba);
      EXPECT_EQ(image.width, 2);
    }
  }
}

TEST(MclCodecs, AHeaderAskingForMorePixelsThanTheFileCouldHoldIsRefused) {
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(mcl_encode_jpeg(pattern(16, 16, false), 90, jpeg), MCL_OK);
  // The frame header (FF C0, length, precision, height, width) claims 4000 x 4000 pixels: within
  // the bound on pictures, but far more than a file of a few hundred bytes can describe.
  size_t sof = 0;
  // The search starts behind the two-byte start marker, so 0 can stand for not found. The bound
  // keeps the header fields, up to sof + 8, inside the buffer.
  for (size_t i = 2; i + 9 < jpeg.size() && !sof; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) sof = i;
  ASSERT_NE(sof, 0u);
  // Height sits at sof + 5 and width at sof + 7, both high byte first: 4000 is stored as 15, 160.
  for (size_t at : {sof + 5, sof + 7}) jpeg[at] = 4000 >> 8, jpeg[at + 1] = 4000 & 0xFF;
  MclImage image;
  EXPECT_EQ(mcl_decode_jpeg(jpeg.data(), jpeg.size(), image), MCL_ERR_SIZE);
  EXPECT_TRUE(image.empty());
}

// A 24-bit bottom-up DIB section holding the picture's top-left pixel red and bottom-right blue.
HBITMAP marked_section(int w, int h, int depth, BYTE alpha) {
  BITMAPINFO bmi{};
  // The positive height makes the section bottom-up, so the first row in memory is the lowest one
  // of the picture.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, WORD(depth), BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Rows are padded to whole 32-bit units: five 24-bit pixels are 120 bits, rounded up to 128, so
  // 16 bytes with one unused.
  const size_t stride = ((size_t(w) * size_t(depth) + 31) / 32) * 4;
  BYTE* rows = static_cast<BYTE*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* px = rows + stride * size_t(y) + size_t(x) * size_t(depth / 8);
      px[0] = px[1] = px[2] = 200;
      // The corner marks below write three bytes only, so every pixel keeps this same alpha.
      if (depth == 32) px[3] = alpha;
    }
  BYTE* topLeft = rows + stride * size_t(h - 1);
  // DIB pixels are stored blue, green, red, so a last byte of 255 means red.
  topLeft[0] = 0, topLeft[1] = 0, topLeft[2] = 255;
  BYTE* bottomRight = rows + size_t(w - 1) * size_t(depth / 8);
  bottomRight[0] = 255, bottomRight[1] = 0, bottomRight[2] = 0;
  return section;
}

TEST(MclBitmaps, ABitmapRoundTripsTheRightWayUpAndUnusedAlphaMeansOpaque) {
  // No alpha byte, an alpha byte that is zero everywhere, and a real alpha of 77. The second must
  // count as unused, or the whole picture would come out transparent.
  for (auto [depth, alpha] : {std::pair{24, 0}, {32, 0}, {32, 77}}) {
    SCOPED_TRACE(depth);
    HBITMAP section = marked_section(5, 3, depth, BYTE(alpha));
    MCLIMG image = MclImgCreate();
    ASSERT_EQ(MclDIBToImg(image, section), MCL_OK);
    int w = 0, h = 0, bits = 0, hasAlpha = -1;
    ASSERT_EQ(MclImgGetInfo(image, &w, &h, &bits, nullptr, nullptr, nullptr, nullptr, &hasAlpha), MCL_OK);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(hasAlpha, alpha ? 1 : 0);
    EXPECT_EQ(bits, alpha ? 32 : 24);
    const uint8_t* first = image->rgba.data();
    // The picture holds its top row first as RGBA, so the red mark must be its first pixel
    // although the section stored that row last.
    EXPECT_EQ((std::vector<int>{first[0], first[1], first[2], first[3]}), (std::vector<int>{255, 0, 0, alpha ? alpha : 255}));
    HBITMAP copy = MclImgToDIB(image);
    ASSERT_NE(copy, nullptr);
    DIBSECTION ds{};
    ASSERT_TRUE(GetObjectW(copy, sizeof ds, &ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, alpha ? 32 : 24);
    // Bottom-up: the last pixel of the first stored row is the bottom-right one, blue.
    const BYTE* stored = static_cast<const BYTE*>(ds.dsBm.bmBits) + size_t(4) * size_t(ds.dsBm.bmBitsPixel / 8);
    EXPECT_EQ((std::vector<int>{stored[0], stored[1], stored[2]}), (std::vector<int>{255, 0, 0}));
    MclImgFree(image);
    DeleteObject(copy);
    DeleteObject(section);
  }
  MCLIMG image = MclImgCreate();
  EXPECT_EQ(MclDIBToImg(image, nullptr), MCL_ERR_BITMAP);
  EXPECT_EQ(MclImgToDIB(image), nullptr);
  MclImgFree(image);
}

TEST(MclFiles, FormatsFollowTheNameForWritingAndTheContentForReading) {
  MCLIMG image = MclImgCreate();
  *image = pattern(6, 4, false);
  // A PNG named ".jpg" is still read as PNG; a Targa has no signature and is read as one.
  ASSERT_EQ(MclSimpleWriteImage(image, "C:\\pictures\\x.png", MCL_FMT_FROM_NAME, 100.0), MCL_ERR_OPEN);
  // The write above failed because the directory did not exist; the writer does not create one.
  std::filesystem::create_directories(ov_test::host("pictures"));
  ASSERT_EQ(MclSimpleWriteImage(image, "C:\\pictures\\x.png", MCL_FMT_FROM_NAME, 100.0), MCL_OK);
  // Now name and content disagree, which shows that automatic reading goes by the content.
  std::filesystem::rename(ov_test::host("pictures/x.png"), ov_test::host("pictures/x.jpg"));
  ASSERT_EQ(MclSimpleWriteImage(image, "C:\\pictures\\y.TGA", MCL_FMT_FROM_NAME, 100.0), MCL_OK);
  for (auto [name, format] : {std::pair{"C:\\pictures\\x.jpg", MCL_FMT_PNG}, {"C:\\pictures\\y.TGA", MCL_FMT_TGA}}) {
    MCLIMG back = MclImgCreate();
    ASSERT_EQ(MclSimpleReadImage(name, MCL_FMT_AUTO, back), MCL_OK) << name;
    int got = -1;
    MclImgGetInfo(back, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &got, nullptr);
    EXPECT_EQ(got, format);
    EXPECT_EQ(back->rgba, image->rgba) << name;
    MclImgFree(back);
  }
  // Unknown names and missing files fail without leaving anything behind.
  EXPECT_EQ(MclSimpleWriteImage(image, "C:\\pictures\\z.xyz", MCL_FMT_FROM_NAME, 100.0), MCL_ERR_FORMAT);
  // The name is a known one, as MclGetFileFmt shows below, but a video format cannot take a single
  // picture.
  EXPECT_EQ(MclSimpleWriteImage(image, "C:\\pictures\\z.avi", MCL_FMT_FROM_NAME, 100.0), MCL_ERR_FORMAT);
  EXPECT_EQ(MclSimpleReadImage("C:\\pictures\\missing.png", MCL_FMT_AUTO, image), MCL_ERR_OPEN);
  EXPECT_EQ(MclGetFileFmt("C:\\a.b\\movie.AVI"), MCL_FMT_AVI);
  // A dot in a directory name does not start an extension.
  EXPECT_EQ(MclGetFileFmt("C:\\a.png\\noextension"), MCL_FMT_FROM_NAME);
  size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(ov_test::host("pictures"))) ++files;
  // Only x.jpg and y.TGA may be there; a refused write that had already created its file would
  // raise the count.
  EXPECT_EQ(files, 2u);
  EXPECT_EQ(image->width, 6);  // a failed read leaves the picture
  MclImgFree(image);
}

}  // namespace
