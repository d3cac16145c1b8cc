// Plants and content objects of the drawing: the toolkit's plant and content object translated into
// the render host's records and stored through them, each write under the drawing's lock.
#include "ov4acobjects/plant_instance.h"

#include "acdbads.h"
#include "dbmain.h"
#include "library_state.h"
#include "ov3/memory.h"
#include "ov4acad/plants.h"
#include "ov4acad/rpc_objects.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acobjects/document.h"

#include <cstring>

using ov4ac::entity_name;
using ov4ac::lock_active_drawing;
using ov4ac::unlock_active_drawing;

namespace {

// Toolkit flag bits and the record's bits they become.
constexpr int kOn = 0x1, kGroundcover = 0x2, kOriented = 0x4, kOwnSeason = 0x10;

// Measures an offset along an axis when GetInternalData turns tile corners back into sizes. The
// answer is a true length only if the axis has unit length.
double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The entity with the render host's extended data; null when it cannot be read.
resbuf* entity_data(AcDbObjectId* id, ads_name name) {
  entity_name(id, name);
  // The list belongs to the caller, who must release it with acutRelRb on every way out.
  return acdbEntGetX(name, RegappRb());
}

void set_id_from_last(AcDbObjectId* id) {
  // The last entity in the drawing is taken as the one just inserted, so call this straight after
  // a successful insert, before anything else adds an entity. If there is none, the id is left as
  // it was.
  ads_name last;
  if (id && acdbEntLast(last) == RTNORM) acdbGetObjectId(*id, last);
}

}  // namespace

// ---- Plants -------------------------------------------------------------------------------------------

COv4AcPlantInstance::COv4AcPlantInstance(COv4AcDoc* doc) : COv3Plant(doc) {
  // A failed allocation does not throw. It leaves the record null, which is why the methods test
  // Data() before they use it.
  record_ = static_cast<ac_plant_instance*>(ov_calloc(1, sizeof(ac_plant_instance)));
}

COv4AcPlantInstance::~COv4AcPlantInstance() { ov_free(record_); }

void* COv4AcPlantInstance::Data() { return record_; }

// Fills the host record from the toolkit plant, the reverse of GetInternalData. A field or flag
// added to one needs its counterpart in the other.
int COv4AcPlantInstance::SetInternalData() {
  auto* r = static_cast<ac_plant_instance*>(Data());
  if (!r) return 0;
  const int f = Flags(), lod = LOD();
  // Starting from zero also drops the tag bits an earlier Tag call put in.
  r->flags = 0;
  // The sense is reversed here: the toolkit marks a plant that is on, the record one that is off.
  // Toolkit flags 0x3 become the groundcover bit alone, while 0x2 becomes off plus groundcover.
  if (!(f & kOn)) r->flags |= AC_PLANT_OFF;
  if (f & kGroundcover) r->flags |= AC_PLANT_GROUNDCOVER;
  if (f & kOriented) r->flags |= AC_PLANT_ORIENTED;
  if (f & kOwnSeason) r->flags |= AC_PLANT_OWN_SEASON;
  // Any level other than 1 or 3 sets no bit, and GetInternalData reads that back as 2.
  if (lod == 1) r->flags |= AC_PLANT_LOD_LOW;
  else if (lod == 3) r->flags |= AC_PLANT_LOD_HIGH;
  Name(r->plant_name, 512);
  Library(r->library, 260);
  COv3Doc* doc = Document();
  // The record holds the diameter multiplied by the document's scale: 2 at scale 12 is stored as
  // 24.
  r->diameter = Diameter() * (doc ? doc->Scale() : 1.0);
  Location(r->points[0]);
  Axes(r->x_axis, r->y_axis);
  const double* x = r->x_axis;
  const double* y = r->y_axis;
  // The cross product of x and y completes a right-handed frame: (1, 0, 0) and (0, 1, 0) give (0,
  // 0, 1).
  const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  std::memcpy(r->z_axis, z, sizeof z);
  r->tile_type = GroundcoverTileType();
  const double* at = r->points[0];
  // Only the triangle (3) and the rectangle (4) write the further points; for other tile types
  // points 1 to 3 keep what they held.
  if (r->tile_type == 3) {
    for (int k = 0; k < 2; ++k) {
      const double s = GroundcoverTriangleCoord(k, 0), t = GroundcoverTriangleCoord(k, 1);
      // The pair is a position along the plant's own axes. From (10, 0, 0) with world-aligned
      // axes, s = 2 and t = 3 give (12, 3, 0).
      for (int a = 0; a < 3; ++a) r->points[1 + k][a] = at[a] + s * x[a] + t * y[a];
    }
  } else if (r->tile_type == 4) {
    const double sx = GroundcoverTileSizeX(), sy = GroundcoverTileSizeY();
    for (int a = 0; a < 3; ++a) {
      // The corners run round the rectangle from the location. With sizes 4 and 3 and
      // world-aligned axes they lie at (4, 0), (4, 3) and (0, 3) from it.
      r->points[1][a] = at[a] + sx * x[a];
      r->points[2][a] = r->points[1][a] + sy * y[a];
      r->points[3][a] = r->points[2][a] - sx * x[a];
    }
  }
  r->season = Season();
  r->seed = Seed();
  r->prune = float(Prune());
  r->foliage_density = FoliageDensity();
  r->scale_value = 1.0f;
  return 1;
}

