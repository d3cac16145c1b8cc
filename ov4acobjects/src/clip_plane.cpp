// A clipping plane of the drawing over the render host's clip-plane record.
#include "ov4acobjects/clip_plane.h"

#include "library_state.h"
#include "ov3/memory.h"
#include "ov4acad/clip_planes.h"

#include <win32/text.h>

#include <cstring>
#include <iterator>

using ov4ac::entity_name;
using ov4ac::lock_active_drawing;
using ov4ac::unlock_active_drawing;

// Keeps a clipping plane as the toolkit's plane equation and as a host record that the object
// owns. Loads and stores first put the entity's name into the record and then pass it to the
// render host; a load ends by setting the equation from the record. Storing alone takes the
// drawing's write lock.
COv4AcClipPlane::COv4AcClipPlane(COv4AcDoc* doc)
    : record_(static_cast<ac_clip_plane*>(ov_calloc(1, sizeof(ac_clip_plane)))), doc_(doc) {}

COv4AcClipPlane::~COv4AcClipPlane() { ov_free(record_); }

COv4AcClipPlane& COv4AcClipPlane::operator=(const COv4AcClipPlane& other) {
  if (this == &other) return *this;
  double e[4];
  const_cast<COv4AcClipPlane&>(other).PlaneEquation(e);
  SetPlaneEquation(e);
  // A record that could not be allocated at construction gets another try here, so the copy below
  // has a target.
  if (!record_) record_ = static_cast<ac_clip_plane*>(ov_calloc(1, sizeof(ac_clip_plane)));
  if (record_ && other.record_) {
    std::memcpy(record_, other.record_, sizeof(ac_clip_plane));
    // The copy belongs to no list of the render host's.
    record_->next = nullptr;
  }
  doc_ = other.doc_;
  SetNext(nullptr);
  return *this;
}

// Callers check for a record first, as it is read here unchecked; the equation is set whatever the
// result.
int COv4AcClipPlane::FromRecord(int result) {
  const double e[4] = {record_->normal[0], record_->normal[1], record_->normal[2], record_->d};
  SetPlaneEquation(e);
  return result;
}

int COv4AcClipPlane::Load(AcDbObjectId* id) {
  if (!Data()) return 0;
  entity_name(id, Data()->ename);
  return FromRecord(host_get_clip_plane(Data()));
}

int COv4AcClipPlane::LoadPlaneEquation(AcDbObjectId* id) {
  if (!Data()) return 0;
  entity_name(id, Data()->ename);
  return FromRecord(host_get_clip_plane_equation(Data()));
}

int COv4AcClipPlane::Store(AcDbObjectId* id) {
  if (!Data()) return 0;
  entity_name(id, Data()->ename);
  // A refused lock leaves the drawing unwritten, though the record already names the entity.
  if (!lock_active_drawing()) return 0;
  const int result = ac_tag_block_as_clip_plane(Data());
  unlock_active_drawing();
  return result ? 1 : 0;
}

int COv4AcClipPlane::Name(WCHAR* out, int maximum) {
  if (!Data() || maximum < 1) return 0;
  // The maximum includes the terminator, so 1 yields an empty string.
  lstrcpynW(out, Data()->name, maximum);
  return 1;
}

int COv4AcClipPlane::SetName(const WCHAR* name) {
  if (!Data()) return 0;
  lstrcpynW(Data()->name, name ? name : u"", int(std::size(Data()->name)));
  return 1;
}

int COv4AcClipPlane::On() { return Data() && (Data()->flags & 0x1) ? 1 : 0; }

int COv4AcClipPlane::SetOn(int on) {
  if (!Data()) return 0;
  // Other flag bits survive: 0x5 switched off becomes 0x4.
  if (on) Data()->flags |= 0x1;
  else Data()->flags &= ~0x1;
  return 1;
}

ac_clip_plane* COv4AcClipPlane::Data() { return record_; }
COv4AcDoc* COv4AcClipPlane::Doc() { return doc_; }
