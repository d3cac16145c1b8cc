// What the effects' runs and names share: the wait cursor, the channel offsets of a byte order,
// truncation into an int, the copy of a localized name and the modal run of a settings dialog.
#include "core_plugins.h"

#include <win32/user.h>

#include <algorithm>
#include <cstring>

CWaitCursorScope::CWaitCursorScope() : m_saved(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
CWaitCursorScope::~CWaitCursorScope() { SetCursor(m_saved); }

void ChannelOffsets(eOV4PepByteOrder order, int& red, int& green, int& blue) {
  switch (order) {
    case eOV4PepBGR:
    case eOV4PepBGRA: red = 2, green = 1, blue = 0; break;
    case eOV4PepABGR: red = 3, green = 2, blue = 1; break;
    default: red = 0, green = 1, blue = 2; break;
  }
}

int TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int(v);
}

bool CopyEffectName(int stringId, WCHAR* buffer, ULONG capacity) {
  const CNKTString name = GetCorePlugInsApp().GetString(stringId, false);
  const ULONG n = std::min<ULONG>(ULONG(name.GetLength()) + 1, capacity);
  if (buffer && n) std::memcpy(buffer, name.Wide(), n * sizeof(WCHAR));
  return true;
}

INT_PTR RunEffectDialog(CDialog& dialog) {
  // The template lives in the language resource module.
  CResourceHandleScope language(GetCorePlugInsApp().GetResourceModule());
  return dialog.DoModal();
}
