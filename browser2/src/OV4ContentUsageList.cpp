// The content-usage records of the open drawings, one a drawing, made on the first request.
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>

#include <browser2/Utility.h>

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <acdocman.h>
#include <ov4_OvCamera.h>

#include <algorithm>

// Keeps one usage record for each drawing asked about and tells it what to do when that drawing is
// saved. The list owns the records, and every lookup, from the free functions below as well, goes
// through GetUsageRecordForDocument, which creates a missing record. The object is registered as
// an event sink for its whole lifetime, and that is how the On... methods get called: they drop a
// record before its drawing goes, erase certain appended cameras and choose between storing and
// stripping content on save.
COV4ContentUsageList::COV4ContentUsageList() { RegisterEventSink(nullptr); }

COV4ContentUsageList::~COV4ContentUsageList() { UnregisterEventSink(); }

COV4ContentUsage* COV4ContentUsageList::GetUsageRecordForDocument(AcApDocument* drawing) {
  OV4_TRACE();
  if (!drawing) return nullptr;
  for (const auto& record : m_records)
    if (record->GetDocument() == drawing) return record.get();
  // Each record has its own heap allocation, so pointers handed out earlier stay valid when the
  // vector grows.
  m_records.push_back(std::make_unique<COV4ContentUsage>(drawing));
  return m_records.back().get();
}

// Destroys the record, so pointers obtained for this drawing must not be used afterwards. A
// drawing without a record changes nothing.
void COV4ContentUsageList::RemoveUsageRecordForDocument(AcApDocument* drawing) {
  OV4_TRACE();
  m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                 [&](const auto& record) { return record->GetDocument() == drawing; }),
                  m_records.end());
}

void COV4ContentUsageList::OnDocumentWillBeDestroyed(AcApDocument* drawing) { RemoveUsageRecordForDocument(drawing); }

void COV4ContentUsageList::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject*) {}

void COV4ContentUsageList::OnObjectAppended(const AcDbDatabase*, const AcDbObject* object) {
  if (!object || !ov4_OvCamera::cast(object)) return;
  auto* camera = const_cast<AcDbObject*>(object);
  if (!IsObjectInBlock(camera)) return;
  // The object arrives open for write while it is being appended: that open is used as it is.
  if (camera->isWriteEnabled() || camera->upgradeOpen() == Acad::eOk) camera->erase(true);
}

void COV4ContentUsageList::OnBeginSave(AcDbDatabase* db, const WCHAR* fileName) {
  OV4_TRACE();
  if (!db) return;
  // A database that belongs to no open document gives null here, then a null record, and the save
  // is left alone.
  AcApDocument* drawing = acDocManager ? acDocManager->document(db) : nullptr;
  COV4ContentUsage* record = GetUsageRecordForDocument(drawing);
  if (!record) return;
  // An extension of sv$, in either case, marks an automatic save. Such a save strips the content
  // even when the setting is 1; Plan.dwg with the setting at 1 stores it.
  const bool automatic = lstrcmpiW(NKTGetFileExtension(fileName ? fileName : u"").Wide(), u"sv$") == 0;
  DWORD keep = 1;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"SaveContentWithDwg", keep, 1);
  if (keep == 0 || automatic)
    record->RemoveAllContentStorageFromDWG();
  else
    record->UpdateDWGStorageFromDocument();
}

COV4ContentUsage* OV4ContentUsageFor(AcApDocument* drawing) {
  COV4ContentUsageList* list = g_pOV4 ? g_pOV4->GetContentUsageList() : nullptr;
  return list ? list->GetUsageRecordForDocument(drawing) : nullptr;
}

extern "C" COV4ContentUsage* ContentUsageForDocument(AcApDocument* drawing) { return OV4ContentUsageFor(drawing); }

void COV4::SetCurDwgContentDirty() {
  OV4_TRACE();
  if (!m_pContentUsage) return;
  if (COV4ContentUsage* record = m_pContentUsage->GetUsageRecordForDocument(curDoc())) record->SetDirtyFlag(TRUE);
}
