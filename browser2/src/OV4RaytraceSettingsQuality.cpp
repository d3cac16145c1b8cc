// The render settings sheet's quality page.
#include <browser2/OV4RaytraceSettingsQuality.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4AdvancedRenderSettingsDLG.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4RaytraceSettingsDlg.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include "acdocman.h"
#include <win32/prsht.h>
#include "ov3objects/document.h"

namespace {

// Edits a drawing's render quality settings on one page of a property sheet. ReadValues copies the
// settings from the sheet's view, its document and the drawing's storage object into members, and
// DisplayCurrentValues pushes the members into the controls. While the page is open, clicks change
// members, and EnableDisableControls works out from them which controls can be used. OnOK runs the
// other way, from the controls through the members to view, document and storage. Quality levels
// run from 1 to 5, and the button of a level sits at index level - 1, so level 3 is kHigh.
constexpr int kQualityRadios[5] = {COV4RaytraceSettingsQuality::kLow, COV4RaytraceSettingsQuality::kMedium,
                                   COV4RaytraceSettingsQuality::kHigh, COV4RaytraceSettingsQuality::kVeryHigh,
                                   COV4RaytraceSettingsQuality::kExtremelyHigh};

}  // namespace

COV4RaytraceSettingsQuality::COV4RaytraceSettingsQuality() : CPropertyPage(OV4_RAYTRACE_SETTINGS_QUALITY_TEMPLATE) {
  m_psp.dwFlags |= PSP_HASHELP;  // the sheet's Help button opens its topic
}

// Null while the page has no sheet; ReadValues and OnOK then return without touching anything.
COV4View* COV4RaytraceSettingsQuality::View() const { return m_pSheet ? m_pSheet->GetView() : nullptr; }

// May be called before the page has a window: the flag is kept, EnableDisableControls returns at
// once, and OnInitDialog applies the flag later through DisplayCurrentValues.
void COV4RaytraceSettingsQuality::EnableFocalDistance(BOOL enable) {
  m_bFocalDistanceEnabled = enable;
  EnableDisableControls();
}

// This flag does more than grey the edit: ReadValues loads the residual and OnOK stores it only
// while the flag is set.
void COV4RaytraceSettingsQuality::EnableTargetResidual(BOOL enable) {
  m_bTargetResidualEnabled = enable;
  EnableDisableControls();
}

void COV4RaytraceSettingsQuality::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  // The edits are bound as control objects only, so UpdateData does not carry their numbers.
  // DisplayCurrentValues and UpdateVariablesFromDisplay move those by hand, while the check boxes
  // below travel with UpdateData.
  DDX_Control(dx, kReflectionBounces, m_editReflectionBounces);
  DDX_Control(dx, kRefractionBounces, m_editRefractionBounces);
  DDX_Control(dx, kRadiositySteps, m_editRadiositySteps);
  DDX_Control(dx, kNoise, m_editNoise);
  DDX_Control(dx, kFocalDistance, m_editFocalDistance);
  DDX_Control(dx, kFStop, m_editFStop);
  DDX_Control(dx, kTargetResidual, m_editTargetResidual);
  DDX_Control(dx, kColorBleed, m_editColorBleed);
  DDX_Check(dx, kDepthOfField, m_bDepthOfField);
  DDX_Check(dx, kRecalculateLights, m_bRecalculateLights);
  DDX_Check(dx, kSoftShadows, m_bSoftShadows);
  DDX_Check(dx, kUseRadiosity, m_bUseRadiosity);
  DDX_Check(dx, kSimple, m_bSimple);
  DDX_Check(dx, kAutoAntialias, m_bAutoAntialias);
}

BOOL COV4RaytraceSettingsQuality::OnInitDialog() {
  // Must come first: the base class runs DoDataExchange, which attaches the edit objects to their
  // windows, and the Setup calls below need them attached.
  CPropertyPage::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  if (HWND hidden = ::GetDlgItem(m_hWnd, kAutoAntialias)) ::ShowWindow(hidden, SW_HIDE);
  m_editReflectionBounces.Setup(0, 20, 1, nullptr);
  m_editRefractionBounces.Setup(0, 20, 1, nullptr);
  m_editNoise.Setup(0.0, 0.25, 0.01, 3, nullptr, false);
  m_editRadiositySteps.Setup(1, 100000, 1, nullptr);
  m_editColorBleed.Setup(0.0, 1.0, 0.1, 3, nullptr, false);
  m_editTargetResidual.Setup(0.0, 100.0, 1.0, 0, u"%", false);
  m_editFocalDistance.Setup(0.001, 100000.0, 1.0, 3, nullptr, false);
  m_editFocalDistance.SetUseAcadUnits(TRUE);
  m_editFStop.Setup(1.0, 32.0, 1.0, 3, nullptr, false);
  // The values come after the Setup calls, so that each edit is configured before it receives its
  // first number.
  ReadValues();
  DisplayCurrentValues();
  return TRUE;
}

