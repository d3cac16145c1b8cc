#pragma once
// The toolkit's material: one object over one core material record, simple or blended from two
// child materials. It turns display colours and 0..1 settings into the record's physical factors,
// keeps the record's average surface current, loads and saves by name in a material library,
// opens the core's material editor, frames the record inside a document's data, and reaches the
// material's image maps and, for a blended record, its two children.
#include "ov3objects/base.h"
#include "ov3objects/image_map.h"
#include "ov3objects/surface.h"

#include <new>

class COv3Doc;
class COv3WriteBuffer;
struct _OV3_MATERIAL;

// What a blended material's setters answer: its properties belong to its children.
#define OV3_MATERIAL_IS_BLENDED (-200)

// One image file name of a material (MapList): 512 characters and the next node.
struct _OV3_MATERIAL_MAPNAME {
  WCHAR file_name[512];
  _OV3_MATERIAL_MAPNAME* next;
};

class OV3OBJ_API COv3Material : public COv3Base {
 public:
  // The core's default material (grey 0.867), marked as the toolkit's; no name or library.
  COv3Material();
  ~COv3Material() override;

  // Colours are display values in and out; the record keeps them linear, each channel within
  // 0..0.9999. Setters answer 0 without a record, -200 for a blended one, else 1 (and refresh the
  // average surface).
  virtual int SetColor(const float rgb[3]);
  virtual int Color(float rgb[3]);
  virtual int SetSpecularColor(const float rgb[3]);
  virtual int SpecularColor(float rgb[3]);
  virtual int SetDiffuseColor(const float rgb[3]);
  virtual int DiffuseColor(float rgb[3]);
  virtual int SetTransparentColor(const float rgb[3]);
  virtual int TransparentColor(float rgb[3]);
  virtual int SetTranslucentColor(const float rgb[3]);
  virtual int TranslucentColor(float rgb[3]);
  virtual int SetTransparency(float transparency);
  virtual float Transparency();
  virtual int SetSpecularReflection(float reflection);
  virtual int SetIOR(float ior);
  virtual float IOR();
  virtual int SetTransparentFinish(float finish);
  virtual int SetMetallic(int on);
  virtual int Metallic();
  virtual int SetObjectReflections(int on);
  virtual int ObjectReflections();
  virtual int SetBlurryReflections(int on);
  virtual int BlurryReflections();
  virtual int SetBlurryRefractions(int on);
  virtual int BlurryRefractions();
  // 0..1, stored as level^4 x 20000.
  virtual int SetSelfLuminance(float level);
  virtual int SetExplicitHotspot(int on);
  virtual int ExplicitHotspot();
  virtual int SetHotspotColor(const float rgb[3]);
  virtual int HotspotColor(float rgb[3]);
  // Clamped to 1..301.
  virtual int SetHotspotSharpness(float sharpness);
  // Clamped to 0..2.
  virtual int SetHotspotIntensity(float intensity);
  // Puts the map's record at the front of the material's chain; the material then owns it.
  virtual int AddImageMap(COv3MatImageMap* map);
  // The first image map, the others through COv3MatImageMap::Next; null for none or a blended record.
  virtual COv3MatImageMap* ImageMapList();
  // Name and library file name, 512 characters each, copied in and out; 1.
  virtual int Name(WCHAR* out);
  virtual int SetName(const WCHAR* name);
  virtual int Library(WCHAR* out);
  virtual int SetLibrary(const WCHAR* library);
  virtual int Id();
  virtual int SetId(int id);
  // The core's material editor on the record; its result (the editor may replace the record).
  virtual int Edit(HWND parent, int allowSave);
  // Loads the material of its name from its library: 1, or 0 with the material unchanged.
  virtual int Load();
  virtual int Load(const WCHAR* name, const WCHAR* library);
  // Saves the record under its name into its library, the records stamped with the time when given.
  virtual int Save(const FILETIME* time);
  virtual int Save(const WCHAR* name, const WCHAR* library, const FILETIME* time);
  // The record as a document block: bytes appended, -1 when the buffer cannot grow or the record
  // cannot be written.
  virtual int Write(COv3WriteBuffer* buffer, int flags);
  // 1 after replacing the record by the block's; 0 with the material unchanged.
  virtual int Read(const void* data, int length, int flags);
  // Resolves the average surface into the given object, or into the record's own surface for null.
  virtual int GetAverageSurface(COv3Surface* surface);
  // Child 0 or 1 of a blended record (made on first use); null for a simple record.
  virtual COv3Material* ChildMaterial(int index);
  // The image file names of the material and its children; freed with ReleaseMapList.
  virtual _OV3_MATERIAL_MAPNAME* MapList();
  virtual int ReleaseMapList(_OV3_MATERIAL_MAPNAME* list);
  virtual _OV3_MATERIAL* Data();
  // Keeps the record (which the material then owns); with freeOld the one kept before goes first.
  virtual int SetData(_OV3_MATERIAL* record, int freeOld);
  // The core's bitmaps-not-cached switch while this material loads or frees its pictures.
  virtual int SetDontCacheBitmaps(int on);

  float SpecularReflection();
  float TransparentFinish();
  float HotspotSharpness();
  float HotspotIntensity();
  float SelfLuminance();
  // Gives every image record of the chain without a toolkit object its object; 1 (0 without a
  // simple record).
  int FixupBitmapList();
  // Deletes the child objects (recursively); 1.
  int FixChildMaterials();
  _OV3_MATERIAL_MAPNAME* MapListI(_OV3_MATERIAL_MAPNAME* list, _OV3_MATERIAL* record);

 protected:
  // The simple record a setter may change: null without one (answer 0) or for a blended one.
  _OV3_MATERIAL* Simple(int& refusal);
  int Changed();
  void FreeRecord();

 private:
  _OV3_MATERIAL* record_ = nullptr;
  WCHAR name_[512] = {};
  WCHAR library_[512] = {};
  int dont_cache_bitmaps_ = 1;
  COv3Material* children_[2] = {nullptr, nullptr};
  COv3Material* parent_ = nullptr;
};

// A material kept in a document's object pool, as entity readers make it: it goes with the pool.
class OV3OBJ_API COv3ExternalMaterial : public COv3Material {
 public:
  explicit COv3ExternalMaterial(COv3Doc* doc) : doc_(doc) {}
  ~COv3ExternalMaterial() override = default;
  static void* operator new(std::size_t size, COv3Doc* doc);
  static void operator delete(void* p, COv3Doc* doc);
  static void* operator new(std::size_t size) { return COv3Base::operator new(size); }
  static void* operator new(std::size_t size, const char* file, int line) { return COv3Base::operator new(size, file, line); }
  // Frees only objects that did not come from a pool.
  static void operator delete(COv3ExternalMaterial* p, std::destroying_delete_t);

 private:
  COv3Doc* doc_;
};
