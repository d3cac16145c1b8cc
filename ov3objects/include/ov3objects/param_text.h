#pragma once
// Parameter text: the settings of a toolkit object as UTF-16 lines "name" TAB value LF NUL, ended by
// the line "STOP" TAB LF NUL, read and written through a table from names to the object's fields.
#include "ov3objects/utility.h"

struct _OV3_PARAM_DESC {
  const WCHAR* name;  // null ends the table
  int kind;           // 1 int, 2 int[3], 10..13 double[1..4], 15..18 float[1..4], 20 text, 21 text pointer
  int position;       // byte offset of the field in the object
  int max_length;     // kind 20: characters of the field, terminator included
  int reserved;
};

// The longest line either side handles, in characters without the LF and the NUL.
#define OV3_PARAM_LINE_MAX 511

// Appends one line per entry at *position and moves *position past them: 1, or -1 when the buffer
// could not grow or a line would pass the longest line (the lines before it stay).
OV3OBJ_API int WriteParamText(const _OV3_PARAM_DESC* table, const void* object, COv3WriteBuffer* buffer, int* position);
// Reads lines until "STOP": the bytes of the lines before it, or -1 when the text ends first.
OV3OBJ_API int ReadParamText(const _OV3_PARAM_DESC* table, const void* text, void* object, int length);
// The one-line table that ends a record.
OV3OBJ_API extern const _OV3_PARAM_DESC ov3_param_stop[2];
