// The sheets in which the plant editor edits one component: the segment sheet (geometry, branching,
// settings) and the leaf sheet (leaf geometry with its shape and picture, branching, settings).
// Each page binds its controls to the selected component and asks the previewer for a new picture
// after each change; Cancel puts back the definition as it was before the sheet.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/core_state.h"
#include "dialogs/plant_dialogs.h"
#include "dialogs/resource_ids.h"
#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/image_file.h"
#include "ov3/material.h"
#include "ov3/material_browser.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/plant_editor.h"
#include "ov3/plant_previewer.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

namespace {

constexpr double kPi = 3.1415926535, kTwoPi = 6.283185307;
constexpr int kSheetFlags = 648;  // pages given whole, no Apply, Help
constexpr int kSegmentTitle = 4501, kLeafTitle = 4502;
constexpr int kBendTexts = 4720, kLeafTypeTexts = 4740, kSizeLabelTexts = 4780, kPictureSizeText = 2323;
constexpr int kGroundcoverDisabled[] = {1352, 1343, 1344, 1349, 1350, 1359, 1360, 1347, 1348,
                                        1392, 1332, 1371, 1333, 1393, 1331, 1394, 1395, 1396};

// Ties a combo box position to the number stored in the component, as the two need not be equal.
struct Titled {
  int value;
  const WCHAR* title;
};
// The last choice is at position 4 but stores 6, so the position must not be written to the
// component directly.
constexpr Titled kPatterns[] = {{0, u"^^4700Spiral"}, {1, u"^^4701Whorl"}, {2, u"^^4702Symmetrical"},
                                {3, u"^^4703Alternating"}, {6, u"^^4704Apical Only"}};
// The order is that of the list on screen: the bent plate comes last, at position 8, and stores 1.
// show_shape tests these stored numbers.
constexpr Titled kShapes[] = {{0, u"^^4760Planar"},      {2, u"^^4761Disk"},  {3, u"^^4762Crossed Plate"},
                              {10, u"^^4763Cone"},       {11, u"^^4764Sphere"}, {12, u"^^4765Hemisphere"},
                              {13, u"^^4766Cup"},        {14, u"^^4767Flare"}, {1, u"^^4768Bent Plate"}};

// The open leaf sheet's picture: the component's leaf bitmap as the image panel shows it.
_OV3_IMAGE_PANEL g_panel;
// g_panel.image points here while a leaf sheet is open, so the two are set up and cleared
// together.
_OV3_MAT_IMAGE g_leaf_image;
_OV3_BITMAP* g_leaf_bitmaps = nullptr;  // read for this sheet, freed when it closes

// Asked anew for each message and not kept by the pages, so they act on the component that is
// selected at that moment. It can be null, which each page procedure tests before binding
// controls.
_OV3_PLANT_COMPONENT* component() { return ov_plant_editor_selected(); }
bool leaf_component() {
  const _OV3_PLANT_COMPONENT* c = component();
  return c && (c->flags & OV3_PLANT_PART);
}
bool groundcover() {
  const _OV3_PLANT* p = ov_plant_editor_plant();
  return p && (p->flags & 0x4);
}

using ov_items::show;

// Asks for both views without waiting, so a control stays responsive while the plant is redrawn.
void request() { ov_SetTreePreviewEvent(0, OV3_PLANT_PREVIEW_OUTLINE | OV3_PLANT_PREVIEW_RAYTRACE); }

// A handled change asks for a new picture and answers 1.
int changed() {
  request();
  return 1;
}

// The toggle handlers work on unsigned words, while the component stores signed ones; the same 32
// bits are used through either type.
unsigned* bits(int32_t* word) { return reinterpret_cast<unsigned*>(word); }

// A combo box of texts at WM_INITDIALOG and its choice after; 1 when the choice changed.
int choice_handler(HWND page, UINT message, WPARAM wparam, int id, const Titled* items, int count, int32_t* value) {
  HWND combo = GetDlgItem(page, id);
  if (message == WM_INITDIALOG) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // A stored value that is not in the list shows the first item, but the component keeps its
    // value until the user chooses.
    int selected = 0;
    for (int i = 0; i < count; ++i) {
      WCHAR title[OV3_KEYED_TEXT_CHARS];
      ov_get_string_from_table(nullptr, items[i].title, title);
      ov_add_combo_box_item(combo, title);
      if (items[i].value == *value) selected = i;
    }
    SendMessageW(combo, CB_SETCURSEL, WPARAM(selected), 0);
    // Filling the box is not a change. The 0 also lets the page go on to fill its remaining
    // controls.
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wparam) != id || HIWORD(wparam) != CBN_SELCHANGE) return 0;
  const int i = int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  // Without a selection the combo box answers -1, which must not be used as an index.
  if (i < 0 || i >= count) return 0;
  *value = items[i].value;
  return 1;
}

