#pragma once
// Working on a panorama record: copies and releases, the name dialog, the four-page panorama sheet
// (vistas, jumps, render quality, file name), the output-file dialog, and the ray-trace page's
// panorama entries. The sheet runs either on the CAD thread (direct mode: the scene objects call
// ac_panorama) or on the render windows' thread, which reaches the drawing through host requests.
#include <windows.h>

#include "ov4acad/panorama.h"

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

namespace ov4 {
struct HostParts;
}

// A new panorama (create set: name dialog, first vista picked, entity made) or an existing one,
// edited in the sheet on the CAD thread. 0 only when a new panorama's name or pick was cancelled.
OV4_API int ac_panorama(HWND parent, ac_pan* record, int create);
// The name dialog: name and kind; 1 on OK with a name no other fetched panorama has, and the output
// path set from the drawing's folder.
OV4_API int ac_get_panorama_name(HWND parent, ac_pan* record);
// ac_free_pan (scene_hooks.h) releases one record as ac_free_pan_record does; it is defined here.
// A one-image panorama archive from a JPEG file; the archive writer's result.
OV4_API int ac_make_pan_from_jpg(const WCHAR* archive_path, const WCHAR* image_path);

// A fresh copy of the record with its vistas and jumps; the copy's jumps join the copy's vistas (by
// position in the list). Null for null. The copy's next is null.
ac_pan* ac_copy_pan(const ac_pan* record);
// A copy of a whole list, in the same order; null for null.
ac_pan* ac_copy_pan_list(const ac_pan* first);
// (A record with its vistas and jumps is released by ac_free_pan_record, panorama.h.)

// Fetches the drawing's panoramas (request 500), keeps them as the list the names are tested
// against (the previous list freed; the last one at module end) and fills the list box with their
// names (item data = record).
void ac_fill_panorama_list(HWND list);
// The list ac_fill_panorama_list last fetched (owned here, null before), and its record at an index
// of the list box (null when out of range).
ac_pan* ac_fetched_panoramas(void);
ac_pan* ac_fetched_panorama(int index);

// The panorama sheet on the record; the sheet's result (above 0 after OK, when the settings are
// copied back and the output written).
INT_PTR ac_edit_panorama_settings(HWND parent, ac_pan* record);
// The output-file save dialog: from_folder set starts in the drawing's folder with the drawing's
// name, clear from the record's output path. On OK the file chosen becomes the output path and the
// filter chosen sets the kind; 1, or 0 when cancelled (record unchanged).
int ac_choose_panorama_file(HWND owner, ac_pan* record, int from_folder);
// Drawing units per core unit of the current render document (1 without one).
OV4_API double ac_get_inverse_scale(void);
// 1 while ac_panorama runs the sheet on the CAD thread.
int ac_panorama_direct_mode(void);

namespace ov4 {
// The ray-trace page's panorama entries: fill, new, edit, delete.
void install_panorama_dialogs(HostParts& parts);
}  // namespace ov4
