// The toolkit's material: user settings turned into the core record's factors, the record's
// average surface kept current, library loading and saving, the editor, the document block, image
// maps and the children of a blended record.
#include "ov3objects/material.h"

#include "core_entry.h"
#include "ov3/bitmap.h"
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3objects/document.h"
#include "ov3objects/utility.h"
#include "scratch_file.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The core's bitmaps-not-cached switch set for the span of a load or free, then restored.
class CachingSwitch {
 public:
  // The earlier value is kept per object and put back on every way out of the scope, exceptions
  // included, so nested spans unwind correctly.
  explicit CachingSwitch(int notCached) : old_(ov_bitmap_ui_not_cached()) { ov_set_bitmap_ui_not_cached(notCached); }
  ~CachingSwitch() { ov_set_bitmap_ui_not_cached(old_); }

 private:
  int old_;
};

float clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// A display colour into the record: linear, each channel within 0..0.9999.
void store_color(float* field, const float rgb[3]) {
  // The upper limit means a full channel does not come back exactly as set: a linear 1.0 is stored
  // as 0.9999.
  float linear[3];
  CC_to_RGB(rgb, linear);
  for (int i = 0; i < 3; ++i) field[i] = clamp(linear[i], 0.0f, 0.9999f);
}

int load_color(const float* field, float rgb[3]) {
  RGB_to_CC(field, rgb);
  return 1;
}

bool blended(const _OV3_MATERIAL* m) { return (m->Flags & OV3_MATERIAL_BLENDED) != 0; }

// The core's editors and savers that the core may not have yet; bound by name when called.
typedef int (*EditMaterialFn)(HWND, _OV3_MATERIAL**, WCHAR*, WCHAR*, WCHAR*);
typedef int (*FlagFn)(int);
typedef int (*SaveMaterialFn)(WCHAR*, WCHAR*, _OV3_MATERIAL*);

// Returns 0 and changes nothing when the core has no such entry, so Edit can call it without a
// check of its own.
int set_interactive_save(int on) {
  auto fn = ov3_core_entry_as<FlagFn>("ov_set_matlib_interactive_save");
  return fn ? fn(on) : 0;
}

}  // namespace

// A new material owns a record from the start, so the setters work before anything has been
// loaded.
COv3Material::COv3Material() : record_(ov_build_fake_material()) {
  if (!record_) throw std::bad_alloc();
  record_->Flags |= OV3_MATERIAL_STORED;
  record_->Id = 0;
}

COv3Material::~COv3Material() {
  // The children point into this record's own children, so they must go before the record is
  // freed.
  FixChildMaterials();
  FreeRecord();
}

void COv3Material::FreeRecord() {
  // A child's record belongs to its parent's record, so with parent_ set the pointer is only
  // dropped. An owned record is freed under the same caching setting that Load, Read and Write
  // use.
  if (record_ && !parent_) {
    CachingSwitch caching(dont_cache_bitmaps_);
    free_material(record_);
  }
  record_ = nullptr;
}

// Gate for the settings that make sense on a plain record only. It returns null for a missing
// record, with refusal 0, and for a blended one, with refusal OV3_MATERIAL_IS_BLENDED. The refusal
// is also filled in on success, so it means something only when the result is null.
_OV3_MATERIAL* COv3Material::Simple(int& refusal) {
  refusal = record_ ? OV3_MATERIAL_IS_BLENDED : 0;
  return record_ && !blended(record_) ? record_ : nullptr;
}

// Called at the end of the setters so that the average surface stored in the record follows the
// new values. It reports 1 even if that surface could not be allocated, because the setting itself
// has been made.
int COv3Material::Changed() {
  GetAverageSurface(nullptr);
  return 1;
}

// ---- Colours ---------------------------------------------------------------------------------------

