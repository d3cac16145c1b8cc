// Decals: copies and release of the host's records, the instances a primitive carries, projection of
// a hit into a decal's picture and the blend of the decal's surface into the resolved one.
#include "ov3/decal.h"
#include "materials/decal_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ov3/bitmap.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/ray.h"
#include "ov3/rpc_content.h"
#include "ov3/vdplane.h"

namespace {

// Both values are rounded slightly down. The same constants build an instance and map a hit, so
// stored ranges and measured angles agree.
constexpr double kTwoPi = 6.283185307;
constexpr double kHalfPi = 1.57079632675;

inline double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void cross3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
inline double distance3(const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(dot3(d, d));
}
// Normalises in place; false for a zero vector, which has no direction to test or frame.
inline bool normalise3(double v[3]) {
  const double length = std::sqrt(dot3(v, v));
  // Written as a negation so that a NaN length is refused as well.
  if (!(length > 0.0)) return false;
  for (int a = 0; a < 3; ++a) v[a] /= length;
  return true;
}
// Packs the axes as rows: entries 0 to 2 hold the u direction, 3 to 5 the v direction, 6 to 8 the
// normal. ov_apply_decal passes frame and frame + 3 to the relief step, so this order matters.
inline void set_frame(double* frame9, const double u[3], const double v[3], const double n[3]) {
  std::memcpy(frame9, u, 3 * sizeof(double));
  std::memcpy(frame9 + 3, v, 3 * sizeof(double));
  std::memcpy(frame9 + 6, n, 3 * sizeof(double));
}
inline bool in_unit(double x) { return x >= 0.0 && x < 1.0; }  // false for NaN as well

// A cut-out mask counts as two-sided even without the flag, so its holes apply whichever side the
// ray meets.
bool two_sided(const _OV3_DECAL_INSTANCE* d) {
  return (d->flags & OV3_DECAL_TWO_SIDED) || (d->mask && (d->mask->flags & OV3_MASK_CUT_OUT));
}

// The side test of the curved projections: the ray must meet the outside (or, projected from
// inside, the inside) of the surface through the hit.
bool faces_ray(const _OV3_DECAL_INSTANCE* d, const double radial[3], const double direction[3]) {
  if (two_sided(d)) return true;
  // radial points outwards, so a ray arriving from outside gives a negative b: -0.5 passes and 0.5
  // fails, and the inside flag reverses this. The tolerance lets grazing rays through.
  const double b = dot3(radial, direction);
  return (d->flags & OV3_DECAL_INSIDE) ? !(b < -1e-10) : !(b > 1e-10);
}

// u from the angle about the axis, with the azimuth range wrapped past 2 pi.
bool azimuth_u(const _OV3_DECAL_INSTANCE* d, const double dir[3], double* u) {
  // The length of dir cancels in atan2, so callers may pass a vector that is not normalised. With
  // a range of 5.5 to 6.783, a hit at 0.2 lies below the start, becomes 6.483 and gives u = 0.983
  // / 1.283 = 0.77.
  double angle = std::atan2(dot3(dir, d->V), dot3(dir, d->U));
  if (angle < 0.0) angle += kTwoPi;
  if (angle < d->azimuth_start) angle += kTwoPi;
  *u = d->u_scale * (angle - d->azimuth_start);
  if (!in_unit(*u)) return false;
  // Seen from inside, the picture would read backwards, so u is mirrored. Mirroring comes after
  // the range test and leaves u above 0 and at most 1.
  if (d->flags & OV3_DECAL_INSIDE) *u = 1.0 - *u;
  return true;
}

// Brings an angle pair into increasing order: -0.5 to 0.5 becomes 5.783 to 6.783 with a scale of
// 1. Equal angles become a full turn, so for angles within one turn the span divided by is
// positive.
void wrap_azimuths(double start, double stop, float* out_start, float* out_stop, double* u_scale) {
  if (start < 0.0) start += kTwoPi;
  if (stop < 0.0) stop += kTwoPi;
  if (stop <= start) stop += kTwoPi;
  *out_start = static_cast<float>(start);
  *out_stop = static_cast<float>(stop);
  *u_scale = 1.0 / (stop - start);
}

// Fills one instance from the host's record, leaving the link to the next one to
// ov_make_decal_node. When the mask cannot be allocated the result is null and the half-filled
// instance stays in the memory list.
_OV3_DECAL_INSTANCE* make_instance(_OV3_DOCUMENT* document, const _OV3_DECAL* decal, _OV3_MEMORY_LIST* memory) {
  auto* d = static_cast<_OV3_DECAL_INSTANCE*>(ov_new_initialized_object(memory, sizeof(_OV3_DECAL_INSTANCE)));
  if (!d) return nullptr;
  d->flags = decal->flags;
  d->projection = decal->projection;
  for (int a = 0; a < 3; ++a) {
    d->origin[a] = decal->origin[a];
    d->U[a] = decal->U[a];
    d->V[a] = decal->V[a];
    d->N[a] = decal->N[a];
    d->ColorSh[a] = decal->ColorSh[a];
  }
  d->Strength = decal->Strength;
  d->Bump = decal->Bump;
  d->kDr = decal->kDr;
  d->kDt = decal->kDt;
  d->kt = decal->kt;
  d->kSh = decal->kSh;
  d->nSh = decal->nSh;
  d->Ior = decal->Ior;
  d->Atten = decal->Atten;
  d->Luminance = decal->Luminance;
  d->document = document;

  // The host's request stays as the host made it; the loader writes the full path into its copy.
  _OV3_IMAGE_FILE request = decal->picture;
  // Without a document there is no bitmap table to read into. ov_apply_decal passes over an
  // instance whose picture is null.
  if (document)
    d->picture = ov_read_bitmap(&request, ov_bitmap_ui_not_cached() ? &document->material_bitmaps
                                                                     : &document->geometry_bitmaps);

  // The instance gets its own copy of the mask record and so does not point back into the host's
  // image map.
  const _OV3_MASK* mask = decal->image_map ? decal->image_map->mask : nullptr;
  if (mask && mask->type != OV3_MASK_NONE) {
    d->mask = static_cast<_OV3_MASK*>(ov_new_object(memory, sizeof(_OV3_MASK)));
    if (!d->mask) return nullptr;
    *d->mask = *mask;
  }

  switch (decal->projection) {
    case OV3_DECAL_CYLINDRICAL:
      wrap_azimuths(decal->azimuth_start, decal->azimuth_stop, &d->azimuth_start, &d->azimuth_stop, &d->u_scale);
      // v runs from 0 at the origin to 1 at the height point. A zero height gives an infinite
      // scale, and the products that follow from it fail the range test in ov_map_decal.
      d->v_scale = 1.0 / distance3(decal->height_point, decal->origin);
      break;
    case OV3_DECAL_SPHERICAL:
      wrap_azimuths(decal->azimuth_start, decal->azimuth_stop, &d->azimuth_start, &d->azimuth_stop, &d->u_scale);
      // Altitudes measured from the equator are shifted to start at the lower pole: -0.785 to
      // 0.785 becomes 0.785 to 2.356, with a scale of about 0.637. The scale is taken from the
      // stored floats because ov_map_decal subtracts the stored start.
      d->altitude_start = static_cast<float>(decal->altitude_start + kHalfPi);
      d->altitude_stop = static_cast<float>(decal->altitude_stop + kHalfPi);
      d->v_scale = 1.0 / (static_cast<double>(d->altitude_stop) - d->altitude_start);
      break;
    // Every projection but the two curved ones lands here. The vertex uv kinds do not multiply by
    // these scales when mapped, yet ov_apply_decal still takes them as frequencies for the texture
    // footprint.
    default:
      // A zero-length edge gives an infinite scale: the decal then never applies (ov_map_decal).
      d->u_scale = 1.0 / distance3(decal->width_point, decal->origin);
      d->v_scale = 1.0 / distance3(decal->height_point, decal->origin);
      break;
  }
  return d;
}

// Keeps the fraction after repeating: x = 0.75 with 3 tiles gives 2.25 and so 0.25. A count of 0
// means no tiling, the same as 1.
inline double tiled(double x, float tiles) {
  if (tiles == 0.0f || tiles == 1.0f) return x;
  const double t = tiles * x;
  return t - std::trunc(t);
}

}  // namespace

