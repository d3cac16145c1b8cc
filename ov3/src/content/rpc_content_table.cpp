// Content objects until the content bridge is loaded: a table of the content files this process
// knows, each with its number of views and frames, and images that say which view, frame and channel
// they show (red = view, green = frame, blue = channel, 2 x 2 pixels), so that everything above the
// bridge can be built and checked.
#include <mutex>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "ov3/bitmap.h"
#include "ov3/doc_free_list.h"
#include "ov3/document.h"
#include "ov3/rpc_content.h"

namespace {

struct Content {
  std::u16string name;
  int views;
  int frames;
};

std::mutex g_mutex;
std::vector<Content> g_contents;

bool find(const WCHAR* name, Content* out) {
  std::lock_guard<std::mutex> guard(g_mutex);
  for (const Content& c : g_contents)
    if (lstrcmpiW(c.name.c_str(), name) == 0) {
      *out = c;
      return true;
    }
  return false;
}

}  // namespace

// Makes a content file known with its views and frames (a full path, as ov_findfile gives it).
OV3_STATE void ov_rpc_table_add(const WCHAR* name, int views, int frames) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_contents.push_back({name, views, frames});
}

OV3_STATE void ov_rpc_table_clear() {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_contents.clear();
}

OV3_API int ov_rpc_get_info(const WCHAR* name, int32_t* info) {
  for (int i = 0; i < OV3_RPC_INFO_WORDS; ++i) info[i] = 0;
  Content c;
  if (!name || !find(name, &c)) return 0;
  info[OV3_RPC_INFO_VIEWS] = c.views;
  info[OV3_RPC_INFO_FRAMES] = c.frames;
  return 1;
}

OV3_API int ov_rpc_get_mipmap(_OV3_DOCUMENT* document, const WCHAR* name, _OV3_BITMAP* bitmap, int view, int frame,
                              int channel) {
  Content c;
  if (!document || !bitmap || !name || !find(name, &c)) return 0;
  BYTE* previous = bitmap->pixels;
  bitmap->pixels = nullptr;
  bitmap->width = bitmap->height = 2;
  bitmap->pixel_count = 4;
  bitmap->bytes_per_pixel = 4;
  bitmap->bits_per_pixel = 32;
  bitmap->pixel_kind = OV3_PIXEL_KIND_RGBA;
  bitmap->byte_size = 16;
  bitmap->name[0] = 0;
  if (!ov_alloc_bitmap_pixels(bitmap)) {
    bitmap->pixels = previous;
    return 0;
  }
  for (int i = 0; i < 4; ++i) {
    BYTE* p = bitmap->pixels + 4 * i;
    p[0] = static_cast<BYTE>(view);
    p[1] = static_cast<BYTE>(frame);
    p[2] = static_cast<BYTE>(channel);
    p[3] = 255;
  }
  ov_build_mipmap(bitmap);
  ov_replace_doc_free_list(&document->free_list, previous, bitmap->pixels);
  return 1;
}
