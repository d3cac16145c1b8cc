// Views: the camera turned into the core's view record, clamped settings, a ray trace started,
// followed and stopped through the toolkit, pixels, saved images judged by an outside reader, and
// the luminance image file written, read back and refused when damaged.
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/raytrace.h"
#include "ov3/tone.h"
#include "ov3/pixel_cache.h"
#include "ov3objects/document.h"
#include "ov3objects/mesh.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"
#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <win32/paths.h>
#include <win32/user.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// A Windows path on drive C of the test's sandbox and the host file behind it.
std::u16string win_path(const std::string& name) { return u"C:\\" + std::u16string(name.begin(), name.end()); }
std::string host_path(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(ov_test_sandbox()) / "drives" / "C";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}
std::vector<unsigned char> slurp(const std::string& name) { return ov_test::load(host_path(name)); }
void spill(const std::string& name, const std::vector<unsigned char>& bytes) { ov_test::save(host_path(name), bytes); }
int u32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24;
}
void put_u32(std::vector<unsigned char>& b, size_t at, int v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
// What ImageMagick's identify says of a file ("%w %h %m").
std::string identify(const std::string& name) { return ov_test_exec({"identify", "-format", "%w %h %m", host_path(name)}); }

const double kPi = 3.14159265358979323846;

// ---- Camera and settings ----------------------------------------------------------------------------
struct Bare {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3View view{&doc, u"Camera"};
  _OV3_RENDER_VIEW* r() { return view.Data(); }
};

void expect_near3(const double* got, std::array<double, 3> want, double tolerance, const char* what) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(want[a], got[a], tolerance) << what << " " << a;
}
void expect_vec(const double* got, std::array<double, 3> want, const char* what) { expect_near3(got, want, 1e-12, what); }

TEST(ViewCamera, AxesFromTheAcrossVectorAndTheRotation) {
  Bare s;
  const double across[3] = {2, 0, 0}, dir[3] = {0, 3, 0}, eye[3] = {1, 2, 3};
  s.doc.SetScale(2.0);
  s.view.SetViewAcrossVector(across);
  s.view.SetViewDirection(dir);
  s.view.SetEyePoint(eye);
  expect_vec(s.r()->back, {0, -1, 0}, "w");
  expect_vec(s.r()->across, {1, 0, 0}, "u");
  expect_vec(s.r()->up, {0, 0, 1}, "v");
  expect_vec(s.r()->eye, {2, 4, 6}, "eye in core units");
  expect_vec(s.r()->target, {2, 5, 6}, "target one unit ahead");
  EXPECT_EQ(&s.view, s.doc.Data()->host_view);

  // A quarter turn takes u to -v and v to u.
  s.view.SetRotation(kPi / 2);
  s.view.PrepView();
  expect_vec(s.r()->across, {0, 0, -1}, "u turned");
  expect_vec(s.r()->up, {1, 0, 0}, "v turned");
  double up[3];
  s.view.Rotation(up);
  expect_vec(up, {1, 0, 0}, "current up");
  // The angle back from an up vector: with derived axes, (0, 0, 1) is no turn at all.
  const double zero[3] = {0, 0, 0};
  s.view.SetViewAcrossVector(zero);
  s.view.SetRotation(0.0);
  s.view.PrepView();
  double z_up[3] = {0, 0, 5};
  s.view.SetRotation(z_up);
  EXPECT_NEAR(0.0, std::remainder(s.view.Rotation() - std::atan2(s.r()->across[2], s.r()->up[2]), 2 * kPi), 1e-12);
  EXPECT_NEAR(1.0, z_up[2], 1e-15);  // normalised in place

  // A zero direction is kept, and the view is still prepared.
  s.view.SetViewDirection(zero);
  double stored[3];
  s.view.ViewDirection(stored);
  expect_vec(stored, {0, 0, 0}, "zero direction");
  expect_vec(s.r()->target, {2, 4, 6}, "target at the eye");
}

TEST(ViewCamera, UnitsClippingPlanesAndParallelPlane) {
  Bare s;
  s.doc.SetScale(2.0);
  s.view.SetWidth(5.0);
  EXPECT_EQ(5.0, s.view.Width());
  s.view.SetNearClippingPlane(1.5);
  EXPECT_EQ(1.5, s.view.NearClippingPlane());

  // Nine planes: the first eight of the chain reach the record, fourth values in core units.
  for (int i = 0; i < 9; ++i) {
    auto* p = new COv3ClippingPlane();
    const double e[4] = {0, 0, 1, double(i)};
    p->SetPlaneEquation(e);
    s.view.AddClippingPlane(p);
  }
  s.view.SetProjection(1);
  s.view.SetResolution(0, 0);
  ASSERT_EQ(1, s.view.PrepViewForRaytracing());
  EXPECT_EQ(8, s.r()->clip_count);
  EXPECT_EQ(16.0, s.r()->clip_planes[0][3]);  // the last added comes first
  EXPECT_EQ(2.0, s.r()->clip_planes[7][3]);
  EXPECT_EQ(1, s.r()->clip_on[7]);
  EXPECT_EQ(3.0, s.r()->near_clip);
  EXPECT_EQ(-1, s.r()->current_row);
  // Parallel: the plane is the width, and without an image width the width again.
  EXPECT_EQ(10.0, s.r()->plane_size[0]);
  EXPECT_EQ(10.0, s.r()->plane_size[1]);
  s.view.SetResolution(200, 100);
  s.view.PrepViewForRaytracing();
  EXPECT_EQ(5.0, s.r()->plane_size[1]);
  EXPECT_EQ(1, s.view.RemoveAllClippingPlanes());
  EXPECT_EQ(nullptr, s.view.ClippingPlanes());

  // The far distance reaches the farthest corner of the radiosity box ahead, with a tenth to spare.
  const double box[6] = {-1, 5, 0, 2, 10, 1};
  std::memcpy(s.doc.Data()->radiosity_box, box, sizeof box);
  const double eye[3] = {0, 1, 0}, ahead[3] = {0, 1, 0}, behind[3] = {0, -1, 0};
  s.view.SetEyePoint(eye);
  s.view.SetViewDirection(ahead);
  EXPECT_NEAR(8 * 1.1, s.view.FarClippingPlane(), 1e-12);
  s.view.SetViewDirection(behind);
  EXPECT_NEAR(0.02 * 1.1, s.view.FarClippingPlane(), 1e-12);

  // Light probes of the view's size: (0, -1, 0) lands on the centre, and the centre pixel names
  // the direction that lands there; the two conversions are inverses.
  float x, y;
  ASSERT_EQ(1, s.view.LightProbeProjection(behind, x, y));
  EXPECT_EQ(100.0f, x);
  EXPECT_EQ(50.0f, y);
  double dir[3];
  ASSERT_EQ(1, s.view.LightProbeProjection(99.5f, 49.5f, dir));
  expect_vec(dir, {0, -1, 0}, "probe centre");
  ASSERT_EQ(1, s.view.LightProbeProjection(149.25f, 24.75f, dir));
  EXPECT_NEAR(1.0, std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1e-9);
  ASSERT_EQ(1, s.view.LightProbeProjection(dir, x, y));
  // Back to the pixel: a pixel's direction is taken over the span of the pixel centres (size - 1),
  // a direction's pixel over the whole size, so the pixel returns scaled by size / (size - 1).
  EXPECT_NEAR(149.25f * 200.0f / 199.0f, x, 1e-3);
  EXPECT_NEAR(24.75f * 100.0f / 99.0f, y, 1e-3);
  EXPECT_EQ(0, s.view.LightProbeProjection(0.0f, 0.0f, dir));
}