int COv3Material::SetColor(const float rgb[3]) {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  // One colour goes to the diffuse, translucent and transparent fields together; the specular and
  // hotspot colours stay as they are. SetDiffuseColor changes the first of these alone.
  store_color(m->Color, rgb);
  store_color(m->TranslucentColor, rgb);
  store_color(m->TransparentColor, rgb);
  return Changed();
}
// Reads the record without going through Simple, so a blended record gives its stored colour too,
// unlike the getters made by the macro below.
int COv3Material::Color(float rgb[3]) { return record_ ? load_color(record_->Color, rgb) : 0; }
int COv3Material::SetDiffuseColor(const float rgb[3]) {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  store_color(m->Color, rgb);
  return Changed();
}
int COv3Material::DiffuseColor(float rgb[3]) { return record_ ? load_color(record_->Color, rgb) : 0; }

// Each use makes a setter and getter pair for one record field. Both return the refusal code on a
// missing or blended record, and the getter then leaves rgb untouched.
#define OV3_MATERIAL_COLOR(Set, Get, field)              \
  int COv3Material::Set(const float rgb[3]) {            \
    int refusal;                                         \
    _OV3_MATERIAL* m = Simple(refusal);                  \
    if (!m) return refusal;                              \
    store_color(m->field, rgb);                          \
    return Changed();                                    \
  }                                                      \
  int COv3Material::Get(float rgb[3]) {                  \
    int refusal;                                         \
    _OV3_MATERIAL* m = Simple(refusal);                  \
    return m ? load_color(m->field, rgb) : refusal;      \
  }
OV3_MATERIAL_COLOR(SetSpecularColor, SpecularColor, SpecularColor)
OV3_MATERIAL_COLOR(SetTranslucentColor, TranslucentColor, TranslucentColor)
OV3_MATERIAL_COLOR(SetTransparentColor, TransparentColor, TransparentColor)
OV3_MATERIAL_COLOR(SetHotspotColor, HotspotColor, HotspotColor)
#undef OV3_MATERIAL_COLOR

// ---- Factors ---------------------------------------------------------------------------------------

int COv3Material::SetTransparency(float t) {
  // The shares hold the split between diffuse and specular, and the reflectances are those shares
  // scaled by the opacity. With shares 0.84 and 0.16, a transparency of 0.25 gives opacity 0.75
  // and reflectances 0.63 and 0.12, which add up to 1 with the transparency. Since the shares are
  // kept apart, this and SetSpecularReflection give the same record in either order.
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  m->Transparency = t;
  m->Opacity = 1.0f - t;
  m->DiffuseReflectance = m->DiffuseShare * (1.0f - t);
  m->SpecularReflectance = (1.0f - t) * m->SpecularShare;
  // Must come after the new transparency is in the record, which is all the function is given to
  // work from; SetTransparentFinish follows the same order.
  ov_set_material_transmission(m);
  return Changed();
}
float COv3Material::Transparency() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  return m ? m->Transparency : float(refusal);
}

int COv3Material::SetSpecularReflection(float s) {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  // The setting is squared to get the specular share: 0.4 gives 0.16, leaves 0.84 for the diffuse
  // share and sets the highlight exponent to 49. Settings from 0 to 1 span exponents 1 to 301, the
  // range SetHotspotSharpness clamps to. The value is not clamped here.
  const float k = s * s;
  m->SpecularShare = k;
  m->DiffuseShare = 1.0f - k;
  m->HighlightExponent = 300.0f * k + 1.0f;
  m->DiffuseReflectance = (1.0f - k) * m->Opacity;
  m->SpecularReflectance = k * m->Opacity;
  return Changed();
}
float COv3Material::SpecularReflection() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  // Undoes the squaring in the setter. A negative share in a record counts as 0, since its square
  // root would be NaN.
  return m ? std::sqrt(std::max(m->SpecularShare, 0.0f)) : float(refusal);
}

int COv3Material::SetTransparentFinish(float f) {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  m->TransparentFinish = f;
  ov_set_material_transmission(m);
  return Changed();
}
float COv3Material::TransparentFinish() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  return m ? m->TransparentFinish : float(refusal);
}

