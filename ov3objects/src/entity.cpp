// The entity base: flags through the two overridable slots, property nodes in the document's pool,
// radiosity mesh parameters in core units, the material at a point and the entity record.
#include "ov3objects/entity.h"

#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3objects/billboard_wave.h"
#include "ov3objects/decal.h"
#include "ov3objects/document.h"
#include "ov3objects/param_text.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "param_record.h"

#include <cmath>
#include <cstring>

namespace {

// Kind 3 and 4 nodes: the head of a list of the entity's core decal or wave records.
struct ListNode {
  _OV3_PRIM_ATTR head;
  void* first;
};

// The positions are zeros until InitSerializing fills them by row number, so the order of the rows
// and that method must change together. The row without a name ends the table.
_OV3_PARAM_DESC g_entity_table[] = {{u"Flags", 1, 0, 0, 0},
                                    {u"Color", 1, 0, 0, 0},
                                    {u"BreakAngle", 15, 0, 0, 0},
                                    {u"SelfLuminance", 15, 0, 0, 0},
                                    {u"SelfLuminanceColor", 17, 0, 0, 0},
                                    {u"RadiosityParam", 18, 0, 0, 0},
                                    {nullptr, 0, 0, 0, 0}};

}  // namespace

COv3Entity::COv3Entity(COv3Doc* doc) : doc_(doc) {
  ov3_default_material();
  if (doc && doc->EntityProperties()) doc->EntityProperties()->break_angle = break_angle_;
}
COv3Entity::COv3Entity() { ov3_default_material(); }

// With a document the entity lives in the document's memory pool and is not freed one by one;
// without one it comes from the ordinary base allocation.
void* COv3Entity::operator new(std::size_t size, COv3Doc* doc) {
  if (!doc) return COv3Base::operator new(size);
  void* p = ov_new_initialized_object(doc->Data()->group_a.memory, static_cast<unsigned>(size));
  if (!p) throw std::bad_alloc();
  return p;
}
// The language calls this form only when a constructor throws after the matching new. Pool memory
// is left to the pool.
void COv3Entity::operator delete(void* p, COv3Doc* doc) {
  if (!doc) COv3Base::operator delete(p);
}

// Nodes come from the document's pool, so an entity without a document cannot have properties and
// its callers get null.
void* COv3Entity::NewNode(unsigned size) {
  if (!doc_) return nullptr;
  return ov_new_initialized_object(doc_->Data()->group_a.memory, size);
}
// New nodes go to the front, so FindProperty returns the latest node of a kind.
void COv3Entity::PushProperty(_OV3_PRIM_ATTR* node) {
  node->next = props_;
  props_ = node;
}
_OV3_PRIM_ATTR* COv3Entity::FindProperty(int kind) {
  for (_OV3_PRIM_ATTR* n = props_; n; n = n->next)
    if (n->kind == kind) return n;
  return nullptr;
}

int COv3Entity::SetMaterial(COv3Material** handle) {
  // The address of the caller's material pointer is kept, not the material, so a later change of
  // that pointer takes effect without another call. It must therefore outlive its use here.
  material_ = handle;
  return 1;
}
COv3Material** COv3Entity::Material() { return material_; }
COv3Material* COv3Entity::GetMaterialAtRunTime() { return material_ ? *material_ : nullptr; }
int COv3Entity::SetMapping(COv3Mapping** handle) {
  mapping_ = handle;
  return 1;
}
COv3Mapping** COv3Entity::Mapping() { return mapping_; }
int COv3Entity::SetColor(const unsigned char color[4]) {
  std::memcpy(color_, color, 4);
  return 1;
}
int COv3Entity::Color(unsigned char color[4]) {
  std::memcpy(color, color_, 4);
  return 1;
}

int COv3Entity::SetPrimFlags(int flags) {
  flags_ = flags;
  return 1;
}
int COv3Entity::PrimFlags() { return flags_; }
// Reads and writes through PrimFlags and SetPrimFlags rather than the field, so a class that keeps
// its flags elsewhere overrides just those two and all the switches below follow.
int COv3Entity::SetFlagBit(int bit, int on) {
  const int flags = PrimFlags();
  return SetPrimFlags(on ? (flags | bit) : (flags & ~bit));
}
int COv3Entity::FlagBit(int bit) { return (PrimFlags() & bit) ? 1 : 0; }

