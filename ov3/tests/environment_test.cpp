// A document's environment: angular maps, clouds, the background image and luminance lookups, the
// exchange with the settings records and the environment sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <win32/prsht.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include "core/core_state.h"
#include "dialog_test_support.h"
#include "dialog_pictures.h"
#include "environment/environment_pages.h"
#include "image/gamma.h"
#include "dialogs/resource_ids.h"
#include "ov_test_env.h"
#include "ov3/background.h"
#include "ov3/bitmap.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/image_buffer.h"
#include "ov3/memory.h"
#include "materials/random_vectors.h"
#include "ov3/ray.h"
#include "ov3/strings.h"

namespace {

struct Doc {
  _OV3_DOCUMENT* doc = ov_open_document();
  ~Doc() { ov_close_document(doc); }
};

_OV3_RAY leaving(double x, double y, double z, int kind = OV3_RAY_PRIMARY) {
  _OV3_RAY r{};
  r.kind = kind;
  const double length = std::sqrt(x * x + y * y + z * z);
  r.direction[0] = x / length;
  r.direction[1] = y / length;
  r.direction[2] = z / length;
  for (int k = 0; k < 3; ++k) r.inverse[k] = ov_ray_inverse_component(r.direction[k]);
  r.tmin = 0.0;
  r.tmax = 1e12;
  r.t = 1e12;
  for (double& w : r.weights) w = 1.0;
  return r;
}

// ---- Angular maps -------------------------------------------------------------------------------

TEST(AngularMap, CentreLooksAlongMinusYAndTheRimIsPlusY) {
  float x = -1, y = -1;
  const double minus_y[3] = {0, -1, 0}, plus_y[3] = {0, 1, 0};
  ov_hdri_vector_to_pixels(minus_y, 256, 256, &x, &y);
  EXPECT_FLOAT_EQ(128.0f, x);
  EXPECT_FLOAT_EQ(128.0f, y);
  ov_hdri_vector_to_pixels(plus_y, 256, 256, &x, &y);
  EXPECT_EQ(0.0f, x);
  EXPECT_EQ(0.0f, y);

  double d[3] = {7, 7, 7};
  EXPECT_EQ(0, ov_hdri_pixels_to_vector(0, 256, 0, 256, d, nullptr, nullptr));  // a corner: e = 2
  EXPECT_EQ(7.0, d[0]);
}

TEST(AngularMap, APixelsDirectionLandsBackOnThePixel) {
  const float size = 200;
  int inside = 0;
  for (int py = 0; py < 200; py += 7) {
    for (int px = 0; px < 200; px += 7) {
      double d[3];
      float azimuth, altitude;
      if (!ov_hdri_pixels_to_vector(px, size, py, size, d, &azimuth, &altitude)) continue;
      const double u = px / (size - 1.0) * 2 - 1, v = py / (size - 1.0) * 2 - 1;
      if (u * u + v * v > 0.98) continue;  // the rim folds onto +y
      ++inside;
      EXPECT_NEAR(1.0, d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1e-9);
      EXPECT_NEAR(std::asin(d[2]), altitude, 1e-6);
      float x, y;
      ov_hdri_vector_to_pixels(d, size, size, &x, &y);
      EXPECT_NEAR(px, x, 1.0) << px << "," << py;
      EXPECT_NEAR(py, y, 1.0) << px << "," << py;
    }
  }
  EXPECT_GT(inside, 500);
}

// ---- Clouds -------------------------------------------------------------------------------------

struct CloudDoc : Doc {
  explicit CloudDoc(int cloud_flags, int seed = 7) {
    doc->env_flags = OV3_ENV_CLOUDS | OV3_ENV_CLOUDS_WITHOUT_SUN;
    _OV3_ENVIRONMENT& e = doc->environment;
    e.cloud_flags = cloud_flags;
    e.cloud_seed = seed;
    e.cu_number = 40;
    for (float& s : e.cu_scale) s = 1.0f;
    for (float& s : e.ci_scale) s = 1.0f;
    for (float& c : e.cu_color) c = 1.0f;
    for (float& c : e.ci_color) c = 1.0f;
    e.cu_scale_variation = 0.3f;
    e.ci_density = 0.5f;
    e.ci_horizon = 0.5f;
  }
  std::vector<float> field() {
    std::vector<float> out;
    for (_OV3_CUMULUS* c = doc->environment.cumulus; c; c = c->next)
      out.insert(out.end(), {c->centre[0], c->centre[1], c->centre[2], c->inverse_axes[0], c->inverse_axes[1],
                             c->inverse_axes[2], c->base});
    return out;
  }
};

// The clouds' turbulence reads the noise table that start-up makes.
class Clouds : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, ov_init_noise_table()); }
  void TearDown() override { ov_free_noise_table(); }
};

TEST_F(Clouds, TheSeedFixesTheField) {
  CloudDoc a(OV3_CLOUDS_3D, 7), b(OV3_CLOUDS_3D, 7), c(OV3_CLOUDS_3D, 8);
  ASSERT_EQ(1, ov_init_clouds(a.doc, &a.doc->environment));
  ASSERT_EQ(1, ov_init_clouds(b.doc, &b.doc->environment));
  ASSERT_EQ(1, ov_init_clouds(c.doc, &c.doc->environment));
  const std::vector<float> first = a.field();
  ASSERT_EQ(40u * 7u, first.size());
  EXPECT_EQ(first, b.field());
  EXPECT_NE(first, c.field());
  // Preparing again rebuilds the same field, not a second one.
  ASSERT_EQ(1, ov_init_clouds(a.doc, &a.doc->environment));
  EXPECT_EQ(first, a.field());
  for (size_t i = 0; i < first.size(); i += 7) {
    EXPECT_NEAR(1500.0, first[i + 2], 50.0);
    EXPECT_LT(first[i + 6], first[i + 2]);  // the base lies below the centre
  }
}

