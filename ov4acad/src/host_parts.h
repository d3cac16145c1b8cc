#pragma once
// What the utility layer needs from the render host's parts that are still to come: the render
// document's settings store, the drawing's units, the height dialogs and the render window. The
// module starts with a stand-in of its own (values kept in memory, dialogs that accept what they
// are shown); each part replaces its entries when it arrives, and tests put recording ones in.
#include <windows.h>

#include <cstdint>
#include <cstdio>

struct _OV3_DOCUMENT;
struct _OV3_IMAGE_FILE;
struct _OV3_PROGRESS;
struct _OV3_RENDER_VIEW;
struct ac_pan;

namespace ov4 {

struct HostParts {
  // The current render document's settings by key.
  double (*doc_real)(int key, double dflt);
  void (*set_doc_real)(int key, double value);
  // Metres per drawing unit of the current document.
  double (*drawing_scale)();
  // The height dialog (title) and the height-and-size dialog; 1 when accepted.
  int (*height_dialog)(const WCHAR* title, double* height);
  int (*height_size_dialog)(const WCHAR* title, double* height, double size[2]);
  // Takes a rendered image off the document window.
  void (*remove_doc_image)();
  // The first read of a drawing into its render document: the render settings, the panorama
  // inserts turned into panoramas, the lighting zones (the default one when there is none).
  void (*read_drawing_settings)(_OV3_DOCUMENT* doc);
  int (*inserts_to_panoramas)();
  void (*read_lighting_zones)(_OV3_DOCUMENT* doc);
  // The render windows' side of entering: the saved-image name and the control window's view.
  void (*entered_document)(_OV3_DOCUMENT* doc);
  // The module's start and end: its custom classes (registered, and taken out of the registry at
  // unload), the handler of its command, the drawing reactors (set, and removed with their result).
  void (*register_classes)();
  void (*unregister_classes)();
  void (*control_command)();
  void (*set_reactors)();
  int (*remove_reactors)();
  // The units dialog for a document whose units are not chosen yet; 1 when confirmed.
  int (*choose_units)(_OV3_DOCUMENT* doc);
  // Hands a host request (code, argument) to the CAD thread, which sets ac_host_request_done()
  // when it has run it (render_windows.h; requesters call ac_host_request).
  void (*post_host_request)(int code, intptr_t arg);
  // The render windows' sessions the commands and the outside API start, null until they arrive
  // (a command then does nothing and answers 0): the control session in a mode (0 plain, 1 the
  // developer series with its two choices, 100 and 200 the sun-position series); the buffers the
  // library browsers (dialog sessions 2-4) start from and leave the choice in; the raytrace and
  // radiosity runners; the radiosity save dialog (0 cancelled, else the solution writer's result);
  // the batch session (a job's name, or null for the dialog); a raytrace request and the spherical
  // panorama settings run as sessions of their own (their success flag).
  int (*run_control_session)(int mode, int first, int second);
  void (*set_browser_buffers)(HWND parent, WCHAR* name, WCHAR* library);
  int (*run_raytrace_command)(int flag1, int flag2);
  int (*run_radiosity_command)(int flag);
  int (*radiosity_save_dialog)(HWND window);
  void (*run_batch_entry)(const WCHAR* job);
  int (*run_raytrace_request)(void* request);
  int (*run_spherical_panorama_session)(void* settings);
  // The image-save settings (with the file name made from the drawing's when none is kept), and
  // keeping them after a save with the chosen name as the document's saved-image name.
  void (*get_image_save_settings)(_OV3_IMAGE_FILE* file);
  void (*keep_image_save_settings)(const _OV3_IMAGE_FILE* file);
  // The scene export to a file of the other renderer's format: 0 when a file cannot be opened.
  int (*export_scene)();
  // The render windows' side of a drawing's life: their shared state, made once at the first
  // start; a display record for each document window, made when its drawing loads and showing that
  // drawing's render document, and dropped when the drawing ends; the viewport noted at the
  // drawing's first read; and, at the end, the render windows' thread stopped (when it ever ran)
  // before the records are freed.
  void (*init_display_state)();
  void (*attach_doc_window)(HWND window, _OV3_DOCUMENT* doc);
  void (*detach_doc_window)(_OV3_DOCUMENT* doc);
  // A drawing's render document is about to be closed: the control window stops what it runs on it
  // and forgets it; returns once it has (null until the control window arrives).
  void (*let_go_of_doc)(_OV3_DOCUMENT* doc);
  void (*note_doc_viewport)(_OV3_DOCUMENT* doc);
  void (*stop_render_windows)();
  void (*free_doc_windows)();
  // What the module keeps until it unloads: the curve-faceting ids, the decal in use.
  void (*free_module_records)();
  // The reader of the previous generation's material tables, made ready at the first start.
  void (*init_table_reader)();
  // The control window: its window (null before the UI thread made it), enabled and disabled around
  // the loading passes, showing a document's progress record (its title and percentage) and a
  // status text in its status field.
  HWND (*control_window)();
  void (*enable_control_window)(BOOL enable);
  void (*show_progress)(const _OV3_PROGRESS* progress);
  void (*show_status)(const WCHAR* text);
  // What the scene objects reach of the parts still to come, null until each arrives (the exports
  // then answer 0 or null): the CAD program's current view and a named view into a render view
  // record, the selection of the drawing's clipping planes, and every panorama entity turned into
  // a block insert carrying it (the reverse is inserts_to_panoramas above).
  int (*get_current_view)(_OV3_RENDER_VIEW* view);
  int (*get_name_view_params)(const WCHAR* name, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view);
  int (*get_clip_planes_ss)(int64_t* selection);
  int (*panoramas_to_inserts)();
  // The scripting functions' later parts, null until each arrives (the function then answers as
  // when the part refused): dialog session n of the render windows (it returns with the CAD main
  // window enabled and focused again; nonzero when the dialog ran), and the settings scheme
  // reader (the sections in the mask, the others skipped) and writer on a file the caller opened
  // for binary reading or writing and closes (nonzero when read or written).
  int (*run_dialog_session)(int session);
  int (*read_scheme)(FILE* file, int sections);
  int (*write_scheme)(FILE* file);

