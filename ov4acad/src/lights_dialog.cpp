// The lights dialog on the render windows' thread. It lists the drawing's lights (read anew at every
// refill) and the sun row, runs the light commands as host requests on the CAD thread, keeps the
// lighting zones in the module's zone list and writes them, with the sun flags, when it ends. With
// zones in use it shows one zone's lights at a time; lights are moved between zones by dragging
// their rows onto a zone of the tree.
#include "ov4acad/lights_dialog.h"

#include "host_parts.h"
#include "list_rows.h"
#include "radiosity_run.h"
#include "render_windows.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/light.h"
#include "ov3/light_library.h"
#include "ov3/light_sheets.h"
#include "ov3/lighting_library.h"
#include "ov3/memory.h"
#include "ov3/sunsky_data.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/light_group.h"
#include "ov4acad/light_placement.h"
#include "ov4acad/lights.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_files.h"
#include "ov4acad/units.h"
#include "ov4acad/zones.h"

#include <win32/commctrl.h>
#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/registry.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// End values of the dialog's own: the zones switch reopens it with the other template. They lie
// apart from -1, which is what a dialog that could not be made answers.
constexpr int kZonesOn = 1001;
constexpr int kZonesOff = 1002;

constexpr int kZonesTemplate = 127;
constexpr int kPlainTemplate = 1581;
constexpr int kZoneTemplate = 213;
constexpr int kWarningTemplate = 167;

// Controls.
constexpr int kEdit = 1147, kSelect = 1148, kDelete = 1149, kOff = 1150, kOn = 1151, kAmbient = 1152;
constexpr int kAttachButton = 1153, kNewZone = 1156, kDeleteZone = 1158, kEditZone = 1159;
constexpr int kList = 1175, kNewButton = 1176, kGroup = 1177, kZonesBox = 1180, kDaylightBox = 1246;
constexpr int kRadiosityBox = 1381, kTree = 1565;
constexpr int kZoneName = 1570, kZoneNameLabel = 1569, kZoneFactor = 1183, kZoneSpin = 1571;
constexpr int kNoWarning = 1189, kWarningText = 1240;

// Menus and cursors.
constexpr int kNewMenu = 140, kAttachMenu = 145, kZoneMenu = 214, kListMenu = 215;
constexpr int kOneLightCursor = 189, kLightsCursor = 192;

// Texts.
constexpr int kSunText = 2822, kOnText = 2823, kOffText = 2824, kFirstColumn = 2834;
constexpr int kNewZoneName = 7017, kDeleteZoneCaption = 7026, kDeleteZoneText = 7027;
constexpr int kDeleteCaption = 7028, kDeleteText = 7029;

// The render document's host flags.
constexpr int kReloadGeometry = 0x4;
constexpr int kReloadLights = 0x40;

// Light kinds and distributions.
constexpr int kPoint = 1, kRectangular = 2, kLinear = 3, kDistant = 4, kWindow = 5, kSpot = 6;
constexpr int kParallel = 1, kSpotCone = 2, kGoniometric = 4, kIsotropic = 5, kDiffuse = 6;

const WCHAR kMiscKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";
const WCHAR kWarningValue[] = u"WARNING_RADIOSITY";

// The dialog's state between openings while the module is loaded.
struct State {
  // Kept from one opening to the next. If the number no longer belongs to a zone, fill_tree puts
  // it back to 0, the main zone.
  int current = 0;          // the zone whose lights are listed
  // Bit 0 is the sun being on, bit 1 the daylight box. This is a working copy taken at the start;
  // the document gets it back only after the dialog has ended.
  int sun_flags = 0;        // the document's daylight flags while the dialog runs
  int sun_changed = 0;      // bit 0: write the flags back at the end
  int zones_changed = 0;
  // Owned here and replaced by every fill_list. The list's rows refer to it by 1-based position,
  // so a node pointer taken from it is good only until the next refill.
  ac_light_context* lights = nullptr;
  // The number of selected rows, counted from the list's change notices. It drives the row buttons
  // and the choice of drag cursor.
  int selected = 0;
  int no_warning = 0;
  ac_light shared{};        // the new light the commands fill
  ac_light edit{};          // the light a sheet edits
  // The tree's items of the zones, in list order, and whether the tree or list is being rebuilt.
  std::vector<std::pair<ac_zone*, HTREEITEM>> items;
  bool rebuilding = false;
  // Set while the rows are deleted, so that notify does not count the vanishing selection down.
  bool filling = false;
  bool dragging = false;
  // Loaded at the first drag: index 0 for one light, index 1 for several.
  HCURSOR cursors[2] = {nullptr, nullptr};
  // The slots are 0 for new lights, 1 for attaching, 2 for the zone tree and 3 for the list. popup
  // fills each at first use and keeps it.
  HMENU menus[4] = {nullptr, nullptr, nullptr, nullptr};
} g;

_OV3_DOCUMENT* current_doc() { return host_get_current_doc(); }
ac_zone_list* zones() { return ac_module_zones(); }
bool zones_on() { return (zones()->flags & 1) != 0; }

// The module holds its own copy of the current zone number, so the number is changed through here
// and not by assigning g.current.
void set_current(int number) {
  g.current = number;
  ac_set_current_light_zone(number);
}

using ov_items::enable;
// A control the template does not have counts as disabled.
bool enabled(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c && IsWindowEnabled(c);
}

void mark(int flags) {
  if (_OV3_DOCUMENT* doc = current_doc()) ov_document_set_flags(doc, flags, true);
}

// A request that changes light blocks or settings: the reactor is told to look away meanwhile.
int quiet_request(int code, void* arg) {
  ac_ignore_changes(1);
  const int r = ac_host_request(code, arg);
  ac_ignore_changes(0);
  return r;
}

void enable_control_window(BOOL on) {
  // The host may not have filled in this part; then nothing happens.
  if (ov4::host_parts().enable_control_window) ov4::host_parts().enable_control_window(on);
}

// A request for which the user works in the drawing: the dialog steps aside, the control window and
// (with front) the CAD main window take input until it is done.
int hand_over(HWND dialog, int code, void* arg, bool front, bool quiet = false) {
  enable_control_window(TRUE);
  ShowWindow(dialog, SW_HIDE);
  if (front) {
    HWND main = ov4::cad_main_window();
    // A disabled window takes no keyboard or mouse input, so the main window is enabled before it
    // is brought to the front.
    EnableWindow(main, TRUE);
    SetForegroundWindow(main);
  }
  // With quiet unset the reactor hears the request, unless the caller has already put it to sleep,
  // as edit_and_store does around its call.
  const int r = quiet ? quiet_request(code, arg) : ac_host_request(code, arg);
  ShowWindow(dialog, SW_SHOW);
  enable_control_window(FALSE);
  return r;
}