int COv3Entity::SetTransparencyType(int type) {
  // Both bits are cleared first, so the types exclude each other; a type other than 1 or 2 leaves
  // both off, which reads back as 0.
  int flags = PrimFlags() & ~(OV3_ENT_SOLID | OV3_ENT_TRANSPARENCY1);
  if (type == 1) flags |= OV3_ENT_TRANSPARENCY1;
  else if (type == 2) flags |= OV3_ENT_SOLID;
  return SetPrimFlags(flags);
}
int COv3Entity::TransparencyType() {
  const int flags = PrimFlags();
  return (flags & OV3_ENT_TRANSPARENCY1) ? 1 : (flags & OV3_ENT_SOLID) ? 2 : 0;
}
int COv3Entity::SetSolid() { return SetPrimFlags((PrimFlags() | OV3_ENT_SOLID) & ~OV3_ENT_TRANSPARENCY1); }
// True only with the solid bit on and the other transparency bit off, which agrees with
// TransparencyType returning 2.
int COv3Entity::Solid() { return (PrimFlags() & (OV3_ENT_SOLID | OV3_ENT_TRANSPARENCY1)) == OV3_ENT_SOLID ? 1 : 0; }
int COv3Entity::SetNoRaytraceShadows(int on) { return SetFlagBit(OV3_ENT_NO_RAYTRACE_SHADOWS, on); }
int COv3Entity::NoRaytraceShadows() { return FlagBit(OV3_ENT_NO_RAYTRACE_SHADOWS); }
int COv3Entity::SetNoRadiosityShadows(int on) { return SetFlagBit(OV3_ENT_NO_RADIOSITY_SHADOWS, on); }
int COv3Entity::NoRadiosityShadows() { return FlagBit(OV3_ENT_NO_RADIOSITY_SHADOWS); }
int COv3Entity::SetNonReceiving(int on) { return SetFlagBit(OV3_ENT_NON_RECEIVING, on); }
int COv3Entity::NonReceiving() { return FlagBit(OV3_ENT_NON_RECEIVING); }
int COv3Entity::SetNonEmitting(int on) { return SetFlagBit(OV3_ENT_NON_EMITTING, on); }
int COv3Entity::NonEmitting() { return FlagBit(OV3_ENT_NON_EMITTING); }
int COv3Entity::SetNoCaustics(int on) { return SetFlagBit(OV3_ENT_NO_CAUSTICS, on); }
int COv3Entity::NoCaustics() { return FlagBit(OV3_ENT_NO_CAUSTICS); }
int COv3Entity::SetRaytraceOnly(int on) { return SetFlagBit(OV3_ENT_RAYTRACE_ONLY, on); }
int COv3Entity::RaytraceOnly() { return FlagBit(OV3_ENT_RAYTRACE_ONLY); }
int COv3Entity::SetAllowInternalReflections(int on) { return SetFlagBit(OV3_ENT_INTERNAL_REFLECTIONS, on); }
int COv3Entity::AllowInternalReflections() { return FlagBit(OV3_ENT_INTERNAL_REFLECTIONS); }

// Every call adds a node, so one entity can hold entries for several lights.
int COv3Entity::SetLightSourceGlow(COv3Light* light, float glow) {
  auto* node = static_cast<_OV3_PRIM_ATTR_LIGHT*>(NewNode(sizeof(_OV3_PRIM_ATTR_LIGHT)));
  if (!node) return 0;
  node->head.kind = 1;
  node->light = light ? static_cast<_OV3_LIGHT*>(light->Data()) : nullptr;
  // Zero is stored as -1; DontShadowLightSource relies on this by passing a glow of 0.
  node->scale = glow == 0.0f ? -1.0f : glow;
  PushProperty(&node->head);
  return SetFlagBit(OV3_ENT_GLOW, 1);
}
int COv3Entity::DontShadowLightSource(COv3Light* light) { return SetLightSourceGlow(light, 0.0f); }

