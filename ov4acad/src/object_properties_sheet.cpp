// The object properties sheet: the selection's render properties read into one module record
// (request 300), edited in place by the main, meshing, mapping, decals and self-luminance pages, and
// written to every entity (request 301) when the sheet ends with OK. For several entities a value
// that differs is shown mixed and, left so, stays each entity's own.
#include "ov4acad/object_properties_sheet.h"

#include "aced.h"
#include "host_parts.h"
#include "render_windows.h"
#include "ov3/colour.h"
#include "ov3/colour_controls.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/decal.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/geometry_utils.h"
#include "ov3/host_callbacks.h"
#include "ov3/material_browser.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/prsht.h>
#include <win32/text.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Runs a tabbed property dialog over one shared record. The entry function zeroes the record, has
// the host fill it, sets up the mapping controls and opens the sheet; a positive result sends the
// record back, and its lists are freed afterwards. The page procedures write edits straight into
// the record together with mixed and change masks, so a page can be rebuilt from the record alone.
// The mapping controls must be prepared after the record is filled, because they copy its scales
// and point into it.
ac_object_properties g_rec;
int g_last_circle_resolution = 16;  // the last custom resolution typed, for the session
int g_resolution_edit = 16;         // what the resolution edit shows
double g_break_radians = 0;         // what the break-angle edit shows
// A working copy of the three mapping scales, which scales_changed copies back to the record.
// g_plane works the other way: it holds pointers to the record's z axis and rotation, so its edits
// land there directly.
_OV3_SCALE_CONTROL g_scale;
_OV3_REF_PLANE g_plane;

constexpr double kAxisTolerance = 0.0001;
constexpr double kQuarterTurn = 0.785398163375;     // 45 degrees as the angle edit reads them
// Three times kQuarterTurn, or 135 degrees. Its cosine is about -0.7071, so the stored value
// differs from both -1 (inherit) and 1 (flat), which the meshing page treats as special cases.
constexpr double kThreeQuarters = 2.356194490125;   // the mixed radio's stand-in angle
constexpr double kMaxBreak = 135 * OV3_RADIANS_PER_DEGREE;
constexpr float kMinScale = 0.000001f;
constexpr uint32_t kAllBits = 0xffffffffu;

using ov_items::enable;
using ov_items::show;
void check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
// Gates the mixed states: with a single object the pages offer no mixed entry, radio or third
// check state, whatever the mixed masks hold.
bool several() { return g_rec.several_objects != 0; }
LRESULT combo_index(HWND page, int id) { return SendMessageW(GetDlgItem(page, id), CB_GETCURSEL, 0, 0); }
const WCHAR* text(int n) { return ac_text(n); }

// ---- Three-state switches -----------------------------------------------------------------------

// A check box over one bit: the value mask, the lacks mask (the bit is clear on some entity) and
// the change mask; an inverted box is checked while the bit is clear.
struct Switch {
  int id;
  uint32_t bit;
  uint32_t* value;
  uint32_t* lacks;
  uint32_t* change;
  bool inverted;
};

