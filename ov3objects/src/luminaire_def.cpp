// A luminaire definition of a lighting library: its texts, scale and placement flags, loaded and
// saved by name through the core and edited in the core's editor.
#include "core_pending.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/lighting_library.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3objects/light.h"

#include <cstring>

namespace {

// Characters each text of a new record holds, terminator included.
constexpr int kModelChars = 260;
constexpr int kImageChars = 260;
constexpr int kMaterialChars = 512;
constexpr int kMaterialLibraryChars = 260;

WCHAR* new_text(int chars) { return static_cast<WCHAR*>(ov_calloc(chars, sizeof(WCHAR))); }

// A record read from a library holds texts of their own length, so a setter makes the text anew
// (at most chars - 1 characters) rather than copying into whatever buffer is there.
int replace_text(WCHAR*& field, const WCHAR* text, int chars) {
  WCHAR* fresh = new_text(chars);
  if (!fresh) return 0;
  for (int i = 0; text && i < chars - 1 && text[i]; ++i) fresh[i] = text[i];
  ov_free(field);
  field = fresh;
  return 1;
}

// Copies at most chars characters, the terminator included; 0 and an empty text when there is none.
int copy_out(const WCHAR* field, WCHAR* out, int chars) {
  if (!field || !field[0]) {
    out[0] = 0;
    return 0;
  }
  int i = 0;
  for (; i < chars - 1 && field[i]; ++i) out[i] = field[i];
  out[i] = 0;
  return 1;
}

void copy_in(WCHAR* buffer, int chars, const WCHAR* text) {
  int i = 0;
  for (; text && i < chars - 1 && text[i]; ++i) buffer[i] = text[i];
  buffer[i] = 0;
}

// The definition's record and the distribution it carries go together.
void free_record(_OV3_LUMINAIRE* record) {
  if (!record) return;
  ov_free_goniometry(record->distribution);
  ov_free_luminaire(record);
}

}  // namespace

COv3LuminaireDef::COv3LuminaireDef() {
  record_ = static_cast<_OV3_LUMINAIRE*>(ov_calloc(1, sizeof(_OV3_LUMINAIRE)));
  if (!record_) return;
  record_->model = new_text(kModelChars);
  record_->image = new_text(kImageChars);
  record_->material = new_text(kMaterialChars);
  record_->material_library = new_text(kMaterialLibraryChars);
}

COv3LuminaireDef::~COv3LuminaireDef() { free_record(record_); }

int COv3LuminaireDef::Edit(HWND parent, int allowSave) {
  if (!allowSave) ov_set_lightlib_interactive_save(0);
  const int result = ov_edit_luminaire_def(parent, &record_, library_, name_);
  if (!allowSave) ov_set_lightlib_interactive_save(1);
  return result;
}

int COv3LuminaireDef::Load() {
  _OV3_LUMINAIRE* loaded = ov_load_luminaire_from_library(name_, library_);
  if (!loaded) return 0;
  free_record(record_);
  record_ = loaded;
  return 1;
}
int COv3LuminaireDef::Load(const WCHAR* name, const WCHAR* library) {
  copy_in(name_, 512, name);
  copy_in(library_, 512, library);
  return Load();
}

int COv3LuminaireDef::Save(FILETIME* stamp) {
  if (!record_) return 0;
  if (stamp) ov_file_set_filetime(stamp);
  const int result = ov_save_luminaire(name_, library_, record_);
  if (stamp) ov_file_set_filetime(nullptr);
  return result;
}
int COv3LuminaireDef::Save(const WCHAR* name, const WCHAR* library, FILETIME* stamp) {
  copy_in(name_, 512, name);
  copy_in(library_, 512, library);
  return Save(stamp);
}

int COv3LuminaireDef::Name(WCHAR* name) {
  copy_out(name_, name, 512);
  return 1;
}
int COv3LuminaireDef::SetName(const WCHAR* name) {
  copy_in(name_, 512, name);
  return 1;
}
int COv3LuminaireDef::Library(WCHAR* library) {
  copy_out(library_, library, 512);
  return 1;
}
int COv3LuminaireDef::SetLibrary(const WCHAR* library) {
  copy_in(library_, 512, library);
  return 1;
}

int COv3LuminaireDef::Model(WCHAR* model) {
  return record_ ? copy_out(record_->model, model, kModelChars) : copy_out(nullptr, model, 1);
}
int COv3LuminaireDef::SetModel(const WCHAR* model) {
  return record_ ? replace_text(record_->model, model, kModelChars) : 0;
}
int COv3LuminaireDef::Image(WCHAR* image) {
  return record_ ? copy_out(record_->image, image, kImageChars) : copy_out(nullptr, image, 1);
}
int COv3LuminaireDef::SetImage(const WCHAR* image) {
  return record_ ? replace_text(record_->image, image, kImageChars) : 0;
}
int COv3LuminaireDef::Material(WCHAR* material) {
  if (!record_) return 0;
  copy_out(record_->material, material, kMaterialChars);
  return 1;
}
int COv3LuminaireDef::SetMaterial(const WCHAR* material) {
  return record_ ? replace_text(record_->material, material, kMaterialChars) : 0;
}
int COv3LuminaireDef::MaterialLibrary(WCHAR* library) {
  if (!record_) return 0;
  copy_out(record_->material_library, library, kMaterialLibraryChars);
  return 1;
}
int COv3LuminaireDef::SetMaterialLibrary(const WCHAR* library) {
  return record_ ? replace_text(record_->material_library, library, kMaterialLibraryChars) : 0;
}

float COv3LuminaireDef::LuminaireScale() { return record_ ? record_->scale : 0.0f; }
int COv3LuminaireDef::SetLuminaireScale(float scale) {
  if (!record_ || !(scale > 1e-10f)) return 0;
  record_->scale = scale;
  return 1;
}
int COv3LuminaireDef::LuminaireAimedOnInsertion() { return record_ ? (record_->flags & OV3_LUMINAIRE_AIMED) : 0; }
int COv3LuminaireDef::LuminaireUpsideDown() { return record_ ? (record_->flags & OV3_LUMINAIRE_UPSIDE_DOWN) : 0; }
int COv3LuminaireDef::Reserved() { return 1; }
void* COv3LuminaireDef::Data() { return record_; }
