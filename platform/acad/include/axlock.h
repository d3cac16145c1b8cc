#pragma once
// The automation document lock: for one automation call, the document of an object's database
// (or of a database) is locked, and released when the lock goes out of scope.
#include "dbmain.h"

class AcApDocument;

class AcAxDocLock {
 public:
  enum DocLockType { kNormal = 0, kCurDocSwitch = 1 };
  // Locks the document of the object's database for writing. lockStatus: eOk when held,
  // eNullObjectId for a null id, eNoDocument when no open document has that database, otherwise
  // what the document manager answered (eLockViolation, eVetoed).
  explicit AcAxDocLock(const AcDbObjectId& objectId, DocLockType type = kNormal);
  explicit AcAxDocLock(AcDbDatabase* db, DocLockType type = kNormal);
  AcAxDocLock(const AcAxDocLock&) = delete;
  AcAxDocLock& operator=(const AcAxDocLock&) = delete;
  ~AcAxDocLock();
  Acad::ErrorStatus lockStatus() const { return m_status; }
  AcApDocument* document() const { return m_doc; }

 private:
  void lock(AcDbDatabase* db);
  AcApDocument* m_doc = nullptr;
  Acad::ErrorStatus m_status = Acad::eNoDocument;
};
