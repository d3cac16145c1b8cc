// The floor elevations dialog: a working copy of the drawing's floors and heights, edited in
// drawing units and written back in metres on OK.
#include <browser2/OV4FloorElevationsDLG.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/Utility.h>

#include <acdbads.h>
#include <acdocman.h>
#include <aced.h>
#include <adscodes.h>
#include <nkt/number_edit.h>
#include <win32/commctrl.h>
#include <win32/list_view_draw.h>
#include <win32/text.h>

#include <algorithm>

// Edits a working copy of the floors, numbered with a sign: +1 is m_upper[0], -1 is m_lower[0],
// and 0 means no selection. The two vectors hold metres, while the edit fields and their members
// hold drawing units; m_dScale, metres per unit, converts between them. The dialog loads the copy
// at start, its commands change it and refill the list from it, and OnOK writes it back.
// m_iReselect carries the selection across a refill.
COV4FloorElevationsDLG::COV4FloorElevationsDLG(CWnd* parent) : COV4Dialog(OV4_FLOOR_ELEVATIONS_TEMPLATE, parent) {}

COV4FloorElevationsDLG::~COV4FloorElevationsDLG() = default;

void COV4FloorElevationsDLG::ShowHelp() { ShowHelpTopic(CString(u"Utilities/idh_dialog_floor_elevations")); }

void COV4FloorElevationsDLG::DoDataExchange(CDataExchange* dx) {
  OV4_TRACE();
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kElevation, m_editElevation);
  DDX_Control(dx, kLightHeight, m_editLight);
  DDX_Control(dx, kCameraHeight, m_editCamera);
  DDX_Control(dx, kGap, m_editGap);
  DDX_NKTRealNumber(dx, kElevation, m_dElevation);
  DDX_NKTRealNumber(dx, kLightHeight, m_dLightHeight);
  DDX_NKTRealNumber(dx, kCameraHeight, m_dCameraHeight);
  DDX_NKTRealNumber(dx, kGap, m_dGap);
}

void COV4FloorElevationsDLG::GetFloorDataFromDocument() {
  OV4_TRACE();
  COV4Doc* doc = OV4CurrentScene();
  if (!doc || !g_pOV4) return;
  // Stored heights are metres, so they are divided by the scale: at 0.001 metres per unit, 2.5 m
  // shows as 2500.
  m_dScale = OV4MetresPerDrawingUnit(doc);
  m_dLightHeight = doc->LightInsertHeight() / m_dScale;
  m_dCameraHeight = doc->ViewSetupHeight() / m_dScale;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
  // Without storage both lists keep what they held, because they are cleared only after this test.
  if (!storage) return;
  m_lower.clear();
  m_upper.clear();
  // Levels are copied in metres, unlike the heights above and the gap below.
  for (int j = 0; j < storage->GetLowerFloors(); ++j) m_lower.push_back(storage->GetLowerFloorLevel(j));
  for (int i = 0; i < storage->GetUpperFloors(); ++i) m_upper.push_back(storage->GetUpperFloorLevel(i));
  m_iCurrentFloor = storage->GetCurrentFloor();
  m_dGap = storage->GetHeightForNewFloors() / m_dScale;
  // The storage is an open database object; left open, it would stand in the way of the write in
  // OnOK.
  storage->close();
}

BOOL COV4FloorElevationsDLG::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  // Once Pick has cleared this flag, a further initialisation keeps the edited copy instead of
  // reading the drawing again.
  if (m_bInitializeFromDocument) GetFloorDataFromDocument();
  HWND list = ::GetDlgItem(m_hWnd, kList);
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_HEADERDRAGDROP);
  const int widths[2] = {59, 80};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = widths[c];
    column.pszText = const_cast<WCHAR*>(OV4Text(2150 + c));
    ::SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&column));
  }
  // Elevation gets no bounds here, as a lower floor may have a negative level.
  for (COV4RealNumberEdit* edit : {&m_editLight, &m_editCamera, &m_editGap}) edit->SetBounds(0.0, 10000.0);
  for (COV4RealNumberEdit* edit : {&m_editElevation, &m_editLight, &m_editCamera, &m_editGap}) edit->SetUseAcadUnits(TRUE);
  // The list is filled first because the enabled states and the elevation field both follow its
  // selection.
  RefreshFloorsDisplay();
  EnableDisableControls();
  SetCurrentlySelectedFloor();
  SetValues();
  // SelectFloor ends by reading the controls back, so SetValues must have filled them before this
  // point.
  if (m_iReselect) {
    SelectFloor(m_iReselect);
    m_iReselect = 0;
  }
  return TRUE;
}