// The bend's four choices, by their position.
int bend_handler(HWND page, UINT message, WPARAM wparam, int32_t* value) {
  static const Titled bends[] = {{0, u"^^4720"}, {1, u"^^4721"}, {2, u"^^4722"}, {3, u"^^4723"}};
  (void)kBendTexts;
  return choice_handler(page, message, wparam, 1361, bends, 4, value);
}

// Every page shows its texts from the string table.
void init_page(HWND page) { ov_init_window_text(page, nullptr); }

// The geometry pages stand left of the editor's ray-traced view, 2 pixels from it.
void place_sheet(HWND page) {
  HWND sheet = GetParent(page);
  HWND editor = ov_plant_editor_window();
  if (!sheet || !editor) return;
  RECT view{}, rc{};
  GetWindowRect(GetDlgItem(editor, IDC_OV_PLANT_RAYTRACE), &view);
  GetWindowRect(sheet, &rc);
  // Only the horizontal position changes. With the view's left edge at 800 and a sheet 400 wide, x
  // becomes 398 and the sheet ends at 798.
  SetWindowPos(sheet, nullptr, view.left - 2 - (rc.right - rc.left), rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// ---- Geometry of a segment ------------------------------------------------------------------------

INT_PTR CALLBACK geometry_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 622)) return TRUE;
  _OV3_PLANT_COMPONENT* c = component();
  if (!c) return FALSE;
  if (message == WM_INITDIALOG) {
    init_page(page);
    place_sheet(page);
  }
  // Each pair names the two controls that are bound to one value.
  int count_ids[2] = {1349, 1330}, strength_ids[2] = {1362, 1329}, twist1_ids[2] = {1423, 1424},
      twist2_ids[2] = {1427, 1428}, ratio_ids[2] = {1363, 1364}, variation_ids[2] = {1025, 1337},
      taper_ids[2] = {1365, 1334};
  // WM_INITDIALOG runs through all the handlers from here down, which lets them load their
  // controls. That works as long as each answers 0 to it, since the first nonzero answer ends the
  // chain.
  if (toggle_msg_handler(page, message, wparam, lparam, 1284, bits(&c->flags), OV3_PLANT_NO_GEOMETRY)) return changed();
  // Stored in the component without asking for a new picture; the change is drawn with the next
  // request.
  if (toggle_msg_handler(page, message, wparam, lparam, 1515, bits(&c->flags), OV3_PLANT_BASE_SPHERE)) return TRUE;
  // For other messages the first handler that reports a change stops the rest, so one message
  // leads to one request.
  if (integer_msg_handler(page, message, wparam, lparam, count_ids, &c->segment_counts[0], 2, 64) ||
      float_msg_handler(page, message, wparam, lparam, strength_ids, &c->bend_strength, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, twist1_ids, &c->twist1, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, twist2_ids, &c->twist2, 0, 1) ||
      float_msg_handler_ex(page, message, wparam, lparam, ratio_ids, &c->length_ratio, 0, 500, 1, 2) ||
      float_msg_handler(page, message, wparam, lparam, variation_ids, &c->length_variation, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, taper_ids, &c->taper, 0, 1) ||
      bend_handler(page, message, wparam, &c->bend_mode))
    return changed();
  return message == WM_INITDIALOG;
}

// ---- Branching --------------------------------------------------------------------------------------