// ---- Light records --------------------------------------------------------------------------------

_OV3_GONIOMETRY* copy_goniometry(const _OV3_GONIOMETRY* g) {
  // The first call has no buffer and asks for the size alone; the second fills a buffer of that
  // size. A size of zero or less gives no distribution.
  const int32_t n = ac_goniometry_bytes(g, nullptr);
  if (n <= 0) return nullptr;
  std::vector<BYTE> bytes(static_cast<size_t>(n));
  ac_goniometry_bytes(g, bytes.data());
  return ac_goniometry_from_bytes(bytes.data(), n);
}

// A copy of a node that owns its own distributions, outside any list.
ac_light_context* copy_node(const ac_light_context* c) {
  auto* n = static_cast<ac_light_context*>(ov_calloc(1, sizeof(ac_light_context)));
  *n = *c;
  // The structure copy has also taken over the source's link and both distribution pointers. All
  // three are replaced here; otherwise the two nodes would share distributions and the copy would
  // still lead into the source's list.
  n->next = nullptr;
  n->light.core.Goniometry = copy_goniometry(c->light.core.Goniometry);
  n->luminaire_goniometry = copy_goniometry(c->luminaire_goniometry);
  return n;
}

ac_light_context* new_node(const ac_light& light, int marker) {
  auto* n = static_cast<ac_light_context*>(ov_calloc(1, sizeof(ac_light_context)));
  n->mode = marker;
  n->light = light;
  // The node gets its own distribution, so freeing the node leaves the light it was made from
  // intact.
  n->light.core.Goniometry = copy_goniometry(light.core.Goniometry);
  return n;
}

// The light at a 1-based position of the whole light list.
ac_light_context* light_at(LPARAM position) {
  // Position 1 is the head and position 3 is reached after two steps. Position 0, the sun row's,
  // gives null, as does a position past the end.
  ac_light_context* c = g.lights;
  for (LPARAM i = 1; c && i < position; ++i) c = c->next;
  return position > 0 ? c : nullptr;
}

int type_text(const _OV3_LIGHT& l) {
  // The order of the tests matters: the first match names the light. A rectangular light with a
  // goniometric distribution reads 2830 and not 2831, because the distribution is looked at before
  // the shape.
  if (l.Type == kWindow) return 2826;
  if (l.Type == kDistant) return 2827;
  if (l.Type == AC_LIGHT_TYPE_LUMINAIRE) return 2828;
  if (l.Distribution == kSpotCone) return 2829;
  if (l.Distribution == kGoniometric) return 2830;
  if (l.Type == kRectangular) return 2831;
  if (l.Type == kLinear) return 2832;
  return 2833;
}

// The core's sheet that fits the light: 0 after Cancel.
int light_sheet(HWND parent, _OV3_LIGHT* l) {
  _OV3_DOCUMENT* doc = current_doc();
  // The kinds with a sheet of their own come first, then the goniometric distribution, which wins
  // over a linear or rectangular shape. Whatever is left gets the point light sheet.
  if (l->Type == AC_LIGHT_TYPE_LUMINAIRE) return ov_luminaire(doc, parent, l);
  if (l->Type == kDistant) return ov_distant_light(doc, parent, l);
  if (l->Type == kWindow) return ov_window_light(doc, parent, l);
  if (l->Distribution == kGoniometric) return ov_goniometric_light(doc, parent, l);
  if (l->Type == kLinear) return ov_linear_light(doc, parent, l);
  if (l->Distribution == kSpotCone) return ov_spot_light(doc, parent, l);
  if (l->Type == kRectangular) return ov_rectangular_light(doc, parent, l);
  return ov_point_light(doc, parent, l);
}

// The group-edit record that writes each listed light's zone number.
ac_light_group_edit zone_change(ac_light_context* list) {
  ac_light_group_edit e{};
  // The zone is the one change flagged. The factors and the filter are set to the neutral 1, and
  // the list stays the caller's to free.
  e.flags = AC_GROUP_ZONE;
  e.output_factor = e.beam_factor = 1.0f;
  e.filter[0] = e.filter[1] = e.filter[2] = 1.0f;
  e.lights = list;
  return e;
}

// ---- The zone tree ---------------------------------------------------------------------------------

ac_zone* current_zone() {
  // This searches the items of the last fill_tree and not the zone list itself, so after a change
  // to the zones the tree must be refilled before the answer can be relied on.
  for (auto& [zone, item] : g.items)
    if (zone->id == g.current) return zone;
  return nullptr;
}
HTREEITEM item_of(const ac_zone* zone) {
  for (auto& [z, item] : g.items)
    if (z == zone) return item;
  return nullptr;
}

void enable_zone_buttons(HWND dialog) {
  enable(dialog, kEditZone, true);
  // The main zone, number 0, can be edited but not deleted.
  enable(dialog, kDeleteZone, g.current != 0);
}

void fill_tree(HWND dialog) {
  // The items hold zone pointers, so they are dropped first: delete_zone calls this just after
  // freeing a zone. The plain template has no tree; the items are then still listed, with null
  // handles, so that current_zone works there too.
  g.items.clear();
  HWND tree = GetDlgItem(dialog, kTree);
  // The deletion's selection notices must not move the current zone.
  g.rebuilding = true;
  if (tree) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  for (ac_zone* z = zones()->zones; z; z = z->next) {
    HTREEITEM item = nullptr;
    if (tree) {
      WCHAR text[600];
      // A zone named Hall with factor 0.5 reads "Hall (0.50)". The buffer holds the longest name
      // of 511 characters with 88 to spare for the factor.
      u16snprintf(text, 600, u"%s (%.2f)", z->name, double(z->dimmer));
      TVINSERTSTRUCTW ins{};
      ins.hParent = TVI_ROOT;
      ins.hInsertAfter = TVI_LAST;
      ins.item.mask = TVIF_TEXT | TVIF_PARAM;
      ins.item.pszText = text;
      // The item carries the zone's address. zone_selected and drop get from an item to its zone
      // by it, so an item must not outlive its zone.
      ins.item.lParam = reinterpret_cast<LPARAM>(z);
      item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    g.items.emplace_back(z, item);
  }
  g.rebuilding = false;
  // A current number no zone has any more: the main zone becomes current.
  if (!current_zone()) set_current(0);
  // The current zone's item is marked and is the tree's selection, so that a click on another zone
  // is heard as a change.
  if (tree) {
    if (ac_zone* z = current_zone()) {
      // Selecting the item sends the same notice as a click, and zone_selected would answer it by
      // refilling the list. The highlight set afterwards does not move the selection and needs no
      // such guard.
      g.rebuilding = true;
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item_of(z)));
      g.rebuilding = false;
      SendMessageW(tree, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item_of(z)));
    }
  }
  enable_zone_buttons(dialog);
}

