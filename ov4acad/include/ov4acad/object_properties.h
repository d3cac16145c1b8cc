#pragma once
// The render properties any drawing entity may carry in its "Orvista3" extended data: surface
// flags, an explicit material, smoothing and meshing values, self-luminance, a texture mapping,
// decals and waves. One record per entity read, one per selection in the merged form of the
// object-property pages; the scene-object library and model loading embed it.
#include "ov4acad/xdata.h"

#include <cstdint>

struct _OV3_DECAL;

// Keys of the entity's "Orvista3" data.
enum : int {
  OV4_KEY_OBJ_FLAGS = 3000,
  OV4_KEY_OBJ_MATERIAL_ASSIGNMENT = 3010,
  OV4_KEY_OBJ_MATERIAL_LIBRARY = 3011,
  OV4_KEY_OBJ_MATERIAL_NAME = 3012,
  OV4_KEY_OBJ_VALUE_3020 = 3020,
  OV4_KEY_OBJ_BREAK_ANGLE = 3021,
  OV4_KEY_OBJ_MESHING_FIRST = 3022,  // 3022-3027: meshing values 1-6
  OV4_KEY_OBJ_CIRCLE_RESOLUTION = 3028,
  OV4_KEY_OBJ_SELF_LUM_TYPE = 3040,
  OV4_KEY_OBJ_SELF_LUM_VALUE = 3041,
  OV4_KEY_OBJ_SELF_LUM_COLOUR = 3042,
  OV4_KEY_OBJ_MAPPING_TYPE = 3050,
  OV4_KEY_OBJ_MAPPING_Z_AXIS = 3051,
  OV4_KEY_OBJ_MAPPING_OFFSET = 3052,
  OV4_KEY_OBJ_MAPPING_SCALE = 3053,
  OV4_KEY_OBJ_MAPPING_ROTATION = 3054,
  OV4_KEY_OBJ_MAPPING_X_AXIS = 3055,
  OV4_KEY_OBJ_X_AXIS_MARKER = 3056,
  OV4_KEY_OBJ_DECALS = 3100,
  OV4_KEY_OBJ_WAVES = 3110,
};

// Surface flag bits (key 3000); in memory they are the primitive's flags the core takes.
enum : uint32_t {
  OV4_OBJ_SOLID = 0x1,             // transparency kind 2; a write leaving it set clears 0x4
  OV4_OBJ_PAGE_BIT = 0x2,          // the object-property pages' own bit
  OV4_OBJ_TRANSPARENT = 0x4,       // transparency kind 1
  OV4_OBJ_SKIP = 0x8,              // passed over when the model is read
  OV4_OBJ_NO_RAD_RECEIVE = 0x20,
  OV4_OBJ_NO_RAD_EMIT = 0x40,
  OV4_OBJ_NO_RAD_SHADOW = 0x80,
  OV4_OBJ_NO_RT_SHADOW = 0x100,
  OV4_OBJ_RAYTRACE_ONLY = 0x200,
  OV4_OBJ_NO_PORTAL_SHADOW = 0x400,
  OV4_OBJ_NO_OWN_LIGHT_SHADOW = 0x800,
  OV4_OBJ_NO_OWN_LIGHT_RECEIVE = 0x2000,
};

// Material assignment (key 3010).
enum : int32_t {
  OV4_MATERIAL_BY_LAYER = 1,
  OV4_MATERIAL_BY_BLOCK = 2,
  OV4_MATERIAL_EXPLICIT = 3,
  OV4_MATERIAL_BY_COLOUR = 4,
};

// Entity bits.
enum : int32_t {
  OV4_ENTITY_IS_SOLID = 0x1,
  OV4_ENTITY_NOT_INSERT = 0x2,
};

// One wave of an object (key 3110); the list is singly linked and owned by its holder.
struct ac_wave {
  WCHAR name[256];
  int32_t value;
  double location[3];  // world coordinates
  double wavelength;   // drawing units
  float amplitude;
  float damping;
  float phase;
  struct ac_wave* next;
};

// The mapping, compared as one block when a selection is merged.
struct ac_mapping_block {
  int32_t mapping_type;  // 0: no mapping
  double z_axis[3];
  float rotation;        // radians
  double offset[3];
  float scale[3];        // each at least 0.000001
  double x_axis[3];
};

