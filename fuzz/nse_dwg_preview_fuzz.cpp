// The preview reader of drawing files on one file each: offsets, counts and sizes all come from the
// file. A preview that is read is drawn, stretched and at its own size, so that a DIB whose header
// claims more than was read shows.
#include "fuzz_input.h"

#include "AcadThumb.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = ovfuzz::write_input("input.dwg", data, size);
  CAcadThumb thumb(size ? RGB(data[0], 255, 255) : 0);
  thumb.Load(path.c_str());
  if (!thumb.HasDIB() && !thumb.GetMetaFile()) return 0;
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  thumb.Draw(dc, RECT{0, 0, 16, 16}, TRUE);
  thumb.Draw(dc, RECT{0, 0, 16, 16}, FALSE);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  return 0;
}
