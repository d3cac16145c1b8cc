// The settings blocks' field splitter and the file dialog of their own files.
#include "dialogs/settings_text.h"

#include <cstring>

#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <win32/commdlg.h>

namespace ov_settings_text {

namespace {

// The chosen name with any extension replaced by the settings file's own.
void force_extension(WCHAR* name, size_t capacity, const WCHAR* extension) {
  WCHAR* base = name;
  for (WCHAR* p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') base = p + 1;
  if (const WCHAR* dot = u16rchr(base, u'.')) base[dot - base] = 0;
  if (u16len(name) + 1 + u16len(extension) < capacity) {
    u16cat(name, u".");
    u16cat(name, extension);
  }
}

}  // namespace

BOOL choose_settings_file(HWND owner, bool save, WCHAR* name, DWORD capacity, const WCHAR* extension,
                          int type_message, int title_message) {
  // The filter: the file-type text, then the pattern, each closed by a zero, and a closing zero.
  WCHAR filter[300] = {};
  const WCHAR* type = ov_get_message(nullptr, type_message);
  const size_t n = std::min<size_t>(u16len(type), 200);
  std::memcpy(filter, type, n * sizeof(WCHAR));
  WCHAR* pattern = filter + n + 1;
  u16cpy(pattern, u"*.");
  u16cat(pattern, extension);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = capacity;
  ofn.lpstrDefExt = extension;
  ofn.lpstrTitle = ov_get_message(nullptr, title_message);
  ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = save ? ov_GetSaveFileName(&ofn) : ov_GetOpenFileName(&ofn);
  if (chosen) force_extension(name, capacity, extension);
  return chosen;
}

}  // namespace ov_settings_text

OV3_API WCHAR* ov_next_settings_field(WCHAR** cursor) {
  auto separator = [](WCHAR c) { return c == u'\t' || c == u'\n' || c == u'='; };
  WCHAR* at = *cursor;
  while (*at && separator(*at)) ++at;
  if (!*at) {
    *cursor = at;
    return nullptr;
  }
  WCHAR* start = at;
  while (*at && !separator(*at)) ++at;
  if (*at) *at++ = 0;
  *cursor = at;
  return start;
}
