#pragma once
// A named dictionary of a drawing's named-objects dictionary: opened, made when missing, and
// walked. The manager opens nothing while it lives; what GetDictionary returns is the caller's to
// close.
#include <afxwin.h>
#include <dbmain.h>

#include <string>

class AcApDocument;

class CAcadDictionaryMgr {
 public:
  // The callback of EnumObjects: FALSE ends the walk.
  using EnumCallback = BOOL (*)(void* context, AcDbObjectId entry);

  CAcadDictionaryMgr(AcApDocument* doc, const WCHAR* name);  // null document: the current one
  virtual ~CAcadDictionaryMgr();

  // The dictionary opened in the mode; with create, made first when it is missing (a made one is
  // returned open in the mode too). Null without document, database or named-objects dictionary,
  // when it is missing without create, and when it could not be made (nothing half-made is left).
  // Writing takes the document lock around the change; the lock is given back before returning, so
  // a caller that goes on writing holds its own lock around the whole edit.
  AcDbDictionary* GetDictionary(AcDb::OpenMode mode = AcDb::kForWrite, bool create = true);
  // Calls the callback for each entry in the dictionary's order until it answers FALSE, with the
  // manager's document current meanwhile; a missing dictionary is made (empty) first. FALSE only
  // when the dictionary could be neither found nor made.
  BOOL EnumObjects(void* context, EnumCallback callback);

 private:
  AcApDocument* m_pDoc;
  std::u16string m_name;
};
