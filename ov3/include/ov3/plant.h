#pragma once
// Plants: definitions (a plant and its tree of components), the generation context through which a
// definition grows into an instance, and the primitives a plant is made of: tapered segments for its
// branches and small analytic shapes for its leaves and flowers, which share one attribute record per
// component.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/prim.h"

struct _OV3_BITMAP;
struct _OV3_DOCUMENT;
struct _OV3_MEMORY_LIST;
struct _OV3_PLANT_COMPONENT;

// Shared by every primitive of one component: a change through one part changes all of them.
struct _OV3_PLANT_ATTR {
  int32_t flags;                        // 0x200 plant parts
  struct _OV3_MATERIAL_REF* front;
  struct _OV3_MATERIAL_REF* back;       // the front entry when the component has no second material
  struct _OV3_MAPPING* mapping;
  struct _OV3_PRIM_ATTR* attrs;         // the plant object's decals, if any
  struct _OV3_BITMAP* cutout;           // first channel 0 is a hole
  BYTE attr_bytes[4];
  int32_t options;                      // bit 0: the texture follows the part's own frame
};

struct _OV3_PLANT {
  int32_t flags;                        // 0x1 thin levels kept at medium detail, 0x2 creeper, 0x4 groundcover
  struct _OV3_PLANT_COMPONENT* root;
  int32_t counters[6];                  // run-time; [5] bytes allocated for the plant so far
  double bounds[6];                     // run-time
  double min_radius;
  double max_radius;
  double height_ratio;                  // height in base radii; 0 when not set
  double creeper_offset;
  WCHAR botanical_name[256];
  float foliage_density;                // run-time, from the instance
  float branch_density;
  int32_t caller_word;
  void* caller_pointer;
  int32_t recursion_depth;              // run-time
  double frame[16];                     // run-time: the instance's axes as rows
  double frame_transposed[16];
};

#define OV3_PLANT_PART 0x1
#define OV3_PLANT_NO_GEOMETRY 0x2
#define OV3_PLANT_SECOND_MATERIAL 0x4
#define OV3_PLANT_TEXTURE_FRAME 0x8
#define OV3_PLANT_BASE_SPHERE 0x10

struct _OV3_PLANT_COMPONENT {
  int32_t flags;                        // OV3_PLANT_*
  struct _OV3_PLANT* plant;             // not owned
  struct _OV3_PLANT_COMPONENT* next;    // owned
  struct _OV3_PLANT_COMPONENT* branch;  // first branch child, owned
  struct _OV3_PLANT_COMPONENT* parent;
  struct _OV3_PLANT_COMPONENT* part;    // first part child, owned
  WCHAR* material;                      // full keys, core allocator
  WCHAR* second_material;
  int32_t season_flags[8];              // bit 0 season material, bit 1 season second material
  float season_presence[8];
  WCHAR* season_material[8];
  WCHAR* season_second_material[8];
  int32_t count;                        // not stored
  float length_ratio;
  float length_variation;
  float taper;                          // tip radius as a fraction of the base radius
  int32_t stored_words[2];
  int32_t segment_counts[5];
  float twist1;                         // about the first axis
  float twist2;                         // about the second axis
  float segment_length_variation;
  int32_t bend_mode;                    // 0 none, 1 toward up, 2 toward down, 3 toward horizontal
  float bend_strength;
  int32_t growth_flags;                 // bit 0 apical child
  int32_t branching;                    // 0 spiral, 1 whorl, 2 symmetrical, 3 alternating, 6 apical only
  float base_angle;
  float tip_angle;
  float angle_variation;
  float start_azimuth;
  float start_azimuth_variation;
  float azimuth_step;
  float azimuth_variation;
  int32_t per_whorl;
  double spacing;
  float spacing_variation;
  float radius_ratio;
  float tip_length_scale;
  float start_fraction;
  float start_variation;
  WCHAR* part_bitmap;
  int32_t part_kind;                    // 0 leaf, 1 flower, 2 leaf without bitmap
  int32_t shape_kind;                   // 0 planar, 1 bent plate, 2 disk, 3 crossed, 10 cone, 11 sphere,
                                        // 12 hemisphere, 13 cup, 14 flare
  double shape_size[3];
  int32_t stored_word1;
  float part_size_variation;
  int32_t stored_word2;
  double stalk_offset;
  float stalk_offset_variation;
  double current_stalk_offset;          // run-time
  int32_t stored_words4[4];
  struct _OV3_PLANT_ATTR* attr;         // run-time
};

