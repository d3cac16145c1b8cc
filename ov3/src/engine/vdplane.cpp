// The view-dependent plane (type 500) and its method table.
#include "ov3/vdplane.h"

#include <cmath>
#include <cstring>

#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/ray.h"
#include "ov3/render_view.h"
#include "ov3/rpc_content.h"
#include "ov3/screen_frustum.h"
#include "ov3/search_paths.h"
#include "ov3/voxel_grid.h"
#include "document/document_internal.h"

namespace {

// Keeps a rectangle turned towards the eye about a fixed pivot, with its normal held horizontal.
// Creation builds it from the entity's memory, links it into the entity's list and, for the
// content kind, attaches a picture node. The view step then rewrites the axes, corner and plane
// equation in the object itself and loads the picture for that viewing direction. Intersection,
// drawing and picture shading read this stored state, so the view step has to run first whenever
// the eye moves.
_OV3_VDPLANE* plane_of(_OV3_PRIM* prim) { return reinterpret_cast<_OV3_VDPLANE*>(prim); }

inline double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

int get_flags(_OV3_PRIM* prim) { return plane_of(prim)->flags; }
_OV3_MATERIAL* get_material(_OV3_PRIM* prim) { return ov_get_color_material(prim, plane_of(prim)->material); }
int get_attr_bytes(_OV3_PRIM* prim, BYTE* out4) {
  std::memcpy(out4, plane_of(prim)->attr_bytes, 4);
  return 1;
}
_OV3_PRIM_ATTR* get_attr_list(_OV3_PRIM* prim) { return plane_of(prim)->attrs; }
int grid_insert(_OV3_VOXEL_NODE* node, _OV3_PRIM* prim) {
  return ov_voxel_grid_insert_box(node, prim, plane_of(prim)->bounds);
}
int frustum_insert(_OV3_SCREEN_FRUSTUM* frustum, _OV3_PRIM* prim) {
  return ov_frustum_insert_box(frustum, prim, plane_of(prim)->bounds);
}
int get_bounds(_OV3_PRIM* prim, double* out6) {
  std::memcpy(out6, plane_of(prim)->bounds, sizeof plane_of(prim)->bounds);
  return 1;
}
double get_area(_OV3_PRIM* prim) { return plane_of(prim)->area; }
// Without a mapping this returns 0 and leaves out untouched.
int get_mapping(_OV3_PRIM* prim, _OV3_MAPPING* out) {
  const _OV3_MAPPING* mapping = plane_of(prim)->mapping;
  return mapping ? ov_copy_mapping(out, mapping) : 0;
}
int get_surface(_OV3_PRIM* prim, _OV3_RAY* ray, _OV3_SURFACE* out) {
  return ov_evaluate_material(prim->vft->get_material(prim), ray, out);
}
// The node itself carries the link, so it can sit in one list at a time. New nodes go in front of
// older ones.
int add_attr(_OV3_PRIM* prim, _OV3_PRIM_ATTR* node) {
  node->next = plane_of(prim)->attrs;
  plane_of(prim)->attrs = node;
  return 1;
}
// Mode 0 replaces the word, 1 sets bits and any other mode clears them: flags 0x201 with value
// 0x200 and mode 2 leaves 0x001.
int set_flags(_OV3_PRIM* prim, int value, int mode) {
  int& flags = plane_of(prim)->flags;
  if (mode == 0) flags = value;
  else if (mode == 1) flags |= value;
  else flags &= ~value;
  return 1;
}
int set_material(_OV3_PRIM* prim, _OV3_MATERIAL_REF* entry) {
  plane_of(prim)->material = entry;
  return 1;
}
int set_attr_bytes(_OV3_PRIM* prim, const BYTE* bytes4) {
  std::memcpy(plane_of(prim)->attr_bytes, bytes4, 4);
  return 1;
}
// Only the pointer is kept, so the mapping must outlive its use by this plane.
int set_mapping(_OV3_PRIM* prim, _OV3_MAPPING* mapping) {
  plane_of(prim)->mapping = mapping;
  return 1;
}
int full_contrast(_OV3_PRIM*) { return 1; }
void* get_identity(_OV3_PRIM*) { return nullptr; }

// The entries are matched by position, so their order must follow the fields of _OV3_PRIM_VFT.
const _OV3_PRIM_VFT kPlane = {
    OV3_VDPLANE_TYPE, get_flags,      get_material,   get_attr_bytes, get_attr_list, ov_vdplane_intersect,
    grid_insert,      frustum_insert, get_bounds,     nullptr,        ov_vdplane_draw, get_area,
    get_mapping,      get_surface,    add_attr,       set_flags,      set_material,  set_attr_bytes,
    set_mapping,      full_contrast,  get_identity,   ov_vdplane_prepare_view, nullptr, nullptr,
};

// The facing rectangle from the current axes: its corner and spans and the four draw corners.
void set_rectangle(_OV3_VDPLANE* p, const double lower_left[3]) {
  // The draw corners run around the outline: lower left, lower right, upper right, upper left.
  // ov_vdplane_draw relies on that order for its two triangles.
  for (int a = 0; a < 3; ++a) {
    p->corner[a] = lower_left[a];
    p->span_across[a] = p->width * p->across[a];
    p->span_up[a] = p->height * p->up[a];
    p->draw_corners[0][a] = lower_left[a];
    p->draw_corners[1][a] = lower_left[a] + p->span_across[a];
    p->draw_corners[2][a] = lower_left[a] + p->span_across[a] + p->span_up[a];
    p->draw_corners[3][a] = lower_left[a] + p->span_up[a];
  }
}

_OV3_VDPLANE_IMAGE* image_of(_OV3_VDPLANE* p) { return p->image; }

// Call this after set_rectangle, because ov_vdplane_apply_image places the picture by the image's
// copy of the corner and axes, not by the plane's.
void copy_frame_into(_OV3_VDPLANE* p, _OV3_VDPLANE_IMAGE* image) {
  std::memcpy(image->across, p->across, sizeof image->across);
  std::memcpy(image->up, p->up, sizeof image->up);
  std::memcpy(image->normal, p->normal, sizeof image->normal);
  std::memcpy(image->corner, p->corner, sizeof image->corner);
}

}  // namespace

