// Whole renderings of a document's environment, judged on the written image files by ImageMagick:
// a planar background picture, tiled cylinders, clouds that repeat on any number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <win32/paths.h>
#include <win32/text.h>

#include "core/core_state.h"
#include "image/gamma.h"
#include "lit_scene.h"
#include "materials/random_vectors.h"
#include "ov3/background.h"
#include "ov3/environment.h"
#include "ov3/image_file.h"
#include "ov3/render_view.h"
#include "ov3/screen_frustum.h"
#include "ov3/tone.h"
#include "ov3/pixel_cache.h"
#include "ov_test_files.h"
#include "outside_tools.h"

namespace {

using ov_test::sandbox;
using ov_test::load;

// The output when the command succeeded; otherwise the failure, so that no comparison can pass.
std::string run(const std::string& command) {
  int status = -1;
  const std::string out = ov_test_run(command, &status);
  return status == 0 ? out : "failed: " + command + ": " + out;
}

// The red, green and blue levels of one pixel of a written image, as ImageMagick reads them.
std::vector<int> levels(const std::string& path, int x, int y) {
  const std::string text = run("convert '" + path + "' -format '%[fx:int(255*p{" + std::to_string(x) + "," +
                               std::to_string(y) + "}.r+0.5)] %[fx:int(255*p{" + std::to_string(x) + "," +
                               std::to_string(y) + "}.g+0.5)] %[fx:int(255*p{" + std::to_string(x) + "," +
                               std::to_string(y) + "}.b+0.5)]' info:");
  std::vector<int> out(3, -1);
  std::sscanf(text.c_str(), "%d %d %d", &out[0], &out[1], &out[2]);
  return out;
}

_OV3_DOCUMENT* g_current = nullptr;
_OV3_DOCUMENT* current_document() { return g_current; }

// Writes the view's rendering as a BMP in the sandbox. The image writer asks the host for its
// document, as a host's save command has one.
std::string write_image(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, const std::string& name) {
  g_current = doc;
  ov_host.host_get_current_doc = current_document;
  _OV3_IMAGE_FILE file = {};
  ov_init_bitmap_format(OV3_FORMAT_BMP, &file);
  const std::string path = sandbox(name);
  u16cpy_s(file.path, OV3_IMAGE_PATH_CHARS, ovw_windows_path(path).c_str());
  file.width = view->width;
  file.height = view->height;
  file.view = view;
  EXPECT_EQ(1, ov_write_raytrace_image(&file));
  ov_host.host_get_current_doc = nullptr;
  return path;
}

// Top row red and green, bottom row blue and yellow, none of them at the ends of the scale.
std::string four_blocks_picture() {
  const std::string picture = sandbox("blocks.bmp");
  EXPECT_EQ("", run("convert -size 40x30 xc:'rgb(200,60,40)' -size 40x30 xc:'rgb(50,180,90)' +append "
                    "\\( -size 40x30 xc:'rgb(70,90,210)' -size 40x30 xc:'rgb(230,220,60)' +append \\) -append "
                    "-type TrueColor BMP3:'" + picture + "'"));
  return picture;
}

// The picture fit to the view, behind everything.
void show_picture(_OV3_DOCUMENT* doc, const std::string& picture) {
  doc->env_flags |= OV3_ENV_IMAGE;
  _OV3_ENVIRONMENT& e = doc->environment;
  u16cpy_s(e.image_file, 260, ovw_windows_path(picture).c_str());
  e.image_projection = 0;
  e.image_flags = 0x1;
  e.image_opacity = 1.0f;
}

struct EmptyScene : ov_test::TraceScene {
  EmptyScene(int w, int h) : TraceScene(w, h) {
    // A view as a host makes one: its tone operator and display factors.
    ov_init_view(doc, view, nullptr);
    view->magnification = view->inverse_magnification = 1.0;
    // The plain operator: the histogram one would take its exposure from a pre-pass that sees no
    // background in an empty scene.
    view->tone_operator = 0;
    EXPECT_EQ(1, ov_build_voxel_grid(doc));
    doc->environment.brightness = 1.0f;
    doc->environment.color_mode = 1;  // black behind everything
  }
  std::string write(const std::string& name) { return write_image(doc, view, name); }
};

}  // namespace

