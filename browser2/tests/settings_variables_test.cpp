// The settings variables of ov4_getvar and ov4_setvar, called as a script calls them in a drawing
// of the CAD stand-in with the application started: the user's values in the registry, the
// current environment's settings (kept in its storage object) and the render host's settings
// through its own functions, and the error exit of the plug-in's AutoLISP functions.
#include <aced.h>
#include <acdocman.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSink.h>
#include <browser2/Utility.h>
#include <nkt/registry.h>
#include <ov3objects/scene.h>

#include "acad_test_util.h"
#include "lisp_test_support.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using ov4lisp::eval;

// What the event sinks hear of settings.
class Heard : public IOV4EventSink {
 public:
  Heard() { RegisterEventSink(nullptr); }
  void OnPreferencesChanged() override { ++preferences; }
  void OnEnvironmentSettingsChanged(AcApDocument*) override { ++environment; }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++raytrace; }
  int preferences = 0, environment = 0, raytrace = 0;
};

class Variables : public ov4lisp::PlugInDrawing {
 protected:
  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    heard = std::make_unique<Heard>();
    CNKTRegistry registry;
    for (const char* name : {"ShowStartDockerAtStartup", "UseDroppingSounds", "RadiosityUpdate", "AttachSound"})
      registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, CNKTString(name).Wide());
  }
  void TearDown() override {
    heard.reset();
    ov4lisp::PlugInDrawing::TearDown();
  }
  // The drawing's first environment, made current.
  void make_environment() {
    COV4EnvironmentManager* manager = g_pOV4->GetEnvironmentManager(drawing);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->AddOV3Environment(), 1);
    manager->GetCurrentEnvironment(environment);
    ASSERT_FALSE(environment.isNull());
  }
  OV4EnvironmentFields stored() {
    AcDbObject* object = nullptr;
    EXPECT_EQ(acdbOpenAcDbObject(object, environment, AcDb::kForRead), Acad::eOk);
    OV4EnvironmentFields fields = COV4EnvironmentStorage::cast(object)->Fields();
    object->close();
    return fields;
  }
  std::unique_ptr<Heard> heard;
  AcDbObjectId environment;
};

}  // namespace

