#pragma once
// The plant editor, the sheets of its components and the plant library browser. The editor edits a
// definition's tree of components with the plant previewer drawing the outline and a ray-traced
// view beside it; the browser shows plant libraries with a row of slots in which the previewer draws
// the plants picked, each in its own season.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_PLANT;
struct _OV3_PLANT_COMPONENT;

// Edits *plant modally (the previewer must be running). The three texts (library path, library
// name, record key) are copied in and, after OK, back. OK leaves the edited definition in *plant;
// Cancel the definition as it was. 1 after OK, 0 after Cancel.
OV3_API int ov_edit_plant(HWND parent, struct _OV3_PLANT** plant, WCHAR* library_path, WCHAR* library_name,
                          WCHAR* plant_name);
// Fills a combo box with the seven seasons (after an extra first entry when with_extra is set, which
// moves the selection down by one) and selects the selection. 1.
OV3_API int ov_init_season_popdown(HWND combo, int selection, int with_extra);
// Nonzero (the start) makes the editor's OK save the plant through the save dialog first; answers
// the flag.
OV3_API int ov_set_plantlib_interactive_save(int flag);

// The plant library browser: name (the record key, 512 characters) and library (256 characters) in
// and out. 0 after Cancel; 2 after OK with a record current (both filled); 1 after OK without one
// (both cleared).
OV3_API int ov_plant_library(WCHAR* name, WCHAR* library, HWND parent);
// What a slot of the browser shows: flags (1 current, 2 holds a plant, 4 its picture is drawn), its
// season, how many times the previewer drew it, and the record it came from.
typedef struct _OV3_PLANT_SLOT_VIEW {
  unsigned flags;
  int season;
  int passes;
  const WCHAR* key;
  const WCHAR* library;
  const struct _OV3_PLANT* plant;
} _OV3_PLANT_SLOT_VIEW;
// 1 with the slot's view, 0 for an index outside the nine slots.
OV3_API int ov_plant_library_slot(int index, _OV3_PLANT_SLOT_VIEW* view);
// Frees the browser's slots with their plants and pictures, and the editor's pictures; the end of
// the core calls it. 1.
OV3_API int ov_term_plant_ui(void);

// ---- Between the editor and its sheets ------------------------------------------------------------
// Runs the component sheet of the editor's selected component (the leaf sheet for a leaf component),
// the editor window as parent. Cancel puts back the definition and its selected component as they
// were before the sheet. The sheet's result: nonzero after OK, 0 after Cancel.
OV3_API int ov_plant_component_sheet(HWND editor);
// The editor's definition and selected component, which the sheets edit (null when no editor is open).
OV3_API struct _OV3_PLANT* ov_plant_editor_plant(void);
OV3_API struct _OV3_PLANT_COMPONENT* ov_plant_editor_selected(void);
// Makes a definition the editor's (the sheet's Cancel hands back its duplicate) with its selected
// component; the previewer shows it.
OV3_API int ov_plant_editor_replace(struct _OV3_PLANT* plant, struct _OV3_PLANT_COMPONENT* selected);
// The folder of the leaf pictures: the core's support folder and "plants\opacity\".
OV3_API const WCHAR* ov_plant_leaf_bitmap_folder(void);