// Turns v about the unit axis by the angle (Rodrigues).
std::array<double, 3> turned(const double axis[3], double angle, std::array<double, 3> v) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double along = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
  const double cross[3] = {axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                           axis[0] * v[1] - axis[1] * v[0]};
  std::array<double, 3> out;
  for (int a = 0; a < 3; ++a) out[a] = v[a] * c + cross[a] * s + axis[a] * along * (1 - c);
  return out;
}

// A VRML world exported through a view has that view's camera: at its eye, looking along its
// direction with its up, for a view both turned and tilted; the VRML reader takes the file.
TEST(ViewCamera, TheVrmlExportTakesTheViewsCamera) {
  Bare s;
  s.doc.SetScale(2.0);
  COv3Mesh* floor = s.doc.NewMesh();
  const double corners[3][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const int face[1][3] = {{0, 1, 2}};
  ASSERT_EQ(1, floor->Begin(3, 0));
  floor->AddVertices(0, 3, corners, nullptr, nullptr, nullptr);
  floor->AddFaces(1, face);
  ASSERT_EQ(1, floor->End());
  const double eye[3] = {1, -2, 1.5}, dir[3] = {1, 2, -1};
  s.view.SetEyePoint(eye);
  s.view.SetViewDirection(dir);
  // In VRML's axes (x, z, -y of the model): the view direction, and the up that is square to it
  // in the vertical plane through it.
  const double n = std::sqrt(6.0);
  const std::array<double, 3> forward = {1 / n, -1 / n, -2 / n};
  std::array<double, 3> up = {0, 1, 0};
  for (int a = 0; a < 3; ++a) up[a] -= forward[1] * forward[a];
  const double l = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
  for (double& c : up) c /= l;
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const std::string name = "view" + std::to_string(version) + ".wrl";
    ASSERT_EQ(1, s.doc.WriteVRMLFile(win_path(name).c_str(), &s.view, nullptr, 0, version));
    const std::vector<unsigned char> bytes = slurp(name);
    const std::string text(bytes.begin(), bytes.end());
    double p[3], axis[3], angle;
    const size_t at = text.find("position"), turn = text.find("orientation");
    ASSERT_NE(std::string::npos, at);
    ASSERT_NE(std::string::npos, turn);
    ASSERT_EQ(3, std::sscanf(text.c_str() + at, "position %lf %lf %lf", &p[0], &p[1], &p[2]));
    ASSERT_EQ(4, std::sscanf(text.c_str() + turn, "orientation %lf %lf %lf %lf", &axis[0], &axis[1], &axis[2], &angle));
    expect_near3(p, {eye[0], eye[2], -eye[1]}, 1e-5, "position");
    const std::array<double, 3> looks = turned(axis, angle, {0, 0, -1}), heads = turned(axis, angle, {0, 1, 0});
    expect_near3(looks.data(), forward, 1e-4, "direction");
    expect_near3(heads.data(), up, 1e-4, "up");
    EXPECT_EQ("", ov_test_vrml_reader_errors(host_path(name)));
  }
  // Without a view there is no camera to export.
  EXPECT_EQ(0, s.doc.WriteVRMLFile(win_path("none.wrl").c_str(), nullptr, nullptr, 0, 2));
}

