#pragma once
// String tables: every text the core shows is fetched by number from a UTF-16 ".uni" file that ships
// beside the deliverables. The core keeps one main table ("ov3.uni", loaded at start-up); hosts load
// tables of their own through the same calls.
#include <windows.h>

#include "ov3/api.h"

// An array of slot pointers indexed by message number. A slot points either to its own copy of a
// text or to the one shared "???" that is never freed. The calls that free or reload a table are
// given its slot count again, as hosts have always passed it.
typedef const WCHAR** _OV3_STRING_TABLE;

// Slot count of the main table and of every table the core itself creates or reloads.
#define OV_STRING_TABLE_SLOTS 32000
// Units a line buffer of read_unicode_line holds (1023 units and the terminator).
#define OV_UNICODE_LINE_UNITS 1024

// Reads the file at path into a new table of the given slot count; a nonzero fonts argument lets the
// file's FONT/FONT_NT lines set the dialog font. Null when the file cannot be opened.
OV3_API _OV3_STRING_TABLE ov_create_string_table(const WCHAR* path, int slots, int fonts);
// Frees every text of the table and the table; null is ignored.
OV3_API void ov_free_string_table(_OV3_STRING_TABLE table, int slots);
// Language switch: reloads the main table from the string directory and replaces a host table by
// the one read from path (returned; null when that file cannot be opened).
OV3_API _OV3_STRING_TABLE ov_reinit_string_tables(_OV3_STRING_TABLE table, const WCHAR* path, int slots);
// Replaces the main table pointer; the caller frees the previous one. Returns 1.
OV3_API int ov_set_main_string_table(_OV3_STRING_TABLE table);
OV3_API _OV3_STRING_TABLE ov_main_string_table(void);
// Text number n of the table (of the main table when table is null); "???" when unset or no table.
OV3_API const WCHAR* ov_get_message(_OV3_STRING_TABLE table, int n);
// Reads one line of a UTF-16LE file into a buffer of OV_UNICODE_LINE_UNITS units; returns the units
// read, 0 for an empty line and -1 at the end of the file when nothing was read.
OV3_API int read_unicode_line(WCHAR* buffer, HANDLE file);
// The dialog font that string files set: face name (a buffer of 32 units) and size. Returns 1.
OV3_API int ov_get_string_table_font(WCHAR* face, int* size);

// A copy of text (length + 1 units) from ov_malloc, released with ov_free; null for null.
OV3_API WCHAR* ov_dupestring(const WCHAR* text);
