#pragma once
// The plant dialogs: one plant instance, the manager of the drawing's plants and the group edit of
// several plants. They run on the UI thread and reach the drawing through host requests.
#include <windows.h>

#include "ov4acad/plants.h"

struct _OV3_DOCUMENT;

// The plant instance dialog on the working copy: nonzero `is_new` for a plant not yet in the drawing.
// 1 after OK; 0 after Cancel or when the copy's definition cannot be read (the dialog then never
// opens).
OV4_API int ac_plant_dialog(HWND parent, int is_new);
// The manager of the drawing's plants; IDOK or IDCANCEL. A season chosen in it marks the current
// render document for a geometry reload.
OV4_API int ac_plants_dialog(HWND parent);
// The group edit of the plants of a list (the record kept for request 706); 1 after OK, else 0.
OV4_API int ac_plant_group_dialog(HWND parent, ac_plant_instance* list);
// Reads the working copy's definition, limits its radius to the definition's range and sets its
// height; 0 when the definition cannot be read.
OV4_API int ac_refresh_plant_info(void);
// The working copy and the group edit record the dialogs fill.
OV4_API ac_plant_instance* ac_plant_working_copy(void);
OV4_API ac_plant_group_edit* ac_plant_group_record(void);
