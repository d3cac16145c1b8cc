// The advanced render settings: each blurry kind's samples and jitter are open only while it is on.
#include <browser2/OV4AdvancedRenderSettingsDLG.h>

COV4AdvancedRenderSettingsDLG::COV4AdvancedRenderSettingsDLG(CWnd* parent)
    : COV4Dialog(OV4_ADVANCED_RENDER_SETTINGS_TEMPLATE, parent) {}

// MFC runs this in both directions: the members fill the controls when the dialog opens, and the
// controls fill the members when values are read back. The DDX_Control lines come first so that
// the edits are bound to their windows before numbers pass through the same ids.
void COV4AdvancedRenderSettingsDLG::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kReflectionJitter, m_editReflectionJitter);
  DDX_Control(dx, kRefractionJitter, m_editRefractionJitter);
  DDX_Control(dx, kReflectionSamples, m_editReflectionSamples);
  DDX_Control(dx, kRefractionSamples, m_editRefractionSamples);
  DDX_NKTRealNumber(dx, kReflectionJitter, m_dReflectionJitter);
  DDX_NKTIntegerNumber(dx, kReflectionSamples, m_iReflectionSamples);
  DDX_NKTRealNumber(dx, kRefractionJitter, m_dRefractionJitter);
  DDX_NKTIntegerNumber(dx, kRefractionSamples, m_iRefractionSamples);
  DDX_Check(dx, kCaustics, m_bCaustics);
  DDX_Check(dx, kBlurryReflections, m_bBlurryReflections);
  DDX_Check(dx, kBlurryRefractions, m_bBlurryRefractions);
}

BOOL COV4AdvancedRenderSettingsDLG::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  // Bounds can be set only after the base call, whose data exchange binds these edits to their
  // windows.
  m_editReflectionJitter.SetBounds(0.0, 1.0);
  m_editReflectionSamples.SetBounds(1, 20);
  m_editRefractionJitter.SetBounds(0.0, 1.0);
  m_editRefractionSamples.SetBounds(1, 20);
  // Run both click handlers once so that the fields open enabled or disabled to match the flags
  // just loaded.
  OnCheckReflections();
  OnCheckTransparency();
  return TRUE;
}

BOOL COV4AdvancedRenderSettingsDLG::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kBlurryReflections) {
    OnCheckReflections();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kBlurryRefractions) {
    OnCheckTransparency();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

// The check box has already changed when this runs, but m_bBlurryReflections has not, so the
// display is read first. With the flag at 1 both edits and their labels are enabled; at 0 all four
// are disabled.
void COV4AdvancedRenderSettingsDLG::OnCheckReflections() {
  UpdateVariablesFromDisplay();
  for (int id : {kReflectionJitterLabel, kReflectionSamplesLabel, kReflectionJitter, kReflectionSamples})
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, m_bBlurryReflections);
}

void COV4AdvancedRenderSettingsDLG::OnCheckTransparency() {
  UpdateVariablesFromDisplay();
  for (int id : {kRefractionJitterLabel, kRefractionSamplesLabel, kRefractionJitter, kRefractionSamples})
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, m_bBlurryRefractions);
}

// Copies the final entries into the members, where the code that opened the dialog can read them
// after IDOK; nothing is stored elsewhere here.
void COV4AdvancedRenderSettingsDLG::OnOK() {
  UpdateVariablesFromDisplay();
  EndDialog(IDOK);
}

void COV4AdvancedRenderSettingsDLG::ShowHelp() {
  ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_detailed_render_settings"));
}
