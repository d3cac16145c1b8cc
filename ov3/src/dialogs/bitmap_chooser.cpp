// Choosing a picture file: the host's chooser first, else the open dialog with the picture filters;
// the format follows the filter (or the extension) and the path takes the format's own extension.
// Also the format combo box of the save dialogs.
#include <string>

#include "core/core_state.h"
#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/dialogs.h"
#include "ov3/image_file.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "win32/commdlg.h"

namespace {

constexpr int kAllImagesText = 5600;
constexpr int kChooserTitle = 2308;
// The host's buffer is larger than a descriptor's path, so that what a host writes never runs over
// and an overlong answer is seen (and refused) rather than cut.
constexpr int kHostPathChars = 1024;

int g_filter_index = 1;  // all images; the user's last choice after that

// "name\0pattern\0" for each filter and a closing zero, made once.
const std::u16string& filter_text() {
  static const std::u16string text = [] {
    static const char16_t* const patterns[5] = {u"*.jpg;*.bmp;*.tga;*.tif;*.tiff", u"*.jpg", u"*.bmp", u"*.tga",
                                                u"*.tif"};
    std::u16string t;
    for (int i = 0; i < 5; ++i) {
      t += ov_get_message(nullptr, kAllImagesText + i);
      t.push_back(0);
      t += patterns[i];
      t.push_back(0);
    }
    t.push_back(0);
    return t;
  }();
  return text;
}

// The format key of a filter index; 0 for the all-images filter (by extension) and for an index no
// filter has.
int key_of_filter(int index) {
  switch (index) {
    case 2: return OV3_FORMAT_JPEG;
    case 3: return OV3_FORMAT_BMP;
    case 4: return OV3_FORMAT_TARGA;
    case 5: return OV3_FORMAT_TIF;
    default: return 0;
  }
}

// Fills the descriptor's format for the filter and gives the chosen path the format's extension.
// 0 for an unknown filter, or when the path would not fit the descriptor: a path is never cut into
// the name of another file.
int take_path(_OV3_IMAGE_FILE* file, const WCHAR* chosen, int filter) {
  std::u16string path(chosen);
  const size_t name = path.find_last_of(u"\\/:");
  const size_t start = name == std::u16string::npos ? 0 : name + 1;
  const size_t dot = path.find_last_of(u'.');
  const bool has_dot = dot != std::u16string::npos && dot >= start;
  std::u16string stem = has_dot ? path.substr(0, dot) : path;
  if (filter == 1) {
    std::u16string extension = has_dot ? path.substr(dot + 1) : u"";
    if (extension.size() >= OV3_FORMAT_EXT_CHARS) extension.resize(OV3_FORMAT_EXT_CHARS - 1);
    WCHAR lowered[OV3_FORMAT_EXT_CHARS] = {};
    u16cpy_s(lowered, OV3_FORMAT_EXT_CHARS, extension.c_str());
    ov_init_bitmap_format_by_ext(lowered, file);  // an extension the table lacks reads as JPEG
  } else {
    const int key = key_of_filter(filter);
    if (!key) return 0;
    ov_init_bitmap_format(key, file);
  }
  stem += u".";
  stem += file->extension;
  if (stem.size() >= OV3_IMAGE_PATH_CHARS) return 0;
  u16cpy_s(file->path, OV3_IMAGE_PATH_CHARS, stem.c_str());
  return 1;
}

}  // namespace

OV3_API int ov_ui_select_bitmap_ex(HWND parent, _OV3_IMAGE_FILE* file, _OV3_BITMAP** bitmap,
                                   const WCHAR* initial_directory, int filter_index, _OV3_BITMAP** cache_list) {
  if (!file) return 0;
  int chosen = 0;
  int host_answer = 0;
  WCHAR host_path[kHostPathChars] = {};
  lstrcpynW(host_path, file->path, OV3_IMAGE_PATH_CHARS);
  if (ov_try_host_select_bitmap(&host_answer, parent, host_path) && host_answer != -1) {
    if (host_answer <= 0) return 0;
    host_path[kHostPathChars - 1] = 0;
    chosen = take_path(file, host_path, 1);
  } else {
    WCHAR path[OV3_IMAGE_PATH_CHARS] = {};
    lstrcpynW(path, file->path, OV3_IMAGE_PATH_CHARS);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = parent;
    ofn.lpstrFilter = filter_text().c_str();
    ofn.nFilterIndex = DWORD(filter_index);
    ofn.lpstrFile = path;
    ofn.nMaxFile = OV3_IMAGE_PATH_CHARS;
    ofn.lpstrInitialDir = initial_directory;
    ofn.lpstrTitle = ov_get_message(nullptr, kChooserTitle);
    ofn.Flags = OFN_HIDEREADONLY | OFN_LONGNAMES;
    if (!ov_GetOpenFileName(&ofn)) return 0;
    g_filter_index = int(ofn.nFilterIndex);
    chosen = take_path(file, path, int(ofn.nFilterIndex));
  }
  if (!chosen) return 0;
  if (!bitmap) return 1;
  ov_replace_temp_bitmap(1);
  _OV3_BITMAP* read = ov_read_bitmap(file, cache_list);
  ov_replace_temp_bitmap(0);
  if (!read) return 0;
  *bitmap = read;
  return 1;
}

OV3_API int ov_ui_select_bitmap(HWND parent, _OV3_IMAGE_FILE* file, _OV3_BITMAP** bitmap, _OV3_BITMAP** cache_list) {
  return ov_ui_select_bitmap_ex(parent, file, bitmap, nullptr, g_filter_index, cache_list);
}

// ---- The format combo box ------------------------------------------------------------------------------

OV3_API int ov_handle_bitmap_format(HWND dialog, UINT message, WPARAM wparam, LPARAM, int combo_id,
                                    OV3_FORMAT_CHANGED_FN changed, _OV3_IMAGE_FILE* file) {
  HWND combo = GetDlgItem(dialog, combo_id);
  if (message == WM_INITDIALOG) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    ov_enum_bitmap_formats(
        [](_OV3_IMAGE_FILE* format, void* box) {
          // The table marks its names with a leading '^': they are shown without it.
          const WCHAR* shown = format->name[0] == u'^' ? format->name + 1 : format->name;
          ov_add_combo_box_item(static_cast<HWND>(box), shown);
          return 1;
        },
        combo);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return 0;
  }
  if (message != WM_COMMAND || int(LOWORD(wparam)) != combo_id || HIWORD(wparam) != CBN_SELCHANGE || !file) return 0;
  const int row = int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  ov_run_bitmap_format_init(row, file);
  file->chosen_key = file->key;
  if (changed) changed(dialog, file);
  return 1;
}
