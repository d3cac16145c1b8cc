// The event-sink manager: registration, the walk that delivers a notification, and the
// broadcasters with the document each one concerns.
#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>

#include <acdocman.h>
#include <win32/kernel.h>

#include <algorithm>

namespace {

COV4DocumentManager* document_manager() { return g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr; }

// A document the plug-in has taken up and is not tearing down.
bool is_valid(AcApDocument* doc) {
  COV4DocumentManager* manager = document_manager();
  return doc && manager && manager->IsDocumentValid(doc);
}

AcApDocument* document_of(const AcDbDatabase* db) {
  AcApDocManager* docs = acDocManagerPtr();
  return db && docs ? docs->document(db) : nullptr;
}

AcApDocument* current_document() {
  AcApDocManager* docs = acDocManagerPtr();
  return docs ? docs->curDocument() : nullptr;
}

AcApDocument* rendering_document() { return g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr; }

}  // namespace

// ---- Registration -------------------------------------------------------------------------------

COV4EventSinkManager::COV4EventSinkManager() = default;
COV4EventSinkManager::~COV4EventSinkManager() = default;

int COV4EventSinkManager::Register(IOV4EventSink* sink, AcApDocument* document) {
  OV4_TRACE();
  if (!sink || IsRegistered(sink)) return 0;
  m_sinks.push_back({sink, document});
  return 1;
}

int COV4EventSinkManager::Unregister(IOV4EventSink* sink) {
  OV4_TRACE();
  if (!sink) return 0;
  for (EVENT_SINK_INFO& entry : m_sinks)
    if (entry.sink == sink) {
      entry = {nullptr, nullptr};
      Cleanup();  // at once outside a broadcast; inside one the walk's indices must stay
      return 1;
    }
  return 0;
}

bool COV4EventSinkManager::IsRegistered(const IOV4EventSink* sink) const {
  return sink && std::any_of(m_sinks.begin(), m_sinks.end(), [&](const EVENT_SINK_INFO& e) { return e.sink == sink; });
}

void COV4EventSinkManager::Cleanup() {
  // A nested broadcast that compacted the array would shift the entries under the outer walk,
  // which would then skip one: only the outermost broadcast compacts, when it ends.
  if (m_nDepth > 0) return;
  m_sinks.erase(std::remove_if(m_sinks.begin(), m_sinks.end(), [](const EVENT_SINK_INFO& e) { return !e.sink; }),
                m_sinks.end());
}

// Calls notify for every entry that matches the filter document (every entry when all is set), in
// registration order; after is called after each sink told. The count is read at every step, so a
// sink registered meanwhile is reached in this same broadcast.
template <class Notify, class After>
void COV4EventSinkManager::Walk(AcApDocument* filter, bool all, Notify&& notify, After&& after) {
  ++m_nDepth;
  for (size_t i = 0; i < m_sinks.size(); ++i) {
    const EVENT_SINK_INFO entry = m_sinks[i];  // the call may grow the array
    if (!entry.sink) continue;
    if (!all && entry.document && entry.document != filter) continue;
    notify(entry.sink);
    after();
  }
  --m_nDepth;
  Cleanup();
}

template <class Notify>
void COV4EventSinkManager::Walk(AcApDocument* filter, bool all, Notify&& notify) {
  Walk(filter, all, std::forward<Notify>(notify), [] {});
}

// A broadcast for a document that must be valid: the matching sinks.
#define OV4_TO_DOCUMENT(doc, call)                         \
  do {                                                     \
    if (!m_bEnabled || !is_valid(doc)) return;             \
    Walk(doc, false, [&](IOV4EventSink* sink) { sink->call; }); \
  } while (0)
// A broadcast to every sink, whatever its document.
#define OV4_TO_ALL(call)                                  \
  do {                                                    \
    if (!m_bEnabled) return;                              \
    Walk(nullptr, true, [&](IOV4EventSink* sink) { sink->call; }); \
  } while (0)

// ---- The broadcasters ---------------------------------------------------------------------------

void COV4EventSinkManager::OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) {
  OV4_TRACE();
  if (!db || !object) return;
  AcApDocument* doc = document_of(db);
  OV4_TO_DOCUMENT(doc, OnDatabaseChanged(db, object));
}

void COV4EventSinkManager::OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object) {
  OV4_TRACE();
  if (!db || !object) return;
  AcApDocument* doc = document_of(db);
  OV4_TO_DOCUMENT(doc, OnObjectAppended(db, object));
}

