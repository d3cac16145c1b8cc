// The mapping page: reads the entities' mapping where they agree, lets the user type or pick the
// origin, plane and rotation, and writes back only the values that hold a number.
#include <browser2/OV4MappingDialog.h>

#include <browser2/GeometryHelpers.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4ObjectPropertiesDlg.h>
#include <browser2/Utility.h>

#include <aced.h>
#include <adscodes.h>
#include <nkt/diagnostics.h>
#include <ov4acobjects/object_properties.h>
#include <win32/text.h>

#include <cmath>

// Edits the texture mapping of the selected entities on one property page. Common compares a value
// across the selection; OnInitDialog uses it to fill the members or to mark a control as
// differing. Typed values travel between controls and members through DoDataExchange, while picks
// in the drawing write the members directly and ProcessExtraModalRequest brings the two together.
// OnOK loads each entity's record, overlays the settled values and stores it, so a differing value
// stays as each entity had it.
IMPLEMENT_DYNAMIC(COV4MappingDialog, COV4ObjectPropertyPage)

namespace {

// The controls shown only for a mapping of the entity's own (types 1 to 4), labels included.
constexpr int kMappingControls[] = {8172, 8173, 8174, 8185, 8186, 8187, 8182, 2130, 8175, 8176, 8177,
                                    8188, 8189, 8190, 8183, 2141, 8181, 8178, 8184, 8179, 8180, 2120};
constexpr int kDiffersString = 19;
// Positions 0 to 4 of the type list and 0 to 3 of the plane list are real choices. The next
// position, 5 or 4, is the entry for differing values, added only when it is needed.
constexpr int kTypePositions = 5, kPlanePositions = 4;
constexpr double kPickTolerance = 1e-7;

void error(const WCHAR* text) {
  if (g_pOV4) g_pOV4->ErrorBox(text);
}

double length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A point asked in the user coordinate system, in world coordinates; false when not given.
bool ask_world_point(const double* base, int prompt, double out[3]) {
  ads_point at{}, from{};
  // AutoCAD prompts in user coordinates, so the world base point is converted before the rubber
  // band starts from it. The false argument converts a position; true would treat it as a
  // direction and ignore the origin.
  if (base) acdbWcs2Ucs(base, from, false);
  if (acedGetPoint(base ? from : nullptr, OV4Text(prompt), at) != RTNORM) return false;
  acdbUcs2Wcs(at, out, false);
  return true;
}

}  // namespace

COV4MappingDialog::COV4MappingDialog() : COV4ObjectPropertyPage(OV4_MAPPING_TEMPLATE, OV4_MAPPING_HELP) {}

COV4MappingDialog::~COV4MappingDialog() = default;

template <typename Read>
BOOL COV4MappingDialog::Common(Read read, double& value) {
  OV4_TRACE();
  // The first entity's value is kept in value even when a later one differs: 2, 2, 3 gives FALSE
  // with value 2. An empty selection returns FALSE and leaves value untouched, so the page shows
  // it as differing. The comparison is exact, without a tolerance.
  BOOL same = TRUE;
  bool first = true;
  for (AcDbObjectId id : m_ids) {
    COv4AcObjectProperties record;
    record.Load(&id);
    const double v = read(record);
    if (first) value = v, first = false;
    else if (v != value) same = FALSE;
  }
  return first ? FALSE : same;
}

BOOL COV4MappingDialog::GetMappingType(int& type) {
  OV4_TRACE();
  double v = 0;
  // The type passes through a double so that Common can serve it too; small whole numbers survive
  // that exactly.
  const BOOL same = Common([](COv4AcObjectProperties& r) { return double(r.MappingType()); }, v);
  type = int(v);
  return same;
}

BOOL COV4MappingDialog::GetMappingOffset(int index, double& value) {
  OV4_TRACE();
  return Common([index](COv4AcObjectProperties& r) {
    double v[3] = {0, 0, 0};
    r.MappingOffset(v);
    return v[index];
  }, value);
}

