// The rendering server: starting a drawing's rendering, its radiosity phase and ray tracing, the
// core's progress turned into window messages and, on the main thread, into the status-bar meter
// and the phase changes, and the one way every rendering ends.
#include <browser2/OV4RenderPreviewWindow.h>
#include <browser2/OV4RenderingServer.h>

#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4LightingManager.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4Sound.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <aced.h>
#include <acdocman.h>
#include <acgs.h>
#include <nkt/diagnostics.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <browser2/OV4DaylightModeDlg.h>
#include <browser2/OV4RadiosityExistsDlg.h>
#include <win32/send_timeout.h>

#include "ov3objects/document.h"
#include "ov3objects/scene.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace {

// What the core's threads may read: the host's frame, the rendering drawing's walkabout window and
// the target residual, published by the main thread; and whether a server exists at all.
std::atomic<HWND> g_frame{nullptr};
std::atomic<HWND> g_walkabout{nullptr};
// A percentage, which RadiosityProgressCallback divides by 100 before comparing it with the
// solver's residual. At 0 the solver gets no early finish unless its residual falls to 0 or below.
std::atomic<float> g_targetResidual{0.0f};
// Raised by the constructor and lowered by the destructor. While it is 0 or less,
// RadiosityProgressCallback answers 0 without looking at its record.
std::atomic<int> g_servers{0};

// The time a send may wait for the main thread before the report is posted instead.
constexpr UINT kSendTimeout = 5000;

// The plug-in's own questions, made without a parent window.
int ask_daylight_mode(DWORD& alwaysAsk, int& mode) {
  // Both arguments go in as the dialog's starting values and are written back on IDOK alone, so
  // after a cancel the caller still holds what it passed.
  COV4DaylightModeDlg dialog(nullptr);
  dialog.SetDaylightMode(mode);
  dialog.SetAlwaysAsk(int(alwaysAsk));
  const int answer = int(dialog.DoModal());
  if (answer != IDOK) return answer;
  alwaysAsk = DWORD(dialog.GetAlwaysAsk());
  mode = dialog.GetDaylightMode();
  return answer;
}
// CalculateRadiosity reads the answer: IDCANCEL gives up, 4 starts the solution over, and any
// other value continues the existing one.
int ask_radiosity_exists() { return int(COV4RadiosityExistsDlg(nullptr).DoModal()); }
// The walkabout window asks the user itself; any other view has nothing to pick on.
int pick_in_walkabout(COV4LayoutView* view) {
  auto* walkabout = dynamic_cast<COV4RenderPreviewWindow*>(view);
  return walkabout && walkabout->PickRenderWindow() ? 1 : 0;
}
// The defaults are kept apart from g_questions, the table the server really calls, so that
// OV4SetRenderingQuestions can return to them.
constexpr OV4RenderingQuestions kStandingAnswers = {ask_daylight_mode, ask_radiosity_exists, pick_in_walkabout};
OV4RenderingQuestions g_questions = kStandingAnswers;

AcApDocument* current_document() { return acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr; }
COV4DocumentManager* document_manager() { return g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr; }
// Like its neighbours, this lookup gives null when any link on the way is missing, a null document
// included. Callers can therefore chain lookups and test the last result.
COV4View* view_of(AcApDocument* doc) {
  COV4DocumentManager* manager = document_manager();
  return manager && doc ? manager->GetViewForDocument(doc) : nullptr;
}
COV4Doc* document_of(AcApDocument* doc) {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}
COV4EventSinkManager* sinks() { return g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr; }
COV4LayoutControl* layout_control(AcApDocument* doc) { return g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr; }

void print_string(int id) {
  if (!g_pOV4) return;
  const CNKTString text = g_pOV4->GetOV4String(id, false);
  // The text goes in as an argument and not as the format, so a percent sign inside the string is
  // printed as it stands.
  acutPrintf(u"\n%s\n", text.Wide());
}

int64_t now() { return int64_t(std::time(nullptr)); }

// The default range of 100 suits the handlers that turn a fraction into a percentage. The
// radiosity steps pass their own total and then report plain step counts. Without g_pOV4 the meter
// still starts, with an empty label.
void new_meter(int stringId, int maxPos = 100) {
  const CNKTString text = g_pOV4 ? g_pOV4->GetOV4String(stringId, false) : CNKTString();
  acedSetStatusBarProgressMeter(text.Wide(), 0, maxPos);
}

// The host's frame and the rendering drawing's walkabout window, published for the core's threads.
void publish_windows(AcApDocument* doc) {
  // The core's threads get bare window handles from here and need not touch the frame or layout
  // objects. A missing window is published as null, and the senders test for that. It has to run
  // before the core is started, or the first reports would find no frame or an old walkabout
  // window.
  CWnd* frame = acedGetAcadFrame();
  g_frame = frame ? frame->m_hWnd : nullptr;
  COV4LayoutControl* control = layout_control(doc);
  COV4LayoutView* walkabout = control ? control->GetRenderPreviewView(TRUE) : nullptr;
  g_walkabout = walkabout ? walkabout->m_hWnd : nullptr;
}

