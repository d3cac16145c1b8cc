#pragma once
// The lighting library dialog: luminaires chosen from every lighting library (".llib") in a split
// view, with up to eight preview slots of the luminaires chosen lately, drawn from their pictures.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_LUMINAIRE;

// The current slot's luminaire after OK, with its key and library attached (the slot keeps the
// record and frees it when the slot takes another); null after Cancel, for an empty slot, or for a
// record without a model file. Eight slots, or three when the host's button height x 550 / 26 is
// more than the screen's height. The first two words are not read.
OV3_API struct _OV3_LUMINAIRE* ov_lighting_library(int unused1, int unused2, HWND parent);
// 1 with the chosen luminaire's key (OV3_LIB_KEY_CHARS) and library name (OV3_LIB_NAME_CHARS)
// copied out, else 0.
OV3_API int ov_luminaire_library(WCHAR* key, WCHAR* library, HWND parent);
// Frees the slots' records and empties the slots; the next record chosen goes to the first slot.
OV3_API int ov_term_lighting_library(void);
