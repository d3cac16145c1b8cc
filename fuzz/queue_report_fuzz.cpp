// An announcement as it arrives from the network, of any size: it is read within its own bytes, a
// result is either the "no usable information" answer with no lines or the lines of the properties
// found, each with one of the three labels, in their order and at most once each.
#include <browser2/OV4QueueAnnouncement.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the message's size, so that a read past its end is caught.
  std::vector<char> message(data, data + size);
  std::vector<std::pair<int, CNKTString>> lines;
  const int result = OV4ReadQueueAnnouncement(message.empty() ? nullptr : message.data(), message.size(), lines);
  if (result != 0 && result != 50851) std::abort();
  if (result != 0 && !lines.empty()) std::abort();
  const int order[] = {50853, 50855, 50854};
  size_t next = 0;
  for (const auto& line : lines) {
    while (next < 3 && order[next] != line.first) ++next;
    if (next == 3) std::abort();
    ++next;
  }
  return 0;
}
