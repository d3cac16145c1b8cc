#pragma once
// The library-file container shared by material, plant and lighting libraries (".mlib", ".plib",
// ".llib"): a tree of named folders and named records in one append-only file. New names, nodes and
// data go to the end of the file; links are patched in place; a deleted entry is only marked, and
// packing copies the live records into a fresh file.
//
// Layout (all numbers 32-bit little-endian, offsets from the start of the file, 0 = none, texts
// UTF-16LE):
//  - header, 1268 bytes: size 1268, signature "OV_LIBFILE" (64 bytes), root name (64 bytes),
//    version 4, reserved, root folder offset (1268), deleted count, 1120 reserved bytes;
//  - folder node, 20 bytes: next sibling, parent, name string (0 = deleted), first sub-folder,
//    first record;
//  - record node, 40 bytes: next sibling, parent, name string (0 = deleted), data offset, -1, -2,
//    time stamp (FILETIME, low word first), 0, 0. Records of version-3 files are 36 bytes: next,
//    parent, name, -1, data offset, time stamp;
//  - string, 8 + n bytes: 0, n (byte length), the text without terminator (at most 1024 characters);
//  - data blocks written by the library kinds.
// Sibling lists are sorted by name without regard to case. Keys are names from the root down joined
// with "\"; a key ending with "\" names a folder.
//
// Every link, string length and data offset is checked against the file before it is followed, and
// a list or walk that comes back to an entry it visited stops: a damaged file reads as "not found".
#include <windows.h>

#include "ov3/api.h"

#define OV_LIBFILE_HEADER_SIZE 1268
#define OV_LIBFILE_ROOT_OFFSET 1268
#define OV_LIBFILE_VERSION 4
#define OV_LIBFILE_FOLDER_SIZE 20
#define OV_LIBFILE_RECORD_SIZE 40
#define OV_LIBFILE_RECORD_V3_SIZE 36
#define OV_LIBFILE_MAX_NAME 1024  // characters of one stored name
#define OV_LIBFILE_MAX_KEY 2047   // characters of a key given to seek, insert and read
#define OV_LIBFILE_WALK_KEY 511   // characters of a key built by the in-order walk

// Header field positions.
#define OV_LIBFILE_AT_SIGNATURE 4
#define OV_LIBFILE_AT_ROOT_NAME 68
#define OV_LIBFILE_AT_VERSION 132
#define OV_LIBFILE_AT_ROOT 140
#define OV_LIBFILE_AT_DELETED 144

// Chunk kinds of ov_file_add_chunk and node kinds of the tree operations.
#define OV_CHUNK_FOLDER 1
#define OV_CHUNK_RECORD 2
#define OV_CHUNK_STRING 3
#define OV_CHUNK_DATA 4

// Appends a record's data block and stores its offset in the record's data-offset word (the record
// node's fourth word). Nonzero when it succeeded.
typedef int (*OV3_LIBFILE_WRITER)(HANDLE file, DWORD record, void* user);
// Reads the data block at the offset; its result is handed back by ov_file_read_record.
typedef void* (*OV3_LIBFILE_READER)(HANDLE file, DWORD data_offset);
// In-order walk: called with the file, the caller's value and the entry's key; 0 stops the walk.
// The pack's record callback gets the work file's handle as its value.
typedef int (*OV3_LIBFILE_WALK_FN)(HANDLE file, void* user, const WCHAR* key);
// Library search: called for each matching file with its directory (ending in "\"), the find
// record and the caller's value; 0 nothing taken, positive taken, -1 stop (found).
typedef int (*OV3_LIBFILE_FOUND_FN)(const WCHAR* directory, WIN32_FIND_DATAW* find, void* user);
// A host's replacement search: (pattern, extension, callback, user) -> -1 found, -2 skip the
// support and LIBRARY folders, anything else kept in the result.
typedef int (*OV3_LIBFILE_SEARCH_FN)(const WCHAR* pattern, const WCHAR* extension, OV3_LIBFILE_FOUND_FN callback,
                                     void* user);

