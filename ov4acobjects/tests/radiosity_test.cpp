// A drawing's radiosity solution through its scene document: what refuses a start, and the core's
// solution file written and read back with its progress.
#include "ov4acad/model_load.h"
#include "scene_fixture.h"

#include <win32/user.h>

#include <atomic>
#include <vector>

using namespace scenetest;

namespace {

// Notes in which mode the render host loaded each entity.
class NotingDoc : public COv4AcDoc {
 public:
  int ValidateEntity(resbuf*) override {
    external.push_back(ac_external_solution_on());
    return 1;
  }
  std::vector<int> external;
};

struct Heard {
  std::vector<int> codes;
  std::vector<int> external;
  std::atomic<int> calls{0};
  bool other_user = false;
};
int hear(_OV3_RAD_CB_INFO* info) {
  auto* heard = static_cast<Heard*>(info->user);
  ++heard->calls;
  // The solver reports on its own threads; only the file's stages are kept.
  if (info->code >= 200) {
    heard->codes.push_back(info->code);
    heard->external.push_back(ac_external_solution_on());
  }
  return 1;
}

void wait_until_idle(COv3Doc* doc) {
  while (doc->IsCalculatingRadiosity()) {
    HANDLE event = doc->Data()->radiosity_event;
    MsgWaitForMultipleObjects(event ? 1 : 0, &event, FALSE, INFINITE, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

}  // namespace

TEST_F(SceneObjects, ASolutionWrittenToItsFileAndReadBackHasTheSameStatistics) {
  struct Noting : COv4AcToolkit {
    COv4AcDoc* AllocateNewDocument() override { return new NotingDoc(); }
  };
  open(sample_drawing("box-on-floor.dxf"));
  start(new Noting());
  auto* doc = dynamic_cast<NotingDoc*>(toolkit->CurrentAcadDoc(nullptr));
  ASSERT_NE(doc, nullptr);
  Heard solving;
  // Only radiosity solves, and a continue needs a step to continue from.
  doc->SetRenderMethod(0);
  EXPECT_EQ(doc->StartRadiosity(nullptr, hear, &solving, 0), 0);
  doc->SetRenderMethod(1);
  ASSERT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
  EXPECT_EQ(doc->ContinueRadiosity(nullptr, hear, &solving), 0);
  EXPECT_EQ(doc->IsCalculatingRadiosity(), 0);

  ASSERT_EQ(doc->SetRadiositySteps(12), 1);
  ASSERT_EQ(doc->StartRadiosity(nullptr, hear, &solving, 0), 1);
  EXPECT_EQ(doc->StartRadiosity(nullptr, hear, &solving, 0), 0);  // one at a time
  wait_until_idle(doc);
  EXPECT_GT(solving.calls.load(), 0);
  _OV3_RAD_STATS solved;
  ASSERT_EQ(doc->RadiosityStats(&solved), 1);
  ASSERT_EQ(solved.step, 12);
  ASSERT_GT(solved.faces, 0);

  const std::u16string path = acadtest::wpath(acadtest::temp_path("box.rad"));
  Heard written;
  ASSERT_EQ(doc->WriteRadiosityFile(path.c_str(), hear, &written), 1);
  ASSERT_GE(written.codes.size(), 2u);
  EXPECT_EQ(written.codes.front(), 300);
  EXPECT_EQ(written.codes.back(), 302);
  for (int code : written.codes) EXPECT_TRUE(code >= 300 && code <= 302) << code;

  // Reading loads the drawing's model in the external-solution mode first (and only then), the
  // file's progress goes to the callback, and the solution is the one written.
  doc->external.clear();
  Heard read;
  ASSERT_EQ(doc->ReadRadiosityFile(path.c_str(), nullptr, hear, &read), 1);
  EXPECT_FALSE(doc->external.empty());
  EXPECT_EQ(doc->external, std::vector<int>(doc->external.size(), 1));
  EXPECT_EQ(ac_external_solution_on(), 0);
  EXPECT_EQ(ac_toolkit_request(), 0);
  ASSERT_GE(read.codes.size(), 2u);
  EXPECT_EQ(read.codes.front(), 200);
  EXPECT_EQ(read.codes.back(), 202);
  for (int code : read.codes) EXPECT_TRUE(code >= 200 && code <= 202) << code;
  EXPECT_EQ(read.external, std::vector<int>(read.codes.size(), 0));
  EXPECT_EQ(doc->IsCalculatingRadiosity(), 0);
  _OV3_RAD_STATS reread;
  ASSERT_EQ(doc->RadiosityStats(&reread), 1);
  EXPECT_EQ(reread.step, solved.step);
  EXPECT_EQ(reread.faces, solved.faces);
  EXPECT_EQ(reread.counter12, solved.counter12);
  EXPECT_EQ(reread.counter13, solved.counter13);
  EXPECT_EQ(reread.counter14, solved.counter14);

  // The solution read can be continued.
  ASSERT_EQ(doc->SetRadiositySteps(3), 1);
  ASSERT_EQ(doc->ContinueRadiosity(nullptr, hear, &solving), 1);
  wait_until_idle(doc);
  EXPECT_EQ(doc->Step(), 15);
}
