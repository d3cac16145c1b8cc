// The self-luminance page: type, strength (with its slider and the luminance it stands for) and
// colour, read where the entities agree and written only where the user settled them.
#include <browser2/OV4SelfLuminanceDlg.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4SameValueCollector.h>
#include <browser2/Utility.h>

#include <nkt/color_button.h>
#include <ov4acobjects/object_properties.h>
#include <win32/commctrl.h>

#include <cmath>

// Edits the self-luminance of the entities in m_ids on a property page. OnInitDialog loads their
// records and keeps the values they share; a strength or colour that differs is shown as
// undecided. User input then goes from the controls into the members through ReadControls and back
// out through Refresh, which also shows or hides controls by type. OnOK reads the controls once
// more and stores just what is settled. A button's index in this table is the type value in the
// record, and -1 stands for no common type.
const int COV4SelfLuminanceDlg::kTypeButtons[4] = {2771, 8285, 2773, 2774};

COV4SelfLuminanceDlg::COV4SelfLuminanceDlg()
    : COV4ObjectPropertyPage(OV4_SELF_LUMINANCE_TEMPLATE, OV4_SELF_LUMINANCE_HELP) {}

COV4SelfLuminanceDlg::~COV4SelfLuminanceDlg() = default;

// An exponential scale from 0 at strength 0 to 30000 at strength 1; strength 0.5 gives about
// 172.208.
double COV4SelfLuminanceDlg::Luminance(double strength) { return std::pow(30001.0, strength) - 1.0; }

void COV4SelfLuminanceDlg::DoDataExchange(CDataExchange* dx) {
  OV4_TRACE();
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kStrength, m_editStrength);
  DDX_Control(dx, kColor, m_buttonColor);
}

namespace {

// A colour of three 0 to 255 components as the record keeps it: each truncated, its low byte.
COLORREF pack(const float rgb[3]) {
  // Masking wraps instead of clamping, so 256 would become 0; components have to lie within 0 to
  // 255.
  return RGB(BYTE(int(rgb[0]) & 0xFF), BYTE(int(rgb[1]) & 0xFF), BYTE(int(rgb[2]) & 0xFF));
}

}  // namespace

BOOL COV4SelfLuminanceDlg::OnInitDialog() {
  OV4_TRACE();
  // The base call runs DoDataExchange, which attaches m_editStrength and m_buttonColor. They
  // cannot be used before it.
  CPropertyPage::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  m_editStrength.SetBounds(0.0, 1.0);
  m_editStrength.SetDecimalPlaces(3);
  m_editStrength.SetIncrement(0.1);
  m_editStrength.ShowSpinButton(true);
  // Stays undecided unless Refresh finds a common strength and sets a value.
  m_editStrength.SetIndeterminate(true);
  ::SendDlgItemMessageW(m_hWnd, kSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  ::SendDlgItemMessageW(m_hWnd, kSlider, TBM_SETTICFREQ, 10, 0);
  m_buttonColor.SetFlat(FALSE);
  COV4SameValueCollector type, strength, color;
  for (AcDbObjectId id : m_ids) {
    COv4AcObjectProperties record;
    // The first record that fails to load ends the gathering, and the values seen so far decide
    // what is shown.
    if (record.Load(&id) < 1) break;
    type.AddValue(record.SelfLuminanceType());
    strength.AddValue(record.SelfLuminance());
    float rgb[3] = {0, 0, 0};
    record.SelfLuminanceColor(rgb);
    // Packing makes the colour a single number to compare, and a double holds its 24 bits exactly.
    color.AddValue(double(pack(rgb)));
  }
  m_iType = type.IsSameValue() ? int(type.GetValue()) : -1;
  m_bStrengthDiffers = !strength.IsSameValue();
  if (!m_bStrengthDiffers) m_fStrength = float(strength.GetValue());
  if (color.IsSameValue()) {
    m_color = COLORREF(color.GetValue());
    m_buttonColor.SetVaries(false);
  } else {
    m_buttonColor.SetVaries(true);
  }
  Refresh();
  return TRUE;
}

void COV4SelfLuminanceDlg::Refresh() {
  OV4_TRACE();
  // A differing colour or strength is left undecided here, so redrawing the page does not settle
  // it.
  if (!m_buttonColor.IsVaries()) m_buttonColor.SetColor(m_color, false);
  if (!m_bStrengthDiffers) {
    m_editStrength.SetValue(m_fStrength, true);
    ::SendDlgItemMessageW(m_hWnd, kSlider, TBM_SETPOS, TRUE, LPARAM(int(m_fStrength * 100)));
  }
  // With m_iType at -1 no button is checked.
  for (int i = 0; i < 4; ++i) ::CheckDlgButton(m_hWnd, kTypeButtons[i], i == m_iType ? BST_CHECKED : BST_UNCHECKED);
  CString text;
  text.Format(u"%.3f cd/m2", Luminance(m_fStrength));
  ::SetDlgItemTextW(m_hWnd, kLuminance, text);
  // Runs last because what is visible follows from the type.
  ApplyVisibility();
}

void COV4SelfLuminanceDlg::ApplyVisibility() {
  OV4_TRACE();
  // Type 0 hides everything, 1 shows everything, 2 the strength alone, and 3 strength and colour.
  // With differing types (-1) the strength stays available, without luminance or colour.
  const bool strength = m_iType != 0, luminance = m_iType == 1, color = m_iType == 1 || m_iType == 3;
  for (int id : {int(kStrength), int(kSlider), int(kStrengthLabel)})
    ::ShowWindow(::GetDlgItem(m_hWnd, id), strength ? SW_SHOW : SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, kLuminance), luminance ? SW_SHOW : SW_HIDE);
  for (int id : {int(kColor), int(kColorLabel)}) ::ShowWindow(::GetDlgItem(m_hWnd, id), color ? SW_SHOW : SW_HIDE);
}

