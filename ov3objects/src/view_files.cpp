// The view's image files: saving through the core's image writers (with or without its save dialog),
// scan lines, Radiance pictures and the luminance image file (".ovi").
#include "ov3objects/view.h"

#include "core_pending.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/image_file.h"
#include "ov3/memory.h"
#include "ov3/pixel_cache.h"
#include "ov3/radiance.h"
#include "ov3/render_view.h"
#include "ov3/tone.h"
#include "ov3objects/document.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "whole_blocks.h"

#include <win32/files.h>
#include <win32/text.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

// Pixel rows and planes go to the file as the buffer holds them.
static_assert(std::endian::native == std::endian::little, "the luminance file is little-endian");

namespace {

// The header takes the first 64 bytes. Its last field starts at 48 and ends at 52, and the
// remainder stays zero.
constexpr int kHeaderBytes = 64;
// Size of the view fields without the length word in front. The last field is a float at 192 that
// ends at 196, so four zero bytes close the block.
constexpr int kViewBytes = 200;
// A row of 128 pixels at 3 bytes is 384 bytes, a multiple of four, so a 24-bit DIB row carries no
// padding and the bitmap can be written and read as one run.
constexpr int kThumbSide = 128;
constexpr int kThumbBytes = kThumbSide * kThumbSide * 3;  // 49152
// What a reader accepts of a file's stated sizes before it allocates for them.
constexpr int64_t kMaxPixels = int64_t(1) << 27;
// Ceiling for the length words of the document settings and the private data, checked before
// memory is taken for them.
constexpr int64_t kMaxBlockBytes = int64_t(1) << 28;

// Header offsets.
enum : int {
  // Apart from the version, these words are absolute file positions of blocks. Zero means that the
  // block is absent, which is unambiguous because the header itself sits at position zero.
  kVersionAt = 8,
  kThumbAt = 12,
  kImageAt = 16,
  kScanAt = 24,
  kPrivateAt = 28,
  kAlphaAt = 32,
  kMaterialAt = 36,
  kDistanceAt = 40,
  kViewAt = 44,
  kDocAt = 48,
};

// Writes the low byte first: 0x01020304 becomes 04 03 02 01.
void put32(BYTE* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}
// The bytes are widened to unsigned before the shift, so a top byte of 0x80 or more does not run
// into the sign bit of an int.
uint32_t get32(const BYTE* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
void put_int(BYTE* at, int v) { put32(at, static_cast<uint32_t>(v)); }
int get_int(const BYTE* at) { return static_cast<int>(get32(at)); }
// Floats travel as their bit pattern, so a value reads back exactly as it was stored, without
// rounding through text.
void put_float(BYTE* at, float v) { put32(at, std::bit_cast<uint32_t>(v)); }
float get_float(const BYTE* at) { return std::bit_cast<float>(get32(at)); }
// The low word goes first, which makes the eight bytes little-endian as a whole; get_double joins
// them in the same order.
void put_double(BYTE* at, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  put32(at, static_cast<uint32_t>(bits));
  put32(at + 4, static_cast<uint32_t>(bits >> 32));
}
double get_double(const BYTE* at) { return std::bit_cast<double>(uint64_t(get32(at)) | uint64_t(get32(at + 4)) << 32); }

// A Win32 file closed with its scope.
struct File {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Closes whatever handle is still held. Code that closes the handle itself must put
  // INVALID_HANDLE_VALUE back, or it would be closed twice.
  ~File() {
    if (ok()) CloseHandle(handle);
  }
  bool ok() const { return handle != INVALID_HANDLE_VALUE; }
  // A move by zero from the current place reports the position without changing it; -1 stands for
  // failure.
  int64_t position() {
    LARGE_INTEGER zero{}, at{};
    return SetFilePointerEx(handle, zero, &at, FILE_CURRENT) ? at.QuadPart : -1;
  }
  bool seek(int64_t at) {
    LARGE_INTEGER to{};
    to.QuadPart = at;
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
  }
  int64_t size() {
    LARGE_INTEGER s{};
    return GetFileSizeEx(handle, &s) ? s.QuadPart : -1;
  }
  bool write(const void* data, int64_t bytes) { return ov3_write_whole(handle, data, bytes); }
  bool read(void* data, int64_t bytes) { return ov3_read_whole(handle, data, bytes); }
  // Leaves the file position just behind the block. ReadLumFile relies on this when it fetches a
  // length word here and then continues with a plain read for the data.
  bool read_at(int64_t at, void* data, int64_t bytes) { return seek(at) && read(data, bytes); }
};

// Sharing for reading lets the same file be opened for reading again while this handle is held.
// The Radiance branch of ReadLumFile passes the path on in that state.
HANDLE open_for_reading(const WCHAR* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Rows of a buffer: the scan-line record is the row as the buffer keeps it behind two bytes (0 and
// the low byte of the plane flags); plane rows are plane_row_length entries.
void copy_row_out(const _OV3_IMAGE_BUFFER* image, int row, BYTE* record, BYTE* alpha, float* distance, WORD* ids) {
  // The row is widened before the multiplication, so the offset into a large plane is not computed
  // in int.
  const size_t plane_at = static_cast<size_t>(row) * image->plane_row_length;
  if (record) {
    record[0] = 0;
    record[1] = static_cast<BYTE>(image->plane_flags & 0xff);
    std::memcpy(record + 2, image->pixels + static_cast<size_t>(row) * image->row_stride, image->row_stride);
  }
  // A plane is copied when the caller supplies a destination and the image has that plane.
  // Otherwise the destination keeps its old content, so callers cannot tell from it that the plane
  // is missing.
  if (alpha && image->alpha) std::memcpy(alpha, image->alpha + plane_at, image->plane_row_length);
  if (distance && image->distances)
    std::memcpy(distance, image->distances + plane_at, image->plane_row_length * sizeof(float));
  if (ids && image->material_ids)
    std::memcpy(ids, image->material_ids + plane_at, image->plane_row_length * sizeof(WORD));
}
// Counterpart of copy_row_out. The two leading bytes of the record are skipped, so the flags byte
// in it does not change the image's plane flags.
void copy_row_in(_OV3_IMAGE_BUFFER* image, int row, const BYTE* record, const BYTE* alpha, const float* distance,
                 const WORD* ids) {
  const size_t plane_at = static_cast<size_t>(row) * image->plane_row_length;
  if (record) std::memcpy(image->pixels + static_cast<size_t>(row) * image->row_stride, record + 2, image->row_stride);
  if (alpha && image->alpha) std::memcpy(image->alpha + plane_at, alpha, image->plane_row_length);
  if (distance && image->distances)
    std::memcpy(image->distances + plane_at, distance, image->plane_row_length * sizeof(float));
  if (ids && image->material_ids)
    std::memcpy(image->material_ids + plane_at, ids, image->plane_row_length * sizeof(WORD));
}
// Gate for the public scan-line calls; the copy helpers themselves do no range check.
bool row_in_range(const _OV3_IMAGE_BUFFER* image, int row) {
  return image && image->pixels && row >= 0 && row < image->height;
}

// The narrow path into 512 bytes of wide text.
void widen(const char* path, WCHAR out[256]) {
  if (COv3Toolkit* toolkit = ov3_toolkit()) {
    // The size is given in bytes: 256 wide characters of two bytes are 512. The system call in the
    // other branch counts characters instead.
    toolkit->MbsToWcs(path, out, 512);
  } else if (!MultiByteToWideChar(CP_ACP, 0, path, -1, out, 256)) {
    // A failed conversion, for instance of a path that does not fit 256 characters, may leave the
    // buffer without a terminator, so it is ended at the start.
    out[0] = 0;
  }
}

// The core writes the image of the host's current document: the view's document is current while
// it does, and the one before comes back after.
struct CurrentDocumentScope {
  // Without a toolkit there is no current document to switch, and both the constructor and the
  // destructor do nothing.
  COv3Toolkit* toolkit = ov3_toolkit();
  COv3Doc* previous = nullptr;
  explicit CurrentDocumentScope(COv3Doc* doc) {
    if (!toolkit) return;
    previous = toolkit->CurrentDocument();
    toolkit->SetCurrentDocument(doc);
  }
  ~CurrentDocumentScope() {
    if (toolkit) toolkit->SetCurrentDocument(previous);
  }
};

// Plain function that a C-style callback can take. The user pointer is the view that ReadLumFile
// passed as this, and the callback's result is dropped.
void radiance_progress(void* user, int kind, double fraction) {
  static_cast<COv3View*>(user)->ReadLumFileCallback(kind, fraction);
}

// A buffer under construction, freed unless it is handed on.
struct NewImage {
  // The record starts zeroed, so its planes begin as null pointers. The allocation can fail, and
  // the user of the struct has to test buffer first.
  _OV3_IMAGE_BUFFER* buffer = static_cast<_OV3_IMAGE_BUFFER*>(ov_calloc(1, sizeof(_OV3_IMAGE_BUFFER)));
  ~NewImage() {
    if (buffer) ov_destroy_image_buffer(buffer);
  }
  // Clearing the member takes the buffer away from the destructor; from here on the caller owns
  // it.
  _OV3_IMAGE_BUFFER* release() {
    _OV3_IMAGE_BUFFER* b = buffer;
    buffer = nullptr;
    return b;
  }
};

// A block [at, at + bytes) that lies inside the file after the header.
bool inside(int64_t at, int64_t bytes, int64_t file_size) {
  // Positions come from 32-bit words and lengths are bounded beforehand, so the 64-bit sum does
  // not overflow. A thumbnail at 64 needs a file of at least 64 + 49152 = 49216 bytes. A failed
  // size query (-1) makes the test false.
  return at >= kHeaderBytes && bytes >= 0 && at + bytes <= file_size;
}

}  // namespace

// ---- Saving through the core ------------------------------------------------------------------------
int COv3View::SaveImage(const WCHAR* path, int quality) {
  // Bit 0 of the status must be set, tracing must have stopped and an image must exist; otherwise
  // nothing is written and the result is 0.
  if (!(RaytraceStatus() & 0x1) || IsRaytracing() || !record_->image) return 0;
  _OV3_IMAGE_FILE request{};
  request.width = record_->width;
  request.height = record_->height;
  // Quality is turned round into compression: 85 gives 15, and 120 is clamped to 100 and gives 0.
  request.jpeg_compression = 100 - std::clamp(quality, 0, 100);
  // The extension after the last dot of the file name, lower-cased by the format lookup.
  WCHAR extension[OV3_FORMAT_EXT_CHARS] = {};
  const WCHAR* dot = nullptr;
  // A separator forgets a dot seen earlier, so a dot in a folder name does not count. For
  // C:\a.b\picture the extension stays empty, and for C:\a.b\x.old.png it is png.
  for (const WCHAR* p = path; *p; ++p) {
    if (*p == u'.') dot = p;
    else if (*p == u'\\' || *p == u'/' || *p == u':') dot = nullptr;
  }
  if (dot) lstrcpynW(extension, dot + 1, OV3_FORMAT_EXT_CHARS);
  ov_get_bitmap_format_by_ext(extension, &request);
  lstrcpynW(request.path, path, OV3_IMAGE_PATH_CHARS);
  request.view = record_;
  // The scope has to be a named local that lives across the call below. The result is computed
  // first, and then the destructor brings the previous document back.
  CurrentDocumentScope current(doc_);
  return ov_write_raytrace_image(&request);
}

// The path works both ways: it seeds the request, and after a successful save the request's path
// is copied back into the caller's buffer.
int COv3View::SaveImage(HWND parent, WCHAR* path, int pathBytes) {
  if (!(RaytraceStatus() & 0x1) || IsRaytracing()) return 0;
  _OV3_IMAGE_FILE request{};
  lstrcpynW(request.path, path, OV3_IMAGE_PATH_CHARS);
  request.view = record_;
  CurrentDocumentScope current(doc_);
  const int result = ov_save_rendering(parent, &request, record_);
  // pathBytes counts bytes while lstrcpynW counts characters, hence the halving. With fewer than
  // two bytes there is no room even for the terminator, so the buffer is left alone. A longer path
  // is cut to fit.
  if (result && pathBytes >= 2) lstrcpynW(path, request.path, pathBytes / 2);
  return result;
}

// Same route as the overload above, but the path is constant, so a name changed during the save is
// not reported to the caller.
int COv3View::SaveImage(HWND parent, const WCHAR* path) {
  if (!(RaytraceStatus() & 0x1) || IsRaytracing()) return 0;
  _OV3_IMAGE_FILE request{};
  lstrcpynW(request.path, path, OV3_IMAGE_PATH_CHARS);
  request.view = record_;
  CurrentDocumentScope current(doc_);
  return ov_save_rendering(parent, &request, record_);
}

int COv3View::SaveImage(const char* path, int quality) {
  WCHAR wide[256];
  widen(path, wide);
  return SaveImage(static_cast<const WCHAR*>(wide), quality);
}
int COv3View::SaveImage(HWND parent, const char* path) {
  WCHAR wide[256];
  widen(path, wide);
  return SaveImage(parent, static_cast<const WCHAR*>(wide));
}
int COv3View::SaveImage(HWND parent, char* path, int pathBytes) {
  WCHAR wide[256];
  widen(path, wide);
  // The wide overload gets the full 512 bytes of the local buffer to work in. The caller's narrow
  // path changes in the branch below, and only if the save succeeded.
  const int result = SaveImage(parent, static_cast<WCHAR*>(wide), 512);
  if (result) {
    if (COv3Toolkit* toolkit = ov3_toolkit()) toolkit->WcsToMbs(wide, path, pathBytes);
    else WideCharToMultiByte(CP_ACP, 0, wide, -1, path, pathBytes, nullptr, nullptr);
  }
  return result;
}

// ---- Scan lines -------------------------------------------------------------------------------------
int COv3View::GetScanlineBufferSize() {
  // The two extra bytes match the prefix that copy_row_out puts before the pixels. A row stride of
  // 1944 gives a record of 1946 bytes.
  const _OV3_IMAGE_BUFFER* image = record_->image;
  return image ? image->row_stride + 2 : 0;
}

// The record must have room for GetScanlineBufferSize bytes, and the plane buffers for
// plane_row_length entries, which is more than the image width in files that ReadLumFile accepts.
// Null pointers skip their part.
int COv3View::ReadScanline(unsigned char* record, int row, unsigned char* alpha, float* distance,
                           unsigned short* materialId) {
  if (!row_in_range(record_->image, row)) return 0;
  copy_row_out(record_->image, row, record, alpha, distance, materialId);
  return 1;
}

// Planes that the image lacks are not created here; data given for them is ignored and the call
// still returns 1.
int COv3View::WriteScanline(unsigned char* record, int row, unsigned char* alpha, float* distance,
                            unsigned short* materialId) {
  if (!row_in_range(record_->image, row)) return 0;
  copy_row_in(record_->image, row, record, alpha, distance, materialId);
  return 1;
}

// ---- Luminance file: writing ------------------------------------------------------------------------
int COv3View::WriteLumFile(const WCHAR* path, int kind, void* privateData, int privateSize) {
  _OV3_IMAGE_BUFFER* image = record_->image;
  if (!image || !image->pixels || GetScanlineBufferSize() <= 0) return 0;
  if (kind == 2) return ov_write_radiance_file(path, image);

  File file;
  // An existing file is emptied at once. The result -1 means that the file could not be created,
  // while 0 covers failures before and after this step.
  file.handle = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!file.ok()) return -1;
  std::vector<BYTE> scanline;
  try {
    scanline.resize(GetScanlineBufferSize());
  } catch (const std::bad_alloc&) {
    return 0;
  }

  // A zero header goes out first to hold the place, since block positions are not known yet. It is
  // filled in at the end, so a file left half written lacks the signature and ReadLumFile refuses
  // it.
  BYTE header[kHeaderBytes] = {};
  if (!file.write(header, kHeaderBytes)) return 0;

  // Image record block: its length, then the buffer's header (pointer words as zeros).
  put_int(header + kImageAt, static_cast<int>(file.position()));
  BYTE image_block[4 + OV3_IMAGE_HEADER_BYTES];
  put_int(image_block, OV3_IMAGE_HEADER_BYTES);
  ov_image_buffer_store_header(image, image_block + 4);
  if (!file.write(image_block, sizeof(image_block))) return 0;

  // View block.
  put_int(header + kViewAt, static_cast<int>(file.position()));
  BYTE view_block[4 + kViewBytes] = {};
  put_int(view_block, kViewBytes);
  // Offsets below count from behind the length word. ReadLumFile uses the same numbers, so a field
  // moved here must be moved there too.
  BYTE* v = view_block + 4;
  // Three vectors of three doubles lie one after another at 0, 24 and 48. For a = 1 the components
  // land at 8, 32 and 56.
  for (int a = 0; a < 3; ++a) {
    put_double(v + 8 * a, eye_[a]);
    put_double(v + 24 + 8 * a, direction_[a]);
    put_double(v + 48 + 8 * a, across_[a]);
  }
  put_double(v + 72, rotation_);
  put_double(v + 80, fov_);
  put_double(v + 88, width_);
  put_double(v + 96, near_);
  put_float(v + 104, complex_kind_);
  // Four floats at 108, 112, 116 and 120; the next field follows at 124.
  for (int i = 0; i < 4; ++i) put_float(v + 108 + 4 * i, complex_values_[i]);
  put_int(v + 124, projection_);
  put_int(v + 128, reflection_bounces_);
  put_int(v + 132, refraction_bounces_);
  put_double(v + 136, focal_distance_);
  put_float(v + 144, f_stop_);
  put_int(v + 148, tone_operator_);
  put_float(v + 152, brightness_);
  put_float(v + 156, contrast_);
  put_float(v + 160, indirect_);
  put_int(v + 164, tone_flags_);
  put_float(v + 168, jitter_);
  put_float(v + 172, sensitivity_);
  put_int(v + 176, reflection_samples_);
  put_float(v + 180, reflection_jitter_);
  put_int(v + 184, refraction_samples_);
  put_float(v + 188, refraction_jitter_);
  put_float(v + 192, background_);
  if (!file.write(view_block, sizeof(view_block))) return 0;

  // Document settings block.
  {
    COv3WriteBuffer settings;
    // The document reports how many bytes it produced, and a negative count ends the save. The
    // length word written before the bytes tells the reader how much to take.
    const int m = doc_->Write(&settings);
    if (m < 0) return 0;
    put_int(header + kDocAt, static_cast<int>(file.position()));
    BYTE length[4];
    put_int(length, m);
    if (!file.write(length, 4) || !file.write(settings.Buffer(), m)) return 0;
  }

  // Thumbnail: the image drawn small enough to fit 128 x 128; the magnification comes back exactly.
  {
    COv3DibSection thumbnail(kThumbSide, kThumbSide, 24);
    const float magnification = magnification_;
    // Integer division plus one makes the divisor large enough. A width of 1920 gives 1920 / 128 +
    // 1 = 16, passed as -16, and 1920 / 16 = 120 fits. A side of exactly 128 gives 2, and a side
    // below 128 gives 1, which draws at full size.
    const int n = std::max(image->width, image->height) / kThumbSide + 1;
    SetMagnification(n > 1 ? -n : 1);
    const int drawn = thumbnail.Bits() ? DisplayRaytracingInDibSection(&thumbnail, 1) : 0;
    // The field is set back directly, whether or not the drawing worked, and ahead of the return
    // below, so a failed write cannot leave the view at the thumbnail's scale.
    magnification_ = magnification;
    // The thumbnail is optional. If it could not be drawn, its offset stays zero, the save goes
    // on, and ReadLumFileThumbnail later returns 0 for the file.
    if (drawn) {
      put_int(header + kThumbAt, static_cast<int>(file.position()));
      if (!file.write(thumbnail.Bits(), kThumbBytes)) return 0;
    }
  }

  // Scan lines, then the planes the image has.
  put_int(header + kScanAt, static_cast<int>(file.position()));
  for (int row = 0; row < image->height; ++row) {
    // The planes are passed as null because they follow as whole blocks after the rows.
    copy_row_out(image, row, scanline.data(), nullptr, nullptr, nullptr);
    if (!file.write(scanline.data(), scanline.size())) return 0;
  }
  // Counts the image rows alone; the four further rows that the reader allocates per plane are not
  // stored.
  const int64_t entries = static_cast<int64_t>(image->plane_row_length) * image->height;
  // Pointer and flag must both be there, because the reader asks for both the flag in the stored
  // image header and a nonzero offset.
  if (image->alpha && (image->plane_flags & OV3_IMAGE_ALPHA_PLANE)) {
    put_int(header + kAlphaAt, static_cast<int>(file.position()));
    if (!file.write(image->alpha, entries)) return 0;
  }
  if (image->distances && (image->plane_flags & OV3_IMAGE_DISTANCE_PLANE)) {
    put_int(header + kDistanceAt, static_cast<int>(file.position()));
    if (!file.write(image->distances, entries * sizeof(float))) return 0;
  }
  if (image->material_ids && (image->plane_flags & OV3_IMAGE_MATERIAL_PLANE)) {
    put_int(header + kMaterialAt, static_cast<int>(file.position()));
    if (!file.write(image->material_ids, entries * sizeof(WORD))) return 0;
  }
  if (privateData) {
    put_int(header + kPrivateAt, static_cast<int>(file.position()));
    BYTE length[4];
    put_int(length, privateSize);
    if (privateSize < 0 || !file.write(length, 4) || !file.write(privateData, privateSize)) return 0;
  }

  // Seven bytes cover the six letters and the terminating zero; both readers compare the same
  // seven.
  std::memcpy(header, "OV_IMG", 7);
  put_int(header + kVersionAt, 1);
  if (!file.seek(0) || !file.write(header, kHeaderBytes)) return 0;
  // Closing here instead of in the destructor lets a failed close show in the result. The handle
  // is marked invalid on both paths so that the destructor does not close it again.
  if (!CloseHandle(file.handle)) {
    file.handle = INVALID_HANDLE_VALUE;
    return 0;
  }
  file.handle = INVALID_HANDLE_VALUE;
  return 1;
}

// ---- Luminance file: reading ------------------------------------------------------------------------
int COv3View::ReadLumFileCallback(int, double) { return 1; }

// Releases the block that ReadLumFile handed out. It came from ov_malloc, so it must go back
// through ov_free and not through delete or free.
int COv3View::FreePrivateLumFileData(void* data) {
  ov_free(data);
  return 1;
}

// Returns 1 on success, 0 when the content is refused or a step fails, and -1 when the file does
// not open. Bit 0 of flags restores the view settings, bit 1 the document settings. For a
// luminance file, both are applied after the last read has succeeded.
int COv3View::ReadLumFile(const WCHAR* path, int kind, int flags, void** privateData, int* privateSize) {
  // The image belongs to the core's threads while they trace it.
  if (IsRaytracing()) return 0;
  File file;
  file.handle = open_for_reading(path);
  if (!file.ok()) return -1;

  NewImage image;
  if (!image.buffer) return 0;
  _OV3_IMAGE_BUFFER* b = image.buffer;

  if (kind == 2) {
    if (!ov_read_radiance_file(path, b, radiance_progress, this)) return 0;
  } else {
    const int64_t file_size = file.size();
    BYTE header[kHeaderBytes];
    if (file_size < kHeaderBytes || !file.read_at(0, header, kHeaderBytes)) return 0;
    // Offsets are taken as unsigned, so a word with its top bit set becomes a large position that
    // inside can reject, not a negative one.
    auto at = [&](int offset) { return static_cast<int64_t>(get32(header + offset)); };
    if (std::memcmp(header, "OV_IMG", 7) != 0 || get_int(header + kVersionAt) != 1 || !at(kImageAt) || !at(kScanAt))
      return 0;

    // The image record: the block's length, then a header whose words agree with each other and
    // with the layout of the rows and planes the file must then hold.
    BYTE image_block[4 + OV3_IMAGE_HEADER_BYTES];
    if (!inside(at(kImageAt), sizeof(image_block), file_size) || !file.read_at(at(kImageAt), image_block, 4 + OV3_IMAGE_HEADER_BYTES))
      return 0;
    if (get_int(image_block) != OV3_IMAGE_HEADER_BYTES || !ov_image_buffer_load_header(b, image_block + 4)) return 0;
    // Widened to 64 bits before the checks, so products of stated sizes are compared at their true
    // value.
    const int64_t width = b->width, height = b->height, row_length = b->plane_row_length;
    const int64_t stride = b->row_stride;
    // For width 640 the plane row must be 648 entries. With 3 bytes per pixel the stride is then
    // 1944, and at height 480 the data size must be 1944 * 484 = 940896. The copies further down
    // trust these relations, so a changed layout has to be changed here as well.
    if (width < 1 || height < 1 || width * height > kMaxPixels || row_length != width + 8 ||
        stride != row_length * b->bytes_per_pixel || b->data_size != stride * (height + 4) ||
        row_length * (height + 4) * static_cast<int64_t>(sizeof(float)) > INT_MAX)
      return 0;
    const int64_t record_bytes = stride + 2;
    if (!inside(at(kScanAt), record_bytes * height, file_size)) return 0;
    const int64_t rows = height;
    // A plane is loaded when the stored flags claim it and the header has a position for it; one
    // without the other counts as no plane.
    const bool alpha = (b->plane_flags & OV3_IMAGE_ALPHA_PLANE) && at(kAlphaAt);
    const bool distances = (b->plane_flags & OV3_IMAGE_DISTANCE_PLANE) && at(kDistanceAt);
    const bool ids = (b->plane_flags & OV3_IMAGE_MATERIAL_PLANE) && at(kMaterialAt);
    if ((alpha && !inside(at(kAlphaAt), row_length * rows, file_size)) ||
        (distances && !inside(at(kDistanceAt), row_length * rows * 4, file_size)) ||
        (ids && !inside(at(kMaterialAt), row_length * rows * 2, file_size)))
      return 0;
    // A plane the file does not carry is not claimed by the image either.
    if (!alpha) b->plane_flags &= ~OV3_IMAGE_ALPHA_PLANE;
    if (!distances) b->plane_flags &= ~OV3_IMAGE_DISTANCE_PLANE;
    if (!ids) b->plane_flags &= ~OV3_IMAGE_MATERIAL_PLANE;

    // View block, document settings and private data, read whole before anything is changed.
    BYTE view_block[4 + kViewBytes];
    const bool restore_view = (flags & 0x1) && at(kViewAt);
    if (restore_view && (!inside(at(kViewAt), sizeof(view_block), file_size) ||
                         !file.read_at(at(kViewAt), view_block, sizeof(view_block)) || get_int(view_block) != kViewBytes))
      return 0;
    std::vector<BYTE> settings;
    const bool restore_doc = (flags & 0x2) && at(kDocAt);
    if (restore_doc) {
      BYTE length[4];
      if (!inside(at(kDocAt), 4, file_size) || !file.read_at(at(kDocAt), length, 4)) return 0;
      const int64_t m = get_int(length);
      if (m < 0 || m > kMaxBlockBytes || !inside(at(kDocAt) + 4, m, file_size)) return 0;
      // The additional byte is zero from resize and stays behind the settings. It also keeps the
      // vector from being empty when m is 0. The call to Read further down subtracts it again.
      settings.resize(static_cast<size_t>(m) + 1);
      if (!file.read(settings.data(), m)) return 0;
    }
    void* private_block = nullptr;
    int64_t private_bytes = 0;
    struct PrivateGuard {
      // Holds a reference to the pointer, not a copy, so it frees whatever private_block contains
      // when the branch ends, including on the early returns.
      void*& p;
      ~PrivateGuard() { ov_free(p); }
    } private_guard{private_block};
    // The block is loaded when the caller gave both output pointers. Otherwise, or if the file has
    // none, neither output is written.
    const bool want_private = at(kPrivateAt) && privateData && privateSize;
    if (want_private) {
      BYTE length[4];
      if (!inside(at(kPrivateAt), 4, file_size) || !file.read_at(at(kPrivateAt), length, 4)) return 0;
      private_bytes = get_int(length);
      if (private_bytes < 0 || private_bytes > kMaxBlockBytes || !inside(at(kPrivateAt) + 4, private_bytes, file_size))
        return 0;
      // At least one byte is requested, so an empty private block is still an allocation and null
      // can be read as a failure.
      private_block = ov_malloc(static_cast<size_t>(std::max<int64_t>(private_bytes, 1)));
      if (!private_block || !file.read(private_block, private_bytes)) return 0;
    }

    // Rows and planes into the new buffer.
    const int64_t entries = row_length * (height + 4);
    b->pixels = static_cast<BYTE*>(ov_calloc(static_cast<size_t>(b->data_size), 1));
    if (alpha) b->alpha = static_cast<BYTE*>(ov_calloc(static_cast<size_t>(entries), 1));
    if (distances) b->distances = static_cast<float*>(ov_calloc(static_cast<size_t>(entries), sizeof(float)));
    if (ids) b->material_ids = static_cast<WORD*>(ov_calloc(static_cast<size_t>(entries), sizeof(WORD)));
    if (!b->pixels || (alpha && !b->alpha) || (distances && !b->distances) || (ids && !b->material_ids)) return 0;
    std::vector<BYTE> scanline(static_cast<size_t>(record_bytes));
    // Divisor for the progress fraction: with 1080 rows the last report is 1072 / 1079. A single
    // row would divide by zero, so 1.0 is used there.
    const double last = height > 1 ? static_cast<double>(height - 1) : 1.0;
    if (!file.seek(at(kScanAt))) return 0;
    for (int row = 0; row < b->height; ++row) {
      // Reports on rows 0, 16, 32 and so on, before the row is read.
      if (row % 16 == 0) ReadLumFileCallback(1, row / last);
      if (!file.read(scanline.data(), record_bytes)) return 0;
      copy_row_in(b, row, scanline.data(), nullptr, nullptr, nullptr);
    }
    // One entry per plane lets a single loop read planes of different widths. The data pointers
    // are copied in, so the table must be built after the allocations.
    struct Plane {
      bool present;
      int stage;
      int64_t at;
      BYTE* data;
      int64_t entry_bytes;
    } planes[3] = {{alpha, 2, at(kAlphaAt), b->alpha, 1},
                   {distances, 3, at(kDistanceAt), reinterpret_cast<BYTE*>(b->distances), 4},
                   {ids, 4, at(kMaterialAt), reinterpret_cast<BYTE*>(b->material_ids), 2}};
    for (const Plane& p : planes) {
      if (!p.present || !file.seek(p.at)) {
        if (p.present) return 0;
        continue;
      }
      const int64_t row_bytes = row_length * p.entry_bytes;
      for (int row = 0; row < b->height; ++row) {
        if (row % 16 == 0) ReadLumFileCallback(p.stage, row / last);
        if (!file.read(p.data + row * row_bytes, row_bytes)) return 0;
      }
    }

    // Everything is read: the settings take effect.
    if (restore_view) {
      const BYTE* v = view_block + 4;
      for (int a = 0; a < 3; ++a) {
        eye_[a] = get_double(v + 8 * a);
        direction_[a] = get_double(v + 24 + 8 * a);
        across_[a] = get_double(v + 48 + 8 * a);
      }
      rotation_ = get_double(v + 72);
      fov_ = get_double(v + 80);
      width_ = get_double(v + 88);
      near_ = get_double(v + 96);
      complex_kind_ = get_float(v + 104);
      for (int i = 0; i < 4; ++i) complex_values_[i] = get_float(v + 108 + 4 * i);
      projection_ = get_int(v + 124);
      // The bounces, the jitter and the sensitivity go through their setters, whereas the other
      // fields are assigned directly.
      SetMaxReflectionBounces(get_int(v + 128));
      SetMaxRefractionBounces(get_int(v + 132));
      focal_distance_ = get_double(v + 136);
      f_stop_ = get_float(v + 144);
      tone_operator_ = get_int(v + 148);
      // Tone values from a file are forced into range: a brightness of 7.5 becomes 5, and a
      // contrast of 0 becomes 0.001.
      brightness_ = std::clamp(get_float(v + 152), -5.0f, 5.0f);
      contrast_ = std::clamp(get_float(v + 156), 0.001f, 0.999f);
      indirect_ = std::clamp(get_float(v + 160), 0.0f, 4.0f);
      tone_flags_ = get_int(v + 164);
      SetJitter(get_float(v + 168));
      SetAntiAliasingSensitivity(get_float(v + 172));
      reflection_samples_ = get_int(v + 176);
      reflection_jitter_ = get_float(v + 180);
      refraction_samples_ = get_int(v + 184);
      refraction_jitter_ = get_float(v + 188);
      // The stored background is not used.
      background_ = 1.0f;
      // The render record keeps its own copy of the tone settings, so it is brought in line with
      // the view before PrepView runs.
      record_->tone_operator = tone_operator_;
      record_->tone_flags = tone_flags_;
      record_->brightness = brightness_;
      record_->contrast = contrast_;
      record_->indirect = indirect_;
      record_->background = background_;
      PrepView();
    }
    if (restore_doc) doc_->Read(settings.data(), static_cast<int>(settings.size() - 1));
    if (want_private) {
      *privateSize = static_cast<int>(private_bytes);
      *privateData = private_block;
      // Ownership has passed to the caller, who releases the block with FreePrivateLumFileData.
      // Clearing the pointer leaves the guard nothing to free.
      private_block = nullptr;
    }
  }

  // The new image replaces the old one.
  ov_free_raytrace_buffer(record_);
  record_->image = image.release();
  // The cache was built for the image just replaced, so it is ended and the pointer cleared, which
  // keeps later code from using the old one.
  ov_term_pixel_cache(pixel_cache_);
  pixel_cache_ = nullptr;
  // The view and its record take their size from the loaded image, which may differ from the size
  // set before.
  resolution_[0] = record_->width = record_->image->width;
  resolution_[1] = record_->height = record_->image->height;
  SetRaytraceStatus(1);
  doc_->Data()->raytrace_status = 1;
  // Works on the image just installed, so it has to come after the release above.
  ov_get_raytrace_tone_op(record_, record_->image);
  return 1;
}

// Looks at nothing but the header and the thumbnail block and leaves the view unchanged. The
// second parameter is ignored.
int COv3View::ReadLumFileThumbnail(const WCHAR* path, int, COv3DibSection* thumbnail) {
  File file;
  file.handle = open_for_reading(path);
  if (!file.ok()) return -1;
  BYTE header[kHeaderBytes];
  if (!file.read_at(0, header, kHeaderBytes)) return 0;
  const int64_t at = get32(header + kThumbAt);
  if (std::memcmp(header, "OV_IMG", 7) != 0 || get_int(header + kVersionAt) != 1 || !at) return 0;
  // Only a bitmap that holds the thumbnail's bytes receives them.
  if (!thumbnail || !thumbnail->Bits() || thumbnail->Width() != kThumbSide || thumbnail->Height() != kThumbSide ||
      thumbnail->Linelen() * kThumbSide != kThumbBytes)
    return 0;
  // The stated position must leave room for the full bitmap before the read below puts the bytes
  // straight into the caller's bits, in the layout WriteLumFile took them from.
  if (!inside(at, kThumbBytes, file.size())) return 0;
  return file.read_at(at, thumbnail->Bits(), kThumbBytes) ? 1 : 0;
}