// The floor must be nonzero and in its list, as no range is checked: +3 gives m_upper[2], -2 gives
// m_lower[1]. The result is a reference in metres that callers write through; adding or erasing
// floors invalidates it.
double& COV4FloorElevationsDLG::ElevationOf(int floor) {
  OV4_TRACE();
  return floor > 0 ? m_upper[size_t(floor - 1)] : m_lower[size_t(-floor - 1)];
}

void COV4FloorElevationsDLG::RefreshFloorsDisplay() {
  OV4_TRACE();
  HWND list = ::GetDlgItem(m_hWnd, kList);
  // Deleting and inserting rows raises change notifications. While this is set OnNotify does not
  // act on them, so a half-built list never drives the fields.
  m_bFilling = TRUE;
  ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  const bool ground = GetUserDWORDValue(u"ShowFloorOneAsGround", 0) != 0;
  auto add = [&](const CString& name, int floor) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<WCHAR*>(name.GetString());
    // The signed number is stored with the row, and selection and highlighting identify the row by
    // it. The label would not do, since ground mode shifts it.
    item.lParam = floor;
    const int row = int(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    WCHAR value[256] = {};
    // A unit and precision of -1 take the drawing's own LUNITS and LUPREC settings.
    acdbRToS(ElevationOf(floor) / m_dScale, -1, -1, value);
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = value;
    ::SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&sub));
  };
  // Deepest floor first: with two lower and three upper floors the rows read -2, -1, +1, +2, +3.
  for (int j = int(m_lower.size()) - 1; j >= 0; --j) {
    CString name;
    name.Format(u"-%d", j + 1);
    add(name, -(j + 1));
  }
  for (int i = 0; i < int(m_upper.size()); ++i) {
    CString name;
    // In ground mode the first upper floor gets a name and the rest count from it: floor 3 is
    // labelled +2 but keeps the number 3.
    if (ground && i == 0) name = OV4Text(2152);
    else name.Format(u"+%d", ground ? i : i + 1);
    add(name, i + 1);
  }
  m_bFilling = FALSE;
}

int COV4FloorElevationsDLG::SelectedFloor() const {
  OV4_TRACE();
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const int row = int(::SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  // No floor has the number 0, so it can stand for an empty selection.
  if (row < 0) return 0;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return int(item.lParam);
}

void COV4FloorElevationsDLG::SelectFloor(int floor) {
  OV4_TRACE();
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const int n = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < n; ++row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (int(item.lParam) != floor) continue;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&state));
  }
  // Runs even when no row matched, so that the controls also follow an empty selection.
  OnSelectionChanged();
}

void COV4FloorElevationsDLG::EnableDisableControls() {
  OV4_TRACE();
  const int floor = SelectedFloor();
  for (int id : {int(kElevation), int(kPickElevation), int(kElevationLabel), int(kElevationUnits), int(kMakeCurrent)})
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, floor != 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, kRemove), floor != 0 && floor != 1);
}

void COV4FloorElevationsDLG::SetCurrentlySelectedFloor() {
  OV4_TRACE();
  const int floor = SelectedFloor();
  m_dElevation = floor ? ElevationOf(floor) / m_dScale : 0.0;
}

void COV4FloorElevationsDLG::SetValues() { UpdateData(FALSE); }

void COV4FloorElevationsDLG::ReadControls() { UpdateData(TRUE); }

void COV4FloorElevationsDLG::OnSelectionChanged() {
  OV4_TRACE();
  // Reading first keeps the light, camera and gap values just typed, since SetValues rewrites the
  // fields from the members. The elevation read here is replaced at once by that of the newly
  // selected floor.
  ReadControls();
  EnableDisableControls();
  SetCurrentlySelectedFloor();
  SetValues();
}

