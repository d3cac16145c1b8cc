// The editor in process: selection filters, coordinate systems, commands, variables, prompts and
// AutoLISP.
#include "acad_test_util.h"
#include "aced.h"
#include "acstatusdisplay.h"
#include "ed_internal.h"

#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>
#include <win32/clock.h>

#include <cmath>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <sstream>

using namespace acadtest;

namespace {

bool has_record(const ACHAR* table, const ACHAR* name) {
  resbuf* r = acdbTblSearch(table, name, 0);
  acutRelRb(r);
  return r != nullptr;
}

class CadEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = curDoc();
    db = doc->database();
  }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  std::string lisp(const char16_t* text) {
    resbuf* r = nullptr;
    const size_t before = doc->transcript().size();
    acedEvaluateLisp(text, r);
    acutRelRb(r);
    std::string t = s8(doc->transcript().substr(before).c_str());
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
  AcApDocument* doc = nullptr;
  AcDbDatabase* db = nullptr;
};

TEST_F(CadEditor, FilterSelectsExactlyTheMatchingInsertsAmongAThousand) {
  ASSERT_EQ(acdbRegApp(u"OV3_LIGHT"), RTNORM);
  ASSERT_EQ(acdbRegApp(u"OTHER_APP"), RTNORM);
  resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"LAMP", 70, 0, 10, std::array<double, 3>{0, 0, 0}.data(), 0);
  ASSERT_EQ(acdbEntMake(b), RTNORM);
  acutRelRb(b);
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, std::array<double, 3>{0, 0, 0}.data(), 11, std::array<double, 3>{1, 0, 0}.data(), 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", 0);
  ASSERT_EQ(acdbEntMake(e), RTNORM);
  acutRelRb(e);
  const char16_t* layers[] = {u"LA_1", u"lb_2", u"LC_3", u"LAMPS", u"XL_A", u"L"};
  std::set<std::string> expected;
  for (int i = 0; i < 1000; ++i) {
    const char16_t* layer = layers[i % 6];
    const double p[3] = {double(i), 0, 0};
    const bool light = i % 3 != 0, other = i % 5 == 0;
    resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"LAMP", 8, layer, 10, p, 0);
    resbuf* tail = ins;
    while (tail->rbnext) tail = tail->rbnext;
    if (light || other) {
      tail->rbnext = acutBuildList(-3, 1001, light ? u"OV3_LIGHT" : u"OTHER_APP", 1000, u"x", 0);
      if (light && other) {
        while (tail->rbnext) tail = tail->rbnext;
        tail->rbnext = acutBuildList(1001, u"OTHER_APP", 1070, 1, 0);
      }
    }
    ASSERT_EQ(acdbEntMake(ins), RTNORM) << i;
    acutRelRb(ins);
    // Lines on the same layers with the same data must never be selected.
    resbuf* line = acutBuildList(RTDXF0, u"LINE", 8, layer, 10, p, 11, p, -3, 1001, u"OV3_LIGHT", 1000, u"x", 0);
    ASSERT_EQ(acdbEntMake(line), RTNORM);
    acutRelRb(line);
    ads_name last;
    acdbEntLast(last);
    const std::u16string ly = layer;
    const bool layerMatches = ly.size() >= 2 && (ly[0] == u'L' || ly[0] == u'l') && (ly[1] == u'A' || ly[1] == u'B' || ly[1] == u'a' || ly[1] == u'b');
    if (layerMatches && light) expected.insert("insert" + std::to_string(i));
  }
  resbuf* filter = acutBuildList(-4, u"<AND", RTDXF0, u"INSERT", 8, u"L[AB]*", -3, 1001, u"OV3_LIGHT", -4, u"AND>", 0);
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, filter, ss), RTNORM);
  acutRelRb(filter);
  int32_t n = 0;
  acedSSLength(ss, &n);
  std::set<std::string> got;
  for (int32_t i = 0; i < n; ++i) {
    ads_name en;
    acedSSName(ss, i, en);
    resbuf* list = acdbEntGet(en);
    EXPECT_EQ(s8(find_rb(list, 0)->resval.rstring), "INSERT");
    got.insert("insert" + std::to_string(int(find_rb(list, 10)->resval.rpoint[0])));
    acutRelRb(list);
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(acedSSFree(ss), RTNORM);
  // OR, NOT and a relational test: inserts on LAMPS or with x below 10.
  filter = acutBuildList(RTDXF0, u"INSERT", -4, u"<OR", 8, u"LAMPS", -4, u"<NOT", -4, u">=,*,*", 10,
                         std::array<double, 3>{10, 0, 0}.data(), -4, u"NOT>", -4, u"OR>", 0);
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, filter, ss), RTNORM);
  acutRelRb(filter);
  acedSSLength(ss, &n);
  int want = 0;
  for (int i = 0; i < 1000; ++i) want += (i % 6 == 3) || i < 10;
  EXPECT_EQ(n, want);
  acedSSFree(ss);
  // A filter that does not close is refused.
  filter = acutBuildList(-4, u"<AND", RTDXF0, u"INSERT", 0);
  EXPECT_EQ(acedSSGet(u"_X", nullptr, nullptr, filter, ss), RTERROR);
  acutRelRb(filter);
}

TEST_F(CadEditor, AtMost128SelectionSetsAreOpen) {
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, std::array<double, 3>{0, 0, 0}.data(), 11, std::array<double, 3>{1, 0, 0}.data(), 0);
  acdbEntMake(l);
  acutRelRb(l);
  std::vector<std::array<int64_t, 2>> open;
  for (int i = 0; i < 128; ++i) {
    ads_name ss;
    ASSERT_EQ(acedSSGet(u"_L", nullptr, nullptr, nullptr, ss), RTNORM) << i;
    open.push_back({ss[0], ss[1]});
  }
  ads_name more;
  EXPECT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, more), RTERROR);
  acedSSFree(open[0].data());
  EXPECT_EQ(acedSSGet(u"_P", nullptr, nullptr, nullptr, more), RTNORM);
  for (size_t i = 1; i < open.size(); ++i) acedSSFree(open[i].data());
  acedSSFree(more);
  EXPECT_EQ(ovacad_open_selection_sets(), 0);
}

TEST_F(CadEditor, ObjectCoordinatesAgreeWithEzdxf) {
  const double normals[][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0.6, 0, 0.8}, {0.01, 0.01, 1}, {1, 2, 3}, {-0.3, 0.5, -0.2}};
  const double p[3] = {3, -4, 5};
  std::string args;
  for (auto& n : normals) {
    char b[256];
    snprintf(b, sizeof b, " %.17g,%.17g,%.17g:%.17g,%.17g,%.17g", n[0], n[1], n[2], p[0], p[1], p[2]);
    args += b;
  }
  int status = 0;
  std::istringstream ez(ezdxf_script("ocs.py", args, &status));
  ASSERT_EQ(status, 0);
  resbuf world{};
  world.restype = RTSHORT;
  world.resval.rint = 0;
  for (auto& n : normals) {
    resbuf from{};
    from.restype = RT3DPOINT;
    std::memcpy(from.resval.rpoint, n, sizeof n);
    ads_point w;
    ASSERT_EQ(acedTrans(p, &from, &world, 0, w), RTNORM);
    double ex[3];
    ez >> ex[0] >> ex[1] >> ex[2];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], ex[k], 1e-8) << n[0] << "," << n[1] << "," << n[2];
    // And back.
    ads_point back;
    ASSERT_EQ(acedTrans(w, &world, &from, 0, back), RTNORM);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], p[k], 1e-9);
  }
  // (0, 0, -1): the x axis is the world's -x.
  resbuf down{};
  down.restype = RT3DPOINT;
  down.resval.rpoint[2] = -1;
  const double x[3] = {1, 0, 0};
  ads_point w;
  acedTrans(x, &down, &world, 1, w);
  EXPECT_NEAR(w[0], -1, 1e-12);
  EXPECT_NEAR(w[1], 0, 1e-12);
}

TEST_F(CadEditor, UcsCommandsAndUserCoordinates) {
  const double o[3] = {10, 20, 0}, xp[3] = {10, 21, 0}, yp[3] = {9, 20, 0};
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_3", RTSTR, u"*10,20,0", RTSTR, u"*10,21,0", RTSTR, u"*9,20,0", 0), RTNORM);
  (void)o, (void)xp, (void)yp;
  resbuf ucs{}, world{};
  ucs.restype = world.restype = RTSHORT;
  ucs.resval.rint = 1;
  const double p[3] = {1, 0, 0};
  ads_point w;
  ASSERT_EQ(acedTrans(p, &ucs, &world, 0, w), RTNORM);
  EXPECT_NEAR(w[0], 10, 1e-12);
  EXPECT_NEAR(w[1], 21, 1e-12);
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_SAVE", RTSTR, u"OV3", 0), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"", 0), RTNORM);  // an empty answer: world
  acedTrans(p, &ucs, &world, 0, w);
  EXPECT_NEAR(w[0], 1, 1e-12);
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", 0), RTNORM);
  acedTrans(p, &ucs, &world, 0, w);
  EXPECT_NEAR(w[1], 21, 1e-12);
  resbuf r{};
  ASSERT_EQ(acedGetVar(u"WORLDUCS", &r), RTNORM);
  EXPECT_EQ(r.resval.rint, 0);
  ASSERT_EQ(acedCommand(RTSTR, u"_.PLAN", 0), RTNORM);  // answers end early: current UCS
  ASSERT_EQ(acedGetVar(u"VIEWDIR", &r), RTNORM);
  EXPECT_NEAR(r.resval.rpoint[2], 1, 1e-12);
  EXPECT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_R", RTSTR, u"NOPE", 0), RTERROR);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_S", RTSTR, u"OV3_ENTRY", 0), RTNORM);
  EXPECT_TRUE(has_record(u"VIEW", u"ov3_entry"));
  ASSERT_EQ(acedCommand(RTSTR, u"_.CVPORT", RTSHORT, 3, 0), RTNORM);
  ASSERT_EQ(acedGetVar(u"CVPORT", &r), RTNORM);
  EXPECT_EQ(r.resval.rint, 3);
}

TEST_F(CadEditor, InsertOfADrawingFileMakesTheBlockAndTheInsert) {
  const std::string room = temp_path("room.dxf");
  int status = 0;
  ASSERT_EQ((ezdxf_script("make_room.py", room, &status), status), 0);
  const std::u16string arg = u"ROOM=" + wpath(room);
  ASSERT_EQ(acedCommand(RTSTR, u"_.INSERT", RTSTR, arg.c_str(), RTSTR, u"5,6,0", RTSTR, u"_X", RTREAL, 2.0, RTREAL, 3.0,
                        RTREAL, 4.0, RTREAL, 90.0, 0),
            RTNORM);
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  resbuf* l = acdbEntGet(e);
  EXPECT_EQ(s8(find_rb(l, 2)->resval.rstring), "ROOM");
  EXPECT_EQ(p6(find_rb(l, 10)->resval.rpoint), "5 6 0");
  EXPECT_EQ(find_rb(l, 42)->resval.rreal, 3.0);
  EXPECT_NEAR(find_rb(l, 50)->resval.rreal, M_PI / 2, 1e-15);  // typed in degrees, listed in radians
  acutRelRb(l);
  // The block holds the drawing's model space, the blocks it inserts came along.
  resbuf* t = acdbTblSearch(u"BLOCK", u"room", 0);
  ASSERT_NE(t, nullptr);
  acutRelRb(t);
  EXPECT_TRUE(has_record(u"BLOCK", u"OUTER"));
  // A list that ends after the point takes the default scale and rotation.
  ASSERT_EQ(acedCommand(RTSTR, u"_.INSERT", RTSTR, u"ROOM", RTSTR, u"1,1", 0), RTNORM);
  acdbEntLast(e);
  l = acdbEntGet(e);
  EXPECT_EQ(find_rb(l, 41)->resval.rreal, 1.0);
  EXPECT_EQ(find_rb(l, 50)->resval.rreal, 0.0);
  acutRelRb(l);
}

