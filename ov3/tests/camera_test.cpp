// The camera: image planes, primary rays of every projection, clipping, depth of field, the ray depth
// buffer and the equirectangular mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/render_view.h"
#include "front_view.h"

namespace {

// Checks the camera by building a view by hand, letting ov_init_projection derive its image plane
// and pixel sizes, then shooting primary rays and comparing them with geometry worked out on
// paper. Most tests follow that order: fill the view, initialise the projection, ask for a ray; a
// field changed afterwards needs a new initialisation. The later tests trace whole samples against
// an empty document, bend rays through a lens, and check the depth buffer and the
// direction-to-pixel mapping on their own. The depth buffer is state kept between calls, so its
// test switches it off again before its array goes away.
constexpr double kPi = 3.14159265358979323846;

// A 640 x 480 camera at the origin looking along +y at a target 10 units away, up +z.
std::unique_ptr<_OV3_RENDER_VIEW> make_view(int projection) {
  auto view = std::make_unique<_OV3_RENDER_VIEW>();
  // Clearing comes first because it would wipe out the viewing axes set below. Whatever is not
  // assigned here stays zero, including the clip count, the region and the plane size, which a
  // parallel view needs from its caller before ov_init_projection.
  std::memset(view.get(), 0, sizeof *view);
  view->projection = projection;
  ov_test_look_along_y(view.get());
  // With -1 the near distance has no effect: the perspective test expects tmin to be exactly 0.
  view->near_clip = -1.0;
  view->panorama_h = 2.0 * kPi;
  // The vertical angle of 90 degrees gives the cylinder a plane height of 2 tan(45 degrees) = 2.
  view->panorama_v = kPi / 2.0;
  view->width = 640;
  view->height = 480;
  return view;
}

// Tilts the camera to look up at a target 5 units higher, keeping `across` horizontal.
void look_up(_OV3_RENDER_VIEW* view) {
  // The target moves to (0, 10, 5), so its distance is sqrt(100 + 25) = sqrt(125), about 11.18.
  // Dividing by it keeps `back` and `up` at unit length, and their dot product (50 - 50) / 125
  // stays zero. Call this before ov_init_projection, which derives the plane from the camera.
  const double len = std::sqrt(125.0);
  view->target[2] = 5.0;
  view->target[1] = 10.0;
  view->back[1] = -10.0 / len;
  view->back[2] = -5.0 / len;
  view->up[1] = -5.0 / len;
  view->up[2] = 10.0 / len;
}

// A null document gives the sharp ray, without depth of field. The zeroed ray also means a zero
// sub-pixel offset. A refused ray only records a failure and the ray is still returned, so a point
// that should yield no ray has to call ov_make_primary_ray itself.
_OV3_RAY primary(_OV3_RENDER_VIEW* view, double x, double y, _OV3_DOCUMENT* doc = nullptr) {
  _OV3_RAY ray;
  std::memset(&ray, 0, sizeof ray);
  const double p[2] = {x, y};
  EXPECT_EQ(ov_make_primary_ray(doc, view, p, &ray), 1);
  return ray;
}

void expect_vec(const double* got, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(got[0], x, tol);
  EXPECT_NEAR(got[1], y, tol);
  EXPECT_NEAR(got[2], z, tol);
}

TEST(Camera, ImagePlaneOfEveryProjection) {
  // The perspective width is 2 x 18 / 35 times the target distance: 10 units give 10.285714, and
  // 640 x 480 pixels make the height three quarters of that, 7.714286. Tilted, the distance is
  // sqrt(125) and the plane grows to about 11.50 x 8.62.
  struct Case {
    int projection;
    bool tilted;
    double plane_w, plane_h;
  } cases[] = {
      {2, false, 10.285714, 7.714286},
      {7, false, 10.285714, 7.714286},  // unknown kinds project as perspective
      {3, false, 10.285714, 7.714286},
      {3, true, 2.0 * 18.0 / 35.0 * std::sqrt(125.0), 2.0 * 18.0 / 35.0 * std::sqrt(125.0) * 0.75},
      {4, false, 2.0 * kPi, 2.0},  // 2 tan(45 degrees)
      {5, false, 2.0 * kPi, kPi},
      {6, false, 2.0 * kPi, kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projection);
    auto view = make_view(c.projection);
    if (c.tilted) look_up(view.get());
    EXPECT_EQ(ov_init_projection(view.get()), 1);
    // The tolerance allows for the expected sizes being written with six decimals.
    EXPECT_NEAR(view->plane_size[0], c.plane_w, 1e-5);
    EXPECT_NEAR(view->plane_size[1], c.plane_h, 1e-5);
    EXPECT_NEAR(view->pixel_size[0], c.plane_w / 640, 1e-8);
    EXPECT_NEAR(view->pixel_size[1], c.plane_h / 480, 1e-8);
  }
  EXPECT_NEAR(10.285714 / 640, 0.016071, 1e-6);

  // A parallel view keeps the host's plane; a pixel aspect ratio widens the perspective frame's height.
  auto parallel = make_view(1);
  parallel->plane_size[0] = 20.0;
  parallel->plane_size[1] = 15.0;
  ov_init_projection(parallel.get());
  EXPECT_DOUBLE_EQ(parallel->plane_size[0], 20.0);
  EXPECT_DOUBLE_EQ(parallel->pixel_size[1], 15.0 / 480);
  auto wide = make_view(2);
  wide->pixel_aspect = 2.0;
  ov_init_projection(wide.get());
  EXPECT_NEAR(wide->plane_size[1], 2.0 * 7.714286, 1e-5);
}

TEST(Camera, PerspectiveRaysThroughCornersAndCentre) {
  auto view = make_view(2);
  ov_init_projection(view.get());
  const double hw = 10.2857142857 / 2, hh = 7.7142857143 / 2;
  // Pixel y counts upwards, so (0, 0) is the lower left corner. There the plane point is (-5.143,
  // 10, -3.857) and the ray length sqrt(26.45 + 100 + 14.88), about 11.89.
  struct Case {
    double x, y;
    double px, pz;  // image-plane point at y = 10
  } cases[] = {{320, 240, 0, 0}, {0, 0, -hw, -hh}, {640, 0, hw, -hh}, {0, 480, -hw, hh}, {640, 480, hw, hh}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    _OV3_RAY ray = primary(view.get(), c.x, c.y);
    expect_vec(ray.origin, 0, 0, 0);
    expect_vec(ray.plane_point, c.px, 10.0, c.pz, 1e-7);
    const double len = std::sqrt(c.px * c.px + 100.0 + c.pz * c.pz);
    EXPECT_NEAR(ray.length, len, 1e-7);
    expect_vec(ray.direction, c.px / len, 10.0 / len, c.pz / len, 1e-9);
    EXPECT_NEAR(ray.pixel_size[0], 0.016071, 1e-6);
    EXPECT_EQ(ray.tmin, 0.0);
  }
  _OV3_RAY centre = primary(view.get(), 320, 240);
  // The direction has no x part here, so its reciprocal is replaced by a large finite number
  // rather than infinity.
  EXPECT_EQ(centre.inverse[0], 1e12);  // a zero component
  EXPECT_EQ(centre.inverse[1], 1.0);
  EXPECT_EQ(centre.screen[0], 32768);
  EXPECT_EQ(centre.screen[1], 32768);
}

TEST(Camera, ParallelAndTwoPointRays) {
  auto parallel = make_view(1);
  parallel->plane_size[0] = 20.0;
  parallel->plane_size[1] = 15.0;
  ov_init_projection(parallel.get());
  // In a parallel view the pixel moves the origin and the direction stays fixed. The corner (0, 0)
  // starts half a plane away, at (-10, -7.5), and the length is 1 because no target distance
  // enters.
  struct Case {
    double x, y, ox, oz;
  } cases[] = {{320, 240, 0, 0}, {0, 0, -10, -7.5}, {640, 480, 10, 7.5}};
  for (const Case& c : cases) {
    _OV3_RAY ray = primary(parallel.get(), c.x, c.y);
    expect_vec(ray.origin, c.ox, 0, c.oz);
    expect_vec(ray.direction, 0, 1, 0);
    EXPECT_EQ(ray.length, 1.0);
  }

  // Looking up with verticals kept: the image plane is vertical through the target, so both ends of an
  // image column lie on one vertical line.
  auto view = make_view(3);
  look_up(view.get());
  ov_init_projection(view.get());
  _OV3_RAY centre = primary(view.get(), 320, 240);
  expect_vec(centre.plane_point, 0, 10, 5, 1e-9);
  for (double x : {0.0, 100.0, 640.0}) {
    _OV3_RAY low = primary(view.get(), x, 0), high = primary(view.get(), x, 480);
    EXPECT_NEAR(low.plane_point[0], high.plane_point[0], 1e-9);
    EXPECT_NEAR(low.plane_point[1], 10.0, 1e-9);
    EXPECT_NEAR(high.plane_point[1], 10.0, 1e-9);
    EXPECT_NEAR(high.plane_point[2] - low.plane_point[2], view->plane_size[1], 1e-9);
  }
  // The same camera in plain perspective tilts the plane with the camera.
  view->projection = 2;
  // The plane has to be derived again after the projection changes. With the plane at the target's
  // distance, its 8.62 height along an `up` whose y part is -0.447 separates the two ends by about
  // 3.86 in y, well over the bound of 1.
  ov_init_projection(view.get());
  _OV3_RAY low = primary(view.get(), 0, 0), high = primary(view.get(), 0, 480);
  EXPECT_GT(std::fabs(low.plane_point[1] - high.plane_point[1]), 1.0);
}

TEST(Camera, PanoramaRays) {
  auto cylinder = make_view(4);
  ov_init_projection(cylinder.get());
  {
    // The cylinder spreads its full turn over width - 1 = 639 steps, so its middle column is 319.5
    // and columns 0 and 639 both look back. Rows are measured over the full height instead: 240 is
    // the horizon and 480 the top.
    _OV3_RAY centre = primary(cylinder.get(), 319.5, 240);
    expect_vec(centre.direction, 0, 1, 0);
    // Both ends of the image look backwards: the seam lies behind the camera.
    _OV3_RAY left = primary(cylinder.get(), 0, 240), right = primary(cylinder.get(), 639, 240);
    expect_vec(left.direction, 0, -1, 0, 1e-9);
    expect_vec(right.direction, 0, -1, 0, 1e-9);
    // A quarter of the way across looks left; the top row rises by half the plane height.
    _OV3_RAY quarter = primary(cylinder.get(), 639.0 / 4, 240);
    expect_vec(quarter.direction, -1, 0, 0, 1e-9);
    _OV3_RAY top = primary(cylinder.get(), 319.5, 480);
    expect_vec(top.direction, 0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 1e-9);
  }

  auto sphere = make_view(5);
  ov_init_projection(sphere.get());
  // The sphere divides by the full width, unlike the cylinder: 320 is straight ahead, 160 is a
  // quarter turn left, and 0 and 640 meet behind the camera. Rows 0 and 480 are the poles.
  struct Case {
    double x, y, dx, dy, dz;
  } cases[] = {{320, 240, 0, 1, 0},  {0, 240, 0, -1, 0}, {160, 240, -1, 0, 0}, {480, 240, 1, 0, 0},
               {320, 480, 0, 0, 1},  {320, 0, 0, 0, -1}, {640, 240, 0, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    _OV3_RAY ray = primary(sphere.get(), c.x, c.y);
    expect_vec(ray.direction, c.dx, c.dy, c.dz, 1e-9);
    expect_vec(ray.origin, 0, 0, 0);
    EXPECT_EQ(ray.length, 1.0);
  }
}

// An angular-map view sees ahead at its centre, to the side at half the radius and behind on its
// rim; outside the image circle there is no ray.
TEST(Camera, AngularMapRays) {
  auto view = make_view(6);
  ov_init_projection(view.get());
  // The centre is ((640 - 1) / 2, (480 - 1) / 2) and each axis is scaled by its own half size, so
  // the circle is an ellipse in pixels. Half the radius is 159.75 across or 119.75 up, and both
  // turn the ray by 90 degrees.
  struct Case {
    double x, y, dx, dy, dz;
  } cases[] = {{319.5, 239.5, 0, 1, 0},    {479.25, 239.5, 1, 0, 0}, {159.75, 239.5, -1, 0, 0},
               {319.5, 359.25, 0, 0, 1},   {319.5, 119.75, 0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    _OV3_RAY ray = primary(view.get(), c.x, c.y);
    expect_vec(ray.direction, c.dx, c.dy, c.dz, 1e-6);
    expect_vec(ray.origin, 0, 0, 0);
  }
  // On the rim the ray looks straight back.
  _OV3_RAY rim = primary(view.get(), 639, 239.5);
  expect_vec(rim.direction, 0, -1, 0, 1e-6);
  _OV3_RAY none;
  std::memset(&none, 0, sizeof none);
  // In this corner both scaled offsets are -1, which puts it sqrt(2) radii from the centre.
  const double corner[2] = {0, 0};
  EXPECT_EQ(ov_make_primary_ray(nullptr, view.get(), corner, &none), 0);
}

TEST(Camera, RegionRaysMatchTheFullFrame) {
  auto full = make_view(2);
  ov_init_projection(full.get());
  auto region = make_view(2);
  region->width = 320;
  region->height = 240;
  region->region_factor = 0.75f;  // the full frame's height over its width
  // The region is the upper right quarter of the frame, as fractions of it. At 320 x 240 it has
  // the full frame's pixel size, so its pixel (x, y) must give the ray of full-frame pixel (x +
  // 320, y + 240).
  const float r[4] = {0.5f, 0.5f, 1.0f, 1.0f};
  std::memcpy(region->region, r, sizeof r);
  ov_init_projection(region.get());
  EXPECT_NEAR(region->pixel_size[0], full->pixel_size[0], 1e-12);
  EXPECT_NEAR(region->pixel_size[1], full->pixel_size[1], 1e-12);
  for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 50.0}, {320.0, 240.0}}) {
    _OV3_RAY a = primary(region.get(), x, y);
    _OV3_RAY b = primary(full.get(), x + 320, y + 240);
    expect_vec(a.direction, b.direction[0], b.direction[1], b.direction[2], 1e-12);
  }
}