TEST(ViewSettings, ClampsAndFlagBits) {
  Bare s;
  struct IntCase {
    int (COv3View::*set)(int);
    int (COv3View::*get)();
    int in, out;
  } ints[] = {{&COv3View::SetQualityLevel, &COv3View::QualityLevel, 0, 1},
              {&COv3View::SetQualityLevel, &COv3View::QualityLevel, 9, 5},
              {&COv3View::SetMaxReflectionBounces, &COv3View::MaxReflectionBounces, 25, 20},
              {&COv3View::SetMaxReflectionBounces, &COv3View::MaxReflectionBounces, -3, 0},
              {&COv3View::SetMaxRefractionBounces, &COv3View::MaxRefractionBounces, 7, 7}};
  for (const IntCase& k : ints) {
    EXPECT_EQ(1, (s.view.*k.set)(k.in));
    EXPECT_EQ(k.out, (s.view.*k.get)()) << k.in;
  }
  struct FloatCase {
    int (COv3View::*set)(float);
    float (COv3View::*get)();
    float in, out;
  } floats[] = {{&COv3View::SetBrightness, &COv3View::Brightness, 7.0f, 5.0f},
                {&COv3View::SetContrast, &COv3View::Contrast, 0.0f, 0.001f},
                {&COv3View::SetIndirect, &COv3View::Indirect, -1.0f, 0.0f},
                {&COv3View::SetBackground, &COv3View::Background, 9.0f, 4.0f},
                {&COv3View::SetJitter, &COv3View::Jitter, 1.5f, 1.0f},
                {&COv3View::SetAntiAliasingSensitivity, &COv3View::AntiAliasingSensitivity, -0.5f, -1.0f},
                {&COv3View::SetAntiAliasingSensitivity, &COv3View::AntiAliasingSensitivity, NAN, -1.0f},
                {&COv3View::SetAntiAliasingSensitivity, &COv3View::AntiAliasingSensitivity, 3.0f, 1.0f}};
  for (const FloatCase& k : floats) {
    EXPECT_EQ(1, (s.view.*k.set)(k.in));
    EXPECT_EQ(k.out, (s.view.*k.get)()) << k.in;
  }
  EXPECT_EQ(5.0f, s.r()->brightness);
  EXPECT_EQ(0.95f, s.view.DefaultAntiAliasingSensitivity(4));
  EXPECT_EQ(0.0f, s.view.DefaultAntiAliasingSensitivity(1));

  s.view.SetRaytraceFlagBits(0x80, 0);
  EXPECT_EQ(1, s.view.DepthOfField());
  s.view.SetRaytraceFlagBits(0x80, 1);
  EXPECT_EQ(0, s.view.DepthOfField());
  s.view.SetDistanceBuffer(1);
  s.view.SetMaterialIdBuffer(1);
  EXPECT_EQ(0x18000, s.view.RaytraceFlags());

  // Magnification: whole factors and reciprocals; 0 and -1 are refused.
  EXPECT_EQ(1, s.view.SetMagnification(-4));
  EXPECT_EQ(-4, s.view.Magnification());
  EXPECT_EQ(0, s.view.SetMagnification(-1));
  EXPECT_EQ(0, s.view.SetMagnification(0));
  EXPECT_EQ(-4, s.view.Magnification());
  EXPECT_EQ(1, s.view.MagnifyImage(8));
  EXPECT_EQ(2, s.view.Magnification());
  EXPECT_EQ(1, s.view.SetMagnification(-3));
  EXPECT_EQ(-3, s.view.Magnification());
  s.view.ScrollRight(3);
  s.view.ScrollDown(2);
  float x, y;
  s.view.Offset(x, y);
  EXPECT_EQ(3.0f, x);
  EXPECT_EQ(-2.0f, y);

  // Without an image there is nothing to read, save or write.
  EXPECT_EQ(-1, s.view.GetImageInfo());
  EXPECT_EQ(-1, s.view.GetImagePixelSize());
  EXPECT_EQ(0, s.view.SaveImage(u"C:\\none.jpg", 90));
  EXPECT_EQ(0, s.view.WriteLumFile(u"C:\\none.ovi", 1, nullptr, 0));
  EXPECT_EQ(0, s.view.StopRaytracing(0));
  _OV3_RT_STATS stats;
  EXPECT_EQ(1, s.view.RaytraceStats(&stats));
  EXPECT_EQ(0, stats.frustum_bytes);  // no preparation, no frustum
}

TEST(ViewSettings, SunSwitchAndDaylightMode) {
  Bare s;
  COv3Sun* sun = s.doc.Sun();
  EXPECT_EQ(1, sun->On());  // a new document is lit by its sun
  s.doc.Data()->daylight |= 0x2;
  EXPECT_EQ(1, sun->SetOn(0));
  EXPECT_EQ(0, sun->On());
  EXPECT_EQ(0x2, s.doc.Data()->daylight);  // the daylight bit stays
  COv3View daylit(&s.doc, u"Daylit");
  EXPECT_EQ(2, daylit.DaylightMode());
  EXPECT_EQ(1, sun->SetOn(1));
  EXPECT_EQ(0x3, s.doc.Data()->daylight);
}

// ---- A made image -----------------------------------------------------------------------------------
// A packed image with alpha, material-id and distance planes whose pixels are all different, put into
// the view as a finished ray trace leaves it.
void give_image(COv3View& view, int width, int height, int planes) {
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(width, height, OV3_IMAGE_PACKED);
  ASSERT_NE(nullptr, image);
  const int entries = image->plane_row_length * (height + 4);
  image->plane_flags = planes;
  if (planes & OV3_IMAGE_ALPHA_PLANE) image->alpha = static_cast<BYTE*>(ov_calloc(entries, 1));
  if (planes & OV3_IMAGE_MATERIAL_PLANE) image->material_ids = static_cast<WORD*>(ov_calloc(entries, 2));
  if (planes & OV3_IMAGE_DISTANCE_PLANE) image->distances = static_cast<float*>(ov_calloc(entries, 4));
  for (int y = 0; y < height; ++y) {
    *ov_image_buffer_signature(image, y) = OV3_ROW_FULL;
    for (int x = 0; x < width; ++x) {
      _OV3_PIXEL_COMPONENTS c{};
      c.flags = OV3_PIXEL_SURFACE;
      c.surface[0] = 0.1f + 0.01f * x;
      c.surface[1] = 0.2f + 0.02f * y;
      c.surface[2] = 0.5f + 0.1f * ((x + y) % 20);
      ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
      const int e = y * image->plane_row_length + x;
      if (image->alpha) image->alpha[e] = static_cast<BYTE>(x + y);
      if (image->material_ids) image->material_ids[e] = static_cast<WORD>(1000 + x * y);
      if (image->distances) image->distances[e] = (x + y) % 5 == 0 ? -1.0f : 0.5f * (x + 1);
    }
  }
  _OV3_RENDER_VIEW* r = view.Data();
  ov_destroy_image_buffer(r->image);
  r->image = image;
  r->width = width;
  r->height = height;
  view.SetResolution(width, height);
  view.SetRaytraceStatus(1);
  view.Document()->Data()->raytrace_status = 1;
  view.SetToneOperator(0);            // the power-law operator
  ov_get_raytrace_tone_op(r, image);  // the exposure a trace measures
}

