#pragma once
// Lights in the drawing. A light is a block insert tagged with the extended data of application
// "OV3_LIGHT" (1070 2000, 1070 1); its settings are keyed values of application "Orvista3" on the
// insert, and a measured distribution is a byte block "OV3_IES" in the insert's extension
// dictionary. The block only shows where the light is and which way it points.
#include <windows.h>

#include "adscodes.h"
#include "ov3/light.h"
#include "ov4acad/xdata.h"

#include <cstdint>

// The render host's light record: the core's light, then what the host keeps of a light beside it
// (the luminaire's names and material override, the zone, the second source's offset).
struct ac_light {
  _OV3_LIGHT core;
  WCHAR LuminaireMaterial[512];
  WCHAR LuminaireMaterialLibrary[260];
  WCHAR LuminaireName[512];
  WCHAR LuminaireLib[260];
  int32_t ZoneID;
  double SourceOffset[3];   // of a luminaire's second source, in the light's axes
  int32_t LuminaireChanged; // bit 0x1: the luminaire definition was replaced
  float OutputForSimpleRaytracing;
};

// Flags of the host's own beside the core's.
#define AC_LIGHT_TAGGED_BLOCK 0x40
#define AC_LIGHT_UPSIDE_DOWN 0x80
#define AC_LIGHT_AIMED 0x100
#define AC_LIGHT_MATERIAL_OVERRIDE 0x200
#define AC_LIGHT_NAME_FOLLOWS_LUMINAIRE 0x400
// The Type of a luminaire (a light whose symbol is its definition's model block).
#define AC_LIGHT_TYPE_LUMINAIRE 999

// One light carried between the request executor, the scene-object library and the light code;
// made zeroed.
struct ac_light_context {
  int32_t mode;            // request 106: 0 removes a tag, else makes one
  ac_light light;
  ads_name ename;          // the light's insert
  char handle[64];         // filled for the list of all lights
  WCHAR model_name[260];   // block and drawing of a luminaire's model
  double luminaire_scale;
  int32_t goniometric_luminaire;
  char kind;               // the luminaire definition's kind letter
  char source_shape;       // 'R' rectangular, 'S' spherical, 'D' disk
  float luminaire_rheostat;
  float source_size[2];
  double source_offset[3];
  int32_t reserved;
  _OV3_GONIOMETRY* luminaire_goniometry;
  ac_light_context* next;
};

// Tags an insert as a light (appending the "OV3_LIGHT" data) or removes the tag; 0 when the entity
// cannot be read, else 1.
OV4_API int tag_insert_as_light(const ads_name ent);
OV4_API int untag_insert_as_light(const ads_name ent);
// -1 when the entity has no light data (key 2000 absent or negative), else ac_read_light_xdata's answer.
OV4_API int ac_get_basic_light_info(ac_light* light, const ads_name ent);
// Writes the light's keys into the fetched chain and, with a distribution, its "OV3_IES" block on
// the chain's entity. The caller writes the chain (acdbEntMod). Returns 1.
OV4_API int store_basic_light_info(const ac_light* light, resbuf* chain);
// Places, turns and scales the insert of the fetched chain after the light. Returns 1.
OV4_API int adjust_light_block(const ac_light* light, resbuf* chain);
// Writes the light back into its insert (swapping a goniometric light's symbol block when its kind
// changed): 0 when the entity cannot be read, else 1.
OV4_API int edit_light(ac_light* light, ads_name ent);
OV4_API int ac_set_lum_rheostat(resbuf* chain, double rheostat);
OV4_API int ac_set_light_materials(resbuf* chain, const ac_light* light);

// The light symbol drawing `name` in the support folder's lights\ folder: 1 found, 0 not. path
// (MAX_PATH units) gets the found path without ".dwg", or the built one.
OV4_API int ac_find_light_block_file(const WCHAR* name, WCHAR* path);
// Reads the light from an insert's fetched chain: 1, or 2 when it has a luminaire second source.
OV4_API int ac_read_light_xdata(ac_light* light, resbuf* chain);
// The light's axes from the insert's extrusion and rotation. Returns 1.
OV4_API int ac_light_axes_from_insert(const ads_name ent, ac_light* light);
OV4_API int ac_store_ies_data(const _OV3_GONIOMETRY* goniometry, resbuf* chain);
// 1 with a new distribution attached to the light, 0 when the block is absent or unreadable.
OV4_API int ac_read_ies_data(ac_light* light, resbuf* chain);
// The distribution of older drawings (key 2074): 1, or 0 when absent or malformed.
OV4_API int ac_read_legacy_goniometry(ac_light* light, resbuf* chain);
// Makes the record describe the luminaire's second source, read from the insert's chain. Returns 1.
OV4_API int ac_luminaire_second_source(ac_light* light, resbuf* chain);
// Host requests 102 and 104: a list of contexts of every light, or of the selection's, into the
// argument's first word (the caller frees it with ac_free_light_nodes, light_defaults.h). 0 when the drawing has
// no light (102); 1.
OV4_API int ac_read_all_lights(intptr_t* arg);
OV4_API int ac_read_selected_lights(const ads_name ss, intptr_t* arg);
OV4_API int ac_set_sun_and_sky(struct _OV3_DOCUMENT* doc);
OV4_API int ac_set_daylight_method(struct _OV3_DOCUMENT* doc);

// The goniometry as the "OV3_IES" byte block and back; null when the block's length is not that its
// counts make.
OV4_API int32_t ac_goniometry_bytes(const _OV3_GONIOMETRY* g, BYTE* out);
OV4_API _OV3_GONIOMETRY* ac_goniometry_from_bytes(const BYTE* bytes, int32_t length);

namespace ov4 {
// Set around the read of a light being tagged: its X axis is taken as stored.
int& light_tagging_read();
// The render host's support folder (with a final backslash); empty before the module starts.
const WCHAR* support_folder();
// The installation folder the module lives in (with a final backslash); empty before it starts.
const WCHAR* installation_folder();
}  // namespace ov4
