#pragma once
// Batch jobs kept in the drawing: one xrecord per job, under the job's name, in the dictionary
// "OV3_JOBS" of the named-objects dictionary. The batch dialog and runner work on the render
// windows' thread and reach the drawing only through the host requests 1000-1004, which the CAD
// thread runs with these operations.
//
// An xrecord's chain: (102 "{") then per task (102 "{", 60 kind, 2 text, 61 p1 ... 68 p8, 102 "}")
// and a closing (102 "}"). Kind and parameters are 16-bit groups: they read back sign-extended.
#include "ov4acad/xdata.h"

#include <cstdint>

// One step of a job, linked in run order. The kinds and the meaning of text and parameters are the
// batch runner's.
struct ac_task {
  ac_task* next;
  ac_task* previous;
  int32_t kind;
  WCHAR text[512];
  int32_t p[8];  // p1 .. p8
};

struct ac_job {
  ac_job* next;
  WCHAR name[256];
  ac_task* first_task;
};

// The requests the CAD thread runs for the batch dialog.
enum {
  AC_REQUEST_LIST_JOBS = 1000,
  AC_REQUEST_READ_JOB = 1001,
  AC_REQUEST_WRITE_JOB = 1002,
  AC_REQUEST_DELETE_JOB = 1003,
  AC_REQUEST_CREATE_JOB = 1004,
};

// For every stored job a new record (name, no tasks) pushed at the head of *head: their count, 0
// when the drawing keeps none.
OV4_API int ac_list_jobs(ac_job** head);
// Appends the stored tasks of the job named by the record: 1, or 0 when it is not stored. Reading
// stops at the first item that is not where a task needs it; the tasks before it are kept.
OV4_API int ac_read_job(ac_job* job);
// Replaces the stored job of that name by the record's tasks: 1, 0 when "OV3_JOBS" is missing or
// the name cannot be a key.
OV4_API int ac_write_job(const ac_job* job);
// Removes the stored job of that name: 1, 0 when "OV3_JOBS" is missing or the name cannot be a key.
OV4_API int ac_delete_job(const WCHAR* name);
// Stores an empty job under the name, making "OV3_JOBS" when missing: 1, -1 when a job of that
// name exists, 0 when the name cannot be a key (over 255 bytes or outside the 8-bit code page).
OV4_API int ac_create_job(const WCHAR* name);

// Runs one of the requests above with its argument (a job-list head, a job, a name); -2 for a code
// that is not a job request.
OV4_API int ac_job_request(int code, intptr_t arg);

// Frees a job's tasks (the job keeps its name), and a whole job list with its tasks.
OV4_API void ac_free_tasks(ac_job* job);
OV4_API void ac_free_jobs(ac_job* head);

// The names the batch dialog's side uses for the same operations.
inline int ac_replace_job(const ac_job* job) { return ac_write_job(job); }
inline int ac_add_job(const WCHAR* name) { return ac_create_job(name); }