// A count from a file or a caller past the environment dialog's limit makes no more clouds than the
// limit (two thousand million of them took all the memory); a negative one makes none.
TEST_F(Clouds, CountsAreHeldToTheDialogsLimit) {
  CloudDoc d(OV3_CLOUDS_3D);
  d.doc->environment.cu_number = 2000000000;
  ASSERT_EQ(1, ov_init_clouds(d.doc, &d.doc->environment));
  EXPECT_EQ(size_t(OV3_CU_NUMBER_MAX) * 7u, d.field().size());
  d.doc->environment.cu_number = -5;
  ov_init_clouds(d.doc, &d.doc->environment);
  EXPECT_TRUE(d.field().empty());
}

TEST_F(Clouds, ATinyScaleLeavesTheFieldAndOriginAsTheyWere) {
  CloudDoc d(OV3_CLOUDS_3D);
  d.doc->environment.cloud_offset[0] = 0.25f;
  ASSERT_EQ(1, ov_init_clouds(d.doc, &d.doc->environment));
  const std::vector<float> before = d.field();
  double origin[3];
  std::memcpy(origin, d.doc->environment.cloud_origin, sizeof origin);
  EXPECT_NE(0.0, origin[0]);
  d.doc->environment.cu_scale[2] = 0.0005f;
  d.doc->environment.cloud_offset[0] = 0.75f;
  d.doc->environment.cloud_seed = 99;
  ov_init_clouds(d.doc, &d.doc->environment);
  EXPECT_EQ(before, d.field());
  EXPECT_EQ(0, std::memcmp(origin, d.doc->environment.cloud_origin, sizeof origin));
}

TEST_F(Clouds, OffWithoutDaylightUnlessAskedFor) {
  CloudDoc d(OV3_CLOUDS_3D);
  d.doc->env_flags = OV3_ENV_CLOUDS;
  EXPECT_EQ(0, ov_clouds_on(d.doc));
  EXPECT_EQ(0, ov_init_clouds(d.doc, &d.doc->environment));
  float colour[3] = {5, 5, 5};
  _OV3_RAY up = leaving(0, 0, 1);
  EXPECT_EQ(0.0, ov_cloud_color(d.doc, &d.doc->environment, &up, colour));
  EXPECT_EQ(5.0f, colour[0]);
  d.doc->daylight = 0x4;
  EXPECT_EQ(1, ov_clouds_on(d.doc));
}

TEST_F(Clouds, RaysMeetTheFieldOnlyThroughItsGrid) {
  CloudDoc d(OV3_CLOUDS_3D);
  d.doc->environment.cu_number = 400;
  ASSERT_EQ(1, ov_init_clouds(d.doc, &d.doc->environment));
  // Rays up into the sky from under the field: among 400 clouds some are crossed where they are dense.
  int covered = 0;
  for (int i = 0; i < 400; ++i) {
    _OV3_RAY up = leaving(std::cos(i * 0.37), std::sin(i * 0.37), 0.05 + (i % 20) * 0.05);
    float colour[3];
    covered += ov_cloud_color(d.doc, &d.doc->environment, &up, colour) > 0.0;
  }
  EXPECT_GT(covered, 0);
  // Crossing the field's floor far outside the grid: no cloud at all.
  _OV3_RAY beyond = leaving(1, 0, 0.01);
  float colour[3];
  EXPECT_EQ(0.0, ov_cloud_color(d.doc, &d.doc->environment, &beyond, colour));
}

TEST_F(Clouds, SheetHorizonAndTransparency) {
  struct Case {
    int flags;
    double z;
    float transparency;
    double want;  // < 0: anything strictly between 0 and 1
  } cases[] = {
      {OV3_CLOUDS_SHEET | OV3_CLOUDS_SHEET_SOLID_HORIZON, 0.01, 0.0f, 1.0},
      {OV3_CLOUDS_SHEET, 0.01, 0.0f, 0.0},
      {OV3_CLOUDS_SHEET, 0.9, 1.0f, 0.0},  // fully transparent: no sheet
  };
  for (const Case& c : cases) {
    CloudDoc d(c.flags);
    d.doc->environment.ci_transparency = c.transparency;
    ASSERT_EQ(1, ov_init_clouds(d.doc, &d.doc->environment));
    _OV3_RAY r = leaving(0.3, 0.2, c.z);
    float colour[3];
    EXPECT_NEAR(c.want, ov_cloud_color(d.doc, &d.doc->environment, &r, colour), 1e-12) << c.flags << " " << c.z;
  }
  // An ordinary sheet lets some sky through and takes its grey light without daylight.
  CloudDoc d(OV3_CLOUDS_SHEET);
  d.doc->environment.ci_density = 0.0f;
  ASSERT_EQ(1, ov_init_clouds(d.doc, &d.doc->environment));
  double least = 1, most = 0;
  for (int i = 0; i < 50; ++i) {
    _OV3_RAY r = leaving(std::cos(i * 0.7), std::sin(i * 0.7), 1.0);
    float colour[3];
    const double k = ov_cloud_color(d.doc, &d.doc->environment, &r, colour);
    EXPECT_NEAR(0.9 * k, colour[0], 1e-5);
    least = std::min(least, k), most = std::max(most, k);
  }
  EXPECT_LT(least, most);
}