// ---- The list --------------------------------------------------------------------------------------

void enable_row_buttons(HWND dialog, bool on) {
  for (int id : {kEdit, kDelete, kSelect, kOn, kOff, kGroup}) enable(dialog, id, on);
}


void setup_columns(HWND dialog) {
  HWND list = GetDlgItem(dialog, kList);
  if (!list) return;
  // The selected rows stay visible while the focus is on a button or on the tree.
  SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_SHOWSELALWAYS);
  g.selected = 0;
  // Pixel widths of the name, the type, on or off, and the output, in the order fill_list sets the
  // cells.
  const int widths[4] = {250, 80, 35, 80};
  for (int i = 0; i < 4; ++i) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = widths[i];
    // The four headings are consecutive texts, 2834 to 2837.
    col.pszText = const_cast<WCHAR*>(ac_text(kFirstColumn + i));
    col.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&col));
  }
}

// Lights whose zone no longer exists go to the main zone, in the drawing too.
void repair_zones() {
  ac_light_context* moved = nullptr;
  for (ac_light_context* c = g.lights; c; c = c->next) {
    if (ac_find_zone(zones(), c->light.ZoneID)) continue;
    // The node in the list is corrected as well as the drawing, so that fill_list, which goes on
    // with this same list, already shows the light in the main zone.
    c->light.ZoneID = 0;
    // The request needs a chain of just the moved lights. Relinking the listed nodes would tear
    // g.lights apart, so copies are chained.
    ac_light_context* n = copy_node(c);
    n->next = moved;
    moved = n;
  }
  if (!moved) return;
  ac_light_group_edit e = zone_change(moved);
  quiet_request(109, &e);
  mark(kReloadLights);
  ac_free_light_nodes(moved);
}

void fill_list(HWND dialog) {
  HWND list = GetDlgItem(dialog, kList);
  g.filling = true;
  if (list) SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  g.selected = 0;
  g.filling = false;
  // With the rows gone nothing is selected. These buttons come back through notify when a row is
  // selected again.
  for (int id : {kEdit, kDelete, kOn, kOff, kGroup}) enable(dialog, id, false);
  if (!list) return;
  // The sun belongs to the main zone's view. Its row carries 0, which no light has, since light
  // positions start at 1.
  if (!zones_on() || g.current == 0) {
    const std::u16string sun = std::u16string(u" ") + ac_text(kSunText);
    const int row = ov4::list_append_row(list, sun.c_str(), 0);
    ov4::list_set_cell(list, row, 2, ac_text(g.sun_flags & 1 ? kOnText : kOffText));
  }
  // From here on earlier results of light_at are dangling. Code that still needs a light after a
  // refill must work on a copy or on a list of its own.
  ac_free_light_nodes(g.lights);
  g.lights = nullptr;
  intptr_t head = 0;
  // The request answers with the head of a new list, handed over as an integer. The list is ours
  // to free.
  ac_host_request(102, &head);
  g.lights = reinterpret_cast<ac_light_context*>(head);
  // This comes before the rows are made, because the zone numbers it corrects decide which rows
  // appear. With zones off the numbers are left as they are.
  if (zones_on()) repair_zones();
  int position = 0;
  for (ac_light_context* c = g.lights; c; c = c->next) {
    // Lights of other zones are counted too, so that the number stays a position in the whole
    // list. With lights in zones 0, 2 and 2 and zone 2 current, the two rows carry 2 and 3.
    ++position;
    if (zones_on() && c->light.ZoneID != g.current) continue;
    const int row = ov4::list_append_row(list, c->light.core.Name, position);
    ov4::list_set_cell(list, row, 1, ac_text(type_text(c->light.core)));
    ov4::list_set_cell(list, row, 2, ac_text(c->light.core.Flags & OV3_LIGHT_ON ? kOnText : kOffText));
    WCHAR output[64] = u"";
    ac_format_light_output(&c->light, output, 64);
    ov4::list_set_cell(list, row, 3, output);
  }
  enable(dialog, kSelect, g.lights != nullptr);
}

// The item data of every selected row, in row order.
std::vector<LPARAM> selected_rows(HWND dialog) {
  std::vector<LPARAM> rows;
  HWND list = GetDlgItem(dialog, kList);
  if (!list) return rows;
  // Starting from -1 includes the first row in the search; the list answers -1 when no further row
  // is selected.
  for (int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0;
       i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = i;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    rows.push_back(it.lParam);
  }
  return rows;
}

// ---- Light commands --------------------------------------------------------------------------------

// Stores the light through its sheet: false when the sheet was cancelled. A luminaire being attached
// has no sheet.
bool edit_and_store(HWND dialog, ac_light_context* c, bool sheet) {
  // The sheet works on a copy, so a cancelled sheet leaves the node as it was.
  g.edit = c->light;
  // A sheet that could not be made (-1) stores nothing, as Cancel.
  if (sheet && light_sheet(dialog, &g.edit.core) <= 0) {
    g.edit = ac_light{};
    return false;
  }
  // The reactor ignores changes until the request is done, which is why hand_over below is not
  // asked to be quiet.
  ac_ignore_changes(1);
  mark(kReloadLights);
  c->light = g.edit;
  // After the assignment the node and g.edit hold the same distribution pointer. Clearing g.edit
  // leaves the node as its one holder.
  g.edit = ac_light{};
  hand_over(dialog, 105, c, true);
  ac_ignore_changes(0);
  return true;
}

void edit_one(HWND dialog, ac_light_context* c) {
  edit_and_store(dialog, c, true);
  // The list is refilled after Cancel too. If the light came from g.lights, its pointer is dead
  // after this.
  fill_list(dialog);
}

// Several lights through the group dialog; the list is refilled when it was confirmed.
void edit_group(HWND dialog, ac_light_context* list) {
  if (ac_edit_light_group(dialog, list) != 1) return;
  ac_light_group_edit* e = ac_light_group_record();
  // The record borrows the caller's list for the length of the request. The pointer is taken out
  // again below, before the caller frees the nodes.
  e->lights = list;
  ac_ignore_changes(1);
  mark(kReloadLights);
  ac_host_request(109, e);
  ac_ignore_changes(0);
  e->lights = nullptr;
  fill_list(dialog);
}

