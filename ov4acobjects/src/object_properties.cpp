// An entity's render properties over the render host's object-properties record, and the wave with
// the render host's wave dialog.
#include "ov4acobjects/object_properties.h"

#include "acdbads.h"
#include "library_state.h"
#include "ov3/decal.h"
#include "ov3/memory.h"
#include "ov3objects/document.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/xdata.h"

#include <win32/text.h>

#include <cstring>
#include <iterator>

using ov4ac::entity_name;
using ov4ac::lock_active_drawing;
using ov4ac::unlock_active_drawing;

namespace {

// Radiosity mesh levels as parameters 3 and 2 of the record; level 2 is a new record's -1 and -1.
struct MeshLevel {
  int level;
  double parameter3, parameter2;
};
// RadiosityMeshLevel finds a level by exact comparison with these numbers, so a changed value
// makes records that hold the old one read as level 2.
constexpr MeshLevel kMeshLevels[] = {{1, 2.0, 0.004}, {2, -1.0, -1.0}, {3, 0.25, 0.00049}, {4, 0.125, 0.00024}};

// Write the two mesh parameters that make the level (bits of the record's write mask).
constexpr int32_t kWriteMeshParameter2 = 0x2;
constexpr int32_t kWriteMeshParameter3 = 0x4;

// The record's name fields and the wave's hold 256 units: a longer name keeps its first 255.
template <size_t N>
void copy_name(WCHAR (&field)[N], const WCHAR* name) {
  lstrcpynW(field, name ? name : u"", int(N));
}

void free_waves(ac_wave* first) {
  while (first) {
    // The link is read before the record that holds it is freed.
    ac_wave* next = first->next;
    ov_free(first);
    first = next;
  }
}

// The lists a record owns; the record itself stays.
void free_lists(ac_object_properties* record) {
  free_waves(record->waves);
  // Cleared so that a second call, or the destructor after a load, does not free the same list
  // again.
  record->waves = nullptr;
  if (record->decals) ov_free_decal_list(record->decals, 1);
  record->decals = nullptr;
}

// Without a document lengths pass through unchanged.
double document_scale(COv3Doc* doc) { return doc ? doc->Scale() : 1.0; }

// A wave record from the toolkit's wave, its wavelength in core units.
void fill_record(ac_wave* record, COv3Wave* wave, double scale) {
  WCHAR name[256];
  wave->Name(name);
  copy_name(record->name, name);
  wave->Location(record->location);
  // Multiplied here and divided in fill_wave, so a wave survives the round trip: at a scale of
  // 0.5, a wavelength of 4 is stored as 2 and comes back as 4.
  record->wavelength = wave->Wavelength() * scale;
  record->amplitude = wave->Amplitude();
  record->damping = wave->Damping();
  record->phase = wave->Phase();
}

// The toolkit's wave from a wave record, its wavelength in model units.
void fill_wave(COv3Wave* wave, const ac_wave* record, double scale) {
  wave->SetName(record->name);
  wave->SetLocation(record->location);
  wave->SetWavelength(float(record->wavelength / scale));
  wave->SetAmplitude(record->amplitude);
  wave->SetDamping(record->damping);
  wave->SetPhase(record->phase);
}

}  // namespace

// Starts from a zeroed record and sets the fields whose default is not zero. A failed allocation
// does not throw; it leaves record_ null, and the methods then return their fallback values.
COv4AcObjectProperties::COv4AcObjectProperties() {
  auto* r = static_cast<ac_object_properties*>(ov_calloc(1, sizeof(ac_object_properties)));
  record_ = r;
  if (!r) return;
  r->clear_mask = 0xFFFFFFFFu;
  r->material_assignment = 1;
  r->material_changed = 1;
  r->break_angle = -1.0;
  // With -1 throughout, a new record reads as mesh level 2.
  for (double& m : r->meshing) m = -1.0;
  r->circle_resolution = -1;
  // The default mapping has z up, x along the x axis and a scale of 1.
  r->mapping.z_axis[2] = 1.0;
  for (float& s : r->mapping.scale) s = 1.0f;
  r->mapping.x_axis[0] = 1.0;
  r->self_lum_changed = 1;
}

COv4AcObjectProperties::~COv4AcObjectProperties() {
  if (!record_) return;
  free_lists(static_cast<ac_object_properties*>(record_));
  ov_free(record_);
}

void* COv4AcObjectProperties::Data() { return record_; }

// Declares r in the method that uses it and returns the given value when there is no record, so it
// stands once, at the top of a method.
#define RECORD_OR(value)                                                   \
  auto* r = static_cast<ac_object_properties*>(Data());                    \
  if (!r) return value

