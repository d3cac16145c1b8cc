// The walkabout manager's view section.
#include <browser2/OV4RenderPreviewManagerViewSection.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4LayoutView.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include "acdocman.h"
#include "ov4_OvCamera.h"

#include <cmath>
#include <memory>

using VS = COV4RenderPreviewManagerViewSection;

// Labels that EnableDisableControls switches together with the edits. ArrangeControls names the
// same ids one by one, so a label added here needs a place there too.
const int VS::kLabels[9] = {8040, 8043, 8042, 8041, 8044, 8045, 8039, 8070, 8184};

namespace {

// The edits, in the order of their members: camera x, y, z, target x, y, z, lens, field of view,
// near clipping plane, rotation.
constexpr int kFields[10] = {VS::kCameraX, VS::kCameraY, VS::kCameraZ, VS::kTargetX, VS::kTargetY,
                             VS::kTargetZ, VS::kLens,    VS::kFov,     VS::kNear,    VS::kRotation};
constexpr double kPi = 3.14159265358979323846;
// COV4View works in radians while m_dFov, m_dRotation and their edits hold degrees: multiply when
// reading from the view, divide when writing to it.
constexpr double kDegrees = 180.0 / kPi;
constexpr UINT kRepaint = RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE;


bool ready() { return g_pOV4 && g_pOV4->IsOV4FullyStarted() && g_pOV4->IsDocumentInitialized(curDoc()); }

COV4LayoutView* walkabout_window() {
  AcApDocument* doc = curDoc();
  COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
  return control ? control->GetRenderPreviewView(TRUE) : nullptr;
}

}  // namespace

VS::COV4RenderPreviewManagerViewSection(CWnd* parent) : COV4RaytraceManagerSection(OV4_WALKABOUT_VIEW_SECTION_TEMPLATE, parent) {}

VS::~COV4RenderPreviewManagerViewSection() {
  if (m_hWnd) DestroyWindow();
}

COV4RealNumberEdit* VS::Edit(int field) { return &m_edits[field]; }

// The index follows the order of kFields and m_edits, so field 4 is m_dTarget[1], the target's y.
// Changing one of the three orders means changing them all, including the bare indexes in
// OnInitDialog.
double& VS::Member(int field) {
  if (field < 3) return m_dCamera[field];
  if (field < 6) return m_dTarget[field - 3];
  switch (field) {
    case 6: return m_dLens;
    case 7: return m_dFov;
    case 8: return m_dNear;
    default: return m_dRotation;
  }
}

void VS::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  for (int field = 0; field < 10; ++field) DDX_Control(dx, kFields[field], m_edits[field]);
  DDX_Control(dx, kPickCamera, m_pickCamera);
  DDX_Control(dx, kPickTarget, m_pickTarget);
}

BOOL VS::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  RegisterEventSink(nullptr);
  for (COV4BitmapButton* button : {&m_pickCamera, &m_pickTarget}) {
    button->AutoLoad(FALSE);
    button->SetBackgroundColor(GetBackgroundColor());
  }
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  for (int field = 0; field < 6; ++field) {
    m_edits[field].SetDecimalPlaces(2);
    m_edits[field].SetUseAcadUnits(TRUE);
  }
  m_edits[8].SetLowerBound(0.0);
  m_edits[8].SetUseAcadUnits(TRUE);
  m_edits[6].SetDecimalPlaces(3);
  m_edits[6].SetBounds(5.0, 1000.0);
  m_edits[6].SetIncrement(1.0);
  m_edits[7].SetDecimalPlaces(3);
  m_edits[7].SetIncrement(0.5);
  m_edits[7].ShowSpinButton(false);
  m_edits[9].SetDecimalPlaces(1);
  m_edits[9].SetBounds(0.0, 360.0);
  m_edits[9].SetIncrement(1.0);
  m_edits[9].SetSuffix(u"d");
  // The field of view runs from a 1000 mm lens's to a 5 mm lens's, as a view of the drawing has them.
  COV4Doc* doc = OV4CurrentScene();
  // A temporary view converts the lens limits, because the shorter lens has the wider field: 5
  // gives the upper bound and 1000 the lower. These are the bounds set on the lens edit above and
  // have to change with them. Without a drawing the field of view stays unbounded here.
  if (AcApDocument* drawing = curDoc(); doc && drawing) {
    auto temp = std::make_unique<COV4View>(drawing, doc, u"Temp");
    temp->SetLensLength(5.0);
    const double upper = temp->FOV() * kDegrees;
    temp->SetLensLength(1000.0);
    const double lower = temp->FOV() * kDegrees;
    m_edits[7].SetBounds(lower, upper);
  }
  OnCameraChanged();
  // The edits of the right column take the room between the near clipping plane's and the
  // rotation's right edges at the next resize.
  RECT nearEdge{}, rotationEdge{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, kNear), &nearEdge);
  ::GetWindowRect(::GetDlgItem(m_hWnd, kRotation), &rotationEdge);
  const int r = rotationEdge.right - nearEdge.right;
  // With right edges at 300 and 340, r is 40: the field of view's recorded rectangle grows by 80
  // and the others in the loop below by 40.
  if (auto* fov = const_cast<RECT*>(GetControlInfoRect(kFov))) fov->right += 2 * r;
  for (int id : {int(kNear), int(kCameraX), int(kCameraY), int(kCameraZ), int(kTargetX), int(kTargetY), int(kTargetZ)})
    if (auto* rect = const_cast<RECT*>(GetControlInfoRect(UINT(id)))) rect->right += r;
  return TRUE;
}

