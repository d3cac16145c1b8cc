// The open and save dialogs, answered by the scriptable user.
#include "user_internal.h"

#include "win32/commdlg.h"
#include "win32/paths.h"
#include "win32/text.h"
#include "win32/user_script.h"

#include <filesystem>

using namespace ovw;

namespace {

thread_local DWORD t_error = 0;

size_t name_offset(const std::u16string& p) {
  size_t s = p.find_last_of(u"\\/:");
  return s == std::u16string::npos ? 0 : s + 1;
}

bool has_extension(const std::u16string& p) {
  size_t off = name_offset(p);
  size_t dot = p.find_last_of(u'.');
  return dot != std::u16string::npos && dot >= off && dot + 1 < p.size();
}

// The number of filters of the dialog: pairs of texts, the list ended by an empty text.
int filter_count(LPCWSTR filter) {
  if (!filter) return 0;
  int texts = 0;
  for (const char16_t* p = filter; *p; p += u16len(p) + 1) ++texts;
  return texts / 2;
}

BOOL file_dialog(LPOPENFILENAMEW ofn, bool save) {
  t_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  // Each answer is checked as the dialog checks what a person types; an answer the dialog would
  // refuse is passed over for the next one, and with none left the dialog is cancelled.
  for (;;) {
    std::u16string path;
    bool cancel = false;
    int filter = 0;
    if (!script_take_file_answer(path, cancel, filter) || cancel) return FALSE;
    if (path.empty()) continue;
    if (filter < 0 || filter > filter_count(ofn->lpstrFilter)) continue;
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && !has_extension(path)) {
      path += u".";
      path += ofn->lpstrDefExt;
    }
    std::error_code ec;
    std::string host = ovw_host_path(path);
    bool exists = std::filesystem::exists(host, ec);
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists) continue;
    if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) || save) {
      std::filesystem::path parent = std::filesystem::path(host).parent_path();
      if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) continue;
    }
    if (path.size() + 1 > ofn->nMaxFile) {
      // The platform's answer to a short buffer: the size needed in the first two bytes.
      t_error = FNERR_BUFFERTOOSMALL;
      if (ofn->nMaxFile >= 2) {
        WORD need = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
        ofn->lpstrFile[0] = char16_t(need);
      }
      return FALSE;
    }
    lstrcpynW(ofn->lpstrFile, path.c_str(), int(ofn->nMaxFile));
    // The filter shown: the one chosen, else the starting one (the first when none is named).
    if (filter > 0) ofn->nFilterIndex = DWORD(filter);
    else if (ofn->nFilterIndex == 0 && !ofn->lpstrCustomFilter && filter_count(ofn->lpstrFilter) > 0) ofn->nFilterIndex = 1;
    size_t off = name_offset(path);
    ofn->nFileOffset = WORD(off);
    size_t dot = path.find_last_of(u'.');
    ofn->nFileExtension = WORD(dot != std::u16string::npos && dot >= off ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) lstrcpynW(ofn->lpstrFileTitle, path.c_str() + off, int(ofn->nMaxFileTitle));
    if (ofn->lpstrDefExt && dot != std::u16string::npos && dot >= off &&
        lstrcmpiW(path.c_str() + dot + 1, ofn->lpstrDefExt) != 0)
      ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    else
      ofn->Flags &= ~DWORD(OFN_EXTENSIONDIFFERENT);
    return TRUE;
  }
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return file_dialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return file_dialog(ofn, true); }
DWORD CommDlgExtendedError() { return t_error; }
