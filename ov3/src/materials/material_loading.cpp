// Materials loaded by name from the libraries the library search finds, and the document's list of
// the materials it loaded (which also remembers the ones that could not be found).
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys.h"

namespace {
bool same(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return a == b;
  return u16cmp(a, b) == 0;
}
}  // namespace

OV3_API _OV3_MATERIAL* ov_load_from_library_ex(const WCHAR* name, const WCHAR* library, int not_cached) {
  if (!name || !library) return nullptr;
  HANDLE file = ov_matlib_open(library);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int saved = ov_bitmap_ui_not_cached();
  ov_set_bitmap_ui_not_cached(not_cached);
  _OV3_MATERIAL* m = ov_matfile_read_record(file, name);
  CloseHandle(file);
  ov_set_bitmap_ui_not_cached(saved);
  if (!m) return nullptr;
  m->Library = ov_dupestring(library);
  m->Name = ov_dupestring(name);
  return m;
}

OV3_API _OV3_MATERIAL* ov_load_from_library(const WCHAR* name, const WCHAR* library) {
  return ov_load_from_library_ex(name, library, 0);
}

OV3_API _OV3_MATERIAL* ov_load_material_from_library(const WCHAR* name, const WCHAR* library) {
  _OV3_MATERIAL* m = ov_load_from_library(name, library);
  if (m && !ov_make_average_surface(m)) {
    free_material(m);
    return nullptr;
  }
  return m;
}

OV3_API _OV3_MATERIAL_REF* ov_load_material(_OV3_DOCUMENT* document, const WCHAR* name, const WCHAR* library) {
  if (!document) return nullptr;
  for (_OV3_MATERIAL_REF* ref = document->materials; ref; ref = ref->next)
    if (same(ref->library, library) && same(ref->name, name)) return ref;
  auto* ref = static_cast<_OV3_MATERIAL_REF*>(ov_calloc(1, sizeof(_OV3_MATERIAL_REF)));
  if (!ref) return nullptr;
  ref->name = ov_dupestring(name);
  ref->library = ov_dupestring(library);
  ref->next = document->materials;
  document->materials = ref;
  // The entry stays even when loading fails, so a missing material is looked for only once.
  ref->material = ov_load_material_from_library(name, library);
  return ref;
}
