#pragma once
// What the settings blocks of the core ("#OV3 SUNSKY", "#OV3 ENVIRONMENT") share: their KEY=value
// lines split into tokens, numbers read as the C library reads them, the wait cursor around a read or
// write, and the file dialog of their own files.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/core_state.h"
#include "ov3/settings_lines.h"

#include <win32/text.h>

namespace ov_settings_text {

class BusyCursor {
 public:
  explicit BusyCursor(bool show = true) : show_(show) {
    if (show_) ov_host_change_cursor(LoadCursorW(nullptr, IDC_WAIT));
  }
  ~BusyCursor() {
    if (show_) ov_host_change_cursor(LoadCursorW(nullptr, IDC_ARROW));
  }

 private:
  bool show_;
};

// Splits a line at tabs, line feeds and "=" (runs of them count as one).
class Tokens {
 public:
  explicit Tokens(WCHAR* line) : at_(line) {}
  WCHAR* next() { return ov_next_settings_field(&at_); }

 private:
  WCHAR* at_;
};

// Integer fields take the number truncated toward zero, kept inside their width.
inline int32_t truncated(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Up to `count` numbers of the line into the fields; the ones without a token keep their values.
// False when the line ran out before `count`.
template <typename T>
bool read_numbers(Tokens& t, T* fields, int count) {
  for (int i = 0; i < count; ++i) {
    WCHAR* token = t.next();
    if (!token) return false;
    const double v = u16tod(token, nullptr);
    if constexpr (std::is_integral_v<T>) fields[i] = truncated(v);
    else fields[i] = static_cast<T>(v);
  }
  return true;
}

// Runs the open or save dialog of a settings file with the filter text `type_message` and the pattern
// "*.<extension>"; the chosen name, with its extension replaced by ".<extension>", in name.
BOOL choose_settings_file(HWND owner, bool save, WCHAR* name, DWORD capacity, const WCHAR* extension,
                          int type_message, int title_message);

}  // namespace ov_settings_text