int COv3Material::SetIOR(float ior) {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  m->IOR = ior;
  return Changed();
}
float COv3Material::IOR() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  // A missing and a blended record both read as 0 here, as for the hotspot intensity and
  // self-luminance; the other float getters return the refusal code as a float.
  return m ? m->IOR : 0.0f;
}

int COv3Material::SetHotspotSharpness(float sharpness) {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  // Values outside the range are pulled to its ends and still count as success; the intensity
  // below is treated likewise.
  m->HotspotSharpness = clamp(sharpness, 1.0f, 301.0f);
  return Changed();
}
float COv3Material::HotspotSharpness() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  return m ? m->HotspotSharpness : float(refusal);
}
int COv3Material::SetHotspotIntensity(float intensity) {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  m->HotspotIntensity = clamp(intensity, 0.0f, 2.0f);
  return Changed();
}
float COv3Material::HotspotIntensity() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  return m ? m->HotspotIntensity : 0.0f;
}

// Libraries keep the self-luminance only under its flag, so the flag follows the value.
int COv3Material::SetSelfLuminance(float level) {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return refusal;
  const float v = clamp(level, 0.0f, 1.0f);
  // The fourth power gives fine steps at the dark end: a level of 0.5 stores 0.0625 * 20000 =
  // 1250, and the getter's fourth root turns 1250 back into 0.5.
  m->SelfLuminance = v * v * v * v * 20000.0f;
  if (m->SelfLuminance > 0.0f) m->Flags |= OV3_MATERIAL_HAS_SELF_LUMINANCE;
  else m->Flags &= ~DWORD(OV3_MATERIAL_HAS_SELF_LUMINANCE);
  return Changed();
}
float COv3Material::SelfLuminance() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  // A negative stored value counts as 0, which keeps the fractional power from yielding NaN.
  return m ? static_cast<float>(std::pow(std::max(m->SelfLuminance, 0.0f) / 20000.0, 0.25)) : 0.0f;
}

// ---- Flags -----------------------------------------------------------------------------------------

namespace {
int set_flag(_OV3_MATERIAL* m, DWORD bit, bool set) {
  if (set) m->Flags |= bit;
  else m->Flags &= ~bit;
  return 1;
}
}  // namespace

// With negative set, the record's bit means the feature is off, so both directions are inverted.
// SetObjectReflections(1) clears OV3_MATERIAL_NO_OBJECT_REFLECTIONS, and ObjectReflections then
// returns 1. Callers therefore see 1 for on whichever way the bit is stored.
#define OV3_MATERIAL_FLAG(Set, Get, bit, negative)                  \
  int COv3Material::Set(int on) {                                   \
    int refusal;                                                    \
    _OV3_MATERIAL* m = Simple(refusal);                             \
    if (!m) return refusal;                                         \
    set_flag(m, bit, negative ? !on : on != 0);                     \
    return Changed();                                               \
  }                                                                 \
  int COv3Material::Get() {                                         \
    int refusal;                                                    \
    _OV3_MATERIAL* m = Simple(refusal);                             \
    if (!m) return refusal;                                         \
    const bool set = (m->Flags & bit) != 0;                         \
    return (negative ? !set : set) ? 1 : 0;                         \
  }
OV3_MATERIAL_FLAG(SetMetallic, Metallic, OV3_MATERIAL_METALLIC, false)
OV3_MATERIAL_FLAG(SetExplicitHotspot, ExplicitHotspot, OV3_MATERIAL_EXPLICIT_HOTSPOT, false)
OV3_MATERIAL_FLAG(SetObjectReflections, ObjectReflections, OV3_MATERIAL_NO_OBJECT_REFLECTIONS, true)
OV3_MATERIAL_FLAG(SetBlurryReflections, BlurryReflections, OV3_MATERIAL_NO_BLURRY_REFLECTIONS, true)
OV3_MATERIAL_FLAG(SetBlurryRefractions, BlurryRefractions, OV3_MATERIAL_NO_BLURRY_REFRACTIONS, true)
#undef OV3_MATERIAL_FLAG

