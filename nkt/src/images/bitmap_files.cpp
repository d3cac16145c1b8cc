// The library's bitmap as a file: through the image-support library, or by the file's extension
// with the library's own Targa and BMP readers and writers.
#include "image_support.h"

#include "nkt/bitmap.h"
#include "nkt/file_utils.h"

#include <memory>

namespace {
using ReadFunction = int (*)(const char* path, HBITMAP* bitmap);
using WriteFunction = int (*)(const char* path, HBITMAP bitmap);

// The comparison ignores case, so a path ending in BMP takes the same branch as one ending in bmp.
bool extension_is(const CNKTString& path, const WCHAR* extension) {
  return lstrcmpiW(NKTGetFileExtension(path.Wide()).Wide(), extension) == 0;
}
}  // namespace

BOOL CNKTBitmap::ReadFromFile(const CNKTString& path, BOOL useSupportLibrary) {
  DeleteObject();  // empty from here on, also when the read fails
  HBITMAP read = nullptr;
  if (useSupportLibrary && nkt_image_support_module()) {
    auto library = nkt_image_support_function<ReadFunction>("ReadFromFile");
    // Once a support library is loaded there is no fallback to the readers below: a missing
    // function, a zero result or a null handle each fail the read.
    if (!library || !library(path.Ansi(), &read) || !read) return FALSE;
  } else {
    std::unique_ptr<CNKTImageReader> reader;
    if (extension_is(path, u"bmp")) reader = std::make_unique<CNKT_BMPImageReader>(path);
    else if (extension_is(path, u"tga")) reader = std::make_unique<CNKTTargaImageReader>(path);
    // An extension other than bmp or tga leaves the reader null, which fails here like an
    // unreadable file.
    if (!reader || !(read = reader->Read())) return FALSE;
  }
  return Attach(read);
}

// For the library's own writers, bitsPerPixel is 24, 32, or -1 to keep the bitmap's depth, and
// alpha is consulted only when the file gets 32 bits. The support library receives neither
// argument.
BOOL CNKTBitmap::WriteToFile(const CNKTString& path, BOOL useSupportLibrary, int bitsPerPixel,
                             INKTBitmapAlphaCallback* alpha) const {
  const HBITMAP own = static_cast<HBITMAP>(m_hObject);
  if (!own) return FALSE;
  if (useSupportLibrary && nkt_image_support_module()) {
    auto library = nkt_image_support_function<WriteFunction>("WriteToFile");
    return library && library(path.Ansi(), own) ? TRUE : FALSE;
  }
  std::unique_ptr<CNKTImageWriter> writer;
  if (extension_is(path, u"bmp")) writer = std::make_unique<CNKT_BMPImageWriter>(own, alpha);
  else if (extension_is(path, u"tga")) writer = std::make_unique<CNKTTargaImageWriter>(own, alpha);
  return writer && writer->Write(path, bitsPerPixel) ? TRUE : FALSE;
}

BOOL CNKTBitmap::WriteToFile(HBITMAP bitmap, const CNKTString& path, BOOL useSupportLibrary, int bitsPerPixel,
                             INKTBitmapAlphaCallback* alpha) {
  if (!bitmap) return FALSE;
  // The member overload needs an object, so the handle is borrowed. It must be detached before the
  // wrapper goes out of scope, since the destructor deletes a handle that is still attached.
  CNKTBitmap wrapper;
  wrapper.Attach(bitmap);
  const BOOL written = wrapper.WriteToFile(path, useSupportLibrary, bitsPerPixel, alpha);
  wrapper.Detach();  // the caller's bitmap stays the caller's
  return written;
}
