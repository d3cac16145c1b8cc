// The render manager's exposure section.
#include <browser2/OV4RaytraceManagerExposureSection.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include "acdocman.h"
#include "ov3objects/document.h"

// Shows the current document's exposure settings in a dialog section and writes the user's edits
// back. SetExposureFromDocument copies values from the view and the document into members and on
// to the controls; SetDocumentExposure takes the opposite path through the same members. OnCommand
// routes the controls' notifications to the handlers, and event sink notifications reload the
// section, in general unless the current document is the one being rendered. A field edit is
// announced to the sinks at once with real-time update on, otherwise when the user applies it.
const int COV4RaytraceManagerExposureSection::kLabels[5] = {2870, 2871, 2880, 2890, 2901};

namespace {

// The order fixes the slots in ArrangeControls: the real-time box has index 0, these fields 1 to 5
// and kLabels 6 to 10. EnableDisableControls walks the same tables.
constexpr int kEdits[5] = {COV4RaytraceManagerExposureSection::kBrightness, COV4RaytraceManagerExposureSection::kBackground,
                           COV4RaytraceManagerExposureSection::kContrast, COV4RaytraceManagerExposureSection::kIndirect,
                           COV4RaytraceManagerExposureSection::kResidual};

// Every control keeps its distance to the section's bottom with its top and bottom edges.
constexpr OV4LayoutEdgeRule kBottom = {1, 0, 4};
// An edge can refer to another control: the defaults button ties its right edge to the load
// button, the apply button its left edge to the save button. The count 6 is repeated in the Init
// call in OnInitDialog and has to change with this table.
const OV4LayoutRule kLayoutRules[6] = {
    {COV4RaytraceManagerExposureSection::kToneOperator, {{1, 0, 1}, kBottom, {2, 0, 1}, kBottom}},
    {COV4RaytraceManagerExposureSection::kLock, {{2, 0, 1}, kBottom, {1, 0, 3}, kBottom}},
    {COV4RaytraceManagerExposureSection::kLoad, {{1, 0, 5}, kBottom, {3, 0, 0}, kBottom}},
    {COV4RaytraceManagerExposureSection::kSave, {{1, 0, 5}, kBottom, {3, 0, 0}, kBottom}},
    {COV4RaytraceManagerExposureSection::kDefaults,
     {{1, 0, 1}, kBottom, {1, COV4RaytraceManagerExposureSection::kLoad, 1}, kBottom}},
    {COV4RaytraceManagerExposureSection::kApply,
     {{1, COV4RaytraceManagerExposureSection::kSave, 3}, kBottom, {1, 0, 3}, kBottom}},
};

const WCHAR kRealTimeValue[] = u"RealTimeExposureUpdate";

// Comparing these two tells whether the current document is being rendered. With neither present
// both are null and equal, so the section then behaves as during a rendering: the lock is disabled
// and RefreshUnlessRendering does nothing.
AcApDocument* current_document() { return acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr; }
AcApDocument* rendering_document() { return g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr; }

// Null when the application object, its document manager or the current document is missing, so
// each caller tests the result before using it.
COV4View* current_view() {
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  AcApDocument* doc = current_document();
  return manager && doc ? manager->GetViewForDocument(doc) : nullptr;
}

COV4Doc* current_doc() {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  AcApDocument* doc = current_document();
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}

// The section registers itself for events in OnInitDialog, so an announcement can come back
// through OnRaytraceSettingsChanged and reload the controls. Callers therefore store their new
// values before announcing.
void announce_settings_changed() {
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnRaytraceSettingsChanged(current_document());
}

// A true result also proves g_pOV4 non-null, which SetDocumentExposure relies on when it uses the
// pointer right after this test.
bool ready() {
  return g_pOV4 && g_pOV4->IsOV4FullyStarted() && g_pOV4->IsDocumentInitialized(current_document());
}

CString text_of(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

}  // namespace

COV4RaytraceManagerExposureSection::COV4RaytraceManagerExposureSection(CWnd* parent)
    : COV4RaytraceManagerSection(OV4_EXPOSURE_SECTION_TEMPLATE, parent),
      // The flag starts as the user left the box, so a stored "off" holds from the first refresh.
      m_iRealTime(GetUserDWORDValue(kRealTimeValue, 0) ? 1 : 0) {}

// The window has to go while this class's members and overrides still exist; by the time a base
// destructor runs, the control members are already destroyed.
COV4RaytraceManagerExposureSection::~COV4RaytraceManagerExposureSection() {
  if (m_hWnd) DestroyWindow();
}

// The real-time box has no member here, so the rest of the code reaches it by its id through the
// dialog button functions.
void COV4RaytraceManagerExposureSection::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  DDX_Control(dx, kToneOperator, m_toneOperator);
  DDX_Control(dx, kBrightness, m_editBrightness);
  DDX_Control(dx, kBackground, m_editBackground);
  DDX_Control(dx, kContrast, m_editContrast);
  DDX_Control(dx, kIndirect, m_editIndirect);
  DDX_Control(dx, kResidual, m_editResidual);
  DDX_Control(dx, kDefaults, m_defaults);
  DDX_Control(dx, kApply, m_apply);
  DDX_Control(dx, kLoad, m_load);
  DDX_Control(dx, kSave, m_save);
  DDX_Control(dx, kLock, m_lock);
}

