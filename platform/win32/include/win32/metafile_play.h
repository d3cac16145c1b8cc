#pragma once
// Windows metafiles made from bytes in memory and played into a DC.
#include "gdi.h"

// A Windows metafile made from its bytes (the 18-byte header, then whole records up to the end
// record); null for bytes that are not such a metafile.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bits);
// Plays the metafile's window origin and extent, move, line, polyline, polygon and rectangle
// records with its pens and solid or hollow brushes into hdc, through hdc's mapping; other records
// are skipped. The DC's own state is restored afterwards.
BOOL PlayMetaFile(HDC hdc, HMETAFILE mf);
