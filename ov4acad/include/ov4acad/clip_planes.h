#pragma once
// Clipping planes in the drawing: block inserts tagged with extended data of "OV3_CLIP", their
// insertion point on the plane and their extrusion direction its normal. A plane's own values
// are keyed values of "Orvista3" on the insert:
//   3250 (1070) flags, bit 0 the plane is on; 1 when absent
//   3251 (wide string, at most 256 characters) the plane's name
// The tag itself is -3, 1001 "OV3_CLIP", 1070 3250, 1070 1; its presence alone marks a plane.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/xdata.h"

#include <cstdint>

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

#define AC_CLIP_FLAGS_KEY 3250
#define AC_CLIP_NAME_KEY 3251
#define AC_CLIP_ON 0x1
// The most planes a render view takes from the drawing.
#define AC_VIEW_CLIP_PLANES 6

// One plane, also the record the scene objects keep. Normal and point are world coordinates in
// drawing units; the plane is normal . x + d = 0 with d = -(normal . point).
struct ac_clip_plane {
  ac_clip_plane* next;
  int32_t flags;
  double normal[3];
  double d;
  double point[3];
  ads_name ename;
  WCHAR name[256];
};

// Tags the record's insert as a clipping plane and writes its flags (and its name when not
// empty). 1, or 0 when the insert cannot be read.
OV4_API int ac_tag_block_as_clip_plane(ac_clip_plane* plane);
// The plane of the record's insert: flags, name, point, normal and d. 0 when the insert cannot be
// read or carries no key 3250.
OV4_API int host_get_clip_plane(ac_clip_plane* plane);
// Point, normal and d only. 0 when the insert cannot be read.
OV4_API int host_get_clip_plane_equation(ac_clip_plane* plane);
// Every entity of the drawing carrying the tag, in any space: 1 when there is at least one. The
// scene objects reach it as ac_get_clip_planes_ss (scene_hooks.h).
int ac_select_clip_planes(ads_name selection);
// The drawing's planes as a new list (newest first, flags defaulting to 1); the count.
int ac_collect_clip_planes(ac_clip_plane** head);
// Releases every record of a list (null allowed). 1.
OV4_API int ac_free_clip_plane_list(ac_clip_plane* first);
// Replaces the view's planes by the list's planes that are on, at most six, as core-unit
// equations of the document; the number copied.
OV4_API int ac_set_view_clip_planes(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, const ac_clip_plane* list);
// The drawing's planes that are on into the view; the number put in.
OV4_API int ac_get_active_clip_planes(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view);
// The same for the current document's first render view.
int ac_apply_clip_planes(void);
// Asks for two points and inserts a plane through the first, its normal towards the second,
// tagged with the record's flags and name. 1, or 0 when a pick or the insert fails.
int ac_create_clip_plane(ac_clip_plane* plane);
// Rewrites keys 3250 and 3251 of the record's insert. 1, or 0 when it cannot be read.
int ac_update_clip_plane_keys(ac_clip_plane* plane);
// The view's planes become the CAD program's front and back clipping of the current view; the
// count.
int ac_add_view_clipping(_OV3_RENDER_VIEW* view);
