#pragma once
// Developer library builders: the lighting and material libraries that ship are generated from
// catalogue trees compiled into the core (each node a name, a ";"-separated command text and its
// children) and from tab-separated text files prepared outside.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DEV_NODE {
  const WCHAR* name;                    // null ends a list
  const char* commands;                 // keywords and their arguments, separated by ";"
  const struct _OV3_DEV_NODE* children;  // null for a leaf
};

// Replaces every separator with a terminator and ends the line at its first LF; the characters
// before that end plus 1.
OV3_API int process_lightlib_line(char* line, int separator);
// Each returns the number of records stored.
OV3_API int ov_dev_build_lightlib(void);
OV3_API int ov_dev_lightlib_from_text(const char* directory, const char* name);
OV3_API int ov_dev_build_matlib(void);
OV3_API int ov_dev_matlib_mervo(const char* directory, const char* name);

