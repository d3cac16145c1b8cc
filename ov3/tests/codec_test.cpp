// The BMP, JPEG, Targa and TIFF readers and writers: files they write are judged by ImageMagick and
// libtiff's tiffinfo, files those tools make are read back, hand-made files pin the layouts, and
// mutated files must never hurt a reader.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ov3/bitmap.h"
#include "ov3/image_file.h"
#include "ov_test_files.h"
#include "win32/crt.h"
#include "win32/paths.h"
#include "outside_tools.h"

namespace {

using ov_test::sandbox;
using ov_test::load;
using ov_test::save;

using Bytes = std::vector<BYTE>;

// A picture as the core keeps it: row 0 at the bottom, 1, 3 or 4 bytes a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  Bytes px;
  BYTE* at(int x, int y) { return &px[size_t((y * width + x) * channels)]; }
  const BYTE* at(int x, int y) const { return &px[size_t((y * width + x) * channels)]; }
};

// Every pixel different, so that a flipped or shifted row shows.
Picture pattern(int width, int height, int channels) {
  Picture p{width, height, channels, Bytes(size_t(width * height * channels))};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* c = p.at(x, y);
      c[0] = BYTE(x * 37 + y * 11);
      c[1] = BYTE(y * 53 + x * 5);
      c[2] = BYTE(x * y * 19 + 7);
      if (channels == 4) c[3] = BYTE(255 - x * 9 - y * 3);
    }
  return p;
}

Picture gradient(int width, int height) {
  Picture p{width, height, 3, Bytes(size_t(width * height * 3))};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* c = p.at(x, y);
      c[0] = BYTE(x * 255 / (width - 1));
      c[1] = BYTE(y * 255 / (height - 1));
      c[2] = 128;
    }
  return p;
}

struct BitmapFree {
  void operator()(_OV3_BITMAP* b) const { ov_free_bitmap(b); }
};
using BitmapPtr = std::unique_ptr<_OV3_BITMAP, BitmapFree>;

void set_path(_OV3_IMAGE_FILE* file, const std::string& host_path) {
  u16cpy_s(file->path, OV3_IMAGE_PATH_CHARS, ovw_windows_path(host_path).c_str());
}

// The writers' row source in these tests: rows of the picture being written.
const Picture* g_source = nullptr;

int picture_rows(_OV3_IMAGE_FILE*, _OV3_ROW_REQUEST* request) {
  const int bytes = request->layout == OV3_ROW_RGBA ? 4 : 3;
  for (int x = 0; x < g_source->width; ++x) {
    const BYTE* c = g_source->at(x, request->row);
    for (int i = 0; i < bytes; ++i) request->buffer[x * bytes + i] = i < g_source->channels ? c[i] : 255;
  }
  return 1;
}

int write_picture(const Picture& picture, int key, const std::string& host_path, int compression = 0) {
  _OV3_IMAGE_FILE file = {};
  ov_init_bitmap_format(key, &file);
  set_path(&file, host_path);
  file.width = picture.width;
  file.height = picture.height;
  file.channels = picture.channels == 4 ? 2 : 1;
  file.jpeg_compression = compression;
  file.row_source = picture_rows;
  g_source = &picture;
  return file.writer(&file);
}

BitmapPtr read_file(int key, const std::string& host_path) {
  _OV3_IMAGE_FILE file = {};
  ov_init_bitmap_format(key, &file);
  set_path(&file, host_path);
  return BitmapPtr(file.reader(&file));
}

#define REQUIRE_TOOL(tool) ASSERT_NO_FATAL_FAILURE(ov_test_require_tool(tool))

