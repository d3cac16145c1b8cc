#pragma once
// The dialog that edits the settings a group of selected lights is to share (template 1568). It
// opens on the values all the lights have in common and fills the module's group-edit record, which
// the lighting dialog then hands to host request 109.
#include <windows.h>

#include "ov4acad/light_placement.h"

// The module's one group-edit record.
OV4_API ac_light_group_edit* ac_light_group_record(void);
// The temperature the lights share (5000 K when they differ), kept beside the record.
OV4_API float ac_light_group_temperature(void);
// Fills the record from the list (which becomes its light list; the caller keeps it) and runs the
// dialog: 1 after OK, 0 after Cancel or when the dialog cannot be made.
OV4_API int ac_edit_light_group(HWND parent, ac_light_context* lights);
INT_PTR CALLBACK ac_light_group_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