// The plain structure copy leaves next pointing at the original's successor; ov_dupe_decal_list
// overwrites it. The image map is duplicated because ov_free_decal releases it, and a shared one
// would be released twice.
OV3_API _OV3_DECAL* ov_dupe_decal(const _OV3_DECAL* decal) {
  if (!decal) return nullptr;
  auto* copy = static_cast<_OV3_DECAL*>(ov_malloc(sizeof(_OV3_DECAL)));
  if (!copy) return nullptr;
  *copy = *decal;
  if (decal->image_map) {
    copy->image_map = ov_dupe_mat_image_ex(decal->image_map, 1);
    if (!copy->image_map) {
      ov_free(copy);
      return nullptr;
    }
  }
  return copy;
}

OV3_API _OV3_DECAL* ov_dupe_decal_list(const _OV3_DECAL* first) {
  _OV3_DECAL* head = nullptr;
  // tail holds the address of the slot for the next copy, first head and then the next field of
  // the latest copy. This keeps the order and makes an empty list return null.
  _OV3_DECAL** tail = &head;
  for (const _OV3_DECAL* d = first; d; d = d->next) {
    _OV3_DECAL* copy = ov_dupe_decal(d);
    if (!copy) {
      // A half-made list would share the rest of the original's records: give back what was made.
      *tail = nullptr;
      ov_free_decal_list(head, 1);
      return nullptr;
    }
    *tail = copy;
    tail = &copy->next;
  }
  *tail = nullptr;
  return head;
}