// ---- Names -----------------------------------------------------------------------------------------

int COv3Material::Name(WCHAR* out) {
  // The caller's buffer must hold 512 characters, terminator included, since the copy is bounded
  // by that number and not by the buffer's real size. Library has the same requirement.
  if (out) lstrcpynW(out, name_, 512);
  return 1;
}
// Only the stored name changes; the record stays until the next Load. Null becomes an empty name,
// and anything past 511 characters is cut.
int COv3Material::SetName(const WCHAR* name) {
  lstrcpynW(name_, name ? name : u"", 512);
  return 1;
}
int COv3Material::Library(WCHAR* out) {
  if (out) lstrcpynW(out, library_, 512);
  return 1;
}
int COv3Material::SetLibrary(const WCHAR* library) {
  lstrcpynW(library_, library ? library : u"", 512);
  return 1;
}
int COv3Material::Id() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  return m ? m->Id : refusal;
}
int COv3Material::SetId(int id) {
  if (!record_) return 0;
  // Identifiers have 16 bits in the record, so higher bits are lost: 65537 is stored as 1. A
  // blended record accepts an identifier here, while Id returns the refusal code for it.
  record_->Id = static_cast<WORD>(id);
  return 1;
}
int COv3Material::SetDontCacheBitmaps(int on) {
  // Takes effect at the next load, read, write or free. Child objects copy the setting when they
  // are created, so those that already exist keep the old one.
  dont_cache_bitmaps_ = on;
  return 1;
}

// ---- The record ------------------------------------------------------------------------------------

_OV3_MATERIAL* COv3Material::Data() { return record_; }

int COv3Material::SetData(_OV3_MATERIAL* record, int freeOld) {
  // Setting the same record again must stop here; with freeOld the code below would free it and
  // then store the dead pointer.
  if (record == record_) return 1;
  // The child objects borrow the old record's children: they go with it.
  FixChildMaterials();
  // Without freeOld the old record is left alone, and whoever holds it has to free it.
  if (freeOld) FreeRecord();
  record_ = record;
  // Cleared only after FreeRecord, which needs parent_ to recognise a borrowed record. From here
  // on the new record is owned.
  parent_ = nullptr;
  return 1;
}

// With a surface given, the result goes there and the record's own surface is untouched. With null
// it goes into the record, whose surface is allocated on first use. Returns 0 when there is no
// record or no place for the result.
int COv3Material::GetAverageSurface(COv3Surface* surface) {
  if (!record_) return 0;
  if (surface) {
    if (!surface->Data()) return 0;
    ov_resolve_surface(record_, nullptr, surface->Data());
    return 1;
  }
  if (!record_->Surface) {
    record_->Surface = static_cast<_OV3_SURFACE*>(ov_calloc(1, sizeof(_OV3_SURFACE)));
    if (!record_->Surface) return 0;
  }
  ov_resolve_surface(record_, nullptr, record_->Surface);
  return 1;
}

// A record that came from a file or an editor: it becomes the material's, with its surface resolved
// and its image maps given their objects.
namespace {
// If the allocation fails the record simply stays without a surface, and the load that called this
// still succeeds.
void ensure_surface(_OV3_MATERIAL* m) {
  if (!m->Surface) m->Surface = static_cast<_OV3_SURFACE*>(ov_calloc(1, sizeof(_OV3_SURFACE)));
  if (m->Surface) ov_resolve_surface(m, nullptr, m->Surface);
}
}  // namespace

// ---- Library ---------------------------------------------------------------------------------------

int COv3Material::Load() {
  _OV3_MATERIAL* loaded = ov_load_from_library_ex(name_, library_, dont_cache_bitmaps_);
  // A failed load returns before SetData, so the material keeps the record it had.
  if (!loaded) return 0;
  SetData(loaded, 1);
  ensure_surface(record_);
  FixupBitmapList();
  return 1;
}
// The name and library are stored before the load is tried, so they stay changed even if it fails.
int COv3Material::Load(const WCHAR* name, const WCHAR* library) {
  SetName(name);
  SetLibrary(library);
  return Load();
}