// A report to the host's frame: sent, and posted only when the send did not reach the main thread
// in time; a send that timed out has been withdrawn, so the report arrives once.
void send_or_post(UINT message, WPARAM wParam, LPARAM lParam) {
  // Read once into a local, so the test, the send and the post all use the same window even if the
  // main thread publishes another meanwhile.
  const HWND frame = g_frame;
  if (!frame) return;
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(frame, message, wParam, lParam, SMTO_NORMAL, kSendTimeout, &answer))
    PostMessageW(frame, message, wParam, lParam);
}

// A bytewise copy: pointers in the record, such as user, are shared with the original and not
// duplicated. Whoever receives the copy has to delete it.
_OV3_RAD_CB_INFO* copy_of(const _OV3_RAD_CB_INFO* record) {
  auto* copy = new _OV3_RAD_CB_INFO;
  std::memcpy(copy, record, sizeof *copy);
  return copy;
}

}  // namespace

// Each call starts again from the standing answers, so replacements do not add up. A table holding
// just daylightMode puts the other two questions back to their defaults, even if an earlier call
// had replaced them; a null table resets all three.
void OV4SetRenderingQuestions(const OV4RenderingQuestions* questions) {
  g_questions = kStandingAnswers;
  if (!questions) return;
  if (questions->daylightMode) g_questions.daylightMode = questions->daylightMode;
  if (questions->radiosityExists) g_questions.radiosityExists = questions->radiosityExists;
  if (questions->pickWindowInWalkabout) g_questions.pickWindowInWalkabout = questions->pickWindowInWalkabout;
}

COV4RenderingServer::COV4RenderingServer() {
  OV4_TRACE();
  RegisterEventSink(nullptr);
  CWnd* frame = acedGetAcadFrame();
  g_frame = frame ? frame->m_hWnd : nullptr;
  g_targetResidual = 0.0f;
  // Counted last, so that a radiosity report which finds a server also finds the frame and the
  // target already set.
  ++g_servers;
}

COV4RenderingServer::~COV4RenderingServer() {
  OV4_TRACE();
  // Lowered before the sink goes, so that radiosity reports arriving from here on are turned away
  // at the callback's first test.
  --g_servers;
  UnregisterEventSink();
}

// ---- Starting ----

void COV4RenderingServer::StartRendering(int renderWindowOnly, int askForWindow) {
  // The checks and questions come first. A start that is refused or cancelled returns before the
  // dockers are closed, the rendering document is set or the start is announced. After that the
  // path splits: radiosity first, with the trace following on its completion message, or the trace
  // at once.
  OV4_TRACE();
  if (!g_pOV4) return;
  g_pOV4->SetRenderingTerminatedFlag(FALSE);
  // Kept in a member because after a radiosity phase the trace begins from a message handler, long
  // after this argument is gone.
  m_bRenderWindowOnly = renderWindowOnly;
  AcApDocument* doc = current_document();
  COV4DocumentManager* manager = document_manager();
  COV4LayoutControl* control = layout_control(doc);
  COV4View* view = view_of(doc);
  if (!doc || !manager || !control || !view) return;
  // The 1 marks a render command: with render method 1 and a radiosity model already there, the
  // daylight question is skipped.
  if (!CheckDaylightMode(view, 1)) return;
  if (manager->IsLoadModelRequired(doc) || manager->IsRenderSelectedOnly(doc)) {
    control->SetSwitchedByCommand(FALSE);
    ov4_ov4_loadmodel();
  }
  if (!ModelHasRenderableContent()) {
    print_string(6004);
    return;
  }
  // The load's outcome is learned by asking again: a model that is still required was not loaded,
  // and the start ends here.
  if (manager->IsLoadModelRequired(doc)) return;
  // The window is picked in the view the user will be looking at, so the layout is switched before
  // the pick. Both ways of picking give 0 for a cancel, which drops the whole start; the walkabout
  // branch has by then already switched on to the ray trace view.
  if (renderWindowOnly && askForWindow) {
    COV4LayoutView* walkabout = control->GetRenderPreviewView(TRUE);
    if (!walkabout) {
      g_pOV4->ErrorBox(g_pOV4->GetOV4String(6006, false));
      return;
    }
    int picked = 0;
    if (view->RenderToViewport()) {
      ov4_switchtomodel();
      picked = PickRenderWindowInViewport();
    } else {
      ov4_switchtowalkabout();
      picked = g_questions.pickWindowInWalkabout(walkabout);
      ov4_switchtoraytrace();
    }
    if (!picked) return;
  }
  PrepareDockersForRendering(doc);
  // Set before the start is announced and before any core work: OnRtStop, SetTargetResidual and
  // the progress handlers find their drawing through it, not through the current document.
  g_pOV4->SetCurrentlyRenderingDocument(doc);
  publish_windows(doc);
  if (COV4EventSinkManager* s = sinks()) s->OnRenderingStarted(doc);
  COV4Doc* rdoc = document_of(doc);
  // Render method 1 needs a radiosity model. If there is none it is calculated first, and the
  // flag, set before the solver starts, tells the handler of its end to go on to the trace. There
  // is no old solution to ask about, hence the 1.
  if (rdoc && rdoc->RenderMethod() == 1 && rdoc->RadiosityModelExists() == 0) {
    m_bRaytraceAfterRadiosity = TRUE;
    CalculateRadiosity(1);
  } else {
    m_bRaytraceAfterRadiosity = FALSE;
    BeginRaytracing(renderWindowOnly);
  }
}

