// Object render properties: reading an entity's keyed values into the record, writing the record
// back to one entity or to every entity of a selection, the tri-state merge of a selection, the
// preparation of light-block geometry and the mapping x axis.
#include "ov4acad/object_properties.h"

#include "acdbads.h"
#include "aced.h"
#include "ov3/geometry_utils.h"
#include "ov3/matrix.h"
#include "ov4acad/cad_util.h"
#include "resbuf_util.h"

#include <win32/text.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kMinScale = 0.000001;
constexpr double kAxisTolerance = 0.0001;
// The flags word is a 16-bit integer in the drawing; only those bits reach the primitive, whose
// higher bits are the core's own.
constexpr uint32_t kStoredFlags = 0xFFFF;
// C:LIGHTPREP: no shadow for and no radiosity light from the light the geometry belongs to.
constexpr uint32_t kLightGeometryFlags = OV4_OBJ_NO_OWN_LIGHT_SHADOW | OV4_OBJ_NO_OWN_LIGHT_RECEIVE;
const char16_t kApp[] = u"Orvista3";
const double kUnitZ[3] = {0, 0, 1};
const double kZero[3] = {0, 0, 0};
const double kOnes[3] = {1, 1, 1};

bool has_app_data(const resbuf* data) {
  for (const resbuf* r = data; r; r = r->rbnext)
    if (r->restype == 1001 && r->resval.rstring && u16icmp(r->resval.rstring, kApp) == 0) return true;
  return false;
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

int read_int(int key, resbuf* data, int dflt) {
  int v = dflt;
  ac_xd_get_int(key, data, &v, dflt);
  return v;
}

uint32_t stored_flags(resbuf* data, const ads_name entity) {
  const int solid = entity && !ads_name_nil(entity) ? ac_is_3d_solid(entity) : 0;
  return uint32_t(read_int(OV4_KEY_OBJ_FLAGS, data, solid)) & kStoredFlags;
}

// Step 4 of the read: the x axis as stored, or turned into the rotation when the marker says so.
void read_mapping_axes(ac_mapping_block& m, resbuf* data) {
  double sx[3], sy[3];
  ov_make_axes(m.z_axis, sx, sy, kAxisTolerance);
  const bool stored = ac_xd_get_point(OV4_KEY_OBJ_MAPPING_X_AXIS, data, m.x_axis, nullptr) != 0;
  if (stored && ac_xd_find_item(OV4_KEY_OBJ_X_AXIS_MARKER, data)) {
    m.rotation = float(std::atan2(dot(m.x_axis, sy), dot(m.x_axis, sx)));
    std::memcpy(m.x_axis, sx, sizeof sx);
  } else if (!stored) {
    std::memcpy(m.x_axis, sx, sizeof sx);
  }
}

// The mapping blocks of two entities differ in any byte of their fields (field by field: the
// padding between them is no part of the mapping).
bool mapping_differs(const ac_mapping_block& a, const ac_mapping_block& b) {
  return std::memcmp(&a.mapping_type, &b.mapping_type, sizeof a.mapping_type) ||
         std::memcmp(a.z_axis, b.z_axis, sizeof a.z_axis) || std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) ||
         std::memcmp(a.offset, b.offset, sizeof a.offset) || std::memcmp(a.scale, b.scale, sizeof a.scale) ||
         std::memcmp(a.x_axis, b.x_axis, sizeof a.x_axis);
}

void set_short(int key, resbuf* data, int value) { ac_xd_set(key, data, acutBuildList(1070, short(value), RTNONE)); }
void set_real(int key, resbuf* data, double value) { ac_xd_set(key, data, acutBuildList(1040, value, RTNONE)); }
void set_point(int key, int code, resbuf* data, const double* p) {
  ac_xd_set(key, data, acutBuildList(code, p, RTNONE));
}
void set_point(int key, int code, resbuf* data, const float* p) {
  const double d[3] = {p[0], p[1], p[2]};
  set_point(key, code, data, d);
}

