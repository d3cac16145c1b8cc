// Mappings: the toolkit's fields and the core mapping record rebuilt from them after every change.
#include "ov3objects/mapping.h"

#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/mapping.h"
#include "ov3/memory.h"
#include "ov3objects/document.h"
#include "ov3objects/param_text.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "param_record.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// The order here must match the fields arrays in Write and Read, which pair with these keys by
// position; an entry moved in one place alone would put a value under another key's name.
const ov3_param_key g_mapping_keys[] = {{u"Type", 1, 0},   {u"Origin", 12, 0}, {u"Plane", 12, 0},
                                        {u"Rotation", 10, 0}, {u"Scale", 12, 0}, {u"Angle", 11, 0},
                                        {u"Height", 10, 0}};

// Toolkit kinds 1..7 in the core's numbering; the rest (3 among them) maps as none.
int core_kind(int type) {
  switch (type) {
    case 1: return OV3_MAPPING_BOX;
    case 2: return OV3_MAPPING_PLANAR;
    case 4: return OV3_MAPPING_CYLINDRICAL;
    case 5: return OV3_MAPPING_SPHERICAL;
    case 6: return OV3_MAPPING_ANGULAR_CYLINDRICAL;
    case 7: return OV3_MAPPING_ANGULAR_SPHERICAL;
    default: return OV3_MAPPING_NONE;
  }
}

// A zero tile angle or height becomes an inverse of 0 instead of an infinity: 0.25 gives 4, 0
// gives 0.
double reciprocal_or_zero(double v) { return v != 0.0 ? 1.0 / v : 0.0; }

// The document given wins, then the toolkit's current one. Null comes back when there is neither,
// and the origin is then copied without conversion.
COv3Doc* doc_or_current(COv3Doc* doc) {
  if (doc) return doc;
  COv3Toolkit* toolkit = ov3_toolkit();
  return toolkit ? toolkit->CurrentDocument() : nullptr;
}

}  // namespace

// The zeroed record is filled from the default fields at once, so it agrees with them before any
// setter has run.
COv3Mapping::COv3Mapping() : record_(static_cast<_OV3_MAPPING*>(ov_calloc(1, sizeof(_OV3_MAPPING)))) {
  if (!record_) throw std::bad_alloc();
  Rebuild();
}
COv3Mapping::~COv3Mapping() { ov_free(record_); }

// Recomputes the record from the fields as a whole, which is why each setter stores its value
// first and calls this last.
int COv3Mapping::Rebuild() {
  double first[3], second[3];
  ov_make_axes(z_axis_, first, second, 1e-5);
  ov_build_matrix_ex(z_axis_, first, origin_, -rotation_, record_->Matrix);
  record_->Type = core_kind(type_);
  for (int i = 0; i < 3; ++i)
    record_->InverseScale[i] = std::fabs(scale_[i]) >= 1e-10 ? 1.0 / scale_[i] : scale_[i] >= 0.0 ? 1e12 : -1e15;
  record_->InverseAngularTileX = reciprocal_or_zero(angular_tile_[0]);
  record_->InverseAngularTileY = reciprocal_or_zero(angular_tile_[1]);
  record_->InverseHeight = reciprocal_or_zero(height_);
  return 1;
}

int COv3Mapping::SetType(int type) {
  type_ = type;
  return Rebuild();
}
int COv3Mapping::Type() { return type_; }

int COv3Mapping::SetScale(const double scale[3]) {
  // Every component is tested before any is copied, so a refusal leaves the old scale intact. The
  // negated comparison also turns away NaN.
  for (int i = 0; i < 3; ++i)
    if (!(scale[i] >= 1e-10)) return 0;
  std::memcpy(scale_, scale, sizeof(scale_));
  return Rebuild();
}
int COv3Mapping::Scale(double out[3]) {
  std::memcpy(out, scale_, sizeof(scale_));
  return 1;
}

// Projects the direction on the two axes derived from z_axis_ and takes the angle between them:
// along first gives 0, along second gives pi/2. Only the angle is kept, so a later SetZAxis keeps
// the number but not the direction; set the axis before calling this.
int COv3Mapping::SetRotation(const double direction[3]) {
  double first[3], second[3];
  ov_make_axes(z_axis_, first, second, 1e-5);
  const double x = first[0] * direction[0] + first[1] * direction[1] + first[2] * direction[2];
  const double y = second[0] * direction[0] + second[1] * direction[1] + second[2] * direction[2];
  rotation_ = std::atan2(y, x);
  return Rebuild();
}
int COv3Mapping::SetRotation(double angle) {
  rotation_ = angle;
  return Rebuild();
}
double COv3Mapping::Rotation() { return rotation_; }