void COV4SelfLuminanceDlg::ReadControls() {
  OV4_TRACE();
  // Hidden or undecided controls are not read, so the members keep their last values.
  if (::IsWindowVisible(m_buttonColor.m_hWnd) && !m_buttonColor.IsVaries()) m_color = m_buttonColor.GetColor();
  if (::IsWindowVisible(m_editStrength.m_hWnd) && !m_editStrength.IsIndeterminate())
    m_fStrength = float(m_editStrength.GetValue());
  m_iType = -1;
  for (int i = 0; i < 4 && m_iType < 0; ++i)
    if (::IsDlgButtonChecked(m_hWnd, kTypeButtons[i]) == BST_CHECKED) m_iType = i;
}

void COV4SelfLuminanceDlg::PickColor() {
  OV4_TRACE();
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  if (!toolkit) return;
  const COLORREF current = m_buttonColor.GetColor();
  float rgb[3] = {GetRValue(current) / 255.0f, GetGValue(current) / 255.0f, GetBValue(current) / 255.0f};
  // Cancelling leaves the colour, and whether it varies, unchanged. The picker works in 0 to 1,
  // hence the scaling by 255 both ways.
  if (toolkit->UIColorPicker(m_hWnd, rgb) < 1) return;
  const float scaled[3] = {rgb[0] * 255.0f, rgb[1] * 255.0f, rgb[2] * 255.0f};
  // The varying state must end before ReadControls and Refresh, since both pass over a button that
  // varies.
  m_buttonColor.SetVaries(false);
  m_buttonColor.SetColor(pack(scaled), false);
  ReadControls();
  Refresh();
}

BOOL COV4SelfLuminanceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  for (int i = 0; i < 4; ++i) {
    if (id == kTypeButtons[i] && code == BN_CLICKED) {
      // Checks the clicked button and clears the others by hand, so that ReadControls finds
      // exactly one.
      for (int j = 0; j < 4; ++j) ::CheckDlgButton(m_hWnd, kTypeButtons[j], j == i ? BST_CHECKED : BST_UNCHECKED);
      ReadControls();
      Refresh();
      return TRUE;
    }
  }
  if (id == kStrength && code == EN_KILLFOCUS) {
    // A value typed by the user settles the difference. The flag is cleared before Refresh, which
    // otherwise would not move the slider.
    if (!m_editStrength.IsIndeterminate()) m_bStrengthDiffers = false;
    ReadControls();
    Refresh();
    return TRUE;
  }
  if (id == kColor && code == BN_CLICKED) {
    PickColor();
    return TRUE;
  }
  if (id == 8091 && code == CBN_SELCHANGE) {
    ReadControls();
    Refresh();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL COV4SelfLuminanceDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  OV4_TRACE();
  if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, kSlider)) {
    const int request = LOWORD(wParam);
    if (request == TB_THUMBTRACK || request == TB_ENDTRACK || request == TB_THUMBPOSITION) {
      // Asks the slider for its position because the message carries it for thumb codes only, not
      // for TB_ENDTRACK. Position 37 becomes strength 0.37.
      const int position = int(::SendDlgItemMessageW(m_hWnd, kSlider, TBM_GETPOS, 0, 0));
      m_editStrength.SetValue(position / 100.0, true);
      m_bStrengthDiffers = false;
    }
    if (result) *result = 0;
    return TRUE;
  }
  return COV4ObjectPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

void COV4SelfLuminanceDlg::OnOK() {
  OV4_TRACE();
  ReadControls();
  const bool strengthGiven = !m_editStrength.IsIndeterminate();
  const bool colorGiven = !m_buttonColor.IsVaries();
  int written = 0;
  for (AcDbObjectId id : m_ids) {
    COv4AcObjectProperties record;
    if (record.Load(&id) < 1) break;
    // Type 0 has no strength to show, so the stored one is left alone.
    if (m_iType != 0 && strengthGiven) record.SetSelfLuminance(m_fStrength);
    // With no common type chosen, each entity keeps its own.
    if (m_iType != -1) record.SetSelfLuminanceType(m_iType);
    if (colorGiven) {
      const float rgb[3] = {float(GetRValue(m_color)), float(GetGValue(m_color)), float(GetBValue(m_color))};
      record.SetSelfLuminanceColor(rgb);
    }
    // A failed load or store ends the run, and entities stored before it keep their changes. If
    // the third of five fails, 2 are written and 3 reported as left.
    if (record.Store(&id) < 1) break;
    ++written;
  }
  OV4ReportEntitiesLeft(int(m_ids.size()) - written);
  OV4PropertyRefresh();
  CPropertyPage::OnOK();
}
