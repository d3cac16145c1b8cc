#pragma once
// The library browser controls of the core's library dialogs. Libraries are files of the
// library-file container found by the library search; each shows as a root whose folders are read
// from the file the first time they are opened or selected.
//  - The split view: a tree of the libraries' folders and, beside it, a list of the selected
//    folder's records, renamed in place and dragged onto a folder of the tree.
//  - The tree view: folders and records in one tree, where one record is chosen or named.
// Keys name a folder as its folder names from the root down, each followed by "\", and a record as
// its folder's key followed by its name; a root's key is empty.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_LIB_FOLDER;
struct _OV3_LIB_ITEM;
struct _OV3_LIB_BROWSER;

// Folder flags.
#define OV3_LIB_FOLDER_IN_LIBRARY 1   // a folder inside a library
#define OV3_LIB_FOLDER_HAS_CHILDREN 2 // shows a children button before it is read
#define OV3_LIB_FOLDER_READ 4         // its children were read from the file
#define OV3_LIB_FOLDER_EXPANDED 8     // shown open
#define OV3_LIB_FOLDER_ROOT 16        // the root of a library; its name is the library's

// One library file the search found.
typedef struct _OV3_LIBRARY_ENTRY {
  WCHAR* name;  // the file name without its extension
  WCHAR* path;  // the search's directory and the file name
  DWORD_PTR reserved1[2];
  struct _OV3_LIB_FOLDER* root;
  DWORD_PTR reserved2;
  struct _OV3_LIBRARY_ENTRY* next;
} _OV3_LIBRARY_ENTRY;

// A folder node. The parent of a library's root is its _OV3_LIBRARY_ENTRY, of any other folder
// its parent folder. Children stand in the reverse of the file's order.
typedef struct _OV3_LIB_FOLDER {
  DWORD flags;
  WCHAR* name;
  struct _OV3_LIB_FOLDER* next;
  void* parent;
  struct _OV3_LIB_FOLDER* children;
  struct _OV3_LIB_ITEM* items;
} _OV3_LIB_FOLDER;

// A record of a folder (flags 0, which tells it from a folder).
typedef struct _OV3_LIB_ITEM {
  DWORD flags;
  WCHAR* name;
  struct _OV3_LIB_ITEM* next;
  struct _OV3_LIB_FOLDER* parent;
} _OV3_LIB_ITEM;

// Callbacks of a browser, all optional.
typedef int (*OV3_LIB_TREE_SELECT_FN)(HWND dialog, HWND tree, HTREEITEM item, _OV3_LIB_FOLDER* node);
typedef int (*OV3_LIB_LIST_SELECT_FN)(HWND dialog, HWND list, _OV3_LIB_ITEM* item, int selected, int programmatic);
// Nonzero accepts the new name of the edited list entry.
typedef int (*OV3_LIB_RENAME_FN)(HWND dialog, struct _OV3_LIB_BROWSER* state, _OV3_LIB_ITEM* item, const WCHAR* name);
// Records dragged from the list were released over the tree; the target is the tree's
// drop-highlighted item (none when they were released outside every item).
typedef int (*OV3_LIB_DROP_FN)(HWND dialog, struct _OV3_LIB_BROWSER* state);

#define OV3_LIB_NAME_CHARS 768
#define OV3_LIB_RECORD_CHARS 256
#define OV3_LIB_PATH_CHARS 256
#define OV3_LIB_KEY_CHARS 512

// The state of one browser: one static record per dialog kind.
typedef struct _OV3_LIB_BROWSER {
  DWORD_PTR reserved1[2];
  _OV3_LIBRARY_ENTRY* libraries;
  _OV3_LIBRARY_ENTRY* current_library;
  _OV3_LIB_FOLDER* current_folder;  // the tree view: the selected node, folder or record
  _OV3_LIB_ITEM* current_item;      // the one record selected in the list
  int selected;
  int selected2;
  const WCHAR* extension;  // of the library search ("llib" or ".llib")
  int tree_id, path_id, list_id, name_id;
  WCHAR library_name[OV3_LIB_NAME_CHARS];
  WCHAR record_name[OV3_LIB_RECORD_CHARS];
  WCHAR library_path[OV3_LIB_PATH_CHARS];
  WCHAR key[OV3_LIB_KEY_CHARS];
  OV3_LIB_TREE_SELECT_FN on_tree_select;
  DWORD_PTR reserved2[2];
  OV3_LIB_LIST_SELECT_FN on_list_select;
  OV3_LIB_RENAME_FN on_rename;
  OV3_LIB_DROP_FN on_drop;
} _OV3_LIB_BROWSER;

