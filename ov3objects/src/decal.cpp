// Decals: the toolkit's settings, the core decal record made for an entity of a document, the hit
// callback that hands every hit to the decal's Map, and the editor.
//
// A record points back to its decal, and the decal must not be called once it is gone: every record
// made is listed with its decal and document, and whichever of the two goes first unhooks the
// records (their owner and routine cleared, so they map with the core's own projection).
#include "ov3objects/decal.h"

#include "core_entry.h"
#include "mask_record.h"
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/ray.h"
#include "ov3objects/document.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// One entry for each record CoreRecord has made. The pointers own nothing: the entry only lets a
// departing decal or document find the records it must unhook.
struct Hooked {
  COv3Decal* decal;
  COv3Doc* doc;
  _OV3_DECAL_INSTANCE* record;
};

// Guards the list below; hold it for every use of hooked(). It is not recursive, so code that
// already holds it must not destroy a decal or call ov3_decals_forget_document.
std::mutex g_hooked_lock;
// Built at first use, so it does not depend on the order in which static objects of other files
// are constructed.
std::vector<Hooked>& hooked() {
  static std::vector<Hooked> list;
  return list;
}

// Writes into the record, so the pool that holds it must still exist. That is why
// RemoveAllGeometry forgets the document's decals before it frees the memory.
void unhook(_OV3_DECAL_INSTANCE* record) {
  record->owner = nullptr;
  record->projection_routine = nullptr;
}

// Called by the core for each hit on an entity carrying the record.
int decal_hit(_OV3_DECAL_INSTANCE* record, _OV3_RAY* ray, double* uv, double* frame) {
  auto* decal = static_cast<COv3Decal*>(record->owner);
  // An unhooked record has no owner left to ask, so the core's own projection answers.
  if (!decal) return ov_map_decal(record, ray, uv, frame);
  double point[3];
  const _OV3_DOCUMENT* d = record->document;
  for (int a = 0; a < 3; ++a)
    point[a] = d ? (ray->hit_point[a] + d->origin[a]) * d->inverse_scale : ray->hit_point[a];
  int flag = 0;
  const int mapped = decal->Map(point, record, ray, uv, reinterpret_cast<double(*)[3]>(frame), flag);
  if (mapped < 1) return 0;
  // Zero or less from Map means no mapping and has already returned 0. Any positive result becomes
  // 1, or 2 when Map has set the flag.
  return flag ? 2 : 1;
}

// The result must not share storage with either input, because out is written while a and b are
// still being read.
void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Turns a span into a scale factor: 0.5 gives 2. An empty or reversed span gives 0, which avoids a
// division by zero or a negative scale.
double reciprocal_above(double v) { return v > 1e-10 ? 1.0 / v : 0.0; }

// Changes the caller's vector as well as the stored copy: (0, 3, 4) becomes (0, 0.6, 0.8) in both.
// A zero vector has no direction and is stored as it is.
int normalise_in_place(double v[3], double stored[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length != 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
  std::memcpy(stored, v, 3 * sizeof(double));
  return 1;
}

// These must match the functions bound by name in Edit, since the cast from the looked-up address
// checks nothing.
typedef int (*EditDecalFn)(HWND, _OV3_DECAL*);
typedef int (*FlagFn)(int);

}  // namespace

COv3Decal::~COv3Decal() {
  std::lock_guard<std::mutex> lock(g_hooked_lock);
  auto& list = hooked();
  // Unhook before erasing: remove_if shifts the entries, and afterwards the records could no
  // longer be found through the list.
  for (Hooked& h : list)
    if (h.decal == this) unhook(h.record);
  list.erase(std::remove_if(list.begin(), list.end(), [this](const Hooked& h) { return h.decal == this; }), list.end());
}

// The document's counterpart of the destructor: the decals live on, but their records in this
// document lose them. It is called before the geometry pool is freed, and also when a document
// lets go of a core document it does not own.
void ov3_decals_forget_document(COv3Doc* doc) {
  std::lock_guard<std::mutex> lock(g_hooked_lock);
  auto& list = hooked();
  for (Hooked& h : list)
    if (h.doc == doc) unhook(h.record);
  list.erase(std::remove_if(list.begin(), list.end(), [doc](const Hooked& h) { return h.doc == doc; }), list.end());
}

