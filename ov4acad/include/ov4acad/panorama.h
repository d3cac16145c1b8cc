#pragma once
// Panoramas: view points (nodes) joined by clickable hot spots (links), kept in the drawing as one
// OvPan entity each on the layer "OV3_PAN", or as an insert of the block "OV3_PANORAMA" for hosts
// without the class. The render windows, the output writers and the scene objects work on the
// plain record below, made zeroed with the core's ov_calloc and freed with its lists by
// ac_free_pan_record.
#include <windows.h>

#include <cstdint>

#include "adscodes.h"

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

// The render settings of a panorama: the same 296 bytes in the record, in the entity and in its
// filing (little-endian, fixed widths).
struct ac_pan_settings {
  int32_t width;             // image width in pixels
  int32_t height;            // image height in pixels
  int32_t raytrace_flags;    // used for the panorama render
  int32_t quality;           // quality level
  float render_value;        // offset 16
  float jitter;
  int32_t first_bounces;
  int32_t second_bounces;
  float render_value2;       // offset 32
  float doc_1060;            // copies of the document's settings 1060, 1061, 1062 and 1070
  float doc_1061;
  float doc_1062;
  int32_t doc_1070;
  uint8_t zero[244];
};
static_assert(sizeof(ac_pan_settings) == 296, "the settings block is filed as 296 bytes");

// One view point.
struct ac_pan_node {
  ac_pan_node* next;
  WCHAR name[66];            // the drawing keeps the first 64 characters
  double position[3];        // drawing coordinates
  double heading;            // plan angle of the image's reference direction, radians
  double hfov;               // horizontal field of view, radians (new nodes a full turn)
  double vfov;               // vertical field of view, radians
};

// A hot spot leading from one node to the other.
struct ac_pan_link {
  ac_pan_link* next;
  ac_pan_node* first;        // nodes of the same record
  ac_pan_node* second;
  int32_t unused;
  double hotspot[3];         // drawing coordinates
  float width_factor;
  float height_factor;
};

struct ac_pan {
  int32_t value_4002;        // kept and filed
  int32_t unused;
  int32_t kind;              // output kind: 1, 5 VRML switch; 3, 4 VRML prototype; else archives
  ads_name entity;           // the drawing entity, when read from or written to the drawing
  WCHAR name[256];
  WCHAR output_path[256];
  int32_t value_4001;        // kept only in the insert form
  int32_t node_count;
  ac_pan_node* nodes;        // in list order
  int32_t link_count;
  ac_pan_link* links;
  ac_pan_settings settings;
  int32_t next_node_number;  // for the next default node name "Panorama%.3i"
  ac_pan* next;              // lists of panoramas
};

// Most nodes and links an entity holds.
constexpr int kPanMaxNodes = 32;
constexpr int kPanMaxLinks = 256;

// Frees the record's node and link lists and the record (null allowed). 1.
OV4_API int ac_free_pan_record(ac_pan* record);
// Frees every record of a list linked through next, with their lists (null allowed). 1.
OV4_API int ac_free_pan_list(ac_pan* first);
// The index of node in nodes[0..count), -1 when absent.
int ac_node_index(const ac_pan_node* node, ac_pan_node* const* nodes, int count);
// Writes the nine defaults of the settings block (2000, 500, 2048, 3, 0.9, 0.1, 3, 3, 0.85) and
// leaves the rest alone. 1.
OV4_API int ac_init_panorama_settings(ac_pan_settings* settings);

// The drawing's panoramas with at least one node, as new records linked through next (the list
// runs opposite to the drawing's order); entities without nodes are erased. Null when none.
OV4_API ac_pan* ov_get_all_panoramas(void);
// The record of the panorama entity with the id, its entity name set; null when it is not one.
class AcDbObjectId;
OV4_API ac_pan* ac_load_panorama(const AcDbObjectId* id);
// A new panorama entity from the record on the layer "OV3_PAN" in model space; the record's
// entity name is set to the drawing's last entity. ov_panorama answers 0 without an entity;
// ov_panorama2 does the same and still sets the entity name. 1 when written.
OV4_API int ov_panorama(ac_pan* record);
OV4_API int ov_panorama2(ac_pan* record);
// Asks for a point ("Node point: ") and adds an empty panorama named name; 0 without a point.
OV4_API int ov_new_panorama(const WCHAR* name, double* point, int unused);
// The layer "OV3_PAN": made with colour 7 and linetype "CONTINUOUS" (1 when made, 0 when it was
// there); unlocked (1).
int ac_ensure_panorama_layer(void);
int ac_unlock_panorama_layer(void);

// Every panorama entity turned into an insert of "OV3_PANORAMA" carrying its record. 1.
OV4_API int change_panorama_objects_to_inserts(void);
// Every panorama insert turned back into an entity; 0 when the drawing has none.
OV4_API int change_inserts_to_panorama_objects(void);