BOOL COV4MappingDialog::GetMappingScale(int index, double& value) {
  OV4_TRACE();
  return Common([index](COv4AcObjectProperties& r) {
    float v[3] = {0, 0, 0};
    r.MappingScale(v);
    return double(v[index]);
  }, value);
}

BOOL COV4MappingDialog::GetMappingZAxis(int index, double& value) {
  OV4_TRACE();
  return Common([index](COv4AcObjectProperties& r) {
    double v[3] = {0, 0, 0};
    r.MappingZAxis(v);
    return v[index];
  }, value);
}

BOOL COV4MappingDialog::GetMappingRotation(double& radians) {
  OV4_TRACE();
  return Common([](COv4AcObjectProperties& r) { return double(r.MappingRotation()); }, radians);
}

// Types 0 to 4 are their own positions and kDiffers is position 5. Anything else falls to 0, so
// OnInitDialog checks the range before it calls this; otherwise an unknown type would look like
// type 0.
int COV4MappingDialog::MapTypeToComboPosition(int type) {
  OV4_TRACE();
  if (type >= 0 && type <= 4) return type;
  return type == kDiffers ? kTypePositions : 0;
}

int COV4MappingDialog::ComboPositionToMapType(int position) {
  OV4_TRACE();
  if (position >= 0 && position <= 4) return position;
  return position == kTypePositions ? kDiffers : 0;
}

void COV4MappingDialog::DoDataExchange(CDataExchange* dx) {
  OV4_TRACE();
  CPropertyPage::DoDataExchange(dx);
  // The three offset ids must follow one another, and so must the three scale ids, because the
  // axis is added to the first.
  for (int i = 0; i < 3; ++i) {
    DDX_Control(dx, kOffsetX + i, m_editOffset[i]);
    DDX_Control(dx, kScaleX + i, m_editScale[i]);
  }
  DDX_Control(dx, kRotation, m_editRotation);
  DDX_CBIndex(dx, kType, m_iType);
  DDX_CBIndex(dx, kPlane, m_iPlane);
  for (int i = 0; i < 3; ++i) {
    DDX_NKTRealNumber(dx, kOffsetX + i, m_offset[i]);
    DDX_NKTRealNumber(dx, kScaleX + i, m_scale[i]);
  }
  DDX_NKTRealNumber(dx, kRotation, m_dRotation);
}