// ---- Settings --------------------------------------------------------------------------------------

#define OV3_DECAL_VALUE(Set, Get, Type, field) \
  int COv3Decal::Set(Type value) {             \
    field = value;                             \
    return 1;                                  \
  }                                            \
  Type COv3Decal::Get() { return field; }
// The setters store what they get without checking it. Sizes, angle spans and tile counts too
// small to use are dealt with in CoreRecord, when the record is made.
OV3_DECAL_VALUE(SetProjection, Projection, int, projection_)
OV3_DECAL_VALUE(SetFlags, Flags, int, flags_)
OV3_DECAL_VALUE(SetWidth, Width, double, width_)
OV3_DECAL_VALUE(SetHeight, Height, double, height_)
OV3_DECAL_VALUE(SetRadius, Radius, double, radius_)
OV3_DECAL_VALUE(SetTileX, TileX, float, tile_x_)
OV3_DECAL_VALUE(SetTileY, TileY, float, tile_y_)
OV3_DECAL_VALUE(SetAzimuthStart, AzimuthStart, float, azimuth_start_)
OV3_DECAL_VALUE(SetAzimuthStop, AzimuthStop, float, azimuth_stop_)
OV3_DECAL_VALUE(SetAltitudeStart, AltitudeStart, float, altitude_start_)
OV3_DECAL_VALUE(SetAltitudeStop, AltitudeStop, float, altitude_stop_)
OV3_DECAL_VALUE(SetStrength, Strength, float, strength_)
OV3_DECAL_VALUE(SetBump, Bump, float, bump_)
OV3_DECAL_VALUE(SetkDr, kDr, float, kdr_)
OV3_DECAL_VALUE(SetkDt, kDt, float, kdt_)
OV3_DECAL_VALUE(Setkt, kt, float, kt_)
OV3_DECAL_VALUE(SetIor, Ior, float, ior_)
OV3_DECAL_VALUE(SetAtten, Atten, float, atten_)
OV3_DECAL_VALUE(SetLuminance, Luminance, float, luminance_)
OV3_DECAL_VALUE(SetnSh, nSh, float, nsh_)
OV3_DECAL_VALUE(SetkSh, kSh, float, ksh_)
OV3_DECAL_VALUE(SetNext, Next, COv3Decal*, next_)
#undef OV3_DECAL_VALUE

int COv3Decal::SetOrigin(const double origin[3]) {
  // Kept in model units; CoreRecord converts it with the document's scale and origin.
  std::memcpy(origin_, origin, sizeof(origin_));
  return 1;
}
int COv3Decal::Origin(double out[3]) {
  std::memcpy(out, origin_, sizeof(origin_));
  return 1;
}
int COv3Decal::SetUpVector(double up[3]) { return normalise_in_place(up, up_); }
int COv3Decal::UpVector(double out[3]) {
  std::memcpy(out, up_, sizeof(up_));
  return 1;
}
int COv3Decal::SetAcrossVector(double across[3]) { return normalise_in_place(across, across_); }
int COv3Decal::AcrossVector(double out[3]) {
  std::memcpy(out, across_, sizeof(across_));
  return 1;
}
int COv3Decal::SetColorSh(const float rgb[3]) {
  std::memcpy(color_sh_, rgb, sizeof(color_sh_));
  return 1;
}
int COv3Decal::ColorSh(float out[3]) {
  std::memcpy(out, color_sh_, sizeof(color_sh_));
  return 1;
}

// ---- The core's side -------------------------------------------------------------------------------

int COv3Decal::Map(const double*, void* record, void* hit, double* uv, double frame[3][3], int&) {
  // The point in model units is not needed here, and the flag stays untouched, so decal_hit
  // answers only 0 or 1 for this mapping.
  return ov_map_decal(static_cast<_OV3_DECAL_INSTANCE*>(record), static_cast<_OV3_RAY*>(hit), uv, &frame[0][0]);
}

int COv3Decal::GetUVFromVertices(void* hit, int index, double* out) {
  return ov_get_uv_from_vertices(static_cast<_OV3_RAY*>(hit), index, out);
}

