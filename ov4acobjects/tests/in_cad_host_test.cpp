// The library as the CAD program loads it: the headless CAD host with the render host and a module
// that drives the staged library through AutoLISP functions, one host process per group of calls;
// ezdxf reads what the host saved.
#include "acad_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace acadtest;

namespace {

using Steps = std::vector<std::pair<const char*, const char*>>;

// Runs the host on the drawings with each call as an --eval and checks every answer given (null:
// not looked for) on the command line; the transcript, or empty when the host failed.
std::string run_host(const std::vector<std::string>& drawings, const Steps& steps, const std::string& save = "") {
  const std::string transcript = temp_path("transcript.txt");
  // The test clock: the model load's one-second pause passes at once.
  std::string args = std::string(CADHOST) + " --test-clock";
  for (const std::string& d : drawings) args += " --open " + d;
  args += std::string(" --load ") + OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " + SCENE_PROBE + " --transcript " +
          transcript;
  for (const auto& st : steps) args += std::string(" --eval '") + st.first + "'";
  if (!save.empty()) args += " --save " + save;
  int status = -1;
  const std::string out = run(args, &status);
  EXPECT_EQ(status, 0) << out;
  if (status != 0) return "";
  const std::string t = read_file(transcript);
  // The answer follows the call, or is the last line the call printed before the next prompt (a
  // load prints its passes first).
  for (const auto& st : steps) {
    if (!st.second) continue;
    const std::string call = std::string("Command: ") + st.first + "\n";
    const std::string answer = std::string(st.second) + "\n";
    const size_t at = t.find(call);
    const size_t end = at == std::string::npos ? at : t.find("Command: ", at + call.size());
    const std::string printed = at == std::string::npos ? "" : t.substr(at, (end == std::string::npos ? t.size() : end) - at);
    const bool follows = printed.compare(0, call.size() + answer.size(), call + answer) == 0;
    const bool last = printed.size() > answer.size() &&
                      printed.compare(printed.size() - answer.size() - 1, answer.size() + 1, "\n" + answer) == 0;
    EXPECT_TRUE(follows || last) << st.first << " -> " << st.second << "\n" << t;
  }
  return t;
}

}  // namespace

// Two drawings, the current one without stored render settings: one document each, made once;
// the drawing applications registered by AcInit alone; the staged library forwarding its entry.
TEST(SceneObjectsInCadHost, EachDrawingHasOneDocumentAndAcInitRegistersTheApplicationsOnce) {
  const std::string saved = temp_path("registered.dxf");
  const Steps steps = {
      {"(tblsearch \"APPID\" \"OV3_CLIP\")", "nil"},
      {"(ovo_acinit 1)", "1"},
      {"(cdr (assoc 2 (tblsearch \"APPID\" \"OV3_VIEW_DEPENDENT_PLANE\")))", "\"OV3_VIEW_DEPENDENT_PLANE\""},
      {"(ovo_acinit 2)", "2"},
      {"(ovo_current 1)", "(1 1)"},  // made now, for a drawing without stored settings
      {"(ovo_current 2)", "(0 1)"},
      {"(ovo_getovdoc 0)", "2"},  // the other drawing's, made and not bound
      {"(ovo_activate 0)", nullptr},
      {"(ovo_current 3)", "(0 2)"},  // the same document, bound now
      {"(ovo_getovdoc 0)", "2"},
      {"(ovo_activate 1)", nullptr},
      {"(ovo_current 4)", "(0 1)"},
      {"(ovo_staged 1)", "T"},
      {"(ovo_forward 1)", "T"},
  };
  const std::string t = run_host({std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf", OV_EMPTY_DRAWING}, steps, saved);
  ASSERT_FALSE(t.empty());
  int status = -1;
  const std::string apps = run(python() + " " + data_dir() + "/appids.py " + saved, &status);
  ASSERT_EQ(status, 0) << apps;
  for (const char* app : {"Orvista3", "OV3_LIGHT", "OV3_PLANT", "OV3_CLIP", "OV3_VIEW_DEPENDENT_PLANE"})
    EXPECT_NE(apps.find(std::string(app) + "\n"), std::string::npos) << app << " in\n" << apps;
}

// A default jitter stored in one host is the drawing's in the next, and the one its trace runs with.
TEST(SceneObjectsInCadHost, AStoredJitterIsTheOneTheNextRunTracesWith) {
  const std::string stored = temp_path("stored.dxf");
  ASSERT_FALSE(run_host({std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf"},
                        {{"(ovo_acinit 1)", "1"}, {"(ovo_jitter 0.25)", "0.25"}, {"(ovo_store 1)", "1"}}, stored)
                   .empty());
  int status = -1;
  const std::string keys = run(python() + " " + OV4ACAD_TEST_DATA + "/info_xdata.py " + stored, &status);
  ASSERT_EQ(status, 0) << keys;
  EXPECT_NE(keys.find("\n1320=0.25\n"), std::string::npos) << keys;
  ASSERT_FALSE(
      run_host({stored}, {{"(ovo_acinit 1)", "1"}, {"(ovo_jitter)", "0.25"}, {"(ovo_render 24 18)", "0.25"}}).empty());
}

// The staged library in the host: render properties stored to an entity of the drawing (both
// radiosity mesh parameters written as -1, as ezdxf reads the saved drawing) and the model drawn
// through the OpenGL viewer into a bitmap one pixel larger than the window each way.
TEST(SceneObjectsInCadHost, RenderPropertiesReachTheSavedDrawingAndTheModelIsDrawnThroughTheViewer) {
  const std::string stored = temp_path("props.dxf");
  ASSERT_FALSE(run_host({std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf"},
                        {{"(ovo_acinit 1)", "1"}, {"(ovo_props 1)", "(1 1 -1)"}, {"(ovo_display 64 48)", "(1 65 49)"}},
                        stored)
                   .empty());
  int status = -1;
  const std::string keys = run(python() + " " + data_dir() + "/entity_xdata.py " + stored + " Orvista3", &status);
  ASSERT_EQ(status, 0) << keys;
  EXPECT_NE(keys.find("1070 3023\n1040 -1.0\n"), std::string::npos) << keys;
  EXPECT_NE(keys.find("1070 3024\n1040 -1.0\n"), std::string::npos) << keys;
}