int COV4RenderingServer::DoRadiosity() {
  OV4_TRACE();
  AcApDocument* doc = current_document();
  if (!doc || !g_pOV4) return 0;
  // With 0 an existing radiosity model does not skip the daylight question, as it can for a render
  // command.
  if (!CheckDaylightMode(view_of(doc), 0)) return 0;
  COV4DocumentManager* manager = document_manager();
  if (manager && manager->IsLoadModelRequired(doc)) {
    if (COV4LayoutControl* control = layout_control(doc)) control->SetSwitchedByCommand(FALSE);
    ov4_ov4_loadmodel();
  }
  if (!ModelHasRenderableContent()) {
    CWnd* frame = acedGetAcadFrame();
    return g_pOV4->MessageBoxW(frame ? frame->m_hWnd : nullptr, 6002, 14, MB_ICONINFORMATION);
  }
  if (COV4Doc* rdoc = document_of(doc)) rdoc->SetRenderMethod(1);
  g_pOV4->OnRaytraceSettingsChanged(doc);
  g_pOV4->SetRenderingTerminatedFlag(FALSE);
  g_pOV4->SetCurrentlyRenderingDocument(doc);
  publish_windows(doc);
  // With the flag down, the solver's end report leads to OnRtStop and not to a trace.
  m_bRaytraceAfterRadiosity = FALSE;
  PrepareDockersForRendering(doc);
  if (COV4EventSinkManager* s = sinks()) s->OnRenderingStarted(doc);
  return CalculateRadiosity(0);
}

// Reached directly from StartRendering, or through the two forced-message handlers after
// radiosity. A request that comes while the view is already tracing does nothing. What is changed
// here for the trace (environment, ambient, viewport settings) is put back by OnRtStop, so a
// failed start has to end there as well.
void COV4RenderingServer::BeginRaytracing(int renderWindowOnly) {
  OV4_TRACE();
  AcApDocument* doc = current_document();
  COV4View* view = view_of(doc);
  COV4Doc* rdoc = document_of(doc);
  if (!doc || !document_manager() || !view || !rdoc || view->IsRaytracing()) return;
  g_pOV4->SetRegistryProgress(0);
  SetUserDWORDValue(u"LastDisplayTime", 0);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, TRUE);
  if (!storage) return;
  double left = 0, top = 0, right = 1, bottom = 1;
  // The stored window holds fractions counted from the top edge, as PickRenderWindowInViewport
  // writes them. The region below therefore flips and swaps them: top 0.1 and bottom 0.4 become
  // 0.6 to 0.9, each raised by 0.000001.
  storage->GetRenderWindow(&left, &top, &right, &bottom);
  const AcDbObjectId camera = storage->GetCurrentCameraId();
  // Closed before the environment and view calls that follow; the window and the camera id have
  // been copied out by now.
  storage->close();
  // The view counts its region from the lower edge.
  double region[2][2] = {{left + 0.000001, 1.0 - bottom + 0.000001}, {right + 0.000001, 1.0 - top + 0.000001}};
  if (COV4EnvironmentManager* environment = g_pOV4->GetEnvironmentManager(doc)) {
    environment->UpdateDocumentFromCurrentEnvironment();
    environment->SetEnvironmentFromCamera(camera);
  }
  rdoc->ApplyEnvironmentExtensions(doc);
  // With a dome source the trace runs at zero ambient. The old value is kept and the flag raised,
  // so that OnRtStop knows there is something to restore.
  if (rdoc->IsDomeSourcePresent(doc)) {
    m_bAmbientLowered = TRUE;
    m_fSavedRaytraceAmbient = rdoc->RaytraceAmbient();
    rdoc->SetRaytraceAmbient(0.0f);
  }
  COV4LayoutControl* control = layout_control(doc);
  if (!control) return;
  if (view->RenderToViewport()) {
    control->EnsureRaytraceViewAvailable();
    ov4_switchtomodel();
    // Must come before SetToCurrentModelSpaceView, so that the remembered resolution and
    // projection are those from before the view is changed for the viewport.
    SaveRenderToViewportRaytracingSettings();
    view->SetToCurrentModelSpaceView();
  } else {
    ov4_switchtoraytrace();
    // A special view that has been loaded is traced as it is; taking the camera's settings here
    // would overwrite it.
    if (!g_pOV4->SpecialViewLoaded()) {
      view->SetRaytraceSettingsFromCamera(camera);
      view->SetFromCamera(camera);
    }
  }
  if (auto* window = dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE))) {
    window->ResetZoomToFitView(view);
    if (IOV4RaytraceManagerPanel* panel = OV4GetRaytraceManagerPanel()) panel->SetCurrentZoomLevel();
  }
  // The view is passed twice: it receives the trace, and it is the callback's user pointer, which
  // comes back as the first parameter of the update message.
  const int result = view->StartRaytracing(RaytraceProgressCallback, view, renderWindowOnly, region);
  if (g_pOV4->GetCurrentlyRenderingDocument() != doc) {
    // Stopped while the trace was being prepared (the start pumps messages while it builds the
    // grid, and Escape stops at once): a trace just begun goes too, as the stop would have ended
    // it, and a start the stop cut short is no failure to report.
    if (result >= 1) view->StopRaytracing(1);
    return;
  }
  if (result >= 1) {
    // Times 1 and 2 are the trace's start and end, 3 and 4 those of the radiosity. The end is
    // cleared at the start and filled in when the work stops.
    view->SetRenderTime(1, now());
    view->SetRenderTime(2, 0);
    if (COV4EventSinkManager* s = sinks()) s->OnRenderingStateChanged();
    return;
  }
  CString text;
  // The localized string itself is the format here and result its one argument, so string 6007 may
  // hold no more than a single integer placeholder.
  text.Format(LPCWSTR(CString(g_pOV4->GetOV4String(6007, false).Wide())), result);
  acutPrintf(u"\n%s\n", LPCWSTR(text));
  StopThroughPanel();
}

