#pragma once
// The glyph strip of the list box's button bar: a 16-colour bitmap file of 88 x 20 pixels (four
// glyphs of 22 x 20: new, delete, up, down), 998 bytes.
#include <win32/types.h>

#include <cstdint>
#include <vector>

std::vector<uint8_t> NKTListButtonsBitmapFile();
// Writes the file; false when it cannot be written.
bool NKTWriteListButtonsBitmap(const WCHAR* path);
