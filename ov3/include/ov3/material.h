#pragma once
// Materials: the plain records through which a primitive's surface is resolved at a hit.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_BUMP;
struct _OV3_MAT_IMAGE;

#define OV3_MATERIAL_BLENDED 0x1  // Flags: mixes two child materials; otherwise a simple material

// Only the fields the core reads so far; the rest of the record joins them as its code arrives.
struct _OV3_MATERIAL {
  DWORD Flags;
  // Simple form.
  struct _OV3_BUMP* BumpList;         // owned
  struct _OV3_MAT_IMAGE* ImageList;   // owned
};