INT_PTR CALLBACK branching_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Both sheets use this page, and only the help topic depends on the kind of component.
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, leaf_component() ? 631 : 621)) return TRUE;
  _OV3_PLANT_COMPONENT* c = component();
  if (!c) return FALSE;
  const bool ground = groundcover();
  if (message == WM_INITDIALOG) init_page(page);
  // For a groundcover the pattern is neither loaded nor changed; its box, 1352, is among the
  // controls disabled below.
  if (!ground && choice_handler(page, message, wparam, 1352, kPatterns, 5, &c->branching)) return changed();
  // As on the geometry page, one pair of controls for each value. The pairs are tried in turn
  // below, and the order matters only for which one sees a message first.
  int whorl_ids[2] = {1347, 1348}, spacing_ids[2] = {1024, 1336}, base_ids[2] = {1341, 1342}, tip_ids[2] = {1343, 1344},
      azimuth_ids[2] = {1345, 1346}, step_ids[2] = {1349, 1350}, angle_var_ids[2] = {1353, 1354},
      azimuth_var_ids[2] = {1355, 1356}, step_var_ids[2] = {1359, 1360}, ratio_ids[2] = {1392, 1332},
      start_ids[2] = {1393, 1331}, start_var_ids[2] = {1394, 1395}, spacing_var_ids[2] = {1357, 1358},
      tip_length_ids[2] = {1371, 1333};
  // The angles are kept in radians: base and tip run from 0 to half a turn, the azimuths from 0 to
  // a full one. Variations and ratios are mostly fractions of 1, while the spacing's variation and
  // the tip's length scale go up to 10.
  if (toggle_msg_handler(page, message, wparam, lparam, 1396, bits(&c->growth_flags), 1) ||
      integer_msg_handler(page, message, wparam, lparam, whorl_ids, &c->per_whorl, 2, 64) ||
      scalar_updown_msg_handler_ex(page, message, wparam, lparam, spacing_ids, &c->spacing, 1.0, 0.001, 100, 0.05) ||
      float_angle_msg_handler(page, message, wparam, lparam, base_ids, &c->base_angle, 0, kPi) ||
      float_angle_msg_handler(page, message, wparam, lparam, tip_ids, &c->tip_angle, 0, kPi) ||
      float_angle_msg_handler(page, message, wparam, lparam, azimuth_ids, &c->start_azimuth, 0, kTwoPi) ||
      float_angle_msg_handler(page, message, wparam, lparam, step_ids, &c->azimuth_step, 0, kTwoPi) ||
      float_msg_handler(page, message, wparam, lparam, angle_var_ids, &c->angle_variation, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, azimuth_var_ids, &c->start_azimuth_variation, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, step_var_ids, &c->azimuth_variation, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, ratio_ids, &c->radius_ratio, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, start_ids, &c->start_fraction, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, start_var_ids, &c->start_variation, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, spacing_var_ids, &c->spacing_variation, 0, 10) ||
      float_msg_handler(page, message, wparam, lparam, tip_length_ids, &c->tip_length_scale, 0, 10))
    return changed();
  // Done after the handlers have loaded the controls, so the disabled ones still show their
  // values.
  if (message == WM_INITDIALOG) {
    // A groundcover spreads over its tile: only the first angles, their variations, the spacing and
    // its variation apply.
    if (ground)
      for (int id : kGroundcoverDisabled) EnableWindow(GetDlgItem(page, id), FALSE);
    return TRUE;
  }
  return FALSE;
}

// ---- Settings: season and materials ------------------------------------------------------------------

int edited_season(const _OV3_PLANT_COMPONENT* c) { return std::clamp(int(c->count), 0, 6); }

// A key that was never set is null and shows as an empty field.
void show_key(HWND page, int id, const WCHAR* key) { ov_SetWindowText(GetDlgItem(page, id), key ? key : u""); }