TEST_F(CadEditor, CommandsRegisterOnceAndVariablesKeepTheirRanges) {
  auto fn = [] {};
  EXPECT_EQ(acedRegCmds->addCommand(u"G1", u"OVONE", u"OVONE", 0, fn), Acad::eOk);
  EXPECT_EQ(acedRegCmds->addCommand(u"G2", u"ovone", u"ovone", 0, fn), Acad::eDuplicateKey);
  EXPECT_EQ(acedRegCmds->removeGroup(u"G1"), Acad::eOk);
  resbuf v{};
  v.restype = RTSHORT;
  v.resval.rint = 9;
  EXPECT_EQ(acedSetVar(u"LUNITS", &v), RTERROR);  // 1..5
  v.resval.rint = 4;
  EXPECT_EQ(acedSetVar(u"LUNITS", &v), RTNORM);
  resbuf r{};
  ASSERT_EQ(acedGetVar(u"lunits", &r), RTNORM);
  EXPECT_EQ(r.resval.rint, 4);
  EXPECT_EQ(acedSetVar(u"VIEWSIZE", &v), RTERROR);  // read-only
  EXPECT_EQ(acedGetVar(u"NO_SUCH_VAR", &r), RTERROR);
  // A drawing variable belongs to the drawing: another document has its own.
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  ASSERT_EQ(acedGetVar(u"LUNITS", &r), RTNORM);
  EXPECT_EQ(r.resval.rint, 2);
  EXPECT_EQ(acDocManagerPtr()->documentCount(), 2);
  EXPECT_NE(curDoc(), doc);
}

// What the test commands below saw, in order.
std::vector<std::string> g_seen;
void see(const std::string& what) { g_seen.push_back(what); }
std::string var_text(const ACHAR* name) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM) return "?";
  if (r.restype == RTSHORT) return std::to_string(r.resval.rint);
  const std::string s = s8(r.resval.rstring);
  acutDelString(r.resval.rstring);
  return s;
}
void see_state(const std::string& who) { see(who + " " + var_text(u"CMDNAMES") + " " + var_text(u"CMDACTIVE")); }
void answer_text(const std::u16string& text) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Text;
  a.text = text;
  ovw::script_cad_answer(a);
}

// Registers test commands in a group of their own for one test.
struct TestCommands {
  TestCommands(std::initializer_list<std::tuple<const char16_t*, int, AcRxFunctionPtr>> commands) {
    g_seen.clear();
    for (const auto& [name, flags, fn] : commands) EXPECT_EQ(acedRegCmds->addCommand(u"OVTESTCMDS", name, name, flags, fn), Acad::eOk);
  }
  ~TestCommands() { acedRegCmds->removeGroup(u"OVTESTCMDS"); }
};

TEST_F(CadEditor, PromptsTakeTheTypedLineThenTheUserAndCancelWhenNobodyAnswers) {
  TestCommands commands{{u"ASKALL", 0, [] {
                           ads_point p;
                           int r = acedGetPoint(nullptr, u"Point: ", p);
                           see("point " + std::to_string(r) + " " + p6(p));
                           ACHAR kw[32] = u"";
                           acedInitGet(0, u"Red Green Blue _ R G B");
                           r = acedGetKword(u"Colour: ", kw, 32);
                           see("keyword " + std::to_string(r) + " " + s8(kw));
                           ads_real d = 0;
                           r = acedGetDist(nullptr, u"Distance: ", &d);
                           see("distance " + std::to_string(r) + " " + n6(d));
                           see("more " + std::to_string(acedGetReal(u"More: ", &d)));
                         }}};
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Real;
  a.v[0] = 7.5;
  ovw::script_cad_answer(a);
  // Queued text is no prompt's answer until the "Command:" prompt has taken it.
  acDocManagerPtr()->sendStringToExecute(doc, u"ASKALL 3,4 Blue\n");
  ads_real d = 0;
  ASSERT_EQ(acedGetReal(u"Idle: ", &d), RTNORM);
  EXPECT_EQ(d, 7.5);
  a.v[0] = 2.5;
  ovw::script_cad_answer(a);
  ovacad_run_pending_input();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"point 5100 3 4 0", "keyword 5100 B",  // the global name
                                              "distance 5100 2.5", "more -5002"}));
  EXPECT_NE(doc->transcript().find(u"More: *Cancel*"), std::u16string::npos);
  acutPrintf(u"%d %s\n", 42, u"printed");
  acedAlert(u"Careful");
  EXPECT_NE(doc->transcript().find(u"42 printed\n"), std::u16string::npos);
  EXPECT_NE(doc->transcript().find(u"Careful"), std::u16string::npos);
}

// Text sent while a command runs (sendStringToExecute, WM_COPYDATA to the frame) waits for the
// "Command:" prompt; the command's prompt is the user's. The command stack names what runs.
TEST_F(CadEditor, TextQueuedInACommandRunsAfterItAndTheStackNamesWhatRuns) {
  TestCommands commands{
      {u"OUTER", 0,
       [] {
         see_state("outer");
         acDocManagerPtr()->sendStringToExecute(curDoc(), u"INNER\n", false);
         // Kind 1, UTF-16 with its terminator; another kind is not the command line's.
         const std::u16string text = u"(getvar \"CMDACTIVE\")";
         COPYDATASTRUCT cds{1, DWORD(text.size() * 2 + 2), const_cast<char16_t*>(text.c_str())};
         see("copydata " + std::to_string(SendMessageW(adsw_acadMainWnd(), WM_COPYDATA, 0, LPARAM(&cds))));
         COPYDATASTRUCT other{2, DWORD(text.size() * 2 + 2), const_cast<char16_t*>(text.c_str())};
         see("other kind " + std::to_string(SendMessageW(adsw_acadMainWnd(), WM_COPYDATA, 0, LPARAM(&other))));
         ads_point p;
         see("point " + std::to_string(acedGetPoint(nullptr, u"Point: ", p)));
         ACHAR line[64] = u"";
         const int r = acedGetString(1, u"Text: ", line, 64);
         see("string " + std::to_string(r) + " " + s8(line));
       }},
      {u"INNER", 0, [] { see_state("inner"); }},
      {u"PEEK", ACRX_CMD::kTRANSPARENT, [] { see_state("peek"); }},
  };
  answer_text(u"'INNER");  // not transparent: the prompt asks again
  answer_text(u"'PEEK");
  answer_text(u"1,2");
  answer_text(u"from the user");
  ovacad_run_script(u"OUTER\n");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"outer OUTER 5", "copydata 1", "other kind 0", "peek OUTER'PEEK 7",
                                              "point 5100", "string 5100 from the user", "inner INNER 1"}));
  const std::u16string& t = doc->transcript();
  EXPECT_NE(t.find(u"** That command may not be invoked transparently **"), std::u16string::npos) << s8(t.c_str());
  EXPECT_NE(t.find(u"Command: INNER\n"), std::u16string::npos);
  EXPECT_NE(t.find(u"Command: (getvar \"CMDACTIVE\")\n32\n"), std::u16string::npos);
  EXPECT_EQ(var_text(u"CMDNAMES"), "");
  EXPECT_EQ(var_text(u"CMDACTIVE"), "0");
}

// A script is read a line at a time: the command a line's command hands back (as the loader's
// stand-in does through the frame) runs in that line's place, before the script's next line, and
// not as a script's line.
TEST_F(CadEditor, ACommandHandedBackRunsWhereItsLineWas) {
  TestCommands commands{
      {u"STUB", 0,
       [] {
         see("stub");
         const std::u16string text = u"REAL ";
         COPYDATASTRUCT cds{1, DWORD(text.size() * 2 + 2), const_cast<char16_t*>(text.c_str())};
         SendMessageW(adsw_acadMainWnd(), WM_COPYDATA, 0, LPARAM(&cds));
       }},
      {u"REAL", 0, [] { see_state("real"); }},
      {u"NEXT", 0, [] { see_state("next"); }},
  };
  ovacad_run_script(u"STUB\nNEXT\nSTUB\n");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"stub", "real REAL 1", "next NEXT 5", "stub", "real REAL 1"}));
}

// At another command's prompt, 'NAME runs a transparent built-in command (SETVAR, ZOOM) and the
// prompt goes on; one that may not run so is refused. A name no command has is told as typed, in
// capitals and with its "-".
TEST_F(CadEditor, BuiltInTransparentCommandsRunAtAPromptAndUnknownNamesKeepTheirDash) {
  ovacad_run_script(u"_.LINE 0,0 'SETVAR USERI1 7 3,4 'ZOOM _C 1,1 4 'UCS 5,5 \n");
  EXPECT_EQ(var_text(u"USERI1"), "7");
  resbuf r{};
  ASSERT_EQ(acedGetVar(u"VIEWSIZE", &r), RTNORM);
  EXPECT_EQ(r.resval.rreal, 4);
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  resbuf* line = acdbEntGet(e);
  EXPECT_EQ(p6(find_rb(line, 10)->resval.rpoint) + " / " + p6(find_rb(line, 11)->resval.rpoint), "3 4 0 / 5 5 0");
  acutRelRb(line);
  const std::u16string& t = doc->transcript();
  EXPECT_NE(t.find(u"** That command may not be invoked transparently **"), std::u16string::npos) << s8(t.c_str());
  const size_t from = t.size();
  ovacad_run_script(u"-ov4_nothing\n_.-nothing_either\n_.LINE 'nosuch \x1b\n");
  const std::string told = s8(t.substr(from).c_str());
  EXPECT_NE(told.find("Unknown command \"-OV4_NOTHING\".  Press F1 for help."), std::string::npos) << told;
  EXPECT_NE(told.find("Unknown command \"-NOTHING_EITHER\"."), std::string::npos) << told;
  EXPECT_NE(told.find("Unknown command \"NOSUCH\"."), std::string::npos) << told;
}

// Escape typed at a prompt cancels the command it belongs to, one command of the stack for each
// Escape; what follows the Escapes is typed at the "Command:" prompt.
TEST_F(CadEditor, EscapeCancelsTheRunningCommandsOneLevelEachAndTheRestIsTyped) {
  struct Log : AcEditorReactor {
    std::vector<std::string> log;
    void commandWillStart(const ACHAR* c) override { log.push_back("start " + s8(c)); }
    void commandEnded(const ACHAR* c) override { log.push_back("end " + s8(c)); }
    void commandCancelled(const ACHAR* c) override { log.push_back("cancelled " + s8(c)); }
  } log;
  TestCommands commands{
      {u"ASKTWICE", 0,
       [] {
         ads_point p;
         see("outer " + std::to_string(acedGetPoint(nullptr, u"Point: ", p)));
         see("outer again " + std::to_string(acedGetPoint(nullptr, u"Point: ", p)));
       }},
      {u"ASKT", ACRX_CMD::kTRANSPARENT,
       [] {
         ads_real r = 0;
         see("inner " + std::to_string(acedGetReal(u"Real: ", &r)));
         see("inner again " + std::to_string(acedGetReal(u"Real: ", &r)));
       }},
  };
  acedEditor->addReactor(&log);
  answer_text(u"'ASKT");
  answer_text(u"'ASKT");  // not inside a transparent command: the prompt asks again
  answer_text(u"typed away\x1b\x1b_.LINE 0,0 3,4 ");
  answer_text(u"");  // Enter ends LINE
  ovacad_run_script(u"ASKTWICE\n");
  acedEditor->removeReactor(&log);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"inner -5002", "inner again -5002", "outer -5002", "outer again -5002"}));
  EXPECT_EQ(log.log, (std::vector<std::string>{"start ASKTWICE", "start ASKT", "cancelled ASKT", "cancelled ASKTWICE",
                                               "start LINE", "end LINE"}));
  EXPECT_NE(doc->transcript().find(u"** Transparent commands cannot be nested **"), std::u16string::npos);
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  resbuf* line = acdbEntGet(e);
  EXPECT_EQ(s8(find_rb(line, 0)->resval.rstring), "LINE");
  EXPECT_EQ(p6(find_rb(line, 10)->resval.rpoint) + " / " + p6(find_rb(line, 11)->resval.rpoint), "0 0 0 / 3 4 0");
  acutRelRb(line);
  // The user's cancel is the Escape key: the command's later prompts do not take the answer after it.
  ovw::CadAnswer cancel;
  cancel.kind = ovw::CadAnswer::Cancel;
  ovw::script_cad_answer(cancel);
  ovw::CadAnswer point;
  point.kind = ovw::CadAnswer::Point;
  point.v[0] = 1;
  ovw::script_cad_answer(point);
  g_seen.clear();
  ovacad_run_script(u"ASKTWICE\n");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"outer -5002", "outer again -5002"}));
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, u"Point: ", p), RTNORM);
  EXPECT_EQ(p[0], 1);
}

