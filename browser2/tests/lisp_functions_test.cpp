// The plug-in's AutoLISP functions called as a script calls them in a drawing of the CAD stand-in
// with the application started: rendering a window or a slice of the view and returning after it,
// rendering in a daylight mode, the walkabout camera read and set, the drawing's flags, the render
// host's object data, strings and the version, and the errors of wrong arguments.
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EventSink.h>
#include <browser2/browser2Commands.h>

#include "lisp_test_support.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using ov4lisp::eval;

// What the event sinks hear of renderings; told to, it stops the first rendering at its first
// progress report that the render loop takes from its queue. A report the core's thread sends is
// passed over: stopping waits for that thread, which waits for the report's answer.
class Heard : public IOV4EventSink {
 public:
  Heard() { RegisterEventSink(nullptr); }
  void OnRenderingStarted(AcApDocument*) override { ++started; }
  void OnRenderingEnded(AcApDocument*) override { ++ended; }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++settings; }
  void OnRaytraceProgress(UINT_PTR, LONG_PTR) override {
    if (stopAtProgress && !InSendMessage()) {
      stopAtProgress = false;
      ov4_OV4_STOP();
    }
  }
  int started = 0, ended = 0, settings = 0;
  bool stopAtProgress = false;
};

class LispFunctions : public ov4lisp::PlugInDrawing {
 protected:
  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    heard = std::make_unique<Heard>();
  }
  void TearDown() override {
    heard.reset();
    ov4lisp::PlugInDrawing::TearDown();
  }
  // The window the drawing's storage holds.
  std::vector<double> window() {
    std::vector<double> w(4);
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
    EXPECT_NE(storage, nullptr);
    if (!storage) return w;
    storage->GetRenderWindow(&w[0], &w[1], &w[2], &w[3]);
    storage->close();
    return w;
  }
  std::unique_ptr<Heard> heard;
};

}  // namespace

// A slice of rows becomes the full-width window between them, the first row three higher for the
// overlap (not above the top), the bottom not below the image; the function returns once the
// rendering has ended. The window function takes its four reals as they are.
TEST_F(LispFunctions, SlicesAndWindowsAreRenderedBeforeTheFunctionReturns) {
  view->SetResolution(8, 400);
  view->SaveCurrentRaytraceSettings();
  struct Row {
    const char* call;
    double top, bottom;
  } rows[] = {{"(internal_ov4_renderslice 100 199)", 97.0 / 400 - 1e-6, 200.0 / 400 + 1e-6},
              {"(internal_ov4_renderslice 0 99)", 0.0, 0.250001},
              {"(internal_ov4_renderslice 2 2)", 2.0 / 400 - 1e-6, 3.0 / 400 + 1e-6},
              {"(internal_ov4_renderslice 390 399)", 387.0 / 400 - 1e-6, 1.0}};
  int renderings = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(eval(row.call), "nil") << row.call;
    ++renderings;
    EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr) << row.call;
    EXPECT_EQ(heard->started, renderings) << row.call;
    EXPECT_EQ(heard->ended, renderings) << row.call;
    const std::vector<double> w = window();
    EXPECT_EQ(w[0], 0.0) << row.call;
    EXPECT_DOUBLE_EQ(w[1], row.top) << row.call;
    EXPECT_EQ(w[2], 1.0) << row.call;
    EXPECT_DOUBLE_EQ(w[3], row.bottom) << row.call;
  }
  // A window reaching out of the view is held to it.
  EXPECT_EQ(eval("(internal_ov4_rtw 0.25 0.5 0.75 1.5)"), "nil");
  EXPECT_EQ(heard->ended, renderings + 1);
  EXPECT_EQ(window(), (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(eval("(internal_ov4_rtw -0.5 0.75 0.25 0.5)"), "nil");
  EXPECT_EQ(heard->ended, renderings + 2);
  EXPECT_EQ(window(), (std::vector<double>{0.0, 0.75, 0.25, 0.5}));
  renderings += 2;

  // Wrong arguments render nothing and change no window.
  struct Refused {
    const char* call;
    const char* message;
  } refused[] = {{"(internal_ov4_renderslice 100.0 199)", "Integer argument expected"},
                 {"(internal_ov4_renderslice 100)", "Integer argument expected"},
                 {"(internal_ov4_renderslice 100 70000)", "Integer argument expected"},
                 {"(internal_ov4_rtw 0 0 1 1)", "Real number expected"},
                 {"(internal_ov4_rtw 0.0 0.0 1.0)", "Real number expected"}};
  for (const Refused& r : refused) {
    ov4lisp::expect_error(r.call, r.message);
  }
  EXPECT_EQ(heard->started, renderings);
  EXPECT_EQ(window(), (std::vector<double>{0.0, 0.75, 0.25, 0.5}));
}

// The daylight-mode renderings answer 1, or 0 when the rendering was stopped, and leave the view's
// daylight mode as it was, the change announced both ways.
TEST_F(LispFunctions, DaylightRenderingsAnswerWhetherTheyWereStopped) {
  view->SetResolution(16, 12);
  view->SaveCurrentRaytraceSettings();
  view->SetDaylightMode(0);
  EXPECT_EQ(eval("(c:ov4_rt)"), "1");
  EXPECT_EQ(heard->ended, 1);
  EXPECT_EQ(view->DaylightMode(), 0);
  EXPECT_EQ(heard->settings, 2);
  for (const char* call : {"(c:ov4_rti)", "(c:ov4_rt)"}) {
    heard->stopAtProgress = true;
    EXPECT_EQ(eval(call), "0") << call;
    EXPECT_FALSE(heard->stopAtProgress) << call;
    EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), nullptr) << call;
    EXPECT_EQ(view->DaylightMode(), 0) << call;
  }
}

