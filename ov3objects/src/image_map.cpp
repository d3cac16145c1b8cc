// An image reference and its mask settings.
#include "ov3objects/image_map.h"

#include <cstring>

int COv3ImageMap::SetFileName(const WCHAR* name) {
  lstrcpynW(file_name_, name ? name : u"", 260);
  return 1;
}
int COv3ImageMap::FileName(WCHAR* name) {
  if (!name) return 0;
  lstrcpynW(name, file_name_, 260);
  return file_name_[0] ? 1 : 0;
}
int COv3ImageMap::SetMaskType(int type) {
  mask_type_ = type;
  return 1;
}
int COv3ImageMap::MaskType() { return mask_type_; }
int COv3ImageMap::SetMaskFlags(int flags) {
  mask_flags_ = flags;
  return 1;
}
int COv3ImageMap::MaskFlags() { return mask_flags_; }
int COv3ImageMap::SetMaskColor(const float rgb[3]) {
  std::memcpy(mask_color_, rgb, sizeof mask_color_);
  return 1;
}
int COv3ImageMap::MaskColor(float rgb[3]) {
  std::memcpy(rgb, mask_color_, sizeof mask_color_);
  return 1;
}
int COv3ImageMap::SetMaskRange(float range) {
  mask_range_ = range;
  return 1;
}
float COv3ImageMap::MaskRange() { return mask_range_; }
int COv3ImageMap::SetMaskBlur(float blur) {
  mask_blur_ = blur;
  return 1;
}
float COv3ImageMap::MaskBlur() { return mask_blur_; }
