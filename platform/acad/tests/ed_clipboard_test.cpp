// COPYCLIP (the selection drawn into a metafile on the clipboard) and the "Command:" prompt running
// AutoLISP "C:" functions by name.
#include "acad_test_util.h"
#include "aced.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

// Tests copying a selection to the clipboard and running functions typed at the prompt. The copy
// test makes three entities, selects two, runs COPYCLIP and reads the metafile's raw records
// through polylines(), so outlines are compared as points and not as pixels. The prompt test
// defines functions, runs a script and searches the transcript. Both need the document that the
// fixture opens.
class CadClipboard : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
};

// The polylines of a metafile as point lists (logical units).
std::vector<std::vector<POINT>> polylines(HENHMETAFILE emf) {
  std::vector<uint8_t> b(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, UINT(b.size()), b.data());
  auto u32 = [&](size_t at) {
    DWORD v;
    std::memcpy(&v, &b[at], 4);
    return v;
  };
  std::vector<std::vector<POINT>> out;
  // Records start with their type and byte size, so the header's size at offset 4 leads to the
  // first record and each record's size to the next.
  for (size_t at = u32(4); at + 8 <= b.size(); at += u32(at + 4)) {
    if (u32(at) != EMR_POLYLINE) continue;
    // A polyline record keeps its point count at byte 24, after the type, the size and a 16-byte
    // bounds rectangle; its points follow from byte 28.
    std::vector<POINT> pts(u32(at + 24));
    std::memcpy(pts.data(), &b[at + 28], pts.size() * sizeof(POINT));
    out.push_back(pts);
  }
  return out;
}

TEST_F(CadClipboard, CopyclipPutsTheSelectionsOutlinesOnTheClipboard) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 2, 0}, c[3] = {2, 1, 0};
  resbuf* line = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, RTNONE);
  resbuf* circle = acutBuildList(RTDXF0, u"CIRCLE", 10, c, 40, 1.0, RTNONE);
  resbuf* other = acutBuildList(RTDXF0, u"LINE", 10, a, 11, c, RTNONE);
  ads_name l, k;
  ASSERT_EQ(acdbEntMake(line), RTNORM);
  acdbEntLast(l);
  ASSERT_EQ(acdbEntMake(circle), RTNORM);
  acdbEntLast(k);
  ASSERT_EQ(acdbEntMake(other), RTNORM);
  for (resbuf* r : {line, circle, other}) acutRelRb(r);
  ads_name ss;
  ASSERT_EQ(acedSSAdd(l, nullptr, ss), RTNORM);
  ASSERT_EQ(acedSSAdd(k, ss, ss), RTNORM);

  // The clipboard's text goes: COPYCLIP empties it first.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(h), u"a", 4);
  GlobalUnlock(h);
  // The clipboard owns the memory from here on, so the test does not free it.
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();

  ASSERT_EQ(acedCommand(RTSTR, u"_.COPYCLIP", RTPICKS, ss, RTSTR, u"", RTNONE), RTNORM);
  acedSSFree(ss);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto emf = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
  ASSERT_NE(emf, nullptr);
  // Parsed before CloseClipboard(), because the handle belongs to the clipboard.
  const auto shapes = polylines(emf);
  CloseClipboard();
  ASSERT_EQ(shapes.size(), 2u) << "the line and the circle, not the unselected line";
  // The plan view: the picture spans x 0-4 (1000 units, 250 a drawing unit), y downwards.
  ASSERT_EQ(shapes[0].size(), 2u);
  // The height of 2 becomes 500 units, so y 0 lies at 500 and y 2 at 0. The circle about x 2 with
  // radius 1 spans 1 to 3, hence 250 to 750 below.
  EXPECT_EQ(shapes[0][0].x, 0);
  EXPECT_EQ(shapes[0][0].y, 500);
  EXPECT_EQ(shapes[0][1].x, 1000);
  EXPECT_EQ(shapes[0][1].y, 0);
  EXPECT_EQ(shapes[1].size(), 65u) << "a closed circle of 64 segments";
  LONG lo = 10000, hi = -10000;
  for (const POINT& p : shapes[1]) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  EXPECT_EQ(lo, 250);
  EXPECT_EQ(hi, 750);
}

TEST_F(CadClipboard, ThePromptRunsCFunctionsByName) {
  // Static, so that the lambdas need no capture and can convert to plain function pointers.
  static int calls;
  calls = 0;
  ASSERT_EQ(acedDefun(u"c:hello", 41), RTNORM);
  acedRegFunc([] { return ++calls, acedRetInt(calls); }, 41);
  // A command answering nothing echoes nothing; to AutoLISP its value is nil.
  ASSERT_EQ(acedDefun(u"c:quiet", 42), RTNORM);
  acedRegFunc([] { return ++calls, acedRetVoid(); }, 42);
  resbuf* r = nullptr;
  acedEvaluateLisp(u"(defun c:bye () 7)", r);
  acutRelRb(r);
  ovacad_run_script(u"hello\n_HELLO\nbye\nquiet\nsomething\n");
  // hello, _HELLO and quiet add one each; bye is pure AutoLISP and does not count.
  EXPECT_EQ(calls, 3);
  const std::string t = s8(curDoc()->transcript().c_str());
  EXPECT_NE(t.find("Command: hello\n1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Command: _HELLO\n2\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Command: bye\n7\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Command: quiet\nCommand: something\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Unknown command \"SOMETHING\""), std::string::npos) << t;
  resbuf* call = acutBuildList(RTSTR, u"c:quiet", RTNONE);
  // Starts as a non-null dummy, so the null seen afterwards must have been written by
  // acedInvoke().
  r = reinterpret_cast<resbuf*>(1);
  EXPECT_EQ(acedInvoke(call, &r), RTNORM);
  EXPECT_EQ(r, nullptr);
  acutRelRb(call);
  acedRegFunc(nullptr, 41);
  acedRegFunc(nullptr, 42);
}

}  // namespace