// A picture as a PAM file (top row first), which ImageMagick reads for its comparisons.
void save_pam(const Picture& p, const std::string& path) {
  std::ostringstream head;
  head << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH " << p.channels << "\nMAXVAL 255\nTUPLTYPE "
       << (p.channels == 4 ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
  const std::string h = head.str();
  Bytes bytes(h.begin(), h.end());
  for (int y = p.height - 1; y >= 0; --y) bytes.insert(bytes.end(), p.at(0, y), p.at(0, y) + p.width * p.channels);
  save(path, bytes);
}

// ImageMagick's own decoding of a file, as a picture with row 0 at the bottom.
Picture decode_with_imagemagick(const std::string& path, bool alpha) {
  const std::string pam = path + ".ref.pam";
  ov_test_run("convert -quiet '" + path + "' -auto-orient -depth 8 -type " + (alpha ? "TrueColorAlpha" : "TrueColor") + " pam:'" + pam + "'");
  const Bytes bytes = load(pam);
  Picture p;
  const std::string text(bytes.begin(), bytes.end());
  const size_t end = text.find("ENDHDR\n");
  if (end == std::string::npos) return p;
  std::istringstream head(text.substr(0, end));
  std::string word;
  while (head >> word) {
    if (word == "WIDTH") head >> p.width;
    if (word == "HEIGHT") head >> p.height;
    if (word == "DEPTH") head >> p.channels;
  }
  p.px.resize(size_t(p.width * p.height * p.channels));
  const BYTE* data = bytes.data() + end + 7;
  if (bytes.size() < end + 7 + p.px.size()) return Picture{};
  for (int y = 0; y < p.height; ++y)
    std::memcpy(p.at(0, p.height - 1 - y), data + size_t(y * p.width * p.channels), size_t(p.width * p.channels));
  return p;
}

// Pixels of a bitmap against a picture: the bitmap's channels (a grey bitmap against red), each
// within `tolerance`. Empty when they agree, else the first difference.
std::string differences(const _OV3_BITMAP& b, const Picture& p, int tolerance = 0) {
  if (b.width != p.width || b.height != p.height) return "size differs";
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < b.bytes_per_pixel && c < p.channels; ++c) {
        const int got = b.pixels[(y * b.width + x) * b.bytes_per_pixel + c];
        const int want = p.at(x, y)[c];
        if (std::abs(got - want) > tolerance) {
          std::ostringstream s;
          s << "pixel (" << x << ", " << y << ") channel " << c << ": " << got << " instead of " << want;
          return s.str();
        }
      }
  return "";
}

// Mean absolute difference of all channels of a 3-channel bitmap and picture.
double mean_error(const _OV3_BITMAP& b, const Picture& p) {
  if (b.width != p.width || b.height != p.height || b.bytes_per_pixel != 3 || p.channels != 3) return 1e9;
  double sum = 0;
  for (int i = 0; i < b.byte_size; ++i) sum += std::abs(int(b.pixels[i]) - int(p.px[size_t(i)]));
  return sum / b.byte_size;
}

void expect_consistent(const _OV3_BITMAP& b) {
  EXPECT_GT(b.width, 0);
  EXPECT_GT(b.height, 0);
  EXPECT_EQ(b.pixel_count, b.width * b.height);
  EXPECT_EQ(b.byte_size, b.pixel_count * b.bytes_per_pixel);
  EXPECT_EQ(b.bits_per_pixel, b.bytes_per_pixel * 8);
  EXPECT_GE(b.allocated_size, b.byte_size);
  EXPECT_NE(nullptr, b.pixels);
}

}  // namespace

