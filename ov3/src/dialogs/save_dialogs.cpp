// The core's save dialogs. A rendering: the file dialog chooses file and format, the quality dialog
// the JPEG quality, and the image is written while the window shows the wait cursor. A luminaire,
// a plant or a material: the save-to-library dialog chooses a folder of a library (shown in the
// libraries' tree view) and a name, asks before replacing a record, and makes new libraries and
// folders (as the material browser does, through the same two helpers).
#include "ov3/save_dialogs.h"

#include <string>

#include "core/core_state.h"
#include "dialogs/library_dialogs.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/material_browser.h"
#include "ov3/material_library.h"
#include "ov3/plant.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "win32/commdlg.h"

namespace {

// ---- Saving a rendering ---------------------------------------------------------------------------

const int kQualities[5] = {0, 5, 15, 50, 75};

// The five radio buttons have consecutive numbers in the order of kQualities, so a button's offset
// is also the index of its value. The image file arrives as the dialog's parameter and is kept in
// DWLP_USER for the later OK.
INT_PTR quality_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      int value = reinterpret_cast<_OV3_IMAGE_FILE*>(lparam)->jpeg_compression;
      int shown = 1;  // any other value shows 5
      for (int i = 0; i < 5; ++i)
        if (kQualities[i] == value) shown = i;
      // A quality of 50 is at index 3 and checks the fourth button.
      CheckRadioButton(dialog, IDC_OV_QUALITY_FIRST, IDC_OV_QUALITY_FIRST + 4, IDC_OV_QUALITY_FIRST + shown);
      return TRUE;
    }
    case WM_COMMAND:
      // Only OK closes it: the format asks for a quality.
      if (LOWORD(wparam) == IDOK) {
        auto* file = reinterpret_cast<_OV3_IMAGE_FILE*>(GetWindowLongPtrW(dialog, DWLP_USER));
        for (int i = 0; i < 5; ++i)
          if (IsDlgButtonChecked(dialog, IDC_OV_QUALITY_FIRST + i) == BST_CHECKED) file->jpeg_compression = kQualities[i];
        EndDialog(dialog, 1);
      }
      return TRUE;
  }
  return FALSE;
}

// The window shows the wait cursor while the image is written.
WNDPROC g_waiting_previous = nullptr;
// Put in front of the window's own procedure during the write. Answering WM_SETCURSOR here keeps a
// mouse movement from bringing back the window's usual cursor; all other messages go on to the
// former procedure.
LRESULT CALLBACK waiting_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETCURSOR) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return TRUE;
  }
  return CallWindowProcW(g_waiting_previous, window, message, wparam, lparam);
}

// The drive and folder of a path (ending with its last "\"), and the file name without extension.
void split_path(const std::u16string& path, std::u16string& folder, std::u16string& stem) {
  // "C:\out\a.b.jpg" gives "C:\out\" and "a.b". The colon counts as an end too, so "C:pic.jpg"
  // gives "C:" and "pic". The dot is looked for only after the folder is cut off, so a dot in a
  // folder's name does no harm.
  size_t slash = path.find_last_of(u"\\/:");
  folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  stem = slash == std::u16string::npos ? path : path.substr(slash + 1);
  size_t dot = stem.find_last_of(u'.');
  if (dot != std::u16string::npos) stem.resize(dot);
}

}  // namespace

