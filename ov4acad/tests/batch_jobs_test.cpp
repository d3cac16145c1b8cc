// Batch jobs in the drawing's "OV3_JOBS" dictionary, through the host requests the batch dialog
// posts: creating, listing, writing and reading back (16-bit values), deleting, names the code page
// cannot key, drawings whose records another program wrote, and a saved drawing read by another
// process.
#include "acad_test_util.h"
#include "acdocman.h"
#include "dbmain.h"
#include "host_parts.h"
#include "render_windows.h"
#include "ov3/memory.h"
#include "ov4acad/batch_jobs.h"
#include "ov4acad/units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace acadtest;

namespace {

// Passes a request code and its argument, an address cast to an integer, to ac_host_request and
// returns the answer. Tests use it where the dialog's route matters and call the ac_ functions
// directly elsewhere.
int request(int code, intptr_t arg) {
  // On the CAD thread the request runs at once.
  const int result = ac_host_request(code, reinterpret_cast<void*>(arg));
  // The done flag has to read 1 as soon as the call returns, since the callers pass addresses of
  // their own locals and look at the results at once.
  EXPECT_EQ(ac_host_request_done().load(), 1);
  return result;
}

// Links a new task at the end of the job's list. The zeroed allocation leaves parameters not given
// at 0 and next null. At most eight parameters fit, and the tasks are given back with
// ac_free_tasks.
ac_task* add_task(ac_job& job, int kind, const char16_t* text, std::vector<int> params) {
  auto* t = static_cast<ac_task*>(ov_calloc(1, sizeof(ac_task)));
  t->kind = kind;
  lstrcpyW(t->text, text);
  for (size_t i = 0; i < params.size(); ++i) t->p[i] = params[i];
  // at points at the link to fill, so an empty list and a filled one need no separate cases;
  // previous is updated on the way and ends as the old last task.
  ac_task** at = &job.first_task;
  while (*at) {
    t->previous = *at;
    at = &(*at)->next;
  }
  *at = t;
  return t;
}

ac_job named(const char16_t* name) {
  ac_job job{};
  lstrcpyW(job.name, name);
  return job;
}

// The stored chain of a job as (group text) items.
std::vector<std::string> stored(const char16_t* name) {
  std::vector<std::string> out;
  AcDbDictionary* nod = nullptr;
  curDoc()->database()->getNamedObjectsDictionary(nod, AcDb::kForRead);
  AcDbObject* jobs = nullptr;
  // A missing dictionary or entry gives an empty result, just as an empty record does.
  if (nod->getAt(u"OV3_JOBS", jobs, AcDb::kForRead) == Acad::eOk) {
    AcDbObject* x = nullptr;
    if (AcDbDictionary::cast(jobs)->getAt(name, x, AcDb::kForRead) == Acad::eOk) {
      resbuf* chain = nullptr;
      AcDbXrecord::cast(x)->rbChain(&chain);
      // Groups 102 and 2 hold strings, while the others a job uses are integers. Reading the wrong
      // member of the value union would give garbage.
      for (const resbuf* r = chain; r; r = r->rbnext)
        out.push_back(std::to_string(r->restype) + " " +
                      (r->restype == 102 || r->restype == 2 ? s8(r->resval.rstring) : std::to_string(r->resval.rint)));
      acutRelRb(chain);
      x->close();
    }
    jobs->close();
  }
  nod->close();
  return out;
}

// Replaces a job's record by a chain as another program may have written it.
void store_chain(const char16_t* name, resbuf* chain) {
  AcDbDictionary* nod = nullptr;
  curDoc()->database()->getNamedObjectsDictionary(nod, AcDb::kForRead);
  AcDbObject* jobs = nullptr;
  // Needs the dictionary to be there already, so a test creates a job before it calls this.
  ASSERT_EQ(nod->getAt(u"OV3_JOBS", jobs, AcDb::kForWrite), Acad::eOk);
  auto* x = new AcDbXrecord;
  x->setFromRbChain(*chain);
  AcDbObjectId id;
  AcDbDictionary::cast(jobs)->setAt(name, x, id);
  x->close();
  jobs->close();
  nod->close();
  // The chain is released here: the caller hands it over and must not use or free it afterwards.
  acutRelRb(chain);
}

class BatchJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
  }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
};

