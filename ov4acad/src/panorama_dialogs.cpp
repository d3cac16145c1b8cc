// Panorama records as the user edits them: copies and releases, the name dialog (202), the sheet of
// four pages (vistas 314, jumps 317 with the vista-pair dialog 175, render quality 315, file name
// 318), the output-file dialog, and the ray-trace page's panorama entries.
//
// The sheet works on one record at a time through the working state below. In direct mode it runs
// on the CAD thread and calls the drawing routines itself; otherwise it runs on the render windows'
// thread and hands each drawing step to the CAD thread as a host request, waiting for it.
#include "ov4acad/panorama_dialogs.h"

#include "host_parts.h"
#include "render_windows.h"

#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/panorama_output.h"
#include "ov4acad/reactors.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/commdlg.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Counts the terminator, so edit controls limited to kNameChars - 1 characters always fit the
// record's name.
constexpr int kNameChars = int(std::size(ac_pan{}.name));
// The drawing keeps 64 characters of a vista's name, the terminator among them.
constexpr int kVistaNameChars = 64;

// The kinds in the order of the name dialog's list and the file dialog's filters: the text of the
// list row, the filter's text.
struct KindRow {
  int kind;
  const WCHAR* list_text;
  int filter_text;
};
// Row order is shared by two users: the name dialog takes the combo row as an index here, and the
// file dialog takes the filter number minus one. Kind 1 must stay last, because the file dialog's
// default filter number 5 and its fallback kind both mean this row.
constexpr KindRow kKinds[] = {
    {2, u"^^2175", 2162}, {4, u"^^7011", 7011}, {3, u"^^7010", 7010}, {5, u"^^7012", 7012}, {1, u"^^2176", 2160},
};

// The pointers current, vista and jump borrow from the record being edited and are cleared when
// the sheet closes. The fetched list is owned here and is freed before a new fetch and at shutdown
// through free_records.
struct WorkingState {
  ac_pan* current = nullptr;
  // Zero-based place of vista in current->nodes, and also its row in the vista list box; -1 when
  // nothing is selected.
  int selected_index = -1;
  ac_pan_node* vista = nullptr;
  ac_pan_link* jump = nullptr;
  // The last file name that passed the test on the file-name page, put back when the user leaves
  // an empty or taken one.
  WCHAR last_name[kNameChars] = {};
  std::u16string folder;  // the file dialog's, the drawing's folder at its first call
  bool folder_set = false;
  // Set by ac_panorama around the sheet and reset afterwards; it decides whether drawing work is
  // called directly or posted.
  int direct = 0;
  ac_pan* fetched = nullptr;  // the control window's last fetch: the names are tested against it
};
WorkingState g;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }

using ov_items::enable;

// Callers count on the zeroed memory: add_vista, for one, does not set the new node's next pointer
// before appending it. No constructor runs, and the block is released with ov_free or by the
// record's free routines.
template <typename T>
T* fresh() {
  return static_cast<T*>(ov_calloc(1, sizeof(T)));
}

// The count includes the terminator: a longer text is cut to chars - 1 characters and still
// terminated.
void copy_text(WCHAR* to, const WCHAR* from, int chars) { lstrcpynW(to, from, chars); }

// ---- Drawing work ---------------------------------------------------------------------------------

// A host request waited for in the named way (null: polling).
int drawing_request(int code, void* arg, int (*wait)()) {
  // Cleared before the post: clearing it afterwards could wipe out a completion already signalled
  // by the CAD thread.
  ac_host_request_done().store(0);
  ac_post_host_request(code, arg);
  if (wait) wait();
  else ac_poll_host_request(code);
  return ac_host_request_result();
}

// Nonzero means success, and callers then find the new entity's id pair in record->entity. Request
// 500 has two uses: with a record it makes the entity, with null it fetches the drawing's
// panoramas (see ac_fill_panorama_list).
int make_entity(ac_pan* record) {
  return g.direct ? ov_panorama(record) : drawing_request(500, record, nullptr);
}

// Takes the id pair by address and leaves clearing it to the caller, which zeroes record->entity
// when the record lives on.
void erase_entity(int64_t* entity) {
  if (g.direct) ac_delete_entity(entity);
  else drawing_request(7, entity, nullptr);
}

// The record's entity made again from the record: the new one first, so that a failed make keeps
// the old one; then the old one erased.
void remake_entity(ac_pan* record) {
  // The ids are saved aside because making the entity fills the same field; the old pair is then
  // erased from this local copy, so the new ids are not touched.
  int64_t old[2] = {record->entity[0], record->entity[1]};
  record->entity[0] = record->entity[1] = 0;
  if (!make_entity(record)) {
    record->entity[0] = old[0], record->entity[1] = old[1];
    return;
  }
  if (old[0] || old[1]) erase_entity(old);
}

// ---- Records --------------------------------------------------------------------------------------

ac_pan_node* node_at(const ac_pan* record, int index) {
  ac_pan_node* n = record ? record->nodes : nullptr;
  for (; n && index > 0; --index) n = n->next;
  return index == 0 ? n : nullptr;
}

// Null when the record has no vistas; add_vista relies on that to refuse an empty record.
ac_pan_node* last_node(const ac_pan* record) {
  ac_pan_node* n = record->nodes;
  while (n && n->next) n = n->next;
  return n;
}

// The hotspot starts midway between the two vistas: x values 0 and 10 give 5. The jump goes to the
// head of the list, so the newest is listed first. If allocation fails the record is left
// unchanged and null is returned.
ac_pan_link* new_jump(ac_pan* record, ac_pan_node* first, ac_pan_node* second) {
  auto* jump = fresh<ac_pan_link>();
  if (!jump) return nullptr;
  jump->first = first;
  jump->second = second;
  for (int i = 0; i < 3; ++i) jump->hotspot[i] = (first->position[i] + second->position[i]) / 2;
  jump->width_factor = jump->height_factor = 0.1f;
  jump->next = record->links;
  record->links = jump;
  ++record->link_count;
  return jump;
}

