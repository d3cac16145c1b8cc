// Content objects through the content bridge: loading and binding the bridge once per process, the
// wrappers around its twelve exports, its pictures turned into bitmaps, and the content meshes'
// view-dependent decals.
#include "ov3/rpc_content.h"

#include <cstring>
#include <mutex>
#include <string>

#include "core/core_state.h"
#include "ov3/bitmap.h"
#include "ov3/doc_free_list.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/ray.h"
#include "ov_image_limits.h"
#include "win32/text.h"

// How often the bridge's load procedure ran in this process (it must run at most once).
OV3_STATE int ov_rpc_bridge_loads = 0;

namespace {

struct Bridge {
  OV_RPCGETINFO get_info;
  OV_RPCGETIMAGE get_image;
  OV_RPCDESTROYIMAGE destroy_image;
  OV_RPCGETPREVIEWIMAGE get_preview_image;
  OV_RPCDESTROYPREVIEWIMAGE destroy_preview_image;
  OV_RPCGETPREVIEWMESH get_preview_mesh;
  OV_RPCDESTROYPREVIEWMESH destroy_preview_mesh;
  OV_RPCGETRENDERMESH get_render_mesh;
  OV_RPCDESTROYRENDERMESH destroy_render_mesh;
  OV_RPCGETFILEVERSION get_file_version;
  OV_RPC3EDIT edit;
  OV_RPC3FREEGOO free_goo;
};

// 0 not tried, 1 loaded and bound, -1 failed (never retried). The bridge's module state is
// process-wide and its editor is modal, so every request (the first load included) runs under one
// lock; it is recursive so that a request made from inside the editor's message loop on the same
// thread waits for nothing.
int g_state = 0;
Bridge g_bridge{};
std::recursive_mutex g_lock;

template <class Fn>
bool bind(HMODULE module, const char* name, Fn* out) {
  *out = ov_proc_as<Fn>(GetProcAddress(module, name));
  return *out != nullptr;
}

void load_bridge() {
  ++ov_rpc_bridge_loads;
  // Only to make the vendor's libraries resident for the bridge; the bridge finds them itself.
  ov_load_core_module(u"RPCdcmp.dll");
  ov_load_core_module(u"RPCapi.dll");
  HMODULE module = ov_load_core_module(u"ov3rpc.dll");
  if (!module) {
    g_state = -1;
    return;
  }
  Bridge b{};
  const bool all = bind(module, "ov_RPCGetInfo", &b.get_info) && bind(module, "ov_RPCGetImage", &b.get_image) &&
                   bind(module, "ov_RPCDestroyImage", &b.destroy_image) &&
                   bind(module, "ov_RPCGetPreviewImage", &b.get_preview_image) &&
                   bind(module, "ov_RPCDestroyPreviewImage", &b.destroy_preview_image) &&
                   bind(module, "ov_RPCGetPreviewMesh", &b.get_preview_mesh) &&
                   bind(module, "ov_RPCDestroyPreviewMesh", &b.destroy_preview_mesh) &&
                   bind(module, "ov_RPCGetRenderMesh", &b.get_render_mesh) &&
                   bind(module, "ov_RPCDestroyRenderMesh", &b.destroy_render_mesh) &&
                   bind(module, "ov_RPCGetFileVersion", &b.get_file_version) &&
                   bind(module, "ov_RPC3Edit", &b.edit) && bind(module, "ov_RPC3FreeGoo", &b.free_goo);
  // An incomplete bridge counts as missing altogether; it stays loaded.
  if (!all) {
    g_state = -1;
    return;
  }
  g_bridge = b;
  g_state = 1;
}

// Holds the bridge lock for one request; ready() tells whether the bridge is usable.
class Request {
 public:
  Request() : guard_(g_lock) {
    if (g_state == 0) load_bridge();
  }
  bool ready() const { return g_state == 1; }

