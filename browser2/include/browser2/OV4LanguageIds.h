#pragma once
// Language ids as the plug-in reads them from outside: the user's stored "LanguageID" text and
// the names of the string tables in the installation's Languages folder ("OV4_1031.xml").
#include <windows.h>

// The decimal number at the start of the text (blanks and a sign allowed before it), as the C
// library's conversion reads it; 0 when there is none, and a number too large for an int is cut
// to INT_MAX or INT_MIN.
int OV4LanguageIdFromText(const WCHAR* text);
// The id of a string table's file name: the last four characters of the name without its folder
// and extension, read as above; 0 for a name too short or without a number there.
int OV4LanguageIdFromFileName(const WCHAR* fileName);
