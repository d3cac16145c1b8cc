// The document lock of the plug-in's writes.
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>

#include <aced.h>
#include <acdocman.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The drawings whose host lock one of the plug-in's objects holds. Main thread only.
std::vector<AcApDocument*>& locked_documents() {
  static auto* list = new std::vector<AcApDocument*>;
  return *list;
}

// The name under which the host shows the plug-in's own lock.
const WCHAR kLockCommand[] = u"ov4_internal_change";

}  // namespace

CAcadDocLock::CAcadDocLock(AcApDocument* doc) {
  OV4_TRACE();
  AcApDocManager* docs = acDocManagerPtr();
  AcApDocument* current = docs ? docs->curDocument() : nullptr;
  if (!doc) doc = current;
  // The running command holds its own document; the plug-in's earlier lock holds a listed one.
  if ((doc && doc == current && COV4::InCommand() != 0) || IsDocumentListed(doc)) {
    m_bLocked = TRUE;
    return;
  }
  m_pDoc = doc;
  if (!doc || !docs) {
    OV4_TRACE_AS(u"CAcadDocLock::CAcadDocLock -> Failed to lock doc");
    return;
  }
  std::u16string local;
  if (g_pOV4) local = g_pOV4->GetOV4String(37, false).Wide();
  m_bLocked = docs->lockDocument(doc, AcApDocument::kWrite, kLockCommand, local.c_str(), true) == Acad::eOk;
  if (m_bLocked) locked_documents().push_back(doc);
  else OV4_TRACE_AS(u"CAcadDocLock::CAcadDocLock -> Failed to lock doc");
}

CAcadDocLock::~CAcadDocLock() {
  OV4_TRACE();
  if (!m_pDoc || !m_bLocked) return;
  acDocManagerPtr()->unlockDocument(m_pDoc);
  auto& list = locked_documents();
  list.erase(std::remove(list.begin(), list.end(), m_pDoc), list.end());
}

int CAcadDocLock::LockedDocumentCount() { return int(locked_documents().size()); }

bool CAcadDocLock::IsDocumentListed(const AcApDocument* doc) {
  const auto& list = locked_documents();
  return doc && std::find(list.begin(), list.end(), doc) != list.end();
}
