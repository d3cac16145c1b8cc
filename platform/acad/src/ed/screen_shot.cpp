// Screen shots of the model viewport: its window's surface copied into a picture of our own.
#include "acgsscreenshot.h"

#include "acgs.h"
#include "ed_internal.h"

#include <windows.h>

#include <cstring>

// Takes a copy, so the caller may free rows afterwards. They must be packed without padding, three
// bytes a pixel, top row first.
AcGsScreenShot::AcGsScreenShot(int width, int height, const unsigned char* rows)
    : m_width(width), m_height(height), m_rows(new unsigned char[size_t(width) * size_t(height) * 3]) {
  std::memcpy(m_rows, rows, size_t(width) * size_t(height) * 3);
}

AcGsScreenShot::~AcGsScreenShot() { delete[] m_rows; }

bool AcGsScreenShot::getSize(int& width, int& height, int& depth) const {
  width = m_width;
  height = m_height;
  depth = 24;
  return true;
}

// With a width of 10, the pixel 2 from the left and 1 from the top starts at byte (10 + 2) * 3 =
// 36. The pointer is into the picture's own memory and ends with it; a position outside answers
// null.
const void* AcGsScreenShot::getScanline(int offsetFromLeft, int offsetFromTop) const {
  if (offsetFromLeft < 0 || offsetFromLeft >= m_width || offsetFromTop < 0 || offsetFromTop >= m_height) return nullptr;
  return m_rows + (size_t(offsetFromTop) * size_t(m_width) + size_t(offsetFromLeft)) * 3;
}

// Answers null when the viewport is unknown or has no area, or when the bitmap or the copy fails.
// Otherwise the picture belongs to the caller.
AcGsScreenShot* acgsGetScreenShot(int viewportNumber) {
  int left = 0, bottom = 0, right = 0, top = 0;
  if (!acgsGetViewportInfo(viewportNumber, left, bottom, right, top) || right <= left || top <= bottom) return nullptr;
  const HWND window = adsw_acadDocWnd();
  const int width = right - left, height = top - bottom;
  UpdateWindow(window);  // pending paints first, so the picture is what the window shows
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // top row first
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) return nullptr;
  const HDC windowDc = GetDC(window);
  const HDC memory = CreateCompatibleDC(windowDc);
  // The old bitmap is put back before the DC goes, because GDI does not delete a bitmap that is
  // still selected into one.
  const HGDIOBJ previous = SelectObject(memory, dib);
  const bool copied = windowDc && BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  if (windowDc) ReleaseDC(window, windowDc);
  AcGsScreenShot* shot = nullptr;
  if (copied) {
    // DIB rows are padded to four bytes; the picture's are not.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // A width of 5 takes 15 bytes here but 16 in the DIB, so the rows are copied one at a time.
    std::vector<unsigned char> rows(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
      std::memcpy(&rows[size_t(y) * size_t(width) * 3], static_cast<unsigned char*>(bits) + size_t(y) * stride,
                  size_t(width) * 3);
    shot = new AcGsScreenShot(width, height, rows.data());
  }
  // Comes after the rows are copied, since bits points into the DIB's own memory.
  DeleteObject(dib);
  return shot;
}
