// The effects' dialogs' shared steps.
#include "effect_dialogs.h"

#include "core_plugins.h"

#include <nkt/wide_string.h>
#include <win32/user.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

// Takes a modal settings dialog out of the way for a pick on the image and carries texts between
// dialogs and host. PickDistanceOnImage runs the host's point pick as the callback of
// PickOutsideDialog, so the dialog is hidden and its parent enabled just while the pick runs, then
// reads the distance channel at the picked pixel. The text functions convert between ANSI strings
// and the wide texts of the controls and the host.
bool PickOutsideDialog(CDialog* dialog, const std::function<bool()>& pick) {
  HWND self = dialog->m_hWnd;
  HWND parent = ::GetParent(self);
  if (!parent) parent = ::GetWindow(self, GW_OWNER);
  // The modal loop disabled the owner's top-level window; the pick needs it to take the input.
  HWND top = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  ::ShowWindow(self, SW_HIDE);
  if (parent) ::EnableWindow(parent, TRUE);
  if (top && top != parent) {
    ::EnableWindow(top, TRUE);
    ::ShowWindow(top, SW_SHOW);
  }
  if (parent) {
    ::SetFocus(parent);
    ::SetForegroundWindow(parent);
  }
  const bool picked = pick();
  ::ShowWindow(self, SW_SHOW);
  if (parent) ::EnableWindow(parent, FALSE);
  return picked;
}

bool PickDistanceOnImage(CDialog* dialog, COV4PostEffectPlugIn* plugIn, int captionString, double& distance) {
  if (!plugIn->IsPickPointOnImageImplemented()) return false;
  int x = 0, y = 0;
  if (!PickOutsideDialog(dialog, [&] { return plugIn->PickPointOnImage(x, y, ChoosePickCursor(1)); })) return false;
  // A failed read and a negative value both end in the warning, while a distance of 0 is accepted.
  // The caller's distance is written on success alone.
  float value = -1.0f;
  if (!plugIn->GetChannelValue(OV4PepChannelDistance, x, y, value)) value = -1.0f;
  if (value < 0.0f) {
    COV4CorePlugInsApp& app = GetCorePlugInsApp();
    ::MessageBoxW(dialog->m_hWnd, app.GetString(2000, false).Wide(), app.GetString(captionString, false).Wide(), MB_OK);
    return false;
  }
  distance = value;
  return true;
}

std::string DialogItemText(HWND dialog, int id) {
  // The limit of 255 counts the terminator, so at most 254 characters are read.
  WCHAR buffer[256] = {};
  ::GetDlgItemTextW(dialog, id, buffer, 255);
  return CNKTString(buffer).Ansi();
}

void SetDialogItemText(HWND dialog, int id, const std::string& text) {
  ::SetDlgItemTextW(dialog, id, CNKTString(text.c_str()).Wide());
}

std::string HostFormattedNumber(const COV4PostEffectPlugIn* plugIn, double value) {
  WCHAR buffer[100] = {};
  // A failed conversion gives an empty text, and the last element is zeroed in case the host
  // filled all 100.
  if (!plugIn->FormatNumber(value, buffer, 100)) buffer[0] = 0;
  buffer[99] = 0;
  return CNKTString(buffer).Ansi();
}

double HostParsedNumber(const COV4PostEffectPlugIn* plugIn, const std::string& text) {
  return plugIn->ParseNumber(CNKTString(text.c_str()).Wide());
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Longer results are cut to 127 characters and the terminator.
  char buffer[128];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}
