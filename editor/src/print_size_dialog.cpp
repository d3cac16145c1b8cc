// The print size dialog: the printed width and height in a chosen unit, and the resolution from
// which they can be derived.
#include <algorithm>

#include "editor_app.h"
#include "editor_dialogs.h"

namespace {
constexpr int kWidth = 1016, kHeight = 1017, kUnits = 1018, kResolution = 1019, kImageWidth = 1020, kImageHeight = 1021;
// Text ids 610 to 614 follow the order of kUnitsByPosition, so a unit added or moved there needs
// its string at the same offset.
constexpr UINT kFirstUnitText = 610;

// The units in the order of the combo box, with the figure shown for one inch. The metric figures
// use 2.54 centimetres to the inch.
struct Unit {
  // The code kept in m_nUnits, which is not the row's position: centimetres have code 2 but sit at
  // position 1.
  int units;
  double factor;
};
constexpr Unit kUnitsByPosition[] = {{0, 0.254}, {2, 2.54}, {1, 25.4}, {3, 1.0}, {4, 0.0833}};

int position_of(int units) {
  for (int i = 0; i < 5; ++i)
    if (kUnitsByPosition[i].units == units) return i;
  // An unknown code falls back to the row with factor 1.0, so callers get a valid index and a
  // factor they can divide by.
  return 3;  // inches
}
}  // namespace

// Multiplying inches by this factor gives the shown figure, and dividing a shown figure by it
// gives inches back.
double PrintUnitFactor(int units) { return kUnitsByPosition[position_of(units)].factor; }

BEGIN_MESSAGE_MAP(CPrintSizeDialog, CDialog)
  ON_CONTROL(CBN_SELCHANGE, kUnits, OnUnitsChange)
  ON_CONTROL(EN_KILLFOCUS, kResolution, OnResolutionKillFocus)
END_MESSAGE_MAP()

CPrintSizeDialog::CPrintSizeDialog(int imageWidth, int imageHeight, int resolution, double printWidth, double printHeight,
                                   int units, CWnd* parent)
    : CDialog(UINT(IDD_PRINT_SIZE), parent),
      m_nImageWidth(imageWidth),
      m_nImageHeight(imageHeight),
      m_nResolution(resolution),
      m_dPrintWidth(printWidth),
      m_dPrintHeight(printHeight),
      m_nUnits(units) {}

void CPrintSizeDialog::DoDataExchange(CDataExchange* dx) {
  // The controls are attached during the base class's OnInitDialog, so the edits and the combo
  // can't be used before that call.
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kWidth, m_widthEdit);
  DDX_Control(dx, kHeight, m_heightEdit);
  DDX_Control(dx, kResolution, m_resolutionEdit);
  DDX_Control(dx, kUnits, m_unitsCombo);
}

BOOL CPrintSizeDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  COV4_EditorApp* app = EditorApp();
  if (app) app->LocalizeWindow(this);
  // Kept in inches; OnUnitsChange starts from this pair, so repeated switching of units adds up no
  // rounding.
  m_dOpenedWidth = m_dPrintWidth;
  m_dOpenedHeight = m_dPrintHeight;
  WCHAR number[32];
  u16snprintf(number, 32, u"%d", m_nImageWidth);
  ::SetDlgItemTextW(m_hWnd, kImageWidth, number);
  u16snprintf(number, 32, u"%d", m_nImageHeight);
  ::SetDlgItemTextW(m_hWnd, kImageHeight, number);
  const double factor = PrintUnitFactor(m_nUnits);
  // Sizes show three decimals (20.320 cm for 8 inches).
  m_heightEdit.SetDecimalPlaces(3);
  m_widthEdit.SetDecimalPlaces(3);
  m_heightEdit.SetBounds(1.0, 2000.0);
  m_heightEdit.SetValue(m_dPrintHeight * factor, true);
  m_widthEdit.SetBounds(1.0, 2000.0);
  m_widthEdit.SetValue(m_dPrintWidth * factor, true);
  // At the upper bound the shorter side comes out one inch long: 1600 x 1200 pixels allow 1200,
  // which gives 1.333 x 1 inches.
  m_resolutionEdit.SetBounds(1.0, double(std::min(m_nImageWidth, m_nImageHeight)));
  m_resolutionEdit.SetValue(m_nResolution, true);
  for (CNKTNumberEdit* edit : {static_cast<CNKTNumberEdit*>(&m_heightEdit), static_cast<CNKTNumberEdit*>(&m_widthEdit),
                               static_cast<CNKTNumberEdit*>(&m_resolutionEdit)})
    edit->ShowSpinButton(true);
  m_unitsCombo.ResetContent();
  for (UINT i = 0; i < 5; ++i) m_unitsCombo.AddString(app ? app->GetString(kFirstUnitText + i).Wide() : u"???");
  m_unitsCombo.SetCurSel(position_of(m_nUnits));
  return TRUE;
}

void CPrintSizeDialog::OnUnitsChange() {
  const int position = m_unitsCombo.GetCurSel();
  // GetCurSel returns -1 when nothing is selected, which must not index the table.
  if (position < 0 || position >= 5) return;
  m_nUnits = kUnitsByPosition[position].units;
  // Figures typed since the dialog opened give way to the size it opened with.
  const double factor = kUnitsByPosition[position].factor;
  if (!m_widthEdit.IsIndeterminate()) m_widthEdit.SetValue(m_dOpenedWidth * factor, true);
  if (!m_heightEdit.IsIndeterminate()) m_heightEdit.SetValue(m_dOpenedHeight * factor, true);
}

void CPrintSizeDialog::OnResolutionKillFocus() {
  if (m_resolutionEdit.IsIndeterminate()) return;
  const int resolution = m_resolutionEdit.GetValue();
  if (resolution <= 0) return;
  const double factor = PrintUnitFactor(m_nUnits);
  // The cast keeps the fraction that integer division would drop. In centimetres, 1600 pixels at
  // 200 per inch give 8 * 2.54 = 20.32.
  m_widthEdit.SetValue(double(m_nImageWidth) / resolution * factor, true);
  m_heightEdit.SetValue(double(m_nImageHeight) / resolution * factor, true);
}

void CPrintSizeDialog::OnOK() {
  const double factor = PrintUnitFactor(m_nUnits);
  // The members hold inches whatever unit is shown, so 15.240 cm is stored as 6. An indeterminate
  // field leaves its member as it was, and Cancel never gets here.
  if (!m_heightEdit.IsIndeterminate()) m_dPrintHeight = m_heightEdit.GetValue() / factor;
  if (!m_widthEdit.IsIndeterminate()) m_dPrintWidth = m_widthEdit.GetValue() / factor;
  if (!m_resolutionEdit.IsIndeterminate()) m_nResolution = m_resolutionEdit.GetValue();
  CDialog::OnOK();
}
