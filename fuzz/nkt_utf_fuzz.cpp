// UTF text: the decoder of UTF-8 bytes and the library's Unicode text file (mark, then UTF-16 or
// UTF-8 lines) read whole and line by line.
#include "fuzz_input.h"

#include <string>

#include "nkt/unicode_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    CNKT_UTF utf;
    utf.SetUTF8(bytes.c_str());
    (void)utf.GetCodePoints();
    (void)utf.GetUTF8();
  }
  if (size == 0) return 0;
  const std::u16string path = ovfuzz::write_input("input.txt", data + 1, size - 1);
  const BOOL utf8 = data[0] & 1;
  try {
    CNKTUnicodeTextFile file(utf8);
    if (file.Open(reinterpret_cast<LPCWSTR>(path.c_str()), CFile::modeRead | CFile::shareDenyNone)) {
      CNKTString text;
      if (data[0] & 2) {
        file.ReadAll(text);
      } else {
        for (int lines = 0; lines < 100000 && (file.ReadString(text) || !text.IsEmpty()); ++lines) {
        }
      }
      file.Close();
    }
  } catch (CException* e) {
    e->Delete();
  }
  return 0;
}
