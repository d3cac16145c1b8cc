// Image buffers: layout, pixel addressing at each sampling, pixel encodings, the stored header and
// allocation failures.
#include "ov3/image_buffer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "image/gamma.h"
#include "image/row_handover.h"
#include "ov3/document.h"
#include "ov3/memory.h"

namespace {

// unique_ptr calls this for non-null pointers only, so a failed allocation held in a Buffer needs
// no special case.
struct BufferDeleter {
  void operator()(_OV3_IMAGE_BUFFER* buffer) const { ov_destroy_image_buffer(buffer); }
};
using Buffer = std::unique_ptr<_OV3_IMAGE_BUFFER, BufferDeleter>;

Buffer make(int width, int height, int kind) { return Buffer(ov_new_image_buffer(width, height, kind)); }

// Fields not named here, flags and display among them, start at zero. Leaving out the background
// arguments gives a surface-only pixel.
_OV3_PIXEL_COMPONENTS components(float sr, float sg, float sb, float br = 0, float bg = 0, float bb = 0,
                                 float indirect = 0) {
  _OV3_PIXEL_COMPONENTS c{};
  c.surface[0] = sr, c.surface[1] = sg, c.surface[2] = sb;
  c.background[0] = br, c.background[1] = bg, c.background[2] = bb;
  c.indirect = indirect;
  return c;
}

// Compares bytes, so a float plane passes only if it holds +0.0; -0.0 has its sign bit set.
bool all_zero(const void* block, size_t bytes) {
  const BYTE* b = static_cast<const BYTE*>(block);
  for (size_t i = 0; i < bytes; ++i)
    if (b[i]) return false;
  return true;
}

// A row has width + 8 slots and a buffer height + 4 rows. For 10 x 3 packed that is 18 x 5 = 90
// bytes a row and 90 x 7 = 630 in total; the display kind gives 18 x 4 = 72 and 504. A 0 x 0 image
// is still a real buffer of 40 x 4 = 160 bytes.
TEST(ImageBuffer, LayoutOfRowsSlotsAndKinds) {
  struct Case {
    int width, height, kind;
    int bytes_per_pixel, row_stride, data_size, plane_row_length;
  };
  const Case cases[] = {
      {10, 3, OV3_IMAGE_PACKED, 5, 90, 630, 18},
      {10, 3, OV3_IMAGE_DISPLAY, 4, 72, 504, 18},
      {10, 3, 2, 5, 90, 630, 18},  // any kind but the display kind is packed
      {1, 1, OV3_IMAGE_PACKED, 5, 45, 225, 9},
      {0, 0, OV3_IMAGE_PACKED, 5, 40, 160, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " kind " << c.kind);
    Buffer b = make(c.width, c.height, c.kind);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, c.kind);
    EXPECT_EQ(b->width, c.width);
    EXPECT_EQ(b->height, c.height);
    EXPECT_EQ(b->bytes_per_pixel, c.bytes_per_pixel);
    EXPECT_EQ(b->row_stride, c.row_stride);
    EXPECT_EQ(b->data_size, c.data_size);
    EXPECT_EQ(b->plane_row_length, c.plane_row_length);
    EXPECT_EQ(b->plane_flags, 0);
    EXPECT_EQ(b->alpha, nullptr);
    EXPECT_EQ(b->material_ids, nullptr);
    EXPECT_EQ(b->distances, nullptr);
    ASSERT_NE(b->pixels, nullptr);
    EXPECT_TRUE(all_zero(b->pixels, c.data_size));

    // Height + 4 rows; slot 0 of each is its signature, pixel x is slot x + 1.
    for (int row = 0; row < c.height + 4; ++row) {
      BYTE* signature = ov_image_buffer_signature(b.get(), row);
      EXPECT_EQ(signature, b->pixels + row * c.row_stride);
      EXPECT_EQ(ov_image_buffer_skip_pixels(b.get(), signature, 1), ov_image_buffer_pixel(b.get(), 0, row));
      // Pixel width + 6 is slot width + 7, the last of the row. ov_image_buffer_pixel does plain
      // address arithmetic here, beyond the image's width and height, unlike
      // ov_image_buffer_pixel_ex, which returns null outside.
      EXPECT_EQ(ov_image_buffer_pixel(b.get(), c.width + 6, row), signature + (c.width + 7) * c.bytes_per_pixel);
    }
  }
}

