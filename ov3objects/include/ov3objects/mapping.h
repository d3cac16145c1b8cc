#pragma once
// How a material's textures are laid onto an entity: the mapping kind, origin, plane normal,
// rotation, scale, angular tiling and height, kept with the core's mapping record, which is rebuilt
// after every change so the core can apply it at any time.
#include "ov3objects/base.h"

#include <new>

class COv3Doc;
class COv3WriteBuffer;
struct _OV3_MAPPING;

class OV3OBJ_API COv3Mapping : public COv3Base {
 public:
  // Box mapping (kind 1) about the origin with plane normal +z, scale 1, angular tiling pi/6.
  COv3Mapping();
  ~COv3Mapping() override;
  // Kind 1..7; any other kind maps as the core's "none".
  virtual int SetType(int type);
  virtual int Type();
  // 0 (scale kept) when a component is below 1e-10.
  virtual int SetScale(const double scale[3]);
  virtual int Scale(double out[3]);
  // The rotation that turns the plane's first axis onto the direction projected into the plane.
  virtual int SetRotation(const double direction[3]);
  virtual int SetRotation(double angle);
  virtual double Rotation();
  // Model units through the document (null: the toolkit's current document).
  virtual int SetOrigin(const double point[3], COv3Doc* doc);
  virtual int Origin(double out[3], COv3Doc* doc);
  // Normalised unless its length is 0.
  virtual int SetZAxis(const double axis[3]);
  virtual int ZAxis(double out[3]);
  virtual int SetAngularTileX(double angle);
  virtual double AngularTileX();
  virtual int SetAngularTileY(double angle);
  virtual double AngularTileY();
  // Model units with a document, core units without one.
  virtual int SetHeight(double height, COv3Doc* doc);
  virtual double Height(COv3Doc* doc);
  // The mapping as parameter text and its STOP line: bytes appended, -1 when the buffer cannot grow.
  virtual int Write(COv3WriteBuffer* buffer);
  // Bytes read before STOP, or -1 when a line lacks its line feed (the fields read so far stay).
  virtual int Read(const void* data, int length);

  // The core record the entities hand to the core.
  _OV3_MAPPING* Data() { return record_; }

 protected:
  int Rebuild();

 private:
  int type_ = 1;
  double origin_[3] = {0.0, 0.0, 0.0};
  double z_axis_[3] = {0.0, 0.0, 1.0};
  double rotation_ = 0.0;
  double scale_[3] = {1.0, 1.0, 1.0};
  double angular_tile_[2] = {0.5235987755833333, 0.5235987755833333};
  double height_ = 1.0;
  _OV3_MAPPING* record_ = nullptr;
};

// A mapping kept in a document's object pool, as entity readers make it: it goes with the pool.
class OV3OBJ_API COv3ExternalMapping : public COv3Mapping {
 public:
  explicit COv3ExternalMapping(COv3Doc* doc) : doc_(doc) {}
  ~COv3ExternalMapping() override = default;
  static void* operator new(std::size_t size, COv3Doc* doc);
  static void operator delete(void* p, COv3Doc* doc);
  static void* operator new(std::size_t size) { return COv3Base::operator new(size); }
  static void* operator new(std::size_t size, const char* file, int line) { return COv3Base::operator new(size, file, line); }
  // Frees only objects that did not come from a pool.
  static void operator delete(COv3ExternalMapping* p, std::destroying_delete_t);

 private:
  COv3Doc* doc_;
};