TEST(Codecs, WrittenFilesAreReadByOtherProgramsAndByTheReaders) {
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("compare");
  REQUIRE_TOOL("tiffinfo");
  struct Case {
    int key;
    int channels;
    const char* file;
    const char* magick;  // ImageMagick's name of the format
    bool lossless;
  };
  const Case cases[] = {
      {OV3_FORMAT_JPEG, 3, "w.jpg", "JPEG", false}, {OV3_FORMAT_TARGA, 3, "w.tga", "TGA", true},
      {OV3_FORMAT_TARGA, 4, "wa.tga", "TGA", true}, {OV3_FORMAT_BMP, 3, "w.bmp", "BMP3", true},
      {OV3_FORMAT_TIF, 3, "w.tif", "TIFF", true},   {OV3_FORMAT_TIFF, 4, "wa.tiff", "TIFF", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // 13 pixels a row: 39 bytes, so BMP rows need padding. JPEG smooths colour detail away, so its
    // picture is a gradient that survives, but not upside down.
    const Picture picture = c.lossless ? pattern(13, 7, c.channels) : gradient(13, 7);
    const std::string path = sandbox(c.file);
    ASSERT_EQ(1, write_picture(picture, c.key, path));

    // Anything ImageMagick warns about shows in its output beside the answer.
    EXPECT_EQ(std::string("13 7 ") + c.magick, ov_test_run("identify -format '%w %h %m' '" + path + "'"));
    if (c.lossless) {
      const std::string reference = path + ".pam";
      save_pam(picture, reference);
      // Targa rows stand in the file's order in ImageMagick until it is told to orient them.
      const std::string oriented = path + ".oriented.pam";
      ov_test_run("convert -quiet '" + path + "' -auto-orient pam:'" + oriented + "'");
      EXPECT_EQ("0", ov_test_run("compare -quiet -metric AE '" + reference + "' '" + oriented + "' null:"));
    }
    if (c.key == OV3_FORMAT_TIF || c.key == OV3_FORMAT_TIFF) {
      int status = -1;
      const std::string info = ov_test_run("tiffinfo '" + path + "'", &status);
      EXPECT_EQ(0, status) << info;
      EXPECT_EQ(std::string::npos, info.find("arning")) << info;
      const bool alpha = c.channels == 4;
      for (const char* field :
           {"Image Width: 13 Image Length: 7", "Resolution: 72, 72 pixels/inch", "Bits/Sample: 8",
            "Compression Scheme: None", "Photometric Interpretation: RGB color", "Rows/Strip: 7",
            "Planar Configuration: single image plane", alpha ? "Samples/Pixel: 4" : "Samples/Pixel: 3",
            alpha ? "Extra Samples: 1<unassoc-alpha>" : "Image Width"})
        EXPECT_NE(std::string::npos, info.find(field)) << field << " not in\n" << info;
      if (!alpha) EXPECT_EQ(std::string::npos, info.find("Extra Samples")) << info;
    }

    BitmapPtr back = read_file(c.key, path);
    ASSERT_TRUE(back);
    expect_consistent(*back);
    EXPECT_EQ(c.lossless ? c.channels : 3, back->bytes_per_pixel);
    if (c.lossless) {
      EXPECT_EQ("", differences(*back, picture));
    } else {
      EXPECT_LT(mean_error(*back, picture), 4.0);
      Picture decoded = decode_with_imagemagick(path, false);
      _OV3_BITMAP theirs = {};
      theirs.width = decoded.width, theirs.height = decoded.height, theirs.bytes_per_pixel = 3;
      theirs.byte_size = int(decoded.px.size()), theirs.pixels = decoded.px.data();
      EXPECT_LT(mean_error(theirs, picture), 4.0);
    }
  }
}

TEST(Codecs, BmpRowsArePaddedToFourBytes) {
  const Picture picture = pattern(3, 2, 3);
  const std::string path = sandbox("pad.bmp");
  ASSERT_EQ(1, write_picture(picture, OV3_FORMAT_BMP, path));
  const Bytes f = load(path);
  auto le32 = [&](size_t at) { return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24; };
  ASSERT_EQ(80u, f.size());
  EXPECT_EQ(80, le32(2));
  EXPECT_EQ(56, le32(10));
  EXPECT_EQ(24, le32(34));
  for (int y = 0; y < 2; ++y) {
    const BYTE* row = &f[56 + 12 * size_t(y)];
    for (int x = 0; x < 3; ++x) {
      const BYTE* c = picture.at(x, y);
      EXPECT_EQ(c[2], row[3 * x]);
      EXPECT_EQ(c[1], row[3 * x + 1]);
      EXPECT_EQ(c[0], row[3 * x + 2]);
    }
    EXPECT_EQ(0, row[9] | row[10] | row[11]);
  }
}

TEST(Codecs, ReadsFilesMadeByImageMagick) {
  REQUIRE_TOOL("convert");
  // What the pixels must be: "" the picture itself; "=" ImageMagick's own decoding of the file,
  // where the format loses detail; else the picture as ImageMagick converts it with these options.
  // ImageMagick writes Targa rows top first whatever origin it states, so a bottom-up file is made
  // from the picture upside down.
  struct Case {
    const char* options;
    const char* file;  // with ImageMagick's format prefix where it matters
    int key;
    int kind;  // expected pixel kind; 0 refused
    const char* reference;
  };
  const Case cases[] = {
      {"-flip -compress RLE", "rle.tga", OV3_FORMAT_TARGA, OV3_PIXEL_KIND_RGB, ""},
      {"-orient TopLeft", "top.tga", OV3_FORMAT_TARGA, OV3_PIXEL_KIND_RGB, ""},
      {"-orient TopLeft -compress RLE", "toprle.tga", OV3_FORMAT_TARGA, OV3_PIXEL_KIND_RGB, ""},
      {"-flip -colorspace Gray -compress RLE", "grey.tga", OV3_FORMAT_TARGA, OV3_PIXEL_KIND_GREY, "-colorspace Gray"},
      {"-type Palette", "palette.tif", OV3_FORMAT_TIF, OV3_PIXEL_KIND_RGB, ""},
      {"-compress RLE", "packbits.tif", OV3_FORMAT_TIF, OV3_PIXEL_KIND_RGB, ""},
      {"-compress RLE -define tiff:endian=msb", "msb.tif", OV3_FORMAT_TIF, OV3_PIXEL_KIND_RGB, ""},
      {"-define tiff:rows-per-strip=2 -compress RLE", "strips.tif", OV3_FORMAT_TIF, OV3_PIXEL_KIND_RGB, ""},
      {"-colorspace Gray -define tiff:photometric=min-is-white", "white0.tif", OV3_FORMAT_TIF, OV3_PIXEL_KIND_RGB,
       "="},
      {"-alpha on -channel A -evaluate set 40% +channel", "alpha.tif", OV3_FORMAT_TIF, OV3_PIXEL_KIND_RGBA, "="},
      {"-depth 16", "deep.tif", OV3_FORMAT_TIF, 0, ""},
      {"-compress LZW", "lzw.tif", OV3_FORMAT_TIF, 0, ""},
      {"-interlace Plane", "planar.tif", OV3_FORMAT_TIF, 0, ""},  // planes, not pixels
      {"-type Bilevel", "BMP3:b1.bmp", OV3_FORMAT_BMP, OV3_PIXEL_KIND_GREY, "="},
      {"-colors 16 -compress None", "BMP3:b4.bmp", OV3_FORMAT_BMP, OV3_PIXEL_KIND_RGB, "="},
      {"-type Palette -compress None", "BMP3:b8.bmp", OV3_FORMAT_BMP, OV3_PIXEL_KIND_RGB, ""},
      {"", "BMP3:b24.bmp", OV3_FORMAT_BMP, OV3_PIXEL_KIND_RGB, ""},
      {"-define bmp:subtype=RGB555", "b555.bmp", OV3_FORMAT_BMP, OV3_PIXEL_KIND_RGB, "="},
      {"-define bmp:subtype=RGB565", "b565.bmp", OV3_FORMAT_BMP, OV3_PIXEL_KIND_RGB, "="},
      {"-alpha on -channel A -evaluate set 40% +channel", "b32.bmp", OV3_FORMAT_BMP, OV3_PIXEL_KIND_RGBA, "="},
      {"-type Palette -compress RLE", "BMP3:rle8.bmp", OV3_FORMAT_BMP, 0, ""},
      {"-colorspace Gray", "grey.jpg", OV3_FORMAT_JPEG, OV3_PIXEL_KIND_GREY, "="},
      {"-interlace Plane", "progressive.jpg", OV3_FORMAT_JPEG, OV3_PIXEL_KIND_RGB, "="},
      {"-colorspace CMYK", "cmyk.jpg", OV3_FORMAT_JPEG, 0, ""},
  };
  const Picture picture = pattern(7, 5, 3);
  const std::string original = sandbox("made.pam");
  save_pam(picture, original);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string file = c.file;
    const size_t colon = file.find(':');
    const std::string prefix = colon == std::string::npos ? "" : file.substr(0, colon + 1);
    const std::string path = sandbox(colon == std::string::npos ? file : file.substr(colon + 1));
    int status = -1;
    const std::string said = ov_test_run("convert '" + original + "' " + c.options + " '" + prefix + path + "'", &status);
    ASSERT_EQ(0, status) << said;

    BitmapPtr bitmap = read_file(c.key, path);
    if (!c.kind) {
      EXPECT_FALSE(bitmap);
      continue;
    }
    ASSERT_TRUE(bitmap);
    expect_consistent(*bitmap);
    EXPECT_EQ(c.kind, bitmap->pixel_kind);
    const bool alpha = c.kind == OV3_PIXEL_KIND_RGBA;
    Picture expected = picture;
    if (std::string(c.reference) == "=") {
      expected = decode_with_imagemagick(path, alpha);
    } else if (*c.reference) {
      const std::string converted = path + ".converted.pam";
      ov_test_run("convert '" + original + "' " + c.reference + " pam:'" + converted + "'");
      expected = decode_with_imagemagick(converted, alpha);
    }
    // JPEG decoders may round their colour conversion differently by a step.
    EXPECT_EQ("", differences(*bitmap, expected, c.key == OV3_FORMAT_JPEG ? 2 : 0));
  }
}