// Fills the record from the entity's data. If acdbEntGetX yields nothing, it returns before the
// lists are freed, so the record keeps what it held.
int COv4AcObjectProperties::Load(AcDbObjectId* id) {
  RECORD_OR(0);
  ads_name name;
  entity_name(id, name);
  resbuf* data = acdbEntGetX(name, RegappRb());
  if (!data) return 0;
  acad_set_ac_main_doc(nullptr);
  // The render host hands out new lists: the ones loaded before go first.
  free_lists(r);
  static const double kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  const int result = get_object_properties(r, name, data, kIdentity);
  // The chain from acdbEntGetX belongs to the caller, and is released whether or not the
  // properties could be read.
  acutRelRb(data);
  return result;
}

// Writes the record to the entity while the active drawing is locked. If the lock is refused
// nothing is written; once taken, it is given back whatever the result.
int COv4AcObjectProperties::Store(AcDbObjectId* id) {
  RECORD_OR(0);
  ads_name name;
  entity_name(id, name);
  // SetRadiosityMeshLevel changes just the values, so both mesh bits are set here, for every
  // store.
  r->meshing_write_mask |= kWriteMeshParameter2 | kWriteMeshParameter3;
  if (!lock_active_drawing()) return 0;
  const int result = host_set_object_properties(r, name);
  unlock_active_drawing();
  return result;
}

int COv4AcObjectProperties::Flags() {
  RECORD_OR(0);
  return int(r->flags);
}
int COv4AcObjectProperties::SetFlags(int flags) {
  RECORD_OR(0);
  r->flags = uint32_t(flags);
  return 1;
}
int COv4AcObjectProperties::MaterialAssignmentType() {
  RECORD_OR(1);
  return r->material_assignment;
}
int COv4AcObjectProperties::SetMaterialAssignmentType(int type) {
  RECORD_OR(0);
  r->material_assignment = type;
  return 1;
}
// Copies the whole field and not just the text, so the buffer has to be as large as the field
// however short the name is.
int COv4AcObjectProperties::MaterialLibrary(WCHAR* out) {
  RECORD_OR(0);
  std::memcpy(out, r->material_library, sizeof(r->material_library));
  return 1;
}
int COv4AcObjectProperties::SetMaterialLibrary(const WCHAR* library) {
  RECORD_OR(0);
  copy_name(r->material_library, library);
  return 1;
}
// As with the library name, the buffer must take the full field.
int COv4AcObjectProperties::MaterialName(WCHAR* out) {
  RECORD_OR(0);
  std::memcpy(out, r->material_name, sizeof(r->material_name));
  return 1;
}
int COv4AcObjectProperties::SetMaterialName(const WCHAR* name) {
  RECORD_OR(0);
  copy_name(r->material_name, name);
  return 1;
}
int COv4AcObjectProperties::SelfLuminanceType() {
  RECORD_OR(0);
  return r->self_lum_type;
}
int COv4AcObjectProperties::SetSelfLuminanceType(int type) {
  RECORD_OR(0);
  r->self_lum_type = type;
  return 1;
}
float COv4AcObjectProperties::SelfLuminance() {
  RECORD_OR(0.0f);
  return r->self_lum_value;
}
int COv4AcObjectProperties::SetSelfLuminance(float luminance) {
  RECORD_OR(0);
  r->self_lum_value = luminance;
  return 1;
}
int COv4AcObjectProperties::SelfLuminanceColor(float out[3]) {
  RECORD_OR(0);
  std::memcpy(out, r->self_lum_colour, sizeof(r->self_lum_colour));
  return 1;
}
int COv4AcObjectProperties::SetSelfLuminanceColor(const float color[3]) {
  RECORD_OR(0);
  std::memcpy(r->self_lum_colour, color, sizeof(r->self_lum_colour));
  return 1;
}
double COv4AcObjectProperties::BreakAngle() {
  RECORD_OR(0.0);
  return r->break_angle;
}
int COv4AcObjectProperties::SetBreakAngle(double angle) {
  RECORD_OR(0);
  r->break_angle = angle;
  return 1;
}
// The fallback of -1 is also what a new record holds.
int COv4AcObjectProperties::CircleResolution() {
  RECORD_OR(-1);
  return r->circle_resolution;
}
int COv4AcObjectProperties::SetCircleResolution(int resolution) {
  RECORD_OR(0);
  r->circle_resolution = resolution;
  return 1;
}
int COv4AcObjectProperties::MappingType() {
  RECORD_OR(0);
  return r->mapping.mapping_type;
}
int COv4AcObjectProperties::SetMappingType(int type) {
  RECORD_OR(0);
  r->mapping.mapping_type = type;
  return 1;
}
int COv4AcObjectProperties::MappingOffset(double out[3]) {
  RECORD_OR(0);
  std::memcpy(out, r->mapping.offset, sizeof(r->mapping.offset));
  return 1;
}
int COv4AcObjectProperties::SetMappingOffset(const double offset[3]) {
  RECORD_OR(0);
  std::memcpy(r->mapping.offset, offset, sizeof(r->mapping.offset));
  return 1;
}
int COv4AcObjectProperties::MappingZAxis(double out[3]) {
  RECORD_OR(0);
  std::memcpy(out, r->mapping.z_axis, sizeof(r->mapping.z_axis));
  return 1;
}
int COv4AcObjectProperties::SetMappingZAxis(const double axis[3]) {
  RECORD_OR(0);
  std::memcpy(r->mapping.z_axis, axis, sizeof(r->mapping.z_axis));
  return 1;
}
int COv4AcObjectProperties::MappingXAxis(double out[3]) {
  RECORD_OR(0);
  std::memcpy(out, r->mapping.x_axis, sizeof(r->mapping.x_axis));
  return 1;
}
int COv4AcObjectProperties::SetMappingXAxis(const double axis[3]) {
  RECORD_OR(0);
  std::memcpy(r->mapping.x_axis, axis, sizeof(r->mapping.x_axis));
  return 1;
}
float COv4AcObjectProperties::MappingRotation() {
  RECORD_OR(0.0f);
  return r->mapping.rotation;
}
int COv4AcObjectProperties::SetMappingRotation(float radians) {
  RECORD_OR(0);
  r->mapping.rotation = radians;
  // The x axis depends on the rotation, so the host gets the record once the new angle is in it.
  host_adjust_mapping_x_axis(r);
  return 1;
}
int COv4AcObjectProperties::MappingScale(float out[3]) {
  RECORD_OR(0);
  std::memcpy(out, r->mapping.scale, sizeof(r->mapping.scale));
  return 1;
}
int COv4AcObjectProperties::SetMappingScale(const float scale[3]) {
  RECORD_OR(0);
  std::memcpy(r->mapping.scale, scale, sizeof(r->mapping.scale));
  return 1;
}

