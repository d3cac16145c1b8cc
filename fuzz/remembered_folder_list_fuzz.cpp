// The check of a remembered folder list: any bytes, as the settings may hold them, at any stored
// length up to the browser's limit; a list found well formed is walked to its terminator as the
// shell would.
#include <browser2/OV4PidlCheck.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2000) size = 2000;
  std::vector<uint8_t> buffer(data, data + size);  // exactly the bytes stored, so overreads show
  if (!OV4IsWellFormedPidl(buffer.data(), buffer.size())) return 0;
  size_t at = 0;
  unsigned sum = 0;
  for (;;) {
    const size_t cb = size_t(buffer[at]) | size_t(buffer[at + 1]) << 8;
    if (cb == 0) break;
    for (size_t i = 0; i < cb; ++i) sum += buffer[at + i];
    at += cb;
  }
  return int(sum & 0);
}