// Returns 1 once the solver has been started or continued, and 0 if it was not. The solution's end
// arrives later, as code 1002 in OnRadiosityProgress.
int COV4RenderingServer::CalculateRadiosity(int dontAsk) {
  OV4_TRACE();
  AcApDocument* doc = current_document();
  COV4View* view = view_of(doc);
  COV4Doc* rdoc = document_of(doc);
  if (!view || !rdoc) return 0;
  rdoc->SetRenderMethod(1);
  g_pOV4->OnRaytraceSettingsChanged(doc);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, TRUE);
  if (!storage) return 0;
  const AcDbObjectId camera = storage->GetCurrentCameraId();
  storage->close();
  if (COV4EnvironmentManager* environment = g_pOV4->GetEnvironmentManager(doc)) {
    environment->UpdateDocumentFromCurrentEnvironment();
    environment->SetEnvironmentFromCamera(camera);
  }
  rdoc->ApplyEnvironmentExtensions(doc);
  g_pOV4->SetRegistryProgress(0);
  bool restart = true;
  // Without the question restart stays true, so a batch job or a caller passing 1 starts over even
  // when a model exists.
  if (!dontAsk && !g_pOV4->BatchJobRunning() && rdoc->RadiosityModelExists()) {
    COV4ResourceOverride localized(true);
    const int answer = g_questions.radiosityExists();
    if (answer == IDCANCEL) {
      // DoRadiosity has already announced the rendering and set its document by the time this
      // question comes up, so a cancel has to go through the full ending.
      OnRtStop();
      return 0;
    }
    restart = answer == 4;
  }
  if (COV4EventSinkManager* s = sinks()) s->OnRadiosityStarted(doc);
  COV4LayoutControl* control = layout_control(doc);
  if (restart) {
    if (document_manager() && document_manager()->IsLoadModelRequired(doc)) {
      if (control) control->SetSwitchedByCommand(FALSE);
      ov4_ov4_loadmodel();
    }
    g_pOV4->SetCurrentlyRenderingDocument(doc);
    // Needs the rendering document set on the line before, since it looks up the storage through
    // it, and has to run before the solver starts, whose callback reads the published target.
    SetTargetResidual();
    rdoc->StartRadiosity(view, RadiosityProgressCallback, rdoc, 0);
  } else {
    g_pOV4->SetCurrentlyRenderingDocument(doc);
    // A continued solution runs without a target. Left in place, the old one, perhaps met already,
    // could end the run at its first report.
    m_fTargetResidual = 0.0f;
    g_targetResidual = 0.0f;
    rdoc->ContinueRadiosity(view, RadiosityProgressCallback, rdoc);
  }
  view->SetRenderTime(3, now());
  view->SetRenderTime(4, 0);
  if (control) control->SetSwitchedByCommand(FALSE);
  view->SetCurrentWalkaboutDisplayMode(2);
  if (control) control->SwitchToRenderPreview();
  publish_windows(doc);  // the walkabout window may have been made by the switch
  if (COV4EventSinkManager* s = sinks()) s->OnRadiosityEnded(doc);
  return 1;
}

// ---- Ending ----