// Method 2 selects the display kind. Bit 0x10 of env_flags asks for the alpha plane, bits 0x8000
// and 0x10000 of raytrace_flags for the material and distance planes. The last case sets the lower
// bits of both words and must get no plane.
TEST(ImageBuffer, DocumentChoosesKindAndPlanes) {
  auto doc = std::make_unique<_OV3_DOCUMENT>();
  struct Case {
    int render_method, env_flags, raytrace_flags;
    int kind, plane_flags;
  };
  const Case cases[] = {
      {0, 0, 0, OV3_IMAGE_PACKED, 0},
      {2, 0, 0, OV3_IMAGE_DISPLAY, 0},
      {1, 0x10, 0, OV3_IMAGE_PACKED, OV3_IMAGE_ALPHA_PLANE},
      {0, 0, 0x8000, OV3_IMAGE_PACKED, OV3_IMAGE_MATERIAL_PLANE},
      {0, 0, 0x10000, OV3_IMAGE_PACKED, OV3_IMAGE_DISTANCE_PLANE},
      {2, ~0, 0x18000, OV3_IMAGE_DISPLAY, 7},
      {0, 0x0f, 0x7fff, OV3_IMAGE_PACKED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.render_method << " env " << c.env_flags << " trace "
                                    << c.raytrace_flags);
    // The document is shared by the cases, so all three fields are set each time; otherwise a flag
    // from the case before would leak into this one.
    doc->render_method = c.render_method;
    doc->env_flags = c.env_flags;
    doc->raytrace_flags = c.raytrace_flags;
    Buffer b(new_image_buffer(doc.get(), 6, 5));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, c.kind);
    EXPECT_EQ(b->plane_flags, c.plane_flags);
    // Planes have the padding of the pixel rows: 14 x 9 = 126 entries for 6 x 5, of one byte, one
    // WORD or one float each.
    const int entries = (6 + 8) * (5 + 4);
    EXPECT_EQ(b->alpha != nullptr, (c.plane_flags & OV3_IMAGE_ALPHA_PLANE) != 0);
    EXPECT_EQ(b->material_ids != nullptr, (c.plane_flags & OV3_IMAGE_MATERIAL_PLANE) != 0);
    EXPECT_EQ(b->distances != nullptr, (c.plane_flags & OV3_IMAGE_DISTANCE_PLANE) != 0);
    if (b->alpha) {
      EXPECT_TRUE(all_zero(b->alpha, entries));
    }
    if (b->material_ids) {
      EXPECT_TRUE(all_zero(b->material_ids, entries * sizeof(WORD)));
    }
    if (b->distances) {
      EXPECT_TRUE(all_zero(b->distances, entries * sizeof(float)));
    }
  }
}

// A 10 x 8 buffer with all three planes, as a ray trace that asks for them gets it.
struct PlanesFixture : ::testing::Test {
  Buffer b;
  // The document is gone when SetUp returns, so the tests also depend on the buffer not needing it
  // after creation. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    auto doc = std::make_unique<_OV3_DOCUMENT>();
    doc->env_flags = 0x10;
    doc->raytrace_flags = 0x18000;
    b.reset(new_image_buffer(doc.get(), 10, 8));
    ASSERT_NE(b, nullptr);
  }
  // The signature decides how ov_image_buffer_pixel_ex reads the row, so a test signs a row before
  // asking for its pixels.
  void sign(int row, BYTE signature) { *ov_image_buffer_signature(b.get(), row) = signature; }
};

using PixelAddress = PlanesFixture;

// Both coordinates round down to a multiple of the row's grid: on the 4 grid (5, 6) reads (4, 4),
// on the 2 grid (3, 7) reads (2, 6).
TEST_F(PixelAddress, PixelExSnapsToTheRowsSampling) {
  struct Case {
    BYTE signature;
    int x, y;
    int px, py;  // the pixel read
  };
  const Case cases[] = {
      {OV3_ROW_GRID4, 5, 6, 4, 4}, {OV3_ROW_GRID2, 5, 6, 4, 6}, {OV3_ROW_FULL, 5, 6, 5, 6},
      {OV3_ROW_GRID4, 9, 7, 8, 4}, {OV3_ROW_GRID2, 3, 7, 2, 6}, {OV3_ROW_FULL, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "signature " << int(c.signature) << " (" << c.x << ", " << c.y << ")");
    // The row asked for is signed, not the one read: with (5, 6) on the 4 grid, row 6 carries the
    // mark and the pixel comes from row 4.
    sign(c.y, c.signature);
    _OV3_PIXEL_POINTERS p{};
    p.reserved = 99;
    BYTE* pixel = ov_image_buffer_pixel_ex(b.get(), c.x, c.y, &p);
    EXPECT_EQ(pixel, b->pixels + c.py * b->row_stride + (c.px + 1) * 5);
    EXPECT_EQ(pixel, ov_image_buffer_pixel(b.get(), c.px, c.py));
    // Planes have no signature slot, so the column is px, not px + 1, and a plane row is 10 + 8 =
    // 18 entries. Pixel (4, 4) is entry 76 of the planes but byte 4 x 90 + 5 x 5 = 385 of the
    // pixels.
    const int entry = c.py * 18 + c.px;
    EXPECT_EQ(p.pixel, pixel);
    EXPECT_EQ(p.alpha, b->alpha + entry);
    EXPECT_EQ(p.material_id, b->material_ids + entry);
    EXPECT_EQ(p.distance, b->distances + entry);
    // A successful lookup leaves reserved as the caller set it; the unsampled and outside cases of
    // the next test clear the whole struct.
    EXPECT_EQ(p.reserved, 99);
    EXPECT_EQ(ov_image_buffer_pixel_ex(b.get(), c.x, c.y, nullptr), pixel);
  }
}

