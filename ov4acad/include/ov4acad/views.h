#pragma once
// Render views filled from the CAD program's views: the current viewport, a named view, or a
// camera and target the user picks; the CAD program's view set back from a render view and saved
// under a name; the drawing's named views listed and chosen. Render view fields written: the
// projection (1 parallel, 2 perspective, 3 perspective keeping verticals), lens, eye and target in
// core units and in drawing units (model_eye, model_target), across and up axes, back (the unit
// vector from the target towards the eye), the near clipping distance, the plane size of a
// parallel view in core units, and for a parallel view read for the render window its navigation
// mode (2, orbiting).
#include <windows.h>

#include "ov4acad/xdata.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// A node of the named-view list: the next node and the view's name.
struct ac_view_name {
  ac_view_name* next;
  WCHAR name[256];
};

// The scene objects' readers (ac_get_current_view, ac_get_name_view_params of scene_hooks.h)
// reach these through the table of later parts: the current viewport, a parallel view as
// projection 1 (1); a named view (1, or 0 when the drawing has none of that name).
int ac_current_view_for_scene(_OV3_RENDER_VIEW* view);
int ac_named_view_for_scene(const WCHAR* name, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view);
// The common reader: the name of string 4996 means the current viewport. 1 or 0.
int ac_read_view(const char* name, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view);
// The current viewport through the named-view reader (projection from the document). 1.
int ac_read_current_view(_OV3_RENDER_VIEW* view);
// The current viewport for the render window. 1.
int ac_read_cad_view(_OV3_RENDER_VIEW* view);
// The CAD program's view from the render view's eye, target, lens and across axis. 1.
int ac_set_cad_view(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view);
// Picks camera and target into the view: 1, or 0 when a pick is cancelled.
int ac_place_camera(_OV3_RENDER_VIEW* view);
// Sets the CAD view from the current document's first render view and saves it: 1, or 0 when
// the view command fails.
int ac_save_view(const char* name);
// Restores a named view. 1.
int ac_restore_view(const char* name);
// The model-space views' names, in front of *head (the table's last first); the count. The list
// is released with ac_free_view_names.
int ac_list_views(ac_view_name** head);
void ac_free_view_names(ac_view_name* head);
// The view list dialog: the chosen view into the record; 1 chosen, 0 cancelled.
int ac_choose_view(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view);
// Places the eye of a view whose target and direction are set (drawing units) so that the
// drawing's extents are in sight.
void ac_fit_view_to_extents(_OV3_RENDER_VIEW* view);
// A lens below 30 mm widened by (30 - lens) x 0.35, at most 8.
double ac_adjust_lens(double lens);
// Saves the user system as "OV3" and goes to the world plan view.
void ac_switch_to_plan(void);
// The last camera height, metres (1.6 at the start).
double& ac_last_camera_height(void);
// The host callback the core asks for a view: nothing to do. 1.
OV4_API int host_get_view(void);
// The display window's note of the current view: the user system set to the view and the view
// mode, screen size and view size kept.
struct ac_display_view_note {
  int view_mode;
  double screen_size[2];
  double view_size;
};
OV4_API int ac_snapshot_display_view(void);
const ac_display_view_note& ac_display_view(void);