int COv4AcPlantInstance::GetInternalData() {
  auto* r = static_cast<ac_plant_instance*>(Data());
  if (!r) return 0;
  const struct {
    int toolkit;
    bool set;
  } bits[] = {{kOn, !(r->flags & AC_PLANT_OFF)},
              {kGroundcover, (r->flags & AC_PLANT_GROUNDCOVER) != 0},
              {kOriented, (r->flags & AC_PLANT_ORIENTED) != 0},
              {kOwnSeason, (r->flags & AC_PLANT_OWN_SEASON) != 0}};
  // Each of the four bits is set or cleared by itself, so other toolkit flags survive.
  for (const auto& b : bits) SetFlags(b.set ? (Flags() | b.toolkit) : (Flags() & ~b.toolkit));
  SetLOD((r->flags & AC_PLANT_LOD_LOW) ? 1 : (r->flags & AC_PLANT_LOD_HIGH) ? 3 : 2);
  SetName(r->plant_name);
  SetLibrary(r->library);
  COv3Doc* doc = Document();
  // A missing document or a zero scale counts as 1, which keeps the division below defined. At
  // scale 12 a stored 24 comes back as 2.
  const double scale = doc && doc->Scale() != 0 ? doc->Scale() : 1.0;
  SetDiameter(r->diameter / scale);
  SetSeason(r->season);
  SetSeed(r->seed);
  SetPrune(r->prune);
  SetGroundcoverTileType(r->tile_type);
  SetFoliageDensity(r->foliage_density);
  SetLocation(r->points[0]);
  SetAxes(r->x_axis, r->y_axis);
  const double* at = r->points[0];
  if (r->tile_type == 3) {
    double pairs[2][2];
    for (int k = 0; k < 2; ++k) {
      // Undoes the placing in SetInternalData: an offset of (2, 3, 0) on world-aligned axes gives
      // the pair (2, 3) again.
      const double d[3] = {r->points[1 + k][0] - at[0], r->points[1 + k][1] - at[1], r->points[1 + k][2] - at[2]};
      pairs[k][0] = dot(d, r->x_axis);
      pairs[k][1] = dot(d, r->y_axis);
    }
    SetGroundcoverTrianglePoints(0, 2, pairs);
  } else if (r->tile_type == 4) {
    const double dx[3] = {r->points[1][0] - at[0], r->points[1][1] - at[1], r->points[1][2] - at[2]};
    // Point 2 is the corner opposite the location, so its offset holds both sizes. The product
    // with the y axis leaves only the y size, provided the axes are perpendicular.
    const double dy[3] = {r->points[2][0] - at[0], r->points[2][1] - at[1], r->points[2][2] - at[2]};
    SetGroundcoverTileSizeX(dot(dx, r->x_axis));
    SetGroundcoverTileSizeY(dot(dy, r->y_axis));
  }
  return 1;
}

int COv4AcPlantInstance::Load(AcDbObjectId* id) {
  auto* r = static_cast<ac_plant_instance*>(Data());
  if (!r) return 0;
  ads_name name;
  resbuf* data = entity_data(id, name);
  const int result = ac_get_plant_info(r, data);
  if (result != 0) {
    // Name and library are set before GetInfo, and the record's values go in after it, so the
    // values stored with the entity have the last word.
    SetName(r->plant_name);
    SetLibrary(r->library);
    GetInfo();
    GetInternalData();
  }
  acutRelRb(data);
  return result;
}

int COv4AcPlantInstance::Store(AcDbObjectId* id, int reEdit) {
  auto* r = static_cast<ac_plant_instance*>(Data());
  if (!r) return 0;
  GetInfo();
  if (!SetInternalData()) return 0;
  ads_name name;
  resbuf* data = entity_data(id, name);
  if (!lock_active_drawing()) {
    // The list was read before the lock was asked for, so a refused lock still has to release it.
    acutRelRb(data);
    return 0;
  }
  int result = 0;
  if (data) {
    result = ac_store_plant_info(r, data);
    // Passing the list to acdbEntMod is what writes the changes to the entity in the drawing.
    acdbEntMod(data);
  }
  if (reEdit) {
    r->regenerate = 1;
    // host_edit_plant is given only the record, so the entity's name has to travel inside it.
    ads_name_set(name, r->ename);
    host_edit_plant(r);
  }
  unlock_active_drawing();
  acutRelRb(data);
  return result;
}

int COv4AcPlantInstance::Insert(AcDbObjectId* id, int withInteraction) {
  auto* r = static_cast<ac_plant_instance*>(Data());
  // The lock is tried last, so a failure in an earlier test leaves nothing to unlock.
  if (!r || !SetInternalData() || !lock_active_drawing()) return 0;
  if (!withInteraction) ac_plant_insert_ui(0);
  const int result = ac_insert_plant(r);
  // The switch is not tied to this plant, so it has to be turned on again whether or not the
  // insert worked.
  if (!withInteraction) ac_plant_insert_ui(1);
  unlock_active_drawing();
  if (result) set_id_from_last(id);
  return result;
}

