// The render settings sheet.
#include <browser2/OV4RaytraceSettingsDlg.h>

#include <browser2/OV4.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/Utility.h>
#include <nkt/registry.h>
#include <win32/commctrl.h>
#include <win32/prsht.h>

namespace {

// The host's message asking a window whether it keeps the focus.
constexpr UINT kKeepFocus = 0x7101;

void show_help() { ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_render_settings")); }

}  // namespace

COV4RaytraceSettingsDlg::COV4RaytraceSettingsDlg(COV4View* view, const WCHAR* caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage), m_pView(view) {
  // Each page gets its sheet pointer before it is added, because the main page reaches the view
  // only through the sheet.
  m_main.SetSheet(this);
  m_quality.SetSheet(this);
  AddPage(&m_main);
  AddPage(&m_quality);
  // Without an Apply button, OK is the sheet's one button for committing changes.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

// Null until the sheet window exists, so callers must test the handle before sending to it.
HWND COV4RaytraceSettingsDlg::TabControl() const {
  return m_hWnd ? reinterpret_cast<HWND>(::SendMessageW(m_hWnd, PSM_GETTABCONTROL, 0, 0)) : nullptr;
}

BOOL COV4RaytraceSettingsDlg::OnInitDialog() {
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_pOV4 ? g_pOV4->GetAppIcon() : nullptr));
  const int titles[2] = {30001, 30002};
  OV4SetSheetTabTitles(m_hWnd, titles, 2);
  DWORD tab = 0;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_RAYTRACE_SETTINGS_KEY, u"SelectedTab", tab);
  // A stored tab the sheet does not have opens the first page.
  m_iTab = tab == 1 ? 1 : 0;
  ::SendMessageW(m_hWnd, PSM_SETCURSEL, WPARAM(m_iTab), 0);
  return TRUE;
}

LRESULT COV4RaytraceSettingsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The base class goes first so that the sheet's tabs exist when OnInitDialog renames and
    // selects them. The base result is what the dialog manager gets; OnInitDialog's own is
    // dropped.
    case WM_INITDIALOG: {
      const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
      OnInitDialog();
      return result;
    }
    case WM_COMMAND:
      // The tab is read before the message goes on to the base class, since handling OK there ends
      // the sheet and its tab control. The break below is needed for the pages to receive their
      // OnOK.
      if (LOWORD(wParam) == IDOK) {
        // The tab current at OK opens next time; Cancel records nothing.
        if (HWND tabs = TabControl()) {
          m_iTab = int(::SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
          CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_RAYTRACE_SETTINGS_KEY, u"SelectedTab", DWORD(m_iTab));
        }
      } else if (LOWORD(wParam) == IDHELP) {
        // Returning here keeps the base class from handling the Help button a second time.
        show_help();
        return 0;
      }
      break;
    case WM_HELP:
      show_help();
      return TRUE;
    case kKeepFocus:
      return TRUE;
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

int OV4RenderSettingsSheet(COV4View* view, const WCHAR* caption, CWnd* parent, int firstPage, BOOL modelLoadOptions) {
  COV4RaytraceSettingsDlg sheet(view, caption, parent, UINT(firstPage));
  sheet.EnableModelLoadOptions(modelLoadOptions);
  return int(sheet.DoModal());
}

// Runs the sheet with a camera's save name and type. Every option is set before DoModal, because
// the main page builds its format list from them when its window is created.
int OV4CameraRenderSettingsSheet(COV4View* view, const WCHAR* caption, CWnd* parent, const WCHAR* saveName, int saveType) {
  COV4RaytraceSettingsDlg sheet(view, caption, parent, 0);
  sheet.EnableFocalDistance(FALSE);
  sheet.EnableDestination(FALSE);
  sheet.EnableModelLoadOptions(FALSE);
  sheet.SetAutoSaveToSaveType();
  sheet.EnableTargetResidual(FALSE);
  sheet.SetSaveName(saveName);
  sheet.SetSaveType(saveType);
  return int(sheet.DoModal());
}
