// The decal list of an object (key 3100): one sub-group per decal, in list order. Older writers
// end a sub-group early (after item 21, 25, 27 or 29); the items they lack are derived or take
// their defaults.
#include "ov3/decal.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/object_properties.h"
#include "xdata_groups.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Azimuths and altitudes are in radians. A new decal spans from minus this value to plus it in
// both directions.
constexpr double kQuarterTurn = 0.785398163375;  // pi / 4 as the drawing files hold it
// Exactly half of kQuarterTurn. It is the altitude stop of a sub-group that ends after item 25.
constexpr double kEighthTurn = 0.3926990816875;
// The exponent 1/2.2, which takes a key colour to its byte form: 0.5 becomes about 0.73, stored as
// 186.
constexpr double kMaskGamma = 0.45454545454545453;

double length(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The unit vector from a to b; zero when the points coincide.
void unit_between(const double* a, const double* b, double* out) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double len = length(d);
  for (int i = 0; i < 3; ++i) out[i] = len != 0 ? d[i] / len : 0;
}

void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// A 0-1 value as a byte, rounded; values outside 0-1 (and not a number, as a negative colour
// raised to the gamma gives) are held to it first.
int to_byte(double v) {
  // Written as a negated test because a comparison with not-a-number is false, so that value also
  // ends up as 0.
  if (!(v > 0)) v = 0;
  if (v > 1) v = 1;
  return int(v * 255 + 0.5);
}

// Items 2-33 of one sub-group into a new decal.
void read_items(ov4::SubGroupReader& r, _OV3_DECAL& d, _OV3_MASK& mask) {
  // The path goes into both the decal's picture and its image map; ac_store_decal_list prefers the
  // image map's copy.
  if (r.text(d.picture.path, OV3_IMAGE_PATH_CHARS))
    ac_copy_wstring(d.picture.path, d.image_map->file_name, OV3_MAT_IMAGE_PATH_CHARS);
  // The && chain stops at the first item that cannot be read, so the fields after it keep what
  // ac_new_decal gave them. The order of the calls is the file format and must match
  // ac_store_decal_list.
  r.integer(&d.flags) && r.point(d.origin) && r.point(d.width_point) && r.point(d.height_point) &&
      r.point(d.third_point) && r.real(&d.azimuth_start) && r.real(&d.altitude_start) && r.real(&d.Strength) &&
      r.real(&d.Bump) && r.real(&d.kDr) && r.real(&d.kDt) && r.real(&d.kt) && r.real(&d.Ior) && r.real(&d.Atten) &&
      r.integer(&mask.type) && r.integer(&mask.flags) && r.point(mask.key_color) && r.real(&mask.range) &&
      r.real(&mask.blur);
  if (r.at_end()) {
    // Items 1-21 only: the axes come from the corners.
    unit_between(d.origin, d.width_point, d.U);
    unit_between(d.origin, d.height_point, d.V);
    // N needs U and V finished first. Corners at (0,0,0), (4,0,0) and (0,2,0) give U (1,0,0), V
    // (0,1,0) and N (0,0,1).
    cross(d.U, d.V, d.N);
    return;
  }
  r.point(d.U) && r.point(d.V) && r.point(d.N) && r.integer(&d.projection);
  if (r.at_end()) {
    // ac_new_decal set both stops to a quarter turn; a sub-group of this length takes the smaller
    // altitude stop instead.
    d.azimuth_stop = kQuarterTurn;
    d.altitude_stop = kEighthTurn;
    return;
  }
  r.real(&d.azimuth_stop) && r.real(&d.altitude_stop);
  if (r.at_end()) {
    d.height = 1;
    d.radius = 1;
    return;
  }
  r.real(&d.height) && r.real(&d.radius) && r.real(&d.Luminance);
  r.real(&d.nSh) && r.real(&d.kSh) && r.point(d.ColorSh);
}

}  // namespace

