// The library browser controls: the split view (folders in a tree, the selected folder's records
// in a list) and the tree view (folders and records in one tree), both reading a folder from its
// library file only when it is first opened or selected, and the two overwrite questions of the
// library dialogs. Files are opened for one read each and closed again; every list of the file is
// read through the container's checked list walk, so a damaged library shows what could be read.
#include "ov3/library_browser.h"

#include <cwctype>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"
#include "ov3/library_file.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

namespace {

// ---- Process-wide state ------------------------------------------------------------------------------

HIMAGELIST g_split_images = nullptr;
// Each view makes its image list when its first dialog opens and keeps it for the rest of the
// process.
HIMAGELIST g_tree_images = nullptr;
// Set when a drag begins and cleared when the button is released. The mouse handlers test it
// first, so ordinary moves and clicks pass on to the dialog.
bool g_split_dragging = false;
bool g_tree_dragging = false;
// Owned here while a drag runs. It is destroyed on release, or at the start of the next drag if
// one is still left.
HIMAGELIST g_tree_drag_image = nullptr;
HCURSOR g_cursor_one = nullptr;
HCURSOR g_cursor_many = nullptr;
// A counter, raised by ov_libsplit_init. While it is nonzero fill_list empties the list and adds
// nothing, since selections made by the tree itself during a refill mean nothing to the user.
int g_filling = 0;        // the split view's tree is being (re)filled
// Handed to on_list_select, so the owner can tell a selection made by code from one made by the
// user.
int g_programmatic = 0;   // ov_libsplit_select_key is selecting

// ---- Nodes --------------------------------------------------------------------------------------------

bool is_folder(const void* node) { return node && static_cast<const _OV3_LIB_FOLDER*>(node)->flags != 0; }

// The next pointer is read before the item is freed, because it lives inside it.
void free_items(_OV3_LIB_ITEM* item) {
  while (item) {
    _OV3_LIB_ITEM* next = item->next;
    ov_free(item->name);
    ov_free(item);
    item = next;
  }
}

void free_folder(_OV3_LIB_FOLDER* folder);

// Empties a folder but keeps the folder itself. Tree and list controls store the addresses of
// these nodes as item data, so their items must be gone, or no longer be used, when the nodes are
// freed.
void free_children(_OV3_LIB_FOLDER* folder) {
  for (_OV3_LIB_FOLDER* c = folder->children; c;) {
    _OV3_LIB_FOLDER* next = c->next;
    free_folder(c);
    c = next;
  }
  folder->children = nullptr;
  free_items(folder->items);
  folder->items = nullptr;
}

void free_folder(_OV3_LIB_FOLDER* folder) {
  if (!folder) return;
  free_children(folder);
  if (!(folder->flags & OV3_LIB_FOLDER_ROOT)) ov_free(folder->name);  // a root's name is its library's
  ov_free(folder);
}

// What one read of a folder makes: child folders and items at the head of their lists.
struct ReadTarget {
  _OV3_LIB_FOLDER* folder;
  bool tree_view;  // a child has children when it holds folders or items, not only folders
};

// Called for each entry of a folder being read. A node is linked only once it is complete; when
// memory runs out, the half-made one is freed and 0 returned.
int take_child(void* user, int kind, const WCHAR* name, DWORD first_sub, DWORD first_record) {
  auto* target = static_cast<ReadTarget*>(user);
  if (kind == OV_CHUNK_FOLDER) {
    auto* f = static_cast<_OV3_LIB_FOLDER*>(ov_calloc(1, sizeof(_OV3_LIB_FOLDER)));
    if (!f) return 0;
    f->name = ov_dupestring(name);
    if (!f->name) {
      ov_free(f);
      return 0;
    }
    // A folder must have some flag set: is_folder tells folders from records by flags alone, and
    // records are left zeroed.
    f->flags = OV3_LIB_FOLDER_IN_LIBRARY;
    // Decides whether a button is shown before the child itself is read. A folder holding only
    // records gets one in the tree view, but not in the split view, where its records appear in
    // the list.
    if (first_sub || (target->tree_view && first_record)) f->flags |= OV3_LIB_FOLDER_HAS_CHILDREN;
    f->parent = target->folder;
    // Adding at the head is cheap but reverses the file's order. The trees sort by name, and
    // fill_list reverses the records once more.
    f->next = target->folder->children;
    target->folder->children = f;
  } else {
    auto* item = static_cast<_OV3_LIB_ITEM*>(ov_calloc(1, sizeof(_OV3_LIB_ITEM)));
    if (!item) return 0;
    item->name = ov_dupestring(name);
    if (!item->name) {
      ov_free(item);
      return 0;
    }
    item->parent = target->folder;
    item->next = target->folder->items;
    target->folder->items = item;
  }
  return 1;
}

// Adds the file's entries to whatever the folder already holds, so reading a folder twice without
// forgetting it would double them. That is why the code here tests the READ flag first. An empty
// key means the library's root.
int read_folder(HANDLE file, const WCHAR* key, _OV3_LIB_FOLDER* folder, bool tree_view) {
  DWORD at = ov_file_seek(file, key);
  if (!at) return 0;
  ReadTarget target{folder, tree_view};
  ov_file_list_folder(file, at, take_child, &target);
  // Set whatever the walk returned, so a folder that could be read only in part keeps what was
  // found and is not read again.
  folder->flags |= OV3_LIB_FOLDER_READ;
  return 1;
}

HANDLE open_for_reading(const WCHAR* path) {
  return ov_libfile_open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

// The library's file opened at the key's record; INVALID_HANDLE_VALUE when the library is not
// listed, the file cannot be opened or the key is not in it.
HANDLE open_at_key(_OV3_LIBRARY_ENTRY* libraries, const WCHAR* library, const WCHAR* key) {
  _OV3_LIBRARY_ENTRY* entry = ov_find_library(library, libraries);
  if (!entry || !key) return INVALID_HANDLE_VALUE;
  HANDLE file = open_for_reading(entry->path);
  // The key is checked at once, so callers can give up before they touch the tree. A handle that
  // is returned belongs to the caller, who must close it.
  if (file != INVALID_HANDLE_VALUE && !ov_file_seek(file, key)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// A root has no parent folder; its parent field holds the library entry instead. Walks up the
// chain must therefore stop at the ROOT flag.
_OV3_LIBRARY_ENTRY* entry_of_root(_OV3_LIB_FOLDER* root) {
  return root ? static_cast<_OV3_LIBRARY_ENTRY*>(root->parent) : nullptr;
}

// Opens the node's library and reads the folder at its key; false when it could not be read.
bool read_node(_OV3_LIB_FOLDER* folder, bool tree_view) {
  WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
  if (!ov_lib_folder_key(folder, key, library, 0)) return false;
  _OV3_LIBRARY_ENTRY* entry = entry_of_root(ov_lib_folder_root(folder));
  if (!entry) return false;
  // The file is open only for this one read, so no library stays locked while the dialog is up.
  HANDLE file = open_for_reading(entry->path);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = read_folder(file, key, folder, tree_view) != 0;
  CloseHandle(file);
  return ok;
}

// ---- The library list -------------------------------------------------------------------------------

int take_library(const WCHAR* directory, WIN32_FIND_DATAW* find, void* user) {
  auto** head = static_cast<_OV3_LIBRARY_ENTRY**>(user);
  auto* entry = static_cast<_OV3_LIBRARY_ENTRY*>(ov_calloc(1, sizeof(_OV3_LIBRARY_ENTRY)));
  if (!entry) return 0;
  std::u16string path = std::u16string(directory) + find->cFileName;
  std::u16string name = find->cFileName;
  // The library's name is the file's name without its last extension: Stone.old.lib becomes
  // Stone.old.
  size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  entry->path = ov_dupestring(path.c_str());
  entry->name = ov_dupestring(name.c_str());
  auto* root = static_cast<_OV3_LIB_FOLDER*>(ov_calloc(1, sizeof(_OV3_LIB_FOLDER)));
  // All three allocations are checked together, so there is a single place that undoes a partial
  // entry.
  if (!entry->path || !entry->name || !root) {
    ov_free(entry->path);
    ov_free(entry->name);
    ov_free(root);
    ov_free(entry);
    return 0;
  }
  root->flags = OV3_LIB_FOLDER_ROOT;
  // The root shares the entry's string rather than owning a copy. free_folder skips a root's name
  // for this reason, and free_list frees the string once.
  root->name = entry->name;
  root->parent = entry;
  entry->root = root;
  entry->next = *head;
  *head = entry;
  return 1;
}

// Searches the library files into a new list; the search's result.
int search_libraries(_OV3_LIBRARY_ENTRY** list, const WCHAR* extension) {
  *list = nullptr;
  return ov_libfile_search(u"*", extension, take_library, list);
}

// Sets the root's children flag from its file: folders (split view), folders or records (tree view).
void mark_root(_OV3_LIBRARY_ENTRY* entry, bool tree_view) {
  HANDLE file = open_for_reading(entry->path);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD root = ov_file_seek(file, u"");
  // Looks only at the two offsets in the root's record, first folder and first record, where 0
  // means none. This gives the button without reading any entries, so opening the dialog stays
  // cheap with many libraries.
  if (root) {
    DWORD sub = ov_file_get_offset(file, root + 12);
    DWORD rec = ov_file_get_offset(file, root + 16);
    if (sub || (tree_view && rec)) entry->root->flags |= OV3_LIB_FOLDER_HAS_CHILDREN;
  }
  CloseHandle(file);
}

// The order of the loop fixes the image numbers used elsewhere: 0 for a folder, 1 for a record and
// 2 for a library.
HIMAGELIST make_images() {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 3, 0);
  for (int id : {IDB_OV_LIB_FOLDER, IDB_OV_LIB_RECORD, IDB_OV_LIB_LIBRARY}) {
    HBITMAP bm = LoadBitmapW(ov_resource_module, MAKEINTRESOURCEW(id));
    ImageList_Add(list, bm, nullptr);
    // The image list keeps its own copy of the picture, so the loaded bitmap can be released at
    // once.
    DeleteObject(bm);
  }
  return list;
}

HCURSOR drag_cursor(bool several) {
  // The reference names the slot to fill, so each cursor is loaded on first use and found there
  // afterwards.
  HCURSOR& c = several ? g_cursor_many : g_cursor_one;
  if (!c) c = LoadCursorW(ov_resource_module, MAKEINTRESOURCEW(several ? IDC_OV_LIB_DRAG_MANY : IDC_OV_LIB_DRAG_ONE));
  return c;
}

// Adds one node to the tree with the node's address as item data. The node must stay alive as long
// as the item does.
HTREEITEM insert_node(HWND tree, HTREEITEM parent, void* node, int image, int children, bool expanded) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  // Sorting needs the text, and the text is a callback, so the tree may ask for names while items
  // are still being inserted. The node must have its name by then.
  ins.hInsertAfter = TVI_SORT;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE;
  ins.item.pszText = LPSTR_TEXTCALLBACKW;
  ins.item.lParam = reinterpret_cast<LPARAM>(node);
  ins.item.iImage = ins.item.iSelectedImage = image;
  // The button is stated outright instead of being left to the tree, because an unread folder has
  // no child items that would give it one.
  ins.item.cChildren = children;
  ins.item.stateMask = TVIS_EXPANDED;
  ins.item.state = expanded ? TVIS_EXPANDED : 0;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// A folder's children button: from what was read once it is read, else from its flag.
int children_of(const _OV3_LIB_FOLDER* f, bool tree_view) {
  // Once a folder is read, the real lists count, so the button goes when a folder proves to be
  // empty.
  if (f->flags & OV3_LIB_FOLDER_READ) return (f->children || (tree_view && f->items)) ? 1 : 0;
  return (f->flags & OV3_LIB_FOLDER_HAS_CHILDREN) ? 1 : 0;
}

// Inserts what is already in memory below an item and reads nothing from the file.
void display(HWND tree, _OV3_LIB_FOLDER* folder, HTREEITEM item, bool tree_view) {
  if (tree_view)
    for (_OV3_LIB_ITEM* it = folder->items; it; it = it->next) insert_node(tree, item, it, 1, 0, false);
  for (_OV3_LIB_FOLDER* c = folder->children; c; c = c->next) {
    HTREEITEM child = insert_node(tree, item, c, 0, children_of(c, tree_view), (c->flags & OV3_LIB_FOLDER_EXPANDED) != 0);
    // Goes into every folder that was read, even a closed one. on_expanding adds no items to a
    // read folder, so children left out here would not appear when it is opened.
    if (child && (c->flags & OV3_LIB_FOLDER_READ)) display(tree, c, child, tree_view);
  }
}

void insert_roots(HWND tree, _OV3_LIBRARY_ENTRY* list, bool tree_view) {
  for (_OV3_LIBRARY_ENTRY* e = list; e; e = e->next) {
    _OV3_LIB_FOLDER* root = e->root;
    HTREEITEM item = insert_node(tree, TVI_ROOT, root, 2, children_of(root, tree_view),
                                 (root->flags & OV3_LIB_FOLDER_EXPANDED) != 0);
    if (item && (root->flags & OV3_LIB_FOLDER_READ)) display(tree, root, item, tree_view);
  }
}

// Frees entries, folders and records together. Callers clear the tree first, since its items point
// at these nodes.
void free_list(_OV3_LIBRARY_ENTRY* list) {
  while (list) {
    _OV3_LIBRARY_ENTRY* next = list->next;
    free_folder(list->root);
    ov_free(list->path);
    ov_free(list->name);
    ov_free(list);
    list = next;
  }
}

// Reads again in the new library every folder that was read in the old one, matching child folders
// by name, and keeps the open marks where the new folder has children.
void reread(HANDLE file, const std::u16string& key, _OV3_LIB_FOLDER* old_folder, _OV3_LIB_FOLDER* new_folder) {
  // If the folder no longer exists under this key, the new node stays unread and its whole branch
  // is dropped.
  if (!read_folder(file, key.c_str(), new_folder, false)) return;
  if ((old_folder->flags & OV3_LIB_FOLDER_EXPANDED) && new_folder->children)
    new_folder->flags |= OV3_LIB_FOLDER_EXPANDED;
  for (_OV3_LIB_FOLDER* o = old_folder->children; o; o = o->next) {
    if (!(o->flags & OV3_LIB_FOLDER_READ)) continue;
    _OV3_LIB_FOLDER* n = ov_find_lib_folder(new_folder->children, o->name);
    if (!n) continue;
    std::u16string child_key = key + n->name + u"\\";
    if (child_key.size() >= OV3_LIB_KEY_CHARS) continue;
    reread(file, child_key, o, n);
  }
}

HWND tree_of(HWND dialog, const _OV3_LIB_BROWSER* state) { return GetDlgItem(dialog, state->tree_id); }
HWND list_of(HWND dialog, const _OV3_LIB_BROWSER* state) { return GetDlgItem(dialog, state->list_id); }

void* node_of_item(HWND tree, HTREEITEM item) {
  LPARAM data = 0;
  if (!item) return nullptr;
  ov_get_tree_data(tree, item, &data);
  return reinterpret_cast<void*>(data);
}

// The top-level item of the tree whose node is named `library` (the split view compares without
// regard to case, the tree view exactly); null when none is.
HTREEITEM root_item_named(HWND tree, const WCHAR* library, bool ignore_case) {
  // The loop ends either at the match or with item null, so the value after it is the answer in
  // both cases.
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    auto* node = static_cast<_OV3_LIB_FOLDER*>(node_of_item(tree, item));
    if (node && (ignore_case ? u16icmp(node->name, library) : u16cmp(node->name, library)) == 0) break;
  }
  return item;
}

// Stores the notification's real answer; the dialog procedure's own return value only tells that
// the message was handled.
void answer(HWND dialog, LRESULT result) { SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result); }

// The tree may ask in its narrow or wide form, and each has its own text type. Nothing is written
// unless text was asked for and there is a buffer for it.
void copy_name_into(NMHDR* hdr, const WCHAR* name) {
  if (hdr->code == TVN_GETDISPINFOA) {
    auto* di = reinterpret_cast<NMTVDISPINFOA*>(hdr);
    // The conversion does not end the text with a zero when the buffer is too short, so the last
    // place is always set to zero. The wide copy below does this by itself.
    if ((di->item.mask & TVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0)
      WideCharToMultiByte(CP_ACP, 0, name, -1, di->item.pszText, di->item.cchTextMax, nullptr, nullptr),
          di->item.pszText[di->item.cchTextMax - 1] = 0;
    return;
  }
  auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
  if ((di->item.mask & TVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0)
    lstrcpynW(di->item.pszText, name, di->item.cchTextMax);
}

// The path text: the library's name (upper case in the tree view), "\" and the key and name given.
void show_path(HWND dialog, int path_id, const WCHAR* library, const WCHAR* key, const WCHAR* name, bool upper) {
  // An id of 0 means that the dialog has no control for the path.
  if (!path_id) return;
  std::u16string text = library ? library : u"";
  if (upper)
    for (auto& c : text) c = char16_t(std::towupper(wint_t(c)));
  text += u"\\";
  text += key ? key : u"";
  text += name ? name : u"";
  SetDlgItemTextW(dialog, path_id, text.c_str());
}

// Opens a folder of the split view's or the tree view's tree, reading it first when it is unread.
void on_expanding(HWND tree, NMTREEVIEWW* nm, bool tree_view) {
  // Narrow and wide notifications are read through the same structure. Only the action, the item
  // handle and the node address are used, and these do not depend on the text form.
  auto* folder = static_cast<_OV3_LIB_FOLDER*>(reinterpret_cast<void*>(nm->itemNew.lParam));
  if (!is_folder(folder)) return;
  if (nm->action == TVE_COLLAPSE) {
    // The flag follows the user's opening and closing, so that reread can carry the open folders
    // over when the libraries are searched again.
    folder->flags &= ~DWORD(OV3_LIB_FOLDER_EXPANDED);
    return;
  }
  if (nm->action != TVE_EXPAND) return;
  folder->flags |= OV3_LIB_FOLDER_EXPANDED;
  if (folder->flags & OV3_LIB_FOLDER_READ) return;
  // This runs before the tree opens the item, so the children are in place when it does. After a
  // failed read the folder stays unread, and the next opening tries again.
  if (read_node(folder, tree_view)) display(tree, folder, nm->itemNew.hItem, tree_view);
}

// ---- Split view ----------------------------------------------------------------------------------------

void fill_list(HWND dialog, _OV3_LIB_BROWSER* state, _OV3_LIB_FOLDER* folder) {
  HWND list = list_of(dialog, state);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // The old selection went with the rows, so the counts are cleared even when nothing is added.
  state->selected = state->selected2 = 0;
  if (g_filling || !folder) return;
  // Each at position 0: the items stand in the reverse of the file's order, so the list shows it.
  for (_OV3_LIB_ITEM* it = folder->items; it; it = it->next) {
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    row.iItem = 0;
    row.iImage = 1;  // the record's picture
    row.pszText = it->name;
    row.lParam = reinterpret_cast<LPARAM>(it);
    ov_insert_listview_item(list, &row);
  }
}

// Loads the folder if needed, fills the list, then sets the current folder, library and item. The
// owner's callback comes after that, so it sees the state of the new selection.
void split_selection_changed(HWND dialog, _OV3_LIB_BROWSER* state, NMTREEVIEWW* nm) {
  auto* folder = static_cast<_OV3_LIB_FOLDER*>(reinterpret_cast<void*>(nm->itemNew.lParam));
  if (folder && !(folder->flags & OV3_LIB_FOLDER_READ)) {
    // Marked before the read, so a folder that cannot be read is tried only once here and then
    // shows an empty list.
    folder->flags |= OV3_LIB_FOLDER_READ;
    if (read_node(folder, false)) display(tree_of(dialog, state), folder, nm->itemNew.hItem, false);
  }
  fill_list(dialog, state, folder);
  state->current_folder = folder;
  state->current_library = entry_of_root(ov_lib_folder_root(folder));
  // A new folder starts with no record chosen, even if its list has been filled.
  state->current_item = nullptr;
  if (state->on_tree_select) state->on_tree_select(dialog, tree_of(dialog, state), nm->itemNew.hItem, folder);
  if (folder && state->path_id) {
    WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
    if (ov_lib_folder_key(folder, key, library, 0)) show_path(dialog, state->path_id, library, key, nullptr, false);
  }
}

// Runs for every change of a row. Moving the selection from one record to another changes two
// rows, so the owner may be called more than once for a single click.
void split_list_changed(HWND dialog, _OV3_LIB_BROWSER* state) {
  HWND list = list_of(dialog, state);
  int count = int(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
  state->selected = count;
  state->current_item = nullptr;
  // A current record exists only when exactly one is selected. With several, the owner gets the
  // count and a null item, and the path shows the folder alone.
  if (count == 1) {
    int index = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    state->current_item = reinterpret_cast<_OV3_LIB_ITEM*>(ov_listview_get_item_data(list, index));
  }
  if (state->path_id && state->current_folder) {
    WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
    if (ov_lib_folder_key(state->current_folder, key, library, 0))
      show_path(dialog, state->path_id, library, key, state->current_item ? state->current_item->name : nullptr, false);
  }
  if (state->on_list_select) state->on_list_select(dialog, list, state->current_item, count, g_programmatic);
}

// A folder's label asked for by the tree: its name, written as the notification's form wants it.
int folder_display_info(NMHDR* hdr) {
  auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
  // In the tree view records come through here too, read as if they were folders. This relies on
  // the name standing at the same place in both types.
  auto* node = static_cast<_OV3_LIB_FOLDER*>(reinterpret_cast<void*>(di->item.lParam));
  if (node && node->name) copy_name_into(hdr, node->name);
  return 1;
}

// Sorts notifications by the control that sent them. The extra null tests stop a missing control
// from matching a notification without a window.
int split_notify(HWND dialog, _OV3_LIB_BROWSER* state, NMHDR* hdr) {
  HWND tree = tree_of(dialog, state);
  HWND list = list_of(dialog, state);
  if (hdr->hwndFrom == tree && tree) {
    switch (hdr->code) {
      case TVN_ITEMEXPANDINGW:
      case TVN_ITEMEXPANDINGA:
        on_expanding(tree, reinterpret_cast<NMTREEVIEWW*>(hdr), false);
        answer(dialog, 0);
        return 1;
      case TVN_GETDISPINFOW:
      case TVN_GETDISPINFOA: return folder_display_info(hdr);
      case TVN_SELCHANGEDW:
      case TVN_SELCHANGEDA: split_selection_changed(dialog, state, reinterpret_cast<NMTREEVIEWW*>(hdr)); return 1;
    }
    return 0;
  }
  if (hdr->hwndFrom == list && list) {
    switch (hdr->code) {
      case LVN_BEGINLABELEDITW:
      case LVN_BEGINLABELEDITA: {
        HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));
        if (edit) SendMessageW(edit, EM_LIMITTEXT, 512, 0);
        // FALSE is the answer that lets the editing go on.
        answer(dialog, FALSE);
        return 1;
      }
      case LVN_ENDLABELEDITW:
      case LVN_ENDLABELEDITA: {
        // The narrow form carries the same item with a narrow text.
        auto* di = reinterpret_cast<NMLVDISPINFOW*>(hdr);
        std::u16string text;
        // A null text means that the user cancelled the edit; the name then stays as it was.
        bool has_text = di->item.pszText != nullptr;
        if (has_text && hdr->code == LVN_ENDLABELEDITA) {
          const char* narrow = reinterpret_cast<NMLVDISPINFOA*>(hdr)->item.pszText;
          int n = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
          // The count includes the closing zero, so the text is cut back to its real length after
          // the conversion. At least one place is kept in case the conversion gives nothing.
          text.resize(size_t(n > 0 ? n : 1));
          MultiByteToWideChar(CP_ACP, 0, narrow, -1, text.data(), n);
          text.resize(u16len(text.c_str()));
        } else if (has_text) {
          text = di->item.pszText;
        }
        auto* item = reinterpret_cast<_OV3_LIB_ITEM*>(ov_listview_get_item_data(list, di->item.iItem));
        // The new name is shown only if the owner's on_rename accepts it. Without that callback
        // every rename is refused. The record's own name is not changed here.
        bool accept = has_text && state->on_rename && state->on_rename(dialog, state, item, text.c_str());
        answer(dialog, accept ? TRUE : FALSE);
        return 1;
      }
      case LVN_BEGINDRAG: {
        SetCursor(drag_cursor(state->selected > 1));
        g_split_dragging = true;
        // With the capture set, moves and the release reach the dialog even when the pointer is
        // over the tree or outside the window.
        SetCapture(dialog);
        return 1;
      }
      case LVN_ITEMCHANGED: split_list_changed(dialog, state); return 1;
    }
  }
  return 0;
}

// The tree item under a point of the dialog's client area, or null.
HTREEITEM item_under(HWND dialog, HWND tree, LPARAM lparam) {
  // The halves are taken as signed, because during a captured drag the pointer may be left of or
  // above the dialog, where coordinates are negative.
  POINT pt{short(LOWORD(lparam)), short(HIWORD(lparam))};
  MapWindowPoints(dialog, tree, &pt, 1);
  TVHITTESTINFO info{pt, 0, nullptr};
  SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  // Only the item's picture and label count; the empty space beside them gives no item.
  return (info.flags & TVHT_ONITEM) ? info.hItem : nullptr;
}

}  // namespace

// ---- Keys ----------------------------------------------------------------------------------------------

OV3_API _OV3_LIB_FOLDER* ov_lib_folder_root(void* node) {
  // Accepts a folder or a record; a record starts from the folder that holds it. Null comes back
  // when the chain ends, or the count runs out, before a root is found.
  if (!node) return nullptr;
  _OV3_LIB_FOLDER* f = is_folder(node) ? static_cast<_OV3_LIB_FOLDER*>(node) : static_cast<_OV3_LIB_ITEM*>(node)->parent;
  // The parent chain of a folder tree built by reading ends at the root; the count guards a chain
  // a caller damaged.
  for (int guard = 0; f && !(f->flags & OV3_LIB_FOLDER_ROOT) && guard < 100000; ++guard)
    f = static_cast<_OV3_LIB_FOLDER*>(f->parent);
  return f && (f->flags & OV3_LIB_FOLDER_ROOT) ? f : nullptr;
}

// Builds the path by which a library file finds a node. The buffers, either of which may be null,
// need OV3_LIB_KEY_CHARS and OV3_LIB_NAME_CHARS places. Both are emptied first, so after a failure
// they hold empty strings.
OV3_API int ov_lib_folder_key(void* node, WCHAR* key, WCHAR* library, int strip) {
  if (key) key[0] = 0;
  if (library) library[0] = 0;
  _OV3_LIB_FOLDER* root = ov_lib_folder_root(node);
  if (!root) return 0;
  std::vector<const WCHAR*> names;
  const WCHAR* record = nullptr;
  _OV3_LIB_FOLDER* f = static_cast<_OV3_LIB_FOLDER*>(node);
  if (!is_folder(node)) {
    record = static_cast<_OV3_LIB_ITEM*>(node)->name;
    f = static_cast<_OV3_LIB_ITEM*>(node)->parent;
  }
  // Names are gathered from the inside out and then joined in reverse. A folder Steel inside
  // Metals gives Metals\Steel\, a record Rusty in it gives Metals\Steel\Rusty, and the root itself
  // gives an empty key.
  for (; f && f != root; f = static_cast<_OV3_LIB_FOLDER*>(f->parent)) names.push_back(f->name);
  std::u16string k;
  for (auto n = names.rbegin(); n != names.rend(); ++n) k += std::u16string(*n) + u"\\";
  if (record) k += record;
  // For a folder this removes the closing backslash; a root's key is already empty and is left
  // alone.
  if (strip && !k.empty()) k.pop_back();
  const WCHAR* lib = entry_of_root(root) ? entry_of_root(root)->name : root->name;
  // A key or name that would not fit its buffer is refused whole, never cut.
  if (k.size() >= OV3_LIB_KEY_CHARS || u16len(lib) >= OV3_LIB_NAME_CHARS) return 0;
  if (key) u16cpy(key, k.c_str());
  if (library) u16cpy(library, lib);
  return 1;
}

// Names are compared without regard to case. A null name finds nothing.
OV3_API _OV3_LIBRARY_ENTRY* ov_find_library(const WCHAR* name, _OV3_LIBRARY_ENTRY* list) {
  for (; name && list; list = list->next)
    if (u16icmp(list->name, name) == 0) return list;
  return nullptr;
}

// Looks only along one row of siblings, not into their children.
OV3_API _OV3_LIB_FOLDER* ov_find_lib_folder(_OV3_LIB_FOLDER* first, const WCHAR* name) {
  for (; name && first; first = first->next)
    if (u16icmp(first->name, name) == 0) return first;
  return nullptr;
}

// ---- Split view ----------------------------------------------------------------------------------------

OV3_API int ov_lib_folder_forget(_OV3_LIB_FOLDER* folder) {
  // Returns a folder to its unread state, so the next opening or selection reads it from the file
  // again. HAS_CHILDREN stays, so a button can still be shown. Items below it in a tree must be
  // removed as well, because they point at the freed nodes.
  if (!folder) return 0;
  free_children(folder);
  folder->flags &= ~DWORD(OV3_LIB_FOLDER_READ | OV3_LIB_FOLDER_EXPANDED);
  return 1;
}

// The key must be the folder's own, with its closing backslash, or empty for a root; nothing here
// checks that the two belong together.
OV3_API int ov_libsplit_expand(HANDLE file, const WCHAR* key, _OV3_LIB_FOLDER* folder) {
  return read_folder(file, key, folder, false);
}

OV3_API int ov_display_libsplit(HWND dialog, _OV3_LIB_BROWSER* state, _OV3_LIB_FOLDER* folder, HTREEITEM item) {
  display(tree_of(dialog, state), folder, item, false);
  return 1;
}

// The roots are marked before they are inserted, because the button is decided at insertion. The
// list's former contents are not freed; ov_libsplit_init sees to that.
OV3_API int ov_make_libsplit_roots(HWND tree, _OV3_LIBRARY_ENTRY** list, const WCHAR* extension) {
  int result = search_libraries(list, extension);
  for (_OV3_LIBRARY_ENTRY* e = *list; e; e = e->next) mark_root(e, false);
  insert_roots(tree, *list, false);
  return result;
}

// Copies the selection into the state's key and library name. With only a folder selected its key
// is still written, but the result is 0; 1 means that the key names a record. When the key cannot
// be built or is too long, the old values stay.
OV3_API int ov_libsplit_get_key(_OV3_LIB_BROWSER* state) {
  WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
  if (!state->current_folder || !ov_lib_folder_key(state->current_folder, key, library, 1)) return 0;
  std::u16string k = key;
  if (state->current_item) {
    // The backslash goes only between two parts: Metals\Steel and Rusty give Metals\Steel\Rusty,
    // while a record directly in the root is just Rusty.
    if (!k.empty()) k += u"\\";
    k += state->current_item->name;
    if (k.size() >= OV3_LIB_KEY_CHARS) return 0;
  }
  u16cpy(state->library_name, library);
  u16cpy(state->key, k.c_str());
  return state->current_item ? 1 : 0;
}

// Fills the tree for the first time, or searches the libraries again and brings back the folders
// that were read or open. It ends by selecting the key stored in the state, so it also serves as a
// refresh.
OV3_API int ov_libsplit_init(HWND dialog, _OV3_LIB_BROWSER* state) {
  HWND tree = tree_of(dialog, state);
  ++g_filling;
  OV3_LIB_TREE_SELECT_FN tree_cb = state->on_tree_select;
  OV3_LIB_LIST_SELECT_FN list_cb = state->on_list_select;
  // Clearing and filling the tree can send selection notifications. The callbacks are taken off so
  // the owner does not see these passing states.
  state->on_tree_select = nullptr;
  state->on_list_select = nullptr;
  bool refilled = true;
  if (!state->libraries) {
    ov_make_libsplit_roots(tree, &state->libraries, state->extension);
  } else {
    // Must come before the old list is freed, since the tree's items point at its nodes.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    _OV3_LIBRARY_ENTRY* fresh = nullptr;
    search_libraries(&fresh, state->extension);
    // No library was found, so the old ones are dropped, the list is emptied and the final
    // selection is left out.
    if (!fresh) {
      free_list(state->libraries);
      state->libraries = nullptr;
      SendMessageW(list_of(dialog, state), LVM_DELETEALLITEMS, 0, 0);
      refilled = false;
    } else {
      for (_OV3_LIBRARY_ENTRY* e = fresh; e; e = e->next) mark_root(e, false);
      for (_OV3_LIBRARY_ENTRY* old = state->libraries; old; old = old->next) {
        // Only libraries whose root had been read have anything to carry over. One that has
        // disappeared or cannot be opened is passed over.
        if (!(old->root->flags & OV3_LIB_FOLDER_READ)) continue;
        _OV3_LIBRARY_ENTRY* now = ov_find_library(old->name, fresh);
        if (!now) continue;
        HANDLE file = open_for_reading(now->path);
        if (file == INVALID_HANDLE_VALUE) continue;
        reread(file, u"", old->root, now->root);
        CloseHandle(file);
      }
      // The old nodes are needed until here, because reread follows them to know what to read
      // again.
      free_list(state->libraries);
      state->libraries = fresh;
      insert_roots(tree, fresh, false);
    }
  }
  // Put back before the selection below, so the owner is told about the folder that ends up
  // selected.
  state->on_tree_select = tree_cb;
  state->on_list_select = list_cb;
  // These pointed into the old list and must not be used after it has been freed.
  state->current_folder = nullptr;
  state->current_item = nullptr;
  --g_filling;
  if (!refilled) return 1;
  // g_filling has to be back down by now, or selecting the folder would leave the list empty.
  state->current_folder = ov_libsplit_select_key(dialog, state, state->key, state->library_name);
  return 1;
}

OV3_API _OV3_LIB_FOLDER* ov_libsplit_select_key(HWND dialog, _OV3_LIB_BROWSER* state, const WCHAR* key,
                                                const WCHAR* library) {
  HWND tree = tree_of(dialog, state);
  HWND list = list_of(dialog, state);
  ov_listview_select_single_item(list, -1);
  state->current_item = nullptr;
  // A key that is not in the file ends the call here, before the tree's selection is touched. The
  // handle stays open for the folders read on the way.
  HANDLE file = open_at_key(state->libraries, library, key);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  HTREEITEM item = root_item_named(tree, library, true);
  if (!item) {
    CloseHandle(file);
    return nullptr;
  }
  auto* folder = static_cast<_OV3_LIB_FOLDER*>(node_of_item(tree, item));
  std::u16string so_far;
  std::u16string record;
  const WCHAR* p = key;
  // Takes the key apart at its backslashes. For Metals\Steel\Rusty it goes into Metals, then
  // Steel, and Rusty, having no backslash after it, is kept as the record to look for in the list.
  while (*p) {
    const WCHAR* slash = p;
    while (*slash && *slash != u'\\') ++slash;
    std::u16string part(p, size_t(slash - p));
    if (!*slash) {  // the record's name ends the walk
      record = part;
      break;
    }
    // Folders on the way may never have been opened. They are read and inserted here, because the
    // walk searches the tree's items and not the file.
    if (!(folder->flags & OV3_LIB_FOLDER_READ)) {
      read_folder(file, so_far.c_str(), folder, false);
      display(tree, folder, item, false);
    }
    HTREEITEM child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    for (; child; child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
      auto* node = static_cast<_OV3_LIB_FOLDER*>(node_of_item(tree, child));
      if (node && part == node->name) break;
    }
    if (!child) {
      CloseHandle(file);
      return nullptr;
    }
    item = child;
    folder = static_cast<_OV3_LIB_FOLDER*>(node_of_item(tree, child));
    so_far += part + u"\\";
    p = slash + 1;
  }
  // The walk has left the last folder unread if it was; selecting it opens the file again through
  // read_node.
  CloseHandle(file);
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  ++g_programmatic;
  // The tree sends its selection notification before this returns, and split_selection_changed
  // fills the list. Only then can the record be looked up in it.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  if (!record.empty()) {
    int index = ov_listview_seek(list, record.c_str());
    if (index >= 0) {
      state->current_item = reinterpret_cast<_OV3_LIB_ITEM*>(ov_listview_get_item_data(list, index));
      SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(index), FALSE);
    }
  }
  --g_programmatic;
  // The folder is returned even when the record was not found in the list; current_item stays null
  // in that case.
  return folder;
}

