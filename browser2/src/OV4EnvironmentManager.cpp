// The store of a drawing's environments: which one is current, applying it to the render document
// with its HDR sky dome, a camera's environment for one rendering, and new entries with codes of
// their own.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4Light.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <ov4_OvCamera.h>

#include <climits>

namespace {

const WCHAR kDictionary[] = u"OV4ENVIRONMENTSTORAGEDICT";

AcDbDictionary* open_dictionary(AcDb::OpenMode mode) {
  return CAcadDictionaryMgr(nullptr, kDictionary).GetDictionary(mode, true);
}

// Calls visit with every entry that opens in the mode, in dictionary order, until it answers
// false. Entries that do not open are skipped.
template <class Visit>
void walk(AcDbDictionary* dict, AcDb::OpenMode mode, Visit visit) {
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObject* object = nullptr;
    if (it->getObject(object, mode) != Acad::eOk || !object) continue;
    COV4EnvironmentStorage* storage = COV4EnvironmentStorage::cast(object);
    const bool more = !storage || visit(it->objectId(), storage);
    object->close();
    if (!more) break;
  }
  delete it;
}

COV4Doc* render_document(AcApDocument* doc) {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return host && doc ? host->SpecificAcadDoc(doc) : nullptr;
}

void announce(AcApDocument* doc) {
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnEnvironmentSettingsChanged(doc);
}

}  // namespace

COV4EnvironmentManager::COV4EnvironmentManager(AcApDocument* doc, CWnd* parent)
    : COV4Docker(OV4_ENVIRONMENT_MANAGER_TEMPLATE, parent, nullptr), m_pDoc(doc) {}

COV4EnvironmentManager::~COV4EnvironmentManager() {
  UnregisterEventSink();
  if (m_hWnd) DestroyWindow();
}

COV4Docker* COV4EnvironmentManager::Make(AcApDocument* doc) { return new COV4EnvironmentManager(doc); }

void COV4EnvironmentManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(2, &COV4EnvironmentManager::Make); }

AcDbObjectId& COV4EnvironmentManager::GetCurrentEnvironment(AcDbObjectId& out) {
  OV4_TRACE();
  out = OV4CurrentEnvironmentId(nullptr);
  return out;
}

void COV4EnvironmentManager::SetEnvironmentAsCurrent(AcDbObjectId id) {
  OV4_TRACE();
  if (id.isNull() || !id.isValid()) return;
  {
    CAcadDocLock lock;
    if (lock.Failed()) return;
    AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
    if (dict) {
      walk(dict, AcDb::kForWrite, [&](AcDbObjectId entry, COV4EnvironmentStorage* storage) {
        storage->SetCurrent(entry == id ? TRUE : FALSE);
        return true;
      });
      dict->close();
    }
  }
  announce(m_pDoc);
  UpdateDocumentFromCurrentEnvironment();
}

int COV4EnvironmentManager::SetEnvironmentAsCurrent(const WCHAR* name) {
  OV4_TRACE();
  if (!name) return 0;
  AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
  if (!dict) return 0;
  AcDbObjectId found;
  walk(dict, AcDb::kForRead, [&](AcDbObjectId entry, COV4EnvironmentStorage* storage) {
    if (lstrcmpiW(storage->GetName(), name) != 0) return true;
    found = entry;
    return false;
  });
  dict->close();
  if (found.isNull()) return 0;
  SetEnvironmentAsCurrent(found);
  return 1;
}

void COV4EnvironmentManager::UpdateDocumentFromCurrentEnvironment() {
  OV4_TRACE();
  if (m_bSkipNextUpdate) {
    m_bSkipNextUpdate = 0;
    return;
  }
  CTempSwitchToModel model;
  AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
  if (!dict) return;
  if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(m_pDoc, TRUE) : nullptr) storage->close();
  walk(dict, AcDb::kForRead, [&](AcDbObjectId, COV4EnvironmentStorage* storage) {
    if (!storage->IsCurrent()) return true;
    COV4Doc* target = render_document(m_pDoc);
    if (!target) return true;
    COV4EnvironmentExtensions stored, previous;
    storage->WriteToDocument(target, &stored);
    previous.ReadFromDocument(m_pDoc);
    if (UpdateHDRIDome(&previous, &stored) && storage->upgradeOpen() == Acad::eOk)
      storage->SetHDRIDomeHandle(stored.m_strDomeLightHandle.Wide());
    CAcadDocLock lock;
    if (!lock.Failed()) {
      target->Store();
      stored.WriteToDocument(m_pDoc);
    }
    return true;
  });
  dict->close();
}

bool COV4EnvironmentManager::UpdateHDRIDome(COV4EnvironmentExtensions* previous, COV4EnvironmentExtensions* stored) {
  OV4_TRACE();
  if (!previous || !stored || *previous == *stored) return false;
  CAcadDocLock lock;
  if (lock.Failed()) return false;
  COV4Doc* target = render_document(m_pDoc);
  if (!previous->m_strDomeLightHandle.IsEmpty()) {
    const AcDbObjectId dome = GetObjectIdFromHandle(previous->m_strDomeLightHandle.Wide());
    COV4Light light(target);
    // A dome that is gone leaves nothing for the stored record to name.
    if (!light.DeleteHDRIDome(dome)) stored->m_strDomeLightHandle = u"";
  }
  if (!stored->m_bOn || stored->m_iLuminosityIndex == 0) return true;
  COV4Light light(target);
  AcDbObjectId inserted;
  if (!light.InsertHDRIDome(inserted, stored)) return false;
  stored->m_strDomeLightHandle = GetHandleString(inserted).GetString();
  return true;
}