// An Escape typed after a command's line while the command works (looking at its messages now and
// then, as a long loop does) reaches it as the key's down and up; typed before the command, it is
// the "Command:" prompt's, which it cancels, and the command sees no key.
TEST_F(CadEditor, AnEscapeTypedAheadReachesABusyCommandAsAKey) {
  TestCommands commands{{u"BUSY", 0, [] {
                           for (int i = 0; i < 20; ++i) {
                             MSG m;
                             while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                               if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
                                 see((m.message == WM_KEYDOWN ? "down " : "up ") + std::to_string(m.wParam));
                           }
                         }}};
  const struct {
    const char16_t* script;
    std::vector<std::string> seen;
    bool promptCancelled;
  } cases[] = {{u"BUSY\n\x1b", {"down 27", "up 27"}, false}, {u"\x1b" u"BUSY\n", {}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(s8(c.script));
    g_seen.clear();
    const size_t from = doc->transcript().size();
    ovacad_run_script(c.script);
    EXPECT_EQ(g_seen, c.seen);
    EXPECT_EQ(doc->transcript().find(u"*Cancel*", from) != std::u16string::npos, c.promptCancelled);
  }
}

// A command holds its document under a lock that tells the reactors its name (a veto stops it);
// inside it the document context may lock further, the application context may not.
TEST_F(CadEditor, CommandsLockTheirDocumentByNameAndTheApplicationContextWaits) {
  struct Locks : AcApDocManagerReactor {
    std::vector<std::string> log;
    void documentLockModeChanged(AcApDocument*, int prev, int mode, int, const ACHAR* name) override {
      log.push_back(std::to_string(prev) + ">" + std::to_string(mode) + " " + s8(name));
      if (s8(name) == "VETOED") veto();
    }
  } locks;
  TestCommands commands{
      {u"LOCKER", 0,
       [] {
         AcApDocManager* m = acDocManagerPtr();
         const int lock = m->lockDocument(curDoc(), AcApDocument::kWrite, u"MYLOCK");
         see("in command " + std::to_string(m->isApplicationContext()) + " lock " + std::to_string(lock) + " unlock " +
             std::to_string(m->unlockDocument(curDoc())));
         m->executeInApplicationContext(
             [](void* data) {
               AcApDocManager* m = static_cast<AcApDocManager*>(data);
               see("application " + std::to_string(m->isApplicationContext()) + " lock " +
                   std::to_string(m->lockDocument(curDoc())));
               // Escapes from outside reach the command at once; the rest waits for the prompt.
               m->sendStringToExecute(curDoc(), u"\x1b\x1b(setq after 1)\n");
             },
             m);
         ads_point p;
         see("prompt " + std::to_string(acedGetPoint(nullptr, u"Point: ", p)));
       }},
      {u"VETOED", 0, [] { see("vetoed ran"); }},
  };
  acDocManagerPtr()->addReactor(&locks);
  ovw::CadAnswer point;
  point.kind = ovw::CadAnswer::Point;
  ovw::script_cad_answer(point);
  acDocManagerPtr()->sendStringToExecute(doc, u"LOCKER\nVETOED\n");
  ovacad_run_pending_input();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"in command 0 lock 0 unlock 0", "application 1 lock 381", "prompt -5002"}));
  EXPECT_NE(doc->transcript().find(u"Command: VETOED\n*Cancel*\nCommand: *Cancel*\nCommand: (setq after 1)\n1\n"),
            std::u16string::npos) << s8(doc->transcript().c_str());
  // Outside commands: locks nest, and a test may have them refused.
  AcApDocManager* m = acDocManagerPtr();
  EXPECT_TRUE(m->isApplicationContext());
  EXPECT_EQ(m->lockDocument(doc, AcApDocument::kWrite, u"ov4_internal_change"), Acad::eOk);
  EXPECT_EQ(m->lockDocument(doc, AcApDocument::kRead), Acad::eOk);
  EXPECT_EQ(doc->lockMode(), AcApDocument::kRead);
  EXPECT_EQ(m->unlockDocument(doc), Acad::eOk);
  EXPECT_EQ(m->unlockDocument(doc), Acad::eOk);
  EXPECT_EQ(m->unlockDocument(doc), Acad::eInvalidInput);
  ovacad_refuse_document_locks(true);
  EXPECT_EQ(m->lockDocument(doc), Acad::eLockViolation);
  ovacad_refuse_document_locks(false);
  m->removeReactor(&locks);
  EXPECT_EQ(locks.log, (std::vector<std::string>{"2>1 LOCKER", "1>4 MYLOCK", "4>1 #MYLOCK", "1>2 #LOCKER", "2>1 VETOED",
                                                 "2>4 ov4_internal_change", "4>32 ", "32>4 #", "4>2 #ov4_internal_change"}));
}

// PLOT, typed in any case, locks its document as PLOT and releases it as #PLOT; refused there it
// is cancelled, else it names the layout it would plot, having no device to plot to.
TEST_F(CadEditor, PlotRunsUnderALockTheReactorsMayRefuse) {
  struct Locks : AcApDocManagerReactor {
    std::vector<std::string> log;
    bool refuse = false;
    void documentLockModeChanged(AcApDocument*, int, int, int, const ACHAR* name) override {
      log.push_back(s8(name));
      if (refuse && s8(name) == "PLOT") veto();
    }
  } locks;
  acDocManagerPtr()->addReactor(&locks);
  const size_t from = doc->transcript().size();
  ovacad_run_script(u"plot\n");
  locks.refuse = true;
  ovacad_run_script(u"Plot\n");
  acDocManagerPtr()->removeReactor(&locks);
  EXPECT_EQ(locks.log, (std::vector<std::string>{"PLOT", "#PLOT", "PLOT"}));
  const std::string told = s8(doc->transcript().substr(from).c_str());
  EXPECT_NE(told.find("Command: plot\nPlotting layout \"Model\": no plot device is configured, nothing was plotted.\n"
                      "Command: Plot\n*Cancel*\n"),
            std::string::npos)
      << told;
}

TEST_F(CadEditor, LispEvaluatesDefinesAndReachesEntities) {
  EXPECT_EQ(lisp(u"(+ 1 2 (* 3 4))"), "15");
  EXPECT_EQ(lisp(u"(/ 7 2)"), "3");
  EXPECT_EQ(lisp(u"(/ 7 2.0)"), "3.5");
  EXPECT_EQ(lisp(u"(defun sq (x) (* x x)) (sq 12)"), "144");
  EXPECT_EQ(lisp(u"(setq l (list 1 \"a\" 2.5)) (cadr l)"), "\"a\"");
  EXPECT_EQ(lisp(u"(cons 1 2)"), "(1 . 2)");
  EXPECT_EQ(lisp(u"(strcat \"ab\" (itoa 12))"), "\"ab12\"");
  EXPECT_EQ(lisp(u"(undefined-fn 1)"), "; error: no function definition: UNDEFINED-FN");
  EXPECT_EQ(lisp(u"(+ 1 \"a\")"), "; error: bad argument type: numberp: \"a\"");
  EXPECT_EQ(lisp(u"(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 4.0 0.0 0.0))) (cdr (assoc 0 (entget (entlast))))"), "\"LINE\"");
  EXPECT_EQ(lisp(u"(sslength (ssget \"_X\" '((0 . \"LINE\"))))"), "1");
  // Deep nesting is refused, not a crash.
  std::u16string deep(5000, u'(');
  EXPECT_NE(lisp(deep.c_str()).find("; error"), std::string::npos);
  // Symbols through the interface.
  resbuf* v = acutBuildList(RTREAL, 2.5, 0);
  ASSERT_EQ(acedPutSym(u"ov_value", v), RTNORM);
  acutRelRb(v);
  resbuf* got = nullptr;
  ASSERT_EQ(acedGetSym(u"OV_VALUE", &got), RTNORM);
  EXPECT_EQ(got->restype, RTREAL);
  EXPECT_EQ(got->resval.rreal, 2.5);
  acutRelRb(got);
}

TEST_F(CadEditor, RegisteredFunctionIsCalledDirectlyWithItsArguments) {
  static int seen = 0;
  ASSERT_EQ(acedDefun(u"ovtwice", 11), RTNORM);
  acedRegFunc(
      [] {
        resbuf* a = acedGetArgs();
        seen = acedGetFunCode();
        return acedRetReal(a && a->restype == RTREAL ? a->resval.rreal * 2 : -1);
      },
      11);
  resbuf* args = acutBuildList(RTSTR, u"ovtwice", RTREAL, 4.25, 0);
  resbuf* result = nullptr;
  ASSERT_EQ(acedInvoke(args, &result), RTNORM);
  acutRelRb(args);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->resval.rreal, 8.5);
  EXPECT_EQ(seen, 11);
  acutRelRb(result);
  EXPECT_EQ(lisp(u"(ovtwice 1.5)"), "3.0");
  acedRegFunc(nullptr, 11);
  // A 32-bit integer of the caller stays one where it would fit 16 bits; an integer LISP makes
  // itself goes as a 16-bit one.
  static int kind = 0;
  ASSERT_EQ(acedDefun(u"ovkind", 13), RTNORM);
  acedRegFunc(
      [] {
        resbuf* a = acedGetArgs();
        kind = a ? a->restype : 0;
        return acedRetNil();
      },
      13);
  args = acutBuildList(RTSTR, u"ovkind", RTLONG, 10720, 0);
  ASSERT_EQ(acedInvoke(args, nullptr), RTNORM);
  acutRelRb(args);
  EXPECT_EQ(kind, RTLONG);
  lisp(u"(ovkind 10720)");
  EXPECT_EQ(kind, RTSHORT);
  acedRegFunc(nullptr, 13);
}

// A caller that wants no answer passes no result: the function runs and its answer is dropped.
TEST_F(CadEditor, InvokeWithoutResultRunsTheFunction) {
  static double kept = 0;
  ASSERT_EQ(acedDefun(u"ovkeep", 12), RTNORM);
  acedRegFunc(
      [] {
        resbuf* a = acedGetArgs();
        kept = a && a->restype == RTREAL ? a->resval.rreal : -1;
        resbuf* answer = acutBuildList(RTREAL, kept, RTREAL, kept, 0);
        acedRetList(answer);
        acutRelRb(answer);
        return RTNORM;
      },
      12);
  resbuf* args = acutBuildList(RTSTR, u"ovkeep", RTREAL, 7.5, 0);
  EXPECT_EQ(acedInvoke(args, nullptr), RTNORM);
  acutRelRb(args);
  EXPECT_EQ(kept, 7.5);
  resbuf* missing = acutBuildList(RTSTR, u"ov_no_such_function", 0);
  EXPECT_EQ(acedInvoke(missing, nullptr), RTERROR);
  acutRelRb(missing);
  acedRegFunc(nullptr, 12);
}

// A nested chain (RTRESBUF, its head in the pointer-sized member) reaches the function as its
// own value, and is freed with the node that holds it.
TEST_F(CadEditor, InvokePassesANestedChainAsItsValue) {
  static std::string seen;
  ASSERT_EQ(acedDefun(u"ovnested", 13), RTNORM);
  acedRegFunc(
      [] {
        seen.clear();
        for (resbuf* a = acedGetArgs(); a; a = a->rbnext) seen += std::to_string(a->restype) + " ";
        return acedRetNil();
      },
      13);
  for (const auto& [inner, expected] : std::vector<std::pair<resbuf*, std::string>>{
           {acutBuildList(RTSHORT, 5, 0), "5003 5003 "},
           {acutBuildList(RTSTR, u"name", 0), "5003 5005 "},
           {acutBuildList(RTSTR, u"a", RTSHORT, 2, 0), "5003 5016 5005 5003 5017 "}}) {
    resbuf* args = acutBuildList(RTSTR, u"ovnested", RTSHORT, 1510, 0);
    resbuf* node = acutNewRb(RTRESBUF);
    node->resval.mnLongPtr = reinterpret_cast<int64_t>(inner);
    args->rbnext->rbnext = node;
    EXPECT_EQ(acedInvoke(args, nullptr), RTNORM);
    EXPECT_EQ(seen, expected);
    acutRelRb(args);
  }
  acedRegFunc(nullptr, 13);
}