// Without the dictionary, listing, reading, writing and deleting answer 0 and make nothing;
// creating is what brings the dictionary into being. Creating answers 1 for a new name and -1 for
// a taken one.
TEST_F(BatchJobs, WithoutTheDictionaryOnlyCreatingWorks) {
  ac_job* head = nullptr;
  ac_job night = named(u"Night");
  EXPECT_EQ(request(AC_REQUEST_LIST_JOBS, intptr_t(&head)), 0);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(request(AC_REQUEST_READ_JOB, intptr_t(&night)), 0);
  EXPECT_EQ(request(AC_REQUEST_WRITE_JOB, intptr_t(&night)), 0);
  EXPECT_EQ(request(AC_REQUEST_DELETE_JOB, intptr_t(u"Night")), 0);
  EXPECT_EQ(request(AC_REQUEST_CREATE_JOB, intptr_t(u"Night")), 1);
  EXPECT_EQ(request(AC_REQUEST_CREATE_JOB, intptr_t(u"Night")), -1);
  EXPECT_EQ(stored(u"Night"), std::vector<std::string>{}) << "a new job's record is empty";
  // stored() is empty for a missing entry too, so this answer of 1 is what shows that the record
  // exists.
  EXPECT_EQ(request(AC_REQUEST_READ_JOB, intptr_t(&night)), 1);
  EXPECT_EQ(night.first_task, nullptr);
}

TEST_F(BatchJobs, TasksRoundTripAsSixteenBitValuesInOrder) {
  ASSERT_EQ(ac_create_job(u"Night"), 1);
  ASSERT_EQ(ac_create_job(u"Day"), 1);
  ac_job night = named(u"Night");
  // The first parameter does not fit 16 signed bits: 40000 - 65536 = -25536 is what comes back. In
  // the next task 70000 loses its high bits in the same way, 70000 - 65536 = 4464.
  add_task(night, 2, u"C:\\solutions\\night.rad", {40000, -1, 5});
  add_task(night, 4, u"C:\\images\\night.tga", {0, 0, 0, 1, 2, 3, 4, 70000});
  ASSERT_EQ(request(AC_REQUEST_WRITE_JOB, intptr_t(&night)), 1);
  // Creating the name again leaves the written job as it was.
  EXPECT_EQ(ac_create_job(u"NIGHT"), -1);
  ac_free_tasks(&night);

  ac_job back = named(u"Night");
  add_task(back, 9, u"kept", {});  // reading appends to what the record holds
  ASSERT_EQ(request(AC_REQUEST_READ_JOB, intptr_t(&back)), 1);
  std::vector<std::string> seen;
  const ac_task* previous = nullptr;
  // previous moves on before t does, so each task is checked against the one just visited and the
  // first against null.
  for (const ac_task* t = back.first_task; t; previous = t, t = t->next) {
    EXPECT_EQ(t->previous, previous);
    std::string s = std::to_string(t->kind) + " " + s8(t->text);
    for (int p : t->p) s += " " + std::to_string(p);
    seen.push_back(s);
  }
  // The task already in the job stays first and the stored ones follow in the order written, with
  // parameters that were not given read back as 0.
  EXPECT_EQ(seen, (std::vector<std::string>{"9 kept 0 0 0 0 0 0 0 0",
                                            "2 C:\\solutions\\night.rad -25536 -1 5 0 0 0 0 0",
                                            "4 C:\\images\\night.tga 0 0 0 1 2 3 4 4464"}));
  ac_free_tasks(&back);

  // The list's head is the entry the dictionary reached last (its keys in order).
  ac_job* head = nullptr;
  ASSERT_EQ(request(AC_REQUEST_LIST_JOBS, intptr_t(&head)), 2);
  EXPECT_EQ(std::u16string(head->name), u"Night");
  EXPECT_EQ(std::u16string(head->next->name), u"Day");
  // Listing fills in names only: Night has two stored tasks, yet its entry carries none until it
  // is read.
  EXPECT_EQ(head->first_task, nullptr);
  ac_free_jobs(head);

  // An empty job is the two outer brackets; deleting takes the entry away.
  ac_job day = named(u"Day");
  // Writing a job without tasks is not the same as creating it, which leaves the record with no
  // items; reading answers 1 with no tasks in both cases.
  ASSERT_EQ(ac_write_job(&day), 1);
  EXPECT_EQ(stored(u"Day"), (std::vector<std::string>{"102 {", "102 }"}));
  ASSERT_EQ(ac_read_job(&day), 1);
  EXPECT_EQ(day.first_task, nullptr);
  EXPECT_EQ(request(AC_REQUEST_DELETE_JOB, intptr_t(u"Day")), 1);
  EXPECT_EQ(ac_read_job(&day), 0);
  head = nullptr;
  EXPECT_EQ(ac_list_jobs(&head), 1);
  ac_free_jobs(head);
}

TEST_F(BatchJobs, NamesTheCodePageCannotKeyAreRefused) {
  // A key may have up to 255 characters, so the two names lie on either side of the limit.
  const std::u16string longest(255, u'j'), too_long(256, u'j');
  EXPECT_EQ(ac_create_job(longest.c_str()), 1);
  EXPECT_EQ(ac_create_job(u"Caf\u00e9"), 1);
  // Refused are a name one character too long, one wholly outside the code page, one with a single
  // such character after a plain letter, and the empty name. The accented name above is accepted.
  for (const std::u16string& name : {too_long, std::u16string(u"\u4e00\u4e01"), std::u16string(u"a\u0394"), std::u16string()}) {
    EXPECT_EQ(ac_create_job(name.c_str()), 0);
    ac_job job{};
    // The size counts the terminator, so the 256-character name is cut to 255 and becomes the
    // longest name created above. Writing therefore finds a record and answers 1, while the other
    // three names stay whole and find none.
    lstrcpynW(job.name, name.c_str(), 256);
    EXPECT_EQ(ac_write_job(&job), name.size() > 255 ? 1 : 0) << "a name cut to the record's room fits";
    // Deleting gets the uncut name, so the 255-character job is not taken away and two jobs remain
    // below.
    EXPECT_EQ(ac_delete_job(name.c_str()), 0);
  }
  ac_job* head = nullptr;
  EXPECT_EQ(ac_list_jobs(&head), 2);
  ac_free_jobs(head);
}

