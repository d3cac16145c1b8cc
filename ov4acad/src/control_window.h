#pragma once
// What the control window offers beside the names in render_windows.h: the menu mode, the status
// text, the image tab, the remembered placement and its parser, and the note that the string tables
// were reloaded.
#include <windows.h>
#include <win32/user_sizing.h>

#include <atomic>

struct _OV3_DOCUMENT;

namespace ov4 {

// The string tables were reloaded: the timer rebuilds the method tabs with the new labels.
void note_string_tables_changed();

}  // namespace ov4

struct _OV3_LEGEND_ITEM;
// The navigation buttons' item table of a motion mode (orbit or walk), icons loaded.
const _OV3_LEGEND_ITEM* ac_navigation_items(int orbit);
// The navigation legend (null before the window made it).
HWND ac_navigation_legend(void);
// The status text as last shown (copied, cut to fit); its length.
int ac_status_text(WCHAR* out, int capacity);
// The text a run puts before every status text (its frame and time), empty for none. 1.
int ac_set_status_prefix(const WCHAR* text);
// Inserts view tab 1 (the rendered image) when it is missing; 1 when inserted.
int ac_insert_image_tab(void);
// Places the children for a client size of width x height.
int ac_layout_control_window(HWND window, int width, int height);
// Writes the placement of the window's rectangle: "EXPANDED" or "COLLAPSED"; 0 on a registry
// failure or while minimised.
int ac_save_control_window_placement(const RECT* rect);
// Reads "EXPANDED" (or "COLLAPSED"): 1 a position and size, 2 maximised, 0 none or unreadable.
int ac_read_control_window_placement(int expanded, POINT* position, SIZE* size);
// A placement text: "-99999" first stands for maximised (2); four whole numbers separated by
// commas or blanks give 1 and the values; anything else 0.
int ac_parse_control_placement(const WCHAR* text, int values[4]);