void COV4RaytraceSettingsQuality::ReadValues() {
  COV4View* view = View();
  if (!view) return;
  const int flags = view->RaytraceFlags();
  // Bits 0x20, 0x40 and 0x4000 are read inverted: a set bit means off. With flags 0x30, soft
  // shadows are on (0x10) and blurry reflections off (0x20), while blurry refractions and caustics
  // are on because their bits are clear.
  m_bBlurryReflections = (flags & 0x20) == 0;
  m_bBlurryRefractions = (flags & 0x40) == 0;
  m_bDepthOfField = (flags & 0x80) != 0;
  m_bRecalculateLights = (flags & 0x400) != 0;
  m_bSoftShadows = (flags & 0x10) != 0;
  m_bCaustics = (flags & 0x4000) == 0;
  m_iReflectionBounces = view->MaxReflectionBounces();
  m_iRefractionBounces = view->MaxRefractionBounces();
  m_dNoise = view->Jitter();
  m_dFocalDistance = view->FocalDistance();
  m_dFStop = view->FStop();
  m_iReflectionSamples = view->ReflectionSamples();
  m_iRefractionSamples = view->RefractionSamples();
  m_dReflectionJitter = view->ReflectionJitter();
  m_dRefractionJitter = view->RefractionJitter();
  m_iQualityLevel = view->QualityLevel();
  if (COv3Doc* doc = view->Document()) {
    // One number feeds two boxes, so at most one of them is ticked after reading; a method other
    // than 1 or 2 leaves both clear. Without a document these four members keep their earlier
    // values.
    m_bUseRadiosity = doc->RenderMethod() == 1;
    m_bSimple = doc->RenderMethod() == 2;
    m_iRadiositySteps = doc->RadiositySteps();
    m_dColorBleed = doc->ColorBleed();
  }
  // Shown as 0 when the residual is disabled or there is no storage object. OnOK does not write
  // the residual while it is disabled, so this 0 does not replace the stored value then.
  m_dTargetResidual = 0.0;
  if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr) {
    if (m_bTargetResidualEnabled) m_dTargetResidual = storage->RadiosityTargetResidual();
    m_bAutoAntialias = storage->GetAutoAntiAliasSensitivity();
    // The storage object is handed out open and has to be closed on the way out, here as in OnOK.
    storage->close();
  }
}

// Reloads from the view, document and storage, so edits on the page that OnOK has not yet stored
// are replaced.
void COV4RaytraceSettingsQuality::Refresh() {
  if (!m_hWnd) return;
  ReadValues();
  DisplayCurrentValues();
}

void COV4RaytraceSettingsQuality::DisplayCurrentValues() {
  if (!m_hWnd) return;
  // Sends the check box members to the screen; the radio buttons and the edits follow separately
  // because DoDataExchange does not transfer them.
  UpdateData(FALSE);
  for (int level = 1; level <= 5; ++level)
    ::CheckDlgButton(m_hWnd, kQualityRadios[level - 1], m_iQualityLevel == level ? BST_CHECKED : BST_UNCHECKED);
  m_editReflectionBounces.SetValue(m_iReflectionBounces, false);
  m_editRefractionBounces.SetValue(m_iRefractionBounces, false);
  m_editNoise.SetValue(m_dNoise, false);
  m_editFocalDistance.SetValue(m_dFocalDistance, false);
  m_editFStop.SetValue(m_dFStop, false);
  m_editRadiositySteps.SetValue(m_iRadiositySteps, false);
  m_editColorBleed.SetValue(m_dColorBleed, false);
  m_editTargetResidual.SetValue(m_dTargetResidual, false);
  EnableDisableControls();
}