 private:
  std::lock_guard<std::recursive_mutex> guard_;
};

// The name as the bridge's 8-bit text. A name that does not fit the bridge's 256 bytes, or that has
// characters the 8-bit code page lacks, would name another file: it fails instead of being cut or
// replaced.
bool narrow_name(const WCHAR* name, char out[OV3_RPC_NAME_BYTES]) {
  if (!name) return false;
  const std::u16string wide(name);
  const std::string narrow = utf16_to_ansi(wide);
  if (narrow.size() >= OV3_RPC_NAME_BYTES || ansi_to_utf16(narrow) != wide) return false;
  std::memcpy(out, narrow.c_str(), narrow.size() + 1);
  return true;
}

// Fills the bitmap's size fields for a picture of the bridge's; false for a size no picture has.
bool set_picture_size(_OV3_BITMAP* bitmap, int width, int height, int bytes_per_pixel) {
  if (!ov_image_size_allowed(width, height)) return false;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixel_count = width * height;
  bitmap->bytes_per_pixel = bytes_per_pixel;
  bitmap->bits_per_pixel = 8 * bytes_per_pixel;
  bitmap->pixel_kind = bytes_per_pixel == 4 ? OV3_PIXEL_KIND_RGBA : OV3_PIXEL_KIND_RGB;
  bitmap->byte_size = width * height * bytes_per_pixel;
  return true;
}

// The bridge's rows, interleaved bytes of bytes_per_pixel each, into level 0 in reverse row order.
// Alpha below 15 is fully transparent.
void copy_rows_reversed(_OV3_BITMAP* bitmap, const BYTE* source) {
  const size_t row = static_cast<size_t>(bitmap->width) * bitmap->bytes_per_pixel;
  for (int y = 0; y < bitmap->height; ++y)
    std::memcpy(bitmap->pixels + row * (bitmap->height - 1 - y), source + row * y, row);
  if (bitmap->bytes_per_pixel == 4)
    for (int i = 0; i < bitmap->pixel_count; ++i)
      if (bitmap->pixels[4 * i + 3] < 15) bitmap->pixels[4 * i + 3] = 0;
}

_OV3_BITMAP* new_heap_bitmap() { return static_cast<_OV3_BITMAP*>(ov_calloc(1, sizeof(_OV3_BITMAP))); }

// One texture of a render mesh as a heap bitmap in its own row order: RGBA with opacity, else RGB.
_OV3_BITMAP* texture_bitmap(const _OV3_RPCTEXTURE& t) {
  if (!t.colour) return nullptr;
  _OV3_BITMAP* bitmap = new_heap_bitmap();
  if (!bitmap) return nullptr;
  const int bpp = t.opacity ? 4 : 3;
  if (!set_picture_size(bitmap, t.width, t.height, bpp) || !ov_alloc_bitmap_pixels(bitmap)) {
    ov_free_bitmap(bitmap);
    return nullptr;
  }
  for (int i = 0; i < bitmap->pixel_count; ++i) {
    BYTE* p = bitmap->pixels + static_cast<size_t>(bpp) * i;
    std::memcpy(p, t.colour + 3 * static_cast<size_t>(i), 3);
    if (t.opacity) p[3] = t.opacity[i] < 15 ? 0 : t.opacity[i];
  }
  ov_build_mipmap(bitmap);
  return bitmap;
}

void fill_face_table(_OV3_RPC_MESH* entry, const _OV3_RPCTEXTURES* tex) {
  if (!entry->attributes) return;
  _OV3_PRIM_ATTR_FACES* table = nullptr;
  for (_OV3_PRIM_ATTR* a = entry->attributes->attrs; a; a = a->next)
    if (a->kind == 10) {
      table = reinterpret_cast<_OV3_PRIM_ATTR_FACES*>(a);
      break;
    }
  if (!table || !tex->uv_faces) return;
  for (int k = 0; k < tex->uv_face_count && k < table->count; ++k) {
    _OV3_PRIM* prim = table->faces[k];
    if (!prim || !reinterpret_cast<_OV3_YFACE*>(prim)->uv_room) continue;
    auto* face = reinterpret_cast<_OV3_YFACE_UV*>(prim);
    const int* record = tex->uv_faces + 4 * static_cast<size_t>(k);
    // The bridge's indices are believed only within its own coordinate array.
    bool inside = tex->uv_vertices != nullptr;
    for (int c = 0; c < 3 && inside; ++c) inside = record[1 + c] >= 0 && record[1 + c] < tex->uv_vertex_count;
    if (!inside) continue;
    face->texture = record[0];
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 2; ++i) face->uv[c][i] = static_cast<float>(tex->uv_vertices[2 * record[1 + c] + i]);
  }
}

}  // namespace