// Takes the dialog's messages for the split view. WM_INITDIALOG returns 0 after its work, so the
// dialog goes on with its own setup.
OV3_API int ov_libsplit_message_handler(HWND dialog, UINT message, WPARAM, LPARAM lparam, _OV3_LIB_BROWSER* state) {
  if (!state) return 0;
  switch (message) {
    case WM_INITDIALOG: {
      HWND list = list_of(dialog, state);
      // Keeps the selected records visible when the focus moves to the tree.
      SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_SHOWSELALWAYS);
      RECT rc{};
      GetClientRect(list, &rc);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      // The single column is three times as wide as the list, so long names can be scrolled to
      // instead of being cut.
      column.cx = 3 * (rc.right - rc.left);
      column.pszText = const_cast<WCHAR*>(ov_get_message(nullptr, IDS_OV_LIB_COLUMN));
      ov_insert_listview_column(list, 0, &column);
      if (!g_split_images) g_split_images = make_images();
      SendMessageW(tree_of(dialog, state), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(g_split_images));
      SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g_split_images));
      ov_libsplit_init(dialog, state);
      return 0;
    }
    case WM_NOTIFY: return split_notify(dialog, state, reinterpret_cast<NMHDR*>(lparam));
    case WM_MOUSEMOVE:
      if (!g_split_dragging) return 0;
      // Marks the folder under the pointer as the drop target. Over empty space the item is null,
      // which removes the mark.
      SendMessageW(tree_of(dialog, state), TVM_SELECTITEM, TVGN_DROPHILITE,
                   reinterpret_cast<LPARAM>(item_under(dialog, tree_of(dialog, state), lparam)));
      return 1;
    case WM_LBUTTONUP: {
      if (!g_split_dragging) return 0;
      // The drag is ended before the owner is called, so messages that arrive while on_drop works
      // are no longer taken for part of it.
      g_split_dragging = false;
      ReleaseCapture();
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      // The drop mark is still in place during this call, so the owner can ask the tree for the
      // target; it is removed on the next line.
      if (state->on_drop) state->on_drop(dialog, state);
      SendMessageW(tree_of(dialog, state), TVM_SELECTITEM, TVGN_DROPHILITE, 0);
      return 1;
    }
  }
  return 0;
}