TEST(ViewImage, PixelSizesPlanesAndUnits) {
  Bare s;
  s.doc.SetScale(2.0);
  give_image(s.view, 20, 10, OV3_IMAGE_ALPHA_PLANE | OV3_IMAGE_DISTANCE_PLANE);
  EXPECT_EQ(0x405, s.view.GetImageInfo());
  EXPECT_EQ(13, s.view.GetImagePixelSize());

  float rgb[3], alpha, a[3], b[3], distance;
  unsigned short id = 7;
  ASSERT_EQ(1, s.view.GetImagePixel(3, 1, rgb, &alpha, a, b, &distance, &id));
  // One mantissa step of the shared exponent.
  EXPECT_NEAR(0.13f, a[0], 1.0f / 256);
  EXPECT_NEAR(0.9f, a[2], 1.0f / 256);
  EXPECT_GT(rgb[2], rgb[0]);
  EXPECT_EQ(0.0f, b[0]);
  EXPECT_NEAR(1.0f - 4 / 255.0f, alpha, 1e-6);
  EXPECT_EQ(1.0f, distance);  // 2 core units at scale 2
  EXPECT_EQ(0, id);           // no material-id plane
  ASSERT_EQ(1, s.view.GetImagePixel(4, 1, nullptr, nullptr, nullptr, nullptr, &distance, nullptr));
  EXPECT_EQ(-1.0f, distance);  // nothing hit, whatever the scale
  EXPECT_EQ(0, s.view.GetImagePixel(20, 0, rgb, nullptr, nullptr, nullptr, nullptr, nullptr));
  // Nothing is written, and nothing is reported as written.
  EXPECT_EQ(0, s.view.SetImagePixel(3, 1, rgb, &alpha, a, b, &distance, &id));

  s.view.SetDistanceBuffer(1);
  float lo, hi;
  ASSERT_EQ(1, s.view.GetImageDistanceMinMax(lo, hi));
  EXPECT_EQ(0.25f, lo);
  EXPECT_EQ(5.0f, hi);
  // An image where no ray hit anything.
  for (int i = 0; i < s.view.Data()->image->plane_row_length * 14; ++i) s.view.Data()->image->distances[i] = -1.0f;
  EXPECT_EQ(0, s.view.GetImageDistanceMinMax(lo, hi));
  EXPECT_EQ(0.0f, lo);
  EXPECT_EQ(0.0f, hi);
}

// The window shows the image centred; after the window grew, a bitmap of the new size is drawn, so
// the image moves to the new centre.
TEST(ViewImage, WindowDisplayFollowsTheClientArea) {
  Bare s;
  give_image(s.view, 24, 12, 0);
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  auto lit = [&](int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c != CLR_INVALID && c != RGB(0, 0, 0);
  };
  ASSERT_EQ(1, s.view.DisplayRaytracingInWindow(window));
  EXPECT_TRUE(lit(32, 24));
  EXPECT_FALSE(lit(50, 40));
  MoveWindow(window, 0, 0, 100, 80, FALSE);
  ASSERT_EQ(1, s.view.DisplayRaytracingInWindow(window));
  EXPECT_TRUE(lit(50, 40));
  EXPECT_FALSE(lit(5, 5));
  DestroyWindow(window);
  s.view.SetRaytraceStatus(0);
  EXPECT_EQ(0, s.view.DisplayRaytracingInWindow(window));
}

