#pragma once
// Model loading's module state and the set-up its passes share: the translate callback and the
// toolkit-request flag through which progress goes, the flags a pass runs under, the model offset
// and matrix that take drawing coordinates to render coordinates, and the entity test applied to
// every entity before it is meshed.
#include "ov4acad/translate.h"

#include <string>

// The translate callback: (caller value, progress code, fraction); a 0 answer stops the load. The
// caller value is the one acad_load_model was given, pointer-sized here: the scene objects pass a
// pointer through it.
typedef int (*ac_translate_cb_t)(intptr_t caller, int code, float fraction);
OV4_API int ac_set_translate_cb(ac_translate_cb_t cb);
// Sends a progress code; without a callback the load runs as if every answer were 1.
int ac_translate_progress(int code, float fraction);
void ac_set_caller_value(intptr_t value);
// While set, progress goes only through the translate callback and the load opens no window.
OV4_API int ac_set_toolkit_request(int on);
OV4_API int ac_toolkit_request(void);
// 1 when the document's progress record names a progress window of the load. Before the geometry
// pass starts one, the record's window is the control window, which hears the core's completion
// commands: it is neither retitled nor closed as a progress window.
int ac_load_progress_window_up(const struct _OV3_DOCUMENT* doc);
// Set while the lights pass facets its selection.
void ac_set_lights_pass(int on);
int ac_lights_pass(void);
// While set (ac_external_solution, scene_hooks.h), only entities whose key-3000 flags carry 0x200
// are meshed and no lights are created.
int ac_external_solution_on(void);
// The entity validator the scene-object library installs: 0 refuses an entity (its data chain).
typedef int (*ac_entity_validator_t)(resbuf* data);
OV4_API int install_host_entity_validator(ac_entity_validator_t fn);
// The lighting-zone function the scene-object library installs: a light insert's zone scale from
// its data chain, -1 when it has none (null removes it).
typedef double (*ac_lighting_zone_fn_t)(resbuf* data);
OV4_API int install_host_apply_lighting_zone(ac_lighting_zone_fn_t fn);
ac_lighting_zone_fn_t ac_lighting_zone_function(void);
// 1 when a validator is installed and refuses the entity.
int ac_entity_validator_refuses(resbuf* data);

// A zeroed context for the top of a load: the document, light scale 1 and zone scale 1, and AEC
// objects kept apart (flag 0x200) when an AEC application is loaded.
int ac_init_translate_context(struct ac_translate_ctx* ctx, struct _OV3_DOCUMENT* doc);
// 1 when the file name of a loaded application begins with "aec" (case ignored).
int ac_aec_application_loaded(void);
// Empties the document's geometry group (document flag 0x4, or no model loaded yet, or 0x8; a
// geometry reload always reloads the lights too) and its light group (flag 0x40) before a load.
int ac_reset_model_groups(struct _OV3_DOCUMENT* doc);

// The model offset: EXTMIN and EXTMAX times the document scale become the model extents, and an
// axis lying wholly beyond +-1000 takes its near end as the document's origin.
int ac_compute_model_offset(struct _OV3_DOCUMENT* doc);
const double* ac_model_extents(void);
// The model matrix (scale on the diagonal, the negated origin as translation) and the top
// context's matrices made from it.
int ac_init_translate_matrices(struct ac_translate_ctx* ctx);
const double* ac_model_matrix(void);
// Points the context at the document's geometry group (lights 0) or its light group (lights 1).
int ac_use_object_group(struct ac_translate_ctx* ctx, int lights);

// 0 when the validator refuses the entity, its type is "OV3_PANORAMA" or group 60 is 1; inside a
// block an entity off layer "0" needs its layer to exist and be shown.
int ac_entity_is_renderable(struct ac_translate_ctx* ctx);

// ---- Selection of a pass ------------------------------------------------------------------------
// The layer name as a pattern that matches only itself: every wild-card character is preceded by
// a reverse quote.
std::u16string ac_escape_wildcards(const WCHAR* name);
// Filter lists (released by the caller with acutRelRb): model-space entities on shown layers; of
// those, the entities tagged as lights ("OV3_LIGHT" data); and all the others.
resbuf* ac_layer_filter(void);
resbuf* ac_light_filter(void);
resbuf* ac_nonlight_filter(void);
// Selects the pass set with the mode ("_X", "_P") and the filter and makes the pipeline set of it
// (without AEC objects when they are kept apart): RTNORM, or the selection's status.
int ac_select_for_translation(struct ac_translate_ctx* ctx, const resbuf* filter, const char* mode);

// ---- The two passes ---------------------------------------------------------------------------------
// The render-selection switch: while on, the passes take the saved selection ("_P") rather than
// the whole drawing.
void ac_set_render_selection(int on, const ads_name saved);
// The daylight portals the lights pass created (counted by the insert handling).
int ac_daylight_portal_count(void);
void ac_count_daylight_portal(void);
// With no daylight portal: under radiosity an error box and 0, else daylight flags bit 0x8 and 1.
int ac_check_daylight_portals(struct _OV3_DOCUMENT* doc);
// The lights pass: 1 (also for a drawing without tagged lights), 0 stopped, -1 the portal failure.
int ac_translate_lights(struct ac_translate_ctx* ctx);
// The geometry pass: the faceting result, or the status of a selection that failed.
int ac_translate_geometry(struct ac_translate_ctx* ctx, int a, int b);

// ---- The load ---------------------------------------------------------------------------------------
// ORs bits into the document's flags word (0x4 geometry, 0x40 lights); 1.
OV4_API int ac_force_reload(struct _OV3_DOCUMENT* doc, int bits);
// The passes the document's reload bits ask for, and the bookkeeping after them: 1 success, 0
// stopped, -1 the daylight-portal failure, else the status of the geometry pass's selection.
int ac_translate_model(struct _OV3_DOCUMENT* doc, int a, int b);
// The control window's model-loading request, run on the CAD thread: its status field shows string
// 5503, the passes run on the current document with a = b = 0, then it shows 5504 for a result
// above 0, else 5505. The passes' result.
int ac_execute_model_load_request(void);
// The whole load: model offset, materials and bitmaps renewed, codes 1 and 2 around the passes.
OV4_API int acad_load_model(struct _OV3_DOCUMENT* doc, int a, int b, intptr_t caller);