// Releases one record and its image map without following next. Null counts as done.
OV3_API int ov_free_decal(_OV3_DECAL* decal, int force) {
  if (!decal) return 1;
  if (decal->image_map) ov_free_mat_image(decal->image_map, force);
  ov_free(decal);
  return 1;
}

OV3_API int ov_free_decal_list(_OV3_DECAL* first, int force) {
  while (first) {
    // The link is read before the record that holds it is released.
    _OV3_DECAL* next = first->next;
    ov_free_decal(first, force);
    first = next;
  }
  return 1;
}

// The instance comes from the document's own memory list and is linked to no node.
OV3_API _OV3_DECAL_INSTANCE* ov_make_decal_instance(_OV3_DOCUMENT* document, const _OV3_DECAL* decal) {
  if (!document || !decal) return nullptr;
  return make_instance(document, decal, document->group_a.memory);
}

_OV3_PRIM_ATTR_DECALS* ov_make_decal_node(_OV3_DOCUMENT* document, const _OV3_DECAL* first,
                                          _OV3_MEMORY_LIST* memory) {
  if (!first) return nullptr;
  auto* node = static_cast<_OV3_PRIM_ATTR_DECALS*>(ov_new_initialized_object(memory, sizeof(_OV3_PRIM_ATTR_DECALS)));
  if (!node) return nullptr;
  // ov_apply_decals finds the node by this kind.
  node->head.kind = OV3_ATTR_DECALS;
  _OV3_DECAL_INSTANCE** tail = &node->first;
  for (const _OV3_DECAL* d = first; d; d = d->next) {
    _OV3_DECAL_INSTANCE* instance = make_instance(document, d, memory);
    // One failure gives up the whole node rather than returning a list with a decal missing. What
    // was already made stays in the memory list.
    if (!instance) return nullptr;
    *tail = instance;
    tail = &instance->next;
  }
  return node;
}

OV3_API int ov_attach_decals(_OV3_DOCUMENT* document, _OV3_PRIM* prim, const _OV3_DECAL* first,
                             _OV3_ENTITY* entity) {
  // An empty list succeeds before the other arguments are looked at, so a caller without decals
  // needs no primitive or entity.
  if (!first) return 1;
  if (!prim || !entity || !prim->vft->add_attr) return 0;
  // The node is taken from the entity's memory list, so it must not be freed by itself.
  _OV3_PRIM_ATTR_DECALS* node = ov_make_decal_node(document, first, entity->memory);
  if (!node) return 0;
  prim->vft->add_attr(prim, &node->head);
  return 1;
}

// Narrows the hit's barycentric weights to float for the primitive's own interpolation. On failure
// uv2 is left untouched.
OV3_API int ov_get_uv_from_vertices(_OV3_RAY* ray, int set, double* uv2) {
  _OV3_PRIM* prim = ray ? ray->hit : nullptr;
  if (!prim || !prim->vft->get_vertex_uv) return 0;
  const float weights[3] = {static_cast<float>(ray->barycentric[0]), static_cast<float>(ray->barycentric[1]),
                            static_cast<float>(ray->barycentric[2])};
  float uv[2];
  if (!prim->vft->get_vertex_uv(prim, set, weights, uv)) return 0;
  uv2[0] = uv[0];
  uv2[1] = uv[1];
  return 1;
}

