// Named dictionaries of a drawing.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4.h>

#include <acdocman.h>

CAcadDictionaryMgr::CAcadDictionaryMgr(AcApDocument* doc, const WCHAR* name)
    : m_pDoc(doc ? doc : acDocManagerPtr()->curDocument()), m_name(name ? name : u"") {}

AcDbDictionary* CAcadDictionaryMgr::GetDictionary(AcDb::OpenMode mode, bool create) {
  OV4_TRACE();
  AcDbDatabase* db = m_pDoc ? m_pDoc->database() : nullptr;
  if (!db || m_name.empty()) return nullptr;
  AcDbDictionary* named = nullptr;
  if (db->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk || !named) return nullptr;
  AcDbObjectId id;
  if (named->getAt(m_name.c_str(), id) != Acad::eOk) {
    if (!create || named->upgradeOpen() != Acad::eOk) {
      named->close();
      return nullptr;
    }
    auto* made = new AcDbDictionary;
    if (named->setAt(m_name.c_str(), made, id) != Acad::eOk) {
      delete made;
      named->close();
      return nullptr;
    }
    made->close();
  }
  named->close();
  AcDbDictionary* dict = nullptr;
  if (acdbOpenObject(dict, id, mode) != Acad::eOk) return nullptr;
  return dict;
}
