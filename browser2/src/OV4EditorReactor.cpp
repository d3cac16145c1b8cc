// The editor reactor: command notifications of the host become broadcasts.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CameraManager.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EditorReactor.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/Utility.h>

#include <acdocman.h>

#include <string>

namespace {
COV4EventSinkManager* sinks() { return g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr; }
OV4WalkaboutPickingQuestion g_walkaboutPicking = nullptr;

bool rendering() { return g_pOV4 && g_pOV4->GetCurrentlyRenderingDocument(); }

void say(int id) {
  if (g_pOV4) acutPrintf(u"\n%ls\n", g_pOV4->GetOV4String(id, false).Wide());
}
}  // namespace

void OV4SetWalkaboutPickingQuestion(OV4WalkaboutPickingQuestion question) { g_walkaboutPicking = question; }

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
  // A ZOOM makes sure the current drawing's camera manager exists.
  if (command && u16icmp(command, u"zoom") == 0) OV4CameraManagerFor(curDoc());
  if (COV4EventSinkManager* manager = sinks()) manager->OnCommandWillStart(command);
}

void ov4_MyEditorReactor::commandEnded(const ACHAR* command) {
  OV4_TRACE();
  if (COV4EventSinkManager* manager = sinks()) manager->OnCommandEnded(command);
}

void ov4_MyEditorReactor::beginSave(AcDbDatabase* db, const ACHAR* fileName) {
  OV4_TRACE();
  if (rendering()) {
    veto();
    say(6503);
    return;
  }
  if (g_walkaboutPicking && curDoc() && g_walkaboutPicking(curDoc())) {
    veto();
    say(6502);
    return;
  }
  AcApDocument* doc = db && acDocManagerPtr() ? acDocManagerPtr()->document(db) : nullptr;
  if (!doc) return;
  if (g_pOV4) g_pOV4->SetCurrentlySavingDocument(doc);
  CTempIgnoreDocumentChanges ignore;
  if (COV4EventSinkManager* manager = sinks()) manager->OnBeginSave(db, fileName);
}

void ov4_MyEditorReactor::saveComplete(AcDbDatabase* db, const ACHAR* fileName) {
  OV4_TRACE();
  if (rendering() || !db || !acDocManagerPtr() || !acDocManagerPtr()->document(db)) return;
  // The sinks put back what they took away for the save while it still counts as running, so that
  // their own changes are not taken for the user's.
  if (COV4EventSinkManager* manager = sinks()) manager->OnSaveComplete(db, fileName);
  if (g_pOV4) g_pOV4->SetCurrentlySavingDocument(nullptr);
}

void ov4_MyEditorReactor::layoutSwitched(const ACHAR* layout) {
  OV4_TRACE();
  if (COV4EventSinkManager* manager = sinks()) manager->OnLayoutSwitched(layout);
}

void ov4_MyEditorReactor::pickfirstModified() {
  // The cameras' selected flags follow the pickfirst set before the panels hear of it.
  // (A drawing whose camera manager was never made has none made here.)
  if (COV4DockerManager* docker = OV4GetDockerManager())
    if (auto* cameras = dynamic_cast<COV4CameraManager*>(docker->GetDockerForDocument(6, curDoc(), false)))
      cameras->UpdateCameraSelection();
  if (COV4EventSinkManager* manager = sinks()) manager->OnPickfirstModified();
}

void ov4_MyEditorReactor::quitWillStart() {
  OV4_TRACE();
  if (COV4EventSinkManager* manager = sinks()) manager->OnQuitWillStart();
}

void ov4_MyEditorReactor::docFrameMovedOrResized(Adesk::LongPtr window, bool moved) {
  if (COV4EventSinkManager* manager = sinks()) manager->OnDocFrameMovedOrResized(LONG_PTR(window), moved);
}

void ov4_MyEditorReactor::mainFrameMovedOrResized(Adesk::LongPtr window, bool moved) {
  if (COV4EventSinkManager* manager = sinks()) manager->OnMainFrameMovedOrResized(LONG_PTR(window), moved);
  docFrameMovedOrResized(window, moved);
}

ov4_MyEditorReactor2::ov4_MyEditorReactor2(bool attach) {
  OV4_TRACE();
  if (!attach) return;
  if (AcEditor* editor = acedEditor) {
    editor->addReactor(this);
    m_bAttached = true;
  }
}

ov4_MyEditorReactor2::~ov4_MyEditorReactor2() {
  OV4_TRACE();
  if (m_bAttached)
    if (AcEditor* editor = acedEditor) editor->removeReactor(this);
}

void ov4_MyEditorReactor2::beginDocClose(AcDbDatabase*) {
  OV4_TRACE();
  if (g_pOV4) g_pOV4->EnableTimers(false);
}

void ov4_MyEditorReactor::lispWillStart(const ACHAR* firstLine) {
  // Only after the expression's first character, and in capitals.
  const std::u16string line = firstLine ? firstLine : u"";
  const size_t at = line.find(u"OV3_ENVIRONMENT");
  if (at != std::u16string::npos && at > 0) m_bCaptureEnvironment = true;
}

void ov4_MyEditorReactor::lispCancelled() { m_bCaptureEnvironment = false; }

BOOL OV4StoreCurrentEnvironment(AcApDocument* doc) {
  CAcadDocLock lock(doc);
  if (lock.Failed()) return FALSE;
  const AcDbObjectId id = OV4CurrentEnvironmentId(doc);
  AcDbObject* object = nullptr;
  if (id.isNull() || acdbOpenAcDbObject(object, id, AcDb::kForWrite) != Acad::eOk) return FALSE;
  COV4EnvironmentStorage* storage = COV4EnvironmentStorage::cast(object);
  if (!storage) {
    object->close();
    return FALSE;
  }
  // The stored HDR settings ride along: applied to a scratch document they come back into the
  // record, which the capture then keeps with the drawing's new environment.
  COV4Doc scratch;
  COV4EnvironmentExtensions hdr;
  if (!storage->WriteToDocument(&scratch, &hdr)) {
    storage->close();
    return FALSE;
  }
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  if (COV4Doc* drawing = host ? host->SpecificAcadDoc(doc) : nullptr) storage->ReadFromDocument(drawing, &hdr);
  storage->close();
  if (COV4EventSinkManager* manager = sinks()) manager->OnEnvironmentSettingsChanged(doc);
  return TRUE;
}

void ov4_MyEditorReactor::lispEnded() {
  if (!m_bCaptureEnvironment) return;
  m_bCaptureEnvironment = false;
  AcApDocument* doc = curDoc();
  if (!OV4StoreCurrentEnvironment(doc)) return;
  // The drawing's environments panel shows the parts as now stored.
  if (COV4EnvironmentManager* environments = g_pOV4 ? g_pOV4->GetEnvironmentManager(doc) : nullptr)
    environments->UpdateAllTreeNodes();
}
