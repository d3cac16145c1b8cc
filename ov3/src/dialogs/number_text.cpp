// Numbers as text: distances through the host's formatting, times as hours, minutes and seconds.
#include "core/core_state.h"
#include "ov3/dialogs.h"

OV3_API int scalar_out(int unused, double value, WCHAR* text, int format) {
  return ov_host_format_io(0, &value, text, format);
}

OV3_API double scalar_in(int unused, const WCHAR* text) {
  double value = 0.0;
  ov_host_format_io(1, &value, const_cast<WCHAR*>(text), -1);
  return value;
}

OV3_API int ov_format_time(int seconds, WCHAR* buffer) {
  u16snprintf(buffer, 16, u"%.2i:%.2i:%.2i", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return 1;
}