// Nothing in the file record changes until a name is chosen. From then on it keeps the new format,
// path, quality and size, even if the write fails. The view may be null; the record's own width
// and height then stand.
OV3_API int ov_save_rendering(HWND window, _OV3_IMAGE_FILE* file, _OV3_RENDER_VIEW* view) {
  if (!file) return 0;
  // The order of the pairs fixes the filter numbers, which count from 1 and are used in both
  // switches below: a new format must be added in all three places. The literal's own ending zero
  // closes the list.
  static const WCHAR kFilters[] =
      u"JPEG (*.jpg)\0*.jpg\0BMP (*.bmp)\0*.bmp\0TARGA (*.tga)\0*.tga\0TIFF (*.tif)\0*.tif\0";
  WCHAR chosen[OV3_IMAGE_PATH_CHARS];
  lstrcpynW(chosen, file->path, OV3_IMAGE_PATH_CHARS);
  std::u16string folder, stem;
  split_path(file->path, folder, stem);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = kFilters;
  switch (file->key) {
    case OV3_FORMAT_TARGA: ofn.nFilterIndex = 3, ofn.lpstrDefExt = u"tga"; break;
    case OV3_FORMAT_BMP: ofn.nFilterIndex = 2, ofn.lpstrDefExt = u"bmp"; break;
    case OV3_FORMAT_TIF: ofn.nFilterIndex = 4, ofn.lpstrDefExt = u"tif"; break;
    default: ofn.nFilterIndex = 1, ofn.lpstrDefExt = u"jpg"; break;
  }
  ofn.lpstrFile = chosen;
  ofn.nMaxFile = OV3_IMAGE_PATH_CHARS;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = ov_get_message(nullptr, IDS_OV_SAVE_RENDERING_TITLE);
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_LONGNAMES;
  if (!GetSaveFileNameW(&ofn)) return 0;
  int key = 0;
  switch (ofn.nFilterIndex) {
    case 1: key = OV3_FORMAT_JPEG; break;
    case 2: key = OV3_FORMAT_BMP; break;
    case 3: key = OV3_FORMAT_TARGA; break;
    case 4: key = OV3_FORMAT_TIF; break;
    default: return 0;
  }
  // Comes before the path is built, because the extension is read from the file record set up
  // here.
  ov_init_bitmap_format(key, file);
  // The format decides the extension: whatever was typed is replaced.
  split_path(chosen, folder, stem);
  // With the TIFF filter, a typed "C:\out\view.png" keeps "C:\out\view" and takes the extension of
  // the format.
  std::u16string path = folder + stem + u"." + file->extension;
  if (path.size() >= OV3_IMAGE_PATH_CHARS) return 0;  // a path that would not fit is refused, not cut
  u16cpy(file->path, path.c_str());
  // The answer is not looked at: if the dialog cannot be shown, the record keeps the quality it
  // had.
  if (key == OV3_FORMAT_JPEG)
    ov_DialogBoxParam(ov_resource_module, IDD_OV_JPEG_QUALITY, window, quality_procedure, reinterpret_cast<LPARAM>(file));
  file->view = view;
  if (view) {
    file->width = view->width;
    file->height = view->height;
  }
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  WNDPROC before = nullptr;
  if (window && IsWindow(window)) {
    // Stored before the procedure is replaced, since waiting_procedure needs it from its first
    // message on.
    g_waiting_previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    before = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(waiting_procedure)));
  }
  const int written = ov_write_raytrace_image(file);
  // Only a window whose procedure was replaced above is put back; without a window, before is
  // still null.
  if (before) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(before));
  SetCursor(previous);
  // The answer says whether the image was written, not only that the dialog was answered.
  return written ? 1 : 0;
}

// ---- Saving library records ---------------------------------------------------------------------

namespace {

// What differs between lights, plants and materials, so that one dialog procedure and one way of
// saving serve all three.
struct SaveKind {
  OvLibKind kind;
  const WCHAR* extension;  // of the search
  int caption;
  int default_name;        // text of the proposed record name; 0: "Unnamed"
  bool orvista_to_user;    // the third button proposes "USER" for a record of the shipped library
};
const SaveKind kLightKind{OV_LIB_LIGHTS, u"llib", IDS_OV_SAVE_LIGHT_CAPTION, 0, true};
const SaveKind kPlantKind{OV_LIB_PLANTS, u"plib", IDS_OV_SAVE_PLANT_CAPTION, IDS_OV_PLANT_DEFAULT_NAME, true};
const SaveKind kMaterialKind{OV_LIB_MATERIALS, u"mlib", IDS_OV_SAVE_MATERIAL_CAPTION, IDS_OV_MATERIAL_DEFAULT_NAME, false};

// These two last as long as the process, so the next save of a light or plant starts from the last
// place. The state of a material save is the caller's.
_OV3_LIB_BROWSER g_light_state;
_OV3_LIB_BROWSER g_plant_state;
// The open save dialog's kind and state.
const SaveKind* g_kind = nullptr;
// The dialog procedure and the tree's callback find their data through these two, which are set by
// run_save_as for as long as its dialog runs.
_OV3_LIB_BROWSER* g_state = nullptr;

std::u16string default_name(const SaveKind& kind) {
  return kind.default_name ? std::u16string(ov_get_message(nullptr, kind.default_name)) : std::u16string(u"Unnamed");
}

// With the dot, for building file names; the extension in SaveKind has none and is for the search.
const WCHAR* library_extension(OvLibKind kind) {
  switch (kind) {
    case OV_LIB_LIGHTS: return u".llib";
    case OV_LIB_PLANTS: return u".plib";
    default: return u".mlib";
  }
}

// Opens for reading and writing. The disposition tells the uses apart: OPEN_EXISTING to add a
// record or a folder, CREATE_NEW to make a library.
HANDLE open_kind(OvLibKind kind, const WCHAR* path, DWORD disposition) {
  switch (kind) {
    case OV_LIB_LIGHTS: return ov_lightfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, disposition);
    case OV_LIB_PLANTS: return ov_plantfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, disposition);
    default: return ov_matfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, disposition);
  }
}

