// OV3_GETDECALS and OV3_SETDECALS: an entity's decals (key 3100 of its "Orvista3" data) as LISP
// lists, and the record between a list and the core's decal.
#include "lisp_decals.h"

#include "acdbads.h"
#include "aced.h"
#include "lisp_functions.h"
#include "ov3/decal.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/xdata.h"

#include <algorithm>
#include <cmath>

namespace ov4 {
namespace {

// kEncode takes a linear mask colour to the form carried in the list and in key_bytes, kDecode
// takes it back. The two exponents must stay reciprocal, or a colour would drift each time a list
// is read and written back.
constexpr double kEncode = 0.45454545;  // 1 / 2.2
constexpr double kDecode = 2.2;

// Kinds of list element a decal description is made of. The order in kItems is shared with the
// case numbers and pointer table in store_item and with the acutBuildList call in
// ac_core_decal_to_lisp; moving an item means changing all three.
enum class Item : unsigned char { Text, Int, Point, Real };
// The type of each item, in order.
constexpr Item kItems[kLispDecalItems] = {
    Item::Text, Item::Int,  Item::Point, Item::Point, Item::Point, Item::Real, Item::Real,  Item::Real, Item::Real,
    Item::Real, Item::Real, Item::Int,   Item::Real,  Item::Real,  Item::Real, Item::Real,  Item::Int,  Item::Int,
    Item::Point, Item::Real, Item::Real, Item::Real,  Item::Real,  Item::Point, Item::Real, Item::Real, Item::Real};

// Integers are accepted as short or long and points as 2D or 3D, but a Real takes RTREAL alone: 1
// written where 1.0 is expected does not match, and ac_read_lisp_decals stops taking items there.
bool matches(Item item, const resbuf* r) {
  switch (item) {
    case Item::Text: return r->restype == RTSTR;
    case Item::Int: return r->restype == RTSHORT || r->restype == RTLONG;
    case Item::Point: return r->restype == RT3DPOINT || r->restype == RTPOINT;
    case Item::Real: return r->restype == RTREAL;
  }
  return false;
}

int int_of(const resbuf* r) { return r->restype == RTLONG ? int(r->resval.rlong) : r->resval.rint; }

// A 2D point carries no z of its own, so z becomes 0 instead of being read from the element.
void point_of(const resbuf* r, double* out) {
  out[0] = r->resval.rpoint[0];
  out[1] = r->resval.rpoint[1];
  out[2] = r->restype == RTPOINT ? 0.0 : r->resval.rpoint[2];
}

void floats_of(const resbuf* r, float* out) {
  double p[3];
  point_of(r, p);
  for (int i = 0; i < 3; ++i) out[i] = float(p[i]);
}

// Puts item n (from 0) of the description into the record; false for an image name too long.
bool store_item(int n, const resbuf* r, ac_lisp_decal& d) {
  // Targets of the Real items, indexed by item number. The null slots are the items the switch
  // below handles and returns from, so the final assignment never reaches one.
  float* const reals[kLispDecalItems] = {nullptr,     nullptr,     nullptr,       nullptr,      nullptr,       &d.a,
                                         &d.b,        &d.c,        &d.d,          &d.strength,  &d.bump,       nullptr,
                                         &d.radius,   &d.v_squared, &d.kt,        &d.kDt,       nullptr,       nullptr,
                                         nullptr,     &d.mask_range, &d.mask_blur, &d.kSh,      &d.nSh,        nullptr,
                                         &d.ior,      &d.attenuation, &d.luminance};
  switch (n) {
    case 0:
      // A longer name is refused, not cut, since a shortened path would name another file. The
      // false makes ac_read_lisp_decals drop the whole list and return -1.
      if (lstrlenW(r->resval.rstring) > kDecalImageUnits) return false;
      ac_copy_wstring(r->resval.rstring, d.image, 256);
      return true;
    case 1: d.projection = int_of(r); return true;
    case 2: point_of(r, d.origin); return true;
    case 3: point_of(r, d.axis1); return true;
    case 4: point_of(r, d.axis2); return true;
    case 11: d.flags = int_of(r); return true;
    case 16: d.mask_type = int_of(r); return true;
    case 17: d.mask_flags = int_of(r); return true;
    case 18: floats_of(r, d.mask_color); return true;
    case 23: floats_of(r, d.shine_color); return true;
    default: break;
  }
  // Item 14 is v; the record keeps its square.
  *reals[n] = n == 13 ? float(r->resval.rreal * r->resval.rreal) : float(r->resval.rreal);
  return true;
}

double distance(const double* a, const double* b) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// A 0-1 value as a rounded byte; values outside (and a negative colour's gamma, not a number) are
// held to 0-1 first.
int to_byte(double v) {
  // Written as a negated test so that a NaN, for which every comparison is false, also becomes 0.
  if (!(v > 0)) v = 0;
  if (v > 1) v = 1;
  return int(v * 255 + 0.5);
}

// Links item after the last node and moves tail to the new end. item may be a whole chain, as
// acutBuildList returns; if it is null, tail stays where it was and the list is unchanged.
void append(resbuf** tail, resbuf* item) {
  (*tail)->rbnext = item;
  while ((*tail)->rbnext) *tail = (*tail)->rbnext;
}

// The entity of the first argument and its "Orvista3" data: 0, or the error code.
int read_entity(const resbuf* p, ads_name ent, resbuf** chain) {
  // Codes: 1 for a missing argument, 2 for one that is not an entity name, 5 when acdbEntGetX
  // gives nothing. On 0 the caller owns the chain and must release it with acutRelRb.
  if (!p) return 1;
  if (p->restype != RTENAME) return 2;
  ads_name_set(p->resval.rlname, ent);
  *chain = acdbEntGetX(ent, RegappRb());
  return *chain ? 0 : 5;
}

}  // namespace

// Gives the values an item keeps when the list ends before it. The memory is zeroed, so fields not
// set here, next among them, start at 0. Null when out of memory; otherwise released with
// ac_free_lisp_decals.
ac_lisp_decal* ac_new_lisp_decal() {
  auto* d = static_cast<ac_lisp_decal*>(ov_calloc(1, sizeof(ac_lisp_decal)));
  if (!d) return nullptr;
  ac_copy_wstring(u"Unnamed.jpg", d->image, 256);
  d->axis1[0] = 1;
  d->axis2[1] = 1;
  d->c = d->d = 1;
  d->strength = 1;
  d->flags = 1;
  d->radius = 1;
  d->mask_range = 0.1f;
  d->kSh = 1;
  d->shine_color[0] = d->shine_color[1] = d->shine_color[2] = 1;
  d->ior = 1.3f;
  return d;
}

void ac_free_lisp_decals(ac_lisp_decal* first) {
  while (first) {
    ac_lisp_decal* next = first->next;
    ov_free(first);
    first = next;
  }
}

// p is the bracket opening the outer list. Returns 1 when read, 0 when the chain ends inside a
// description, and -1 for an image name too long or lack of memory. Only on 1 can *out hold
// records, which the caller then frees; a list without descriptions gives 1 and null.
int ac_read_lisp_decals(const resbuf* p, ac_lisp_decal** out) {
  *out = nullptr;
  ac_lisp_decal** tail = out;
  p = p ? p->rbnext : nullptr;
  while (p && p->restype == RTLB) {
    ac_lisp_decal* d = ac_new_lisp_decal();
    if (!d) break;
    *tail = d;
    // The record is linked before it is filled, so freeing *out on a failure below also frees the
    // half-read one.
    tail = &d->next;
    p = p->rbnext;
    // Reading stops at the first element of another type than the next item's (normally the
    // description's closing bracket); the items from there keep their defaults.
    for (int n = 0; n < kLispDecalItems && p && matches(kItems[n], p); ++n, p = p->rbnext)
      if (!store_item(n, p, *d)) {
        ac_free_lisp_decals(*out);
        *out = nullptr;
        return -1;
      }
    if (!p) {
      ac_free_lisp_decals(*out);
      *out = nullptr;
      return 0;
    }
    // Steps over the element that ended the description, so that p stands on the next opening
    // bracket or on the end of the outer list.
    p = p->rbnext;
  }
  if (p && p->restype == RTLB) {  // out of memory
    ac_free_lisp_decals(*out);
    *out = nullptr;
    return -1;
  }
  return 1;
}

// Builds a new core decal, owned by the caller, or returns null if none can be made. ac_new_decal
// has to supply image_map and its mask, as both are written through directly.
_OV3_DECAL* ac_lisp_decal_to_core(const ac_lisp_decal* l) {
  _OV3_DECAL* d = ac_new_decal();
  if (!d) return nullptr;
  ac_copy_wstring(l->image, d->image_map->file_name, OV3_MAT_IMAGE_PATH_CHARS);
  d->projection = l->projection;
  d->flags = l->flags;
  std::copy(l->origin, l->origin + 3, d->origin);
  std::copy(l->axis1, l->axis1 + 3, d->U);
  std::copy(l->axis2, l->axis2 + 3, d->V);
  // The normal is axis1 x axis2, unnormalised: (1,0,0) and (0,1,0) give (0,0,1). Swapping the axes
  // turns it round.
  d->N[0] = l->axis1[1] * l->axis2[2] - l->axis1[2] * l->axis2[1];
  d->N[1] = l->axis1[2] * l->axis2[0] - l->axis1[0] * l->axis2[2];
  d->N[2] = l->axis1[0] * l->axis2[1] - l->axis1[1] * l->axis2[0];
  // Items a to d depend on the projection: start and stop angles for a sphere; for a cylinder a
  // and c are angles and d the height; otherwise c and d are width and height along the axes, and
  // a and b are unused.
  if (l->projection == OV3_DECAL_SPHERICAL) {
    d->azimuth_start = l->a;
    d->altitude_start = l->b;
    d->azimuth_stop = l->c;
    d->altitude_stop = l->d;
    d->radius = l->radius;
  } else if (l->projection == OV3_DECAL_CYLINDRICAL) {
    // With origin (0,0,0), axis2 (0,1,0) and d = 5 this gives (0,5,0). ac_core_decal_to_lisp gets
    // d back as the distance from the origin, which equals it for a unit axis and a d that is not
    // negative.
    for (int i = 0; i < 3; ++i) d->height_point[i] = l->origin[i] + l->axis2[i] * l->d;
    d->height = l->d;
    d->radius = l->radius;
    d->azimuth_start = l->a;
    d->azimuth_stop = l->c;
  } else {
    for (int i = 0; i < 3; ++i) {
      d->width_point[i] = l->origin[i] + l->axis1[i] * l->c;
      d->height_point[i] = l->origin[i] + l->axis2[i] * l->d;
    }
  }
  d->Strength = l->strength;
  d->Bump = l->bump;
  d->kt = l->kt;
  d->kDt = l->kDt;
  d->kSh = l->kSh;
  d->nSh = l->nSh;
  // v = 0.5 arrives as v_squared 0.25 and gives kDr 0.75; the way back takes sqrt(1 - 0.75) = 0.5.
  d->kDr = 1.0f - l->v_squared;
  _OV3_MASK& mask = *d->image_map->mask;
  mask.type = l->mask_type;
  mask.flags = l->mask_flags;
  // The list carries the mask colour encoded (as OV3_GETDECALS gives it); the record keeps it
  // linear, so a list read and written back keeps its colour.
  for (int i = 0; i < 3; ++i) {
    mask.key_color[i] = l->mask_color[i] > 0 ? float(std::pow(double(l->mask_color[i]), kDecode)) : 0.0f;
    // The bytes hold the encoded colour, not the linear one: 0.2 in the list is kept as about
    // 0.029 and gives byte 51.
    mask.key_bytes[i] = to_byte(std::pow(double(mask.key_color[i]), kEncode));
  }
  mask.range = l->mask_range;
  mask.blur = l->mask_blur;
  mask.range_byte = to_byte(l->mask_range);
  std::copy(l->shine_color, l->shine_color + 3, d->ColorSh);
  d->Ior = l->ior;
  d->Atten = l->attenuation;
  d->Luminance = l->luminance;
  return d;
}

void ac_core_decal_to_lisp(const _OV3_DECAL* d, resbuf** tail) {
  // An all-zero mask stands in when the decal has no image map or no mask, so the list still has
  // all its items.
  static const _OV3_MASK kNoMask{};
  const _OV3_MAT_IMAGE* map = d->image_map;
  const _OV3_MASK& mask = map && map->mask ? *map->mask : kNoMask;
  WCHAR name[kDecalImageUnits + 1];
  ac_copy_wstring(map && map->file_name[0] ? map->file_name : d->picture.path, name, kDecalImageUnits + 1);
  const int kind = d->projection;
  const bool around = kind == OV3_DECAL_CYLINDRICAL || kind == OV3_DECAL_SPHERICAL;
  const bool sphere = kind == OV3_DECAL_SPHERICAL;
  const double a = around ? d->azimuth_start : 0.0;
  const double b = sphere ? d->altitude_start : 0.0;
  const double c = around ? d->azimuth_stop : distance(d->origin, d->width_point);
  // For a plane or a cylinder the height is measured from the stored points, so it is never
  // negative.
  const double e = sphere ? d->altitude_stop : distance(d->origin, d->height_point);
  double mask_colour[3], shine[3];
  for (int i = 0; i < 3; ++i) {
    mask_colour[i] = mask.key_color[i] > 0 ? std::pow(double(mask.key_color[i]), kEncode) : 0.0;
    shine[i] = d->ColorSh[i];
  }
  // The arguments are variadic and unchecked: each value must have the type its code announces,
  // hence the casts to short and double, and RTNONE must end them. A kDr above 1 is held so that v
  // becomes 0 and not a NaN.
  append(tail, acutBuildList(RTLB, RTSTR, name, RTSHORT, short(kind), RT3DPOINT, d->origin, RT3DPOINT, d->U,
                             RT3DPOINT, d->V, RTREAL, a, RTREAL, b, RTREAL, c, RTREAL, e, RTREAL, double(d->Strength),
                             RTREAL, double(d->Bump), RTSHORT, short(d->flags), RTREAL, d->radius, RTREAL,
                             std::sqrt(std::max(0.0, 1.0 - double(d->kDr))), RTREAL, double(d->kt), RTREAL,
                             double(d->kDt), RTSHORT, short(mask.type), RTSHORT, short(mask.flags), RT3DPOINT,
                             mask_colour, RTREAL, double(mask.range), RTREAL, double(mask.blur), RTREAL,
                             double(d->kSh), RTREAL, double(d->nSh), RT3DPOINT, shine, RTREAL, double(d->Ior), RTREAL,
                             double(d->Atten), RTREAL, double(d->Luminance), RTLE, RTNONE));
}

int ads_ov3_getdecals() {
  ads_name ent;
  resbuf* chain = nullptr;
  if (const int code = read_entity(acedGetArgs(), ent, &chain)) return ac_lisp_error(code);
  enter_ov();
  _OV3_DECAL* decals = ac_read_decal_list(chain, nullptr);
  acutRelRb(chain);
  int answer;
  if (!decals) {
    answer = acedRetNil();
  } else {
    // A dummy first node on the stack spares append a case for the empty list. The real list
    // starts at head.rbnext, and only that part may be released.
    resbuf head{};
    resbuf* tail = &head;
    append(&tail, acutBuildList(RTLB, RTNONE));
    for (const _OV3_DECAL* d = decals; d; d = d->next) ac_core_decal_to_lisp(d, &tail);
    append(&tail, acutBuildList(RTLE, RTNONE));
    answer = acedRetList(head.rbnext);
    acutRelRb(head.rbnext);
    ov_free_decal_list(decals, 1);
  }
  leave_ov();
  return answer;
}

// Arguments are an entity and either nil or a list of decals. All checks and the parsing come
// before enter_ov, so a bad list leaves the entity untouched.
int ads_ov3_setdecals() {
  const resbuf* p = acedGetArgs();
  ads_name ent;
  resbuf* chain = nullptr;
  int code = p ? (p->rbnext ? 0 : 1) : 1;
  if (!code && p->restype != RTENAME) code = 2;
  const resbuf* list = code ? nullptr : p->rbnext;
  if (!code && list->restype != RTNIL && list->restype != RTLB) code = 2;
  if (!code) code = read_entity(p, ent, &chain);
  ac_lisp_decal* described = nullptr;
  // nil skips the parsing and leaves described null, so a null list is stored below. On failure
  // the reader has already freed its records, leaving just the chain to release.
  if (!code && list->restype == RTLB && ac_read_lisp_decals(list, &described) != 1) code = 2;
  if (code) {
    acutRelRb(chain);
    return ac_lisp_error(code);
  }
  enter_ov();
  _OV3_DECAL* first = nullptr;
  _OV3_DECAL** tail = &first;
  for (const ac_lisp_decal* l = described; l; l = l->next)
    if (_OV3_DECAL* d = ac_lisp_decal_to_core(l)) {
      *tail = d;
      tail = &d->next;
    }
  ac_free_lisp_decals(described);
  // The new list goes into the entity's existing data chain, which acdbEntMod then writes back;
  // the decals themselves stay owned here and are freed next.
  ac_store_decal_list(first, chain);
  if (first) ov_free_decal_list(first, 1);
  const int written = acdbEntMod(chain);
  acutRelRb(chain);
  leave_ov();
  return written == RTNORM ? acedRetT() : ac_lisp_error(5);
}

}  // namespace ov4