// ---- File access ----------------------------------------------------------------------------------
// Backs the file up first when the access includes writing. A file that is not empty must be a
// library (signature, version 3 or 4, root offset inside the file); another gives the invalid handle.
OV3_API HANDLE ov_libfile_open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition);
OV3_API BOOL ov_backup_libfile(const WCHAR* path);
OV3_API BOOL ov_file_read_dword(HANDLE file, DWORD* value);
OV3_API BOOL ov_file_read_short(HANDLE file, short* value);
OV3_API BOOL ov_file_read_word(HANDLE file, WORD* value);
OV3_API BOOL ov_file_write_dword(HANDLE file, DWORD value);
OV3_API BOOL ov_file_write_word(HANDLE file, WORD value);
OV3_API DWORD ov_file_get_offset(HANDLE file, DWORD position);
OV3_API DWORD ov_file_increment_dword(HANDLE file, DWORD position);
OV3_API DWORD ov_file_add_chunk(HANDLE file, int kind, const void* data, int unused, int size);
OV3_API DWORD ov_file_add_string(HANDLE file, const WCHAR* text);
OV3_API int ov_file_read_string(HANDLE file, DWORD offset, WCHAR* buffer, int buffer_bytes);
OV3_API int ov_file_delete_chunk(HANDLE file, DWORD offset);
OV3_API int ov_file_delete_string(HANDLE file, DWORD offset);
OV3_API int ov_file_delete_record(HANDLE file, DWORD offset);
OV3_API int ov_file_write_header(HANDLE file, const WCHAR* root_name);
OV3_API DWORD ov_file_get_version(HANDLE file);

// ---- Tree operations ------------------------------------------------------------------------------
OV3_API int ov_file_parse_key(WCHAR* key, WCHAR** rest);
OV3_API DWORD ov_file_seek(HANDLE file, const WCHAR* key);
OV3_API DWORD ov_library_seek(const WCHAR* path, const WCHAR* key);
OV3_API DWORD ov_file_insert_node(HANDLE file, const WCHAR* name, DWORD parent, int kind);
OV3_API DWORD ov_file_insert_record(HANDLE file, const WCHAR* key, OV3_LIBFILE_WRITER writer, void* user);
OV3_API void* ov_file_read_record(HANDLE file, const WCHAR* key, OV3_LIBFILE_READER reader);
OV3_API int ov_file_set_filetime(const FILETIME* stamp);
OV3_API int ov_get_date_during_read(int on);
// The time stamp of the last record read while capture was on (zero when it could not be read).
OV3_API FILETIME ov_get_captured_date(void);
OV3_API int ov_file_delete_leaf(HANDLE file, DWORD entry);
OV3_API int ov_file_delete_branch(HANDLE file, DWORD entry);
OV3_API int ov_file_delete_node(HANDLE file, DWORD parent, DWORD entry, int kind);
OV3_API int ov_libfile_delete_record(const WCHAR* path, const WCHAR* key);
OV3_API int ov_libfile_delete_folder(const WCHAR* path, const WCHAR* key);
// Lists the live entries of one folder in file order, its sub-folders first, then its records:
// fn(user, kind, name, first sub-folder, first record) for each (the last two are 0 for a record);
// fn answering 0 stops. 1 when both lists were read to their ends, 0 when the folder is not inside
// the file or a link outside it, a loop or a damaged name ended a list.
typedef int (*OV3_LIBFILE_CHILD_FN)(void* user, int kind, const WCHAR* name, DWORD first_sub, DWORD first_record);
OV3_API int ov_file_list_folder(HANDLE file, DWORD folder, OV3_LIBFILE_CHILD_FN fn, void* user);
OV3_API int ov_libfile_in_order_read_ex(HANDLE file, void* user, DWORD folder, const WCHAR* prefix,
                                        OV3_LIBFILE_WALK_FN record_fn, OV3_LIBFILE_WALK_FN folder_fn);
OV3_API int ov_libfile_in_order_read(HANDLE file, void* user, DWORD folder, const WCHAR* prefix,
                                     OV3_LIBFILE_WALK_FN record_fn);
// Copies every live record through the callback (old file, work file, key) into a fresh file and
// replaces the library with it. 1 when the library was replaced; 0 when the user declined, a file
// could not be opened, a callback stopped or the new file could not take the library's place.
OV3_API int ov_libfile_pack(const WCHAR* path, const WCHAR* root_name, OV3_LIBFILE_WALK_FN record_fn, HWND window);

// ---- Library search -------------------------------------------------------------------------------
OV3_API int ov_install_new_lib_search(OV3_LIBFILE_SEARCH_FN search);
OV3_API int ov_libfile_search_ex(const WCHAR* pattern, const WCHAR* extension, OV3_LIBFILE_FOUND_FN callback,
                                 void* user, int internal);
OV3_API int ov_libfile_search(const WCHAR* pattern, const WCHAR* extension, OV3_LIBFILE_FOUND_FN callback,
                              void* user);
// The library kinds' search callback: joins the directory and file name into the caller's buffer
// (MAX_PATH characters, given as the user value) and stops the search, so the first match wins.
OV3_API int ov_libfile_take_first(const WCHAR* directory, WIN32_FIND_DATAW* find, void* path_buffer);

// ---- Developer tools ------------------------------------------------------------------------------
OV3_API int ov_libfile_dump(HWND owner);
OV3_API int ov_plantlib_dump(HWND owner);
OV3_API int ov_libfile_translate(HWND owner);