// ---- Background image and luminance -------------------------------------------------------------

// A picture of w x h made in memory with its levels, as ov_read_bitmap leaves one.
_OV3_BITMAP* make_bitmap(int w, int h, const std::vector<BYTE>& rgb) {
  auto* b = static_cast<_OV3_BITMAP*>(ov_calloc(1, sizeof(_OV3_BITMAP)));
  b->width = w;
  b->height = h;
  b->pixel_count = w * h;
  b->bytes_per_pixel = 3;
  b->bits_per_pixel = 24;
  b->pixel_kind = OV3_PIXEL_KIND_RGB;
  b->byte_size = w * h * 3;
  EXPECT_EQ(1, ov_alloc_bitmap_pixels(b));
  std::memcpy(b->pixels, rgb.data(), rgb.size());
  ov_build_mipmap(b);
  return b;
}

TEST(BackgroundImage, TiledMirroredCylinderFoldsUBack) {
  Doc d;
  _OV3_ENVIRONMENT& e = d.doc->environment;
  e.image_projection = 1;
  e.image_flags = 0x2 | 0x4;
  // A band from -30 to +30 degrees whose span is a quarter turn: the image repeats four times round.
  const float angles[4] = {0.5235988f, -0.5235988f, 0.0f, 1.5707963f};
  std::memcpy(e.cylindrical_angles, angles, sizeof angles);
  e.top_sine = std::sin(angles[0]);
  e.bottom_sine = std::sin(angles[1]);
  e.inverse_cylindrical_band = 1.0 / (e.top_sine - e.bottom_sine);
  e.start_azimuth = 2 * M_PI - angles[3] / 2;
  e.inverse_azimuth_span = 1.0 / angles[3];
  // The direction whose unfolded u is 1.25.
  const double b = e.start_azimuth + 1.25 * angles[3] - 2 * M_PI;
  const double a = 2 * M_PI - b, azimuth = a + M_PI / 2;
  _OV3_RAY r = leaving(std::cos(azimuth), std::sin(azimuth), 0.0);
  double uv[2];
  ASSERT_EQ(1, ov_background_cylindrical_uv(d.doc, &e, &r, uv));
  EXPECT_NEAR(0.75, uv[0], 1e-9);
  EXPECT_NEAR(0.5, uv[1], 1e-9);
  e.image_flags = 0x2;  // repeat only
  ASSERT_EQ(1, ov_background_cylindrical_uv(d.doc, &e, &r, uv));
  EXPECT_NEAR(0.25, uv[0], 1e-9);
  e.image_flags = 0;  // outside the single image
  EXPECT_EQ(0, ov_background_cylindrical_uv(d.doc, &e, &r, uv));
  _OV3_RAY steep = leaving(std::cos(azimuth), std::sin(azimuth), 1.0);
  EXPECT_EQ(0, ov_background_cylindrical_uv(d.doc, &e, &steep, uv));
}

TEST(BackgroundImage, PlanarServesCameraAndRefractionRaysOnly) {
  Doc d;
  _OV3_ENVIRONMENT& e = d.doc->environment;
  e.image_bitmap = make_bitmap(2, 2, std::vector<BYTE>(12, 200));
  e.image_projection = 0;
  e.image_flags = 0x1;
  e.image_opacity = 1.0f;
  e.inverse_view_size[0] = 1.0 / 100;
  e.inverse_view_size[1] = 1.0 / 50;
  for (int kind : {OV3_RAY_PRIMARY, OV3_RAY_REFLECTION, OV3_RAY_REFRACTION}) {
    _OV3_RAY r = leaving(0, 1, 0, kind);
    r.sample[0] = 30;
    r.sample[1] = 20;
    float colour[3] = {};
    const double w = ov_background_image_color(d.doc, &e, &r, colour);
    EXPECT_EQ(kind == OV3_RAY_REFLECTION ? 0.0 : 1.0, w) << kind;
    if (w > 0) EXPECT_NEAR(std::pow(200 / 255.0, 2.2), colour[0], 1e-5);
  }
  ov_free_bitmap(e.image_bitmap);
  e.image_bitmap = nullptr;
}

