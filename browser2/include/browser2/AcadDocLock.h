#pragma once
// A document locked for writing while the object lives. While a command is active, or the
// document is locked already, no lock is taken and success is reported: the command's own lock
// covers the work.
class AcApDocument;

class CAcadDocLock {
 public:
  explicit CAcadDocLock(AcApDocument* doc = nullptr);  // null: the current document
  ~CAcadDocLock();
  CAcadDocLock(const CAcadDocLock&) = delete;
  CAcadDocLock& operator=(const CAcadDocLock&) = delete;

  bool Failed() const { return m_bFailed; }
  bool IsLocked() const { return !m_bFailed; }

 private:
  AcApDocument* m_pDoc = nullptr;
  bool m_bTaken = false;
  bool m_bFailed = false;
};
