// The walkabout manager's motion section.
#include <browser2/OV4RenderPreviewManagerMotionSection.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4RenderPreviewWindow.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include "acdocman.h"
#include "ov4_OvCamera.h"

#include <algorithm>

using MS = COV4RenderPreviewManagerMotionSection;

// The row icons, in the order of the rows' controls: row 3's pair, row 2's pair, row 1's pair.
const int MS::kIcons[6] = {2151, 2149, 2148, 2150, 2146, 2147};

namespace {


// Describes what one row shows in the two modes: the label control with its two string numbers,
// then two icon controls, each with its icon resource for orbiting and for walking. The first
// row's label, for example, takes string 25100 in orbit mode and 25103 in walk mode, while its
// control 2147 changes from icon 138 to 199.
struct ModeRow {
  int label;
  int orbitText, walkText;
  int iconA, orbitA, walkA;
  int iconB, orbitB, walkB;
};
// The rows stand in the order of m_dRows: dolly or walk, orbit left and right or turn, orbit up
// and down or look up.
const ModeRow kModeRows[3] = {
    {MS::kLabel1, 25100, 25103, 2147, 138, 199, 2146, 128, 195},
    {MS::kLabel2, 25101, 25104, 2149, 133, 197, 2148, 137, 198},
    {MS::kLabel3, 25102, 25105, 2151, 136, 196, 2150, 135, 194},
};
constexpr int kPanIconId = 193;

// The common gate of reading and writing: the application started, the drawing initialized and
// with its scene document; the storage opened for reading, or null.
COV4DocumentStorage* gated_storage() {
  AcApDocument* doc = curDoc();
  // The application pointer is tested first because the next two tests call through it.
  if (!g_pOV4 || !g_pOV4->IsOV4FullyStarted() || !g_pOV4->IsDocumentInitialized(doc) || !OV4CurrentScene()) return nullptr;
  // A non-null result is open, and the caller must close it.
  return g_pOV4->GetDocumentStorageObject(doc, TRUE);
}

}  // namespace

MS::COV4RenderPreviewManagerMotionSection(CWnd* parent)
    : COV4RaytraceManagerSection(OV4_WALKABOUT_MOTION_SECTION_TEMPLATE, parent) {}

MS::~COV4RenderPreviewManagerMotionSection() {
  // Destroyed here while the edits and icon buttons attached to the child windows still exist.
  if (m_hWnd) DestroyWindow();
}

void MS::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  DDX_Control(dx, kPan, m_editPan);
  DDX_Control(dx, kRow3, m_editRow3);
  DDX_Control(dx, kRow2, m_editRow2);
  DDX_Control(dx, kRow1, m_editRow1);
  DDX_Control(dx, kPanIcon, m_panIcon);
  // Icon i is attached to control kIcons[i]. The lookups by std::find depend on this, since they
  // use a control's place in kIcons as its index in m_icons.
  for (int i = 0; i < 6; ++i) DDX_Control(dx, kIcons[i], m_icons[i]);
}

// Fields 0 to 2 are the three rows and 3 is the pan value, the same numbering as in m_dShown. The
// index is not checked, so callers must stay within 0 to 3.
COV4RealNumberEdit* MS::Edit(int field) {
  COV4RealNumberEdit* edits[4] = {&m_editRow1, &m_editRow2, &m_editRow3, &m_editPan};
  return edits[field];
}

bool MS::OrbitMode() {
  IOV4WalkaboutPanel* panel = OV4GetWalkaboutPanel();
  // Without a panel to ask, orbit mode is assumed.
  return !panel || panel->OrbitMode() != 0;
}

BOOL MS::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  RegisterEventSink(nullptr);
  for (const ModeRow& row : kModeRows) {
    // The place is searched because kIcons does not follow the rows: control 2147 of row 1 is at
    // index 5 and its partner 2146 at index 4. The orbit icons are a starting state that
    // OnChangeOrbitMode() replaces.
    m_icons[std::find(kIcons, kIcons + 6, row.iconA) - kIcons].LoadFromResourceIcon(UINT(row.orbitA), 16, 16, TRUE);
    m_icons[std::find(kIcons, kIcons + 6, row.iconB) - kIcons].LoadFromResourceIcon(UINT(row.orbitB), 16, 16, TRUE);
  }
  m_panIcon.LoadFromResourceIcon(kPanIconId, 16, 16, TRUE);
  // The icons only show which buttons of the panel a row steers: they take no clicks.
  for (COV4BitmapButton* icon : {&m_panIcon, &m_icons[0], &m_icons[1], &m_icons[2], &m_icons[3], &m_icons[4], &m_icons[5]}) {
    icon->SetBackgroundColor(GetBackgroundColor());
    icon->SetFlat(TRUE, FALSE);
    // Without WS_TABSTOP the Tab key passes over the icons.
    icon->ModifyStyle(WS_TABSTOP, 0);
  }
  m_editRow2.SetSuffix(u"d");
  m_editRow3.SetSuffix(u"d");
  OnDataStorageChanged();
  DisplayCurrentValues();
  m_editRow1.SetDecimalPlaces(3);
  // Row 1's bounds and units set here last only until SetupSpinnerPositions() below replaces them
  // to suit the mode; they remain when there is no scene document.
  m_editRow1.SetBounds(0.001, 1.0);
  m_editRow1.SetUseAcadUnits(TRUE);
  for (COV4RealNumberEdit* edit : {&m_editRow2, &m_editRow3}) {
    edit->SetDecimalPlaces(3);
    edit->SetBounds(0.0, 45.0);
  }
  m_editRow2.SetIncrement(1.0);
  m_editRow3.SetIncrement(0.1);
  m_editPan.SetDecimalPlaces(3);
  m_editPan.SetBounds(0.0, 100000.0);
  m_editPan.SetIncrement(1.0);
  SetupSpinnerPositions();
  EnableDisableControls();
  return TRUE;
}