TEST(BackgroundLuminance, AConstantMapGivesItsColourTimesTheIntensity) {
  Doc d;
  _OV3_RENDER_VIEW* lv = &d.doc->views[2];
  lv->projection = 6;
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(64, 64, 0);
  ASSERT_NE(nullptr, image);
  const float colour[3] = {0.4f, 1.5f, 0.05f};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      _OV3_PIXEL_COMPONENTS c{};
      c.flags = OV3_PIXEL_SURFACE;
      std::memcpy(c.surface, colour, sizeof colour);
      ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
      *ov_image_buffer_signature(image, y) = OV3_ROW_FULL;
    }
  _OV3_PIXEL_COMPONENTS stored{};
  ov_unpack_internal_pixel(image, ov_image_buffer_pixel(image, 5, 5), &stored, 0);
  lv->image = image;
  _OV3_ENVIRONMENT& e = d.doc->environment;
  e.luminance_view = lv;
  e.luminance_intensity = 2.5f;
  e.luminance_rotation = 0.7f;
  ov_prepare_environment(d.doc, &e, &d.doc->views[0]);
  struct Case {
    float blur;
    int samples;
    int projection;
  } cases[] = {{0, 0, 6}, {0.3f, 1, 6}, {0.3f, 16, 6}, {2.0f, 5, 4}, {0.5f, 0, 6}, {0.5f, -3, 4}};
  for (const Case& c : cases) {
    e.luminance_blur = c.blur;
    e.luminance_blur_samples = c.samples;
    lv->projection = c.projection;
    for (int i = 0; i < 8; ++i) {
      _OV3_RAY r = leaving(std::cos(i), std::sin(i), 0.3 * i - 1.0);
      r.sample[0] = 10 + i;
      r.sample[1] = 3 * i;
      float out[3];
      ASSERT_EQ(1, ov_background_luminance_color(d.doc, &e, &r, out)) << c.blur << " " << c.samples;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(stored.surface[k] * 2.5f, out[k], 1e-4 * out[k]) << c.blur << " " << c.samples;
    }
  }
  e.luminance_view = nullptr;
  _OV3_RAY r = leaving(0, 1, 0);
  float out[3];
  EXPECT_EQ(0, ov_background_luminance_color(d.doc, &e, &r, out));
  lv->image = nullptr;
  ov_destroy_image_buffer(image);
}

// ---- Exchange with the settings records ---------------------------------------------------------

TEST(EnvironmentInfo, TileModesAndGroundStringsGoEachTheirOwnWay) {
  Doc d;
  _OV3_ENV_IMAGE* image = nullptr;
  _OV3_ENV_SETTINGS* s = get_global_env_ptrs(&image);
  d.doc->ground_material = ov_dupestring(u"Grass");
  ASSERT_EQ(1, get_environment_info(d.doc));
  ASSERT_NE(nullptr, s->GP_MATERIAL);
  EXPECT_NE(d.doc->ground_material, s->GP_MATERIAL);  // a copy of its own
  EXPECT_EQ(std::u16string(u"Grass"), s->GP_MATERIAL);
  EXPECT_EQ(d.doc, s->document);
  EXPECT_EQ(2048, image->canvas_width);
  EXPECT_EQ(1536, image->canvas_height);
  for (int mode : {0, 1, 2, 5}) {
    image->IMAGE_TILE_MODE = mode;
    ASSERT_EQ(1, store_environment_info(d.doc));
    ASSERT_EQ(1, get_environment_info(d.doc));
    EXPECT_EQ(mode == 5 ? 0 : mode, image->IMAGE_TILE_MODE) << mode;
  }
  // The document's string goes with the document; the settings keep theirs.
  ov_free(s->GP_LIBRARY);
  s->GP_LIBRARY = ov_dupestring(u"Outdoor.mlib");
  ASSERT_EQ(1, store_environment_info(d.doc));
  EXPECT_EQ(std::u16string(u"Outdoor.mlib"), d.doc->ground_library);
  EXPECT_NE(d.doc->ground_library, s->GP_LIBRARY);
  ov_close_document(d.doc);
  d.doc = nullptr;
  EXPECT_EQ(std::u16string(u"Grass"), s->GP_MATERIAL);
  ov_free_environment_settings();
}

int host_view(double* out4) {
  const double view[4] = {0.5, 0.25, 1.0, 0.75};  // azimuth, elevation, horizontal, vertical field
  std::memcpy(out4, view, sizeof view);
  return 1;
}

TEST(EnvironmentInfo, TheHostsViewGoesIntoBothRecords) {
  Doc d;
  _OV3_ENV_IMAGE* image = nullptr;
  _OV3_ENV_SETTINGS* s = get_global_env_ptrs(&image);
  d.doc->environment.planar_offset[0] = 0.5f;
  d.doc->environment.planar_scale[1] = 0.25f;
  d.doc->environment.mask_color[1] = 0.5f;
  d.doc->environment.mask_range = 0.2f;
  ov_host.control_get_viewdir_and_fov = host_view;
  ASSERT_EQ(1, get_environment_info(d.doc));
  ov_host.control_get_viewdir_and_fov = nullptr;
  EXPECT_EQ(1, ov_env_view_known);
  EXPECT_EQ(0.5, s->view_azimuth);
  EXPECT_EQ(0.25, s->view_altitude);
  EXPECT_EQ(1.0, s->view_horizontal_fov);
  EXPECT_EQ(0.75, s->view_vertical_fov);
  for (const double* block : {image->cylindrical_view, image->spherical_view}) {
    EXPECT_EQ(0.25, block[0]);  // altitude, azimuth, vertical and horizontal field
    EXPECT_EQ(0.5, block[1]);
    EXPECT_EQ(0.75, block[2]);
    EXPECT_EQ(1.0, block[3]);
  }
  EXPECT_EQ(1024, image->planar[0]);
  EXPECT_EQ(384, image->planar[2]);
  EXPECT_EQ(static_cast<int>(std::pow(0.5, 1 / 2.2) * 255 + 0.5), image->mask_color_bytes[1]);
  EXPECT_EQ(51, image->mask_range_byte);
  // Without the host's answer the view is unknown; the settings keep what they had.
  ASSERT_EQ(1, get_environment_info(d.doc));
  EXPECT_EQ(0, ov_env_view_known);
  EXPECT_EQ(0.5, s->view_azimuth);
  ov_free_environment_settings();
}