TEST(EnvironmentRender, APlanarPictureFitToTheViewShowsItsFourBlocks) {
  EmptyScene s(160, 120);
  show_picture(s.doc, four_blocks_picture());
  _OV3_ENVIRONMENT& e = s.doc->environment;
  ASSERT_EQ(1, s.render());
  ASSERT_NE(nullptr, e.image_bitmap);
  ASSERT_NE(nullptr, e.image_mask);
  const std::string out = s.write("blocks_render.bmp");

  EXPECT_EQ("160 120", run("identify -format '%w %h' '" + out + "'"));
  const struct {
    int x, y;
    std::vector<int> want;
  } probes[] = {{20, 15, {200, 60, 40}},    {140, 15, {50, 180, 90}},  {20, 105, {70, 90, 210}},
                {140, 105, {230, 220, 60}}, {70, 50, {200, 60, 40}},  {90, 70, {230, 220, 60}}};
  for (const auto& p : probes) {
    const std::vector<int> got = levels(out, p.x, p.y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.want[c], got[c], 2) << p.x << "," << p.y << " channel " << c << ": " << got[0] << " " << got[1] << " " << got[2];
  }
}

// A lit sphere on a floor, the picture behind them: with an exposure measured from the scene, both
// tone operators map the picture back to the colours it holds.
TEST(EnvironmentRender, APictureBehindALitSceneKeepsItsColoursUnderEitherToneOperator) {
  const std::string picture = four_blocks_picture();
  ov_build_gamma_tables();  // the histogram operator encodes through them, as start-up makes them
  for (int kind : {0, OV3_TONE_HISTOGRAM}) {
    ov_test::LitScene s;
    ov_init_view(s.doc, s.view, nullptr);
    s.view->magnification = s.view->inverse_magnification = 1.0;
    s.view->tone_operator = kind;
    s.doc->environment.brightness = 1.0f;
    s.doc->environment.color_mode = 1;
    show_picture(s.doc, picture);
    ASSERT_EQ(1, s.render());
    ASSERT_GT(s.view->world_luminance, 0.0);
    if (kind == OV3_TONE_HISTOGRAM) ASSERT_GT(s.view->histogram->bin_width, 0.0f);
    const std::string out = write_image(s.doc, s.view, "lit_blocks_" + std::to_string(kind) + ".bmp");
    // The upper corners of the 96 x 72 picture (file rows count from the top) are the top blocks. The
    // largest channel comes back within one level; the stored pixel gives the three channels one
    // exponent and 8 bits each, which costs a channel far below the largest up to two.
    const struct {
      int x, y;
      std::vector<int> want;
    } probes[] = {{8, 6, {200, 60, 40}}, {88, 6, {50, 180, 90}}};
    for (const auto& p : probes) {
      const std::vector<int> got = levels(out, p.x, p.y);
      const int largest = static_cast<int>(std::max_element(p.want.begin(), p.want.end()) - p.want.begin());
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p.want[c], got[c], c == largest ? 1 : 2)
            << "operator " << kind << " at " << p.x << "," << p.y << ": " << got[0] << " " << got[1] << " " << got[2];
    }
  }
}