TEST_F(CadEditor, PicksSelectAndDragsAndVectorsAreRecorded) {
  std::vector<std::u16string> handles;
  for (int i = 0; i < 3; ++i) {
    const double a[3] = {double(i), 0, 0}, b[3] = {double(i), 1, 0};
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
    acdbEntMake(l);
    acutRelRb(l);
    ads_name e;
    acdbEntLast(e);
    resbuf* list = acdbEntGet(e);
    handles.push_back(find_rb(list, 5)->resval.rstring);
    acutRelRb(list);
  }
  ovw::CadAnswer pick;
  pick.kind = ovw::CadAnswer::Pick;
  for (int i : {2, 0, 2}) {
    pick.text = handles[size_t(i)];
    ovw::script_cad_answer(pick);
  }
  ovw::CadAnswer enter;
  enter.kind = ovw::CadAnswer::Text;  // an empty answer ends the selection
  ovw::script_cad_answer(enter);
  ads_name ss;
  ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
  int32_t n = 0;
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 2);  // a second pick of the same entity adds nothing
  // A drag follows the user's point through the scan function.
  static double seen[3];
  ovw::CadAnswer pt;
  pt.kind = ovw::CadAnswer::Point;
  pt.v[0] = 4, pt.v[1] = 5;
  ovw::script_cad_answer(pt);
  ads_point out;
  ASSERT_EQ(acedDragGen(ss, u"Move to: ", 0, [](ads_point p, ads_matrix) { ads_point_set(p, seen); return RTNORM; }, out), RTNORM);
  EXPECT_EQ(p6(seen), "4 5 0");
  EXPECT_EQ(ovacad_drag_count(), 1);
  EXPECT_EQ(acedDragGen(ss, u"Again: ", 0, [](ads_point, ads_matrix) { return RTNORM; }, out), RTCAN);
  acedSSFree(ss);
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  acedGrDraw(a, b, 2, 0);
  ASSERT_EQ(ovacad_drawn_vectors().size(), 1u);
  EXPECT_EQ(ovacad_drawn_vectors()[0].color, 2);
  acedRedraw(nullptr, 0);
  EXPECT_TRUE(ovacad_drawn_vectors().empty());
}

TEST_F(CadEditor, DocumentsAreCurrentInTurnWithTheirOwnDrawings) {
  AcApDocument* first = doc;
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* second = curDoc();
  EXPECT_NE(second, first);
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), second->database());
  EXPECT_NE(first->window(), second->window());
  EXPECT_TRUE(IsWindow(adsw_acadMainWnd()));
  acDocManagerPtr()->sendStringToExecute(first, u"(setq ov_doc 1)\n");
  EXPECT_EQ(curDoc(), first);
  ovacad_run_pending_input();
  EXPECT_NE(first->transcript().find(u"Command: (setq ov_doc 1)\n1\n"), std::u16string::npos);
  // AutoLISP variables belong to their document.
  acDocManagerPtr()->setCurDocument(second);
  resbuf* value = nullptr;
  acedEvaluateLisp(u"ov_doc", value);
  EXPECT_EQ(value, nullptr);
  acDocManagerPtr()->setCurDocument(first);
  EXPECT_EQ(lisp(u"ov_doc"), "1");
  WCHAR tmp[MAX_PATH];
  EXPECT_EQ(acdbHostApplicationServices()->getTempPath(MAX_PATH, tmp), Acad::eOk);
  EXPECT_EQ(acdbHostApplicationServices()->releaseMajorVersion(), 18);
}

// Opening, making, activating and closing drawings in the order the document reactors hear it;
// a drawing that cannot be read is started and cancelled and never made.
TEST_F(CadEditor, DocumentReactorsHearCreationActivationAndClosing) {
  struct DocLog : AcApDocManagerReactor {
    std::vector<std::string> log;
    std::vector<AcApDocument*> seen;
    std::string name(AcApDocument* d) {
      auto at = std::find(seen.begin(), seen.end(), d);
      if (at == seen.end()) at = seen.insert(seen.end(), d);
      return std::to_string(at - seen.begin());
    }
    void documentCreateStarted(AcApDocument* d) override { log.push_back("started " + name(d)); }
    void documentCreated(AcApDocument* d) override { log.push_back("created " + name(d)); }
    void documentCreateCanceled(AcApDocument* d) override { log.push_back("cancelled " + name(d)); }
    void documentToBeActivated(AcApDocument* d) override { log.push_back("to be activated " + name(d)); }
    void documentToBeDeactivated(AcApDocument* d) override { log.push_back("to be deactivated " + name(d)); }
    void documentBecameCurrent(AcApDocument* d) override { log.push_back("current " + name(d)); }
    void documentActivated(AcApDocument* d) override { log.push_back("activated " + name(d)); }
    void documentToBeDestroyed(AcApDocument* d) override { log.push_back("destroyed " + name(d)); }
  } docs;
  docs.name(doc);  // the fixture's drawing is 0
  acDocManagerPtr()->addReactor(&docs);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* second = curDoc();
  EXPECT_NE(acDocManagerPtr()->appContextOpenDocument(wpath(temp_path("no such drawing.dxf")).c_str()), Acad::eOk);
  EXPECT_EQ(curDoc(), second);
  ASSERT_EQ(acDocManagerPtr()->activateDocument(doc), Acad::eOk);
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(second), Acad::eOk);  // current, not active
  ASSERT_EQ(acDocManagerPtr()->closeDocument(doc), Acad::eOk);
  acDocManagerPtr()->removeReactor(&docs);
  EXPECT_EQ(docs.log, (std::vector<std::string>{
                          "started 1", "created 1", "to be deactivated 0", "to be activated 1", "current 1", "activated 1",
                          "started 2", "cancelled 2",
                          "to be deactivated 1", "to be activated 0", "current 0", "activated 0",
                          "current 1",
                          "current 0", "destroyed 0", "to be deactivated 0",
                          "to be activated 1", "current 1", "activated 1"}));
  doc = curDoc();
  db = doc->database();
}

// The editor reactors hear the pickfirst set change (not a set made again with the same objects),
// the frame and a drawing's frame moved or resized, a layout about to be switched, a drawing view
// resized and a drawing about to close.
TEST_F(CadEditor, EditorReactorsHearSelectionWindowsLayoutsAndClosing) {
  struct EdLog : AcEditorReactor2 {
    std::vector<std::string> log;
    void pickfirstModified() override { log.push_back("pickfirst"); }
    void mainFrameMovedOrResized(Adesk::LongPtr w, bool moved) override {
      log.push_back(std::string(HWND(w) == adsw_acadMainWnd() ? "main " : "? ") + (moved ? "moved" : "resized"));
    }
    void docFrameMovedOrResized(Adesk::LongPtr w, bool moved) override {
      log.push_back(std::string(HWND(w) == GetParent(curDoc()->window()) ? "doc " : "? ") + (moved ? "moved" : "resized"));
    }
    void dwgViewResized(Adesk::LongPtr w) override {
      log.push_back(HWND(w) == curDoc()->window() ? "view resized" : "? resized");
    }
    void layoutToBeSwitched(const ACHAR* from, const ACHAR* to) override { log.push_back("layout " + s8(from) + " " + s8(to)); }
    void layoutSwitched(const ACHAR* to) override { log.push_back("layout now " + s8(to)); }
    void beginDocClose(AcDbDatabase* d) override { log.push_back(d == closing ? "begin close" : "? begin close"); }
    void docCloseWillStart(AcDbDatabase* d) override { log.push_back(d == closing ? "close will start" : "? close"); }
    AcDbDatabase* closing = nullptr;
  } ed;
  acedEditor->addReactor(&ed);
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name set;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, set), RTNORM);
  EXPECT_EQ(acedSSSetFirst(set, nullptr), RTNORM);
  EXPECT_EQ(acedSSSetFirst(set, nullptr), RTNORM);  // the same objects again: no change
  EXPECT_EQ(acedSSSetFirst(nullptr, nullptr), RTNORM);
  EXPECT_EQ(acedSSSetFirst(nullptr, nullptr), RTNORM);
  acedSSFree(set);
  EXPECT_EQ(ed.log, (std::vector<std::string>{"pickfirst", "pickfirst"}));

  ed.log.clear();
  MoveWindow(adsw_acadMainWnd(), 10, 10, 1280, 1024, TRUE);
  MoveWindow(adsw_acadMainWnd(), 10, 10, 1200, 1000, TRUE);
  const HWND frame = GetParent(doc->window());
  MoveWindow(frame, 5, 0, 1024, 788, TRUE);
  MoveWindow(frame, 5, 0, 1000, 700, TRUE);
  // The frame lays its view out before it tells of its new size.
  EXPECT_EQ(ed.log, (std::vector<std::string>{"main moved", "main resized", "doc moved", "view resized", "doc resized"}));

  ed.log.clear();
  ASSERT_EQ(acdbHostApplicationServices()->layoutManager()->setCurrentLayout(u"Layout1"), Acad::eOk);
  ASSERT_EQ(acdbHostApplicationServices()->layoutManager()->setCurrentLayout(u"Layout1"), Acad::eOk);
  EXPECT_EQ(ed.log, (std::vector<std::string>{"layout Model Layout1", "layout now Layout1"}));

  ed.log.clear();
  ed.closing = db;
  ASSERT_EQ(acDocManagerPtr()->closeDocument(doc), Acad::eOk);
  acedEditor->removeReactor(&ed);
  EXPECT_EQ(ed.log, (std::vector<std::string>{"begin close", "close will start"}));
}

TEST_F(CadEditor, ReactorsHearOfChangesCommandsAndLisp) {
  struct DbLog : AcDbDatabaseReactor {
    std::vector<std::string> log;
    void objectAppended(const AcDbDatabase*, const AcDbObject* o) override { log.push_back("appended " + s8(o->isA()->name())); }
    // Before the change: the object still holds what it held.
    void objectOpenedForModify(const AcDbDatabase*, const AcDbObject* o) override {
      log.push_back("opened " + s8(o->isA()->name()) + " " + std::to_string(AcDbEntity::cast(o)->colorIndex()));
    }
    void objectModified(const AcDbDatabase*, const AcDbObject* o) override { log.push_back("modified " + s8(o->isA()->name())); }
    void objectErased(const AcDbDatabase*, const AcDbObject*, bool e) override { log.push_back(e ? "erased" : "unerased"); }
    void headerSysVarChanged(const AcDbDatabase*, const ACHAR* n, bool ok) override { log.push_back("var " + s8(n) + (ok ? "" : " refused")); }
  } dbLog;
  struct EdLog : AcEditorReactor {
    std::vector<std::string> log;
    void commandWillStart(const ACHAR* c) override { log.push_back("start " + s8(c)); }
    void commandEnded(const ACHAR* c) override { log.push_back("end " + s8(c)); }
    void commandFailed(const ACHAR* c) override { log.push_back("failed " + s8(c)); }
    void lispWillStart(const ACHAR* l) override { log.push_back("lisp " + s8(l)); }
    void lispEnded() override { log.push_back("lisp end"); }
  } edLog;
  db->addReactor(&dbLog);
  AcEditor* ed = AcEditor::cast(acrxSysRegistry()->at(u"AcEditor"));
  ASSERT_NE(ed, nullptr);
  ASSERT_NE(AcEdCommandStack::cast(acrxSysRegistry()->at(u"ACAD_REGISTERED_COMMANDS")), nullptr);
  ASSERT_NE(acrxSysRegistry()->at(u"ClassDictionary"), nullptr);
  ed->addReactor(&edLog);
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
  acdbEntMake(l);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  acdbGetObjectId(id, e);
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
  ent->setColorIndex(1);
  ent->close();
  resbuf* list = acdbEntGet(e);
  for (resbuf* rb = list; rb; rb = rb->rbnext)
    if (rb->restype == 62) rb->resval.rint = 2;
  ASSERT_EQ(acdbEntMod(list), RTNORM);
  acutRelRb(list);
  acdbEntDel(e);
  resbuf v{};
  v.restype = RTSHORT;
  v.resval.rint = 3;
  acedSetVar(u"LUNITS", &v);
  acDocManagerPtr()->sendStringToExecute(doc, u"_.UCS _W\n(+ 1 2)\n");
  ovacad_run_pending_input();
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_R", RTSTR, u"NOPE", 0);
  db->removeReactor(&dbLog);
  ed->removeReactor(&edLog);
  EXPECT_EQ(dbLog.log, (std::vector<std::string>{"appended AcDbLine", "opened AcDbLine 256", "modified AcDbLine",
                                                "opened AcDbLine 1", "modified AcDbLine", "erased", "var LUNITS"}));
  EXPECT_EQ(edLog.log, (std::vector<std::string>{"start UCS", "end UCS", "lisp (+ 1 2)", "lisp end", "start UCS", "failed UCS"}));
}