// The base call comes first because the control members are usable only once DoDataExchange has
// attached them to their windows.
BOOL COV4RaytraceManagerExposureSection::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  m_load.AutoLoad(FALSE);
  m_save.AutoLoad(FALSE);
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  RegisterEventSink(nullptr);

  struct Bounds {
    COV4RealNumberEdit* edit;
    float* value;
    double lower, upper;
  };
  // The view keeps a contrast of at most 0.999: the field never shows more.
  const Bounds bounds[5] = {{&m_editBrightness, &m_fBrightness, -5.0, 5.0},
                            {&m_editBackground, &m_fBackground, 0.0, 4.0},
                            {&m_editContrast, &m_fContrast, 0.001, 0.999},
                            {&m_editIndirect, &m_fIndirect, 0.0, 4.0},
                            {&m_editResidual, &m_fResidual, 0.0, 2.0}};
  // These are the members' starting values. They stay on show if SetExposureFromDocument below
  // returns early because no document is ready.
  for (const Bounds& b : bounds) {
    b.edit->SetValue(*b.value, false);
    b.edit->SetDecimalPlaces(3);
    b.edit->SetBounds(b.lower, b.upper);
  }
  for (CNKTThemeBitmapButton* button : {static_cast<CNKTThemeBitmapButton*>(&m_defaults),
                                        static_cast<CNKTThemeBitmapButton*>(&m_apply),
                                        static_cast<CNKTThemeBitmapButton*>(&m_load),
                                        static_cast<CNKTThemeBitmapButton*>(&m_save)}) {
    button->SetFlat(FALSE, TRUE);
    button->SetBackgroundColor(GetBackgroundColor());
  }
  ::CheckDlgButton(m_hWnd, kRealTime, GetUserDWORDValue(kRealTimeValue, 0) ? BST_CHECKED : BST_UNCHECKED);
  m_lock.SetFlat(FALSE, TRUE);
  SetExposureFromDocument();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  m_layout.Init(m_hWnd, &client, kLayoutRules, 6);
  return TRUE;
}

void COV4RaytraceManagerExposureSection::ArrangeControls(BOOL record) {
  // The box keeps its left edge and its right edge follows the section; the fields take the
  // right half, their labels the left half.
  int index = 0;
  // One walk serves both passes: it records the controls when record is set and moves them
  // otherwise. The running index pairs a move with its record, so both passes must visit the same
  // 11 controls in the same order; skipping one in a single pass would shift every later slot.
  auto arrange = [&](int id, int left, int right) {
    if (record) RecordControl(UINT(id), left, TRUE, right, FALSE, 0, index);
    else MoveControl(UINT(id), left, TRUE, right, FALSE, 0, index);
    ++index;
  };
  arrange(kRealTime, -1, -1);
  for (int id : kEdits) arrange(id, -3, -1);
  for (int id : kLabels) arrange(id, -1, -3);
}

