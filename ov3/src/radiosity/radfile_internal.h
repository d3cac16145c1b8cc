#pragma once
// What ov_term releases of the solution file and the VRML export: their process-wide tables and
// memory, whoever made them last.
#include <windows.h>

#include <string>

void ov_radfile_term(void);
// Where a file is written before it replaces `path`: beside it, so that the move stays on its drive
// and a save that fails or is stopped leaves the earlier file as it was.
std::u16string ov_radfile_sibling_path(const WCHAR* path);
void ov_vrml_term(void);
