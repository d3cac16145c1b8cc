// Batch jobs kept in a drawing open in the CAD stand-in, with the application object made: names
// handed out and reused, the stored layout of a job as another program reads it, values that must
// survive a save, the previous generation's jobs converted once, and chains that end early.
#include <acdbads.h>
#include <acdocman.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4BatchStorage.h>

#include "acad_test_util.h"
#include "ov4_fixture.h"

#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

OV3_TASK task(int kind, const WCHAR* text, std::vector<int> numbers = {}) {
  OV3_TASK t{};
  t.kind = kind;
  OV4SetTaskText(t, text);
  int* fields[] = {&t.fileType, &t.flags, &t.radiositySteps, &t.daylightMode, &t.reservedA, &t.targetResidual, &t.reservedB, &t.season};
  for (size_t i = 0; i < numbers.size(); ++i) *fields[i] = numbers[i];
  return t;
}

std::string describe(const OV3_TASK& t) {
  return std::to_string(t.kind) + " " + s8(t.text) + " " + std::to_string(t.fileType) + " " + std::to_string(t.flags) + " " +
         std::to_string(t.radiositySteps) + " " + std::to_string(t.daylightMode) + " " + std::to_string(t.reservedA) + " " +
         std::to_string(t.targetResidual) + " " + std::to_string(t.reservedB) + " " + std::to_string(t.season);
}

std::vector<std::string> read_job(const WCHAR* name, int legacy = 0) {
  COV4BatchStorage job;
  EXPECT_TRUE(job.Read(name, legacy)) << s8(name);
  std::vector<std::string> out;
  for (const OV3_TASK& t : job.Tasks()) out.push_back(describe(t));
  return out;
}

// A record in the dictionary under the name, as another program may have written it.
void store_chain(const WCHAR* dictionary, const WCHAR* name, resbuf* chain) {
  AcDbDictionary* jobs = CAcadDictionaryMgr(nullptr, dictionary).GetDictionary(AcDb::kForWrite, true);
  ASSERT_NE(jobs, nullptr);
  auto* x = new AcDbXrecord;
  if (chain) x->setFromRbChain(*chain);
  AcDbObjectId id;
  ASSERT_EQ(jobs->setAt(name, x, id), Acad::eOk);
  x->close();
  jobs->close();
  acutRelRb(chain);
}

resbuf* legacy_task(int kind, const WCHAR* text, int fileType) {
  return acutBuildList(102, u"{", 60, short(kind), 2, text, 61, short(fileType), 62, short(1), 63, short(50), 64, short(2), 65,
                       short(0), 66, short(3), 67, short(0), 68, short(4), 102, u"}", RTNONE);
}

resbuf* join(std::vector<resbuf*> parts) {
  resbuf* head = parts[0];
  resbuf* tail = head;
  for (size_t i = 1; i < parts.size(); ++i) {
    while (tail->rbnext) tail = tail->rbnext;
    tail->rbnext = parts[i];
  }
  return head;
}

class BatchStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{{31003, u"Batch Job "}});
  }
  void TearDown() override {
    app.reset();
    ovw::script_clear();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  std::unique_ptr<ov4test::AppObject> app;
};

}  // namespace

