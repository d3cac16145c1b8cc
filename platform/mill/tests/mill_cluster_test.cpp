// The queue manager on the tests' batch cluster (SLURM_CONF names it): jobs taken from the queue
// folder, one cluster job a slice, failed slices resubmitted a bounded number of times, the image put
// together, and the cluster's jobs cancelled when the manager stops.
#include "mill_cluster_support.h"

#include <netrender/test_slice_plugin.h>
#include <nkt/registry.h>

using namespace mill_test;

namespace {

TEST_F(MillOnCluster, AJobIsRenderedSliceBySliceOneClusterJobEach) {
  TestWorker worker({.width = 320});
  // A package still being written is not taken.
  write_all(info, NRLineFileBytes(submitted_line(200)));
  write_package(package);
  const std::string whole = read_all(package);
  write_all(package, whole.substr(0, whole.size() / 2));
  MillProcess mill(queue, {"--partition", "render"});
  ASSERT_TRUE(mill.Running());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(description_value(info, "nr_job_slicestorender"), "") << mill.Log();
  write_all(package, whole);

  ASSERT_TRUE(wait_until([&] { return exists(image); }, 90)) << mill.Log();
  EXPECT_EQ(description_value(info, "nr_job_slicestorender"), "6");
  EXPECT_EQ(description_value(info, "nr_job_slicesrendered"), "6");
  const auto claimed = worker.Claimed();
  EXPECT_EQ(claimed.size(), 6u);
  for (const NRSliceOffer& offer : claimed) EXPECT_GE(offer.endOfSlice - offer.startOfSlice + 1, 32);
  ExpectBands(claimed, 320, 200);

  const auto jobs = cluster_jobs(guid);
  ASSERT_EQ(jobs.size(), 6u);
  for (const auto& [slice, states] : jobs) EXPECT_EQ(states, std::vector<std::string>{"COMPLETED"}) << "slice " << slice;
  // The slices went into the image; the manager leaves only the job's own files.
  EXPECT_FALSE(exists(queue + "/" + guid + "_0.bmp"));
  EXPECT_FALSE(exists(queue + "/" + guid + "_0.lck"));
  EXPECT_EQ(mill.Stop(), 0);
}

TEST_F(MillOnCluster, ADroppedSliceFailsItsJobAndIsResubmitted) {
  UseQueue("queue 50%j 'x'");  // no shell reads it, and the cluster's %-patterns stay out of it
  TestWorker worker({.width = 200, .dropOnce = {1}});
  Queue(100);
  MillProcess mill(queue);
  ASSERT_TRUE(wait_until([&] { return exists(image); }, 90)) << mill.Log();
  const auto jobs = cluster_jobs(guid);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs.at(0), std::vector<std::string>{"COMPLETED"});
  EXPECT_EQ(jobs.at(1), (std::vector<std::string>{"FAILED", "COMPLETED"}));
  EXPECT_EQ(jobs.at(2), std::vector<std::string>{"COMPLETED"});
  auto claimed = worker.Claimed();
  EXPECT_EQ(claimed.size(), 4u);  // the dropped claim and three stored ones
  claimed.erase(std::find_if(claimed.begin(), claimed.end(), [](const NRSliceOffer& o) { return o.currentSliceIndex == "1"; }));
  ExpectBands(claimed, 200, 100);
  EXPECT_NE(mill.Log().find("the worker gave slice 1 up"), std::string::npos) << mill.Log();
}

TEST_F(MillOnCluster, WithoutAWorkerASliceIsTriedABoundedNumberOfTimes) {
  Queue(40);  // one slice
  MillProcess mill(queue);
  ASSERT_TRUE(wait_until([&] { return mill.Log().find("given up") != std::string::npos; }, 90)) << mill.Log();
  EXPECT_EQ(cluster_jobs(guid).at(0), (std::vector<std::string>{"FAILED", "FAILED", "FAILED"}));
  EXPECT_NE(mill.Log().find("no worker runs on this node"), std::string::npos) << mill.Log();
  EXPECT_FALSE(exists(image));
}

TEST_F(MillOnCluster, StoppingTheManagerCancelsItsClusterJobs) {
  TestWorker worker({.claim = false});  // offers reach it, nothing is claimed
  Queue(64);
  MillProcess mill(queue);
  // Both slices' steps run (and offer) before the manager is stopped.
  ASSERT_TRUE(wait_until(
      [&] {
        std::set<std::string> slices;
        for (const NRSliceOffer& offer : worker.Offers()) slices.insert(offer.currentSliceIndex);
        return slices.size() == 2;
      },
      60))
      << mill.Log();
  const auto running = cluster_jobs(guid);
  ASSERT_EQ(running.size(), 2u);
  for (const auto& [slice, states] : running) EXPECT_EQ(states, std::vector<std::string>{"RUNNING"});
  EXPECT_EQ(mill.Stop(), 0);
  ASSERT_TRUE(wait_until(
      [&] {
        const auto jobs = cluster_jobs(guid);
        return jobs.size() == 2 && jobs.at(0) == std::vector<std::string>{"CANCELLED"} &&
               jobs.at(1) == std::vector<std::string>{"CANCELLED"};
      },
      30));
}