// Mixed means the bit is in both the value mask and the lacks mask: some entity has it and some
// entity lacks it. Then the box becomes three-state so the user can return to mixed; otherwise it
// is set back to two states and the third cannot be reached by clicking.
void switch_start(HWND page, const Switch& s) {
  HWND box = GetDlgItem(page, s.id);
  if (several() && (*s.value & s.bit) && (*s.lacks & s.bit)) {
    SendMessageW(box, BM_SETSTYLE, BS_AUTO3STATE, TRUE);
    SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    return;
  }
  SendMessageW(box, BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
  check(page, s.id, ((*s.value & s.bit) != 0) != s.inverted);
}

// The automatic check box styles have already moved the box on when the click arrives, so the
// state read here is the new one. The indeterminate state takes the bit out of the change mask and
// puts it back into both value and lacks, which is just what switch_start recognises as mixed.
void switch_clicked(HWND page, const Switch& s) {
  LRESULT state = SendMessageW(GetDlgItem(page, s.id), BM_GETCHECK, 0, 0);
  // Turns the box state into the bit state. For the inverted mesh switch a newly checked box
  // becomes "unchecked" here, and the branch below then clears the bit; the mixed state has no
  // opposite and passes through.
  if (s.inverted && state != BST_INDETERMINATE) state = state == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (state == BST_UNCHECKED) {
    *s.value &= ~s.bit;
    *s.change |= s.bit;
    *s.lacks |= s.bit;
  } else if (state == BST_CHECKED) {
    *s.value |= s.bit;
    *s.change |= s.bit;
    *s.lacks &= ~s.bit;
  } else {
    *s.change &= ~s.bit;
    *s.value |= s.bit;
    *s.lacks |= s.bit;
  }
}

// Lets a signed record field serve as a mask in Switch. Viewing an int as its unsigned counterpart
// is allowed by the aliasing rules, and the reference keeps writes going to the record.
uint32_t& bits(int32_t& word) { return reinterpret_cast<uint32_t&>(word); }

Switch flag_switch(int id, uint32_t bit) { return {id, bit, &g_rec.flags, &g_rec.flags_mixed, &g_rec.clear_mask, false}; }

// The array is static because callers keep the pointer after the return. Each call fills it with
// the same values, the masks being fixed addresses in g_rec. The size 9 is repeated in the loops
// of init_main_page and main_page and must change with the table.
const Switch* main_switches() {
  static Switch s[9];
  const std::pair<int, uint32_t> table[9] = {
      {1106, OV4_OBJ_PAGE_BIT},         {1102, OV4_OBJ_NO_RAD_RECEIVE},    {1101, OV4_OBJ_NO_RAD_EMIT},
      {1096, OV4_OBJ_NO_RAD_SHADOW},    {1097, OV4_OBJ_NO_RT_SHADOW},      {1100, OV4_OBJ_RAYTRACE_ONLY},
      {1098, OV4_OBJ_NO_PORTAL_SHADOW}, {1099, OV4_OBJ_NO_OWN_LIGHT_SHADOW}, {1105, OV4_OBJ_NO_OWN_LIGHT_RECEIVE},
  };
  for (int i = 0; i < 9; ++i) s[i] = flag_switch(table[i].first, table[i].second);
  return s;
}

Switch mesh_switch() {
  return {1267, 0x1, &bits(g_rec.value_3020), &bits(g_rec.meshing_mixed), &bits(g_rec.meshing_write_mask), true};
}

// Hides the sheet while the user works in the drawing; the control window takes input unless a
// dialog session runs.
struct SheetHidden {
  // Takes a page and hides its parent, the sheet. The pick methods hold this object in an inner
  // block, so the sheet is visible again before they refresh any controls, and also when the pick
  // fails.
  explicit SheetHidden(HWND page) : sheet(GetParent(page)) {
    ShowWindow(sheet, SW_HIDE);
    if (!ov4::render_window_flags().dialog_mode.load())
      if (HWND control = ov4::control_window_handle()) EnableWindow(control, TRUE);
  }
  ~SheetHidden() { ShowWindow(sheet, SW_SHOW); }
  HWND sheet;
};

// ---- Main page ------------------------------------------------------------------------------------

constexpr int kTransparency = 1179, kMaterialKind = 1249, kMaterialButton = 1264, kMaterialText = 1257;
constexpr uint32_t kKindBits = OV4_OBJ_SOLID | OV4_OBJ_TRANSPARENT;

// True if the bit is set in the combined entity bits and not marked as differing. A bit found on
// just part of the selection gives false.
bool every_entity(int32_t bit) { return (g_rec.entity_bits & bit) && !(g_rec.entity_bits_mixed & bit); }

// Sets (on) or clears a flag bit on every entity.
void set_flag(uint32_t bit, bool on) {
  // Leaves the bit in exactly one of flags and flags_mixed, so neither switch_start nor
  // transparency_mixed can take it for mixed afterwards. A cleared bit goes into flags_mixed
  // because that mask records the entities lacking it.
  if (on) {
    g_rec.flags |= bit;
    g_rec.flags_mixed &= ~bit;
  } else {
    g_rec.flags &= ~bit;
    g_rec.flags_mixed |= bit;
  }
  g_rec.clear_mask |= bit;
}

// One of the two kind bits being both present and lacking is enough. With one solid and one plain
// entity the solid bit is in both masks, so the mixed entry is offered.
bool transparency_mixed() { return several() && (g_rec.flags & g_rec.flags_mixed & kKindBits); }

void show_material(HWND page) {
  WCHAR shown[600];
  // Three cases: an assignment that is not explicit shows nothing and disables the button, an
  // explicit one without a name shows a fixed text, and a named one shows library and name.
  if (g_rec.material_assignment != OV4_MATERIAL_EXPLICIT) {
    shown[0] = 0;
  } else if (!g_rec.material_name[0]) {
    ac_copy_wstring(text(3474), shown, int(std::size(shown)));
  } else {
    const WCHAR* library = g_rec.material_library[0] ? g_rec.material_library : u"ORVISTA\\";
    u16snprintf(shown, std::size(shown), u"%s\\%s", library, g_rec.material_name);
  }
  SetDlgItemTextW(page, kMaterialText, shown);
  enable(page, kMaterialButton, g_rec.material_assignment == OV4_MATERIAL_EXPLICIT);
}

// The installed browser, else the core's, on buffers of the size they write; what comes back is
// cut to the record's fields.
int browse_material(HWND page) {
  WCHAR name[1024], library[1024];
  ac_copy_wstring(g_rec.material_name, name, int(std::size(name)));
  ac_copy_wstring(g_rec.material_library, library, int(std::size(library)));
  const ac_material_browser_fn hook = ac_material_browser();
  const int r = hook ? hook(name, library, page) : ov_material_library(name, library, page);
  // A result of zero or less leaves the record's material as it was, so the callers need no undo
  // after a cancelled browse.
  if (r > 0) {
    ac_copy_wstring(name, g_rec.material_name, int(std::size(g_rec.material_name)));
    ac_copy_wstring(library, g_rec.material_library, int(std::size(g_rec.material_library)));
  }
  return r;
}

// The material kinds in combo order after the mixed entry.
constexpr int32_t kKinds[] = {OV4_MATERIAL_BY_LAYER, OV4_MATERIAL_EXPLICIT, OV4_MATERIAL_BY_BLOCK};

void init_main_page(HWND page) {
  ov_center_window(GetParent(page));
  ov_init_window_text(page, ov4::string_table());
  ac_object_properties& r = g_rec;
  // A selection made up of solids has its kind fixed: the controls are disabled and the flags
  // forced, which also marks them as changed for the write. This must come before the switches and
  // the combo are filled below, since both are shown from these flags.
  if (every_entity(OV4_ENTITY_IS_SOLID)) {
    for (int id : {kTransparency, 1279, 1106}) enable(page, id, false);
    set_flag(OV4_OBJ_SOLID, true);
    set_flag(OV4_OBJ_TRANSPARENT | OV4_OBJ_PAGE_BIT, false);
  }
  if (every_entity(OV4_ENTITY_NOT_INSERT)) enable(page, 1271, false);
  for (int id : {1096, 1097, 1098, 1099, 1100, 1101, 1102, 1105, 1106, 1278}) show(page, id, true);
  show(page, 1277, false);
  const Switch* s = main_switches();
  for (int i = 0; i < 9; ++i) switch_start(page, s[i]);

  HWND kind = GetDlgItem(page, kTransparency);
  SendMessageW(kind, CB_RESETCONTENT, 0, 0);
  const bool mixed = transparency_mixed();
  // The mixed entry goes first and shifts the others by one. transparency_chosen recognises it by
  // a count of 4, so another kind in this list means changing that test as well.
  if (mixed) ov_add_combo_box_item(kind, text(3563));
  for (int n : {3560, 3561, 3562}) ov_add_combo_box_item(kind, text(n));
  const int selected = mixed ? 0 : (r.flags & OV4_OBJ_SOLID) ? 1 : (r.flags & OV4_OBJ_TRANSPARENT) ? 2 : 0;
  SendMessageW(kind, CB_SETCURSEL, WPARAM(selected), 0);
  // This control belongs to the solid kind alone. The line only disables, so it does not undo the
  // disabling done above for a selection of solids.
  if (!(r.flags & OV4_OBJ_SOLID)) enable(page, 1106, false);

  HWND material = GetDlgItem(page, kMaterialKind);
  SendMessageW(material, CB_RESETCONTENT, 0, 0);
  const bool material_mixed = several() && r.material_assignment == 0;
  if (material_mixed) ov_add_combo_box_item(material, text(3473));
  WCHAR name[OV3_KEYED_TEXT_CHARS];
  // The order of these three texts must match kKinds, because material_chosen uses the combo index
  // to look up the assignment there.
  for (const WCHAR* key : {u"^^3470By Layer", u"^^3471By Entity", u"^^3472By Block"}) {
    ov_get_string_from_table(ov4::string_table(), key, name);
    ov_add_combo_box_item(material, name);
  }
  // With no matching kind the entry stays -1, which leaves the combo without a selection.
  int entry = material_mixed ? 0 : -1;
  for (int i = 0; i < 3; ++i)
    if (!material_mixed && kKinds[i] == r.material_assignment) entry = i;
  SendMessageW(material, CB_SETCURSEL, WPARAM(entry), 0);
  show_material(page);
}

// Reduces the index to 0, 1 or 2 whether or not the mixed entry is present. Picking entry 2 of
// four gives 1: the solid bit is set, the transparent bit cleared and control 1106 enabled. Both
// bits are written each time, so the two kinds cannot remain set together.
void transparency_chosen(HWND page) {
  LRESULT i = combo_index(page, kTransparency);
  if (SendMessageW(GetDlgItem(page, kTransparency), CB_GETCOUNT, 0, 0) == 4) {
    if (i == 0) {  // the mixed entry: each entity keeps its kind
      g_rec.flags |= kKindBits;
      g_rec.flags_mixed |= kKindBits;
      g_rec.clear_mask &= ~kKindBits;
      return;
    }
    --i;
  }
  set_flag(OV4_OBJ_SOLID, i == 1);
  set_flag(OV4_OBJ_TRANSPARENT, i == 2);
  enable(page, 1106, i == 1);
}

void material_chosen(HWND page) {
  LRESULT i = combo_index(page, kMaterialKind);
  if (SendMessageW(GetDlgItem(page, kMaterialKind), CB_GETCOUNT, 0, 0) == 4) {
    if (i == 0) {
      // The mixed entry withdraws the change mark and leaves the assignment and name in the record
      // alone.
      g_rec.material_changed = 0;
      return;
    }
    --i;
  }
  if (i < 0 || i > 2) return;
  g_rec.material_changed = 1;
  g_rec.material_assignment = kKinds[i];
  // An explicit material needs a name, so the browser opens at once when there is none. If it is
  // cancelled, the assignment stays explicit and show_material displays the text for a missing
  // name.
  if (g_rec.material_assignment == OV4_MATERIAL_EXPLICIT && !g_rec.material_name[0]) {
    enable(page, kMaterialButton, true);
    browse_material(page);
  }
  show_material(page);
}

INT_PTR CALLBACK main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init_main_page(page);
    return TRUE;
  }
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 400)) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  if (code == CBN_SELCHANGE && id == kTransparency) return transparency_chosen(page), TRUE;
  if (code == CBN_SELCHANGE && id == kMaterialKind) return material_chosen(page), TRUE;
  if (code != BN_CLICKED) return FALSE;
  const Switch* s = main_switches();
  for (int i = 0; i < 9; ++i)
    if (s[i].id == id) return switch_clicked(page, s[i]), TRUE;
  if (id == kMaterialButton) {
    // Only a completed browse marks the material as changed; opening and cancelling the browser
    // does not.
    if (browse_material(page) > 0) {
      g_rec.material_changed = 1;
      show_material(page);
    }
    return TRUE;
  }
  if (id == 1277) {
    for (int k = 0; k < 9; ++k) show(page, s[k].id, true);
    show(page, 1278, true);
    show(page, 1277, false);
    return TRUE;
  }
  return FALSE;
}

