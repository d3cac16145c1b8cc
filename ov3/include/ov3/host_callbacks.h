#pragma once
// The callbacks through which the core asks its host for windows, files, points, number formats,
// memory decisions and progress answers. A host exports them by name from the module it hands to
// ov_init_ex; the core binds the ones it finds. The core, every host and the toolkit compile against
// these declarations, so a host whose argument list differs from what the core passes does not build.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;
struct _OV3_DECAL;

// Per-file callback of a library search: (folder, find record, caller's context); 0 or less stops.
typedef int (*OV3_LIBFILE_FN)(const WCHAR* folder, const void* find_data, void* context);

// The 27 callbacks in the order start-up looks them up: (result, name, parameters).
#define OV3_HOST_CALLBACK_LIST(X)                                                                      \
  X(int, host_draw_line, (const double* a, const double* b, int color_index))                         \
  X(int, host_status_message, (const WCHAR* text))                                                     \
  X(int, host_format_io, (int direction, double* value, WCHAR* text, int precision))                  \
  X(int, host_change_cursor, (HCURSOR cursor))                                                         \
  X(struct _OV3_DOCUMENT*, host_get_current_doc, (void))                                               \
  X(int, host_set_legend, (struct _OV3_RENDER_VIEW* view, int flag))                                  \
  X(int, host_set_scrollbars, (int horizontal, int vertical))                                         \
  X(int, control_pickpoint, (const WCHAR* prompt, double* point, int flag))                            \
  X(int, control_pickpoint_ht, (const WCHAR* prompt, double* point, int flag, double height))          \
  X(int, control_pickpoint_ht_lw, (const WCHAR* prompt, double* point, int flag, double height))       \
  X(int, control_pickbeam, (const WCHAR* prompt, const double* location, const double* target, float* angle)) \
  X(int, control_get_viewdir_and_fov, (double* out4))                                                  \
  X(int, host_get_button_height, (void))                                                               \
  X(int, host_display_raytrace, (struct _OV3_RENDER_VIEW* view))                                       \
  X(const WCHAR*, host_get_model_path, (void))                                                         \
  X(HWND, host_hwnd, (void))                                                                           \
  X(HWND, host_hwnd_parent, (void))                                                                    \
  X(int, host_adjust_decal, (struct _OV3_DECAL* decal))                                                \
  X(int, host_is_background, (void))                                                                   \
  X(int, host_get_model_extension, (WCHAR* out))                                                       \
  X(void*, host_get_color_material_table, (void))                                                      \
  X(int, host_progress, (int kind, struct _OV3_DOCUMENT* doc, struct _OV3_RENDER_VIEW* view, int stage, \
                         float fraction, int zero))                                                    \
  X(int, host_findfile, (const WCHAR* name, WCHAR* full_path))                                         \
  X(int, host_search_for_lib_files, (const WCHAR* folder, const WCHAR* pattern, OV3_LIBFILE_FN per_file, \
                                     void* context))                                                   \
  X(int, host_low_memory, (void))                                                                      \
  X(int, host_select_bitmap, (HWND owner, WCHAR* path))                                                \
  X(int, host_get_new_library_name, (HWND owner, int kind, WCHAR* name))

// What a host defines; default visibility so that the definitions are exported from its module.
#define OV3_DECLARE_HOST_CALLBACK(result, name, params) OV3_API result name params;
OV3_HOST_CALLBACK_LIST(OV3_DECLARE_HOST_CALLBACK)
#undef OV3_DECLARE_HOST_CALLBACK

// The core's record of what it bound; an unbound slot is null.
struct _OV3_HOST_CALLBACKS {
#define OV3_HOST_CALLBACK_SLOT(result, name, params) result(*name) params;
  OV3_HOST_CALLBACK_LIST(OV3_HOST_CALLBACK_SLOT)
#undef OV3_HOST_CALLBACK_SLOT
};

