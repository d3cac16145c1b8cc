// Choosing a content file: the open dialog takes only files the content bridge can read.
#include "ov3/dialogs.h"
#include "ov3/rpc_content.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <string>

namespace {
enum { kTitle = 7060, kFilter = 7061, kRefused = 7100, kRefusedCaption = 7101 };
}

OV3_API int ov_get_rpc_filename(HWND owner, WCHAR* file) {
  if (!file) return 0;
  // The filter: its text, then the pattern, each ended by a zero, and a final zero.
  std::u16string filter = ov_get_message(nullptr, kFilter);
  filter += char16_t(0);
  filter += u"*.rpc";
  filter += char16_t(0);
  filter += char16_t(0);
  for (;;) {
    WCHAR chosen[256];
    lstrcpynW(chosen, file, 256);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = 256;
    dialog.lpstrTitle = ov_get_message(nullptr, kTitle);
    dialog.Flags = OFN_LONGNAMES | OFN_HIDEREADONLY;
    if (!ov_GetOpenFileName(&dialog)) return 0;
    int32_t info[OV3_RPC_INFO_WORDS] = {};
    if (ov_rpc_get_info(chosen, info)) {
      lstrcpynW(file, chosen, 256);
      return 1;
    }
    MessageBoxW(owner, ov_get_message(nullptr, kRefused), ov_get_message(nullptr, kRefusedCaption),
                MB_OK | MB_ICONWARNING);
  }
}
