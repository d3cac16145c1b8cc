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
// The luminaire definition editor on *luminaire (model and picture names, material, size factor,
// flags). A definition without a size takes the current document's scale. After OK the edited
// record stays, and with interactive saving on it was saved first (into the library file the
// library search finds for `library`, under `key`; library (MAX_PATH) and key (OV3_LIB_KEY_CHARS)
// then name where it went). After Cancel *luminaire is replaced by a copy of the record as it came
// in and the edited one is freed. 1 after OK (2 when saved through the save dialog), 0 after Cancel.
OV3_API int ov_edit_luminaire_def(HWND parent, struct _OV3_LUMINAIRE** luminaire, WCHAR* library, WCHAR* key);
// With the flag set (at start), OK in the editor saves the luminaire first. Returns 1.
OV3_API int ov_set_lightlib_interactive_save(int flag);
// Frees the slots' records and empties the slots; the next record chosen goes to the first slot.
OV3_API int ov_term_lighting_library(void);
