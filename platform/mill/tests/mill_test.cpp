// The queue manager without a cluster: what it reads of the cluster's commands and of job
// descriptions, how it cuts and reassembles images, and the step that hands a slice to a worker.
#include "job_description.h"
#include "mill.h"
#include "mill_test_support.h"
#include "slice_images.h"
#include "slice_step.h"
#include "slurm_control.h"

#include "ov_test_programs.h"

#include <win32/account.h>

#include <gtest/gtest.h>

#include <sys/time.h>

#include <ctime>

using namespace mill;
using namespace mill_test;

// Refused output has a value of its own: 0 for a job id, an empty string for a state, no entry in
// the squeue map. Text is never read in part: "12a" gives 0 rather than 12, and the twenty-digit
// number gives 0 rather than a clamped one. The cluster name after the semicolon in "42;orvista"
// is dropped.
TEST(MillClusterAnswers, JobIdsAndStatesAreReadOnlyFromWellFormedOutput) {
  struct IdCase {
    const char* out;
    unsigned long id;
  } ids[] = {{"42\n", 42}, {"42;orvista\n", 42}, {"7", 7}, {"", 0}, {"sbatch: error: x\n", 0},
             {"-3\n", 0}, {"12a\n", 0}, {"99999999999999999999\n", 0}};
  for (const auto& c : ids) EXPECT_EQ(parse_sbatch_job_id(c.out), c.id) << c.out;

  // A line counts only as a plain number and one state word. Of the seven lines with text, 14_2
  // (an array task), "not a line", 15 without a state and 16 with words after its state are left
  // out. Leading blanks, a carriage return and a missing last newline do no harm.
  const auto states = parse_squeue_states("  12 RUNNING\n13 COMPLETED\r\n14_2 PENDING\nnot a line\n15 \n16 CANCELLED by 0\n\n17 FAILED");
  EXPECT_EQ(states, (std::map<unsigned long, std::string>{{12, "RUNNING"}, {13, "COMPLETED"}, {17, "FAILED"}}));

  // The id must match as a whole number, so the record of job 51 says nothing about job 5. The job
  // name with blanks shows that JobState has to be found by its key, not by counting words.
  struct StateCase {
    const char* out;
    unsigned long id;
    const char* state;
  } records[] = {
      {"JobId=5 JobName=A_1 UserId=u(0) JobState=COMPLETED Reason=None\n", 5, "COMPLETED"},
      {"JobId=5 JobName=name with blanks JobState=FAILED Reason=NonZeroExitCode", 5, "FAILED"},
      {"JobId=51 JobName=x JobState=RUNNING\n", 5, ""},  // another job's record
      {"JobId=5 JobName=x\n", 5, ""},
      {"slurm_load_jobs error: Invalid job id specified\n", 5, ""},
  };
  for (const auto& c : records) EXPECT_EQ(parse_scontrol_state(c.out, c.id), c.state) << c.out;

  // COMPLETING and REQUEUED are not ends: such a job must still be watched, and taking it for
  // failed would submit its slice a second time.
  struct OutcomeCase {
    const char* state;
    JobOutcome outcome;
  } outcomes[] = {{"COMPLETED", JobOutcome::Completed}, {"FAILED", JobOutcome::Failed},
                  {"CANCELLED", JobOutcome::Failed},    {"TIMEOUT", JobOutcome::Failed},
                  {"NODE_FAIL", JobOutcome::Failed},    {"OUT_OF_MEMORY", JobOutcome::Failed},
                  {"PENDING", JobOutcome::Running},     {"RUNNING", JobOutcome::Running},
                  {"COMPLETING", JobOutcome::Running},  {"REQUEUED", JobOutcome::Running}};
  for (const auto& c : outcomes) EXPECT_EQ(outcome_of_state(c.state), c.outcome) << c.state;
}

