// Image maps: the plain map with its mask settings and loaded picture, the background image map
// over the document's environment settings, and the material image map over a core record with the
// two callbacks through which the core releases and copies the record's object.
#include "ov3objects/image_map.h"

#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "mask_record.h"

#include <win32/text.h>

#include <cmath>
#include <cstring>
#include <new>

// ---- Mask records ----------------------------------------------------------------------------------

void ov3_fill_mask(_OV3_MASK* mask, int type, int flags, const float color[3], float range, float blur) {
  // The caller's colour is kept as given in key_color, while key_bytes come from the converted
  // colour. The two roundings differ: a converted component of 0.5 gives lround(127.5) = 128, but
  // a range of 0.5 is cut to 127. Nothing is clamped, so values outside 0 to 1 give bytes outside
  // 0 to 255.
  mask->type = type;
  mask->flags = flags;
  float display[3];
  RGB_to_CC(color, display);
  for (int i = 0; i < 3; ++i) {
    mask->key_color[i] = color[i];
    mask->key_bytes[i] = static_cast<int>(std::lround(display[i] * 255.0f));
  }
  mask->range = range;
  mask->range_byte = static_cast<int>(range * 255.0f);
  mask->blur = blur;
}

// ---- The plain map ---------------------------------------------------------------------------------

COv3ImageMap::~COv3ImageMap() {
  // A picture that sits in a document's list is left alone here; freeing it would leave the list
  // with a dangling entry.
  if (loaded_owned_) ov_free_bitmap(loaded_);
}

