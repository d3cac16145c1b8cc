// Batch jobs in the drawing's "OV4BATCHSTORAGEDICT" (and the previous generation's "OV3_JOBS"): the
// dictionary operations, and each job's chain of result-buffer items, written and read back.
#include <acdbads.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4BatchStorage.h>
#include <browser2/OV4DialogHelpers.h>

#include <cstring>
#include <vector>

namespace {

// Stores batch jobs as named records in a dictionary of the drawing, with each job's task list
// held in its record as a result-buffer chain. Name lookups go through the indexed listing, and
// the add, delete and rename calls change the dictionary under a document lock. Read fills m_name
// and m_tasks from a record, and Write sends m_tasks back under m_name, creating the record when
// there is none. The legacy argument picks the older dictionary for counting, lookup and reading,
// while changes go to the current one. Dictionaries and records must be closed on each path before
// another call opens them in a conflicting mode.
constexpr const WCHAR* kJobsDictionary = u"OV4BATCHSTORAGEDICT";
constexpr const WCHAR* kLegacyJobsDictionary = u"OV3_JOBS";

const WCHAR* dictionary_name(int legacy) { return legacy ? kLegacyJobsDictionary : kJobsDictionary; }

// The dictionary of the current drawing, made when missing; the caller closes it.
AcDbDictionary* open_jobs(AcDb::OpenMode mode, int legacy = 0) {
  return CAcadDictionaryMgr(nullptr, dictionary_name(legacy)).GetDictionary(mode, true);
}

void error_box(const WCHAR* text) {
  if (g_pOV4) g_pOV4->ErrorBox(text);
}

}  // namespace

int COV4BatchStorage::NumberOfJobs(int legacy) {
  AcDbDictionary* jobs = open_jobs(AcDb::kForRead, legacy);
  if (!jobs) return 0;
  const int n = int(jobs->numEntries());
  jobs->close();
  return n;
}

BOOL COV4BatchStorage::GetBatchJobNameForIndex(CString& name, int index, int legacy) {
  AcDbObjectId id;
  return GetBatchJobNameForIndex(name, index, id, legacy);
}

BOOL COV4BatchStorage::GetBatchJobNameForIndex(CString& name, int index, AcDbObjectId& id, int legacy) {
  AcDbDictionary* jobs = open_jobs(AcDb::kForRead, legacy);
  if (!jobs) return FALSE;
  // The entries are copied out so the dictionary can be closed before the index is checked. An
  // index below zero or past the end gives FALSE, which is also how the counting loops in
  // JobExists and ConvertLegacyBatchJobs end.
  const auto entries = jobs->entries();
  jobs->close();
  if (index < 0 || size_t(index) >= entries.size()) return FALSE;
  name = entries[size_t(index)].first.c_str();
  id = entries[size_t(index)].second;
  return TRUE;
}

BOOL COV4BatchStorage::JobExists(const WCHAR* name, int legacy) {
  AcDbObjectId id;
  return JobExists(name, id, legacy);
}

BOOL COV4BatchStorage::JobExists(const WCHAR* name, AcDbObjectId& id, int legacy) {
  if (!name) return FALSE;
  CString entry;
  AcDbObjectId entryId;
  // Each pass reopens the dictionary and lists it again, so the cost grows with the square of the
  // job count. On a miss id keeps the value the caller gave it.
  for (int i = 0; GetBatchJobNameForIndex(entry, i, entryId, legacy); ++i)
    if (!entry.CompareNoCase(name)) {
      id = entryId;
      return TRUE;
    }
  return FALSE;
}

CString COV4BatchStorage::AddBatchJob() {
  const CString base = OV4Text(31003);
  CString name;
  // Takes the lowest free number: with 1 and 3 in use, n stops at 2.
  for (int n = 1;; ++n) {
    name.Format(u"%s%d", LPCWSTR(base), n);
    if (!JobExists(name)) break;
  }
  if (!AddBatchJob(name)) {
    error_box(u"Can't add Batch Job.");
    return CString();
  }
  return name;
}

BOOL COV4BatchStorage::AddBatchJob(const WCHAR* name) {
  AcDbObjectId id;
  return AddBatchJob(name, id);
}

BOOL COV4BatchStorage::AddBatchJob(const WCHAR* name, AcDbObjectId& id) {
  CAcadDocLock lock;
  if (lock.Failed() || !name || !*name) return FALSE;
  // AddBatchJob, unlike the lookups, has no legacy argument, so new jobs go to the current
  // dictionary.
  AcDbDictionary* jobs = open_jobs(AcDb::kForWrite);
  if (!jobs) return FALSE;
  if (jobs->has(name)) {
    jobs->close();
    error_box(u"Duplicate OV3_JOB name record - can't add.");
    return FALSE;
  }
  auto* record = new AcDbXrecord;
  // Once setAt succeeds the database owns the record, which must then be closed and not deleted.
  // After a failure it still belongs to this method, so it is deleted.
  const bool added = jobs->setAt(name, record, id) == Acad::eOk;
  if (added) record->close();
  else delete record;
  jobs->close();
  return added;
}