// Brings the members up to date with the check boxes and edits. The quality level is not read
// here, since OnQuality already sets it on each click.
void COV4RaytraceSettingsQuality::UpdateVariablesFromDisplay() {
  if (!m_hWnd) return;
  UpdateData(TRUE);
  // An edit that shows no number keeps the value it had.
  if (!m_editReflectionBounces.IsIndeterminate()) m_iReflectionBounces = m_editReflectionBounces.GetValue();
  if (!m_editRefractionBounces.IsIndeterminate()) m_iRefractionBounces = m_editRefractionBounces.GetValue();
  if (!m_editNoise.IsIndeterminate()) m_dNoise = m_editNoise.GetValue();
  if (!m_editFocalDistance.IsIndeterminate()) m_dFocalDistance = m_editFocalDistance.GetValue();
  if (!m_editFStop.IsIndeterminate()) m_dFStop = m_editFStop.GetValue();
  if (!m_editRadiositySteps.IsIndeterminate()) m_iRadiositySteps = m_editRadiositySteps.GetValue();
  if (!m_editColorBleed.IsIndeterminate()) m_dColorBleed = m_editColorBleed.GetValue();
  if (!m_editTargetResidual.IsIndeterminate()) m_dTargetResidual = m_editTargetResidual.GetValue();
}

void COV4RaytraceSettingsQuality::EnableDisableControls() {
  if (!m_hWnd) return;
  // Only levels 1 and 2 lock the detail controls; any other number, including one outside 1 to 5,
  // leaves them open.
  const BOOL fine = m_iQualityLevel != 1 && m_iQualityLevel != 2;
  // The simple method overrides radiosity: with both boxes ticked the radiosity controls stay
  // grey, matching the choice OnOK makes.
  const BOOL radiosity = m_bUseRadiosity && !m_bSimple;
  auto enable = [this](int id, BOOL on) {
    // An id that is not in the dialog template is skipped.
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on ? TRUE : FALSE);
  };
  enable(kUseRadiosity, !m_bSimple);
  for (int id : {int(kSoftShadows), int(kDepthOfField), 4324, 4325, 4334}) enable(id, fine);
  enable(8021, fine && m_bSoftShadows);
  for (int id : {8022, int(kFStop)}) enable(id, fine && m_bDepthOfField);
  // Three conditions must hold together. At level 4 with depth of field ticked, the focal distance
  // still stays grey until EnableFocalDistance has been called with TRUE.
  for (int id : {8023, int(kFocalDistance)}) enable(id, fine && m_bDepthOfField && m_bFocalDistanceEnabled);
  for (int id : {8144, 8143, int(kRadiositySteps), int(kColorBleed), int(kRecalculateLights)}) enable(id, radiosity);
  for (int id : {int(kTargetResidual), 8147}) enable(id, radiosity && m_bTargetResidualEnabled);
}

void COV4RaytraceSettingsQuality::OnQuality(int level) {
  m_iQualityLevel = level;
  EnableDisableControls();
}

