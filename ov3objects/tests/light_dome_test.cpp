// The light dome: its two sets placed and named, the counts clamped, the array checked before any
// light changes, colours from a picture (columns wrapping, rows outside skipped) and aim, colour
// and strength from a panorama read into a view.
#include "ov3/camera.h"
#include "ov3/environment.h"
#include "ov3/light.h"
#include "ov3objects/document.h"
#include "ov3objects/image_map.h"
#include "ov3objects/light.h"
#include "ov3objects/light_dome.h"
#include "ov3objects/view.h"
#include "ov_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.1415926535;

_OV3_LIGHT* rec(COv3Light* l) { return static_cast<_OV3_LIGHT*>(l->Data()); }

// A dome over an array of parallel lights it can address.
struct Dome {
  explicit Dome(int horz, int vert, int upHorz, int upVert) : dome(&doc) {
    dome.SetHorz(horz);
    dome.SetVert(vert);
    dome.SetUpHorz(upHorz);
    dome.SetUpVert(upVert);
    for (int i = 0; i < dome.ArrayCount(); ++i) owned.emplace_back(new COv3ParallelLight(&doc, 0));
    for (auto& l : owned) lights.push_back(l.get());
    dome.SetLightArray(lights.data());
  }
  std::u16string name(int i) {
    WCHAR n[256];
    lights[size_t(i)]->Name(n);
    return n;
  }
  COv3Doc doc;
  COv3LightDome dome;
  std::vector<std::unique_ptr<COv3Light>> owned;
  std::vector<COv3Light*> lights;
};

// An uncompressed Radiance picture of width x height: every pixel black but (x, row) of the file
// (row 0 the top), whose value is 50 in each channel.
void write_hdr(const std::string& name, int width, int height, int bx, int brow) {
  std::string bytes = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool bright = x == bx && y == brow;
      const unsigned char level = bright ? 200 : 0;
      const unsigned char p[4] = {level, level, level, static_cast<unsigned char>(bright ? 134 : 0)};
      bytes.append(reinterpret_cast<const char*>(p), 4);
    }
  ov_test::save(ov_test::host(name), std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// A 24-bit BMP (rows bottom first) whose pixel (x, y) is (x * 30, y * 60, 7).
void write_bmp(const std::string& name, int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<unsigned char> b(54 + size_t(stride) * height, 0);
  auto put = [&](size_t at, int v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, int(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &b[54 + size_t(y) * stride + size_t(x) * 3];
      p[0] = 7;                             // blue
      p[1] = static_cast<unsigned char>(y * 60);  // green
      p[2] = static_cast<unsigned char>(x * 30);  // red
    }
  ov_test::save(ov_test::host(name), b);
}

}  // namespace

TEST(LightDome, CountsAreClampedAndTheSetsArePlacedAndNamed) {
  COv3Doc doc;
  COv3LightDome bare(&doc);
  EXPECT_EQ(bare.Horz() * 1000 + bare.Vert() * 100 + bare.UpHorz() * 10 + bare.UpVert(), 5311);
  EXPECT_DOUBLE_EQ(bare.NorthAngle(), -3.1415926535);
  struct Clamp {
    int asked, kept;
  } clamps[] = {{0, 1}, {-3, 1}, {40, 32}, {32, 32}, {7, 7}};
  for (const Clamp& c : clamps) {
    for (auto set : {&COv3LightDome::SetHorz, &COv3LightDome::SetVert, &COv3LightDome::SetUpHorz, &COv3LightDome::SetUpVert})
      EXPECT_EQ((bare.*set)(c.asked), 1);
    EXPECT_EQ(bare.Horz(), c.kept);
    EXPECT_EQ(bare.Vert(), c.kept);
    EXPECT_EQ(bare.UpHorz(), c.kept);
    EXPECT_EQ(bare.UpVert(), c.kept);
  }

  Dome d(4, 2, 1, 1);
  ASSERT_EQ(d.dome.PositionLights(), 1);
  ASSERT_EQ(d.dome.NameLights(), 1);
  // Azimuth outer, altitude inner.
  const double az[8] = {1, 1, 3, 3, 5, 5, 7, 7}, alt[8] = {1, 3, 1, 3, 1, 3, 1, 3};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const _OV3_LIGHT* l = rec(d.lights[size_t(i)]);
    EXPECT_NEAR(l->Azimuth, az[i] * kPi / 4, 1e-9);
    EXPECT_NEAR(l->Altitude, alt[i] * kPi / 8, 1e-9);
    double z[3];
    ov_sun_angles_to_vector(l->Azimuth, l->Altitude, 0.0, z);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(l->AxisZ[a], z[a], 1e-12);
    EXPECT_LT(l->AxisZ[2], 0.0);  // shining down
  }
  EXPECT_EQ(d.name(0), u"SD_00:00");
  EXPECT_EQ(d.name(7), u"SD_03:01");
  EXPECT_EQ(d.name(8), u"SD_U_00:00");
  const _OV3_LIGHT* up = rec(d.lights[8]);
  EXPECT_DOUBLE_EQ(up->Altitude, -1.57079632675);
  EXPECT_EQ(up->Azimuth, 0.0);
  EXPECT_EQ(std::vector<double>(up->AxisZ, up->AxisZ + 3), (std::vector<double>{0, 0, 1}));

  // An upward set of several mirrors the scheme below the horizon.
  Dome u(1, 1, 2, 2);
  ASSERT_EQ(u.dome.PositionLights(), 1);
  ASSERT_EQ(u.dome.NameLights(), 1);
  EXPECT_EQ(rec(u.lights[0])->AxisZ[2], -1.0);
  EXPECT_NEAR(rec(u.lights[2])->Altitude, -3 * kPi / 8, 1e-9);
  EXPECT_GT(rec(u.lights[2])->AxisZ[2], 0.0);
  EXPECT_EQ(u.name(4), u"SD_U_01:01");
  WCHAR renamed[257];
  u.dome.SetName(u"Sky");
  u.dome.Name(renamed);
  EXPECT_EQ(std::u16string(renamed), u"Sky");
}