// The write of one entity into its fetched data list. selection: the selection form, which
// stores the mapping's axes and values only for a mapping.
void write_properties(const ac_object_properties& p, resbuf* data, const ads_name entity, bool selection) {
  const uint32_t current = stored_flags(data, entity);
  uint32_t next;
  if (p.several_objects) {
    const uint32_t set = p.flags & ~p.flags_mixed;
    const uint32_t clear = p.flags_mixed & ~p.flags;
    next = (current | set) & ~clear;
  } else {
    next = (current & ~p.clear_mask) | p.flags;
  }
  if (next & OV4_OBJ_SOLID) next &= ~OV4_OBJ_TRANSPARENT;
  set_short(OV4_KEY_OBJ_FLAGS, data, int(next & kStoredFlags));
  if (p.material_changed) {
    set_short(OV4_KEY_OBJ_MATERIAL_ASSIGNMENT, data, p.material_assignment);
    ac_xd_set_string(OV4_KEY_OBJ_MATERIAL_LIBRARY, data, p.material_library);
    ac_xd_set_string(OV4_KEY_OBJ_MATERIAL_NAME, data, p.material_name);
  }
  if (!(p.break_angle_mixed & 1)) set_real(OV4_KEY_OBJ_BREAK_ANGLE, data, p.break_angle);
  if (!p.meshing_mixed) {
    if (p.meshing_write_mask & 0x2) set_real(OV4_KEY_OBJ_MESHING_FIRST + 1, data, p.meshing[1]);
    if (p.meshing_write_mask & 0x4) set_real(OV4_KEY_OBJ_MESHING_FIRST + 2, data, p.meshing[2]);
  }
  if (!(p.circle_resolution_mixed & 1)) set_short(OV4_KEY_OBJ_CIRCLE_RESOLUTION, data, p.circle_resolution);
  if (p.self_lum_changed) {
    set_short(OV4_KEY_OBJ_SELF_LUM_TYPE, data, p.self_lum_type);
    set_real(OV4_KEY_OBJ_SELF_LUM_VALUE, data, p.self_lum_value);
    set_point(OV4_KEY_OBJ_SELF_LUM_COLOUR, 1010, data, p.self_lum_colour);
  }
  if (!(p.mapping_mixed & 1)) {
    const ac_mapping_block& m = p.mapping;
    set_short(OV4_KEY_OBJ_MAPPING_TYPE, data, m.mapping_type);
    if (!selection || m.mapping_type != 0) {
      set_point(OV4_KEY_OBJ_MAPPING_Z_AXIS, 1013, data, m.z_axis);
      set_point(OV4_KEY_OBJ_MAPPING_OFFSET, 1011, data, m.offset);
      set_point(OV4_KEY_OBJ_MAPPING_SCALE, 1010, data, m.scale);
      set_real(OV4_KEY_OBJ_MAPPING_ROTATION, data, m.rotation);
      set_point(OV4_KEY_OBJ_MAPPING_X_AXIS, 1013, data, m.x_axis);
      set_short(OV4_KEY_OBJ_X_AXIS_MARKER, data, 1);
    }
  }
  if (!p.several_objects) {
    ac_store_decal_list(p.decals, data);
    ac_store_wave_list(p.waves, data);
  }
}

// Fetches, writes and modifies one entity; false when its data cannot be read.
bool write_entity(const ac_object_properties& p, const ads_name entity, bool selection) {
  resbuf* data = acdbEntGetX(entity, RegappRb());
  if (!data) return false;
  write_properties(p, data, entity, selection);
  acdbEntMod(data);
  acutRelRb(data);
  return true;
}

// Reads one entity of a selection into a zeroed record in several-objects mode (no lists).
int read_member(ac_object_properties& into, const ads_name ss, int32_t i) {
  std::memset(&into, 0, sizeof into);
  into.several_objects = 1;
  ads_name entity;
  if (acedSSName(ss, i, entity) != RTNORM) return 0;
  resbuf* data = acdbEntGetX(entity, RegappRb());
  if (!data) return 0;
  const int r = get_object_properties(&into, entity, data, nullptr);
  acutRelRb(data);
  return r;
}

// Puts group 8 of the list to layer "0" (a list without one gets it after its first item).
void set_layer_zero(resbuf* data) {
  resbuf* layer = acutBuildList(8, u"0", RTNONE);
  if (ov4::ac_rb_replace(data, layer)) return;
  layer->rbnext = data->rbnext;
  data->rbnext = layer;
}

}  // namespace

