#pragma once
// The ray-trace driver: starting a full ray trace in the control window, the document brought up to
// date before it, the region the user picks, the commands' and the programming interface's runs of
// the control loop with their loop callbacks, and the automatic save of the finished image.
#include <windows.h>

#include <string>

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

struct _OV3_RAYTRACE_ARGS;
struct _OV3_RENDER_VIEW;
struct ac_loop_callback;

namespace ov4 {
struct HostParts;
// Puts the start, the commands, the programming interface's ray trace and the autosave into the table.
void install_rt_driver(HostParts& parts);
// Writes the finished image of the view to the file in the format its extension names: the
// writer's result, or -1 when the extension names no format.
int write_rendering(_OV3_RENDER_VIEW* view, const WCHAR* name);
// An autosave path (the drawing's, or the user's) taken apart: the drive and folder it names (with
// the separator; has_folder 0 when it names neither) and its base name without the extension.
struct AutosavePath {
  std::u16string folder;
  std::u16string base;
  bool has_folder = false;
};
AutosavePath split_autosave_path(const std::u16string& path);
// Where output named so goes: its folder when that exists, else the drawing's; a name without a
// folder goes into the first output path when that exists, else the drawing's folder.
std::u16string output_folder(const AutosavePath& split);
// A name the file search rejects: a control character or one of * ? " < > | : past a drive's colon.
bool name_rejected(const std::u16string& path);
}  // namespace ov4

// Start mode 0 the whole view, 2 a region picked first; prepare only 1 stops once the screen
// frustum is built. 1 when the trace runs (or, preparing only, is ready), else 0.
OV4_API int start_full_raytrace_ex(HWND owner, int mode, int prepare_only);
int ac_start_raytrace(HWND owner, int mode);
// Brings the render document up to date and builds the voxel grid (picking the region first when
// asked): 1 ready, 0 cancelled or failed.
OV4_API int ov_pre_raytrace(_OV3_RAYTRACE_ARGS* request, HWND owner, int pick_region);
// The region picked in the CAD viewport or the display window into the request: 1, 0 cancelled.
int ac_pick_raytrace_region(HWND owner);
// A command's hold on the control window: the loop run in mode 999 with the callback installed on
// the settings, the hold taken away again when the loop has ended.
void ac_run_loop_callback(int (*callback)(ac_loop_callback*), void* settings);
// The ray-trace commands (w: a region first; i: daylight mode 2): the saved-image result.
int ac_run_raytrace_command(int w, int i);
int ac_rt_command_callback(ac_loop_callback* record);
// The programming interface's ray trace on its request record: the saved-image result.
int ac_run_api_raytrace(void* request);
int ac_api_raytrace_callback(ac_loop_callback* record);
// Saves the finished image under the path's name in the format (2 BMP, 3 Targa, 4 TIFF, else
// JPEG), adding " (n)" until no file has the name unless told not to. 0; when nothing could be
// saved, the status field and the command line say so and why.
int ac_autosave_image(const WCHAR* path, int format, int do_not_make_unique);
