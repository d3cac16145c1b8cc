// The record commands of the library browsers: copying dragged records into a folder, renaming a
// record in place, deleting records, folders and libraries, making libraries and folders, and the
// browsers' pop-up menus. Each browser passes its own kind: the file opener, the record copier and
// the texts of its confirmations.
#include <string>
#include <vector>

#include "core/core_state.h"
#include "dialogs/library_dialogs.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"
#include "ov3/library_file.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

namespace {
constexpr int kMaxRecords = 1024;  // records one command works on
}  // namespace

// Returns the selected rows in list order. Rows without item data are skipped, and a selection
// beyond kMaxRecords is cut off without notice. The pointers are those stored in the list rows,
// not copies, so use them before the folder's nodes are forgotten.
std::vector<_OV3_LIB_ITEM*> ov_lib_selected_records(HWND dialog, const _OV3_LIB_BROWSER* state) {
  HWND list = GetDlgItem(dialog, state->list_id);
  std::vector<_OV3_LIB_ITEM*> out;
  // Each search begins after the row it is given, so starting at -1 lets row 0 be found; a result
  // of -1 ends the walk.
  for (int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0 && int(out.size()) < kMaxRecords;
       i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED)))
    if (auto* item = reinterpret_cast<_OV3_LIB_ITEM*>(ov_listview_get_item_data(list, i))) out.push_back(item);
  return out;
}

// Joins the parent folder's key and the record's name: folder "A\B\" and name "rec" give
// "A\B\rec". An empty result means no usable key, and callers skip or refuse the record. The
// library name is written only on success.
std::u16string ov_lib_record_key(_OV3_LIB_ITEM* item, std::u16string* library) {
  WCHAR key[OV3_LIB_KEY_CHARS], name[OV3_LIB_NAME_CHARS];
  if (!item || !ov_lib_folder_key(item->parent, key, name, 0)) return {};
  std::u16string k = std::u16string(key) + item->name;
  // A key of exactly OV3_LIB_KEY_CHARS is refused too, since the fixed buffers also need room for
  // the terminator.
  if (k.size() >= OV3_LIB_KEY_CHARS) return {};
  if (library) *library = name;
  return k;
}

