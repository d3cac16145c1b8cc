// A file's bytes as GetFileVersionInfoW looks into them: the ELF header, the section headers, the
// section names and the version block of the ".ovversion" section, then the block's queries.
#include <win32/resources.h>
#include <win32/version_section.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string block;
  if (!ovw::version_block_from_file_bytes(std::string(reinterpret_cast<const char*>(data), size), block)) return 0;
  void* value = nullptr;
  UINT length = 0;
  for (const char16_t* query : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\CompanyName"})
    VerQueryValueW(block.data(), query, &value, &length);
  return 0;
}