// ---- Split view ---------------------------------------------------------------------------------
// The host's dialog procedure calls the handler first and returns at once when it answers 1.
OV3_API int ov_libsplit_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                                        _OV3_LIB_BROWSER* state);
OV3_API int ov_libsplit_init(HWND dialog, _OV3_LIB_BROWSER* state);
OV3_API int ov_make_libsplit_roots(HWND tree, _OV3_LIBRARY_ENTRY** list, const WCHAR* extension);
OV3_API int ov_display_libsplit(HWND dialog, _OV3_LIB_BROWSER* state, _OV3_LIB_FOLDER* folder, HTREEITEM item);
OV3_API int ov_libsplit_expand(HANDLE file, const WCHAR* key, _OV3_LIB_FOLDER* folder);
// 1 when a record is current; 0 without one, or when the key would not fit the state's buffer.
OV3_API int ov_libsplit_get_key(_OV3_LIB_BROWSER* state);
OV3_API _OV3_LIB_FOLDER* ov_libsplit_select_key(HWND dialog, _OV3_LIB_BROWSER* state, const WCHAR* key,
                                                const WCHAR* library);

// A node's key (OV3_LIB_KEY_CHARS) and its library's name (OV3_LIB_NAME_CHARS); with strip the last
// character of the key goes. 0 when the key would not fit (key and name are then empty).
OV3_API int ov_lib_folder_key(void* node, WCHAR* key, WCHAR* library, int strip);
OV3_API _OV3_LIB_FOLDER* ov_lib_folder_root(void* node);
OV3_API _OV3_LIBRARY_ENTRY* ov_find_library(const WCHAR* name, _OV3_LIBRARY_ENTRY* list);
OV3_API _OV3_LIB_FOLDER* ov_find_lib_folder(_OV3_LIB_FOLDER* first, const WCHAR* name);
// Forgets what was read of a folder: its records and child folders are freed and its read and open
// marks cleared, so that it is read anew when next opened. The views must show none of them.
OV3_API int ov_lib_folder_forget(_OV3_LIB_FOLDER* folder);

// ---- Tree view ----------------------------------------------------------------------------------
OV3_API int ov_libtree_message_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int tree_id,
                                       _OV3_LIB_BROWSER* state);
OV3_API int ov_init_libtree_control(HWND tree, _OV3_LIBRARY_ENTRY** list, const WCHAR* extension);
OV3_API int ov_make_libtree_roots(HWND tree, _OV3_LIBRARY_ENTRY** list, const WCHAR* extension);
OV3_API int ov_libtree_expand(HANDLE file, const WCHAR* key, _OV3_LIB_FOLDER* folder);
OV3_API int ov_display_libtree(HWND tree, _OV3_LIB_FOLDER* folder, HTREEITEM item);
OV3_API void* ov_libtree_select_key(HWND dialog, _OV3_LIB_BROWSER* state, const WCHAR* key, const WCHAR* library);
OV3_API int ov_libtree_free(_OV3_LIBRARY_ENTRY* list);
OV3_API _OV3_LIBRARY_ENTRY* libtree_find_library(const WCHAR* name, const WCHAR* suffix, _OV3_LIBRARY_ENTRY** list);

// ---- Overwrite questions --------------------------------------------------------------------------
typedef struct _OV3_OVERWRITE_NOTE {
  WCHAR title[128];  // not shown
  WCHAR item[512];
  WCHAR message1[128];
  WCHAR message2[128];
  int third_button;  // 0: only overwrite and cancel
} _OV3_OVERWRITE_NOTE;
// 1 overwrite, 0 cancel, 2 the third button.
OV3_API int ov_libfile_overwrite(HWND parent, _OV3_OVERWRITE_NOTE* note);
// 1 overwrite, 0 skip, 2 overwrite all (offered only when several records are being copied).
OV3_API int ov_libfile_copy_overwrite_warning(HWND parent, const WCHAR* item, int several);
