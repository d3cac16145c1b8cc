// The queue manager's information answer as the worker's window reads it: the message in a block of
// its own size, so a read past its end is seen.
#include <netrender/mill_info.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> message(size);
  if (size) std::memcpy(message.data(), data, size);
  const NRMillInfoAnswer answer = NRReadMillInfoAnswer(message.data(), message.size());
  if (answer.kind != NRMillInfoKind::Info && !answer.text.empty()) __builtin_trap();
  return 0;
}
