// Writes the start page's two headings of a language, Languages\Orvista_Tasks_<lcid>.bmp and
// Orvista_Links_<lcid>.bmp: 150 x 32 pixels, 24 bits, the heading's word in white on the page's grey
// over a deep red underline.
#include <nkt/image_io.h>
#include <win32/paths.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Draws a single word into a bitmap in memory with GDI and passes the finished bitmap to the image
// writer; main does this once for each heading. The two calls share no state, and the function
// releases the GDI objects it creates before it returns.
bool write_heading(const std::string& file, const char16_t* word, int length) {
  constexpr int kWidth = 150, kHeight = 32;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = kWidth;
  // A positive height makes the rows run bottom-up in memory, yet GDI still draws with y = 0 at
  // the top.
  bmi.bmiHeader.biHeight = kHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH page = CreateSolidBrush(RGB(74, 74, 74));
  RECT all{0, 0, kWidth, kHeight};
  FillRect(dc, &all, page);
  DeleteObject(page);
  HBRUSH red = CreateSolidBrush(RGB(160, 0, 0));
  // FillRect leaves out the right and bottom edges, so this fills rows 27 to 29 and leaves grey
  // rows 30 and 31 below.
  RECT line{0, 27, kWidth, 30};
  FillRect(dc, &line, red);
  DeleteObject(red);
  HFONT font = CreateFontW(22, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // The length counts characters without the closing zero, 5 for "Tasks".
  TextOutW(dc, 2, 2, word, length);
  // The font must leave the context before it is deleted, and the bitmap before the writer reads
  // it.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, old);
  DeleteDC(dc);
  const bool ok = CNKT_BMPImageWriter(bitmap, nullptr).Write(CNKTString(ovw_windows_path(file).c_str()), 24);
  DeleteObject(bitmap);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ov4_heading_writer <folder> <lcid>\n");
    return 2;
  }
  const std::string folder = argv[1], lcid = argv[2];
  // Both files are tried before either result is tested, so a failed first heading does not stop
  // the second.
  const bool tasks = write_heading(folder + "/Orvista_Tasks_" + lcid + ".bmp", u"Tasks", 5);
  const bool links = write_heading(folder + "/Orvista_Links_" + lcid + ".bmp", u"Links", 5);
  return tasks && links ? 0 : 1;
}
