#pragma once
// What the render host offers the scene-object library, which calls it from the CAD program's own
// thread outside the control loop: the toolkit-request mode (ac_set_toolkit_request, with the
// model loader's state), the toolkit's field-of-view hook, the material-browser hook, the
// external-solution mode, the anti-aliasing threshold of a quality level, the flags the drawing
// reactors read, the hook called at a drawing's end, and the entries of the render host's later
// parts that the scene objects reach (views, clipping planes, panoramas), 0 or null until those
// parts are there. Every value here is one per process, 0 (null) when the module loads, and written
// only on the CAD program's main thread; the core's callbacks read them on any thread, so each is
// atomic.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/panorama.h"
#include "ov4acad/xdata.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;
class AcApDocument;

// The toolkit's field-of-view function: fills the direction-and-angles record (view azimuth, view
// elevation, horizontal and vertical field of view, radians) and answers 1, or 0 to leave the
// render host to the CAD program's current view.
typedef int (*ac_toolkit_cov_fn)(double* view_dir_fov);
// The material browser: fills the material name and library buffers and answers above 0 when a
// material was chosen.
typedef int (*ac_material_browser_fn)(WCHAR* name, WCHAR* library, HWND parent);
// Called before a drawing's render document closes, when the render document has a host document.
typedef int (*ac_doc_destroyed_fn)(void* host_document, AcApDocument* drawing);

OV4_API int ac_install_toolkit_cov_func(ac_toolkit_cov_fn fn);
ac_toolkit_cov_fn ac_toolkit_cov_func(void);
OV4_API int ac_install_material_browser(ac_material_browser_fn fn);
ac_material_browser_fn ac_material_browser(void);
// Sets the external-solution mode (the model loader's getter is ac_external_solution_on). 1.
OV4_API int ac_external_solution(int on);

// The anti-aliasing threshold of a ray-trace quality level: 1 -> 0, 4 -> 0.95, 5 -> 1, else 0.9.
double ac_aa_threshold(int quality);
// Sets the document's threshold from its quality level. 1.
OV4_API int set_aa_params_from_quality(_OV3_DOCUMENT* doc);

// While set, the drawing reactors ignore the drawing's object changes. 1.
OV4_API int ac_ignore_changes(int on);
int ac_changes_ignored(void);
// While set, a drawing that closes is not offered to have its rendering saved. 1.
OV4_API int ac_set_no_rendering_save_request(int on);
int ac_no_rendering_save_request(void);
// Installs the function a drawing's end calls (null removes it). 1.
OV4_API int host_SetDocToBeDestroyedCallback(ac_doc_destroyed_fn fn);
ac_doc_destroyed_fn ac_doc_destroyed_callback(void);

// ---- Later parts, reached through the table of later parts: 0 or null while it has no entry ------
// The CAD program's current view into the record. 1.
OV4_API int ac_get_current_view(_OV3_RENDER_VIEW* view);
// The named view into the record.
OV4_API int ac_get_name_view_params(const WCHAR* name, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view);
// Selects every entity of the drawing with clipping-plane data: 1 when the selection succeeded.
OV4_API int ac_get_clip_planes_ss(ads_name selection);
// The drawing's panoramas as new records, linked through their next pointers; null when none.
OV4_API ac_pan* ov_get_all_panoramas(void);
// Frees one record with its vista and jump lists (records linked after it stay). 1.
OV4_API int ac_free_pan(ac_pan* record);
OV4_API int change_panorama_objects_to_inserts(void);
OV4_API int change_inserts_to_panorama_objects(void);
// The plant-instance dialog on the record: nonzero on OK.
struct ac_plant_instance;
OV4_API int ac_edit_plant_instance(HWND parent, ac_plant_instance* plant, _OV3_DOCUMENT* doc);
// ---- Lights placed and written back for the scene objects ------------------------------------------
// A new light placed by the user for the record's kind (or a parallel light at the world origin)
// with the record stored into it; the entity's name out. 1 placed, 0 cancelled or failed.
struct ac_light;
struct ac_light_context;
OV4_API int ac_insert_light(ac_light* light, ads_name ename);
OV4_API int ac_insert_distant_light(ac_light* light, ads_name ename);
// A luminaire's record completed from its library entry and written into its entity; nonzero on
// success.
OV4_API int edit_luminaire(ac_light_context* node);
// The wave dialog on the record, without its pick button: 1 when the user confirmed (the record
// then holds what was confirmed), 0 when cancelled.
struct ac_wave;
OV4_API int ac_edit_wave(ac_wave* wave, HWND parent);