TEST_F(PixelAddress, UnsampledRowsShowOneZeroPixelAndOutsideIsNull) {
  sign(2, OV3_ROW_UNSAMPLED);
  sign(3, 7);  // no known sampling
  // Fills the struct with a non-zero pattern, so a lookup that left it alone would fail the
  // all_zero checks.
  auto filled = [] {
    _OV3_PIXEL_POINTERS p;
    std::memset(&p, 0xab, sizeof p);
    return p;
  };
  _OV3_PIXEL_POINTERS p = filled();
  // The caller still gets a readable pixel from the return value while every pointer in p is null,
  // so code that goes on to the planes must test them.
  BYTE* zero = ov_image_buffer_pixel_ex(b.get(), 1, 2, &p);
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(all_zero(&p, sizeof p));
  // Shared by every unsampled pixel, and zero for the slot after it too, where the passes keep the
  // identity of the object hit.
  EXPECT_EQ(ov_image_buffer_pixel_ex(b.get(), 9, 3, nullptr), zero);
  // Ten bytes are two packed slots: the pixel and the one after it.
  EXPECT_TRUE(all_zero(zero, 10));
  EXPECT_TRUE(zero < b->pixels || zero >= b->pixels + b->data_size);

  // Row 0 is signed as full so that the null for x = 10 or -1 can come only from the bounds, not
  // from an unsampled row.
  sign(0, OV3_ROW_FULL);
  const int outside[][2] = {{10, 0}, {-1, 0}, {0, 8}, {0, -1}};
  for (const auto& o : outside) {
    p = filled();
    EXPECT_EQ(ov_image_buffer_pixel_ex(b.get(), o[0], o[1], &p), nullptr) << o[0] << ", " << o[1];
    EXPECT_TRUE(all_zero(&p, sizeof p));
  }
}

TEST(ImageBuffer, AbsentPlanesLeaveTheCallersEntriesAndCursor) {
  auto doc = std::make_unique<_OV3_DOCUMENT>();
  doc->env_flags = 0x10;           // alpha
  doc->raytrace_flags = 0x10000;   // distance
  Buffer b(new_image_buffer(doc.get(), 4, 4));
  ASSERT_NE(b, nullptr);
  *ov_image_buffer_signature(b.get(), 1) = OV3_ROW_FULL;
  // The entry for the plane that is missing keeps what the caller put there, so callers must
  // preset it, usually to null, before they test it.
  WORD mine = 0;
  _OV3_PIXEL_POINTERS p{};
  p.material_id = &mine;
  ov_image_buffer_pixel_ex(b.get(), 2, 1, &p);
  // Entry 14 is row 1 x (4 + 8) + column 2.
  EXPECT_EQ(p.alpha, b->alpha + 14);
  EXPECT_EQ(p.distance, b->distances + 14);
  EXPECT_EQ(p.material_id, &mine);

  // The first number counts bytes of the pixel block, the others entries of the alpha, material
  // and distance planes. Three pixels on, the first goes 5 + 3 x 5 = 20 and the planes present 1 +
  // 3 = 4; the absent material plane stays at 1.
  int cursor[4] = {5, 1, 1, 1};
  EXPECT_EQ(ov_image_buffer_advance_cursor(b.get(), cursor, 3), 1);
  EXPECT_EQ(cursor[0], 20);
  EXPECT_EQ(cursor[1], 4);
  EXPECT_EQ(cursor[2], 1);
  EXPECT_EQ(cursor[3], 4);
}

