// The meshing page: mesh level, break angle and circle resolution read where the entities agree
// and written only where the user settled them.
#include <browser2/OV4MeshingDlg.h>

#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4SameValueCollector.h>
#include <browser2/Utility.h>

#include <ov4acobjects/object_properties.h>

#include <cmath>

namespace {

// Edits the mesh level, break angle and circle resolution of the selected entities. OnInitDialog
// collects the entities' values into members, where -1 or a differs flag means that no single
// choice applies. After that a click moves from the buttons into the members through ReadControls
// and back out through ShowState and ApplyVisibility. OnOK reads the controls once more and writes
// only what is settled. The button ids listed here form three independent groups: 2773 to 2776,
// 2777 to 2779, and the pair 2771 and 8289.
constexpr int kRadios[] = {2773, 2774, 2775, 2776, 2777, 2778, 2779, 2771, 8289};

// The index of the first checked button of the group, -1 when none is.
int checked_of(HWND page, std::initializer_list<int> ids) {
  int index = 0;
  for (int id : ids) {
    // The position in the list becomes the mode number, so the callers' order matters: the third
    // break button checked gives 2, the mode with a typed angle.
    if (::IsDlgButtonChecked(page, id) == BST_CHECKED) return index;
    ++index;
  }
  return -1;
}

}  // namespace

COV4MeshingDlg::COV4MeshingDlg() : COV4ObjectPropertyPage(OV4_MESHING_TEMPLATE, OV4_MESHING_HELP) {}

COV4MeshingDlg::~COV4MeshingDlg() = default;

void COV4MeshingDlg::DoDataExchange(CDataExchange* dx) {
  OV4_TRACE();
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kAngle, m_editAngle);
  DDX_Control(dx, kResolution, m_editResolution);
}

BOOL COV4MeshingDlg::OnInitDialog() {
  OV4_TRACE();
  // The base class attaches the two edit members, so it has to run before their bounds are set.
  CPropertyPage::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  m_editAngle.SetBounds(0.0, 135.0);
  m_editAngle.SetDecimalPlaces(3);
  m_editAngle.SetIncrement(0.1);
  m_editResolution.SetBounds(4, 1000000);
  m_editResolution.SetIncrement(1);
  COV4SameValueCollector level, breakValue, circle;
  for (AcDbObjectId id : m_ids) {
    COv4AcObjectProperties record;
    // A failed load ends the reading, and the page shows what the earlier entities gave.
    if (record.Load(&id) < 1) break;
    level.AddValue(record.RadiosityMeshLevel());
    breakValue.AddValue(record.BreakAngle());
    circle.AddValue(record.CircleResolution());
  }
  // Records count levels from 1, the page from 0: a stored 3 becomes 2. OnOK adds the 1 again.
  m_iLevel = level.IsSameValue() ? int(level.GetValue()) - 1 : -1;
  if (breakValue.IsSameValue()) {
    const double v = breakValue.GetValue();
    // The record holds the cosine of the angle. Exactly -1 and 1 stand for the two fixed modes;
    // any other value is an angle, so 0.5 shows as 60 degrees.
    m_iBreakMode = v == -1.0 ? 0 : v == 1.0 ? 1 : 2;
    m_dAngle = m_iBreakMode == 2 ? radianToDegree(std::acos(v)) : 0.0;
    m_bAngleDiffers = false;
  } else {
    m_iBreakMode = -1;
    m_bAngleDiffers = true;
  }
  if (circle.IsSameValue()) {
    const int v = int(circle.GetValue());
    // The default offers 20 segments should the user switch to an explicit number.
    m_iCircleMode = v == -1 ? 0 : 1;
    m_iResolution = v == -1 ? 20 : v;
    m_bResolutionDiffers = false;
  } else {
    m_iCircleMode = -1;
    m_bResolutionDiffers = true;
  }
  ShowState();
  ApplyVisibility();
  return TRUE;
}

void COV4MeshingDlg::ShowState() {
  OV4_TRACE();
  // Starting from a cleared page, a mode of -1 leaves its whole group unchecked, which is how
  // differing values look.
  for (int id : kRadios) ::CheckDlgButton(m_hWnd, id, BST_UNCHECKED);
  if (m_iLevel >= 0 && m_iLevel <= 3) ::CheckDlgButton(m_hWnd, kLevel1 + m_iLevel, BST_CHECKED);
  // The mode is added to the first id, so the three break buttons need consecutive ids in mode
  // order.
  if (m_iBreakMode >= 0 && m_iBreakMode <= 2) ::CheckDlgButton(m_hWnd, kBreakFixedLow + m_iBreakMode, BST_CHECKED);
  if (m_iCircleMode == 0) ::CheckDlgButton(m_hWnd, kCircleDefault, BST_CHECKED);
  if (m_iCircleMode == 1) ::CheckDlgButton(m_hWnd, kCircleExplicit, BST_CHECKED);
  if (!m_bAngleDiffers) m_editAngle.SetValue(m_dAngle, true);
  else m_editAngle.SetIndeterminate(true);
  if (!m_bResolutionDiffers) m_editResolution.SetValue(m_iResolution, true);
  else m_editResolution.SetIndeterminate(true);
}

