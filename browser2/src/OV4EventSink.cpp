// The event-sink interface: registration with the application's manager, and the default handlers,
// each empty, so a sink overrides only what it hears.
#include <browser2/OV4.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4EventSinkManager.h>

// Gives listeners a base class that can join the event-sink manager and ignores each event until a
// handler is overridden. Constructing a sink does not register it: RegisterEventSink does, through
// g_pOV4's manager, whose broadcasts then call the handlers. The destructor takes the sink out
// again, so the manager keeps no pointer to a dead one.
IOV4EventSink::IOV4EventSink() = default;
// The manager knows sinks by address, so a copy starts unregistered, and assignment leaves both
// registrations alone.
IOV4EventSink::IOV4EventSink(const IOV4EventSink&) {}
IOV4EventSink& IOV4EventSink::operator=(const IOV4EventSink&) { return *this; }

namespace {
COV4EventSinkManager* sink_manager() { return g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr; }
}  // namespace

// Works for a sink that never registered, and during a broadcast: the entry is blanked and the
// walk skips it.
IOV4EventSink::~IOV4EventSink() { UnregisterEventSink(); }

// A null document hears broadcasts for all drawings. A sink already registered gets 0 and keeps
// its first document, so unregister before changing it.
int IOV4EventSink::RegisterEventSink(AcApDocument* document) {
  COV4EventSinkManager* manager = sink_manager();
  return manager ? manager->Register(this, document) : 0;
}

int IOV4EventSink::UnregisterEventSink() {
  COV4EventSinkManager* manager = sink_manager();
  return manager ? manager->Unregister(this) : 0;
}

void IOV4EventSink::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject*) {}
void IOV4EventSink::OnObjectAppended(const AcDbDatabase*, const AcDbObject*) {}
void IOV4EventSink::OnObjectDeleted(const AcDbDatabase*, const AcDbObject*, int) {}
// Reaches every sink, even one registered for another drawing.
void IOV4EventSink::OnDocumentChange(AcApDocument*) {}
void IOV4EventSink::OnDocumentWillBeDestroyed(AcApDocument*) {}
void IOV4EventSink::OnDocumentActivated(AcApDocument*) {}
void IOV4EventSink::OnDocumentDeactivated(AcApDocument*) {}
void IOV4EventSink::OnDocumentBecameCurrent(AcApDocument*) {}
void IOV4EventSink::OnDocumentCreated(AcApDocument*) {}
void IOV4EventSink::OnDocumentCreateStarted(AcApDocument*) {}
void IOV4EventSink::OnDocumentCreateCanceled(AcApDocument*) {}
void IOV4EventSink::OnRenderingStarted(AcApDocument*) {}
void IOV4EventSink::OnRenderingEnded(AcApDocument*) {}
void IOV4EventSink::OnRadiosityStarted(AcApDocument*) {}
void IOV4EventSink::OnRadiosityEnded(AcApDocument*) {}
void IOV4EventSink::OnRaytraceSettingsChanged(AcApDocument*) {}
void IOV4EventSink::OnEnvironmentSettingsChanged(AcApDocument*) {}
void IOV4EventSink::OnRaytraceDisplayChanged(AcApDocument*) {}
void IOV4EventSink::OnPreferencesChanged() {}
// Sent for the drawing now rendering; without one, nothing is delivered.
void IOV4EventSink::OnRaytraceProgress(UINT_PTR, LONG_PTR) {}
void IOV4EventSink::OnRaytraceUpdate(UINT_PTR, LONG_PTR) {}
void IOV4EventSink::OnRadiosityProgress(UINT_PTR, LONG_PTR) {}
void IOV4EventSink::OnRadiosityUpdate(UINT_PTR, LONG_PTR) {}
void IOV4EventSink::OnForceRadiosityComplete(UINT_PTR, LONG_PTR) {}
void IOV4EventSink::OnForceBeginRaytracing(UINT_PTR, LONG_PTR) {}
// Sent for the host's current drawing, if the plug-in has taken it up.
void IOV4EventSink::OnCommandWillStart(const WCHAR*) {}
void IOV4EventSink::OnCommandEnded(const WCHAR*) {}
void IOV4EventSink::OnBeginSave(AcDbDatabase*, const WCHAR*) {}
void IOV4EventSink::OnSaveComplete(AcDbDatabase*, const WCHAR*) {}
void IOV4EventSink::OnLayoutSwitched(const WCHAR*) {}
void IOV4EventSink::OnQuitWillStart() {}
// Needs no such check: with no current drawing, sinks registered without a document still hear it.
void IOV4EventSink::OnPickfirstModified() {}
void IOV4EventSink::OnMainFrameMovedOrResized(LONG_PTR, bool) {}
void IOV4EventSink::OnDocFrameMovedOrResized(LONG_PTR, bool) {}
void IOV4EventSink::OnWalkaboutViewUpdated(AcApDocument*) {}
void IOV4EventSink::OnWalkaboutModeChanged(AcApDocument*) {}
void IOV4EventSink::OnRenderingStateChanged() {}
void IOV4EventSink::OnModelLoaded(AcApDocument*) {}
void IOV4EventSink::OnLightingAnalysisScaleChanged(AcApDocument*) {}
void IOV4EventSink::OnLightingAnalysisMeterChanged(AcApDocument*, float) {}
void IOV4EventSink::OnPostEffectManagerCreated(AcApDocument*) {}
// Held back while a command runs or timers are disabled, so ticks can be missed.
void IOV4EventSink::OnLazyTimer() {}
