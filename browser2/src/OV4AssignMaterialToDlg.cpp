// The question where a dropped material goes.
#include <browser2/OV4AssignMaterialToDlg.h>

#include <nkt/string_table.h>

namespace {

// Asks whether a dropped material goes to a layer, an object or a colour, and keeps the answer as
// an index in m_nChoice. The order here is that index: 0 layer, 1 object, 2 colour. OnInitDialog
// looks up the button to check by it and OnOK writes the same numbers back, so the two must change
// together.
constexpr int kButtons[] = {COV4AssignMaterialToDlg::kLayer, COV4AssignMaterialToDlg::kObject,
                            COV4AssignMaterialToDlg::kColour};

}  // namespace

COV4AssignMaterialToDlg::COV4AssignMaterialToDlg(CWnd* parent) : COV4Dialog(OV4_ASSIGN_MATERIAL_TO_TEMPLATE, parent) {}

BOOL COV4AssignMaterialToDlg::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  if (m_nChoice >= 0 && m_nChoice <= 2) SetChoiceButton(kButtons[m_nChoice]);
  return TRUE;
}

void COV4AssignMaterialToDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Check(dx, kDontAsk, m_nCheck);
}

void COV4AssignMaterialToDlg::SetChoiceButton(int id) {
  for (int button : kButtons) ::CheckDlgButton(m_hWnd, button, button == id ? BST_CHECKED : BST_UNCHECKED);
}

void COV4AssignMaterialToDlg::OnOK() {
  OV4_TRACE();
  // Fetches the check box into m_nCheck through DoDataExchange; when that fails the dialog stays
  // open.
  if (!UpdateData(TRUE)) return;
  // With none of the three checked, m_nChoice keeps the value it had before.
  if (::IsDlgButtonChecked(m_hWnd, kObject) == BST_CHECKED) m_nChoice = 1;
  else if (::IsDlgButtonChecked(m_hWnd, kLayer) == BST_CHECKED) m_nChoice = 0;
  else if (::IsDlgButtonChecked(m_hWnd, kColour) == BST_CHECKED) m_nChoice = 2;
  EndDialog(IDOK);
}

void COV4AssignMaterialToDlg::ShowHelp() {
  OV4_TRACE();
  ShowHelpTopic(CString(u"Materials/idh_material_assign"));
}

BEGIN_MESSAGE_MAP(COV4AssignMaterialToDlg, COV4Dialog)
  ON_BN_CLICKED(COV4AssignMaterialToDlg::kLayer, OnLayer)
  ON_BN_CLICKED(COV4AssignMaterialToDlg::kObject, OnObject)
  ON_BN_CLICKED(COV4AssignMaterialToDlg::kColour, OnColour)
END_MESSAGE_MAP()
