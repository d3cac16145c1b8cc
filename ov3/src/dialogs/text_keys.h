#pragma once
// Keyed texts: "^^" and a number select a text of a string table.
#include <string>

#include "ov3/dialogs.h"

// The text a key stands for ("???" for an empty slot or a number outside the table), or the text
// itself when it is not a key. keyed is set when it was a key.
std::u16string ov_keyed_text(_OV3_STRING_TABLE table, const WCHAR* text, bool* keyed = nullptr);