// Every user code is its registry value of its kind: absent it reads nil (no default), written it
// reads back what was written; only T stores 1 for a flag, an integer must be a short integer, a
// string a string; each write is announced as a preferences change.
TEST_F(Variables, UserCodesAreRegistryValuesOfTheirKind) {
  struct Row {
    int code;
    const char* name;
    char kind;  // f flag, i integer, s string
  } rows[] = {{1600, "ShowStartDockerAtStartup", 'f'}, {1601, "UseDroppingSounds", 'f'},
              {1602, "UseRenderFinishedSound", 'f'},   {1605, "AttachSound", 's'},
              {1606, "DropSound", 's'},                {1607, "RenderCompleteSound", 's'},
              {1620, "IsCompletionACADCommand", 'f'},  {1621, "IsCompletionDOSCommand", 'f'},
              {1625, "CompletionAcadCommand", 's'},    {1626, "CompletionDOSCommand", 's'},
              {1627, "IncludeFilenameForDOSCommand", 'f'}, {1640, "RadiosityUpdate", 'i'},
              {1641, "RaytraceUpdate", 'i'},           {1642, "RealTimeExposureUpdate", 'f'},
              {1650, "DefaultUnitsType", 'i'},         {1651, "PaperUnits", 'i'},
              {1652, "MaxSelectedForProps", 'i'},      {1653, "ShowFloorOneAsGround", 'f'},
              {1660, "ViewModeFolders", 'i'},          {1661, "ViewModeLibraries", 'i'},
              {1662, "ViewModeOthers", 'i'}};
  CNKTRegistry registry;
  int written = 0;
  for (const Row& row : rows) {
    const std::u16string name = CNKTString(row.name).Wide();
    registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name.c_str());
    const std::string code = std::to_string(row.code);
    EXPECT_EQ(eval("(ov4_getvar " + code + ")"), "nil") << code;
    const std::string value = row.kind == 'f' ? "T" : row.kind == 'i' ? "1234" : "\"C:\\\\x" + code + ".wav\"";
    EXPECT_EQ(eval("(ov4_setvar " + code + " " + value + ")"), "T") << code;
    ++written;
    EXPECT_EQ(eval("(ov4_getvar " + code + ")"), row.kind == 's' ? "\"C:\\\\x" + code + ".wav\"" : row.kind == 'f' ? "T" : "1234")
        << code;
    if (row.kind == 's') {
      CNKTString text;
      EXPECT_TRUE(registry.ReadString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name.c_str(), text));
      EXPECT_EQ(std::u16string(text.Wide()), std::u16string(u"C:\\x") + CNKTString(code.c_str()).Wide() + u".wav");
    } else {
      DWORD stored = 0;
      EXPECT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name.c_str(), stored)) << code;
      EXPECT_EQ(stored, row.kind == 'f' ? 1u : 1234u) << code;
    }
  }
  EXPECT_EQ(heard->preferences, written);

  // A flag given 1 stores 0: only T stores 1.
  EXPECT_EQ(eval("(ov4_setvar 1601 1)"), "T");
  DWORD stored = 7;
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"UseDroppingSounds", stored));
  EXPECT_EQ(stored, 0u);
  EXPECT_EQ(eval("(ov4_getvar 1601)"), "nil");
  // Wrong kinds, a missing value and codes of no setting write nothing.
  const int before = heard->preferences;
  for (const char* call : {"(ov4_setvar 1640 2.0)", "(ov4_setvar 1640 \"2\")", "(ov4_setvar 1640)",
                           "(ov4_setvar 1605 5)", "(ov4_setvar 1699 1)", "(ov4_getvar 1699)", "(ov4_getvar 1603)"})
    EXPECT_EQ(eval(call), "nil") << call;
  EXPECT_EQ(eval("(ov4_getvar 1640)"), "1234");
  EXPECT_EQ(heard->preferences, before);
  // Later tests of the program read these settings: none is left behind.
  for (const Row& row : rows) registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, CNKTString(row.name).Wide());
}

// A code that is no short integer is an error on the command line.
TEST_F(Variables, ACodeMustBeAShortInteger) {
  for (const char* call : {"(ov4_getvar)", "(ov4_getvar 1601.0)", "(ov4_setvar \"1601\" T)", "(ov4_getvar 70000)"}) {
    std::string printed;
    EXPECT_EQ(eval(call, &printed), "nil") << call;
    EXPECT_NE(printed.find("\n\nOrvista: Short integer expected\n"), std::string::npos) << call << printed;
  }
}

