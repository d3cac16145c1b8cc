#pragma once
// A named dictionary of a drawing's named-objects dictionary.
#include <dbmain.h>

class AcApDocument;

class CAcadDictionaryMgr {
 public:
  CAcadDictionaryMgr(AcApDocument* doc, const WCHAR* name);  // null document: the current one
  // The dictionary opened in the mode, made first when it is missing and create is set; null
  // otherwise. The caller closes it.
  AcDbDictionary* GetDictionary(AcDb::OpenMode mode = AcDb::kForWrite, bool create = true);

 private:
  AcApDocument* m_pDoc;
  std::u16string m_name;
};