void COV4EventSinkManager::OnObjectDeleted(const AcDbDatabase* db, const AcDbObject* object, int erased) {
  OV4_TRACE();
  if (!db || !object) return;
  AcApDocument* doc = document_of(db);
  OV4_TO_DOCUMENT(doc, OnObjectDeleted(db, object, erased));
}

void COV4EventSinkManager::OnDocumentChange(AcApDocument* doc) {
  OV4_TRACE();
  if (!m_bEnabled || !is_valid(doc)) return;
  Walk(doc, true, [&](IOV4EventSink* sink) { sink->OnDocumentChange(doc); });
}

void COV4EventSinkManager::OnDocumentWillBeDestroyed(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnDocumentWillBeDestroyed(doc));
}
void COV4EventSinkManager::OnDocumentActivated(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnDocumentActivated(doc));
}
void COV4EventSinkManager::OnDocumentDeactivated(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnDocumentDeactivated(doc));
}
void COV4EventSinkManager::OnDocumentBecameCurrent(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnDocumentBecameCurrent(doc));
}
void COV4EventSinkManager::OnDocumentCreated(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnDocumentCreated(doc));
}
void COV4EventSinkManager::OnDocumentCreateStarted(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnDocumentCreateStarted(doc));
}
void COV4EventSinkManager::OnDocumentCreateCanceled(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnDocumentCreateCanceled(doc));
}

void COV4EventSinkManager::OnRenderingStarted(AcApDocument* doc) {
  OV4_TRACE();
  if (!m_bEnabled || !is_valid(doc)) return;
  // The user cannot switch drawings while one renders.
  if (AcApDocManager* docs = acDocManagerPtr()) {
    docs->disableDocumentActivation();
    ++m_nActivationHeld;
  }
  // Each sink may make windows of the drawing's view: the view is made sure of after each, and
  // the host gets a moment to show what the sink made.
  Walk(doc, false, [&](IOV4EventSink* sink) { sink->OnRenderingStarted(doc); },
       [&] {
         if (COV4DocumentManager* manager = document_manager()) manager->GetViewForDocument(doc, nullptr);
         Sleep(10);
       });
}

void COV4EventSinkManager::OnRenderingEnded(AcApDocument* doc) {
  OV4_TRACE();
  const bool deliver = m_bEnabled && is_valid(doc);
  if (deliver) Walk(doc, false, [&](IOV4EventSink* sink) { sink->OnRenderingEnded(doc); });
  // Switching comes back after every rendering that held it off, also when the drawing became
  // unknown meanwhile: otherwise the user could never switch drawings again.
  if (deliver || m_nActivationHeld > 0) {
    if (AcApDocManager* docs = acDocManagerPtr()) docs->enableDocumentActivation();
    if (m_nActivationHeld > 0) --m_nActivationHeld;
  }
}

void COV4EventSinkManager::OnRadiosityStarted(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnRadiosityStarted(doc));
}
void COV4EventSinkManager::OnRadiosityEnded(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnRadiosityEnded(doc));
}

void COV4EventSinkManager::OnRaytraceSettingsChanged(AcApDocument* doc) {
  OV4_TRACE();
  if (!m_bEnabled || !is_valid(doc)) return;
  if (g_pOV4 && g_pOV4->SpecialViewLoaded()) return;
  Walk(doc, false, [&](IOV4EventSink* sink) { sink->OnRaytraceSettingsChanged(doc); });
}

void COV4EventSinkManager::OnEnvironmentSettingsChanged(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnEnvironmentSettingsChanged(doc));
}
void COV4EventSinkManager::OnRaytraceDisplayChanged(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnRaytraceDisplayChanged(doc));
}
void COV4EventSinkManager::OnPreferencesChanged() {
  OV4_TRACE();
  OV4_TO_ALL(OnPreferencesChanged());
}

void COV4EventSinkManager::OnRaytraceProgress(UINT_PTR code, LONG_PTR value) {
  OV4_TRACE();
  AcApDocument* doc = rendering_document();
  OV4_TO_DOCUMENT(doc, OnRaytraceProgress(code, value));
}
void COV4EventSinkManager::OnRaytraceUpdate(UINT_PTR view, LONG_PTR code) {
  OV4_TRACE();
  AcApDocument* doc = rendering_document();
  OV4_TO_DOCUMENT(doc, OnRaytraceUpdate(view, code));
}
void COV4EventSinkManager::OnRadiosityProgress(UINT_PTR code, LONG_PTR status) {
  OV4_TRACE();
  AcApDocument* doc = rendering_document();
  OV4_TO_DOCUMENT(doc, OnRadiosityProgress(code, status));
}
void COV4EventSinkManager::OnRadiosityUpdate(UINT_PTR status, LONG_PTR code) {
  OV4_TRACE();
  AcApDocument* doc = rendering_document();
  OV4_TO_DOCUMENT(doc, OnRadiosityUpdate(status, code));
}
void COV4EventSinkManager::OnForceRadiosityComplete(UINT_PTR wparam, LONG_PTR lparam) {
  OV4_TRACE();
  AcApDocument* doc = rendering_document();
  OV4_TO_DOCUMENT(doc, OnForceRadiosityComplete(wparam, lparam));
}
void COV4EventSinkManager::OnForceBeginRaytracing(UINT_PTR wparam, LONG_PTR lparam) {
  OV4_TRACE();
  AcApDocument* doc = rendering_document();
  OV4_TO_DOCUMENT(doc, OnForceBeginRaytracing(wparam, lparam));
}

