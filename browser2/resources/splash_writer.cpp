// Writes the pictures the plug-in ships: the splash picture, support\ov4_splash.bmp (497 x 232
// pixels, 24 bits, a pale field for the version texts under a deep red band that carries the
// product's name), and with --headings the start page's two headings of a language,
// Languages\Orvista_Tasks_<lcid>.bmp and Orvista_Links_<lcid>.bmp (150 x 32 pixels, the heading's
// word in white on the page's grey over a dark red underline).
#include <nkt/image_io.h>
#include <win32/paths.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A 24-bit picture drawn into through a memory DC, then written as a BMP file.
class Picture {
 public:
  Picture(int width, int height) : m_width(width) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = m_bitmap ? SelectObject(m_dc, m_bitmap) : nullptr;
  }
  ~Picture() {
    if (m_old) SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    if (m_bitmap) DeleteObject(m_bitmap);
  }
  bool ok() const { return m_bitmap != nullptr; }
  void fill(int top, int bottom, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT r{0, top, m_width, bottom};
    FillRect(m_dc, &r, brush);
    DeleteObject(brush);
  }
  void text(int x, int y, int height, const char16_t* words) {
    HFONT font = CreateFontW(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"arial");
    HGDIOBJ oldFont = SelectObject(m_dc, font);
    SetBkMode(m_dc, TRANSPARENT);
    SetTextColor(m_dc, RGB(255, 255, 255));
    int length = 0;
    while (words[length]) ++length;
    TextOutW(m_dc, x, y, words, length);
    SelectObject(m_dc, oldFont);
    DeleteObject(font);
  }
  bool write(const std::string& file) {
    SelectObject(m_dc, m_old);
    m_old = nullptr;
    return CNKT_BMPImageWriter(m_bitmap, nullptr).Write(CNKTString(ovw_windows_path(file).c_str()), 24);
  }

 private:
  int m_width;
  HBITMAP m_bitmap = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
};

bool write_splash(const std::string& file) {
  constexpr int kWidth = 497, kHeight = 232;
  Picture picture(kWidth, kHeight);
  if (!picture.ok()) return false;
  // The text field fades from white at the top to a light grey at the bottom.
  for (int y = 0; y < kHeight; ++y) {
    const int v = 255 - y * 40 / kHeight;
    picture.fill(y, y + 1, RGB(v, v, v));
  }
  picture.fill(0, 80, RGB(140, 0, 0));
  picture.text(24, 16, 48, u"Orvista");
  return picture.write(file);
}

bool write_heading(const std::string& file, const char16_t* word) {
  Picture picture(150, 32);
  if (!picture.ok()) return false;
  picture.fill(0, 32, RGB(74, 74, 74));
  picture.fill(27, 30, RGB(160, 0, 0));
  picture.text(2, 2, 22, word);
  return picture.write(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return write_splash(argv[1]) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "--headings") == 0) {
    const std::string folder = argv[2], lcid = argv[3];
    const bool tasks = write_heading(folder + "/Orvista_Tasks_" + lcid + ".bmp", u"Tasks");
    const bool links = write_heading(folder + "/Orvista_Links_" + lcid + ".bmp", u"Links");
    return tasks && links ? 0 : 1;
  }
  std::fprintf(stderr, "usage: ov4_splash_writer <file.bmp> | --headings <folder> <lcid>\n");
  return 2;
}