BOOL COV4MappingDialog::OnInitDialog() {
  OV4_TRACE();
  // The base class runs the first data exchange, which attaches the edit members to their
  // controls. Their units, bounds and decimals can only be set after it.
  CPropertyPage::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  for (int i = 0; i < kTypePositions; ++i)
    ::SendDlgItemMessageW(m_hWnd, kType, CB_ADDSTRING, 0, LPARAM(OV4Text(26000 + i)));
  for (int i = 0; i < 3; ++i) {
    m_editOffset[i].SetUseAcadUnits(TRUE);
    m_editScale[i].SetDecimalPlaces(3);
  }
  // The range matches what DoPick3Points yields, since atan2 turned into degrees stays within -180
  // and 180.
  m_editRotation.SetBounds(-180.0, 180.0);
  m_editRotation.SetDecimalPlaces(2);
  m_editRotation.SetSuffix(u"d");
  ::CheckDlgButton(m_hWnd, kScaleLock, BST_CHECKED);

  bool axisDiffers = false;
  // The entities are read once. The flag is then cleared, so the values read here are not fetched
  // over later edits.
  if (m_bInitializeFromDocument) {
    int type = 0;
    // A type this page does not know is kept as it is, like types that differ.
    if (GetMappingType(type) && type >= 0 && type <= 4) {
      m_iType = MapTypeToComboPosition(type);
    } else {
      ::SendDlgItemMessageW(m_hWnd, kType, CB_ADDSTRING, 0, LPARAM(OV4Text(kDiffersString)));
      m_iType = kTypePositions;
    }
    for (int i = 0; i < 3; ++i) {
      // The member now holds the first entity's value, but the indeterminate mark keeps OnOK from
      // writing it to the others.
      if (!GetMappingOffset(i, m_offset[i])) m_editOffset[i].SetIndeterminate(true);
      if (!GetMappingScale(i, m_scale[i])) m_editScale[i].SetIndeterminate(true);
      if (!GetMappingZAxis(i, m_zAxis[i])) axisDiffers = true;
    }
    double radians = 0;
    // Records hold radians, the page shows degrees; OnOK converts back.
    if (GetMappingRotation(radians)) m_dRotation = radianToDegree(radians);
    else m_editRotation.SetIndeterminate(true);
    m_bInitializeFromDocument = FALSE;
  }
  for (int i = 0; i < kPlanePositions; ++i)
    ::SendDlgItemMessageW(m_hWnd, kPlane, CB_ADDSTRING, 0, LPARAM(OV4Text(26010 + i)));
  if (axisDiffers) {
    ::SendDlgItemMessageW(m_hWnd, kPlane, CB_ADDSTRING, 0, LPARAM(OV4Text(kDiffersString)));
    m_iPlane = kPlanePositions;
    ::SetDlgItemTextW(m_hWnd, kAxisText, u"");
  } else {
    auto is = [this](double x, double y, double z) {
      return NKTIsEqual(m_zAxis[0], x) && NKTIsEqual(m_zAxis[1], y) && NKTIsEqual(m_zAxis[2], z);
    };
    // The positions follow the order of the plane list: (0, 1, 0) gives 1, while (0, 0, -1) or a
    // slanted axis gives 3, the free direction.
    m_iPlane = is(0, 0, 1) ? 0 : is(0, 1, 0) ? 1 : is(1, 0, 0) ? 2 : 3;
    ShowAxis();
  }
  // The lists must receive their selection first, because ApplyVisibility reads the type from the
  // control and not from m_iType.
  UpdateData(FALSE);
  ApplyVisibility();
  return TRUE;
}

void COV4MappingDialog::ShowAxis() {
  OV4_TRACE();
  CString text;
  text.Format(u"%.4f %.4f %.4f", m_zAxis[0], m_zAxis[1], m_zAxis[2]);
  ::SetDlgItemTextW(m_hWnd, kAxisText, text);
}

void COV4MappingDialog::ApplyVisibility() {
  OV4_TRACE();
  const int position = int(::SendDlgItemMessageW(m_hWnd, kType, CB_GETCURSEL, 0, 0));
  // Type 0 and the differing entry at position 5 both hide the mapping controls.
  const bool shown = position >= 1 && position <= 4;
  for (int id : kMappingControls)
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
  // One undecided scale is enough to disable the lock: the axes can only be scaled together when
  // all three have a number.
  bool decided = true;
  for (const CNKTRealNumberEdit& edit : m_editScale) decided = decided && !edit.IsIndeterminate();
  ::EnableWindow(::GetDlgItem(m_hWnd, kScaleLock), decided);
}

// A disabled box counts as unlocked even when it is still checked.
BOOL COV4MappingDialog::IsScaleLocked() const {
  OV4_TRACE();
  HWND lock = ::GetDlgItem(m_hWnd, kScaleLock);
  return lock && ::IsWindowEnabled(lock) && ::IsDlgButtonChecked(m_hWnd, kScaleLock) == BST_CHECKED;
}