// ---- Meshing page ---------------------------------------------------------------------------------

constexpr int kInherit = 1191, kFlat = 1192, kCustomAngle = 1196, kMixedAngle = 1532;
constexpr int kAngleIds[2] = {1268, 1011};
constexpr int kDefaultResolution = 1246, kCustomResolution = 1527, kMixedResolution = 1531;
constexpr int kResolutionIds[2] = {1528, 1529};

struct MeshLevel {
  int id;
  double first, second;  // keys 3024 and 3023
};
// The first number of a pair is kept in meshing[2] and the second in meshing[1]. init_meshing_page
// compares both exactly, so a level's radio lights up only for precisely these numbers.
constexpr MeshLevel kLevels[] = {{1349, 2.0, 0.004}, {1350, -1.0, -1.0}, {1193, 0.25, 0.00049}, {1194, 0.125, 0.00024}};
constexpr int kMixedLevel = 1195;

void show_angle(HWND page, bool on) {
  for (int id : {1455, 1268, 1011}) show(page, id, on);
}
void show_resolution(HWND page, bool on) {
  for (int id : {1528, 1529, 1530}) show(page, id, on);
}
bool angle_active() { return g_rec.break_angle != -1 && !(g_rec.break_angle_mixed & 1); }

void refresh_angle(HWND page) {
  // The record keeps the cosine of the break angle while the edit works in radians: 0.7071 becomes
  // about 0.7854, or 45 degrees. The clamp matters because acos gives NaN for a value even
  // slightly outside -1 to 1.
  g_break_radians = std::acos(std::fmax(-1.0, std::fmin(1.0, g_rec.break_angle)));
  angle_msg_handler(page, WM_INITDIALOG, 0, 0, const_cast<int*>(kAngleIds), &g_break_radians, 0, kMaxBreak);
}
void refresh_resolution(HWND page) {
  integer_msg_handler(page, WM_INITDIALOG, 0, 0, const_cast<int*>(kResolutionIds), &g_resolution_edit, 4, 10000);
}