TEST(EnvironmentInfo, StoringACallersPairLeavesTheProcessPairAlone) {
  Doc d;
  _OV3_ENV_IMAGE* image = nullptr;
  _OV3_ENV_SETTINGS* s = get_global_env_ptrs(&image);
  get_environment_info(d.doc);
  s->MODE = 3;
  _OV3_ENV_SETTINGS mine = *s;
  _OV3_ENV_IMAGE my_image = *image;
  mine.MODE = 1;
  mine.COLOR0[1] = 0.5f;
  WCHAR name[] = u"Sand";
  mine.GP_MATERIAL = name;
  my_image.IMAGE_PROJECTION = 2;
  ASSERT_EQ(1, ov_store_environment_info(&mine, &my_image, d.doc));
  EXPECT_EQ(1, d.doc->environment.color_mode);
  EXPECT_EQ(0.5f, d.doc->environment.color[1]);
  EXPECT_EQ(2, d.doc->environment.image_projection);
  EXPECT_EQ(std::u16string(u"Sand"), d.doc->ground_material);
  EXPECT_NE(name, d.doc->ground_material);
  EXPECT_EQ(3, s->MODE);
  EXPECT_EQ(nullptr, s->GP_MATERIAL);
  ov_free_environment_settings();
}

// ---- Sheets -------------------------------------------------------------------------------------

class EnvironmentSheet : public ::testing::Test {
 protected:
  void SetUp() override { use_core_resources(); }
  void TearDown() override {
    ovw::script_clear();
    ov_free_environment_settings();
  }
  Doc d;
};

}  // namespace

TEST_F(EnvironmentSheet, PagesFollowVariantAndFlagsAndOpenOnTheLastPage) {
  struct Case {
    int variant;
    int flags;
    int last_page;
    std::u16string pick;  // a tab chosen by its title; empty: none
    int want_last;        // the page shown last, by kind
  } cases[] = {
      {0, 0x1 | 0x2, 0, u"Haze", 4},
      {0, 0x1 | 0x2, 0, u"Background Image", 1},
      {0, 0x1 | 0x2, 4, u"", 4},         // opens on the haze page
      {0, 0x1 | 0x2, 3, u"", 0},         // the ground plane is off: the first page
      {0, 0x1 | 0x2, 0, u"Clouds", 0},   // not listed: nothing to choose
      {7, 0x1 | 0x2 | 0x8, 3, u"Ground Plane", 0},  // the main page alone
      {4, 0, 0, u"", 3},                 // the ground-plane page alone, whatever the flags
  };
  for (const Case& c : cases) {
    d.doc->env_flags = c.flags;
    d.doc->last_env_page = c.last_page;
    if (!c.pick.empty()) ovw::script_choose(IDC_PROPSHEET_TAB, c.pick);
    ovw::script_click(IDOK);
    EXPECT_EQ(1, ov_environment_ex(nullptr, d.doc, c.variant)) << c.variant << " " << std::string(c.pick.begin(), c.pick.end());
    EXPECT_EQ(c.want_last, d.doc->last_env_page) << c.variant << " " << c.flags << " " << c.last_page;
    ovw::script_clear();
  }
  // Titles and order of variant 0 with image and haze: main, background image, haze.
  d.doc->env_flags = 0x1 | 0x2;
  d.doc->last_env_page = 0;
  ovw::script_choose_index(IDC_PROPSHEET_TAB, 2);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_EQ(4, d.doc->last_env_page);
  ovw::script_choose_index(IDC_PROPSHEET_TAB, 1);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_EQ(1, d.doc->last_env_page);
}

TEST_F(EnvironmentSheet, CancelStoresNothingAndOkStores) {
  d.doc->env_flags = 0;
  d.doc->environment.color_mode = 2;
  _OV3_ENV_SETTINGS* s = get_global_env_ptrs(nullptr);
  // Nobody answers: the sheet is cancelled, and what the settings hold stays out of the document.
  get_environment_info(d.doc);
  EXPECT_EQ(0, ov_environment(nullptr, d.doc));
  s->MODE = 1;
  EXPECT_EQ(2, d.doc->environment.color_mode);
  ovw::script_click(IDOK);
  EXPECT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_EQ(2, d.doc->environment.color_mode);
  EXPECT_EQ(0, ov_env_single_page);
}

TEST_F(EnvironmentSheet, ALoadedFileRebuildsThePagesFromItsFlags) {
  const std::string path = std::string(ov_test_sandbox()) + "/hazy.en";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    for (char c : std::string("#OV3 ENVIRONMENT\nFLAGS=2\nMODE=1\n#END")) std::fputc(c, f), std::fputc(0, f);
    std::fclose(f);
  }
  d.doc->env_flags = 0;
  d.doc->last_env_page = 0;
  // The main page's load button; the sheet comes back with the haze page, which is chosen and kept.
  ovw::script_click_window({u"Button", IDC_OV_ENV_LOAD, u""});
  ovw::script_file_answer(ovw_windows_path(path));
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Haze");
  ovw::script_click(IDOK);
  EXPECT_EQ(1, ov_environment(nullptr, d.doc));
  EXPECT_EQ(0u, ovw::script_pending());
  EXPECT_EQ(4, d.doc->last_env_page);
  EXPECT_EQ(2, d.doc->env_flags);
  EXPECT_EQ(1, d.doc->environment.color_mode);
  EXPECT_EQ(0, ov_env_rebuild_request);
}