// ---- Tree view -----------------------------------------------------------------------------------------

OV3_API int ov_libtree_expand(HANDLE file, const WCHAR* key, _OV3_LIB_FOLDER* folder) {
  return read_folder(file, key, folder, true);
}

OV3_API int ov_display_libtree(HWND tree, _OV3_LIB_FOLDER* folder, HTREEITEM item) {
  display(tree, folder, item, true);
  return 1;
}

// Differs from the split view's function in that records count as children too, both for the
// button and when items are inserted.
OV3_API int ov_make_libtree_roots(HWND tree, _OV3_LIBRARY_ENTRY** list, const WCHAR* extension) {
  int result = search_libraries(list, extension);
  for (_OV3_LIBRARY_ENTRY* e = *list; e; e = e->next) mark_root(e, true);
  insert_roots(tree, *list, true);
  return result;
}

OV3_API int ov_init_libtree_control(HWND tree, _OV3_LIBRARY_ENTRY** list, const WCHAR* extension) {
  if (*list) {
    // The tree's items go first, since they hold the addresses of the nodes freed on the next
    // line.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    ov_libtree_free(*list);
    *list = nullptr;
  }
  ov_make_libtree_roots(tree, list, extension);
  return 1;
}

OV3_API int ov_libtree_free(_OV3_LIBRARY_ENTRY* list) {
  free_list(list);
  return 1;
}