void COV4MeshingDlg::ApplyVisibility() {
  OV4_TRACE();
  // Each number field appears only with the choice that uses it. ReadControls relies on this and
  // ignores a hidden field.
  const int angle = m_iBreakMode == 2 ? SW_SHOW : SW_HIDE, resolution = m_iCircleMode == 1 ? SW_SHOW : SW_HIDE;
  ::ShowWindow(::GetDlgItem(m_hWnd, kAngle), angle);
  ::ShowWindow(::GetDlgItem(m_hWnd, kAngleLabel), angle);
  ::ShowWindow(::GetDlgItem(m_hWnd, kResolution), resolution);
  ::ShowWindow(::GetDlgItem(m_hWnd, kResolutionLabel), resolution);
}

void COV4MeshingDlg::ReadControls() {
  OV4_TRACE();
  // No level chosen keeps every entity's own level.
  m_iLevel = checked_of(m_hWnd, {2773, 2774, 2775, 2776});
  m_iBreakMode = checked_of(m_hWnd, {kBreakFixedLow, kBreakFixedHigh, kBreakAngle});
  m_iCircleMode = checked_of(m_hWnd, {kCircleDefault, kCircleExplicit});
  // A hidden or undecided field leaves the member and its differs flag alone, so a number is kept
  // while the user tries another mode.
  if (::IsWindowVisible(m_editAngle.m_hWnd) && !m_editAngle.IsIndeterminate()) {
    m_dAngle = m_editAngle.GetValue();
    m_bAngleDiffers = false;
  }
  if (::IsWindowVisible(m_editResolution.m_hWnd) && !m_editResolution.IsIndeterminate()) {
    m_iResolution = m_editResolution.GetValue();
    m_bResolutionDiffers = false;
  }
}

BOOL COV4MeshingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  for (int radio : kRadios) {
    if (id == radio && code == BN_CLICKED) {
      // The clicked button is the group's one choice.
      const bool level = id >= 2773 && id <= 2776, breaks = id >= 2777 && id <= 2779;
      for (int other : kRadios) {
        const bool same = level ? (other >= 2773 && other <= 2776)
                                : breaks ? (other >= 2777 && other <= 2779) : (other == 2771 || other == 8289);
        if (same) ::CheckDlgButton(m_hWnd, other, other == id ? BST_CHECKED : BST_UNCHECKED);
      }
      // The members must be read before ShowState, because it clears all the buttons and draws
      // them again from the members.
      ReadControls();
      ShowState();
      ApplyVisibility();
      return TRUE;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// Writes entity by entity and stops at the first load or store that fails; entities already stored
// keep their new values. With 5 entities and a failure at the third, 2 are written and 3 are
// reported as left.
void COV4MeshingDlg::OnOK() {
  OV4_TRACE();
  ReadControls();
  const bool angleGiven = !m_editAngle.IsIndeterminate();
  const bool resolutionGiven = !m_editResolution.IsIndeterminate();
  int written = 0;
  for (AcDbObjectId id : m_ids) {
    COv4AcObjectProperties record;
    if (record.Load(&id) < 1) break;
    // A value of -1 in any of the three modes matches none of these tests, so the record keeps
    // what it held.
    if (m_iLevel != -1) record.SetRadiosityMeshLevel(m_iLevel + 1);
    if (m_iBreakMode == 0) record.SetBreakAngle(-1.0);
    if (m_iBreakMode == 1) record.SetBreakAngle(1.0);
    // An explicit angle nobody gave leaves each entity's own, as an unsettled resolution does.
    if (m_iBreakMode == 2 && angleGiven) record.SetBreakAngle(std::cos(degreeToRadian(m_dAngle)));
    // The default resolution is stored as -1, the same mark OnInitDialog looks for.
    if (m_iCircleMode == 0) record.SetCircleResolution(-1);
    if (m_iCircleMode == 1 && resolutionGiven) record.SetCircleResolution(m_iResolution);
    if (record.Store(&id) < 1) break;
    ++written;
  }
  OV4ReportEntitiesLeft(int(m_ids.size()) - written);
  OV4PropertyRefresh();
  CPropertyPage::OnOK();
}