void edit_sun(HWND dialog) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc || !doc->sunsky) return;
  _OV3_SUNSKY_DATA data{};
  // The sheet edits a copy of the sun and sky data, and Cancel leaves without storing it.
  ov_get_sunsky_data(&data, doc->sunsky, doc);
  if (!ov_SunSkyPropSheet(dialog, &data)) return;
  ov_document_set_flags(doc, kReloadLights, true);
  g.sun_changed |= 2;
  ov_store_sunsky_data(&data, doc->sunsky, doc);
  if (doc->sunsky->date < 365) ++doc->sunsky->date;
  quiet_request(401, nullptr);
}

void edit_selected(HWND dialog) {
  const std::vector<LPARAM> rows = selected_rows(dialog);
  // One row gets the sheet of its own kind. Several rows, or none, go on to the group path, where
  // an empty selection ends without a dialog.
  if (rows.size() == 1) {
    if (rows[0] == 0) return edit_sun(dialog);
    if (ac_light_context* c = light_at(rows[0])) edit_one(dialog, c);
    return;
  }
  ac_light_context* copies = nullptr;
  // Each copy is put in front of the chain, so going through the rows backwards leaves the chain
  // in row order.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    // The sun has no light record and cannot be part of a group. The sun and one light selected
    // together therefore open the group dialog for that one light.
    if (*it == 0) continue;
    if (ac_light_context* c = light_at(*it)) {
      // edit_group refills the list, which frees g.lights. Copies survive that and are freed here
      // afterwards.
      ac_light_context* n = copy_node(c);
      n->next = copies;
      copies = n;
    }
  }
  if (copies) edit_group(dialog, copies);
  ac_free_light_nodes(copies);
}

void select_in_drawing(HWND dialog) {
  // This list comes from the user's pick and is separate from g.lights, so the refill inside
  // edit_one or edit_group does not touch it. It is freed at the end of this method.
  intptr_t head = 0;
  hand_over(dialog, 104, &head, false);
  auto* list = reinterpret_cast<ac_light_context*>(head);
  if (!list) return;
  if (!list->next) edit_one(dialog, list);
  else edit_group(dialog, list);
  ac_free_light_nodes(list);
}