void init_meshing_page(HWND page) {
  ov_init_window_text(page, ov4::string_table());
  const ac_object_properties& r = g_rec;
  const bool angle_mixed = several() && (r.break_angle_mixed & 1);
  show(page, kMixedAngle, angle_mixed);
  // The stored cosine doubles as the choice. The edit's range ends at 135 degrees, whose cosine is
  // about -0.7071, so -1 is free to mean inherit. Flat is 1.0, the cosine of 0 degrees.
  const int angle_radio = angle_mixed ? kMixedAngle : r.break_angle == -1 ? kInherit : r.break_angle == 1.0 ? kFlat : kCustomAngle;
  for (int id : {kInherit, kFlat, kCustomAngle, kMixedAngle}) check(page, id, id == angle_radio);
  show_angle(page, angle_radio == kCustomAngle);
  refresh_angle(page);

  const bool resolution_mixed = several() && (r.circle_resolution_mixed & 1);
  show(page, kMixedResolution, resolution_mixed);
  const int resolution_radio = resolution_mixed ? kMixedResolution : r.circle_resolution == -1 ? kDefaultResolution : kCustomResolution;
  for (int id : {kDefaultResolution, kCustomResolution, kMixedResolution}) check(page, id, id == resolution_radio);
  show_resolution(page, resolution_radio == kCustomResolution);
  // A record value below 4, such as the -1 of the default choice, is no usable resolution, so the
  // edit is loaded with the last one typed: 24 shows as 24, while -1 shows 16 until another number
  // has been entered.
  g_resolution_edit = r.circle_resolution >= 4 ? r.circle_resolution : g_last_circle_resolution;
  refresh_resolution(page);

  const bool level_mixed = several() && r.meshing_mixed;
  show(page, kMixedLevel, level_mixed);
  // Stays 0 when the record's numbers match none of the levels, and then no level radio is
  // checked.
  int level = level_mixed ? kMixedLevel : 0;
  for (const MeshLevel& l : kLevels)
    if (!level && l.first == r.meshing[2] && l.second == r.meshing[1]) level = l.id;
  for (const MeshLevel& l : kLevels) check(page, l.id, l.id == level);
  check(page, kMixedLevel, level == kMixedLevel);
  switch_start(page, mesh_switch());
}