void MS::ArrangeControls(BOOL record) {
  int index = 0;
  auto arrange = [&](int id, int left, int right) {
    if (record) RecordControl(UINT(id), left, TRUE, right, FALSE, 0, index);
    else MoveControl(UINT(id), left, TRUE, right, FALSE, 0, index);
    ++index;
  };
  // The numbers given out depend on this order, so recording and moving must use the same one: pan
  // icon 0, row icons 1 to 6, labels 7 to 10, edits 11 to 14.
  arrange(kPanIcon, -1, 0);
  for (int id : kIcons) arrange(id, -1, 0);
  for (int id : {kLabel1, kLabel2, kLabel3, kPanLabel}) arrange(id, -1, -3);
  for (int id : {kRow1, kRow2, kRow3, kPan}) arrange(id, -3, -1);
}

BOOL MS::OnHelpInfo(HELPINFO* info) {
  ShowHelpTopic(CString(u"Managers/WalkAbout_Manager/idh_walkabout_manager_motion"));
  return CWnd::OnHelpInfo(info);
}

// ---- Values -------------------------------------------------------------------------------------

void MS::OnDataStorageChanged() {
  COV4DocumentStorage* storage = gated_storage();
  if (!storage) return;
  // The same three members carry either the orbit or the walk numbers, so they mean something only
  // together with the mode they were read in.
  if (OrbitMode()) {
    m_dRows[0] = storage->GetDolly();
    m_dRows[1] = storage->GetOrbitLeftRight();
    m_dRows[2] = storage->GetOrbitUpDown();
  } else {
    m_dRows[0] = storage->GetWalk();
    m_dRows[1] = storage->GetTurn();
    m_dRows[2] = storage->GetLookUp();
  }
  m_dPan = storage->GetPanMultiplier();
  // Closed before the controls are refreshed, as the numbers are now held in the members.
  storage->close();
  DisplayCurrentValues();
  // Has to follow the reading, since row 1's bounds depend on the mode. A walk value of 5 shown
  // under the orbit bounds would appear as 0.5 until the walk bounds are set and the row is shown
  // again.
  SetupSpinnerPositions();
}

void MS::Show(int field, double value) {
  COV4RealNumberEdit* edit = Edit(field);
  // An edit not yet attached to a window is skipped and its m_dShown entry stays unchanged.
  if (!edit->m_hWnd) return;
  edit->SetValue(value, true);
  // The edit keeps the value within its bounds: that is what it shows.
  m_dShown[field] = edit->GetValue();
}

void MS::DisplayCurrentValues() {
  if (!m_hWnd) return;
  for (int field = 0; field < 4; ++field) Show(field, Member(field));
}

void MS::UpdateVariablesFromDisplay() {
  if (!m_hWnd) return;
  // A value the user did not change keeps its stored number, also where the edit shows it within
  // its bounds.
  for (int field = 0; field < 4; ++field) {
    COV4RealNumberEdit* edit = Edit(field);
    // An edit without a definite value leaves the stored number alone.
    if (edit->IsIndeterminate()) continue;
    const double value = edit->GetValue();
    // The comparison is with what was shown, not with the stored number. If row 2 holds 60 and its
    // bound is 45, the edit shows 45 and m_dShown is 45, so leaving the field keeps 60; typing 30
    // replaces it.
    if (value != m_dShown[field]) {
      Member(field) = value;
      m_dShown[field] = value;
    }
  }
}

