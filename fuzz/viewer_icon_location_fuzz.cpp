// The icon location of the program that opens BMP files, a registry text any installed program
// may have written ("file, index", quoted or not): the input is that text (UTF-16 code units).
// The folder holds a resource module under a bare name, so that locations naming it find icons.
#include "fuzz_input.h"

#include <browser2/OV4RaytraceManager.h>

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  const uint8_t none = 0;
  ovfuzz::write_input("icons.dll", &none, 1);  // a file that is no module
  SetCurrentDirectoryW(u"C:\\");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  if (HICON icon = OV4SmallIconFromLocation(CNKTString(text.c_str()))) DestroyIcon(icon);
  return 0;
}