TEST(Camera, NearDistanceSetsTheLowerBound) {
  struct Case {
    int projection;
    double x, y;
  } cases[] = {{2, 320, 240}, {2, 0, 0}, {1, 0, 0}, {5, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projection);
    auto view = make_view(c.projection);
    // Only the parallel view uses these sizes; ov_init_projection works out its own plane for the
    // other kinds.
    view->plane_size[0] = 20.0;
    view->plane_size[1] = 15.0;
    view->near_clip = 2.0;
    ov_init_projection(view.get());
    _OV3_RAY ray = primary(view.get(), c.x, c.y);
    double expected = 2.0;  // the near plane crossed at y = 2 in front of the eye
    // The near distance is measured along the viewing axis, so slanted rays travel further to
    // reach it. In the corner, direction y is 10 / 11.89 and tmin about 2.38. The spherical view
    // ignores the near distance and starts at 0.
    if (c.projection == 2) expected = 2.0 / ray.direction[1];
    if (c.projection == 5) expected = 0.0;
    EXPECT_NEAR(ray.tmin, expected, 1e-12);
    EXPECT_NEAR(ray.origin[1] + ray.tmin * ray.direction[1], c.projection == 5 ? 0.0 : 2.0, 1e-12);
  }
}

TEST(Camera, ClippingPlanesCutTheRay) {
  // A plane (a, b, c, d) keeps the points where ax + by + cz + d is not negative: {0, 1, 0, -2}
  // keeps y >= 2 and raises tmin, {0, -1, 0, 5} keeps y <= 5 and lowers tmax. A ray parallel to a
  // plane on its cut side ends with tmax 0, an empty range. `count` limits which rows apply; a
  // missing second row is zero.
  struct Case {
    const char* name;
    int count;
    double planes[2][4];
    double tmin, tmax;
  } cases[] = {
      {"keeps what lies beyond", 1, {{0, 1, 0, -2}}, 2, 1e12},
      {"keeps what lies before", 1, {{0, -1, 0, 5}}, 0, 5},
      {"both together", 2, {{0, 1, 0, -2}, {0, -1, 0, 5}}, 2, 5},
      {"plane behind the eye", 1, {{0, 1, 0, 3}}, 0, 1e12},
      {"parallel, ray on the cut side", 1, {{1, 0, 0, -1}}, 0, 0},
      {"parallel, ray on the kept side", 1, {{1, 0, 0, 1}}, 0, 1e12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = make_view(2);
    view->clip_count = c.count;
    std::memcpy(view->clip_planes, c.planes, sizeof c.planes);
    _OV3_RAY ray;
    std::memset(&ray, 0, sizeof ray);
    ray.direction[1] = 1.0;
    ray.tmax = 1e12;
    // The view needs no ov_init_projection here, since only its clip planes matter. The ray is a
    // unit vector along +y, so t equals y.
    ov_clip_ray_to_view_planes(view.get(), &ray);
    EXPECT_DOUBLE_EQ(ray.tmin, c.tmin);
    EXPECT_DOUBLE_EQ(ray.tmax, c.tmax);
  }
}

int g_background_calls;
void count_background(_OV3_DOCUMENT*, _OV3_RAY*) { ++g_background_calls; }

TEST(Camera, TraceSampleSetsUpTheRayAndMissesAnEmptyScene) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ASSERT_NE(doc, nullptr);
  auto view = make_view(2);
  view->clip_count = 1;
  // Keeps y <= 50, which shows up below as a tmax of 50 / direction[1].
  const double plane[4] = {0, -1, 0, 50};
  std::memcpy(view->clip_planes[0], plane, sizeof plane);
  ov_init_projection(view.get());

  // The sub-pixel offset of sample 0 mirrors with the pixel's parities; sample 12 is the centre.
  struct Case {
    double x, y;
    int index;
    double sx, sy;
  } cases[] = {{2.5, 2.5, 0, -0.4999, 0.4999}, {3.5, 2.5, 0, 0.4999, 0.4999}, {2.5, 3.5, 0, -0.4999, -0.4999},
               {3.5, 3.5, 0, 0.4999, -0.4999}, {2.5, 2.5, 12, 0, 0},           {2.5, 2.5, 6, -0.25, 0.25}};
  for (const Case& c : cases) {
    _OV3_RAY ray;
    std::memset(&ray, 0, sizeof ray);
    // Set beforehand to show that passing a background function clears the flag; the call without
    // one, after the loop, must set it.
    ray.flags = OV3_RAY_NO_BACKGROUND;
    g_background_calls = 0;
    const double p[2] = {c.x, c.y};
    EXPECT_EQ(ov_trace_sample(doc, view.get(), &ray, 3, p, c.index, count_background), 0);
    EXPECT_EQ(g_background_calls, 1);
    EXPECT_DOUBLE_EQ(ray.subpixel[0], c.sx);
    EXPECT_DOUBLE_EQ(ray.subpixel[1], c.sy);
    EXPECT_EQ(ray.pixel[0], static_cast<int>(c.x));
    EXPECT_EQ(ray.pixel[1], static_cast<int>(c.y));
    EXPECT_EQ(ray.kind, OV3_RAY_PRIMARY);
    EXPECT_EQ(ray.flags & OV3_RAY_NO_BACKGROUND, 0);
    EXPECT_EQ(ray.thread, 3);
    EXPECT_EQ(ray.weights[2], 1.0);
    EXPECT_EQ(ray.color[0], -1.0);
    EXPECT_EQ(ray.t, 1e12);
    EXPECT_DOUBLE_EQ(ray.tmax, 50.0 / ray.direction[1]);
    EXPECT_DOUBLE_EQ(ray.footprint[0], 0.2 * ray.pixel_size[0]);
    EXPECT_DOUBLE_EQ(ray.footprint_growth[0], ray.footprint[0] / ray.length);
    EXPECT_EQ(ray.document, doc);
    EXPECT_EQ(ray.view, view.get());
    EXPECT_EQ(ray.hit, nullptr);
  }

  _OV3_RAY ray;
  std::memset(&ray, 0, sizeof ray);
  const double p[2] = {10, 10};
  ov_trace_sample(doc, view.get(), &ray, 0, p, 12, nullptr);
  EXPECT_NE(ray.flags & OV3_RAY_NO_BACKGROUND, 0);
  ov_close_document(doc);
}