int COV4EnvironmentManager::SetEnvironmentFromCamera(AcDbObjectId camera) {
  OV4_TRACE();
  AcDbObject* object = nullptr;
  if (camera.isNull() || acdbOpenAcDbObject(object, camera, AcDb::kForRead) != Acad::eOk) return 0;
  ov4_OvCamera* cam = ov4_OvCamera::cast(object);
  if (!cam) {
    object->close();
    return 0;
  }
  int override = 0, code = 0;
  cam->EnvironmentOverride(override);
  cam->EnvironmentCode(code);
  object->close();
  if (!override) {
    m_savedEnvironment = AcDbObjectId();
    return 1;
  }
  CString name;
  AcDbObjectId found;
  if (GetEnvironmentStorageName(code, name, found) && !found.isNull()) {
    GetCurrentEnvironment(m_savedEnvironment);
    SetEnvironmentAsCurrent(found);
  }
  return 1;
}

int COV4EnvironmentManager::ResetEnvironmentToSaved() {
  OV4_TRACE();
  if (!m_savedEnvironment.isNull()) SetEnvironmentAsCurrent(m_savedEnvironment);
  m_savedEnvironment = AcDbObjectId();
  return 1;
}

bool COV4EnvironmentManager::TakeNextEnvironmentCode(int& code) {
  CAcadDocLock lock;
  if (lock.Failed() || !g_pOV4) return false;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(acDocManagerPtr()->curDocument(), TRUE);
  if (!storage) return false;
  const bool written = storage->upgradeOpen() == Acad::eOk;
  if (written) {
    code = storage->GetNewEnvironmentCode();
    // The counter is 16 bits wide: past its top it goes on below zero, and skips 0, which the
    // drawing's first environment holds.
    int next = code + 1;
    if (next > SHRT_MAX) next = SHRT_MIN;
    if (next == 0) next = 1;
    storage->SetNewEnvironmentCode(next);
  }
  storage->close();
  return written;
}

int COV4EnvironmentManager::GetNextEnvironmentCode() {
  OV4_TRACE();
  int code = 0;
  return TakeNextEnvironmentCode(code) ? code : 0;
}

AcDbObjectId& COV4EnvironmentManager::AddEnvironmentToDWG(AcDbObjectId& out, const WCHAR* name, const WCHAR* description,
                                                          COv4AcDoc* source, COV4EnvironmentExtensions* extensions) {
  OV4_TRACE();
  out = AcDbObjectId();
  CAcadDocLock lock;
  if (lock.Failed()) return out;
  AcDbDictionary* dict = open_dictionary(AcDb::kForWrite);
  if (!dict) return out;
  // Without a code of its own the entry would share one with another and a camera could not tell
  // them apart: nothing is stored.
  int code = 0;
  if (!TakeNextEnvironmentCode(code)) {
    dict->close();
    return out;
  }
  auto* storage = new COV4EnvironmentStorage(name ? name : u"", description ? description : u"", code);
  storage->ReadFromDocument(dynamic_cast<COV4Doc*>(source), extensions);
  AcDbObjectId id;
  if (dict->setAt(u"*", storage, id) == Acad::eOk) {
    out = id;
    storage->close();
  } else {
    delete storage;
  }
  dict->close();
  return out;
}

int COV4EnvironmentManager::AddOV3Environment() {
  OV4_TRACE();
  AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
  if (!dict) return 0;
  const bool empty = dict->numEntries() == 0;
  dict->close();
  if (!empty || !g_pOV4) return 0;
  COV4Doc* source = render_document(acDocManagerPtr()->curDocument());
  if (!source) return 0;
  source->SetReflectiveBackgroundDefaults();
  // The drawing's HDR background is part of its present environment (the default record when
  // the drawing keeps none).
  COV4EnvironmentExtensions extensions;
  extensions.ReadFromDocument(acDocManagerPtr()->curDocument());
  AcDbObjectId id;
  AddEnvironmentToDWG(id, g_pOV4->GetOV4String(251, false).Wide(), g_pOV4->GetOV4String(252, false).Wide(), source,
                      &extensions);
  if (id.isNull()) return 0;
  // The entry was just captured from the render document: applying it back is skipped once.
  m_bSkipNextUpdate = 1;
  SetEnvironmentAsCurrent(id);
  announce(m_pDoc);
  return 1;
}

BOOL COV4EnvironmentManager::IsEnvironmentNameExisting(const WCHAR* name) {
  OV4_TRACE();
  if (!name) return FALSE;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, kDictionary).GetDictionary(AcDb::kForRead, false);
  if (!dict) return FALSE;
  BOOL found = FALSE;
  walk(dict, AcDb::kForRead, [&](AcDbObjectId, COV4EnvironmentStorage* storage) {
    found = lstrcmpiW(storage->GetName(), name) == 0;
    return !found;
  });
  dict->close();
  return found;
}
