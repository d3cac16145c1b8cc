#pragma once
// The pixel size an image file states in its header: BMP, PNG, JPEG and Targa.
#include <cstddef>
#include <cstdint>

namespace ovacad {

// False when the bytes are none of these formats or state no positive size.
bool image_pixel_size(const uint8_t* bytes, size_t size, int& width, int& height);

}  // namespace ovacad