// The first byte is 64 plus the exponent of the largest channel, with 0x80 added for a background
// pixel; the next three are mantissas. White has exponent 1 and a step of 1/128, so 1 packs as 128
// and reads back as 128.5 / 128 = 1.00390625. When surface and background are both present the
// result, 3, says so, but the pixel holds only their sum and unpacks as surface.
TEST(PackedPixel, WorkedValues) {
  struct Case {
    const char* what;
    _OV3_PIXEL_COMPONENTS in;
    BYTE bytes[4];
    int stored;
    int flags;
    float surface[3];
    float background[3];
  };
  const Case cases[] = {
      {"white", components(1, 1, 1), {65, 128, 128, 128}, 1, 1, {1.00390625f, 1.00390625f, 1.00390625f}, {}},
      {"background only", components(0, 0, 0, 0.5f, 0.5f, 0.5f), {0xC0, 128, 128, 128}, 2, 2, {},
       {0.501953125f, 0.501953125f, 0.501953125f}},
      {"both sum to surface", components(0.25f, 0, 0, 0.25f, 0, 0), {64, 128, 0, 0}, 3, 1, {0.501953125f, 0.001953125f, 0.001953125f},
       {}},
      {"mantissas truncate", components(1, 0.5f, 0.49999f), {65, 128, 64, 63}, 1, 1,
       {1.00390625f, 0.50390625f, 0.49609375f}, {}},
      {"just below black", components(9.99e-8f, 0, 0), {0, 0, 0, 0}, 1, 0, {}, {}},
      {"black", components(0, 0, 0), {0, 0, 0, 0}, 0, 0, {}, {}},
      // Channels are meant to be positive; a negative one packs as 0.
      {"negative channel", components(1, -1, 0), {65, 128, 0, 0}, 1, 1, {1.00390625f, 0.00390625f, 0.00390625f}, {}},
  };
  _OV3_IMAGE_BUFFER buffer{};
  buffer.kind = OV3_IMAGE_PACKED;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 0xff bytes show that black is really written as zeros. The fifth byte is 0, so no
    // indirect fraction is read back.
    BYTE pixel[5] = {0xff, 0xff, 0xff, 0xff, 0};
    EXPECT_EQ(ov_pack_internal_pixel(&buffer, &c.in, pixel), c.stored);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel[i], c.bytes[i]) << "byte " << i;
    _OV3_PIXEL_COMPONENTS out;
    // The non-zero fill proves that unpacking writes each surface and background channel, zeros
    // included.
    std::memset(&out, 0x7f, sizeof out);
    EXPECT_EQ(ov_unpack_internal_pixel(&buffer, pixel, &out, 1), c.flags);
    EXPECT_EQ(out.flags, c.flags);
    for (int i = 0; i < 3; ++i) {
      // Exact comparison works because the expected values are whole multiples of powers of two,
      // which a float holds without rounding.
      EXPECT_EQ(out.surface[i], c.surface[i]) << "surface " << i;
      EXPECT_EQ(out.background[i], c.background[i]) << "background " << i;
    }
    EXPECT_EQ(out.indirect, 0.0f);
  }
}

// Byte 0 marks black, not a very small exponent: without this rule the mantissa 200 would come
// back as a tiny non-zero colour with a flag set. The output starts as ones, so the zeros must be
// written.
TEST(PackedPixel, ExponentByteZeroIsBlackWhateverTheMantissas) {
  _OV3_IMAGE_BUFFER buffer{};
  const BYTE pixel[5] = {0, 200, 100, 50, 0};
  _OV3_PIXEL_COMPONENTS out = components(1, 1, 1, 1, 1, 1);
  EXPECT_EQ(ov_unpack_internal_pixel(&buffer, pixel, &out, 1), 0);
  EXPECT_EQ(out.flags, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out.surface[i], 0.0f);
    EXPECT_EQ(out.background[i], 0.0f);
  }
}