// Turns the hit point into picture coordinates and a local frame. Both outputs are to be used only
// when 1 is returned. The planar and curved cases go on to the tiling at the end; the vertex uv
// and RPC cases return on their own.
OV3_API int ov_map_decal(_OV3_DECAL_INSTANCE* d, _OV3_RAY* ray, double* uv2, double* frame9) {
  const double* P = ray->hit_point;
  const double* dir = ray->direction;
  double u = 0.0, v = 0.0;
  switch (d->projection) {
    case OV3_DECAL_PLANAR: {
      if (!std::isfinite(d->u_scale) || !std::isfinite(d->v_scale)) return 0;
      // A positive product means the ray travels along the normal and so arrives from behind.
      if (!two_sided(d) && dot3(d->N, dir) > 1e-10) return 0;
      const double rel[3] = {P[0] - d->origin[0], P[1] - d->origin[1], P[2] - d->origin[2]};
      const double epsilon = d->document ? d->document->grid_epsilon : 0.0;
      // A hit may lie up to ten grid epsilons behind the plane. With an epsilon of 0.001, a point
      // 0.005 behind passes and one 0.02 behind fails, while a point in front passes at any
      // distance.
      if (dot3(d->N, rel) < -10.0 * epsilon) return 0;
      u = dot3(d->U, rel) * d->u_scale;
      v = dot3(d->V, rel) * d->v_scale;
      if (!in_unit(u) || !in_unit(v)) return 0;
      set_frame(frame9, d->U, d->V, d->N);
      break;
    }
    case OV3_DECAL_CYLINDRICAL: {
      const double rel[3] = {P[0] - d->origin[0], P[1] - d->origin[1], P[2] - d->origin[2]};
      const double along = dot3(rel, d->N);
      // Taking the axial part away leaves the direction straight out from the axis, which serves
      // as the surface normal for the side test and the frame.
      double R[3] = {rel[0] - along * d->N[0], rel[1] - along * d->N[1], rel[2] - along * d->N[2]};
      if (!normalise3(R)) return 0;  // on the axis: no side and no angle
      if (!faces_ray(d, R, dir)) return 0;
      if (!azimuth_u(d, rel, &u)) return 0;
      v = along * d->v_scale;
      if (!in_unit(v)) return 0;
      double across[3];
      cross3(d->N, R, across);
      set_frame(frame9, across, d->N, R);
      break;
    }
    case OV3_DECAL_SPHERICAL: {
      double dn[3] = {P[0] - d->origin[0], P[1] - d->origin[1], P[2] - d->origin[2]};
      if (!normalise3(dn)) return 0;
      if (!faces_ray(d, dn, dir)) return 0;
      if (!azimuth_u(d, dn, &u)) return 0;
      const double a = dot3(dn, d->U), b = dot3(dn, d->V), c = dot3(dn, d->N);
      // Dividing by the length in the decal's own axes allows for axes that are not exactly unit.
      // The clamp keeps rounding from pushing the sine past 1, where asin would give NaN.
      const double length = std::sqrt(a * a + b * b + c * c);
      double s = c;
      if (length != 0.0) s /= length;
      s = std::clamp(s, -1.0, 1.0);
      // For the range 0.785 to 2.356, a point on the equator gives (0 + 1.571 - 0.785) * 0.637 =
      // 0.5, the middle of the picture.
      v = (std::asin(s) + kHalfPi - d->altitude_start) * d->v_scale;
      if (!in_unit(v)) return 0;
      double across[3], up[3];
      // across runs around the axis and up runs over the sphere towards N. Both shorten towards
      // the poles, where N and dn become parallel.
      cross3(d->N, dn, across);
      cross3(dn, across, up);
      set_frame(frame9, across, up, dn);
      break;
    }
    case OV3_DECAL_UV_SET0:
    case OV3_DECAL_UV_SET1: {
      double uv[2];
      // The difference of the two projection values is used as the number of the uv set, so SET1
      // must stay one above SET0.
      if (!ov_get_uv_from_vertices(ray, d->projection - OV3_DECAL_UV_SET0, uv)) return 0;
      uv2[0] = uv[0];
      uv2[1] = uv[1];
      double a[3], b[3];
      // Vertex coordinates bring no directions with them, so the frame is built around the normal
      // alone. They are neither range tested nor tiled here.
      ov_make_axes(ray->oriented_normal, a, b, 1e-6);
      set_frame(frame9, a, b, ray->oriented_normal);
      return 1;
    }
    case OV3_DECAL_RPC:
      return ov_rpc_decal_uv(d, ray, uv2, 1, frame9);
    default:
      return 0;
  }
  uv2[0] = tiled(u, d->TileX);
  uv2[1] = tiled(v, d->TileY);
  return 1;
}