// Builds a separate list in the record's order, with wavelengths in model units. It belongs to the
// caller, and FreeWaveList deletes it; changes to it reach the record through SetWaveList. No
// waves give null.
COv3Wave* COv4AcObjectProperties::WaveList(COv3Doc* doc) {
  RECORD_OR(nullptr);
  const double scale = document_scale(doc);
  COv3Wave* first = nullptr;
  COv3Wave* last = nullptr;
  for (const ac_wave* record = r->waves; record; record = record->next) {
    auto* wave = new COv3Wave();
    fill_wave(wave, record, scale);
    if (last) last->SetNext(wave);
    else first = wave;
    last = wave;
  }
  return first;
}

// Replaces the record's waves with copies, so the list passed in stays the caller's. A null list
// removes them all. If memory runs out it returns 0, and the record keeps the waves copied so far.
int COv4AcObjectProperties::SetWaveList(COv3Wave* first, COv3Doc* doc) {
  RECORD_OR(0);
  free_waves(r->waves);
  r->waves = nullptr;
  const double scale = document_scale(doc);
  // Points at the link to be filled next, first the head and then each record's next, so the first
  // wave needs no special case.
  ac_wave** tail = &r->waves;
  for (COv3Wave* wave = first; wave; wave = wave->Next()) {
    // Zeroed memory gives a null next, so the list is properly ended after every step.
    auto* record = static_cast<ac_wave*>(ov_calloc(1, sizeof(ac_wave)));
    if (!record) return 0;
    fill_record(record, wave, scale);
    *tail = record;
    tail = &record->next;
  }
  return 1;
}

int COv4AcObjectProperties::FreeWaveList(COv3Wave* first) {
  while (first) {
    COv3Wave* next = first->Next();
    delete first;
    first = next;
  }
  return 1;
}

// Both parameters have to match one row. A mix such as 0.25 with 0.004 matches none and counts as
// level 2.
int COv4AcObjectProperties::RadiosityMeshLevel() {
  RECORD_OR(0);
  for (const MeshLevel& row : kMeshLevels)
    if (r->meshing[2] == row.parameter3 && r->meshing[1] == row.parameter2) return row.level;
  return 2;
}

// Level 3 puts 0.25 in meshing[2] and 0.00049 in meshing[1]. A level outside the table, such as 5,
// returns 0 and changes nothing.
int COv4AcObjectProperties::SetRadiosityMeshLevel(int level) {
  RECORD_OR(0);
  for (const MeshLevel& row : kMeshLevels) {
    if (row.level != level) continue;
    r->meshing[2] = row.parameter3;
    r->meshing[1] = row.parameter2;
    return 1;
  }
  return 0;
}

#undef RECORD_OR

// The dialog works on a temporary record, so this wave stays as it was unless the result is
// positive. A return of 0 can also mean that the record could not be allocated.
int COv4AcWave::Edit(HWND parent, COv3Doc* doc) {
  auto* record = static_cast<ac_wave*>(ov_calloc(1, sizeof(ac_wave)));
  if (!record) return 0;
  const double scale = document_scale(doc);
  fill_record(record, this, scale);
  int result;
  {
    // The inner block ends the request as soon as the dialog returns, before the wave is updated.
    ov4ac::ToolkitRequest request;
    result = ac_edit_wave(record, parent);
  }
  if (result > 0) fill_wave(this, record, scale);
  ov_free(record);
  return result;
}
