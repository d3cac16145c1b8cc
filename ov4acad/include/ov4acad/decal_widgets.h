#pragma once
// Placing and adjusting a decal in the drawing: yellow guide entities outline its projection, a
// small dialog offers one button per edit, and each edit is a pick, a drag or an angle on the
// command line, after which the guides are drawn again. The decal record (world coordinates,
// radians, drawing units) is edited in place; storing it into its entity is the caller's job.
#include <windows.h>

#include "adscodes.h"
#include "ov3/decal.h"
#include "ov4acad/xdata.h"

// Host request 600: places a new decal of the record's projection and runs the adjust dialog on
// it; 1, or 0 when a pick was cancelled.
OV4_API int ac_place_decal(_OV3_DECAL* decal);
OV4_API int ac_place_planar_decal(_OV3_DECAL* decal);
OV4_API int ac_place_cylindrical_decal(_OV3_DECAL* decal);
OV4_API int ac_place_spherical_decal(_OV3_DECAL* decal);
// Host request 601: the guides, the adjust dialog until Done, the guides erased. 1.
OV4_API int ac_adjust_decal(_OV3_DECAL* decal);
// One edit (action 2-8): 1 when the decal changed, 0 when the action does not apply, the input was
// unusable or it was cancelled.
OV4_API int ac_edit_decal(_OV3_DECAL* decal, int action);
OV4_API int ac_edit_planar_decal(_OV3_DECAL* decal, int action);
OV4_API int ac_edit_cylindrical_decal(_OV3_DECAL* decal, int action);
OV4_API int ac_edit_spherical_decal(_OV3_DECAL* decal, int action);
// Erases the old guides and draws the decal's in their place (list of room 32, count out).
OV4_API int ac_draw_decal_guide(_OV3_DECAL* decal, ads_name* guides, int* count);
OV4_API int ac_erase_guides(void);
OV4_API int ac_select_guides(ads_name selection);

namespace ov4 {
// The guides now drawn.
int decal_guide_count();
// The adjust dialog's remembered screen position (-9999 before it was first placed).
POINT& decal_dialog_position();
}  // namespace ov4