// One segment of a branch or one section of a sectioned leaf: 15 doubles.
struct _OV3_PLANT_FRAME {
  double origin[3];
  double axis[3][3];                    // first, second, third (the growth direction)
  double length;
  double start;                         // distance along the branch
  double end;
};

#define OV3_PLANT_MAX_SEGMENTS 64

struct _OV3_PLANT_INSTANCE;
typedef int (*OV3_PLANT_GROW_FN)(struct _OV3_PLANT_INSTANCE* context, void* user);
typedef int (*OV3_PLANT_PREPARE_FN)(struct _OV3_PLANT* plant, struct _OV3_PLANT_INSTANCE* context, void* user);

// The generation context: the caller fills a zeroed record; every branch and part works on a copy.
struct _OV3_PLANT_INSTANCE {
  int level;
  int state;                            // bit 0 pruned
  struct _OV3_PLANT_COMPONENT* component;
  double origin[3];
  double axis[3][3];
  int tile_type;                        // 4 rectangle, 3 triangle
  double tile[4][3];
  double base_radius;
  double length_scale;
  int segment_selector;
  int force_segments;
  int segment_count;
  double total_length;
  struct _OV3_PLANT_FRAME segments[OV3_PLANT_MAX_SEGMENTS];
  OV3_PLANT_GROW_FN segment_fn;
  OV3_PLANT_GROW_FN part_fn;
  OV3_PLANT_PREPARE_FN prepare_fn;
  int prepare_value;                    // given with the preparation walk by its caller; carried unchanged
  int seed;
  int season;
  int detail;                           // 1 low, 2 medium, 3 high
  float prune;
  float foliage_density;
  float branch_density;
  int section;
  struct _OV3_DOCUMENT* document;
  double part_scale;                    // the current part's size factor
};

// ---- Plant memory --------------------------------------------------------------------------------------
// The allocator of every plant primitive and attribute record: the object, 0 when memory ran out, or
// (void*)-1 when the plant's running total would pass the limit: the process-wide one, or the
// calling thread's own when that is lower (or the only one).
OV3_API void* ov_new_limited_object(struct _OV3_PLANT* plant, struct _OV3_MEMORY_LIST* memory, int size);
OV3_API int ov_set_max_plant_allocation(int bytes);
OV3_API int ov_get_max_plant_allocation(void);
// The calling thread's own limit (0 or less: none); the plant previewer's thread bounds its
// previews with it. 1.
OV3_API int ov_set_thread_plant_allocation(int bytes);

