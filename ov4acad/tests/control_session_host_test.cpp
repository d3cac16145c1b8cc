// The render host in the headless CAD host, as a person uses it: typing OV opens the control window
// on a thread of its own while the command waits; the window's Close ends the command and the CAD
// main window takes input again.
#include "acad_test_util.h"

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

TEST(ControlSessionHost, TypedOVOpensTheControlWindowOnItsOwnThreadAndCloseEndsTheCommand) {
  write_file(temp_path("s.scr"), "OV\n");
  write_file(temp_path("a.txt"), "click 1\n");
  const std::string t = temp_path("t.txt");
  int status = -1;
  // A command that never ends would hang the host: it is stopped after two minutes.
  const std::string out =
      run(std::string("timeout 120 ") + CADHOST + " --open " + OV_SAMPLE_DRAWINGS + "/box-on-floor.dxf --load " +
              OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " + OV4_WINDOW_WATCH + " --answers " + temp_path("a.txt") +
              " --script " + temp_path("s.scr") + " --eval '(ovwatch_control)' --transcript " + t,
          &status);
  ASSERT_EQ(status, 0) << out;
  const std::string text = read_file(t);
  const size_t typed = text.find("Command: OV\n");
  ASSERT_NE(typed, std::string::npos) << text;
  EXPECT_EQ(text.find("Unknown command"), std::string::npos) << text;
  // Asked after the command: the window exists, another thread owns it, the main window is enabled.
  EXPECT_NE(text.find("Command: (ovwatch_control)\n(1 1 1)\n", typed), std::string::npos) << text;
}

}  // namespace