// A jump has no direction here: A to B and B to A count as the same pair.
bool joined(const ac_pan* record, const ac_pan_node* a, const ac_pan_node* b) {
  for (const ac_pan_link* l = record->links; l; l = l->next)
    if ((l->first == a && l->second == b) || (l->first == b && l->second == a)) return true;
  return false;
}

// Compares case-sensitively with the names of the last fetch, so a panorama added to the drawing
// since then is not seen. The record itself is skipped by address; without that, an entry edited
// inside the fetched list would find its own name taken.
bool name_taken(const ac_pan* record, const WCHAR* name) {
  for (const ac_pan* p = g.fetched; p; p = p->next)
    if (p != record && lstrcmpW(p->name, name) == 0) return true;
  return false;
}

// Both limits are tested because add_vista also makes a jump from the previous last vista to the
// new one.
bool can_add_vista(const ac_pan* r) { return r->node_count < kPanMaxNodes && r->link_count < kPanMaxLinks; }

// ---- Picks ----------------------------------------------------------------------------------------

void prepare_pick(ac_pick_request& request, const double* point, int prompt) {
  request = ac_pick_request{};
  copy_text(request.prompt, ac_text(prompt), int(std::size(request.prompt)));
  if (point) {
    std::copy(point, point + 3, request.point);
    request.use_base_point = 1;
    request.default_height = point[2];
  }
}

// The sheet (and, when asked, the control window) out of the way while the user picks.
struct PickAside {
  HWND sheet, control;
  // The constructor hides and the destructor shows again, so callers put this in a block of its
  // own: the sheet is back before they act on the pick, whether it succeeded or not.
  PickAside(HWND page, bool hide_control) : sheet(GetParent(page)), control(nullptr) {
    ShowWindow(sheet, SW_HIDE);
    // The handle is kept only if the control window exists and was hidden, so the destructor
    // brings back just what was hidden here.
    if (hide_control && (control = ov4::control_window_handle())) ShowWindow(control, SW_HIDE);
    if (HWND main = ov4::cad_main_window()) SetForegroundWindow(main);
  }
  ~PickAside() {
    if (control) ShowWindow(control, SW_SHOW);
    ShowWindow(sheet, SW_SHOW);
  }
};

// Zero means no pick, and callers then leave the record as it was. In the posted mode the CAD
// thread fills the caller's request through its address.
int pick_location_and_direction(ac_pick_request& request) {
  return g.direct ? ac_pick_location_and_direction(&request) : drawing_request(13, &request, ac_pump_host_request);
}

// The wait routine matters in posted mode alone; the direct call ignores it.
int pick_location(ac_pick_request& request, int (*wait)()) {
  return g.direct ? ac_pick_location(&request) : drawing_request(12, &request, wait);
}

// ---- Name dialog (202) ----------------------------------------------------------------------------

constexpr int kNameEdit = 1018, kKindCombo = 1179;

