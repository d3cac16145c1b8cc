// The HDR thumbnail handler's cache reader on one planted cache file each. Input: the requested
// width and height (one byte each), six bytes choosing the size digits of the file's name (hex
// digits or a stray letter), then the file's bytes. A picture that is served is read back.
#include "fuzz_input.h"

#include "HDRExtractImage.h"
#include "ThumbnailCache.h"

#include <nkt/bitmap.h>

#include <win32/files.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static const std::u16string source = ovfuzz::write_input("in.hdr", data, 0);
  CreateDirectoryW(GetCommonCacheFolder(u"").Wide(), nullptr);
  CreateDirectoryW(GetHDRCacheFolder().Wide(), nullptr);
  auto* image = new CHDRExtractImage();
  image->Load(source.c_str(), 0);
  SIZE wanted{1 + data[0] % 128, 1 + data[1] % 128};
  image->GetLocation(nullptr, 0, nullptr, &wanted, 24, nullptr);
  CNKTString base;
  if (image->GetCacheImagePath(base)) {
    static const char16_t digits[] = u"0123456789ABCDEFz";
    std::u16string name = u"_";
    for (int i = 2; i < 8; ++i) name += digits[data[i] % 17];
    const CNKTString path = base + name.c_str() + u".tga";
    HANDLE file = CreateFileW(path.Wide(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, data + 8, DWORD(size - 8), &written, nullptr);
      CloseHandle(file);
    }
    HBITMAP out = nullptr;
    if (image->ExtractBitmapFromCache(&out) && out) {
      CNKTBitmap served;
      served.Attach(out);
      if (served.GetWidth() != wanted.cx || served.GetHeight() != wanted.cy) __builtin_trap();
      std::vector<BYTE> rows(size_t(served.GetImageSize24()));
      served.GetBits24(rows.data());
    }
    DeleteFileW(path.Wide());
  }
  image->Release();
  return 0;
}
