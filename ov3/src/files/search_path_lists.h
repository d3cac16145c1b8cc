#pragma once
// The search-path lists the core keeps for the process, for the library search and the path dialog:
// kind 0 the support folder, 1 SEARCH, 2 LIBRARY, 3 OUTPUT; null when the kind holds no directory.
#include "ov3/search_paths.h"

_OV3_SEARCH_PATH* ov_kept_search_path(int kind);
