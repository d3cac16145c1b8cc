// The exposure dialog: the tone mapping of the active image, live on screen while live update is on.
#include <ov3objects/view.h>

#include "editor_app.h"
#include "editor_dialogs.h"
#include "editor_view.h"

namespace {
// Edits the tone operator, brightness, contrast and indirect value of a toolkit view and shows the
// result in the editor view. The values pass from the controls into the members, and Apply sends
// the members to the toolkit view, with a redraw only when asked. OnInitDialog keeps a second copy
// of the starting values, which OnCancel sends back. Both views are borrowed and must outlive the
// dialog.
constexpr int kToneOperatorCombo = 1004, kBrightness = 1005, kContrast = 1008, kIndirect = 1011;
constexpr int kLiveUpdate = 1007, kApply = 1010, kDefaults = 1012, kHelp = 9;
constexpr UINT kHighDynamicRangeText = 706, kGeneralPurposeText = 707;
constexpr WCHAR kHelpTopic[] = u"Managers/Render_Manager/idh_render_manager_exposure.htm";
}  // namespace

BEGIN_MESSAGE_MAP(CExposureDialog, CDialog)
  ON_CONTROL(CBN_SELCHANGE, kToneOperatorCombo, OnToneOperatorChange)
  ON_CONTROL(EN_KILLFOCUS, kBrightness, OnBrightnessKillFocus)
  ON_CONTROL(EN_KILLFOCUS, kContrast, OnContrastKillFocus)
  ON_CONTROL(EN_KILLFOCUS, kIndirect, OnIndirectKillFocus)
  ON_BN_CLICKED(kLiveUpdate, OnLiveUpdate)
  ON_BN_CLICKED(kApply, OnApply)
  ON_BN_CLICKED(kDefaults, OnDefaults)
  ON_BN_CLICKED(kHelp, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CExposureDialog::CExposureDialog(COv3View* toolkitView, COV4_EditorView* view, CWnd* parent)
    : CDialog(UINT(IDD_EXPOSURE), parent), m_pToolkitView(toolkitView), m_pView(view) {}

// Only attaches the controls to their members; the values travel through ShowValues and ReadEdits
// instead.
void CExposureDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kBrightness, m_brightnessEdit);
  DDX_Control(dx, kContrast, m_contrastEdit);
  DDX_Control(dx, kIndirect, m_indirectEdit);
  DDX_Control(dx, kToneOperatorCombo, m_toneOperatorCombo);
}

BOOL CExposureDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  COV4_EditorApp* app = EditorApp();
  if (app) app->LocalizeWindow(this);
  // Without both views there is nothing to edit, so the dialog ends as if cancelled.
  if (!m_pToolkitView || !m_pView) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_toneOperatorCombo.ResetContent();
  m_toneOperatorCombo.AddString(app ? app->GetString(kHighDynamicRangeText).Wide() : u"???");
  m_toneOperatorCombo.AddString(app ? app->GetString(kGeneralPurposeText).Wide() : u"???");
  // The originals are taken once, here, and are not touched by Apply or Defaults, so Cancel can
  // undo both.
  m_nOriginalToneOperator = m_nToneOperator = m_pToolkitView->ToneOperator();
  m_fOriginalBrightness = m_fBrightness = m_pToolkitView->Brightness();
  m_fOriginalContrast = m_fContrast = m_pToolkitView->Contrast();
  m_fOriginalIndirect = m_fIndirect = m_pToolkitView->Indirect();
  ShowValues();
  m_brightnessEdit.SetBounds(-5.0, 5.0);
  m_contrastEdit.SetBounds(0.0, 1.0);
  m_indirectEdit.SetBounds(0.0, 4.0);
  for (CNKTRealNumberEdit* edit : {&m_brightnessEdit, &m_contrastEdit, &m_indirectEdit}) edit->ShowSpinButton(true);
  ::CheckDlgButton(m_hWnd, kLiveUpdate, m_bLiveUpdate ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CExposureDialog::ShowValues() {
  // The combo order is the reverse of the operator numbers: operator 1 is entry 0, and any other
  // value shows entry 1. OnToneOperatorChange maps back the same way.
  m_toneOperatorCombo.SetCurSel(m_nToneOperator == 1 ? 0 : 1);
  m_brightnessEdit.SetValue(m_fBrightness, true);
  m_contrastEdit.SetValue(m_fContrast, true);
  m_indirectEdit.SetValue(m_fIndirect, true);
}

// The toolkit view gets all four values even with live update off; only the redraw waits.
void CExposureDialog::Apply(bool redraw) {
  if (!m_pToolkitView) return;
  m_pToolkitView->SetBrightness(m_fBrightness);
  m_pToolkitView->SetContrast(m_fContrast);
  m_pToolkitView->SetIndirect(m_fIndirect);
  m_pToolkitView->SetToneOperator(m_nToneOperator);
  if (redraw && m_pView && m_pView->m_hWnd) {
    // Without the mark the view would paint its existing bitmap with the old tone mapping.
    m_pView->MarkForRebuild();
    m_pView->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

void CExposureDialog::OnToneOperatorChange() {
  m_nToneOperator = m_toneOperatorCombo.GetCurSel() == 0 ? 1 : 0;
  Apply(m_bLiveUpdate);
}

void CExposureDialog::TakeEdit(CNKTRealNumberEdit& edit, float& value) {
  // An indeterminate field keeps the last good value and applies nothing.
  if (edit.IsIndeterminate()) return;
  value = float(edit.GetValue());
  Apply(m_bLiveUpdate);
}

void CExposureDialog::ReadEdits() {
  auto read = [](CNKTRealNumberEdit& edit, float& value, float original) {
    // Here an indeterminate field falls back to the starting value: if contrast opened at 0.5, was
    // set to 0.8 and then became indeterminate, OK applies 0.5.
    value = edit.IsIndeterminate() ? original : float(edit.GetValue());
  };
  read(m_brightnessEdit, m_fBrightness, m_fOriginalBrightness);
  read(m_contrastEdit, m_fContrast, m_fOriginalContrast);
  read(m_indirectEdit, m_fIndirect, m_fOriginalIndirect);
}

void CExposureDialog::OnApply() {
  ReadEdits();
  Apply(true);
}

void CExposureDialog::OnDefaults() {
  m_nToneOperator = 1;
  m_fBrightness = 0.0f;
  m_fContrast = 0.5f;
  m_fIndirect = 1.0f;
  Apply(true);
  ShowValues();
}

void CExposureDialog::OnOK() {
  // Pressing Enter leaves the focus in the edit, so its kill-focus handler has not run and the
  // fields must be read here.
  ReadEdits();
  Apply(true);
  CDialog::OnOK();
}

void CExposureDialog::OnCancel() {
  m_nToneOperator = m_nOriginalToneOperator;
  m_fBrightness = m_fOriginalBrightness;
  m_fContrast = m_fOriginalContrast;
  m_fIndirect = m_fOriginalIndirect;
  // Redraws even with live update off, since Apply or Defaults may have changed the picture.
  Apply(true);
  CDialog::OnCancel();
}

void CExposureDialog::OnHelpButton() {
  if (COV4_EditorApp* app = EditorApp()) app->ShowHelpTopic(kHelpTopic);
}

BOOL CExposureDialog::OnHelpInfo(HELPINFO* info) {
  OnHelpButton();
  return CDialog::OnHelpInfo(info);
}