TEST_F(EnvironmentSheet, ReflectedSheetEditsTheReflectedEnvironment) {
  d.doc->env_flags = 0x80;
  d.doc->environment.color_mode = 2;
  d.doc->reflected_environment.color_mode = 3;
  d.doc->last_reflected_page = 1;
  _OV3_ENV_SETTINGS* s = get_global_env_ptrs(nullptr);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_reflected_environment(nullptr, d.doc));
  EXPECT_EQ(1, s->editing_reflected);
  EXPECT_EQ(3, s->MODE);
  EXPECT_EQ(1, d.doc->last_reflected_page);  // opened on the background-image page
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Main");
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_local_reflected_environment(nullptr, d.doc));
  EXPECT_EQ(0, d.doc->last_reflected_page);
  EXPECT_EQ(2, d.doc->environment.color_mode);
  EXPECT_EQ(3, d.doc->reflected_environment.color_mode);
}

namespace {
HWND page_control(HWND sheet, int id) {
  HWND found = nullptr;
  std::pair<int, HWND*> want{id, &found};
  EnumChildWindows(sheet, [](HWND c, LPARAM l) {
    auto* w = reinterpret_cast<std::pair<int, HWND*>*>(l);
    if (GetDlgCtrlID(c) == w->first && IsWindowVisible(c)) *w->second = c;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&want));
  return found;
}
}  // namespace

// The Clouds page edits both cloud layers; a control works only while a layer it belongs to is on.
// Its preview shades the sky on a worker while the page shows, and leaves the document as it was.
TEST_F(EnvironmentSheet, TheCloudsPageEditsTheLayersItsSwitchesTurnOn) {
  ASSERT_EQ(1, ov_init_noise_table());
  // A started core's display gamma: the preview and the swatches show their colours.
  ov_build_gamma_tables();
  ov_build_gamma_tables_2048();
  d.doc->env_flags = OV3_ENV_CLOUDS;
  d.doc->environment.cloud_flags = 0;
  d.doc->environment.cloud_seed = 900;
  // A blue sky over a white horizon, white clouds.
  _OV3_ENVIRONMENT& sky = d.doc->environment;
  sky.color_mode = 2;
  sky.color[0] = 0.2f, sky.color[1] = 0.4f, sky.color[2] = 0.9f;
  for (float& c : sky.lower_color) c = 0.9f;
  for (float& c : sky.cu_color) c = 1.0f;
  for (float& c : sky.ci_color) c = 1.0f;
  sky.brightness = 1.0f;
  d.doc->render_method = 0;
  for (float& s : d.doc->environment.cu_scale) s = 1.0f;
  for (float& s : d.doc->environment.ci_scale) s = 1.0f;
  // Which of a cumulus, a cirrus and a shared control can be used.
  auto usable = [](HWND d) {
    HWND sheet = GetAncestor(d, GA_ROOT);
    return std::vector<bool>{IsWindowEnabled(page_control(sheet, 1188)) != 0, IsWindowEnabled(page_control(sheet, 1525)) != 0,
                             IsWindowEnabled(page_control(sheet, 1209)) != 0};
  };
  std::vector<std::vector<bool>> seen;
  // With both layers off only the two switches, the one for clouds without sun and the preview can
  // be used; the picture shows every other text greyed.
  std::vector<int> enabled, readable;
  ovw::script_look([&](HWND d) {
    seen.push_back(usable(d));
    HWND sheet = GetAncestor(d, GA_ROOT), page = GetParent(page_control(sheet, 1434));
    const std::string png = std::string(ov_test_sandbox()) + "/clouds_layers_off.png";
    ASSERT_TRUE(ovw::save_png(sheet, png));
    const Picture picture = read_png(png);
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (IsWindowEnabled(c)) enabled.push_back(GetDlgCtrlID(c));
      // The labels and switches: what is read as text.
      WCHAR kind[16] = {};
      GetClassNameW(c, kind, 16);
      const bool text = std::u16string(kind) == u"Static" ||
                        (std::u16string(kind) == u"Button" && (GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) != BS_OWNERDRAW);
      if (text && text_pixels(picture, c) > 0) readable.push_back(GetDlgCtrlID(c));
    }
  });
  ovw::script_click(1434);
  ovw::script_look([&](HWND d) { seen.push_back(usable(d)); });
  ovw::script_type(1188, u"120");
  ovw::script_type(1024, u"77");
  ovw::script_click(1435);
  ovw::script_type(1525, u"0.5");
  ovw::script_click(1574);
  bool running = false, shown = false;
  ovw::script_look([&](HWND d) {
    seen.push_back(usable(d));
    running = ov_env_clouds_preview_running() == 1;
    if (!running) return;
    // Each change started the rendering again; the last one runs to its end.
    WaitForSingleObject(ov_env_clouds_preview_finished(), INFINITE);
    const std::string png = std::string(ov_test_sandbox()) + "/clouds_page.png";
    HWND sheet = GetAncestor(d, GA_ROOT);
    ASSERT_TRUE(ovw::save_png(sheet, png));
    shown = colour_share(read_png(png), page_control(sheet, 1457), RGB(0, 0, 0)) < 0.1;
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment_ex(nullptr, d.doc, 3));
  EXPECT_EQ(0u, ovw::script_pending());
  const std::vector<std::vector<bool>> want{{false, false, false}, {true, false, true}, {true, true, true}};
  EXPECT_EQ(seen, want);
  std::sort(enabled.begin(), enabled.end());
  EXPECT_EQ(enabled, (std::vector<int>{1434, 1435, 1457, 1574}));
  std::sort(readable.begin(), readable.end());
  EXPECT_EQ(readable, (std::vector<int>{1434, 1435, 1574}));
  EXPECT_TRUE(running);
  EXPECT_TRUE(shown) << "the preview shows the sky";
  EXPECT_EQ(0, ov_env_clouds_preview_running());
  const _OV3_ENVIRONMENT& e = d.doc->environment;
  EXPECT_EQ(OV3_CLOUDS_3D | OV3_CLOUDS_SHEET, e.cloud_flags);
  EXPECT_EQ(120, e.cu_number);
  EXPECT_EQ(77, e.cloud_seed);
  EXPECT_FLOAT_EQ(0.5f, e.ci_density);
  EXPECT_EQ(OV3_ENV_CLOUDS | OV3_ENV_CLOUDS_WITHOUT_SUN, d.doc->env_flags);
  // What the preview changed for its renderings is given back.
  EXPECT_EQ(2, e.color_mode);
  EXPECT_EQ(0, d.doc->render_method);
  EXPECT_EQ(2, d.doc->last_env_page);
  ov_free_noise_table();
}

