// The headless host: a module, a script and the scriptable user's answers in one run; drawings
// saved and reopened by other runs of the host.
#include "acad_test_util.h"

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

std::string bin_dir() {
  // The host and the test module are built beside this test program.
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, n > 0 ? size_t(n) : 0);
  return p.substr(0, p.rfind('/'));
}
std::string cadhost(const std::string& args, int* status) { return run(bin_dir() + "/cadhost " + args, status); }

class CadHost : public ::testing::Test {
 protected:
  void SetUp() override {
    room = temp_path("room.dxf");
    int status = 0;
    ASSERT_EQ((ezdxf_script("make_room.py", room, &status), status), 0);
    app = bin_dir() + "/libtestapp.so";
    probe = bin_dir() + "/libprobeapp.so";
  }
  // Finds each text in the transcript after the one before it.
  static void expect_in_order(const std::string& t, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& e : texts) {
      const size_t f = t.find(e, at);
      ASSERT_NE(f, std::string::npos) << "missing after offset " << at << ": " << e << "\n" << t;
      at = f + e.size();
    }
  }
  std::string room, app, probe;
};

TEST_F(CadHost, ModuleCommandAnswersAndLispFunctionInOneRun) {
  write_file(temp_path("s.scr"), "OVTEST\n(myfn 21)\n");
  write_file(temp_path("a.txt"), "point 1,2,0\nkeyword green\nreal 2.5\n");
  int status = -1;
  const std::string out = cadhost("--open " + room + " --load " + app + " --script " + temp_path("s.scr") +
                                      " --answers " + temp_path("a.txt") + " --transcript " + temp_path("t.txt") + " --exit",
                                  &status);
  ASSERT_EQ(status, 0) << out;
  const std::string t = read_file(temp_path("t.txt"));
  // In this order: the module starts, hears of the drawing while it is current, its command takes
  // a point, a keyword and a distance, a prompt beyond the answers is cancelled, the function
  // answers with its code and argument, and the module lets go of the drawing and ends.
  const char* expected[] = {"testapp: init\n",
                            "testapp: load drawing room.dxf current=1\n",
                            "testapp: point 5100 1,2,0",
                            "testapp: keyword 5100 Green",
                            "testapp: distance 5100 2.5",
                            "testapp: beyond -5002",
                            "Command: (myfn 21)\n(7 21 \"done\")\n",
                            "testapp: unload drawing\n",
                            "testapp: unload\n"};
  size_t at = 0;
  for (const char* e : expected) {
    const size_t f = t.find(e, at);
    ASSERT_NE(f, std::string::npos) << "missing after offset " << at << ": " << e << "\n" << t;
    at = f + 1;
  }
}