TEST_F(BatchJobs, ReadingStopsAtTheFirstItemOutOfPlaceAndKeepsTheTasksBefore) {
  ASSERT_EQ(ac_create_job(u"Other"), 1);
  // Builds one complete task: brackets, kind, text and the parameters 1 to 8 under groups 61 to
  // 68. The last parameter being 8 later marks a task that was read whole.
  auto task = [](int kind) {
    return acutBuildList(102, u"{", 60, short(kind), 2, u"t", 61, short(1), 62, short(2), 63, short(3), 64, short(4),
                         65, short(5), 66, short(6), 67, short(7), 68, short(8), 102, u"}", RTNONE);
  };
  // Hangs each part on the end of the first, giving one chain that store_chain can release as a
  // whole.
  auto join = [](std::vector<resbuf*> parts) {
    resbuf* head = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
      resbuf* t = head;
      while (t->rbnext) t = t->rbnext;
      t->rbnext = parts[i];
    }
    return head;
  };
  const struct {
    const char* what;
    std::vector<resbuf*> chain;
    int tasks;
  } cases[] = {
      {"a text where the kind belongs",
       {acutBuildList(102, u"{", RTNONE), task(1),
        acutBuildList(102, u"{", 2, u"x", 2, u"y", 61, short(1), RTNONE), task(3), acutBuildList(102, u"}", RTNONE)},
       1},
      {"a number where the text belongs",
       {acutBuildList(102, u"{", RTNONE), task(1), task(2),
        acutBuildList(102, u"{", 60, short(3), 70, short(4), RTNONE)},
       2},
      {"the chain ending inside a task",
       {acutBuildList(102, u"{", RTNONE), task(1), acutBuildList(102, u"{", 60, short(3), 2, u"t", RTNONE)}, 1},
      {"a parameter out of order", {acutBuildList(102, u"{", 102, u"{", 60, short(1), 2, u"t", 62, short(2), RTNONE)}, 0},
      {"no closing bracket of a task", {acutBuildList(102, u"{", RTNONE), task(1), acutBuildList(102, u"{", RTNONE)}, 1},
  };
  // Reading answers 1 even for a broken chain, so the number of tasks tells how far it got. In the
  // first case task 1 is whole, the next has text where group 60 is expected, and the complete
  // task 3 behind it is not reached.
  for (const auto& c : cases) {
    store_chain(u"Other", join(c.chain));
    ac_job job = named(u"Other");
    EXPECT_EQ(ac_read_job(&job), 1) << c.what;
    int n = 0;
    for (const ac_task* t = job.first_task; t; t = t->next) {
      // A half-read task left in the list would fail here, as its last parameter would not have
      // been filled.
      EXPECT_EQ(t->p[7], 8) << c.what;
      ++n;
    }
    EXPECT_EQ(n, c.tasks) << c.what;
    ac_free_tasks(&job);
  }
}

TEST_F(BatchJobs, ASavedDrawingIsReadBackByAnotherProcess) {
  ASSERT_EQ(ac_create_job(u"Night"), 1);
  ac_job night = named(u"Night");
  add_task(night, 1, u"first", {40000, 2, 3, 4, 5, 6, 7, -8});
  ASSERT_EQ(ac_write_job(&night), 1);
  // The tasks in memory can go before the drawing is saved, because the record already holds their
  // values.
  ac_free_tasks(&night);
  const std::string dwg = temp_path("jobs.dwg");
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(dwg).c_str()), Acad::eOk);
  // Starts at a failing value, so a status that was never set cannot pass for success.
  int status = -1;
  const std::string t = temp_path("jobs.txt");
  const std::string out = run(std::string(CADHOST) + " --open " + dwg + " --load " + OV3_INSTALL_TREE_DIR +
                                  "/libov4_r18.so --load " + OV4_PROBE + " --transcript " + t +
                                  " --eval '(ovp_job \"Night\")'",
                              &status);
  ASSERT_EQ(status, 0) << out;
  // The line breaks on both sides make the match a whole transcript line. 40000 shows again as
  // -25536, and -8 keeps its sign through the file.
  EXPECT_NE(read_file(t).find("\n(1 -25536 2 3 4 5 6 7 -8)\n"), std::string::npos) << read_file(t);
}

}  // namespace
