// The diagnostic run in the control window over the sample drawing, as its functions start it: the
// exterior sun series' ten images named after their times with the log ending in "Test Complete",
// the basic run with ray tracing only writing only its plain ray trace, and an image that cannot be
// written logged as failed while the run goes on to its end.
#include "control_window_support.h"
#include "sample_session.h"
#include "host_strings.h"
#include "ov3/document.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/diagnostic_run.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"
#include "ov_test_files.h"
#include "ov_test_programs.h"

#include "aced.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace acadtest;

namespace {

class DiagnosticRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(folder);
    session.begin(drawing_dir, 40, 30);
    if (HasFatalFailure()) return;
    doc = session.doc();
  }
  void TearDown() override { session.end(); }
  // The session the function starts, as its command runs it.
  void run(int mode, int first = 0, int second = 0) {
    enter_ov();
    ov4::host_parts().run_control_session(mode, first, second);
    leave_ov();
    EXPECT_EQ(ov4::render_window_flags().action_mode.load(), 0);
  }
  std::string log() { return read_file(folder + "/ov3test.log"); }

  const std::string drawing_dir = temp_path("diagnostic");
  const std::string folder = ov_test::host("ov3test");
  ov4test::SampleSession session;
  _OV3_DOCUMENT* doc = nullptr;
};

TEST_F(DiagnosticRun, TheExteriorSunSeriesWritesAnImageForEveryTime) {
  run(100);
  int images = 0;
  for (int t = 270; t <= 1350; t += 120) {
    char name[64];
    std::snprintf(name, sizeof name, "/box_exterior_sun_test_%.2i%.2i.jpg", t / 60, t % 60);
    EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h", folder + name}), "JPEG 40 30") << name;
    ++images;
  }
  EXPECT_EQ(images, 10);
  EXPECT_FALSE(std::filesystem::exists(folder + "/box_exterior_sun_test_2430.jpg"));
  const std::string text = log();
  EXPECT_NE(text.find(" Begin test- box / Exterior daylighting/ Raytrace Only"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("Test Complete"), text.size() - 13) << text;
  EXPECT_EQ(text.find("Save Failed"), std::string::npos) << text;
}

TEST_F(DiagnosticRun, RayTracingOnlyWritesThePlainTraceAndAFailedWriteIsLogged) {
  run(1, 1, 0);
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%m", folder + "/box_rt.jpg"}), "JPEG");
  EXPECT_FALSE(std::filesystem::exists(folder + "/box_rtrad.jpg"));
  EXPECT_EQ(doc->daylight & 0x1, 0);
  std::string text = log();
  EXPECT_EQ(text.find("Begin Radiosity Simulation"), std::string::npos) << text;
  EXPECT_NE(text.find("Begin Raytrace Only"), std::string::npos) << text;
  EXPECT_NE(text.find("Save Complete"), std::string::npos) << text;

  // A folder where the image should be: the write fails, the log says so, and the run still ends.
  std::filesystem::remove(folder + "/box_rt.jpg");
  std::filesystem::create_directories(folder + "/box_rt.jpg");
  run(1, 1, 0);
  text = log();
  const size_t second = text.rfind("Begin test-");
  EXPECT_NE(text.find("Save Failed", second), std::string::npos) << text;
  EXPECT_EQ(text.find("Save Complete", second), std::string::npos) << text;
  EXPECT_EQ(text.rfind("Test Complete"), text.size() - 13) << text;
}

}  // namespace
