#pragma once
// Placing new lights by picks and small dialogs, and the light operations beyond placing and
// writing back: a luminaire's write-back with its model block, turning a block of the user's own
// into a light (a daylight portal with its direction arrow), the map cone that drags a spot's cone
// open, and group edits of many lights. All of it runs on the CAD program's main thread; each
// placement answers 1 when a light was placed and 0 when the user cancelled or the insert failed.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/lights.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/xdata.h"

// ac_insert_light, ac_insert_distant_light and edit_luminaire are declared with the scene objects'
// entries (scene_hooks.h).
OV4_API int ac_place_point_light(ac_light* light, ads_name ename);
OV4_API int ac_place_goniometric_light(ac_light* light, ads_name ename);
OV4_API int ac_place_spot_light(ac_light* light, ads_name ename);
OV4_API int ac_place_area_light(ac_light* light, ads_name ename);
OV4_API int ac_place_linear_light(ac_light* light, ads_name ename);
OV4_API int ac_place_parallel_light(ac_light* light, ads_name ename);
OV4_API int ac_place_daylight_portal(ac_light* light, ads_name ename);
OV4_API int ac_place_portal_vertical(ac_light* light, ads_name ename);
OV4_API int ac_place_portal_three_points(ac_light* light, ads_name ename);
OV4_API int ac_place_luminaire(ac_light_context* context);
// Host request 100: the context's light kind chooses the placement (luminaires by Type 999); the
// record is not written (request 105 does that).
OV4_API int ac_place_light_request(ac_light_context* context);
// Host request 105: edit_luminaire for Type 999, edit_light otherwise.
OV4_API int ac_write_light_request(ac_light_context* context);

// What placing remembers between placements: the elevations offered at a pick of height 0, the area
// dimensions (metres) and the portal mode (0 vertical window, 2 three points).
struct ac_placement_memory {
  double elevation;
  double target_elevation;
  double area[2];
  int area_set;  // the imperial defaults were considered at the first area or linear placement
  int portal_mode;
};
ac_placement_memory& ac_placement_state(void);
void ac_reset_placement_state(void);

// A luminaire's write-backs (edit_luminaire chooses by its definition's kind).
OV4_API int ac_store_luminaire_explicit(ac_light_context* node);
OV4_API int ac_store_luminaire_implicit(ac_light_context* node);

// Host request 106: tags (mode 1) or untags (mode 0) a picked insert: 1, 0 when cancelled.
OV4_API int ac_tag_picked_insert(ac_light_context* node);
// The direction arrow of a portal made from a block: 1 with the context's light axes set.
OV4_API int ac_pick_portal_direction(const ads_name insert, ac_light_context* node, const double centre[3],
                                     int flip_state);

// Host request 108: the cone of a spot, dragged open by a circle.
struct ac_map_cone_request {
  const WCHAR* prompt;
  double location[3];
  double aim[3];
  double half_angle;  // radians; read and written
};
OV4_API int ac_pick_map_cone(ac_map_cone_request* request);

// Host request 109: many lights changed at once.
#define AC_GROUP_LAMP_COLOUR 0x1
#define AC_GROUP_FILTER 0x2
#define AC_GROUP_MATERIAL 0x4
#define AC_GROUP_LUMINAIRE 0x8
#define AC_GROUP_ON 0x10
#define AC_GROUP_VISIBLE 0x20
#define AC_GROUP_ZONE 0x40
#define AC_GROUP_HAS_SPOT 0x1
#define AC_GROUP_HAS_LUMINAIRE 0x2
struct ac_light_group_edit {
  int32_t flags;         // the settings to change (AC_GROUP_*)
  int32_t availability;  // AC_GROUP_HAS_*: what the lights offer to the group dialog
  int32_t on;
  int32_t visible;
  float output_factor;  // 1: unchanged
  float beam_factor;    // 1: unchanged (spots only)
  float lamp_colour;    // kelvin
  float filter[3];
  WCHAR material_name[512];
  WCHAR material_library[260];
  WCHAR luminaire_name[512];
  WCHAR luminaire_library[260];
  ac_light_context* lights;
};
OV4_API int ac_modify_lights(ac_light_group_edit* edit);

namespace ov4 {
// The flip state the portal arrow reached at its last question (0-5).
int& portal_flip_state();
}  // namespace ov4
