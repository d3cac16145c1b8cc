#pragma once
// A picture projected onto an entity: an image map with a projection (planar, cylindrical or
// spherical), a frame, a size or angular range, tiling and the surface factors with which its
// pixels change the entity's material. An entity asks the decal for a core decal record in its
// document; the core then calls back into the decal (Map) for every hit on the entity, so a derived
// class can change how hits are mapped.
//
// The records point back to the decal: whichever goes first, the decal or the document holding its
// records, unhooks them, after which they map with the core's own projection.
#include "ov3objects/image_map.h"

class COv3Doc;

class OV3OBJ_API COv3Decal : public COv3ImageMap {
 public:
  COv3Decal() = default;
  ~COv3Decal() override;

  // 1 planar, 2 cylindrical, 3 spherical.
  virtual int SetProjection(int projection);
  virtual int Projection();
  virtual int SetFlags(int flags);
  virtual int Flags();
  // Model units.
  virtual int SetOrigin(const double origin[3]);
  virtual int Origin(double out[3]);
  // Normalised in the caller's array when its length is not 0, then stored.
  virtual int SetUpVector(double up[3]);
  virtual int UpVector(double out[3]);
  virtual int SetAcrossVector(double across[3]);
  virtual int AcrossVector(double out[3]);
  virtual int SetWidth(double width);
  virtual double Width();
  virtual int SetHeight(double height);
  virtual double Height();
  virtual int SetRadius(double radius);
  virtual double Radius();
  virtual int SetTileX(float tiles);
  virtual int SetTileY(float tiles);
  virtual float TileX();
  virtual float TileY();
  // Radians.
  virtual int SetAzimuthStart(float angle);
  virtual float AzimuthStart();
  virtual int SetAzimuthStop(float angle);
  virtual float AzimuthStop();
  virtual int SetAltitudeStart(float angle);
  virtual float AltitudeStart();
  virtual int SetAltitudeStop(float angle);
  virtual float AltitudeStop();
  virtual int SetStrength(float value);
  virtual float Strength();
  virtual int SetBump(float value);
  virtual float Bump();
  virtual int SetkDr(float value);
  virtual float kDr();
  virtual int SetkDt(float value);
  virtual float kDt();
  virtual int Setkt(float value);
  virtual float kt();
  virtual int SetIor(float value);
  virtual float Ior();
  virtual int SetAtten(float value);
  virtual float Atten();
  virtual int SetLuminance(float value);
  virtual float Luminance();
  virtual int SetnSh(float value);
  virtual float nSh();
  virtual int SetkSh(float value);
  virtual float kSh();
  virtual int SetColorSh(const float rgb[3]);
  virtual int ColorSh(float out[3]);
  virtual int SetNext(COv3Decal* next);
  virtual COv3Decal* Next();
  // The core's decal editor; on OK the decal takes the edited values (never the projection). Its
  // result.
  virtual int Edit(HWND parent, int hideAdjustButton);
  // One hit (point in model units; record: the core decal record; hit: the core's hit record; uv and
  // frame: the core's outputs): above 0 when the point falls on the decal; set flag to ask the core
  // for its second answer. Runs on the ray-trace workers: it must not change the decal.
  virtual int Map(const double point[3], void* record, void* hit, double* uv, double frame[3][3], int& flag);
  // The face's normal, or (0, 0, 1) and 0 for no face.
  virtual int GetFaceNormal(void* face, double out[3]);
  // Texture coordinates of a set at the core's hit record from the hit face's vertices.
  virtual int GetUVFromVertices(void* hit, int index, double* out);

  // The core decal record of this decal for an entity of doc, from the document's pool; null when
  // the pool is exhausted. The record begins with its next link.
  void* CoreRecord(COv3Doc* doc);

 protected:
  COv3Decal* next_ = nullptr;
  int projection_ = 1;
  int flags_ = 0;
  double origin_[3] = {0.0, 0.0, 0.0};
  double up_[3] = {0.0, 0.0, 1.0};
  double across_[3] = {1.0, 0.0, 0.0};
  double width_ = 1.0;
  double height_ = 1.0;
  double radius_ = 0.5;
  float tile_x_ = 1.0f;
  float tile_y_ = 1.0f;
  float strength_ = 1.0f;
  float bump_ = 0.0f;
  float kdr_ = 1.0f;
  float kdt_ = 0.0f;
  float kt_ = 0.0f;
  float ior_ = 1.3f;
  float atten_ = 0.0f;
  float luminance_ = 0.0f;
  float azimuth_start_ = 0.0f;
  float azimuth_stop_ = 6.2831855f;
  float altitude_start_ = -1.5707964f;
  float altitude_stop_ = 1.5707964f;
  float nsh_ = 0.0f;
  float ksh_ = 1.0f;
  float color_sh_[3] = {1.0f, 1.0f, 1.0f};
};

// The document's pool goes (or the document stops holding it): the decal records it holds stop
// pointing back to their decals.
OV3OBJ_API void ov3_decals_forget_document(COv3Doc* doc);
