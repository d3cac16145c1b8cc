#pragma once
// Lighting zones: groups of lights, each with a dimmer that model loading applies to its lights
// while zones are in use. A drawing keeps its zones as keyed values on the hidden, empty block
// "OV3_ZONES"; the module holds the current drawing's zones in one list.
#include <windows.h>

#include "ov4acad/xdata.h"

#include <cstdint>

struct _OV3_DOCUMENT;

// One zone, made zeroed with the core's ov_calloc and freed with ov_free.
struct ac_zone {
  ac_zone* next;
  WCHAR name[512];
  int32_t id;  // 16 bits in the drawing
  float dimmer;
  void* owner;  // the scene objects' zone that made the record, null for the render host's own
};

struct ac_zone_list {
  int32_t flags;    // bit value 1: zones are in use
  int32_t next_id;  // the id the next new zone gets
  ac_zone* zones;   // owned
};

// Frees the list's zones and reads the drawing's zones into it, in their stored order: 1 when the
// drawing holds zones, 0 when it does not (the list is then the default list).
OV4_API int host_get_lighting_zones(ac_zone_list* list);
// Frees every zone of the chain. Returns 1.
OV4_API int free_zone_list(ac_zone* first);
// Writes the list into the drawing (making the block and its insert when missing): 0 when the list
// has no zones, else 1.
OV4_API int ac_store_lighting_zones(const ac_zone_list* list);

// The module's list: read from the drawing, freed, and made at a drawing's first use (storing the
// default list when the drawing has no zones).
OV4_API int ac_read_module_zones(void);
OV4_API void ac_free_module_zones(void);
OV4_API void ac_init_zones(void);
OV4_API ac_zone_list* ac_module_zones(void);
// The dimmer model loading applies to a light of the zone: 1.0 while zones are off; a zone no zone
// of the list has takes zone 0's dimmer, else 1.0.
OV4_API double ac_zone_dimmer(int zone_id);

namespace ov4 {
// host_get_lighting_zones on the "Orvista3" chain of the block "OV3_ZONES" (null: none).
int read_zones(ac_zone_list* list, resbuf* chain);
}  // namespace ov4
