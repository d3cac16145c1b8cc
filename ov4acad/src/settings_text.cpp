// The text of the settings files: UTF-16 lines without a byte-order mark, each ended by a single LF,
// fields split at TABs and LFs (and "=" in key=value blocks), numbers read as the C library reads
// them; the file dialogs through which a user picks such a file.
#include "ov4acad/settings_files.h"

#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"

#include <algorithm>
#include <cmath>

namespace ov4 {

bool read_settings_line(FILE* file, WCHAR* line) { return u16fgets(line, kSettingsLineUnits, file) != nullptr; }

bool is_block_end(const WCHAR* line) { return u16ncmp(line, u"#END", 4) == 0; }

WCHAR* SettingsFields::next() {
  while (*at_ && separator(*at_)) ++at_;
  if (!*at_) return nullptr;
  WCHAR* start = at_;
  while (*at_ && !separator(*at_)) ++at_;
  if (*at_) *at_++ = 0;
  return start;
}

double settings_number(const WCHAR* field) { return field ? u16tod(field, nullptr) : 0.0; }

int32_t settings_integer(const WCHAR* field) {
  const double v = settings_number(field);
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

void force_settings_extension(WCHAR* path, int capacity, const WCHAR* extension) {
  int length = 0;
  while (path[length]) ++length;
  // The name starts after the last folder separator or drive colon; its extension at its last dot.
  int name = 0;
  for (int i = 0; i < length; ++i)
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') name = i + 1;
  int end = length;
  for (int i = length - 1; i >= name; --i)
    if (path[i] == u'.') {
      end = i;
      break;
    }
  int ext = 0;
  while (extension[ext]) ++ext;
  if (end + 1 + ext >= capacity) end = std::max(0, capacity - 2 - ext);
  path[end] = u'.';
  for (int i = 0; i < ext; ++i) path[end + 1 + i] = extension[i];
  path[end + 1 + ext] = 0;
}

int pick_settings_file(HWND owner, const SettingsPicker& picker, bool save, WCHAR* path) {
  // The filter: its text, a NUL, "*." and the extension, and a double NUL.
  WCHAR filter[300] = {};
  const WCHAR* text = save && picker.save_filter_text ? picker.save_filter_text : ac_text(picker.filter_id);
  int n = 0;
  for (; text && text[n] && n < 200; ++n) filter[n] = text[n];
  filter[n++] = 0;
  filter[n++] = u'*';
  filter[n++] = u'.';
  for (int i = 0; picker.extension[i]; ++i) filter[n++] = picker.extension[i];
  filter[n++] = 0;
  filter[n] = 0;

  path[0] = 0;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = 256;
  ofn.lpstrDefExt = picker.extension;
  ofn.lpstrTitle = ac_text(save ? picker.save_title : picker.open_title);
  ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  const BOOL chosen = save ? ov_GetSaveFileName(&ofn) : ov_GetOpenFileName(&ofn);
  if (!chosen) return 0;
  force_settings_extension(path, 256, picker.extension);
  return chosen;
}

bool settings_header_matches(FILE* file, const WCHAR* header, int length) {
  WCHAR line[256];
  if (!u16fgets(line, 256, file)) return false;
  return u16ncmp(line, header, size_t(length)) == 0;
}

}  // namespace ov4

int ac_skip_block(FILE* file) {
  WCHAR line[ov4::kSettingsLineUnits];
  while (ov4::read_settings_line(file, line))
    if (ov4::is_block_end(line)) return 1;
  return 0;
}
