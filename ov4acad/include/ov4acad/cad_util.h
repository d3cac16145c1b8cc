#pragma once
// The thin layer through which every part of the render host talks to the CAD program: texts by
// number and printing, entity helpers, picks through the editor's prompts, guards of system
// variables, the view and the user coordinate system around interactive work, block inserts,
// the mesh sizes derived from the drawing's extents, and a wide-name file opener. All of it runs
// on the CAD program's main thread.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/xdata.h"

#include <cstdint>
#include <cstdio>

class AcDbEntity;
class AcDbObjectId;

// What a pick asks for and what it answers. Points are world points on return; the third
// coordinate is the height.
struct ac_pick_request {
  int32_t user;             // the caller's; the picks leave it alone
  WCHAR prompt[128];
  WCHAR prompt2[128];       // the direction prompt
  double point[3];          // on entry the rubber-band base (world) when use_base_point is set
  double angle;             // radians, the direction pick's answer
  int use_base_point;
  double default_height;    // taken when the picked height is 0
  double size[2];           // the size pick's answers
};

// The distance formatting record: with direction set the text is read into *distance, else
// *distance is written into text with the given precision.
struct ac_distance_record {
  int direction;
  double* distance;
  WCHAR* text;
  int precision;
};

// Texts and printing.
const WCHAR* ac_text(int n);  // slot n of the render host's string table
OV4_API int ac_print(const WCHAR* text);
OV4_API int ac_print_newline(void);
OV4_API int ac_print_text(const WCHAR* text);
OV4_API int ac_compare_cwtext(const char* a, const WCHAR* b);
// Copies at most capacity - 1 units and always terminates (capacity > 0). Returns dst.
OV4_API WCHAR* ac_copy_wstring(const WCHAR* src, WCHAR* dst, int capacity);

// Entities and drawing data.
OV4_API resbuf* ac_entity_summary(const ads_name ent, const resbuf* apps);
OV4_API int ac_get_object_id(AcDbObjectId* id, const ads_name ent);
// The entity opened for reading (or writing), nullptr when the name or the open fails; the caller
// closes it.
AcDbEntity* ac_open_entity(const ads_name ent, bool for_write = false);
OV4_API int ac_append_to_model_space(AcDbEntity* ent);
OV4_API int ac_delete_entity(const ads_name ent);
OV4_API int ov_delete_object(const ads_name ent);
OV4_API int ac_layer_is_locked(const WCHAR* layer);
OV4_API int ac_set_layer_locked(const WCHAR* layer, int locked);
OV4_API int ac_tag_view_dependent(const ads_name ent);
OV4_API int ac_has_content_key(resbuf* chain);
OV4_API int ac_is_rpc(resbuf* chain);
OV4_API int ac_is_3d_solid(const ads_name ent);
// box: minimum point, maximum point; all 0 and the result 0 when the entity has no extents.
OV4_API int ac_entity_extents(const ads_name ent, double* box);
OV4_API HWND ac_doc_window(void);
// Draws a render document's model through a viewer's own callbacks on the calling thread: every
// object through item (with a and user), every plant branch as a line through branch. Returns the
// core's answer (1).
struct _OV3_DRAW_ITEM;
OV4_API int ac_display_model(struct _OV3_DOCUMENT* document, INT_PTR a, int (*item)(struct _OV3_DRAW_ITEM*),
                             int (*branch)(struct _OV3_DRAW_ITEM*), INT_PTR user);

// Coordinates and input.
OV4_API int ac_ucs_to_wcs_point(const double* pt, double* result);
OV4_API int ac_init_get(int options, const WCHAR* keywords);
OV4_API int ac_get_point(const double* base, const WCHAR* prompt, double* result);
OV4_API int ac_pick_point(ac_pick_request* req);
OV4_API int ac_pick_location(ac_pick_request* req);
OV4_API int ac_pick_location_and_direction(ac_pick_request* req);
OV4_API int ac_pick_location_and_size(ac_pick_request* req);
// points: p0, p1, p2; lengths: |p2 - p0|, |p1 - p0|; normal, x and y axes of the plane.
OV4_API int ac_pick_plane(const WCHAR* prompt0, const WCHAR* prompt1, const WCHAR* prompt2, double points[3][3],
                          double lengths[2], double normal[3], double x_axis[3], double y_axis[3]);
OV4_API int ac_pick_direction(const WCHAR* prompt1, const WCHAR* prompt2, double direction[3]);
OV4_API int ac_drag_rectangle(const double* first, const char* prompt, const ads_name ss, double* result);
OV4_API int ac_distance_text(ac_distance_record* rec);
OV4_API int ac_dist_to_f(const char* text, int unit, double* value);
OV4_API int ac_get_dist(const double* base, const char* prompt, double* value);
OV4_API int ac_ent_sel(const char* prompt, ads_name ent, double* pick);
// The height dialogs' hook: at WM_INITDIALOG item 1233 shows the floor elevation in drawing units.
OV4_API int ac_show_floor_elevation(HWND dialog, UINT message);

// Guards.
OV4_API int ac_set_orthomode(int value);
OV4_API int ac_restore_orthomode(void);
OV4_API int ac_set_osmode(int value);
OV4_API int ac_restore_osmode(void);
OV4_API int ac_set_cmdecho(int value);
OV4_API int ac_restore_cmdecho(void);
OV4_API int ac_save_sysvars(void);
OV4_API int ac_restore_sysvars(void);
OV4_API int ac_begin_cad_input(int mode);
OV4_API int ac_end_cad_input(int restore_view);

// Other.
OV4_API int ac_insert_block(const WCHAR* block, const WCHAR* file, const double* point, double sx, double sy,
                            double sz, int pause_for_rotation, ads_name result);
OV4_API int ac_compute_mesh_sizes(double* tolerance);
double ac_base_mesh_size(void);  // r of the last ac_compute_mesh_sizes; model loading scales by it
OV4_API FILE* ac_wfopen(const WCHAR* name, const WCHAR* mode);