// Copies the selected records into the folder highlighted as drop target, then refills the
// browser. Every exit returns the selected value read at the start, whether or not anything was
// copied.
int ov_lib_drop_records(HWND dialog, _OV3_LIB_BROWSER* state, const OvRecordKind& kind, int flat_copy) {
  HWND tree = GetDlgItem(dialog, state->tree_id);
  const int dropped = state->selected;
  auto target_item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
  LPARAM data = 0;
  if (!target_item || !ov_get_tree_data(tree, target_item, &data)) return dropped;
  auto* target = reinterpret_cast<_OV3_LIB_FOLDER*>(data);
  std::vector<_OV3_LIB_ITEM*> records = ov_lib_selected_records(dialog, state);
  if (!target || !target->flags || records.empty() || !state->current_library) return dropped;
  _OV3_LIB_FOLDER* target_root = ov_lib_folder_root(target);
  // The climb ends at a root folder, whose parent is the library entry rather than another folder.
  auto* target_library = target_root ? static_cast<_OV3_LIBRARY_ENTRY*>(target_root->parent) : nullptr;
  if (!target_library) return dropped;
  // Dropping records on the folder they already lie in does nothing; the first record stands for
  // the whole selection.
  if (records[0]->parent == target && target_library == state->current_library) return dropped;
  WCHAR target_key[OV3_LIB_KEY_CHARS], target_name[OV3_LIB_NAME_CHARS];
  if (!ov_lib_folder_key(target, target_key, target_name, 0)) return dropped;
  HANDLE to = kind.open(target_library->path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  if (to == INVALID_HANDLE_VALUE) return dropped;
  // Source and target may be the same library. This open must then share writing, because the
  // handle above already holds write access and Windows would otherwise refuse it.
  HANDLE from = kind.open(state->current_library->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (from == INVALID_HANDLE_VALUE) {
    CloseHandle(to);
    return dropped;
  }
  const bool several = records.size() > 1;
  bool replace_all = false;
  for (_OV3_LIB_ITEM* item : records) {
    const std::u16string key = ov_lib_record_key(item);
    if (key.empty()) continue;
    std::u16string copied = target_key;
    if (flat_copy) {
      // A flat copy folds the source path into the record's name: "A\B\rec" dropped on "C\"
      // becomes "C\A,B,rec", where a plain copy gives "C\rec".
      for (char16_t c : key) copied += c == u'\\' ? u',' : c;
    } else {
      copied += item->name;
    }
    if (copied.size() >= OV3_LIB_KEY_CHARS) continue;  // refused whole, never cut
    if (ov_file_seek(to, copied.c_str()) && !replace_all) {
      const std::u16string shown = std::u16string(target_name) + u"\\" + copied;
      // An answer of 0 skips this record, 2 replaces it and stops the question for the rest, and
      // any other value replaces this one only.
      const int answer = ov_libfile_copy_overwrite_warning(dialog, shown.c_str(), several ? 1 : 0);
      if (answer == 0) continue;
      if (answer == 2) replace_all = true;
    }
    // The container puts the new record in place of a live one of the same key only once it is
    // written whole: a failed write keeps the record that was there.
    kind.copy(from, key.c_str(), to, copied.c_str());
  }
  CloseHandle(from);
  CloseHandle(to);
  // The view comes back on the folder the records came from.
  WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
  // The key is built in local buffers, so a failure leaves the place held in state untouched.
  if (state->current_folder && ov_lib_folder_key(state->current_folder, key, library, 0)) {
    u16cpy(state->key, key);
    u16cpy(state->library_name, library);
  }
  ov_libsplit_init(dialog, state);
  return dropped;
}

// Renames by copying the record under the new key and then deleting the old one. Returns 1 on
// success and 0 on refusal or failure; the out strings are filled only on success. The tree and
// list are not refilled here.
int ov_lib_rename_record(_OV3_LIB_BROWSER* state, _OV3_LIB_ITEM* item, const WCHAR* name, const OvRecordKind& kind,
                         std::u16string* old_key_out, std::u16string* new_key_out, std::u16string* library_out) {
  if (!item || !name || !name[0] || !state->current_library) return 0;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'\\') return 0;  // a name, not a key
  std::u16string library;
  const std::u16string old_key = ov_lib_record_key(item, &library);
  if (old_key.empty()) return 0;
  // Only the last part changes: "A\B\rec" less the 3 characters of "rec" leaves "A\B\", and adding
  // "new" gives "A\B\new".
  const std::u16string new_key = old_key.substr(0, old_key.size() - u16len(item->name)) + name;
  if (new_key.size() >= OV3_LIB_KEY_CHARS || new_key == old_key) return 0;
  const WCHAR* path = state->current_library->path;
  // A key already in use is refused, because the copy would replace that record.
  if (ov_library_seek(path, new_key.c_str())) return 0;
  HANDLE file = kind.open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD written = kind.copy(file, old_key.c_str(), file, new_key.c_str());
  // The file was opened with no sharing, so it must be closed before the deletion below, which
  // goes by path.
  CloseHandle(file);
  if (!written) return 0;
  // The old record goes only after the new one is written, so a failed copy leaves it in place.
  ov_libfile_delete_record(path, old_key.c_str());
  WCHAR* renamed = ov_dupestring(name);
  if (!renamed) return 0;
  ov_free(item->name);
  item->name = renamed;
  if (state->current_item == item) u16cpy(state->key, new_key.c_str());
  if (old_key_out) *old_key_out = old_key;
  if (new_key_out) *new_key_out = new_key;
  if (library_out) *library_out = library;
  return 1;
}

bool ov_lib_delete_records(HWND dialog, _OV3_LIB_BROWSER* state, const OvRecordKind& kind, void (*reset_menus)(HWND)) {
  std::vector<_OV3_LIB_ITEM*> records = ov_lib_selected_records(dialog, state);
  _OV3_LIB_FOLDER* folder = state->current_folder;
  if (records.empty() || !folder || !state->current_library) return false;
  const int text = records.size() == 1 ? kind.delete_record_text : kind.delete_records_text;
  if (ov_MessageBox(dialog, ov_get_message(nullptr, text), ov_get_message(nullptr, kind.delete_records_caption),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  // Keys are built from each item's name and parent, so this has to finish before the folder's
  // nodes are forgotten.
  for (_OV3_LIB_ITEM* item : records) {
    const std::u16string key = ov_lib_record_key(item);
    if (!key.empty()) ov_libfile_delete_record(state->current_library->path, key.c_str());
  }
  // The folder is read anew: its tree item is closed and emptied before its nodes go.
  HWND tree = GetDlgItem(dialog, state->tree_id);
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  // Besides removing the child items, the reset clears the tree's expanded-once state; without
  // that, the later TVE_EXPAND would send no expand notification.
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(item));
  SendMessageW(GetDlgItem(dialog, state->list_id), LVM_DELETEALLITEMS, 0, 0);
  state->current_item = nullptr;
  ov_lib_folder_forget(folder);
  if (reset_menus) reset_menus(dialog);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  // Selecting an item that is already the caret sends no selection change, so the caret is cleared
  // first to make the next line count as one.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, 0);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return true;
}

// Only a negative result brings up the failure message; the browser is refilled in every case.
void ov_lib_new_library(HWND dialog, _OV3_LIB_BROWSER* state, OvLibKind kind) {
  std::u16string name;
  if (ov_lib_dialog_new_library(dialog, kind, name) < 0)
    ov_MessageBox(dialog, ov_get_message(nullptr, IDS_OV_NEW_LIBRARY_FAILED),
                  ov_get_message(nullptr, IDS_OV_NEW_LIBRARY_FAILED_CAPTION), MB_OK | MB_ICONWARNING);
  ov_libsplit_init(dialog, state);
}

void ov_lib_new_folder(HWND dialog, _OV3_LIB_BROWSER* state, OvLibKind kind) {
  _OV3_LIB_FOLDER* folder = state->current_folder;
  std::u16string key, library;
  // When the dialog reports no new folder, the browser stays as it is, without a refill.
  if (!folder || !ov_lib_dialog_new_folder(dialog, kind, folder, key, library)) return;
  folder->flags |= OV3_LIB_FOLDER_READ | OV3_LIB_FOLDER_EXPANDED;
  u16cpy(state->key, key.c_str());
  u16cpy(state->library_name, library.c_str());
  ov_libsplit_init(dialog, state);
}

bool ov_lib_delete_folder(HWND dialog, _OV3_LIB_BROWSER* state, const OvRecordKind& kind) {
  _OV3_LIB_FOLDER* folder = state->current_folder;
  // A root folder stands for the whole library, which ov_lib_delete_library removes instead.
  if (!folder || !folder->flags || (folder->flags & OV3_LIB_FOLDER_ROOT) || !state->current_library) return false;
  if (ov_MessageBox(dialog, ov_get_message(nullptr, kind.delete_folder_text),
                    ov_get_message(nullptr, IDS_OV_DELETE_FOLDER_CAPTION), MB_YESNO | MB_ICONWARNING) != IDYES)
    return false;
  WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
  if (!ov_lib_folder_key(folder, key, library, 0)) return false;
  ov_libfile_delete_folder(state->current_library->path, key);
  // The refill shows the parent folder.
  std::u16string parent = key;
  // Dropping the closing backslash lets the search find the one before it: "A\B\" gives "A\",
  // while "A\" has no other backslash and gives an empty key.
  parent.pop_back();
  const size_t slash = parent.find_last_of(u'\\');
  parent = slash == std::u16string::npos ? std::u16string() : parent.substr(0, slash + 1);
  u16cpy(state->key, parent.c_str());
  ov_libsplit_init(dialog, state);
  return true;
}

// Works only while a root folder is current, and removes the library's whole file.
bool ov_lib_delete_library(HWND dialog, _OV3_LIB_BROWSER* state, const OvRecordKind& kind) {
  if (!state->current_library || !state->current_folder || !(state->current_folder->flags & OV3_LIB_FOLDER_ROOT)) return false;
  if (ov_MessageBox(dialog, ov_get_message(nullptr, kind.delete_library_text),
                    ov_get_message(nullptr, IDS_OV_DELETE_LIBRARY_CAPTION), MB_YESNO | MB_ICONWARNING) != IDYES)
    return false;
  ov_DeleteFile(state->current_library->path);
  // The old key named a place in the deleted library, so it is emptied before the refill.
  state->key[0] = 0;
  ov_libsplit_init(dialog, state);
  return true;
}

void ov_lib_show_menu(HWND dialog, int id, LPARAM at, void (*prepare)(HMENU)) {
  HMENU menu = LoadMenuW(ov_resource_module, MAKEINTRESOURCEW(id));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  ov_set_menu_text(popup, nullptr);
  if (prepare) prepare(popup);
  // The casts to short keep negative screen positions, as on a monitor left of the primary one:
  // 0xFFF6 is -10, not 65526. The choice reaches the dialog as WM_COMMAND.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, short(LOWORD(at)), short(HIWORD(at)), 0, dialog, nullptr);
  // Destroying the loaded menu also destroys popup, its submenu.
  DestroyMenu(menu);
}