// Maps the hit, samples the picture, builds a second surface from the decal and blends it over the
// first. A return of 0 leaves surface and normal as they were.
OV3_API int ov_apply_decal(_OV3_RAY* ray, _OV3_SURFACE* surface, double* normal, _OV3_DECAL_INSTANCE* d) {
  const _OV3_BITMAP* picture = d->picture;
  if (!picture || !picture->pixels) return 0;
  double uv[2], frame[9];
  const int mapped = d->projection_routine ? d->projection_routine(d, ray, uv, frame) : ov_map_decal(d, ray, uv, frame);
  // Host routines are outside code: a point that is not a number never reaches the sampler.
  if (!mapped || !std::isfinite(uv[0]) || !std::isfinite(uv[1])) return 0;

  const double frequency[2] = {d->u_scale, d->v_scale};
  int level = 0;
  double fraction = 0.0;
  ov_mip_level_select(ov_texture_footprint(ray, frequency, picture), &level, &fraction, picture->level_count);
  double sample[4];
  ov_sample_mipmap(picture, uv, level, fraction, sample);

  // m takes the decal away and c makes a hole. With an ordinary mask a value of 0.25 leaves three
  // quarters of the decal's weight. With a cut-out the value moves to c, and the decal keeps its
  // weight so that the hole takes full effect.
  double m = 0.0, c = 0.0;
  if (d->mask && d->mask->type != OV3_MASK_NONE) {
    float value = 0.0f;
    ov_mask_value_of_sample(picture, d->mask, sample, &value);
    m = value;
    if (d->mask->flags & OV3_MASK_CUT_OUT) {
      c = m;
      m = 0.0;
    }
  }

  float color[3] = {static_cast<float>(sample[0]), static_cast<float>(sample[1]), static_cast<float>(sample[2])};
  // Done after the mask has read the sample, so the mask sees the picture's stored values.
  ov_degamma_color(color);

  _OV3_SURFACE blend[2];
  // surface is also the output of the blend, so its present state is copied first.
  blend[0] = *surface;
  _OV3_SURFACE& T = blend[1];
  ov_void_surface(&T);
  for (int i = 0; i < 3; ++i) {
    T.DiffuseReflectionColor[i] = T.DiffuseTransmissionColor[i] = T.SpecularTransmissionColor[i] = color[i];
    T.SpecularReflectionColor[i] = (d->flags & OV3_DECAL_SPECULAR_COLOR) ? color[i] : 1.0f;
  }
  T.SelfLuminance = d->Luminance;
  // The four shares divide the light completely: kt = 0.2, kDr = 0.75 and kDt = 0.5 give 0.6, 0.2,
  // 0.1 and 0.1, which add up to 1.
  T.DiffuseReflectance = (1.0f - d->kt) * d->kDr;
  T.SpecularReflectance = (1.0f - d->kt) * (1.0f - d->kDr);
  T.SpecularTransmission = (1.0f - d->kDt) * d->kt;
  T.DiffuseTransmission = d->kt * d->kDt;
  // An exact comparison: the bit is carried over only when it is the sole flag set.
  if (surface->flags == 2) T.flags |= 2;
  if (d->nSh > 1.0f) {
    std::memcpy(T.HighlightColor, d->ColorSh, sizeof T.HighlightColor);
    T.HighlightExponent = d->nSh;
    T.Highlight = (T.SpecularReflectance + T.DiffuseReflectance) * d->kSh;
  } else {
    T.Highlight = T.SpecularReflectance;
    std::memcpy(T.HighlightColor, T.SpecularReflectionColor, sizeof T.HighlightColor);
    // Without an exponent of its own, the decal gets one from its diffuse share: 1 when fully
    // diffuse, 76 at 0.75 and 301 when fully specular.
    T.HighlightExponent = (1.0f - d->kDr) * 300.0f + 1.0f;
  }
  if (c != 0.0) {
    // A full hole, c = 1, passes everything straight through uncoloured and reflects nothing. At c
    // = 0.5 both reflectances are halved and at least half the light passes.
    T.SpecularTransmission = static_cast<float>(std::max<double>(T.SpecularTransmission, c));
    T.DiffuseTransmission = std::max(d->kt - T.SpecularTransmission, 0.0f);
    T.SpecularTransmissionColor[0] = T.SpecularTransmissionColor[1] = T.SpecularTransmissionColor[2] = 1.0f;
    T.SpecularReflectance = static_cast<float>(T.SpecularReflectance * (1.0 - c));
    T.DiffuseReflectance = static_cast<float>(T.DiffuseReflectance * (1.0 - c));
  }
  T.IOR = 1.0f;

  // Starting from the incoming normal makes the normal blend change nothing when no relief is
  // found.
  double tilted[3] = {normal[0], normal[1], normal[2]};
  if (d->Bump != 0.0f && picture->width > 0 && picture->height > 0) {
    // The clamp maps a coordinate of exactly 1 to the last pixel: 256 * 1.0 becomes 255. Vertex
    // coordinates outside the unit range end at the edge as well.
    const int x = std::clamp(static_cast<int>(picture->width * uv[0]), 0, picture->width - 1);
    const int y = std::clamp(static_cast<int>(picture->height * uv[1]), 0, picture->height - 1);
    const int flipped[2] = {0, 0};
    double out[3];
    // Only the sign of Bump goes in here, choosing raised or sunken; its size becomes the weight
    // of the tilted normal below.
    if (ov_image_relief(picture, x, y, OV3_TILE_CLAMP, flipped, d->Bump > 0.0f ? 1.0 : -1.0, frame, frame + 3,
                        normal, out))
      std::memcpy(tilted, out, sizeof out);
  }

  // A strength of 0.8 under a mask value of 0.25 gives the decal 0.6 and the surface below 0.4.
  // The normal is weighted by Bump alone.
  const double p = (1.0 - m) * d->Strength;
  const double bump = std::fabs(d->Bump);
  const double surface_weights[2] = {1.0 - p, p};
  const double normal_weights[2] = {1.0 - bump, bump};
  const double original[3] = {normal[0], normal[1], normal[2]};
  ov_blend_surfaces(blend, surface, original, tilted, normal, surface_weights, normal_weights);
  // Set after the blend, which writes surface.
  if (c != 0.0) surface->flags |= OV3_SURFACE_DECAL_CUT;
  return 1;
}

