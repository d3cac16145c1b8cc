#pragma once
// What the material editor shares with its pages and the lists on them: the editor's preview
// (whose thread reads the material while the pages write it), the node being edited, the units
// lengths are shown in, and the colour picker of a page's swatches.
#include <windows.h>

#include <cstring>

#include "ov3/bitmap_dialogs.h"
#include "ov3/colour_controls.h"

struct _OV3_MATERIAL;
struct _OV3_BUMP;
struct _OV3_SCALE_CONTROL;
struct _OV3_REF_PLANE;

// The editor's preview lock (recursive on its owner thread) and its redraw request; no-ops while no
// editor is open.
void ov_mat_lock();
void ov_mat_unlock();
void ov_mat_redraw();

// The preview thread reads the material during every pass, so a page's controls write into a copy
// of the record it edits and the changes reach the record in one step under the preview lock.
// `bindings` runs on the copy (a copy of each call's own: the bindings' showing of values sends
// the page messages again while they run); its result is returned.
template <class T, class Bindings>
int ov_edit_under_lock(T* target, Bindings&& bindings) {
  T copy;
  std::memcpy(static_cast<void*>(&copy), target, sizeof(T));
  const int result = bindings(copy);
  if (std::memcmp(&copy, target, sizeof(T)) != 0) {
    ov_mat_lock();
    std::memcpy(static_cast<void*>(target), &copy, sizeof(T));
    ov_mat_unlock();
  }
  return result;
}

// The node the pages edit, and the editor's window (null while no editor is open).
_OV3_MATERIAL* ov_mat_edited_node();
HWND ov_mat_editor_window();
// The document's inverse scale: core units to the drawing units lengths are shown in (1 without one).
double ov_mat_units_scale();
struct _OV3_DOCUMENT* ov_mat_units_document();
// The records the pattern pages and the Orientation page bind, kept by the editor for its open node.
_OV3_SCALE_CONTROL* ov_mat_scale_control();
_OV3_REF_PLANE* ov_mat_ref_plane();

// A page's colour: the picker opens on `colours[0]` beside the swatch; every colour it shows goes
// at once (under the lock) into each of the `count` colours, the swatch is repainted and, when a
// colour control is given, the control shows it; a cancelled picker writes back what the colours
// were. 1 when a colour was taken.
int ov_mat_pick_colour(HWND page, int swatch_id, float* const* colours, int count, _OV3_COLOR_CONTROL* control);

// Self-luminance L on edit and spin 1271 and 1461, shown as the level (L x 0.00005) to the power 0.25
// in 0..1: a level above 0 stores level^4 x 20000, any other 0. 1 after a change.
int ov_luminance_binding(HWND page, UINT message, WPARAM wparam, LPARAM lparam, float* luminance);

// The page procedure of the material editor's Bumps and Maps page hands its messages here first:
// the bump list (tree, add menu, edit sheet, remove) of the material's list head. 1 when consumed.
int ov_bump_list_msg_handler(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, _OV3_BUMP** list);

// The page of a material editor table entry.
INT_PTR CALLBACK ov_mat_main_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_transparency_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_bumps_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_hotspot_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_pattern_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_orientation_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_tile_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_mask_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_clear_finish_page(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ov_mat_angular_page(HWND, UINT, WPARAM, LPARAM);
// The slot change shows the node's values again on the Main and Transparency pages.
void ov_mat_refresh_main_page(HWND page);
void ov_mat_refresh_transparency_page(HWND page);
