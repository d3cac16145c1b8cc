// The stand-in's bitmap file loader: the input as a .bmp file loaded with and without the 3D
// colour mapping, and the loaded bitmap's pixels read back.
#include "fuzz_input.h"

#include <vector>

#include <win32/image_files.h>
#include <windows.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = ovfuzz::write_input("input.bmp", data, size);
  const WCHAR* name = reinterpret_cast<const WCHAR*>(path.c_str());
  for (UINT flags : {UINT(LR_LOADFROMFILE), UINT(LR_LOADFROMFILE | LR_LOADMAP3DCOLORS)}) {
    auto bm = static_cast<HBITMAP>(LoadImageW(nullptr, name, IMAGE_BITMAP, 0, 0, flags));
    if (!bm) continue;
    BITMAP info{};
    GetObjectW(bm, sizeof info, &info);
    if (info.bmWidth > 0 && info.bmHeight > 0 && int64_t(info.bmWidth) * info.bmHeight <= (1 << 20)) {
      BITMAPINFO bmi{};
      bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      std::vector<uint32_t> pixels(size_t(info.bmWidth) * size_t(info.bmHeight));
      HDC dc = CreateCompatibleDC(nullptr);
      GetDIBits(dc, bm, 0, UINT(info.bmHeight), pixels.data(), &bmi, DIB_RGB_COLORS);
      DeleteDC(dc);
    }
    DeleteObject(bm);
  }
  return 0;
}