// Counting in a fresh drawing leaves the dictionary behind, empty; generated names count from 1,
// a deleted one is handed out again, and names are matched without regard to case.
TEST_F(BatchStorage, NamesAreGeneratedReusedAndMatchedWithoutCase) {
  EXPECT_EQ(COV4BatchStorage::NumberOfJobs(), 0);
  AcDbDictionary* made = CAcadDictionaryMgr(nullptr, u"OV4BATCHSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->numEntries(), 0u);
  made->close();

  EXPECT_EQ(COV4BatchStorage::AddBatchJob().str(), u"Batch Job 1");
  EXPECT_EQ(COV4BatchStorage::AddBatchJob().str(), u"Batch Job 2");
  EXPECT_TRUE(COV4BatchStorage::DeleteBatchJob(u"Batch Job 1"));
  EXPECT_TRUE(COV4BatchStorage::DeleteBatchJob(u"never there"));
  EXPECT_EQ(COV4BatchStorage::AddBatchJob().str(), u"Batch Job 1");
  EXPECT_EQ(COV4BatchStorage::NumberOfJobs(), 2);
  CString name;
  ASSERT_TRUE(COV4BatchStorage::GetBatchJobNameForIndex(name, 0));
  EXPECT_EQ(name.str(), u"Batch Job 2");
  EXPECT_FALSE(COV4BatchStorage::GetBatchJobNameForIndex(name, 2));

  EXPECT_TRUE(COV4BatchStorage::JobExists(u"BATCH JOB 2"));
  EXPECT_FALSE(COV4BatchStorage::JobExists(u"Batch Job 3"));
  EXPECT_TRUE(ovw::msgbox_log().empty());
  EXPECT_FALSE(COV4BatchStorage::AddBatchJob(u"batch job 1"));
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"Duplicate OV3_JOB name record - can't add.");

  // Renaming: to a free name, not onto another job, not from a missing one; the tasks go along.
  COV4BatchStorage job(u"Batch Job 2");
  job.Tasks().push_back(task(7, u"", {0, 0, 0, 0, 0, 0, 0, 3}));
  ASSERT_TRUE(job.Write());
  EXPECT_TRUE(COV4BatchStorage::RenameBatchJob(u"Batch Job 2", u"Night"));
  EXPECT_FALSE(COV4BatchStorage::RenameBatchJob(u"Night", u"BATCH JOB 1"));
  EXPECT_FALSE(COV4BatchStorage::RenameBatchJob(u"Batch Job 2", u"Day"));
  EXPECT_TRUE(COV4BatchStorage::RenameBatchJob("Night", "Evening"));
  EXPECT_FALSE(COV4BatchStorage::JobExists(u"Night"));
  EXPECT_EQ(read_job(u"evening"), (std::vector<std::string>{"7  0 0 0 0 0 0 0 3"}));
}

// Written, saved as DXF and read by another program, a job is its items exactly; the values that
// need all their bits (steps 1000, type 7, the environment section, a 5 % residual) come back from
// the saved drawing unchanged.
TEST_F(BatchStorage, TheStoredLayoutAndASavedDrawing) {
  COV4BatchStorage job(u"Night");
  job.Tasks().push_back(task(1, u"", {0, 0, 1000, 2, 0, 500000, 0, 0}));
  job.Tasks().push_back(task(4, u"plan", {7, 0x1000, 0, 1, 0, 0, 0, 6}));
  ASSERT_TRUE(job.Write());
  ASSERT_TRUE(COV4BatchStorage(u"Empty").Write());
  const std::string dxf = temp_path("jobs.dxf"), dwg = temp_path("jobs.dwg");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(dwg).c_str()), Acad::eOk);
  int status = -1;
  const std::string seen = ezdxf_script("batch_jobs_dxf.py", "read " + dxf, &status);
  ASSERT_EQ(status, 0) << seen;
  std::string group1 = "102 {\n60 1\n2 \n61 0\n62 0\n63 1000\n64 2\n65 0\n66 5\n67 0\n68 0\n102 }\n";
  std::string group2 = "102 {\n60 4\n2 plan\n61 7\n62 4096\n63 0\n64 1\n65 0\n66 0\n67 0\n68 6\n102 }\n";
  EXPECT_EQ(seen, "job Night\n102 {\n" + group1 + group2 + "102 {\njob Empty\n102 {\n102 {\n");

  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(dwg).c_str()), Acad::eOk);
  EXPECT_EQ(read_job(u"Night"), (std::vector<std::string>{"1  0 0 1000 2 0 500000 0 0", "4 plan 7 4096 0 1 0 0 0 6"}));
  EXPECT_EQ(read_job(u"Empty"), std::vector<std::string>{});
}

// The previous generation's jobs are copied once, under their names, with image types counted from
// 0; its entries stay. A drawing with jobs of its own converts nothing.
TEST_F(BatchStorage, PreviousJobsAreConvertedOnce) {
  store_chain(u"OV3_JOBS", u"Old",
              join({acutBuildList(102, u"{", RTNONE), legacy_task(4, u"tif", 3), legacy_task(4, u"none", 0),
                    legacy_task(2, u"c:\\a.rad", 3), acutBuildList(102, u"{", RTNONE)}));
  store_chain(u"OV3_JOBS", u"Bare", nullptr);
  EXPECT_TRUE(COV4BatchStorage::ConvertLegacyBatchJobs());
  EXPECT_EQ(read_job(u"Old"), (std::vector<std::string>{"4 tif 2 1 50 2 0 300000 0 4", "4 none 0 1 50 2 0 300000 0 4",
                                                        "2 c:\\a.rad 3 1 50 2 0 300000 0 4"}));
  EXPECT_EQ(read_job(u"Bare"), std::vector<std::string>{});
  EXPECT_EQ(COV4BatchStorage::NumberOfJobs(1), 2);
  // A second load finds jobs and leaves them as they are.
  COV4BatchStorage changed(u"Old");
  ASSERT_TRUE(changed.Write());
  EXPECT_FALSE(COV4BatchStorage::ConvertLegacyBatchJobs());
  EXPECT_EQ(read_job(u"Old"), std::vector<std::string>{});
  EXPECT_EQ(COV4BatchStorage::NumberOfJobs(), 2);
}

