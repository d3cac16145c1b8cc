#pragma once
// A drawing locked for writing while the object lives: every write of the plug-in from a panel,
// dialog, reactor or timer takes one and skips the write when it Failed. The locks nest within the
// plug-in: a module-wide list holds each drawing one of these objects locked, and an inner lock on
// a listed drawing takes nothing. While a command of the host runs, the current drawing is the
// command's: no lock is taken on it and success is reported; a lock on another drawing is taken as
// usual.
#include <afxwin.h>

class AcApDocument;

class CAcadDocLock {
 public:
  explicit CAcadDocLock(AcApDocument* doc = nullptr);  // null: the current document
  // Unlocks only when this object took the host's lock.
  ~CAcadDocLock();
  CAcadDocLock(const CAcadDocLock&) = delete;
  CAcadDocLock& operator=(const CAcadDocLock&) = delete;

  // TRUE when the caller may write: the lock was taken, or none was needed.
  BOOL IsLocked() const { return m_bLocked; }
  BOOL Failed() const { return !m_bLocked; }

  // The drawings the plug-in's locks hold now (each at most once).
  static int LockedDocumentCount();
  static bool IsDocumentListed(const AcApDocument* doc);

 private:
  AcApDocument* m_pDoc = nullptr;  // null when no lock was needed
  BOOL m_bLocked = FALSE;
};