// A lit scene in grey haze, rendered again and again in one view: each rendering measures its exposure
// from the scene alone, as it is without the haze, so every one gives the same image, on one worker
// or eight, through the screen frustum or the voxel grid.
TEST(EnvironmentRender, AHazedSceneRendersTheSameEveryTime) {
  ov_build_gamma_tables();
  for (int kind : {0, OV3_TONE_HISTOGRAM}) {
    ov_test::LitScene s;
    ov_init_view(s.doc, s.view, nullptr);
    s.view->magnification = s.view->inverse_magnification = 1.0;
    s.view->tone_operator = kind;
    s.doc->scale = 1.0;
    ASSERT_EQ(1, s.render());
    const double clear = s.view->adaptation_luminance;
    ASSERT_GT(clear, 0.0);
    s.doc->env_flags |= OV3_ENV_HAZE;
    s.doc->fog_type = 0;
    s.doc->fog_distance = 25.0;
    s.doc->fog_strength = 0.8f;
    std::vector<BYTE> first;
    const struct {
      bool frustum;
      int workers;
    } runs[] = {{false, 8}, {false, 8}, {false, 8}, {false, 1}, {true, 1}, {true, 8}};
    for (const auto& r : runs) {
      ov_use_screen_buffer(r.frustum ? 1 : 0);
      ov_set_max_raytrace_threads(r.workers);
      ASSERT_EQ(1, ov_build_screen_frustum(s.doc, s.view));
      ASSERT_EQ(1, s.render());
      const std::vector<BYTE> image(s.view->image->pixels, s.view->image->pixels + s.view->image->data_size);
      EXPECT_EQ(clear, s.view->adaptation_luminance) << kind << (r.frustum ? " frustum " : " grid ") << r.workers;
      if (first.empty()) first = image;
      EXPECT_TRUE(image == first) << kind << (r.frustum ? " frustum " : " grid ") << r.workers;
    }
    ov_use_screen_buffer(1);
    ov_set_max_raytrace_threads(8);
  }
}

TEST(EnvironmentRender, CloudsRepeatOnOneAndEightWorkers) {
  ASSERT_EQ(1, ov_init_noise_table());
  std::string files[3];
  const int seeds[3] = {11, 11, 12}, workers[3] = {1, 8, 8};
  for (int run_index = 0; run_index < 3; ++run_index) {
    EmptyScene s(96, 64);
    s.view->target[2] = 6.0;  // looking up into the sky
    ov_init_projection(s.view);
    s.doc->env_flags = OV3_ENV_CLOUDS | OV3_ENV_CLOUDS_WITHOUT_SUN | OV3_ENV_AUTO_SKY;
    _OV3_ENVIRONMENT& e = s.doc->environment;
    e.color_mode = 0;
    e.cloud_flags = OV3_CLOUDS_3D | OV3_CLOUDS_SHEET;
    e.cloud_seed = seeds[run_index];
    e.cu_number = 300;
    for (float& v : e.cu_scale) v = 1.0f;
    for (float& v : e.ci_scale) v = 1.0f;
    for (float& v : e.cu_color) v = 1.0f;
    for (float& v : e.ci_color) v = 0.9f;
    e.cu_scale_variation = 0.4f;
    e.ci_density = 0.3f;
    e.ci_horizon = 0.2f;
    e.cloud_offset[0] = 0.1f;
    ov_set_max_raytrace_threads(workers[run_index]);
    ASSERT_EQ(1, s.render());
    files[run_index] = s.write("clouds_" + std::to_string(run_index) + ".bmp");
  }
  ov_set_max_raytrace_threads(8);
  ov_free_noise_table();
  const auto one = load(files[0]);
  ASSERT_GT(one.size(), 96u * 64u * 3u);
  EXPECT_TRUE(one == load(files[1]));
  EXPECT_NE(one, load(files[2]));
  EXPECT_EQ("0", run("compare -metric AE '" + files[0] + "' '" + files[1] + "' null:"));
  // The picture is not one flat colour: clouds and sky both show.
  const std::string spread = run("convert '" + files[0] + "' -format '%[fx:int(255*standard_deviation)]' info:");
  EXPECT_GT(std::atoi(spread.c_str()), 3) << spread;
}