TEST_F(CadEditor, AModuleWhoseStartFailsIsUnloadedWithWhatItRegistered) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string dir(buf, n > 0 ? size_t(n) : 0);
  dir = dir.substr(0, dir.rfind('/'));
  const std::u16string path = wpath(dir + "/libfailapp.so");
  EXPECT_FALSE(acrxLoadModule(path.c_str(), true));
  EXPECT_FALSE(acrxModuleLoaded(path.c_str()));
  EXPECT_FALSE(acedRegCmds->has(u"OVNEVER"));
  resbuf* loaded = acedArxLoaded();
  EXPECT_EQ(loaded, nullptr);
  acutRelRb(loaded);
  EXPECT_NE(doc->transcript().find(u"failapp: init fails\n"), std::u16string::npos);
  EXPECT_EQ(doc->transcript().find(u"failapp: message"), std::u16string::npos);  // no drawing messages
  // The platform's resolver: a missing file is not loaded.
  EXPECT_FALSE(acrxLoadModule(wpath(dir + "/libnosuchapp.so").c_str(), true));
}

// A module that answers another release of the module interface is not started; one that answers
// the host's own release is.
TEST_F(CadEditor, AModuleOfAnotherReleaseIsNotStarted) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string dir(buf, n > 0 ? size_t(n) : 0);
  dir = dir.substr(0, dir.rfind('/'));
  const std::u16string old = wpath(dir + "/liboldapp.so");
  EXPECT_FALSE(acrxLoadModule(old.c_str(), true));
  EXPECT_FALSE(acrxModuleLoaded(old.c_str()));
  EXPECT_EQ(doc->transcript().find(u"oldapp: message"), std::u16string::npos);
  EXPECT_NE(doc->transcript().find(u"was built for another release and is not loaded."), std::u16string::npos);
  const std::u16string current = wpath(dir + "/libtestapp.so");
  EXPECT_TRUE(acrxLoadModule(current.c_str(), true));
  EXPECT_TRUE(acrxUnloadModule(current.c_str()));
}

TEST_F(CadEditor, GrReadGivesTheUsersNextEvent) {
  ovw::CadAnswer pt;
  pt.kind = ovw::CadAnswer::Point;
  pt.v[0] = 1.5;
  ovw::script_cad_answer(pt);
  ovw::CadAnswer key;
  key.kind = ovw::CadAnswer::Text;
  key.text = u"x";
  ovw::script_cad_answer(key);
  int type = 0;
  resbuf r{};
  ASSERT_EQ(acedGrRead(1, &type, &r), RTNORM);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(r.resval.rpoint[0], 1.5);
  ASSERT_EQ(acedGrRead(1, &type, &r), RTNORM);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(r.resval.rint, u'x');
  EXPECT_EQ(acedGrRead(1, &type, &r), RTCAN);
}

}  // namespace

TEST_F(CadEditor, NamedViewsKeepThePerspectiveAPlanViewDropsIt) {
  ovacad::current_doc()->vars[u"VIEWMODE"] = ovacad::Group::integer(70, 1);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_S", RTSTR, u"P1", 0), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.PLAN", RTSTR, u"_W", 0), RTNORM);
  resbuf r{};
  ASSERT_EQ(acedGetVar(u"VIEWMODE", &r), RTNORM);
  EXPECT_EQ(r.resval.rint, 0);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"_R", RTSTR, u"P1", 0), RTNORM);
  acedGetVar(u"VIEWMODE", &r);
  EXPECT_EQ(r.resval.rint, 1);
  // The variables the render host's guards and mesh sizes read.
  ASSERT_EQ(acedGetVar(u"FACETRES", &r), RTNORM);
  EXPECT_EQ(r.resval.rreal, 0.5);
  ASSERT_EQ(acedGetVar(u"WORLDVIEW", &r), RTNORM);
  EXPECT_EQ(r.resval.rint, 1);
  r.restype = RT3DPOINT;
  EXPECT_EQ(acedSetVar(u"EXTMAX", &r), RTERROR);  // read-only
  // A "\" answer pauses the command for the user's answer in its place.
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Keyword;
  a.text = u"_S";
  ovw::script_cad_answer(a);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEW", RTSTR, u"\\", RTSTR, u"P3", 0), RTNORM);
  EXPECT_TRUE(has_record(u"VIEW", u"P3"));
}

TEST_F(CadEditor, DocumentActivationCanBeHeldOffInNestedPairs) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* second = curDoc();
  acDocManagerPtr()->disableDocumentActivation();
  acDocManagerPtr()->disableDocumentActivation();
  EXPECT_EQ(acDocManagerPtr()->activateDocument(doc), Acad::eInvalidContext);
  acDocManagerPtr()->enableDocumentActivation();
  EXPECT_FALSE(acDocManagerPtr()->isDocumentActivationEnabled());
  EXPECT_EQ(curDoc(), second);
  acDocManagerPtr()->enableDocumentActivation();
  EXPECT_EQ(acDocManagerPtr()->activateDocument(doc), Acad::eOk);
  EXPECT_EQ(curDoc(), doc);
}

namespace {
// What a graphics system reads of the editor: the view's variables, the current viewport's record
// and its circle sides.
TEST_F(CadEditor, ViewVariablesAndTheCurrentViewport) {
  resbuf r{};
  ASSERT_EQ(acedGetVar(u"ISOLINES", &r), RTNORM);
  EXPECT_EQ(r.resval.rint, 4);
  r.restype = RTSHORT, r.resval.rint = 12;
  ASSERT_EQ(acedSetVar(u"ISOLINES", &r), RTNORM);
  EXPECT_EQ(db->isolines(), 12);
  r.resval.rint = 3000;
  EXPECT_EQ(acedSetVar(u"ISOLINES", &r), RTERROR);
  ASSERT_EQ(acedGetVar(u"PERSPECTIVE", &r), RTNORM);
  EXPECT_EQ(r.resval.rint, 0);
  ASSERT_EQ(acedGetVar(u"VIEWTWIST", &r), RTNORM);
  EXPECT_EQ(r.resval.rreal, 0);
  r.restype = RTREAL, r.resval.rreal = 1;
  EXPECT_EQ(acedSetVar(u"VIEWTWIST", &r), RTERROR);  // read-only
  ASSERT_EQ(acedGetVar(u"SCREENSIZE", &r), RTNORM);
  EXPECT_EQ(r.resval.rpoint[0], 1024);
  Adesk::Int16 sides = 0;
  ASSERT_EQ(acedGetCurrentViewportCircleSides(&sides), RTNORM);
  EXPECT_EQ(sides, 1000);
  const AcDbObjectId vp = acedActiveViewportId();
  ASSERT_FALSE(vp.isNull());
  AcDbViewportTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, vp, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(std::u16string(rec->getName()), u"*Active");
  rec->close();
}

// The active viewport's record carries the view: written into a drawing through the record, it
// is the view the drawing opens with from our file and from DXF, and the record follows the view
// as it changes (its width the height times the window's aspect).
TEST_F(CadEditor, TheActiveViewportRecordCarriesTheViewThroughBothDrawingFiles) {
  const std::string dwg = temp_path("active.dwg"), dxf = temp_path("active.dxf");
  {
    AcDbDatabase made;
    AcDbViewportTable* table = nullptr;
    ASSERT_EQ(made.getViewportTable(table, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* r = nullptr;
    ASSERT_EQ(table->getAt(u"*Active", r, AcDb::kForWrite), Acad::eOk);
    table->close();
    AcDbViewportTableRecord* active = AcDbViewportTableRecord::cast(r);
    ASSERT_NE(active, nullptr);
    active->setTarget(AcGePoint3d(1, 2, 3));
    active->setViewDirection(AcGeVector3d(0, -10, 10));
    active->setViewTwist(0.25);
    active->setLensLength(35);
    active->setHeight(30);
    active->setWidth(45);
    active->setCenterPoint(AcGePoint2d(4, 5));
    active->setPerspectiveEnabled(true);
    EXPECT_DOUBLE_EQ(active->width(), 45);
    active->close();
    ASSERT_EQ(made.saveAs(wpath(dwg).c_str()), Acad::eOk);
    ASSERT_EQ(made.dxfOut(wpath(dxf).c_str()), Acad::eOk);
  }
  auto var = [](const char16_t* name) {
    resbuf r{};
    EXPECT_EQ(acedGetVar(name, &r), RTNORM) << s8(name);
    return r;
  };
  for (const std::string& path : {dwg, dxf}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(path).c_str()), Acad::eOk);
    EXPECT_EQ(p6(var(u"TARGET").resval.rpoint), "1 2 3");
    EXPECT_EQ(p6(var(u"VIEWDIR").resval.rpoint), "0 -10 10");
    EXPECT_EQ(var(u"VIEWTWIST").resval.rreal, 0.25);
    EXPECT_EQ(var(u"LENSLENGTH").resval.rreal, 35);
    EXPECT_EQ(var(u"VIEWSIZE").resval.rreal, 30);
    EXPECT_EQ(var(u"PERSPECTIVE").resval.rint, 1);
    // A new height goes back into the record, the width with the window's aspect.
    ovacad_run_script(u"_.ZOOM 2X\n");
    AcDbViewportTableRecord* active = nullptr;
    ASSERT_EQ(acdbOpenObject(active, acedActiveViewportId(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(active->target().isEqualTo(AcGePoint3d(1, 2, 3), 1e-12));
    EXPECT_TRUE(active->viewDirection().normal().isEqualTo(AcGeVector3d(0, -1, 1).normal(), 1e-12));
    EXPECT_DOUBLE_EQ(active->height(), 15);
    EXPECT_DOUBLE_EQ(active->width(), 15 * 1024.0 / 768.0);
    EXPECT_NEAR(active->centerPoint().x, 4, 1e-9);
    EXPECT_NEAR(active->centerPoint().y, 5, 1e-9);
    EXPECT_TRUE(active->perspectiveEnabled());
    EXPECT_EQ(active->lensLength(), 35);
    EXPECT_EQ(active->viewTwist(), 0.25);
    active->close();
    acDocManagerPtr()->closeDocument(curDoc());
  }
  doc = curDoc();
  db = doc->database();
}

TEST_F(CadEditor, ChpropSetsTheColourOfEverySelectedObjectAndRefusesOtherOptions) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  ads_name e1, e2;
  for (auto* e : {&e1, &e2}) {
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 62, 5, 10, a, 11, b, 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    acdbEntLast(*e);
  }
  auto colour = [](const ads_name e) {
    resbuf* l = acdbEntGet(e);
    const resbuf* c = find_rb(l, 62);
    const int v = c ? c->resval.rint : 256;
    acutRelRb(l);
    return v;
  };
  // One entity by name: the other keeps its colour.
  ASSERT_EQ(acedCommand(RTSTR, u"_.CHPROP", RTENAME, e1, RTSTR, u"", RTSTR, u"_CO", RTSTR, u"_BYBLOCK", RTSTR, u"", 0),
            RTNORM);
  EXPECT_EQ(colour(e1), 0);
  EXPECT_EQ(colour(e2), 5);
  // A selection set, two colour changes in one run: the last stands.
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"X", nullptr, nullptr, nullptr, ss), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.CHPROP", RTPICKS, ss, RTSTR, u"", RTSTR, u"_C", RTSTR, u"3", RTSTR, u"_COLOR",
                        RTSTR, u"BYLAYER", RTSTR, u"", 0),
            RTNORM);
  acedSSFree(ss);
  EXPECT_EQ(colour(e1), 256);
  EXPECT_EQ(colour(e2), 256);
  // Unknown options and bad colours fail; nothing selected fails.
  EXPECT_EQ(acedCommand(RTSTR, u"_.CHPROP", RTENAME, e1, RTSTR, u"", RTSTR, u"_LT", RTSTR, u"DASHED", 0), RTERROR);
  EXPECT_EQ(acedCommand(RTSTR, u"_.CHPROP", RTENAME, e1, RTSTR, u"", RTSTR, u"_CO", RTSTR, u"300", 0), RTERROR);
  EXPECT_EQ(acedCommand(RTSTR, u"_.CHPROP", RTSTR, u"", 0), RTERROR);
  EXPECT_EQ(colour(e1), 256);
}