BOOL COV4RaytraceSettingsQuality::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Notifications other than clicks, such as changes in an edit, go to the base class.
  if (HIWORD(wParam) != BN_CLICKED) return CPropertyPage::OnCommand(wParam, lParam);
  const int id = LOWORD(wParam);
  for (int level = 1; level <= 5; ++level)
    if (id == kQualityRadios[level - 1]) {
      OnQuality(level);
      return TRUE;
    }
  switch (id) {
    case kSoftShadows:
      // The member is flipped rather than read from the box, so it has to agree with the box
      // before the click. DisplayCurrentValues and UpdateVariablesFromDisplay keep the two in
      // step.
      m_bSoftShadows = !m_bSoftShadows;
      EnableDisableControls();
      return TRUE;
    case kDepthOfField:
      m_bDepthOfField = !m_bDepthOfField;
      EnableDisableControls();
      return TRUE;
    case kUseRadiosity:
    case kSimple:
    case kAutoAntialias:
      // Here the boxes are read back from the screen, because the radiosity and simple states
      // together decide which controls are enabled.
      UpdateVariablesFromDisplay();
      EnableDisableControls();
      return TRUE;
    case kAdvanced:
      OnButtonAdvanced();
      return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void COV4RaytraceSettingsQuality::OnButtonAdvanced() {
  // Pending input has to reach the members first, or the DisplayCurrentValues call at the end
  // would overwrite what the user has typed.
  UpdateVariablesFromDisplay();
  COV4AdvancedRenderSettingsDLG dialog(nullptr);
  dialog.m_bCaustics = m_bCaustics;
  dialog.m_bBlurryReflections = m_bBlurryReflections;
  dialog.m_bBlurryRefractions = m_bBlurryRefractions;
  dialog.m_dReflectionJitter = m_dReflectionJitter;
  dialog.m_dRefractionJitter = m_dRefractionJitter;
  dialog.m_iReflectionSamples = m_iReflectionSamples;
  dialog.m_iRefractionSamples = m_iRefractionSamples;
  INT_PTR answer;
  {
    // The override lives in its own block so that it ends as soon as the dialog closes, before the
    // page goes on.
    COV4ResourceOverride localized(true);
    answer = dialog.DoModal();
  }
  // The dialog works on copies, so any other answer leaves the members as they were.
  if (answer == IDOK) {
    m_bCaustics = dialog.m_bCaustics;
    m_bBlurryReflections = dialog.m_bBlurryReflections;
    m_bBlurryRefractions = dialog.m_bBlurryRefractions;
    m_dReflectionJitter = dialog.m_dReflectionJitter;
    m_dRefractionJitter = dialog.m_dRefractionJitter;
    m_iReflectionSamples = dialog.m_iReflectionSamples;
    m_iRefractionSamples = dialog.m_iRefractionSamples;
  }
  DisplayCurrentValues();
}

void COV4RaytraceSettingsQuality::OnOK() {
  COV4View* view = View();
  if (!m_hWnd || !view) return;
  UpdateVariablesFromDisplay();
  view->SetMaxReflectionBounces(m_iReflectionBounces);
  view->SetMaxRefractionBounces(m_iRefractionBounces);
  view->SetFocalDistance(m_dFocalDistance);
  view->SetFStop(float(m_dFStop));
  view->SetJitter(float(m_dNoise));
  view->SetReflectionSamples(m_iReflectionSamples);
  view->SetRefractionSamples(m_iRefractionSamples);
  view->SetReflectionJitter(float(m_dReflectionJitter));
  view->SetRefractionJitter(float(m_dRefractionJitter));
  // Each bit is written with the sense it was read with.
  view->SetRaytraceFlagBits(0x10, m_bSoftShadows ? 0 : 1);
  // For a ticked box the second argument is 0 where ReadValues takes a set bit as on (0x80), and 1
  // where it takes a clear bit as on (0x20). A change of sense has to be made in both methods.
  view->SetRaytraceFlagBits(0x80, m_bDepthOfField ? 0 : 1);
  view->SetRaytraceFlagBits(0x20, m_bBlurryReflections ? 1 : 0);
  view->SetRaytraceFlagBits(0x40, m_bBlurryRefractions ? 1 : 0);
  view->SetRaytraceFlagBits(0x4000, m_bCaustics ? 1 : 0);
  view->SetRaytraceFlagBits(0x400, m_bRecalculateLights ? 0 : 1);
  view->SetQualityLevel(m_iQualityLevel);
  if (COv3Doc* doc = view->Document()) {
    // Simple wins over radiosity: with both ticked, 2 is stored, and the next ReadValues shows
    // only the simple box ticked.
    doc->SetRenderMethod(m_bSimple ? 2 : m_bUseRadiosity ? 1 : 0);
    doc->SetRadiositySteps(m_iRadiositySteps);
    doc->SetColorBleed(float(m_dColorBleed));
  }
  // The document is locked before the storage object is opened for writing. If the lock fails, the
  // view and document settings above are already set and only the stored values are left out.
  CAcadDocLock lock;
  if (lock.Failed() || !g_pOV4) return;
  if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE)) {
    // The object has to be raised to write access before its setters run; if that is refused, it
    // is still closed below.
    if (storage->upgradeOpen() == Acad::eOk) {
      if (m_bTargetResidualEnabled) storage->SetRadiosityTargetResidual(m_dTargetResidual);
      storage->SetAutoAntiAliasSensitivity(m_bAutoAntialias);
    }
    storage->close();
  }
}

LRESULT COV4RaytraceSettingsQuality::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The help request is answered here and does not reach the base class.
  if (message == WM_HELP) {
    ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_detailed_render_settings"));
    return TRUE;
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}