TEST(MillClusterAnswers, CommandsRunWithoutAShellAndBothOutputsAreKept) {
  // The word after the script becomes the $0 of sh and so appears in neither output. The script's
  // single quotes keep $HOME as text, and exit status 3 comes back unchanged.
  const CommandResult r = run_command({"sh", "-c", "printf 'out;$HOME'; printf err >&2; exit 3", "ignored"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out;$HOME");
  EXPECT_EQ(r.err, "err");
  // An argument is one argument, whatever it holds.
  EXPECT_EQ(run_command({"printf", "%s", "a b; echo c"}).out, "a b; echo c");
  // A program that cannot be started gives -1, which no exit status of a real run (0 to 255) can
  // be mistaken for.
  EXPECT_EQ(run_command({"no-such-program-anywhere"}).status, -1);
}

TEST(MillJobs, JobNamesAreUpperCaseGuids) {
  EXPECT_TRUE(is_job_guid("0F3A1B2C-4D5E-6F70-8192-A3B4C5D6E7F8"));
  // The case with 0 in place of the first hyphen still has 36 characters, so checking the length
  // and the character set is not enough; the hyphens must be in their places.
  for (const char* bad : {"0f3a1b2c-4d5e-6f70-8192-a3b4c5d6e7f8", "0F3A1B2C-4D5E-6F70-8192-A3B4C5D6E7F", "{0F3A1B2C-4D5E-6F70-8192-A3B4C5D6E7F8}",
                          "0F3A1B2C04D5E-6F70-8192-A3B4C5D6E7F8", "../../etc/passwd-000000000000000000000", ""})
    EXPECT_FALSE(is_job_guid(bad)) << bad;
}

TEST(MillJobs, DescriptionsAreTakenOnlyWithTheirHeights) {
  struct Case {
    std::string bytes;
    bool ok;
    // Both numbers are compared only for accepted descriptions; the zeros of the refused ones are
    // fillers. "2x" is refused whole, not read as 2.
    int height, minimum;
  } cases[] = {
      {NRLineFileBytes(submitted_line(200)), true, 200, 32},
      {NRLineFileBytes(submitted_line(480, 48)), true, 480, 48},
      {NRLineFileBytes("<xml><nr_job_heightinpixels=\"200\" /></xml>"), false, 0, 0},           // no slice height
      {NRLineFileBytes(submitted_line(0)), false, 0, 0},                                          // no rows
      {NRLineFileBytes(submitted_line(200, -4)), false, 0, 0},
      {NRLineFileBytes(submitted_line(1 << 28)), false, 0, 0},                                    // beyond any image
      {NRLineFileBytes("<xml><nr_job_heightinpixels=\"2x\" nr_job_minimumsliceheight=\"32\" /></xml>"), false, 0, 0},
      {NRLineFileBytes("no xml line"), false, 0, 0},
      {submitted_line(200), false, 0, 0},                                                         // not UTF-16 with its mark
      {"\xFF\xFE", false, 0, 0},
  };
  for (const auto& c : cases) {
    JobDescription job;
    std::string why;
    EXPECT_EQ(read_job_description(c.bytes, job, why), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(job.heightInPixels, c.height);
      EXPECT_EQ(job.minimumSliceHeight, c.minimum);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
  // A repeated name is noted, not asked about, and what came before it stays.
  JobDescription job;
  std::string why;
  // Names are matched without regard to case, so the upper-case attribute repeats the first one.
  // The height stays 64, not 9, and the description is still accepted.
  ASSERT_TRUE(read_job_description(
      NRLineFileBytes("<xml><nr_job_heightinpixels=\"64\" nr_job_minimumsliceheight=\"32\" NR_JOB_HEIGHTINPIXELS=\"9\" /></xml>"),
      job, why));
  EXPECT_EQ(job.duplicates, std::vector<std::string>{"nr_job_heightinpixels"});
  EXPECT_EQ(job.heightInPixels, 64);
}

TEST(MillJobs, CountsGoIntoTheDescriptionAndTheWorkerStillAcceptsIt) {
  // An empty owner is kept: the worker wants every one of its keys present.
  std::string line = submitted_line(200);
  // This empties the value of nr_job_owner and keeps its key. If submitted_line ever stops holding
  // "tester", find gives npos and replace throws out_of_range.
  line.replace(line.find("tester"), 6, "");
  JobDescription job;
  std::string why;
  ASSERT_TRUE(read_job_description(NRLineFileBytes(line), job, why)) << why;

  for (int pass = 0; pass < 2; ++pass) {  // the second pass replaces the counts the first added
    const std::string bytes = description_with_counts(job, 6, pass * 4);
    std::string first;
    ASSERT_TRUE(NRFirstLineOfBytes(bytes.data(), bytes.size(), first));
    // The file must end in a UTF-16 little-endian CR LF. The explicit length 4 is needed because
    // the string constructor would otherwise stop at the first zero byte.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    CNRXMLLine reader;
    NRJobInfo info;
    ASSERT_TRUE(NRReadJobInfo(reader, first.c_str(), info)) << first;
    EXPECT_EQ(info.slicesToRender, "6");
    EXPECT_EQ(info.slicesRendered, std::to_string(pass * 4));
    EXPECT_EQ(info.jobOwner, "");
    std::string rootdwg;
    EXPECT_TRUE(reader.GetValue("rootdwg", rootdwg));
    EXPECT_EQ(rootdwg, "C:\\work\\box-on-floor.dwg");
    // Eight attributes come from submitted_line and two are the counts. Ten on the second pass as
    // well proves that the counts were replaced; adding them again would give twelve.
    EXPECT_EQ(reader.Attributes().size(), 10u);
    // Reading the result back into job is what gives the second pass a description that already
    // holds counts.
    ASSERT_TRUE(read_job_description(bytes, job, why));
  }
}

TEST(MillJobs, SlicesCoverTheImageWithAtLeastTheMinimumRows) {
  struct Case {
    int height, minimum;
    // The count is the height divided by the minimum, rounded down, and at least 1: 200 / 32 gives
    // 6, 31 / 32 gives 1. Over the limit it is not just cut off: 3001 rows with a minimum of 1
    // give 750 slices, fewer than the 1000 of a 1000-row image, because the slices grow taller.
    size_t slices;
  } cases[] = {{200, 32, 6}, {64, 32, 2}, {63, 32, 1}, {31, 32, 1}, {1, 32, 1}, {97, 48, 2}, {1000, 1, 1000},
               {1000000, 1, size_t(kMaxSlices)}, {3001, 1, 750}};
  for (const auto& c : cases) {
    const auto slices = plan_slices(c.height, c.minimum);
    ASSERT_EQ(slices.size(), c.slices) << c.height << "/" << c.minimum;
    // Both ends of a slice are inclusive, so the next one starts at end + 1. Following next from 0
    // to the height rules out gaps, overlaps and lost rows.
    int next = 0;
    for (const auto& s : slices) {
      EXPECT_EQ(s.start, next);
      // An image shorter than the minimum is one slice of all its rows, hence the smaller of the
      // two: 31 rows with a minimum of 32 must give at least 31.
      EXPECT_GE(s.end - s.start + 1, std::min(c.minimum, c.height));
      next = s.end + 1;
    }
    EXPECT_EQ(next, c.height);
  }
  EXPECT_TRUE(plan_slices(0, 32).empty());
  EXPECT_LE(plan_slices(1 << 27, 1).size(), size_t(kMaxSlices));
}

class MillImages : public ::testing::Test {
 protected:
  std::string dir = make_folder("images");
  std::string Slice(int i) const { return dir + "/slice" + std::to_string(i) + ".bmp"; }
};

TEST_F(MillImages, SlicesAreStackedTopDownIntoOneBitmap) {
  const std::vector<SliceRows> rows = plan_slices(100, 32);  // 33, 33, 34 rows
  std::vector<std::string> paths;
  for (size_t i = 0; i < rows.size(); ++i) {
    paths.push_back(Slice(int(i)));
    // A width of 250 takes 750 bytes a row, padded to 752 in the file, so code that forgets the
    // padding shows up as shifted colours.
    ASSERT_TRUE(write_bitmap(paths.back(), 250, rows[i].end - rows[i].start + 1, band_colour(int(i))));
    int width = 0;
    EXPECT_TRUE(slice_image_complete(paths.back(), rows[i].end - rows[i].start + 1, &width));
    EXPECT_EQ(width, 250);
  }
  const std::string out = dir + "/whole.bmp";
  std::string why;
  ASSERT_TRUE(assemble_image(paths, rows, out, why)) << why;
  EXPECT_FALSE(exists(out + ".part"));
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h", out}), "BMP3 250 100");
  const auto pixels = read_bitmap(out);
  ASSERT_EQ(pixels.size(), 100u);
  for (size_t i = 0; i < rows.size(); ++i)
    for (int y = rows[i].start; y <= rows[i].end; ++y) {
      // The first pixel shows that the bands are in the right order, the last one that the row was
      // copied over its full width.
      EXPECT_EQ(pixels[y].front(), band_colour(int(i))) << "row " << y;
      EXPECT_EQ(pixels[y].back(), band_colour(int(i))) << "row " << y;
    }
}

TEST_F(MillImages, ASliceOfOtherRowsOrWidthOrNoneAtAllSpoilsTheImage) {
  const std::vector<SliceRows> rows = {{0, 31}, {32, 63}};
  ASSERT_TRUE(write_bitmap(Slice(0), 80, 32, band_colour(0)));
  struct Case {
    const char* what;
    int width, height;  // of the second slice; 0: none
  } cases[] = {{"rows", 80, 31}, {"width", 81, 32}, {"missing", 0, 0}};
  for (const auto& c : cases) {
    // The slice of the case before must go, or the "missing" case would find it and pass as a
    // whole image.
    std::remove(Slice(1).c_str());
    if (c.width) ASSERT_TRUE(write_bitmap(Slice(1), c.width, c.height, band_colour(1)));
    std::string why;
    EXPECT_FALSE(assemble_image({Slice(0), Slice(1)}, rows, dir + "/spoilt.bmp", why)) << c.what;
    EXPECT_FALSE(why.empty());
    // A failed assembly may leave nothing under the final name: the cluster tests take the
    // existence of that file as the sign that the job is done.
    EXPECT_FALSE(exists(dir + "/spoilt.bmp")) << c.what;
  }
  // A file cut short is not a whole slice yet.
  ASSERT_TRUE(write_bitmap(Slice(1), 80, 32, band_colour(1)));
  const std::string whole = read_all(Slice(1));
  // The header is untouched and still promises 32 rows of 80 pixels; only the pixel data is ten
  // bytes short, so the header alone cannot decide.
  write_all(Slice(1), whole.substr(0, whole.size() - 10));
  EXPECT_FALSE(slice_image_complete(Slice(1), 32));
}

class MillSliceStep : public ::testing::Test {
 protected:
  // The private mailslots come first, before a slot is opened, so that a worker outside the test
  // is neither seen nor offered the slice. Rows 64 to 95 are inclusive, which makes the 32 rows
  // the tests ask of the image.
  void SetUp() override {
    private_mailslots();
    queue = make_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    step.queuePath = queue;
    step.sdfPath = queue + "/0F3A1B2C-4D5E-6F70-8192-A3B4C5D6E7F8.sdf";
    step.slicePath = queue + "/0F3A1B2C-4D5E-6F70-8192-A3B4C5D6E7F8_2.bmp";
    step.index = "2";
    step.start = 64;
    step.end = 95;
  }
  std::string Lock() const { return queue + "/0F3A1B2C-4D5E-6F70-8192-A3B4C5D6E7F8_2.lck"; }

  std::string queue;
  SliceStep step;
  StepTiming fast{200, 20, 180};
};

TEST_F(MillSliceStep, WithoutAWorkerOnTheNodeTheStepFailsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(worker_present());
  EXPECT_EQ(run_slice_step(step, fast), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(MillSliceStep, TheWorkerGetsTheSliceAndItsImageEndsTheStep) {
  TestWorker worker({});
  ASSERT_TRUE(worker.Present());
  EXPECT_EQ(run_slice_step(step, fast), 0);
  ASSERT_EQ(worker.Claimed().size(), 1u);
  const NRSliceOffer offer = worker.Claimed()[0];
  EXPECT_EQ(offer.queuePath, queue);
  EXPECT_EQ(offer.fullSdfPath, step.sdfPath);
  EXPECT_EQ(offer.fullSlicePath, step.slicePath);
  EXPECT_EQ(offer.currentSliceIndex, "2");
  EXPECT_EQ(offer.startOfSlice, 64);
  EXPECT_EQ(offer.endOfSlice, 95);
  EXPECT_NEAR(offer.timestamp, NRSecondsSinceMidnightNow(), 5);
  EXPECT_TRUE(NRSliceOfferPathsSafe(offer));
  EXPECT_TRUE(slice_image_complete(step.slicePath, 32));
  EXPECT_TRUE(exists(Lock()));  // the worker's, left beside its image
}

TEST_F(MillSliceStep, AWorkerDroppingTheSliceFailsTheStep) {
  // Also when the lock is gone again before the step's next look.
  for (int claimedForMs : {500, 0}) {
    TestWorker worker({.dropOnce = {2}, .dropAfterMs = claimedForMs});
    EXPECT_EQ(run_slice_step(step, fast), 1) << claimedForMs;
    // One claim means that the step did not offer the slice again after the drop. The worker drops
    // a number only once, so a second offer would have been rendered and the step would have
    // returned 0.
    EXPECT_EQ(worker.Claimed().size(), 1u) << claimedForMs;
    EXPECT_FALSE(exists(step.slicePath));
    EXPECT_FALSE(exists(Lock()));
  }
}

TEST_F(MillSliceStep, AStaleLockIsRemovedAndAFreshOneWaitedFor) {
  TestWorker worker({.claim = false});  // present, but the slice is someone else's already
  write_all(Lock(), NRLineFileBytes(NRWriteSliceLock({"OTHER", "127.0.0.2", 0})));
  // utimes sets access and modification time; both go 181 seconds back, one more than the 180 in
  // the fast timing.
  const timeval old[2] = {{std::time(nullptr) - 181, 0}, {std::time(nullptr) - 181, 0}};
  ASSERT_EQ(utimes(Lock().c_str(), old), 0);
  EXPECT_EQ(run_slice_step(step, fast), 1);
  EXPECT_FALSE(exists(Lock()));

  // A lock refreshed in time holds the step until the image comes.
  write_all(Lock(), NRLineFileBytes(NRWriteSliceLock({"OTHER", "127.0.0.2", 0})));
  // The image is written under another name and renamed within the folder, so the step never sees
  // half of it. The half second lets the step meet the lock first.
  std::thread store([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    write_bitmap(queue + "/part.bmp", 40, 32, band_colour(2));
    rename((queue + "/part.bmp").c_str(), step.slicePath.c_str());
  });
  EXPECT_EQ(run_slice_step(step, fast), 0);
  store.join();
  // The offers add up over both runs, so this also shows that the step which removed the stale
  // lock ended without offering the slice.
  EXPECT_TRUE(worker.Offers().empty());  // a claimed slice is not offered
}

TEST(MillStart, OneQueueManagerAMachine) {
  private_mailslots();
  setenv("OV_COMPUTERNAME", "MILLHOST", 1);  // a machine of its own, with an address of its own
  Mill first({.queuePath = make_folder("queue")});
  // make_folder returns the same path for an existing folder, so both managers share the queue;
  // the refusal names the machine, though, not the folder.
  Mill second({.queuePath = make_folder("queue")});
  std::string why;
  ASSERT_TRUE(first.Start(why)) << why;
  EXPECT_FALSE(second.Start(why));
  EXPECT_EQ(why, "another queue manager runs on this machine");

  // Its announcement reaches a listener on this machine with the queue folder and who sends it.
  HANDLE slot = CreateMailslotW((u"\\\\.\\mailslot\\" + utf8_to_utf16(kNRServerInfoSlot)).c_str(), 0, 3000, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  std::vector<char> buffer(4096);
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(slot, buffer.data(), DWORD(buffer.size()), &got, nullptr));
  CloseHandle(slot);
  NRServerInfo info;
  ASSERT_TRUE(NRParseServerInfo(buffer.data(), got, info));
  EXPECT_EQ(info.queuePath, make_folder("queue"));
  EXPECT_TRUE(info.hasInfo);
  char name[256] = {};
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(info.computerName, "MILLHOST");
  // The call before stored the name's length in size, so the full buffer size has to be set again.
  size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_EQ(info.userName, name);
  // rfind from position 0 looks only at the start of the string, so this is a test for the
  // loopback prefix.
  EXPECT_EQ(info.ip.rfind("127.", 0), 0u) << info.ip;
}
