// The glare's settings dialog: white point, area and gain edits, the photometric switch, a live
// preview, and the histogram on which the white point can be picked.
#include "glare.h"

namespace {

// Lets the user set the glare's white point, area, gain and photometric switch, with a histogram
// whose marker mirrors the white point. DisplayOptions copies the plug-in's settings into the
// dialog and takes them back only on OK. In between, SaveControls moves values from the controls
// to the members and LoadControls moves them back, while m_changed records what the preview has
// not yet shown. PreviewIfChanged saves the controls itself, so a member set by code must be
// loaded into its edit first.
constexpr int kWhitePoint = 7000, kArea = 7001, kPreview = 7002, kPhotometric = 7003, kFrame = 7004, kGain = 7005;
constexpr int kHelp = 9;
constexpr int kHistogramTitle = 3501;
constexpr WCHAR kHelpTopic[] = u"PEP_GLARE";

}  // namespace

BEGIN_MESSAGE_MAP(COV4GlareSettingsDlg, CDialog)
ON_MESSAGE(OV4PEP_HISTOGRAM_CLICKED, OnHistogramClicked)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

COV4GlareSettingsDlg::COV4GlareSettingsDlg(COV4GlarePlugIn* plugIn, bool photometricAvailable, CWnd* parent)
    : CDialog(UINT(7000), parent), m_plugIn(plugIn), m_photometricAvailable(photometricAvailable) {}

// Binds the three edits to their members. CDialog::OnInitDialog triggers this exchange, so it has
// to run before LoadControls uses the edits.
void COV4GlareSettingsDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kWhitePoint, m_whitePointEdit);
  DDX_Control(dx, kArea, m_areaEdit);
  DDX_Control(dx, kGain, m_gainEdit);
}

BOOL COV4GlareSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadControls();
  if (CWnd* photometric = GetDlgItem(kPhotometric)) photometric->EnableWindow(m_photometricAvailable);
  if (CWnd* frame = GetDlgItem(kFrame)) {
    CRect rect;
    frame->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, but the histogram is a child placed in the
    // dialog's own.
    ScreenToClient(&rect);
    const CNKTString title = GetCorePlugInsApp().GetString(kHistogramTitle, false);
    m_histogram.Create(title.Ansi(), rect, this);
    m_histogram.SetPhotometric(m_photometric ? 1 : 0);
    m_histogram.Compute(m_plugIn);
    m_histogram.SetMarker(m_whitePoint);
    m_histogram.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  // The bounds clamp the values just loaded.
  m_whitePointEdit.SetBounds(0.0, 1.0);
  m_whitePointEdit.SetDecimalPlaces(3);
  // An area of 25 from a state text is shown as 20 here; m_area itself follows at the next
  // SaveControls.
  m_areaEdit.SetBounds(0.1, 20.0);
  m_areaEdit.SetDecimalPlaces(3);
  m_gainEdit.SetBounds(0.1, 5.0);
  m_gainEdit.SetDecimalPlaces(3);
  return TRUE;
}

void COV4GlareSettingsDlg::SaveControls() {
  // Only a differing value raises m_changed, so leaving an edit untouched does not by itself call
  // for a new preview.
  auto take = [this](double& stored, double value) {
    if (value != stored) m_changed = true;
    stored = value;
  };
  take(m_whitePoint, m_whitePointEdit.GetValue());
  take(m_gain, m_gainEdit.GetValue());
  take(m_area, m_areaEdit.GetValue());
  const bool photometric = ::IsDlgButtonChecked(m_hWnd, kPhotometric) == BST_CHECKED;
  if (photometric != m_photometric) m_changed = true;
  m_photometric = photometric;
}

void COV4GlareSettingsDlg::LoadControls() {
  m_whitePointEdit.SetValue(m_whitePoint, true);
  m_areaEdit.SetValue(m_area, true);
  m_gainEdit.SetValue(m_gain, true);
  ::CheckDlgButton(m_hWnd, kPhotometric, m_photometric ? BST_CHECKED : BST_UNCHECKED);
}

void COV4GlareSettingsDlg::PreviewIfChanged() {
  if (::IsDlgButtonChecked(m_hWnd, kPreview) != BST_CHECKED || !m_changed) return;
  SaveControls();
  // The plug-in borrows the dialog's values for one update of the image and then restores its own,
  // so previewing does not commit anything.
  m_plugIn->PreviewSettings(this);
  m_changed = false;
}

BOOL COV4GlareSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_KILLFOCUS && (id == kWhitePoint || id == kArea || id == kGain)) {
    SaveControls();
    LoadControls();
    PreviewIfChanged();
    // Follows the saved value, so the marker moves when a new white point is typed.
    if (id == kWhitePoint) m_histogram.SetMarker(m_whitePoint);
  } else if (code == BN_CLICKED && id == kPreview) {
    PreviewIfChanged();
  } else if (code == BN_CLICKED && id == kPhotometric) {
    // Brings m_photometric up to date before the histogram is switched and computed afresh.
    SaveControls();
    m_histogram.SetPhotometric(m_photometric ? 1 : 0);
    m_histogram.Compute(m_plugIn);
    m_histogram.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  } else if (code == BN_CLICKED && id == kHelp) {
    m_plugIn->ProvideHelp(kHelpTopic);
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT COV4GlareSettingsDlg::OnHistogramClicked(WPARAM, LPARAM) {
  // Keeps pending edits of area and gain. It also reads the old white point from its edit, so the
  // marker has to be taken afterwards.
  SaveControls();
  m_whitePoint = m_histogram.GetMarker();
  m_changed = true;
  // Without this, the SaveControls inside PreviewIfChanged would put the old white point back.
  LoadControls();
  PreviewIfChanged();
  return 1;
}

BOOL COV4GlareSettingsDlg::OnHelpInfo(HELPINFO*) {
  m_plugIn->ProvideHelp(kHelpTopic);
  return BOOL(Default());
}

void COV4GlareSettingsDlg::OnOK() {
  SaveControls();
  CDialog::OnOK();
}

bool COV4GlarePlugIn::DisplayOptions(HWND parent) {
  // The module's own state for the whole call: its resources first, whatever the host had set.
  CResourceHandleScope moduleState(COV4CorePlugInsApp::OwnModule());
  if (!parent) return false;
  // The blue photometric channel alone decides whether the switch is enabled.
  COV4GlareSettingsDlg dialog(this, ChannelInformationAvailable(OV4PepChannelPhotometricBlue), CWnd::FromHandle(parent));
  dialog.m_whitePoint = m_whitePoint;
  dialog.m_area = m_area;
  dialog.m_photometric = m_photometric;
  dialog.m_gain = m_gain;
  if (RunEffectDialog(dialog) != IDOK) return false;
  // Samples and log scale have no control in this dialog and keep their values.
  m_whitePoint = float(dialog.m_whitePoint);
  m_area = float(dialog.m_area);
  m_photometric = dialog.m_photometric;
  m_gain = float(dialog.m_gain);
  return true;
}
