#pragma once
// The tokenizer and keyword dispatcher of the library builders' command texts: 8-bit fields separated
// by ";", each keyword looked up in a table of handlers.
#include "ov3/api.h"

typedef int (*OV3_KEYWORD_HANDLER)(void* first, void* second);

struct _OV3_KEYWORD {
  const char* keyword;
  OV3_KEYWORD_HANDLER handler;
};

// Copies the field at *cursor (up to the next ";" or the end) into `field`, which must hold the
// longest field plus its NUL, and moves the cursor past the separator; at the end of the text the
// cursor then stands one past the NUL, so callers read a known number of fields. Returns the length.
OV3_API int ov_next_token(const char** cursor, char* field);

// Calls the handler of the first keyword equal to `text` (exactly, case-sensitive) with the two
// arguments and returns 1; 0 when no keyword matches.
OV3_API int ov_dispatch_keyword(const _OV3_KEYWORD* table, int count, const char* text, void* first, void* second);
