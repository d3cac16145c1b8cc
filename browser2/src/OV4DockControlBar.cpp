// The managers' docking-panel frame.
#include <browser2/OV4DockControlBar.h>

// A docking frame with a keep-floating choice of its own, stored as a user setting.
// SetDockBarSerial has to run before the choice is toggled, because it builds the setting's name
// and reads the saved value. The choice is shown in the bar's menu and changed when the menu item
// comes back through OnCommand.
IMPLEMENT_DYNCREATE(COV4DockControlBar, CAcUiDockControlBar)

COV4DockControlBar::COV4DockControlBar() {
  OV4_TRACE();
  m_bKeepFloating = TRUE;
}

COV4DockControlBar::~COV4DockControlBar() { OV4_TRACE(); }

void COV4DockControlBar::SetDockBarSerial(int serial) {
  OV4_TRACE();
  // Serial 3 gives KeepFloating_3; with the longest int the name is 24 characters, well within 50.
  u16snprintf(m_settingName, 50, u"KeepFloating_%d", serial);
  // A bar with no saved value keeps floating, the same as the constructor's default.
  m_bKeepFloating = GetUserDWORDValue(m_settingName, 1) != 0;
  m_nDockBarSerial = serial;
}

BOOL COV4DockControlBar::AddCustomMenuItems(LPARAM menuArg) {
  OV4_TRACE();
  // The menu handle is pointer-sized: the whole argument is the handle.
  HMENU menu = reinterpret_cast<HMENU>(menuArg);
  if (!menu || !g_pOV4) return TRUE;
  // The check mark is the reverse of the flag: the item is checked when the bar does not keep
  // floating.
  InsertMenuW(menu, 2, MF_BYPOSITION | MF_STRING | (m_bKeepFloating ? MF_UNCHECKED : MF_CHECKED), ID_OV4_KEEPFLOATING,
              g_pOV4->GetOV4String(150, false).Wide());
  InsertMenuW(menu, 3, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  InsertMenuW(menu, 4, MF_BYPOSITION | MF_STRING | MF_DEFAULT, ID_OV4_DISMISSFLOATING, g_pOV4->GetOV4String(154, false).Wide());
  // ModifyMenuW sets the id along with the text, so the item's own id is read first and handed
  // back.
  const UINT keepId = GetMenuItemID(menu, 1);
  ModifyMenuW(menu, 1, MF_BYPOSITION | MF_STRING, keepId, g_pOV4->GetOV4String(9, false).Wide());
  return TRUE;
}

BOOL COV4DockControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  if (LOWORD(wParam) == ID_OV4_KEEPFLOATING) {
    m_bKeepFloating = !m_bKeepFloating;
    SetUserDWORDValue(m_settingName, m_bKeepFloating ? 1 : 0);
    return TRUE;
  }
  // The trailing space acts as Enter and starts the command. Unlike the toggle above, this item
  // also goes on to the base class.
  if (LOWORD(wParam) == ID_OV4_DISMISSFLOATING) SendCommandToAcad(u"_.ov4_dismissfloatingmanagers ");
  return CAdUiDockControlBar::OnCommand(wParam, lParam);
}

BOOL COV4DockControlBar::CanFrameworkTakeFocus() {
  OV4_TRACE();
  return FALSE;
}

void COV4DockControlBar::PaintControlBar(CDC* dc) {
  OV4_TRACE();
  CAdUiDockControlBar::PaintControlBar(dc);
}

BOOL COV4DockControlBar::CreateControlBar(LPCREATESTRUCTW cs) {
  OV4_TRACE();
  return CAdUiDockControlBar::CreateControlBar(cs);
}

BEGIN_MESSAGE_MAP(COV4DockControlBar, CAcUiDockControlBar)
  ON_WM_CLOSE()
  ON_WM_SHOWWINDOW()
  ON_WM_NCLBUTTONUP()
  ON_WM_STYLECHANGING()
  ON_WM_STYLECHANGED()
  ON_MESSAGE(WM_FLOATSTATUS, OnFloatStatus)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()
