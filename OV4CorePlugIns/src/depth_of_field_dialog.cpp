// The depth of field's settings dialog: blur amount, focal distance (typed in the host's notation
// or picked on the image), max blurring, blur background, and a live preview.
#include "depth_of_field.h"
#include "effect_dialogs.h"

#include <win32/user.h>

#include <cstdlib>

namespace {

// Edits a copy of the effect's settings held in the dialog's own fields. DisplayOptions fills the
// copy, runs the dialog and takes the values back only after OK. In between, OnCommand has
// SaveControls read the controls into the fields and LoadControls write them back, while m_changed
// records whether a preview is due. The control ids have to match template 9 of the language
// resource module.
constexpr int kBlurAmount = 10020, kFocal = 10021, kMaxBlurring = 10022, kPickFocal = 10023;
constexpr int kBlurBackground = 6002, kPreview = 7002, kHelp = 9;
constexpr int kNameString = 2500;
constexpr WCHAR kHelpTopic[] = u"PEP_DOF";

}  // namespace

BEGIN_MESSAGE_MAP(COV4DepthOfFieldSettingsDlg, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

COV4DepthOfFieldSettingsDlg::COV4DepthOfFieldSettingsDlg(COV4DepthOfFieldPlugIn* plugIn, CWnd* parent)
    : CDialog(UINT(9), parent), m_plugIn(plugIn) {}

BOOL COV4DepthOfFieldSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadControls();
  // Picking needs the host's help, so the button is disabled where the host does not offer it.
  if (CWnd* pick = GetDlgItem(kPickFocal)) pick->EnableWindow(m_plugIn->IsPickPointOnImageImplemented());
  return TRUE;
}

void COV4DepthOfFieldSettingsDlg::LoadControls() {
  SetDialogItemText(m_hWnd, kBlurAmount, FormatText("%.3f", m_blurAmount));
  SetDialogItemText(m_hWnd, kMaxBlurring, FormatText("%d", m_maxBlurring));
  SetDialogItemText(m_hWnd, kFocal, HostFormattedNumber(m_plugIn, m_focalDistance));
  ::CheckDlgButton(m_hWnd, kBlurBackground, m_blurBackground ? BST_CHECKED : BST_UNCHECKED);
}

void COV4DepthOfFieldSettingsDlg::SaveControls() {
  auto take = [this](auto& stored, auto value) {
    // The flag is only raised here and is cleared by PreviewIfChanged alone, so edits made with
    // the preview off stay pending until the box is ticked.
    if (value != stored) m_changed = true;
    stored = value;
  };
  take(m_blurAmount, std::atof(DialogItemText(m_hWnd, kBlurAmount).c_str()));
  take(m_maxBlurring, std::atoi(DialogItemText(m_hWnd, kMaxBlurring).c_str()));
  take(m_focalDistance, HostParsedNumber(m_plugIn, DialogItemText(m_hWnd, kFocal)));
  take(m_blurBackground, ::IsDlgButtonChecked(m_hWnd, kBlurBackground) == BST_CHECKED ? 1 : 0);
}

void COV4DepthOfFieldSettingsDlg::PreviewIfChanged() {
  if (::IsDlgButtonChecked(m_hWnd, kPreview) != BST_CHECKED || !m_changed) return;
  SaveControls();
  m_plugIn->PreviewSettings(this);
  m_changed = false;
}

void COV4DepthOfFieldSettingsDlg::PickFocalDistance() {
  // Typed values are saved first, because LoadControls rewrites all the fields after a successful
  // pick.
  SaveControls();
  if (!PickDistanceOnImage(this, m_plugIn, kNameString, m_focalDistance)) return;
  LoadControls();
  m_changed = true;
  PreviewIfChanged();
}

BOOL COV4DepthOfFieldSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((code == EN_KILLFOCUS && (id == kFocal || id == kMaxBlurring || id == kBlurAmount)) ||
      (code == BN_CLICKED && id == kBlurBackground)) {
    SaveControls();
    // Writing the values back shows what was understood: a blur amount of 12.3456 appears as
    // 12.346, and text that is no number as 0.000.
    LoadControls();
    PreviewIfChanged();
  } else if (code == BN_CLICKED && id == kPreview) {
    PreviewIfChanged();
  } else if (code == BN_CLICKED && id == kPickFocal) {
    PickFocalDistance();
  } else if (code == BN_CLICKED && id == kHelp) {
    m_plugIn->ProvideHelp(kHelpTopic);
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL COV4DepthOfFieldSettingsDlg::OnHelpInfo(HELPINFO*) {
  m_plugIn->ProvideHelp(kHelpTopic);
  return BOOL(Default());
}

void COV4DepthOfFieldSettingsDlg::OnOK() {
  // Pressing Enter can close the dialog while an edit field still has the focus, so the controls
  // are read once more.
  SaveControls();
  CDialog::OnOK();
}

bool COV4DepthOfFieldPlugIn::DisplayOptions(HWND parent) {
  // Resource loading points to this module while the dialog runs, and the scope restores the
  // former one on each return.
  CResourceHandleScope moduleState(COV4CorePlugInsApp::OwnModule());
  if (!parent) return false;
  COV4DepthOfFieldSettingsDlg dialog(this, CWnd::FromHandle(parent));
  dialog.m_blurBackground = m_blurBackground ? 1 : 0;
  dialog.m_focalDistance = m_focalDistance;
  dialog.m_maxBlurring = m_maxBlurring;
  dialog.m_blurAmount = m_blurAmount;
  if (RunEffectDialog(dialog) != IDOK) return false;
  m_blurAmount = float(dialog.m_blurAmount);
  m_focalDistance = float(dialog.m_focalDistance);
  m_maxBlurring = dialog.m_maxBlurring;
  m_blurBackground = dialog.m_blurBackground != 0;
  return true;
}
