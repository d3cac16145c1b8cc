#pragma once
// What the save-to-library dialogs and the material library browser share: making a library and a
// folder inside one, each asked for by name.
#include <windows.h>

#include <string>
#include <vector>

#include "ov3/library_browser.h"

enum OvLibKind { OV_LIB_LIGHTS, OV_LIB_PLANTS, OV_LIB_MATERIALS };

// Asks for the new library (the host first, where it names libraries of the kind; else a name for a
// file beside the support files) and creates it, never over an existing file. 1 made (name: the
// library's name, empty when the host gave the path), 0 when not asked for, -1 when the file could
// not be created.
int ov_lib_dialog_new_library(HWND dialog, OvLibKind kind, std::u16string& name);

// Asks for a folder name until none of node's folders has it and inserts the folder under node's
// key. 1 made (key: the new folder's key, library: its library's name), 0 not.
int ov_lib_dialog_new_folder(HWND dialog, OvLibKind kind, _OV3_LIB_FOLDER* node, std::u16string& key,
                             std::u16string& library);

// The records selected in a split view's list (control list_id of the dialog), at most `most`, in
// list order.
std::vector<_OV3_LIB_ITEM*> ov_lib_dialog_selected_records(HWND dialog, int list_id, int most);

// A record's key (its folder's key and its name) and, when asked, its library's name; empty when
// the key would not fit.
std::u16string ov_lib_dialog_record_key(_OV3_LIB_ITEM* item, std::u16string* library = nullptr);
