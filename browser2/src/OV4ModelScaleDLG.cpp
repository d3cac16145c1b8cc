// The model scale dialog: the drawing's units type and multiplier, and the defaults for drawings
// without units.
#include <browser2/OV4ModelScaleDLG.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <aced.h>
#include <nkt/registry.h>
#include <win32/text.h>

#include <cstdlib>

namespace {

// Lets the user set the current drawing's units type and scale multiplier, and keep the type as a
// default. OnInitDialog fills the members from the document or the stored defaults, DoDataExchange
// moves them to and from the controls, and OnOK writes them to the document and the registry. A
// units type is also its position in the combo box, which is why the two are used interchangeably.
// SetUnitsType is the common way to set the type, both from OnOK and before the dialog opens.
bool units_test() { return GetUserDWORDValue(u"UnitsTest", 0) == 1; }

// The machine's units type of the previous version's installation: its text read as a number, 0
// when it is missing or no number.
int machine_units_type() {
  CNKTString text;
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous",
                                 u"UNITS_TYPE", text))
    return 0;
  const std::string narrow = utf16_to_utf8(text.Wide());
  char* end = nullptr;
  const long value = std::strtol(narrow.c_str(), &end, 10);
  // When no digits are found, strtol leaves end at the start of the text. So "3 m" reads as 3, and
  // "abc" or an empty text as 0.
  return end == narrow.c_str() ? 0 : int(value);
}

}  // namespace

COV4ModelScaleDLG::COV4ModelScaleDLG(CWnd* parent) : COV4Dialog(OV4_MODEL_SCALE_TEMPLATE, parent) {}

COV4ModelScaleDLG::~COV4ModelScaleDLG() = default;

void COV4ModelScaleDLG::ShowHelp() { ShowHelpTopic(CString(u"Utilities/idh_dialog_scale")); }

int COV4ModelScaleDLG::SetUnitsType(int position) {
  OV4_TRACE();
  if (units_test()) acutPrintf(u"SetUnitsType - iUnitsType = %d\n", position);
  COV4Doc* doc = OV4CurrentScene();
  if (!doc) return 0;
  if (units_test()) acutPrintf(u"SetUnitsType - retrieved document\n");
  // Only 1 to 4 pass unchanged; anything else, such as the -1 of an empty selection, is stored as
  // type 0.
  doc->SetScaleType(position >= 1 && position <= 4 ? position : 0);
  doc->UpdateScale();
  return 1;
}

void COV4ModelScaleDLG::DoDataExchange(CDataExchange* dx) {
  OV4_TRACE();
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kMultiplier, m_editMultiplier);
  DDX_CBIndex(dx, kUnits, m_iUnits);
  DDX_NKTRealNumber(dx, kMultiplier, m_dMultiplier);
}

BOOL COV4ModelScaleDLG::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  if (m_bMustChoose) ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), FALSE);
  m_editMultiplier.SetLowerBound(0.0001);
  COV4Doc* doc = OV4CurrentScene();
  if (!doc) return TRUE;
  m_iUnits = doc->ScaleType();
  // A document type of -1 means none is set yet. The user's default comes next, with 999 standing
  // for a missing value, and the machine's value is the last resort.
  if (m_iUnits == -1) {
    m_iUnits = int(GetUserDWORDValue(u"DefaultUnitsType", 999));
    if (m_iUnits == 999) m_iUnits = machine_units_type();
  }
  for (int i = 0; i < 5; ++i) {
    const CNKTString& text = g_pOV4 ? g_pOV4->GetOV4String(1570 + i, false) : CNKTString();
    ::SendDlgItemMessageW(m_hWnd, kUnits, CB_ADDSTRING, 0, LPARAM(text.Wide()));
  }
  m_dMultiplier = doc->ScaleMultiplier();
  ::CheckDlgButton(m_hWnd, kDontAsk, GetUserDWORDValue(u"ScaleDontAsk", 0) == 1 ? BST_CHECKED : BST_UNCHECKED);
  // This has to follow the filling of the combo box, because the exchange selects by index and an
  // empty box has no entry to select.
  UpdateData(FALSE);
  return TRUE;
}

void COV4ModelScaleDLG::OnOK() {
  OV4_TRACE();
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  COV4View* view = manager ? manager->GetViewForDocument(curDoc()) : nullptr;
  // With a model already loaded the user is asked first; on No the dialog ends as cancelled,
  // before anything is written.
  if (view && view->m_modelLoaded && g_pOV4->MessageBoxW(m_hWnd, 54, 14, MB_YESNO) == IDNO) {
    EndDialog(IDCANCEL);
    return;
  }
  if (COV4Doc* doc = OV4CurrentScene()) {
    UpdateData(TRUE);
    SetUnitsType(m_iUnits);
    doc->SetScaleMultiplier(m_dMultiplier);
    // SetUnitsType has already updated the scale, but with the old multiplier, so it is updated
    // again once the new one is set.
    doc->UpdateScale();
  }
  SetUserDWORDValue(u"ScaleDontAsk", ::IsDlgButtonChecked(m_hWnd, kDontAsk) == BST_CHECKED ? 1 : 0);
  if (::IsDlgButtonChecked(m_hWnd, kMakeDefault) == BST_CHECKED) {
    // The position is read from the control because m_iUnits is refreshed only when there is a
    // current document.
    const int position = int(::SendDlgItemMessageW(m_hWnd, kUnits, CB_GETCURSEL, 0, 0));
    SetUserDWORDValue(u"DefaultUnitsType", DWORD(position));
    CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"PreviewUnits", DWORD(position));
  }
  COV4Dialog::OnOK();
}

int OV4RunModelScaleDialog(CWnd* parent, int unitsType, BOOL mustChoose) {
  OV4_TRACE();
  // The type goes to the document before the dialog opens, so OnInitDialog reads it back as the
  // current one; -1 leaves the document's type alone.
  if (unitsType != -1) COV4ModelScaleDLG::SetUnitsType(unitsType);
  COV4ModelScaleDLG dialog(parent);
  if (mustChoose) dialog.SetUserMustChoose();
  return int(dialog.DoModal());
}