void COV4EventSinkManager::OnCommandWillStart(const WCHAR* command) {
  OV4_TRACE();
  AcApDocument* doc = current_document();
  OV4_TO_DOCUMENT(doc, OnCommandWillStart(command));
}
void COV4EventSinkManager::OnCommandEnded(const WCHAR* command) {
  OV4_TRACE();
  AcApDocument* doc = current_document();
  OV4_TO_DOCUMENT(doc, OnCommandEnded(command));
}

void COV4EventSinkManager::OnBeginSave(AcDbDatabase* db, const WCHAR* fileName) {
  OV4_TRACE();
  if (!db) return;
  AcApDocument* doc = document_of(db);
  OV4_TO_DOCUMENT(doc, OnBeginSave(db, fileName));
}
void COV4EventSinkManager::OnSaveComplete(AcDbDatabase* db, const WCHAR* fileName) {
  OV4_TRACE();
  if (!db) return;
  AcApDocument* doc = document_of(db);
  OV4_TO_DOCUMENT(doc, OnSaveComplete(db, fileName));
}

void COV4EventSinkManager::OnLayoutSwitched(const WCHAR* layout) {
  OV4_TRACE();
  AcApDocument* doc = current_document();
  OV4_TO_DOCUMENT(doc, OnLayoutSwitched(layout));
}
void COV4EventSinkManager::OnQuitWillStart() {
  OV4_TRACE();
  OV4_TO_ALL(OnQuitWillStart());
}

void COV4EventSinkManager::OnPickfirstModified() {
  OV4_TRACE();
  if (!m_bEnabled) return;
  // The selection belongs to the current drawing whether or not the plug-in has taken it up.
  AcApDocument* doc = current_document();
  Walk(doc, false, [&](IOV4EventSink* sink) { sink->OnPickfirstModified(); });
}

void COV4EventSinkManager::OnMainFrameMovedOrResized(LONG_PTR window, bool moved) {
  OV4_TRACE();
  OV4_TO_ALL(OnMainFrameMovedOrResized(window, moved));
}
void COV4EventSinkManager::OnDocFrameMovedOrResized(LONG_PTR window, bool moved) {
  OV4_TRACE();
  OV4_TO_ALL(OnDocFrameMovedOrResized(window, moved));
}
void COV4EventSinkManager::OnWalkaboutViewUpdated(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnWalkaboutViewUpdated(doc));
}
void COV4EventSinkManager::OnWalkaboutModeChanged(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnWalkaboutModeChanged(doc));
}
void COV4EventSinkManager::OnRenderingStateChanged() {
  OV4_TRACE();
  OV4_TO_ALL(OnRenderingStateChanged());
}
void COV4EventSinkManager::OnModelLoaded(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnModelLoaded(doc));
}
void COV4EventSinkManager::OnLightingAnalysisScaleChanged(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnLightingAnalysisScaleChanged(doc));
}
void COV4EventSinkManager::OnLightingAnalysisMeterChanged(AcApDocument* doc, float luminance) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnLightingAnalysisMeterChanged(doc, luminance));
}
void COV4EventSinkManager::OnPostEffectManagerCreated(AcApDocument* doc) {
  OV4_TRACE();
  OV4_TO_DOCUMENT(doc, OnPostEffectManagerCreated(doc));
}

void COV4EventSinkManager::OnLazyTimer(AcApDocument* doc) {
  OV4_TRACE();
  if (!m_bEnabled || !is_valid(doc)) return;
  // The tick's work waits while the host is busy: a command runs, or the timers are held off.
  if (!g_pOV4 || !g_pOV4->AreTimersEnabled() || COV4::InCommand() != 0) return;
  Walk(doc, false, [&](IOV4EventSink* sink) { sink->OnLazyTimer(); });
}
