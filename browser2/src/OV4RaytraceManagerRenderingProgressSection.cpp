// The rendering progress section: driven by the rendering notifications, it shows the rendering
// drawing, the bar, the elapsed time and an estimate of the time left that counts down between
// reports on a half-second timer.
#include <acdocman.h>
#include <browser2/FileMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4RaytraceManagerRenderingProgressSection.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/Utility.h>
#include <win32/commctrl.h>

#include "ov3objects/document.h"

#include <cstring>

namespace {

constexpr UINT kTemplate = 12088;
constexpr int kDocumentText = 2921, kLabel = 2640, kElapsed = 2681, kPhase = 2650, kRemaining = 2691, kBar = 2491;

// Gives an empty string when there is no g_pOV4, so callers can format the result without a test.
CString text_of(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

COV4View* view_of(AcApDocument* doc) {
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  return manager && doc ? manager->GetViewForDocument(doc) : nullptr;
}

COV4Doc* render_doc_of(AcApDocument* doc) {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}

AcApDocument* rendering_document() { return g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr; }

}  // namespace

// Formats a span as days:hours:minutes:seconds, so 93784 seconds become 1:02:03:04. A negative
// span, possible when the clock is set back, is shown as zero.
CString OV4FormatTimeSpan(__time64_t seconds) {
  if (seconds < 0) seconds = 0;
  const long long days = seconds / 86400;
  const int hours = int(seconds / 3600 % 24), minutes = int(seconds / 60 % 60), secs = int(seconds % 60);
  char text[64];
  snprintf(text, sizeof text, "%lld:%02d:%02d:%02d", days, hours, minutes, secs);
  return CString(text);
}

COV4RaytraceManagerRenderingProgressSection::COV4RaytraceManagerRenderingProgressSection(CWnd* parent)
    : COV4RaytraceManagerSection(kTemplate, parent) {}

COV4RaytraceManagerRenderingProgressSection::~COV4RaytraceManagerRenderingProgressSection() {
  delete m_pStartTime;
  // The window goes first so that no timer or notification reaches a half-destroyed section.
  if (m_hWnd) DestroyWindow();
}

void COV4RaytraceManagerRenderingProgressSection::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  DDX_Control(dx, kDocumentText, m_document);
  DDX_Control(dx, kLabel, m_label);
  DDX_Control(dx, kElapsed, m_elapsed);
  DDX_Control(dx, kPhase, m_phase);
  DDX_Control(dx, kRemaining, m_remaining);
  DDX_Control(dx, kBar, m_progress);
}

BOOL COV4RaytraceManagerRenderingProgressSection::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  RegisterEventSink(nullptr);
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  m_progress.SetPos(0);
  // The range matches the whole percentages that the progress handlers pass to SetPos.
  m_progress.SetRange(0, 100);
  EnableDisableControls();
  return TRUE;
}

void COV4RaytraceManagerRenderingProgressSection::ArrangeControls(BOOL record) {
  // id, left edge, right edge: -1 fixed left / following right, -3 moving by half the growth.
  static const int kLayout[6][3] = {{kDocumentText, -1, -1}, {kLabel, -1, -3},    {kElapsed, -3, -1},
                                    {kPhase, -1, -3},        {kRemaining, -3, -1}, {kBar, -1, -1}};
  // The index i ties a recorded control to its later move, so both passes use the same table
  // order.
  for (int i = 0; i < 6; ++i) {
    if (record) RecordControl(UINT(kLayout[i][0]), kLayout[i][1], TRUE, kLayout[i][2], FALSE, 0, i);
    else MoveControl(UINT(kLayout[i][0]), kLayout[i][1], TRUE, kLayout[i][2], FALSE, 0, i);
  }
}

void COV4RaytraceManagerRenderingProgressSection::show(CStatic& label, const CString& text) {
  // The layout refits labels from their full texts, so the full text changes with the label.
  SetFullText(UINT(label.GetDlgCtrlID()), text);
  label.SetWindowText(text);
}

// The texts and the bar are enabled while any drawing renders and disabled otherwise.
void COV4RaytraceManagerRenderingProgressSection::EnableDisableControls() {
  if (!m_hWnd) return;
  const BOOL enable = rendering_document() != nullptr;
  for (int id : {kDocumentText, kLabel, kElapsed, kPhase, kRemaining, kBar})
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, enable);
}

// Leaves the controls alone while the current drawing renders; OnRenderingStarted and
// OnRenderingEnded switch them directly.
void COV4RaytraceManagerRenderingProgressSection::EnableUnlessRenderingCurrent() {
  if (curDoc() != rendering_document()) EnableDisableControls();
}

// ---- Notifications ------------------------------------------------------------------------------