OV3_API int ov_rpc_get_info(const WCHAR* name, int32_t* info) {
  std::memset(info, 0, OV3_RPC_INFO_WORDS * sizeof(int32_t));
  Request request;
  char file[OV3_RPC_NAME_BYTES];
  if (!request.ready() || !narrow_name(name, file)) return 0;
  // The bridge fills its information record, which is these 76 words.
  return g_bridge.get_info(file, reinterpret_cast<_OV3_RPCINFO*>(info));
}

OV3_API int ov_rpc_get_mipmap(_OV3_DOCUMENT* document, const WCHAR* name, _OV3_BITMAP* bitmap, int view, int frame,
                              int channel) {
  Request request;
  char file[OV3_RPC_NAME_BYTES];
  if (!document || !bitmap || !request.ready() || !narrow_name(name, file)) return 0;
  int width = 0, height = 0;
  BYTE* image = g_bridge.get_image(file, channel, view, frame, &width, &height);
  if (!image) return 0;
  _OV3_BITMAP fresh = *bitmap;
  fresh.pixels = nullptr;
  const bool made = set_picture_size(&fresh, width, height, 4) && ov_alloc_bitmap_pixels(&fresh);
  if (made) {
    fresh.name[0] = 0;
    copy_rows_reversed(&fresh, image);
    ov_build_mipmap(&fresh);
    BYTE* previous = bitmap->pixels;
    *bitmap = fresh;
    ov_replace_doc_free_list(&document->free_list, previous, bitmap->pixels);
  } else {
    ov_free(fresh.pixels);
  }
  g_bridge.destroy_image(image);
  return made ? 1 : 0;
}

OV3_API BYTE* ov_rpc_get_raw_preview_image(const WCHAR* name, int* width, int* height) {
  Request request;
  char file[OV3_RPC_NAME_BYTES];
  if (!request.ready() || !name || !name[0] || !narrow_name(name, file)) return nullptr;
  return g_bridge.get_preview_image(file, width, height);
}

OV3_API int ov_rpc_destroy_raw_preview_image(BYTE* image) {
  Request request;
  if (request.ready() && image) g_bridge.destroy_preview_image(image);
  return 1;
}

OV3_API _OV3_BITMAP* ov_rpc_get_preview_image(int, const WCHAR* name) {
  Request request;
  int width = 0, height = 0;
  BYTE* image = ov_rpc_get_raw_preview_image(name, &width, &height);
  if (!image) return nullptr;
  _OV3_BITMAP* bitmap = new_heap_bitmap();
  if (bitmap && set_picture_size(bitmap, width, height, 3) && ov_alloc_bitmap_pixels(bitmap)) {
    copy_rows_reversed(bitmap, image);
    ov_build_mipmap(bitmap);
  } else {
    ov_free_bitmap(bitmap);
    bitmap = nullptr;
  }
  g_bridge.destroy_preview_image(image);
  return bitmap;
}

OV3_API _OV3_RPCPREVIEWMESH* ov_rpc_get_preview_mesh(const WCHAR* name, double xy_scale, double height,
                                                    double unit_scale) {
  Request request;
  char file[OV3_RPC_NAME_BYTES];
  if (!request.ready() || !narrow_name(name, file)) return nullptr;
  _OV3_RPCPREVIEWMESH* mesh = g_bridge.get_preview_mesh(file);
  if (!mesh || !mesh->vertices) return mesh;
  const bool inches = (mesh->flags & 1) != 0;
  // A mesh of height 0 has no height to scale to: its z stays as it is rather than become infinite.
  const double z_scale = inches ? 0.0254 / unit_scale : (mesh->max_height != 0.0 ? height / mesh->max_height : 1.0);
  const double across = inches ? 0.0254 / unit_scale : xy_scale;
  for (int i = 0; i < mesh->vertex_count; ++i) {
    double* v = mesh->vertices + 3 * static_cast<size_t>(i);
    v[0] *= across;
    v[1] *= across;
    v[2] *= z_scale;
  }
  return mesh;
}