// All decals of an entity hang on a single node of kind 3, made when the first one is added.
// Returns 0 if the decal gives no core record or the node cannot be made.
int COv3Entity::AddDecal(COv3Decal* decal) {
  void* record = decal ? decal->CoreRecord(doc_) : nullptr;
  if (!record) return 0;
  auto* node = reinterpret_cast<ListNode*>(FindProperty(3));
  if (!node) {
    node = static_cast<ListNode*>(NewNode(sizeof(ListNode)));
    if (!node) return 0;
    node->head.kind = 3;
    PushProperty(&node->head);
  }
  // The first pointer of a core record is its link to the next. The old head goes into it, so
  // after adding A and then B the node points to B and B to A.
  std::memcpy(record, &node->first, sizeof(void*));
  node->first = record;
  return 1;
}

// The same scheme as AddDecal with a node of kind 4; a wave's record also begins with its link.
int COv3Entity::AddWave(COv3Wave* wave) {
  void* record = wave ? wave->LoadWaveInternal(doc_) : nullptr;
  if (!record) return 0;
  auto* node = reinterpret_cast<ListNode*>(FindProperty(4));
  if (!node) {
    node = static_cast<ListNode*>(NewNode(sizeof(ListNode)));
    if (!node) return 0;
    node->head.kind = 4;
    PushProperty(&node->head);
  }
  std::memcpy(record, &node->first, sizeof(void*));
  node->first = record;
  return 1;
}

int COv3Entity::SetSelfLuminance(float level, const float color[3]) {
  // The fields are set before the node is looked for, so an entity without a document keeps the
  // values for reading back and writing although the call returns 0.
  self_luminance_ = level;
  if (color) std::memcpy(self_luminance_color_, color, sizeof(self_luminance_color_));
  auto* node = reinterpret_cast<_OV3_PRIM_ATTR_GLOW*>(FindProperty(2));
  if (!node) {
    node = static_cast<_OV3_PRIM_ATTR_GLOW*>(NewNode(sizeof(_OV3_PRIM_ATTR_GLOW)));
    if (!node) return 0;
    node->head.kind = 2;
    PushProperty(&node->head);
  }
  const float white[3] = {1.0f, 1.0f, 1.0f};
  const float* c = color ? color : white;
  // The level works on an exponential scale: 0 gives 0, 0.5 about 172 and 1 gives 30000. The
  // daylight colour below uses the level directly.
  const double emitted = std::pow(30001.0, double(level)) - 1.0;
  for (int i = 0; i < 3; ++i) {
    node->color[i] = static_cast<float>(c[i] * emitted);
    node->daylight_color[i] = c[i] * level;
  }
  return 1;
}
float COv3Entity::SelfLuminance(float color[3]) {
  if (color) std::memcpy(color, self_luminance_color_, sizeof(self_luminance_color_));
  return self_luminance_;
}

int COv3Entity::SetBreakAngle(float angle) {
  break_angle_ = angle;
  return 1;
}
float COv3Entity::BreakAngle() { return break_angle_; }

// -1 stays "the document's value" at any scale; real areas go to square core units.
int COv3Entity::SetRadiosityMeshParams(double patch, double element, double minimum, double contrast) {
  const double scale = doc_ ? doc_->Scale() : 1.0;
  // Areas go with the square of the scale: at scale 0.5 a patch of 8 is stored as 2. Without a
  // document the scale counts as 1.
  const double f = scale * scale;
  auto area = [f](double v) { return static_cast<float>(v == -1.0 ? -1.0 : v * f); };
  radiosity_params_[0] = area(patch);
  radiosity_params_[1] = area(element);
  radiosity_params_[2] = area(minimum);
  radiosity_params_[3] = static_cast<float>(contrast);
  return 1;
}
int COv3Entity::RadiosityMeshParams(double& patch, double& element, double& minimum, double& contrast) {
  const double inverse = doc_ ? 1.0 / doc_->Scale() : 1.0;
  const double f = inverse * inverse;
  // -1 is exact in single precision, so the comparison finds the marker reliably and returns it
  // unscaled.
  auto area = [f](float v) { return v == -1.0f ? -1.0 : double(v) * f; };
  patch = area(radiosity_params_[0]);
  element = area(radiosity_params_[1]);
  minimum = area(radiosity_params_[2]);
  contrast = radiosity_params_[3];
  return 1;
}
float* COv3Entity::IRadiosityParam() { return radiosity_params_; }