int get_object_properties(ac_object_properties* props, const ads_name entity, resbuf* data, ac_xform transform) {
  ac_object_properties& p = *props;
  const int result = has_app_data(data) ? 1 : 2;
  p.entity_bits &= ~(OV4_ENTITY_IS_SOLID | OV4_ENTITY_NOT_INSERT);
  if (const resbuf* type = ov4::ac_rb_assoc(data, 0))
    if (acdbGroupCodeToType(type->restype) == RTSTR && type->resval.rstring && u16icmp(type->resval.rstring, u"INSERT"))
      p.entity_bits |= OV4_ENTITY_NOT_INSERT;
  p.is_solid = entity && !ads_name_nil(entity) ? ac_is_3d_solid(entity) : 0;
  if (p.is_solid) p.entity_bits |= OV4_ENTITY_IS_SOLID;

  p.flags = uint32_t(read_int(OV4_KEY_OBJ_FLAGS, data, p.is_solid)) & kStoredFlags;
  p.material_assignment = read_int(OV4_KEY_OBJ_MATERIAL_ASSIGNMENT, data, OV4_MATERIAL_BY_LAYER);
  ac_xd_get_wstring(OV4_KEY_OBJ_MATERIAL_LIBRARY, data, p.material_library, u"ORVISTA3", 256);
  ac_xd_get_wstring(OV4_KEY_OBJ_MATERIAL_NAME, data, p.material_name, u"", 256);
  p.value_3020 = read_int(OV4_KEY_OBJ_VALUE_3020, data, 0);
  ac_xd_get_real(OV4_KEY_OBJ_BREAK_ANGLE, data, &p.break_angle, -1);
  for (int i = 0; i < 6; ++i) ac_xd_get_real(OV4_KEY_OBJ_MESHING_FIRST + i, data, &p.meshing[i], -1);
  p.circle_resolution = read_int(OV4_KEY_OBJ_CIRCLE_RESOLUTION, data, -1);
  p.self_lum_type = read_int(OV4_KEY_OBJ_SELF_LUM_TYPE, data, 0);
  ac_xd_get_float(OV4_KEY_OBJ_SELF_LUM_VALUE, data, &p.self_lum_value, 0);
  ac_xd_get_vec3f(OV4_KEY_OBJ_SELF_LUM_COLOUR, data, p.self_lum_colour, kOnes);

  ac_mapping_block& m = p.mapping;
  m.mapping_type = read_int(OV4_KEY_OBJ_MAPPING_TYPE, data, 0);
  ac_xd_get_point(OV4_KEY_OBJ_MAPPING_Z_AXIS, data, m.z_axis, kUnitZ);
  ac_xd_get_point(OV4_KEY_OBJ_MAPPING_OFFSET, data, m.offset, kZero);
  ac_xd_get_vec3f(OV4_KEY_OBJ_MAPPING_SCALE, data, m.scale, kOnes);
  for (float& s : m.scale)
    if (s < kMinScale) s = float(kMinScale);
  ac_xd_get_float(OV4_KEY_OBJ_MAPPING_ROTATION, data, &m.rotation, 0);
  read_mapping_axes(m, data);

  // The layer read wide: an 8-bit detour would lose what the code page cannot hold.
  p.layer_name[0] = 0;
  if (const resbuf* layer = ov4::ac_rb_assoc(data, 8))
    if (acdbGroupCodeToType(layer->restype) == RTSTR && layer->resval.rstring)
      ac_copy_wstring(layer->resval.rstring, p.layer_name, 256);

  if (!p.several_objects) {
    p.decals = ac_read_decal_list(data, transform);
    p.waves = ac_read_wave_list(data, transform);
  }
  return result;
}

int host_set_object_properties(ac_object_properties* props, const ads_name entity) {
  return write_entity(*props, entity, false) ? 1 : 0;
}

int host_adjust_mapping_x_axis(ac_object_properties* props) {
  ac_mapping_block& m = props->mapping;
  double sx[3], sy[3];
  ov_make_axes(m.z_axis, sx, sy, kAxisTolerance);
  const double len = std::sqrt(dot(m.z_axis, m.z_axis));
  if (len == 0) {
    std::memcpy(m.x_axis, sx, sizeof sx);
    return 1;
  }
  const double axis[3] = {m.z_axis[0] / len, m.z_axis[1] / len, m.z_axis[2] / len};
  double r[16] = {};
  fill_rotation_matrix(axis, m.rotation, r);
  for (int i = 0; i < 3; ++i) m.x_axis[i] = r[4 * i] * sx[0] + r[4 * i + 1] * sx[1] + r[4 * i + 2] * sx[2];
  return 1;
}