bool meshing_clicked(HWND page, int id) {
  ac_object_properties& r = g_rec;
  switch (id) {
    case kInherit:
    case kFlat:
      r.break_angle = id == kInherit ? -1.0 : 1.0;
      r.break_angle_mixed &= ~1;
      show_angle(page, false);
      return true;
    case kCustomAngle:
      // Starts at 45 degrees when there is no angle to continue from. Coming from Flat, the 1.0 is
      // kept and the edit opens at 0 degrees.
      if (r.break_angle == -1 || (r.break_angle_mixed & 1)) r.break_angle = std::cos(kQuarterTurn);
      r.break_angle_mixed &= ~1;
      refresh_angle(page);
      show_angle(page, true);
      return true;
    case kMixedAngle:
      r.break_angle = std::cos(kThreeQuarters);
      r.break_angle_mixed |= 1;
      show_angle(page, false);
      return true;
    case kDefaultResolution:
      r.circle_resolution = -1;
      r.circle_resolution_mixed &= ~1;
      show_resolution(page, false);
      return true;
    case kCustomResolution:
      r.circle_resolution = g_resolution_edit = g_last_circle_resolution;
      r.circle_resolution_mixed &= ~1;
      refresh_resolution(page);
      show_resolution(page, true);
      return true;
    case kMixedResolution:
      r.circle_resolution_mixed |= 1;
      show_resolution(page, false);
      return true;
    case kMixedLevel:
      r.meshing_mixed = 1;
      return true;
    default:
      break;
  }
  for (const MeshLevel& l : kLevels)
    if (l.id == id) {
      r.meshing_write_mask = int32_t(kAllBits);
      r.meshing_mixed = 0;
      r.meshing[2] = l.first;
      r.meshing[1] = l.second;
      return true;
    }
  if (id == 1267) {
    switch_clicked(page, mesh_switch());
    return true;
  }
  return false;
}

INT_PTR CALLBACK meshing_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init_meshing_page(page);
    return TRUE;
  }
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 401)) return TRUE;
  if (angle_active() &&
      angle_msg_handler(page, message, wparam, lparam, const_cast<int*>(kAngleIds), &g_break_radians, 0, kMaxBreak)) {
    g_rec.break_angle = std::cos(g_break_radians);
    return TRUE;
  }
  if (integer_msg_handler(page, message, wparam, lparam, const_cast<int*>(kResolutionIds), &g_resolution_edit, 4,
                          10000)) {
    g_rec.circle_resolution = g_last_circle_resolution = g_resolution_edit;
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED && meshing_clicked(page, LOWORD(wparam))) return TRUE;
  return FALSE;
}

// ---- Mapping page ---------------------------------------------------------------------------------

constexpr int kMappingType = 1179, kPickPoint = 1363, kThreePoints = 1469;
constexpr int kOffsetIds[3] = {1357, 1360, 1362};
constexpr int kPlacementIds[] = {1352, 1354, 1356, 1355, 1009, 1011, 1353, 1358, 1357, 1359, 1360, 1361, 1362, 1363,
                                 1364, 1374, 1029, 1375, 1030, 1376, 1031, 1351, 1365, 1366, 1367, 1368, 1469};
// The five mapping types take indices 0 to 4 and the mixed entry is added last, so an index equals
// its mapping_type without a shift. The main and self-luminance pages put theirs first and have to
// subtract one.
constexpr int kMixedMappingIndex = 5;

void show_placement(HWND page) {
  const int t = g_rec.mapping.mapping_type;
  // Type 0 and a mixed type have no placement to edit, so the whole group of controls is hidden
  // for them.
  const bool on = !(g_rec.mapping_mixed & 1) && t >= 1 && t <= 4;
  for (int id : kPlacementIds) show(page, id, on);
}

