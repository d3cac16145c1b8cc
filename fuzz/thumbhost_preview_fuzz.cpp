// A content file as thumbhost meets it: read by the vendor's reader, its preview turned into the
// thumbnail bitmap; the same bytes also as a picture of a size the library might claim.
#include "../thumbhost/src/PreviewBitmap.h"

#include <rpc_content_file.h>
#include <win32/gdi.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rpc_content::ContentFile content;
  if (rpc_content::parse(data, size, content)) {
    const rpc_content::Picture& p = content.preview;
    if (HBITMAP b = MakePreviewBitmap(p.pixels.data(), p.pixels.size(), p.width, p.height)) DeleteObject(b);
  }
  if (size >= 8) {
    int32_t w = 0, h = 0;
    std::memcpy(&w, data, 4);
    std::memcpy(&h, data + 4, 4);
    if (HBITMAP b = MakePreviewBitmap(data + 8, size - 8, w, h)) DeleteObject(b);
  }
  return 0;
}