void COV4RaytraceManagerExposureSection::OnSize(UINT type, int cx, int cy) {
  COV4RaytraceManagerSection::OnSize(type, cx, cy);
  // The layout object places the six controls in kLayoutRules. The box, fields and labels are not
  // among them and get their places from ArrangeControls.
  m_layout.Apply();
}

BOOL COV4RaytraceManagerExposureSection::OnHelpInfo(HELPINFO*) {
  ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_exposure"));
  return BOOL(Default());
}

// ---- Values -------------------------------------------------------------------------------------

void COV4RaytraceManagerExposureSection::DisplayCurrentValues() {
  // Setting a check mark or a combo selection from code sends no BN_CLICKED or CBN_SELCHANGE, so
  // showing values does not lead back through OnCommand into a write.
  if (!m_hWnd) return;
  m_editBrightness.SetValue(m_fBrightness, false);
  m_editBackground.SetValue(m_fBackground, false);
  m_editContrast.SetValue(m_fContrast, false);
  m_editIndirect.SetValue(m_fIndirect, false);
  m_editResidual.SetValue(m_fResidual, false);
  ::CheckDlgButton(m_hWnd, kRealTime, m_iRealTime ? BST_CHECKED : BST_UNCHECKED);
  m_toneOperator.SetCurSel(m_iToneOperator);
}

void COV4RaytraceManagerExposureSection::UpdateVariablesFromDisplay() {
  if (!m_hWnd) return;
  const std::pair<COV4RealNumberEdit*, float*> fields[5] = {{&m_editBrightness, &m_fBrightness},
                                                            {&m_editBackground, &m_fBackground},
                                                            {&m_editContrast, &m_fContrast},
                                                            {&m_editIndirect, &m_fIndirect},
                                                            {&m_editResidual, &m_fResidual}};
  // An indeterminate field holds no single number, so its member keeps the last value and a later
  // write stores that one again.
  for (const auto& [edit, value] : fields)
    if (!edit->IsIndeterminate()) *value = float(edit->GetValue());
  m_iRealTime = ::IsDlgButtonChecked(m_hWnd, kRealTime) == BST_CHECKED ? 1 : 0;
  // Without a selection this is -1, which matches neither case in SetDocumentExposure, so the
  // view's tone operator stays as it is.
  m_iToneOperator = m_toneOperator.GetCurSel();
}

// Needs both the view and the document: four of the numbers belong to the view, the residual to
// the document. If either is missing, nothing is changed, so the members never mix two documents.
void COV4RaytraceManagerExposureSection::SetExposureFromDocument() {
  if (!ready() || !m_hWnd) return;
  COV4View* view = current_view();
  COV4Doc* doc = current_doc();
  if (!view || !doc) return;
  m_fBrightness = view->Brightness();
  m_fBackground = view->Background();
  m_fContrast = view->Contrast();
  m_fIndirect = view->Indirect();
  m_fResidual = float(doc->RadiosityAmbient());
  // Emptying the list also drops its selection. The list is refilled on each refresh, and
  // DisplayCurrentValues must run afterwards to select the entry again.
  m_toneOperator.ResetContent();
  m_toneOperator.AddString(text_of(20050));
  m_toneOperator.AddString(text_of(20051));
  // Entry 0 stands for the view's operator 1, entry 1 for operator 0; another leaves the choice.
  const int op = view->ToneOperator();
  // For example, operator 0 selects entry 1, and SetDocumentExposure turns entry 1 back into
  // operator 0. Both mappings and the order of the two AddString calls must change together.
  if (op == 1) m_iToneOperator = 0;
  else if (op == 0) m_iToneOperator = 1;
  DisplayCurrentValues();
  EnableDisableControls();
  m_lock.SetCheck(view->ToneOperatorLocked() ? 1 : 0, TRUE);
}

