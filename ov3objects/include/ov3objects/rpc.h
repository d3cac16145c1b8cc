#pragma once
// A placed image-based content object (a person, a tree, a car): an instance of a content file read
// through the core's content client. Older files (below version 5) are pictures on a billboard that
// turns to the camera; newer ones are meshes the client builds for the point they are seen from,
// textured for it. The object also offers the vendor's previews, the edit dialogs and its record.
#include "ov3objects/billboard_wave.h"

struct _OV3_RPCPREVIEWMESH;
struct _OV3_PARAM_DESC;

class OV3OBJ_API COv3Rpc : public COv3Entity {
 public:
  explicit COv3Rpc(COv3Doc* doc);
  ~COv3Rpc() override;
  // The object owns its billboard and parameter block.
  COv3Rpc(const COv3Rpc&) = delete;
  COv3Rpc& operator=(const COv3Rpc&) = delete;

  // The record: the parameter text, and after its "STOP" line the vendor's parameter block.
  int Write(COv3WriteBuffer* buffer) override;
  // The bytes taken (the lines, the "STOP" line and the block), or 0 when the record is refused.
  int Read(const void* data, int length) override;
  // Builds the core geometry: the result of the geometry creation, or Init's result below 1.
  int Attach() override;
  const char* IdString() override;

  // The edit dialogs: the older content dialog below version 5, the vendor's editor from it.
  virtual int Edit(HWND parent, int nameOnly);
  virtual int Location(double out[3]);
  virtual int SetLocation(const double p[3]);
  virtual const WCHAR* FileName();
  // At most 511 characters are kept.
  virtual int SetFileName(const WCHAR* name);
  virtual const WCHAR* ObjectName();
  // At most 255 characters are kept.
  virtual int SetObjectName(const WCHAR* name);
  virtual int FileVersion();
  virtual int SetFileVersion(int version);
  // The vendor's preview mesh fitted to the billboard (the object keeps it until released), or null.
  virtual const _OV3_RPCPREVIEWMESH* GetPreviewMesh();
  virtual int ReleasePreviewMesh();
  virtual unsigned char* GetRawPreviewImage(int* width, int* height);
  virtual int ReleaseRawPreviewImage(unsigned char* image);
  virtual int Frame();
  virtual int SetFrame(int frame);
  virtual double FrameRate();
  virtual int SetFrameRate(double rate);
  virtual int FrameOffset();
  virtual int SetFrameOffset(int offset);
  // The billboard's values (model units; the vectors are kept as unit vectors).
  virtual int Origin(double out[3]);
  virtual int SetOrigin(const double p[3]);
  virtual int Offset(double out[3]);
  virtual int SetOffset(const double p[3]);
  virtual double Width();
  virtual int SetWidth(double width);
  virtual double Height();
  virtual int SetHeight(double height);
  virtual int UpVector(double out[3]);
  virtual int SetUpVector(const double v[3]);
  virtual int AcrossVector(double out[3]);
  virtual int SetAcrossVector(const double v[3]);
  // Reads the file's information: 1, 0 when the file is not found, -100 when the client cannot
  // read it. The object is raytrace-only afterwards whatever the result.
  virtual int Init();
  // With fromBillboard nonzero the record's copies of the billboard's values are refreshed first.
  virtual int InitSerializing(int fromBillboard);
  using COv3Entity::InitSerializing;

  // The vendor's parameter block (null for none) and its bytes.
  const void* Parameters() const { return parameters_; }
  int ParameterLength() const { return parameter_length_; }
  // The point (core coordinates) from which a mesh object is seen when its geometry is built.
  void SetViewPoint(const double p[3]);

 protected:
  // Takes the block over (the previous one is freed); null leaves none.
  void SetParameters(void* block, int length);

 private:
  void ParamTable(_OV3_PARAM_DESC* table);
  // The found full path of the file into path (MAX_PATH characters): 0 when it is not found.
  int FindFile(WCHAR* path);
  int AttachBillboard();
  int AttachMesh();

  WCHAR file_name_[512] = {};
  double location_[3] = {};
  _OV3_RPCPREVIEWMESH* preview_mesh_ = nullptr;
  int32_t info_ints_[3] = {};
  int32_t frame_ = -1;
  int32_t frame_offset_ = 0;
  double frame_rate_ = 1.0;
  WCHAR object_name_[256] = {};
  int32_t file_version_ = 0;
  COv3ViewDependentPlane* billboard_ = nullptr;
  double offset_[3] = {};
  double width_ = 0.0;
  double height_ = 0.0;
  double up_[3] = {};
  double across_[3] = {};
  void* parameters_ = nullptr;
  int parameter_length_ = 0;
  double view_point_[3] = {};
};