// A preview renders with the sheet's haze and clouds on a document of its own: a cancelled sheet
// leaves the document's record and its sun and sky byte for byte as they were, but for the page the
// sheet opens at next time.
TEST_F(EnvironmentSheet, ACancelledSheetKeepsTheDocumentsSettingsAfterPreviews) {
  ASSERT_EQ(1, ov_init_noise_table());
  ov_build_gamma_tables();
  ov_build_gamma_tables_2048();
  d.doc->env_flags = OV3_ENV_CLOUDS | OV3_ENV_HAZE;
  d.doc->environment.cloud_flags = OV3_CLOUDS_SHEET;
  d.doc->environment.cloud_seed = 900;
  for (float& s : d.doc->environment.ci_scale) s = 1.0f;
  d.doc->fog_type = 2;
  d.doc->fog_distance = 10.0;
  d.doc->fog_strength = 0.25f;
  d.doc->render_method = 1;
  d.doc->last_env_page = 0;
  const int daylight = d.doc->daylight;
  std::vector<char> record(sizeof(_OV3_DOCUMENT)), sun(sizeof(_OV3_SUNSKY));
  std::memcpy(record.data(), static_cast<const void*>(d.doc), record.size());
  std::memcpy(sun.data(), d.doc->sunsky, sun.size());
  bool untouched_while_shown = false;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Haze");
  ovw::script_type(1018, u"55");
  ovw::script_type(1040, u"0.75");
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Clouds");
  ovw::script_type(1024, u"77");
  bool finished = false;
  ovw::script_look([&](HWND) {
    if (ov_env_clouds_preview_running() != 1) return;
    finished = WaitForSingleObject(ov_env_clouds_preview_finished(), INFINITE) == WAIT_OBJECT_0;
    untouched_while_shown = std::memcmp(sun.data(), d.doc->sunsky, sun.size()) == 0 &&
                            d.doc->fog_distance == 10.0 && d.doc->environment.cloud_seed == 900;
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, ov_environment(nullptr, d.doc));
  EXPECT_EQ(0u, ovw::script_pending());
  EXPECT_TRUE(finished);
  EXPECT_EQ(0, ov_env_clouds_preview_running());
  EXPECT_EQ(10.0, d.doc->fog_distance);
  EXPECT_EQ(0.25f, d.doc->fog_strength);
  EXPECT_EQ(2, d.doc->fog_type);
  EXPECT_EQ(900, d.doc->environment.cloud_seed);
  EXPECT_EQ(OV3_ENV_CLOUDS | OV3_ENV_HAZE, d.doc->env_flags);
  EXPECT_EQ(daylight, d.doc->daylight);
  EXPECT_EQ(1, d.doc->render_method);
  EXPECT_TRUE(untouched_while_shown) << "the worker renders its own copy";
  std::vector<char> after(sizeof(_OV3_DOCUMENT));
  d.doc->last_env_page = 0;
  std::memcpy(after.data(), static_cast<const void*>(d.doc), after.size());
  EXPECT_TRUE(after == record) << "the document's record is as it was";
  EXPECT_EQ(0, std::memcmp(sun.data(), d.doc->sunsky, sun.size()));
  ov_free_noise_table();
}

namespace {
// The preview worker's pass marks as it draws them; while `hold` is set the worker waits at each
// mark until the test lets it go on.
struct PassWatch {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> passes;
  bool hold = false, waiting = false;

  static PassWatch& the() {
    static PassWatch w;
    return w;
  }
  static void heard(int pass) {
    PassWatch& w = the();
    std::unique_lock<std::mutex> held(w.lock);
    w.passes.push_back(pass);
    w.waiting = w.hold;
    w.changed.notify_all();
    w.changed.wait(held, [&] { return !w.waiting; });
  }
  // Waits until the worker stands at a mark it was held at; the passes heard so far.
  std::vector<int> at_mark() {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] { return waiting; });
    return passes;
  }
  void go(bool keep_holding) {
    std::lock_guard<std::mutex> held(lock);
    hold = keep_holding;
    waiting = false;
    changed.notify_all();
  }
};