OV3_API int ov_apply_decal_list(_OV3_RAY* ray, _OV3_SURFACE* surface, double* normal, _OV3_DECAL_INSTANCE* first) {
  // Each decal blends over the result of those before it, so the last in the list lies on top. A
  // decal that misses does not stop the rest.
  for (_OV3_DECAL_INSTANCE* d = first; d; d = d->next) ov_apply_decal(ray, surface, normal, d);
  return 1;
}

OV3_API int ov_apply_decals(_OV3_RAY* ray, _OV3_SURFACE* surface, double* normal) {
  _OV3_PRIM* prim = ray ? ray->hit : nullptr;
  // Having nothing to decorate counts as success.
  if (!prim || !prim->vft->get_attr_list) return 1;
  for (_OV3_PRIM_ATTR* node = prim->vft->get_attr_list(prim); node; node = node->next) {
    if (node->kind != OV3_ATTR_DECALS && node->kind != OV3_ATTR_VD_DECALS) continue;
    // A content plane's picture shares kind 3 with decal lists; the plane tells its own node apart.
    if (node->kind == OV3_ATTR_DECALS && ov_vdplane_apply_image(ray, node, surface, normal)) continue;
    // The cast relies on head being the first member of the decal node, as the node was attached
    // through its head.
    ov_apply_decal_list(ray, surface, normal, reinterpret_cast<_OV3_PRIM_ATTR_DECALS*>(node)->first);
  }
  return 1;
}