struct ac_object_properties {
  ads_name selection;  // the selection forms' selection set
  int32_t selection_count;  // bounds the selection write
  int32_t several_objects;  // the record stands for several entities: tri-state flags, no lists
  int32_t is_solid;         // the entity is a 3D solid
  uint32_t flags;           // key 3000
  uint32_t clear_mask;      // bits a single-object write clears before it sets the flags
  int32_t material_assignment;  // key 3010
  int32_t material_changed;     // a write stores 3010-3012
  WCHAR material_name[256];     // key 3012
  WCHAR material_library[256];  // key 3011
  WCHAR layer_name[256];        // the entity's layer
  int32_t colour_index;         // model loading's
  int32_t value_3020;
  int32_t meshing_write_mask;  // bit 1: a write stores 3023, bit 2: 3024
  double break_angle;          // key 3021, -1 not set
  int32_t break_angle_mixed;   // bit 0: a write leaves 3021 alone
  double meshing[6];           // keys 3022-3027
  int32_t circle_resolution_mixed;
  int32_t circle_resolution;  // key 3028, -1 not set
  struct ac_mapping_block mapping;
  int32_t core_word;       // the core's; not touched here
  int32_t mapping_mixed;   // bit 0: a write leaves 3050-3056 alone
  int32_t self_lum_type;   // key 3040
  int32_t self_lum_changed;  // a write stores 3040-3042
  float self_lum_value;      // key 3041
  float self_lum_colour[3];  // key 3042
  struct _OV3_DECAL* decals;  // key 3100; owned by the record's holder
  struct ac_wave* waves;      // key 3110; owned likewise
  int32_t entity_bits;        // OV4_ENTITY_*
  int32_t entity_bits_mixed;
  uint32_t flags_mixed;       // for a selection: bits clear on at least one entity
  int32_t meshing_mixed;      // 3023 or 3024 differ across the selection
  int32_t self_lum_mixed;     // bit 0: type, value or colour differ
};

// A placement: three rows of four doubles, the 3x3 linear part and the translation column.
typedef const double (*ac_xform)[4];

// Reads an entity's properties from its data list (fetched with the RegappRb() filter): 1, or 2
// when the list holds no "Orvista3" data (every field then at its default). Decals and waves are
// read too unless the record is in several-objects mode; the transform, when given, places them.
OV4_API int get_object_properties(struct ac_object_properties* props, const ads_name entity, resbuf* data,
                                  ac_xform transform);
// Writes the record to the entity: 0 when its data cannot be read, else 1.
OV4_API int host_set_object_properties(struct ac_object_properties* props, const ads_name entity);
// Recomputes the mapping x axis from the z axis and the rotation; 1.
OV4_API int host_adjust_mapping_x_axis(struct ac_object_properties* props);

// The selection forms of the object-property pages. The caller zeroes the record and fills in the
// selection set, its count and several-objects mode (count above 1) first.
// Merged read: 0 for an empty selection or an unreadable entity, else 1 (or the single read's).
int ac_get_merged_object_properties(struct ac_object_properties* props);
// Writes the record to every readable entity of the selection; 1.
int ac_set_object_properties_ss(struct ac_object_properties* props);
// Prepares the geometry of a light block from the user's selection: 0 when nothing is selected.
int ac_prepare_light_geometry_ss(void);

// The decal list (key 3100) and the wave list (key 3110) of a data list.
struct _OV3_DECAL* ac_read_decal_list(resbuf* data, ac_xform transform);
int ac_store_decal_list(const struct _OV3_DECAL* first, resbuf* data);
struct ac_wave* ac_read_wave_list(resbuf* data, ac_xform transform);
int ac_store_wave_list(const struct ac_wave* first, resbuf* data);
// Records with their defaults, from the core's allocator.
struct _OV3_DECAL* ac_new_decal(void);
struct ac_wave* ac_new_wave(void);
// Releases a wave list; decal lists go with the core's ov_free_decal_list.
void ac_free_wave_list(struct ac_wave* first);
// A copy of a wave list from the core's allocator, in the same order; null for an empty list or
// when memory ran out (nothing is left allocated then).
struct ac_wave* ac_dupe_wave_list(const struct ac_wave* first);