int COv3Material::Save(const FILETIME* time) {
  if (!record_) return 0;
  auto save = ov3_core_entry_as<SaveMaterialFn>("ov_save_material");
  // The file time is a setting in the core, not an argument of the save, so it is set just before
  // and cleared right after; left in place it would apply to later saves too.
  if (time) ov_file_set_filetime(time);
  const int result = save ? save(name_, library_, record_) : 0;
  if (time) ov_file_set_filetime(nullptr);
  return result;
}
int COv3Material::Save(const WCHAR* name, const WCHAR* library, const FILETIME* time) {
  SetName(name);
  SetLibrary(library);
  return Save(time);
}

int COv3Material::Edit(HWND parent, int allowSave) {
  if (!record_) return 0;
  WCHAR path[768] = {};
  WCHAR found[MAX_PATH] = {};
  // The path stays empty unless the search really finds the library, and the editor is called in
  // either case.
  if (library_[0] && ov_libfile_search_ex(library_, u".mlib", ov_libfile_take_first, found, 1) && found[0])
    lstrcpynW(path, found, 768);
  // The editor is given writable copies, so nothing it writes there reaches library_ or name_.
  WCHAR library[256];
  WCHAR name[512];
  lstrcpynW(library, library_, 256);
  lstrcpynW(name, name_, 512);
  auto edit = ov3_core_entry_as<EditMaterialFn>("ov_edit_material");
  // The switch lives in the core and outlasts this call, so it is put back to 1 below whatever the
  // editor returned.
  set_interactive_save(allowSave);
  int result = 0;
  {
    CachingSwitch caching(1);
    if (edit) {
      // The editor may change the pointer it is given. Passing a local keeps record_ at the old
      // value, so the comparison after the call can tell whether the record was replaced.
      _OV3_MATERIAL* record = record_;
      result = edit(parent, &record, path, library, name);
      if (record != record_) {
        // The editor handed back another record (a blend inserted or removed, another slot): the old
        // one is the editor's to free, and the children borrowed from it go.
        FixChildMaterials();
        record_ = record;
      }
    }
  }
  if (result) {
    // Only a surface that already exists is refreshed; unlike Load, this does not create one.
    if (record_ && record_->Surface) ov_resolve_surface(record_, nullptr, record_->Surface);
  } else {
    // The children are dropped here as well; ChildMaterial makes them again from the record when
    // next asked.
    FixChildMaterials();
  }
  set_interactive_save(1);
  // Images the editor added have no toolkit object yet; those that have one are skipped.
  FixupBitmapList();
  return result;
}

// ---- Document blocks -------------------------------------------------------------------------------

int COv3Material::Write(COv3WriteBuffer* buffer, int flags) {
  if (!buffer || ov3_grow_failed(buffer->Grow(4096))) return -1;
  if (!record_) return -1;
  COv3ScratchFile file(u"MAT");
  if (!file.Fill(nullptr, 0)) return -1;
  DWORD position = 0;
  {
    CachingSwitch caching(dont_cache_bitmaps_);
    position = ov_matfile_write_material(file.Handle(), record_, 0, flags);
  }
  const int64_t n = file.Size();
  // Position 0 means the record was not written. The upper limit keeps n + 4 within an int for the
  // casts below.
  if (!position || n < 4 || n > 0x7ffffff0 - 8) return -1;
  if (ov3_grow_failed(buffer->Grow(static_cast<int>(n) + 4))) return -1;
  // Taken after the last Grow, so it points into storage large enough for the block. A file of 100
  // bytes makes a block of 104: 4 for the position, the file's bytes 4 to 99, then 4 zeros.
  BYTE* at = static_cast<BYTE*>(buffer->Buffer()) + buffer->Offset();
  const uint32_t p = position;
  std::memcpy(at, &p, 4);
  if (!file.ReadAt(4, at + 4, n - 4)) return -1;
  // The block ends in four bytes that carry nothing; they are written as zeros.
  std::memset(at + n, 0, 4);
  buffer->SetOffset(buffer->Offset() + static_cast<int>(n) + 4);
  return static_cast<int>(n) + 4;
}

