// Material libraries and texture loading: seeking and reading records of a library of 2,606
// materials, and loading a 2048 x 2048 picture with its mipmap levels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ov3/bitmap.h"
#include "ov3/image_file.h"
#include "ov3/library_file.h"
#include "ov3/material_library.h"
#include "ov3/sys.h"
#include "bmp_bytes.h"

namespace {

constexpr int kRecords = 2606;

// The material number alone makes each key unique; the group and family remainders only vary the
// levels above it. Record 100 gives Group 26\Family 1\Material 100. Widening char by char is right
// only because the text is plain ASCII.
std::u16string key_of(int i) {
  std::string k = "Group " + std::to_string(i % 37) + "\\Family " + std::to_string(i % 11) + "\\Material " +
                  std::to_string(i);
  return std::u16string(k.begin(), k.end());
}

void make_library() {
  HANDLE file = ov_matfile_open(u"C:\\bench.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  for (int i = 0; i < kRecords; ++i) {
    _OV3_MATERIAL* m = new_simple_material();
    m->Color[0] = float(i % 255) / 255.0f;
    ov_matfile_add_record(file, key_of(i).c_str(), m);
    free_material(m);
  }
  CloseHandle(file);
}

void make_picture() {
  const int side = 2048;
  std::vector<unsigned char> f = ov_test_bmp24(side, side);
  // The pixels start after the 54 bytes of BMP file and info headers, which must stay as built.
  // Only the low byte of the product is kept: byte 54 becomes 1674 mod 256 = 138.
  for (size_t i = 54; i < f.size(); ++i) f[i] = (unsigned char)(i * 31);
  std::string path = std::string(std::getenv("OV_DRIVES")) + "/C/big.bmp";
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
}

void BM_SeekRecords(benchmark::State& state) {
  HANDLE file = ov_matfile_open(u"C:\\bench.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ov_file_seek(file, key_of(i).c_str()));
    // 977 shares no factor with 2606, so the walk visits each record once before it repeats, and
    // in scattered order: 0, 977, 1954, 325.
    i = (i + 977) % kRecords;
  }
  CloseHandle(file);
}
BENCHMARK(BM_SeekRecords);

void BM_ReadRecords(benchmark::State& state) {
  HANDLE file = ov_matfile_open(u"C:\\bench.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  int i = 0;
  for (auto _ : state) {
    _OV3_MATERIAL* m = ov_matfile_read_record(file, key_of(i).c_str());
    benchmark::DoNotOptimize(m);
    free_material(m);
    i = (i + 977) % kRecords;
  }
  CloseHandle(file);
}
BENCHMARK(BM_ReadRecords);

void BM_LoadTextureWithLevels(benchmark::State& state) {
  for (auto _ : state) {
    _OV3_IMAGE_FILE request = {};
    u16cpy(request.path, u"C:\\big.bmp");
    _OV3_BITMAP* b = ov_read_bitmap(&request, nullptr);
    // Halving 2048 down to 1 takes 11 steps, so the full chain has 12 levels, the picture itself
    // included.
    if (!b || b->level_count != 12) state.SkipWithError("picture not loaded");
    ov_free_bitmap(b);
  }
}
BENCHMARK(BM_LoadTextureWithLevels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp writes the final name into this array and returns a pointer to it, so the array must
  // be writable and outlive root.
  char pattern[] = "/tmp/ov_bench_XXXXXX";
  const char* root = mkdtemp(pattern);
  std::filesystem::create_directories(std::string(root) + "/C");
  setenv("OV_DRIVES", root, 1);
  setenv("OV_REGISTRY", (std::string(root) + "/registry").c_str(), 1);
  // The makers need the C folder and OV_DRIVES from above, and the benchmarks need both files.
  make_library();
  make_picture();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(root);
  return 0;
}