// Edits g.current, which ac_get_panorama_name sets before opening the dialog. The kind is stored
// as soon as a row is chosen, the name only on OK.
INT_PTR CALLBACK name_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  ac_pan* r = g.current;
  switch (message) {
    case WM_INITDIALOG: {
      ov_center_window(dialog);
      ov_init_window_text(dialog, ov4::string_table());
      HWND combo = GetDlgItem(dialog, kKindCombo);
      for (const KindRow& k : kKinds) {
        WCHAR text[OV3_KEYED_TEXT_CHARS];
        ov_get_string_from_table(ov4::string_table(), k.list_text, text);
        ov_add_combo_box_item(combo, text);
      }
      SendMessageW(combo, CB_SETCURSEL, 0, 0);
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the kind of the preselected row has to be stored
      // by hand; otherwise OK without touching the list would leave the record's kind unset.
      r->kind = kKinds[0].kind;
      SendDlgItemMessageW(dialog, kNameEdit, EM_LIMITTEXT, kNameChars - 1, 0);
      SetDlgItemTextW(dialog, kNameEdit, r->name);
      enable(dialog, IDOK, r->name[0] != 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if (id == kNameEdit && (code == EN_UPDATE || code == EN_CHANGE)) {
        enable(dialog, IDOK, GetWindowTextLengthW(GetDlgItem(dialog, kNameEdit)) > 0);
      } else if (id == kKindCombo && code == CBN_SELCHANGE) {
        const LRESULT row = SendDlgItemMessageW(dialog, kKindCombo, CB_GETCURSEL, 0, 0);
        // The row is -1 when nothing is selected; the kind then keeps its value.
        if (row >= 0 && row < LRESULT(std::size(kKinds))) r->kind = kKinds[row].kind;
      } else if (id == 9) {
        ov_help(704);
      } else if (id == IDOK) {
        GetDlgItemTextW(dialog, kNameEdit, r->name, kNameChars);
        EndDialog(dialog, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    }
  }
  return FALSE;
}

// Empty when no path is known, which leaves a bare file name. Callers append the name directly, so
// a separator has to come with the path.
std::u16string drawing_folder() {
  const WCHAR* folder = host_get_model_path();
  return folder ? folder : u"";
}

// ---- Vista-pair dialog (175) ----------------------------------------------------------------------

struct PairChoice {
  ac_pan_node* first = nullptr;
  ac_pan_node* second = nullptr;
};

constexpr int kFirstList = 1406, kSecondList = 1407;

// The item data holds the node's address, so two vistas with the same name are still told apart.
// Null when the list has no selection.
ac_pan_node* chosen_vista(HWND dialog, int list) {
  const LRESULT i = SendDlgItemMessageW(dialog, list, LB_GETCURSEL, 0, 0);
  return i < 0 ? nullptr : reinterpret_cast<ac_pan_node*>(SendDlgItemMessageW(dialog, list, LB_GETITEMDATA, WPARAM(i), 0));
}

INT_PTR CALLBACK pair_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Still null for messages that arrive before WM_INITDIALOG stores the address below; it is used
  // only when OK is pressed.
  auto* choice = reinterpret_cast<PairChoice*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      ov_center_window(dialog);
      ov_init_window_text(dialog, ov4::string_table());
      for (int list : {kFirstList, kSecondList})
        for (ac_pan_node* n = g.current->nodes; n; n = n->next) {
          const LRESULT i = ov_add_list_box_item(GetDlgItem(dialog, list), n->name);
          SendDlgItemMessageW(dialog, list, LB_SETITEMDATA, WPARAM(i), reinterpret_cast<LPARAM>(n));
        }
      // Neither list has a selection yet, so OK waits until a valid pair is chosen.
      enable(dialog, IDOK, false);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if ((id == kFirstList || id == kSecondList) && HIWORD(wparam) == LBN_SELCHANGE) {
        ac_pan_node* a = chosen_vista(dialog, kFirstList);
        ac_pan_node* b = chosen_vista(dialog, kSecondList);
        // A jump needs two different vistas; choosing the same one in both lists keeps OK
        // disabled.
        enable(dialog, IDOK, a && b && a != b);
      } else if (id == IDOK) {
        choice->first = chosen_vista(dialog, kFirstList);
        choice->second = chosen_vista(dialog, kSecondList);
        EndDialog(dialog, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Vistas page (314) ----------------------------------------------------------------------------

constexpr int kVistaList = 1404, kAdd = 1291, kMove = 1148, kDelete = 1149;
int kPositionIds[3] = {234, 235, 1401};
int kDirectionIds[2] = {1402, 1403};
int kHorizontalIds[2] = {1324, 1326};
int kVerticalIds[2] = {1325, 1327};

// Rebuilds the rows in node order, which must hold because select_vista takes a row number as a
// position in the node list. Resetting the list loses its selection, so that is put back from
// g.selected_index; LB_SETCURSEL sends no notification, so this does not call back into the page.
void fill_vista_list(HWND page) {
  HWND list = GetDlgItem(page, kVistaList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (ac_pan_node* n = g.current->nodes; n; n = n->next) {
    const LRESULT i = ov_add_list_box_item(list, n->name);
    SendMessageW(list, LB_SETITEMDATA, WPARAM(i), reinterpret_cast<LPARAM>(n));
  }
  if (g.selected_index >= 0) SendMessageW(list, LB_SETCURSEL, WPARAM(g.selected_index), 0);
}

// The selected vista's values into the controls (the value handlers show at WM_INITDIALOG).
void show_vista(HWND page) {
  ac_pan_node* v = g.vista;
  for (int id : {234, 235, 1401, 1402, 1324, 1325, kNameEdit, kMove}) enable(page, id, v != nullptr);
  // A panorama keeps at least one vista, so deletion needs two or more.
  enable(page, kDelete, g.current->node_count >= 2);
  // Adding does not depend on the selection: the new vista follows the last one in the list.
  enable(page, kAdd, can_add_vista(g.current));
  if (!v) return;
  point_msg_handler_ex(page, WM_INITDIALOG, 0, 0, kPositionIds, v->position, 1.0);
  // The heading runs over a full turn, the horizontal field of view from 22.5 to 360 degrees and
  // the vertical one from 22.5 to 120. The same limits are passed again in vistas_page and must
  // agree with these.
  angle_msg_handler(page, WM_INITDIALOG, 0, 0, kDirectionIds, &v->heading, 0, 2 * kPi);
  angle_msg_handler(page, WM_INITDIALOG, 0, 0, kHorizontalIds, &v->hfov, kPi / 8, 2 * kPi);
  angle_msg_handler(page, WM_INITDIALOG, 0, 0, kVerticalIds, &v->vfov, kPi / 8, 2 * kPi / 3);
  SetDlgItemTextW(page, kNameEdit, v->name);
}

// The one place that changes the selection: it keeps g.vista and g.selected_index in step, then
// refreshes the list and the controls. An index outside the list, -1 included, selects nothing.
void select_vista(HWND page, int index) {
  g.vista = node_at(g.current, index);
  g.selected_index = g.vista ? index : -1;
  fill_vista_list(page);
  show_vista(page);
}

// Asks for a place and direction, then appends the vista, joins it to the former last one and
// redraws the panorama. Nothing is changed until the pick has succeeded and the node is allocated.
void add_vista(HWND page) {
  ac_pan* r = g.current;
  ac_pan_node* last = last_node(r);
  // The last vista supplies the base point and the jump's other end, so an empty record cannot be
  // extended here.
  if (!last || !can_add_vista(r)) return;
  ac_pick_request request;
  prepare_pick(request, last->position, 2031);
  copy_text(request.prompt2, ac_text(2032), int(std::size(request.prompt2)));
  int picked;
  {
    PickAside aside(page, false);
    picked = pick_location_and_direction(request);
  }
  if (!picked) return;
  auto* v = fresh<ac_pan_node>();
  if (!v) return;
  std::copy(request.point, request.point + 3, v->position);
  v->heading = request.angle;
  // A new vista sees the full 360 degrees around and 90 degrees vertically.
  v->hfov = 2 * kPi;
  v->vfov = kPi / 2;
  // The number comes from a running counter, not the node count, so deleting a vista does not lead
  // to its number being given out again. Number 7 gives Panorama007.
  u16snprintf(v->name, kVistaNameChars, u"Panorama%.3i", r->next_node_number++);
  last->next = v;
  ++r->node_count;
  new_jump(r, last, v);
  // The vista was appended, so its index is the new count minus one: the third vista has index 2.
  select_vista(page, r->node_count - 1);
  remake_entity(r);
}

// Changes the position alone: the heading stays, and so do the hotspots of its jumps, which take
// the midpoint only when made. The entity is not remade here; that happens when the sheet is
// accepted.
void move_vista(HWND page) {
  ac_pan_node* v = g.vista;
  if (!v) return;
  ac_pick_request request;
  prepare_pick(request, v->position, 2031);
  int picked;
  {
    PickAside aside(page, true);
    picked = pick_location(request, ac_wait_host_request);
  }
  if (!picked) return;
  std::copy(request.point, request.point + 3, v->position);
  show_vista(page);
}

// Removes the vista together with its jumps. With A-B and B-C joined, deleting B drops both jumps
// and does not join A to C.
void delete_vista(HWND page) {
  ac_pan* r = g.current;
  ac_pan_node* v = g.vista;
  if (!v || r->node_count < 2) return;
  // Jumps hold the addresses of their vistas, so those touching this one must go before it is
  // freed. The walk keeps the address of the link itself, which treats the head like the rest;
  // after a removal it does not advance, since that link already leads to the next jump.
  for (ac_pan_link** l = &r->links; *l;) {
    ac_pan_link* jump = *l;
    if (jump->first == v || jump->second == v) {
      *l = jump->next;
      // The jumps page may still have this jump selected; its pointer must not outlive the jump.
      if (g.jump == jump) g.jump = nullptr;
      ov_free(jump);
      --r->link_count;
    } else {
      l = &jump->next;
    }
  }
  for (ac_pan_node** n = &r->nodes; *n; n = &(*n)->next)
    if (*n == v) {
      *n = v->next;
      break;
    }
  ov_free(v);
  --r->node_count;
  // Until this call g.vista still points at the freed node; selecting the first vista replaces it
  // before the controls read it.
  select_vista(page, 0);
  remake_entity(r);
}

INT_PTR CALLBACK vistas_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 700)) return TRUE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, ov4::string_table());
    SendDlgItemMessageW(page, kNameEdit, EM_LIMITTEXT, kVistaNameChars - 1, 0);
    // A record without vistas starts with nothing selected, which also disables the value
    // controls.
    select_vista(page, g.current->nodes ? 0 : -1);
    return TRUE;
  }
  // The handlers write straight into the selected vista, so they are skipped when there is none.
  // They come before the command switch because they deal with the notifications of their own
  // controls.
  if (ac_pan_node* v = g.vista) {
    if (point_msg_handler_ex(page, message, wparam, lparam, kPositionIds, v->position, 1.0) ||
        angle_msg_handler(page, message, wparam, lparam, kDirectionIds, &v->heading, 0, 2 * kPi) ||
        angle_msg_handler(page, message, wparam, lparam, kHorizontalIds, &v->hfov, kPi / 8, 2 * kPi) ||
        angle_msg_handler(page, message, wparam, lparam, kVerticalIds, &v->vfov, kPi / 8, 2 * kPi / 3))
      return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  switch (id) {
    case kVistaList:
      if (code == LBN_SELCHANGE) select_vista(page, int(SendDlgItemMessageW(page, kVistaList, LB_GETCURSEL, 0, 0)));
      return TRUE;
    case kNameEdit:
      if (code == EN_CHANGE && g.vista) {
        WCHAR name[kVistaNameChars];
        GetDlgItemTextW(page, kNameEdit, name, kVistaNameChars);
        // Setting the edit text from show_vista also raises EN_CHANGE. The text then equals the
        // stored name, and this test stops a needless rebuild of the list; a real edit updates the
        // name and its row at each change.
        if (lstrcmpW(name, g.vista->name) != 0) {
          copy_text(g.vista->name, name, kVistaNameChars);
          fill_vista_list(page);
        }
      }
      return TRUE;
    case kAdd:
      if (code == BN_CLICKED) add_vista(page);
      return TRUE;
    case kMove:
      if (code == BN_CLICKED) move_vista(page);
      return TRUE;
    case kDelete:
      if (code == BN_CLICKED) delete_vista(page);
      return TRUE;
  }
  return FALSE;
}

// ---- Jumps page (317) -----------------------------------------------------------------------------

constexpr int kJumpList = 1405, kSizeEdit = 1024;
int kSizeIds[2] = {1024, 1398};
// The controls that make sense only with a jump selected; show_jump switches them together.
constexpr int kJumpControls[] = {1413, 1400, 1410, 1411, 1412, 1409, 234, 235, 1401, 1148, 1024, 1398, 1149};

void fill_jump_list(HWND page) {
  HWND list = GetDlgItem(page, kJumpList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  int selected = -1;
  for (ac_pan_link* l = g.current->links; l; l = l->next) {
    // Two names of up to 63 characters, the six-character arrow and the terminator need 133
    // characters; the buffer has 144.
    WCHAR text[2 * kVistaNameChars + 16];
    u16snprintf(text, int(std::size(text)), u"%s<---->%s", l->first->name, l->second->name);
    const LRESULT i = ov_add_list_box_item(list, text);
    SendMessageW(list, LB_SETITEMDATA, WPARAM(i), reinterpret_cast<LPARAM>(l));
    // The selection is found again by address, since rows shift when jumps are added or removed.
    // Without a match it stays -1, which clears the list's selection.
    if (l == g.jump) selected = int(i);
  }
  SendMessageW(list, LB_SETCURSEL, WPARAM(selected), 0);
}

// With no jump selected the controls are disabled and their text is blanked, so that values of the
// previous jump do not linger.
void show_jump(HWND page) {
  ac_pan_link* j = g.jump;
  for (int id : kJumpControls) enable(page, id, j != nullptr);
  enable(page, kAdd, g.current->node_count >= 2 && g.current->link_count < kPanMaxLinks);
  if (!j) {
    for (int id : {234, 235, 1401, 1024}) SetDlgItemTextW(page, id, u"");
    return;
  }
  point_msg_handler_ex(page, WM_INITDIALOG, 0, 0, kPositionIds, j->hotspot, 1.0);
  // Loads the height factor, limited to 0.05 to 1; jumps_page passes the same limits when it is
  // edited.
  float_msg_handler_ex(page, WM_INITDIALOG, 0, 0, kSizeIds, &j->height_factor, 0.05, 1.0, 0.01, 2);
}

// Joins two vistas chosen in the pair dialog and selects the new jump. A pair that is already
// joined, in either direction, leaves the record as it is. The entity is remade when the sheet is
// accepted, not here.
void add_jump(HWND page) {
  ac_pan* r = g.current;
  if (r->node_count < 2 || r->link_count >= kPanMaxLinks) return;
  PairChoice choice;
  if (DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(175), page, pair_dialog_proc,
                      reinterpret_cast<LPARAM>(&choice)) != IDOK ||
      !choice.first || !choice.second || choice.first == choice.second)
    return;
  if (joined(r, choice.first, choice.second)) return;
  // If allocation fails this becomes null, and the page then shows no selection.
  g.jump = new_jump(r, choice.first, choice.second);
  fill_jump_list(page);
  show_jump(page);
}

// Moves the hotspot away from the midpoint it was given at creation; the vistas it joins stay put.
void move_jump(HWND page) {
  ac_pan_link* j = g.jump;
  if (!j) return;
  ac_pick_request request;
  prepare_pick(request, j->hotspot, 2060);
  int picked;
  {
    PickAside aside(page, true);
    picked = pick_location(request, ac_pump_host_request);
  }
  if (!picked) return;
  std::copy(request.point, request.point + 3, j->hotspot);
  show_jump(page);
}

// With no jump selected the loop finds no match and the record is unchanged. The link is
// redirected before the jump is freed, and the loop ends at once because its step would read the
// list at the removed place.
void delete_jump(HWND page) {
  ac_pan* r = g.current;
  for (ac_pan_link** l = &r->links; *l; l = &(*l)->next)
    if (*l == g.jump) {
      *l = g.jump->next;
      ov_free(g.jump);
      --r->link_count;
      break;
    }
  g.jump = nullptr;
  fill_jump_list(page);
  show_jump(page);
}

INT_PTR CALLBACK jumps_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 701)) return TRUE;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, ov4::string_table());
    return TRUE;
  }
  // The list is rebuilt each time the page comes to the front, because the vistas page may have
  // renamed vistas or added and removed jumps in the meantime.
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lparam)->code == PSN_SETACTIVE) {
    g.jump = nullptr;
    fill_jump_list(page);
    show_jump(page);
    return FALSE;
  }
  if (ac_pan_link* j = g.jump) {
    if (point_msg_handler_ex(page, message, wparam, lparam, kPositionIds, j->hotspot, 1.0)) return TRUE;
    if (float_msg_handler_ex(page, message, wparam, lparam, kSizeIds, &j->height_factor, 0.05, 1.0, 0.01, 2)) {
      // The control edits the height factor and the width follows at a quarter of it: a height of
      // 0.4 gives a width of 0.1.
      j->width_factor = j->height_factor * 0.25f;
      return TRUE;
    }
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  switch (id) {
    case kJumpList:
      if (code == LBN_SELCHANGE) {
        const LRESULT i = SendDlgItemMessageW(page, kJumpList, LB_GETCURSEL, 0, 0);
        // The item data is the jump's address; no selected row gives null and disables the page's
        // controls.
        g.jump = i < 0 ? nullptr : reinterpret_cast<ac_pan_link*>(SendDlgItemMessageW(page, kJumpList, LB_GETITEMDATA, WPARAM(i), 0));
        show_jump(page);
      }
      return TRUE;
    case kAdd:
      if (code == BN_CLICKED) add_jump(page);
      return TRUE;
    case kMove:
      if (code == BN_CLICKED) move_jump(page);
      return TRUE;
    case kDelete:
      if (code == BN_CLICKED) delete_jump(page);
      return TRUE;
  }
  return FALSE;
}