// The current environment's settings: without one every code reads and writes nil; with one each
// code reads what was written (reals in single precision for the toolkit's settings), the ranges
// and kinds of the table hold, 1502 is kept in radians and read in degrees, and the partial codes
// leave the rest of their pair or quadruple as it was.
TEST_F(Variables, DrawingCodesAreTheCurrentEnvironmentsSettings) {
  for (const char* call : {"(ov4_getvar 1500)", "(ov4_getvar 1520)", "(ov4_getvar 1564)", "(ov4_setvar 1503 0.5)"})
    EXPECT_EQ(eval(call), "nil") << call;
  make_environment();
  EXPECT_EQ(eval("(ov4_getvar 1501)"), "6.0");

  const std::string hdr = acadtest::temp_path("sky.HDR"), png = acadtest::temp_path("sky.png");
  acadtest::write_file(hdr, "#?RADIANCE\n");
  acadtest::write_file(png, "png");
  const std::string hdrPath = ov4lisp::lisp_string(acadtest::wpath(hdr));
  const std::string pngPath = ov4lisp::lisp_string(acadtest::wpath(png));
  struct Row {
    int code;
    std::string value, read;
  } rows[] = {{1500, hdrPath, hdrPath},          {1501, "3", "3.0"},
              {1502, "90.0", "90.0"},            {1503, "0.25", "0.25"},
              {1504, "2", "2"},                  {1505, "-4.5", "-4.5"},
              {1506, "0.0001", "0.0001"},        {1507, "5", "5"},
              {1508, "16", "16"},                {1509, "0.75", "0.75"},
              {1520, "2", "2"},                  {1521, "'(0.5 0.25 1.0)", "(0.5 0.25 1.0)"},
              {1522, "'(0.1 0.2 0.3)", "(0.1 0.2 0.3)"}, {1523, "'(0.3 0.2 0.1)", "(0.3 0.2 0.1)"},
              {1524, "'(10.0 20.0 30.0)", "(10.0 20.0 30.0)"}, {1530, "1", "1"},
              {1531, "77", "77"},                {1532, "1.5", "1.5"},
              {1533, "3", "3"},                  {1534, "'(2.0 3.0 4.0)", "(2.0 3.0 4.0)"},
              {1535, "'(0.9 0.8 0.7)", "(0.9 0.8 0.7)"}, {1536, "0.4", "0.4"},
              {1537, "0.6", "0.6"},              {1538, "0.1", "0.1"},
              {1539, "'(5.0 6.0 7.0)", "(5.0 6.0 7.0)"}, {1540, "'(0.2 0.4 0.6)", "(0.2 0.4 0.6)"},
              {1541, "0.3", "0.3"},              {1542, "12", "12"},
              {1550, "1", "1"},                  {1551, "\"C:\\\\pics\\\\sky.bmp\"", "\"C:\\\\pics\\\\sky.bmp\""},
              {1552, "2", "2"},                  {1553, "1", "1"},
              {1554, "'(1.0 0.0 0.5)", "(1.0 0.0 0.5)"}, {1555, "4", "4"},
              {1556, "1", "1"},                  {1557, "0.8", "0.8"},
              {1558, "2.5", "2.5"},              {1559, "3.5", "3.5"},
              {1560, "'(0.25 0.75 9.0)", "(0.25 0.75 0.0)"}, {1561, "'(10.0 20.0 30.0)", "(10.0 20.0 30.0)"},
              {1562, "40.0", "40.0"},            {1563, "'(50.0 60.0 70.0)", "(50.0 60.0 70.0)"},
              {1564, "80.0", "80.0"}};
  ASSERT_EQ(std::size(rows), 43u);
  for (const Row& row : rows) {
    const std::string code = std::to_string(row.code);
    const int announced = heard->environment;
    EXPECT_EQ(eval("(ov4_setvar " + code + " " + row.value + ")"), "T") << code;
    EXPECT_EQ(heard->environment, announced + 1) << code;
    EXPECT_EQ(eval("(ov4_getvar " + code + ")"), row.read) << code;
  }
  // Stored in the environment's object: the rotation in radians, the name as given.
  const OV4EnvironmentFields fields = stored();
  EXPECT_NEAR(fields.hdrRotation, std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(fields.hdrFilename, acadtest::wpath(hdr));
  EXPECT_EQ(fields.hdrProjection, 3);
  // The partial codes kept their siblings: the planar scale's first, the angles' first three.
  EXPECT_EQ(eval("(ov4_getvar 1558)"), "2.5");
  EXPECT_EQ(eval("(ov4_getvar 1561)"), "(10.0 20.0 30.0)");
  EXPECT_EQ(eval("(ov4_getvar 1563)"), "(50.0 60.0 70.0)");

  // Out of range, of the wrong kind, a picture that is no HDR or does not exist, no setting.
  const int announced = heard->environment;
  for (const std::string& call : std::vector<std::string>{"(ov4_setvar 1502 400.0)", "(ov4_setvar 1502 -1.0)", "(ov4_setvar 1503 1.5)", "(ov4_setvar 1503 1)",
        "(ov4_setvar 1505 5.5)", "(ov4_setvar 1506 0.0)", "(ov4_setvar 1501 2.0)", "(ov4_setvar 1521 0.5)",
        "(ov4_setvar 1500 " + pngPath + ")", "(ov4_setvar 1500 \"C:\\\\none.hdr\")", "(ov4_setvar 1551 1)",
        "(ov4_setvar 1558 2)", "(ov4_setvar 1510 1)", "(ov4_getvar 1510)", "(ov4_getvar 1525)",
        "(ov4_getvar 1543)", "(ov4_getvar 1565)", "(ov4_getvar 1599)", "(ov4_setvar 1503)"})
    EXPECT_EQ(eval(call), "nil") << call;
  EXPECT_EQ(heard->environment, announced);
  EXPECT_EQ(eval("(ov4_getvar 1502)"), "90.0");
  EXPECT_EQ(eval("(ov4_getvar 1500)"), hdrPath);
}

namespace {

// The render host's settings functions as the test answers them, with what they were given.
std::string g_hostAnswer;
std::string g_hostArgs;
int host_function() {
  g_hostArgs = ov4lisp::print(acedGetArgs());
  resbuf* r = nullptr;
  if (g_hostAnswer == "none") return RTERROR;
  acedEvaluateLisp(CNKTString(g_hostAnswer.c_str()).Wide(), r);
  if (r) acedRetVal(r); else acedRetNil();
  acutRelRb(r);
  return RTNORM;
}

}  // namespace

// Other codes go to the render host's functions with the same arguments: the first value of the
// answer is read, a write succeeds only on T and then refreshes what depends on the setting.
TEST_F(Variables, HostCodesGoToTheRenderHostsFunctions) {
  for (int code : {1001, 1002}) {
    acedDefun(code == 1001 ? u"ov3_getvar" : u"ov3_setvar", code);
    acedRegFunc(host_function, code);
  }
  g_hostAnswer = "'(1.0 2.0 3.0)";
  EXPECT_EQ(eval("(ov4_getvar 1010)"), "(1.0 2.0 3.0)");
  EXPECT_EQ(g_hostArgs, "1010");
  g_hostAnswer = "'((1 2) 3)";
  EXPECT_EQ(eval("(ov4_getvar 1011)"), "((1 2) 3)");
  g_hostAnswer = "none";
  EXPECT_EQ(eval("(ov4_getvar 1010)"), "nil");

  // 1700: preferences; 1010-1327: ray-trace settings; only after T.
  struct Row {
    const char* call;
    const char* answer;
    const char* result;
    int preferences, raytrace;
  } rows[] = {{"(ov4_setvar 1700 1)", "T", "T", 1, 0},   {"(ov4_setvar 1700 1)", "1", "nil", 0, 0},
              {"(ov4_setvar 1700 1)", "nil", "nil", 0, 0}, {"(ov4_setvar 1010 2)", "T", "T", 0, 1},
              {"(ov4_setvar 1328 2)", "T", "T", 0, 0},   {"(ov4_setvar 1010 2)", "none", "nil", 0, 0}};
  for (const Row& row : rows) {
    g_hostAnswer = row.answer;
    const int preferences = heard->preferences, raytrace = heard->raytrace;
    EXPECT_EQ(eval(row.call), row.result) << row.call << " " << row.answer;
    EXPECT_EQ(heard->preferences - preferences, row.preferences) << row.call << " " << row.answer;
    EXPECT_EQ(heard->raytrace - raytrace, row.raytrace) << row.call << " " << row.answer;
  }
  EXPECT_EQ(g_hostArgs, "1010 2");

  // 1350-1441: the current environment is stored again from the drawing's document.
  g_hostAnswer = "T";
  EXPECT_EQ(eval("(ov4_setvar 1400 1)"), "T");
  EXPECT_EQ(heard->environment, 0);  // no current environment: nothing stored
  make_environment();
  rdoc->Environment()->SetHazeOn(1);
  ASSERT_TRUE(rdoc->Environment()->HazeOn());
  const int announced = heard->environment;
  EXPECT_EQ(eval("(ov4_setvar 1400 1)"), "T");
  EXPECT_EQ(heard->environment, announced + 1);
  COV4Doc applied;
  COV4EnvironmentExtensions hdr;
  AcDbObject* object = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(object, environment, AcDb::kForRead), Acad::eOk);
  COV4EnvironmentStorage::cast(object)->WriteToDocument(&applied, &hdr);
  object->close();
  EXPECT_TRUE(applied.Environment()->HazeOn());
  for (int code : {1001, 1002}) {
    acedUndef(code == 1001 ? u"ov3_getvar" : u"ov3_setvar", code);
    acedRegFunc(nullptr, code);
  }
}
