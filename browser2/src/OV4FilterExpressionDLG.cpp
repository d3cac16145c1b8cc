// The layer filter dialog.
#include <browser2/OV4FilterExpressionDLG.h>

#include <browser2/GeometryHelpers.h>
#include <nkt/string_table.h>

// Edits a layer filter, a wildcard expression with a show-frozen flag, and applies it.
// DoDataExchange moves the two members between dialog and controls, OV4ApplyLayerFilterResult
// turns the dialog's end code into new filter values, and OV4LayerPassesFilter tests a layer
// against such values.
COV4FilterExpressionDLG::COV4FilterExpressionDLG(CWnd* parent) : COV4Dialog(IDD_OV4_FILTER_EXPRESSION, parent) {}

BOOL COV4FilterExpressionDLG::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  return TRUE;
}

void COV4FilterExpressionDLG::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_FILTER_EXPRESSION, m_strExpression);
  DDX_Check(dx, IDC_FILTER_SHOW_FROZEN, m_bShowFrozen);
}

// Ends without UpdateData, so the members keep their earlier values; OV4ApplyLayerFilterResult
// supplies the cleared filter for this code.
void COV4FilterExpressionDLG::OnBnClickedClear() { EndDialog(IDC_FILTER_CLEAR); }

void COV4FilterExpressionDLG::ShowHelp() { ShowHelpTopic(u"Managers/idh_manager_materials"); }

BOOL OV4ApplyLayerFilterResult(int result, const COV4FilterExpressionDLG& dialog, CString& expression, int& showFrozen) {
  if (result == IDOK) {
    expression = dialog.m_strExpression;
    showFrozen = dialog.m_bShowFrozen;
    return TRUE;
  }
  if (result == IDC_FILTER_CLEAR) {
    expression = u"*";
    showFrozen = 0;
    return TRUE;
  }
  return FALSE;
}

BOOL OV4LayerPassesFilter(const WCHAR* layer, BOOL frozenOrOff, const WCHAR* expression, BOOL showFrozen) {
  // The state is tested before the name, so a hidden layer fails even under *.
  if (frozenOrOff && !showFrozen) return FALSE;
  return WildCardMatch(expression ? expression : u"*", layer ? layer : u"");
}

BEGIN_MESSAGE_MAP(COV4FilterExpressionDLG, COV4Dialog)
  ON_BN_CLICKED(IDC_FILTER_CLEAR, OnBnClickedClear)
END_MESSAGE_MAP()
