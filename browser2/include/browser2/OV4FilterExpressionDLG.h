#pragma once
// The layer filter of the materials-by-layer panel: the wildcard expression that chooses the
// layers listed, and whether frozen and switched-off layers are listed too. IDOK takes both, the
// Clear button (result 4) puts back "*" without frozen and switched-off layers, anything else
// changes nothing.
#include <browser2/OV4Dialog.h>

#define IDD_OV4_FILTER_EXPRESSION 12033
#define IDC_FILTER_EXPRESSION 8092
#define IDC_FILTER_SHOW_FROZEN 4334
#define IDC_FILTER_CLEAR 4

class COV4FilterExpressionDLG : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit COV4FilterExpressionDLG(CWnd* parent);

  BOOL OnInitDialog() override;
  void ShowHelp() override;

  CString m_strExpression;
  int m_bShowFrozen = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnBnClickedClear();
};

// The expression and flag a filter dialog's result leaves: IDOK the dialog's, 4 "*" and 0; FALSE
// for any other result (nothing changes).
BOOL OV4ApplyLayerFilterResult(int result, const COV4FilterExpressionDLG& dialog, CString& expression, int& showFrozen);
// Whether a layer is listed under the filter: its name matches the expression and, frozen or
// switched off, only when such layers are shown.
BOOL OV4LayerPassesFilter(const WCHAR* layer, BOOL frozenOrOff, const WCHAR* expression, BOOL showFrozen);