void COV4FloorElevationsDLG::AddUpper() {
  OV4_TRACE();
  // The gap is turned into metres before it is added: above a top level of 3, a gap of 3000 at
  // 0.001 metres per unit gives 6. In an empty list the new floor lies one gap above zero.
  m_upper.push_back(m_dGap * m_dScale + (m_upper.empty() ? 0.0 : m_upper.back()));
}

void COV4FloorElevationsDLG::AddLower() {
  OV4_TRACE();
  // Without a basement the new one lies a gap below floor +1.
  const double base = m_lower.empty() ? m_upper.front() : m_lower.back();
  // m_lower runs downwards, so back() is the deepest floor: below -3, a gap of 3 m gives -6.
  m_lower.push_back(base - m_dGap * m_dScale);
}

void COV4FloorElevationsDLG::Respace() {
  OV4_TRACE();
  if (!g_pOV4 || g_pOV4->MessageBoxW(m_hWnd, 2153, 14, MB_YESNO) != IDYES) return;
  // Floor +1 keeps its level and the others are measured from it: with a first level of 1 and a
  // gap of 3, the upper floors become 1, 4, 7 and the lower ones -2, -5.
  const double first = m_upper.front(), gap = m_dGap * m_dScale;
  for (size_t i = 0; i < m_upper.size(); ++i) m_upper[i] = first + double(i) * gap;
  for (size_t j = 0; j < m_lower.size(); ++j) m_lower[j] = first - double(j + 1) * gap;
}

void COV4FloorElevationsDLG::Remove() {
  OV4_TRACE();
  const int floor = SelectedFloor();
  // Floor +1 cannot be removed, so a removal never empties m_upper, whose front() AddLower and
  // Respace read.
  if (floor == 0 || floor == 1) return;
  std::vector<double>& levels = floor > 0 ? m_upper : m_lower;
  // Floors further from the ground close up and are renumbered: after +2 goes, the old +3 is the
  // new +2.
  levels.erase(levels.begin() + (std::abs(floor) - 1));
  // The current floor moves to +1 when its own list no longer reaches it.
  const bool sameSide = (floor > 0) == (m_iCurrentFloor > 0);
  if (sameSide && size_t(std::abs(m_iCurrentFloor)) > levels.size()) m_iCurrentFloor = 1;
  // The selection is dropped only when no floor took over the removed number; otherwise that
  // neighbour is selected next.
  if (m_iReselect == floor && size_t(std::abs(floor)) > levels.size()) m_iReselect = 0;
}

void COV4FloorElevationsDLG::Pick(int id) {
  OV4_TRACE();
  m_bInitializeFromDocument = FALSE;
  ::ShowWindow(m_hWnd, SW_HIDE);
  if (id == kPickElevation) {
    ads_point at{};
    if (SelectedFloor() && acedGetPoint(nullptr, OV4Text(2154), at) == RTNORM) {
      m_dElevation = at[2];
      ElevationOf(SelectedFloor()) = at[2] * m_dScale;
    }
  } else {
    const int prompt = id == kPickLight ? 2156 : id == kPickCamera ? 2157 : 2155;
    double& value = id == kPickLight ? m_dLightHeight : id == kPickCamera ? m_dCameraHeight : m_dGap;
    ads_real distance = 0;
    // A cancelled pick leaves the old value. The distance is already in drawing units, like these
    // members, so no scale is applied.
    if (acedGetDist(nullptr, OV4Text(prompt), &distance) == RTNORM) value = distance;
  }
  ::ShowWindow(m_hWnd, SW_SHOW);
  // The picked value must reach the fields before SelectFloor, which reads them back and would
  // otherwise restore the old number.
  SetValues();
  RefreshFloorsDisplay();
  if (m_iReselect) SelectFloor(m_iReselect);
  m_iReselect = 0;
}

