// The database reactor: what changes in the watched drawing's database becomes broadcasts.
#include <browser2/OV4.h>
#include <browser2/OV4DatabaseReactor.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>

#include <acdocman.h>

namespace {
// Passes append, modify and erase notices from watched databases to the event sink manager, and
// drops them when there is none. One reactor object serves every watched database; watchDb creates
// it on demand and the two functions at the end delete it. For layers it also compares the state
// saved when the record was opened with the state after the change, and a difference in frozen or
// off flags marks the document storage for a forced reload.
COV4DatabaseReactor* g_pDatabaseReactor = nullptr;
COV4EventSinkManager* sinks() { return g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr; }
}  // namespace

void COV4DatabaseReactor::objectAppended(const AcDbDatabase* db, const AcDbObject* object) {
  if (COV4EventSinkManager* manager = sinks()) manager->OnObjectAppended(db, object);
}

// Saves the state that objectModified compares against. There is room for one layer only, so each
// opening overwrites the last.
void COV4DatabaseReactor::objectOpenedForModify(const AcDbDatabase*, const AcDbObject* object) {
  // Exactly a layer record: a class derived from it keeps its own states.
  if (!object || object->isA() != AcDbLayerTableRecord::desc()) return;
  const auto* layer = static_cast<const AcDbLayerTableRecord*>(object);
  m_bLayerFrozen = layer->isFrozen();
  m_bLayerOff = layer->isOff();
}

void COV4DatabaseReactor::objectModified(const AcDbDatabase* db, const AcDbObject* object) {
  if (object && object->isA() == AcDbLayerTableRecord::desc()) {
    const auto* layer = static_cast<const AcDbLayerTableRecord*>(object);
    if (layer->isFrozen() != m_bLayerFrozen || layer->isOff() != m_bLayerOff) {
      COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr;
      if (storage) {
        if (storage->upgradeOpen() == Acad::eOk) storage->SetForceReload(TRUE);
        // The storage arrives open and has to be closed even when the upgrade to write fails.
        storage->close();
      }
    }
  }
  if (COV4EventSinkManager* manager = sinks()) manager->OnDatabaseChanged(db, object);
}

void COV4DatabaseReactor::objectErased(const AcDbDatabase* db, const AcDbObject* object, bool erased) {
  if (COV4EventSinkManager* manager = sinks()) {
    // The notice also comes when an erase is undone; the last argument is then 0.
    manager->OnObjectDeleted(db, object, erased ? 1 : 0);
    manager->OnDatabaseChanged(db, object);
  }
}

COV4DatabaseReactor* OV4CurrentDatabaseReactor() { return g_pDatabaseReactor; }

void watchDb(AcApDocument* doc) {
  if (!g_pDatabaseReactor) g_pDatabaseReactor = new COV4DatabaseReactor;
  if (doc && doc->database()) doc->database()->addReactor(g_pDatabaseReactor);
}

void clearDatabaseReactor(AcApDocument* doc) {
  if (!doc || !doc->database()) return;
  // The database must let go of the reactor before it is deleted, or it would call a freed object.
  doc->database()->removeReactor(g_pDatabaseReactor);
  delete g_pDatabaseReactor;
  g_pDatabaseReactor = nullptr;
}

// Detaches nothing, so no database may still hold the reactor when this is called.
void deleteUnattachedDatabaseReactor() {
  delete g_pDatabaseReactor;
  g_pDatabaseReactor = nullptr;
}