int COv3Decal::GetFaceNormal(void* face, double out[3]) {
  const float* normal = nullptr;
  // The primitive's type decides which structure the pointer is cast to: 1 is a mesh primitive, 2
  // a YFACE. Each keeps its normal in its own place, so the cast must follow the type.
  if (auto* prim = static_cast<_OV3_PRIM*>(face); prim && prim->vft) {
    if (prim->vft->type == 1) normal = reinterpret_cast<_OV3_RMESH_PRIM*>(prim)->normal;
    else if (prim->vft->type == 2) normal = reinterpret_cast<_OV3_YFACE*>(prim)->normal;
  }
  // A null face or another type still fills the output, with the z axis, and the 0 returned tells
  // the caller that it is only a default.
  if (!normal) {
    out[0] = out[1] = 0.0;
    out[2] = 1.0;
    return 0;
  }
  for (int i = 0; i < 3; ++i) out[i] = normal[i];
  return 1;
}

// Each call makes and lists a new record holding a copy of the current settings, so later setter
// calls do not change records already made. The memory belongs to the document's pool and is never
// freed here, not even when only one of the two allocations succeeds.
void* COv3Decal::CoreRecord(COv3Doc* doc) {
  _OV3_DOCUMENT* d = doc ? doc->Data() : nullptr;
  if (!d) return nullptr;
  auto* record = static_cast<_OV3_DECAL_INSTANCE*>(ov_new_initialized_object(d->group_a.memory, sizeof(_OV3_DECAL_INSTANCE)));
  auto* mask = static_cast<_OV3_MASK*>(ov_new_initialized_object(d->group_a.memory, sizeof(_OV3_MASK)));
  if (!record || !mask) return nullptr;
  // A picture that cannot be read still leaves a record, without a picture.
  record->picture = static_cast<_OV3_BITMAP*>(Load(doc));
  ov3_fill_mask(mask, MaskType(), MaskFlags(), mask_color_, MaskRange(), MaskBlur());
  record->mask = mask;
  // Owner and routine work as a pair: the core calls decal_hit, which finds this decal through the
  // owner. The document is what lets it convert hit points.
  record->owner = this;
  record->projection_routine = decal_hit;
  record->document = d;
  doc->ModelToOv(origin_, record->origin);

  const double scale = doc->Scale();
  // Projections 2 and 3 wrap around the up vector, which becomes V, and u runs over the azimuth.
  // Up (0, 0, 1) and across (1, 0, 0) give N = (0, 1, 0).
  if (projection_ == 3 || projection_ == 2) {
    std::memcpy(record->V, up_, sizeof(up_));
    std::memcpy(record->U, across_, sizeof(across_));
    cross(up_, across_, record->N);
    record->azimuth_start = azimuth_start_;
    record->azimuth_stop = azimuth_stop_;
    record->u_scale = reciprocal_above(double(azimuth_stop_) - azimuth_start_);
    if (projection_ == 3) {
      // Moves altitudes from a range centred on zero to one that starts at zero: -pi/2 to pi/2
      // becomes 0 to pi. The shift cancels in the difference, so v_scale can use the unshifted
      // angles.
      record->altitude_start = altitude_start_ + 1.5707964f;
      record->altitude_stop = altitude_stop_ + 1.5707964f;
      record->v_scale = reciprocal_above(double(altitude_stop_) - altitude_start_);
    } else {
      record->v_scale = height_ > 1e-10 ? 1.0 / (height_ * scale) : 0.0;
    }
  } else {
    // In the other projections the up vector serves as the normal N, and V is across times up. The
    // same example vectors give V = (0, -1, 0).
    std::memcpy(record->N, up_, sizeof(up_));
    std::memcpy(record->U, across_, sizeof(across_));
    cross(across_, up_, record->V);
    // Maps one decal width to one unit of u: a width of 2 at scale 3 gives 1/6 per core unit. A
    // width of practically zero gives 0.
    record->u_scale = width_ > 1e-10 ? 1.0 / (width_ * scale) : 0.0;
    record->v_scale = height_ > 1e-10 ? 1.0 / (height_ * scale) : 0.0;
  }
  // A tile count of practically zero keeps the value the new record started with. The test is on
  // the magnitude, so negative counts pass.
  if (std::fabs(tile_x_) > 1e-10) record->TileX = tile_x_;
  if (std::fabs(tile_y_) > 1e-10) record->TileY = tile_y_;
  // The core counts projections from 0 and the decal from 1, so 3 here is 2 there.
  record->projection = projection_ - 1;
  record->flags = flags_;
  record->Strength = strength_;
  record->Bump = bump_;
  record->kDr = kdr_;
  record->kDt = kdt_;
  record->kt = kt_;
  record->Luminance = luminance_;
  record->Atten = atten_;
  record->nSh = nsh_;
  record->kSh = ksh_;
  std::memcpy(record->ColorSh, color_sh_, sizeof(color_sh_));

  // Listed last, when the record is complete, and before the caller gets it, so no record is
  // handed out that the decal or document could not unhook later.
  std::lock_guard<std::mutex> lock(g_hooked_lock);
  hooked().push_back({this, doc, record});
  return record;
}