void refresh_plane(HWND page) { ov_ref_plane_message_handler(page, WM_INITDIALOG, 0, 0, &g_plane); }
void refresh_offset(HWND page) {
  point_msg_handler(page, WM_INITDIALOG, 0, 0, const_cast<int*>(kOffsetIds), g_rec.mapping.offset);
}

// Called once the z axis or rotation in the record may have changed. The host call comes first so
// that the controls are reloaded from the adjusted record.
void plane_changed(HWND page) {
  host_adjust_mapping_x_axis(&g_rec);
  refresh_plane(page);
}

void pick_axis(HWND page) {
  ac_two_points_request req{{text(3434), text(3435)}, {}};
  int ok;
  {
    SheetHidden hidden(page);
    ok = ac_host_request(16, &req);
  }
  // A failed pick keeps the old axis, yet plane_changed still runs, so the plane controls are
  // loaded again from the record.
  if (ok) std::memcpy(g_rec.mapping.z_axis, req.axis, sizeof req.axis);
  plane_changed(page);
}

void pick_three_points(HWND page) {
  ac_three_points_request req{{text(3441), text(3442), text(3443)}, {}, {}, {}, {}, {}};
  int ok;
  {
    SheetHidden hidden(page);
    ok = ac_host_request(15, &req);
  }
  if (!ok) return;
  ac_mapping_block& m = g_rec.mapping;
  std::memcpy(m.z_axis, req.normal, sizeof m.z_axis);
  std::memcpy(m.x_axis, req.x_axis, sizeof m.x_axis);
  std::memcpy(m.offset, req.points[0], sizeof m.offset);
  double dx[3], dy[3];
  // Needs the new z axis, copied just above. It yields two reference axes for that normal, and the
  // picked x axis is projected on them to find its angle: an x axis lying along dy gives 0 and 1,
  // so atan2 returns about 1.5708, a quarter turn.
  ov_make_axes(m.z_axis, dx, dy, kAxisTolerance);
  const double along_x = m.x_axis[0] * dx[0] + m.x_axis[1] * dx[1] + m.x_axis[2] * dx[2];
  const double along_y = m.x_axis[0] * dy[0] + m.x_axis[1] * dy[1] + m.x_axis[2] * dy[2];
  m.rotation = float(std::atan2(along_y, along_x));
  refresh_plane(page);
  refresh_offset(page);
}

void pick_offset(HWND page) {
  double point[3];
  int ok;
  {
    SheetHidden hidden(page);
    ok = control_pickpoint(u"Point:\n", point, 0);
  }
  if (!ok) return;
  std::memcpy(g_rec.mapping.offset, point, sizeof point);
  for (int i = 0; i < 3; ++i) {
    WCHAR shown[64];
    u16snprintf(shown, std::size(shown), u"%f", point[i]);
    SetDlgItemTextW(page, kOffsetIds[i], shown);
  }
  refresh_offset(page);
}

void scales_changed(HWND page) {
  for (int i = 0; i < 3; ++i) {
    // Written as a negated comparison so that NaN is caught along with zero and negative numbers.
    // A typed 0 or -2 becomes 0.000001, and the reload at the end shows the corrected value.
    if (!(g_scale.values[i] > kMinScale)) g_scale.values[i] = kMinScale;
    g_rec.mapping.scale[i] = float(g_scale.values[i]);
  }
  scale_control_msg_handler(page, WM_INITDIALOG, 0, 0, &g_scale);
}

void init_mapping_page(HWND page) {
  ov_init_window_text(page, ov4::string_table());
  HWND type = GetDlgItem(page, kMappingType);
  SendMessageW(type, CB_RESETCONTENT, 0, 0);
  for (int n = 3436; n <= 3440; ++n) ov_add_combo_box_item(type, text(n));
  int selected = g_rec.mapping.mapping_type;
  if (several() && (g_rec.mapping_mixed & 1)) {
    ov_add_combo_box_item(type, text(3444));
    selected = kMixedMappingIndex;
  }
  SendMessageW(type, CB_SETCURSEL, WPARAM(selected), 0);
  show_placement(page);
}