// ---- Render-quality page (315) --------------------------------------------------------------------

int kBrightnessIds[2] = {1225, 1478};
int kContrastIds[2] = {1226, 1479};
int kIndirectIds[2] = {1227, 1574};
constexpr int kToneCombo = 1382;

// Two stores are edited here. The tone values go straight into the record, while size and
// ray-trace values pass through ac_rt_settings, which ac_edit_panorama_settings fills beforehand
// and copies back on OK.
INT_PTR CALLBACK quality_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ac_rt_size_msg_handler(page, message, wparam, lparam)) return TRUE;
  if (message == WM_INITDIALOG) {
    // The quality page's own start re-texts the page and binds its controls.
    ac_rt_quality_page(page, message, wparam, lparam);
    HWND tone = GetDlgItem(page, kToneCombo);
    for (int text : {7032, 7033}) ov_add_combo_box_item(tone, ac_text(text));
  }
  ac_pan_settings& s = g.current->settings;
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 702)) return TRUE;
  if (float_msg_handler_ex(page, message, wparam, lparam, kBrightnessIds, &s.doc_1060, -5, 5, 0.125, 3) ||
      float_msg_handler_ex(page, message, wparam, lparam, kContrastIds, &s.doc_1061, 0.001, 0.999, 0.05, 3) ||
      float_msg_handler_ex(page, message, wparam, lparam, kIndirectIds, &s.doc_1062, 0, 4, 0.05, 3))
    return TRUE;
  if (message == WM_INITDIALOG) {
    // The combo has two rows, so the stored value is brought to 0 or 1 before it serves as a row
    // number.
    s.doc_1070 = s.doc_1070 == 1 ? 1 : 0;
    SendDlgItemMessageW(page, kToneCombo, CB_SETCURSEL, WPARAM(s.doc_1070), 0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kToneCombo) {
    // Row 1 is stored as 1; row 0 and no selection both become 0.
    if (HIWORD(wparam) == CBN_SELCHANGE) s.doc_1070 = SendDlgItemMessageW(page, kToneCombo, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    return TRUE;
  }
  // What is left belongs to the controls shared with the ray-trace quality page.
  return ac_rt_quality_page(page, message, wparam, lparam);
}

// ---- File-name page (318) -------------------------------------------------------------------------

constexpr int kFileName = 1535, kBrowse = 1264, kPathShown = 1018;

INT_PTR CALLBACK file_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_prop_sheet_help_msg_handler(page, message, wparam, lparam, 703)) return TRUE;
  ac_pan* r = g.current;
  if (message == WM_INITDIALOG) {
    ov_init_window_text(page, ov4::string_table());
    SendDlgItemMessageW(page, kFileName, EM_LIMITTEXT, kNameChars - 1, 0);
    SetDlgItemTextW(page, kFileName, r->name);
    SetDlgItemTextW(page, kPathShown, r->output_path);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam), code = HIWORD(wparam);
  // The name is tested when the field loses the focus, not while typing, since a half-typed name
  // may be empty or match another panorama for a moment.
  if (id == kFileName && code == EN_KILLFOCUS) {
    WCHAR name[kNameChars];
    GetDlgItemTextW(page, kFileName, name, kNameChars);
    // An empty or taken name is replaced by the last accepted one, in the record and in the field.
    // If Lobby was accepted and the user then clears the field, Lobby returns.
    if (!name[0] || name_taken(r, name)) {
      copy_text(r->name, g.last_name, kNameChars);
      SetDlgItemTextW(page, kFileName, r->name);
    } else {
      copy_text(r->name, name, kNameChars);
      copy_text(g.last_name, name, kNameChars);
    }
    return TRUE;
  }
  if (id == kBrowse && code == BN_CLICKED) {
    ac_choose_panorama_file(GetParent(page), r, 0);
    // Read back from the record, so after a cancelled file dialog the old path is simply shown
    // again.
    SetDlgItemTextW(page, kPathShown, r->output_path);
    return TRUE;
  }
  return FALSE;
}