OV3_API int ov_rpc_destroy_preview_mesh(_OV3_RPCPREVIEWMESH* mesh) {
  Request request;
  return request.ready() ? g_bridge.destroy_preview_mesh(mesh) : 0;
}

OV3_API int ov_rpc_get_render_mesh(const WCHAR* name, const double* eye3, _OV3_RPCPREVIEWMESH** mesh,
                                   _OV3_RPCTEXTURES** textures, const void* block, int length, int frame) {
  Request request;
  char file[OV3_RPC_NAME_BYTES];
  if (!request.ready() || !narrow_name(name, file)) return 0;
  return g_bridge.get_render_mesh(file, eye3, mesh, textures, block, length, frame);
}

OV3_API int ov_rpc_destroy_render_mesh(_OV3_RPCPREVIEWMESH* mesh, _OV3_RPCTEXTURES* textures) {
  Request request;
  if (request.ready()) g_bridge.destroy_render_mesh(mesh, textures);
  return 1;
}

OV3_API int ov_rpc_get_file_version(const WCHAR* name) {
  Request request;
  char file[OV3_RPC_NAME_BYTES];
  if (!request.ready() || !narrow_name(name, file)) return 0;
  return g_bridge.get_file_version(file);
}

OV3_API int ov_rpc3_edit(HWND parent, int, const WCHAR* name, double units_per_inch, const void* block, int length,
                         void** new_block, int* new_length) {
  if (new_block) *new_block = nullptr;
  Request request;
  char file[OV3_RPC_NAME_BYTES];
  if (!request.ready() || !narrow_name(name, file)) return 0;
  void* given = nullptr;
  int given_length = 0;
  const int result =
      g_bridge.edit(parent, 0, file, units_per_inch, block, length, new_block ? &given : nullptr, &given_length);
  // The bridge hands out its block whatever the editor answered (a cancelled editor still gives the
  // current parameters); it is copied for the caller and always handed back, so none is left over.
  if (new_block && given) {
    if (given_length > 0) {
      *new_block = ov_malloc(given_length);
      if (*new_block) std::memcpy(*new_block, given, static_cast<size_t>(given_length));
    }
    g_bridge.free_goo(given);
  }
  if (new_length) *new_length = (new_block && *new_block) ? given_length : 0;
  return result;
}

OV3_API int ov_free_vd_decals(_OV3_PRIM_ATTR_DECALS* node) {
  if (!node || !node->first) return 1;
  auto* array = reinterpret_cast<_OV3_RPC_VD_DECAL*>(node->first);
  for (_OV3_DECAL_INSTANCE* d = node->first; d; d = d->next) {
    ov_free_bitmap(d->picture);
    ov_free(d->mask);
  }
  ov_free(array);
  node->first = nullptr;
  return 1;
}

OV3_API int ov_free_rpc_mesh_list(_OV3_RPC_MESH* first) {
  for (_OV3_RPC_MESH* e = first; e; e = e->next) {
    if (e->decals) {
      // The node may still hang on the mesh's attribute list: unhook it before it goes.
      if (e->attributes)
        for (_OV3_PRIM_ATTR** link = &e->attributes->attrs; *link; link = &(*link)->next)
          if (*link == &e->decals->head) {
            *link = e->decals->head.next;
            break;
          }
      ov_free_vd_decals(e->decals);
      ov_free(e->decals);
      e->decals = nullptr;
    }
    ov_free(e->block);
    e->block = nullptr;
    e->length = 0;
  }
  return 1;
}