BOOL COV4FloorElevationsDLG::OnCommand(WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kElevation && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
    const int floor = SelectedFloor();
    // An indeterminate field has no number to store, and without a selected floor there is no
    // level to change.
    if (floor && !m_editElevation.IsIndeterminate() && !m_bFilling) {
      m_dElevation = m_editElevation.GetValue();
      ElevationOf(floor) = m_dElevation * m_dScale;
      WCHAR value[256] = {};
      acdbRToS(m_dElevation, -1, -1, value);
      // Only the selected row's text is replaced: a full refill on each keystroke would lose the
      // selection.
      HWND list = ::GetDlgItem(m_hWnd, kList);
      const int row = int(::SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
      LVITEMW sub{};
      sub.iSubItem = 1;
      sub.pszText = value;
      ::SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&sub));
    }
    return TRUE;
  }
  if (code != BN_CLICKED) return COV4Dialog::OnCommand(wParam, lParam);
  // This first switch lets through just the buttons handled here; the base class gets the others
  // before the selection is saved or the fields are read.
  switch (id) {
    case kAddUpper:
    case kAddLower:
    case kRespace:
    case kRemove:
    case kMakeCurrent:
    case kPickElevation:
    case kPickLight:
    case kPickCamera:
    case kPickGap:
      break;
    default:
      return COV4Dialog::OnCommand(wParam, lParam);
  }
  // Saved before the command runs, because the refill discards the selection and Remove may clear
  // this number.
  m_iReselect = SelectedFloor();
  // The commands calculate with m_dGap, so a gap typed just now has to be read first.
  ReadControls();
  switch (id) {
    case kAddUpper: AddUpper(); break;
    case kAddLower: AddLower(); break;
    case kRespace: Respace(); break;
    case kRemove: Remove(); break;
    case kMakeCurrent:
      // Only the highlight moves, so the list is repainted without a refill and its selection
      // stays.
      if (m_iReselect) m_iCurrentFloor = m_iReselect;
      ::InvalidateRect(::GetDlgItem(m_hWnd, kList), nullptr, TRUE);
      m_iReselect = 0;
      return TRUE;
    default:
      Pick(id);
      return TRUE;
  }
  RefreshFloorsDisplay();
  if (m_iReselect) SelectFloor(m_iReselect);
  else OnSelectionChanged();
  m_iReselect = 0;
  return TRUE;
}

BOOL COV4FloorElevationsDLG::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  OV4_TRACE();
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && hdr->idFrom == UINT_PTR(kList)) {
    if (hdr->code == NM_CUSTOMDRAW) {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
      // The list reports single rows only if the first paint stage asks for it with this answer.
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) *result = CDRF_NOTIFYITEMDRAW;
      else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // The current floor's row stands out.
        if (int(draw->nmcd.lItemlParam) == m_iCurrentFloor) draw->clrTextBk = kCurrentFloorColor;
        *result = CDRF_DODEFAULT;
      } else {
        *result = CDRF_DODEFAULT;
      }
      return TRUE;
    }
    if (hdr->code == LVN_ITEMCHANGED && !m_bFilling) {
      OnSelectionChanged();
      *result = 0;
      return TRUE;
    }
  }
  return COV4Dialog::OnNotify(wParam, lParam, result);
}

void COV4FloorElevationsDLG::OnOK() {
  OV4_TRACE();
  ReadControls();
  COV4Doc* doc = OV4CurrentScene();
  // Returning without the base OnOK leaves the dialog open with the edits intact.
  if (!doc || !g_pOV4) return;
  // The drawing is locked first: without the lock nothing is written and the dialog stays.
  CAcadDocLock lock;
  if (lock.Failed()) return;
  const double scale = OV4MetresPerDrawingUnit(doc);
  doc->SetLightInsertHeight(m_dLightHeight * scale);
  doc->GetViewSetupHeight(m_dCameraHeight * scale);
  if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE)) {
    // The old lists are removed only once the object is open for writing.
    if (storage->upgradeOpen() == Acad::eOk) {
      storage->RemoveAllLowerLevels();
      storage->RemoveAllUpperLevels();
      // The vectors already hold metres, so the levels go back unscaled, while the gap below is
      // converted.
      for (double level : m_lower) storage->AddLowerFloorLevel(level);
      for (double level : m_upper) storage->AddUpperFloorLevel(level);
      storage->SetCurrentFloor(int16_t(m_iCurrentFloor));
      storage->SetHeightForNewFloors(m_dGap * scale);
    }
    storage->close();
  }
  COV4Dialog::OnOK();
}

int OV4RunFloorElevationsDialog(CWnd* parent) {
  OV4_TRACE();
  COV4FloorElevationsDLG dialog(parent);
  return int(dialog.DoModal());
}