int COv3Entity::Attach() { return doc_ ? doc_->AttachEntity(this) : 1; }
int COv3Entity::SetNext(COv3Entity* next) {
  next_ = next;
  return 1;
}
const char* COv3Entity::IdString() { return "* UNKNOWN *"; }
_OV3_PRIM* COv3Entity::PrimHead() { return nullptr; }

// Finds the surface at a point without tracing: it makes up a ray that hits the point head-on,
// against the normal, and lets the core resolve the material for it. The point is in model units
// and is converted if there is a document.
int COv3Entity::ResolveSurface(const double point[3], const double normal[3], COv3Surface* surface,
                               double shadingNormal[3]) {
  _OV3_MATERIAL* material = nullptr;
  // The entity's own material comes first, then the one for run time, then the default, so the
  // core always gets a material.
  if (COv3Material** handle = Material(); handle && *handle) material = (*handle)->Data();
  if (!material && GetMaterialAtRunTime()) material = GetMaterialAtRunTime()->Data();
  if (!material) material = ov3_default_material();
  _OV3_PRIM* prim = PrimHead();
  // An entity without a core primitive, as in this base class, returns 0 and leaves both outputs
  // untouched.
  if (!prim) return 0;
  _OV3_RAY ray;
  std::memset(&ray, 0, sizeof(ray));
  ray.hit = prim;
  double core_point[3];
  if (doc_) doc_->ModelToOv(point, core_point);
  else std::memcpy(core_point, point, sizeof(core_point));
  for (int a = 0; a < 3; ++a) {
    ray.hit_point[a] = ray.mapping_point[a] = core_point[a];
    ray.direction[a] = -normal[a];
    const double d = ray.direction[a];
    // Components close to zero get a large finite value instead of a division by zero: -0.5 gives
    // -2, 0 gives 1e12, and a tiny negative one gives -1e15.
    ray.inverse[a] = std::fabs(d) < 1e-10 ? (d >= 0 ? 1e12 : -1e15) : 1.0 / d;
    ray.normal[a] = ray.oriented_normal[a] = ray.shading_normal[a] = ray.mapped_normal[a] = normal[a];
  }
  _OV3_SURFACE core_surface;
  ov_void_surface(&core_surface);
  const int result = ov_resolve_surface(material, &ray, &core_surface);
  if (surface) surface->Init(&core_surface);
  // The mapped normal started as the caller's normal, so that is what comes back unless resolving
  // the surface has changed it.
  if (shadingNormal) std::memcpy(shadingNormal, ray.mapped_normal, 3 * sizeof(double));
  return result;
}

// Measures where each field lies from the start of the object and stores it in the shared table.
// It has to run before the table is used, so Write and Read both begin with it; repeating it gives
// the same numbers.
int COv3Entity::InitSerializing() {
  const auto* base = reinterpret_cast<const BYTE*>(this);
  g_entity_table[0].position = static_cast<int>(reinterpret_cast<const BYTE*>(&flags_) - base);
  g_entity_table[1].position = static_cast<int>(reinterpret_cast<const BYTE*>(color_) - base);
  g_entity_table[2].position = static_cast<int>(reinterpret_cast<const BYTE*>(&break_angle_) - base);
  g_entity_table[3].position = static_cast<int>(reinterpret_cast<const BYTE*>(&self_luminance_) - base);
  g_entity_table[4].position = static_cast<int>(reinterpret_cast<const BYTE*>(self_luminance_color_) - base);
  g_entity_table[5].position = static_cast<int>(reinterpret_cast<const BYTE*>(radiosity_params_) - base);
  return 1;
}

int COv3Entity::Write(COv3WriteBuffer* buffer) {
  // Room for the whole record is reserved before any of it is written; if that fails, -1 tells
  // WriteContainer to stop.
  if (ov3_grow_failed(buffer->Grow(102400))) return -1;
  InitSerializing();
  return ov3_write_param_record(g_entity_table, this, buffer);
}

// The self-luminance node follows the level and colour read, so a read entity glows as written.
int COv3Entity::Read(const void* data, int length) {
  InitSerializing();
  const int result = ReadParamText(g_entity_table, data, this, length);
  // An entity with level zero and no node gets none. An existing node is updated even for zero, or
  // it would keep its former glow.
  if (result >= 0 && (self_luminance_ != 0.0f || FindProperty(2))) SetSelfLuminance(self_luminance_, self_luminance_color_);
  return result;
}
