#pragma once
// Image maps: a reference to a picture file with the mask settings that make part of it
// transparent; the background image of an environment, whose settings live in the core document;
// and a material's image map over a core material-image record.
#include "ov3objects/base.h"

class COv3Doc;
class COv3Environment;
class COv3GlobalReflectedEnv;
class COv3Material;
struct _OV3_BITMAP;
struct _OV3_ENVIRONMENT;
struct _OV3_MAT_IMAGE;

#define OV3_IMAGE_MAP_NAME_CHARS 260

class OV3OBJ_API COv3ImageMap : public COv3Base {
 public:
  COv3ImageMap() = default;
  ~COv3ImageMap() override;
  // The picture's file name (260 characters with the terminator); setters answer 1.
  virtual int SetFileName(const WCHAR* name);
  // Copies the name into out (room for 260 characters); 1.
  virtual int FileName(WCHAR* out);
  virtual int SetMaskType(int type);
  virtual int MaskType();
  virtual int SetMaskFlags(int flags);
  virtual int MaskFlags();
  // Linear 0..1.
  virtual int SetMaskColor(const float rgb[3]);
  virtual int MaskColor(float rgb[3]);
  virtual int SetMaskRange(float range);
  virtual float MaskRange();
  virtual int SetMaskBlur(float blur);
  virtual float MaskBlur();
  // The picture's size (and, when buffer is given, its file name as the core found it; 260
  // characters); 0 with a size of 0 when it cannot be read.
  virtual int GetInfo(int& width, int& height, WCHAR* buffer);
  // The core's bitmap dialog on the map; on OK the map takes the dialog's file and mask. Its result.
  virtual int Edit(HWND parent);
  // The core's picture chooser; a chosen file becomes the map's file. Its result.
  virtual int Browse(HWND parent);
  // Loads the picture into the document's bitmap list (none for null) and keeps it; null when it
  // cannot be read.
  virtual void* Load(COv3Doc* doc);
  // 1 after freeing the loaded picture, 0 when none was loaded.
  virtual int FreeLoadedMap();
  // The pixel's channel count after copying its bytes, -1 outside, 0 when nothing is loaded.
  virtual int SamplePixel(const int pixel[2], unsigned char* out);

 protected:
  WCHAR file_name_[OV3_IMAGE_MAP_NAME_CHARS] = {};
  int mask_type_ = 0;
  int mask_flags_ = 0;
  float mask_color_[3] = {0.0f, 0.0f, 0.0f};
  float mask_range_ = 0.1f;
  float mask_blur_ = 0.0f;
  _OV3_BITMAP* loaded_ = nullptr;
  int loaded_owned_ = 0;  // loaded without a document's list: the map frees it
};

// The background image of an environment (kind 0) or of the reflected environment (kind 1): its
// settings live in the document's environment record, which is looked up at every call, so a
// document bound to another core document meanwhile is followed.
class OV3OBJ_API COv3BackgroundImageMap : public COv3ImageMap {
 public:
  explicit COv3BackgroundImageMap(COv3Environment* environment);
  explicit COv3BackgroundImageMap(COv3GlobalReflectedEnv* environment);
  ~COv3BackgroundImageMap() override = default;
  // Written into the document's settings and then into the object; 1.
  int SetFileName(const WCHAR* name) override;
  int SetMaskType(int type) override;
  int SetMaskFlags(int flags) override;
  int SetMaskColor(const float rgb[3]) override;
  int SetMaskRange(float range) override;
  int SetMaskBlur(float blur) override;
  // The document's settings only; setters answer 1 (0 without a document).
  virtual int SetFlags(int flags);
  virtual int Flags();
  virtual int SetProjection(int projection);
  virtual int Projection();
  virtual int SetOpacity(float opacity);
  virtual float Opacity();
  virtual int SetPlanarScale(const float scale[2]);
  virtual int PlanarScale(float out[2]);
  virtual int SetPlanarOffset(const float offset[2]);
  virtual int PlanarOffset(float out[2]);
  virtual int SetCylindricalProjectionAngles(const float angles[4]);
  virtual int CylindricalProjectionAngles(float out[4]);
  virtual int SetSphericalProjectionAngles(const float angles[4]);
  virtual int SphericalProjectionAngles(float out[4]);
  // Copies file name and mask settings from the document's settings into the object; 1.
  virtual int Update();

 private:
  _OV3_ENVIRONMENT* record();
  int kind_;
  COv3Doc* doc_;
};

// A material's image map over a core material-image record. Unattached it owns the record; once a
// material holds the record (Attach) the core's release of the record deletes this object, and the
// core's copy of the record makes a new object for the copy.
class OV3OBJ_API COv3MatImageMap : public COv3ImageMap {
 public:
  // A new record of its own, not attached.
  COv3MatImageMap();
  // Wraps an existing record, not attached; with keepBitmap the record's picture is never freed here.
  COv3MatImageMap(void* record, int keepBitmap);
  ~COv3MatImageMap() override;
  // The record's file name as well as the object's; 0 without a record.
  int SetFileName(const WCHAR* name) override;
  // Copies the record's file name (260 characters at the most); 0 without a record.
  int FileName(WCHAR* out) override;
  // Loads the record's picture into the record; 1, the file name then the one the core found. Its
  // slot carries the narrow-character name the platform's headers give LoadBitmap.
  virtual int LoadBitmapA();
  int LoadBitmap() { return LoadBitmapA(); }
  // Model units; 0 without a record or when either is below 1e-10 (the size kept).
  virtual int SetTileSize(double width, double height);
  virtual int TileSize(double& width, double& height);
  virtual int SetOffset(double x, double y, double z);
  virtual int Offset(double& x, double& y, double& z);
  // The map of the next record of the material's chain, or null.
  virtual COv3MatImageMap* Next();
  // The record now belongs to a material (the argument is not used); 0 without a record.
  virtual int Attach(COv3Material* material);

  _OV3_MAT_IMAGE* Data() { return record_; }
  // Replaces the pointer only.
  void SetData(void* record) { record_ = static_cast<_OV3_MAT_IMAGE*>(record); }
  // Takes the source's file name, mask settings and loaded picture (never freed by this copy), and
  // its keep-bitmap and attached switches; this map is then without a record (its own unattached
  // record freed first). 1.
  int operator=(const COv3MatImageMap& source);

 private:
  friend struct ov3_mat_image_callbacks;
  // Frees an unattached record (and its picture unless kept); an attached one stops naming this map.
  void ReleaseRecord();
  void CopyValues(const COv3MatImageMap& source);
  _OV3_MAT_IMAGE* record_ = nullptr;
  int keep_bitmap_ = 0;
  int attached_ = 0;
};