// Writes all the values, whichever control caused the call. An indirect light edit left waiting is
// therefore stored as soon as, say, the contrast field loses the focus.
void COV4RaytraceManagerExposureSection::SetDocumentExposure() {
  if (!ready() || g_pOV4->SpecialViewLoaded()) return;
  UpdateVariablesFromDisplay();
  COV4View* view = current_view();
  COV4Doc* doc = current_doc();
  if (!view || !doc) return;
  view->SetBrightness(m_fBrightness);
  view->SetBackground(m_fBackground);
  view->SetContrast(m_fContrast);
  view->SetIndirect(m_fIndirect);
  if (m_iToneOperator == 0) view->SetToneOperator(1);
  else if (m_iToneOperator == 1) view->SetToneOperator(0);
  // Saving follows the setters so that it covers the new values.
  view->SaveCurrentRaytraceSettings();
  doc->SetRadiosityAmbient(m_fResidual);
  // Comes last, after the residual is stored, because a sink may read the view and the document
  // straight away.
  if (::IsDlgButtonChecked(m_hWnd, kRealTime) == BST_CHECKED) announce_settings_changed();
}

void COV4RaytraceManagerExposureSection::EnableDisableControls() {
  if (!m_hWnd) return;
  // The lock depends on the rendering alone, while the other controls also need the tone operator
  // unlocked. If the lock were disabled with them, a locked view could not be unlocked here.
  const BOOL notRendering = current_document() != rendering_document();
  m_lock.EnableWindow(notRendering);
  COV4View* view = current_view();
  if (!view) return;
  const BOOL editable = notRendering && !view->ToneOperatorLocked();
  for (int id : {int(kToneOperator), int(kRealTime), int(kDefaults), int(kApply), int(kLoad), int(kSave)})
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, editable);
  for (int id : kEdits)
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, editable);
  for (int id : kLabels)
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, editable);
}

// ---- Handlers -----------------------------------------------------------------------------------

BOOL COV4RaytraceManagerExposureSection::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    // The button hears its own click first (the lock button checks itself then).
    const BOOL handled = COV4RaytraceManagerSection::OnCommand(wParam, lParam);
    switch (id) {
      case kRealTime: OnBnClickedRealtimeUpdate(); return TRUE;
      case kDefaults: OnBnClickedButtonDefaults(); return TRUE;
      case kApply: OnBnClickedExposureApply(); return TRUE;
      case kLoad: OnBnClickedLoadExposure(); return TRUE;
      case kSave: OnBnClickedSaveExposure(); return TRUE;
      case kLock: OnBnClickedLockToneOperator(); return TRUE;
    }
    return handled;
  }
  if (code == EN_KILLFOCUS) {
    if (id == kIndirect) {
      // Without real-time update the indirect light waits for the next apply or other change.
      if (::IsDlgButtonChecked(m_hWnd, kRealTime) == BST_CHECKED) SetDocumentExposure();
      return TRUE;
    }
    // These fields are written on leaving them even without real-time update; SetDocumentExposure
    // then stores the values but announces nothing.
    if (id == kBrightness || id == kBackground || id == kContrast || id == kResidual) {
      SetDocumentExposure();
      return TRUE;
    }
  }
  // Notification codes repeat between control classes, so the code alone does not identify the
  // combo box; the id has to match too.
  if (code == CBN_SELCHANGE && id == kToneOperator) {
    SetDocumentExposure();
    return TRUE;
  }
  return COV4RaytraceManagerSection::OnCommand(wParam, lParam);
}

void COV4RaytraceManagerExposureSection::OnBnClickedRealtimeUpdate() {
  const BOOL checked = ::IsDlgButtonChecked(m_hWnd, kRealTime) == BST_CHECKED;
  SetUserDWORDValue(kRealTimeValue, checked ? 1 : 0);
  m_iRealTime = checked ? 1 : 0;
  // Switching the box on writes the fields at once, which also catches up on an indirect light
  // edit that was waiting. Switching it off only stores the choice.
  if (checked) SetDocumentExposure();
}