BOOL COV4BatchStorage::DeleteBatchJob(const WCHAR* name) {
  CAcadDocLock lock;
  AcDbDictionary* jobs = open_jobs(AcDb::kForWrite);
  if (!jobs) return FALSE;
  AcDbObjectId id;
  const bool removed = name && jobs->remove(name, id) == Acad::eOk;
  jobs->close();
  // The record leaves the drawing with its entry.
  AcDbObject* record = nullptr;
  if (removed && acdbOpenAcDbObject(record, id, AcDb::kForWrite) == Acad::eOk) {
    record->erase();
    record->close();
  }
  // TRUE tells the caller that the dictionary could be opened, not that an entry of that name
  // existed.
  return TRUE;
}

BOOL COV4BatchStorage::DeleteBatchJob(const char* name) {
  return DeleteBatchJob(CNKTString(name ? name : "").Wide());
}

BOOL COV4BatchStorage::RenameBatchJob(const WCHAR* oldName, const WCHAR* newName) {
  CAcadDocLock lock;
  if (lock.Failed() || !oldName || !newName || !*newName) return FALSE;
  AcDbDictionary* jobs = open_jobs(AcDb::kForWrite);
  if (!jobs) return FALSE;
  BOOL renamed = FALSE;
  AcDbObjectId id;
  // A new name that differs only in letter case is the entry itself.
  const bool taken = jobs->has(newName) && CString(oldName).CompareNoCase(newName);
  if (!taken && jobs->getAt(oldName, id) == Acad::eOk) {
    AcDbObject* record = nullptr;
    if (acdbOpenAcDbObject(record, id, AcDb::kForWrite) == Acad::eOk) {
      AcDbObjectId newId;
      // The same record object moves to the new key, so its stored tasks stay with it. If the new
      // key is refused, the record is put back under the old one.
      if (jobs->remove(oldName) == Acad::eOk) {
        renamed = jobs->setAt(newName, record, newId) == Acad::eOk;
        if (!renamed) jobs->setAt(oldName, record, newId);
      }
      record->close();
    }
  }
  jobs->close();
  return renamed;
}

BOOL COV4BatchStorage::RenameBatchJob(const char* oldName, const char* newName) {
  // strncpy adds no terminator when the source fills its limit. The zeroed arrays have 261 places
  // and at most 260 are copied, so the last stays zero and longer names are cut.
  char oldCopy[261] = {}, newCopy[261] = {};
  std::strncpy(oldCopy, oldName ? oldName : "", 260);
  std::strncpy(newCopy, newName ? newName : "", 260);
  return RenameBatchJob(CNKTString(oldCopy).Wide(), CNKTString(newCopy).Wide());
}

BOOL COV4BatchStorage::Read(const WCHAR* name, int legacy) {
  m_name = name ? name : u"";
  return Read(legacy);
}

BOOL COV4BatchStorage::Read(int legacy) {
  AcDbDictionary* jobs = open_jobs(AcDb::kForRead, legacy);
  if (!jobs) {
    error_box(u"Couldn't find OVx_JOBS dictionary.");
    return FALSE;
  }
  AcDbObjectId id;
  const bool found = !m_name.IsEmpty() && jobs->getAt(m_name, id) == Acad::eOk;
  jobs->close();
  if (!found) {
    error_box(u"Couldn't read OVx_JOBS record.");
    return FALSE;
  }
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, id, AcDb::kForRead) != Acad::eOk) return TRUE;
  if (auto* record = AcDbXrecord::cast(object)) {
    resbuf* chain = nullptr;
    record->rbChain(&chain);
    // Tasks are replaced only once a record is in hand, so a failed lookup leaves the previous
    // list in place. The chain from rbChain belongs to the caller and is released here.
    m_tasks.clear();
    OV4ReadBatchChain(chain, legacy, m_tasks);
    acutRelRb(chain);
  }
  object->close();
  return TRUE;
}

BOOL COV4BatchStorage::Write() {
  AcDbDictionary* jobs = open_jobs(AcDb::kForRead);
  if (!jobs) {
    error_box(u"Couldn't find OV3_JOBS dictionary.");
    return FALSE;
  }
  AcDbObjectId id;
  const bool found = jobs->getAt(m_name, id) == Acad::eOk;
  // Closed before AddBatchJob, which opens the same dictionary for writing and could not do so
  // while it is open for reading.
  jobs->close();
  if (!found && !AddBatchJob(m_name, id)) {
    error_box(u"Couldn't create new OV4_JOBS record.");
    return FALSE;
  }
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, id, AcDb::kForWrite) != Acad::eOk) return FALSE;
  auto* record = AcDbXrecord::cast(object);
  if (record) {
    resbuf* chain = OV4BuildBatchChain(m_tasks);
    record->setFromRbChain(*chain);
    // The record keeps its own copy of the data, so the chain built here is released after the
    // call.
    acutRelRb(chain);
  }
  object->close();
  return record != nullptr;
}

BOOL COV4BatchStorage::ConvertLegacyBatchJobs() {
  // A single job in the current dictionary stops the conversion, so jobs already there are never
  // overwritten by old ones.
  if (NumberOfJobs(0) > 0) return FALSE;
  CString name;
  for (int i = 0; GetBatchJobNameForIndex(name, i, 1); ++i) {
    // A new object for each job keeps one job's tasks out of the next. Read takes name and tasks
    // from the old dictionary, Write stores them in the current one, and the old entry stays.
    COV4BatchStorage job;
    if (job.Read(name, 1)) job.Write();
  }
  return TRUE;
}
