#pragma once
// The rendering server: the one place where a drawing's rendering is started, carried from its
// radiosity phase into ray tracing, followed and stopped. The render commands, the AutoLISP
// window render, the stop command, the hooks (Escape, closing the frame) and the render manager
// panel's Stop button all come here. The core reports on its own threads through the two
// callbacks below, which only send or post the messages 0xB00 to 0xB05 to the host's frame; the
// hooks turn them into the event-sink broadcasts the server hears on the main thread, where every
// state change of a rendering happens. One server lives while the plug-in is loaded; the
// application object makes and owns it and hands it out through GetRenderingServer.
#include <afxwin.h>
#include <browser2/OV4EventSink.h>

class AcApDocument;
class COV4View;
class COV4LayoutView;
struct _OV3_RAD_CB_INFO;

// The private progress messages of a rendering (wParam and lParam as the hooks hand them on).
#define OV4_WM_RAYTRACE_UPDATE 0xB00    // the view, the stage
#define OV4_WM_RAYTRACE_PROGRESS 0xB01  // the stage, the fraction's float bits
#define OV4_WM_RADIOSITY_UPDATE 0xB02   // a heap copy of the report (the receiver frees it), the code
#define OV4_WM_RADIOSITY_PROGRESS 0xB03 // the code, a heap copy of the report (the receiver frees it)
#define OV4_WM_FORCE_RADIOSITY_COMPLETE 0xB04
#define OV4_WM_FORCE_BEGIN_RAYTRACING 0xB05  // the render-window-only flag

// The questions a rendering may put to the user. The standing answers are the plug-in's own
// dialogs (the daylight-mode and radiosity-exists questions, the pick in the walkabout window); a
// test may put its own answer in place.
struct OV4RenderingQuestions {
  // The daylight-mode question, preset with the always-ask value and the view's mode (0 not
  // chosen, 1, 2); IDOK with both possibly changed, anything else refuses the rendering.
  int (*daylightMode)(DWORD& alwaysAsk, int& mode);
  // A radiosity solution exists: 2 (Cancel) stops, 4 restarts, any other (11, Continue) goes on.
  int (*radiosityExists)();
  // The walkabout window lets the user pick the render window: 1 picked, 0 nothing to render.
  int (*pickWindowInWalkabout)(COV4LayoutView* walkabout);
};
// Puts the answers in place (a null member keeps the standing one); null restores them all.
void OV4SetRenderingQuestions(const OV4RenderingQuestions* questions);

class COV4RenderingServer : public IOV4EventSink {
 public:
  // Registered for every document's notifications.
  COV4RenderingServer();
  ~COV4RenderingServer() override;
  COV4RenderingServer(const COV4RenderingServer&) = delete;
  COV4RenderingServer& operator=(const COV4RenderingServer&) = delete;

  // The entry of the ray-trace commands: ray tracing of the current drawing, after its radiosity
  // phase when it renders with radiosity and has no solution yet; a window of the view only when
  // renderWindowOnly is set, picked by the user first when askForWindow is set too.
  void StartRendering(int renderWindowOnly, int askForWindow);
  // The entry of the radiosity command: what CalculateRadiosity(0) answers, 0 when refused, or
  // the message box's answer when the model holds nothing renderable.
  int DoRadiosity();
  // Starts ray tracing of the current drawing's view (the stored render window when asked for).
  void BeginRaytracing(int renderWindowOnly);
  // Starts the solver over, or goes on with an existing solution when the user asks for that
  // (never asked with dontAsk set): 1 started, 0 refused or cancelled.
  int CalculateRadiosity(int dontAsk);
  // Stops whatever the rendering document does and ends the rendering; harmless when idle.
  virtual void OnRtStop();

  void SetTargetResidual();
  float GetTargetResidual() const { return m_fTargetResidual; }
  void SaveRenderToViewportRaytracingSettings();
  void RestoreRenderToViewportRaytracingSettings();
  void ClearDockers();
  void PrepareDockersForRendering(AcApDocument* doc);
  // True when rendering may go on as far as daylight is concerned (may ask the user).
  bool CheckDaylightMode(COV4View* view, int fromRenderCommand);
  bool ModelHasRenderableContent();
  // The render window picked in the host's current viewport: 1 to render (also after Enter, which
  // keeps the stored window), 0 to render nothing.
  int PickRenderWindowInViewport();
  // The ray trace's pass, 1 to 3 while the passes run, 0 when idle or finished.
  int GetRaytracePass() const { return m_nRaytracePass; }
  virtual int CurrentPass() { return m_nRaytracePass; }

  // ---- What the server hears ----
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRaytraceProgress(UINT_PTR stage, LONG_PTR fractionBits) override;
  void OnRaytraceUpdate(UINT_PTR view, LONG_PTR stage) override;
  void OnRadiosityProgress(UINT_PTR code, LONG_PTR record) override;
  void OnRadiosityUpdate(UINT_PTR record, LONG_PTR code) override;
  void OnForceRadiosityComplete(UINT_PTR wparam, LONG_PTR lparam) override;
  void OnForceBeginRaytracing(UINT_PTR wparam, LONG_PTR lparam) override;

 private:
  // The stop through the render manager panel's Stop button when the panel is there.
  void StopThroughPanel();
  float m_fTargetResidual = 0.0f;
  BOOL m_bAmbientLowered = FALSE;
  float m_fSavedRaytraceAmbient = 0.0f;
  BOOL m_bRaytraceAfterRadiosity = FALSE;
  BOOL m_bRenderWindowOnly = FALSE;
  int m_nRememberedProjection = 0;
  int m_nRememberedResolution[2] = {0, 0};
  BOOL m_bProgressMeterRestart = FALSE;
  int m_nRaytracePass = 0;
  BOOL m_bExternalModuleUnloaded = FALSE;
  bool m_bPanelsClosedForRendering = false;
};

// The callbacks handed to the core; they run on its threads and touch nothing but the messages.
// Both answer 1 (go on); the radiosity one answers 0 when there is no rendering server.
int RaytraceProgressCallback(int stage, float fraction, void* user);
int RadiosityProgressCallback(_OV3_RAD_CB_INFO* record);