// Nothing is written into an array that is missing or holds anything but parallel lights.
TEST(LightDome, AnArrayThatIsNotParallelLightsIsRefusedWhole) {
  Dome d(2, 1, 1, 1);
  COv3PointLight point(&d.doc, 0);
  d.lights[2] = &point;
  d.lights[0]->SetName(u"kept");
  const double before = rec(d.lights[0])->Azimuth;
  EXPECT_EQ(d.dome.PositionLights(), 0);
  EXPECT_EQ(d.dome.NameLights(), 0);
  EXPECT_EQ(d.dome.PositionLightsI(0), 0);
  EXPECT_EQ(d.dome.NameLightsI(0), 0);
  COv3View view(&d.doc, u"v");
  EXPECT_EQ(d.dome.SetLuminanceFromView(&view, 10, 10, 0.002, 0.002, 4, 4), 0.0f);
  EXPECT_EQ(d.name(0), u"kept");
  EXPECT_EQ(rec(d.lights[0])->Azimuth, before);
  d.dome.SetLightArray(nullptr);
  EXPECT_EQ(d.dome.PositionLights(), 0);
  EXPECT_EQ(d.dome.NameLights(), 0);
  COv3ImageMap map;
  EXPECT_EQ(d.dome.SetColorFromImageMap(&map, 0.5), 0);
}

