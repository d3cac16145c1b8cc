#pragma once
// A reference to an image file with the mask settings that make part of the image transparent (a
// mask type, flags, a key colour, a range and a blur).
#include <windows.h>

#include "ov3objects/base.h"

class OV3OBJ_API COv3ImageMap : public COv3Base {
 public:
  COv3ImageMap() = default;
  ~COv3ImageMap() override = default;
  // Up to 259 characters are kept; 1.
  virtual int SetFileName(const WCHAR* name);
  // Copies the name as stored (at most 260 characters with the end): above 0 when a name was
  // copied, 0 for an empty one.
  virtual int FileName(WCHAR* name);
  virtual int SetMaskType(int type);
  virtual int MaskType();
  virtual int SetMaskFlags(int flags);
  virtual int MaskFlags();
  virtual int SetMaskColor(const float rgb[3]);
  virtual int MaskColor(float rgb[3]);
  virtual int SetMaskRange(float range);
  virtual float MaskRange();
  virtual int SetMaskBlur(float blur);
  virtual float MaskBlur();

 protected:
  WCHAR file_name_[260] = {};
  int mask_type_ = 0;
  int mask_flags_ = 0;
  float mask_color_[3] = {0.0f, 0.0f, 0.0f};
  float mask_range_ = 0.1f;
  float mask_blur_ = 0.0f;
};
