// Pictures the core writes and reads whole: a 3840 x 2160 rendering as a Radiance file, written and
// read back; and 641 x 480 frames appended to an AVI sequence, as full frames and as Motion JPEG.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ov3/avi.h"
#include "ov3/image_buffer.h"
#include "ov3/radiance.h"
#include "win32/paths.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

std::string scratch(const char* name) { return "/tmp/ov3_pictures_bench_" + std::to_string(getpid()) + name; }

// A rendering's mix: smooth gradients, flat stretches of sky that run-length encode, values above 1.
_OV3_IMAGE_BUFFER* rendering() {
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(kWidth, kHeight, OV3_IMAGE_PACKED);
  for (int y = 0; y < kHeight; ++y) {
    *ov_image_buffer_signature(image, y) = OV3_ROW_FULL;
    for (int x = 0; x < kWidth; ++x) {
      _OV3_PIXEL_COMPONENTS c{};
      if (y > kHeight * 2 / 3) {
        c.background[0] = 0.4f, c.background[1] = 0.6f, c.background[2] = 1.2f;
      } else {
        c.surface[0] = 0.2f + 3.0f * float(x) / kWidth;
        c.surface[1] = 0.5f + 0.5f * float(std::sin(x * 0.01 + y * 0.02));
        c.surface[2] = float((x ^ y) & 63) / 40.0f;
      }
      ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
    }
  }
  return image;
}

void RadianceWrite4K(benchmark::State& state) {
  _OV3_IMAGE_BUFFER* image = rendering();
  const std::u16string path = ovw_windows_path(scratch("_write.hdr"));
  for (auto _ : state) benchmark::DoNotOptimize(ov_write_radiance_file(path.c_str(), image));
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  ov_destroy_image_buffer(image);
  std::remove(scratch("_write.hdr").c_str());
}
BENCHMARK(RadianceWrite4K)->Unit(benchmark::kMillisecond);

void RadianceRead4K(benchmark::State& state) {
  _OV3_IMAGE_BUFFER* image = rendering();
  const std::u16string path = ovw_windows_path(scratch("_read.hdr"));
  ov_write_radiance_file(path.c_str(), image);
  for (auto _ : state) benchmark::DoNotOptimize(ov_read_radiance_file(path.c_str(), image, nullptr, nullptr));
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  ov_destroy_image_buffer(image);
  std::remove(scratch("_read.hdr").c_str());
}
BENCHMARK(RadianceRead4K)->Unit(benchmark::kMillisecond);

// Frames appended one after another to one open sequence, the file growing as a rendering's does.
void AviAppendFrame(benchmark::State& state) {
  const DWORD handlers[2] = {0x20424944 /* "DIB " */, 0x47504A4D /* "MJPG" */};
  DWORD handler = handlers[state.range(0)];
  int quality = 7500;
  BITMAPINFOHEADER format{};
  const std::string host = scratch("_frames.avi");
  const std::u16string path = ovw_windows_path(host);
  if (ov_init_avi(path.c_str(), SIZE{641, 480}, 0, &format, nullptr, &handler, 25, &quality) != 1) {
    state.SkipWithError("the sequence did not open");
    return;
  }
  std::vector<BYTE> bits(format.biSizeImage);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i * 7 / 5);
  int n = 0;
  for (auto _ : state) {
    bits[size_t(n) % bits.size()] ^= 0xFF;  // every frame differs a little
    benchmark::DoNotOptimize(ov_write_avi_frame(n, &format, bits.data(), bits.data(), quality));
    ++n;
  }
  ov_close_avi();
  state.SetBytesProcessed(state.iterations() * int64_t(format.biSizeImage));
  state.SetLabel(state.range(0) ? "Motion JPEG" : "full frames");
  std::remove(host.c_str());
}
BENCHMARK(AviAppendFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
