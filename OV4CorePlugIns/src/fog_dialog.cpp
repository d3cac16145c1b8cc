// The fog's settings dialog: strength, distances in the host's notation, the rectangle and its
// feathering in pixels, noise, the fog colour, picks of each on the image, and a live preview.
#include "effect_dialogs.h"
#include "fog.h"

#include <win32/user.h>

#include <cstdlib>

namespace {

// Edits the fog's settings in copies held by the dialog; DisplayOptions fills these copies and
// passes them to TakeDialogValues only after OK. LoadControls writes the copies into the controls,
// and SaveControls reads them back and raises m_changed when a value differs. PreviewIfChanged
// hands the values to the plug-in and clears that flag. Code that sets a copy directly must call
// LoadControls before PreviewIfChanged, because the latter saves the controls again and would
// replace the new value with the old text.
constexpr int kFogBackground = 6001, kStrength = 10000, kDistance = 10001, kStarting = 10002, kColor = 10003;
constexpr int kPickStarting = 10004, kPickDistance = 10005, kLeft = 10007, kRight = 10008, kPickRectangle = 10009;
constexpr int kNoise = 10010, kTop = 10011, kBottom = 10012, kFeathering = 10013, kPickColor = 10014;
constexpr int kPreview = 7002, kHelp = 9;
constexpr int kNameString = 3000;
constexpr WCHAR kHelpTopic[] = u"PEP_FOG";

int trunc_int(double v) { return TruncToInt(v); }

}  // namespace

// Only the help message is routed through the map; edits and buttons arrive in the OnCommand
// override.
BEGIN_MESSAGE_MAP(COV4FogSettingsDlg, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

COV4FogSettingsDlg::COV4FogSettingsDlg(COV4FogPlugIn* plugIn, CWnd* parent) : CDialog(UINT(6001), parent), m_plugIn(plugIn) {}

BOOL COV4FogSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Must precede LoadControls, which sets the button's colour only once m_colorButton has a
  // window.
  m_colorButton.SubclassDlgItem(kColor, this);
  LoadControls();
  // A host may lack either way of picking, so the buttons are enabled by what it implements.
  const bool points = m_plugIn->IsPickPointOnImageImplemented();
  if (CWnd* w = GetDlgItem(kPickDistance)) w->EnableWindow(points);
  if (CWnd* w = GetDlgItem(kPickStarting)) w->EnableWindow(points);
  if (CWnd* w = GetDlgItem(kPickRectangle)) w->EnableWindow(m_plugIn->IsPickRectangleOnImageImplemented());
  return TRUE;
}

void COV4FogSettingsDlg::LoadControls() {
  const double width = m_plugIn->Width(), height = m_plugIn->Height();
  ::CheckDlgButton(m_hWnd, kFogBackground, m_fogBackground ? BST_CHECKED : BST_UNCHECKED);
  SetDialogItemText(m_hWnd, kStrength, FormatText("%.3f", m_strength));
  SetDialogItemText(m_hWnd, kDistance, HostFormattedNumber(m_plugIn, m_distance));
  SetDialogItemText(m_hWnd, kStarting, HostFormattedNumber(m_plugIn, m_startingDistance));
  // Fractions become whole pixels for display: a left edge of 0.25 in an image 1000 wide shows as
  // 250. The stored fraction is not touched here.
  SetDialogItemText(m_hWnd, kLeft, FormatText("%d", trunc_int(width * m_left)));
  SetDialogItemText(m_hWnd, kRight, FormatText("%d", trunc_int(width * m_right)));
  SetDialogItemText(m_hWnd, kTop, FormatText("%d", trunc_int(height * m_top)));
  SetDialogItemText(m_hWnd, kBottom, FormatText("%d", trunc_int(height * m_bottom)));
  // Feathering is a fraction of the width alone, so SaveControls must divide by the width too.
  SetDialogItemText(m_hWnd, kFeathering, FormatText("%d", trunc_int(width * m_feathering)));
  SetDialogItemText(m_hWnd, kNoise, FormatText("%.3f", m_noise));
  // Components run from 0 to 1 and are cut to bytes, so 0.5 gives 127. The colour is skipped while
  // the button has no window.
  if (m_colorButton.m_hWnd)
    m_colorButton.SetColor(RGB(trunc_int(m_color[0] * 255.0f) & 0xFF, trunc_int(m_color[1] * 255.0f) & 0xFF,
                               trunc_int(m_color[2] * 255.0f) & 0xFF));
}

