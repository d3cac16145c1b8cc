#pragma once
// The content's preview picture as the bitmap Explorer shows: a bottom-up 24-bit DIB section.
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Whether the library's answer describes a picture that may be taken: both sides positive and within
// the image bound, and exactly width x height x 3 bytes.
bool PreviewSizeAllowed(int64_t width, int64_t height, int64_t bytes);

// A DIB section of width x height (bottom-up, 24 bits, BI_RGB, 10000 pixels a metre) made of RGB
// rows stored bottom row first, each pixel turned to BGR and each row padded to whole multiples of 4
// bytes; null when the size is not allowed, `size` is not the picture's or the section cannot be made.
HBITMAP MakePreviewBitmap(const uint8_t* rgb, size_t size, int width, int height);