namespace {

// An uncompressed Targa of the picture with the given descriptor, pixels in the order it states.
Bytes targa_of(const Picture& p, int descriptor) {
  Bytes f(18, 0);
  f[2] = p.channels == 1 ? 3 : 2;
  f[12] = BYTE(p.width), f[14] = BYTE(p.height);
  f[16] = BYTE(p.channels * 8);
  f[17] = BYTE(descriptor);
  for (int i = 0; i < p.height; ++i) {
    const int y = descriptor & 0x20 ? p.height - 1 - i : i;
    for (int j = 0; j < p.width; ++j) {
      const int x = descriptor & 0x10 ? p.width - 1 - j : j;
      const BYTE* c = p.at(x, y);
      if (p.channels == 1) {
        f.push_back(c[0]);
      } else {
        f.insert(f.end(), {c[2], c[1], c[0]});
        if (p.channels == 4) f.push_back(c[3]);
      }
    }
  }
  return f;
}

// A hand-made file and the picture it must read as (null: refused).
struct Fixture {
  const char* name;
  Bytes file;
  const Picture* expected;
};

template <size_t N>
void expect_fixtures(int key, const char* name, const Fixture (&cases)[N]) {
  for (const Fixture& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sandbox(name);
    save(path, c.file);
    BitmapPtr bitmap = read_file(key, path);
    if (!c.expected) {
      EXPECT_FALSE(bitmap);
      continue;
    }
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(c.expected->channels, bitmap->bytes_per_pixel);
    EXPECT_EQ("", differences(*bitmap, *c.expected));
  }
}

Picture picture_of(int width, int height, int channels, std::initializer_list<int> values) {
  Picture p{width, height, channels, Bytes(values.begin(), values.end())};
  return p;
}

}  // namespace

