// The image-support library: one module for all bitmaps of the process, bound by name at each use.
#include "nkt/bitmap.h"
#include "nkt/wide_string.h"

#include <atomic>

namespace {
std::atomic<HMODULE> g_imageSupport{nullptr};
using ScaleFunction = HBITMAP (*)(HBITMAP bitmap, int width, int height);
}  // namespace

HMODULE CNKTBitmap::LoadImageSupportLibrary(const CNKTString& path) {
  HMODULE module = LoadLibraryW(path.Wide());
  g_imageSupport = module;  // a failed load leaves no library: scaling then fails rather than use a stale one
  return module;
}

HMODULE CNKTBitmap::ImageSupportLibrary() { return g_imageSupport; }

HBITMAP NKTScaleBitmap(HBITMAP bitmap, int width, int height, bool rescale) {
  HMODULE module = g_imageSupport;
  if (!module || !bitmap) return nullptr;
  auto scale = reinterpret_cast<ScaleFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, rescale ? "GetRescaledImage" : "GetResampledImage")));
  if (!scale) return nullptr;
  return scale(bitmap, int(WORD(width)), int(WORD(height)));
}
