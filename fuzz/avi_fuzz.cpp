// An AVI file from the fuzzer's bytes: opened, its streams' formats, samples and key frames read.
#include <unistd.h>
#include <vfw.h>

#include "fuzz_input.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The path is worked out once, and each input overwrites the same file.
  static const std::string path = ovfuzz::host_file("input.avi");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  // Closing flushes the buffered bytes, so the reader opened next sees the whole input.
  std::fclose(f);
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return 0;
  PAVISTREAM stream = nullptr;
  // Stream type 0 matches any kind, so n steps through the streams until the first index that
  // fails.
  for (LONG n = 0; AVIFileGetStream(file, &stream, 0, n) == AVIERR_OK; ++n) {
    AVISTREAMINFOA info;
    AVIStreamInfoA(stream, &info, sizeof info);
    LONG format_size = 0;
    // A null buffer asks only for the size; the second call then fills a buffer of that length.
    if (AVIStreamReadFormat(stream, 0, nullptr, &format_size) == AVIERR_OK) {
      std::vector<BYTE> format(static_cast<size_t>(format_size));
      AVIStreamReadFormat(stream, 0, format.data(), &format_size);
    }
    const LONG length = AVIStreamLength(stream);
    // At most 64 samples are read per stream, however large a length the file claims.
    for (LONG i = 0; i < length && i < 64; ++i) {
      LONG bytes = 0;
      // A sample whose size can't be had is skipped without ending the walk.
      if (AVIStreamRead(stream, i, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK) continue;
      std::vector<BYTE> sample(static_cast<size_t>(bytes));
      AVIStreamRead(stream, i, 1, sample.data(), bytes, nullptr, nullptr);
      AVIStreamIsKeyFrame(stream, i);
    }
    AVIStreamRelease(stream);
  }
  AVIFileRelease(file);
  return 0;
}
