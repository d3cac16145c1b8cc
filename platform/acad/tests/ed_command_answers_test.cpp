// acedCommand over a module's command: it runs at once, before acedCommand returns, and takes the
// answers given, one per question, paths with blanks and all.
#include "acad_test_util.h"
#include "aced.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace acadtest;

namespace {

std::vector<std::u16string> g_asked;

void ask_twice() {
  for (int i = 0; i < 2; ++i) {
    ACHAR answer[512] = {};
    g_asked.push_back(acedGetString(1, u"File: ", answer, 512) == RTNORM ? answer : u"<cancel>");
  }
}

}  // namespace

TEST(CommandAnswers, AModulesCommandRunsAtOnceWithItsAnswers) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVTESTANSWERS", u"-OVASKTWICE", u"-OVASKTWICE", 0, ask_twice), Acad::eOk);
  g_asked.clear();
  EXPECT_EQ(acedCommand(RTSTR, u"_.-ovasktwice", RTSTR, u"C:\\work\\a b.rad", RTSTR, u"second", RTNONE), RTNORM);
  EXPECT_EQ(g_asked, (std::vector<std::u16string>{u"C:\\work\\a b.rad", u"second"}));
  // An unknown command is refused and says so.
  EXPECT_EQ(acedCommand(RTSTR, u"_.-nosuchcommand", RTSTR, u"x", RTNONE), RTERROR);
  EXPECT_NE(s8(curDoc()->transcript().c_str()).find("Unknown command"), std::string::npos);
  acedRegCmds->removeGroup(u"OVTESTANSWERS");
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}
