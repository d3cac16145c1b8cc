#pragma once
// Material libraries of the previous generation: dBASE tables (".MLB", one row per material and a
// second row for a blend's second component) read through the xBase kit in the order of their
// names, each material handed to the core's library converter in the old record form.
#include <windows.h>

#include "codebase/table.h"

#include <memory>

struct _OV3_OLD_MATERIAL;

// The kit's start, once when the module starts.
void ac_init_old_material_reader(void);
// Asks for a table and imports it: 1 imported, 0 not (cancelled, a file name the old generation
// could not have written, or a table that cannot be read).
int ac_import_old_material_library(HWND parent);
// The table at the host path, ordered by material name and row number without deleted rows; null
// when it cannot be read.
std::unique_ptr<codebase::Table> ac_open_old_material_table(const std::string& host_path);
// The table at the path (8-bit, a Windows path without its extension; ext the extension with its
// dot, ".MLB" when null) into a new library: 1, or 0 when the table cannot be opened or read.
int ac_convert_old_material_table(HWND parent, const char* path, const char* ext = nullptr);
// The converter's record callback on an open table: first 1 for the first material, 0 for each
// further one; null at the end. The record stays valid until the next call.
_OV3_OLD_MATERIAL* ac_next_old_material(void* table, int first);
