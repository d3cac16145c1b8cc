#pragma once
// Search paths and file finding: resolves file names that scenes and libraries give without a
// directory. The core keeps the support directory and three lists the user keeps in the registry:
// SEARCH (inputs, searched with every sub-directory), LIBRARY (extra library folders) and OUTPUT
// (where results go; its first directory is the output path).
#include <windows.h>

#include "ov3/api.h"

// Node flag: also search every sub-directory, recursively.
#define OV_SEARCH_PATH_RECURSE 0x1

// List kinds as stored in the registry.
#define OV_SEARCH_PATH_SEARCH 1
#define OV_SEARCH_PATH_LIBRARY 2
#define OV_SEARCH_PATH_OUTPUT 3


struct _OV3_SEARCH_PATH {
  _OV3_SEARCH_PATH* next;
  int flags;
  WCHAR* directory;  // without a final backslash; from ov_dupestring
};

// A host's replacement lookup: a bare file name and a path buffer (MAX_PATH units) to fill;
// nonzero when it found the file.
typedef int (*OV3_FINDFILE_FUNC)(const WCHAR* name, WCHAR* path);
// Called for each match of ov_file_search_directory with the directory, the find record and the
// caller's value; -1 stops the search.
typedef int (*OV3_FILE_SEARCH_FUNC)(const WCHAR* directory, WIN32_FIND_DATAW* find, void* user);

OV3_API int ov_findfile(_OV3_SEARCH_PATH* list, const WCHAR* name, WCHAR* path);
OV3_API int ov_install_new_host_findfile(OV3_FINDFILE_FUNC find);
OV3_API int ov_get_search_path_ex(_OV3_SEARCH_PATH** list, int kind);
OV3_API int ov_get_search_path(_OV3_SEARCH_PATH** list);
OV3_API int ov_save_search_path_ex(_OV3_SEARCH_PATH* list, int kind);
OV3_API int ov_save_search_path(_OV3_SEARCH_PATH* list);
OV3_API _OV3_SEARCH_PATH* ov_dupe_search_path(_OV3_SEARCH_PATH* list);
OV3_API int ov_free_search_path(_OV3_SEARCH_PATH* list);
OV3_API int ov_get_output_path(WCHAR* buffer, int length);
OV3_API int ov_is_valid_directory(const WCHAR* path);
OV3_API int ov_file_search_directory(int flags, const WCHAR* directory, const WCHAR* pattern,
                                     const WCHAR* extension, OV3_FILE_SEARCH_FUNC callback, void* user);

// Start-up and shut-down. The support list is made from the support directory (which ends with a
// backslash); mode 0 (the object toolkit) leaves the registry lists empty, every other mode reads
// them. Both return 1.
OV3_API int ov_init_search_paths(const WCHAR* support_dir, int mode);
OV3_API int ov_term_search_paths(void);
