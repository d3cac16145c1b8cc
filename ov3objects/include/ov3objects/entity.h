/*
 * Holds the appearance and light settings that scene objects share, and ties each object to a
 * document. On/off settings are bits of a single flag word, other settings have fields of their
 * own, and property nodes hang from one list head. An entity can live on the heap or in its
 * document's pool, and that choice decides how its memory is given back.
 */
#pragma once
// The base of every geometric scene object of the toolkit: material and mapping handles, the
// primitive flag word, colour bytes, the property nodes the core attaches to its primitives,
// smoothing limit and radiosity mesh parameters, the material at a point, and the object's settings
// as parameter text.
#include "ov3objects/base.h"
#include "ov3objects/surface.h"

class COv3Doc;
class COv3Material;
class COv3Mapping;
class COv3Decal;
class COv3Light;
class COv3WriteBuffer;
class COv3Wave;
struct _OV3_PRIM;
struct _OV3_PRIM_ATTR;
struct _OV3_SURFACE;

// Primitive flag bits, shared with the core's primitives.
#define OV3_ENT_SOLID 0x1
// Each flag is a single bit, so settings combine in one int: 0x20 | 0x40 = 0x60 marks an entity
// both non-receiving and non-emitting.
#define OV3_ENT_TRANSPARENCY1 0x4
#define OV3_ENT_NON_RECEIVING 0x20
#define OV3_ENT_NON_EMITTING 0x40
#define OV3_ENT_NO_RADIOSITY_SHADOWS 0x80
#define OV3_ENT_NO_RAYTRACE_SHADOWS 0x100
#define OV3_ENT_RAYTRACE_ONLY 0x200
#define OV3_ENT_GLOW 0x10000
#define OV3_ENT_NO_CAUSTICS 0x200000
#define OV3_ENT_INTERNAL_REFLECTIONS 0x400000

// The virtual methods form an exported table: inserting or reordering one shifts the slots that
// already built modules call through.
class OV3OBJ_API COv3Entity : public COv3Base {
 public:
  explicit COv3Entity(COv3Doc* doc);
  COv3Entity();
  // Frees nothing: the material, mapping, property and next pointers are raw, so what they point
  // to must be released elsewhere.
  ~COv3Entity() override = default;

  // With a document: zeroed memory from the document's object pool, which goes with the pool.
  static void* operator new(std::size_t size, COv3Doc* doc);
  // Runs only when a constructor throws after the pool form of new. A plain delete picks the
  // one-argument form below, which goes to COv3Base and not to the pool.
  static void operator delete(void* p, COv3Doc* doc);
  // Declaring any operator new here hides the inherited ones, so the heap forms are repeated and
  // forwarded.
  static void* operator new(std::size_t size) { return COv3Base::operator new(size); }
  static void* operator new(std::size_t size, const char* file, int line) { return COv3Base::operator new(size, file, line); }
  static void operator delete(void* p) { COv3Base::operator delete(p); }
  static void operator delete(void* p, const char* file, int line) { COv3Base::operator delete(p, file, line); }
  // Allocates nothing: builds the entity in memory the caller supplies, which must be large enough
  // and suitably aligned.
  static void* operator new(std::size_t, void* place) { return place; }

  virtual int SetMaterial(COv3Material** handle);
  virtual COv3Material** Material();
  virtual COv3Material* GetMaterialAtRunTime();
  virtual int SetMapping(COv3Mapping** handle);
  virtual COv3Mapping** Mapping();
  virtual int SetColor(const unsigned char color[4]);
  virtual int Color(unsigned char color[4]);
  virtual int SetLightSourceGlow(COv3Light* light, float glow);
  virtual int DontShadowLightSource(COv3Light* light);
  virtual int AddDecal(COv3Decal* decal);
  virtual int AddWave(COv3Wave* wave);
  virtual int SetTransparencyType(int type);
  virtual int TransparencyType();
  virtual int SetNoRaytraceShadows(int on);
  virtual int NoRaytraceShadows();
  virtual int SetNoRadiosityShadows(int on);
  virtual int NoRadiosityShadows();
  virtual int SetNonReceiving(int on);
  virtual int NonReceiving();
  virtual int SetNonEmitting(int on);
  virtual int NonEmitting();
  virtual int SetNoCaustics(int on);
  virtual int NoCaustics();
  virtual int SetRaytraceOnly(int on);
  virtual int RaytraceOnly();
  virtual int SetAllowInternalReflections(int on);
  virtual int AllowInternalReflections();
  virtual int SetSelfLuminance(float level, const float color[3]);
  virtual float SelfLuminance(float color[3]);
  virtual int SetBreakAngle(float angle);
  virtual float BreakAngle();
  virtual int SetRadiosityMeshParams(double patch, double element, double minimum, double contrast);
  virtual int RadiosityMeshParams(double& patch, double& element, double& minimum, double& contrast);
  virtual int ResolveSurface(const double point[3], const double normal[3], COv3Surface* surface,
                             double shadingNormal[3]);
  virtual int InitSerializing();
  virtual int Write(COv3WriteBuffer* buffer);
  virtual int Read(const void* data, int length);
  virtual int SetSolid();
  virtual int Solid();
  virtual int SetPrimFlags(int flags);
  virtual int PrimFlags();
  virtual float* IRadiosityParam();
  virtual int Attach();
  virtual int SetNext(COv3Entity* next);
  virtual const char* IdString();
  virtual _OV3_PRIM* PrimHead();

  COv3Doc* Document() { return doc_; }
  COv3Entity* Next() { return next_; }
  _OV3_PRIM_ATTR* PropertyList() { return props_; }

 protected:
  int SetFlagBit(int bit, int on);
  int FlagBit(int bit);
  void PushProperty(_OV3_PRIM_ATTR* node);
  _OV3_PRIM_ATTR* FindProperty(int kind);
  void* NewNode(unsigned size);

  // A pointer to a pointer: whoever changes the material behind the handle changes it for this
  // entity too, so the handle must stay valid while it is used.
  COv3Material** material_ = nullptr;
  COv3Mapping** mapping_ = nullptr;
  int flags_ = 0;
  unsigned char color_[4] = {};
  COv3Doc* doc_ = nullptr;
  _OV3_PRIM_ATTR* props_ = nullptr;
  // A cosine, so a larger value smooths less: 0.7 is about 45.6 degrees, and faces at right angles
  // (cosine 0) split.
  float break_angle_ = 0.7f;
  float self_luminance_ = 0.0f;
  float self_luminance_color_[3] = {};
  float radiosity_params_[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  // The link sits in the entity itself, so it can be in only one such list at a time.
  COv3Entity* next_ = nullptr;
};
