// The host application's own services: UNDO's choices, the drop-target override, help requests,
// quitting, the options dialog's extended tabs and the host's registry key.
#include "acad_test_util.h"
#include "aced.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace acadtest;

namespace {

struct Drawing {
  Drawing() {
    ovacad_clear_records();
    EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  }
  ~Drawing() {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
};

std::string bin_dir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, n > 0 ? size_t(n) : 0);
  return p.substr(0, p.rfind('/'));
}

}  // namespace

TEST(CadApplication, UndoChoicesAreRecordedAndWrongOnesFail) {
  Drawing d;
  EXPECT_EQ(acedCommand(RTSTR, u"_.undo", RTSTR, u"_c", RTSTR, u"_n", 0), RTNORM);
  EXPECT_EQ(acedCommand(RTSTR, u"_.undo", RTSTR, u"_a", 0), RTNORM);  // with no history kept: control All
  EXPECT_EQ(acedCommand(RTSTR, u"UNDO", RTSTR, u"Control", RTSTR, u"All", 0), RTNORM);
  EXPECT_EQ(acedCommand(RTSTR, u"_.undo", RTSTR, u"_a", RTSTR, u"_off", 0), RTNORM);
  EXPECT_EQ(acedCommand(RTSTR, u"_.undo", RTSTR, u"_c", RTSTR, u"_x", 0), RTERROR);
  EXPECT_EQ(acedCommand(RTSTR, u"_.undo", RTSTR, u"_z", 0), RTERROR);
  const std::vector<std::u16string> expected = {u"Control None", u"Control All", u"Control All", u"Auto Off"};
  EXPECT_EQ(ovacad_undo_records(), expected);
}

TEST(CadApplication, OneDropTargetOverridesTheDrawingWindowsAtATime) {
  Drawing d;
  // The host never looks inside a target: two distinct addresses stand for two modules' targets.
  alignas(8) char first[8], second[8];
  auto* a = reinterpret_cast<COleDropTarget*>(first);
  auto* b = reinterpret_cast<COleDropTarget*>(second);
  EXPECT_EQ(acedStartOverrideDropTarget(nullptr), Acad::eInvalidInput);
  EXPECT_EQ(acedStartOverrideDropTarget(a), Acad::eOk);
  EXPECT_EQ(acedStartOverrideDropTarget(b), Acad::eNotApplicable);
  EXPECT_EQ(ovacad_drop_target_override(), a);
  EXPECT_EQ(acedEndOverrideDropTarget(b), Acad::eNotApplicable);
  EXPECT_EQ(acedEndOverrideDropTarget(a), Acad::eOk);
  EXPECT_EQ(ovacad_drop_target_override(), nullptr);
  EXPECT_EQ(acedEndOverrideDropTarget(a), Acad::eNotApplicable);
  const std::vector<std::u16string> expected = {u"start", u"start refused", u"end refused", u"end", u"end refused"};
  EXPECT_EQ(ovacad_drop_target_calls(), expected);
}

TEST(CadApplication, HelpRequestsAndTheProductKey) {
  acedHelp(u"C:\\Orvista\\Help\\OV4_1033.chm", u"idh_welcome", 0);
  const auto help = ovacad_help_requests();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].file, u"C:\\Orvista\\Help\\OV4_1033.chm");
  EXPECT_EQ(help[0].topic, u"idh_welcome");
  EXPECT_EQ(help[0].command, 0);
  EXPECT_EQ(std::u16string(acdbHostApplicationServices()->getRegistryProductRootKey()),
            u"Software\\Halvek\\CAD Host\\R18.0");
}

// QUIT tells the editor reactors and every module, then unloads them the last loaded first; nothing typed after it runs.
// OPTIONS hands the registered module the tab manager, which records its tab.
TEST(CadApplication, QuitAndOptionsInTheHost) {
  const std::string app = bin_dir() + "/libtestapp.so", probe = bin_dir() + "/libprobeapp.so";
  int status = -1;
  const std::string out = run(bin_dir() + "/cadhost --load " + app + " --load " + probe + " --eval OPTIONS --eval QUIT" +
                                  " --eval '(princ \"after\")' --transcript " + temp_path("t.txt"),
                              &status);
  ASSERT_EQ(status, 0) << out;
  const std::string t = read_file(temp_path("t.txt"));
  const size_t tab = t.find("testapp: OptionsDialog tab 1\n");
  const size_t quit = t.find("testapp: quitting\n");
  const size_t willStart = t.find("testapp: quit will start\n");
  EXPECT_LT(willStart, quit) << t;  // the editor reactors hear it first
  const size_t unload = t.find("testapp: unload\n");
  ASSERT_NE(tab, std::string::npos) << t;
  ASSERT_NE(quit, std::string::npos) << t;
  ASSERT_NE(unload, std::string::npos) << t;
  EXPECT_LT(tab, quit);
  EXPECT_LT(quit, unload);
  EXPECT_EQ(t.find("after"), std::string::npos) << t;
  EXPECT_EQ(t.find("testapp: quitting", quit + 1), std::string::npos) << t;  // once, though the host ends after
}

TEST(CadApplication, TheOptionsTabsInProcess) {
  Drawing d;
  EXPECT_EQ(ovacad_options_tabs(), nullptr);
  ovacad_open_options();
  ASSERT_NE(ovacad_options_tabs(), nullptr);
  EXPECT_TRUE(ovacad_options_tabs()->tabs().empty());
  EXPECT_FALSE(AcadIsQuitting());
}

// The colour-index dialog takes the scriptable user's number; anything else, or an index the
// dialog does not offer, cancels and leaves the colour.
#include "acedcolordialog.h"
#include <win32/user_script.h>

TEST(CadApplication, TheColorIndexDialogTakesTheUsersIndex) {
  auto number = [](double v) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Real;
    a.v[0] = v;
    ovw::script_cad_answer(a);
  };
  int color = 7;
  number(30);
  EXPECT_EQ(acedSetColorDialog(color, false, 7), 1);
  EXPECT_EQ(color, 30);
  for (double refused : {0.0, 256.0, 2.5}) {
    number(refused);
    EXPECT_EQ(acedSetColorDialog(color, false, 7), 0) << refused;
    EXPECT_EQ(color, 30);
  }
  number(256);  // BYLAYER where the dialog offers it
  EXPECT_EQ(acedSetColorDialog(color, true, 7), 1);
  EXPECT_EQ(color, 256);
  EXPECT_EQ(acedSetColorDialog(color, false, 7), 0);  // nobody answers
  ovw::script_clear();
}

// The answers file's "wait" queues the person's pause; a wait without its milliseconds is refused.
TEST(CadApplication, TheAnswersWaitIsQueuedAsThePersonsPause) {
  ovw::script_clear();
  std::string error;
  EXPECT_TRUE(ovacad_queue_answers("wait 500\nclick 2\n", error)) << error;
  EXPECT_EQ(ovw::script_pending(), 2u);
  ovw::script_clear();
  EXPECT_FALSE(ovacad_queue_answers("wait\n", error));
  EXPECT_EQ(error, "answers line 1: bad wait");
  EXPECT_FALSE(ovacad_queue_answers("wait soon\n", error));
  ovw::script_clear();
}
