// Loading texture pictures: the file is found through the search paths, read by its format's
// reader, given its mipmap levels and kept once per bitmap list, so a picture that many materials
// name is decoded once per document (or once in the dialogs' temporary list).
#include <climits>
#include <cstring>

#include "core/core_state.h"
#include "image/codec_common.h"
#include "image/temp_bitmaps.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/search_paths.h"
#include "ov3/sys.h"

namespace {

_OV3_BITMAP* g_temp_list = nullptr;
int g_temp_count = 0;
int g_use_temp = 0;
int g_replace_temp = 0;

_OV3_BITMAP* find_named(_OV3_BITMAP* list, const WCHAR* name) {
  for (; list; list = list->next)
    if (u16cmp(list->name, name) == 0) return list;
  return nullptr;
}

}  // namespace

OV3_API _OV3_BITMAP* ov_read_bitmap(_OV3_IMAGE_FILE* request, _OV3_BITMAP** list) {
  if (!request) return nullptr;
  // Split the path into its stem (drive, directory and name) and extension.
  WCHAR stem[OV3_IMAGE_PATH_CHARS];
  lstrcpynW(stem, request->path, OV3_IMAGE_PATH_CHARS);
  WCHAR extension[OV3_FORMAT_EXT_CHARS] = {};
  WCHAR* dot = nullptr;
  for (WCHAR* p = stem; *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'\\' || *p == u'/' || *p == u':') dot = nullptr;
  }
  if (dot) {
    lstrcpynW(extension, dot + 1, OV3_FORMAT_EXT_CHARS);
    *dot = 0;
  }
  u16lwr(extension);
  // An unknown extension (and "jpeg") is read as JPEG under the format's own extension.
  ov_init_bitmap_format_by_ext(extension, request);
  if (!stem[0] || !request->reader) return nullptr;
  WCHAR wanted[MAX_PATH];
  if (u16snprintf(wanted, MAX_PATH, u"%s.%s", stem, request->extension) < 0) return nullptr;
  WCHAR found[MAX_PATH];
  if (!ov_findfile(nullptr, wanted, found)) return nullptr;
  if (u16len(found) >= OV3_IMAGE_PATH_CHARS) return nullptr;

  const bool into_temp = g_use_temp && !ov_bitmap_ui_not_cached();
  _OV3_BITMAP* loaded = into_temp && !g_replace_temp ? find_named(g_temp_list, found)
                        : !into_temp && list         ? find_named(*list, found)
                                                     : nullptr;
  u16cpy(request->path, found);
  if (loaded) return loaded;

  _OV3_BITMAP* bitmap = request->reader(request);
  if (!bitmap) return nullptr;
  ov_build_mipmap(bitmap);
  lstrcpynW(bitmap->name, found, OV3_BITMAP_NAME_CHARS);

  if (into_temp) {
    _OV3_BITMAP* old = g_replace_temp ? find_named(g_temp_list, found) : nullptr;
    if (old) {
      // The old record keeps its place in the list and takes the new picture.
      _OV3_BITMAP* next = old->next;
      ov_free(old->pixels);
      *old = *bitmap;
      old->next = next;
      ov_free(bitmap);
      return old;
    }
    bitmap->next = g_temp_list;
    g_temp_list = bitmap;
    ++g_temp_count;
  } else if (list) {
    bitmap->next = *list;
    *list = bitmap;
  }
  return bitmap;
}

OV3_API int ov_free_all_bitmaps(_OV3_DOCUMENT* document) {
  if (!document) return 1;
  ov_free_bitmap_list(document->material_bitmaps);
  document->material_bitmaps = nullptr;
  return 1;
}

OV3_API int ov_free_temp_bitmaps(void) {
  ov_free_bitmap_list(g_temp_list);
  g_temp_list = nullptr;
  g_temp_count = 0;
  return 1;
}

OV3_API int ov_use_temp_bitmap_list(int on) {
  g_use_temp = on;
  return 1;
}

bool ov_temp_bitmap_list_in_use() { return g_use_temp != 0; }
int ov_temp_bitmap_count() { return g_temp_count; }

OV3_API int ov_replace_temp_bitmap(int on) {
  g_replace_temp = on;
  return 1;
}

OV3_API int ov_get_bitmap_allocation(void) {
  _OV3_DOCUMENT* document = ov_host_get_current_doc();
  if (!document) return 0;
  int64_t sum = 0;
  for (const _OV3_BITMAP* b = document->material_bitmaps; b; b = b->next) sum += b->allocated_size;
  return sum > INT_MAX ? INT_MAX : int(sum);
}