void COV4RenderingServer::OnRtStop() {
  // Safe to reach twice: the rendering document is cleared near the end, so a second call resets
  // the window-only flag and the status bar and returns. That same clearing is how BeginRaytracing
  // notices that a stop came in while StartRaytracing was still preparing.
  OV4_TRACE();
  m_bRenderWindowOnly = FALSE;
  acedRestoreStatusBar();
  AcApDocument* doc = g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr;
  if (!doc) return;
  COV4View* view = view_of(doc);
  COV4Doc* rdoc = document_of(doc);
  if (COV4EnvironmentManager* environment = g_pOV4->GetEnvironmentManager(doc)) environment->ResetEnvironmentToSaved();
  g_pOV4->SetRegistryProgress(100);
  if (!view) return;
  if (view->IsRaytracing()) {
    view->StopRaytracing(1);
    view->SetRenderTime(2, now());
  }
  g_pOV4->SetRenderingInModalLoop(FALSE);
  if (COV4EventSinkManager* s = sinks()) s->OnRenderingStateChanged();
  if (!rdoc) return;
  if (rdoc->IsCalculatingRadiosity()) {
    rdoc->PauseRadiosity(1);
    view->SetRenderTime(4, now());
  }
  // Done after the trace and the solver have been stopped, so the ambient does not change under
  // running work.
  if (m_bAmbientLowered) {
    rdoc->SetRaytraceAmbient(m_fSavedRaytraceAmbient);
    m_bAmbientLowered = FALSE;
  }
  if (view->RenderToViewport()) RestoreRenderToViewportRaytracingSettings();
  // Cleared before the last notices, so that listeners to OnRenderingEnded no longer find a
  // rendering document.
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  g_walkabout = nullptr;
  if (COV4EventSinkManager* s = sinks()) {
    s->OnRenderingStateChanged();
    s->OnRenderingEnded(current_document());
  }
}

// Where the panel exists, the stop takes the same way as a click on its button; OnRtStop is called
// directly when there is no panel.
void COV4RenderingServer::StopThroughPanel() {
  if (IOV4RaytraceManagerPanel* panel = OV4GetRaytraceManagerPanel()) panel->OnBnClickedRtStop();
  else OnRtStop();
}

// ---- Settings around a rendering ----

void COV4RenderingServer::SetTargetResidual() {
  OV4_TRACE();
  // Zeroed first, so that a missing document or storage leaves no target from an earlier solution
  // behind.
  m_fTargetResidual = 0.0f;
  if (AcApDocument* doc = g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr)
    if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, FALSE)) {
      m_fTargetResidual = float(storage->RadiosityTargetResidual());
      storage->close();
    }
  g_targetResidual = m_fTargetResidual;
}

// Saving copies the view into the remembered members; restoring writes them back into the view.
void COV4RenderingServer::SaveRenderToViewportRaytracingSettings() {
  OV4_TRACE();
  COV4View* view = view_of(current_document());
  if (!view) return;
  view->Resolution(m_nRememberedResolution[0], m_nRememberedResolution[1]);
  m_nRememberedProjection = view->Projection();
}

void COV4RenderingServer::RestoreRenderToViewportRaytracingSettings() {
  OV4_TRACE();
  COV4View* view = view_of(current_document());
  if (!view) return;
  view->SetResolution(m_nRememberedResolution[0], m_nRememberedResolution[1]);
  view->SetProjection(m_nRememberedProjection);
}

void COV4RenderingServer::ClearDockers() {
  OV4_TRACE();
  // Closes for the setting 1 alone, while PrepareDockersForRendering goes on for any value but 0.
  // A setting of 2 would close the panels for a viewport rendering and leave them open here.
  if (!acedGetAcadFrame() || GetUserDWORDValue(u"AutoCloseDockersForRendering", 0) != 1) return;
  if (COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr) dockers->CloseAllDockingPanels(FALSE, FALSE);
}

void COV4RenderingServer::PrepareDockersForRendering(AcApDocument* doc) {
  OV4_TRACE();
  COV4View* view = view_of(doc);
  // Once the panels are closed for a rendering, a second call must not save again: it would
  // replace the user's stored layout with the reduced one.
  if (m_bPanelsClosedForRendering || !view || !view->RenderToViewport()) {
    ClearDockers();
    return;
  }
  if (GetUserDWORDValue(u"AutoCloseDockersForRendering", 0) == 0) return;
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  if (!dockers) return;
  m_bPanelsClosedForRendering = true;
  // The order matters: the layout is stored, saving is then switched off, and after that the
  // panels close. With saving still on, closing them could overwrite the layout that
  // OnRenderingEnded brings back.
  dockers->SaveDockingPanelsToRegistry();
  dockers->EnableSavingDockingPanels(false);
  dockers->CloseAllDockingPanels(FALSE, FALSE);
  dockers->OpenNewSingleTabDocker(8, FALSE, FALSE);
}

