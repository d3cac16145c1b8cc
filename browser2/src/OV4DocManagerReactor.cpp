// The document manager's reactor: the host's document notifications become broadcasts, and the
// database reactor moves with the current document.
#include <browser2/OV4.h>
#include <browser2/OV4DatabaseReactor.h>
#include <browser2/OV4DocManagerReactor.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>

#include <win32/text.h>

namespace {
// Passes the host's document events on to the event sink manager and keeps the database reactor on
// a single drawing, the one in m_pWatched. Creation is bracketed: documentCreateStarted stops the
// timers and sets the creation phase, and documentCreated undoes both. Activation, deactivation
// and change of current drawing are not broadcast for a drawing the document manager already
// counts as destroyed. The broadcasts go through sinks(), which is null without an application
// object, so each caller tests it.
COV4EventSinkManager* sinks() { return g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr; }

const WCHAR* const kVetoedWhileRendering[] = {u"PLOT", u"REGEN", u"RENDER", u"HIDE", u"SHADE", u"NEW", u"OPEN", u"TABLET"};
}  // namespace

ov4_DocManagerReactor::ov4_DocManagerReactor(bool attach) {
  OV4_TRACE();
  if (attach)
    if (AcApDocManager* manager = acDocManagerPtr()) {
      manager->addReactor(this);
      m_bAttached = true;
    }
  // The drawing that is current now is watched at once, even when attach is false: the host
  // reports only later changes.
  m_pWatched = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  watchDb(m_pWatched);
}

ov4_DocManagerReactor::~ov4_DocManagerReactor() {
  OV4_TRACE();
  if (m_pWatched) clearDatabaseReactor(m_pWatched);
  else deleteUnattachedDatabaseReactor();
  // Pairs with addReactor in the constructor; a reactor made with attach false, or before there
  // was a manager, was never added.
  if (m_bAttached) acDocManagerPtr()->removeReactor(this);
}

void ov4_DocManagerReactor::documentCreateStarted(AcApDocument* doc) {
  OV4_TRACE();
  if (g_pOV4) {
    g_pOV4->EnableTimers(false);
    g_pOV4->SetInDocumentCreationPhase(true);
  }
  if (COV4EventSinkManager* manager = sinks()) manager->OnDocumentCreateStarted(doc);
}

void ov4_DocManagerReactor::documentCreateCanceled(AcApDocument* doc) {
  OV4_TRACE();
  if (COV4EventSinkManager* manager = sinks()) manager->OnDocumentCreateCanceled(doc);
  if (g_pOV4) g_pOV4->SetInDocumentCreationPhase(false);
}

namespace {
bool on_its_way_out(AcApDocument* doc) {
  // Without an application object or document manager the answer is false, so the event goes
  // through.
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  return documents && documents->IsDocumentDestroyed(doc);
}
}  // namespace

void ov4_DocManagerReactor::documentToBeActivated(AcApDocument* doc) {
  OV4_TRACE();
  if (on_its_way_out(doc)) return;
  if (COV4EventSinkManager* manager = sinks()) manager->OnDocumentActivated(doc);
}

void ov4_DocManagerReactor::documentToBeDeactivated(AcApDocument* doc) {
  OV4_TRACE();
  if (on_its_way_out(doc)) return;
  if (COV4EventSinkManager* manager = sinks()) manager->OnDocumentDeactivated(doc);
}

void ov4_DocManagerReactor::documentCreated(AcApDocument* doc) {
  OV4_TRACE();
  if (COV4EventSinkManager* manager = sinks()) manager->OnDocumentCreated(doc);
  if (!g_pOV4) return;
  if (COV4DockerManager* dockers = g_pOV4->GetDockerManager()) dockers->OnDocumentCreated(doc);
  // The phase ends and the timers restart only after the sinks and the docker manager have dealt
  // with the new drawing.
  g_pOV4->SetInDocumentCreationPhase(false);
  g_pOV4->EnableTimers(true);
}

void ov4_DocManagerReactor::documentToBeDestroyed(AcApDocument* doc) {
  OV4_TRACE();
  // Another document going leaves the watched one watched: the reactor is on its database.
  if (doc && doc == m_pWatched) {
    clearDatabaseReactor(doc);
    // Forgotten here so that neither the destructor nor documentBecameCurrent later touches a
    // drawing that is gone.
    m_pWatched = nullptr;
  }
  if (g_pOV4) g_pOV4->EnableTimers(true);
}

void ov4_DocManagerReactor::documentLockModeChanged(AcApDocument*, int, int, int, const ACHAR* globalCommand) {
  // The host puts # before the name when the lock is being released, and by then there is nothing
  // left to veto.
  if (!globalCommand || globalCommand[0] == u'#' || !g_pOV4 || !g_pOV4->GetCurrentlyRenderingDocument()) return;
  for (const WCHAR* name : kVetoedWhileRendering)
    if (u16icmp(globalCommand, name) == 0) {
      veto();
      return;
    }
}

void ov4_DocManagerReactor::documentBecameCurrent(AcApDocument* doc) {
  OV4_TRACE();
  // The old drawing loses the reactor before the new one is tested, so a new drawing on its way
  // out leaves nothing watched.
  if (m_pWatched) clearDatabaseReactor(m_pWatched);
  m_pWatched = nullptr;
  if (on_its_way_out(doc)) return;
  watchDb(doc);
  m_pWatched = doc;
  // The sinks may move the focus: the window that had it gets it back.
  HWND focus = GetFocus();
  if (COV4EventSinkManager* manager = sinks()) manager->OnDocumentChange(doc);
  if (focus) SetFocus(focus);
}