// Reads every setting but the colour, which has no text to read back: m_color is set by the picker
// and by PickColor.
void COV4FogSettingsDlg::SaveControls() {
  // Raises m_changed but never clears it, so a difference found while the preview is off stays
  // pending for PreviewIfChanged.
  auto take = [this](auto& stored, auto value) {
    if (value != stored) m_changed = true;
    stored = value;
  };
  const double width = m_plugIn->Width(), height = m_plugIn->Height();
  // atof stops at the first character that does not fit, so "12abc" reads as 12 and text without a
  // number as 0.
  auto number = [this](int id) { return std::atof(DialogItemText(m_hWnd, id).c_str()); };
  take(m_fogBackground, ::IsDlgButtonChecked(m_hWnd, kFogBackground) == BST_CHECKED ? 1 : 0);
  take(m_strength, number(kStrength));
  take(m_distance, HostParsedNumber(m_plugIn, DialogItemText(m_hWnd, kDistance)));
  take(m_startingDistance, HostParsedNumber(m_plugIn, DialogItemText(m_hWnd, kStarting)));
  // Pixels back to fractions of the image; an image without area keeps the stored fractions.
  if (width > 0.0) {
    take(m_left, float(number(kLeft) / width));
    take(m_right, float(number(kRight) / width));
    // atoi drops any decimals, so the feathering is taken in whole pixels: "12.7" in an image 1000
    // wide is stored as 0.012.
    take(m_feathering, std::atoi(DialogItemText(m_hWnd, kFeathering).c_str()) / width);
  }
  if (height > 0.0) {
    take(m_top, float(number(kTop) / height));
    take(m_bottom, float(number(kBottom) / height));
  }
  take(m_noise, number(kNoise));
}

void COV4FogSettingsDlg::PreviewIfChanged() {
  // With the preview box clear, m_changed is left raised, so ticking the box later shows the
  // changes made meanwhile.
  if (::IsDlgButtonChecked(m_hWnd, kPreview) != BST_CHECKED || !m_changed) return;
  SaveControls();
  m_plugIn->PreviewSettings(this);
  // Cleared last, since the SaveControls above may have raised it again.
  m_changed = false;
}

void COV4FogSettingsDlg::PickDistance(double& into) {
  // Saves text still in the edits first; LoadControls below rewrites every control and would lose
  // it.
  SaveControls();
  if (!PickDistanceOnImage(this, m_plugIn, kNameString, into)) return;
  // The picked value went straight into a member, bypassing the comparison in SaveControls, so it
  // has to be shown and the flag raised by hand.
  LoadControls();
  m_changed = true;
  PreviewIfChanged();
}

void COV4FogSettingsDlg::PickRectangle() {
  SaveControls();
  if (!m_plugIn->IsPickRectangleOnImageImplemented()) return;
  const double width = m_plugIn->Width(), height = m_plugIn->Height();
  // Both sizes are divisors below, so an image without area offers nothing to pick.
  if (!(width > 0.0 && height > 0.0)) return;
  // The stored rectangle counts rows from the bottom; the host's from the top.
  RECT rect{trunc_int(width * m_left), trunc_int(height * m_bottom), trunc_int(width * m_right), trunc_int(height * m_top)};
  if (!PickOutsideDialog(this, [&] { return m_plugIn->PickRectangleOnImage(rect, ChoosePickCursor(1)); })) return;
  m_left = float(rect.left / width);
  // In an image 400 high, a picked top row of 100 is stored as 0.75.
  m_top = float(1.0 - rect.top / height);
  m_right = float(rect.right / width);
  m_bottom = float(1.0 - rect.bottom / height);
  LoadControls();
  m_changed = true;
  PreviewIfChanged();
}

