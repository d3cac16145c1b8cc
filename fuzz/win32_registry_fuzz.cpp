// The registry file's text form: parsed into a tree, which is written and parsed again; the second
// reading must give the same text (a saved store reloads to the same tree).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "registry/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ovw::reg;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Key first[kRootCount];
  parse(text, first);
  const std::string saved = serialize(first);
  Key second[kRootCount];
  parse(saved, second);
  if (serialize(second) != saved) std::abort();
  return 0;
}