// True lets the rendering go on. False covers a cancelled question as well as a missing drawing,
// an unreadable setting or missing daylight, and the callers stop without telling these apart.
bool COV4RenderingServer::CheckDaylightMode(COV4View* view, int fromRenderCommand) {
  OV4_TRACE();
  if (!g_pOV4) return false;
  if (g_pOV4->LoadedWithoutUI()) return true;
  COV4Doc* rdoc = view ? document_of(view->Drawing()) : nullptr;
  if (!view || !rdoc) return false;
  COv3Sun* sun = rdoc->Sun();
  // With no sun, or the sun off, the daylight mode is of no concern and nothing is asked.
  if (!sun || sun->On() == 0) return true;
  int mode = view->DaylightMode();
  if (rdoc->RenderMethod() == 1 && rdoc->RadiosityModelExists() && fromRenderCommand == 1) return true;
  DWORD alwaysAsk = 1;
  if (!CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AlwaysAskForDaylightMode", alwaysAsk, 1))
    return false;
  // The question is left out only when the user has turned it off and a mode is already chosen;
  // mode 0 brings it up whatever the setting says.
  if (alwaysAsk != 0 || mode == 0) {
    // The dialog works on copies, so that the registry and the view are written only for a value
    // that really changed.
    DWORD ask = alwaysAsk;
    int chosen = mode;
    {
      COV4ResourceOverride localized(true);
      if (g_questions.daylightMode(ask, chosen) != IDOK) return false;
    }
    if (ask != alwaysAsk) CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"AlwaysAskForDaylightMode", ask);
    if (chosen != mode) {
      view->SetDaylightMode(chosen);
      view->SaveCurrentRaytraceSettings();
      if (COV4EventSinkManager* s = sinks()) s->OnRaytraceSettingsChanged(current_document());
      mode = chosen;
    }
  }
  // Mode 2 with render method 1 needs daylight in the drawing itself. The test uses the mode just
  // chosen, so an answer given a moment ago can still be refused here.
  if (mode == 2 && rdoc->RenderMethod() == 1) {
    COV4LightingManager* lighting = OV4LightingManagerFor(view->Drawing());
    if (!lighting || !lighting->IsDaylightInDocument()) {
      g_pOV4->MessageBoxW(nullptr, 6008, 14, MB_ICONINFORMATION);
      return false;
    }
  }
  return true;
}

bool COV4RenderingServer::ModelHasRenderableContent() {
  OV4_TRACE();
  AcApDocument* doc = current_document();
  COV4Doc* rdoc = document_of(doc);
  if (!rdoc) return false;
  // Zeroed before the calls, and a result below 1 from either one counts as no content. Any single
  // positive count is enough; when all are zero, the drawing still qualifies if the content usage
  // finds a first RPC.
  _OV3_DOC_STATS docStats{};
  _OV3_RAD_STATS radStats{};
  if (rdoc->DocumentStats(&docStats) < 1 || rdoc->RadiosityStats(&radStats) < 1) return false;
  if (radStats.faces > 0) return true;
  if (docStats.counter1 > 0 || docStats.counter8 > 0 || docStats.counter9 > 0 || docStats.render_lights > 0) return true;
  COV4ContentUsage* usage = OV4ContentUsageFor(doc);
  AcDbObjectId first;
  return usage && usage->GetFirstRPC(first);
}

// Returns 1 with a new window stored, or on Enter with the old one kept, and 0 on Escape or a
// failure. The window is stored as fractions of the viewport, so it does not depend on the
// viewport's size in pixels.
int COV4RenderingServer::PickRenderWindowInViewport() {
  OV4_TRACE();
  CWnd* drawingView = acedGetAcadDwgView();
  if (!drawingView || !drawingView->m_hWnd) return 0;
  drawingView->UpdateWindow();
  drawingView->Invalidate(TRUE);
  CRect client;
  drawingView->GetClientRect(&client);
  resbuf cvport{}, viewmode{};
  if (acedGetVar(u"CVPORT", &cvport) != RTNORM || acedGetVar(u"VIEWMODE", &viewmode) != RTNORM) return 0;
  int vl = 0, vb = 0, vr = 0, vt = 0;
  if (!acgsGetViewportInfo(cvport.resval.rint, vl, vb, vr, vt)) return 0;
  // Client coordinates, y counted downwards.
  const int left = vl - client.left, right = vr - client.left;
  // The host counts the viewport's edges from the bottom. In a client area 800 high, vb 100 and vt
  // 600 give top 200 and bottom 700.
  const int top = client.bottom - vt, bottom = client.bottom - vb;
  SetCursor(LoadCursorW(nullptr, IDC_CROSS));
  {
    const CNKTString first = g_pOV4->GetOV4String(20022, false);
    const CNKTString second = g_pOV4->GetOV4String(20021, false);
    acutPrintf(u"\n%s%s\n", first.Wide(), second.Wide());
  }
  POINT picks[2] = {};
  int taken = 0;
  while (taken < 2) {
    int type = 0;
    resbuf input{};
    if (acedGrRead(1, &type, &input) != RTNORM) return 0;
    // Type 2 is a key and type 3 a picked point; other input is passed over. Enter after the first
    // pick drops that pick and keeps the stored window.
    if (type == 2) {
      if (input.resval.rint == 27) return 0;
      if (input.resval.rint == 13) return 1;  // the stored window stays
      continue;
    }
    if (type != 3) continue;
    POINT cursor{};
    // The corner is needed in pixels of the drawing window, so it is taken from the cursor and not
    // from the point in the input buffer.
    GetCursorPos(&cursor);
    ScreenToClient(drawingView->m_hWnd, &cursor);
    // A click outside the viewport is reported and does not count as a corner. This also keeps the
    // fractions worked out below between 0 and 1.
    if (cursor.x < left || cursor.x > right || cursor.y < top || cursor.y > bottom) {
      print_string(20024);
      continue;
    }
    picks[taken++] = cursor;
    if (taken == 1) print_string(20023);
  }
  const double width = right - left, height = bottom - top;
  if (width <= 0 || height <= 0) return 0;
  // The corners may be picked in either order. With left 100 and right 900, picks at x 700 and 300
  // give x0 = 200 / 800 = 0.25 and x1 = 600 / 800 = 0.75.
  const double x0 = (std::min(picks[0].x, picks[1].x) - left) / width;
  const double x1 = (std::max(picks[0].x, picks[1].x) - left) / width;
  const double y0 = (std::min(picks[0].y, picks[1].y) - top) / height;
  const double y1 = (std::max(picks[0].y, picks[1].y) - top) / height;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(current_document(), TRUE);
  if (!storage) return 0;
  // The object must be open for writing before its window is set; if that is refused, it still has
  // to be closed.
  if (storage->upgradeOpen() != Acad::eOk) {
    storage->close();
    return 0;
  }
  storage->SetRenderWindow(x0, y0, x1, y1);
  storage->close();
  return 1;
}