// ---- Part shapes: each returns the primitive, 0 (memory) or (_OV3_PRIM*)-1 (allocation limit) ----------
OV3_API struct _OV3_PRIM* ov_build_plant_prim_kind1(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API struct _OV3_PRIM* ov_build_plant_disk(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API struct _OV3_PRIM* ov_build_plant_prim_kind3(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API struct _OV3_PRIM* ov_build_plant_prim_kind10(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API struct _OV3_PRIM* ov_build_plant_sphere(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API struct _OV3_PRIM* ov_build_plant_prim_kind12(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API struct _OV3_PRIM* ov_build_plant_prim_kind13(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API struct _OV3_PRIM* ov_build_plant_prim_kind14(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API struct _OV3_PRIM* ov_build_plant_prim_kind0(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
// A sphere of radius r around the centre, on the component's attribute record.
struct _OV3_PRIM* ov_plant_sphere_at(struct _OV3_PLANT_COMPONENT* component, struct _OV3_ENTITY* entity,
                                     const double center[3], double r);

// ---- Tapered segments ----------------------------------------------------------------------------------
// Builds the branch's segments from the context's segment records, base radius and total length; the
// last segment made, 0 for no segments or no memory, (_OV3_PRIM*)-1 at the allocation limit.
OV3_API struct _OV3_PRIM* ov_build_plant_segments(struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
// The model display's line for a segment: one kind-2 draw item from base to top. 1.
OV3_API int ov_plant_segment_draw(struct _OV3_PRIM* prim, OV3_DRAW_ITEM_FN item, INT_PTR user);

// ---- Definitions ---------------------------------------------------------------------------------------
// Counters of an object group that the plant builders keep.
#define OV3_COUNT_PLANT_SEGMENTS 13
#define OV3_COUNT_PLANT_PARTS 14

// New records from the core allocator, with the defaults of a new component.
OV3_API struct _OV3_PLANT* ov_new_plant(void);
OV3_API struct _OV3_PLANT_COMPONENT* ov_new_plant_component(void);
OV3_API struct _OV3_PLANT_COMPONENT* ov_new_leaf_component(void);
OV3_API struct _OV3_PLANT_COMPONENT* ov_new_flower_component(void);
OV3_API struct _OV3_PLANT_COMPONENT* ov_new_leaf_component_no_bitmap(void);
// Frees the component tree (strings, children, siblings) and the plant. 1.
OV3_API int free_plant(struct _OV3_PLANT* plant);
OV3_API int ov_free_plant(struct _OV3_PLANT* plant);
// Frees one component with its children and following siblings. 1.
OV3_API int ov_free_plant_component(struct _OV3_PLANT_COMPONENT* component);
// A deep copy of the plant; the copy of `component` (when given) goes to *copy_of_component.
OV3_API struct _OV3_PLANT* ov_dupe_plant_def(const struct _OV3_PLANT* plant, const struct _OV3_PLANT_COMPONENT* component,
                                             struct _OV3_PLANT_COMPONENT** copy_of_component);
// "LIB\\Folder\Key": 1 with the library name and the record key written to the caller's buffers (each
// as long as the key), 0 without a double backslash (outputs untouched).
OV3_API int ov_split_fullkey(const WCHAR* key, WCHAR* library, WCHAR* record);
// The greatest number of branch-child links below a top-level component; -1 without components.
OV3_API int ov_pl_get_recursion_depth(const struct _OV3_PLANT* plant);

OV3_API struct _OV3_PLANT* pl_standard_tree_template(void);
OV3_API struct _OV3_PLANT* pl_standard_creeper_template(void);
OV3_API struct _OV3_PLANT* pl_standard_groundcover_template(void);
// The editor's seasonal variants: the top-level component's presence 0.3, 0.8, 0.75 and 0 in seasons
// 0, 1, 5 and 6. 1.
OV3_API int pl_make_seasonal(struct _OV3_PLANT* plant);
// The standard creeper and groundcover made seasonal; null when memory ran out.
OV3_API struct _OV3_PLANT* ov_seasonal_creeper_template(void);
OV3_API struct _OV3_PLANT* ov_seasonal_groundcover_template(void);

// ---- Generation ----------------------------------------------------------------------------------------
OV3_API int pl_plant(struct _OV3_PLANT* plant, struct _OV3_PLANT_INSTANCE* context, void* user);
OV3_API int pl_groundcover(struct _OV3_PLANT* plant, struct _OV3_PLANT_INSTANCE* context, void* user);
// Reads the named plant from "<library>.plib" and grows it through the context's callbacks; 0 when the
// library or record is not found, else pl_plant's or pl_groundcover's result.
OV3_API int ov_generate_plant(const WCHAR* name, const WCHAR* library, struct _OV3_PLANT_INSTANCE* context, void* user);
// The same with the ray tracer's callbacks, building primitives into the build record.
OV3_API int ov_create_plant(const WCHAR* name, const WCHAR* library, struct _OV3_PLANT_INSTANCE* context,
                            struct _OV3_ENTITY* entity);
// Grows a definition already in memory with the ray tracer's callbacks into the build record.
OV3_API int ov_grow_plant(struct _OV3_PLANT* plant, struct _OV3_PLANT_INSTANCE* context, struct _OV3_ENTITY* entity);
OV3_API int ov_plant_add_segment(struct _OV3_PLANT_INSTANCE* context, void* entity);
OV3_API int ov_plant_add_leaf(struct _OV3_PLANT_INSTANCE* context, void* entity);
OV3_API int ov_plant_prepare_materials(struct _OV3_PLANT* plant, struct _OV3_PLANT_INSTANCE* context, void* entity);
OV3_API int ov_free_plant_materials(struct _OV3_DOCUMENT* document);
OV3_API int ov_plants_init(void);

// ---- Plant libraries (".plib") ------------------------------------------------------------------------
// Opens a plant library through the container; a new or empty file opened for writing gets the header
// with the root name "PLANTS".
OV3_API HANDLE ov_plantfile_open(const WCHAR* path, DWORD access, DWORD share, DWORD creation);
// "<library>.plib" found by the library search (also in "internal\"): for reading (shared) or for
// reading and writing; INVALID_HANDLE_VALUE when not found.
OV3_API HANDLE ov_plantlib_open(const WCHAR* library);
OV3_API HANDLE ov_plantlib_open_write(const WCHAR* library);
OV3_API DWORD ov_plantfile_add_record(HANDLE file, const WCHAR* key, struct _OV3_PLANT* plant);
// A new plant, or null when there is no such record or its blocks are damaged (links outside the
// file, a cycle, nesting deeper than 32 or more than 4096 components).
OV3_API struct _OV3_PLANT* ov_plantfile_read_record(HANDLE file, const WCHAR* key);
OV3_API DWORD ov_plantfile_write_plant(HANDLE file, struct _OV3_PLANT* plant, int ignored);
OV3_API struct _OV3_PLANT* ov_plantfile_read_plant(HANDLE file, DWORD offset);
OV3_API DWORD ov_save_plant(const WCHAR* name, const WCHAR* library, struct _OV3_PLANT* plant);
OV3_API struct _OV3_PLANT* ov_load_plant_from_library(const WCHAR* name, const WCHAR* library);
OV3_API struct _OV3_PLANT* ov_load_plant(const WCHAR* name, const WCHAR* library);
// Radii (min, max), the height ratio (estimated from the root component when not stored) and flags. 1, or
// 0 when the plant is not found.
OV3_API int ov_get_plant_info(const WCHAR* name, const WCHAR* library, double* radii, double* ratio, int* flags);
OV3_API int ov_pack_plantlib(HWND window, const WCHAR* path);
// The plant editor's last preview (height and diameter), from which saved plants take their ratio.
OV3_API int ov_set_last_plant_size(double height, double diameter);

// Old landscape libraries: plants handed over one by one by the caller's record source.
struct _OV3_OLD_PLANT_LEVEL {
  const char* material;             // ANSI
  int type;
  double tip_factor;
  double taper;
  double radius_ratio;
  double length;
  double length_deviation;
  double start_value;
  double branch_angle[2];           // degrees
  double angle_deviation;
  double spacing_angle;
  double spacing_angle_deviation;
  int bend_direction;
  double bend_value;
  double spacing;                   // inches
  double spacing_deviation;
};
struct _OV3_OLD_PLANT {
  const char* name;                 // ANSI
  int level_count;
  double sizes[2];                  // inches
  double trunk_angle;               // degrees
  const struct _OV3_OLD_PLANT_LEVEL* levels;
};
// The next old plant (first is 1 on the first call only), or null when there are no more.
typedef const struct _OV3_OLD_PLANT* (*OV3_OLD_PLANT_SOURCE)(void* user, int first);
OV3_API int ov_convert_plant_library_i(const WCHAR* path, void* user, OV3_OLD_PLANT_SOURCE source);
// Asks for the new library's name (buffer of MAX_PATH characters) and whether to overwrite one that
// exists; 1 when converted, 0 when the user gave up.
OV3_API int ov_convert_plant_library(HWND window, const WCHAR* old_name, void* user, OV3_OLD_PLANT_SOURCE source,
                                     WCHAR* buffer);