  // ---- The render windows' later parts, null until each arrives ----
  // The work of host requests 900-906 (animation paths) and 33 (the CAD
  // view's front and back clipping into a clipping record); 0 when null.
  int (*later_request)(int code, void* arg);
  // The region of a ray trace picked in the CAD view (request 27) and the CAD view's direction and
  // field of view into a record (request 32); 0 when null.
  int (*pick_render_region)();
  int (*cad_viewdir_and_fov)(void* record);
  // The ray-trace settings record refreshed from the document and stored back into it and its
  // views, when the view changed between two control loops; nothing when null.
  void (*refresh_rt_settings)(_OV3_DOCUMENT* doc);
  // Dialogs 1, 5, 7, 8, 9 and 11 of the dialog loop, on the CAD main window: the entry of the
  // window table below (IDCANCEL for a number no part entered).
  int (*loop_dialog)(int number, HWND parent);
  // The control window's menus: the menu state for a menu mode (0 idle, 1 ray tracing, 2 radiosity,
  // 3 lighting analysis), a menu command (1 when taken), the display window's context menu.
  void (*set_main_menu)(int mode);
  int (*control_menu_command)(HWND window, int id);
  void (*display_context_menu)(HWND window, POINT screen);
  // The display window's procedure (until it arrives the window repaints through the core) and the
  // sizing of a view's display window into the view tab control's display area.
  WNDPROC display_window_proc;
  void (*size_display_window)(_OV3_DOCUMENT* doc, int view, const RECT* area);
  // A method page's procedure by template, from the window table below (null for a template no
  // part entered: the page centres itself and re-texts its controls).
  DLGPROC (*page_procedure)(int template_id);
  // After a ray trace: the automatic image save; the viewport progress window taken down.
  void (*autosave_image)(_OV3_DOCUMENT* doc);
  void (*destroy_viewport_progress)();
  // Runs of later parts: the diagnostic run's next step (mode), whether a panorama run is active, its
  // next vista (after a trace ended) and its end (after the user stopped the trace), the walkabout
  // dialog.
  void (*diagnostic_step)(int mode);
  int (*panorama_run_active)();
  void (*continue_panorama_run)();
  void (*finish_panorama_run)();
  // The panorama rendering page's window while that page is open (null when none or null entry).
  HWND (*panorama_page)();
  void (*walkabout_dialog)(HWND parent);
  // The control window's commands of later parts, each on the control window: the batch jobs
  // dialog, the search paths and options sheet, the render statistics sheet, the sun studies, the
  // previous generation's material library import, loading a settings scheme; whether a computed
  // radiosity solution may be discarded (null: it may); whether only the objects the user selects
  // are loaded (null: the whole drawing).
  void (*run_jobs_dialog)(HWND window);
  void (*search_paths_dialog)(HWND window);
  void (*statistics_sheet)(HWND window);
  void (*sun_studies_dialog)(HWND window);
  void (*import_old_material_library)(HWND window);
  void (*open_scheme_file)(HWND window);
  int (*confirm_discard_radiosity)(HWND window);
  int (*select_before_loading)();
  // What the ray-trace settings reach of later parts, null until each arrives: the settings files'
  // RENDER pick-and-load and pick-and-save on the ray-trace settings record (the file dialog's
  // result, 0 when cancelled or not such a file; 0 when null) and the block's reader and writer on
  // an open file (1); the control window's image area in screen coordinates (0 while none shows);
  // the display regenerated (0 while the control window is collapsed); a viewport's size in pixels
  // (0 when unknown).
  int (*open_render_file)(HWND owner);
  int (*save_render_file)(HWND owner);
  int (*read_render_block)(FILE* file);
  int (*write_render_block)(FILE* file);
  int (*image_area)(RECT* screen);
  int (*display_regen)(_OV3_DOCUMENT* doc, int flag);
  int (*viewport_size)(int viewport, int size[2]);
  // Between the ray-trace driver and its page: a ray trace started for the owner window (start mode
  // 0 the whole view, 2 a region picked first; 1 when it runs, 0 when null) and the viewport progress
  // window opened (null when none).
  int (*start_raytrace)(HWND owner, int mode);
  HWND (*open_rt_progress_window)();