TEST_F(MillOnCluster, AClusterThatDoesNotTakeTheJobIsReportedAndTriedAgain) {
  // A partition the cluster lacks refuses at once; a controller nobody answers at takes its time.
  // Either way the job stays queued, and the announcements go on meanwhile.
  const std::string conf = read_all(std::getenv("SLURM_CONF"));
  const size_t port = conf.find("SlurmctldPort=");
  ASSERT_NE(port, std::string::npos);
  const std::string unreachable = ov_test_case_folder() + "/unreachable.conf";
  write_all(unreachable, conf.substr(0, port) + "SlurmctldPort=1" + conf.substr(conf.find('\n', port)));
  struct Case {
    std::vector<std::string> options;
    const char* reason;
  } cases[] = {{{"--partition", "nosuch"}, "invalid partition"},
               {{"--slurm-conf", unreachable}, "Unable to contact slurm controller"}};
  Queue(40);
  for (const auto& c : cases) {
    MillProcess mill(queue, c.options);
    auto failures = [&] {
      const std::string log = mill.Log();
      size_t n = 0;
      for (size_t at = log.find(c.reason); at != std::string::npos; at = log.find(c.reason, at + 1)) ++n;
      return n;
    };
    HANDLE slot = CreateMailslotW((u"\\\\.\\mailslot\\" + utf8_to_utf16(kNRServerInfoSlot)).c_str(), 0, 5000, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(wait_until([&] { return failures() >= 1; }, 30)) << mill.Log();
    std::vector<char> buffer(4096);
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(slot, buffer.data(), DWORD(buffer.size()), &got, nullptr));
    CloseHandle(slot);
    EXPECT_EQ(std::string(buffer.data()), queue);
    ASSERT_TRUE(wait_until([&] { return failures() >= 2; }, 30)) << mill.Log();
    EXPECT_EQ(mill.Log().find("given up"), std::string::npos) << mill.Log();
    EXPECT_EQ(description_value(info, "nr_job_slicestorender"), "1");
    EXPECT_EQ(mill.Stop(), 0);
  }
  EXPECT_TRUE(cluster_jobs(guid).empty());
}

// The system's own worker on the node: SliceRunner with its test plug-in beside it, which paints
// each slice in a colour of its first row.
class SliceRunnerOnCluster : public MillOnCluster {
 protected:
  void SetUp() override {
    MillOnCluster::SetUp();
    ASSERT_TRUE(CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Slice Runner\\Version 1.0",
                                          u"NetworkSlave", 1));
    worker = std::make_unique<ChildProcess>(std::string(SRX_STAGE_DIR) + "/SliceRunner", std::vector<std::string>{},
                                            ov_test_case_folder() + "/slicerunner.log");
    ASSERT_TRUE(worker->Running());
  }
  void Queue(int height, const std::string& extra) {
    std::string line = submitted_line(height);
    line.replace(line.find("7BFF6552-D40F-4690-BA16-E385857573CA"), 36, kNRTestPlugInId);
    line.insert(line.rfind("/></xml>"), extra);
    write_all(info, NRLineFileBytes(line));
    write_package(package);
  }
  // The image's bands, top down: first row and rows, by the colour changes down its left column.
  std::vector<std::pair<int, int>> Bands(const std::vector<std::vector<COLORREF>>& pixels) {
    std::vector<std::pair<int, int>> bands;
    for (size_t y = 0; y < pixels.size(); ++y) {
      if (y == 0 || pixels[y].front() != pixels[y - 1].front()) bands.emplace_back(int(y), 0);
      ++bands.back().second;
    }
    return bands;
  }
  void ExpectSlicesAsBands(int width, int height) {
    EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h", image}),
              "BMP3 " + std::to_string(width) + " " + std::to_string(height));
    const auto pixels = read_bitmap(image);
    ASSERT_EQ(int(pixels.size()), height);
    const auto bands = Bands(pixels);
    EXPECT_EQ(bands.size(), cluster_jobs(guid).size());
    for (const auto& [first, rows] : bands) {
      EXPECT_GE(rows, 32) << "band at row " << first;
      const NRTestColour c = NRTestSliceColour(first);
      for (int y = first; y < first + rows; ++y) {
        EXPECT_EQ(pixels[size_t(y)].front(), RGB(c.r, c.g, c.b)) << "row " << y;
        EXPECT_EQ(pixels[size_t(y)].back(), RGB(c.r, c.g, c.b)) << "row " << y;
      }
    }
  }

  std::unique_ptr<ChildProcess> worker;
};

TEST_F(SliceRunnerOnCluster, EachSliceIsOneCompletedClusterJobAndABandOfTheImage) {
  Queue(200, "nrtest_width = \"320\" ");
  MillProcess mill(queue);
  ASSERT_TRUE(wait_until([&] { return exists(image); }, 120)) << mill.Log() << worker->Log();
  const auto jobs = cluster_jobs(guid);
  EXPECT_EQ(jobs.size(), 6u);
  for (const auto& [slice, states] : jobs) EXPECT_EQ(states, std::vector<std::string>{"COMPLETED"}) << "slice " << slice;
  ExpectSlicesAsBands(320, 200);
  EXPECT_EQ(description_value(info, "nr_job_slicesrendered"), "6");
}

TEST_F(SliceRunnerOnCluster, ASliceThePlugInFailsOnceIsRenderedByItsSecondJob) {
  Queue(200, "nrtest_width = \"96\" nrtest_fail_once_row = \"0\" ");
  MillProcess mill(queue);
  ASSERT_TRUE(wait_until([&] { return exists(image); }, 120)) << mill.Log() << worker->Log();
  const auto jobs = cluster_jobs(guid);
  ASSERT_EQ(jobs.size(), 6u);
  EXPECT_EQ(jobs.at(0), (std::vector<std::string>{"FAILED", "COMPLETED"}));
  for (int slice = 1; slice < 6; ++slice) EXPECT_EQ(jobs.at(slice), std::vector<std::string>{"COMPLETED"}) << slice;
  ExpectSlicesAsBands(96, 200);
}

}  // namespace