int COv3Mapping::SetOrigin(const double point[3], COv3Doc* doc) {
  if (COv3Doc* d = doc_or_current(doc)) d->ModelToOv(point, origin_);
  else std::memcpy(origin_, point, sizeof(origin_));
  return Rebuild();
}
int COv3Mapping::Origin(double out[3], COv3Doc* doc) {
  if (COv3Doc* d = doc_or_current(doc)) d->OvToModel(origin_, out);
  else std::memcpy(out, origin_, sizeof(origin_));
  return 1;
}

int COv3Mapping::SetZAxis(const double axis[3]) {
  const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // A zero vector is stored as it came, since dividing by its length would fill the axis with NaN.
  for (int i = 0; i < 3; ++i) z_axis_[i] = length != 0.0 ? axis[i] / length : axis[i];
  return Rebuild();
}
int COv3Mapping::ZAxis(double out[3]) {
  std::memcpy(out, z_axis_, sizeof(z_axis_));
  return 1;
}

int COv3Mapping::SetAngularTileX(double angle) {
  angular_tile_[0] = angle;
  return Rebuild();
}
double COv3Mapping::AngularTileX() { return angular_tile_[0]; }
int COv3Mapping::SetAngularTileY(double angle) {
  angular_tile_[1] = angle;
  return Rebuild();
}
double COv3Mapping::AngularTileY() { return angular_tile_[1]; }

int COv3Mapping::SetHeight(double height, COv3Doc* doc) {
  // Unlike the origin, a null document here means no conversion at all; the current document is
  // not consulted. With a document scale of 0.5, a height of 4 is stored as 2 and Height returns 4
  // for the same document.
  height_ = doc ? height * doc->Scale() : height;
  return Rebuild();
}
double COv3Mapping::Height(COv3Doc* doc) { return doc ? height_ / doc->Scale() : height_; }

int COv3Mapping::Write(COv3WriteBuffer* buffer) {
  if (!buffer || ov3_grow_failed(buffer->Grow(10240))) return -1;
  _OV3_PARAM_DESC table[std::size(g_mapping_keys) + 1];
  const void* fields[] = {&type_, origin_, z_axis_, &rotation_, scale_, angular_tile_, &height_};
  ov3_fill_param_table(g_mapping_keys, this, fields, table);
  return ov3_write_param_record(table, this, buffer);
}

int COv3Mapping::Read(const void* data, int length) {
  _OV3_PARAM_DESC table[std::size(g_mapping_keys) + 1];
  const void* fields[] = {&type_, origin_, z_axis_, &rotation_, scale_, angular_tile_, &height_};
  ov3_fill_param_table(g_mapping_keys, this, fields, table);
  const int result = data && length > 0 ? ReadParamText(table, data, this, length) : -1;
  // Runs even after a failed parse, because the parser works on the fields directly and may have
  // changed some before it stopped.
  Rebuild();
  return result;
}

// ---- In a document's pool -----------------------------------------------------------------------

void* COv3ExternalMapping::operator new(std::size_t size, COv3Doc* doc) {
  if (!doc) return COv3Base::operator new(size);
  // Pool memory belongs to the document and is not released object by object, so both delete
  // operators free only what was allocated without a document.
  void* p = ov_new_initialized_object(doc->Data()->group_a.memory, static_cast<unsigned>(size));
  if (!p) throw std::bad_alloc();
  return p;
}
void COv3ExternalMapping::operator delete(void* p, COv3Doc* doc) {
  if (!doc) COv3Base::operator delete(p);
}
void COv3ExternalMapping::operator delete(COv3ExternalMapping* p, std::destroying_delete_t) {
  // doc_ must be read before the destructor runs; afterwards the member can no longer be used to
  // tell pool memory from heap memory.
  COv3Doc* doc = p->doc_;
  p->~COv3ExternalMapping();
  if (!doc) COv3Base::operator delete(p);
}