OV3_API _OV3_LIBRARY_ENTRY* libtree_find_library(const WCHAR* name, const WCHAR*, _OV3_LIBRARY_ENTRY** list) {
  return list ? ov_find_library(name, *list) : nullptr;
}

// Finds a folder or a record, since both are items of this tree, and returns its node. The walk is
// that of ov_libsplit_select_key, but the last part is looked up in the tree rather than in a
// list.
OV3_API void* ov_libtree_select_key(HWND dialog, _OV3_LIB_BROWSER* state, const WCHAR* key, const WCHAR* library) {
  HWND tree = tree_of(dialog, state);
  HANDLE file = open_at_key(state->libraries, library, key);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  HTREEITEM item = root_item_named(tree, library, false);
  if (!item) {
    CloseHandle(file);
    return nullptr;
  }
  void* node = node_of_item(tree, item);
  std::u16string so_far;
  const WCHAR* p = key;
  while (*p) {
    const WCHAR* slash = p;
    while (*slash && *slash != u'\\') ++slash;
    std::u16string part(p, size_t(slash - p));
    auto* folder = static_cast<_OV3_LIB_FOLDER*>(node);
    if (!is_folder(folder)) break;
    if (!(folder->flags & OV3_LIB_FOLDER_READ)) {
      read_folder(file, so_far.c_str(), folder, true);
      display(tree, folder, item, true);
    }
    HTREEITEM child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    for (; child; child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
      void* c = node_of_item(tree, child);
      // A folder part matches a folder, the last part a record.
      if (c && is_folder(c) == (*slash != 0) && part == static_cast<_OV3_LIB_FOLDER*>(c)->name) break;
    }
    if (!child) {
      CloseHandle(file);
      return nullptr;
    }
    item = child;
    node = node_of_item(tree, child);
    // A key without a closing backslash ends at its record here. One that ends in a backslash
    // leaves the loop at the end of the text with the folder as result.
    if (!*slash) break;
    so_far += part + u"\\";
    p = slash + 1;
  }
  CloseHandle(file);
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  // The selection notification sent from here sets the current library and the path text, so the
  // owner hears of it as if the user had clicked.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return node;
}