void show_season_part(HWND page) {
  _OV3_PLANT_COMPONENT* c = component();
  const int s = edited_season(c);
  WCHAR value[32];
  u16snprintf(value, 32, u"%.3f", double(c->season_presence[s]));
  ov_SetWindowText(GetDlgItem(page, 1412), value);
  CheckDlgButton(page, 1245, (c->season_flags[s] & 1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, 1427, (c->season_flags[s] & 2) ? BST_CHECKED : BST_UNCHECKED);
  // Bit 1 gives the season its own material and bit 2 adds a second one. The second counts only
  // together with the first: flags of 3 show both keys on a leaf, while flags of 2 hide all of
  // these controls.
  const bool own = c->season_flags[s] & 1, second = c->season_flags[s] & 2;
  show(page, 1429, own);
  show(page, 1430, own);
  show(page, 1427, own && leaf_component());
  show(page, 1384, own && second);
  show(page, 1268, own && second);
  show_key(page, 1429, c->season_material[s]);
  show_key(page, 1384, c->season_second_material[s]);
}

void show_material_part(HWND page) {
  _OV3_PLANT_COMPONENT* c = component();
  // The flag's nonzero value becomes true here, whichever bit it is, and decides whether the
  // second material's key and button are seen.
  const bool leaf = leaf_component(), second = c->flags & OV3_PLANT_SECOND_MATERIAL;
  for (int id : {1425, 1463, 1462}) show(page, id, leaf);
  show(page, 1382, second);
  show(page, 1266, second);
  show_key(page, 1381, c->material);
  show_key(page, 1382, c->second_material);
}

// Asks for a material in place of the key's ("library\\name"); no preview follows.
void choose_material(HWND page, WCHAR** key, int shown_id) {
  WCHAR library[OV3_LIB_NAME_CHARS] = {}, name[OV3_LIB_KEY_CHARS] = {};
  // A key that is too long for the buffers or can't be split opens the browser with nothing
  // chosen, not with half a name.
  if (*key && u16len(*key) < OV3_LIB_KEY_CHARS && !ov_split_fullkey(*key, library, name)) library[0] = name[0] = 0;
  // Cancelling, or leaving without a name, keeps the old key.
  if (!ov_browse_material(page, name, library) || !name[0]) return;
  // The literal stands for two backslashes in the finished key, so library Trees and name Bark are
  // joined with both between them.
  const std::u16string full = std::u16string(library) + u"\\\\" + name;
  WCHAR* made = ov_dupestring(full.c_str());
  if (!made) return;
  // The old key is freed only once the new string exists, so a failed allocation leaves the
  // component with a usable key.
  ov_free(*key);
  *key = made;
  show_key(page, shown_id, made);
}

INT_PTR CALLBACK settings_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, leaf_component() ? 633 : 623)) return TRUE;
  _OV3_PLANT_COMPONENT* c = component();
  if (!c) return FALSE;
  if (message == WM_INITDIALOG) {
    init_page(page);
    // The page opens on the season that the previewer shows. This must come before the combo box
    // and the season's controls are filled, because they read count.
    c->count = ov_plant_previewer_season();
    ov_init_season_popdown(GetDlgItem(page, IDC_OV_PLANT_SEASON), edited_season(c), 0);
    if (leaf_component()) {
      HWND kinds = GetDlgItem(page, 1463);
      SendMessageW(kinds, CB_RESETCONTENT, 0, 0);
      for (int i = 0; i < 3; ++i) ov_add_combo_box_item(kinds, ov_get_message(nullptr, kLeafTypeTexts + i));
      // A stored kind outside the three choices selects the nearest one; the component itself
      // isn't changed by that.
      SendMessageW(kinds, CB_SETCURSEL, WPARAM(std::clamp(int(c->part_kind), 0, 2)), 0);
    }
    show_season_part(page);
    show_material_part(page);
  }
  // Read after the initialisation above, which may have changed the season, so the handlers bind
  // to the right entries of the arrays.
  const int s = edited_season(c);
  int presence_ids[2] = {1412, 1413};
  if (float_msg_handler(page, message, wparam, lparam, presence_ids, &c->season_presence[s], 0, 1)) return changed();
  // These bits decide which controls are visible, so the page is refreshed. No picture is
  // requested here, and the same goes for choosing materials.
  if (toggle_msg_handler(page, message, wparam, lparam, 1245, bits(&c->season_flags[s]), 1) ||
      toggle_msg_handler(page, message, wparam, lparam, 1427, bits(&c->season_flags[s]), 2)) {
    show_season_part(page);
    return TRUE;
  }
  if (toggle_msg_handler(page, message, wparam, lparam, 1425, bits(&c->flags), OV3_PLANT_SECOND_MATERIAL)) {
    show_material_part(page);
    return TRUE;
  }
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  switch (id) {
    case 1265: choose_material(page, &c->material, 1381); return TRUE;
    case 1266: choose_material(page, &c->second_material, 1382); return TRUE;
    case 1430: choose_material(page, &c->season_material[s], 1429); return TRUE;
    case 1268: choose_material(page, &c->season_second_material[s], 1384); return TRUE;
    case IDC_OV_PLANT_SEASON: {
      if (code != CBN_SELCHANGE) return FALSE;
      const int season = int(SendMessageW(GetDlgItem(page, id), CB_GETCURSEL, 0, 0));
      if (season < 0) return TRUE;
      // Set before the page is refreshed, as show_season_part takes the season from this field.
      c->count = season;
      show_season_part(page);
      // The previewer has to know the season before changed asks for the picture, or the pass
      // could still draw the old one.
      ov_plant_previewer_set_season(season);
      // The editor's own list follows. CB_SETCURSEL sends no CBN_SELCHANGE, so this doesn't come
      // back as another change.
      if (HWND editor = ov_plant_editor_window())
        SendMessageW(GetDlgItem(editor, IDC_OV_PLANT_SEASON), CB_SETCURSEL, WPARAM(season), 0);
      return changed();
    }
    case 1463: {
      if (code != CBN_SELCHANGE) return FALSE;
      const int kind = int(SendMessageW(GetDlgItem(page, id), CB_GETCURSEL, 0, 0));
      // With no selection the kind is left as it was.
      if (kind >= 0) c->part_kind = kind;
      return changed();
    }
  }
  return FALSE;
}

