// The open and save dialogs. On Windows 9x the record is rebuilt in its narrow form: its texts and
// filter lists pass through the ANSI code page, the chosen name and title come back through buffers
// of 1024 bytes, and only a confirmed dialog writes anything back into the caller's record.
#include <string>

#include "ov3/sys_calls.h"
#include "sys/narrow.h"

namespace {

// A filter list (texts each terminated, ended by an empty text) converted item by item; the narrow
// list advances by each wide item's length plus one, as the narrow record is laid out.
std::u16string narrow_filter_list(const WCHAR* list) {
  std::u16string out;
  if (!list) return out;
  for (const WCHAR* item = list; *item; item += lstrlenW(item) + 1) {
    std::u16string narrow = ov_narrow_round_trip(item, 1024);
    narrow.resize(static_cast<size_t>(lstrlenW(item)), u'\0');
    out += narrow;
    out.push_back(u'\0');
  }
  out.push_back(u'\0');
  return out;
}

template <class Call>
BOOL narrow_file_dialog(LPOPENFILENAMEW dialog, Call call) {
  OPENFILENAMEW narrow = *dialog;
  std::u16string filter = narrow_filter_list(dialog->lpstrFilter);
  std::u16string custom = narrow_filter_list(dialog->lpstrCustomFilter);
  OvTextArg initial(dialog->lpstrInitialDir, 256);
  OvTextArg title(dialog->lpstrTitle, 256);
  OvTextArg extension(dialog->lpstrDefExt, 256);
  OvTextArg template_name(IS_INTRESOURCE(dialog->lpTemplateName) ? nullptr : dialog->lpTemplateName, 256);
  WCHAR file[1024] = {};
  WCHAR file_title[1024] = {};
  if (dialog->lpstrFile) {
    std::u16string name = ov_narrow_round_trip(dialog->lpstrFile, 1024);
    lstrcpynW(file, name.c_str(), 1024);
  }
  narrow.lpstrFilter = dialog->lpstrFilter ? filter.c_str() : nullptr;
  narrow.lpstrCustomFilter = dialog->lpstrCustomFilter ? custom.data() : nullptr;
  narrow.lpstrInitialDir = initial.get();
  narrow.lpstrTitle = title.get();
  narrow.lpstrDefExt = extension.get();
  if (!IS_INTRESOURCE(dialog->lpTemplateName)) narrow.lpTemplateName = template_name.get();
  narrow.lpstrFile = file;
  narrow.nMaxFile = 1024;
  narrow.lpstrFileTitle = file_title;
  narrow.nMaxFileTitle = 1024;
  if (!call(&narrow)) return FALSE;
  if (dialog->lpstrFile && dialog->nMaxFile > 0) {
    std::u16string back = ov_narrow_round_trip(file, 1024);
    lstrcpynW(dialog->lpstrFile, back.c_str(), static_cast<int>(dialog->nMaxFile));
  }
  if (dialog->lpstrFileTitle && dialog->nMaxFileTitle > 0) {
    std::u16string back = ov_narrow_round_trip(file_title, 1024);
    lstrcpynW(dialog->lpstrFileTitle, back.c_str(), static_cast<int>(dialog->nMaxFileTitle));
  }
  dialog->nFilterIndex = narrow.nFilterIndex;
  return TRUE;
}

}  // namespace

OV3_API BOOL ov_GetOpenFileName(LPOPENFILENAMEW dialog) {
  if (!dialog || ov_get_os_version() == OV_OS_NT) return GetOpenFileNameW(dialog);
  return narrow_file_dialog(dialog, [](LPOPENFILENAMEW d) { return GetOpenFileNameW(d); });
}

OV3_API BOOL ov_GetSaveFileName(LPOPENFILENAMEW dialog) {
  if (!dialog || ov_get_os_version() == OV_OS_NT) return GetSaveFileNameW(dialog);
  return narrow_file_dialog(dialog, [](LPOPENFILENAMEW d) { return GetSaveFileNameW(d); });
}