// ---- The editor ------------------------------------------------------------------------------------

int COv3Decal::Edit(HWND parent, int hideAdjustButton) {
  // The editor works on a temporary core record, and the decal changes only if it is accepted.
  // Both functions are looked up by name and may be null: without an editor the result is 0, as
  // for a cancel, and without the switch the button setting is skipped.
  auto edit = ov3_core_entry_as<EditDecalFn>("ov_edit_decal");
  auto hide = ov3_core_entry_as<FlagFn>("ov_no_decal_adjust_button");
  auto* record = static_cast<_OV3_DECAL*>(ov_calloc(1, sizeof(_OV3_DECAL)));
  if (!record) return 0;
  record->image_map = ov_new_mat_image();
  if (!record->image_map || !record->image_map->mask) {
    ov_free_decal(record, 0);
    return 0;
  }
  _OV3_MAT_IMAGE* image = record->image_map;
  // Both copies are cut to the size of their buffers, terminator included.
  lstrcpynW(image->file_name, file_name_, OV3_MAT_IMAGE_PATH_CHARS);
  lstrcpynW(record->picture.path, file_name_, OV3_IMAGE_PATH_CHARS);
  ov3_fill_mask(image->mask, MaskType(), MaskFlags(), mask_color_, MaskRange(), MaskBlur());
  record->projection = projection_ - 1;
  record->flags = flags_;
  record->Strength = strength_;
  record->Bump = bump_;
  record->kDr = kdr_;
  record->kDt = kdt_;
  record->kt = kt_;
  record->Luminance = luminance_;
  record->Ior = ior_;
  record->Atten = atten_;
  record->nSh = nsh_;
  record->kSh = ksh_;
  std::memcpy(record->ColorSh, color_sh_, sizeof(color_sh_));

  if (hideAdjustButton && hide) hide(1);
  const int result = edit ? edit(parent, record) : 0;
  // The switch lies outside this record, so it is turned off again whether or not the edit was
  // accepted. It goes to 0, not to an earlier value.
  if (hideAdjustButton && hide) hide(0);
  if (result) {
    SetFlags(record->flags);
    SetStrength(record->Strength);
    SetBump(record->Bump);
    SetkDr(record->kDr);
    SetkDt(record->kDt);
    SetnSh(record->nSh);
    SetkSh(record->kSh);
    SetColorSh(record->ColorSh);
    Setkt(record->kt);
    SetLuminance(record->Luminance);
    SetIor(record->Ior);
    SetAtten(record->Atten);
    // The editor names the picture in its image map (its picture request follows it).
    SetFileName(record->image_map ? record->image_map->file_name : record->picture.path);
    // The image map and mask are tested again because the editor has had the record in between;
    // without a mask the decal keeps its own mask settings.
    if (const _OV3_MASK* mask = record->image_map ? record->image_map->mask : nullptr) {
      SetMaskColor(mask->key_color);
      SetMaskRange(mask->range);
      SetMaskBlur(mask->blur);
      SetMaskType(mask->type);
      SetMaskFlags(mask->flags);
    }
  }
  // Freed only now, because the file name and mask values above are read straight from the
  // record's memory.
  ov_free_decal(record, 0);
  return result;
}
