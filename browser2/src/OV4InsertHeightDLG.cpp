// The insertion height dialog: the floor and height a placed object stands at, stored in the
// drawing in metres.
#include <browser2/OV4InsertHeightDLG.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <aced.h>
#include <adscodes.h>
#include <nkt/registry.h>

namespace {

// Lets the user choose the floor, and for some kinds the height, at which an object is placed. The
// drawing stores metres and the fields show drawing units, so values are divided by the metres per
// unit on the way in and multiplied on the way out. Refresh loads the fields and StoreData saves
// them; a handler that hides the dialog calls StoreData before and Refresh after. A picked point
// bypasses both and reaches the caller through SpecialHeight.
const WCHAR* const kShowSettings[] = {u"ShowLightElevation", u"ShowRPCElevation", u"ShowCameraElevation",
                                      u"ShowPlantElevation"};

}  // namespace

COV4InsertHeightDLG::COV4InsertHeightDLG(CWnd* parent) : COV4Dialog(OV4_INSERT_HEIGHT_TEMPLATE, parent) {}

COV4InsertHeightDLG::~COV4InsertHeightDLG() = default;

// The kind indexes kShowSettings, and a kind outside 0 to 3 counts as show. The registry value
// says show while the result says don't show, so a stored 1 gives FALSE and a stored 0 gives TRUE.
BOOL COV4InsertHeightDLG::GetDontShowElevation(int kind) {
  OV4_TRACE();
  if (kind < 0 || kind > 3) return FALSE;
  DWORD show = 1;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, kShowSettings[kind], show, 1);
  return show == 0 ? TRUE : FALSE;
}

BOOL COV4InsertHeightDLG::SpecialHeight(double* out) const {
  OV4_TRACE();
  if (!m_bSpecial || !out) return FALSE;
  *out = m_dSpecial;
  return TRUE;
}

void COV4InsertHeightDLG::ShowHelp() { ShowHelpTopic(CString(u"Popups/popup_insert_floor_height")); }

void COV4InsertHeightDLG::DoDataExchange(CDataExchange* dx) {
  OV4_TRACE();
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kElevation, m_editElevation);
  DDX_Control(dx, kHeight, m_editHeight);
  DDX_NKTRealNumber(dx, kElevation, m_dElevation);
  DDX_NKTRealNumber(dx, kHeight, m_dHeight);
  DDX_Check(dx, kDontShow, m_bDontShow);
}

BOOL COV4InsertHeightDLG::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  const int title = 2200 + (m_iType >= 0 && m_iType <= 3 ? m_iType : 0);
  SetWindowText(OV4Text(title));
  ::SetDlgItemTextW(m_hWnd, kGroup, OV4Text(title));
  m_bDontShow = GetDontShowElevation(m_iType);
  Refresh();
  return TRUE;
}

void COV4InsertHeightDLG::Refresh() {
  OV4_TRACE();
  COV4Doc* doc = OV4CurrentScene();
  if (!doc || !g_pOV4) return;
  m_editElevation.SetUseAcadUnits(TRUE);
  m_editHeight.SetUseAcadUnits(TRUE);
  const double scale = OV4MetresPerDrawingUnit(doc);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  int lower = 0, upper = 1;
  if (storage) {
    // With 0.001 metres per unit, a level of 3 metres shows as 3000.
    m_dElevation = storage->GetCurrentFloorLevel() / scale;
    m_iCurrentFloor = storage->GetCurrentFloor();
    lower = storage->GetLowerFloors();
    upper = storage->GetUpperFloors();
    storage->close();
  }
  // Only types 0 and 2 have a height of their own; for the others the field shows 0 and is
  // disabled.
  const bool ownHeight = m_iType == 0 || m_iType == 2;
  if (m_iType == 0) m_dHeight = doc->LightInsertHeight() / scale;
  else if (m_iType == 2) m_dHeight = doc->ViewSetupHeight() / scale;
  else m_dHeight = 0;
  for (int id : {int(kHeightLabel), int(kGroup), int(kHeight)}) ::EnableWindow(::GetDlgItem(m_hWnd, id), ownHeight);
  PopulateFloorsCombo(lower, upper);
  // The list has no floor 0, so the two signs need their own formula. With 2 lower floors it runs
  // -2, -1, 1, 2: floor -1 gives 2 - 1 = 1 and floor 1 gives 1 + 2 - 1 = 2.
  const int position = m_iCurrentFloor < 0 ? lower + m_iCurrentFloor : m_iCurrentFloor + lower - 1;
  ::SendDlgItemMessageW(m_hWnd, kFloor, CB_SETCURSEL, WPARAM(position), 0);
  UpdateData(FALSE);
}