void COV4RaytraceManagerRenderingProgressSection::OnRenderingStarted(AcApDocument*) {
  EnableDisableControls();
  delete m_pStartTime;
  // The start time has to be set before DisplayTimerValues, which subtracts it from the present
  // time. The old value is deleted first because a render may follow an earlier one.
  m_pStartTime = new __time64_t(_time64(nullptr));
  // A fraction of 0 also starts the half-second timer, so this call sets the clock running.
  DisplayTimerValues(0.0f);
  if (CWnd* holder = GetParent())
    if (auto* scrolling = dynamic_cast<CNKTExpandingScrollingDialog*>(holder)) scrolling->ExpandSection(SectionIndex(), TRUE);
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

void COV4RaytraceManagerRenderingProgressSection::OnRenderingEnded(AcApDocument*) {
  // Stops the countdown; the elapsed time keeps its last text.
  if (m_hWnd) KillTimer(OV4_PROGRESS_TIMER);
  DisplayCurrentRenderDocument();
  if (g_pOV4) g_pOV4->EndModelessHandler();
  EnableDisableControls();
}

void COV4RaytraceManagerRenderingProgressSection::OnDocumentChange(AcApDocument*) { EnableUnlessRenderingCurrent(); }
void COV4RaytraceManagerRenderingProgressSection::OnDocumentCreated(AcApDocument*) { EnableUnlessRenderingCurrent(); }
void COV4RaytraceManagerRenderingProgressSection::OnRaytraceSettingsChanged(AcApDocument*) {
  EnableUnlessRenderingCurrent();
}
void COV4RaytraceManagerRenderingProgressSection::OnRenderingStateChanged() { EnableUnlessRenderingCurrent(); }

void COV4RaytraceManagerRenderingProgressSection::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject*) {
  // Movement in the walkabout view can change the database continually, so those changes are
  // ignored.
  if (g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag()) return;
  EnableUnlessRenderingCurrent();
}

void COV4RaytraceManagerRenderingProgressSection::OnWalkaboutViewUpdated(AcApDocument*) {
  if (g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag()) return;
  EnableUnlessRenderingCurrent();
}

void COV4RaytraceManagerRenderingProgressSection::OnRaytraceProgress(UINT_PTR code, LONG_PTR value) {
  if (!m_hWnd) return;
  // The value carries the bits of a 32-bit float.
  const uint32_t bits = uint32_t(value);
  float fraction;
  std::memcpy(&fraction, &bits, sizeof fraction);
  // The conversion truncates, so 0.999 shows as 99 and 100 is not reached early.
  const int percent = int(fraction * 100.0f);
  switch (code) {
    case 1: {
      // A progress report of nothing done yet carries no news; the phase codes below act on
      // whatever value comes with them, so a phase that starts at 0 still resets the bar.
      if (fraction == 0.0f) return;
      DisplayCurrentRenderDocument();
      COV4RenderingServer* server = g_pOV4 ? g_pOV4->GetRenderingServer() : nullptr;
      CString text;
      // The text reads as percentage, label and pass out of 3. Without a rendering server the pass
      // is shown as 0.
      text.Format(u"%d%% - %s %d/3", percent, LPCWSTR(text_of(20005)), server ? server->CurrentPass() : 0);
      m_progress.SetWindowText(text);
      m_progress.SetPos(percent);
      if (g_pOV4) g_pOV4->SetRegistryProgress(percent);
      DisplayTimerValues(fraction);
      break;
    }
    // The bar is filled whatever fraction came with this code.
    case 2:
      m_progress.SetWindowText(u"");
      m_progress.SetPos(100);
      if (g_pOV4) g_pOV4->SetRegistryProgress(100);
      break;
    // These codes empty the bar and its text but leave the start time alone, so the elapsed time
    // runs on.
    case 3:
    case 100:
    case 200:
      m_progress.SetPos(0);
      m_progress.SetWindowText(u"");
      if (g_pOV4) g_pOV4->SetRegistryProgress(0);
      break;
    default:
      break;
  }
}

// Handles radiosity steps, where the status is a pointer to a step record. A null record or a
// total below 1 is ignored, which also prevents the division by zero below.
void COV4RaytraceManagerRenderingProgressSection::OnRadiosityProgress(UINT_PTR code, LONG_PTR status) {
  const auto* info = reinterpret_cast<const _OV3_RAD_CB_INFO*>(status);
  if (!m_hWnd || !info || info->steps_total < 1) return;
  // Three steps of 12 give 0.25, so the bar stands at 25.
  const float fraction = float(info->steps_done) / float(info->steps_total);
  const int percent = int(fraction * 100.0f);
  CString text;
  text.Format(u"%s: %d/%d", LPCWSTR(text_of(20012)), info->steps_done, info->steps_total);
  // Code 100 restarts the clock, so the elapsed time is counted from here and not from
  // OnRenderingStarted.
  if (code == 100) {
    delete m_pStartTime;
    m_pStartTime = new __time64_t(_time64(nullptr));
    DisplayTimerValues(0.0f);
  } else if (code >= 1001 && code <= 1003) {
    // Two measures are in use: the time display gets the record's own fraction, while the bar and
    // its text count steps.
    DisplayTimerValues(info->fraction);
    DisplayCurrentRenderDocument();
    m_progress.SetPos(percent);
    m_progress.SetWindowText(text);
  }
}

