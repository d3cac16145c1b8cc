#pragma once
// The application's event-sink manager: the registry of every IOV4EventSink of the plug-in and the
// one place that delivers the notifications. Raisers (reactors, commands, the rendering server,
// panels, the application's hooks and timer) call the broadcaster of the same name; it decides
// which document the notification concerns, refuses documents the document manager does not know
// (or no longer knows), and calls every registered sink whose document matches, in registration
// order. The application object owns the one manager (COV4::GetEventSinkManager).
//
// Sinks come and go at any time, also inside a notification: the array is walked by index with
// its count read at every step, an unregistered entry is only nulled, and the nulled entries are
// removed when the outermost broadcast ends, so no walk ever skips or repeats a sink.
#include <browser2/OV4EventSink.h>

#include <vector>

// One registration: the sink (null once unregistered, removed after the broadcast) and its
// document (null: every document).
struct EVENT_SINK_INFO {
  IOV4EventSink* sink;
  AcApDocument* document;
};

class OV4_EVENT_SINK_EXPORT COV4EventSinkManager {
 public:
  COV4EventSinkManager();
  // Frees the array only: the manager owns no sink.
  virtual ~COV4EventSinkManager();
  COV4EventSinkManager(const COV4EventSinkManager&) = delete;
  COV4EventSinkManager& operator=(const COV4EventSinkManager&) = delete;

  // 0 for a null sink and for one in the array already (whatever its document); else appends it
  // and answers 1.
  int Register(IOV4EventSink* sink, AcApDocument* document);
  // 0 for a null or unknown sink; else nulls its entry (removed after the running broadcast, or
  // at once outside one) and answers 1.
  int Unregister(IOV4EventSink* sink);
  // While disabled every broadcaster returns at once.
  void Enable(bool enable) { m_bEnabled = enable; }
  bool IsEnabled() const { return m_bEnabled; }
  // Removes the nulled entries, keeping the order of the rest; waits for the outermost broadcast
  // when called inside one.
  void Cleanup();
  // Entries in the array, unregistered ones not yet removed included.
  int GetCount() const { return int(m_sinks.size()); }
  bool IsRegistered(const IOV4EventSink* sink) const;

  // ---- The broadcasters, one per notification ----
  // Virtual, in the order other modules know: the two radiosity broadcasts.
  virtual void OnRadiosityStarted(AcApDocument* doc);
  virtual void OnRadiosityEnded(AcApDocument* doc);

  // The document of the database; nothing when the database or the object is null.
  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object);
  void OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object);
  void OnObjectDeleted(const AcDbDatabase* db, const AcDbObject* object, int erased);
  // A known document; every sink hears it.
  void OnDocumentChange(AcApDocument* doc);
  void OnDocumentWillBeDestroyed(AcApDocument* doc);
  void OnDocumentActivated(AcApDocument* doc);
  void OnDocumentDeactivated(AcApDocument* doc);
  void OnDocumentBecameCurrent(AcApDocument* doc);
  void OnDocumentCreated(AcApDocument* doc);
  void OnDocumentCreateStarted(AcApDocument* doc);
  void OnDocumentCreateCanceled(AcApDocument* doc);
  // Holds off switching drawings, then after each sink told makes sure the drawing's render view
  // exists and gives the host 10 ms.
  void OnRenderingStarted(AcApDocument* doc);
  // Lets the user switch drawings again; also when the drawing became unknown meanwhile, as long
  // as the start held switching off.
  void OnRenderingEnded(AcApDocument* doc);
  // Nothing while the panorama network render's special view is loaded.
  void OnRaytraceSettingsChanged(AcApDocument* doc);
  void OnEnvironmentSettingsChanged(AcApDocument* doc);
  void OnRaytraceDisplayChanged(AcApDocument* doc);
  void OnPreferencesChanged();
  // For the document rendering now; nothing while none renders.
  void OnRaytraceProgress(UINT_PTR code, LONG_PTR value);
  void OnRaytraceUpdate(UINT_PTR view, LONG_PTR code);
  void OnRadiosityProgress(UINT_PTR code, LONG_PTR status);
  void OnRadiosityUpdate(UINT_PTR status, LONG_PTR code);
  void OnForceRadiosityComplete(UINT_PTR wparam, LONG_PTR lparam);
  void OnForceBeginRaytracing(UINT_PTR wparam, LONG_PTR lparam);
  // For the host's current document.
  void OnCommandWillStart(const WCHAR* command);
  void OnCommandEnded(const WCHAR* command);
  // The document of the database; nothing when the database is null.
  void OnBeginSave(AcDbDatabase* db, const WCHAR* fileName);
  void OnSaveComplete(AcDbDatabase* db, const WCHAR* fileName);
  void OnLayoutSwitched(const WCHAR* layout);
  void OnQuitWillStart();
  // The current document's sinks, also before the document manager knows the document.
  void OnPickfirstModified();
  void OnMainFrameMovedOrResized(LONG_PTR window, bool moved);
  void OnDocFrameMovedOrResized(LONG_PTR window, bool moved);
  void OnWalkaboutViewUpdated(AcApDocument* doc);
  void OnWalkaboutModeChanged(AcApDocument* doc);
  void OnRenderingStateChanged();
  void OnModelLoaded(AcApDocument* doc);
  void OnLightingAnalysisScaleChanged(AcApDocument* doc);
  void OnLightingAnalysisMeterChanged(AcApDocument* doc, float luminance);
  void OnPostEffectManagerCreated(AcApDocument* doc);
  // The timer's tick for the current document it found; only while the application's timers run
  // and no command is active.
  void OnLazyTimer(AcApDocument* doc);

 private:
  // The walk of every broadcast (defined beside the broadcasters).
  template <class Notify, class After>
  void Walk(AcApDocument* filter, bool all, Notify&& notify, After&& after);
  template <class Notify>
  void Walk(AcApDocument* filter, bool all, Notify&& notify);

  std::vector<EVENT_SINK_INFO> m_sinks;
  bool m_bEnabled = true;
  int m_nDepth = 0;              // broadcasts walking the array now (nested ones included)
  int m_nActivationHeld = 0;     // switches of drawings held off by rendering starts not yet ended
};