// The walkabout camera read as eye, target, lens, projection and rotation; the list read, given
// back, sets the same camera; optional values left out keep theirs; a wrong one is refused after
// eye and target were taken, and the camera is not written then.
TEST_F(LispFunctions, TheWalkaboutCameraIsReadAndSetByTheSameList) {
  ASSERT_TRUE(g_pOV4->CreateWalkaboutCamera());
  EXPECT_EQ(eval("(ov4_setview '(1.0 2.0 3.0) '(11.0 2.0 3.0) 50.0 1 0.25)"), "1");
  const std::string read = eval("(ov4_getview)");
  EXPECT_EQ(read, "((1.0 2.0 3.0) (11.0 2.0 3.0) 50.0 1 0.25)");
  // Moved elsewhere, then the list read given back element by element.
  const std::string giveBack = "(ov4_setview (nth 0 v) (nth 1 v) (nth 2 v) (nth 3 v) (nth 4 v))";
  EXPECT_EQ(eval("(setq v (ov4_getview))"), read);
  EXPECT_EQ(eval("(ov4_setview '(0 0 0) '(10 0 0) 18.0 0 0.0)"), "1");
  EXPECT_EQ(eval("(ov4_getview)"), "((0.0 0.0 0.0) (10.0 0.0 0.0) 18.0 0 0.0)");
  EXPECT_EQ(eval(giveBack), "1");
  EXPECT_EQ(eval("(ov4_getview)"), read);
  // Eye and target alone keep lens, projection and rotation.
  EXPECT_EQ(eval("(ov4_setview '(0 0 0) '(10 0 0))"), "1");
  EXPECT_EQ(eval("(ov4_getview)"), "((0.0 0.0 0.0) (10.0 0.0 0.0) 50.0 1 0.25)");
  struct Refused {
    const char* call;
    const char* message;
  } refused[] = {{"(ov4_setview '(5 5 5) '(6 6 6) \"50\")", "Real number expected"},
                 {"(ov4_setview '(5 5 5) '(6 6 6) 20.0 \"1\")", "Short integer expected"},
                 {"(ov4_setview '(5 5 5) '(6 6 6) 50.0 1.0)", "Short integer expected"},
                 {"(ov4_setview '(5 5 5) '(6 6 6) 50.0 1 2)", "Real number expected"},
                 {"(ov4_setview '(5 5) '(6 6 6))", "3D Point expected"},
                 {"(ov4_setview '(5 5 5))", "3D Point expected"}};
  for (const Refused& r : refused) {
    ov4lisp::expect_error(r.call, r.message);
    // The camera kept its eye, target and lens.
    EXPECT_EQ(eval("(ov4_getview)").substr(0, 35), "((0.0 0.0 0.0) (10.0 0.0 0.0) 50.0 ") << r.call;
  }
}

