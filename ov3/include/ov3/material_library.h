#pragma once
// Material libraries (".mlib", root "MATERIAL"): each record of the container points to a material
// stored as a small graph of blocks: one per material (simple, 84 bytes; blended, 124 bytes), linked
// bump blocks (60 bytes) and image-map blocks (88 bytes) with their picture names, a blended
// material's two children, and the Mask procedure's picture block (20 bytes). Floats are single
// precision; the materials hold doubles.
//
// Blocks read from a file are checked against its length; a graph that comes back to a block it is
// reading, or nests deeper than OV3_MATFILE_MAX_DEPTH blended levels, reads as null.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/material.h"

#define OV3_MATFILE_SIMPLE_BLOCK 84
#define OV3_MATFILE_BLENDED_BLOCK 124
#define OV3_MATFILE_BUMP_BLOCK 60
#define OV3_MATFILE_IMAGE_BLOCK 88
#define OV3_MATFILE_MASK_BLOCK 20
#define OV3_MATFILE_MAX_DEPTH 32
#define OV3_MATFILE_MAX_LIST 4096  // bumps or image maps of one material

// ---- Opening --------------------------------------------------------------------------------------
// ov_libfile_open, then a fresh header when the file is writable and empty or created anew.
OV3_API HANDLE ov_matfile_open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition);
// The library found by name (+ ".mlib", "internal\" included), for shared reading; -1 when none.
OV3_API HANDLE ov_matlib_open(const WCHAR* name);
OV3_API HANDLE ov_matlib_open_write(const WCHAR* name);

// ---- Records --------------------------------------------------------------------------------------
OV3_API DWORD ov_matfile_add_record(HANDLE file, const WCHAR* key, struct _OV3_MATERIAL* material);
OV3_API struct _OV3_MATERIAL* ov_matfile_read_record(HANDLE file, const WCHAR* key);
// Appends the material's graph (parent block offset as given); the offset of its top block, 0 when
// a write failed. With append_id the material's Id follows as 2 bytes at the end of the file.
OV3_API DWORD ov_matfile_write_material(HANDLE file, struct _OV3_MATERIAL* material, DWORD parent, int append_id);
OV3_API struct _OV3_MATERIAL* ov_matfile_read_material(HANDLE file, DWORD offset, int read_id);
OV3_API DWORD ov_matfile_write_node(HANDLE file, struct _OV3_MATERIAL* material, DWORD parent);
OV3_API struct _OV3_MATERIAL* ov_matfile_read_node(HANDLE file, DWORD offset);
// Pack and translate callbacks of the container's tools.
OV3_API int ov_matfile_copy_record(HANDLE source, void* target, const WCHAR* key);
OV3_API int ov_matfile_translate_record(HANDLE source, HANDLE target, const WCHAR* old_key, const WCHAR* new_key);
OV3_API int ov_pack_matlib(HWND parent, const WCHAR* path);

// ---- Blend procedures in libraries ----------------------------------------------------------------
// Fills the procedure number and parameters of a 124-byte blended block; 0 for an unknown procedure
// (stored as number 0 with its parameters all the same).
OV3_API int ov_store_blend_procedure(HANDLE file, struct _OV3_MATERIAL* material, BYTE* record);
OV3_API int ov_load_blend_procedure(HANDLE file, struct _OV3_MATERIAL* material, const BYTE* record);
OV3_API DWORD ov_write_mask_image_chunk(HANDLE file, const struct _OV3_MAT_IMAGE* image);
OV3_API struct _OV3_MAT_IMAGE* ov_read_mask_image_chunk(HANDLE file, DWORD offset);
OV3_API int ov_set_blend_procedure_by_name(const WCHAR* word, struct _OV3_MATERIAL* material);
// A material takes a share of a Mask picture (the first share hands the picture to the materials);
// copies share it, and the last share released frees it.
OV3_API int ov_retain_mask_image(struct _OV3_MAT_IMAGE* image);
OV3_API int ov_release_mask_image(struct _OV3_MAT_IMAGE* image);

// ---- Previous-generation libraries ----------------------------------------------------------------
// One material as the host's reader of old-format libraries hands it over.
struct _OV3_OLD_MATERIAL {
  char name[68];
  int kind;  // 0 plain; 2 granite; 3 wood; any other marble
  float texture_param;
  float texture_size[3];
  float texture_a;
  float texture_b;
  // A blend's two components: the record itself and the record of its second row; null otherwise.
  struct _OV3_OLD_MATERIAL* components[2];
  float color[3];
  float specular_color[3];
  float transparency_color[3];
  float luminous_color[3];
  float ior;
  float atten;
  float highlight_spread;
  float reflection_color[3];
  int rubble_on;
  float rubble_height;
  int sandpaper_on;
  float sandpaper_grain;
  float sandpaper_height;
  char image_name[32];
  float image_strength;
  float image_transparency;
  float image_relief;
  float image_tile[2];  // inches
  int image_kind;       // what the picture drives: 0x4 colour, 0x8 transparency, 0x10 relief
  int mask_flags;       // bit 0 explicit key colour, bit 1 cut out
  float preset_keys[5][3];  // black, white, red, green, blue: the first float is the switch
  float key_color[3];
  float key_range;
};
// (user value, first) -> the next old material, null at the end.
typedef struct _OV3_OLD_MATERIAL* (*OV3_OLD_MATERIAL_ENUM)(void* user, int first);

OV3_API int ov_convert_material_library(HWND owner, const WCHAR* old_name, void* user, OV3_OLD_MATERIAL_ENUM enumerator,
                                        WCHAR* name);
OV3_API int ov_convert_material_library_i(const WCHAR* path, void* user, OV3_OLD_MATERIAL_ENUM enumerator);
OV3_API int ov_convert_old_material(struct _OV3_MATERIAL* material, const struct _OV3_OLD_MATERIAL* old);
OV3_API struct _OV3_MASK* ov_convert_old_mask(const struct _OV3_OLD_MATERIAL* old);

// ---- Loading by name ------------------------------------------------------------------------------
OV3_API struct _OV3_MATERIAL* ov_load_from_library_ex(const WCHAR* name, const WCHAR* library, int not_cached);
OV3_API struct _OV3_MATERIAL* ov_load_from_library(const WCHAR* name, const WCHAR* library);
OV3_API struct _OV3_MATERIAL* ov_load_material_from_library(const WCHAR* name, const WCHAR* library);
OV3_API struct _OV3_MATERIAL_REF* ov_load_material(struct _OV3_DOCUMENT* document, const WCHAR* name,
                                                   const WCHAR* library);