// Carries a change of one scale over to the others while they are locked. If x goes from 2 to 3,
// the ratio is 1.5 and a y of 4 becomes 6. The new value is stored in m_scale even when unlocked,
// as it is the base for the next ratio.
void COV4MappingDialog::OnScaleLeft(int axis) {
  OV4_TRACE();
  CNKTRealNumberEdit& edit = m_editScale[axis];
  if (edit.IsIndeterminate()) return;
  const double before = m_scale[axis];
  m_scale[axis] = edit.GetValue();
  // An axis that held 0 gives no ratio: the others stay as they are.
  if (!IsScaleLocked() || before == 0.0) return;
  const double ratio = m_scale[axis] / before;
  for (int other = 0; other < 3; ++other) {
    if (other == axis) continue;
    m_scale[other] = m_editScale[other].GetValue() * ratio;
    m_editScale[other].SetValue(m_scale[other], true);
  }
}

BOOL COV4MappingDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id >= kScaleX && id < kScaleX + 3 && code == EN_KILLFOCUS) {
    // The scale is handled before the lock is refreshed. Settling the last undecided axis
    // therefore enables the lock without rescaling the other two in the same step.
    OnScaleLeft(id - kScaleX);
    ApplyVisibility();
    return TRUE;
  }
  if (id == kType && code == CBN_SELCHANGE) {
    ApplyVisibility();
    return TRUE;
  }
  if (id == kPlane && code == CBN_SELCHANGE) {
    const int position = int(::SendDlgItemMessageW(m_hWnd, kPlane, CB_GETCURSEL, 0, 0));
    static const double kAxes[3][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    if (position >= 0 && position <= 2) {
      for (int i = 0; i < 3; ++i) m_zAxis[i] = kAxes[position][i];
    } else if (position == 3) {
      // A cancelled pick leaves m_zAxis as it was, and the text shows that axis again.
      ProcessExtraModalRequest(kPlane);
    } else {
      ::SetDlgItemTextW(m_hWnd, kAxisText, u"");
      return TRUE;
    }
    ShowAxis();
    return TRUE;
  }
  if ((id == kPickOrigin || id == kPick3Points) && code == BN_CLICKED) {
    ProcessExtraModalRequest(id);
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

int COV4MappingDialog::ProcessExtraModalRequest(int controlId) {
  OV4_TRACE();
  // Typed values are saved into the members before the pick; otherwise the UpdateData(FALSE) after
  // it would overwrite them with old ones. The sheet is hidden in between so the drawing can take
  // the points, and it is shown again whether or not the pick succeeded.
  UpdateData(TRUE);
  auto* sheet = dynamic_cast<COV4ObjectPropertiesDlg*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
  if (sheet) sheet->HideForExtraModal();
  BOOL picked = FALSE;
  if (controlId == kPickOrigin) picked = PickOrigin();
  else if (controlId == kPlane) picked = PickPlane();
  else if (controlId == kPick3Points) picked = DoPick3Points();
  if (sheet) sheet->ShowAfterExtraModal();
  UpdateData(FALSE);
  if (controlId != kPickOrigin) ShowAxis();
  return picked;
}

BOOL COV4MappingDialog::PickOrigin() {
  OV4_TRACE();
  double at[3];
  if (!ask_world_point(nullptr, 26040, at)) return FALSE;
  for (int i = 0; i < 3; ++i) {
    m_offset[i] = at[i];
    // Clearing the mark is what lets OnOK write the picked coordinate to all the entities.
    m_editOffset[i].SetIndeterminate(false);
  }
  return TRUE;
}

// The two points give the plane's normal, not a line within the plane. From (1, 1, 0) to (1, 1, 5)
// the difference is (0, 0, 5), its length 5 and the axis (0, 0, 1). m_zAxis changes only after
// both points are given and differ.
BOOL COV4MappingDialog::PickPlane() {
  OV4_TRACE();
  double from[3], to[3];
  if (!ask_world_point(nullptr, 26041, from) || !ask_world_point(from, 26044, to)) return FALSE;
  double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double n = length(d);
  // Two equal points give no direction: the pick is refused as the three-point pick refuses.
  if (n < kPickTolerance) {
    error(u"Points are the same");
    return FALSE;
  }
  for (int i = 0; i < 3; ++i) m_zAxis[i] = d[i] / n;
  return TRUE;
}

// Takes the normal and the rotation from three points, the first being the common corner. The
// members change only after all checks pass, so a cancelled or refused pick leaves the page as it
// was. The first point serves only as that corner; m_offset is not set here.
BOOL COV4MappingDialog::DoPick3Points() {
  OV4_TRACE();
  double p0[3], p1[3], p2[3];
  if (!ask_world_point(nullptr, 26040, p0) || !ask_world_point(nullptr, 26043, p1) ||
      !ask_world_point(nullptr, 26042, p2))
    return FALSE;
  AcGeVector3d d1(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]);
  if (d1.length() < kPickTolerance) {
    error(u"Points are the same");
    return FALSE;
  }
  d1.normalize();
  AcGeVector3d d2(p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]);
  const AcGeVector3d d21(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]);
  // The third point must differ from both earlier ones.
  if (d2.length() < kPickTolerance || d21.length() < kPickTolerance) {
    error(u"Points are the same");
    return FALSE;
  }
  d2.normalize();
  // The order of the points sets the side the normal faces. With the corner at the origin, second
  // point (0, 1, 0) and third (1, 0, 0), the product is (0, 0, 1); swapping those two gives (0, 0,
  // -1).
  AcGeVector3d n = d2.crossProduct(d1);
  // Both vectors have length 1, so the product's length is the sine of the angle between them and
  // nears 0 when the points lie on one line.
  if (n.length() < kPickTolerance) {
    error(u"Vectors are colinear");
    return FALSE;
  }
  n.normalize();
  AcGeVector3d x, y;
  OV4MakeAxes(n, &x, &y, kPickTolerance);
  m_zAxis[0] = n.x, m_zAxis[1] = n.y, m_zAxis[2] = n.z;
  // The rotation is the angle of the direction to the third point, measured in the plane's own
  // axes: along x gives 0 degrees, along y gives 90.
  m_dRotation = radianToDegree(std::atan2(d2.dotProduct(y), d2.dotProduct(x)));
  m_editRotation.SetIndeterminate(false);
  return TRUE;
}

