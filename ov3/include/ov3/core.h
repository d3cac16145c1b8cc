#pragma once
// Starting and stopping the rendering core, and the switches over the host's callbacks.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/light.h"
#include "ov3/prim.h"

// Start-up modes: 0 a toolkit host drawing with the core's own palette routine; 1 and 2 load the
// OpenGL module "ov3gl" and "ov4gl" respectively.
#define OV3_INIT_TOOLKIT 0
#define OV3_INIT_GL3 1
#define OV3_INIT_GL4 2

// Directories are wide texts ending with a backslash; support, bin, string and help directories may
// be null. Returns 1, or 0 when the platform cannot run the core.
OV3_API int ov_init_ex(const WCHAR* home_dir, const WCHAR* second_dir, const WCHAR* help_dir, HMODULE host,
                       const WCHAR* support_dir, const WCHAR* bin_dir, const WCHAR* string_dir, int mode);
OV3_API int ov_init(const WCHAR* home_dir, const WCHAR* second_dir, const WCHAR* help_dir, HMODULE host);
// Releases the process-wide tables once: 1 the first time, 0 afterwards.
OV3_API int ov_term(void);

OV3_API int ov_enable_hostfuncs(int on);
// A toolkit running inside the CAD host takes its progress from `module` while the other callbacks
// stay bound to the render host.
OV3_API int ov_toolkit_in_acad(HMODULE module);
OV3_API int ov_is_toolkit_in_acad(void);

// Gives the emitting primitives of a list their initial luminance from their lights; call it after
// the render light list is filled and before ray tracing.
OV3_API int ov_set_source_initial_luminance(struct _OV3_PRIM* first);
// The light of a light-emitting primitive (its first attribute node of kind 1), or null.
OV3_API struct _OV3_LIGHT* ov_prim_get_light(struct _OV3_PRIM* prim);

// Passes a status text to the host's status line (the host must export host_status_message).
OV3_API int ov_host_status_message(const WCHAR* text);