// ---- Geometry of a leaf ----------------------------------------------------------------------------

// The shape decides which sizes apply: one size for the round shapes, two for the others.
void show_shape(HWND page, int shape) {
  // The numbers are the stored values of kShapes: disk, sphere and hemisphere are round; cone, cup
  // and flare are solid; the two plates and the planar leaf are the rest.
  const bool round = shape == 2 || shape == 11 || shape == 12;
  const bool solid = shape == 10 || shape == 13 || shape == 14;
  for (int id : {1206, 1210, 1403, 1404, 1407}) show(page, id, !round);
  for (int id : {1405, 1406, 1408}) show(page, id, round);
  show(page, 1009, true);
  show(page, 1211, true);
  if (!round) {
    // The solid shapes take texts 4780 and 4781 as labels and the flat ones 4782 and 4783. A round
    // shape needs one label and uses 4781.
    const int first = solid ? kSizeLabelTexts : kSizeLabelTexts + 2;
    ov_SetWindowText(GetDlgItem(page, 1210), ov_get_message(nullptr, first));
    ov_SetWindowText(GetDlgItem(page, 1211), ov_get_message(nullptr, first + 1));
  } else {
    ov_SetWindowText(GetDlgItem(page, 1211), ov_get_message(nullptr, kSizeLabelTexts + 1));
  }
  // Only the bent plate is made of sections.
  for (int id : {1349, 1330, 1362, 1329, 1361, 1401, 1402, 1399}) EnableWindow(GetDlgItem(page, id), shape == 1);
}

void show_picture(HWND page, const _OV3_BITMAP* bitmap) {
  // The 32 extra characters leave room for the two dimensions after the text from the table.
  // Without a bitmap the text stays empty and clears the old size.
  WCHAR text[OV3_KEYED_TEXT_CHARS + 32] = {};
  if (bitmap)
    u16snprintf(text, OV3_KEYED_TEXT_CHARS + 32, u"%s %i x %i", ov_get_message(nullptr, kPictureSizeText), bitmap->width,
                bitmap->height);
  ov_SetWindowText(GetDlgItem(page, IDC_OV_PANEL_SIZE), text);
  HWND path = GetDlgItem(page, IDC_OV_PANEL_PATH);
  ov_SetWindowText(path, g_panel.file.path);
  const int length = lstrlenW(g_panel.file.path);
  // With the caret at the end and scrolled into view, a long path shows its file name and not just
  // its first folders.
  SendMessageW(path, EM_SETSEL, WPARAM(length), LPARAM(length));
  SendMessageW(path, EM_SCROLLCARET, 0, 0);
  InvalidateRect(GetDlgItem(page, IDC_OV_PANEL_PREVIEW), nullptr, FALSE);
}

