// The editor reactor: command notifications of the host become broadcasts.
#include <browser2/OV4.h>
#include <browser2/OV4EditorReactor.h>
#include <browser2/OV4EventSinkManager.h>

#include <acdocman.h>

namespace {
COV4EventSinkManager* sinks() { return g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr; }
}  // namespace

ov4_MyEditorReactor::ov4_MyEditorReactor(bool attach) {
  OV4_TRACE();
  if (!attach) return;
  if (AcEditor* editor = acedEditor) {
    editor->addReactor(this);
    m_bAttached = true;
  }
}

ov4_MyEditorReactor::~ov4_MyEditorReactor() {
  OV4_TRACE();
  if (m_bAttached)
    if (AcEditor* editor = acedEditor) editor->removeReactor(this);
}

void ov4_MyEditorReactor::commandWillStart(const ACHAR* command) {
  OV4_TRACE();
  // Slot: a ZOOM makes sure the current drawing's camera manager exists, once the docker
  // manager holds the camera managers.
  if (COV4EventSinkManager* manager = sinks()) manager->OnCommandWillStart(command);
}

void ov4_MyEditorReactor::commandEnded(const ACHAR* command) {
  OV4_TRACE();
  if (COV4EventSinkManager* manager = sinks()) manager->OnCommandEnded(command);
}

void ov4_MyEditorReactor::beginSave(AcDbDatabase* db, const ACHAR* fileName) {
  OV4_TRACE();
  if (g_pOV4 && db && acDocManagerPtr()) g_pOV4->SetCurrentlySavingDocument(acDocManagerPtr()->document(db));
  if (COV4EventSinkManager* manager = sinks()) manager->OnBeginSave(db, fileName);
}

void ov4_MyEditorReactor::saveComplete(AcDbDatabase* db, const ACHAR* fileName) {
  OV4_TRACE();
  // The sinks put back what they took away for the save while it still counts as running, so that
  // their own changes are not taken for the user's.
  if (COV4EventSinkManager* manager = sinks()) manager->OnSaveComplete(db, fileName);
  if (g_pOV4) g_pOV4->SetCurrentlySavingDocument(nullptr);
}

void ov4_MyEditorReactor::layoutSwitched(const ACHAR* layout) {
  OV4_TRACE();
  if (COV4EventSinkManager* manager = sinks()) manager->OnLayoutSwitched(layout);
}