TEST_F(CadHost, SeveralDrawingsOpenInTurnAndTheLastIsCurrent) {
  const std::string second = temp_path("second.dxf");
  write_file(second, read_file(room));
  int status = -1;
  const std::string out = cadhost("--open " + room + " --open " + second + " --load " + app +
                                      " --eval '(getvar \"DWGNAME\")' --transcript " + temp_path("t.txt"),
                                  &status);
  ASSERT_EQ(status, 0) << out;
  const std::string t = read_file(temp_path("t.txt"));
  // The module hears of each drawing while it is current; the script runs in the last one.
  EXPECT_NE(t.find("testapp: load drawing room.dxf current=1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("testapp: load drawing second.dxf current=1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Command: (getvar \"DWGNAME\")\n\"second.dxf\"\n"), std::string::npos) << t;
  // A drawing that cannot be opened ends the run, whichever place it has.
  cadhost("--open " + room + " --open " + temp_path("missing.dxf"), &status);
  EXPECT_NE(status, 0);
}

TEST_F(CadHost, SavedDrawingReopensInAnotherRunWithTheSameBytesAndAProxyWithoutTheModule) {
  write_file(temp_path("add.scr"), "OVADDREC\n");
  const std::string a = temp_path("a.dwg"), b = temp_path("b.dwg"), c = temp_path("c.dwg"), d = temp_path("d.dxf");
  int status = -1;
  std::string out = cadhost("--open " + room + " --load " + app + " --script " + temp_path("add.scr") + " --save " + a, &status);
  ASSERT_EQ(status, 0) << out;
  out = cadhost("--open " + a + " --load " + app + " --save " + b, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(read_file(b), read_file(a));
  // Without the module its object is a proxy, written back unchanged.
  out = cadhost("--open " + a + " --save " + c, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(read_file(c), read_file(a));
  // Handles, owners, extended data and dictionary keys are those of the drawing ezdxf made.
  out = cadhost("--open " + c + " --save " + d, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(ezdxf_script("summary.py", d), ezdxf_script("summary.py", room));
  EXPECT_NE(read_file(d).find("OVTESTRECORD"), std::string::npos);
}

// What reading let pass (a dimension style naming its text style where the handle belongs) is told
// on the drawing's command line with its line, and the drawing opens.
TEST_F(CadHost, WhatAnOpenLetPassIsToldOnTheCommandLine) {
  std::string text = read_file(room);
  const std::string record = "AcDbDimStyleTableRecord\n  2\nStandard\n";
  const size_t at = text.find(record) + record.size();
  text.insert(at, "340\nStandard\n");
  const std::string path = temp_path("named_pointer.dxf");
  write_file(path, text);
  int status = -1;
  const std::string out = cadhost("--open " + path + " --exit", &status);
  EXPECT_EQ(status, 0) << out;
  const std::string line = std::to_string(std::count(text.begin(), text.begin() + long(at), '\n') + 1);
  EXPECT_NE(out.find("line " + line + ": \"Standard\" of group 340 is not a handle; read as no object\n"), std::string::npos)
      << out;
}

TEST_F(CadHost, FailedOpenLoadOrSaveEndsWithAnError) {
  int status = 0;
  cadhost("--open " + temp_path("missing.dxf"), &status);
  EXPECT_NE(status, 0);
  write_file(temp_path("real.dwg"), std::string("AC1027") + std::string(100, '\0'));
  const std::string msg = cadhost("--open " + temp_path("real.dwg"), &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(msg.find("another program"), std::string::npos) << msg;
  cadhost("--open " + room + " --load " + temp_path("libnothing.so"), &status);
  EXPECT_NE(status, 0);
  cadhost("--open " + room + " --save " + temp_path("no/such/folder/x.dwg"), &status);
  EXPECT_NE(status, 0);
}

// Text a command queues runs after it; the command's prompt is the user's. Escape typed at the
// prompt cancels the command and the keys after it start LINE; the queued text still runs after.
TEST_F(CadHost, QueuedTextWaitsForTheCommandPromptAndEscapeCancelsTheCommand) {
  write_file(temp_path("s.scr"), "PROBECMD\n");
  write_file(temp_path("a.txt"), "text from the answers\n");
  int status = -1;
  std::string out = cadhost("--open " + room + " --load " + probe + " --script " + temp_path("s.scr") + " --answers " +
                                temp_path("a.txt") + " --eval '(list (getvar \"CMDNAMES\") (getvar \"CMDACTIVE\"))'" +
                                " --transcript " + temp_path("t.txt"),
                            &status);
  ASSERT_EQ(status, 0) << out;
  expect_in_order(read_file(temp_path("t.txt")),
                  {"Command: PROBECMD\n", "probecmd: CMDNAMES=PROBECMD CMDACTIVE=5\n",  // a command of a script
                   "Probe text: from the answers\n", "probecmd: string 5100 \"from the answers\"\n",
                   "Command: AFTERCMD\n", "aftercmd: CMDNAMES=AFTERCMD CMDACTIVE=1\n",
                   "Command: (list (getvar \"CMDNAMES\") (getvar \"CMDACTIVE\"))\n(\"\" 32)\n"});

  write_file(temp_path("a.txt"), "text \x1b\x1b_.LINE \npoint 1,2\npoint 4,6\ntext\n");
  out = cadhost("--open " + room + " --load " + probe + " --script " + temp_path("s.scr") + " --answers " +
                    temp_path("a.txt") + " --eval '(cdr (assoc 11 (entget (entlast))))' --transcript " + temp_path("t.txt"),
                &status);
  ASSERT_EQ(status, 0) << out;
  expect_in_order(read_file(temp_path("t.txt")),
                  {"Probe text: *Cancel*\n", "probecmd: string -5002 \"\"\n", "Command: *Cancel*\n", "Command: _.LINE\n",
                   "Specify first point: 1,2,0\n", "Specify next point or [Undo]: 4,6,0\n",
                   "Specify next point or [Undo]: \n", "Command: AFTERCMD\n", "(4.0 6.0 0.0)\n"});
}

// The answers file's person works a window the command opens on a thread of its own: typed text,
// a list's choice, menu picks (a grayed one not picked), a key and the Close button reach it through
// that thread's loop. Bad lines are refused with their number.
TEST_F(CadHost, WindowActionsFromTheAnswersReachAWindowOnItsOwnThread) {
  write_file(temp_path("s.scr"), "PROBEWIN\n");
  write_file(temp_path("a.txt"), "type 100 Hall\nchoose 101 high\nmenu 11\nmenu 0xA\nkey 116\nclick 1\n");
  int status = -1;
  std::string out = cadhost("--open " + room + " --load " + probe + " --script " + temp_path("s.scr") + " --answers " +
                                temp_path("a.txt") + " --transcript " + temp_path("t.txt"),
                            &status);
  ASSERT_EQ(status, 0) << out;
  expect_in_order(read_file(temp_path("t.txt")),
                  {"Command: PROBEWIN\n", "probewin: menu 10 key 116 text \"Hall\" choice 1 on its own thread\n"});

  struct Bad {
    const char* line;
    const char* error;
  };
  const Bad bad[] = {
      {"click\n", "line 1: bad click"},          {"click x\n", "line 1: bad click"},
      {"click 1 2\n", "line 1: bad click"},      {"\nchoose 101\n", "line 2: bad choose"},
      {"key 300\n", "line 1: bad key"},          {"menu -1\n", "line 1: bad menu"},
      {"type 70000 x\n", "line 1: bad type"},
      {"pointer-click 7\n", "line 1: bad pointer-click"},   {"pointer-click 7 3,4,5\n", "line 1: bad pointer-click"},
      {"double-click 7 3,4 alt\n", "line 1: bad double-click"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    write_file(temp_path("a.txt"), b.line);
    out = cadhost("--open " + room + " --answers " + temp_path("a.txt"), &status);
    EXPECT_EQ(status, 4);
    EXPECT_NE(out.find(b.error), std::string::npos) << out;
  }
}

// The host runs on the real clock: a wait of up to 20 s for an event another thread sets after
// 300 ms ends when the event is set.
TEST_F(CadHost, TimedWaitsRunOnTheRealClock) {
  write_file(temp_path("s.scr"), "PROBEWAIT\n");
  int status = -1;
  const std::string out = cadhost("--open " + room + " --load " + probe + " --script " + temp_path("s.scr") +
                                      " --transcript " + temp_path("t.txt"),
                                  &status);
  ASSERT_EQ(status, 0) << out;
  const std::string t = read_file(temp_path("t.txt"));
  unsigned waited = 0;
  const size_t at = t.find("probewait: set after ");
  ASSERT_NE(at, std::string::npos) << t;
  ASSERT_EQ(sscanf(t.c_str() + at, "probewait: set after %u ms", &waited), 1) << t;
  EXPECT_GE(waited, 300u);
  EXPECT_LT(waited, 10000u);
}

}  // namespace

// A long command's meter reaches standard error a line per tenth when it is not a terminal; a quit
// posted by a command ends the reading before the next line.
TEST_F(CadHost, MeterIsShownOnStandardErrorAndAPostedQuitEndsTheScript) {
  write_file(temp_path("q.scr"), "PROBEMETER\nPROBEQUIT\nAFTERCMD\n");
  int status = -1;
  const std::string out = cadhost("--open " + room + " --load " + probe + " --script " + temp_path("q.scr") +
                                      " --transcript " + temp_path("t.txt"),
                                  &status);
  ASSERT_EQ(status, 0) << out;
  std::string tenths;
  for (int t = 0; t <= 100; t += 10) tenths += "Probing " + std::to_string(t) + "%\n";
  EXPECT_NE(out.find(tenths), std::string::npos) << out;
  const std::string t = read_file(temp_path("t.txt"));
  EXPECT_NE(t.find("Command: PROBEQUIT"), std::string::npos) << t;
  EXPECT_EQ(t.find("aftercmd:"), std::string::npos) << t;
}