void choose_picture(HWND page, _OV3_PLANT_COMPONENT* c) {
  _OV3_BITMAP* chosen = nullptr;
  if (!ov_ui_select_bitmap_ex(page, &g_panel.file, &chosen, ov_plant_leaf_bitmap_folder(), 2, &g_leaf_bitmaps)) return;
  // The bitmap is not freed through this pointer; it goes with the g_leaf_bitmaps list when the
  // picture is cleared or the sheet closes.
  g_leaf_image.bitmap = chosen;
  WCHAR* name = ov_dupestring(g_panel.file.path);
  if (name) {
    // The component's name is replaced only after the new string has been made, so it never points
    // to freed text.
    ov_free(c->part_bitmap);
    c->part_bitmap = name;
  }
  show_picture(page, chosen);
}

void clear_picture(HWND page, _OV3_PLANT_COMPONENT* c) {
  ov_free(c->part_bitmap);
  c->part_bitmap = nullptr;
  g_panel.file.path[0] = 0;
  // Dropped before its list is freed, so the panel can't draw from a bitmap that is gone.
  g_leaf_image.bitmap = nullptr;
  ov_free_bitmap_list(g_leaf_bitmaps);
  g_leaf_bitmaps = nullptr;
  show_picture(page, nullptr);
}

INT_PTR CALLBACK leaf_geometry_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 632)) return TRUE;
  _OV3_PLANT_COMPONENT* c = component();
  if (!c) return FALSE;
  if (message == WM_INITDIALOG) {
    init_page(page);
    place_sheet(page);
  }
  if (bitmap_msg_handler_ex(page, message, wparam, lparam, IDC_OV_PANEL_PREVIEW, &g_panel)) return TRUE;
  if (toggle_msg_handler(page, message, wparam, lparam, 1506, bits(&c->flags), OV3_PLANT_TEXTURE_FRAME)) return changed();
  // Handled apart from the other values because a new shape also changes which size controls are
  // shown and enabled.
  if (choice_handler(page, message, wparam, 1397, kShapes, 9, &c->shape_kind)) {
    show_shape(page, c->shape_kind);
    return changed();
  }
  // Pairs 1403, 1404 and 1405, 1406 both edit the size variation. show_shape shows the second pair
  // for round shapes and the first for the others, so one of them is visible at a time.
  int count_ids[2] = {1349, 1330}, strength_ids[2] = {1362, 1329}, variation_ids[2] = {1403, 1404},
      round_variation_ids[2] = {1405, 1406}, offset_var_ids[2] = {1363, 1364};
  // The sizes can't go below 0.00001, so a leaf edited here never loses its extent, while the
  // stalk's offset may be negative. At WM_INITDIALOG the chain loads the controls and goes on to
  // show_shape.
  if (integer_msg_handler(page, message, wparam, lparam, count_ids, &c->segment_counts[0], 2, 64) ||
      float_msg_handler(page, message, wparam, lparam, strength_ids, &c->bend_strength, 0, 1) ||
      bend_handler(page, message, wparam, &c->bend_mode) ||
      float_msg_handler(page, message, wparam, lparam, variation_ids, &c->part_size_variation, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, round_variation_ids, &c->part_size_variation, 0, 1) ||
      float_msg_handler(page, message, wparam, lparam, offset_var_ids, &c->stalk_offset_variation, 0, 1) ||
      scalar_msg_handler_ex(page, message, wparam, lparam, 1206, &c->shape_size[1], 1.0, 0.00001, 100000) ||
      scalar_msg_handler_ex(page, message, wparam, lparam, 1009, &c->shape_size[0], 1.0, 0.00001, 100000) ||
      scalar_msg_handler_ex(page, message, wparam, lparam, 1409, &c->stalk_offset, 1.0, -100000, 100000))
    return changed();
  if (message == WM_INITDIALOG) {
    show_shape(page, c->shape_kind);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    if (LOWORD(wparam) == 1264) {
      choose_picture(page, c);
      // Asked for even if the user cancelled the choice; the picture is then merely drawn again.
      return changed();
    }
    if (LOWORD(wparam) == 1115) {
      clear_picture(page, c);
      return changed();
    }
  }
  return FALSE;
}