TEST(Camera, DepthOfFieldKeepsTheFocalPoint) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ASSERT_NE(doc, nullptr);
  doc->raytrace_flags = 0x80;
  doc->quality = 3;
  doc->f_stop = 2.0;
  doc->focal_distance = 7.0;
  auto view = make_view(2);
  ov_init_projection(view.get());

  // Taken without the document, this is the ray through the lens centre that fixes where the focal
  // point lies.
  _OV3_RAY sharp = primary(view.get(), 100, 300);
  _OV3_RAY ray;
  std::memset(&ray, 0, sizeof ray);
  ray.subpixel[0] = -0.4999;
  ray.subpixel[1] = 0.4999;
  const double p[2] = {100, 300};
  ASSERT_EQ(ov_make_primary_ray(doc, view.get(), p, &ray), 1);
  // The lens radius is 35 / 2 x 0.002 = 0.035. The sub-pixel offset picks the point on the lens,
  // so the origin moves by 0.035 x 0.4999 x sqrt(2), about 0.0247.
  const double r = 35.0 / 2.0 * 0.002;
  EXPECT_NEAR(std::sqrt(ray.origin[0] * ray.origin[0] + ray.origin[1] * ray.origin[1] + ray.origin[2] * ray.origin[2]),
              r * 0.4999 * std::sqrt(2.0), 1e-12);
  double focal[3], s = 0.0;
  for (int i = 0; i < 3; ++i) {
    // The focal distance runs along the sharp ray, not along the viewing axis. The bent ray must
    // pass through this same point, at distance s from its shifted origin.
    focal[i] = sharp.direction[i] * 7.0;
    s += (focal[i] - ray.origin[i]) * (focal[i] - ray.origin[i]);
  }
  s = std::sqrt(s);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ray.origin[i] + ray.direction[i] * s, focal[i], 1e-12);

  // Switched off, at a low quality, or without a usable f-stop, the ray stays sharp.
  for (auto [flags, quality, f_stop] : {std::tuple{0x1080, 3, 2.0}, {0x80, 2, 2.0}, {0x80, 3, 0.0}}) {
    doc->raytrace_flags = flags;
    doc->quality = quality;
    doc->f_stop = f_stop;
    ASSERT_EQ(ov_make_primary_ray(doc, view.get(), p, &ray), 1);
    expect_vec(ray.origin, 0, 0, 0);
  }
  ov_close_document(doc);
}