// ---- Texts --------------------------------------------------------------------------------------

void COV4RaytraceManagerRenderingProgressSection::DisplayTimerValues(float fraction) {
  AcApDocument* doc = rendering_document();
  if (!m_hWnd || !doc) return;
  const __time64_t now = _time64(nullptr);
  // The time is noted when the fraction changes, not on each timer call. A fraction of 0 counts as
  // a change, so a new run does not inherit the previous run's time.
  if (fraction != m_fLastFraction || fraction == 0.0f) m_lastChange = now;
  // Kept for OnTimer, which has no fraction of its own.
  m_fLastFraction = fraction;
  // Setting a timer with an id already in use replaces it, so repeated calls at 0 do not add
  // timers.
  if (fraction == 0.0f) SetTimer(OV4_PROGRESS_TIMER, 500, nullptr);
  if (!m_pStartTime) return;
  const __time64_t elapsed = now - *m_pStartTime;
  show(m_elapsed, OV4FormatTimeSpan(elapsed));
  COV4View* view = view_of(doc);
  if (view && view->IsRaytracing()) {
    show(m_phase, text_of(20010));
    // Below 2 percent an estimate would swing widely, so a fixed text is shown. This also keeps 0
    // out of the division.
    if (fraction < 0.02f) {
      show(m_remaining, text_of(20000));
    } else {
      // Estimated from the time of the last change, so the time left falls between reports.
      const __time64_t estimate = __time64_t(double(m_lastChange - *m_pStartTime) / double(fraction));
      const __time64_t remaining = estimate < elapsed ? 0 : estimate - elapsed;
      show(m_remaining, OV4FormatTimeSpan(remaining));
    }
  } else if (COV4Doc* rdoc = render_doc_of(doc); rdoc && rdoc->IsCalculatingRadiosity()) {
    show(m_phase, text_of(20011));
    CString converged;
    // During radiosity the remaining label shows the fraction as a percentage instead of a time,
    // so 0.875 appears as 87.50%.
    converged.Format(u"%.2f%%\n", double(fraction) * 100.0);
    show(m_remaining, converged);
  }
}

// Shows the state and the file name of the rendering drawing, or a fixed text when nothing
// renders.
void COV4RaytraceManagerRenderingProgressSection::DisplayCurrentRenderDocument() {
  if (!m_hWnd) return;
  AcApDocument* doc = rendering_document();
  if (!doc) {
    show(m_document, text_of(20001));
    return;
  }
  WCHAR name[MAX_PATH] = {};
  const WCHAR* path = doc->fileName() ? doc->fileName() : u"";
  CFileMgr file(path);
  // If no bare file name can be extracted, the path itself is used, cut to the buffer's size with
  // its terminating null.
  if (!file.GetJustFileName(name)) lstrcpynW(name, path, MAX_PATH);
  // This text stands when the drawing is neither raytracing nor calculating radiosity; raytracing
  // is tested first.
  int state = 20003;
  COV4View* view = view_of(doc);
  if (view && view->IsRaytracing()) state = 20002;
  else if (COV4Doc* rdoc = render_doc_of(doc); rdoc && rdoc->IsCalculatingRadiosity()) state = 20004;
  CString text;
  text.Format(u"%s: %s", LPCWSTR(text_of(state)), name);
  show(m_document, text);
}

// Keeps the elapsed time and the countdown moving between reports by showing the last fraction
// again. Nothing is updated while timers are switched off or the current document is not valid.
void COV4RaytraceManagerRenderingProgressSection::OnTimer(UINT_PTR id) {
  if (g_pOV4 && !g_pOV4->AreTimersEnabled()) return;
  if (id != OV4_PROGRESS_TIMER) return;
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  if (manager && manager->IsDocumentValid(curDoc())) DisplayTimerValues(m_fLastFraction);
}

BOOL COV4RaytraceManagerRenderingProgressSection::OnHelpInfo(HELPINFO* info) {
  ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_rendering_progress"));
  return CWnd::OnHelpInfo(info);
}

BEGIN_MESSAGE_MAP(COV4RaytraceManagerRenderingProgressSection, COV4RaytraceManagerSection)
  ON_WM_TIMER()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