int COv4AcPlantInstance::Tag(AcDbObjectId* id, int untag) {
  auto* r = static_cast<ac_plant_instance*>(Data());
  if (!r) return 0;
  GetInfo();
  if (!SetInternalData() || !entity_name(id, r->ename) || !lock_active_drawing()) return 0;
  // The tag bit must go in after SetInternalData, which clears the flags.
  r->flags |= untag ? AC_PLANT_UNTAG : AC_PLANT_TAGGED_BLOCK;
  const int result = ac_tag_plant(r);
  unlock_active_drawing();
  return result;
}

int COv4AcPlantInstance::Edit(HWND parent) {
  auto* r = static_cast<ac_plant_instance*>(Data());
  if (!r) return 0;
  GetInfo();
  if (!SetInternalData()) return 0;
  int result = 0;
  {
    // Raises the toolkit request mark for this block only; its destructor lowers it again before
    // the result is looked at.
    ov4ac::ToolkitRequest request;
    COv3Doc* doc = Document();
    result = ac_edit_plant_instance(parent, r, doc ? doc->Data() : nullptr);
  }
  // A result of 0 leaves the toolkit plant as it was, though the record has already been refilled
  // from it.
  if (result) {
    SetName(r->plant_name);
    SetLibrary(r->library);
    GetInfo();
    GetInternalData();
  }
  return result;
}

const WCHAR* COv4AcPlantInstance::InstanceName() {
  auto* r = static_cast<ac_plant_instance*>(Data());
  return r ? r->instance_name : nullptr;
}

int COv4AcPlantInstance::SetInstanceName(const WCHAR* name) {
  auto* r = static_cast<ac_plant_instance*>(Data());
  if (!r) return 0;
  // At most 255 characters are kept, plus the terminator.
  lstrcpynW(r->instance_name, name ? name : u"", 256);
  return 1;
}

// ---- Content objects ----------------------------------------------------------------------------------

COv4AcRpc::COv4AcRpc(COv4AcDoc* doc) : COv3Rpc(doc) {}

int COv4AcRpc::Load(AcDbObjectId* id) {
  ads_name name;
  resbuf* data = entity_data(id, name);
  if (!data) return 0;
  // Zeroed so that the block is null and its length 0 unless the read fills them.
  ac_rpc_record r{};
  const int result = ac_get_rpc(data, &r);
  acutRelRb(data);
  if (!result) return 0;
  SetOrigin(r.location);
  SetOffset(r.pivot);
  SetWidth(r.width);
  SetHeight(r.height);
  SetUpVector(r.z_axis);
  SetAcrossVector(r.x_axis);
  SetFileName(r.file);
  double origin[3];
  // The location is taken from the origin just set, so after a load the two agree.
  Origin(origin);
  SetLocation(origin);
  SetFrame(r.frame);
  SetFrameOffset(r.frame_offset);
  SetFrameRate(r.frame_rate);
  SetFileVersion(r.version);
  // The object takes the block over.
  SetParameters(nullptr, 0);
  // The block changes hands only when it has a length; otherwise it is freed here. Either way this
  // function no longer owns it.
  if (r.block && r.length > 0) SetParameters(r.block, r.length);
  else ov_free(r.block);
  return result;
}

int COv4AcRpc::Store(AcDbObjectId* id) {
  ads_name name;
  resbuf* data = entity_data(id, name);
  if (!data) return 0;
  if (!lock_active_drawing()) {
    acutRelRb(data);
    return 0;
  }
  ac_rpc_record r{};
  Origin(r.location);
  Offset(r.pivot);
  r.width = Width();
  r.height = Height();
  UpVector(r.z_axis);
  AcrossVector(r.x_axis);
  r.version = FileVersion();
  // The path is cut to 259 characters and a terminator, and a missing file name is stored as an
  // empty one.
  lstrcpynW(r.file, FileName() ? FileName() : u"", 260);
  r.frame = Frame();
  r.frame_offset = FrameOffset();
  r.frame_rate = FrameRate();
  // Lent, not copied.
  r.block = const_cast<void*>(Parameters());
  // The parameters still belong to the object, so the record's block must not be freed here as
  // Load does with an unused one.
  r.length = ParameterLength();
  const int result = ac_store_rpc(data, &r);
  unlock_active_drawing();
  acutRelRb(data);
  return result;
}

int COv4AcRpc::Insert(AcDbObjectId* id) {
  Init();
  if (!lock_active_drawing()) return 0;
  double location[3], up[3], across[3];
  Location(location);
  UpVector(up);
  AcrossVector(across);
  // Insertion uses the object's location, whereas Store writes its origin.
  const int result = ac_insert_rpc(FileName(), location, Width(), Height(), up, across);
  unlock_active_drawing();
  if (result) set_id_from_last(id);
  return result;
}