// Each command is a group of the drawing's undo history: U and UNDO put back what the newest ones
// made, changed and erased, newest first; Control One keeps the newest group, Control None drops the
// history until control is given again.
TEST_F(CadEditor, UndoPutsBackWhatEachCommandMadeChangedAndErased) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
  auto colour = [](const ads_name e) {
    resbuf* l = acdbEntGet(e);
    const resbuf* c = l ? find_rb(l, 62) : nullptr;
    const int v = !l ? -1 : c ? c->resval.rint : 256;
    acutRelRb(l);
    return v;
  };
  auto erased = [](const ads_name e) {
    AcDbObjectId id;
    acdbGetObjectId(id, e);
    return id.isErased();
  };
  ASSERT_EQ(acedCommand(RTSTR, u"_.LINE", RT3DPOINT, a, RT3DPOINT, b, RTSTR, u"", 0), RTNORM);
  ads_name line;
  ASSERT_EQ(acdbEntLast(line), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.CHPROP", RTENAME, line, RTSTR, u"", RTSTR, u"_C", RTSTR, u"1", RTSTR, u"", 0), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.REGEN", 0), RTNORM);  // a group that changed nothing
  ASSERT_EQ(acedCommand(RTSTR, u"_.ERASE", RTENAME, line, RTSTR, u"", 0), RTNORM);
  ASSERT_TRUE(erased(line));
  EXPECT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"2", 0), RTNORM);  // ERASE and REGEN
  EXPECT_FALSE(erased(line));
  EXPECT_EQ(colour(line), 1);
  EXPECT_EQ(acedCommand(RTSTR, u"_.U", 0), RTNORM);  // CHPROP
  EXPECT_EQ(colour(line), 256);
  EXPECT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"", 0), RTNORM);  // LINE: the line it made goes
  EXPECT_TRUE(erased(line));
  EXPECT_EQ(acedCommand(RTSTR, u"_.U", 0), RTNORM);  // nothing left to undo
  EXPECT_TRUE(erased(line));

  // Control One: only the newest command can be undone.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"_C", RTSTR, u"_O", 0), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.LINE", RT3DPOINT, a, RT3DPOINT, b, RTSTR, u"", 0), RTNORM);
  ads_name first, second;
  acdbEntLast(first);
  ASSERT_EQ(acedCommand(RTSTR, u"_.LINE", RT3DPOINT, b, RT3DPOINT, a, RTSTR, u"", 0), RTNORM);
  acdbEntLast(second);
  EXPECT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"5", 0), RTNORM);
  EXPECT_TRUE(erased(second));
  EXPECT_FALSE(erased(first));
  // Control None: nothing is kept; the next UNDO's first answer is its control option.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"_C", RTSTR, u"_N", 0), RTNORM);
  ASSERT_EQ(acedCommand(RTSTR, u"_.ERASE", RTENAME, first, RTSTR, u"", 0), RTNORM);
  EXPECT_EQ(acedCommand(RTSTR, u"_.U", 0), RTNORM);
  EXPECT_TRUE(erased(first));
  ASSERT_EQ(acedCommand(RTSTR, u"_.UNDO", RTSTR, u"_A", 0), RTNORM);  // All
  ASSERT_EQ(acedCommand(RTSTR, u"_.LINE", RT3DPOINT, a, RT3DPOINT, b, RTSTR, u"", 0), RTNORM);
  ads_name third;
  acdbEntLast(third);
  ASSERT_EQ(acedCommand(RTSTR, u"_.CHPROP", RTENAME, third, RTSTR, u"", RTSTR, u"_C", RTSTR, u"2", RTSTR, u"", 0), RTNORM);
  EXPECT_EQ(acedCommand(RTSTR, u"_.U", 0), RTNORM);
  EXPECT_EQ(colour(third), 256);
  EXPECT_EQ(acedCommand(RTSTR, u"_.U", 0), RTNORM);
  EXPECT_TRUE(erased(third));
}

// An anonymous block made through its BLOCK and ENDBLK lists: the block's name.
std::u16string make_anonymous_block(const double from[3], const double to[3]) {
  const double o[3] = {0, 0, 0};
  resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"*ANON", 70, 1, 10, o, 0);
  EXPECT_EQ(acdbEntMake(b), RTNORM);
  acutRelRb(b);
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, from, 11, to, 0);
  EXPECT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", 0);
  EXPECT_EQ(acdbEntMake(e), RTKWORD);
  acutRelRb(e);
  ACHAR name[64] = u"";
  EXPECT_EQ(acedGetInput(name, 64), RTNORM);
  return name;
}

TEST_F(CadEditor, AnonymousBlockEndAnswersItsNameAndSavingDropsTheUnreferencedOnes) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  const std::u16string first = make_anonymous_block(a, b);
  const std::u16string second = make_anonymous_block(a, b);
  EXPECT_EQ(s8(first.c_str()), "*U1");
  EXPECT_EQ(s8(second.c_str()), "*U2");
  // A block inside another anonymous block is referenced only as long as that block is.
  const std::u16string inner = make_anonymous_block(a, b);
  const double o[3] = {0, 0, 0};
  resbuf* outer = acutBuildList(RTDXF0, u"BLOCK", 2, u"*U", 70, 1, 10, o, 0);
  acdbEntMake(outer);
  acutRelRb(outer);
  resbuf* nested = acutBuildList(RTDXF0, u"INSERT", 2, inner.c_str(), 10, o, 0);
  ASSERT_EQ(acdbEntMake(nested), RTNORM);
  acutRelRb(nested);
  resbuf* end = acutBuildList(RTDXF0, u"ENDBLK", 0);
  ASSERT_EQ(acdbEntMake(end), RTKWORD);
  acutRelRb(end);
  // Only the second is inserted in the model.
  resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, second.c_str(), 10, o, 0);
  ASSERT_EQ(acdbEntMake(ins), RTNORM);
  acutRelRb(ins);
  // AutoLISP's entmake of a block end answers the name as well.
  lisp(u"(entmake '((0 . \"BLOCK\") (2 . \"*U\") (70 . 1) (10 0.0 0.0 0.0)))");
  EXPECT_EQ(lisp(u"(entmake '((0 . \"ENDBLK\")))"), "\"*U5\"");
  for (const char* file : {"purge.dwg", "purge.dxf"}) {
    const std::u16string path = wpath(temp_path(file));
    if (std::string(file).find(".dxf") != std::string::npos) ASSERT_EQ(db->dxfOut(path.c_str()), Acad::eOk);
    else ASSERT_EQ(db->saveAs(path.c_str()), Acad::eOk);
    AcDbDatabase reread(false);
    ASSERT_EQ(reread.readDwgFile(path.c_str()), Acad::eOk) << file;
    std::vector<std::string> anonymous;
    for (ovacad::Stub* rec : reread.impl()->tables[ovacad::kBlockRecord]->obj->impl()->children) {
      if (rec->obj->impl()->erased) continue;
      const std::string n = ovacad::group_string(rec->obj->impl()->data, 2);
      if (n.rfind("*U", 0) == 0) anonymous.push_back(n);
    }
    EXPECT_EQ(anonymous, std::vector<std::string>{"*U2"}) << file;
  }
}

TEST_F(CadEditor, CircleAndRotateWorkInTheUserCoordinateSystem) {
  // A user system moved to (10, 0, 0) and turned a quarter about z.
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_3", RTSTR, u"*10,0,0", RTSTR, u"*10,1,0", RTSTR, u"*9,0,0", 0), RTNORM);
  const double c[3] = {1, 0, 0};
  ASSERT_EQ(acedCommand(RTSTR, u"_.CIRCLE", RT3DPOINT, c, RTREAL, 0.5, 0), RTNORM);
  ads_name circle;
  acdbEntLast(circle);
  resbuf* l = acdbEntGet(circle);
  EXPECT_EQ(s8(find_rb(l, 0)->resval.rstring), "CIRCLE");
  EXPECT_EQ(p6(find_rb(l, 10)->resval.rpoint), "10 1 0");
  EXPECT_EQ(n6(find_rb(l, 40)->resval.rreal), "0.5");
  acutRelRb(l);
  EXPECT_EQ(acedCommand(RTSTR, u"_.CIRCLE", RT3DPOINT, c, RTREAL, 0.0, 0), RTERROR);
  ASSERT_EQ(acedCommand(RTSTR, u"_.UCS", RTSTR, u"_W", 0), RTNORM);

  // An insert and a line turned about (1, 0, 0); the angle comes from the user at the pause.
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"MARK", 10, o, 0);
  acdbEntMake(b);
  acutRelRb(b);
  resbuf* in = acutBuildList(RTDXF0, u"LINE", 10, o, 11, x, 0);
  acdbEntMake(in);
  acutRelRb(in);
  resbuf* e = acutBuildList(RTDXF0, u"ENDBLK", 0);
  ASSERT_EQ(acdbEntMake(e), RTNORM);  // a named block answers plainly
  acutRelRb(e);
  const double at[3] = {3, 0, 0}, far[3] = {3, 2, 0};
  resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"MARK", 10, at, 50, 10 * M_PI / 180, 0);
  ASSERT_EQ(acdbEntMake(ins), RTNORM);
  acutRelRb(ins);
  ads_name insert, line;
  acdbEntLast(insert);
  resbuf* ll = acutBuildList(RTDXF0, u"LINE", 10, at, 11, far, 0);
  ASSERT_EQ(acdbEntMake(ll), RTNORM);
  acutRelRb(ll);
  acdbEntLast(line);
  ovw::CadAnswer angle;
  angle.kind = ovw::CadAnswer::Real;
  angle.v[0] = 90;
  ovw::script_cad_answer(angle);
  ASSERT_EQ(acedCommand(RTSTR, u"_.ROTATE", RTENAME, insert, RTENAME, line, RTSTR, u"", RT3DPOINT, x, RTSTR, u"\\", 0),
            RTNORM);
  l = acdbEntGet(insert);
  EXPECT_EQ(p6(find_rb(l, 10)->resval.rpoint), "1 2 0");
  EXPECT_EQ(n6(find_rb(l, 50)->resval.rreal * 180 / M_PI), "100");
  acutRelRb(l);
  l = acdbEntGet(line);
  EXPECT_EQ(p6(find_rb(l, 10)->resval.rpoint), "1 2 0");
  EXPECT_EQ(p6(find_rb(l, 11)->resval.rpoint), "-1 2 0");
  acutRelRb(l);
  // A cancelled pause leaves everything as it was.
  ovw::CadAnswer cancel;
  cancel.kind = ovw::CadAnswer::Cancel;
  ovw::script_cad_answer(cancel);
  EXPECT_EQ(acedCommand(RTSTR, u"_.ROTATE", RTENAME, insert, RTSTR, u"", RT3DPOINT, x, RTSTR, u"\\", 0), RTCAN);
  l = acdbEntGet(insert);
  EXPECT_EQ(n6(find_rb(l, 50)->resval.rreal * 180 / M_PI), "100");
  acutRelRb(l);
}
}  // namespace