TEST(Camera, DepthBufferStoresHitsInsideTheImage) {
  float buffer[4 * 3];
  for (float& v : buffer) v = -5.0f;
  const int size[2] = {4, 3};
  ASSERT_EQ(ov_init_ray_z_buffer(1, buffer, size), 1);
  _OV3_RAY ray;
  std::memset(&ray, 0, sizeof ray);
  ray.t = 12.5;
  EXPECT_EQ(ov_ray_z_store(nullptr, &ray, 1, 1), 0);  // nothing hit
  // The pointer only has to be non-null to count as a hit. It is not a real primitive, so a store
  // that read through it would break this test.
  ray.hit = reinterpret_cast<_OV3_PRIM*>(&ray);
  // The index is y x 4 + x, so (1, 2) lands in 9. Negative coordinates are pulled to 0, as (-3, 1)
  // goes to 4, while those at or past the size are dropped.
  struct Case {
    int x, y, stored, index;
  } cases[] = {{1, 2, 1, 9}, {-3, 1, 1, 4}, {2, -1, 1, 2}, {4, 0, 0, -1}, {0, 3, 0, -1}};
  for (const Case& c : cases) {
    for (float& v : buffer) v = -5.0f;
    EXPECT_EQ(ov_ray_z_store(nullptr, &ray, c.x, c.y), c.stored);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(buffer[i], i == c.index ? 12.5f : -5.0f) << c.x << "," << c.y;
  }
  // Detaches the local array before it goes out of scope; from then on even a hit at a valid pixel
  // stores nothing.
  ov_init_ray_z_buffer(0, nullptr, nullptr);
  EXPECT_EQ(ov_ray_z_store(nullptr, &ray, 0, 0), 0);
}

TEST(Camera, EquirectangularPixels) {
  // Column 0 looks along -y and a quarter of the width along +x, the reverse of the spherical view
  // above, where a quarter across looks along -x.
  struct Case {
    double d[3];
    float x, y;
  } cases[] = {{{0, -1, 0}, 0, 90}, {{1, 0, 0}, 90, 90}, {{0, 1, 0}, 180, 90},
               {{-1, 0, 0}, 270, 90}, {{0, 0, 1}, 0, 180}, {{0, 0, -1}, 0, 0}};
  for (const Case& c : cases) {
    float x = -1, y = -1;
    EXPECT_EQ(ov_equirectangular_vector_to_pixels(c.d, 360, 180, &x, &y), 1);
    // Straight up or down every column means the same direction, so x is compared only for
    // horizontal vectors.
    if (c.d[2] == 0.0) EXPECT_NEAR(x, c.x, 1e-3);
    EXPECT_NEAR(y, c.y, 1e-3);
  }
}

}  // namespace