// The record comes without its type, so it must really be of the kind given: the casts check
// nothing.
bool add_record(OvLibKind kind, HANDLE file, const WCHAR* key, void* record) {
  switch (kind) {
    case OV_LIB_LIGHTS: return ov_lightfile_add_record(file, key, static_cast<_OV3_LUMINAIRE*>(record)) != 0;
    case OV_LIB_PLANTS: return ov_plantfile_add_record(file, key, static_cast<_OV3_PLANT*>(record)) != 0;
    default: return ov_matfile_add_record(file, key, static_cast<_OV3_MATERIAL*>(record)) != 0;
  }
}

void enable_new_folder(HWND dialog, bool on) {
  if (HMENU m = GetMenu(dialog)) EnableMenuItem(m, IDM_OV_NEW_FOLDER, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Runs when a tree node is selected and copies its place, that is key, library name and library
// path, into the state. Folders and records come through the same pointer: nonzero flags mean a
// folder, zero a record.
int save_tree_selected(HWND dialog, HWND, HTREEITEM, _OV3_LIB_FOLDER* node) {
  if (!g_kind || !g_state || !node) return 1;
  _OV3_LIB_BROWSER& state = *g_state;
  WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
  if (!ov_lib_folder_key(node, key, library, 0)) return 1;
  _OV3_LIB_FOLDER* root = ov_lib_folder_root(node);
  // A tree's topmost folder has the library entry as its parent; that is where the library's path
  // comes from.
  auto* entry = root ? static_cast<_OV3_LIBRARY_ENTRY*>(root->parent) : nullptr;
  if (node->flags) {
    enable_new_folder(dialog, true);
    // A folder proposes the default name for a new record. A record proposes its own name, ready
    // to be replaced, and grays the New Folder command, since a folder can only be made inside a
    // folder.
    SetDlgItemTextW(dialog, IDC_OV_SAVE_NAME, default_name(*g_kind).c_str());
  } else {
    auto* item = reinterpret_cast<_OV3_LIB_ITEM*>(node);
    SetDlgItemTextW(dialog, IDC_OV_SAVE_NAME, item->name);
    lstrcpynW(state.record_name, item->name, OV3_LIB_RECORD_CHARS);
    enable_new_folder(dialog, false);
  }
  u16cpy(state.key, key);
  u16cpy(state.library_name, library);
  if (entry) lstrcpynW(state.library_path, entry->path, OV3_LIB_PATH_CHARS);
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
  return 1;
}

// The state's library already holds the key.
bool holds(const _OV3_LIB_BROWSER& state) {
  // Without a library or a key there is nothing to look up, and the answer is no.
  return state.library_path[0] && state.key[0] && ov_library_seek(state.library_path, state.key) != 0;
}

// The last argument says whether the question offers a third button. save_record passes 1 and
// handles that answer; the save dialog passes 0, as the user is already choosing a place there.
_OV3_OVERWRITE_NOTE exists_note(const _OV3_LIB_BROWSER& state, int third) {
  _OV3_OVERWRITE_NOTE note{};
  lstrcpynW(note.title, ov_get_message(nullptr, IDS_OV_EXISTS_TITLE), 128);
  std::u16string item = std::u16string(state.library_name) + u"\\" + state.key;
  lstrcpynW(note.item, item.c_str(), 512);
  lstrcpynW(note.message1, ov_get_message(nullptr, IDS_OV_EXISTS_TEXT1), 128);
  lstrcpynW(note.message2, ov_get_message(nullptr, IDS_OV_EXISTS_TEXT2), 128);
  note.third_button = third;
  return note;
}

void refill(HWND dialog, _OV3_LIB_BROWSER& state, const WCHAR* select_key, const WCHAR* select_library) {
  OV3_LIB_TREE_SELECT_FN cb = state.on_tree_select;
  // The callback is taken off while the tree is rebuilt, so that selection changes during the
  // refill do not overwrite the name and place in the state. The current folder and library are
  // dropped because they point into the tree as it was.
  state.on_tree_select = nullptr;
  state.current_folder = nullptr;
  state.current_library = nullptr;
  ov_init_libtree_control(GetDlgItem(dialog, IDC_OV_LIB_TREE), &state.libraries, state.extension);
  state.on_tree_select = cb;
  // Without a library name nothing is selected, and current_folder stays null until the user picks
  // a node.
  if (select_key && select_library) state.current_folder = static_cast<_OV3_LIB_FOLDER*>(
      ov_libtree_select_key(dialog, &state, select_key, select_library));
}

INT_PTR save_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  const SaveKind* kind = g_kind;
  if (!kind || !g_state) return FALSE;
  _OV3_LIB_BROWSER& state = *g_state;
  if (ov_libtree_message_handler(dialog, message, wparam, lparam, IDC_OV_LIB_TREE, &state)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      SetWindowTextW(dialog, ov_get_message(nullptr, kind->caption));
      HWND edit = GetDlgItem(dialog, IDC_OV_SAVE_NAME);
      // One less than the buffer, for the ending zero.
      SendMessageW(edit, EM_LIMITTEXT, OV3_LIB_RECORD_CHARS - 1, 0);
      SetWindowTextW(edit, state.record_name);
      SetFocus(edit);
      state.current_folder =
          static_cast<_OV3_LIB_FOLDER*>(ov_libtree_select_key(dialog, &state, state.key, state.library_name));
      // Selecting the key can run save_tree_selected, which writes the name field, so the name is
      // put in again afterwards. An empty name gives way to the default one.
      SetWindowTextW(edit, state.record_name[0] ? state.record_name : default_name(*kind).c_str());
      SendMessageW(edit, EM_SETSEL, 0, -1);
      // FALSE because the focus was set above; TRUE would let the dialog manager move it to the
      // first control.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_OV_SAVE_NAME:
          if (HIWORD(wparam) == EN_KILLFOCUS) GetDlgItemTextW(dialog, IDC_OV_SAVE_NAME, state.record_name, OV3_LIB_RECORD_CHARS);
          return TRUE;
        case IDOK: {
          if (HIWORD(wparam) != BN_CLICKED && HIWORD(wparam) != 0) return TRUE;
          // Read again here, since pressing Enter answers OK without the field losing the focus.
          GetDlgItemTextW(dialog, IDC_OV_SAVE_NAME, state.record_name, OV3_LIB_RECORD_CHARS);
          void* node = state.current_folder;
          // With no node selected or no name typed, the dialog just stays open.
          if (!node || !state.record_name[0]) return TRUE;
          WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
          if (!ov_lib_folder_key(node, key, library, 0)) return TRUE;
          std::u16string k = key;
          // A record's key ends in its own name, which is dropped to get its folder: with
          // "Lamps\Desk\Old" selected and "New" typed, the key becomes "Lamps\Desk\New". A
          // folder's key already ends in a backslash and is used whole.
          if (!static_cast<_OV3_LIB_FOLDER*>(node)->flags) {
            size_t slash = k.find_last_of(u'\\');
            k = slash == std::u16string::npos ? std::u16string() : k.substr(0, slash + 1);
          }
          k += state.record_name;
          if (k.size() >= OV3_LIB_KEY_CHARS) return TRUE;  // refused whole, never cut
          u16cpy(state.key, k.c_str());
          u16cpy(state.library_name, library);
          if (holds(state)) {
            _OV3_OVERWRITE_NOTE note = exists_note(state, 0);
            // An answer of 0 returns to the dialog, where another name or folder can be chosen.
            if (ov_libfile_overwrite(dialog, &note) == 0) return TRUE;
          }
          // Nothing is written here: 2 tells run_save_as that the state now holds a chosen place.
          EndDialog(dialog, 2);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDM_OV_NEW_LIBRARY: {
          std::u16string name;
          // Only 1 means that a library was made. The name is empty when the host supplied the
          // path, and the tree is then refilled without a selection.
          if (ov_lib_dialog_new_library(dialog, kind->kind, name) == 1)
            refill(dialog, state, u"", name.empty() ? nullptr : name.c_str());
          return TRUE;
        }
        case IDM_OV_NEW_FOLDER: {
          auto* node = state.current_folder;
          std::u16string key, library;
          if (!node || !node->flags || !ov_lib_dialog_new_folder(dialog, kind->kind, node, key, library)) return TRUE;
          node->flags |= OV3_LIB_FOLDER_READ | OV3_LIB_FOLDER_EXPANDED;
          refill(dialog, state, key.c_str(), library.c_str());
          return TRUE;
        }
      }
      break;
  }
  return FALSE;
}

// Runs the dialog to choose a place and leaves it in the state; it does not write the record.
// Returns 2 when a place was chosen, and 0 when the dialog was cancelled or could not be shown.
int run_save_as(HWND parent, const SaveKind& kind, _OV3_LIB_BROWSER& state) {
  state.current_folder = nullptr;
  // Cut first, as the copy that follows does not check the length.
  u16cpy(state.record_name, default_name(kind).substr(0, OV3_LIB_RECORD_CHARS - 1).c_str());
  if (!state.library_name[0]) u16cpy(state.library_name, u"USER");
  state.extension = kind.extension;
  state.tree_id = IDC_OV_LIB_TREE;
  state.path_id = IDC_OV_SAVE_PATH;
  state.name_id = IDC_OV_SAVE_NAME;
  state.on_tree_select = save_tree_selected;
  // Kept and put back, so that a save dialog opened while another is running leaves the outer one
  // its own kind and state.
  const SaveKind* outer_kind = g_kind;
  _OV3_LIB_BROWSER* outer_state = g_state;
  g_kind = &kind;
  g_state = &state;
  INT_PTR r = ov_DialogBoxParam(ov_resource_module, IDD_OV_SAVE_TO_LIBRARY, parent, save_procedure, 0);
  g_kind = outer_kind;
  g_state = outer_state;
  return r == 2 ? 2 : 0;
}

// Writes the record into the state's library; on a library that cannot be opened says why.
int write_record(HWND parent, const SaveKind& kind, _OV3_LIB_BROWSER& state, void* record) {
  // Cleared so that an empty library path, for which no open is tried, leaves the error at 0 and
  // returns without a message.
  SetLastError(0);
  HANDLE file = state.library_path[0] ? open_kind(kind.kind, state.library_path, OPEN_EXISTING) : INVALID_HANDLE_VALUE;
  if (file != INVALID_HANDLE_VALUE) {
    const bool added = add_record(kind.kind, file, state.key, record);
    CloseHandle(file);
    return added ? 1 : 0;
  }
  // Taken at once, before the calls below can change it.
  DWORD error = GetLastError();
  if (!error) return 0;
  DWORD attributes = state.library_path[0] ? GetFileAttributesW(state.library_path) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    ov_MessageBox(parent, ov_get_message(nullptr, IDS_OV_READ_ONLY_TEXT), ov_get_message(nullptr, IDS_OV_READ_ONLY_CAPTION),
                  MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    // With the path emptied, the next save_record asks for a place instead of trying the read-only
    // library again.
    state.library_path[0] = 0;
  } else {
    LPWSTR text = nullptr;
    // The system allocates the text, which is why the pointer's address is passed as the buffer
    // and LocalFree follows. Inserts are ignored because there are no arguments to fill them with.
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr)) {
      ov_MessageBox(parent, text, u"Error", MB_OK | MB_ICONINFORMATION);
      LocalFree(text);
    }
  }
  return 0;
}