OV3_API const _OV3_PRIM_VFT* vdplane_get_vft(void) { return &kPlane; }

// base is the middle of the lower edge, and axes holds across, up and normal in that order. The
// list, counter and entity bounds are updated below only after the last failure return, so a plane
// that fails part way is not linked here.
OV3_API int ov_vdplane_create(_OV3_DOCUMENT* document, _OV3_ENTITY* entity, int kind, const double base[3],
                              double width, double height, const double axes[9], double anchor,
                              const _OV3_VDPLANE_CONTENT* content) {
  // A content object needs its file before anything is made of it.
  WCHAR found[MAX_PATH] = {};
  if (kind == OV3_VDPLANE_CONTENT && (!content || !ov_findfile(nullptr, content->file, found))) return 0;
  auto* p = static_cast<_OV3_VDPLANE*>(ov_new_initialized_object(entity->memory, sizeof(_OV3_VDPLANE)));
  if (!p) return 0;
  p->head.vft = &kPlane;
  if (!ov_prim_set_attributes(document, &p->head, entity)) return 0;
  p->flags |= 0x200;
  p->document = document;
  p->kind = kind;
  p->half_width = width / 2;
  p->half_height = height / 2;
  p->width = width;
  p->height = height;
  p->anchor = anchor;
  for (int a = 0; a < 3; ++a) {
    p->across[a] = p->initial_across[a] = axes[a];
    p->up[a] = p->initial_up[a] = axes[3 + a];
    p->normal[a] = p->initial_normal[a] = axes[6 + a];
    // The pivot lies on the line of the lower edge, anchor widths from its middle. With width 4
    // and anchor 0.5 it is 2 units along across, at the edge's end.
    p->pivot[a] = base[a] + anchor * width * p->across[a];
    // Half the height above the middle of the lower edge, this is the rectangle's centre.
    p->bottom[a] = base[a] + p->half_height * p->up[a];
  }
  p->d = -dot3(p->normal, p->pivot);
  double lower_left[3];
  for (int a = 0; a < 3; ++a) lower_left[a] = base[a] - p->half_width * p->across[a];
  set_rectangle(p, lower_left);
  // Bounds over every orientation the plane can turn to about its pivot.
  const double M = std::fabs(anchor) * width + p->half_width;
  // The box starts inside out so that the first corner sets both ends.
  for (int a = 0; a < 3; ++a) p->bounds[a] = 1e300, p->bounds[a + 3] = -1e300;
  for (int i = 0; i < 8; ++i) {
    // M is the distance from the pivot to the farther side edge, 4 for width 4 and anchor 0.5. The
    // three bits of i pick the corners of a block reaching M either way along across and normal,
    // and from the pivot's level up to the full height.
    const double sa = (i & 1) ? M : -M, sn = (i & 2) ? M : -M, h = (i & 4) ? height : 0.0;
    for (int a = 0; a < 3; ++a) {
      const double v = p->pivot[a] + sa * p->across[a] + sn * p->normal[a] + h * p->up[a];
      p->bounds[a] = std::fmin(p->bounds[a], v);
      p->bounds[a + 3] = std::fmax(p->bounds[a + 3], v);
    }
  }
  p->area = static_cast<float>(width * height);

  if (kind == OV3_VDPLANE_CONTENT) {
    lstrcpynW(p->content_file, found, 260);
    int32_t info[OV3_RPC_INFO_WORDS];
    ov_rpc_get_info(p->content_file, info);
    p->frame = content->frame;
    p->frame_offset = content->offset;
    p->frame_rate = content->rate;
    p->host_word = content->host_word;
    auto* image =
        static_cast<_OV3_VDPLANE_IMAGE*>(ov_new_initialized_object(entity->memory, sizeof(_OV3_VDPLANE_IMAGE)));
    if (!image) return 0;
    image->head.kind = 3;
    image->projection = 2;
    // The reciprocal size makes one picture span the rectangle: at width 4 the scale is 0.25, so 4
    // units map to 1. A zero size gets a huge scale instead of a division by zero.
    image->tile[0] = width != 0.0 ? 1.0 / width : 1e12;
    image->tile[1] = height != 0.0 ? 1.0 / height : 1e12;
    image->intensity[0] = image->intensity[1] = 1.0f;
    image->mapping_kind = 2;
    image->mapping_sub_kind = 3;
    image->views = info[OV3_RPC_INFO_VIEWS];
    image->frames = info[OV3_RPC_INFO_FRAMES];
    // The same node is reachable through the attribute list and through p->image;
    // ov_vdplane_apply_image compares the two addresses.
    p->head.vft->add_attr(&p->head, &image->head);
    p->image = image;
    // Until a view is prepared, the middle view of frame 0 stands in, for example view 4 of 9.
    ov_rpc_get_mipmap(document, p->content_file, &image->bitmap, (image->views - 1) / 2, 0, 0);
    copy_frame_into(p, image);
  }

  p->head.next = *entity->target;
  *entity->target = &p->head;
  if (entity->prim_counter) ++*entity->prim_counter;
  ov_document_geometry_added(document);
  if (entity->bounds)
    for (int a = 0; a < 3; ++a) {
      entity->bounds[a] = std::fmin(entity->bounds[a], p->bounds[a]);
      entity->bounds[a + 3] = std::fmax(entity->bounds[a + 3], p->bounds[a + 3]);
    }
  return 1;
}

