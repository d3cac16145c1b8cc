#pragma once
// The dialog in which a zone is named, switched on or off and dimmed. The main zone keeps its
// name; a kind without a dimmer has the dimmer disabled; a name the manager refuses is put back.
#include <browser2/OV4Dialog.h>
#include <nkt/number_edit.h>

class COV4LibraryObjectManager;

#define IDD_OV4_ZONE_EDIT 2900
#define IDC_ZONE_DIMMER 2441
#define IDC_ZONE_ENABLED 2461
#define IDC_ZONE_NAME 2471
#define IDC_ZONE_DIMMER_LABEL 2481

class COV4ObjectZoneEditDlg : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  // The dimmer is shown rounded to two decimals.
  COV4ObjectZoneEditDlg(COV4LibraryObjectManager* manager, const WCHAR* name, double dimmer, int on, CWnd* parent);

  // Whether the on check box may be used (true after construction).
  void SetAllowEnable(BOOL allow) { m_bAllowEnable = allow != FALSE; }
  // FALSE when the name may be taken: the zone's own name in any case, or one the manager accepts
  // (which shows its message otherwise).
  BOOL VetoNameChange(const WCHAR* text);

  BOOL OnInitDialog() override;
  void ShowHelp() override;

  CEdit m_ctlZoneName;
  CButton m_ctlEnabled;
  CNKTRealNumberEdit m_ctlDimmer;
  int m_bOn = 0;
  CString m_strName;
  double m_dDimmer = 1.0;
  CStatic m_ctlDimmerLabel;
  COV4LibraryObjectManager* m_pManager = nullptr;
  CString m_strInitialName;
  bool m_bAllowEnable = true;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnZoneEnabled();
  void OnKillfocusZoneName();
};