// ---- The ray-trace page's entries -----------------------------------------------------------------

void fill_entry(HWND list) { ac_fill_panorama_list(list); }

// Tone values of the display view into a new panorama's settings.
void take_display_tone(ac_pan* r) {
  _OV3_DOCUMENT* d = doc();
  if (!d) return;
  const _OV3_RENDER_VIEW& v = d->views[0];
  r->settings.doc_1060 = v.brightness;
  r->settings.doc_1061 = v.contrast;
  r->settings.doc_1062 = v.indirect;
  r->settings.doc_1070 = v.tone_operator;
}

// A new record's first vista at the pick, with the settings of its kind.
bool start_new_panorama(ac_pan* r, const ac_pick_request& request) {
  ac_init_panorama_settings(&r->settings);
  // The same three kinds get projection 5 in ac_edit_panorama_settings. They start at 1400 by 700,
  // twice as wide as high; kinds 1 and 3 keep the initial size.
  if (r->kind == 2 || r->kind == 4 || r->kind == 5) {
    r->settings.width = 1400;
    r->settings.height = 700;
  }
  auto* v = fresh<ac_pan_node>();
  if (!v) return false;
  std::copy(request.point, request.point + 3, v->position);
  v->heading = request.angle;
  v->hfov = 2 * kPi;
  v->vfov = kPi / 2;
  copy_text(v->name, u"Panorama000", kVistaNameChars);
  r->nodes = v;
  r->node_count = 1;
  // Number 0 went to the first vista, so add_vista continues with Panorama001.
  r->next_node_number = 1;
  g.current = r;
  g.vista = v;
  g.selected_index = 0;
  return true;
}

