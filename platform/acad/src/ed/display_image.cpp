// Images shown straight in a viewport's window. The view keeps the last one: it shows again
// whenever the view is painted, under the temporary vectors.
#include "acgs.h"

#include "acdocman.h"
#include "ed_internal.h"

#include <windows.h>

namespace {
// The one model-space viewport the host shows (see acedVports).
constexpr int kModelViewport = 2;
OvDisplayedImage& last_image() {
  static OvDisplayedImage image;
  return image;
}
HWND g_imageWindow = nullptr;  // the view the last image went to

// The image as the viewport shows it: the viewport's y counts up from its bottom edge, the
// window's down from its top.
int draw_image(HWND window, HDC dc, const OvDisplayedImage& image) {
  RECT client{};
  GetClientRect(window, &client);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = image.width;
  bmi.bmiHeader.biHeight = -image.height;  // top row first
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  const int top = (client.bottom - client.top) - image.originY;
  return StretchDIBits(dc, image.originX, top, image.width, image.height, 0, 0, image.width, image.height,
                       image.bytes.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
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
  g_imageWindow = window;
  const HDC dc = GetDC(window);
  if (!dc) return false;
  const int rows = draw_image(window, dc, last_image());
  ReleaseDC(window, dc);
  return rows > 0;
}

void ovacad::paint_displayed_image(HWND view, HDC dc) {
  if (view == g_imageWindow && !last_image().bytes.empty()) draw_image(view, dc, last_image());
}
