// The render host in the headless CAD host, as a person uses it: typing OV opens the control window
// on a thread of its own while the command waits; the window's Close ends the command and the CAD
// main window takes input again.
#include "acad_test_util.h"
#include "host_strings.h"
#include "ov4acad/cad_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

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

// The model load from the window's menu, as a person waits for it: the status field says the drawing
// is ready, view tab 0 names the model view's display type and the display window shows the model,
// not only its background. The watch module looks once both hold (or gives up after 100 seconds)
// and then closes the window.
TEST(ControlSessionHost, TheModelLoadMenuShowsTheReadyDrawingInTheDisplayWindow) {
  ov4test::HostStrings strings;
  ASSERT_TRUE(strings.load());
  const std::string results = temp_path("watch.txt"), png = temp_path("display.png"), ppm = temp_path("display.ppm");
  write_file(temp_path("s.scr"), "(ovwatch_after_load \"" + results + "\" \"" + png + "\" \"" + s8(ac_text(5504)) + "\")\nOV\n");
  write_file(temp_path("a.txt"), "menu 4195\n");
  int status = -1;
  const std::string out =
      run(std::string("timeout 115 ") + CADHOST + " --open " + OV_SAMPLE_DRAWINGS + "/box-on-floor.dxf --load " +
              OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " + OV4_WINDOW_WATCH + " --answers " + temp_path("a.txt") +
              " --script " + temp_path("s.scr") + " --transcript " + temp_path("t.txt"),
          &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(read_file(results), "status 1\ntab0 " + s8(ac_text(5162)) + s8(ac_text(5167)) + "\n") << read_file(temp_path("t.txt"));
  // The picture: more than one pixel in twenty differs from the background in its corner.
  int code = -1;
  ov_test_exec({"convert", png, ppm}, &code);
  ASSERT_EQ(code, 0);
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_GT(w * h, 10000);
  std::vector<unsigned char> px(size_t(w) * h * 3);
  in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
  long differing = 0;
  for (size_t i = 0; i < px.size(); i += 3)
    if (px[i] != px[0] || px[i + 1] != px[1] || px[i + 2] != px[2]) ++differing;
  EXPECT_GT(differing * 20, long(w) * h) << differing;
}

}  // namespace
