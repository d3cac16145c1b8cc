// The walkabout manager's lighting analysis section.
#include <browser2/OV4RenderPreviewManagerAnalysisSection.h>

#include <browser2/OV4.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RenderPreviewWindow.h>
#include <browser2/Utility.h>

#include "acdocman.h"
#include "ov3objects/radiosity_display.h"

using AS = COV4RenderPreviewManagerAnalysisSection;

// Shows and edits the light range covered by the walkabout window's pseudocolour display. The
// display object keeps both ends of that range as fractions of a reference maximum, while the
// edits show them multiplied by it, so reading and writing both go through Reference(). The
// display is looked up again whenever it is needed; without one the section is disabled and edits
// do nothing. A user's change is checked, written to the display and then announced to the event
// sinks, while a refused one is replaced by the stored values.
const int AS::kLabels[4] = {8321, 8319, 8317, 8318};

namespace {


// Null without the application, a drawing or a layout control, and also when the preview view is
// of another class, since the dynamic_cast then fails.
COV4RenderPreviewWindow* walkabout_window(AcApDocument* doc) {
  COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
  return control ? dynamic_cast<COV4RenderPreviewWindow*>(control->GetRenderPreviewView(TRUE)) : nullptr;
}

}  // namespace

AS::COV4RenderPreviewManagerAnalysisSection(CWnd* parent)
    : COV4RaytraceManagerSection(OV4_WALKABOUT_ANALYSIS_SECTION_TEMPLATE, parent) {}

// The window is destroyed here because the control members attached to its children are still
// alive; they go after this body.
AS::~COV4RenderPreviewManagerAnalysisSection() {
  if (m_hWnd) DestroyWindow();
}

void AS::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  DDX_Control(dx, kMinimum, m_minimum);
  DDX_Control(dx, kMaximum, m_maximum);
  DDX_Control(dx, kMeter, m_meter);
  DDX_Control(dx, kQuantity, m_quantity);
}

BOOL AS::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  RegisterEventSink(nullptr);
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  // The meter is for reading only; its value arrives through OnLightingAnalysisMeterChanged().
  m_meter.EnableWindow(FALSE);
  for (CNKTRealNumberEdit* edit : {&m_minimum, &m_maximum, &m_meter}) {
    edit->SetDecimalPlaces(3);
    edit->SetIncrement(1.0);
    // A refused end is put back while the edit is still handing in what was typed.
    edit->SetAcceptValuesWhileCommitting(true);
  }
  // The position in this list is used directly as the display's pseudocolour mode, so the order of
  // the two strings matters: Reference() takes 0 as illuminance and 1 as luminance.
  m_quantity.ResetContent();
  m_quantity.AddString(OV4Text(25341));
  m_quantity.AddString(OV4Text(25342));
  m_quantity.SetCurSel(0);
  return TRUE;
}

void AS::ArrangeControls(BOOL record) {
  // A control's number is its place in this sequence, so recording and moving must run through the
  // same order: the labels get 0 to 3, the list 4 and the reset button 9.
  int index = 0;
  auto arrange = [&](int id, int left, int right, BOOL keepTop, BOOL keepBottom) {
    if (record) RecordControl(UINT(id), left, keepTop, right, keepBottom, 0, index);
    else MoveControl(UINT(id), left, keepTop, right, keepBottom, 0, index);
    ++index;
  };
  for (int id : kLabels) arrange(id, -1, -1, TRUE, FALSE);
  arrange(kQuantity, -1, -1, TRUE, FALSE);
  arrange(kUnits, -1, -3, TRUE, FALSE);
  for (int id : {int(kMinimum), int(kMaximum), int(kMeter)}) arrange(id, 0, -1, TRUE, FALSE);
  arrange(kReset, -1, -1, FALSE, TRUE);
}

BOOL AS::OnHelpInfo(HELPINFO* info) {
  ShowHelpTopic(CString(u"Information/info_analyze_lighting"));
  return CWnd::OnHelpInfo(info);
}

void AS::OnShowWindow(BOOL show, UINT status) {
  COV4RaytraceManagerSection::OnShowWindow(show, status);
  if (show) DisplayCurrentValues();
}

