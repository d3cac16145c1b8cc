// Command strings reach the host as typed input, through its automation object, or through the
// command handler's queue; a string naming a registered command runs inside the running one.
#include <browser2/Utility.h>
#include <gtest/gtest.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_seen;

std::string cmdnames() {
  resbuf rb{};
  acedGetVar(u"CMDNAMES", &rb);
  std::string s = rb.restype == RTSTR && rb.resval.rstring ? utf16_to_utf8(rb.resval.rstring) : "";
  if (rb.restype == RTSTR) acutDelString(rb.resval.rstring);
  return s;
}

class CommandSending : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = curDoc();
    for (const char16_t* name : {u"TESTA", u"TESTB"})
      ASSERT_EQ(acedRegCmds->addCommand(u"OVTESTCMDS", name, name, 0,
                                        name[4] == u'A' ? AcRxFunctionPtr([] { g_seen.push_back("A in " + cmdnames()); })
                                                        : AcRxFunctionPtr([] { g_seen.push_back("B in " + cmdnames()); })),
                Acad::eOk);
  }
  void TearDown() override {
    acedRegCmds->removeGroup(u"OVTESTCMDS");
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  size_t count(const std::u16string& what) const {
    size_t n = 0;
    for (size_t at = doc->transcript().find(what); at != std::u16string::npos; at = doc->transcript().find(what, at + 1)) ++n;
    return n;
  }
  AcApDocument* doc = nullptr;
};

TEST_F(CommandSending, WithNoCommandRunningTheStringArrivesOnceAndRuns) {
  EXPECT_TRUE(SendCommandToAcad(u"_.TESTA "));
  EXPECT_TRUE(RunAcadCommand(u"_.TESTB "));  // nothing runs: it is sent as it stands
  ovacad_run_pending_input();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"A in TESTA", "B in TESTB"}));
  EXPECT_EQ(count(u"Command: _.TESTA\n"), 1u);
  EXPECT_EQ(count(u"*Cancel*"), 0u);
}

// A panel's string arrives while a command waits at its prompt (a window message inside the
// prompt's wait: the application context).
std::u16string g_sent;
TEST_F(CommandSending, WhileACommandWaitsAtAPrompt) {
  struct Case {
    const char16_t* text;
    int waiterPoint;                 // what the waiting command's prompt answers
    std::vector<std::string> seen;   // what ran, and where
    const char16_t* typed;           // what the command line then shows, or null
  } cases[] = {
      // Forced: the waiting command is cancelled, then the string runs as typed.
      {u"!_.TESTB ", RTCAN, {"waiter", "B in TESTB"}, u"Command: _.TESTB\n"},
      // A registered command runs inside the waiting one, whose prompt goes on.
      {u"_.TESTB ", RTNORM, {"B in WAITER", "waiter"}, nullptr},
      // A blank before the "!" is no forcing: sent as given, after cancelling the waiting command.
      {u" !x", RTCAN, {"waiter"}, u"Command: !x\n"},
      // Not a module's command: the host gets the text unchanged, blank and prefixes included.
      {u"_.-view ", RTCAN, {"waiter"}, u"Command: _.-view\n"},
  };
  ASSERT_EQ(acedRegCmds->addCommand(u"OVTESTCMDS", u"WAITER", u"WAITER", 0,
                                    [] {
                                      acDocManagerPtr()->executeInApplicationContext(
                                          [](void*) { RunAcadCommand(g_sent.c_str()); }, nullptr);
                                      ads_point p;
                                      const int r = acedGetPoint(nullptr, u"Point: ", p);
                                      g_seen.push_back("waiter");
                                      g_seen.push_back("point " + std::to_string(r));
                                    }),
            Acad::eOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16_to_utf8(c.text));
    g_seen.clear();
    g_sent = c.text;
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    ovw::script_cad_answer(a);
    const size_t before = doc->transcript().size();
    ovacad_run_script(u"WAITER\n");
    ovacad_run_pending_input();
    ovw::script_clear();
    std::vector<std::string> want = c.seen;
    // The waiter's prompt answer comes right after its line.
    auto at = std::find(want.begin(), want.end(), "waiter");
    want.insert(at + 1, "point " + std::to_string(c.waiterPoint));
    EXPECT_EQ(g_seen, want);
    const std::u16string t = doc->transcript().substr(before);
    if (c.typed) {
      EXPECT_NE(t.find(c.typed), std::u16string::npos) << utf16_to_utf8(t);
    }
  }
}

// Escape pressed twice on the text command line: the waiting command is cancelled; it is still
// on its way out when the call returns.
TEST_F(CommandSending, CancellingTheRunningCommandFromTheCommandLine) {
  EXPECT_TRUE(CancelActiveAcadCommand());  // none runs
  static BOOL cancelled = TRUE;
  ASSERT_EQ(acedRegCmds->addCommand(u"OVTESTCMDS", u"WAITER", u"WAITER", 0,
                                    [] {
                                      acDocManagerPtr()->executeInApplicationContext(
                                          [](void*) { cancelled = CancelActiveAcadCommand(); }, nullptr);
                                      ads_point p;
                                      g_seen.push_back("point " + std::to_string(acedGetPoint(nullptr, u"Point: ", p)));
                                    }),
            Acad::eOk);
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Point;
  ovw::script_cad_answer(a);
  ovacad_run_script(u"WAITER\n");
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"point " + std::to_string(RTCAN)}));
}

TEST_F(CommandSending, ThroughAutomationTheCommandHasRunOnReturn) {
  EXPECT_TRUE(SendCommandToAcadCOM(u"(setq a 5) "));
  resbuf* a = nullptr;
  ASSERT_EQ(acedGetSym(u"a", &a), RTNORM);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->resval.rint, 5);
  acutRelRb(a);
  acDocManagerPtr()->closeDocument(curDoc());
  EXPECT_FALSE(SendCommandToAcadCOM(u"(setq a 6) "));
  EXPECT_NE(ovacad_session_transcript().find(u"Error: Unspecified error"), std::u16string::npos);
}

TEST_F(CommandSending, QueuedStringsLeaveOneATickOldestFirst) {
  {
    COV4CommandHandler handler;
    handler.QueueCommand(u"_.TESTA ");
    handler.QueueCommand(u"_.TESTB ");
    handler.QueueCommand(u"_.TESTA ");
    for (size_t tick = 1; tick <= 3; ++tick) {
      handler.OnLazyTimer();
      EXPECT_EQ(handler.QueuedCount(), 3 - tick);
      ovacad_run_pending_input();
      EXPECT_EQ(g_seen.size(), tick);
    }
    handler.OnLazyTimer();  // empty: nothing goes out
    ovacad_run_pending_input();
    EXPECT_EQ(g_seen, (std::vector<std::string>{"A in TESTA", "B in TESTB", "A in TESTA"}));
    handler.QueueCommand(u"_.TESTB ");  // dropped unsent with the handler
  }
  ovacad_run_pending_input();
  EXPECT_EQ(g_seen.size(), 3u);
}

}  // namespace
