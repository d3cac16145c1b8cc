// Batch jobs kept in the drawing's dictionary "OV3_JOBS", one xrecord per job.
#include "ov4acad/batch_jobs.h"

#include "acdbads.h"
#include "dbmain.h"
#include "ov3/memory.h"

#include <win32/text.h>

#include <string>

namespace {

constexpr const ACHAR* kJobsDict = u"OV3_JOBS";
constexpr int kKindGroup = 60, kTextGroup = 2, kFirstParamGroup = 61, kBracketGroup = 102;

AcDbDatabase* working() { return acdbHostApplicationServices()->workingDatabase(); }

// The dictionary key of a job name: the name as the 8-bit code page holds it, at most 255 bytes.
// False for a name that does not fit (too long, or a character the code page lacks: two names
// would otherwise meet under one key).
bool job_key(const WCHAR* name, std::u16string& key) {
  if (!name || !*name) return false;
  const int len = int(u16nlen(name, 256));
  if (len > 255) return false;
  char bytes[512];
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, len, bytes, 255, nullptr, &lossy);
  if (n <= 0 || lossy) return false;
  key = ansi_to_utf16(std::string_view(bytes, size_t(n)));
  return true;
}

// The jobs' dictionary of the working drawing, opened in that mode (the caller closes it); with
// make set it is added when missing. Null without it.
AcDbDictionary* open_jobs(AcDb::OpenMode mode, bool make = false) {
  AcDbDatabase* db = working();
  AcDbDictionary* nod = nullptr;
  if (!db || db->getNamedObjectsDictionary(nod, make ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk) return nullptr;
  AcDbObject* o = nullptr;
  AcDbDictionary* jobs = nullptr;
  if (nod->getAt(kJobsDict, o, mode) == Acad::eOk) {
    jobs = AcDbDictionary::cast(o);
    if (!jobs) o->close();  // something else under the name: no jobs there
  } else if (make) {
    jobs = new AcDbDictionary;
    AcDbObjectId id;
    if (nod->setAt(kJobsDict, jobs, id) != Acad::eOk) {
      delete jobs;
      jobs = nullptr;
    }
  }
  nod->close();
  return jobs;
}

ac_job* new_job(const ACHAR* name) {
  auto* job = static_cast<ac_job*>(ov_calloc(1, sizeof(ac_job)));
  if (job && name) lstrcpynW(job->name, name, 256);
  return job;
}

ac_task* last_task(ac_job* job) {
  ac_task* t = job->first_task;
  while (t && t->next) t = t->next;
  return t;
}

bool is_bracket(const resbuf* r, char16_t c) {
  return r && r->restype == kBracketGroup && r->resval.rstring && r->resval.rstring[0] == c && !r->resval.rstring[1];
}

// One task's ten items in their order, checked by group: false at the first that is missing or of
// another group (a drawing written elsewhere may hold anything).
bool read_task(const resbuf*& r, ac_task& task) {
  if (!r || r->restype != kKindGroup) return false;
  task.kind = r->resval.rint;
  r = r->rbnext;
  if (!r || r->restype != kTextGroup) return false;
  if (r->resval.rstring) lstrcpynW(task.text, r->resval.rstring, 512);
  r = r->rbnext;
  for (int i = 0; i < 8; ++i, r = r->rbnext) {
    if (!r || r->restype != kFirstParamGroup + i) return false;
    task.p[i] = r->resval.rint;
  }
  return is_bracket(r, u'}');
}

resbuf* job_chain(const ac_job* job) {
  resbuf* head = acutBuildList(kBracketGroup, u"{", RTNONE);
  resbuf* tail = head;
  for (const ac_task* t = job->first_task; t; t = t->next) {
    // Kind and parameters are kept as 16-bit groups: larger values wrap, as drawings hold them.
    tail->rbnext = acutBuildList(kBracketGroup, u"{", kKindGroup, short(t->kind), kTextGroup, t->text, 61,
                                 short(t->p[0]), 62, short(t->p[1]), 63, short(t->p[2]), 64, short(t->p[3]), 65,
                                 short(t->p[4]), 66, short(t->p[5]), 67, short(t->p[6]), 68, short(t->p[7]),
                                 kBracketGroup, u"}", RTNONE);
    while (tail->rbnext) tail = tail->rbnext;
  }
  tail->rbnext = acutBuildList(kBracketGroup, u"}", RTNONE);
  return head;
}

// Erases and removes the entry of that key; true when there was one.
bool erase_entry(AcDbDictionary* jobs, const std::u16string& key) {
  AcDbObjectId id;
  if (jobs->remove(key.c_str(), id) != Acad::eOk) return false;
  AcDbObject* o = nullptr;
  if (acdbOpenAcDbObject(o, id, AcDb::kForWrite) == Acad::eOk) {
    o->erase();
    o->close();
  }
  return true;
}

}  // namespace