// ---- The scale ----------------------------------------------------------------------------------

COv3RadiosityDisplay* AS::Display() {
  COV4RenderPreviewWindow* window = walkabout_window(curDoc());
  return window ? window->GetRadiosityDisplay() : nullptr;
}

float AS::Reference(COv3RadiosityDisplay* display) {
  return display->PseudocolorDisplayMode() != 0 ? display->MaxLuminance() : display->MaxIlluminance();
}

void AS::AnnounceScale() {
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnLightingAnalysisScaleChanged(curDoc());
}

void AS::DisplayCurrentValues() {
  if (!m_hWnd || !curDoc()) return;
  COv3RadiosityDisplay* display = Display();
  if (!display) {
    EnableWindow(FALSE);
    return;
  }
  EnableWindow(TRUE);
  // Selecting from code sends no CBN_SELCHANGE, so this does not lead back into
  // OnVariableChanged().
  m_quantity.SetCurSel(display->PseudocolorDisplayMode());
  const float reference = Reference(display);
  // With a reference of 500, stored ends of 0.2 and 0.8 are shown as 100 and 400.
  m_maximum.SetValue(display->MaxDisplayedLighting() * reference, true);
  m_minimum.SetValue(display->MinDisplayedLighting() * reference, true);
}

void AS::OnVariableChanged() {
  COv3RadiosityDisplay* display = Display();
  if (!display) return;
  // The typed numbers belong to the mode they were shown in, so the reference is taken before the
  // new mode is set below. With a reference of 500, a typed 250 becomes 0.5.
  const float reference = Reference(display);
  float minimum = display->MinDisplayedLighting(), maximum = display->MaxDisplayedLighting();
  // Without a solution's maximum no typed value can be made a fraction of it.
  if (reference > 0.0f) {
    if (!m_minimum.IsIndeterminate()) minimum = float(m_minimum.GetValue()) / reference;
    if (!m_maximum.IsIndeterminate()) maximum = float(m_maximum.GetValue()) / reference;
  }
  // Equal ends are refused as well. Nothing has been written at this point, so the redisplay
  // brings back the old ends and the old list choice.
  if (maximum <= minimum) {
    DisplayCurrentValues();
    return;
  }
  display->SetMinDisplayedLighting(minimum);
  display->SetMaxDisplayedLighting(maximum);
  // GetCurSel() gives -1 when nothing is selected, which is stored as mode 0.
  display->SetPseudocolorDisplayMode(m_quantity.GetCurSel() > 0 ? m_quantity.GetCurSel() : 0);
  AnnounceScale();
}

void AS::OnButtonResetScale() {
  COv3RadiosityDisplay* display = Display();
  if (!display) return;
  // The ends are fractions, so 1 and 0 span the range from zero to the whole reference; the chosen
  // quantity stays.
  display->SetMaxDisplayedLighting(1.0f);
  display->SetMinDisplayedLighting(0.0f);
  DisplayCurrentValues();
  AnnounceScale();
}

BOOL AS::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id == kReset) {
    OnButtonResetScale();
    return TRUE;
  }
  if (code == EN_KILLFOCUS && (id == kMinimum || id == kMaximum || id == kMeter)) {
    OnVariableChanged();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kQuantity) {
    OnVariableChanged();
    // The stored fractions are now shown against the new quantity's reference, so the numbers in
    // the edits change although the fractions do not.
    DisplayCurrentValues();
    return TRUE;
  }
  return COV4RaytraceManagerSection::OnCommand(wParam, lParam);
}

// ---- Notifications ------------------------------------------------------------------------------

void AS::OnLightingAnalysisScaleChanged(AcApDocument*) {}

void AS::OnLightingAnalysisMeterChanged(AcApDocument* doc, float value) {
  if (!doc || !walkabout_window(doc) || !m_hWnd) return;
  // The reading is shown as received, without the scaling by Reference() that the two ends need.
  m_meter.SetValue(value, true);
  DisplayCurrentValues();
}

BEGIN_MESSAGE_MAP(COV4RenderPreviewManagerAnalysisSection, COV4RaytraceManagerSection)
  ON_WM_SHOWWINDOW()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
