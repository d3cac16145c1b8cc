// The content-usage records of the open drawings, one a drawing, made on the first request.
#include <browser2/OV4.h>
#include <browser2/OV4ContentUsage.h>

#include <acdocman.h>

#include <algorithm>

COV4ContentUsageList::COV4ContentUsageList() { RegisterEventSink(nullptr); }

COV4ContentUsageList::~COV4ContentUsageList() { UnregisterEventSink(); }

COV4ContentUsage* COV4ContentUsageList::GetUsageRecordForDocument(AcApDocument* drawing) {
  OV4_TRACE();
  if (!drawing) return nullptr;
  for (const auto& record : m_records)
    if (record->GetDocument() == drawing) return record.get();
  m_records.push_back(std::make_unique<COV4ContentUsage>(drawing));
  return m_records.back().get();
}

void COV4ContentUsageList::RemoveUsageRecordForDocument(AcApDocument* drawing) {
  OV4_TRACE();
  m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                 [&](const auto& record) { return record->GetDocument() == drawing; }),
                  m_records.end());
}

void COV4ContentUsageList::OnDocumentWillBeDestroyed(AcApDocument* drawing) { RemoveUsageRecordForDocument(drawing); }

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