int ac_list_jobs(ac_job** head) {
  if (!head) return 0;
  AcDbDictionary* jobs = open_jobs(AcDb::kForRead);
  if (!jobs) return 0;
  int count = 0;
  for (const auto& [name, id] : jobs->entries()) {
    ac_job* job = new_job(name.c_str());
    if (!job) break;
    job->next = *head;
    *head = job;
    ++count;
  }
  jobs->close();
  return count;
}

int ac_read_job(ac_job* job) {
  std::u16string key;
  if (!job || !job_key(job->name, key)) return 0;
  AcDbDictionary* jobs = open_jobs(AcDb::kForRead);
  if (!jobs) return 0;
  AcDbObject* o = nullptr;
  const bool found = jobs->getAt(key.c_str(), o, AcDb::kForRead) == Acad::eOk;
  jobs->close();
  if (!found) return 0;
  AcDbXrecord* x = AcDbXrecord::cast(o);
  resbuf* chain = nullptr;
  if (x) x->rbChain(&chain);
  o->close();
  if (!x) return 0;
  // After the list's own "{", one task per "{" up to the first item that opens none.
  const resbuf* r = chain ? chain->rbnext : nullptr;
  ac_task* last = last_task(job);
  while (is_bracket(r, u'{')) {
    r = r->rbnext;
    ac_task read{};
    if (!read_task(r, read)) break;
    auto* task = static_cast<ac_task*>(ov_calloc(1, sizeof(ac_task)));
    if (!task) break;
    *task = read;
    task->next = nullptr;
    task->previous = last;
    (last ? last->next : job->first_task) = task;
    last = task;
    r = r->rbnext;
  }
  acutRelRb(chain);
  return 1;
}

int ac_write_job(const ac_job* job) {
  std::u16string key;
  if (!job || !job_key(job->name, key)) return 0;
  AcDbDictionary* jobs = open_jobs(AcDb::kForWrite);
  if (!jobs) return 0;
  erase_entry(jobs, key);
  auto* x = new AcDbXrecord;
  AcDbObjectId id;
  int done = 0;
  if (jobs->setAt(key.c_str(), x, id) == Acad::eOk) {
    resbuf* chain = job_chain(job);
    done = x->setFromRbChain(*chain) == Acad::eOk ? 1 : 0;
    acutRelRb(chain);
  }
  x->close();
  jobs->close();
  return done;
}

int ac_delete_job(const WCHAR* name) {
  std::u16string key;
  if (!job_key(name, key)) return 0;
  AcDbDictionary* jobs = open_jobs(AcDb::kForWrite);
  if (!jobs) return 0;
  erase_entry(jobs, key);
  jobs->close();
  return 1;
}

int ac_create_job(const WCHAR* name) {
  std::u16string key;
  if (!job_key(name, key)) return 0;
  AcDbDictionary* jobs = open_jobs(AcDb::kForWrite, true);
  if (!jobs) return 0;
  int result = -1;
  if (!jobs->has(key.c_str())) {
    auto* x = new AcDbXrecord;
    AcDbObjectId id;
    result = jobs->setAt(key.c_str(), x, id) == Acad::eOk ? 1 : 0;
    x->close();
  }
  jobs->close();
  return result;
}

int ac_job_request(int code, intptr_t arg) {
  switch (code) {
    case AC_REQUEST_LIST_JOBS: return ac_list_jobs(reinterpret_cast<ac_job**>(arg));
    case AC_REQUEST_READ_JOB: return ac_read_job(reinterpret_cast<ac_job*>(arg));
    case AC_REQUEST_WRITE_JOB: return ac_write_job(reinterpret_cast<const ac_job*>(arg));
    case AC_REQUEST_DELETE_JOB: return ac_delete_job(reinterpret_cast<const WCHAR*>(arg));
    case AC_REQUEST_CREATE_JOB: return ac_create_job(reinterpret_cast<const WCHAR*>(arg));
    default: return -2;
  }
}

void ac_free_tasks(ac_job* job) {
  if (!job) return;
  for (ac_task* t = job->first_task; t;) {
    ac_task* next = t->next;
    ov_free(t);
    t = next;
  }
  job->first_task = nullptr;
}

void ac_free_jobs(ac_job* head) {
  while (head) {
    ac_job* next = head->next;
    ac_free_tasks(head);
    ov_free(head);
    head = next;
  }
}