INT_PTR CALLBACK mapping_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Does not return here: the plane, point and scale helpers below must see WM_INITDIALOG too in
  // order to load their controls. The test before the command handling then supplies the TRUE for
  // it.
  if (message == WM_INITDIALOG) init_mapping_page(page);
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 402)) return TRUE;
  switch (ov_ref_plane_message_handler(page, message, wparam, lparam, &g_plane)) {
    case 1: return plane_changed(page), TRUE;
    case 2: return pick_axis(page), TRUE;
    default: break;
  }
  if (point_msg_handler(page, message, wparam, lparam, const_cast<int*>(kOffsetIds), g_rec.mapping.offset)) return TRUE;
  if (const int r = scale_control_msg_handler(page, message, wparam, lparam, &g_scale)) {
    if (r > 0) scales_changed(page);
    return TRUE;
  }
  if (message != WM_COMMAND) return message == WM_INITDIALOG;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  if (id == kMappingType && code == CBN_SELCHANGE) {
    const LRESULT i = combo_index(page, kMappingType);
    if (i == kMixedMappingIndex) {
      // Both bits are set and cleared together; bit 0x1 is the one this page tests. mapping_type
      // is left alone, so the record still holds the last real type.
      g_rec.mapping_mixed |= 0x5;
    } else if (i >= 0) {
      g_rec.mapping_mixed &= ~0x5;
      g_rec.mapping.mapping_type = int32_t(i);
    }
    show_placement(page);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  if (id == kPickPoint) return pick_offset(page), TRUE;
  if (id == kThreePoints) return pick_three_points(page), TRUE;
  return FALSE;
}

// ---- Self-luminance page ----------------------------------------------------------------------------

constexpr int kLumType = 1271, kLumSwatch = 1275, kLumText = 1280;
constexpr int kLumIds[2] = {1272, 1273};  // edit, track bar

bool lum_mixed_entry(HWND page) { return SendMessageW(GetDlgItem(page, kLumType), CB_GETCOUNT, 0, 0) == 5; }

void show_luminance(HWND page) {
  WCHAR shown[64] = {};
  // The slider value is logarithmic: 0 gives 0, 0.5 gives about 172.21 and 1 gives 30000 cd/m2.
  // Subtracting 1 makes the scale start at zero. The other types show an empty text.
  if (g_rec.self_lum_type == 1)
    u16snprintf(shown, std::size(shown), u"%.5g cd/m2", std::pow(30001.0, double(g_rec.self_lum_value)) - 1.0);
  SetDlgItemTextW(page, kLumText, shown);
}

void show_lum_controls(HWND page) {
  const int t = g_rec.self_lum_type;
  for (int id : {1274, 1273, 1272, 1180}) enable(page, id, t != 0);
  show(page, kLumSwatch, t == 1 || t == 3);
  show_luminance(page);
}

void init_lum_page(HWND page) {
  ov_init_window_text(page, ov4::string_table());
  HWND type = GetDlgItem(page, kLumType);
  SendMessageW(type, CB_RESETCONTENT, 0, 0);
  int selected = g_rec.self_lum_type;
  if (several() && (g_rec.self_lum_mixed & 1)) {
    ov_add_combo_box_item(type, text(3403));
    // Type 0 disables the value controls while the choice is mixed. Index 0 selects the mixed
    // entry, which was added ahead of the real types.
    g_rec.self_lum_type = 0;
    selected = 0;
  }
  for (int n = 3404; n <= 3407; ++n) ov_add_combo_box_item(type, text(n));
  SendMessageW(type, CB_SETCURSEL, WPARAM(selected), 0);
  show_lum_controls(page);
}

// Puts a colour into the record while the picker is still open, so the swatch follows the choice.
// The page handle travels through user_data as an integer.
void colour_picked(INT_PTR page, _OV3_COLOR_REQUEST* request) {
  std::memcpy(g_rec.self_lum_colour, request->rgb, sizeof g_rec.self_lum_colour);
  InvalidateRect(GetDlgItem(reinterpret_cast<HWND>(page), kLumSwatch), nullptr, TRUE);
}

void pick_lum_colour(HWND page) {
  float before[3];
  std::memcpy(before, g_rec.self_lum_colour, sizeof before);
  RECT whole;
  GetWindowRect(page, &whole);
  _OV3_COLOR_REQUEST request{};
  std::memcpy(request.rgb, before, sizeof before);
  request.x = whole.right + 100;
  request.y = (whole.top + whole.bottom) / 2;
  request.callback = colour_picked;
  request.user_data = reinterpret_cast<INT_PTR>(page);
  // The callback may already have overwritten the record's colour, so a cancelled picker has to
  // put back the copy taken at the start.
  if (ov_color_picker(page, &request) <= 0) std::memcpy(g_rec.self_lum_colour, before, sizeof before);
  InvalidateRect(GetDlgItem(page, kLumSwatch), nullptr, TRUE);
}

