// The document lock of the plug-in's writes.
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>

#include <aced.h>
#include <acdocman.h>

CAcadDocLock::CAcadDocLock(AcApDocument* doc) : m_pDoc(doc ? doc : acDocManagerPtr()->curDocument()) {
  OV4_TRACE();
  if (!m_pDoc) {
    m_bFailed = true;
    return;
  }
  const bool inCommand = COV4::InCommand() != 0;
  const bool locked = m_pDoc->lockMode() != AcApDocument::kNotLocked;
  if (inCommand || locked) return;
  m_bTaken = acDocManagerPtr()->lockDocument(m_pDoc, AcApDocument::kWrite) == Acad::eOk;
  m_bFailed = !m_bTaken;
}

CAcadDocLock::~CAcadDocLock() {
  OV4_TRACE();
  if (m_bTaken) acDocManagerPtr()->unlockDocument(m_pDoc);
}