// Runs in two passes over one list: with record set it stores each control's anchoring, otherwise
// it moves the controls. The running index links the passes, so both must visit the controls in
// the same order; kPickCamera, for example, is index 11 in each.
void VS::ArrangeControls(BOOL record) {
  int index = 0;
  auto arrange = [&](int id, int left, int right) {
    if (record) RecordControl(UINT(id), left, TRUE, right, FALSE, 0, index);
    else MoveControl(UINT(id), left, TRUE, right, FALSE, 0, index);
    ++index;
  };
  for (int id : {int(kCameraZ), int(kCameraY), int(kCameraX), 8044}) arrange(id, -1, -3);
  for (int id : {int(kTargetZ), int(kTargetY), int(kTargetX), 8045}) arrange(id, -3, -1);
  for (int id : {8043, 8042, 8041}) arrange(id, -1, 0);
  arrange(kPickCamera, -3, 0);
  for (int id : {int(kPickTarget), int(kLens), int(kFov), int(kNear), int(kRotation)}) arrange(id, 0, -1);
  for (int id : {8039, 8040, 8070, 8184}) arrange(id, -1, -1);
}

BOOL VS::OnHelpInfo(HELPINFO* info) {
  ShowHelpTopic(CString(u"Managers/WalkAbout_Manager/idh_walkabout_manager_view"));
  return CWnd::OnHelpInfo(info);
}

// ---- Values -------------------------------------------------------------------------------------

void VS::OnCameraChanged() {
  if (!ready()) return;
  COV4View* view = OV4CurrentView();
  if (!view) return;
  // The view is loaded from the walkabout camera first, so the values read below are the camera's
  // and not those of an earlier view.
  view->SetFromWalkaboutCamera();
  AcGePoint3d eye, target;
  view->GetCameraTargetAsAcGePoints(eye, target);
  for (int k = 0; k < 3; ++k) {
    m_dCamera[k] = eye[k];
    m_dTarget[k] = target[k];
  }
  m_dFov = view->FOV() * kDegrees;
  m_dLens = view->LensLength();
  m_dNear = view->NearClippingPlane();
  m_dRotation = view->Rotation() * kDegrees;
  DisplayCurrentValues();
  EnableDisableControls();
}

void VS::DisplayCurrentValues() {
  if (!m_hWnd) return;
  for (int field = 0; field < 10; ++field) m_edits[field].SetValue(Member(field), true);
}

void VS::UpdateVariablesFromDisplay() {
  if (!m_hWnd) return;
  // An indeterminate edit leaves its member at the last known value instead of overwriting it.
  for (int field = 0; field < 10; ++field)
    if (!m_edits[field].IsIndeterminate()) Member(field) = m_edits[field].GetValue();
}

void VS::OnVariableChanged() {
  if (!ready()) return;
  // The edits are the source here: whatever a caller put into a member is replaced by its edit's
  // value, unless that edit is indeterminate.
  UpdateVariablesFromDisplay();
  COV4View* view = OV4CurrentView();
  if (!view) return;
  view->SetEyePoint(m_dCamera[0], m_dCamera[1], m_dCamera[2]);
  view->SetTarget(m_dTarget[0], m_dTarget[1], m_dTarget[2]);
  view->SetLensLength(m_dLens);
  // Lens and field of view set the same property of the view, so the later call wins. The field of
  // view is applied last, and OnEnKillfocusEditLens relies on that order.
  view->SetFOV(m_dFov / kDegrees);
  view->SetNearClippingPlane(m_dNear);
  view->SetRotation(m_dRotation / kDegrees);
  view->SetWalkaboutCameraToCurrentView();
  if (COV4LayoutView* window = walkabout_window()) {
    window->RedrawWindow(nullptr, nullptr, kRepaint);
    // OnRaytraceSettingsChanged in this class answers by reading the camera back into the edits.
    // It does not call OnVariableChanged, so an announcement does not set off another one.
    if (COV4EventSinkManager* sinks = g_pOV4->GetEventSinkManager()) sinks->OnRaytraceSettingsChanged(curDoc());
  }
}