// Without a place it asks for one; a place not yet taken is written directly; a taken one brings
// up the overwrite question. Returns 1 for a record written at the state's place, 2 for one
// written at a place chosen in the dialog, and 0 if nothing was written.
int save_record(HWND parent, const SaveKind& kind, _OV3_LIB_BROWSER& state, void* record) {
  if (!state.key[0] || !state.library_path[0]) {
    int r = run_save_as(parent, kind, state);
    if (!r) return 0;
    // No second question about replacing: the dialog has already asked it.
    return write_record(parent, kind, state, record) ? r : 0;
  }
  if (!holds(state)) return write_record(parent, kind, state, record);
  _OV3_OVERWRITE_NOTE note = exists_note(state, 1);
  // 1 replaces the record, 2 is the third button and goes to the save dialog, and anything else
  // gives up.
  switch (ov_libfile_overwrite(parent, &note)) {
    case 1: return write_record(parent, kind, state, record);
    case 2: {
      // Copied before the state is changed for the dialog, so that a cancel can bring it back.
      _OV3_LIB_BROWSER kept = state;
      state.record_name[0] = 0;
      // For lights and plants, a record from this library is proposed for "USER" instead, whatever
      // the case of the library's name. The emptied key makes the dialog start at the library, not
      // at the old folder.
      if (kind.orvista_to_user && u16icmp(state.library_name, u"ORVISTA") == 0) {
        u16cpy(state.library_name, u"USER");
        state.key[0] = 0;
      }
      int r = run_save_as(parent, kind, state);
      if (r) return write_record(parent, kind, state, record) ? r : 0;
      // Cancelled: the last place comes back; the libraries and the tree's nodes stay as they are.
      _OV3_LIBRARY_ENTRY* libraries = state.libraries;
      _OV3_LIBRARY_ENTRY* library = state.current_library;
      _OV3_LIB_FOLDER* folder = state.current_folder;
      _OV3_LIB_ITEM* item = state.current_item;
      // The dialog may have rebuilt the tree, so the copy's pointers could lead to nodes that are
      // gone. The current ones are therefore carried over the restored copy.
      state = kept;
      state.libraries = libraries;
      state.current_library = library;
      state.current_folder = folder;
      state.current_item = item;
      return 0;
    }
    default: return 0;
  }
}

}  // namespace