OV3_API int ov_update_rpc_mesh_list(_OV3_RPC_MESH* first, const double* eye3, _OV3_DOCUMENT* document) {
  for (_OV3_RPC_MESH* e = first; e; e = e->next) {
    // The camera in the content's own frame and units.
    double p[3];
    for (int r = 0; r < 3; ++r)
      p[r] = (e->inverse[4 * r] * eye3[0] + e->inverse[4 * r + 1] * eye3[1] + e->inverse[4 * r + 2] * eye3[2] +
              e->inverse[4 * r + 3]) *
             48.685491723466406;
    _OV3_RPCTEXTURES* tex = nullptr;
    ov_rpc_get_render_mesh(e->content_file, p, nullptr, &tex, e->block, e->length, document ? document->frame : 0);
    if (!tex || tex->texture_count <= 0 || !tex->textures) {
      // No textures this time: the entry keeps the decals it has.
      if (tex) ov_rpc_destroy_render_mesh(nullptr, tex);
      continue;
    }
    if (e->decals) {
      ov_free_vd_decals(e->decals);
    } else {
      e->decals = static_cast<_OV3_PRIM_ATTR_DECALS*>(ov_calloc(1, sizeof(_OV3_PRIM_ATTR_DECALS)));
      if (!e->decals) {
        ov_rpc_destroy_render_mesh(nullptr, tex);
        continue;
      }
    }
    e->decals->head.kind = OV3_ATTR_VD_DECALS;
    const int count = tex->texture_count;
    auto* decals = static_cast<_OV3_RPC_VD_DECAL*>(ov_calloc(count, sizeof(_OV3_RPC_VD_DECAL)));
    if (decals) {
      for (int i = 0; i < count; ++i) {
        _OV3_RPC_VD_DECAL& v = decals[i];
        v.decal.next = i + 1 < count ? &decals[i + 1].decal : nullptr;
        v.texture_index = i;
        v.decal.projection = OV3_DECAL_RPC;
        v.decal.Strength = 1.0f;
        v.decal.kDr = 1.0f;
        v.decal.document = document;
        v.decal.picture = texture_bitmap(tex->textures[i]);
        if (tex->textures[i].opacity && v.decal.picture) {
          v.decal.mask = static_cast<_OV3_MASK*>(ov_calloc(1, sizeof(_OV3_MASK)));
          if (v.decal.mask) {
            v.decal.mask->type = OV3_MASK_ALPHA;
            v.decal.mask->flags = OV3_MASK_CUT_OUT;
          }
        }
      }
      e->decals->first = &decals[0].decal;
    }
    fill_face_table(e, tex);
    ov_rpc_destroy_render_mesh(nullptr, tex);
    if (e->attributes) {
      bool hung = false;
      for (_OV3_PRIM_ATTR* a = e->attributes->attrs; a && !hung; a = a->next) hung = a->kind == OV3_ATTR_VD_DECALS;
      if (!hung) {
        e->decals->head.next = e->attributes->attrs;
        e->attributes->attrs = &e->decals->head;
      }
    }
  }
  return 1;
}

OV3_API int ov_rpc_decal_uv(_OV3_DECAL_INSTANCE* decal, _OV3_RAY* ray, double* uv2, int, double* frame9) {
  _OV3_PRIM* prim = ray ? ray->hit : nullptr;
  if (!prim || prim->vft->type != 2 || !prim->vft->get_vertex_uv) return 0;
  const auto* face = reinterpret_cast<const _OV3_YFACE*>(prim);
  if (!face->uv_room) return 0;
  const auto* textured = reinterpret_cast<const _OV3_YFACE_UV*>(face);
  if (textured->texture < 0 || textured->texture != reinterpret_cast<const _OV3_RPC_VD_DECAL*>(decal)->texture_index)
    return 0;
  const float weights[3] = {static_cast<float>(ray->barycentric[0]), static_cast<float>(ray->barycentric[1]),
                            static_cast<float>(ray->barycentric[2])};
  float uv[2];
  if (!prim->vft->get_vertex_uv(prim, 1, weights, uv)) return 0;
  uv2[0] = uv[0];
  uv2[1] = uv[1];
  // The shading normal turned toward the ray, as material resolution turns it.
  double n[3];
  const double side = ray->normal[0] * ray->direction[0] + ray->normal[1] * ray->direction[1] +
                      ray->normal[2] * ray->direction[2];
  for (int a = 0; a < 3; ++a) n[a] = side > 0.0 ? -ray->shading_normal[a] : ray->shading_normal[a];
  double a[3], b[3];
  ov_make_axes(n, a, b, 1e-6);
  std::memcpy(frame9, a, sizeof a);
  std::memcpy(frame9 + 3, b, sizeof b);
  std::memcpy(frame9 + 6, n, sizeof n);
  return 1;
}