// The drawing-load step converts them.
TEST_F(BatchStorage, LoadingADrawingConvertsItsPreviousJobs) {
  store_chain(u"OV3_JOBS", u"Old", join({acutBuildList(102, u"{", RTNONE), legacy_task(4, u"x", 2), acutBuildList(102, u"{", RTNONE)}));
  g_pOV4->OnDocumentLoad(curDoc());
  EXPECT_EQ(read_job(u"Old"), (std::vector<std::string>{"4 x 1 1 50 2 0 300000 0 4"}));
}

// A chain another program cut short or filled with other items gives its whole groups and no more;
// a record that is no xrecord is not written to.
TEST_F(BatchStorage, ChainsThatBreakTheLayoutKeepTheirWholeGroups) {
  const std::string made = temp_path("cut.dxf");
  int status = -1;
  const std::string out = ezdxf_script("batch_jobs_dxf.py", "cut " + made, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(made).c_str()), Acad::eOk);
  EXPECT_EQ(read_job(u"Cut"), (std::vector<std::string>{"7 whole 1 2 3 4 5 600000 7 8"}));
  EXPECT_EQ(read_job(u"Foreign"), (std::vector<std::string>{"9 whole 1 2 3 4 5 600000 7 8"}));

  const struct {
    const char* what;
    resbuf* chain;
    size_t tasks;
  } cases[] = {
      {"no items at all", nullptr, 0},
      {"the leading item only", acutBuildList(102, u"{", RTNONE), 0},
      {"a text where the kind belongs", join({acutBuildList(102, u"{", RTNONE), legacy_task(1, u"a", 1), acutBuildList(102, u"{", 2, u"b", RTNONE)}), 1},
      {"a number missing", join({acutBuildList(102, u"{", RTNONE), legacy_task(1, u"a", 1),
                                 acutBuildList(102, u"{", 60, short(1), 2, u"b", 61, short(1), 63, short(1), RTNONE)}), 1},
      {"no closing brace", join({acutBuildList(102, u"{", RTNONE), legacy_task(1, u"a", 1), legacy_task(2, u"b", 1),
                                 acutBuildList(102, u"{", 60, short(1), 2, u"c", 61, short(1), 62, short(1), 63, short(1), 64, short(1), 65,
                                               short(1), 66, short(1), 67, short(1), 68, short(1), RTNONE)}), 2},
  };
  for (const auto& c : cases) {
    store_chain(u"OV4BATCHSTORAGEDICT", u"Odd", c.chain);
    EXPECT_EQ(read_job(u"Odd").size(), c.tasks) << c.what;
  }

  // A job's entry that holds another kind of object.
  AcDbDictionary* jobs = CAcadDictionaryMgr(nullptr, u"OV4BATCHSTORAGEDICT").GetDictionary(AcDb::kForWrite, true);
  ASSERT_NE(jobs, nullptr);
  auto* other = new AcDbDictionary;
  AcDbObjectId id;
  ASSERT_EQ(jobs->setAt(u"Folder", other, id), Acad::eOk);
  other->close();
  jobs->close();
  COV4BatchStorage folder(u"Folder");
  folder.Tasks().push_back(task(9, u""));
  EXPECT_FALSE(folder.Write());
  EXPECT_TRUE(folder.Read());
  EXPECT_EQ(folder.Tasks().size(), 1u);  // nothing read over the list
  EXPECT_FALSE(COV4BatchStorage(u"missing").Read());
  EXPECT_EQ(ovw::msgbox_log().back().text, u"Couldn't read OVx_JOBS record.");
}