// ---- Making libraries and folders (the save dialogs and the material browser) ---------------------

int ov_lib_dialog_new_library(HWND dialog, OvLibKind kind, std::u16string& name) {
  // Returns 1 when the library was made, 0 when the user gave up, and -1 when the file could not
  // be created. The name stays empty if the path came from the host, because it is only set from
  // what was typed here.
  name.clear();
  WCHAR answer[MAX_PATH] = {};
  std::u16string path;
  int host = -1;
  // Lights give 0, so the host is not asked about them.
  const int host_kind = kind == OV_LIB_MATERIALS ? 1 : kind == OV_LIB_PLANTS ? 2 : 0;
  if (host_kind && ov_try_host_get_new_library_name(&host, dialog, host_kind, answer)) {
    // A host answer of 0 is a cancel. With -1, or with an empty path, the core's own name dialog
    // is used; otherwise the answer is the whole path of the new library.
    if (host == 0) return 0;
    if (host != -1) path = answer;
  }
  if (path.empty()) {
    WCHAR typed[OV3_NAME_CHARS];
    lstrcpynW(typed, ov_get_message(nullptr, IDS_OV_NEW_LIBRARY_NAME), OV3_NAME_CHARS);
    if (ui_get_name_dialog(dialog, 0, typed) != 1 || !typed[0]) return 0;
    name = typed;
    // For plants, "Garden" gives "Garden.plib" in the support folder. No separator is added, so
    // ov_support_dir must end with one.
    path = std::u16string(ov_support_dir) + name + library_extension(kind);
  }
  HANDLE file = open_kind(kind, path.c_str(), CREATE_NEW);  // never replaces a library
  if (file == INVALID_HANDLE_VALUE) return -1;
  CloseHandle(file);
  return 1;
}

