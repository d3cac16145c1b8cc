// Images shown straight in a viewport's window.
#include "acgs.h"

#include "acdocman.h"

#include <windows.h>

namespace {
// The one model-space viewport the host shows (see acedVports).
constexpr int kModelViewport = 2;
OvDisplayedImage& last_image() {
  static OvDisplayedImage image;
  return image;
}
}  // namespace

const OvDisplayedImage& ovacad_last_displayed_image() { return last_image(); }

bool acgsGetViewportInfo(int viewportNumber, int& left, int& bottom, int& right, int& top) {
  if (viewportNumber != kModelViewport) return false;
  const HWND window = adsw_acadDocWnd();
  if (!window) return false;
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  left = 0;
  bottom = 0;
  right = client.right - client.left;
  top = client.bottom - client.top;
  return true;
}

bool acgsDisplayImage(int viewportNumber, int originX, int originY, int imageWidth, int imageHeight,
                      const void* imageData, int transparency) {
  if (viewportNumber != kModelViewport || !imageData || imageWidth <= 0 || imageHeight <= 0 || transparency)
    return false;
  const HWND window = adsw_acadDocWnd();
  if (!window) return false;
  const auto* bytes = static_cast<const unsigned char*>(imageData);
  last_image() = {viewportNumber, originX, originY, imageWidth, imageHeight,
                  std::vector<unsigned char>(bytes, bytes + size_t(imageWidth) * size_t(imageHeight) * 4)};
  RECT client{};
  GetClientRect(window, &client);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = imageWidth;
  bmi.bmiHeader.biHeight = -imageHeight;  // top row first
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  const HDC dc = GetDC(window);
  if (!dc) return false;
  // The viewport's y counts up from its bottom edge; the window's down from its top.
  const int top = (client.bottom - client.top) - originY;
  const int rows = StretchDIBits(dc, originX, top, imageWidth, imageHeight, 0, 0, imageWidth, imageHeight, imageData,
                                 &bmi, DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(window, dc);
  return rows > 0;
}
