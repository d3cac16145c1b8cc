// A drawing's library content kept inside it, and what a drawing uses that this machine lacks: the
// content storage filled on saving and emptied for automatic saves, the missing-files report before
// a model load, and the count of objects whose own material no longer loads.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4BitmapUsage.h>
#include <browser2/OV4ContentControlDlg.h>
#include <browser2/OV4ContentStorage.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4MissingContentDlg.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/Utility.h>

#include <nkt/file_utils.h>
#include <ov4acobjects/object_properties.h>

#include <acdocman.h>

namespace {

// Key of the dictionary, inside the drawing's named objects dictionary, that holds one
// COV4ContentStorage object for each kept item. Filling, emptying and the check on load must all
// use the same key.
constexpr const WCHAR* kContentStorageDict = u"OV4CONTENTSTORAGEDICT";

void print_string(int id) {
  if (g_pOV4) acutPrintf(u"%s\n", g_pOV4->GetOV4String(id, false).Wide());
}

}  // namespace

// Empties the storage first, so that repeated saves replace the kept copies instead of piling them
// up, and then stores each item of the refreshed lists. UpdateFromDocument rescans when the record
// is dirty; otherwise the lists stand as the last scan left them. An item that cannot be stored is
// passed over and the answer is still TRUE.
BOOL COV4ContentUsage::UpdateDWGStorageFromDocument() {
  OV4_TRACE();
  print_string(758);
  if (!RemoveAllContentStorageFromDWG()) return FALSE;
  UpdateFromDocument();
  const BOOL withFactory = g_pOV4 && g_pOV4->FactoryLibsStoredWithDWG();
  int index = 0;
  for (const auto& record : m_materials) {
    if (withFactory || !IsFactoryLibrary(record->GetLibName(), LT_MATERIALS))
      AddContentStorageObjectToDWG(record.get(), LT_MATERIALS, index);
    ++index;
  }
  index = 0;
  for (const auto& record : m_plants) {
    if (withFactory || !IsFactoryLibrary(record->GetLibName(), LT_PLANTS))
      AddContentStorageObjectToDWG(record.get(), LT_PLANTS, index);
    ++index;
  }
  return TRUE;
}

BOOL COV4ContentUsage::RemoveAllContentStorageFromDWG() {
  OV4_TRACE();
  AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
  if (!db) return FALSE;
  // The record's own drawing is written, which need not be the current one.
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return FALSE;
  AcDbDictionary* named = nullptr;
  if (db->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk) return FALSE;
  AcDbObject* object = nullptr;
  const Acad::ErrorStatus es = named->getAt(kContentStorageDict, object, AcDb::kForWrite);
  named->close();
  // A drawing that has never stored content has no dictionary, so there is nothing to remove and
  // that counts as success.
  if (es == Acad::eKeyNotFound) return TRUE;
  if (es != Acad::eOk) return FALSE;
  auto* dict = AcDbDictionary::cast(object);
  if (!dict) {
    object->close();
    return FALSE;
  }
  // The stored copies go with their entries: a removed entry alone would leave its object in the
  // drawing, owned by nothing, and written with every save.
  for (const auto& [key, id] : dict->entries()) {
    AcDbObjectId removed;
    if (dict->remove(key.c_str(), removed) != Acad::eOk) continue;
    AcDbObject* stored = nullptr;
    if (acdbOpenAcDbObject(stored, removed, AcDb::kForWrite) == Acad::eOk) {
      stored->erase(true);
      stored->close();
    }
  }
  dict->close();
  return TRUE;
}

BOOL COV4ContentUsage::AddContentStorageObjectToDWG(COV4LibraryContentUsageRecord* record, tagMYLIBRARYTYPE type, int) {
  OV4_TRACE();
  AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
  if (!record || !db) return FALSE;
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return FALSE;
  AcDbDictionary* named = nullptr;
  if (db->getNamedObjectsDictionary(named, AcDb::kForWrite) != Acad::eOk) return FALSE;
  AcDbDictionary* dict = nullptr;
  AcDbObject* object = nullptr;
  // The dictionary is opened for writing, or made on the first item. Once setAt succeeds the
  // database owns the new dictionary, so it must be closed and not deleted; it is deleted here
  // just when setAt refused it.
  const Acad::ErrorStatus es = named->getAt(kContentStorageDict, object, AcDb::kForWrite);
  if (es == Acad::eOk) {
    dict = AcDbDictionary::cast(object);
    if (!dict) object->close();
  } else if (es == Acad::eKeyNotFound) {
    dict = new AcDbDictionary;
    AcDbObjectId id;
    if (named->setAt(kContentStorageDict, dict, id) != Acad::eOk) {
      delete dict;
      dict = nullptr;
    }
  }
  named->close();
  if (!dict) return TRUE;
  auto* stored = new COV4ContentStorage(type, record->GetLibName(), record->GetLibPath());
  // The constructor loads the definition and has no return value, so an empty buffer is the sign
  // that loading failed. Such an object has not entered the database and is simply deleted.
  if (stored->GetBufferSize() != 0) {
    AcDbObjectId id;
    // The name * asks the dictionary to make up a unique key, so items of the same name from
    // different libraries do not replace each other.
    if (dict->setAt(u"*", stored, id) == Acad::eOk) stored->close();
    else delete stored;
  } else {
    delete stored;
  }
  dict->close();
  return TRUE;
}

