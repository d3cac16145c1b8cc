/*
 * Checks how a frame's file name is built from a template and a number, and how the number is read
 * out of a template. The tests set m_template and m_number directly and then call BuildName, which
 * puts the name in its argument and answers whether that file exists. GetNumber works from the
 * template alone, and both calls leave the extension in m_extension.
 */
#include "NKTSequenceFileName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

TEST(SequenceFileName, BuildsNamesWithTheTemplatesNumberWidth) {
  struct Case {
    const WCHAR* name;
    int number;
    const WCHAR* expected;
  };
  // Zeros fill up to the template's digit count in front of the number's text, so -5 at width 4
  // becomes 00-5. 12345 outgrows the width and is written whole, and a very long run of digits
  // comes out shortened.
  for (const Case& c : {Case{u"C:\\r\\f0099.bmp", 100, u"C:\\r\\f0100.bmp"},
                        Case{u"C:\\r\\f0099.bmp", 12345, u"C:\\r\\f12345.bmp"},
                        Case{u"C:\\r\\f0099.bmp", -5, u"C:\\r\\f00-5.bmp"},
                        Case{u"C:\\r.old\\f007.tga", 8, u"C:\\r.old\\f008.tga"},
                        Case{u"C:\\r\\f0000000000000000000000000001.bmp", 2,
                             u"C:\\r\\f0000000000000000000002.bmp"}}) {
    CNKTSequenceFileName seq;
    seq.m_template = c.name;
    seq.m_number = c.number;
    CString out;
    // The result is 0 because none of these files exists; the name is built all the same.
    EXPECT_EQ(seq.BuildName(out), 0) << CString(c.name).GetNarrow();
    EXPECT_EQ(out, CString(c.expected));
  }
  CNKTSequenceFileName seq;
  seq.m_template = u"C:\\r.old\\f007.tga";
  CString out;
  seq.BuildName(out);
  EXPECT_EQ(seq.m_extension, CString(u"tga"));
}

TEST(SequenceFileName, TemplatesWithoutNumberOrExtensionLeaveTheOutput) {
  // Digits count only directly before an extension, so "f12" without one has no number either.
  for (const WCHAR* name : {u"C:\\r\\f.bmp", u"C:\\r\\frame", u"C:\\r\\f12", u""}) {
    CNKTSequenceFileName seq;
    seq.m_template = name;
    seq.m_number = 3;
    CString out = u"untouched";
    EXPECT_EQ(seq.BuildName(out), 0);
    EXPECT_EQ(out, CString(u"untouched"));
    EXPECT_EQ(seq.GetNumber(), 0);
  }
}

TEST(SequenceFileName, GetNumberReadsTheTrailingDigits) {
  CNKTSequenceFileName seq;
  seq.m_template = u"anim0042.png";
  EXPECT_EQ(seq.GetNumber(), 42);
  EXPECT_EQ(seq.m_extension, CString(u"png"));
  seq.m_template = u"C:\\shots.v2\\take7.tar.gz";
  EXPECT_EQ(seq.GetNumber(), 0);  // "take7.tar" ends in no digit
}

TEST(SequenceFileName, ReportsWhetherTheFrameExistsThroughThePathMapper) {
  CreateDirectoryW(u"C:\\frames", nullptr);
  for (int n : {1, 2, 3}) {
    WCHAR name[64];
    u16snprintf(name, 64, u"C:\\frames\\shot%04d.tga", n);
    // The temporary stream closes at the end of the statement, so the file is on disk before
    // BuildName looks for it.
    std::ofstream(ovw_host_path(name)) << "x";
  }
  CNKTSequenceFileName seq;
  seq.m_template = u"C:\\frames\\shot0001.tga";
  CString out;
  std::vector<int> found;
  for (int n = 1; n <= 5; ++n) {
    seq.m_number = n;
    if (seq.BuildName(out)) found.push_back(n);
  }
  EXPECT_EQ(found, (std::vector<int>{1, 2, 3}));
  // The last call was for the missing frame 5, and its name is still delivered.
  EXPECT_EQ(out, CString(u"C:\\frames\\shot0005.tga"));
}
