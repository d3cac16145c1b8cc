#pragma once
// The picture an image handle holds and the codecs that work on memory: every picture is kept as
// top-down rows of red, green, blue and alpha bytes, whatever the file held.
#include "mcl/mcl.h"

#include <cstdint>
#include <vector>

struct MclImage {
  int width = 0;
  int height = 0;
  bool alpha = false;  // whether the alpha bytes carry the picture's own transparency
  int format = MCL_FMT_AUTO;
  int xDpi = 72;
  int yDpi = 72;
  std::vector<uint8_t> rgba;  // width x height x 4

  bool empty() const { return width <= 0 || height <= 0; }
};

// Sizes the picture for width x height pixels, opaque black; false when the size is not allowed.
bool mcl_size_picture(MclImage& image, int64_t width, int64_t height);
// Whether a header's size may be believed of a file of `bytes` bytes: within the project's pixel
// bound, and at most kMclPixelsPerByte pixels for each byte of the file, more than any of the
// formats' compression reaches for pictures (a flat 1-bit PNG, the densest, gives about 8000).
constexpr int64_t kMclPixelsPerByte = 16384;
bool mcl_size_believable(int64_t width, int64_t height, size_t bytes);

// The format a file's first bytes show; MCL_FMT_AUTO when they show none (Targa has no signature).
int mcl_detect_format(const uint8_t* data, size_t size);

// Decoders of the formats read from memory (JPEG, PNG, TIFF, JPEG 2000); MCL_OK or an error code.
// The picture is replaced only on success.
int mcl_decode_memory(const uint8_t* data, size_t size, int format, MclImage& image);
int mcl_decode_jpeg(const uint8_t* data, size_t size, MclImage& image);
int mcl_decode_png(const uint8_t* data, size_t size, MclImage& image);
int mcl_decode_tiff(const uint8_t* data, size_t size, MclImage& image);
int mcl_decode_jp2(const uint8_t* data, size_t size, MclImage& image);

// Encoders into memory; MCL_OK or an error code.
int mcl_encode_jpeg(const MclImage& image, int quality, std::vector<uint8_t>& out);
int mcl_encode_png(const MclImage& image, std::vector<uint8_t>& out);
int mcl_encode_tiff(const MclImage& image, std::vector<uint8_t>& out);
int mcl_encode_jp2(const MclImage& image, std::vector<uint8_t>& out);

// Scaling in place.
int mcl_resample(MclImage& image, int width, int height);
int mcl_resize(MclImage& image, int width, int height);