void COV4RaytraceManagerExposureSection::OnBnClickedButtonDefaults() {
  if (!g_pOV4 || g_pOV4->SpecialViewLoaded()) return;
  if (COV4View* view = current_view()) {
    view->SetBrightness(0.0f);
    view->SetBackground(1.0f);
    view->SetContrast(0.5f);
    view->SetIndirect(1.0f);
    // Operator 1 appears as entry 0 of the list.
    view->SetToneOperator(1);
    view->SaveCurrentRaytraceSettings();
    // Reads the values back from the view, so the members and controls match it before the sinks
    // are told.
    SetExposureFromDocument();
  }
  // The residual is the drawing's radiosity ambient, not an exposure default: it stays.
  announce_settings_changed();
}

void COV4RaytraceManagerExposureSection::OnBnClickedExposureApply() {
  SetDocumentExposure();
  // With real-time update on the change has been announced already.
  if (::IsDlgButtonChecked(m_hWnd, kRealTime) != BST_CHECKED) announce_settings_changed();
}

// In AutoCAD's command syntax the underscore selects the untranslated command name, the dot the
// built-in definition, and the trailing space acts as Enter. Without the space the command would
// wait on the command line.
void COV4RaytraceManagerExposureSection::OnBnClickedLoadExposure() { SendCommandToAcad(u"_.ov4_LoadExposure "); }

void COV4RaytraceManagerExposureSection::OnBnClickedSaveExposure() { SendCommandToAcad(u"_.ov4_SaveExposure "); }

void COV4RaytraceManagerExposureSection::OnBnClickedLockToneOperator() {
  COV4View* view = current_view();
  if (!view || !current_doc()) return;
  // Only the view's flag is set here. The other controls are enabled or disabled by
  // EnableDisableControls, which runs when the announcement reaches this section and refreshes it.
  view->SetToneOperatorLocked(m_lock.GetCheck() ? 1 : 0);
  announce_settings_changed();
}

// ---- Notifications ------------------------------------------------------------------------------

void COV4RaytraceManagerExposureSection::RefreshUnlessRendering() {
  // During a rendering of the current document the displayed values are left alone.
  if (current_document() != rendering_document()) SetExposureFromDocument();
}

void COV4RaytraceManagerExposureSection::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject*) {}
void COV4RaytraceManagerExposureSection::OnDocumentChange(AcApDocument*) { RefreshUnlessRendering(); }
void COV4RaytraceManagerExposureSection::OnDocumentCreated(AcApDocument*) { RefreshUnlessRendering(); }
void COV4RaytraceManagerExposureSection::OnRaytraceSettingsChanged(AcApDocument*) { RefreshUnlessRendering(); }
void COV4RaytraceManagerExposureSection::OnRenderingStateChanged() { RefreshUnlessRendering(); }

void COV4RaytraceManagerExposureSection::OnWalkaboutViewUpdated(AcApDocument*) {
  // A refresh rebuilds the tone list and rewrites every field, so updates are ignored while the
  // walkabout movement lasts.
  if (g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag()) return;
  RefreshUnlessRendering();
}

void COV4RaytraceManagerExposureSection::OnDocumentActivated(AcApDocument*) {
  // Adjusts the enabled states only; OnDocumentChange is what reloads the values.
  if (current_document() != rendering_document()) EnableDisableControls();
}

void COV4RaytraceManagerExposureSection::OnRenderingStarted(AcApDocument*) {
  // Calls the refresh directly, since RefreshUnlessRendering would skip it when the current
  // document is the one now rendering. The second call still updates the controls if the refresh
  // returned early.
  SetExposureFromDocument();
  EnableDisableControls();
}

// Direct as well, so the values are reloaded even if the finished document still counts as
// rendering at this moment.
void COV4RaytraceManagerExposureSection::OnRenderingEnded(AcApDocument*) { SetExposureFromDocument(); }

// Control notifications have no entries here because OnCommand dispatches them itself.
BEGIN_MESSAGE_MAP(COV4RaytraceManagerExposureSection, COV4RaytraceManagerSection)
  ON_WM_SIZE()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