void VS::OnEnKillfocusEditLens() {
  UpdateVariablesFromDisplay();
  if (COV4View* view = OV4CurrentView()) {
    view->SetLensLength(m_dLens);
    m_dFov = view->FOV() * kDegrees;
    // The edit needs the new value before OnVariableChanged, which reads all the edits again and
    // applies the field of view after the lens. With the old value still in the edit, the new lens
    // would be undone.
    m_edits[7].SetValue(m_dFov, true);
    OnVariableChanged();
  }
}

void VS::OnEnKillfocusEditFov() {
  UpdateVariablesFromDisplay();
  if (COV4View* view = OV4CurrentView()) {
    view->SetFOV(m_dFov / kDegrees);
    m_dLens = view->LensLength();
    // The field of view edit already holds the new value and is applied after the lens, so the
    // view ends with what was typed here.
    OnVariableChanged();
  }
}

void VS::PickPoint(void (*command)()) {
  AcApDocument* doc = curDoc();
  COV4DocumentStorage* storage = g_pOV4 && doc ? g_pOV4->GetDocumentStorageObject(doc, FALSE) : nullptr;
  if (!storage) return;
  const AcDbObjectId camera = storage->GetWalkaboutCameraId();
  // Only the id is needed, and the storage object is closed before the command runs, since an
  // object left open for reading cannot be opened for writing elsewhere.
  storage->close();
  CTempSwitchToModel model;
  // The commands take no arguments; the camera is handed to them as the current selection. The
  // switch to model space lasts until the command has returned.
  COV4ObjectCollection(camera).SetPickfirst();
  command();
}

void VS::OnButtonPickCameraPoint() { PickPoint(ov4_pickcameraeye); }
void VS::OnButtonPickTargetPoint() { PickPoint(ov4_pickcameratarget); }

void VS::EnableDisableControls() {
  if (!m_hWnd) return;
  COV4View* view = OV4CurrentView();
  if (!view) return;
  // The controls are open only while neither the current drawing is being rendered nor its view
  // raytraced, so the camera cannot be edited in the middle of a rendering.
  const BOOL open = curDoc() != (g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr) &&
                    !view->IsRaytracing();
  for (int id : kFields) ::EnableWindow(::GetDlgItem(m_hWnd, id), open);
  for (int id : kLabels) ::EnableWindow(::GetDlgItem(m_hWnd, id), open);
  m_pickCamera.EnableWindow(open);
  m_pickTarget.EnableWindow(open);
}

BOOL VS::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_KILLFOCUS) {
    // A value is taken over when its edit loses the focus. Lens and field of view have their own
    // handlers because each changes the other; the remaining edits share OnVariableChanged.
    if (id == kLens) {
      OnEnKillfocusEditLens();
      return TRUE;
    }
    if (id == kFov) {
      OnEnKillfocusEditFov();
      return TRUE;
    }
    for (int field : {int(kCameraX), int(kCameraY), int(kCameraZ), int(kTargetX), int(kTargetY), int(kTargetZ), int(kNear), int(kRotation)})
      if (id == field) {
        OnVariableChanged();
        return TRUE;
      }
  }
  if (code == BN_CLICKED && (id == kPickCamera || id == kPickTarget)) {
    // The base sees the click before the pick starts, and its answer is not used.
    COV4RaytraceManagerSection::OnCommand(wParam, lParam);
    if (id == kPickCamera) OnButtonPickCameraPoint();
    else OnButtonPickTargetPoint();
    return TRUE;
  }
  return COV4RaytraceManagerSection::OnCommand(wParam, lParam);
}

// ---- Notifications ------------------------------------------------------------------------------

void VS::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject* object) {
  // Changes to objects other than cameras are ignored, which spares the edits a refresh for each
  // edit of the drawing.
  if (object && ov4_OvCamera::cast(object)) OnCameraChanged();
}

void VS::OnDocumentChange(AcApDocument*) { OnCameraChanged(); }
void VS::OnDocumentCreated(AcApDocument*) { OnCameraChanged(); }
void VS::OnRaytraceSettingsChanged(AcApDocument*) { OnCameraChanged(); }
void VS::OnWalkaboutViewUpdated(AcApDocument*) { OnCameraChanged(); }
void VS::OnDocumentActivated(AcApDocument*) { EnableDisableControls(); }
void VS::OnRenderingStarted(AcApDocument*) { EnableDisableControls(); }
void VS::OnRenderingEnded(AcApDocument*) { EnableDisableControls(); }

BEGIN_MESSAGE_MAP(COV4RenderPreviewManagerViewSection, COV4RaytraceManagerSection)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