// The result replaces the previous view's, so one plane serves one view at a time. The bounds are
// left alone, since they were made to cover the turning. Returns 0 only for a content plane
// without an image, after the rectangle has already been turned.
OV3_API int ov_vdplane_prepare_view(_OV3_PRIM* prim, _OV3_RENDER_VIEW* view) {
  _OV3_VDPLANE* p = plane_of(prim);
  double e[3];
  for (int a = 0; a < 3; ++a) e[a] = view->eye[a] - p->pivot[a];
  const double horizontal = std::sqrt(e[0] * e[0] + e[1] * e[1]);
  // Straight above or below the pivot there is no side to face: the zero normal is never hit.
  if (horizontal > 0.0) {
    // Height is ignored: an eye at offset (3, 4, 10) gives the normal (0.6, 0.8, 0).
    p->normal[0] = e[0] / horizontal;
    p->normal[1] = e[1] / horizontal;
  } else {
    p->normal[0] = p->normal[1] = 0.0;
  }
  p->normal[2] = 0.0;
  ov_make_axes(p->normal, p->across, p->up, 1e-5);
  // The normal has changed, so d must follow for the plane to keep passing through the pivot.
  p->d = -dot3(p->normal, p->pivot);
  double lower_left[3];
  // Distance from the pivot back to the left edge. For width 4 and anchor 0.5 it is 4, which
  // undoes the pivot's shift of 2 and adds the half width of 2.
  const double reach = p->anchor * p->width + p->half_width;
  for (int a = 0; a < 3; ++a) lower_left[a] = p->pivot[a] - reach * p->across[a];
  set_rectangle(p, lower_left);

  if (p->kind != OV3_VDPLANE_CONTENT) return 1;
  _OV3_VDPLANE_IMAGE* image = image_of(p);
  if (!image) return 0;
  // The view is chosen against the axes given at creation, since the current ones always follow
  // the eye. An eye straight along initial_normal gives about half a turn, which with 9 views is
  // 4.5 and so index 4.
  double angle = std::atan2(dot3(e, p->initial_normal), dot3(e, p->initial_across)) + 1.57079632675;
  if (angle < 0.0) angle += 6.283185307;
  int index = static_cast<int>(angle * image->views * 0.1591549430919);
  // Holds an angle close to a full turn to the last view.
  if (index > image->views - 1) index = image->views - 1;
  int frame = p->frame;
  // A negative frame follows the document: at document frame 10, rate 0.5 and offset 2 it becomes
  // 7, and with 5 frames the wrap below makes it 2.
  if (frame < 0 && p->document) frame = static_cast<int>(p->document->frame * p->frame_rate + p->frame_offset);
  if (image->frames > 0) frame %= image->frames;
  ov_rpc_get_mipmap(p->document, p->content_file, &image->bitmap, index, frame, 0);
  copy_frame_into(p, image);
  return 1;
}