void COV4FogSettingsDlg::PickColor() {
  SaveControls();
  if (!m_plugIn->IsPickPointOnImageImplemented()) return;
  int x = 0, y = 0;
  if (!PickOutsideDialog(this, [&] { return m_plugIn->PickPointOnImage(x, y, ChoosePickCursor(0)); })) return;
  static const GUID channels[3] = {OV4PepChannelRed, OV4PepChannelGreen, OV4PepChannelBlue};
  float values[3];
  // If the channels cannot be read, m_color keeps its former value.
  if (m_plugIn->GetChannelValues(channels, x, y, values, 3))
    for (int k = 0; k < 3; ++k) m_color[k] = values[k];
  LoadControls();
  m_changed = true;
  PreviewIfChanged();
}

BOOL COV4FogSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_KILLFOCUS && (id == kStrength || id == kDistance || id == kStarting || id == kLeft || id == kRight ||
                               id == kTop || id == kBottom || id == kFeathering || id == kNoise)) {
    // Saving and loading back shows the value as it was understood: a strength typed as "0.5"
    // becomes "0.500". Doing this on loss of focus leaves the text alone while it is being typed.
    SaveControls();
    LoadControls();
    PreviewIfChanged();
  } else if (code == BN_CLICKED) {
    switch (id) {
      case kFogBackground:
        // The flag is raised by hand; the box's new state is read by the SaveControls inside
        // PreviewIfChanged.
        m_changed = true;
        PreviewIfChanged();
        break;
      // Ticking the box shows pending changes at once; clearing it makes PreviewIfChanged return
      // straight away.
      case kPreview: PreviewIfChanged(); break;
      case kColor:
        m_plugIn->ColorPickerUI(m_hWnd, m_color);
        LoadControls();
        m_changed = true;
        PreviewIfChanged();
        break;
      case kPickDistance: PickDistance(m_distance); break;
      case kPickStarting: PickDistance(m_startingDistance); break;
      case kPickRectangle: PickRectangle(); break;
      case kPickColor: PickColor(); break;
      case kHelp: m_plugIn->ProvideHelp(kHelpTopic); break;
      default: break;
    }
  }
  // The base class still gets every command, including OK and Cancel, which are not handled above.
  return CDialog::OnCommand(wParam, lParam);
}

BOOL COV4FogSettingsDlg::OnHelpInfo(HELPINFO*) {
  m_plugIn->ProvideHelp(kHelpTopic);
  return BOOL(Default());
}

void COV4FogSettingsDlg::OnOK() {
  // The controls must be read while they still exist: DisplayOptions looks only at the members
  // once the dialog has closed.
  SaveControls();
  CDialog::OnOK();
}

bool COV4FogPlugIn::DisplayOptions(HWND parent) {
  CResourceHandleScope moduleState(COV4CorePlugInsApp::OwnModule());
  if (!parent) return false;
  COV4FogSettingsDlg dialog(this, CWnd::FromHandle(parent));
  dialog.m_fogBackground = m_fogBackground;
  dialog.m_strength = m_strength;
  dialog.m_distance = m_distance;
  dialog.m_startingDistance = m_startingDistance;
  // The plug-in keeps its colour on a scale of 0 to 255 and the dialog on one of 0 to 1, so 51
  // becomes 0.2.
  for (int k = 0; k < 3; ++k) dialog.m_color[k] = m_color[k] / 255.0f;
  dialog.m_left = m_left, dialog.m_top = m_top, dialog.m_right = m_right, dialog.m_bottom = m_bottom;
  dialog.m_feathering = m_feathering;
  dialog.m_noise = m_noiseAmount;
  // Any result but OK returns before TakeDialogValues.
  if (RunEffectDialog(dialog) != IDOK) return false;
  TakeDialogValues(dialog);
  return true;
}