// Counts the stored items under a lock, then lets the dialog compare them with this machine. TRUE
// means there was no storage dictionary or the check was carried out; FALSE means the dictionary
// could not be read or held no entries.
BOOL COV4ContentUsage::OnDocumentLoad() {
  OV4_TRACE();
  AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
  if (!db) return FALSE;
  unsigned int entries = 0;
  {
    // The lock and the open dictionary belong to this inner block, so both are given up before the
    // dialog starts to work on the same drawing.
    CAcadDocLock lock(m_pDocument);
    if (lock.Failed()) return FALSE;
    AcDbDictionary* named = nullptr;
    if (db->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk) return FALSE;
    AcDbObject* object = nullptr;
    const Acad::ErrorStatus es = named->getAt(kContentStorageDict, object, AcDb::kForRead);
    named->close();
    if (es == Acad::eKeyNotFound) return TRUE;
    if (es != Acad::eOk) return FALSE;
    if (auto* dict = AcDbDictionary::cast(object)) entries = dict->numEntries();
    object->close();
  }
  if (entries == 0) return FALSE;
  COV4ResourceOverride resources(true);
  COV4ContentControlDlg dialog(m_pDocument, nullptr);
  // Without a user interface nobody could answer a modal dialog, so the local libraries are made
  // directly.
  if (g_pOV4 && g_pOV4->LoadedWithoutUI())
    dialog.DoCreateLocalLibraries();
  else if (dialog.AreIssuesWithDWGContent())
    dialog.DoModal();
  return TRUE;
}

// Answers false until a dialog object exists; ReportMissingBitmaps makes one when it first needs
// it.
bool COV4ContentUsage::AddRecordToMissingContentDlg(const WCHAR* fileName, const WCHAR* library, const WCHAR* item,
                                                    tagMYLIBRARYTYPE kind) {
  if (!m_pMissingContentDlg) return false;
  m_pMissingContentDlg->AddRecord(fileName, library, item, kind);
  return true;
}

// FALSE means one thing: the user cancelled the dialog. A disabled report, a session without user
// interface and a drawing with nothing missing all answer TRUE. The dialog object is kept between
// calls, which is why its records are cleared before each search.
BOOL COV4ContentUsage::ReportMissingBitmaps() {
  OV4_TRACE();
  if (!g_pOV4 || !g_pOV4->IsMissingContentDlgEnabled() || g_pOV4->LoadedWithoutUI()) return TRUE;
  if (!m_pMissingContentDlg) m_pMissingContentDlg = std::make_unique<COV4MissingContentDlg>(nullptr);
  m_pMissingContentDlg->ClearAllRecords();
  CMyOv3Toolkit* host = g_pOV4->GetToolkitObject();

  COV4BitmapUsage bitmaps;
  bitmaps.UpdateBitmapList(this);
  if (const COV4BitmapUsage::BitmapList* list = bitmaps.GetBitmapList()) {
    for (const COV4BitmapUsageRecord& record : *list) {
      // Where the content says, else by its bare name along the search paths.
      if (NKTFileExists(record.m_szBitmap)) continue;
      const CNKTString name = NKTGetFileName(record.m_szBitmap);
      if (host && host->OV4FindFile(name.Wide(), nullptr)) continue;
      AddRecordToMissingContentDlg(name.Wide(), record.m_szLibrary, record.m_szItem, record.m_kind);
    }
  }

  if (COV4Doc* doc = host ? host->SpecificAcadDoc(curDoc()) : nullptr) {
    AcDbObjectId id;
    // This walk goes through the RPC manager's list, which ScanBlockTable fills, so it finds what
    // the last scan listed. Unlike the bitmaps, these files are looked for at their recorded path
    // alone.
    for (bool more = GetFirstRPC(id); more; more = GetNextRPC(id)) {
      COV4RPCInstance rpc(doc);
      if (rpc.Load(&id) < 1) continue;
      const WCHAR* file = rpc.FileName();
      if (!file || NKTFileExists(file)) continue;
      AddRecordToMissingContentDlg(NKTGetFileName(file).Wide(), u"", file, tagMYLIBRARYTYPE(4));
    }
  }

  if (m_pMissingContentDlg->IsEmpty()) return TRUE;
  COV4ResourceOverride resources(true);
  return m_pMissingContentDlg->DoModal() == IDCANCEL ? FALSE : TRUE;
}

namespace {

// Carries the findings of one scan; its address travels through the callback's DWORD_PTR argument.
struct MissingMaterialScan {
  AcApDocument* document = nullptr;
  COV4ObjectCollection ids;
};

// Answers TRUE on each path, whether or not the material is missing, so the result is found in the
// scan's id list and not in the return value.
BOOL check_object_material(AcDbObjectId id, DWORD_PTR data) {
  auto* scan = reinterpret_cast<MissingMaterialScan*>(data);
  COv4AcObjectProperties properties;
  if (properties.Load(&id) < 1) return TRUE;
  if (properties.MaterialAssignmentType() != 3) return TRUE;
  WCHAR name[256] = {}, library[256] = {};
  properties.MaterialName(name);
  properties.MaterialLibrary(library);
  if (!name[0] || !library[0]) return TRUE;
  COV4Material material;
  // A trial load is the test, so a missing library and an item missing from a library that is
  // present both count.
  if (material.Load(name, library) < 1) scan->ids.Add(id);
  return TRUE;
}

}  // namespace

// Counts objects, not materials: five objects that share one missing material give 5. With select
// set, the objects found also become the pickfirst selection. The scan record lives on this
// method's stack, so its address is good only during the call.
int COV4ContentUsage::GetMissingObjectMaterialCount(bool select) {
  OV4_TRACE();
  MissingMaterialScan scan;
  scan.document = m_pDocument;
  AcDbObjectId stoppedAt;
  ScanAcadDocument(m_pDocument, check_object_material, reinterpret_cast<DWORD_PTR>(&scan), stoppedAt);
  if (select) {
    scan.ids.SetPickfirst();
    scan.ids.RecordGraphicsModified();
  }
  return scan.ids.Count();
}