// Delete (1149), off (1150) and on (1151) on every selected row.
void switch_selected(HWND dialog, int id) {
  if (id == kDelete &&
      MessageBoxW(dialog, ac_text(kDeleteText), ac_text(kDeleteCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The rows are collected once, before the loop, and the refill waits until after it. The
  // positions therefore keep matching g.lights even while lights are being erased.
  for (LPARAM row : selected_rows(dialog)) {
    // For the sun row, deleting means the same as switching off. That clears the daylight bit too,
    // so flags of 3 become 0, while switching on sets bit 0 alone.
    if (row == 0) {
      if (id == kOn) g.sun_flags |= 1;
      else g.sun_flags &= ~3;
      // The daylight box can be used only while the sun is on, so it is also unchecked when the
      // sun goes off.
      enable(dialog, kDaylightBox, id == kOn);
      if (id != kOn) CheckDlgButton(dialog, kDaylightBox, BST_UNCHECKED);
      g.sun_changed |= 1;
      continue;
    }
    ac_light_context* c = light_at(row);
    if (!c) continue;
    if (id == kDelete) {
      ac_host_request(7, c->ename);
      continue;
    }
    if (id == kOn) c->light.core.Flags |= OV3_LIGHT_ON;
    else c->light.core.Flags &= ~OV3_LIGHT_ON;
    mark(kReloadLights);
    quiet_request(105, c);
  }
  fill_list(dialog);
}

// Procedure A: the light is placed, then edited; a cancelled sheet erases it again.
void place_light(HWND dialog, ac_light_context* c) {
  // A zero answer means there is no light to edit, and nothing is stored or refilled.
  if (!hand_over(dialog, 100, c, true)) return;
  if (!edit_and_store(dialog, c, true)) {
    ac_host_request(7, c->ename);
    return;
  }
  mark(kReloadLights);
  fill_list(dialog);
}

// Procedure B: a picked block insert becomes the light.
void attach_light(HWND dialog, ac_light_context* c) {
  if (!hand_over(dialog, 106, c, false)) return;
  // Unlike in place_light, a cancelled sheet erases nothing here. The geometry is marked and the
  // list refilled in either case.
  edit_and_store(dialog, c, c->light.core.Type != AC_LIGHT_TYPE_LUMINAIRE);
  mark(kReloadGeometry);
  fill_list(dialog);
}

void detach_light(HWND dialog) {
  auto* c = static_cast<ac_light_context*>(ov_calloc(1, sizeof(ac_light_context)));
  // Detaching goes through the same request as attaching, with a node that is all zero instead of
  // a prepared light.
  hand_over(dialog, 106, c, false);
  ov_free(c);
  fill_list(dialog);
}

// The new light of the commands' table: kind, distribution, and the candela value from the lumens.
void new_light(int kind, int distribution, bool output) {
  // The shared light is set up afresh each time, so nothing of the previous command's light
  // remains in it.
  setup_default_light_params(&g.shared);
  _OV3_LIGHT& l = g.shared.core;
  l.Type = kind;
  l.Distribution = distribution;
  if (!output) return;
  // Intensity is flux times candela per lumen. A distant light keeps the factor 1, so a flux of
  // 1000 gives an intensity of 1000; for other kinds the factor is asked for with type and
  // distribution already set.
  double cd_per_lm = 1.0;
  if (kind != kDistant) ov_get_cd_per_lm(&l, &cd_per_lm);
  l.Intensity = float(l.Flux * cd_per_lm);
}

void new_luminaire_from_library(HWND dialog) {
  _OV3_LUMINAIRE* lum = ov_lighting_library(0, 0, dialog);
  if (!lum) return;
  setup_default_light_params(&g.shared);
  ac_light& l = g.shared;
  l.core.Type = AC_LIGHT_TYPE_LUMINAIRE;
  // Library bits 0 and 1 move to 0x80 and 0x100, while 48 and 0x200 are set every time. Library
  // flags of 3 give 0x3B0, flags of 0 give 0x230.
  l.core.Flags = 48 | (lum->flags & 1 ? 0x80 : 0) | (lum->flags & 2 ? 0x100 : 0) | 0x200;
  l.core.Rheostat = lum->factors[0];
  const WCHAR* key = lum->key ? lum->key : u"";
  u16ncpy(l.LuminaireName, key, 511);
  // The name shown in the list is cut at 255 characters, while the luminaire name above keeps up
  // to 511.
  u16ncpy(l.core.Name, key, 255);
  if (lum->library) u16ncpy(l.LuminaireLib, lum->library, 259);
  if (lum->material && lum->material[0]) u16ncpy(l.LuminaireMaterial, lum->material, 511);
  if (lum->material_library && lum->material_library[0])
    u16ncpy(l.LuminaireMaterialLibrary, lum->material_library, 259);
  ac_light_context* c = new_node(l, 1);
  c->luminaire_scale = lum->scale;
  if (lum->model) u16ncpy(c->model_name, lum->model, 259);
  if (lum->kind == 'G') {
    // This kind brings its own light source: shape, size, offset and distribution. The
    // distribution is copied so that the node owns it.
    c->goniometric_luminaire = 1;
    c->kind = 'G';
    c->source_shape = lum->second_kind;
    c->source_size[0] = lum->sizes[0];
    c->source_size[1] = lum->sizes[1];
    for (int i = 0; i < 3; ++i) c->source_offset[i] = lum->light_offset[i];
    c->luminaire_goniometry = copy_goniometry(lum->distribution);
  }
  if (hand_over(dialog, 100, c, true)) {
    // This is the course of place_light with one difference: a stored luminaire also marks the
    // geometry for reloading, besides the lights flag that edit_and_store has set.
    if (!edit_and_store(dialog, c, true)) {
      ac_host_request(7, c->ename);
    } else {
      mark(kReloadGeometry);
      fill_list(dialog);
    }
  }
  ac_free_light_nodes(c);
}

// The commands 4145-4236.
bool new_light_command(HWND dialog, int id) {
  struct Row {
    int id, kind, distribution;
    // With output the intensity is derived from the flux. With attach the light goes onto a picked
    // block insert instead of being placed as a new one.
    bool output, attach;
  };
  static const Row kRows[] = {
      {4145, kPoint, kIsotropic, true, false},       {4146, kSpot, kSpotCone, true, false},
      {4147, kLinear, kIsotropic, true, false},      {4148, kRectangular, kDiffuse, true, false},
      {4149, kDistant, kParallel, true, false},      {4150, kPoint, kGoniometric, true, false},
      {4155, kPoint, kIsotropic, true, true},        {4156, kSpot, kSpotCone, true, true},
      {4161, kPoint, kGoniometric, true, true},      {4180, kRectangular, kDiffuse, true, true},
      {4196, kWindow, kParallel, false, false},      {4236, kWindow, kParallel, false, true},
  };
  if (id == 4142) {
    new_luminaire_from_library(dialog);
    return true;
  }
  if (id == 4160) {
    detach_light(dialog);
    return true;
  }
  if (id == 4158) {
    // A luminaire to attach starts from an empty record and not from the default light, with flux
    // and rheostat then set to 1.
    g.shared = ac_light{};
    g.shared.core.Type = AC_LIGHT_TYPE_LUMINAIRE;
    g.shared.core.Flags = 48;
    g.shared.core.Flux = 1.0f;
    g.shared.core.Rheostat = 1.0f;
    ac_light_context* c = new_node(g.shared, 1);
    attach_light(dialog, c);
    ac_free_light_nodes(c);
    return true;
  }
  for (const Row& r : kRows) {
    if (r.id != id) continue;
    new_light(r.kind, r.distribution, r.output);
    // The two exceptions come after new_light, which would otherwise overwrite them with its
    // defaults.
    if (id == 4146) g.shared.core.Radius = 0.0635;
    if (id == 4149) g.shared.core.Rheostat = 0.333f;
    ac_light_context* c = new_node(g.shared, 1);
    if (r.attach) attach_light(dialog, c);
    else place_light(dialog, c);
    ac_free_light_nodes(c);
    return true;
  }
  // False lets the dialog procedure report the command as not handled.
  return false;
}

// ---- Zones ----------------------------------------------------------------------------------------

void new_zone(HWND dialog) {
  auto* z = static_cast<ac_zone*>(ov_calloc(1, sizeof(ac_zone)));
  u16ncpy(z->name, ac_text(kNewZoneName), 511);
  // The number is used up only if the editor is confirmed; after Cancel the next new zone gets the
  // same one. Since the counter only goes up here, a deleted zone's number is not given out again.
  z->id = zones()->next_id;
  z->dimmer = 1.0f;
  if (ac_edit_zone(dialog, z) == 1) {
    // The new zone goes to the head of the list and so appears first in the tree. The current zone
    // stays the same.
    z->next = zones()->zones;
    zones()->zones = z;
    ++zones()->next_id;
    g.zones_changed = 1;
  } else {
    ov_free(z);
  }
  fill_tree(dialog);
}

void edit_zone(HWND dialog) {
  ac_zone* z = current_zone();
  if (!z) return;
  // The editor writes straight into the zone while it is open; the name, for one, is taken
  // whenever its field loses the focus. Cancel therefore needs this copy to put back.
  const ac_zone before = *z;
  if (ac_edit_zone(dialog, z) == 1) g.zones_changed = 1;
  else *z = before;
  fill_tree(dialog);
}

void delete_zone(HWND dialog) {
  ac_zone* z = current_zone();
  // The main zone has to stay, because lights without a valid zone are sent to it.
  if (!z || z->id == 0) return;
  if (MessageBoxW(dialog, ac_text(kDeleteZoneText), ac_text(kDeleteZoneCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Walking over the links and not the nodes lets the first zone be taken out just like a later
  // one.
  for (ac_zone** p = &zones()->zones; *p; p = &(*p)->next) {
    if (*p != z) continue;
    *p = z->next;
    ov_free(z);
    break;
  }
  g.zones_changed = 1;
  set_current(0);
  fill_tree(dialog);
  // This also takes care of the deleted zone's lights: with zones on, repair_zones finds their
  // number unknown and moves them to zone 0, in the drawing as well.
  fill_list(dialog);
}

void zone_selected(HWND dialog, const NMTREEVIEWW* nm) {
  // fill_tree sets this while it deletes items or selects one itself. Those notices are not the
  // user's choice.
  if (g.rebuilding) return;
  HWND tree = GetDlgItem(dialog, kTree);
  if (ac_zone* old = current_zone())
    if (item_of(old)) SendMessageW(tree, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
  auto* z = reinterpret_cast<ac_zone*>(nm->itemNew.lParam);
  // A notice without a new item, as when the selection is emptied, leaves the current zone as it
  // is.
  if (!z) return;
  set_current(z->id);
  enable_zone_buttons(dialog);
  fill_list(dialog);
}

// ---- Dragging rows onto a zone ----------------------------------------------------------------------

void begin_drag(HWND dialog) {
  // The plain template has no tree and so no target to drag to.
  if (!GetDlgItem(dialog, kTree)) return;
  if (!g.cursors[0]) {
    g.cursors[0] = LoadCursorW(ov4::resource_module(), MAKEINTRESOURCEW(kOneLightCursor));
    g.cursors[1] = LoadCursorW(ov4::resource_module(), MAKEINTRESOURCEW(kLightsCursor));
  }
  SetCursor(g.cursors[g.selected > 1 ? 1 : 0]);
  // With the capture the mouse messages come to the dialog wherever the pointer is, also over the
  // tree, and in the dialog's client coordinates.
  SetCapture(dialog);
  g.dragging = true;
}

HTREEITEM item_under(HWND dialog, LPARAM lp) {
  HWND tree = GetDlgItem(dialog, kTree);
  TVHITTESTINFO hit{};
  // The coordinates are relative to the dialog and can be negative during the capture, hence the
  // signed macros. They go through screen coordinates to become relative to the tree.
  hit.pt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ClientToScreen(dialog, &hit.pt);
  ScreenToClient(tree, &hit.pt);
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

void drag_over(HWND dialog, LPARAM lp) {
  SetCursor(g.cursors[g.selected > 1 ? 1 : 0]);
  // The highlight is also the memory of the drop target: drop reads it back instead of testing the
  // position again. Over empty space the item is null and the highlight goes away.
  SendMessageW(GetDlgItem(dialog, kTree), TVM_SELECTITEM, TVGN_DROPHILITE,
               reinterpret_cast<LPARAM>(item_under(dialog, lp)));
}

void drop(HWND dialog) {
  // This must come before the capture is released. ReleaseCapture sends WM_CAPTURECHANGED, and
  // with the flag still set its handler would clear the highlight that is read just below.
  g.dragging = false;
  ReleaseCapture();
  HWND tree = GetDlgItem(dialog, kTree);
  auto target = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
  if (target) {
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = target;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    const auto* z = reinterpret_cast<const ac_zone*>(item.lParam);
    ac_light_context* moved = nullptr;
    const std::vector<LPARAM> rows = selected_rows(dialog);
    // The rows are taken backwards and chained in front, so the chain ends up in row order. The
    // sun row, which carries 0, is skipped.
    for (auto it = rows.rbegin(); z && it != rows.rend(); ++it) {
      ac_light_context* c = *it ? light_at(*it) : nullptr;
      if (!c) continue;
      ac_light_context* n = copy_node(c);
      // The new zone is set on the copies alone; the listed lights get it from the drawing when
      // the list is refilled.
      n->light.ZoneID = z->id;
      n->next = moved;
      moved = n;
    }
    if (moved) {
      ac_light_group_edit e = zone_change(moved);
      ac_ignore_changes(1);
      mark(kReloadLights);
      ac_host_request(109, &e);
      ac_ignore_changes(0);
      fill_list(dialog);
    }
    ac_free_light_nodes(moved);
  }
  SendMessageW(tree, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
}

// ---- Menus -----------------------------------------------------------------------------------------

HMENU popup(int which, int id) {
  HMENU& m = g.menus[which];
  if (!m) m = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(id));
  if (!m) return nullptr;
  // The texts are set on every call, not just when the menu is loaded.
  ov_set_menu_text(m, ov4::string_table());
  // A loaded menu resource is a bar, and TrackPopupMenu needs the popup inside it. The popup
  // belongs to the kept menu and must not be destroyed by the caller.
  return GetSubMenu(m, 0);
}

void show_menu(HWND dialog, HMENU menu, int x, int y) {
  if (!menu) return;
  // With TPM_RETURNCMD the choice is returned and no command is sent for it. It is sent by hand
  // below, so menu items run through the same command method as buttons; 0 means the menu was
  // dismissed.
  const int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, dialog, nullptr);
  if (id) SendMessageW(dialog, WM_COMMAND, WPARAM(id), 0);
}

void menu_under_button(HWND dialog, int button, int which, int id) {
  RECT r{};
  // Both the rectangle and the menu position are in screen coordinates, so the lower left corner
  // can be used as it is.
  GetWindowRect(GetDlgItem(dialog, button), &r);
  show_menu(dialog, popup(which, id), r.left, r.bottom);
}

void context_menu(HWND dialog, HWND at, LPARAM lp) {
  const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  if (at && at == GetDlgItem(dialog, kTree)) {
    if (!current_zone()) return;
    HMENU menu = popup(2, kZoneMenu);
    // The menu item has the same number as the button and follows the same rule: not for the main
    // zone.
    if (menu) EnableMenuItem(menu, kDeleteZone, MF_BYCOMMAND | (g.current == 0 ? MF_GRAYED : MF_ENABLED));
    show_menu(dialog, menu, x, y);
  } else if (at && at == GetDlgItem(dialog, kList)) {
    HMENU menu = popup(3, kListMenu);
    if (!menu) return;
    // The items copy the state of the buttons, which notify keeps in step with the selection.
    for (int id : {kDelete, kEdit})
      EnableMenuItem(menu, UINT(id), MF_BYCOMMAND | (enabled(dialog, id) ? MF_ENABLED : MF_GRAYED));
    show_menu(dialog, menu, x, y);
  }
}

// ---- The dialog -------------------------------------------------------------------------------------

void radiosity_box(HWND dialog) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return;
  // The box has already changed when its command arrives. If the user declines the question that
  // follows, the old state has to be put back by hand.
  const bool checked = IsDlgButtonChecked(dialog, kRadiosityBox) == BST_CHECKED;
  if (checked && !ac_radiosity_warning(dialog)) {
    CheckDlgButton(dialog, kRadiosityBox, BST_UNCHECKED);
    return;
  }
  if (!checked && !ac_confirm_discard_radiosity(dialog)) {
    CheckDlgButton(dialog, kRadiosityBox, BST_CHECKED);
    return;
  }
  // The control window's method commands set the method and have its tabs and menu follow.
  if (HWND control = ov4::control_window_handle()) SendMessageW(control, WM_COMMAND, checked ? 1317 : 1316, 0);
  else doc->render_method = checked ? 1 : 0;
}

void init_dialog(HWND dialog) {
  ov_center_window(dialog);
  ov_init_window_text(dialog, ov4::string_table());
  for (int id : {kNewButton, kAttachButton})
    if (HWND b = GetDlgItem(dialog, id)) ov_init_dropdown_button(b);
  // The tree comes before the list, because fill_tree may put the current zone back to 0 and
  // fill_list picks the lights by it. The columns must exist before the cells are set.
  fill_tree(dialog);
  setup_columns(dialog);
  fill_list(dialog);
  CheckDlgButton(dialog, kDaylightBox, g.sun_flags & 2 ? BST_CHECKED : BST_UNCHECKED);
  enable(dialog, kDaylightBox, (g.sun_flags & 1) != 0);
  _OV3_DOCUMENT* doc = current_doc();
  CheckDlgButton(dialog, kRadiosityBox, doc && doc->render_method == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kZonesBox, zones_on() ? BST_CHECKED : BST_UNCHECKED);
}

bool command(HWND dialog, int id) {
  switch (id) {
    case IDOK: case 3: EndDialog(dialog, 1); return true;
    case 9: ov_help(300); return true;
    case 118:
      ac_open_lights_file(dialog);
      // The opened file can bring other zones as well as other lights, so both are shown anew, the
      // tree first.
      fill_tree(dialog);
      fill_list(dialog);
      return true;
    case 119: ac_save_lights_file(dialog); return true;
    case kEdit: edit_selected(dialog); return true;
    case kSelect: select_in_drawing(dialog); return true;
    case kDelete: case kOff: case kOn: switch_selected(dialog, id); return true;
    case kAmbient:
      if (_OV3_DOCUMENT* doc = current_doc()) ov_ambient_lighting(dialog, doc);
      return true;
    case kAttachButton: menu_under_button(dialog, kAttachButton, 1, kAttachMenu); return true;
    case kNewButton: menu_under_button(dialog, kNewButton, 0, kNewMenu); return true;
    case kNewZone: new_zone(dialog); return true;
    case kDeleteZone: delete_zone(dialog); return true;
    case kEditZone: edit_zone(dialog); return true;
    case kZonesBox:
      // Bit 0 is flipped first, so the end value below tells the new state. ac_lights_dialog then
      // opens the dialog again with the matching template.
      zones()->flags ^= 1;
      g.zones_changed = 1;
      EndDialog(dialog, zones_on() ? kZonesOn : kZonesOff);
      return true;
    case kDaylightBox:
      if (IsDlgButtonChecked(dialog, kDaylightBox) == BST_CHECKED) g.sun_flags |= 2;
      else g.sun_flags &= ~2;
      g.sun_changed |= 1;
      fill_list(dialog);
      return true;
    case kRadiosityBox: radiosity_box(dialog); return true;
    default: return new_light_command(dialog, id);
  }
}

bool notify(HWND dialog, const NMHDR* nm) {
  if (nm->idFrom == kList && nm->code == LVN_ITEMCHANGED) {
    const auto* lv = reinterpret_cast<const NMLISTVIEW*>(nm);
    // Notices that leave the selection bit alone, such as a moving focus, are passed over;
    // counting them would put g.selected off.
    if (g.filling || !(lv->uChanged & LVIF_STATE) || !((lv->uOldState ^ lv->uNewState) & LVIS_SELECTED)) return true;
    g.selected += (lv->uNewState & LVIS_SELECTED) ? 1 : -1;
    if (g.selected < 0) g.selected = 0;
    enable_row_buttons(dialog, g.selected > 0);
    return true;
  }
  if (nm->idFrom == kList && nm->code == LVN_BEGINDRAG) {
    begin_drag(dialog);
    return true;
  }
  if (nm->idFrom == kTree && nm->code == TVN_SELCHANGEDW) {
    zone_selected(dialog, reinterpret_cast<const NMTREEVIEWW*>(nm));
    return true;
  }
  return false;
}

INT_PTR CALLBACK lights_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: init_dialog(dialog); return TRUE;
    case WM_COMMAND: return command(dialog, LOWORD(wp)) ? TRUE : FALSE;
    case WM_NOTIFY: return notify(dialog, reinterpret_cast<const NMHDR*>(lp)) ? TRUE : FALSE;
    case WM_MOUSEMOVE:
      if (!g.dragging) return FALSE;
      drag_over(dialog, lp);
      return TRUE;
    case WM_LBUTTONUP:
      if (!g.dragging) return FALSE;
      drop(dialog);
      return TRUE;
    // If the capture is lost while dragging, for instance to another window, the drag ends without
    // moving any light. After a drop the flag is already off and nothing happens here.
    case WM_CAPTURECHANGED:
      if (g.dragging) {
        g.dragging = false;
        SendMessageW(GetDlgItem(dialog, kTree), TVM_SELECTITEM, TVGN_DROPHILITE, 0);
      }
      return FALSE;
    case WM_CONTEXTMENU: context_menu(dialog, reinterpret_cast<HWND>(wp), lp); return TRUE;
    case WM_DESTROY:
      g.dragging = false;
      return FALSE;
    default: return FALSE;
  }
}

// ---- The zone editor --------------------------------------------------------------------------------

INT_PTR CALLBACK zone_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  auto* z = reinterpret_cast<ac_zone*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    z = reinterpret_cast<ac_zone*>(lp);
    // Later messages find the zone here. Messages that arrive before WM_INITDIALOG read null and
    // are left to the dialog manager.
    SetWindowLongPtrW(dialog, DWLP_USER, lp);
    ov_init_window_text(dialog, ov4::string_table());
    ov_center_window(dialog);
    // 511 characters and the terminator fill the 512 units that take_name reads into.
    SendDlgItemMessageW(dialog, kZoneName, EM_LIMITTEXT, 511, 0);
    SetDlgItemTextW(dialog, kZoneName, z->name);
    // The main zone's name cannot be changed, and take_name leaves it alone as well.
    enable(dialog, kZoneName, z->id != 0);
    enable(dialog, kZoneNameLabel, z->id != 0);
  }
  if (!z) return FALSE;
  int ids[2] = {kZoneFactor, kZoneSpin};
  // The handler sees WM_INITDIALOG too, which is why that message is answered only after this
  // call.
  if (float_msg_handler_ex(dialog, message, wp, lp, ids, &z->dimmer, 0.0, 10.0, 0.1, 2)) return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  auto take_name = [&] {
    if (z->id != 0) GetDlgItemTextW(dialog, kZoneName, z->name, 512);
  };
  switch (LOWORD(wp)) {
    case kZoneName:
      if (HIWORD(wp) == EN_KILLFOCUS) take_name();
      return TRUE;
    case IDOK:
      // Pressing Enter confirms without the field losing the focus, so the name is taken once
      // more.
      take_name();
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case 9: ov_help(360); return TRUE;
    default: return FALSE;
  }
}

// ---- The radiosity warning --------------------------------------------------------------------------

void fill_warning_text(HWND list) {
  const std::u16string path = std::u16string(ov4::installation_folder()) + u"common\\support\\radtext.uni";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Without the file the warning is still shown, with an empty text box.
  if (f == INVALID_HANDLE_VALUE) return;
  // That is 524288 units. The size is tested before each read, so the last read can go past it by
  // less than one chunk of 4096.
  constexpr size_t kMaxUnits = 1 << 19;
  std::vector<char16_t> text;
  char16_t chunk[4096];
  DWORD got = 0;
  while (text.size() < kMaxUnits && ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got >= 2)
    text.insert(text.end(), chunk, chunk + got / 2);
  CloseHandle(f);
  for (const std::u16string& line : ov4::warning_text_lines(text.data(), text.size()))
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

INT_PTR CALLBACK warning_proc(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  if (message == WM_INITDIALOG) {
    ov_init_window_text(dialog, ov4::string_table());
    ov_center_window(dialog);
    if (HWND list = GetDlgItem(dialog, kWarningText)) fill_warning_text(list);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wp)) {
    // The choice is stored at each click, since the box no longer exists when ac_radiosity_warning
    // needs it after the dialog has ended.
    case kNoWarning: g.no_warning = IsDlgButtonChecked(dialog, kNoWarning) == BST_CHECKED; return TRUE;
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case 9: ov_help(100); return TRUE;
    default: return FALSE;
  }
}

int warning_switch(HKEY key) {
  BYTE bytes[512] = {};
  DWORD size = sizeof bytes, type = 0;
  // A value that is missing or does not fit the buffer leaves the warning on.
  if (RegQueryValueExW(key, kWarningValue, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return 1;
  return ov4::warning_switch_value(bytes, size);
}

// Dialog 1 of the dialog loop; other numbers go on to the entry found.

}  // namespace

std::vector<std::u16string> ov4::warning_text_lines(const char16_t* units, size_t count) {
  std::vector<std::u16string> lines;
  // A leading byte order mark is skipped. Reading stops at the count or at the first zero unit,
  // whichever comes first.
  size_t i = count > 0 && units[0] == 0xFEFF ? 1 : 0;
  std::u16string line;
  for (; i < count && units[i] != 0; ++i) {
    if (units[i] == u'\n') {
      // The carriage return before the line feed is dropped, so "A", CR, LF, "B" gives the lines
      // "A" and "B".
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      lines.push_back(std::move(line));
      // A string that has been moved from has no promised content, so it is emptied before the
      // next line is collected.
      line.clear();
      continue;
    }
    line.push_back(units[i]);
    // Long lines are cut into pieces: 1500 units without a line feed become lines of 1023 and 477.
    if (line.size() == 1023) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  // A last line without a line feed still counts, while a text that ends in one adds no empty
  // line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

int ov4::warning_switch_value(const BYTE* bytes, size_t size) {
  // The copy takes at most 512 bytes, which is 256 units. The 257th stays zero and ends the text
  // even if the stored value has no terminator.
  WCHAR text[257] = {};
  std::memcpy(text, bytes, size < 512 ? size : 512);
  const double v = u16tod(text, nullptr);
  // The text counts as on from 1 upwards or from -1 downwards: "1" and "-2" give 1, "0" and "0.5"
  // give 0.
  return v >= 1.0 || v <= -1.0 ? 1 : 0;
}

int ac_radiosity_warning(HWND parent) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    const int on = warning_switch(key);
    RegCloseKey(key);
    // With the warning switched off, the answer is the same as if the user had confirmed it.
    if (on == 0) return 1;
  }
  g.no_warning = 0;
  const INT_PTR r =
      DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kWarningTemplate), parent, warning_proc, 0);
  // Cancel and a dialog that could not be made both count as a refusal. The choice in the box is
  // then not stored.
  if (r <= 0) return 0;
  // This opens the key or creates it. If that fails the choice is not kept, but the user's
  // confirmation still stands.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, const_cast<WCHAR*>(u"REG_SZ"), 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    const WCHAR* value = g.no_warning ? u"0" : u"1";
    // The size is in bytes and includes the terminator: one digit and a zero unit, 4 bytes.
    RegSetValueExW(key, kWarningValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 2 * sizeof(WCHAR));
    RegCloseKey(key);
  }
  return int(r);
}