TEST(PackedPixel, RoundTripAcrossTheExponentRange) {
  // From the smallest value that is not black to the largest the seven exponent bits hold.
  for (int e = -23; e <= 62; ++e) {
    // Each factor lies in [0.5, 1), so m has exponent e + 1 and the first byte is e + 1 + 64: 42
    // at the bottom of the range and 127 at the top, which leaves bit 0x80 free for the background
    // mark.
    for (double f : {0.5, 0.6180339, 0.99999}) {
      const float m = static_cast<float>(std::ldexp(f, e + 1));
      if (m < 1e-7f) continue;
      const float rgb[3] = {m, m * 0.3f, m * 0.001f};
      BYTE bytes[4];
      ov_pack_shared_exponent(rgb, bytes);
      ASSERT_EQ(bytes[0], e + 1 + 64) << e;
      // The largest channel is at least half its power of two, so its mantissa is 128 or more and
      // uses the full eight bits.
      ASSERT_GE(bytes[1], 128) << e;
      float back[3];
      ov_unpack_shared_exponent(bytes[0], bytes + 1, back);
      // One mantissa unit at this exponent: for e = -1 the values lie in [0.5, 1) and the step is
      // 2^-8 = 1/256.
      const double step = std::ldexp(1.0, e + 1 - 8);
      for (int i = 0; i < 3; ++i) {
        // Truncated mantissas stand for the middle of their step: never more than half a step off.
        EXPECT_LE(std::fabs(back[i] - rgb[i]), step / 2 * (1 + 1e-6)) << "e " << e << " f " << f << " channel " << i;
      }
    }
  }
}

// 9.3e18 lies just above 2^63 and would need the byte 128, which is the background bit. It is held
// at 127 with mantissa 255, which reads back as 255.5 x 2^55, about 9.205e18, and still counts as
// surface.
TEST(PackedPixel, ValuesBeyondTheExponentRangeSaturateWithoutTheBackgroundMark) {
  _OV3_IMAGE_BUFFER buffer{};
  const float inf = std::numeric_limits<float>::infinity();
  for (float big : {9.3e18f, 1e30f, inf}) {
    SCOPED_TRACE(big);
    BYTE pixel[5] = {};
    _OV3_PIXEL_COMPONENTS in = components(big, 1, 0);
    EXPECT_EQ(ov_pack_internal_pixel(&buffer, &in, pixel), 1);
    EXPECT_EQ(pixel[0], 127);
    EXPECT_EQ(pixel[1], 255);
    _OV3_PIXEL_COMPONENTS out{};
    EXPECT_EQ(ov_unpack_internal_pixel(&buffer, pixel, &out, 1), OV3_PIXEL_SURFACE);
    EXPECT_GT(out.surface[0], 9.2e18f);
  }
}

