// The client's reading of a document's window from its server's reply: a window and a count of
// parents with the parents, cut short or naming too many.
#include <localserver/local_server.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t window = 0;
  std::vector<int64_t> parents;
  if (ovls::decode_window_reply(data, size, window, parents) && parents.size() > ovls::kMaxParents) __builtin_trap();
  return 0;
}
