// Panorama archives from outside: a mutated file is parsed; whatever parses writes back to the same
// bytes and parses again. None of it may read past the input or allocate beyond it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);  // exactly the input, so a read past it is caught
  std::vector<smarchive::Section> sections;
  if (smarchive::parse_archive(bytes.data(), bytes.size(), &sections)) {
    const std::vector<unsigned char> again = smarchive::archive_bytes(sections);
    std::vector<smarchive::Section> back;
    if (again != bytes || !smarchive::parse_archive(again.data(), again.size(), &back) || back.size() != sections.size())
      std::abort();
  }
  return 0;
}
