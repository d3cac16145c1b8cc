// Content files and parameter blocks from outside: a mutated file is parsed; whatever parses writes
// back to the same bytes and parses again. None of it may read past the input or allocate beyond it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rpc_content_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);  // exactly the input, so a read past it is caught
  rpc_content::ContentFile c;
  if (rpc_content::parse(bytes.data(), bytes.size(), c)) {
    const std::vector<uint8_t> again = rpc_content::serialise(c);
    rpc_content::ContentFile back;
    if (again != bytes || !rpc_content::parse(again.data(), again.size(), back)) std::abort();
  }
  std::vector<rpc_content::Parameter> ps;
  if (rpc_content::parse_parameters(bytes.data(), bytes.size(), ps) &&
      rpc_content::serialise_parameters(ps) != bytes)
    std::abort();
  return 0;
}