INT_PTR CALLBACK lum_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) init_lum_page(page);
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 403)) return TRUE;
  if (track_edit_handler(page, message, wparam, lparam, &g_rec.self_lum_value, const_cast<int*>(kLumIds))) {
    g_rec.self_lum_changed = 1;
    show_luminance(page);
    return TRUE;
  }
  if (color_swatch_message_handler(page, message, wparam, lparam, kLumSwatch, g_rec.self_lum_colour, 0)) {
    g_rec.self_lum_changed = 1;
    return TRUE;
  }
  if (message != WM_COMMAND) return message == WM_INITDIALOG;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  if (id == kLumType && code == CBN_SELCHANGE) {
    LRESULT i = combo_index(page, kLumType);
    if (i < 0) return TRUE;
    if (lum_mixed_entry(page)) {
      // With the mixed entry present, index 0 drops the change mark and the rest are shifted:
      // entry 3 of five stores type 2.
      g_rec.self_lum_changed = i != 0;
      g_rec.self_lum_type = i == 0 ? 0 : int32_t(i - 1);
    } else {
      g_rec.self_lum_changed = 1;
      g_rec.self_lum_type = int32_t(i);
    }
    show_lum_controls(page);
    return TRUE;
  }
  if (id == kLumSwatch && code == BN_CLICKED) {
    g_rec.self_lum_changed = 1;
    pick_lum_colour(page);
    return TRUE;
  }
  return FALSE;
}

// ---- The sheet ------------------------------------------------------------------------------------

void prepare_mapping_controls() {
  g_scale = {};
  g_scale.count = 3;
  g_scale.edit_ids[0] = 1029, g_scale.edit_ids[1] = 1030, g_scale.edit_ids[2] = 1031;
  // Copies the scales, so this has to run after the host has filled the record.
  for (int i = 0; i < 3; ++i) g_scale.values[i] = g_rec.mapping.scale[i];
  g_scale.lock_id = 1351;
  g_scale.locked = 1;
  g_plane = {};
  g_plane.allow_other = 1;
  g_plane.combo_id = 1354;
  g_plane.normal_id = 1356;
  g_plane.normal = g_rec.mapping.z_axis;
  g_plane.angle_ids[0] = 1009, g_plane.angle_ids[1] = 1011;
  g_plane.angle = &g_rec.mapping.rotation;
}

void free_lists() {
  // The lists hang on the record, which is static and outlives the sheet. Clearing the pointers
  // keeps ac_sheet_record from handing out freed lists.
  if (g_rec.decals) ov_free_decal_list(g_rec.decals, 1);
  ac_free_wave_list(g_rec.waves);
  g_rec.decals = nullptr;
  g_rec.waves = nullptr;
}


int open_sheet(HWND parent) {
  int64_t* selection = ac_select_objects();
  // Both halves of the selection name being zero means nothing was selected, and there is no set
  // to free.
  if (!selection[0] && !selection[1]) return IDCANCEL;
  const INT_PTR r = ac_object_properties_sheet(parent, selection);
  acedSSFree(selection);
  // The name belongs to storage that ac_select_objects returned; zeroing it keeps the freed set
  // from being used again through that pointer.
  selection[0] = selection[1] = 0;
  return int(r);
}

}  // namespace

// Returns the record itself, not a copy, so what a caller changes through it is part of what OK
// sends to the host.
ac_object_properties& ac_sheet_record() { return g_rec; }

INT_PTR ac_object_properties_sheet(HWND parent, const ads_name selection) {
  std::memset(&g_rec, 0, sizeof g_rec);
  int32_t count = 0;
  if (acedSSLength(selection, &count) != RTNORM || count <= 0) return 0;
  g_rec.selection_count = count;
  g_rec.several_objects = count > 1;
  std::memcpy(g_rec.selection, selection, sizeof g_rec.selection);
  ac_host_request(300, &g_rec);
  // A single object has no differing values to preserve, so everything is marked for writing. For
  // several objects the masks stay as the host and the pages set them.
  if (!several()) {
    g_rec.clear_mask = kAllBits;
    g_rec.meshing_write_mask = int32_t(kAllBits);
    g_rec.material_changed = 1;
    g_rec.self_lum_changed = 1;
  }
  prepare_mapping_controls();
  static HINSTANCE resources;
  resources = ov4::resource_module();
  _OV3_PROP_PAGE pages[5] = {
      {u"^^3450Main   ", main_page, &resources, 152, 0},
      {u"^^3500Meshing", meshing_page, &resources, 278, 0},
      {u"^^3420Mapping", mapping_page, &resources, 292, 0},
      {u"^^3530Decals", ac_decals_page_proc, &resources, 320, 0},
      {u"^^3402Self-Luminance", lum_page, &resources, 293, 0},
  };
  int count_shown = 5;
  // Decals are edited for a single object only. The self-luminance page moves into their slot, and
  // the count of 4 drops the duplicate at the end.
  if (several()) {
    pages[3] = pages[4];
    count_shown = 4;
  }
  const INT_PTR result = ov_PropertySheetEx(pages, count_shown, parent, text(3399), PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW,
                                            0, ov4::string_table());
  // Must come before free_lists, because the record still points to the decal and wave lists.
  // Freeing happens on either outcome.
  if (result > 0) ac_host_request(301, &g_rec);
  free_lists();
  return result;
}

void ov4::install_object_properties_sheet(HostParts& parts) {
  enter_loop_dialog(parts, 8, open_sheet);
}