// No base point is given, as there is no earlier vista to start from.
void first_vista_request(ac_pick_request& request) {
  request = ac_pick_request{};
  copy_text(request.prompt, ac_text(2031), int(std::size(request.prompt)));
  copy_text(request.prompt2, ac_text(2032), int(std::size(request.prompt2)));
}

// Names, picks, draws and then edits a new panorama. The record is a temporary one, freed on the
// way out; what lasts is the entity in the drawing.
int new_entry(HWND page) {
  ac_pan* r = fresh<ac_pan>();
  if (!r) return 0;
  int changed = 0;
  ac_pick_request request;
  first_vista_request(request);
  // The order counts: a cancelled name dialog skips the pick, and a cancelled pick skips the
  // setup.
  if (ac_get_panorama_name(page, r) && drawing_request(13, &request, ac_wait_host_request) &&
      start_new_panorama(r, request)) {
    take_display_tone(r);
    ov4::panorama_edit_flag() = 1;
    // Drawn before the sheet opens; accepting the sheet remakes the entity with the final values,
    // cancelling erases it.
    make_entity(r);
    if (ac_edit_panorama_settings(page, r) > 0) {
      remake_entity(r);
    } else if (r->entity[0] || r->entity[1]) {
      erase_entity(r->entity);
      r->entity[0] = r->entity[1] = 0;
    }
    ov4::panorama_edit_flag() = 0;
    // Set even when the sheet was cancelled: it reports that the drawing was worked on, not that a
    // panorama was added.
    changed = 1;
  }
  ac_free_pan_record(r);
  return changed;
}

// The sheet edits the record in place inside the fetched list, so the whole list is copied first
// to allow a cancel.
int edit_entry(HWND page, int index) {
  ac_pan* r = ac_fetched_panorama(index);
  if (!r) return 0;
  ac_pan* copy = ac_copy_pan_list(g.fetched);
  ov4::panorama_edit_flag() = 1;
  if (ac_edit_panorama_settings(page, r) > 0) {
    ac_free_pan_list(copy);
    remake_entity(r);
  } else {
    // On cancel the edited list is dropped and the copy takes its place. Record pointers from the
    // old list, r among them and those held as list-box item data, are invalid from here on.
    ac_free_pan_list(g.fetched);
    g.fetched = copy;
  }
  ov4::panorama_edit_flag() = 0;
  return 1;
}

// Erases the entity and zeroes its ids, but keeps the record in the fetched list until the next
// fetch. A second call for the same record therefore returns 0.
int delete_entry(HWND, int index) {
  ac_pan* r = ac_fetched_panorama(index);
  if (!r || !(r->entity[0] || r->entity[1])) return 0;
  erase_entity(r->entity);
  r->entity[0] = r->entity[1] = 0;
  return 1;
}

}  // namespace

// ---- Records --------------------------------------------------------------------------------------