// The pickfirst set answers "_I" until it is cleared; the current selection set is the user's
// last choice; a point selects what passes through it; opening sets and freeing them balances.
TEST_F(CadEditor, ImpliedCurrentAndPointSelections) {
  const int openBefore = ovacad_open_selection_sets();  // sets other work of this program left open
  ads_point a{0, 0, 0}, b{10, 0, 0}, c{5, -5, 0}, d{5, 5, 0}, far1{20, 20, 0}, far2{30, 30, 0};
  resbuf* l0 = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(l0), RTNORM);
  acutRelRb(l0);
  ads_name first, second, third;
  acdbEntLast(first);
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, c, 11, d, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  acdbEntLast(second);
  l = acutBuildList(RTDXF0, u"LINE", 10, far1, 11, far2, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  acdbEntLast(third);

  ads_name ss;
  EXPECT_EQ(acedSSGet(u"_I", nullptr, nullptr, nullptr, ss), RTERROR);
  ads_name pick;
  ASSERT_EQ(acedSSAdd(first, nullptr, pick), RTNORM);
  ASSERT_EQ(acedSSAdd(third, pick, pick), RTNORM);
  ASSERT_EQ(acedSSSetFirst(pick, nullptr), RTNORM);
  acedSSFree(pick);
  ASSERT_EQ(acedSSGet(u"_I", nullptr, nullptr, nullptr, ss), RTNORM);
  int32_t n = 0;
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 2);
  acedSSFree(ss);
  // Read back as a set of its own, each write counted (also one that changes nothing).
  ASSERT_EQ(acedSSAdd(third, nullptr, pick), RTNORM);
  const int writes = ovacad_pickfirst_writes();
  ASSERT_EQ(acedSSSetFirst(pick, nullptr), RTNORM);
  ASSERT_EQ(acedSSSetFirst(pick, nullptr), RTNORM);
  EXPECT_EQ(ovacad_pickfirst_writes(), writes + 2);
  acedSSFree(pick);
  resbuf* grips = reinterpret_cast<resbuf*>(1);
  resbuf* picked = nullptr;
  ASSERT_EQ(acedSSGetFirst(&grips, &picked), RTNORM);
  EXPECT_EQ(grips, nullptr);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->restype, RTPICKS);
  acedSSLength(picked->resval.rlname, &n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(acedSSMemb(third, picked->resval.rlname), RTNORM);
  acedSSFree(picked->resval.rlname);
  acutRelRb(picked);
  ASSERT_EQ(acedSSSetFirst(nullptr, nullptr), RTNORM);
  EXPECT_EQ(acedSSGet(u"_I", nullptr, nullptr, nullptr, ss), RTERROR);
  ASSERT_EQ(acedSSGetFirst(nullptr, &picked), RTNORM);
  EXPECT_EQ(picked, nullptr);

  ads_point through{5, 0, 0};
  ASSERT_EQ(acedSSGet(nullptr, through, nullptr, nullptr, ss), RTNORM);
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 2);  // the two lines that cross there, not the far one
  EXPECT_EQ(acedSSMemb(third, ss), RTERROR);
  acedSSFree(ss);
  AcDbObjectIdArray current;
  ASSERT_EQ(acedGetCurrentSelectionSet(current), Acad::eOk);
  AcDbObjectId i1, i2;
  acdbGetObjectId(i1, first);
  acdbGetObjectId(i2, second);
  EXPECT_EQ(current, (AcDbObjectIdArray{i1, i2}));
  EXPECT_EQ(ovacad_open_selection_sets(), openBefore);
}

// Commands are found by global and local name; the document names the command running in it.
TEST_F(CadEditor, CommandLookupsAndTheRunningCommandsName) {
  static std::string running;
  ASSERT_EQ(acedRegCmds->addCommand(u"OVTESTCMDS", u"GLOBALNAME", u"LOKAL", 0,
                                    [] {
                                      ACHAR* name = nullptr;
                                      acedGetCommandForDocument(curDoc(), name);
                                      running = s8(name);
                                      acutDelString(name);
                                    }),
            Acad::eOk);
  AcEdCommand* g = acedRegCmds->lookupGlobalCmd(u"_.globalname");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(acedRegCmds->lookupLocalCmd(u"lokal"), g);
  EXPECT_EQ(acedRegCmds->lookupGlobalCmd(u"LOKAL"), nullptr);
  EXPECT_EQ(acedRegCmds->lookupLocalCmd(u"GLOBALNAME"), nullptr);
  ovacad_run_script(u"LOKAL\n");
  EXPECT_EQ(running, "GLOBALNAME");
  ACHAR* name = nullptr;
  ASSERT_EQ(acedGetCommandForDocument(doc, name), Acad::eOk);
  EXPECT_EQ(s8(name), "");
  acutDelString(name);
  acedRegCmds->removeGroup(u"OVTESTCMDS");
  EXPECT_EQ(acedRegCmds->lookupGlobalCmd(u"GLOBALNAME"), nullptr);
}

// The full registration keeps what it is given and hands the command back; the listing shows
// every command with its group in registration order and stays readable when the group goes.
TEST_F(CadEditor, CommandRegistrationsAreListedWithTheirGroups) {
  struct NoMenu : AcEdUIContext {
    void* getMenuContext(const AcRxClass*, const AcDbObjectIdArray&) override { return nullptr; }
    void onCommand(Adesk::UInt32) override {}
  };
  static NoMenu context;
  AcRxFunctionPtr fn = [] {};
  AcEdCommand* made = nullptr;
  ASSERT_EQ(acedRegCmds->addCommand(u"OVLISTA", u"OVFIRST", u"OVERSTER", ACRX_CMD::kUSEPICKSET | ACRX_CMD::kREDRAW, fn,
                                    &context, 7, reinterpret_cast<HINSTANCE>(0x1234), &made),
            Acad::eOk);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(acedRegCmds->lookupLocalCmd(u"oversteR"), made);
  EXPECT_EQ(made->UIContext(), &context);
  EXPECT_EQ(made->functionCode(), 7);
  EXPECT_EQ(made->resourceHandle(), reinterpret_cast<HINSTANCE>(0x1234));
  EXPECT_EQ(made->commandFlags(), 6);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVLISTB", u"OVOTHER", u"OVOTHER", 0, fn), Acad::eOk);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVLISTA", u"-OVFIRST", u"-OVERSTER", 1, fn), Acad::eOk);
  // A refused registration hands nothing back and is not listed.
  made = reinterpret_cast<AcEdCommand*>(&context);
  EXPECT_EQ(acedRegCmds->addCommand(u"OVLISTA", u"OVERSTER", u"OVNEU", 0, fn, nullptr, -1, nullptr, &made),
            Acad::eDuplicateKey);
  EXPECT_EQ(made, nullptr);

  std::unique_ptr<AcEdCommandIterator> it(acedRegCmds->iterator());
  acedRegCmds->removeGroup(u"OVLISTA");
  acedRegCmds->removeGroup(u"OVLISTB");
  std::vector<std::string> listed;
  for (; !it->done(); it->next()) {
    const std::string group = s8(it->commandGroup());
    if (group.rfind("OVLIST", 0) == 0)
      listed.push_back(group + " " + s8(it->command()->globalName()) + " " + s8(it->command()->localName()) + " " +
                       std::to_string(it->command()->functionCode()));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"OVLISTA OVFIRST OVERSTER 7", "OVLISTB OVOTHER OVOTHER -1",
                                              "OVLISTA -OVFIRST -OVERSTER -1"}));
  EXPECT_FALSE(it->next());
  EXPECT_EQ(it->command(), nullptr);
}

// Help topics belong to the document they were set in; setting one again replaces it in its place.
TEST_F(CadEditor, FunctionHelpIsKeptPerDocument) {
  EXPECT_EQ(acedSetFunHelp(u"ovcmd", u"C:\\Help\\a.chm", u"Topic/one", 0), RTNORM);
  EXPECT_EQ(acedSetFunHelp(u"ovother", u"C:\\Help\\a.chm", u"Topic/two", 0), RTNORM);
  EXPECT_EQ(acedSetFunHelp(u"OVCMD", u"C:\\Help\\b.chm", u"Topic/three", 2), RTNORM);
  EXPECT_EQ(acedSetFunHelp(u"", u"x", u"y", 0), RTERROR);
  std::vector<OvFunHelp> help = ovacad_fun_help();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(s8(help[0].name.c_str()), "OVCMD");
  EXPECT_EQ(s8(help[0].topic.c_str()), "Topic/three");
  EXPECT_EQ(help[0].command, 2);
  EXPECT_EQ(s8(help[1].topic.c_str()), "Topic/two");
  ACHAR file[8], topic[64];
  int command = -1;
  ASSERT_EQ(acedGetFunHelp(u"ovcmd", file, 8, topic, 64, &command), RTNORM);
  EXPECT_EQ(s8(file), "C:\\Help");  // cut to the buffer, ended
  EXPECT_EQ(s8(topic), "Topic/three");
  EXPECT_EQ(command, 2);
  EXPECT_EQ(acedGetFunHelp(u"ovnone", file, 8), RTERROR);

  AcApDocument* first = doc;
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  EXPECT_TRUE(ovacad_fun_help().empty());
  EXPECT_EQ(acedGetFunHelp(u"ovcmd"), RTERROR);
  acDocManagerPtr()->setCurDocument(first);
  EXPECT_EQ(ovacad_fun_help().size(), 2u);
}

// Graphics changes wait for the document's flush; the status bar's meter is recorded.
TEST_F(CadEditor, GraphicsWaitForTheFlushAndTheMeterIsRecorded) {
  ads_point a{0, 0, 0}, b{1, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, last_entity_id(), AcDb::kForWrite), Acad::eOk);
  e->recordGraphicsModified(true);
  e->recordGraphicsModified(true);
  e->close();
  EXPECT_EQ(ovacad_graphics_pending(doc), 1);
  doc->transactionManager()->flushGraphics();
  EXPECT_EQ(ovacad_graphics_pending(doc), 0);
  EXPECT_EQ(ovacad_graphics_redrawn(doc), 1);
  acedSetStatusBarProgressMeter(u"Loading", 0, 100);
  acedSetStatusBarProgressMeterPos(40);
  acedRestoreStatusBar();
  EXPECT_EQ(ovacad_status_bar_record(), (std::vector<std::u16string>{u"meter Loading 0 100", u"pos 40", u"restore"}));
}

// A drawing's layouts: made the first time they are asked for, the active one follows CTAB, and
// making one current sets TILEMODE by its kind.
TEST_F(CadEditor, LayoutsAndTheActiveOne) {
  AcDbLayoutManager* m = acdbHostApplicationServices()->layoutManager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->countLayouts(), 2);
  EXPECT_EQ(s8(m->findActiveLayout(true)), "Model");
  EXPECT_EQ(m->findActiveLayout(false), nullptr);
  ASSERT_EQ(m->setCurrentLayout(u"layout1"), Acad::eOk);
  EXPECT_EQ(s8(m->findActiveLayout(false)), "Layout1");
  EXPECT_EQ(var_text(u"TILEMODE"), "0");
  AcDbLayout* paper = nullptr;
  ASSERT_EQ(acdbOpenObject(paper, m->findLayoutNamed(u"LAYOUT1"), AcDb::kForRead), Acad::eOk);
  EXPECT_FALSE(paper->modelType());
  EXPECT_EQ(paper->getBlockTableRecordId().stub(), db->impl()->paperSpace());
  paper->close();
  ASSERT_EQ(m->setCurrentLayout(u"Model"), Acad::eOk);
  EXPECT_EQ(var_text(u"TILEMODE"), "1");
  EXPECT_EQ(m->setCurrentLayout(u"Nowhere"), Acad::eKeyNotFound);
  EXPECT_TRUE(m->findLayoutNamed(u"Nowhere").isNull());
  // The layouts are the drawing's: they are filed with it.
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(nod->has(u"ACAD_LAYOUT"));
  nod->close();
}