// Each main light takes the mean of a window around its direction: columns wrap around the
// picture, rows outside it are skipped; the upward set is left alone. A picture that cannot be
// read changes nothing.
TEST(LightDome, ColoursFromAPicture) {
  write_bmp("grid.bmp", 8, 4);
  Dome d(4, 2, 1, 1);
  ASSERT_EQ(d.dome.PositionLights(), 1);
  const float white[3] = {1, 1, 1};
  for (COv3Light* l : d.lights) l->SetColorFilter(white);
  COv3ImageMap map;
  map.SetFileName(ov_test::win("missing.bmp").c_str());
  EXPECT_EQ(d.dome.SetColorFromImageMap(&map, 0.5), 0);
  map.SetFileName(ov_test::win("grid.bmp").c_str());
  ASSERT_EQ(d.dome.SetColorFromImageMap(&map, 0.5), 1);
  // Window 4 x 2 from (centre - 2, centre - 1).
  auto expected = [](int cx, int cy) {
    double r = 0, g = 0, n = 0;
    for (int y = cy - 1; y < cy + 1; ++y) {
      if (y < 0 || y >= 4) continue;
      for (int x = cx - 2; x < cx + 2; ++x) {
        r += ((x % 8 + 8) % 8) * 30 / 255.0;
        g += y * 60 / 255.0;
        ++n;
      }
    }
    return std::vector<double>{r / n, g / n, 7 / 255.0};
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const _OV3_LIGHT* l = rec(d.lights[size_t(i)]);
    const int cx = int(l->Azimuth / 6.283185307 * 8), cy = int(l->Altitude / 1.57079632675 * 4);
    float got[3];
    d.lights[size_t(i)]->ColorFilter(got);
    const std::vector<double> want = expected(cx, cy);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[size_t(c)], 2e-3) << c;
  }
  // The first light's window reaches past column 0 and wraps to columns 7 and 6.
  EXPECT_EQ(int(rec(d.lights[0])->Azimuth / 6.283185307 * 8), 1);
  float up[3];
  d.lights[8]->ColorFilter(up);
  EXPECT_NEAR(up[0], 1.0f, 1e-6);
}

namespace {

// The view's position of a direction under its projection, rounded as the dome reads pixels.
std::pair<int, int> pixel_of(COv3View& view, const double* direction) {
  int w = 0, h = 0;
  view.Resolution(w, h);
  float x = 0, y = 0;
  if (view.Projection() == 6)
    ov_hdri_vector_to_pixels(direction, float(w), float(h), &x, &y);
  else
    ov_equirectangular_vector_to_pixels(direction, float(w), float(h), &x, &y);
  return {int(x + 0.5f), int(y + 0.5f)};
}

}  // namespace

// A panorama with one bright pixel: every main light that sees it is aimed at it (the one whose
// cell lies nearest among them), their strengths add up to 10000; the upward set sees only black
// and stays dark with no factor to apply. A panorama all black leaves every light dark and the
// operation answers 0.
TEST(LightDome, AimAndStrengthFromAPanorama) {
  struct Case {
    int projection, width, height, bx, brow;
  } cases[] = {{5, 8, 4, 2, 1}, {5, 8, 4, 7, 0}, {6, 8, 8, 5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "projection " << c.projection << " pixel " << c.bx << "," << c.brow);
    write_hdr("sky.hdr", c.width, c.height, c.bx, c.brow);
    Dome d(10, 6, 5, 1);
    ASSERT_EQ(d.dome.PositionLights(), 1);
    // Where each light's cell looks in the panorama: its direction towards the sky, turned by the
    // dome's north angle.
    std::vector<std::vector<double>> looks;
    for (COv3Light* l : d.lights) {
      double v[3];
      ov_sun_angles_to_vector(rec(l)->Azimuth, rec(l)->Altitude, d.dome.NorthAngle(), v);
      looks.push_back({-v[0], -v[1], -v[2]});
    }
    COv3View view(&d.doc, u"HDRBackground");
    ASSERT_EQ(view.ReadLumFile(ov_test::win("sky.hdr").c_str(), 2, 0, nullptr, nullptr), 1);
    view.SetProjection(c.projection);
    // Where the bright pixel is in the view's image.
    int w = 0, h = 0;
    view.Resolution(w, h);
    std::pair<int, int> bright{-1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float a[3] = {0, 0, 0};
        if (view.GetImagePixel(x, y, nullptr, nullptr, a, nullptr, nullptr, nullptr) > 0 && a[0] > 1) bright = {x, y};
      }
    ASSERT_NE(bright.first, -1);

    const float factor = d.dome.SetLuminanceFromView(&view, 10.0, 10.0, 0.002, 0.002, 100, 100);
    EXPECT_GT(factor, 0.0f);
    double sum = 0, nearest = -2;
    int lit = 0, nearestLight = -1;
    for (int i = 0; i < 60; ++i) {
      const double lux = d.lights[size_t(i)]->DirectNormalIlluminance();
      sum += lux;
      const _OV3_LIGHT* l = rec(d.lights[size_t(i)]);
      if (lux > 1e-3) {
        ++lit;
        EXPECT_EQ(pixel_of(view, l->AxisZ), bright) << i;
        // How close the light's cell was to the pixel: the first lit light's direction stands
        // for the pixel's.
        const double* to = rec(d.lights[size_t(i)])->AxisZ;
        for (int j = 0; j < 60; ++j) {
          const double dot = looks[size_t(j)][0] * to[0] + looks[size_t(j)][1] * to[1] + looks[size_t(j)][2] * to[2];
          if (dot > nearest) nearest = dot, nearestLight = j;
        }
      }
    }
    ASSERT_GT(lit, 0);
    EXPECT_GT(d.lights[size_t(nearestLight)]->DirectNormalIlluminance(), 1e-3) << nearestLight;
    EXPECT_NEAR(sum, 10000.0, 1.0);
    for (int i = 60; i < 65; ++i) {
      EXPECT_EQ(d.lights[size_t(i)]->DirectNormalIlluminance(), 0.0f);
      float f[3];
      d.lights[size_t(i)]->ColorFilter(f);
      EXPECT_EQ(f[0] + f[1] + f[2], 0.0f);
    }
  }

  write_hdr("black.hdr", 8, 4, -1, -1);
  Dome d(4, 2, 1, 1);
  ASSERT_EQ(d.dome.PositionLights(), 1);
  COv3View view(&d.doc, u"HDRBackground");
  ASSERT_EQ(view.ReadLumFile(ov_test::win("black.hdr").c_str(), 2, 0, nullptr, nullptr), 1);
  view.SetProjection(5);
  EXPECT_EQ(d.dome.SetLuminanceFromView(&view, 10.0, 10.0, 0.002, 0.002, 10, 10), 0.0f);
  for (COv3Light* l : d.lights) {
    EXPECT_EQ(l->DirectNormalIlluminance(), 0.0f);
    EXPECT_TRUE(std::isfinite(rec(l)->Rheostat));
  }
}

