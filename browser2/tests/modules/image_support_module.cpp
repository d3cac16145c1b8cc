// An image-support library as the bitmap class binds it by name: its rescaling makes a 24-bit
// DIB section of the size asked for and stretches the source into it.
#include <windows.h>

extern "C" __attribute__((visibility("default"))) HBITMAP GetRescaledImage(HBITMAP bitmap, int width, int height) {
  BITMAP source{};
  if (!bitmap || width <= 0 || height <= 0 || !GetObjectW(bitmap, sizeof source, &source)) return nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP scaled = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!scaled) return nullptr;
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, bitmap), oldTo = SelectObject(to, scaled);
  StretchBlt(to, 0, 0, width, height, from, 0, 0, source.bmWidth, source.bmHeight, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  return scaled;
}