// ---- The luminance image file -----------------------------------------------------------------------
struct FileScene {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3View view{&doc, u"Saved"};
  FileScene() {
    doc.SetScale(2.0);
    give_image(view, 24, 12, OV3_IMAGE_ALPHA_PLANE | OV3_IMAGE_MATERIAL_PLANE | OV3_IMAGE_DISTANCE_PLANE);
    const double eye[3] = {1, 2, 3}, dir[3] = {0, 1, 0}, across[3] = {1, 0, 0};
    view.SetEyePoint(eye);
    view.SetViewDirection(dir);
    view.SetViewAcrossVector(across);
    view.SetFOV(0.9);
    view.SetFocalDistance(12.5);
    view.SetBrightness(1.5f);
    view.SetMaxReflectionBounces(6);
    view.SetReflectionSamples(4);
    const float complex[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    view.SetComplexProjection(2.0f, complex);
  }
};

struct Blocks {
  std::vector<unsigned char> bytes;
  std::vector<unsigned char> block(int header_at, size_t length) const {
    const int at = u32(bytes, header_at);
    return at ? std::vector<unsigned char>(bytes.begin() + at, bytes.begin() + at + length)
              : std::vector<unsigned char>();
  }
};

TEST(LumFile, RoundTripsBlockForBlock) {
  FileScene s;
  s.view.SetBackground(3.0f);
  const char secret[] = "private notes of the program";
  ASSERT_EQ(1, s.view.WriteLumFile(win_path("a.ovi").c_str(), 0, const_cast<char*>(secret), sizeof secret));
  Blocks a{slurp("a.ovi")};
  ASSERT_GE(a.bytes.size(), 64u);
  EXPECT_EQ(0, std::memcmp(a.bytes.data(), "OV_IMG\0\0\1\0\0\0", 12));
  EXPECT_EQ(52, u32(a.bytes, u32(a.bytes, 16)));
  EXPECT_EQ(200, u32(a.bytes, u32(a.bytes, 44)));
  for (int at : {20, 52, 56, 60}) EXPECT_EQ(0, u32(a.bytes, at));

  // Another document's view reads it: camera, tone settings, planes, private block.
  COv3Doc other;
  COv3View copy(&other, u"Copy");
  void* data = nullptr;
  int size = 0;
  ASSERT_EQ(1, copy.ReadLumFile(win_path("a.ovi").c_str(), 0, 3, &data, &size));
  ASSERT_EQ(int(sizeof secret), size);
  EXPECT_STREQ(secret, static_cast<char*>(data));
  EXPECT_EQ(1, copy.FreePrivateLumFileData(data));
  EXPECT_EQ(1.0f, copy.Background());  // the stored 3.0 is not used
  EXPECT_EQ(2.0, other.Scale());
  EXPECT_EQ(1.5f, copy.Brightness());
  EXPECT_EQ(1, copy.RaytraceImageExists());
  int w, h;
  copy.Resolution(w, h);
  EXPECT_EQ(24, w);
  EXPECT_EQ(12, h);

  copy.SetBackground(3.0f);
  ASSERT_EQ(1, copy.WriteLumFile(win_path("b.ovi").c_str(), 0, const_cast<char*>(secret), sizeof secret));
  Blocks b{slurp("b.ovi")};
  ASSERT_EQ(a.bytes.size(), b.bytes.size());
  EXPECT_EQ(std::vector<unsigned char>(a.bytes.begin(), a.bytes.begin() + 64),
            std::vector<unsigned char>(b.bytes.begin(), b.bytes.begin() + 64));
  const int entries = 32 * 12;
  struct Part {
    const char* name;
    int header_at;
    size_t length;
  } parts[] = {{"image record", 16, 56},      {"view", 44, 204},
               {"alpha", 32, size_t(entries)}, {"distance", 40, size_t(entries) * 4},
               {"material id", 36, size_t(entries) * 2}, {"private", 28, 4 + sizeof secret},
               {"scan lines", 24, size_t(12 * (32 * 5 + 2))}};
  for (const Part& p : parts) {
    EXPECT_FALSE(a.block(p.header_at, p.length).empty()) << p.name;
    EXPECT_EQ(a.block(p.header_at, p.length), b.block(p.header_at, p.length)) << p.name;
  }
}

TEST(LumFile, ThumbnailAndItsMagnification) {
  // A view that notes the magnification it draws with.
  struct Noting : COv3View {
    using COv3View::COv3View;
    std::vector<int> drawn_at;
    int DisplayRaytracingInDibSection(COv3DibSection* dib, int progressLine) override {
      drawn_at.push_back(Magnification());
      return COv3View::DisplayRaytracingInDibSection(dib, progressLine);
    }
  };
  COv3Toolkit toolkit;
  COv3Doc doc;
  Noting view(&doc, u"Wide");
  give_image(view, 1000, 40, 0);
  view.MagnifyImage(-3);
  view.MagnifyImage(2);  // 2/3: a factor no integer setting gives back
  ASSERT_EQ(1, view.WriteLumFile(win_path("wide.ovi").c_str(), 0, nullptr, 0));
  EXPECT_EQ(std::vector<int>{-8}, view.drawn_at);
  EXPECT_EQ(-1, view.Magnification());
  view.MagnifyImage(3);
  EXPECT_EQ(2, view.Magnification());  // exactly 2/3 again

  std::vector<unsigned char> bytes = slurp("wide.ovi");
  const int at = u32(bytes, 12);
  ASSERT_GT(at, 0);
  EXPECT_EQ(0, u32(bytes, 28));  // no private block
  EXPECT_EQ(0, u32(bytes, 32));  // no alpha plane
  // The thumbnail's 49152 bytes, behind a bitmap file header, are a 128 x 128 picture to an outside
  // reader.
  std::vector<unsigned char> bmp(54, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  put_u32(bmp, 2, 54 + 49152);
  put_u32(bmp, 10, 54);
  put_u32(bmp, 14, 40);
  put_u32(bmp, 18, 128);
  put_u32(bmp, 22, 128);
  bmp[26] = 1;
  bmp[28] = 24;
  put_u32(bmp, 34, 49152);
  bmp.insert(bmp.end(), bytes.begin() + at, bytes.begin() + at + 49152);
  spill("thumb.bmp", bmp);
  EXPECT_EQ(0u, identify("thumb.bmp").rfind("128 128 BMP", 0)) << identify("thumb.bmp");
  // The image, 1000 / 8 = 125 pixels wide, lies centred: the bitmap's edge columns stay black.
  bool lit = false;
  for (int x = 2; x < 127; ++x) lit |= bytes[at + 3 * x + 64 * 384] != 0;
  EXPECT_TRUE(lit);
  EXPECT_EQ(0, bytes[at + 64 * 384]);

  COv3DibSection thumb(128, 128, 24);
  EXPECT_EQ(1, view.ReadLumFileThumbnail(win_path("wide.ovi").c_str(), 0, &thumb));
  EXPECT_EQ(0, std::memcmp(thumb.Bits(), bytes.data() + at, 49152));
  COv3DibSection small(64, 64, 24);
  EXPECT_EQ(0, view.ReadLumFileThumbnail(win_path("wide.ovi").c_str(), 0, &small));
  EXPECT_EQ(-1, view.ReadLumFileThumbnail(win_path("missing.ovi").c_str(), 0, &thumb));
}

TEST(LumFile, DocumentSettingsOnlyWithFlagTwo) {
  FileScene s;
  ASSERT_EQ(1, s.view.WriteLumFile(win_path("doc.ovi").c_str(), 0, nullptr, 0));
  COv3Doc other;
  COv3View copy(&other, u"Copy");
  const double eye[3] = {9, 9, 9};
  copy.SetEyePoint(eye);
  void* data = reinterpret_cast<void*>(0x1);
  int size = -5;
  ASSERT_EQ(1, copy.ReadLumFile(win_path("doc.ovi").c_str(), 0, 2, &data, &size));
  EXPECT_EQ(reinterpret_cast<void*>(0x1), data);  // no private block: untouched
  EXPECT_EQ(-5, size);
  EXPECT_EQ(2.0, other.Scale());
  double got[3];
  copy.EyePoint(got);
  EXPECT_EQ(9.0, got[0]);
  EXPECT_EQ(0.7, copy.FOV());
}

TEST(LumFile, DamagedFilesKeepTheImageThereIs) {
  FileScene s;
  ASSERT_EQ(1, s.view.WriteLumFile(win_path("good.ovi").c_str(), 0, const_cast<char*>("x"), 2));
  const std::vector<unsigned char> good = slurp("good.ovi");
  const int image_at = u32(good, 16), scan_at = u32(good, 24);

  COv3Doc other;
  COv3View reader(&other, u"Reader");
  give_image(reader, 6, 5, 0);
  _OV3_IMAGE_BUFFER* kept = reader.Data()->image;
  float before[3];
  ASSERT_EQ(1, reader.GetImagePixel(2, 2, before, nullptr, nullptr, nullptr, nullptr, nullptr));

  using Mutation = std::function<void(std::vector<unsigned char>&)>;
  struct Case {
    const char* name;
    Mutation mutate;
  } cases[] = {
      {"cut in the header", [](auto& b) { b.resize(40); }},
      {"cut in the scan lines", [&](auto& b) { b.resize(scan_at + 100); }},
      {"cut before the private data", [](auto& b) { b.resize(b.size() - 3); }},
      {"magic", [](auto& b) { b[2] = 'X'; }},
      {"version", [](auto& b) { b[8] = 2; }},
      {"no scan lines", [](auto& b) { put_u32(b, 24, 0); }},
      {"image block length", [&](auto& b) { put_u32(b, image_at, 48); }},
      {"width against stride", [&](auto& b) { put_u32(b, image_at + 8, 25); }},
      {"height beyond the file", [&](auto& b) { put_u32(b, image_at + 12, 4000); }},
      {"huge height", [&](auto& b) {
         put_u32(b, image_at + 12, 0x7fffff00);
         put_u32(b, image_at + 28, 0x7fffffff);
       }},
      {"negative width", [&](auto& b) { put_u32(b, image_at + 8, -8); }},
      {"row length", [&](auto& b) { put_u32(b, image_at + 32, 31); }},
      {"data size", [&](auto& b) { put_u32(b, image_at + 28, 100); }},
      {"bytes per pixel", [&](auto& b) { put_u32(b, image_at + 20, 4); }},
      {"scan lines past the end", [&](auto& b) { put_u32(b, 24, int(b.size()) - 10); }},
      {"alpha past the end", [](auto& b) { put_u32(b, 32, int(b.size()) - 10); }},
      {"image block inside the header", [](auto& b) { put_u32(b, 16, 8); }},
      {"view block length", [](auto& b) { put_u32(b, u32(b, 44), 100); }},
      {"settings longer than the file", [](auto& b) { put_u32(b, u32(b, 48), 0x7ffffff0); }},
      {"private size negative", [](auto& b) { put_u32(b, u32(b, 28), -2); }},
      {"private size past the end", [](auto& b) { put_u32(b, u32(b, 28), 1 << 27); }},
  };
  for (const Case& k : cases) {
    std::vector<unsigned char> bytes = good;
    k.mutate(bytes);
    spill("bad.ovi", bytes);
    void* data = nullptr;
    int size = 0;
    EXPECT_EQ(0, reader.ReadLumFile(win_path("bad.ovi").c_str(), 0, 3, &data, &size)) << k.name;
    EXPECT_EQ(nullptr, data) << k.name;
    EXPECT_EQ(kept, reader.Data()->image) << k.name;
    EXPECT_EQ(1, reader.RaytraceImageExists()) << k.name;
    float after[3];
    ASSERT_EQ(1, reader.GetImagePixel(2, 2, after, nullptr, nullptr, nullptr, nullptr, nullptr)) << k.name;
    EXPECT_EQ(0, std::memcmp(before, after, sizeof before)) << k.name;
    EXPECT_EQ(0.7, reader.FOV()) << k.name;  // the camera was not touched either
  }
  EXPECT_EQ(-1, reader.ReadLumFile(win_path("absent.ovi").c_str(), 0, 3, nullptr, nullptr));
  EXPECT_EQ(kept, reader.Data()->image);
  // The undamaged file still reads.
  EXPECT_EQ(1, reader.ReadLumFile(win_path("good.ovi").c_str(), 0, 1, nullptr, nullptr));
  EXPECT_EQ(24, reader.Data()->image->width);
}

TEST(LumFile, ScanLinesAndRadiancePictures) {
  FileScene s;
  const int size = s.view.GetScanlineBufferSize();
  ASSERT_EQ(32 * 5 + 2, size);
  std::vector<unsigned char> record(size);
  std::vector<unsigned char> alpha(32);
  EXPECT_EQ(0, s.view.ReadScanline(record.data(), 12, nullptr, nullptr, nullptr));
  ASSERT_EQ(1, s.view.ReadScanline(record.data(), 3, alpha.data(), nullptr, nullptr));
  EXPECT_EQ(0, record[0]);
  EXPECT_EQ(7, record[1]);
  EXPECT_EQ(OV3_ROW_FULL, record[2]);
  EXPECT_EQ(5, alpha[2]);

  // kind 2: a Radiance picture, written and read back at the view's size.
  ASSERT_EQ(1, s.view.WriteLumFile(win_path("pic.hdr").c_str(), 2, nullptr, 0));
  EXPECT_EQ("24 12 HDR", identify("pic.hdr"));
  COv3Doc other;
  COv3View copy(&other, u"Copy");
  struct Stages : COv3View {
    using COv3View::COv3View;
    int calls = 0;
    int ReadLumFileCallback(int, double) override { return ++calls; }
  } picture(&other, u"Picture");
  ASSERT_EQ(1, picture.ReadLumFile(win_path("pic.hdr").c_str(), 2, 0, nullptr, nullptr));
  EXPECT_GE(picture.calls, 1);
  int w, h;
  picture.Resolution(w, h);
  EXPECT_EQ(24, w);
  EXPECT_EQ(12, h);
  float a[3];
  ASSERT_EQ(1, picture.GetImagePixel(5, 7, nullptr, nullptr, a, nullptr, nullptr, nullptr));
  EXPECT_NEAR(0.15f, a[0], 2.0f / 128);
  EXPECT_NEAR(1.7f, a[2], 2.0f / 128);
}

// ---- Ray tracing through the toolkit ----------------------------------------------------------------
// One point light of 40 candelas, placed at a point given in core units.
COv3Light* point_light(COv3Doc& doc, const double core_location[3]) {
  auto* light = new COv3PointLight(&doc, 1);
  double model[3];
  doc.OvToModel(core_location, model);
  light->SetLocation(model);
  light->SetOutputInLumens(static_cast<float>(40.0 * 12.566370614));
  return light;
}

struct ViewTrace : ::testing::Test {
  COv3Toolkit* toolkit = new COv3Toolkit();
  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  }
  void TearDown() override { delete toolkit; }
};

// A sphere of radius 0.75 over a floor at z = -1 under a light above and beyond it, in model units at
// scale 2 (the core sees twice the sizes); the camera at the origin looks along +y. The light is all
// that lights the scene, so that its shadow can be judged: a new document has its sun on (a summer
// afternoon), whose sky and sun light the floor under the sphere and set the daylight tone, so the
// sun is switched off; and the ray-trace ambient, which stands for the light the scene's surfaces
// pass on and at the document's 0.8 alone lights that floor to half the sphere's top, is set to 0.
struct SphereScene {
  COv3Doc doc;
  COv3View view{&doc, u"Sphere"};
  explicit SphereScene(int width, int height) {
    doc.Sun()->SetOn(0);
    doc.SetRaytraceAmbient(0.0f);
    doc.SetScale(2.0);
    COv3Mesh* floor = doc.NewMesh();
    const double corners[4][3] = {{-10, 0, -1}, {10, 0, -1}, {10, 15, -1}, {-10, 15, -1}};
    const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    floor->Begin(4, 0);
    floor->AddVertices(0, 4, corners, nullptr, nullptr, nullptr);
    floor->AddFaces(2, faces);
    EXPECT_EQ(1, floor->End());
    const int rings = 16, segments = 32;
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i <= rings; ++i)
      for (int j = 0; j < segments; ++j) {
        const double phi = -kPi / 2 + kPi * i / rings, theta = 2 * kPi * j / segments;
        points.push_back({0.75 * std::cos(phi) * std::cos(theta), 5 + 0.75 * std::cos(phi) * std::sin(theta),
                          0.75 * std::sin(phi)});
      }
    std::vector<std::array<int, 3>> triangles;
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < segments; ++j) {
        const int a = i * segments + j, b = i * segments + (j + 1) % segments, c = b + segments, d = a + segments;
        triangles.push_back({a, b, c});
        triangles.push_back({a, c, d});
      }
    COv3Mesh* sphere = doc.NewMesh();
    sphere->Begin(static_cast<int>(points.size()), 0);
    sphere->AddVertices(0, static_cast<int>(points.size()), reinterpret_cast<const double(*)[3]>(points.data()),
                        nullptr, nullptr, nullptr);
    sphere->AddFaces(static_cast<int>(triangles.size()), reinterpret_cast<const int(*)[3]>(triangles.data()));
    EXPECT_EQ(1, sphere->End());
    const double light_at[3] = {0, 10, 6};
    doc.AddLight(point_light(doc, light_at), 1);
    const double eye[3] = {0, 0, 0}, dir[3] = {0, 1, 0};
    view.SetEyePoint(eye);
    view.SetViewDirection(dir);
    view.SetResolution(width, height);
    view.SetQualityLevel(3);
  }
  void wait() {
    const intptr_t mark = doc.Data()->raytrace_thread;
    if (mark > 0) WaitForSingleObject(reinterpret_cast<HANDLE>(mark), INFINITE);
  }
  // The displayed luminance of the image point that a core-unit point projects to.
  // plane_of: the view whose image plane (at one unit from the eye) placed the pixels.
  float luminance_at(double y, double z, int width, int height, COv3View* plane_of = nullptr) {
    const double* plane = (plane_of ? plane_of : &view)->Data()->plane_size;
    const int px = width / 2;
    const int py = static_cast<int>(height / 2.0 + (z / y) / plane[1] * height);
    float rgb[3];
    EXPECT_EQ(1, view.GetImagePixel(px, py, rgb, nullptr, nullptr, nullptr, nullptr, nullptr));
    return 0.3f * rgb[0] + 0.6f * rgb[1] + 0.1f * rgb[2];
  }
};