namespace {

std::string g_hostAnswer;
int host_function() {
  resbuf* r = nullptr;
  acedEvaluateLisp(CNKTString(g_hostAnswer.c_str()).Wide(), r);
  if (r) acedRetVal(r); else acedRetNil();
  acutRelRb(r);
  return RTNORM;
}

}  // namespace

// The small functions: version, strings, flags of the drawing and the application, the tone
// operator's lock, the render host's object data, and the errors of their arguments.
TEST_F(LispFunctions, FlagsStringsAndObjectData) {
  EXPECT_EQ(eval("(ov4_version)"), "(4 0 4 1)");
  EXPECT_EQ(eval("(ov4_calibration_mode 1 2)"), "1");
  EXPECT_EQ(eval("(internal_ov4_getstring 70345)"), "\"??? [70345]\"");
  EXPECT_EQ(eval("(ov4_kisweep_string \"Not mapped\")"), "\"Not mapped\"");

  EXPECT_EQ(eval("(ov4_store_factory_libs 1)"), "1");
  EXPECT_TRUE(g_pOV4->FactoryLibsStoredWithDWG());
  EXPECT_EQ(eval("(ov4_force_reload 1)"), "1");
  EXPECT_EQ(eval("(ov4_ignore_changes 1)"), "1");
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(storage->ForceReload());
  EXPECT_TRUE(storage->IgnoreChanges());
  storage->close();
  EXPECT_EQ(eval("(ov4_ignore_changes 0)"), "1");
  EXPECT_EQ(eval("(ov4_lock_toneop 1)"), "1");
  EXPECT_EQ(view->ToneOperatorLocked(), 1);
  EXPECT_EQ(heard->settings, 1);

  // The environment's name and code by its entity.
  COV4EnvironmentManager* environments = g_pOV4->GetEnvironmentManager(drawing);
  ASSERT_EQ(environments->AddOV3Environment(), 1);
  AcDbObjectId id;
  environments->GetCurrentEnvironment(id);
  ads_name name;
  ASSERT_EQ(acdbGetAdsName(name, id), Acad::eOk);
  resbuf e{};
  e.restype = RTENAME;
  ads_name_set(name, e.resval.rlname);
  acedPutSym(u"env", &e);
  CString stored;
  int code = -1;
  ASSERT_TRUE(GetEnvironmentStorageName(id, stored, code));
  EXPECT_EQ(eval("(internal_ov4_getenvironmentstoragename env)"),
            "(" + ov4lisp::lisp_string(LPCWSTR(stored)) + " " + std::to_string(code) + ")");

  // The render host's object data: T unless its answer is nil; the first value of its answer.
  acedDefun(u"ov3_setent", 1001);
  acedRegFunc(host_function, 1001);
  acedDefun(u"ov3_getent", 1002);
  acedRegFunc(host_function, 1002);
  g_hostAnswer = "nil";
  EXPECT_EQ(eval("(ov4_setent env 1 2)"), "nil");
  EXPECT_EQ(eval("(ov4_getent env 1)"), "nil");
  g_hostAnswer = "0";
  EXPECT_EQ(eval("(ov4_setent env 1 2)"), "T");
  g_hostAnswer = "'(\"a\" 2)";
  EXPECT_EQ(eval("(ov4_getent env 1)"), "(\"a\" 2)");
  EXPECT_EQ(eval("(ov4_setent)"), "nil");
  EXPECT_EQ(eval("(ov4_getent)"), "nil");
  acedRegFunc(nullptr, 1001);
  acedRegFunc(nullptr, 1002);

  struct Refused {
    const char* call;
    const char* message;
  } refused[] = {{"(internal_ov4_getstring 5)", "Long Integer expected"},
                 {"(internal_ov4_getenvironmentstoragename 5)", "Entity name expected."},
                 {"(internal_ov4_getenvironmentstoragename env env)", "Too Many Arguments"},
                 {"(ov4_kisweep_string 5)", "string expected"},
                 {"(ov4_store_factory_libs 1.0)", "Integer argument expected"},
                 {"(ov4_force_reload \"1\")", "Short integer expected"},
                 {"(ov4_ignore_changes)", "Integer argument expected"},
                 {"(ov4_lock_toneop 70000)", "Integer argument expected"},
                 {"(c:ov4_save_rt 5)", "String argument expected"},
                 {"(internal_ov4_loadradiosity 5)", "String argument expected"}};
  for (const Refused& r : refused) {
    ov4lisp::expect_error(r.call, r.message);
  }
}
