// Writes the splash picture, support\ov4_splash.bmp: 497 x 232 pixels, 24 bits, a pale field for
// the version texts under a deep red band that carries the product's name.
#include <nkt/image_io.h>
#include <win32/paths.h>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ov4_splash_writer <file.bmp>\n");
    return 2;
  }
  constexpr int kWidth = 497, kHeight = 232;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = kWidth;
  bmi.bmiHeader.biHeight = kHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return 1;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The text field fades from white at the top to a light grey at the bottom.
  for (int y = 0; y < kHeight; ++y) {
    const int v = 255 - y * 40 / kHeight;
    HBRUSH b = CreateSolidBrush(RGB(v, v, v));
    RECT row{0, y, kWidth, y + 1};
    FillRect(dc, &row, b);
    DeleteObject(b);
  }
  HBRUSH band = CreateSolidBrush(RGB(140, 0, 0));
  RECT top{0, 0, kWidth, 80};
  FillRect(dc, &top, band);
  DeleteObject(band);
  HFONT font = CreateFontW(48, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutW(dc, 24, 16, u"Orvista", 7);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, old);
  DeleteDC(dc);
  const bool ok = CNKT_BMPImageWriter(bitmap, nullptr).Write(CNKTString(ovw_windows_path(argv[1]).c_str()), 24);
  DeleteObject(bitmap);
  return ok ? 0 : 1;
}
