#pragma once
// Plants: a placed plant (an entity naming a definition in a plant library and saying where and how
// the core's generator grows it) and a plant definition (the core's plant record with its component
// tree, loaded and saved in libraries, edited, and kept as a block in the document's sections).
#include "ov3objects/entity.h"

struct _OV3_PLANT;
struct _OV3_PLANT_INSTANCE;
struct _OV3_PARAM_DESC;

// Receives one outline or one branch of a plant in model units: count segments, count + 1 points.
typedef int (*OV3_PLANT_WIREFRAME_FN)(int count, const double (*points)[3], void* user);

// Plant flag bits.
#define OV3_PLANT_ACTIVE 0x1
#define OV3_PLANT_GROUNDCOVER 0x2
#define OV3_PLANT_OWN_SEASON 0x10

class OV3OBJ_API COv3Plant : public COv3Entity {
 public:
  explicit COv3Plant(COv3Doc* doc);
  ~COv3Plant() override = default;

  int Write(COv3WriteBuffer* buffer) override;
  int Read(const void* data, int length) override;
  const char* IdString() override;

  // The (buffer, capacity) forms copy at most capacity - 1 characters and a terminator; a capacity
  // below 1 is refused (0).
  virtual int Name(WCHAR* buffer, int capacity);
  virtual const WCHAR* Name();
  virtual int SetName(const WCHAR* name);
  virtual int Library(WCHAR* buffer, int capacity);
  virtual const WCHAR* Library();
  virtual int SetLibrary(const WCHAR* library);
  virtual int BotanicalName(WCHAR* buffer, int capacity);
  virtual const WCHAR* BotanicalName();
  virtual int SetLocation(const double p[3]);
  virtual int Location(double out[3]);
  virtual int SetAxes(const double x[3], const double y[3]);
  virtual int Axes(double x[3], double y[3]);
  virtual int SetFlags(int flags);
  virtual int SetFlagBits(int bits, int clear);
  virtual int Flags();
  virtual int IsGroundcover();
  virtual int SetLOD(int lod);
  virtual int LOD();
  virtual int SetSeed(int seed);
  virtual int Seed();
  virtual int SetDiameter(double diameter);
  virtual double Diameter();
  virtual double MinDiameter();
  virtual double MaxDiameter();
  virtual double HeightToRadius();
  virtual int SetPrune(double prune);
  virtual double Prune();
  virtual int SetFoliageDensity(float density);
  virtual float FoliageDensity();
  virtual int SetSeason(int season);
  virtual int Season();
  virtual int SetGroundcoverTileType(int type);
  virtual int GroundcoverTileType();
  virtual int SetGroundcoverTileSizeX(double size);
  virtual int SetGroundcoverTileSizeY(double size);
  virtual double GroundcoverTileSizeX();
  virtual double GroundcoverTileSizeY();
  // Points first .. end - 1 of the three (core-unit offsets along the axes); indices outside 0..2
  // are refused (0).
  virtual int SetGroundcoverTrianglePoints(int first, int end, const double (*points)[2]);
  virtual int GroundcoverTrianglePoints(int first, int end, double (*points)[2]);
  // Coordinate 0 (along x) or 1 (along y) of point 0..2; others are refused (0, and 0.0 read).
  virtual int SetGroundcoverTriangleCoord(int point, int coordinate, double value);
  virtual double GroundcoverTriangleCoord(int point, int coordinate);
  virtual int GetInfo();
  virtual int GenerateWireframe(COv3Doc* doc, OV3_PLANT_WIREFRAME_FN callback, void* user);
  using COv3Entity::Attach;
  virtual int Attach(COv3Doc* doc);

  COv3Plant& operator=(const COv3Plant& other);

 protected:
  // What Attach and the branch skeleton hand the generator, in core units (zeroed first).
  void FillContext(COv3Doc* doc, _OV3_PLANT_INSTANCE* context);

 private:
  friend class COv3Doc;  // the library dialog writes the names and resets the diameter

  struct WireRun;
  static int WireElement(_OV3_PLANT_INSTANCE* context, void* user);
  void Outline(COv3Doc* doc, double (*out)[3], bool model_units);
  // The parameter text's table with this plant's field positions (19 entries with the end).
  void ParamTable(_OV3_PARAM_DESC* table);
  bool Listed();

  WCHAR name_[512] = {};
  WCHAR library_[260] = {};
  WCHAR botanical_[512] = {};
  int32_t plant_flags_ = OV3_PLANT_ACTIVE;
  double location_[3] = {};
  double x_axis_[3] = {1.0, 0.0, 0.0};
  double y_axis_[3] = {0.0, 1.0, 0.0};
  double diameter_ = 0.0;
  double height_ratio_ = 0.0;
  double min_diameter_ = 0.0;
  double max_diameter_ = 0.0;
  double prune_ = 0.0;
  int32_t seed_ = 999;
  int32_t season_ = 3;
  int32_t lod_ = 2;
  int32_t tile_type_ = 4;
  double points_[3][2] = {{1.0, 0.0}, {1.0, 1.0}, {1.0, 1.0}};
  float foliage_density_ = 1.0f;
  float branch_density_ = 1.0f;
  OV3_PLANT_WIREFRAME_FN wire_callback_ = nullptr;
  void* wire_user_ = nullptr;
  bool listed_ = false;  // attached to its document's entity chain once
};

// The name lists' nodes, from the core's heap.
struct _OV3_PLANT_MATERIAL {
  WCHAR name[512];
  _OV3_PLANT_MATERIAL* next;
};
struct _OV3_PLANT_MAP {
  WCHAR name[512];
  _OV3_PLANT_MAP* next;
};

class OV3OBJ_API COv3PlantDef : public COv3Base {
 public:
  // kind 1 creeper, 2 groundcover, anything else a tree.
  explicit COv3PlantDef(int kind = 0);
  ~COv3PlantDef() override;
  COv3PlantDef(const COv3PlantDef&) = delete;
  COv3PlantDef& operator=(const COv3PlantDef&) = delete;

  // out holds 512 characters.
  virtual int Name(WCHAR* out);
  virtual int SetName(const WCHAR* name);
  virtual int Library(WCHAR* out);
  virtual int SetLibrary(const WCHAR* library);
  virtual int Edit(HWND parent, int allowSave);
  virtual _OV3_PLANT_MATERIAL* PlantMaterialList();
  virtual int ReleasePlantMaterialList(_OV3_PLANT_MATERIAL* list);
  virtual _OV3_PLANT_MAP* PlantMapList();
  virtual int ReleasePlantMapList(_OV3_PLANT_MAP* list);
  virtual int Write(COv3WriteBuffer* buffer);
  virtual int Read(const void* data, int length);
  virtual void* Data();

  int Load();
  int Load(const WCHAR* name, const WCHAR* library);
  int Save(const FILETIME* stamp);
  int Save(const WCHAR* name, const WCHAR* library, const FILETIME* stamp);

 private:
  _OV3_PLANT* plant_ = nullptr;
  WCHAR text_[512] = {};
  WCHAR library_[512] = {};
  WCHAR name_[512] = {};
};
