#pragma once
// Numbered values in the extended data of the drawing's objects, the layout every record the
// render host keeps in a drawing is built from, and the operations that find, read and replace a
// value by its key in a fetched result-buffer chain. Fetching the chain (acdbEntGetX with
// RegappRb()) and writing it back (acdbEntMod) is the caller's job.
//
// Layout after -3 and 1001 <application>: entries in any order, each either a single value
// (1070 key, then one value item of any group code) or a group (1002 "{", 1070 key, items,
// 1002 "}", groups nesting). Wide strings are groups of 1004 chunks of UTF-16LE text: every chunk
// but the last says 127 bytes and carries 126 bytes of text and one filler byte; the last carries
// the remaining 0..126 bytes. Keys below 1000 are never entries: the typed getters read them as
// the group code of the chain's own first item (8 the layer, 62 the colour).
#include "adscodes.h"

#include <cstddef>

#define OV4_API extern "C" __attribute__((visibility("default")))

// The operations through which items are made and released. A chain built with one table must be
// released with that table's release, binary chunks included.
struct ac_rb_ops {
  resbuf* (*build_list)(int type, ...);  // type/value pairs ended by RTNONE, as acutBuildList
  resbuf* (*new_rb)(int type);
  int (*release)(resbuf* chain);
  void* (*alloc)(size_t bytes);
};

// The application filter for acdbEntGetX: one RTSTR item "Orvista3", owned by the module.
OV4_API resbuf* RegappRb(void);

// Setters: 1 when set, 0 for a null chain. The given items become part of the chain.
OV4_API int ac_xd_set(int key, resbuf* chain, resbuf* value);
OV4_API int ac_xd_set_group(int key, resbuf* chain, resbuf* items);
OV4_API int ac_xd_set_string(int key, resbuf* chain, const WCHAR* text);

// A new chain of 1004 chunks holding text (never empty), made with ops' list builder.
OV4_API resbuf* ac_xd_make_chunks(const ac_rb_ops* ops, const WCHAR* text);
// The text of the run of 1004 items starting at first, zero-terminated, from ov_calloc.
OV4_API WCHAR* ac_xd_join_chunks(const resbuf* first);

OV4_API resbuf* ac_xd_find_value(int key, resbuf* chain);
OV4_API resbuf* ac_xd_find_item(int key, resbuf* chain);
// The item before the group's "{": its third successor is the group's first content.
OV4_API resbuf* ac_xd_find_group(int key, resbuf* chain);

// Getters: 1 found, 0 default used.
OV4_API int ac_xd_get_int(int key, resbuf* chain, int* out, int dflt);
OV4_API int ac_xd_get_key_int(int key, resbuf* chain, int* out, int dflt);
OV4_API int ac_xd_get_long(int key, resbuf* chain, int* out, int dflt);
OV4_API int ac_xd_get_real(int key, resbuf* chain, double* out, double dflt);
OV4_API int ac_xd_get_float(int key, resbuf* chain, float* out, double dflt);
OV4_API int ac_xd_get_point(int key, resbuf* chain, double* out, const double* dflt);
OV4_API int ac_xd_get_vec3f(int key, resbuf* chain, float* out, const double* dflt);
// 1 complete, -1 cut to size - 1 characters, 0 absent; the buffer is emptied first.
OV4_API int ac_xd_get_string(int key, resbuf* chain, WCHAR* buf, int size);
OV4_API int ac_xd_get_wstring(int key, resbuf* chain, WCHAR* buf, const WCHAR* dflt, int size);
OV4_API int ac_xd_get_cstring(int key, resbuf* chain, char* buf, const char* dflt, int size);

// Unlinks and releases the items after the application's 1001 item (name without regard to case)
// up to the next application or the end; 1 when the application was there.
OV4_API int ac_xd_remove_app(resbuf* chain, const WCHAR* app);
// Links more after the last item of chain; 0 when chain is null.
OV4_API int ac_rb_append(resbuf* chain, resbuf* more);