// ---- What the server hears ----

void COV4RenderingServer::OnRenderingStarted(AcApDocument*) {
  OV4_TRACE();
  // The flag records that the module was unloaded here, so OnRenderingEnded loads it back only in
  // that case. A second start before the end does not unload it again.
  if (!m_bExternalModuleUnloaded && acedArxUnload(u"WhoHas.arx") == RTNORM) m_bExternalModuleUnloaded = TRUE;
}

void COV4RenderingServer::OnRenderingEnded(AcApDocument*) {
  OV4_TRACE();
  // If loading fails the flag stays up, and the next ending tries again.
  if (m_bExternalModuleUnloaded && acedArxLoad(u"WhoHas.arx") == RTNORM) m_bExternalModuleUnloaded = FALSE;
  m_bRenderWindowOnly = FALSE;
  if (m_bPanelsClosedForRendering) {
    if (COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr) {
      dockers->RestoreDockingPanelsFromRegistry();
      // Saving is switched back on only after the stored layout has been restored, so the reduced
      // layout is not written over it in between.
      dockers->EnableSavingDockingPanels(true);
      dockers->UpdateAllDockers();
    }
    m_bPanelsClosedForRendering = false;
  }
}

void COV4RenderingServer::OnRaytraceProgress(UINT_PTR stage, LONG_PTR fractionBits) {
  // The fraction travels through the message as a float's bits. Scaled to a percentage it is cut,
  // not rounded: 0.5 gives 50 and 0.999 gives 99.
  const int position = int(IntBitsToFloat(int(fractionBits)) * 100.0f);
  switch (int(stage)) {
    case 1:
      // Stage 3 raises this flag. The first stage 1 report after it swaps the meter for a fresh
      // one and leaves its own position unshown.
      if (m_bProgressMeterRestart) {
        acedRestoreStatusBar();
        m_bProgressMeterRestart = FALSE;
        new_meter(20002);
      } else {
        acedSetStatusBarProgressMeterPos(position);
      }
      break;
    case 2: {
      // The finished trace's fraction (1) reaches the meter before it goes: the last report of a
      // pass comes before its last band.
      acedSetStatusBarProgressMeterPos(position);
      acedRestoreStatusBar();
      m_nRaytracePass = 0;
      // Fetched before OnRtStop clears the rendering document; the view is needed once more after
      // it. The image is saved before that call too, since OnRtStop can put the view's remembered
      // resolution and projection back.
      AcApDocument* doc = g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr;
      COV4View* view = view_of(doc);
      if (view) {
        // The core's thread reports the end before it ends: the image is saved once it has.
        if (view->IsRaytracing()) view->StopRaytracing(1);
        view->SetRenderTime(2, now());
        COV4Sound().PlayOV4Sound(0);
        view->AutoSaveRendering(doc, TRUE);
      }
      OnRtStop();
      if (view) view->OnRaytraceComplete();
      break;
    }
    case 3:
      acedRestoreStatusBar();
      m_bProgressMeterRestart = TRUE;
      new_meter(50508);
      break;
    case 10: m_nRaytracePass = 1; break;
    case 20: m_nRaytracePass = 2; break;
    case 30: m_nRaytracePass = 3; break;
    case 100: new_meter(50501); break;
    case 101:
    case 201:
      // A random draw thins these reports, so the meter may skip positions, the last one included.
      // The phase is closed by 102 or 202, not by the meter reaching 100.
      if (NKTRandomOneIn(10)) acedSetStatusBarProgressMeterPos(position);
      break;
    case 102: acedRestoreStatusBar(); break;
    case 200: new_meter(50502); break;
    case 202:
      acedRestoreStatusBar();
      new_meter(50507);
      break;
    default: break;
  }
}

void COV4RenderingServer::OnRaytraceUpdate(UINT_PTR, LONG_PTR) {}
void COV4RenderingServer::OnRadiosityUpdate(UINT_PTR, LONG_PTR) {}