// A bright pixel below the horizon lights the upward set alone: its strengths add up to 1000 and
// the lights that see the pixel aim at it; the main set sees only black, so no factor is returned.
TEST(LightDome, TheUpwardSetIsLitFromBelowTheHorizon) {
  write_hdr("below.hdr", 8, 4, 3, 3);
  Dome d(4, 2, 4, 2);
  ASSERT_EQ(d.dome.PositionLights(), 1);
  COv3View view(&d.doc, u"HDRBackground");
  ASSERT_EQ(view.ReadLumFile(ov_test::win("below.hdr").c_str(), 2, 0, nullptr, nullptr), 1);
  view.SetProjection(5);
  int w = 0, h = 0;
  view.Resolution(w, h);
  std::pair<int, int> bright{-1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float a[3] = {0, 0, 0};
      if (view.GetImagePixel(x, y, nullptr, nullptr, a, nullptr, nullptr, nullptr) > 0 && a[0] > 1) bright = {x, y};
    }
  ASSERT_NE(bright.first, -1);

  EXPECT_EQ(d.dome.SetLuminanceFromView(&view, 10.0, 10.0, 0.002, 0.002, 100, 100), 0.0f);
  double main = 0, upward = 0;
  int lit = 0;
  for (int i = 0; i < 16; ++i) {
    const double lux = d.lights[size_t(i)]->DirectNormalIlluminance();
    EXPECT_TRUE(std::isfinite(lux)) << i;
    (i < 8 ? main : upward) += lux;
    if (i >= 8 && lux > 1e-3) {
      ++lit;
      EXPECT_EQ(pixel_of(view, rec(d.lights[size_t(i)])->AxisZ), bright) << i;
      EXPECT_LT(rec(d.lights[size_t(i)])->Altitude, 0.0) << i;
    }
  }
  EXPECT_GT(lit, 0);
  EXPECT_EQ(main, 0.0);
  EXPECT_NEAR(upward, 1000.0, 0.1);
}