_OV3_DECAL* ac_new_decal(void) {
  // Zeroed memory leaves next null, which is what ends the list that ac_read_decal_list builds.
  auto* d = static_cast<_OV3_DECAL*>(ov_calloc(1, sizeof(_OV3_DECAL)));
  auto* map = static_cast<_OV3_MAT_IMAGE*>(ov_calloc(1, sizeof(_OV3_MAT_IMAGE)));
  auto* mask = static_cast<_OV3_MASK*>(ov_calloc(1, sizeof(_OV3_MASK)));
  // The decal, its image map and the mask are made together or not at all, so code that gets a
  // decal from here may follow image_map->mask without a test.
  if (!d || !map || !mask) {
    ov_free(d);
    ov_free(map);
    ov_free(mask);
    return nullptr;
  }
  d->image_map = map;
  map->mask = mask;
  mask->range = 0.1f;
  mask->range_byte = 25;
  d->Strength = 1.0f;
  d->kDr = 1.0f;
  d->Ior = 1.3f;
  d->azimuth_start = d->altitude_start = -kQuarterTurn;
  d->azimuth_stop = d->altitude_stop = kQuarterTurn;
  d->flags = 1;
  d->ColorSh[0] = d->ColorSh[1] = d->ColorSh[2] = 1.0f;
  d->projection = OV3_DECAL_PLANAR;
  return d;
}

_OV3_DECAL* ac_read_decal_list(resbuf* data, ac_xform transform) {
  _OV3_DECAL* first = nullptr;
  // tail points at the link to fill next, first the list head and then the last decal's next, so
  // file order is kept without a special case for the first decal.
  _OV3_DECAL** tail = &first;
  ov4::for_each_sub_group(data, OV4_KEY_OBJ_DECALS, [&](ov4::SubGroupReader& r) {
    _OV3_DECAL* d = ac_new_decal();
    if (!d) return;
    _OV3_MASK& mask = *d->image_map->mask;
    read_items(r, *d, mask);
    // The byte forms are not stored in the drawing; they are worked out again here, and only for a
    // mask that is in use.
    if (mask.type != 0) {
      for (int i = 0; i < 3; ++i) mask.key_bytes[i] = to_byte(std::pow(double(mask.key_color[i]), kMaskGamma));
      mask.range_byte = to_byte(mask.range);
    }
    // For a cylinder the distance from origin to height_point overrides the stored height. It is
    // measured before the transform below moves the points.
    if (d->projection == OV3_DECAL_CYLINDRICAL) {
      const double v[3] = {d->height_point[0] - d->origin[0], d->height_point[1] - d->origin[1],
                           d->height_point[2] - d->origin[2]};
      d->height = length(v);
    }
    if (transform) {
      for (double* p : {d->origin, d->width_point, d->height_point, d->third_point}) ov4::place_point(transform, p);
      for (double* v : {d->U, d->V, d->N}) ov4::place_direction(transform, v);
    }
    *tail = d;
    tail = &d->next;
  });
  return first;
}

int ac_store_decal_list(const _OV3_DECAL* first, resbuf* data) {
  // Stands in for a missing mask, so that every sub-group has the same number of items and the
  // later ones keep their places.
  static const _OV3_MASK kNoMask{};
  ov4::ItemList items;
  for (const _OV3_DECAL* d = first; d; d = d->next) {
    const _OV3_MAT_IMAGE* map = d->image_map;
    const _OV3_MASK& mask = map && map->mask ? *map->mask : kNoMask;
    items.open();
    items.text(map && map->file_name[0] ? map->file_name : d->picture.path);
    items.integer(d->flags);
    // In extended data, group 1011 is a position that moves, turns and scales with its object, and
    // 1013 is a direction that only turns and mirrors. Colours go out as 1010, which editing the
    // object leaves alone.
    for (const double* p : {d->origin, d->width_point, d->height_point, d->third_point}) items.point(1011, p);
    for (double v : {d->azimuth_start, d->altitude_start}) items.real(v);
    for (float v : {d->Strength, d->Bump, d->kDr, d->kDt, d->kt, d->Ior, d->Atten}) items.real(v);
    items.integer(mask.type);
    items.integer(mask.flags);
    items.point(1010, mask.key_color);
    items.real(mask.range);
    items.real(mask.blur);
    for (const double* v : {d->U, d->V, d->N}) items.point(1013, v);
    items.integer(d->projection);
    for (double v : {d->azimuth_stop, d->altitude_stop, d->height, d->radius}) items.real(v);
    for (float v : {d->Luminance, d->nSh, d->kSh}) items.real(v);
    items.point(1010, d->ColorSh);
    items.close();
  }
  return ac_xd_set_group(OV4_KEY_OBJ_DECALS, data, items.take());
}