TEST(Codecs, TargaOriginsRunsAndRefusals) {
  const Picture rgb = pattern(3, 2, 3);
  const Picture rgba = pattern(3, 2, 4);
  // Runs carry across rows: a run of four pixels fills row 0 and starts row 1.
  const Bytes crossing_run = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0,
                              0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
  const Picture crossing = picture_of(3, 2, 3, {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7});
  // 16-bit pixels: five bits a channel, each times 8; the top bit is ignored.
  const Bytes sixteen = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0, 0x1F, 0xFC, 0xE0, 0x03};
  const Picture sixteen_px = picture_of(2, 1, 3, {248, 0, 248, 0, 248, 0});
  Bytes colour_mapped = targa_of(rgb, 0);
  colour_mapped[2] = 1;
  Bytes truncated = targa_of(rgb, 0);
  truncated.pop_back();
  Bytes truncated_run = crossing_run;
  truncated_run.resize(truncated_run.size() - 3);

  const Fixture cases[] = {
      {"bottom-up", targa_of(rgb, 0x00), &rgb},
      {"top-down", targa_of(rgb, 0x20), &rgb},
      {"right to left", targa_of(rgb, 0x10), &rgb},
      {"top-down right to left", targa_of(rgb, 0x30), &rgb},
      {"with alpha", targa_of(rgba, 0x28), &rgba},
      {"run crossing a row", crossing_run, &crossing},
      {"16 bits", sixteen, &sixteen_px},
      {"colour-mapped", colour_mapped, nullptr},
      {"truncated", truncated, nullptr},
      {"truncated run", truncated_run, nullptr},
  };
  expect_fixtures(OV3_FORMAT_TARGA, "fixture.tga", cases);
}

namespace {

void put16(Bytes& f, size_t at, unsigned v) {
  f[at] = BYTE(v), f[at + 1] = BYTE(v >> 8);
}
void put32(Bytes& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + size_t(i)] = BYTE(v >> (8 * i));
}

// A BMP with a 40-byte header (or a 12-byte core header), its colour table and the rows given.
Bytes bmp_of(int width, int height, int bits, int compression, const Bytes& table, const Bytes& rows,
             bool core = false) {
  const size_t header = core ? 26 : 54;
  Bytes f(header, 0);
  f[0] = 'B', f[1] = 'M';
  put32(f, 10, uint32_t(header + table.size()));
  put32(f, 14, core ? 12 : 40);
  if (core) {
    put16(f, 18, unsigned(width)), put16(f, 20, unsigned(height)), put16(f, 22, 1), put16(f, 24, unsigned(bits));
  } else {
    put32(f, 18, uint32_t(width)), put32(f, 22, uint32_t(height)), put16(f, 26, 1), put16(f, 28, unsigned(bits));
    put32(f, 30, uint32_t(compression));
  }
  f.insert(f.end(), table.begin(), table.end());
  f.insert(f.end(), rows.begin(), rows.end());
  // The reader wants 54 header bytes even from a core-header file.
  if (f.size() < 54) f.resize(54, 0);
  put32(f, 2, uint32_t(f.size()));
  return f;
}

}  // namespace

TEST(Codecs, BmpHeadersAndBitDepths) {
  // Core header, 8 bits: 256 three-byte entries (blue, green, red) from byte 26.
  Bytes core_table(768, 0);
  core_table[3 * 1] = 30, core_table[3 * 1 + 1] = 20, core_table[3 * 1 + 2] = 10;
  core_table[3 * 255] = 3, core_table[3 * 255 + 1] = 2, core_table[3 * 255 + 2] = 1;
  const Picture core_px = picture_of(2, 1, 3, {10, 20, 30, 1, 2, 3});
  // 16 bits without masks are 5-5-5.
  const Picture rgb555 = picture_of(2, 1, 3, {255, 0, 0, 0, 132, 255});
  // 32 bits without masks are blue, green, red and a byte that carries nothing: opaque.
  const Picture rgbx = picture_of(1, 1, 4, {30, 20, 10, 255});
  Bytes bitfields = bmp_of(1, 1, 32, 3, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}, {1, 2, 3, 4});
  const Picture bitfields_px = picture_of(1, 1, 4, {3, 2, 1, 255});
  Bytes too_wide = bmp_of(2, 1, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0});
  put32(too_wide, 18, 0x40000000);
  // Row bytes times rows beyond 64 bits: refused before anything is computed from them.
  Bytes overflowing = bmp_of(1, 1, 32, 0, {}, {1, 2, 3, 4});
  put32(overflowing, 18, 0x7FFFFFFF), put32(overflowing, 22, 0x7FFFFFFF);

  const Fixture cases[] = {
      {"core header 8 bits", bmp_of(2, 1, 8, 0, core_table, {1, 255, 0, 0}, true), &core_px},
      {"16 bits 5-5-5", bmp_of(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x02}), &rgb555},
      {"32 bits 8-8-8-x", bmp_of(1, 1, 32, 0, {}, {10, 20, 30, 99}), &rgbx},
      {"32 bits with masks", bitfields, &bitfields_px},
      {"run-length 8 bits", bmp_of(2, 1, 8, 1, Bytes(1024, 0), {0, 0, 0, 0}), nullptr},
      {"masks on 24 bits", bmp_of(1, 1, 24, 3, {}, {1, 2, 3, 0}), nullptr},
      {"top-down", bmp_of(1, -1, 24, 0, {}, {1, 2, 3, 0}), nullptr},
      {"short rows", bmp_of(2, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0}), nullptr},
      {"width beyond the file", too_wide, nullptr},
      {"sizes whose product overflows", overflowing, nullptr},
  };
  expect_fixtures(OV3_FORMAT_BMP, "fixture.bmp", cases);
}