struct ProgressLog {
  std::atomic<int> calls{0};
  std::atomic<int> last_stage{0};
};
int log_progress(int stage, float, void* user) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls.fetch_add(1);
  log->last_stage.store(stage);
  return 1;
}

TEST_F(ViewTrace, SphereOnAPlaneIsTracedSavedAndRead) {
  SphereScene s(160, 120);
  toolkit->SetMaxRaytraceThreads(-1);
  ProgressLog log;
  ASSERT_EQ(1, s.view.StartRaytracing(log_progress, &log, 0, nullptr));
  EXPECT_EQ(1, s.view.IsRaytracing());
  EXPECT_EQ(0, s.view.SaveImage(u"C:\\busy.jpg", 90));  // not while tracing
  s.wait();
  EXPECT_EQ(0, s.view.IsRaytracing());
  EXPECT_GT(log.calls.load(), 3);
  EXPECT_EQ(OV3_STAGE_FINISHED, log.last_stage.load());
  EXPECT_EQ(1, s.view.RaytraceImageExists());
  EXPECT_EQ(0x4, s.view.RaytraceStatus() & 0x4);
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_EQ(std::min<int>(8, info.dwNumberOfProcessors), s.doc.Data()->worker_count);
  // What reached the core: the unset focal distance as 3 / scale, the light, the sensitivity.
  EXPECT_EQ(1.5, s.doc.Data()->focal_distance);
  EXPECT_EQ(1, s.doc.Data()->light_count);
  EXPECT_EQ(0.9f, s.doc.Data()->sensitivity);
  _OV3_RT_STATS stats;
  ASSERT_EQ(1, s.view.RaytraceStats(&stats));
  EXPECT_GT(stats.rays[0], 0);
  EXPECT_GT(stats.frustum_bytes, 0);  // the preparation built the view's screen frustum

  // The lit top of the sphere is brighter than the floor in its shadow below it.
  const float top = s.luminance_at(9.0, 1.3, 160, 120);
  const float shadow = s.luminance_at(10.0, -2.0, 160, 120);
  EXPECT_GT(top, 0.2f);
  EXPECT_GT(top, 3 * shadow);
  EXPECT_LT(shadow, 0.01f);  // the light's shadow ray from there is blocked, and nothing else lights it

  for (const char* name : {"sphere.jpg", "sphere.tga", "sphere.bmp", "sphere.tif"}) {
    ASSERT_EQ(1, s.view.SaveImage(("C:\\" + std::string(name)).c_str(), 90)) << name;
    EXPECT_EQ(0, identify(name).rfind("160 120 ", 0)) << name << ": " << identify(name);
  }
  ASSERT_EQ(1, s.view.WriteLumFile(win_path("sphere.hdr").c_str(), 2, nullptr, 0));
  EXPECT_EQ("160 120 HDR", identify("sphere.hdr"));

  // The rendering kept in a luminance file shows the same in another document's view.
  ASSERT_EQ(1, s.view.WriteLumFile(win_path("sphere.ovi").c_str(), 0, nullptr, 0));
  SphereScene copy(8, 8);
  ASSERT_EQ(1, copy.view.ReadLumFile(win_path("sphere.ovi").c_str(), 0, 3, nullptr, nullptr));
  // The reader measures the exposure over the whole image, as the trace's first pass did.
  const float copy_top = copy.luminance_at(9.0, 1.3, 160, 120, &s.view);
  EXPECT_NEAR(top, copy_top, 0.1f);
  EXPECT_GT(copy_top, 3 * copy.luminance_at(10.0, -2.0, 160, 120, &s.view));

  // Brighter by a power of ten, re-toned at once.
  s.view.SetBrightness(1.0f);
  EXPECT_GT(s.luminance_at(9.0, 1.3, 160, 120), top);
}