OV3_API int ov_libtree_message_handler(HWND dialog, UINT message, WPARAM, LPARAM lparam, int tree_id,
                                       _OV3_LIB_BROWSER* state) {
  if (!state) return 0;
  HWND tree = GetDlgItem(dialog, tree_id);
  switch (message) {
    case WM_INITDIALOG:
      if (!g_tree_images) g_tree_images = make_images();
      SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(g_tree_images));
      SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(g_tree_images));
      ov_init_libtree_control(tree, &state->libraries, state->extension);
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (!tree || hdr->hwndFrom != tree) return 0;
      switch (hdr->code) {
        case TVN_BEGINRDRAGW:
        // Drags with the right button are taken and ignored.
        case TVN_BEGINRDRAGA: return 1;
        case TVN_BEGINDRAGW:
        case TVN_BEGINDRAGA: {
          auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
          // An image is still here if the last drag ended without the button's release reaching
          // the dialog.
          if (g_tree_drag_image) ImageList_Destroy(g_tree_drag_image);
          g_tree_drag_image = reinterpret_cast<HIMAGELIST>(
              SendMessageW(tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(nm->itemNew.hItem)));
          ImageList_BeginDrag(g_tree_drag_image, 0, 0, 0);
          ImageList_DragEnter(tree, nm->ptDrag.x, nm->ptDrag.y);
          SetCursor(drag_cursor(false));
          g_tree_dragging = true;
          SetCapture(dialog);
          return 1;
        }
        case TVN_ITEMEXPANDINGW:
        case TVN_ITEMEXPANDINGA:
          on_expanding(tree, reinterpret_cast<NMTREEVIEWW*>(hdr), true);
          answer(dialog, 0);
          return 1;
        case TVN_GETDISPINFOW:
        case TVN_GETDISPINFOA: return folder_display_info(hdr);
        case TVN_SELCHANGEDW:
        case TVN_SELCHANGEDA: {
          auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
          void* node = reinterpret_cast<void*>(nm->itemNew.lParam);
          // In this view the selected node may be a record, stored here under the folder type.
          // Test its flags before using it as a folder: they are zero for a record.
          state->current_folder = static_cast<_OV3_LIB_FOLDER*>(node);
          state->current_library = entry_of_root(ov_lib_folder_root(node));
          if (state->on_tree_select) state->on_tree_select(dialog, tree, nm->itemNew.hItem, state->current_folder);
          if (node && state->path_id) {
            WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
            if (ov_lib_folder_key(node, key, library, 0)) show_path(dialog, state->path_id, library, key, nullptr, true);
          }
          return 1;
        }
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!g_tree_dragging) return 0;
      POINT pt{short(LOWORD(lparam)), short(HIWORD(lparam))};
      // The drag image was entered on the tree, so its position is given in the tree's coordinates
      // and not in the dialog's.
      MapWindowPoints(dialog, tree, &pt, 1);
      ImageList_DragMove(pt.x, pt.y);
      SendMessageW(tree, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item_under(dialog, tree, lparam)));
      return 1;
    }
    case WM_LBUTTONUP:
      if (!g_tree_dragging) return 0;
      g_tree_dragging = false;
      // The image is taken off the tree and the drag ended before the image list is destroyed. No
      // drop is reported to the owner from this view.
      ImageList_DragLeave(tree);
      ImageList_EndDrag();
      if (g_tree_drag_image) ImageList_Destroy(g_tree_drag_image);
      g_tree_drag_image = nullptr;
      ReleaseCapture();
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return 1;
  }
  return 0;
}