void COV4MappingDialog::OnOK() {
  OV4_TRACE();
  UpdateData(TRUE);
  const int type = ComboPositionToMapType(int(::SendDlgItemMessageW(m_hWnd, kType, CB_GETCURSEL, 0, 0)));
  const int plane = int(::SendDlgItemMessageW(m_hWnd, kPlane, CB_GETCURSEL, 0, 0));
  for (AcDbObjectId id : m_ids) {
    COv4AcObjectProperties record;
    record.Load(&id);
    double offset[3] = {0, 0, 0};
    // The entity's own offset is the starting point, so an undecided coordinate is stored back
    // unchanged beside the settled ones. The scale below works the same way.
    record.MappingOffset(offset);
    for (int i = 0; i < 3; ++i)
      if (!m_editOffset[i].IsIndeterminate()) offset[i] = m_offset[i];
    record.SetMappingOffset(offset);
    // At the differing entry each entity keeps its own axis.
    if (plane != kPlanePositions) record.SetMappingZAxis(m_zAxis);
    if (!m_editRotation.IsIndeterminate()) record.SetMappingRotation(float(degreeToRadian(m_dRotation)));
    float scale[3] = {1, 1, 1};
    record.MappingScale(scale);
    for (int i = 0; i < 3; ++i)
      if (!m_editScale[i].IsIndeterminate()) scale[i] = float(m_scale[i]);
    record.SetMappingScale(scale);
    // This also protects a type the page does not know, because OnInitDialog puts such a type on
    // the differing entry.
    if (type != kDiffers) record.SetMappingType(type);
    record.Store(&id);
  }
  CPropertyPage::OnOK();
}