ac_pan* ac_copy_pan(const ac_pan* record) {
  if (!record) return nullptr;
  auto* copy = fresh<ac_pan>();
  if (!copy) return nullptr;
  *copy = *record;
  // The structure copy brought over the source's list pointers; they are cleared so that the copy
  // does not share, and later free, the source's nodes.
  copy->nodes = nullptr;
  copy->links = nullptr;
  copy->next = nullptr;
  ac_pan_node** tail = &copy->nodes;
  for (const ac_pan_node* n = record->nodes; n; n = n->next) {
    auto* c = fresh<ac_pan_node>();
    if (!c) break;
    *c = *n;
    c->next = nullptr;
    *tail = c;
    tail = &c->next;
  }
  // A copied jump joins the copies of its vistas: the ones at the same places in the list.
  auto copied = [&](const ac_pan_node* source) {
    ac_pan_node* c = copy->nodes;
    for (const ac_pan_node* n = record->nodes; n && c; n = n->next, c = c->next)
      if (n == source) return c;
    return static_cast<ac_pan_node*>(nullptr);
  };
  // Appending at the tail keeps the order of the jumps; new_jump would reverse it by inserting at
  // the head.
  ac_pan_link** link_tail = &copy->links;
  for (const ac_pan_link* l = record->links; l; l = l->next) {
    auto* c = fresh<ac_pan_link>();
    if (!c) break;
    *c = *l;
    c->next = nullptr;
    c->first = copied(l->first);
    c->second = copied(l->second);
    *link_tail = c;
    link_tail = &c->next;
  }
  return copy;
}

// Keeps the order, so an index into the original list finds the matching record in the copy. The
// caller owns the result and frees it with ac_free_pan_list.
ac_pan* ac_copy_pan_list(const ac_pan* first) {
  ac_pan* head = nullptr;
  ac_pan** tail = &head;
  for (const ac_pan* p = first; p; p = p->next) {
    ac_pan* c = ac_copy_pan(p);
    if (!c) break;
    *tail = c;
    tail = &c->next;
  }
  return head;
}

int ac_free_pan(ac_pan* record) { return ac_free_pan_record(record); }

int ac_make_pan_from_jpg(const WCHAR* archive_path, const WCHAR* image_path) {
  return ac_write_panorama_archive(archive_path, image_path);
}

// Without a document the factor is 1, which leaves a scaled value unchanged.
double ac_get_inverse_scale(void) {
  _OV3_DOCUMENT* d = doc();
  return d ? d->inverse_scale : 1.0;
}

int ac_panorama_direct_mode(void) { return g.direct; }

// The list stays owned by this module; it is replaced by the next fill and by a cancelled edit, so
// the pointer should not be kept across either.
ac_pan* ac_fetched_panoramas(void) { return g.fetched; }

// Accepts a list-box row as it comes: -1 for no selection and an index past the end both give
// null.
ac_pan* ac_fetched_panorama(int index) {
  if (index < 0) return nullptr;
  ac_pan* p = g.fetched;
  for (; p && index > 0; --index) p = p->next;
  return p;
}

// Fetches the drawing's panoramas anew and, if a list box is given, lists them there. With a null
// list it just refreshes the names that name_taken tests.
void ac_fill_panorama_list(HWND list) {
  ac_free_pan_list(g.fetched);
  // Cleared before the request is posted, so that code reached during the wait does not find the
  // freed list.
  g.fetched = nullptr;
  drawing_request(500, nullptr, nullptr);
  // The list comes back as the request's value, not its result, and belongs to this module from
  // here on.
  g.fetched = reinterpret_cast<ac_pan*>(ac_host_request_value());
  if (!list) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (ac_pan* p = g.fetched; p; p = p->next) {
    const LRESULT i = ov_add_list_box_item(list, p->name);
    SendMessageW(list, LB_SETITEMDATA, WPARAM(i), reinterpret_cast<LPARAM>(p));
  }
}

// ---- Dialogs --------------------------------------------------------------------------------------

int ac_get_panorama_name(HWND parent, ac_pan* record) {
  if (!record) return 0;
  g.current = record;
  copy_text(record->name, ac_text(2447), kNameChars);
  int result = 0;
  if (DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(202), parent, name_dialog_proc, 0) == IDOK) {
    // Tested after the dialog has closed: a taken name brings a message and ends the call, and the
    // dialog is not opened again.
    if (name_taken(record, record->name)) {
      MessageBoxW(parent, ac_text(2173), ac_text(2172), MB_OK);
    } else {
      // Kind 2 is written as .pan, the others as .ivr: Lobby of kind 2 becomes Lobby.pan in the
      // drawing's folder.
      const std::u16string path = drawing_folder() + record->name + (record->kind == 2 ? u".pan" : u".ivr");
      copy_text(record->output_path, path.c_str(), int(std::size(record->output_path)));
      result = 1;
    }
  }
  g.current = nullptr;
  return result;
}

// Runs the sheet on the record and returns its result, positive for OK. Vistas, jumps, name and
// tone values are changed in the record while the sheet is open; redrawing or undoing afterwards
// is left to the caller.
INT_PTR ac_edit_panorama_settings(HWND parent, ac_pan* record) {
  if (!record) return 0;
  ac_rt_settings_record& s = ac_rt_settings;
  // The quality page works on this shared record, so values left by an earlier use are cleared
  // before the panorama's own are loaded.
  s = ac_rt_settings_record{};
  const ac_pan_settings& p = record->settings;
  s.width = p.width;
  s.height = p.height;
  s.flags = p.raytrace_flags;
  s.quality = p.quality;
  s.aa_threshold = p.render_value;
  s.jitter = p.jitter;
  s.reflections = p.first_bounces;
  s.refractions = p.second_bounces;
  s.shadows = p.render_value2;
  const int kind = record->kind;
  s.projection = kind == 2 || kind == 4 || kind == 5 ? 5 : 4;
  s.view = nullptr;

  g.current = record;
  g.jump = nullptr;
  g.vista = record->nodes;
  g.selected_index = record->nodes ? 0 : -1;
  copy_text(g.last_name, record->name, kNameChars);
  // Static because the page table stores its address, not its value; it is assigned again at each
  // call.
  static HINSTANCE resources;
  resources = ov4::resource_module();
  const _OV3_PROP_PAGE pages[4] = {
      {u"^^2020Vistas  ", vistas_page, &resources, 314, 0},
      {u"^^2050Jumps ", jumps_page, &resources, 317, 0},
      {u"^^2080Render Quality ", quality_page, &resources, 315, 0},
      {u"^^2110Filename ", file_page, &resources, 318, 0},
  };
  const INT_PTR result = ov_PropertySheetEx(pages, 4, parent, ac_text(2019),
                                            PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP, 0, ov4::string_table());
  // Zero means cancelled and a negative result means the sheet failed; both leave the size and
  // ray-trace settings of the record as they were.
  if (result > 0) {
    ac_pan_settings& out = record->settings;
    out.width = s.width;
    out.height = s.height;
    out.raytrace_flags = s.flags;
    out.quality = s.quality;
    out.render_value = s.aa_threshold;
    out.jitter = s.jitter;
    out.first_bounces = s.reflections;
    out.second_bounces = s.refractions;
    out.render_value2 = s.shadows;
    // Comes after the copy back, so the output is written with the accepted settings.
    ac_write_panorama_output(record);
  }
  // The record belongs to the caller and may be freed next, so no pointer into it is kept.
  g.current = nullptr;
  g.vista = nullptr;
  g.jump = nullptr;
  g.selected_index = -1;
  return result;
}

