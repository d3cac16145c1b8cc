// Named dictionaries of a drawing.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/Utility.h>

#include <acdocman.h>

#include <memory>

CAcadDictionaryMgr::CAcadDictionaryMgr(AcApDocument* doc, const WCHAR* name)
    : m_pDoc(doc ? doc : acDocManagerPtr()->curDocument()), m_name(name ? name : u"") {}

CAcadDictionaryMgr::~CAcadDictionaryMgr() = default;

AcDbDictionary* CAcadDictionaryMgr::GetDictionary(AcDb::OpenMode mode, bool create) {
  OV4_TRACE();
  AcDbDatabase* db = m_pDoc ? m_pDoc->database() : nullptr;
  if (!db || m_name.empty()) return nullptr;
  AcDbDictionary* named = nullptr;
  if (db->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk || !named) return nullptr;
  // Given back after the named-objects dictionary is closed, before the result is returned.
  std::unique_ptr<CAcadDocLock> lock;
  if (mode == AcDb::kForWrite) lock = std::make_unique<CAcadDocLock>(m_pDoc);
  AcDbDictionary* result = nullptr;
  AcDbObject* found = nullptr;
  if (named->getAt(m_name.c_str(), found, mode) == Acad::eOk && found) {
    result = dynamic_cast<AcDbDictionary*>(found);
    if (!result) found->close();  // an entry of another class under the name is no dictionary
  } else if (create) {
    auto* made = new AcDbDictionary;
    if (!lock) lock = std::make_unique<CAcadDocLock>(m_pDoc);
    AcDbObjectId id;
    if (named->upgradeOpen() != Acad::eOk || named->setAt(m_name.c_str(), made, id) != Acad::eOk) {
      delete made;
    } else {
      // Open for write as it was added; handed out in the mode asked for.
      if (mode != AcDb::kForWrite) made->downgradeOpen();
      result = made;
    }
  }
  named->close();
  lock.reset();
  return result;
}

BOOL CAcadDictionaryMgr::EnumObjects(void* context, EnumCallback callback) {
  OV4_TRACE();
  CAcadDocSwitch current(m_pDoc);
  AcDbDictionary* dict = GetDictionary(AcDb::kForRead, true);
  if (!dict) return FALSE;
  AcDbDictionaryIterator* it = dict->newIterator();
  if (it) {
    while (!it->done() && callback && callback(context, it->objectId())) it->next();
    delete it;
  }
  dict->close();
  return TRUE;
}