// The colour at the middle of the preview's pass mark in a picture of the sheet.
COLORREF pass_mark_in(const Picture& picture, HWND preview) {
  RECT rc{};
  GetClientRect(preview, &rc);
  POINT at{rc.right - 14, rc.bottom - 10};
  MapWindowPoints(preview, GetAncestor(preview, GA_ROOT), &at, 1);
  return picture.at(at.x, at.y);
}
}  // namespace

// The preview shows its passes: a red mark while the coarse pass runs, yellow for the fine one. A
// change made while the fine pass runs starts a coarse pass again; the finished sky is lighter at
// the horizon than overhead. The switch for clouds without sun asks for no rendering.
TEST_F(EnvironmentSheet, TheCloudsPreviewMarksItsPassesAndStartsAgainOnAChange) {
  ASSERT_EQ(1, ov_init_noise_table());
  ov_build_gamma_tables();
  ov_build_gamma_tables_2048();
  d.doc->env_flags = OV3_ENV_CLOUDS;
  d.doc->environment.cloud_flags = OV3_CLOUDS_3D;
  d.doc->environment.cloud_seed = 900;
  _OV3_ENVIRONMENT& sky = d.doc->environment;
  sky.color_mode = 2;
  sky.color[0] = 0.2f, sky.color[1] = 0.4f, sky.color[2] = 0.9f;
  for (float& c : sky.lower_color) c = 0.9f;
  for (float& c : sky.cu_color) c = 1.0f;
  sky.brightness = 1.0f;
  for (float& s : sky.cu_scale) s = 1.0f;
  PassWatch& watch = PassWatch::the();
  ov_env_clouds_preview_watch(&PassWatch::heard);
  const std::string png = std::string(ov_test_sandbox()) + "/clouds_passes.png";
  std::vector<COLORREF> marks;
  std::vector<int> heard;
  int repaint_requests = -1;
  auto mark_now = [&](HWND d) {
    HWND sheet = GetAncestor(d, GA_ROOT);
    ASSERT_TRUE(ovw::save_png(sheet, png));
    marks.push_back(pass_mark_in(read_png(png), page_control(sheet, 1457)));
  };
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Clouds");
  ovw::script_look([&](HWND d) {
    // The first rendering of the page as it shows, then a picture: drawing it asks for nothing.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ov_env_clouds_preview_finished(), INFINITE));
    const int before = ov_env_clouds_preview_requests();
    ASSERT_TRUE(ovw::save_png(GetAncestor(d, GA_ROOT), png));
    repaint_requests = ov_env_clouds_preview_requests() - before;
    std::lock_guard<std::mutex> held(watch.lock);
    watch.passes.clear();
    watch.hold = true;
  });
  ovw::script_type(1024, u"78");
  ovw::script_look([&](HWND d) {
    // A typed value is taken when the focus leaves its box.
    SetFocus(page_control(GetAncestor(d, GA_ROOT), 1188));
    watch.at_mark();
    mark_now(d);  // the coarse pass's
    watch.go(true);
    watch.at_mark();
    mark_now(d);  // the fine pass's: the worker waits at its start while the count changes
  });
  ovw::script_type(1188, u"130");
  bool top_differs = false, no_request = false;
  ovw::script_look([&](HWND d) {
    SetFocus(page_control(GetAncestor(d, GA_ROOT), 1024));
    watch.go(true);
    heard = watch.at_mark();
    mark_now(d);  // the change started a coarse pass again
    watch.go(false);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ov_env_clouds_preview_finished(), INFINITE));
    HWND sheet = GetAncestor(d, GA_ROOT);
    ASSERT_TRUE(ovw::save_png(sheet, png));
    const Picture picture = read_png(png);
    const RECT r = place_in_picture(picture, page_control(sheet, 1457));
    const int left = r.left + 3, right = (r.left + r.right) / 2;
    for (int x = left; x < right; ++x) top_differs |= picture.at(x, r.top + 3) != picture.at(x, r.bottom - 4);
    const int requests = ov_env_clouds_preview_requests();
    SendMessageW(page_control(sheet, 1574), BM_CLICK, 0, 0);
    no_request = ov_env_clouds_preview_requests() == requests;
  });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_environment(nullptr, d.doc));
  ov_env_clouds_preview_watch(nullptr);
  EXPECT_EQ(0u, ovw::script_pending());
  EXPECT_EQ(0, repaint_requests);
  EXPECT_EQ(heard, (std::vector<int>{0, 1, 0})) << "each rendering starts with the coarse pass";
  EXPECT_EQ(marks, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(255, 255, 0), RGB(255, 0, 0)}));
  EXPECT_TRUE(top_differs) << "the sky overhead and at the horizon";
  EXPECT_TRUE(no_request) << "clouds without sun asks for no rendering";
  EXPECT_EQ(130, d.doc->environment.cu_number);
  EXPECT_EQ(78, d.doc->environment.cloud_seed);
  EXPECT_EQ(OV3_ENV_CLOUDS | OV3_ENV_CLOUDS_WITHOUT_SUN, d.doc->env_flags);
  ov_free_noise_table();
}