// ---- Overwrite questions -------------------------------------------------------------------------------

namespace {

// Asks whether an existing item may be replaced. The result is 1 for OK, 0 for Cancel and 2 for
// the third button.
INT_PTR overwrite_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* note = reinterpret_cast<_OV3_OVERWRITE_NOTE*>(lparam);
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      SetDlgItemTextW(dialog, IDC_OV_LIB_ITEM_TEXT, note->item);
      SetDlgItemTextW(dialog, IDC_OV_LIB_MESSAGE1, note->message1);
      SetDlgItemTextW(dialog, IDC_OV_LIB_MESSAGE2, note->message2);
      // The third button is there only when the caller's note asks for it, so a caller that does
      // not ask need not expect the result 2.
      if (!note->third_button) ShowWindow(GetDlgItem(dialog, IDC_OV_LIB_THIRD), SW_HIDE);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_OV_LIB_THIRD: EndDialog(dialog, 2); return TRUE;
      }
      break;
  }
  return FALSE;
}

// Carries both arguments through the single parameter a dialog takes.
struct CopyQuestion {
  const WCHAR* item;
  int several;
};

INT_PTR copy_overwrite_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* q = reinterpret_cast<CopyQuestion*>(lparam);
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      SetDlgItemTextW(dialog, IDC_OV_LIB_ITEM_TEXT, q->item);
      // Overwriting all makes sense only when several items are copied. Without it the answer is 1
      // or 0.
      if (!q->several) ShowWindow(GetDlgItem(dialog, IDC_OV_LIB_OVERWRITE_ALL), SW_HIDE);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_OV_LIB_OVERWRITE_ALL: EndDialog(dialog, 2); return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

OV3_API int ov_libfile_overwrite(HWND parent, _OV3_OVERWRITE_NOTE* note) {
  // A missing note gives the same answer as Cancel, so nothing is overwritten.
  if (!note) return 0;
  return int(ov_DialogBoxParam(ov_resource_module, IDD_OV_LIB_OVERWRITE, parent, overwrite_procedure,
                               reinterpret_cast<LPARAM>(note)));
}

OV3_API int ov_libfile_copy_overwrite_warning(HWND parent, const WCHAR* item, int several) {
  // The question can live on the stack, because the dialog is closed before the call returns. A
  // null item is shown as an empty text.
  CopyQuestion q{item ? item : u"", several};
  return int(ov_DialogBoxParam(ov_resource_module, IDD_OV_LIB_COPY_OVERWRITE, parent, copy_overwrite_procedure,
                               reinterpret_cast<LPARAM>(&q)));
}