void COV4InsertHeightDLG::PopulateFloorsCombo(int lowerFloors, int upperFloors) {
  OV4_TRACE();
  // Kept so that OnSelchangeComboCurrentFloor can turn a list position back into a floor number.
  m_iLowerFloors = lowerFloors;
  ::SendDlgItemMessageW(m_hWnd, kFloor, CB_RESETCONTENT, 0, 0);
  // This setting changes only the labels: floor 1 gets text 2152 and floor 2 reads 1. Positions
  // and stored floor numbers stay the same.
  const bool ground = GetUserDWORDValue(u"ShowFloorOneAsGround", 0) != 0;
  for (int n = lowerFloors; n >= 1; --n) {
    CString name;
    name.Format(u"-%d", n);
    ::SendDlgItemMessageW(m_hWnd, kFloor, CB_ADDSTRING, 0, LPARAM(name.GetString()));
  }
  for (int n = 1; n <= upperFloors; ++n) {
    CString name;
    if (ground && n == 1) name = OV4Text(2152);
    else name.Format(u"%d", ground ? n - 1 : n);
    ::SendDlgItemMessageW(m_hWnd, kFloor, CB_ADDSTRING, 0, LPARAM(name.GetString()));
  }
}

void COV4InsertHeightDLG::OnSelchangeComboCurrentFloor() {
  OV4_TRACE();
  const int b = int(::SendDlgItemMessageW(m_hWnd, kFloor, CB_GETCURSEL, 0, 0));
  if (b < 0) return;
  // Takes in what was typed first; otherwise the UpdateData(FALSE) below would overwrite it with
  // old member values.
  UpdateData(TRUE);
  // Reverses the formula in Refresh: with 2 lower floors, position 2 is floor 1 and position 0 is
  // floor -2.
  m_iCurrentFloor = b >= m_iLowerFloors ? b - m_iLowerFloors + 1 : b - m_iLowerFloors;
  COV4Doc* doc = OV4CurrentScene();
  COV4DocumentStorage* storage = doc && g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr;
  if (!storage) return;
  m_dElevation = storage->GetFloorLevel(m_iCurrentFloor) / OV4MetresPerDrawingUnit(doc);
  storage->close();
  UpdateData(FALSE);
}

void COV4InsertHeightDLG::StoreData() {
  OV4_TRACE();
  UpdateData(TRUE);
  COV4Doc* doc = OV4CurrentScene();
  if (!doc || !g_pOV4) return;
  const double scale = OV4MetresPerDrawingUnit(doc);
  if (m_iType == 0) doc->SetLightInsertHeight(m_dHeight * scale);
  // Guards the write to the drawing's database below; the lock object lives until the method
  // returns.
  CAcadDocLock lock;
  if (lock.Failed()) return;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  if (!storage) return;
  // The storage needs upgrading to write access before the floor is set. It is closed even if the
  // upgrade fails, since an object left open would block later opens for writing.
  if (storage->upgradeOpen() == Acad::eOk) storage->SetCurrentFloor(int16_t(m_iCurrentFloor));
  storage->close();
  if (m_iType == 0) doc->SetLightInsertHeight(m_dHeight * scale);
  if (m_iType == 2) doc->GetViewSetupHeight(m_dHeight * scale);
}

void COV4InsertHeightDLG::OnButtonPick() {
  OV4_TRACE();
  // Saved first because Refresh reloads the members at the end and would drop unsaved edits.
  StoreData();
  ::ShowWindow(m_hWnd, SW_HIDE);
  ads_point at{};
  // The height is the point's z in the user's coordinate system, as picked.
  if (acedGetPoint(nullptr, OV4Text(2154), at) == RTNORM) {
    m_dSpecial = at[2];
    m_bSpecial = TRUE;
  }
  ::ShowWindow(m_hWnd, SW_SHOW);
  Refresh();
}

void COV4InsertHeightDLG::OnFloorElevations() {
  OV4_TRACE();
  StoreData();
  ::ShowWindow(m_hWnd, SW_HIDE);
  ov4_OV4_FLOORELEVATIONS();
  ::ShowWindow(m_hWnd, SW_SHOW);
  Refresh();
}

BOOL COV4InsertHeightDLG::OnCommand(WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kFloor && code == CBN_SELCHANGE) {
    OnSelchangeComboCurrentFloor();
    return TRUE;
  }
  if (id == kPick && code == BN_CLICKED) {
    OnButtonPick();
    return TRUE;
  }
  if (id == kFloors && code == BN_CLICKED) {
    OnFloorElevations();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

void COV4InsertHeightDLG::OnOK() {
  OV4_TRACE();
  StoreData();
  // The box says don't show and the registry says show, so a ticked box stores 0.
  if (m_iType >= 0 && m_iType <= 3)
    CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, kShowSettings[m_iType], m_bDontShow ? 0 : 1);
  COV4Dialog::OnOK();
}

int OV4RunInsertHeightDialog(CWnd* parent, int kind, BOOL* picked, double* height) {
  OV4_TRACE();
  COV4ResourceOverride localized(true);
  COV4InsertHeightDLG dialog(parent);
  dialog.SetType(kind);
  const int result = int(dialog.DoModal());
  double special = 0;
  const BOOL got = dialog.SpecialHeight(&special);
  if (picked) *picked = got;
  // Written only after a pick, so the caller's value survives otherwise.
  if (height && got) *height = special;
  return result;
}
