#pragma once
// What a person sees of a plug-in dialog: the texts that do not fit their controls, and where its
// picture is kept.
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <win32/gdi.h>
#include <win32/user.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ov4test {

// The texts of the visible buttons and statics that do not fit their controls in the dialog's font
// (a check box or radio button keeps room for its box; a static of several lines wraps).
inline std::vector<std::u16string> clipped_texts(HWND dialog) {
  std::vector<std::u16string> clipped;
  HDC dc = GetDC(dialog);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR text[512] = {}, kind[64] = {};
    const int n = GetWindowTextW(c, text, 512);
    GetClassNameW(c, kind, 64);
    const bool button = lstrcmpiW(kind, u"Button") == 0;
    if (!IsWindowVisible(c) || n == 0 || (!button && lstrcmpiW(kind, u"Static") != 0)) continue;
    const LONG type = GetWindowLongW(c, GWL_STYLE) & 0xF;
    const bool boxed = button && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                                  type == BS_AUTORADIOBUTTON);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, n, &extent);
    RECT r{};
    GetClientRect(c, &r);
    const LONG lines = button ? 1 : std::max<LONG>(1, r.bottom / std::max<LONG>(1, tm.tmHeight));
    if (extent.cx + (boxed ? 16 : 0) > (r.right - r.left) * lines) clipped.emplace_back(text);
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return clipped;
}

inline std::string png_path(const char* name) { return std::string(ov_test_sandbox()) + "/" + name + ".png"; }

// The saved picture is the reference picture of that name in the folder, pixel for pixel within a
// small tolerance of colour (ImageMagick's judgement).
inline bool matches_reference(const std::string& png, const std::string& folder, const std::string& name) {
  int status = -1;
  ov_test_exec({"compare", "-metric", "AE", "-fuzz", "4%", folder + "/" + name + ".png", png, "null:"}, &status);
  return status == 0;
}

}  // namespace ov4test