  // ---- The ray-trace page's panorama and animation modes, null until their parts arrive ----
  // The page's list (a list box) filled with the drawing's panoramas or animations (left empty when
  // null), and the page's buttons on them, each with the page and the index of the list's selected
  // item (-1 none): new (an animation with the name the user gave), edit and delete (after the user
  // confirmed), each 1 when the list changed; render. The buttons do nothing while null.
  void (*fill_panorama_list)(HWND list);
  int (*new_panorama)(HWND page);
  int (*edit_panorama)(HWND page, int index);
  int (*delete_panorama)(HWND page, int index);
  void (*render_panorama)(HWND page, int index);
  void (*fill_animation_list)(HWND list);
  int (*new_animation)(HWND page, const WCHAR* name);
  int (*edit_animation)(HWND page, int index);
  int (*delete_animation)(HWND page, int index);
  void (*render_animation)(HWND page, int index);

  // ---- The window table ----
  // The dialogs of the dialog loop by their number and the control window's method pages by their
  // template number, one entry each: every part enters its own when it is installed
  // (enter_loop_dialog, enter_method_page), and loop_dialog and page_procedure answer from here.
  struct WindowEntry {
    int loop_dialog;            // the dialog's number in the dialog loop, 0 for a page
    int page_template;          // the page's template number, 0 for a dialog
    int (*open)(HWND parent);   // a dialog: opens it on the parent, its result
    DLGPROC procedure;          // a page's dialog procedure
  };
  static constexpr int kWindowEntries = 24;
  WindowEntry windows[kWindowEntries];
};

// Enters a dialog of the dialog loop or a method page into the parts' window table; an entry of the
// same number or template is replaced. False when the table is full.
bool enter_loop_dialog(HostParts& parts, int number, int (*open)(HWND parent));
bool enter_method_page(HostParts& parts, int template_id, DLGPROC procedure);

HostParts& host_parts();
// Puts the in-memory stand-in back (tests start from it).
void reset_host_parts();

// The control window's entries above, answered from the real window.
void install_control_window(HostParts& parts);
// The ray-trace settings sheet as dialog 9 of the dialog loop (other numbers go on to the entry it
// found) and the settings refresh the control loop runs.
void install_rt_settings(HostParts& parts);
// Dialog 5 of the dialog loop: the material assignment dialog (material_assignment.cpp).
void install_material_assignment(HostParts& parts);
// The ray-trace page as the procedure of its template (other templates go on to the entry it
// found), the viewport progress window opened and taken down.
void install_rt_page(HostParts& parts);
// The plant manager as dialog 7 of the dialog loop (other numbers go on to the entry it found).
void install_plant_dialogs(HostParts& parts);
// The object properties sheet as dialog 8 of the dialog loop, on the user's selection (other
// numbers go on to the entry it found).
void install_object_properties_sheet(HostParts& parts);
// The animation paths' host requests (900-906) as the later requests' entry (other codes go on to
// the entry it found).
void install_animation_paths(HostParts& parts);
int animation_later_request(int code, void* arg);
// The ray-trace page's animation list and its new, edit and delete.
void install_animation_list(HostParts& parts);

// The render host's string table (32000 slots), read at start; null until then.
void set_string_table(const WCHAR** table);
const WCHAR** string_table();

}  // namespace ov4
