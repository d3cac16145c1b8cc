// The ray trace's images are kept byte for byte: the render benchmark's view of 100,000 triangles, rendered
// at 200 x 150 at low, middle and high quality on one worker and on eight, gives exactly the pixels
// stored in tests/data. Work on the trace's speed must never move a single byte of them, and the
// number of workers must not either.
//
// The stored images are gzip-compressed raw pixels of the view's image buffer. After a deliberate
// change to the images, OV_REWRITE_REFERENCE_IMAGES=1 writes them anew from the build under test.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "engine/face_blocks.h"
#include "ov3/image_buffer.h"
#include "ov3/shading.h"

namespace {

std::vector<BYTE> render(OvBenchLitView& v, int workers) {
  EXPECT_TRUE(v.render(workers));
  const _OV3_IMAGE_BUFFER* image = v.view->image;
  if (!image) return {};
  return std::vector<BYTE>(image->pixels, image->pixels + image->data_size);
}

std::vector<BYTE> read_gz(const std::string& path) {
  std::vector<BYTE> out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  BYTE chunk[65536];
  for (int n; (n = gzread(f, chunk, sizeof chunk)) > 0;) out.insert(out.end(), chunk, chunk + n);
  gzclose(f);
  return out;
}

bool write_gz(const std::string& path, const std::vector<BYTE>& bytes) {
  gzFile f = gzopen(path.c_str(), "wb9");
  if (!f) return false;
  const bool ok = gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
  return gzclose(f) == Z_OK && ok;
}

class ReferenceImages : public testing::TestWithParam<int> {};

TEST_P(ReferenceImages, TheBenchSceneKeepsItsPixelsOnOneWorkerAndOnEight) {
  const int quality = GetParam();
  const std::string path = std::string(OV_TEST_DATA_DIR) + "/bench_scene_200x150_q" + std::to_string(quality) + ".raw.gz";
  OvBenchLitView v(200, 150, quality);
  const std::vector<BYTE> one = render(v, 1);
  ASSERT_GE(one.size(), 200u * 150u * 3u) << "no image of the view's size";
  const char* rewrite = std::getenv("OV_REWRITE_REFERENCE_IMAGES");
  if (rewrite && *rewrite == '1') ASSERT_TRUE(write_gz(path, one));
  const std::vector<BYTE> reference = read_gz(path);
  ASSERT_FALSE(reference.empty()) << path << " is missing";
  EXPECT_TRUE(one == reference) << "one worker";
  const std::vector<int> counted(v.view->ray_stats, v.view->ray_stats + 7);
  EXPECT_GT(counted[1], 200 * 150) << "samples";
  EXPECT_GT(counted[OV3_STAT_SHADOW_RAYS], 0);
  EXPECT_TRUE(render(v, 8) == reference) << "eight workers";
  // The same samples, lights and shadow rays, however many workers counted them.
  EXPECT_EQ(counted, std::vector<int>(v.view->ray_stats, v.view->ray_stats + 7));
  // Sifting a cell's faces never changes a hit: the plain path, which sends every face to the exact
  // test, gives the same pixels (once, at the middle quality: it is the slow path).
  if (quality == 3) {
    ov_face_tests_select(kOvFaceTestsPlain);
    const std::vector<BYTE> plain = render(v, 8);
    ov_face_tests_select(kOvFaceTestsBest);
    EXPECT_TRUE(plain == reference) << "plain sifting";
  }
}

INSTANTIATE_TEST_SUITE_P(Qualities, ReferenceImages, testing::Values(1, 3, 5));

}  // namespace