int ac_edit_zone(HWND parent, ac_zone* zone) {
  const INT_PTR r = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kZoneTemplate), parent, zone_proc,
                                    reinterpret_cast<LPARAM>(zone));
  // A dialog that could not be made answers like Cancel, so callers have one case to handle.
  return r == 1 ? 1 : 0;
}

int ac_lights_dialog(HWND parent) {
  _OV3_DOCUMENT* doc = current_doc();
  if (!doc) return 0;
  // Flags and change marks are set before the loop and not inside it, so changes made before a
  // switch of template are still known after the dialog reopens.
  g.sun_flags = doc->daylight;
  g.sun_changed = 0;
  g.zones_changed = 0;
  // The host gets the zone list before the template is chosen, since the choice depends on the
  // list's flags.
  ac_host_request(1400, zones());
  int template_id = zones_on() ? kZonesTemplate : kPlainTemplate;
  INT_PTR end = 0;
  for (;;) {
    // The number may date from an earlier opening. The module is told of it again each time,
    // before the dialog procedure fills anything.
    set_current(g.current);
    end = DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(template_id), parent, lights_proc, 0);
    if (end == kZonesOn) template_id = kZonesTemplate;
    else if (end == kZonesOff) template_id = kPlainTemplate;
    else break;
  }
  // The dialog is gone and with it the rows that referred to these positions. This runs for every
  // outcome, before the early return.
  ac_free_light_nodes(g.lights);
  g.lights = nullptr;
  // Ended (1), or never shown (-1): a dialog that cannot be made is not opened again.
  if (end <= 0) return 0;
  if (g.sun_changed & 1) {
    // The document gets the flags only now and only if they were changed, and its lights are
    // marked for reloading.
    doc->daylight = g.sun_flags;
    ov_document_set_flags(doc, kReloadLights, true);
  }
  if (g.zones_changed) {
    ov_document_set_flags(doc, kReloadLights, true);
    // Storing the zones changes the drawing, so the reactor is kept from answering it as a change
    // by the user.
    quiet_request(1401, zones());
  }
  return int(end);
}

void ov4::install_lights_dialog(HostParts& parts) {
  enter_loop_dialog(parts, 1, ac_lights_dialog);
}
