#pragma once
// Process-wide state of the core's start-up, and the calls into the host's callbacks.
//
// A host module exports up to 27 callbacks by name; each slot is null until start-up finds its name.
// Callers never call a slot directly but through the helpers below, which carry the slot's rule:
//  - "always" callbacks: the host must export them where the core can reach them; an unbound slot
//    is skipped here all the same (the helper answers the neutral value) rather than jumping to null;
//  - "bound" callbacks: skipped when unbound, and the caller falls back to its own behaviour;
//  - "switched" callbacks: run only when bound and the host-functions switch is on. Their helpers
//    are ov_try_host_*: 0 when the call was skipped, 1 with *result filled when it ran.
#include "ov3/api.h"
#include "ov3/host_callbacks.h"

#include <windows.h>

#include <atomic>

// Visible outside the library only so that the core's own tests can observe start-up; hosts never
// see these names (no public header declares them).
#define OV3_STATE __attribute__((visibility("default")))

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;
struct _OV3_DECAL;

#define OV3_DIR_CHARS 260

// An entry point found by name, as the function type the caller knows it by.
template <class Fn>
inline Fn ov_proc_as(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// Slots are written by start-up (and host_progress by ov_toolkit_in_acad) on the host's thread before
// any rendering, and read from every thread afterwards.
extern OV3_STATE _OV3_HOST_CALLBACKS ov_host;
// Enables the "switched" callbacks. Written by the host's thread and the ray-trace main thread,
// read by every thread (the allocator's low-memory test among them).
extern OV3_STATE std::atomic<int> ov_hostfuncs_on;
extern OV3_STATE int ov_toolkit_host;          // start-up ran in mode 0; never cleared
extern OV3_STATE int ov_toolkit_in_acad_flag;
extern OV3_STATE int ov_simple_mode;           // the simple ray-tracing method is rendering
extern OV3_STATE int ov_display_bits;          // the screen's bits a pixel, read at start-up
extern OV3_STATE int ov_terminated;
extern OV3_STATE HMODULE ov_resource_module;   // dialog templates; null when it could not be loaded
extern OV3_STATE CRITICAL_SECTION ov_ambient_lock;

// Each ends with a backslash once start-up has set it.
extern OV3_STATE WCHAR ov_home_dir[OV3_DIR_CHARS];
extern OV3_STATE WCHAR ov_second_dir[OV3_DIR_CHARS];
extern OV3_STATE WCHAR ov_help_dir[OV3_DIR_CHARS];
extern OV3_STATE WCHAR ov_bin_dir[OV3_DIR_CHARS];
// Loads one of the core's modules by its full path in the bin directory, never by bare name.
HMODULE ov_load_core_module(const WCHAR* file_name);
extern OV3_STATE WCHAR ov_support_dir[OV3_DIR_CHARS];
extern OV3_STATE WCHAR ov_string_dir[OV3_DIR_CHARS];

// ---- "always" -------------------------------------------------------------------------------------
inline int ov_host_draw_line(const double* a, const double* b, int color_index) {
  return ov_host.host_draw_line ? ov_host.host_draw_line(a, b, color_index) : 0;
}
// Exported: hosts and the core's dialogs show status texts through it.
OV3_API int ov_host_status_message(const WCHAR* text);
inline int ov_host_format_io(int direction, double* value, WCHAR* text, int precision) {
  return ov_host.host_format_io ? ov_host.host_format_io(direction, value, text, precision) : 0;
}
inline int ov_host_change_cursor(HCURSOR cursor) {
  return ov_host.host_change_cursor ? ov_host.host_change_cursor(cursor) : 0;
}
inline struct _OV3_DOCUMENT* ov_host_get_current_doc() {
  return ov_host.host_get_current_doc ? ov_host.host_get_current_doc() : nullptr;
}
inline int ov_host_set_legend(struct _OV3_RENDER_VIEW* view, int flag) {
  return ov_host.host_set_legend ? ov_host.host_set_legend(view, flag) : 0;
}
inline int ov_host_set_scrollbars(int horizontal, int vertical) {
  return ov_host.host_set_scrollbars ? ov_host.host_set_scrollbars(horizontal, vertical) : 0;
}
inline int ov_control_pickpoint(const WCHAR* prompt, double* point, int flag) {
  return ov_host.control_pickpoint ? ov_host.control_pickpoint(prompt, point, flag) : 0;
}
inline int ov_control_pickpoint_ht(const WCHAR* prompt, double* point, int flag, double height) {
  return ov_host.control_pickpoint_ht ? ov_host.control_pickpoint_ht(prompt, point, flag, height) : 0;
}
inline int ov_control_pickbeam(const WCHAR* prompt, const double* location, const double* target, float* angle) {
  return ov_host.control_pickbeam ? ov_host.control_pickbeam(prompt, location, target, angle) : 0;
}
inline int ov_control_get_viewdir_and_fov(double* out4) {
  return ov_host.control_get_viewdir_and_fov ? ov_host.control_get_viewdir_and_fov(out4) : 0;
}
inline int ov_host_get_button_height() {
  return ov_host.host_get_button_height ? ov_host.host_get_button_height() : 0;
}
inline int ov_host_display_raytrace(struct _OV3_RENDER_VIEW* view) {
  return ov_host.host_display_raytrace ? ov_host.host_display_raytrace(view) : 0;
}
inline const WCHAR* ov_host_get_model_path() {
  return ov_host.host_get_model_path ? ov_host.host_get_model_path() : nullptr;
}
inline HWND ov_host_hwnd() { return ov_host.host_hwnd ? ov_host.host_hwnd() : nullptr; }
inline HWND ov_host_hwnd_parent() { return ov_host.host_hwnd_parent ? ov_host.host_hwnd_parent() : nullptr; }
inline int ov_host_is_background() { return ov_host.host_is_background ? ov_host.host_is_background() : 0; }
inline int ov_host_get_model_extension(WCHAR* out) {
  return ov_host.host_get_model_extension ? ov_host.host_get_model_extension(out) : 0;
}

// ---- "bound": the caller asks ov_host_has_* to choose its own fallback ------------------------------
inline bool ov_host_has_adjust_decal() { return ov_host.host_adjust_decal != nullptr; }
inline int ov_host_adjust_decal(struct _OV3_DECAL* decal) {
  return ov_host.host_adjust_decal ? ov_host.host_adjust_decal(decal) : 0;
}
inline bool ov_host_has_display_raytrace() { return ov_host.host_display_raytrace != nullptr; }
// Null both when the host has no table and when it does not export the callback.
inline void* ov_host_get_color_material_table() {
  return ov_host.host_get_color_material_table ? ov_host.host_get_color_material_table() : nullptr;
}

// ---- "switched" -----------------------------------------------------------------------------------
template <class Fn>
inline bool ov_host_switched(Fn slot) {
  return slot != nullptr && ov_hostfuncs_on.load(std::memory_order_relaxed) != 0;
}
inline int ov_try_host_progress(int* result, int kind, struct _OV3_DOCUMENT* doc, struct _OV3_RENDER_VIEW* view,
                                int stage, float fraction) {
  auto fn = ov_host.host_progress;
  if (!ov_host_switched(fn)) return 0;
  *result = fn(kind, doc, view, stage, fraction, 0);
  return 1;
}
inline int ov_try_host_findfile(int* result, const WCHAR* name, WCHAR* full_path) {
  auto fn = ov_host.host_findfile;
  if (!ov_host_switched(fn)) return 0;
  *result = fn(name, full_path);
  return 1;
}
inline int ov_try_host_search_for_lib_files(int* result, const WCHAR* name, const WCHAR* extension,
                                            OV3_LIBFILE_FN per_file, void* context) {
  auto fn = ov_host.host_search_for_lib_files;
  if (!ov_host_switched(fn)) return 0;
  *result = fn(name, extension, per_file, context);
  return 1;
}
inline int ov_try_host_select_bitmap(int* result, HWND owner, WCHAR* path) {
  auto fn = ov_host.host_select_bitmap;
  if (!ov_host_switched(fn)) return 0;
  *result = fn(owner, path);
  return 1;
}
inline int ov_try_host_get_new_library_name(int* result, HWND owner, int kind, WCHAR* name) {
  auto fn = ov_host.host_get_new_library_name;
  if (!ov_host_switched(fn)) return 0;
  *result = fn(owner, kind, name);
  return 1;
}
// ov_try_host_low_memory is declared in host_calls.h for the allocator.
