// The older flat library: each call reads the content file afresh, so every answer reflects the file
// as it is now and a malformed file answers as an empty one.
#include "RPCAPI.h"

#include <algorithm>
#include <cstring>

#include "vendor_files.h"

using rpc_content::ContentFile;

namespace {
bool load(const char* file, ContentFile& c) { return rpc_vendor::load(file, c); }
}  // namespace

int GetFileVersion(const char* file) {
  ContentFile c;
  return load(file, c) ? c.version : 0;
}

double GetObjectWidth(const char* file) {
  ContentFile c;
  return load(file, c) ? c.width : 0.0;
}

double GetObjectHeight(const char* file) {
  ContentFile c;
  return load(file, c) ? c.height : 0.0;
}

// The selector is tested before the file is read, so any selector other than 0 answers 0 without
// touching the disk.
int GetNumImages(const char* file, int selector) {
  ContentFile c;
  return selector == 0 && load(file, c) ? c.views : 0;
}

int GetNumFrames(const char* file) {
  ContentFile c;
  return load(file, c) ? c.frames : 0;
}

double GetPivotOffset(const char* file) {
  ContentFile c;
  return load(file, c) ? c.pivotOffset : 0.0;
}

// The caller's buffer must have room for 256 bytes, since no size is passed in. A failed load
// still leaves a valid empty string there, and a null buffer answers 0 before any read.
int GetObjectName(char* name, const char* file) {
  if (!name) return 0;
  ContentFile c;
  if (!load(file, c)) {
    name[0] = 0;
    return 0;
  }
  // Capping at 255 keeps the terminator at index 255 at the latest, the last byte of a 256-byte
  // buffer.
  const size_t n = std::min<size_t>(c.name.size(), 255);
  std::memcpy(name, c.name.data(), n);
  name[n] = 0;
  return 1;
}

int GetImageWidth(const char* file, int selector, int level) {
  ContentFile c;
  return selector == 0 && level == 1 && load(file, c) ? c.imageWidth : 0;
}

int GetImageHeight(const char* file, int selector, int level) {
  ContentFile c;
  return selector == 0 && level == 1 && load(file, c) ? c.imageHeight : 0;
}

// Copies a rectangle of one picture as tightly packed 4-byte pixels and returns its size in bytes,
// or -1 when a check fails. A null buffer runs the same checks and returns the same size, so a
// caller can ask first, allocate, then call again with identical arguments.
int GetImageDataMemory(unsigned char* buffer, const char* file, int selector, int image, int frame, int quality,
                       int width, int height, int scale, int x0, int y0, int x1, int y1, int flipRows, int flags) {
  ContentFile c;
  if (selector != 0 || !load(file, c)) return -1;
  if (image < 0 || image >= c.views || frame < 0 || frame >= c.frames) return -1;
  // No scaling is done: the size asked for must equal the stored size exactly.
  if (width != c.imageWidth || height != c.imageHeight) return -1;
  // Both corners are inclusive, so x1 may be at most width - 1, and x0 == x1 is a region one pixel
  // wide.
  if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || x1 >= width || y1 >= height) return -1;
  // Corners (1,3) and (2,3) give rw = 2 and rh = 1, thus 8 bytes. The 64-bit arithmetic lets the
  // size be compared with INT32_MAX before it is narrowed to the int result.
  const int64_t rw = int64_t(x1) - x0 + 1, rh = int64_t(y1) - y0 + 1;
  const int64_t size = rw * rh * 4;
  if (size > INT32_MAX) return -1;
  if (buffer) {
    // Pictures are stored frame by frame with all views of a frame together: with 8 views, view 5
    // of frame 2 is at 2 * 8 + 5 = 21.
    const std::vector<uint8_t>& img = c.images[size_t(frame) * size_t(c.views) + size_t(image)];
    for (int64_t y = 0; y < rh; ++y)
      std::memcpy(buffer + y * rw * 4, img.data() + ((y0 + y) * int64_t(width) + x0) * 4, size_t(rw * 4));
  }
  return int(size);
}

// Either pointer may be null. On failure the outputs are set to 0 rather than left as they were.
int GetPreviewResolution(const char* file, int* width, int* height) {
  ContentFile c;
  const bool ok = load(file, c);
  if (width) *width = ok ? c.preview.width : 0;
  if (height) *height = ok ? c.preview.height : 0;
  return ok ? 1 : 0;
}

int GetPreviewData(unsigned char* buffer, const char* file) {
  ContentFile c;
  if (!load(file, c)) return 0;
  if (buffer && !c.preview.pixels.empty()) std::memcpy(buffer, c.preview.pixels.data(), c.preview.pixels.size());
  return int(c.preview.pixels.size());
}

// The result counts vertices while the copy writes single coordinates, three for each vertex, so a
// result of 4 needs room for 12 doubles.
int GetMeshVerts(double* buffer, const char* file) {
  ContentFile c;
  if (!load(file, c)) return 0;
  if (buffer) std::copy(c.previewMesh.vertices.begin(), c.previewMesh.vertices.end(), buffer);
  return int(c.previewMesh.vertex_count());
}

int GetMeshFaces(int* buffer, const char* file) {
  ContentFile c;
  if (!load(file, c)) return 0;
  if (buffer) std::copy(c.previewMesh.faces.begin(), c.previewMesh.faces.end(), buffer);
  return int(c.previewMesh.face_count());
}

double GetMeshMaxZ(const char* file) {
  ContentFile c;
  return load(file, c) ? c.previewMesh.maxZ : 0.0;
}
