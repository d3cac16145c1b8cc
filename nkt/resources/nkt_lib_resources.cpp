// The library's resource module: the cursors of the number edit, the scrolling dialog and the tab
// control's drag, and the icons of the on/off list.
#include <windows.h>

#include "nkt/diagnostics.h"

namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.cursors.push_back({IDC_NKT_NUMBER_EDIT_DRAG, 32, 32});
  m.cursors.push_back({IDC_NKT_SCROLL_DIALOG, 32, 32});
  m.cursors.push_back({IDC_NKT_TAB_DRAG, 32, 32});
  m.icons.push_back({IDI_NKT_ON, 16, 16});
  m.icons.push_back({IDI_NKT_OFF, 16, 16});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
