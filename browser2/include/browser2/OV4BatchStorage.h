#pragma once
// Batch jobs kept in the drawing: one xrecord per job in the named dictionary
// "OV4BATCHSTORAGEDICT", keyed by the job's name, and the task record the manager, the task
// dialogs and the runner copy between them. Jobs of the previous generation live in "OV3_JOBS" and
// are converted once when a drawing loads.
#include <afxwin.h>
#include <browser2/OV4BatchChain.h>
#include <dbmain.h>

#include <list>

class COV4BatchStorage {
 public:
  COV4BatchStorage() = default;
  explicit COV4BatchStorage(const WCHAR* name) : m_name(name ? name : u"") {}

  CString& Name() { return m_name; }
  const CString& Name() const { return m_name; }
  std::list<OV3_TASK>& Tasks() { return m_tasks; }
  const std::list<OV3_TASK>& Tasks() const { return m_tasks; }

  // The dictionary operations work on the current drawing; legacy names "OV3_JOBS". Every open of
  // the dictionary makes it (empty) when it is missing.
  static int NumberOfJobs(int legacy = 0);
  static BOOL GetBatchJobNameForIndex(CString& name, int index, int legacy = 0);
  static BOOL GetBatchJobNameForIndex(CString& name, int index, AcDbObjectId& id, int legacy = 0);
  static BOOL JobExists(const WCHAR* name, int legacy = 0);
  static BOOL JobExists(const WCHAR* name, AcDbObjectId& id, int legacy = 0);
  // A new empty job named string 31003 with the first number from 1 not in use; "" on failure.
  static CString AddBatchJob();
  static BOOL AddBatchJob(const WCHAR* name);
  static BOOL AddBatchJob(const WCHAR* name, AcDbObjectId& id);
  static BOOL DeleteBatchJob(const WCHAR* name);
  static BOOL DeleteBatchJob(const char* name);
  static BOOL RenameBatchJob(const WCHAR* oldName, const WCHAR* newName);
  static BOOL RenameBatchJob(const char* oldName, const char* newName);

  BOOL Read(const WCHAR* name, int legacy = 0);
  BOOL Read(int legacy = 0);
  BOOL Write();

  // The previous generation's jobs copied once, while the drawing has none of its own.
  static BOOL ConvertLegacyBatchJobs();

 private:
  CString m_name;
  std::list<OV3_TASK> m_tasks;
};