namespace {

// A little-endian TIFF of 8-bit samples in one strip: width x height, its photometric kind, an
// optional colour map (16-bit entries, all reds, then greens, then blues) and the strip as given.
Bytes tiff_of(uint32_t width, uint32_t height, unsigned samples, unsigned photometric, unsigned compression,
              const std::vector<unsigned>& colour_map, const Bytes& strip) {
  struct Tag {
    unsigned tag, type;
    uint32_t count, value;
  };
  const bool mapped = !colour_map.empty();
  const unsigned entries = mapped ? 10 : 9;
  const uint32_t map_at = 8 + 2 + 12 * entries + 4;
  const uint32_t strip_at = map_at + uint32_t(2 * colour_map.size());
  std::vector<Tag> tags = {{256, 4, 1, width},          {257, 4, 1, height},
                           {258, 3, 1, 8},              {259, 3, 1, compression},
                           {262, 3, 1, photometric},    {273, 4, 1, strip_at},
                           {277, 3, 1, samples},        {278, 4, 1, height},
                           {279, 4, 1, uint32_t(strip.size())}};
  if (mapped) tags.push_back({320, 3, uint32_t(colour_map.size()), map_at});
  Bytes f(strip_at, 0);
  f[0] = f[1] = 'I';
  put16(f, 2, 42);
  put32(f, 4, 8);
  put16(f, 8, entries);
  for (size_t i = 0; i < tags.size(); ++i) {
    const size_t at = 10 + 12 * i;
    put16(f, at, tags[i].tag), put16(f, at + 2, tags[i].type), put32(f, at + 4, tags[i].count);
    if (tags[i].type == 3 && tags[i].count == 1) put16(f, at + 8, tags[i].value);
    else put32(f, at + 8, tags[i].value);
  }
  for (size_t i = 0; i < colour_map.size(); ++i) put16(f, map_at + 2 * i, colour_map[i]);
  f.insert(f.end(), strip.begin(), strip.end());
  return f;
}

}  // namespace

// Colour map entries are 16 bits: the byte that counts is the high one, whatever the low one holds.
// ImageMagick's reading of the same file is the judge.
TEST(Codecs, TiffColourMapEntriesAreSixteenBits) {
  std::vector<unsigned> map(768, 0);
  const unsigned reds[3] = {0x1234, 0xFF00, 0x0040}, greens[3] = {0x8070, 0x00FF, 0x7F10},
                 blues[3] = {0x2001, 0xC03F, 0xFFFF};
  for (int i = 0; i < 3; ++i) map[i] = reds[i], map[256 + i] = greens[i], map[512 + i] = blues[i];
  const std::string path = sandbox("palette.tif");
  save(path, tiff_of(3, 1, 1, 3, 1, map, {0, 1, 2}));
  BitmapPtr bitmap = read_file(OV3_FORMAT_TIF, path);
  ASSERT_TRUE(bitmap);
  const Picture expected = picture_of(3, 1, 3, {0x12, 0x80, 0x20, 0xFF, 0x00, 0xC0, 0x00, 0x7F, 0xFF});
  EXPECT_EQ("", differences(*bitmap, expected));
  REQUIRE_TOOL("convert");
  EXPECT_EQ("", differences(*bitmap, decode_with_imagemagick(path, false), 1));
}