int COv3ImageMap::SetFileName(const WCHAR* name) {
  // A null name clears the stored one. lstrcpynW cuts a longer name to OV3_IMAGE_MAP_NAME_CHARS -
  // 1 characters and ends it with a zero, and the result is still 1.
  lstrcpynW(file_name_, name ? name : u"", OV3_IMAGE_MAP_NAME_CHARS);
  return 1;
}
int COv3ImageMap::FileName(WCHAR* out) {
  // The caller's buffer must have room for OV3_IMAGE_MAP_NAME_CHARS characters, since that is the
  // only limit on the copy.
  if (out) lstrcpynW(out, file_name_, OV3_IMAGE_MAP_NAME_CHARS);
  return 1;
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
  std::memcpy(mask_color_, rgb, sizeof(mask_color_));
  return 1;
}
int COv3ImageMap::MaskColor(float rgb[3]) {
  std::memcpy(rgb, mask_color_, sizeof(mask_color_));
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

namespace {
void request_for(_OV3_IMAGE_FILE& request, const WCHAR* name) {
  // Clearing the whole request first means the reader and the dialog find zeros, not stack
  // contents, in the fields that are not set here.
  std::memset(&request, 0, sizeof(request));
  lstrcpynW(request.path, name, OV3_IMAGE_PATH_CHARS);
}

// The core's temporary bitmap list serves the dialogs for the span of one call.
struct TempBitmapList {
  TempBitmapList() { ov_use_temp_bitmap_list(1); }
  ~TempBitmapList() { ov_use_temp_bitmap_list(0); }
};
}  // namespace

int COv3ImageMap::GetInfo(int& width, int& height, WCHAR* buffer) {
  // The sizes are cleared before the read, so a caller that ignores a result of 0 sees 0 by 0 and
  // not old values.
  width = height = 0;
  _OV3_IMAGE_FILE request;
  request_for(request, file_name_);
  // The picture is read in full just to learn its size. With no list passed it belongs to this
  // call, which frees it below; loaded_ is not involved.
  _OV3_BITMAP* bitmap = ov_read_bitmap(&request, nullptr);
  if (!bitmap) return 0;
  if (buffer) lstrcpynW(buffer, request.path, OV3_IMAGE_MAP_NAME_CHARS);
  width = bitmap->width;
  height = bitmap->height;
  ov_free_bitmap(bitmap);
  return 1;
}

int COv3ImageMap::Edit(HWND parent) {
  // The dialog works on a scratch material image, not on this map, so a cancelled dialog leaves
  // the map's settings as they were. The scratch image is freed on each path out once it exists.
  _OV3_MAT_IMAGE* image = ov_new_mat_image();
  if (!image) return 0;
  // The mask is allocated here only if the new image came without one, because ov3_fill_mask
  // writes through the pointer unchecked.
  if (!image->mask) image->mask = static_cast<_OV3_MASK*>(ov_calloc(1, sizeof(_OV3_MASK)));
  if (!image->mask) {
    ov_free_mat_image(image, 0);
    return 0;
  }
  lstrcpynW(image->file_name, file_name_, OV3_MAT_IMAGE_PATH_CHARS);
  ov3_fill_mask(image->mask, MaskType(), MaskFlags(), mask_color_, MaskRange(), MaskBlur());
  WCHAR path[256];
  lstrcpynW(path, file_name_, 256);
  int result;
  {
    // The inner block ends the temporary list as soon as the dialog returns, before the settings
    // are copied back.
    TempBitmapList temp;
    result = ov_bitmap_dialog(parent, path, image);
  }
  if (result) {
    // The mask pointer is read again after the dialog and tested, so a mask that is gone by then
    // leaves the old mask settings in place while the file name is still taken over.
    const _OV3_MASK* mask = image->mask;
    SetFileName(path);
    if (mask) {
      SetMaskColor(mask->key_color);
      SetMaskRange(mask->range);
      SetMaskBlur(mask->blur);
      SetMaskType(mask->type);
      SetMaskFlags(mask->flags);
    }
  }
  ov_free_mat_image(image, 0);
  return result;
}

int COv3ImageMap::Browse(HWND parent) {
  _OV3_IMAGE_FILE file;
  request_for(file, file_name_);
  int result;
  {
    TempBitmapList temp;
    result = ov_ui_select_bitmap(parent, &file, nullptr, nullptr);
  }
  // Only a positive result changes the name; zero and negative results are passed on with the map
  // unchanged.
  if (result > 0) SetFileName(file.path);
  return result;
}

// Loaded into a document's list the picture is the list's (freed with the document's pictures);
// loaded without one it is this map's.
void* COv3ImageMap::Load(COv3Doc* doc) {
  _OV3_IMAGE_FILE request;
  request_for(request, file_name_);
  // The address of the document's list head goes to the reader, and the same pointer decides
  // ownership below: null means the map must free the picture itself.
  _OV3_BITMAP** list = doc && doc->Data() ? &doc->Data()->material_bitmaps : nullptr;
  _OV3_BITMAP* bitmap = ov_read_bitmap(&request, list);
  if (!bitmap) return nullptr;
  // The old picture goes only after the new one has been read, so a failed load keeps it. The
  // comparison guards the case where the reader hands back the same bitmap, which would otherwise
  // be freed and then stored.
  if (loaded_owned_ && loaded_ != bitmap) ov_free_bitmap(loaded_);
  loaded_ = bitmap;
  loaded_owned_ = list ? 0 : 1;
  // The name is taken from the request after the read, so a path the reader filled in replaces the
  // one that was asked for.
  SetFileName(request.path);
  return bitmap;
}

int COv3ImageMap::FreeLoadedMap() {
  if (!loaded_) return 0;
  // A picture from a document's list is only forgotten, not freed. Clearing both fields keeps the
  // destructor from freeing an owned one a second time.
  if (loaded_owned_) ov_free_bitmap(loaded_);
  loaded_ = nullptr;
  loaded_owned_ = 0;
  return 1;
}

int COv3ImageMap::SamplePixel(const int pixel[2], unsigned char* out) {
  if (!loaded_) return 0;
  return ov_sample_image_map(loaded_, pixel, out);
}

// ---- The background image map ---------------------------------------------------------------------

COv3BackgroundImageMap::COv3BackgroundImageMap(COv3Environment* environment)
    : kind_(0), doc_(environment ? environment->Document() : nullptr) {
  // A reflected environment handed over as its base class keeps its own settings.
  if (doc_ && doc_->Data() && environment->Data() == &doc_->Data()->reflected_environment) kind_ = 1;
  // Copies the document's current settings into the base members, which the inherited getters
  // read.
  Update();
}
COv3BackgroundImageMap::COv3BackgroundImageMap(COv3GlobalReflectedEnv* environment)
    : kind_(1), doc_(environment ? environment->Document() : nullptr) {
  Update();
}

// The record is looked up on each use, not stored, so the map follows whatever data the document
// holds at that moment. A kind_ of 0 selects the environment, 1 the reflected environment.
_OV3_ENVIRONMENT* COv3BackgroundImageMap::record() {
  _OV3_DOCUMENT* d = doc_ ? doc_->Data() : nullptr;
  if (!d) return nullptr;
  return kind_ ? &d->reflected_environment : &d->environment;
}

// The qualified calls fill only the base members. The setters of this class would write each value
// straight back into the record it came from.
int COv3BackgroundImageMap::Update() {
  _OV3_ENVIRONMENT* e = record();
  if (!e) return 1;
  COv3ImageMap::SetFileName(e->image_file);
  COv3ImageMap::SetMaskType(e->mask_type);
  COv3ImageMap::SetMaskFlags(e->mask_flags);
  COv3ImageMap::SetMaskColor(e->mask_color);
  COv3ImageMap::SetMaskRange(e->mask_range);
  COv3ImageMap::SetMaskBlur(e->mask_blur);
  return 1;
}

// The name and mask setters write the record first and then the base copy, so both agree. Without
// a document they still store the base copy and return the base result.
int COv3BackgroundImageMap::SetFileName(const WCHAR* name) {
  if (_OV3_ENVIRONMENT* e = record()) lstrcpynW(e->image_file, name ? name : u"", 260);
  return COv3ImageMap::SetFileName(name);
}
int COv3BackgroundImageMap::SetMaskType(int type) {
  if (_OV3_ENVIRONMENT* e = record()) e->mask_type = type;
  return COv3ImageMap::SetMaskType(type);
}
int COv3BackgroundImageMap::SetMaskFlags(int flags) {
  if (_OV3_ENVIRONMENT* e = record()) e->mask_flags = flags;
  return COv3ImageMap::SetMaskFlags(flags);
}
int COv3BackgroundImageMap::SetMaskColor(const float rgb[3]) {
  if (_OV3_ENVIRONMENT* e = record()) std::memcpy(e->mask_color, rgb, 3 * sizeof(float));
  return COv3ImageMap::SetMaskColor(rgb);
}
int COv3BackgroundImageMap::SetMaskRange(float range) {
  if (_OV3_ENVIRONMENT* e = record()) e->mask_range = range;
  return COv3ImageMap::SetMaskRange(range);
}
int COv3BackgroundImageMap::SetMaskBlur(float blur) {
  if (_OV3_ENVIRONMENT* e = record()) e->mask_blur = blur;
  return COv3ImageMap::SetMaskBlur(blur);
}

// These values have no base copy: they live only in the record. Without a record the getter gives
// zero and the setter returns 0, unlike the mask setters above.
#define OV3_MAP_VALUE(Get, Set, Type, field)         \
  Type COv3BackgroundImageMap::Get() {               \
    _OV3_ENVIRONMENT* e = record();                  \
    return e ? e->field : Type();                    \
  }                                                  \
  int COv3BackgroundImageMap::Set(Type value) {      \
    _OV3_ENVIRONMENT* e = record();                  \
    if (!e) return 0;                                \
    e->field = value;                                \
    return 1;                                        \
  }
// An array parameter is really a pointer, so n does not check the caller's buffer; it only sets
// how many floats are copied, such as 4 for the cylindrical angles.
#define OV3_MAP_ARRAY(Get, Set, n, field)                   \
  int COv3BackgroundImageMap::Get(float out[n]) {           \
    _OV3_ENVIRONMENT* e = record();                         \
    if (!e) return 0;                                       \
    std::memcpy(out, e->field, n * sizeof(float));          \
    return 1;                                               \
  }                                                         \
  int COv3BackgroundImageMap::Set(const float v[n]) {       \
    _OV3_ENVIRONMENT* e = record();                         \
    if (!e) return 0;                                       \
    std::memcpy(e->field, v, n * sizeof(float));            \
    return 1;                                               \
  }
OV3_MAP_VALUE(Flags, SetFlags, int, image_flags)
OV3_MAP_VALUE(Projection, SetProjection, int, image_projection)
OV3_MAP_VALUE(Opacity, SetOpacity, float, image_opacity)
OV3_MAP_ARRAY(PlanarScale, SetPlanarScale, 2, planar_scale)
OV3_MAP_ARRAY(PlanarOffset, SetPlanarOffset, 2, planar_offset)
OV3_MAP_ARRAY(CylindricalProjectionAngles, SetCylindricalProjectionAngles, 4, cylindrical_angles)
OV3_MAP_ARRAY(SphericalProjectionAngles, SetSphericalProjectionAngles, 4, spherical_angles)
#undef OV3_MAP_VALUE
#undef OV3_MAP_ARRAY

// ---- The material image map ------------------------------------------------------------------------

// The core calls these with the object an attached record names.
struct ov3_mat_image_callbacks {
  // The core frees the record: its object goes, without touching the record or its picture, which
  // the core frees itself.
  static int release(INT_PTR data) {
    auto* map = reinterpret_cast<COv3MatImageMap*>(data);
    if (!map) return 0;
    // With record_ cleared, the destructor's ReleaseRecord returns at once. Otherwise it would
    // write to the record while the core is freeing it.
    map->record_ = nullptr;
    delete map;
    return 1;
  }
  // The core copied the record (and the owner fields with it): the copy gets an object of its own
  // carrying the source's settings; the core owns the copy and its picture.
  static int duplicate(INT_PTR data, _OV3_MAT_IMAGE* copy) {
    auto* source = reinterpret_cast<COv3MatImageMap*>(data);
    COv3MatImageMap* map = nullptr;
    try {
      if (source) map = new COv3MatImageMap(copy, 1);
    } catch (const std::bad_alloc&) {
      map = nullptr;
    }
    if (!map) {
      // The copied owner fields still name the source's object. Left in place, freeing the copy
      // would delete that object while the source record still uses it.
      copy->owner_free = nullptr;
      copy->owner_dupe = nullptr;
      copy->owner_data = 0;
      return 0;
    }
    map->CopyValues(*source);
    // Attach replaces the owner fields copied from the source, so from here each record names its
    // own object.
    map->Attach(nullptr);
    return 1;
  }
};

COv3MatImageMap::COv3MatImageMap() : record_(ov_new_mat_image()) {}
// Wraps an existing record. A nonzero keepBitmap means the picture is not freed along with the
// record.
COv3MatImageMap::COv3MatImageMap(void* record, int keepBitmap)
    : record_(static_cast<_OV3_MAT_IMAGE*>(record)), keep_bitmap_(keepBitmap) {}

COv3MatImageMap::~COv3MatImageMap() { ReleaseRecord(); }

// Ownership follows attached_: an unattached record is this object's to free, an attached one is
// the material's and only loses its link. Clearing record_ at the end makes a second call
// harmless.
void COv3MatImageMap::ReleaseRecord() {
  if (!record_) return;
  if (!attached_) {
    // The picture is taken out first, so it is freed here at most once whatever the core's caching
    // switch says.
    _OV3_BITMAP* bitmap = record_->bitmap;
    record_->bitmap = nullptr;
    ov_free_mat_image(record_, 0);
    if (!keep_bitmap_) ov_free_bitmap(bitmap);
  } else if (record_->owner_data == reinterpret_cast<INT_PTR>(this)) {
    // The material keeps the record; it stops naming this object.
    record_->owner_free = nullptr;
    record_->owner_dupe = nullptr;
    record_->owner_data = 0;
  }
  record_ = nullptr;
}

// Copies the base settings and the picture pointer but leaves record_ alone, so values held only
// in the record, such as tile size and offset, do not come across.
void COv3MatImageMap::CopyValues(const COv3MatImageMap& source) {
  lstrcpynW(file_name_, source.file_name_, OV3_IMAGE_MAP_NAME_CHARS);
  mask_type_ = source.mask_type_;
  mask_flags_ = source.mask_flags_;
  std::memcpy(mask_color_, source.mask_color_, sizeof(mask_color_));
  mask_range_ = source.mask_range_;
  mask_blur_ = source.mask_blur_;
  if (loaded_owned_ && loaded_ != source.loaded_) ov_free_bitmap(loaded_);
  // The picture stays the source's: this copy never frees it.
  loaded_ = source.loaded_;
  loaded_owned_ = 0;
}

int COv3MatImageMap::operator=(const COv3MatImageMap& source) {
  // Without this test, assigning a map to itself would release its own record.
  if (&source == this) return 1;
  ReleaseRecord();
  CopyValues(source);
  keep_bitmap_ = source.keep_bitmap_;
  attached_ = source.attached_;
  return 1;
}

int COv3MatImageMap::SetFileName(const WCHAR* name) {
  if (!record_) return 0;
  lstrcpynW(record_->file_name, name ? name : u"", OV3_MAT_IMAGE_PATH_CHARS);
  COv3ImageMap::SetFileName(name);
  return 1;
}
int COv3MatImageMap::FileName(WCHAR* out) {
  if (!record_) return 0;
  // The name comes from the record, not from the base copy, so a change made directly in the
  // record is seen.
  if (out) lstrcpynW(out, record_->file_name, OV3_IMAGE_MAP_NAME_CHARS);
  return 1;
}

int COv3MatImageMap::LoadBitmapA() {
  if (!record_) return 0;
  _OV3_IMAGE_FILE request;
  request_for(request, record_->file_name);
  // No list is passed, so the picture belongs to the record. A failed read returns before the
  // record's picture and name are touched.
  _OV3_BITMAP* bitmap = ov_read_bitmap(&request, nullptr);
  if (!bitmap) return 0;
  _OV3_BITMAP* old = record_->bitmap;
  record_->bitmap = bitmap;
  if (old && old != bitmap && !attached_ && !keep_bitmap_) ov_free_bitmap(old);
  lstrcpynW(record_->file_name, request.path, OV3_MAT_IMAGE_PATH_CHARS);
  return 1;
}

int COv3MatImageMap::SetTileSize(double width, double height) {
  // Written as a negated comparison so that NaN is refused along with zero, negative and tiny
  // sizes. This also keeps the divisions below finite.
  if (!record_ || !(width >= 1e-10) || !(height >= 1e-10)) return 0;
  record_->tile_width = width;
  record_->tile_height = height;
  // The inverses must change together with the sizes: a width of 4 stores 0.25 beside it.
  record_->inverse_tile_width = 1.0 / width;
  record_->inverse_tile_height = 1.0 / height;
  return 1;
}
int COv3MatImageMap::TileSize(double& width, double& height) {
  if (!record_) return 0;
  width = record_->tile_width;
  height = record_->tile_height;
  return 1;
}

// The offsets place the picture's frame: its matrix follows them.
int COv3MatImageMap::SetOffset(double x, double y, double z) {
  if (!record_) return 0;
  record_->origin[0] = x;
  record_->origin[1] = y;
  record_->origin[2] = z;
  // The matrix is derived from the axis, origin and rotation, so it must be rebuilt after the
  // origin changes. The stored angle is passed with its sign reversed.
  ov_build_matrix(record_->axis, record_->origin, -record_->rotation, record_->matrix);
  return 1;
}
int COv3MatImageMap::Offset(double& x, double& y, double& z) {
  if (!record_) return 0;
  x = record_->origin[0];
  y = record_->origin[1];
  z = record_->origin[2];
  return 1;
}

COv3MatImageMap* COv3MatImageMap::Next() {
  // owner_data may be cast only if the next record carries this file's release function; any other
  // record may hold something else there, or nothing, and ends the walk with null.
  if (!record_ || !record_->next || record_->next->owner_free != ov3_mat_image_callbacks::release) return nullptr;
  return reinterpret_cast<COv3MatImageMap*>(record_->next->owner_data);
}

// Hands the record over: from here ReleaseRecord no longer frees it, and the core reaches this
// object through the two callbacks. As release deletes the object, it must have been created with
// new. The material argument is not used.
int COv3MatImageMap::Attach(COv3Material*) {
  if (!record_) return 0;
  record_->owner_data = reinterpret_cast<INT_PTR>(this);
  record_->owner_free = ov3_mat_image_callbacks::release;
  record_->owner_dupe = ov3_mat_image_callbacks::duplicate;
  attached_ = 1;
  return 1;
}