// A folder is stored as a record that has a key and no data. The node must be a folder. The two
// output strings are set only on success, for the caller to refill the tree and select the new
// folder. Returns 1 on success, otherwise 0.
int ov_lib_dialog_new_folder(HWND dialog, OvLibKind kind, _OV3_LIB_FOLDER* node, std::u16string& made,
                             std::u16string& made_library) {
  WCHAR key[OV3_LIB_KEY_CHARS], library[OV3_LIB_NAME_CHARS];
  if (!node || !node->flags || !ov_lib_folder_key(node, key, library, 0)) return 0;
  WCHAR typed[OV3_NAME_CHARS];
  lstrcpynW(typed, ov_get_message(nullptr, IDS_OV_NEW_FOLDER_NAME), OV3_NAME_CHARS);
  for (;;) {
    if (ui_get_name_dialog(dialog, 0, typed) != 1 || !typed[0]) return 0;
    // Only the node's direct children are searched, so the same name may be used in another
    // folder. After a duplicate the typed name stays in the buffer as the next proposal.
    if (!ov_find_lib_folder(node->children, typed)) break;
    WCHAR text[OV3_KEYED_TEXT_CHARS];
    u16snprintf(text, OV3_KEYED_TEXT_CHARS, ov_get_message(nullptr, IDS_OV_DUPLICATE_FOLDER), typed);
    ov_MessageBox(dialog, text, ov_get_message(nullptr, IDS_OV_DUPLICATE_FOLDER_CAPTION), MB_OK | MB_ICONWARNING);
  }
  // "Desk" inside "Lamps\" gives "Lamps\Desk\". The last backslash makes it a folder's key, and
  // the save dialog relies on it when it appends a record's name.
  std::u16string folder_key = std::u16string(key) + typed + u"\\";
  if (folder_key.size() >= OV3_LIB_KEY_CHARS) return 0;
  auto* entry = static_cast<_OV3_LIBRARY_ENTRY*>(ov_lib_folder_root(node)->parent);
  HANDLE file = open_kind(kind, entry->path, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD inserted = ov_file_insert_record(file, folder_key.c_str(), nullptr, nullptr);
  CloseHandle(file);
  if (!inserted) return 0;
  made = folder_key;
  made_library = library;
  return 1;
}

// The two functions for choosing a place write nothing: on 2 the place is in the state, which the
// functions below return.
OV3_API int ov_ui_save_light_as(HWND parent, int) { return run_save_as(parent, kLightKind, g_light_state); }
OV3_API int ov_ui_save_plant_as(HWND parent, int) { return run_save_as(parent, kPlantKind, g_plant_state); }
OV3_API int ov_ui_save_light(HWND parent, _OV3_LUMINAIRE* luminaire) {
  return save_record(parent, kLightKind, g_light_state, luminaire);
}
OV3_API int ov_ui_save_plant(HWND parent, _OV3_PLANT* plant) { return save_record(parent, kPlantKind, g_plant_state, plant); }
// The live state, not a copy: what is set in it decides where the next save goes, and an empty key
// or library path makes that save ask.
OV3_API _OV3_LIB_BROWSER* ov_light_save_state(void) { return &g_light_state; }
OV3_API _OV3_LIB_BROWSER* ov_plant_save_state(void) { return &g_plant_state; }

OV3_API int ov_ui_save_material_as(HWND parent, _OV3_LIB_BROWSER* state, _OV3_MATERIAL*) {
  return state ? run_save_as(parent, kMaterialKind, *state) : 0;
}
// The state is the caller's and is updated with the place chosen. Without a state or a material
// nothing is shown and the result is 0.
OV3_API int ov_ui_save_material(HWND parent, _OV3_LIB_BROWSER* state, _OV3_MATERIAL* material) {
  return state && material ? save_record(parent, kMaterialKind, *state, material) : 0;
}
// Adds the material without a dialog. The name is used as the key as it stands, and there is no
// question if the library already holds it. Returns 0 also when the library cannot be opened for
// writing.
OV3_API int ov_save_material(const WCHAR* name, const WCHAR* library, _OV3_MATERIAL* material) {
  if (!name || !library || !material) return 0;
  HANDLE file = ov_matlib_open_write(library);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD added = ov_matfile_add_record(file, name, material);
  CloseHandle(file);
  return added ? 1 : 0;
}