// Files of the writer's earlier layout (seven entries out of tag order, no strip byte counts, the
// bits per sample at 98 and the pixels at 104, or 106 with alpha) still read.
TEST(Codecs, TiffFilesOfTheEarlierFixedLayoutStillRead) {
  for (const int channels : {3, 4}) {
    SCOPED_TRACE(channels);
    const Picture picture = pattern(5, 3, channels);
    const uint32_t data_at = channels == 4 ? 106 : 104;
    Bytes f(data_at, 0);
    f[0] = f[1] = 'I';
    put16(f, 2, 42), put32(f, 4, 8), put16(f, 8, 7);
    const uint32_t entries[7][4] = {{277, 3, 1, uint32_t(channels)}, {258, 3, uint32_t(channels), 98},
                                    {256, 4, 1, 5},                  {257, 4, 1, 3},
                                    {278, 4, 1, 3},                  {262, 3, 1, 2},
                                    {273, 4, 1, data_at}};
    for (size_t i = 0; i < 7; ++i) {
      const size_t at = 10 + 12 * i;
      put16(f, at, entries[i][0]), put16(f, at + 2, entries[i][1]), put32(f, at + 4, entries[i][2]);
      put32(f, at + 8, entries[i][3]);
    }
    for (int i = 0; i < channels; ++i) put16(f, 98 + 2 * size_t(i), 8);
    for (int y = picture.height - 1; y >= 0; --y)
      f.insert(f.end(), picture.at(0, y), picture.at(0, y) + picture.width * channels);
    const std::string path = sandbox("earlier.tif");
    save(path, f);
    BitmapPtr bitmap = read_file(OV3_FORMAT_TIF, path);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(channels, bitmap->bytes_per_pixel);
    EXPECT_EQ("", differences(*bitmap, picture));
  }
}

// A header within what the file holds but past the system's bound on pictures read from files
// (16384 x 8193 grey pixels in a 2 MB PackBits file) is refused before the picture is allocated;
// the same form with fewer rows is read.
TEST(Codecs, PicturesBeyondTheBoundAreRefused) {
  auto packbits_file = [](uint32_t width, uint32_t height) {
    Bytes row;
    for (uint32_t x = 0; x < width; x += 128) row.push_back(0x81), row.push_back(BYTE(x >> 7));
    Bytes strip;
    for (uint32_t y = 0; y < height; ++y) strip.insert(strip.end(), row.begin(), row.end());
    return tiff_of(width, height, 1, 1, 32773, {}, strip);
  };
  const std::string path = sandbox("large.tif");
  save(path, packbits_file(16384, 8193));
  EXPECT_FALSE(read_file(OV3_FORMAT_TIF, path));
  save(path, packbits_file(16384, 64));
  BitmapPtr bitmap = read_file(OV3_FORMAT_TIF, path);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels[3 * 200], 1);  // the second run of the top row

  // A JPEG of a few hundred bytes whose frame header claims 23000 x 23000 pixels.
  const std::string jpeg = sandbox("claim.jpg");
  ASSERT_EQ(1, write_picture(pattern(9, 6, 3), OV3_FORMAT_JPEG, jpeg));
  Bytes claim = load(jpeg);
  size_t frame = 0;
  for (size_t i = 2; i + 9 < claim.size() && !frame; ++i)
    if (claim[i] == 0xFF && (claim[i + 1] == 0xC0 || claim[i + 1] == 0xC2)) frame = i;
  ASSERT_NE(frame, 0u);
  for (size_t at : {frame + 5, frame + 7}) claim[at] = BYTE(23000 >> 8), claim[at + 1] = BYTE(23000 & 0xFF);
  save(jpeg, claim);
  EXPECT_FALSE(read_file(OV3_FORMAT_JPEG, jpeg));
}

TEST(Codecs, JpegCompressionLowersQualityAndDamagedFilesFail) {
  const Picture picture = pattern(40, 30, 3);
  const std::string best = sandbox("best.jpg"), small = sandbox("small.jpg");
  ASSERT_EQ(1, write_picture(picture, OV3_FORMAT_JPEG, best, 0));
  ASSERT_EQ(1, write_picture(picture, OV3_FORMAT_JPEG, small, 75));
  const Bytes whole = load(best);
  EXPECT_LT(load(small).size(), whole.size());

  // Cut in the middle of the entropy-coded data: libjpeg would make up the rest; the reader fails.
  const std::string cut = sandbox("cut.jpg");
  save(cut, Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)));
  EXPECT_FALSE(read_file(OV3_FORMAT_JPEG, cut));
  save(cut, Bytes(whole.begin(), whole.begin() + 100));
  EXPECT_FALSE(read_file(OV3_FORMAT_JPEG, cut));
  Bytes damaged = whole;
  for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i) damaged[i] = 0xFF;
  save(cut, damaged);
  EXPECT_FALSE(read_file(OV3_FORMAT_JPEG, cut));
  // The process goes on reading good files.
  EXPECT_TRUE(read_file(OV3_FORMAT_JPEG, best));
}

TEST(Codecs, WritersReportFailedWrites) {
  const Picture picture = pattern(64, 64, 3);
  const int keys[] = {OV3_FORMAT_JPEG, OV3_FORMAT_TARGA, OV3_FORMAT_BMP, OV3_FORMAT_TIF};
  for (int key : keys) {
    SCOPED_TRACE(key);
    // Opens, then every write fails for want of space.
    if (FILE* full = std::fopen("/dev/full", "wb")) {
      std::fclose(full);
      EXPECT_EQ(0, write_picture(picture, key, "/dev/full"));
    }
    EXPECT_EQ(0, write_picture(picture, key, sandbox("no such folder/x.img")));
  }
}