// The trace is held inside its first progress report until the waiting stop has asked it to pause:
// the report's release comes as a window message that only the stop's own message pump delivers.
struct Held {
  HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> reports{0};
  ~Held() {
    CloseHandle(reached);
    CloseHandle(go);
  }
};
int held_progress(int stage, float, void* user) {
  auto* held = static_cast<Held*>(user);
  // Preparation reports too (the voxel grid's stage 102); the trace's own first report is held.
  if (stage == OV3_STAGE_PROGRESS && held->reports.fetch_add(1) == 0) {
    SetEvent(held->reached);
    WaitForSingleObject(held->go, INFINITE);
  }
  return 1;
}
Held* g_held = nullptr;
LRESULT CALLBACK release_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_USER + 7) {
    EXPECT_EQ(1, g_held ? 1 : 0);
    SetEvent(g_held->go);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

TEST_F(ViewTrace, StopMidRenderWhileAnotherDocumentWaits) {
  SphereScene s(320, 240);
  SphereScene other(32, 24);
  Held held;
  g_held = &held;
  WNDCLASSW cls{};
  cls.lpfnWndProc = release_proc;
  cls.lpszClassName = u"ViewTestRelease";
  RegisterClassW(&cls);
  HWND window = CreateWindowExW(0, u"ViewTestRelease", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);

  ASSERT_EQ(1, s.view.StartRaytracing(held_progress, &held, 0, nullptr));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.reached, INFINITE));
  // Only one document of the process traces at a time.
  EXPECT_EQ(0, other.view.StartRaytracing(nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(0, other.view.IsRaytracing());

  PostMessageW(window, WM_USER + 7, 0, 0);
  EXPECT_EQ(1, s.view.StopRaytracing(1));
  EXPECT_EQ(0, s.doc.Data()->raytrace_thread);
  EXPECT_EQ(0, s.doc.Data()->raytrace_status & OV3_RT_STATUS_FINISHED);
  s.wait();
  g_held = nullptr;
  DestroyWindow(window);
  EXPECT_EQ(0, s.view.StopRaytracing(1));  // nothing left to stop

  // Now the other document may trace; a region of it only.
  double region[2][2] = {{0.25, 0.25}, {0.75, 0.75}};
  ASSERT_EQ(1, other.view.StartRaytracing(nullptr, nullptr, 1, region));
  other.wait();
  EXPECT_EQ(OV3_RT_STATUS_REGION, other.doc.Data()->raytrace_status & OV3_RT_STATUS_REGION);
}

}  // namespace