// The block is the file Write made (its first four bytes replaced by the record's position) and
// four trailing bytes; the file is rebuilt without them, so a record's identifier stored at the
// file's end reads back as written.
int COv3Material::Read(const void* data, int length, int flags) {
  if (!data || length < 8) return 0;
  uint32_t p = 0;
  std::memcpy(&p, data, 4);
  const int file_length = length - 4;
  // The position must fall inside the rebuilt file and past its first four bytes. A block of 104
  // bytes gives file_length 100, so 4 to 99 is accepted and 96 bytes are copied.
  if (p < 4 || p >= static_cast<uint32_t>(file_length)) return 0;
  COv3ScratchFile file(u"MAT");
  if (!file.Fill(static_cast<const BYTE*>(data) + 4, file_length - 4)) return 0;
  _OV3_MATERIAL* read = nullptr;
  {
    CachingSwitch caching(dont_cache_bitmaps_);
    read = ov_matfile_read_material(file.Handle(), p, flags);
  }
  if (!read) return 0;
  // Everything that can fail has been checked by now, so a bad block leaves the old record in
  // place.
  SetData(read, 1);
  ensure_surface(record_);
  FixupBitmapList();
  return 1;
}

// ---- Image maps ------------------------------------------------------------------------------------

int COv3Material::AddImageMap(COv3MatImageMap* map) {
  if (!record_ || !map || !map->Data()) return 0;
  if (blended(record_)) return OV3_MATERIAL_IS_BLENDED;
  _OV3_MAT_IMAGE* image = map->Data();
  // The image goes to the head of the list, so the latest one added is what ImageMapList returns.
  // It must not be in the list already, or the chain would loop.
  image->next = record_->ImageList;
  record_->ImageList = image;
  Changed();
  map->Attach(this);
  return 1;
}

int COv3Material::FixupBitmapList() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m) return 0;
  for (_OV3_MAT_IMAGE* image = m->ImageList; image; image = image->next) {
    // An image that has its object is skipped, which lets Load, Read, Edit and ChildMaterial call
    // this again on the same record.
    if (image->owner_data) continue;
    auto* map = new COv3MatImageMap(image, 1);
    map->Attach(this);
    if (image->mask) {
      // The qualified calls run the base class's setters directly, not any version of
      // COv3MatImageMap, while the mask's settings are copied from the record into the object.
      map->COv3ImageMap::SetMaskColor(image->mask->key_color);
      map->COv3ImageMap::SetMaskRange(image->mask->range);
      map->COv3ImageMap::SetMaskBlur(image->mask->blur);
      map->COv3ImageMap::SetMaskType(image->mask->type);
      map->COv3ImageMap::SetMaskFlags(image->mask->flags);
    }
  }
  return 1;
}

COv3MatImageMap* COv3Material::ImageMapList() {
  int refusal;
  _OV3_MATERIAL* m = Simple(refusal);
  if (!m || !m->ImageList) return nullptr;
  // Returns the object of the first image, which FixupBitmapList or Attach must have linked
  // before; the core's list itself holds images, not toolkit objects.
  return reinterpret_cast<COv3MatImageMap*>(m->ImageList->owner_data);
}

// ---- Children --------------------------------------------------------------------------------------