TEST(Codecs, ReadersSurviveMutatedFiles) {
  // Seeds: every writer's output, the hand-made layouts, and files ImageMagick makes when it is here.
  struct Seed {
    std::string path;
    int key;
  };
  std::vector<Seed> seeds;
  const Picture rgb = pattern(9, 6, 3), rgba = pattern(9, 6, 4);
  const struct {
    const Picture* picture;
    int key;
    const char* name;
  } written[] = {{&rgb, OV3_FORMAT_JPEG, "s.jpg"}, {&rgb, OV3_FORMAT_TARGA, "s.tga"}, {&rgba, OV3_FORMAT_TARGA, "sa.tga"},
                 {&rgb, OV3_FORMAT_BMP, "s.bmp"},  {&rgb, OV3_FORMAT_TIF, "s.tif"},   {&rgba, OV3_FORMAT_TIF, "sa.tif"}};
  for (const auto& w : written) {
    seeds.push_back({sandbox(w.name), w.key});
    ASSERT_EQ(1, write_picture(*w.picture, w.key, seeds.back().path));
  }
  Bytes table(768, 7);
  save(sandbox("core.bmp"), bmp_of(3, 2, 8, 0, table, {1, 2, 3, 0, 4, 5, 6, 0}, true));
  seeds.push_back({sandbox("core.bmp"), OV3_FORMAT_BMP});
  save(sandbox("rle.tga"), {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20, 0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9});
  seeds.push_back({sandbox("rle.tga"), OV3_FORMAT_TARGA});
  REQUIRE_TOOL("convert");
  {
    save_pam(rgb, sandbox("seed.pam"));
    const struct {
      const char* options;
      const char* file;
      int key;
    } made[] = {{"-type Palette -compress RLE -define tiff:endian=msb", "m.tif", OV3_FORMAT_TIF},
                {"-define tiff:rows-per-strip=2", "ms.tif", OV3_FORMAT_TIF},
                {"-colors 16 -compress None", "BMP3:m4.bmp", OV3_FORMAT_BMP},
                {"-type Bilevel", "BMP3:m1.bmp", OV3_FORMAT_BMP},
                {"-define bmp:subtype=RGB565", "m16.bmp", OV3_FORMAT_BMP},
                {"-interlace Plane", "mp.jpg", OV3_FORMAT_JPEG},
                {"-colorspace Gray", "mg.jpg", OV3_FORMAT_JPEG}};
    for (const auto& m : made) {
      std::string file = m.file;
      const size_t colon = file.find(':');
      const std::string name = colon == std::string::npos ? file : file.substr(colon + 1);
      ov_test_run("convert '" + sandbox("seed.pam") + "' " + m.options + " '" + file.substr(0, colon + 1) + sandbox(name) + "'");
      if (!load(sandbox(name)).empty()) seeds.push_back({sandbox(name), m.key});
    }
  }

  const int keys[] = {OV3_FORMAT_JPEG, OV3_FORMAT_TARGA, OV3_FORMAT_BMP, OV3_FORMAT_TIF};
  const std::string mutant = sandbox("mutant");
  crt_srand(600);
  int accepted = 0, total = 0;
  for (const Seed& seed : seeds) {
    const Bytes original = load(seed.path);
    ASSERT_FALSE(original.empty()) << seed.path;
    for (int round = 0; round < 150; ++round) {
      Bytes f = original;
      const size_t head = f.size() < 128 ? f.size() : 128;
      switch (crt_rand() % 4) {
        case 0:  // a few bit flips anywhere
          for (int n = 1 + crt_rand() % 4; n > 0; --n) f[(size_t(crt_rand()) << 15 | size_t(crt_rand())) % f.size()] ^= BYTE(1 << (crt_rand() % 8));
          break;
        case 1:  // cut short
          f.resize(size_t(crt_rand()) % f.size());
          break;
        case 2: {  // a size or offset field in the header replaced by an extreme value
          static const uint32_t extremes[] = {0, 1, 0xFF, 0xFFFF, 0x8000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 40000};
          const uint32_t v = extremes[crt_rand() % 9];
          const size_t at = size_t(crt_rand()) % head;
          for (size_t i = 0; i < 4 && at + i < f.size(); ++i) f[at + i] = BYTE(v >> (8 * i));
          break;
        }
        default:  // a header byte set at random
          f[size_t(crt_rand()) % head] = BYTE(crt_rand());
          break;
      }
      save(mutant, f);
      for (int key : keys) {
        BitmapPtr bitmap = read_file(key, mutant);
        ++total;
        if (bitmap) {
          ++accepted;
          expect_consistent(*bitmap);
        }
      }
    }
  }
  // Mutants that stay valid files are read; the run is not all refusals.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(total, 4 * 2000);
}