namespace {
// What the editor reactors hear of saves and layout switches, in order.
struct SaveAndLayoutEars : AcEditorReactor {
  SaveAndLayoutEars() { acedEditor->addReactor(this); }
  ~SaveAndLayoutEars() override { acedEditor->removeReactor(this); }
  void beginSave(AcDbDatabase*, const ACHAR* name) override { heard.push_back("begin " + file_of(name)); }
  void saveComplete(AcDbDatabase*, const ACHAR* name) override { heard.push_back("complete " + file_of(name)); }
  void layoutSwitched(const ACHAR* name) override { heard.push_back("switched " + s8(name)); }
  static std::string file_of(const ACHAR* name) {
    const std::string s = s8(name);
    return s.substr(s.find_last_of("\\/") + 1);
  }
  std::vector<std::string> heard;
};

std::string block_name(AcDbObjectId block) {
  AcDbBlockTableRecord* r = nullptr;
  if (acdbOpenObject(r, block, AcDb::kForRead) != Acad::eOk) return "(none)";
  const std::string n = s8(r->getName());
  r->close();
  return n;
}

// Name, tab order, block name and number of entities of each layout of the drawing, in tab order.
std::string layouts_summary(AcDbDatabase* d) {
  AcDbDictionary* nod = nullptr;
  if (d->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return {};
  AcDbObjectId dictId;
  nod->getAt(u"ACAD_LAYOUT", dictId);
  nod->close();
  AcDbDictionary* dict = nullptr;
  if (acdbOpenObject(dict, dictId, AcDb::kForRead) != Acad::eOk) return {};
  std::map<int, std::string> rows;
  for (const auto& [key, id] : dict->entries()) {
    AcDbLayout* l = nullptr;
    if (acdbOpenObject(l, id, AcDb::kForRead) != Acad::eOk) continue;
    const ACHAR* n = nullptr;
    l->getLayoutName(n);
    const AcDbObjectId block = l->getBlockTableRecordId();
    std::string row = s8(n) + ":" + block_name(block);
    AcDbBlockTableRecord* r = nullptr;
    if (acdbOpenObject(r, block, AcDb::kForRead) == Acad::eOk) {
      row += ":" + std::to_string(r->entityIds().size());
      if (r->getLayoutId() != id) row += ":unlinked";
      r->close();
    }
    rows[l->getTabOrder()] = row;
    l->close();
  }
  dict->close();
  std::string out;
  for (const auto& [order, row] : rows) out += (out.empty() ? "" : " ") + std::to_string(order) + "=" + row;
  return out;
}

std::string strip_text(AcApDocument* doc) {
  for (HWND c = GetWindow(GetParent(doc->window()), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR cls[64] = {};
    GetClassNameW(c, cls, 64);
    if (std::u16string_view(cls) != u"AcadSoftelTab") continue;
    WCHAR text[256] = {};
    GetWindowTextW(c, text, 256);
    std::string t = s8(text);
    std::replace(t.begin(), t.end(), '\t', '|');
    return t;
  }
  return "(no strip)";
}

void add_line_to(AcDbObjectId block) {
  AcDbBlockTableRecord* r = nullptr;
  ASSERT_EQ(acdbOpenObject(r, block, AcDb::kForWrite), Acad::eOk);
  auto* line = new AcDbLine;
  line->setEndPoint(AcGePoint3d(5, 5, 0));
  r->appendAcDbEntity(line);
  line->close();
  r->close();
}
}  // namespace

// Layouts made by a program get a paper-space block of their own after the last tab; the active
// paper layout's block is "*Paper_Space"; deleting one takes its block and contents with it.
TEST_F(CadEditor, ProgramsMakeAndDeleteLayouts) {
  auto* m = dynamic_cast<AcApLayoutManager*>(acdbHostApplicationServices()->layoutManager());
  ASSERT_NE(m, nullptr);
  SaveAndLayoutEars ears;
  AcDbObjectId a, aBlock, b, bBlock;
  ASSERT_EQ(m->createLayout(u"Alpha", a, aBlock), Acad::eOk);
  ASSERT_EQ(m->createLayout(u"Beta", b, bBlock), Acad::eOk);
  AcDbObjectId again, againBlock;
  EXPECT_EQ(m->createLayout(u"ALPHA", again, againBlock), Acad::eDuplicateRecordName);
  EXPECT_EQ(m->createLayout(u"", again, againBlock), Acad::eInvalidInput);
  EXPECT_TRUE(again.isNull());
  EXPECT_EQ(m->findLayoutNamed(u"alpha"), a);
  EXPECT_EQ(layouts_summary(db),
            "0=Model:*Model_Space:0 1=Layout1:*Paper_Space:0 2=Alpha:*Paper_Space0:0 3=Beta:*Paper_Space1:0");
  // The strip shows them once the tabs are brought up to date.
  EXPECT_EQ(strip_text(doc), "");
  m->updateLayoutTabs();
  EXPECT_EQ(strip_text(doc), "Model|Layout1|Alpha|Beta");

  EXPECT_EQ(m->setDefaultPlotConfig(aBlock), Acad::eOk);
  EXPECT_EQ(m->setDefaultPlotConfig(db->currentSpaceId()), Acad::eOk);  // the model layout has one too
  EXPECT_EQ(m->setDefaultPlotConfig(AcDbObjectId()), Acad::eInvalidInput);
  AcDbLayout* layout = nullptr;
  ASSERT_EQ(acdbOpenObject(layout, a, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(s8(layout->plotDeviceName().c_str()), "none_device");
  const ACHAR* name = nullptr;
  layout->getLayoutName(name);  // the plot settings' own name (group 1) is not the layout's
  EXPECT_EQ(s8(name), "Alpha");
  EXPECT_EQ(layout->getTabOrder(), 2);
  layout->close();

  // Active, a paper layout's block is "*Paper_Space"; the switch is heard once.
  add_line_to(aBlock);
  ASSERT_EQ(m->setCurrentLayout(u"alpha"), Acad::eOk);
  ASSERT_EQ(m->setCurrentLayout(u"Alpha"), Acad::eOk);
  EXPECT_EQ(s8(m->getActiveTab()), "Alpha");
  EXPECT_EQ(ears.heard, std::vector<std::string>{"switched Alpha"});
  EXPECT_EQ(block_name(aBlock), "*Paper_Space");
  EXPECT_EQ(db->impl()->paperSpace(), aBlock.stub());
  EXPECT_EQ(layouts_summary(db),
            "0=Model:*Model_Space:0 1=Layout1:*Paper_Space0:0 2=Alpha:*Paper_Space:1 3=Beta:*Paper_Space1:0");

  // Deleting the active layout makes the model layout active and hands "*Paper_Space" on.
  AcDbObjectId line = AcDbBlockTableRecord::cast(aBlock.stub()->obj)->entityIds()[0];
  ASSERT_EQ(m->deleteLayout(u"ALPHA"), Acad::eOk);
  EXPECT_EQ(s8(m->getActiveTab()), "Model");
  EXPECT_EQ(var_text(u"TILEMODE"), "1");
  AcDbEntity* gone = nullptr;
  EXPECT_NE(acdbOpenObject(gone, line, AcDb::kForRead), Acad::eOk);  // erased with its block
  EXPECT_EQ(layouts_summary(db), "0=Model:*Model_Space:0 1=Layout1:*Paper_Space:0 2=Beta:*Paper_Space1:0");
  EXPECT_EQ(m->deleteLayout(u"Alpha"), Acad::eKeyNotFound);
  EXPECT_EQ(m->deleteLayout(u"Model"), Acad::eInvalidInput);
  // The last paper layout is replaced by a fresh one.
  ASSERT_EQ(m->deleteLayout(u"Layout1"), Acad::eOk);
  ASSERT_EQ(m->deleteLayout(u"Beta"), Acad::eOk);
  EXPECT_EQ(layouts_summary(db), "0=Model:*Model_Space:0 1=Layout1:*Paper_Space:0");
  m->updateLayoutTabs();
  EXPECT_EQ(strip_text(doc), "Model|Layout1");
  EXPECT_EQ(ears.heard, (std::vector<std::string>{"switched Alpha", "switched Model"}));
}

// Made layouts, their blocks' contents and tab order are filed in both kinds of file; saves are
// heard before and after, a failed one only before.
TEST_F(CadEditor, MadeLayoutsAreFiledAndSavesAreHeard) {
  auto* m = dynamic_cast<AcApLayoutManager*>(acdbHostApplicationServices()->layoutManager());
  SaveAndLayoutEars ears;
  AcDbObjectId id, block;
  ASSERT_EQ(m->createLayout(u"Walk", id, block), Acad::eOk);
  ASSERT_EQ(m->setDefaultPlotConfig(block), Acad::eOk);
  add_line_to(block);
  add_line_to(block);
  ASSERT_EQ(m->createLayout(u"Trace", id, block), Acad::eOk);
  const std::string expected =
      "0=Model:*Model_Space:0 1=Layout1:*Paper_Space:0 2=Walk:*Paper_Space0:2 3=Trace:*Paper_Space1:0";
  ASSERT_EQ(layouts_summary(db), expected);
  for (const char* file : {"layouts.dxf", "layouts.dwg"}) {
    const std::string path = temp_path(file);
    ASSERT_EQ(ovacad_save_document(doc, wpath(path)), Acad::eOk) << file;
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(wpath(path).c_str()), Acad::eOk) << file << s8(back.lastErrorMessage());
    EXPECT_EQ(layouts_summary(&back), expected) << file;
    const AcDbObjectId walk = m->findLayoutNamed(u"walk", &back);
    AcDbLayout* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, walk, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(s8(l->plotDeviceName().c_str()), "none_device") << file;
    l->close();
  }
  // Another program reads the layouts of the DXF file.
  int status = -1;
  const std::string names = ezdxf_layout_names(temp_path("layouts.dxf"), " ", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(names, "Model Layout1 Walk Trace\n");
  ovacad_refuse_saves(true);
  EXPECT_EQ(ovacad_save_document(doc, wpath(temp_path("refused.dxf"))), Acad::eFileAccessErr);
  ovacad_refuse_saves(false);
  EXPECT_EQ(ears.heard, (std::vector<std::string>{"begin layouts.dxf", "complete layouts.dxf", "begin layouts.dwg",
                                                  "complete layouts.dwg", "begin refused.dxf"}));
}

// Another drawing's model space becomes a block definition of this one.
TEST_F(CadEditor, InsertCopiesAnotherDrawingsBlock) {
  AcDbDatabase other(true);
  AcDbBlockTable* t = nullptr;
  ASSERT_EQ(other.getBlockTable(t, AcDb::kForRead), Acad::eOk);
  AcDbSymbolTableRecord* ms = nullptr;
  ASSERT_EQ(t->getAt(AcDbBlockTableRecord::kModelSpace, ms, AcDb::kForWrite), Acad::eOk);
  t->close();
  for (int i = 0; i < 2; ++i) {
    auto* l = new AcDbLine;
    l->setEndPoint(AcGePoint3d(i + 1, 0, 0));
    AcDbBlockTableRecord::cast(ms)->appendAcDbEntity(l);
    l->close();
  }
  ms->close();
  AcDbObjectId block;
  ASSERT_EQ(db->insert(block, u"*MODEL_SPACE", u"COPIED", &other), Acad::eOk);
  AcDbBlockTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, block, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(rec->entityIds().size(), 2u);
  EXPECT_EQ(s8(rec->getName()), "COPIED");
  rec->close();
  EXPECT_EQ(db->insert(block, u"*MODEL_SPACE", u"copied", &other), Acad::eDuplicateRecordName);
  EXPECT_EQ(db->insert(block, u"NOSUCH", u"X", &other), Acad::eKeyNotFound);
}

// Between command-line items the host dispatches what was posted to its thread, as its idle loop
// does: a command posts, and the post runs before the next line is read.
namespace {
constexpr UINT kPosted = WM_USER + 77;
LRESULT CALLBACK posted_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kPosted) {
    see("posted " + std::to_string(wp));
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}
}  // namespace

TEST_F(CadEditor, PostedMessagesRunBetweenCommandLineItems) {
  WNDCLASSW c{};
  c.lpfnWndProc = posted_proc;
  c.lpszClassName = u"OvPostedProbe";
  RegisterClassW(&c);
  static HWND probe = nullptr;
  probe = CreateWindowExW(0, u"OvPostedProbe", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  TestCommands commands{
      {u"POSTONE", 0, [] { PostMessageW(probe, kPosted, 1, 0); see("command one"); }},
      {u"POSTTWO", 0, [] { PostMessageW(probe, kPosted, 2, 0); PostMessageW(probe, kPosted, 3, 0); see("command two"); }},
      {u"AFTER", 0, [] { see("after"); }},
  };
  ovacad_run_script(u"POSTONE\nAFTER\nPOSTTWO\nAFTER\n");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"command one", "posted 1", "after", "command two", "posted 2", "posted 3",
                                              "after"}));
  DestroyWindow(probe);
}

// The meter as a headless host shows it: in place on a terminal, a line per tenth elsewhere, and
// the time it was up when it goes (on the test clock, 1.5 s waited while it runs).
TEST_F(CadEditor, ProgressMeterIsShownInPlaceOnATerminalAndByTenthsElsewhere) {
  const bool testClock = ovw::clock_test_mode();
  ovw::clock_set_test_mode(true);
  for (bool terminal : {true, false}) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    ovacad_show_status_meter_on(stream, terminal);
    acedSetStatusBarProgressMeter(u"Ray tracing", 0, 200);
    for (int pos : {0, 1, 19, 20, 41, 41, 199, 200, 250}) acedSetStatusBarProgressMeterPos(pos);
    ovw::clock_sleep(1500);
    acedRestoreStatusBar();
    acedSetStatusBarProgressMeterPos(100);  // no meter: nothing shown
    ovacad_show_status_meter_on(nullptr, false);
    fclose(stream);
    const std::string shown(buffer, size);
    free(buffer);
    if (terminal)
      EXPECT_EQ(shown, "\rRay tracing   0%\rRay tracing   9%\rRay tracing  10%\rRay tracing  20%\rRay tracing  99%"
                       "\rRay tracing 100% in 1.500 s\n");
    else
      EXPECT_EQ(shown, "Ray tracing 0%\nRay tracing 10%\nRay tracing 20%\nRay tracing 90%\nRay tracing 100%\n"
                       "Ray tracing 100% in 1.500 s\n");
  }
  ovw::clock_set_test_mode(testClock);
}