COv3Material* COv3Material::ChildMaterial(int index) {
  // Only a blended record has children, and it has two, so any other index gives null. The child
  // belongs to this material: callers must not delete it or hold it across SetData, Load, Read or
  // Edit.
  if (!record_ || !blended(record_) || index < 0 || index > 1) return nullptr;
  if (!children_[index]) {
    auto* child = new COv3Material;
    // Frees the record the constructor built, so that the child can borrow one.
    child->SetData(nullptr, 1);
    child->dont_cache_bitmaps_ = dont_cache_bitmaps_;
    children_[index] = child;
  }
  COv3Material* child = children_[index];
  // Done on each call while the child is still empty, so a child record that appears later is
  // picked up. Until then the child is returned without a record.
  if (!child->record_ && record_->Children[index]) {
    child->record_ = record_->Children[index];
    // Marks the record as borrowed; without it the child's destructor would free a record the
    // parent still uses.
    child->parent_ = this;
    child->FixupBitmapList();
  }
  return child;
}

int COv3Material::FixChildMaterials() {
  // The loop takes the slots by reference so each is nulled after its child is deleted;
  // ChildMaterial then builds a new one. Deleting a child leaves the core record alone, since it
  // is only borrowed.
  for (COv3Material*& child : children_) {
    if (!child) continue;
    child->FixChildMaterials();
    delete child;
    child = nullptr;
  }
  return 1;
}

// ---- Image file names ------------------------------------------------------------------------------

_OV3_MATERIAL_MAPNAME* COv3Material::MapListI(_OV3_MATERIAL_MAPNAME* list, _OV3_MATERIAL* record) {
  // Blended records are walked with a list of their own, not by recursion: a deep tree read from a
  // file cannot exhaust the stack.
  std::vector<_OV3_MATERIAL*> pending{record};
  while (!pending.empty()) {
    _OV3_MATERIAL* m = pending.back();
    pending.pop_back();
    if (!m) continue;
    if (blended(m)) {
      // The second child is pushed first because the last one pushed is taken first, so child 0 is
      // visited before child 1.
      pending.push_back(m->Children[1]);
      pending.push_back(m->Children[0]);
      continue;
    }
    for (_OV3_MAT_IMAGE* image = m->ImageList; image; image = image->next) {
      auto* node = static_cast<_OV3_MATERIAL_MAPNAME*>(ov_calloc(1, sizeof(_OV3_MATERIAL_MAPNAME)));
      // When memory runs out the names gathered so far are returned, and the caller cannot tell
      // that the list is cut short.
      if (!node) return list;
      lstrcpynW(node->file_name, image->file_name, 512);
      // Each node goes in front, so the list ends up in reverse order of the visit. A file used by
      // two images appears twice.
      node->next = list;
      list = node;
    }
  }
  return list;
}

// The caller owns the list and gives it back through ReleaseMapList.
_OV3_MATERIAL_MAPNAME* COv3Material::MapList() { return record_ ? MapListI(nullptr, record_) : nullptr; }

int COv3Material::ReleaseMapList(_OV3_MATERIAL_MAPNAME* list) {
  while (list) {
    // The link has to be read before the node holding it is freed.
    _OV3_MATERIAL_MAPNAME* next = list->next;
    ov_free(list);
    list = next;
  }
  return 1;
}

// ---- In a document's pool -----------------------------------------------------------------------

void* COv3ExternalMaterial::operator new(std::size_t size, COv3Doc* doc) {
  if (!doc) return COv3Base::operator new(size);
  // Objects made for a document take their memory from its pool, which is released as a whole; the
  // delete operators below leave such memory alone.
  void* p = ov_new_initialized_object(doc->Data()->group_a.memory, static_cast<unsigned>(size));
  if (!p) throw std::bad_alloc();
  return p;
}
void COv3ExternalMaterial::operator delete(void* p, COv3Doc* doc) {
  if (!doc) COv3Base::operator delete(p);
}
void COv3ExternalMaterial::operator delete(COv3ExternalMaterial* p, std::destroying_delete_t) {
  // Saved first, because the member is gone once the destructor has run.
  COv3Doc* doc = p->doc_;
  p->~COv3ExternalMaterial();
  if (!doc) COv3Base::operator delete(p);
}
