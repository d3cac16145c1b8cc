#pragma once
// Pieces shared by the text files of the stand-in: the Windows-1252 table and the formatting engine
// behind the u16*printf and wsprintf families.
#include "win32/errors.h"
#include "win32/text.h"

#include <cstdarg>
#include <string>

namespace ovw::text {

// Windows-1252: the code point of a byte, and the byte of a code point (-1 when it has none).
char16_t cp1252_to_unit(unsigned char b);
int unit_to_cp1252(char16_t c);

// How a formatting call reads its format.
struct FormatMode {
  bool narrow_default = false;  // %s and %c take narrow arguments (a narrow format, as wsprintfA)
  bool window_api = false;      // the window API's wsprintf: no floats, no '*', no '+'/' ' flags
};
// Appends the formatted text to out. A conversion the mode does not know is written as it stands,
// without taking an argument, as the platform's older run-time did.
void format_into(std::u16string& out, const char16_t* fmt, va_list args, FormatMode mode);

}  // namespace ovw::text
