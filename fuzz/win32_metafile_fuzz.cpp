// The stand-in's metafile loaders: the input as an enhanced and as a standard metafile, and each
// loaded one's header and bits copied out; an enhanced one is also played into a small bitmap.
#include "fuzz_input.h"

#include <vector>

#include <windows.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = ovfuzz::write_input("input.mf", data, size);
  const WCHAR* name = reinterpret_cast<const WCHAR*>(path.c_str());
  if (HENHMETAFILE emf = GetEnhMetaFileW(name)) {
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    std::vector<BYTE> bits(GetEnhMetaFileBits(emf, 0, nullptr));
    if (!bits.empty()) GetEnhMetaFileBits(emf, UINT(bits.size()), bits.data());
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 48, 32);
    HGDIOBJ old = SelectObject(dc, bm);
    const RECT to{2, 3, 45, 30};
    PlayEnhMetaFile(dc, emf, &to);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
  }
  if (HMETAFILE wmf = GetMetaFileW(name)) {
    std::vector<BYTE> bits(GetMetaFileBitsEx(wmf, 0, nullptr));
    if (!bits.empty()) GetMetaFileBitsEx(wmf, UINT(bits.size()), bits.data());
    DeleteMetaFile(wmf);
  }
  return 0;
}
