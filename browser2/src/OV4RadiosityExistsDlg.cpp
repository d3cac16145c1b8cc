// The question before a radiosity run over an existing solution.
#include <browser2/OV4RadiosityExistsDlg.h>

// Asks whether to restart or continue an existing solution. OnCommand passes clicks on the two
// buttons to OnRestart and OnContinue and reports them handled; everything else goes to
// COV4Dialog.
COV4RadiosityExistsDlg::COV4RadiosityExistsDlg(CWnd* parent) : COV4Dialog(OV4_RADIOSITY_EXISTS_TEMPLATE, parent) {}

BOOL COV4RadiosityExistsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kRestart) {
    OnRestart();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kContinue) {
    OnContinue();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

void COV4RadiosityExistsDlg::ShowHelp() { ShowHelpTopic(CString(u"Information/info_overview_radiosity")); }
