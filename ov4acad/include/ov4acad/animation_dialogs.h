#pragma once
// The animation settings as the user edits them: the three-page sheet, the segment dialog and new
// segments picked in the drawing. They run on the render windows' thread and reach the drawing
// through host requests.
#include "ov4acad/animation.h"

// The sheet on the record; 1 whether confirmed or cancelled (a confirmed record is stored; segments
// added or deleted meanwhile are stored already).
OV4_API int ac_edit_animation_settings(HWND parent, _OV3_ANIMATION* animation);
// The segment dialog; 1 confirmed, 0 cancelled (the segment as it was).
OV4_API int ac_edit_animation_segment(HWND parent, _OV3_ANIMATION_SEGMENT* segment);
// A new segment of the kind, picked in the drawing and then edited; appended, or put before the
// selected segment. 1 when it was added.
OV4_API int ac_add_animation_segment(HWND page, int kind, int from_curves, int insert_before);

// The record the dialogs work on, and the sum of its segments' frames as the main page last showed it.
_OV3_ANIMATION*& ac_current_animation();
int& ac_animation_frame_total();

// The ray-trace page's list 1240 filled with the stored animations' names, the first selected and
// the page's buttons on it enabled (render only when a ray trace is allowed); all disabled when
// there is none.
OV4_API void ac_fill_animation_list(HWND page);
