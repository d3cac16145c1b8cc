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

constexpr const WCHAR* kJobsDictionary = u"OV4BATCHSTORAGEDICT";
constexpr const WCHAR* kLegacyJobsDictionary = u"OV3_JOBS";
constexpr int kBraceCode = 102, kKindCode = 60, kTextCode = 2, kFirstNumberCode = 61, kNumberCount = 8;
// The residual is kept as the whole percentage: the item is 16 bits wide.
constexpr int kResidualScale = 100000;

const WCHAR* dictionary_name(int legacy) { return legacy ? kLegacyJobsDictionary : kJobsDictionary; }

// The dictionary of the current drawing, made when missing; the caller closes it.
AcDbDictionary* open_jobs(AcDb::OpenMode mode, int legacy = 0) {
  return CAcadDictionaryMgr(nullptr, dictionary_name(legacy)).GetDictionary(mode, true);
}

void error_box(const WCHAR* text) {
  if (g_pOV4) g_pOV4->ErrorBox(text);
}

resbuf* string_item(int code, const WCHAR* text) {
  resbuf* rb = acutNewRb(code);
  rb->resval.rstring = acutNewString(text);
  return rb;
}
resbuf* number_item(int code, int value) {
  resbuf* rb = acutNewRb(code);
  rb->resval.rint = short(value);
  return rb;
}

bool is_brace(const resbuf* rb, const WCHAR* brace) {
  return rb && rb->restype == kBraceCode && rb->resval.rstring && !lstrcmpW(rb->resval.rstring, brace);
}

// The numbers of a task in their stored order.
int* task_numbers(OV3_TASK& t, int i) {
  int* fields[kNumberCount] = {&t.fileType, &t.flags,           &t.radiositySteps, &t.daylightMode,
                               &t.reservedA, &t.targetResidual, &t.reservedB,      &t.season};
  return fields[i];
}

resbuf* build_chain(const std::list<OV3_TASK>& tasks) {
  resbuf* head = string_item(kBraceCode, u"{");
  resbuf* tail = head;
  auto append = [&tail](resbuf* rb) { tail = tail->rbnext = rb; };
  for (OV3_TASK t : tasks) {
    t.text[511] = 0;
    t.targetResidual /= kResidualScale;
    append(string_item(kBraceCode, u"{"));
    append(number_item(kKindCode, t.kind));
    append(string_item(kTextCode, t.text));
    for (int i = 0; i < kNumberCount; ++i) append(number_item(kFirstNumberCode + i, *task_numbers(t, i)));
    append(string_item(kBraceCode, u"}"));
  }
  append(string_item(kBraceCode, u"{"));
  return head;
}

// The groups of a chain, as far as they are whole: a group that lacks an item or holds another
// code ends the read.
void read_chain(const resbuf* rb, int legacy, std::list<OV3_TASK>& tasks) {
  if (!rb) return;
  for (rb = rb->rbnext; is_brace(rb, u"{"); rb = rb->rbnext) {
    OV3_TASK t{};
    rb = rb->rbnext;
    if (!rb || rb->restype != kKindCode) return;
    t.kind = rb->resval.rint;
    rb = rb->rbnext;
    if (!rb || rb->restype != kTextCode) return;
    OV4SetTaskText(t, rb->resval.rstring);
    for (int i = 0; i < kNumberCount; ++i) {
      rb = rb->rbnext;
      if (!rb || rb->restype != kFirstNumberCode + i) return;
      *task_numbers(t, i) = rb->resval.rint;
    }
    rb = rb->rbnext;
    if (!is_brace(rb, u"}")) return;
    t.targetResidual *= kResidualScale;
    // The previous generation counted image types from 1; its "none" becomes the first type.
    if (legacy && t.kind == 4) t.fileType = t.fileType > 0 ? t.fileType - 1 : 0;
    tasks.push_back(t);
  }
}

}  // namespace

void OV4SetTaskText(OV3_TASK& task, const WCHAR* text) {
  lstrcpynW(task.text, text ? text : u"", 512);
}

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
  AcDbDictionary* jobs = open_jobs(AcDb::kForWrite);
  if (!jobs) return FALSE;
  if (jobs->has(name)) {
    jobs->close();
    error_box(u"Duplicate OV3_JOB name record - can't add.");
    return FALSE;
  }
  auto* record = new AcDbXrecord;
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
    m_tasks.clear();
    read_chain(chain, legacy, m_tasks);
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
    resbuf* chain = build_chain(m_tasks);
    record->setFromRbChain(*chain);
    acutRelRb(chain);
  }
  object->close();
  return record != nullptr;
}

BOOL COV4BatchStorage::ConvertLegacyBatchJobs() {
  if (NumberOfJobs(0) > 0) return FALSE;
  CString name;
  for (int i = 0; GetBatchJobNameForIndex(name, i, 1); ++i) {
    COV4BatchStorage job;
    if (job.Read(name, 1)) job.Write();
  }
  return TRUE;
}