int ac_get_merged_object_properties(ac_object_properties* props) {
  ac_object_properties& p = *props;
  int32_t n = 0;
  if (acedSSLength(p.selection, &n) != RTNORM || n <= 0) return 0;
  if (n == 1) {
    ads_name entity;
    if (acedSSName(p.selection, 0, entity) != RTNORM) return 0;
    resbuf* data = acdbEntGetX(entity, RegappRb());
    if (!data) return 0;
    const int r = get_object_properties(&p, entity, data, nullptr);
    acutRelRb(data);
    return r;
  }
  // The first entity sets each value; a later one that differs marks it mixed.
  p.material_assignment = 999;
  p.circle_resolution = -2;
  p.break_angle = -2;
  p.mapping.mapping_type = 999;
  ac_object_properties e, prev;
  for (int32_t i = 0; i < n; ++i) {
    if (!read_member(e, p.selection, i)) return 0;
    const bool first = i == 0;
    if (!first && (e.meshing[1] != prev.meshing[1] || e.meshing[2] != prev.meshing[2])) p.meshing_mixed = 1;
    std::memcpy(p.meshing, e.meshing, sizeof p.meshing);
    p.flags |= e.flags;
    p.flags_mixed |= ~e.flags;
    p.entity_bits |= e.entity_bits;
    p.entity_bits_mixed |= ~e.entity_bits;
    if (!(p.self_lum_mixed & 1)) {
      if (first) {
        p.self_lum_type = e.self_lum_type;
        p.self_lum_value = e.self_lum_value;
        std::memcpy(p.self_lum_colour, e.self_lum_colour, sizeof p.self_lum_colour);
      } else if (e.self_lum_type != p.self_lum_type || e.self_lum_value != p.self_lum_value ||
                 std::memcmp(e.self_lum_colour, p.self_lum_colour, sizeof p.self_lum_colour)) {
        p.self_lum_mixed |= 1;
      }
    }
    if (!(p.mapping_mixed & 1)) {
      if (first) p.mapping = e.mapping;
      else if (mapping_differs(p.mapping, e.mapping)) p.mapping_mixed |= 1;
    }
    if (!(p.break_angle_mixed & 1)) {
      if (first) p.break_angle = e.break_angle;
      else if (e.break_angle != p.break_angle) p.break_angle_mixed |= 1;
    }
    if (!(p.circle_resolution_mixed & 1)) {
      if (first) p.circle_resolution = e.circle_resolution;
      else if (e.circle_resolution != p.circle_resolution) p.circle_resolution_mixed |= 1;
    }
    if (p.material_assignment != 0) {
      if (first) {
        p.material_assignment = e.material_assignment;
        ac_copy_wstring(e.material_name, p.material_name, 256);
        ac_copy_wstring(e.material_library, p.material_library, 256);
      } else if (e.material_assignment != p.material_assignment ||
                 (p.material_assignment == OV4_MATERIAL_EXPLICIT &&
                  (u16cmp(e.material_name, p.material_name) || u16cmp(e.material_library, p.material_library)))) {
        p.material_assignment = 0;
      }
    }
    prev = e;
  }
  return 1;
}

int ac_set_object_properties_ss(ac_object_properties* props) {
  int32_t n = 0;
  if (acedSSLength(props->selection, &n) != RTNORM) return 1;
  if (props->selection_count < n) n = props->selection_count;
  for (int32_t i = 0; i < n; ++i) {
    ads_name entity;
    if (acedSSName(props->selection, i, entity) != RTNORM) break;
    write_entity(*props, entity, true);
  }
  return 1;
}

int ac_prepare_light_geometry_ss(void) {
  ads_name ss;
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return 0;
  int32_t n = 0;
  acedSSLength(ss, &n);
  for (int32_t i = 0; i < n; ++i) {
    ads_name entity;
    if (acedSSName(ss, i, entity) != RTNORM) break;
    // The colour goes by block first, and the list is fetched after it: a list fetched before
    // would put the former colour back when the entity is modified with it.
    acedCommand(RTSTR, u"_.CHPROP", RTENAME, entity, RTSTR, u"", RTSTR, u"_CO", RTSTR, u"_BYBLOCK", RTSTR, u"", RTNONE);
    resbuf* data = acdbEntGetX(entity, RegappRb());
    if (!data) continue;
    set_layer_zero(data);
    ac_object_properties p{};
    p.several_objects = 1;
    get_object_properties(&p, entity, data, nullptr);
    set_short(OV4_KEY_OBJ_FLAGS, data, int((p.flags | kLightGeometryFlags) & kStoredFlags));
    set_short(OV4_KEY_OBJ_MATERIAL_ASSIGNMENT, data, OV4_MATERIAL_BY_BLOCK);
    acdbEntMod(data);
    acutRelRb(data);
  }
  acedSSFree(ss);
  return 1;
}
