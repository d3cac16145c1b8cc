// UNITS at the command line: the length format and its precision from the user's answers, asked
// again after a wrong one, kept on an empty one; the command ends as "UNITS" for the reactors.
#include "acad_test_util.h"
#include "aced.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace acadtest;

namespace {

void answer(double v) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Real;
  a.v[0] = v;
  ovw::script_cad_answer(a);
}

void answer_enter() {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Text;  // an empty text: Enter
  ovw::script_cad_answer(a);
}

int var(const ACHAR* name) {
  resbuf rb{};
  return acedGetVar(name, &rb) == RTNORM ? rb.resval.rint : -99;
}

std::u16string length(double v) {
  ACHAR text[256] = {};
  return acdbRToS(v, -1, -1, text) == RTNORM ? text : u"-";
}

class UnitsCommand : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
};

}  // namespace

TEST_F(UnitsCommand, SetsTheLengthFormatAndPrecisionFromTheAnswers) {
  struct Log : AcEditorReactor {
    std::vector<std::string> ended;
    void commandEnded(const ACHAR* c) override { ended.push_back(s8(c)); }
  } log;
  acedEditor->addReactor(&log);
  EXPECT_EQ(var(u"LUNITS"), 2);
  EXPECT_EQ(var(u"LUPREC"), 4);
  // Architectural, fractions to an eighth (a 6 is no power of 2 and is asked again).
  answer(4);
  answer(6);
  answer(8);
  ASSERT_EQ(acedCommand(RTSTR, u"-UNITS", RTSTR, u"\\", RTSTR, u"\\", RTNONE), RTNORM);
  EXPECT_EQ(var(u"LUNITS"), 4);
  EXPECT_EQ(var(u"LUPREC"), 3);
  EXPECT_EQ(length(18.125), u"1'-6 1/8\"");
  // Enter keeps the format; the fraction is then asked for again.
  answer_enter();
  answer(16);
  ASSERT_EQ(acedCommand(RTSTR, u"UNITS", RTSTR, u"\\", RTSTR, u"\\", RTNONE), RTNORM);
  EXPECT_EQ(var(u"LUNITS"), 4);
  EXPECT_EQ(var(u"LUPREC"), 4);
  // Decimal: 9 is beyond the 8 digits and is asked again.
  answer(2);
  answer(9);
  answer(5);
  ASSERT_EQ(acedCommand(RTSTR, u"_.UNITS", RTSTR, u"\\", RTSTR, u"\\", RTNONE), RTNORM);
  EXPECT_EQ(var(u"LUNITS"), 2);
  EXPECT_EQ(var(u"LUPREC"), 5);
  EXPECT_EQ(length(18), u"18.00000");
  // No answer left: the command is cancelled and changes nothing.
  EXPECT_EQ(acedCommand(RTSTR, u"UNITS", RTSTR, u"\\", RTNONE), RTCAN);
  EXPECT_EQ(var(u"LUPREC"), 5);
  acedEditor->removeReactor(&log);
  EXPECT_EQ(log.ended, (std::vector<std::string>{"UNITS", "UNITS", "UNITS"}));
}