// The fraction is rounded to a byte: 0.5 x 255 = 127.5 gives 128, 0.001 gives 0 and so no indirect
// flag, and 3 is capped at 255. A fraction of 0 writes nothing, so in a reused pixel the old 77
// still reads as about 0.3 with the flag set.
TEST(PackedPixel, IndirectFraction) {
  _OV3_IMAGE_BUFFER buffer{};
  struct Case {
    float fraction;
    BYTE byte4;
    int flags;
  };
  // 0 leaves the byte as it was (here 77).
  const Case cases[] = {{0.0f, 77, OV3_PIXEL_SURFACE | OV3_PIXEL_INDIRECT},
                        {1.0f, 255, OV3_PIXEL_SURFACE | OV3_PIXEL_INDIRECT},
                        {0.5f, 128, OV3_PIXEL_SURFACE | OV3_PIXEL_INDIRECT},
                        {0.001f, 0, OV3_PIXEL_SURFACE},
                        {3.0f, 255, OV3_PIXEL_SURFACE | OV3_PIXEL_INDIRECT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    BYTE pixel[5] = {0, 0, 0, 0, 77};
    _OV3_PIXEL_COMPONENTS in = components(0.5f, 0.5f, 0.5f, 0, 0, 0, c.fraction);
    ov_pack_internal_pixel(&buffer, &in, pixel);
    EXPECT_EQ(pixel[4], c.byte4);
    _OV3_PIXEL_COMPONENTS out{};
    EXPECT_EQ(ov_unpack_internal_pixel(&buffer, pixel, &out, 1), c.flags);
    EXPECT_FLOAT_EQ(out.indirect, c.byte4 / 255.0f);
  }
}

TEST(DisplayPixel, GammaBytesAndBack) {
  // Packing the display kind looks its bytes up in these tables, so they must be built first.
  ASSERT_EQ(ov_build_gamma_tables(), 1);
  _OV3_IMAGE_BUFFER buffer{};
  buffer.kind = OV3_IMAGE_DISPLAY;

  BYTE pixel[4] = {9, 9, 9, 42};
  _OV3_PIXEL_COMPONENTS in{};
  in.display[0] = 0.5f, in.display[1] = 1.0f, in.display[2] = 0.0f;
  // The result is 0 here although a colour was stored, so for the display kind it doesn't tell
  // black from lit. 0.5 becomes 0.5^(1/2.2) x 255, about 186.
  EXPECT_EQ(ov_pack_internal_pixel(&buffer, &in, pixel), 0);
  EXPECT_EQ(pixel[0], 186);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(pixel[3], 42);  // never written

  _OV3_PIXEL_COMPONENTS out = components(0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.5f);
  EXPECT_EQ(ov_unpack_internal_pixel(&buffer, pixel, &out, 1), OV3_PIXEL_DISPLAY);
  EXPECT_FLOAT_EQ(out.display[0], 186 / 255.0f);
  EXPECT_FLOAT_EQ(out.display[1], 1.0f);
  EXPECT_EQ(out.surface[0], 0.25f);  // the packed kind's fields stay as they were
  EXPECT_EQ(out.background[2], 0.75f);
  EXPECT_EQ(out.indirect, 0.5f);
  // With the last argument 0 the bytes are turned back to linear: (186 / 255)^2.2 is about 0.4995.
  // With 1, as above, they are only divided by 255.
  EXPECT_EQ(ov_unpack_internal_pixel(&buffer, pixel, &out, 0), OV3_PIXEL_DISPLAY);
  EXPECT_NEAR(out.display[0], std::pow(186 / 255.0, 2.2), 1e-6);

  // Channel 2 is already 0, so the pixel is now black, and black unpacks with no flag even in the
  // display kind.
  in.display[0] = in.display[1] = 0.0f;
  EXPECT_EQ(ov_pack_internal_pixel(&buffer, &in, pixel), 0);
  EXPECT_EQ(pixel[0] | pixel[1] | pixel[2], 0);
  EXPECT_EQ(ov_unpack_internal_pixel(&buffer, pixel, &out, 0), 0);
  EXPECT_EQ(out.flags, 0);
  EXPECT_EQ(out.display[0], 0.0f);
}

// A missing pixel still clears out.flags but keeps the colours, so callers must look at the flags
// before they use a colour.
TEST(PackedPixel, MissingPointersWriteNothing) {
  _OV3_IMAGE_BUFFER buffer{};
  _OV3_PIXEL_COMPONENTS in = components(1, 1, 1);
  BYTE pixel[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(ov_pack_internal_pixel(&buffer, nullptr, pixel), 0);
  EXPECT_EQ(pixel[0], 1);
  EXPECT_EQ(ov_pack_internal_pixel(&buffer, &in, nullptr), 0);

  _OV3_PIXEL_COMPONENTS out = components(0.5f, 0, 0);
  out.flags = 5;
  EXPECT_EQ(ov_unpack_internal_pixel(&buffer, nullptr, &out, 1), 0);
  EXPECT_EQ(out.flags, 0);
  EXPECT_EQ(out.surface[0], 0.5f);
}

TEST(ImageBuffer, RowsWrittenBackThroughTheSignatureReadAsPixels) {
  // A host restoring a saved image writes whole rows, signature first.
  Buffer b = make(3, 2, OV3_IMAGE_PACKED);
  ASSERT_NE(b, nullptr);
  // One full stride: 3 + 8 slots of 5 bytes. The initialiser sets the signature and leaves the
  // rest zero.
  BYTE row[(3 + 8) * 5] = {OV3_ROW_FULL};
  _OV3_PIXEL_COMPONENTS light = components(0, 0, 0, 2, 1, 0.5f);
  // Pixel 2 is slot 3, after the signature. Its largest channel, 2, has a step of 1/64 and reads
  // back as 128.5 / 64, about 2.008, within the tolerance below.
  ov_pack_internal_pixel(b.get(), &light, row + 3 * 5);  // pixel 2
  ov_store_u32_le(row + 4 * 5, 0x01020304);               // the slot after it: an object identity
  std::memcpy(ov_image_buffer_signature(b.get(), 1), row, sizeof row);

  // This finds the pixel only because the copied row brought its signature along; with the row's
  // initial zero signature it would not be read as fully sampled.
  BYTE* pixel = ov_image_buffer_pixel_ex(b.get(), 2, 1, nullptr);
  _OV3_PIXEL_COMPONENTS out{};
  EXPECT_EQ(ov_unpack_internal_pixel(b.get(), pixel, &out, 1), OV3_PIXEL_BACKGROUND);
  EXPECT_NEAR(out.background[0], 2.0f, 2.0f / 128);
  // Moves one slot of bytes_per_pixel bytes on, into the spare slots past the image, where the
  // identity was stored low byte first.
  const BYTE* identity = ov_image_buffer_skip_pixels(b.get(), pixel, 1);
  EXPECT_EQ(identity[0], 0x04);
  EXPECT_EQ(identity[3], 0x01);
}

TEST(ImageBufferHeader, StoredAsThirteenLittleEndianWordsWithoutPointers) {
  auto doc = std::make_unique<_OV3_DOCUMENT>();
  doc->env_flags = 0x10;
  doc->raytrace_flags = 0x10000;
  Buffer b(new_image_buffer(doc.get(), 300, 2));
  ASSERT_NE(b, nullptr);
  BYTE stored[OV3_IMAGE_HEADER_BYTES];
  // The fill shows that the five pointer words at the end are written as zeros, not skipped.
  std::memset(stored, 0xee, sizeof stored);
  // The layout for 300 x 2 is a stride of 308 x 5 = 1540, 1540 x 6 = 9240 bytes of data and 308
  // entries a plane row. Plane flags 5 are alpha and distance.
  EXPECT_EQ(ov_image_buffer_store_header(b.get(), stored), 1);
  const BYTE expected[32] = {0, 0, 0, 0,  0x2c, 1, 0, 0,  2, 0, 0, 0,  5, 0, 0, 0,
                             5, 0, 0, 0,  0x04, 6, 0, 0,  0x18, 0x24, 0, 0,  0x34, 1, 0, 0};
  EXPECT_EQ(std::memcmp(stored, expected, sizeof expected), 0);  // 300, 2, flags 5, 5, 1540, 9240, 308
  EXPECT_TRUE(all_zero(stored + 32, 20));

  // Read back into a header that held blocks of another image: the words come back, the blocks go.
  Buffer other = make(4, 4, OV3_IMAGE_DISPLAY);
  // After a load the header describes an image without storage: the plane flags are set but the
  // pointers are null, so blocks must be supplied before a pixel is addressed.
  EXPECT_EQ(ov_image_buffer_load_header(other.get(), stored), 1);
  EXPECT_EQ(other->kind, 0);
  EXPECT_EQ(other->width, 300);
  EXPECT_EQ(other->height, 2);
  EXPECT_EQ(other->plane_flags, 5);
  EXPECT_EQ(other->bytes_per_pixel, 5);
  EXPECT_EQ(other->row_stride, 1540);
  EXPECT_EQ(other->data_size, 9240);
  EXPECT_EQ(other->plane_row_length, 308);
  EXPECT_EQ(other->pixels, nullptr);
  EXPECT_EQ(other->alpha, nullptr);
  EXPECT_EQ(other->distances, nullptr);
}

// Words 0 to 7 are kind, width, height, plane flags, pixel size, stride, data size and plane row
// length. A row of 10 needs 11 slots, so a stride of 55 loads and 50 doesn't. Three rows of 90
// need 270 bytes, so 267 is refused, as is height 8, whose 720 exceed the 630 stored. The spare
// rows and slots are not required.
TEST(ImageBufferHeader, LayoutsTheRowsWouldOverrunAreRefused) {
  Buffer good = make(10, 3, OV3_IMAGE_PACKED);
  ASSERT_NE(good, nullptr);
  BYTE stored[OV3_IMAGE_HEADER_BYTES];
  ov_image_buffer_store_header(good.get(), stored);
  struct Case {
    const char* what;
    int word;
    int value;
    int loaded;
  };
  const Case cases[] = {
      {"as stored", 0, 0, 1},
      {"fewer spare slots", 5, 11 * 5, 1},
      {"stride shorter than a row", 5, 10 * 5, 0},
      {"data shorter than the rows", 6, 89 * 3, 0},
      {"pixel size of the other kind", 4, 4, 0},
      {"display kind with five-byte pixels", 0, 1, 0},
      {"negative width", 1, -1, 0},
      {"height past the data", 2, 8, 0},
      {"planes shorter than a row", 7, 9, 0},
      {"unknown plane", 3, 8, 0},
      {"planes past the allocator", 7, INT_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE header[OV3_IMAGE_HEADER_BYTES];
    std::memcpy(header, stored, sizeof header);
    // The first case, with word and value both 0, leaves the header as stored. Testing both lets
    // word 0, the kind, be patched with a non-zero value.
    if (c.word || c.value) ov_store_u32_le(header + 4 * c.word, c.value);
    Buffer target = make(2, 2, OV3_IMAGE_PACKED);
    // A refused header must leave the target as it was, so the pointer is kept to show that its
    // pixels were not replaced.
    BYTE* pixels = target->pixels;
    EXPECT_EQ(ov_image_buffer_load_header(target.get(), header), c.loaded);
    if (!c.loaded) {
      EXPECT_EQ(target->width, 2);
      EXPECT_EQ(target->pixels, pixels);
    }
  }
}

TEST(ImageBuffer, StoreU32IsLittleEndian) {
  BYTE out[4];
  EXPECT_EQ(ov_store_u32_le(out, 0x01020304), 1);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[3], 1);
  // A negative value is stored as its two's complement bits: -2 is fe ff ff ff.
  ov_store_u32_le(out, -2);
  EXPECT_EQ(out[0], 0xfe);
  EXPECT_EQ(out[1], 0xff);
  EXPECT_EQ(out[3], 0xff);
}

TEST(ImageBuffer, FailedOrImpossibleAllocationGivesNoBuffer) {
  auto doc = std::make_unique<_OV3_DOCUMENT>();
  doc->env_flags = 0x10;
  doc->raytrace_flags = 0x18000;
  // Armed again before each creation, since one failure is used up by one call.
  ovw::heap_fail_next(1);
  EXPECT_EQ(new_image_buffer(doc.get(), 16, 16), nullptr);
  ovw::heap_fail_next(1);
  EXPECT_EQ(ov_new_image_buffer(16, 16, OV3_IMAGE_PACKED), nullptr);

  // Sizes whose blocks would not fit in the header's 32-bit words, or make no image.
  const int sizes[][2] = {{-1, 4}, {4, -1}, {INT_MAX, 1}, {20000, 30000}, {46340, 46340}};
  for (const auto& s : sizes) EXPECT_EQ(ov_new_image_buffer(s[0], s[1], OV3_IMAGE_PACKED), nullptr) << s[0] << "x" << s[1];

  // The failures did not outlast their calls.
  Buffer b(new_image_buffer(doc.get(), 16, 16));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->plane_flags, 7);
}

TEST(ImageBuffer, ARowCopiedWhileTheFinalPassPublishesItIsNeverHalfOld) {
  // The final pass replaces the pixels that a row on the 2 x 2 grid is shown from. A reader copying
  // rows meanwhile must see each row all old (still on the grid) or all new (full), never a mix.
  constexpr int kWidth = 160, kHeight = 600;
  // Two distinct fills let each byte tell which version of the row it came from.
  constexpr BYTE kOld = 0x11, kNew = 0x22;
  Buffer b = make(kWidth, kHeight, OV3_IMAGE_PACKED);
  ASSERT_NE(b, nullptr);
  const int stride = b->row_stride;
  for (int y = 0; y < kHeight; ++y) {
    BYTE* line = ov_image_buffer_signature(b.get(), y);
    std::memset(line, kOld, stride);
    // Set after the fill, which covers the signature slot as well.
    line[0] = OV3_ROW_GRID2;
  }
  std::vector<BYTE> staged(stride, kNew);
  // The writer runs down from row 0 while the reader below runs up from the last row, so early
  // sweeps can find rows not yet published.
  std::thread writer([&] {
    for (int y = 0; y < kHeight; ++y) ov_publish_image_row(b.get(), y, 0, kWidth, staged.data(), OV3_ROW_FULL);
  });
  std::vector<BYTE> copy(stride);
  int torn = 0, old_rows = 0, new_rows = 0;
  // new_rows restarts with each sweep, so the loop ends once one sweep finds every row published,
  // or after 200 sweeps.
  for (int sweep = 0; sweep < 200 && new_rows < kHeight; ++sweep) {
    new_rows = 0;
    for (int y = kHeight - 1; y >= 0; --y) {
      // The mark describes the copy, not the buffer's present state, so it decides which pixels of
      // the copy are meaningful and which fill they must hold.
      const BYTE mark = ov_copy_image_row(b->pixels, stride, b->bytes_per_pixel, kWidth, y, copy.data());
      const BYTE want = mark == OV3_ROW_FULL ? kNew : kOld;
      const int grid = mark == OV3_ROW_FULL ? 1 : 2;
      ASSERT_TRUE(mark == OV3_ROW_FULL || mark == OV3_ROW_GRID2) << int(mark);
      // A row still on the 2 grid is shown from its even pixels, so only those are compared; a
      // full row is compared at each pixel. x + 1 steps over the signature slot.
      for (int x = 0; x < kWidth; x += grid)
        for (int k = 0; k < b->bytes_per_pixel; ++k) torn += copy[(x + 1) * b->bytes_per_pixel + k] != want;
      (mark == OV3_ROW_FULL ? new_rows : old_rows) += 1;
    }
  }
  // The writer uses the buffer and the staged row by reference, so it must finish before they go
  // out of scope.
  writer.join();
  EXPECT_EQ(torn, 0);
  // Without one row seen in its old state the copies would not have covered both sides of the
  // change.
  EXPECT_GT(old_rows, 0);
}

}  // namespace