void MS::OnVariableChanged() {
  COV4DocumentStorage* storage = gated_storage();
  if (!storage) return;
  // Takes the typed values into the members first, because the writes below use the members and
  // not the edits.
  UpdateVariablesFromDisplay();
  {
    CAcadDocLock lock(curDoc());
    if (lock.IsLocked() && storage->upgradeOpen() == Acad::eOk) {
      storage->SetPanMultiplier(m_dPan);
      // Only the current mode's three numbers are written, and the other mode's stay in the
      // drawing. This relies on m_dRows having been loaded in the same mode, otherwise a dolly
      // number would be stored as a walk number; OnWalkaboutModeChanged() reloads them for that
      // reason.
      if (OrbitMode()) {
        storage->SetDolly(m_dRows[0]);
        storage->SetOrbitLeftRight(m_dRows[1]);
        storage->SetOrbitUpDown(m_dRows[2]);
      } else {
        storage->SetTurn(m_dRows[1]);
        storage->SetWalk(m_dRows[0]);
        storage->SetLookUp(m_dRows[2]);
      }
    }
  }
  // Needed also after a refused lock or upgrade, since gated_storage() opened the object.
  storage->close();
}

void MS::SetupSpinnerPositions() {
  COV4Doc* doc = OV4CurrentScene();
  if (!doc || !m_hWnd) return;
  if (OrbitMode()) {
    m_editRow1.SetBounds(0.001, 0.5);
    m_editRow1.SetUseAcadUnits(FALSE);
    m_editRow1.SetIncrement(0.1);
  } else {
    // A scale of zero or less cannot be divided by and counts as 1. A scale of 0.001 gives walk
    // bounds of 0.1 and 10000.
    const double s = doc->OV4Scale() > 0.0 ? doc->OV4Scale() : 1.0;
    m_editRow1.SetBounds(0.0001 / s, 10.0 / s);
    m_editRow1.SetUseAcadUnits(TRUE);
    m_editRow1.SetIncrement(1.0);
  }
  // The row's own number stays as stored; the edit shows it within the bounds.
  Show(0, m_dRows[0]);
}

BOOL MS::OnChangeOrbitMode() {
  const bool orbit = OrbitMode();
  // The labels and icons need the window, but the numbers below are reloaded even without it.
  if (m_hWnd) {
    for (const ModeRow& row : kModeRows) {
      ::SetDlgItemTextW(m_hWnd, row.label, OV4Text(orbit ? row.orbitText : row.walkText));
      m_icons[std::find(kIcons, kIcons + 6, row.iconA) - kIcons].LoadFromResourceIcon(UINT(orbit ? row.orbitA : row.walkA), 16, 16, TRUE);
      m_icons[std::find(kIcons, kIcons + 6, row.iconB) - kIcons].LoadFromResourceIcon(UINT(orbit ? row.orbitB : row.walkB), 16, 16, TRUE);
    }
  }
  // The members still hold the other mode's numbers here; the reload also gives row 1 its new
  // bounds.
  OnDataStorageChanged();
  return TRUE;
}

void MS::EnableDisableControls() {
  if (!m_hWnd) return;
  COV4View* view = OV4CurrentView();
  // Without a current view the controls keep the state they had.
  if (!view) return;
  const BOOL open = curDoc() != (g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr) &&
                    !view->IsRaytracing();
  // The controls are reached by number because the labels have no members of their own; a number
  // without a control is passed over.
  for (int id : {kRow1, kRow2, kRow3, kPan, kLabel1, kLabel2, kLabel3, kPanLabel, kPanIcon})
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, open);
  for (int id : kIcons)
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, open);
}

BOOL MS::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Values are stored when an edit loses the focus, not at each key.
  if (HIWORD(wParam) == EN_KILLFOCUS && (id == kRow1 || id == kRow2 || id == kRow3 || id == kPan)) {
    OnVariableChanged();
    return TRUE;
  }
  return COV4RaytraceManagerSection::OnCommand(wParam, lParam);
}

// ---- Notifications ------------------------------------------------------------------------------

void MS::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject* object) {
  // Of all changed objects only cameras matter here; cast() gives null for other classes. Camera
  // changes made while the walkabout view is moving are passed over, so the edits are not reloaded
  // during the movement.
  if (object && ov4_OvCamera::cast(object) && !(g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag())) OnDataStorageChanged();
}

void MS::OnDocumentChange(AcApDocument*) { OnDataStorageChanged(); }
void MS::OnDocumentCreated(AcApDocument*) { OnDataStorageChanged(); }
void MS::OnRaytraceSettingsChanged(AcApDocument*) { OnDataStorageChanged(); }

void MS::OnWalkaboutViewUpdated(AcApDocument*) {
  // The same flag keeps view updates during a movement from reloading the edits.
  if (!(g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag())) OnDataStorageChanged();
}

// Changes the labels and icons as well as the numbers, where the handlers above reload only the
// numbers.
void MS::OnWalkaboutModeChanged(AcApDocument*) { OnChangeOrbitMode(); }
void MS::OnDocumentActivated(AcApDocument*) { EnableDisableControls(); }
// The start and the end of a rendering run the same check, which reads the present state and so
// needs no argument.
void MS::OnRenderingStarted(AcApDocument*) { EnableDisableControls(); }
void MS::OnRenderingEnded(AcApDocument*) { EnableDisableControls(); }

BEGIN_MESSAGE_MAP(COV4RenderPreviewManagerMotionSection, COV4RaytraceManagerSection)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
