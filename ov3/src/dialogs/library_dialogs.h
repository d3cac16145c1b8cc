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

// ---- The record commands the library browsers share ---------------------------------------------
#include <vector>

// What the commands need of a library kind: its file opener, the copy of one record between two
// open libraries (nonzero when written) and the texts of its confirmations.
struct OvRecordKind {
  OvLibKind kind;
  HANDLE (*open)(const WCHAR* path, DWORD access, DWORD share, DWORD creation);
  DWORD (*copy)(HANDLE from, const WCHAR* key, HANDLE to, const WCHAR* to_key);
  int delete_record_text, delete_records_text, delete_records_caption;
  int delete_folder_text, delete_library_text;
};

// The list's selected records (at most 1024), in list order.
std::vector<_OV3_LIB_ITEM*> ov_lib_selected_records(HWND dialog, const _OV3_LIB_BROWSER* state);
// A record's key (its folder's key and its name), and its library's name; empty when it would not fit.
std::u16string ov_lib_record_key(_OV3_LIB_ITEM* item, std::u16string* library = nullptr);
// The drop callback's work: the list's selected records copied into the drop-highlighted folder,
// under the folder's key and the record's name (flat: the whole key with "," for "\"), asking
// before a record is replaced; the view is refilled on the source folder. The selected count.
int ov_lib_drop_records(HWND dialog, _OV3_LIB_BROWSER* state, const OvRecordKind& kind, int flat_copy);
// A record renamed in place: written under the new key first, the old key removed after. 1 with
// the old and new keys and the library's name, 0 refused (a key that exists, a "\" in the name).
int ov_lib_rename_record(_OV3_LIB_BROWSER* state, _OV3_LIB_ITEM* item, const WCHAR* name, const OvRecordKind& kind,
                         std::u16string* old_key, std::u16string* new_key, std::u16string* library);
// The selected records deleted after the confirmation; the folder is read anew with the menus put
// back by reset_menus. True when records were deleted.
bool ov_lib_delete_records(HWND dialog, _OV3_LIB_BROWSER* state, const OvRecordKind& kind, void (*reset_menus)(HWND));
void ov_lib_new_library(HWND dialog, _OV3_LIB_BROWSER* state, OvLibKind kind);
void ov_lib_new_folder(HWND dialog, _OV3_LIB_BROWSER* state, OvLibKind kind);
// The current folder (not a library root) or the current library deleted after the confirmation,
// the view refilled; true when deleted.
bool ov_lib_delete_folder(HWND dialog, _OV3_LIB_BROWSER* state, const OvRecordKind& kind);
bool ov_lib_delete_library(HWND dialog, _OV3_LIB_BROWSER* state, const OvRecordKind& kind);
// A menu of the resource library, its first pop-up re-texted and shown at the cursor position.
void ov_lib_show_menu(HWND dialog, int id, LPARAM at, void (*prepare)(HMENU));