OV3_API int ov_vdplane_apply_image(_OV3_RAY* ray, _OV3_PRIM_ATTR* node, _OV3_SURFACE* surface, double* normal) {
  _OV3_PRIM* prim = ray ? ray->hit : nullptr;
  // The type is checked before the cast, as the ray may have hit another kind of primitive.
  if (!prim || prim->vft->type != OV3_VDPLANE_TYPE) return 0;
  _OV3_VDPLANE* p = plane_of(prim);
  if (!p->image || node != &p->image->head) return 0;
  _OV3_VDPLANE_IMAGE* image = p->image;
  // The picture is laid over the facing rectangle like a two-sided planar decal; content pictures
  // carry their outline in the alpha channel, which cuts the plane out around the object.
  static const _OV3_MASK kAlphaCutOut = {OV3_MASK_ALPHA, OV3_MASK_CUT_OUT, {0, 0, 0}, 0, 0, {0, 0, 0}, 0};
  _OV3_DECAL_INSTANCE d{};
  d.flags = OV3_DECAL_TWO_SIDED;
  d.projection = OV3_DECAL_PLANAR;
  d.picture = &image->bitmap;
  // Without a fourth byte per pixel there is no mask, and the picture covers the whole rectangle.
  if (image->bitmap.bytes_per_pixel == 4) d.mask = const_cast<_OV3_MASK*>(&kAlphaCutOut);
  // The content picture holds its top row first (the bridge's rows reversed): it is laid from the
  // rectangle's upper-left corner downwards.
  for (int a = 0; a < 3; ++a) {
    d.origin[a] = image->corner[a] + p->height * image->up[a];
    d.U[a] = image->across[a];
    d.V[a] = -image->up[a];
    d.N[a] = image->normal[a];
  }
  d.u_scale = image->tile[0];
  d.v_scale = image->tile[1];
  d.Strength = image->intensity[0];
  d.kDr = image->intensity[1];
  d.document = p->document;
  ov_apply_decal(ray, surface, normal, &d);
  return 1;
}

OV3_API int ov_vdplane_intersect(_OV3_RAY* ray, _OV3_PRIM* prim, double tmin, double tmax) {
  _OV3_VDPLANE* p = plane_of(prim);
  const double h = dot3(p->normal, ray->direction);
  // Rejects rays parallel to the plane, and also the zero normal left by an eye directly above or
  // below the pivot.
  if (std::fabs(h) < 1e-10) return 0;
  const double t = -(dot3(p->normal, ray->origin) + p->d) / h;
  // Testing against ray->t keeps a nearer hit found earlier. Written as a negated whole, the test
  // also rejects a NaN t.
  if (!(ray->tmin <= t && t <= ray->t && t <= ray->tmax && tmin <= t && t <= tmax)) return 0;
  double P[3], offset[3];
  for (int a = 0; a < 3; ++a) {
    P[a] = ray->origin[a] + t * ray->direction[a];
    // Measured from the rectangle's centre, so one absolute value per axis checks both opposite
    // edges. Points exactly on an edge count as hits.
    offset[a] = P[a] - (p->corner[a] + 0.5 * (p->span_across[a] + p->span_up[a]));
  }
  if (std::fabs(dot3(offset, p->across)) > p->half_width || std::fabs(dot3(offset, p->up)) > p->half_height) return 0;
  // The ray is written only once every test has passed, so a miss leaves an earlier hit intact.
  ray->t = t;
  for (int a = 0; a < 3; ++a) {
    ray->hit_point[a] = P[a];
    ray->normal[a] = p->normal[a];
    ray->shading_normal[a] = p->normal[a];
  }
  ray->hit = prim;
  return 1;
}

OV3_API int ov_vdplane_draw(_OV3_PRIM* prim, int, INT_PTR, OV3_DRAW_ITEM_FN item, INT_PTR user) {
  _OV3_VDPLANE* p = plane_of(prim);
  float c[4][3], n[3];
  for (int a = 0; a < 3; ++a) {
    n[a] = static_cast<float>(p->normal[a]);
    for (int k = 0; k < 4; ++k) c[k][a] = static_cast<float>(p->draw_corners[k][a]);
  }
  const float* normals[3] = {n, n, n};
  // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way.
  static const int kTriangles[2][3] = {{0, 1, 2}, {2, 3, 0}};
  for (const auto& tri : kTriangles) {
    const float* corners[3] = {c[tri[0]], c[tri[1]], c[tri[2]]};
    _OV3_DRAW_ITEM record;
    ov_prim_draw_triangle(prim, corners, normals, static_cast<int>(user), &record);
    // The record is a local of this loop, so the callback must use or copy it before returning.
    item(&record);
  }
  return 1;
}