// The leaf's picture path: a name with a drive or a folder as it stands, a bare name in the leaf
// pictures' folder, none empty; the picture is read when there is one.
void prepare_picture(const _OV3_PLANT_COMPONENT* c) {
  // Clears whatever an earlier sheet left, so a leaf without a picture starts with an empty path
  // and no bitmap.
  std::memset(&g_panel, 0, sizeof g_panel);
  std::memset(&g_leaf_image, 0, sizeof g_leaf_image);
  g_panel.image = &g_leaf_image;
  const WCHAR* name = c->part_bitmap;
  if (!name || !name[0]) return;
  bool placed = false;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u':' || *p == u'\\' || *p == u'/') placed = true;
  // The folder and the name are joined with nothing between, so the folder has to end in its
  // separator. A name such as oak.bmp gets the folder, while maps/oak.bmp is taken as it is.
  const std::u16string path = placed ? std::u16string(name) : std::u16string(ov_plant_leaf_bitmap_folder()) + name;
  // A path longer than the field is cut to fit and still ends in a zero.
  lstrcpynW(g_panel.file.path, path.c_str(), OV3_IMAGE_PATH_CHARS);
  // The reader gets a copy, so whatever it does to its request can't change the path the panel
  // shows.
  _OV3_IMAGE_FILE request = g_panel.file;
  g_leaf_image.bitmap = ov_read_bitmap(&request, &g_leaf_bitmaps);
}

void release_picture() {
  g_leaf_image.bitmap = nullptr;
  ov_free_bitmap_list(g_leaf_bitmaps);
  g_leaf_bitmaps = nullptr;
  // The preview is a GDI object outside the bitmap list, so it needs its own deletion before the
  // panel is cleared.
  if (g_panel.preview) DeleteObject(g_panel.preview);
  std::memset(&g_panel, 0, sizeof g_panel);
}

}  // namespace

// The pages write straight into the edited plant, so the copy made first is the only way back.
// Returns 1 when the changes are kept, and 0 when they are cancelled or the sheet can't be opened.
OV3_API int ov_plant_component_sheet(HWND editor) {
  _OV3_PLANT* plant = ov_plant_editor_plant();
  _OV3_PLANT_COMPONENT* selected = ov_plant_editor_selected();
  if (!plant || !selected) return 0;
  _OV3_PLANT_COMPONENT* backup_selected = nullptr;
  _OV3_PLANT* backup = ov_dupe_plant_def(plant, selected, &backup_selected);
  // Without a copy Cancel couldn't be honoured, so the sheet isn't opened at all.
  if (!backup) return 0;
  const bool leaf = selected->flags & OV3_PLANT_PART;
  // Must be done before the sheet opens, because the leaf page shows the panel's path and picture
  // as it starts.
  if (leaf) prepare_picture(selected);
  const _OV3_PROP_PAGE segment_pages[3] = {
      {u"^^4503Geometry", geometry_page, &ov_resource_module, IDD_OV_PLANT_GEOMETRY, 0},
      {u"^^4504Branching", branching_page, &ov_resource_module, IDD_OV_PLANT_BRANCHING, 0},
      {u"^^4505Settings", settings_page, &ov_resource_module, IDD_OV_PLANT_SETTINGS, 0}};
  const _OV3_PROP_PAGE leaf_pages[3] = {
      {u"^^4503Geometry", leaf_geometry_page, &ov_resource_module, IDD_OV_PLANT_LEAF_GEOMETRY, 0},
      {u"^^4504Branching", branching_page, &ov_resource_module, IDD_OV_PLANT_BRANCHING, 0},
      {u"^^4505Settings", settings_page, &ov_resource_module, IDD_OV_PLANT_SETTINGS, 0}};
  const INT_PTR result = ov_PropertySheetEx(leaf ? leaf_pages : segment_pages, 3, editor,
                                            ov_get_message(nullptr, leaf ? kLeafTitle : kSegmentTitle), kSheetFlags, 0,
                                            nullptr);
  // Done however the sheet was closed. The component keeps only the picture's name, so the bitmaps
  // read for the sheet can go.
  if (leaf) release_picture();
  if (result > 0) {
    free_plant(backup);
    return 1;
  }
  // The copy made before the sheet takes the edited definition's place; the previewer draws
  // copies of its own, so the edited one can go at once.
  ov_plant_editor_replace(backup, backup_selected);
  // Freed only after the editor has been given the copy and its matching selection, so the editor
  // isn't left with the old plant. From here on the backup must not be freed.
  free_plant(plant);
  request();
  return 0;
}
