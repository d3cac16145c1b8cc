// The zone edit dialog.
#include <browser2/OV4ObjectZoneEditDlg.h>

#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4ZoneStorage.h>
#include <nkt/string_table.h>

#include <algorithm>
#include <cmath>

// Edits the name, on state and dimmer of one zone in members that hold the result when the dialog
// closes with OK. The dimmer is rounded to two decimals on entry, so 37.456 becomes 37.46. Name
// and check box travel through the data exchange, while the dimmer is set in OnInitDialog and read
// in OnOK. A typed name is checked when its field loses the focus and goes back to the last
// accepted one if refused. The manager decides on names and on whether there is a dimmer; with
// none, names pass and the dimmer is disabled.
COV4ObjectZoneEditDlg::COV4ObjectZoneEditDlg(COV4LibraryObjectManager* manager, const WCHAR* name, double dimmer, int on,
                                             CWnd* parent)
    : COV4Dialog(IDD_OV4_ZONE_EDIT, parent),
      m_bOn(on),
      m_strName(name ? name : u""),
      m_dDimmer(std::floor(dimmer * 100.0 + 0.5) * 0.01),
      m_pManager(manager),
      m_strInitialName(name ? name : u"") {}

void COV4ObjectZoneEditDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ZONE_NAME, m_ctlZoneName);
  DDX_Control(dx, IDC_ZONE_ENABLED, m_ctlEnabled);
  DDX_Control(dx, IDC_ZONE_DIMMER, m_ctlDimmer);
  DDX_Control(dx, IDC_ZONE_DIMMER_LABEL, m_ctlDimmerLabel);
  DDX_Check(dx, IDC_ZONE_ENABLED, m_bOn);
  DDX_Text(dx, IDC_ZONE_NAME, m_strName);
}

BOOL COV4ObjectZoneEditDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();  // also the application's small icon
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  // A stored dimmer outside 1 to 200 widens the bounds to itself: shown as it is, OK without a
  // change keeps it rather than clamping it.
  m_ctlDimmer.Setup(std::min(1.0, m_dDimmer), std::max(200.0, m_dDimmer), 1.0, 3, nullptr, false);
  m_ctlDimmer.SetValue(m_dDimmer, true);
  m_ctlDimmer.EnableWindow(m_bOn != 0);
  m_ctlDimmerLabel.EnableWindow(m_bOn != 0);
  // The main zone keeps its name.
  if (m_strName.CompareNoCase(OV4DefaultZoneName().Wide()) == 0) m_ctlZoneName.EnableWindow(FALSE);
  // A string number of 0 means the kind has no dimmer; a missing manager counts the same.
  const int label = m_pManager ? m_pManager->GetObjectString(5) : 0;
  if (label && g_pOV4) {
    m_ctlDimmerLabel.SetWindowText(CString(g_pOV4->GetOV4String(label, false).Wide()));
  } else {
    // A kind without a dimmer.
    m_ctlDimmer.EnableWindow(FALSE);
    m_ctlDimmerLabel.SetWindowText(u"");
  }
  m_ctlEnabled.EnableWindow(m_bAllowEnable);
  return TRUE;
}

void COV4ObjectZoneEditDlg::OnZoneEnabled() {
  m_bOn = m_ctlEnabled.GetCheck() == BST_CHECKED;
  // Asked again here so that switching the zone on does not enable the dimmer of a kind that has
  // none.
  const bool hasDimmer = m_pManager && m_pManager->GetObjectString(5) != 0;
  m_ctlDimmer.EnableWindow(hasDimmer && m_bOn);
}

void COV4ObjectZoneEditDlg::OnKillfocusZoneName() {
  CString text;
  m_ctlZoneName.GetWindowText(text);
  // m_strName changes only for an accepted name, so the transfer back to the controls restores the
  // earlier text after a refusal. The check box survives that transfer because OnZoneEnabled keeps
  // m_bOn current.
  if (!VetoNameChange(text)) m_strName = text;
  // A refused name gives way to the one before.
  UpdateData(FALSE);
}

// TRUE means refused. The name the dialog opened with passes in any letter case without asking the
// manager.
BOOL COV4ObjectZoneEditDlg::VetoNameChange(const WCHAR* text) {
  if (m_strInitialName.CompareNoCase(text ? text : u"") == 0) return FALSE;
  return m_pManager ? m_pManager->VetoZoneName(text, FALSE) : FALSE;
}

void COV4ObjectZoneEditDlg::OnOK() {
  // The dimmer is not part of DoDataExchange and is fetched here; an indeterminate field keeps the
  // earlier number.
  if (!m_ctlDimmer.IsIndeterminate()) m_dDimmer = m_ctlDimmer.GetValue();
  COV4Dialog::OnOK();
}

void COV4ObjectZoneEditDlg::ShowHelp() { ShowHelpTopic(u"Popups/popup_properties_zone"); }

BEGIN_MESSAGE_MAP(COV4ObjectZoneEditDlg, COV4Dialog)
  ON_BN_CLICKED(IDC_ZONE_ENABLED, OnZoneEnabled)
  ON_CONTROL(EN_KILLFOCUS, IDC_ZONE_NAME, OnKillfocusZoneName)
END_MESSAGE_MAP()
