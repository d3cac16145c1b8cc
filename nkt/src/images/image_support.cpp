// The image-support library: one module for all bitmaps of the process, bound by name at each use,
// and the scaled copies that go through it or through the library's own scaler.
#include "image_support.h"

#include "nkt/bitmap.h"
#include "nkt/wide_string.h"

#include <atomic>

namespace {
std::atomic<HMODULE> g_imageSupport{nullptr};
using ScaleFunction = HBITMAP (*)(HBITMAP bitmap, int width, int height);
}  // namespace

HMODULE nkt_image_support_module() { return g_imageSupport; }

HMODULE CNKTBitmap::LoadImageSupportLibrary(const CNKTString& path) {
  HMODULE module = LoadLibraryW(path.Wide());
  g_imageSupport = module;  // a failed load leaves no library: nothing uses a stale one
  return module;
}

HBITMAP CNKTBitmap::GetScaledCopy(int width, int height, bool rescale, bool useSupportLibrary) const {
  const HBITMAP own = static_cast<HBITMAP>(m_hObject);
  if (!own) return nullptr;
  if (useSupportLibrary && nkt_image_support_module()) {
    // A library without the function fails the copy: there is no fallback to the own scaler.
    auto scale = nkt_image_support_function<ScaleFunction>(rescale ? "GetRescaledImage" : "GetResampledImage");
    return scale ? scale(own, width, height) : nullptr;
  }
  if (width == GetWidth() || height == GetHeight()) return nullptr;
  return NKTSmoothScaleBitmap(own, WORD(width), WORD(height));
}

HBITMAP NKTScaleBitmap(HBITMAP bitmap, int width, int height, bool rescale) {
  if (!bitmap) return nullptr;
  CNKTBitmap wrapper;
  wrapper.Attach(bitmap);
  HBITMAP scaled = wrapper.GetScaledCopy(int(WORD(width)), int(WORD(height)), rescale, true);
  wrapper.Detach();  // the caller's bitmap stays the caller's
  return scaled;
}