void COV4RenderingServer::OnRadiosityProgress(UINT_PTR code, LONG_PTR record) {
  // The record is the copy made by RadiosityProgressCallback and is freed after the broadcast, so
  // the pointer must not be kept beyond this call.
  const auto* info = reinterpret_cast<const _OV3_RAD_CB_INFO*>(record);
  switch (int(code)) {
    case 100: new_meter(50500); break;
    case 101:
      // The fraction the core reported comes in the record's second field, as a float's bits.
      if (info && !NKTRandomOneIn(10)) acedSetStatusBarProgressMeterPos(int(IntBitsToFloat(info->phase) * 100.0f));
      break;
    case 102: acedRestoreStatusBar(); break;
    // This meter counts steps: its range is the record's total, and 1001 and 1003 set the steps
    // done. With a total of 160, a report of 40 stands at a quarter.
    case 1000: new_meter(20013, info ? info->steps_total : 0); break;
    case 1001:
    case 1003:
      if (info) acedSetStatusBarProgressMeterPos(info->steps_done);
      break;
    case 1002: {
      acedRestoreStatusBar();
      AcApDocument* doc = g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr;
      if (COV4View* view = view_of(doc)) view->SetRenderTime(4, now());
      if (m_bRaytraceAfterRadiosity) {
        // The flag is used up here, so one solution leads to one trace. The trace is requested by
        // a posted message because the solver's thread is still waiting in its send; posting lets
        // this handler return first.
        m_bRaytraceAfterRadiosity = FALSE;
        COV4LayoutControl* control = layout_control(doc);
        if (COV4LayoutView* walkabout = control ? control->GetRenderPreviewView(TRUE) : nullptr)
          PostMessageW(walkabout->m_hWnd, OV4_WM_FORCE_BEGIN_RAYTRACING, WPARAM(m_bRenderWindowOnly), 0);
      } else {
        OnRtStop();
      }
      break;
    }
    default: break;
  }
}

void COV4RenderingServer::OnForceRadiosityComplete(UINT_PTR, LONG_PTR) {
  OV4_TRACE();
  AcApDocument* doc = g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr;
  COV4Doc* rdoc = document_of(doc);
  if (m_bRaytraceAfterRadiosity && rdoc) {
    // Waits for the solver to stop before the trace begins. If no trace was to follow, OnRtStop
    // below does the pausing itself.
    rdoc->PauseRadiosity(1);
    m_bRaytraceAfterRadiosity = FALSE;
    BeginRaytracing(m_bRenderWindowOnly);
    return;
  }
  OnRtStop();
}

void COV4RenderingServer::OnForceBeginRaytracing(UINT_PTR, LONG_PTR) {
  OV4_TRACE();
  // Uses the remembered member; the value sent along with the message is not read.
  BeginRaytracing(m_bRenderWindowOnly);
}

// ---- On the core's threads ----

int RaytraceProgressCallback(int stage, float fraction, void* user) {
  // Stages 1 to 3 are reported twice, first as an update and then as progress. The parameters
  // differ: the update carries the view and then the stage, the progress the stage and then the
  // fraction.
  if (stage > 0 && stage < 4) send_or_post(OV4_WM_RAYTRACE_UPDATE, WPARAM(user), LPARAM(stage));
  // The finishing report is posted: the core's thread ends only after it, and its handler waits
  // for that end, which a sent report would hold up.
  if (stage == 2) {
    if (const HWND frame = g_frame) PostMessageW(frame, OV4_WM_RAYTRACE_PROGRESS, WPARAM(stage), LPARAM(FloatToIntBits(fraction)));
    return 1;
  }
  send_or_post(OV4_WM_RAYTRACE_PROGRESS, WPARAM(stage), LPARAM(FloatToIntBits(fraction)));
  return 1;
}

int RadiosityProgressCallback(_OV3_RAD_CB_INFO* record) {
  if (g_servers <= 0) return 0;
  const HWND frame = g_frame;
  if (!record) return 1;
  const int code = record->code;
  if (frame) {
    // The receiver frees each copy after its broadcast.
    _OV3_RAD_CB_INFO* copy = copy_of(record);
    // A zero answer alone does not mean the copy was left over, since a handler may return 0 after
    // freeing it. It is deleted here only when the frame is gone as well; otherwise it could be
    // freed twice.
    if (!SendMessageW(frame, OV4_WM_RADIOSITY_PROGRESS, WPARAM(code), LPARAM(copy)) && !IsWindow(frame)) delete copy;
    if (code == 1001 || code == 1002 || code == 1003) {
      // A copy of its own, because each message's receiver frees what it gets. Here the record is
      // the first parameter and the code the second, the reverse of the progress message.
      _OV3_RAD_CB_INFO* second = copy_of(record);
      if (!SendMessageW(frame, OV4_WM_RADIOSITY_UPDATE, WPARAM(second), LPARAM(code)) && !IsWindow(frame)) delete second;
    }
  }
  // The target is a percentage and the residual a fraction: a target of 5 becomes 0.05, which a
  // residual of 0.04 meets and 0.06 does not.
  if (code == 1003 && g_targetResidual / 100.0f >= record->residual) {
    // The solver stops at the report that met the target: left running until the main thread
    // takes the posted message, a small solution would reach its end first, and its end would
    // start the ray tracing that the forced completion starts again. Only the request is set here
    // (no waiting on the solver's own thread); the main thread's pause waits for the stop.
    if (auto* solving = static_cast<COV4Doc*>(record->user)) solving->COv3Doc::PauseRadiosity(0);
    if (const HWND walkabout = g_walkabout) PostMessageW(walkabout, OV4_WM_FORCE_RADIOSITY_COMPLETE, 0, 0);
  }
  return 1;
}