// Sets the record's output path and kind together from the save dialog. Cancelling returns 0 and
// changes neither.
int ac_choose_panorama_file(HWND owner, ac_pan* record, int from_folder) {
  if (!record) return 0;
  if (!g.folder_set) {
    g.folder = drawing_folder();
    g.folder_set = true;
  }
  WCHAR file[256] = {};
  if (from_folder) {
    const WCHAR* name = ov4::drawing_name();
    copy_text(file, (g.folder + (name ? name : u"")).c_str(), int(std::size(file)));
  } else {
    // Drive, folder and name of the output path: the extension follows the filter.
    std::u16string path = record->output_path;
    const size_t dot = path.find_last_of(u'.'), slash = path.find_last_of(u"\\/");
    // A dot counts as an extension only after the last separator: pans\lobby.pan loses .pan, while
    // v1.2\lobby stays whole.
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) path.erase(dot);
    copy_text(file, path.c_str(), int(std::size(file)));
  }
  std::u16string filter;
  for (const KindRow& k : kKinds) {
    std::u16string text = ac_text(k.filter_text);
    // A text may already end in the separator; it is removed so that adding one below does not
    // produce an empty entry, which would end the filter list early.
    if (!text.empty() && text.back() == u'|') text.pop_back();
    filter += text + u'|' + (k.kind == 2 ? u"*.pan" : u"*.ivr") + u'|';
  }
  // The dialog wants description and pattern pairs separated by null characters, with an extra
  // null at the end. The bars are turned into nulls only now, after the text is joined.
  for (char16_t& c : filter)
    if (c == u'|') c = 0;
  filter.push_back(0);
  DWORD index = 5;
  // Filter numbers start at 1: kind 3 stands in row 2 of the table and so gets filter 3. A kind
  // not in the table keeps filter 5, the row of kind 1.
  for (DWORD i = 0; i < std::size(kKinds); ++i)
    if (kKinds[i].kind == record->kind) index = i + 1;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = index;
  ofn.lpstrFile = file;
  ofn.nMaxFile = DWORD(std::size(file));
  ofn.lpstrDefExt = record->kind == 2 ? u"pan" : u"ivr";
  ofn.lpstrTitle = ac_text(2161);
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_LONGNAMES;
  if (!ov_GetSaveFileName(&ofn)) return 0;
  const DWORD chosen = ofn.nFilterIndex;
  // Maps the filter back to its kind: filter 2 gives kind 4. Filter 5 and numbers outside the list
  // take the fallback, kind 1, which is also what the fifth row holds.
  record->kind = chosen >= 1 && chosen <= 4 ? kKinds[chosen - 1].kind : 1;
  copy_text(record->output_path, file, int(std::size(record->output_path)));
  return 1;
}

// The entry for the CAD thread. With create set it names, picks and draws the panorama first; the
// sheet then runs in direct mode. Returns 1 once the sheet has been run, even if it was cancelled;
// the caller keeps ownership of the record.
int ac_panorama(HWND parent, ac_pan* record, int create) {
  if (!record) return 0;
  if (create) {
    if (!ac_get_panorama_name(parent, record)) return 0;
    ac_pick_request request;
    first_vista_request(request);
    if (!ac_pick_location_and_direction(&request)) return 0;
    if (!start_new_panorama(record, request)) return 0;
    ov4::panorama_edit_flag() = 1;
    ov_panorama(record);
    ov4::panorama_edit_flag() = 0;
  }
  ov4::panorama_edit_flag() = 1;
  g.direct = 1;
  const INT_PTR result = ac_edit_panorama_settings(parent, record);
  // Read after the sheet, since adding or deleting a vista there remakes the entity and changes
  // its ids.
  const bool has_entity = record->entity[0] || record->entity[1];
  if (result > 0) {
    remake_entity(record);
  } else if (create && has_entity) {
    erase_entity(record->entity);
    record->entity[0] = record->entity[1] = 0;
  }
  // Must be reset: the ray-trace page's entries run on another thread and would otherwise call the
  // drawing routines directly.
  g.direct = 0;
  ov4::panorama_edit_flag() = 0;
  return 1;
}

namespace {
void (*g_next_free_records)() = nullptr;
// Frees this module's fetched list, then passes the call on to the routine that was installed
// before it.
void free_records() {
  ac_free_pan_list(g.fetched);
  g.fetched = nullptr;
  if (g_next_free_records) g_next_free_records();
}
}  // namespace

void ov4::install_panorama_dialogs(HostParts& parts) {
  // Installing twice must not store this routine as its own successor, or free_records would call
  // itself without end.
  if (parts.free_module_records != free_records) g_next_free_records = parts.free_module_records;
  parts.free_module_records = free_records;
  parts.fill_panorama_list = fill_entry;
  parts.new_panorama = new_entry;
  parts.edit_panorama = edit_entry;
  parts.delete_panorama = delete_entry;
}
