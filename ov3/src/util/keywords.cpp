// Reading ";"-separated command texts and dispatching their keywords.
#include "ov3/keywords.h"

#include <cstring>

// Reads fields up to a semicolon or the end of the text, and runs the first table entry whose
// keyword matches exactly. For "a;;b" successive reads return 1, 0 and 1, so an empty field
// counts.
OV3_API int ov_next_token(const char** cursor, char* field) {
  const char* p = *cursor;
  int length = 0;
  while (p[length] != ';' && p[length] != '\0') {
    field[length] = p[length];
    ++length;
  }
  field[length] = '\0';
  *cursor = p + length + 1;
  return length;
}

OV3_API int ov_dispatch_keyword(const _OV3_KEYWORD* table, int count, const char* text, void* first, void* second) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(table[i].keyword, text) == 0) {
      table[i].handler(first, second);
      return 1;
    }
  }
  return 0;
}