// A mirror floor under a sky of one picture colour: the floor mirrors what reflection rays see.
TEST(EnvironmentRender, ReflectionRaysSeeNothingOfAPlanarPicture) {
  const std::string picture = sandbox("flat.bmp");
  ASSERT_EQ("", run("convert -size 16x16 xc:'rgb(200,60,40)' -type TrueColor BMP3:'" + picture + "'"));
  std::vector<int> floor[2], sky[2];
  for (int projection : {0, 1}) {
    EmptyScene s(96, 72);
    const float black[3] = {0, 0, 0};
    _OV3_MATERIAL_REF mirror{};
    mirror.material = ov_build_matte_material(black);
    _OV3_MATERIAL& m = *mirror.material;
    m.DiffuseShare = m.DiffuseReflectance = 0.0f;
    m.SpecularShare = m.SpecularReflectance = 1.0f;
    m.HighlightExponent = 301.0f;
    for (int c = 0; c < 3; ++c) m.SpecularColor[c] = 1.0f;
    s.add_mesh({-200, 0, -2, 200, 0, -2, 200, 400, -2, -200, 0, -2, 200, 400, -2, -200, 400, -2}, &mirror);
    ASSERT_EQ(1, ov_build_voxel_grid(s.doc));
    s.doc->reflection_bounces = 2;
    s.doc->env_flags = OV3_ENV_IMAGE;
    _OV3_ENVIRONMENT& e = s.doc->environment;
    for (float& c : e.color) c = 0.5f;  // grey behind the picture
    u16cpy_s(e.image_file, 260, ovw_windows_path(picture).c_str());
    e.image_projection = projection;
    e.image_flags = 0x1 | 0x2;  // fit to the view, tiled
    e.image_opacity = 1.0f;
    // The cylinder: all round, from the nadir to the zenith.
    const float band[4] = {1.5707f, -1.5707f, 0.0f, 6.2831853f};
    std::memcpy(e.cylindrical_angles, band, sizeof band);
    ASSERT_EQ(1, s.render());
    const std::string out = s.write("mirror_" + std::to_string(projection) + ".bmp");
    floor[projection] = levels(out, 48, 66);  // rows count from the top in the file
    sky[projection] = levels(out, 48, 6);
    free_material(mirror.material);
  }
  for (int projection : {0, 1})
    for (int c = 0; c < 3; ++c) EXPECT_NEAR((std::vector<int>{200, 60, 40})[c], sky[projection][c], 2) << projection;
  // Planar: the mirror shows the grey behind the picture; cylindrical: the picture itself, dimmed a
  // little by the mirror's own loss.
  EXPECT_EQ(floor[0][0], floor[0][1]);
  EXPECT_EQ(floor[0][1], floor[0][2]);
  EXPECT_GT(floor[0][0], 100);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR((std::vector<int>{200, 60, 40})[c], floor[1][c], 0.1 * sky[1][c] + 2) << c;
}

// Five stripes round a cylinder whose span is one radian, placed so that the view's centre looks at
// u = 1.25: tiled it shows the stripe at 0.25, mirrored the one at 0.75.
TEST(EnvironmentRender, ATiledMirroredCylinderFoldsBack) {
  const std::string picture = sandbox("stripes.bmp");
  ASSERT_EQ("", run("convert -size 8x8 xc:'rgb(200,60,40)' -size 8x8 xc:'rgb(50,180,90)' "
                    "-size 8x8 xc:'rgb(70,90,210)' -size 8x8 xc:'rgb(230,220,60)' -size 8x8 xc:'rgb(150,150,150)' "
                    "+append -type TrueColor BMP3:'" + picture + "'"));
  const struct {
    int flags;
    std::vector<int> want;
  } cases[] = {{0x2 | 0x4, {230, 220, 60}}, {0x2, {50, 180, 90}}};
  for (const auto& c : cases) {
    EmptyScene s(96, 72);
    s.doc->env_flags = OV3_ENV_IMAGE;
    _OV3_ENVIRONMENT& e = s.doc->environment;
    u16cpy_s(e.image_file, 260, ovw_windows_path(picture).c_str());
    e.image_projection = 1;
    e.image_flags = c.flags;
    e.image_opacity = 1.0f;
    const float span = 1.0f, start = static_cast<float>(2 * M_PI - 1.25);
    const float band[4] = {0.5f, -0.5f, start + span / 2, span};
    std::memcpy(e.cylindrical_angles, band, sizeof band);
    ASSERT_EQ(1, s.render());
    const std::string out = s.write("stripes_" + std::to_string(c.flags) + ".bmp");
    const std::vector<int> got = levels(out, 48, 36);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.want[k], got[k], 2) << c.flags << " channel " << k;
  }
}
