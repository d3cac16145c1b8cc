/*
 * Pins down observable results of small helpers by feeding them tables of inputs, generated files,
 * or real windows and comparing exact answers. File tests write bytes into a sandbox under a host
 * path and convert that path before handing it over. Dialog and trace tests empty a recording log,
 * make one call and read back what was recorded. Window tests clip a memory bitmap's device
 * context, flood it with red and read single pixels to see which areas were left out. Random, font
 * and message tests depend on order: seed before drawing, set the parent's font before spreading
 * it, drain the queue before counting.
 */
#include "nkt/diagnostics.h"
#include "win32/crt.h"

#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs a program with its arguments (no shell) and answers whether it exited with 0.
bool run_program(const std::vector<std::string>& args) {
  int status = 0;
  ov_test_exec(args, &status);
  return status == 0;
}

// Answers a host path with a forward slash. The functions under test take the form from
// windows_path(), while fopen and external programs take this one.
std::string sandbox_file(const char* name) { return std::string(ov_test_sandbox()) + "/" + name; }

std::u16string windows_path(const std::string& host) { return ovw_windows_path(host); }

// Creates or truncates the file. A failed ASSERT leaves just this helper, not the calling test,
// because the macro works by returning; the caller then goes on to its own checks.
void write_bytes(const std::string& host, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // An empty vector's data() may be null, so the write is skipped. The file still exists with zero
  // length, which the empty.hdr case needs.
  if (!bytes.empty()) ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

}  // namespace

TEST(NKTHelpers, NumbersRoundAndHex) {
  // The two lines bracket the tolerance for doubles: a difference of 1e-11 counts as equal, 1e-9
  // does not.
  EXPECT_TRUE(NKTIsEqual(1.0, 1.0 + 1e-11));
  EXPECT_FALSE(NKTIsEqual(1.0, 1.0 + 1e-9));
  // Adding 1e-7f to 1.0f does change it: the sum rounds to the next float, about 1.00000012. So
  // this checks a real difference of one step, not two identical values.
  EXPECT_TRUE(NKTIsEqual(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(NKTIsEqual(1.0f, 1.0f + 1e-5f));

  // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. Adding 0.5 and truncating would
  // turn -2.5 into -2.
  struct { double x; int rounded; } rounds[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.4, 0}, {0.0, 0}};
  for (auto c : rounds) EXPECT_EQ(NKTRound(c.x), c.rounded) << c.x;

  // Both letter cases are accepted, even mixed: 0a0B is 10 * 256 + 11 = 2571. Empty text gives 0,
  // and 80 gives 128 rather than a negative byte value.
  struct { const char16_t* text; int value; } hex[] = {{u"1F", 31}, {u"ff", 255}, {u"", 0}, {u"80", 128}, {u"0a0B", 2571}};
  for (auto c : hex) EXPECT_EQ(NKTHexToInt(CNKTString(c.text)), c.value) << CNKTString(c.text).Ansi();

  POINT a{1, 2}, b{4, 6};
  // The root is not taken: 3 * 3 + 4 * 4 = 25, where the distance itself would be 5.
  EXPECT_EQ(NKTDistanceSquared(a, b), 25);
  EXPECT_DOUBLE_EQ(NKTStringToDouble(CNKTString(u"2.75")), 2.75);
}

TEST(NKTHelpers, ColourSpaces) {
  // Hue is in degrees, saturation and value run from 0 to 1. Grey has no hue of its own, and the
  // row for it fixes the answer at hue 0 with saturation 0.
  struct { double in[3]; double hsv[3]; } toHsv[] = {
      {{1, 0, 0}, {0, 1, 1}},
      {{0, 0, 1}, {240, 1, 1}},
      {{0, 1, 0}, {120, 1, 1}},
      {{0.5, 0.5, 0.5}, {0, 0, 0.5}},
      {{1, 0, 0.000001}, {359.9999, 1, 1}},  // just below red wraps to the clamp, never to 360
  };
  for (auto& c : toHsv) {
    // The conversion works in place: the three variables carry red, green and blue in and hue,
    // saturation and value out. Copies keep the table row intact.
    double h = c.in[0], s = c.in[1], v = c.in[2];
    EXPECT_TRUE(NKTRGBToHSV(h, s, v));
    // For the last row the plain formula gives 60 * -0.000001 = -0.00006 degrees, which wraps to
    // 359.99994. That and the listed 359.9999 agree within this tolerance.
    EXPECT_NEAR(h, c.hsv[0], 1e-4);
    EXPECT_NEAR(s, c.hsv[1], 1e-6);
    EXPECT_NEAR(v, c.hsv[2], 1e-6);
  }

  // Hue 0 and hue 360 must both give red. With saturation 0 the hue has no influence, so 123
  // degrees at value 0.25 is plain grey 0.25.
  struct { double hsv[3]; double rgb[3]; } toRgb[] = {
      {{0, 1, 1}, {1, 0, 0}},
      {{240, 1, 1}, {0, 0, 1}},
      {{60, 1, 1}, {1, 1, 0}},
      {{360, 1, 1}, {1, 0, 0}},  // falls in the last sector
      {{123, 0, 0.25}, {0.25, 0.25, 0.25}},
  };
  for (auto& c : toRgb) {
    double r = c.hsv[0], g = c.hsv[1], b = c.hsv[2];
    EXPECT_TRUE(NKTHSVToRGB(r, g, b));
    EXPECT_NEAR(r, c.rgb[0], 1e-6) << c.hsv[0];
    EXPECT_NEAR(g, c.rgb[1], 1e-6) << c.hsv[0];
    EXPECT_NEAR(b, c.rgb[2], 1e-6) << c.hsv[0];
  }
}

TEST(NKTHelpers, WildcardMatch) {
  // The rows fix these rules: letter case is ignored, a question mark takes one character but not
  // a dot, a star may take nothing, and the pattern must cover the whole text. That is why "*.tga"
  // fails on "x.tga.bak": ".bak" is left over.
  struct { const char16_t* pattern; const char16_t* text; bool match; } cases[] = {
      {u"*.bmp", u"Photo.BMP", true},   {u"a?c", u"abc", true},       {u"a?c", u"a.c", false},
      {u"a*", u"", false},              {u"*", u"", true},            {u"**", u"", true},
      {u"?.bmp", u"a.bmp", true},       {u"?.bmp", u"..bmp", false},  {u"*.tga", u"x.tga.bak", false},
      {u"a*b*c", u"aXXbYYc", true},     {u"a*b*c", u"aXXbYY", false}, {u"abc", u"ab", false},
      {u"ab", u"abc", false},           {u"*x", u"abx", true},        {u"", u"", true},
  };
  for (auto& c : cases)
    EXPECT_EQ(NKTWildcardMatch(c.pattern, c.text), c.match)
        << CNKTString(c.pattern).Ansi() << " / " << CNKTString(c.text).Ansi();
}

TEST(NKTHelpers, RandomOneInIsTrueBelowTheGeneratorsShareAndSeedsOnlyOnce) {
  // Without this call the seeding could fall between crt_srand(seed) and the compared draws, and
  // the two sequences would no longer match.
  NKTRandomOneIn(1);  // the process's one seeding happens here or has happened before
  const unsigned seeds[] = {1, 77, 20261214};
  // Integer division sets the threshold. Taking the maximum as the 32767 used further down, n = 2
  // accepts draws below 16383, n = 7 below 4681, n = 32767 just the draw 0, and n = 40000 none.
  for (int n : {1, 2, 7, 32767, 40000}) {
    for (unsigned seed : seeds) {
      crt_srand(seed);
      std::vector<int> draws(4000);
      // The raw draws are recorded first; the same seed then replays them inside NKTRandomOneIn.
      // This works only while the function takes exactly one draw per call, as an extra one would
      // shift every later comparison.
      for (int& d : draws) d = crt_rand();
      crt_srand(seed);
      int hits = 0;
      for (int d : draws) {
        const bool hit = NKTRandomOneIn(n);
        ASSERT_EQ(hit, d < CRT_RAND_MAX / n) << "n " << n << " seed " << seed << " draw " << d;
        hits += hit;
      }
      if (n == 1) {
        // With n = 1 a draw misses just when it equals the generator's maximum, because the
        // comparison is strict. The bound leaves room for ten such draws in 4000.
        EXPECT_GE(hits, 3990);
      } else if (n == 40000) {
        EXPECT_EQ(hits, 0);
      }
    }
  }
  // The string's random text does not seed again: it continues the same sequence.
  crt_srand(5);
  const int first = crt_rand();
  crt_srand(5);
  CNKTString text;
  text.SetRandom(1);
  EXPECT_EQ(text.GetLength(), 1);
  // The character is 32 plus a share of 90, truncated: a draw of 0 gives 32, 16384 gives 77 and
  // 32767 gives 122. The cast to float repeats the helper's rounding, so results near a whole
  // number agree.
  EXPECT_EQ(int(text[0]), int(float(first / 32767.0) * 90.0 + 32.0));
}

TEST(NKTDiagnostics, AssertBoxShowsExpressionFileNameAndLine) {
  // The log is shared by the process, so boxes from earlier tests would upset the count of one
  // below.
  ovw::msgbox_clear();
  EXPECT_EQ(NKTAssertFailed(CNKTString(u"p != 0"), "C:\\src\\nkt\\edit.cpp", 42), 1);
  auto log = ovw::msgbox_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].owner, nullptr);
  EXPECT_EQ(log[0].caption, u"NKTLib Assert");
  EXPECT_EQ(log[0].type, UINT(MB_ICONWARNING | MB_OK));
  // Everything up to the last backslash is dropped from the path, leaving edit.cpp.
  EXPECT_EQ(log[0].text, u"NKTLIB DEBUG ASSERTION FAILED\n\nASSERT(p != 0)\n\nedit.cpp : Line 42");
}

TEST(NKTDiagnostics, TraceWritesThreePieces) {
  ovw::debug_output_clear();
  NKTTrace(u"%d files in %s", 3, u"Temp");
  // Prefix, formatted text and line end arrive as separate outputs, so a reader of the log has to
  // join them. Here %s takes a UTF-16 string.
  auto out = ovw::debug_output();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], u"NKT_TRACE: ");
  EXPECT_EQ(out[1], u"3 files in Temp");
  EXPECT_EQ(out[2], u"\n");
}

TEST(NKTResourceLibrary, FoundFromFolderFileOrSearchPath) {
  WCHAR exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  CNKTString folder(exe);
  // Cutting at the last backslash removes the backslash too, so the variants below can add their
  // own separators.
  folder = folder.Left(folder.ReverseFind(u'\\'));

  CNKTString withSeparators = folder;
  withSeparators += u"\\/";
  CNKTString file = folder;
  file += u"\\libNKTLibResources.so";
  // A folder without the library, and no folder at all, fall back to the system search path.
  CNKTString missing = u"C:\\no such folder";
  CNKTString none;
  const CNKTString* settings[] = {&withSeparators, &file, &missing, &none};
  for (const CNKTString* setting : settings) {
    // The answer is 1 even for a folder that does not exist, so it says nothing about whether the
    // library will be found there.
    EXPECT_EQ(NKTSetResourceFolder(*setting), 1);
    HMODULE module = NKTGetResourceLibrary();
    ASSERT_NE(module, nullptr) << setting->Ansi();
    // Loading known cursors and icons by number shows that the handle belongs to the library with
    // these resources, not just to some loaded module.
    for (UINT cursor : {6023u, 861u, 864u})
      EXPECT_NE(LoadCursorW(module, MAKEINTRESOURCEW(cursor)), nullptr) << cursor;
    for (UINT icon : {5007u, 5008u}) EXPECT_NE(LoadIconW(module, MAKEINTRESOURCEW(icon)), nullptr) << icon;
  }
}

TEST(NKTThemeHelper, WithoutThemeDrawingAnswersUnthemed) {
  // The theme library here draws backgrounds only while the look is themed, which it is not by
  // default: no theme data opens, and drawing with none is refused. It offers no parent
  // background, which the helper answers as unthemed.
  CThemeHelperST helper;
  RECT rc{0, 0, 10, 10};
  EXPECT_EQ(helper.OpenThemeData(nullptr, u"BUTTON"), nullptr);
  EXPECT_EQ(helper.CloseThemeData(nullptr), E_HANDLE);
  EXPECT_EQ(helper.DrawThemeBackground(nullptr, nullptr, nullptr, 1, 1, &rc, nullptr), E_HANDLE);
  EXPECT_EQ(helper.DrawThemeParentAndBackground(nullptr, nullptr, nullptr, 1, 1, &rc, nullptr), E_HANDLE);
  EXPECT_EQ(helper.DrawThemeText(nullptr, nullptr, 1, 1, u"x", 1, 0, 0, &rc), E_HANDLE);
  EXPECT_FALSE(helper.IsAppThemed());
  EXPECT_FALSE(helper.IsThemeActive());
  EXPECT_FALSE(NKTIsAppThemed());
  // There is nothing to compare here: the call with a null window just has to return.
  NKTEnableThemeDialogTexture(nullptr);
}

TEST(NKTFileSniffing, JpegExtraSegment) {
  // A JFIF file as an encoder writes it: APP0, then the quantisation tables.
  const std::string ppm = sandbox_file("in.ppm"), jfif = sandbox_file("plain.jpg");
  // A binary PPM, 2 pixels wide and 1 high with maximum 255: one red pixel, then one blue.
  write_bytes(ppm, {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 0, 0, 0, 0, 255});
  // This has to stop the test on failure, because a missing file also answers false and the next
  // check would pass without testing anything.
  ASSERT_TRUE(run_program({"cjpeg", "-outfile", jfif, ppm}));
  // Starting from true proves that the function clears the flag itself.
  bool adobe = true;
  EXPECT_FALSE(NKTJpegHasExtraSegment(windows_path(jfif).c_str(), adobe));
  EXPECT_FALSE(adobe);

  // The segment length 0x0010 is 16 and counts its own two bytes. After the 2-byte start marker
  // and the 2-byte APP0 marker the next marker is therefore at offset 20, exactly where each
  // case's bytes are appended.
  const std::vector<unsigned char> app0 = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  struct { const char* name; std::vector<unsigned char> after; bool result; bool adobe; } cases[] = {
      {"adobe.jpg", {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1, 0xFF, 0xDB}, true, true},
      {"exif.jpg", {0xFF, 0xE1, 0x00, 0x02}, true, false},
      {"tables.jpg", {0xFF, 0xDB, 0x00, 0x43}, false, false},
      {"cut.jpg", {0xFF}, false, false},
  };
  for (auto& c : cases) {
    std::vector<unsigned char> bytes = app0;
    bytes.insert(bytes.end(), c.after.begin(), c.after.end());
    write_bytes(sandbox_file(c.name), bytes);
    // The flag carries over from case to case, so exif.jpg, coming after adobe.jpg, also checks
    // that an old true is cleared.
    EXPECT_EQ(NKTJpegHasExtraSegment(windows_path(sandbox_file(c.name)).c_str(), adobe), c.result) << c.name;
    EXPECT_EQ(adobe, c.adobe) << c.name;
  }
  // Not a JFIF start, and no file at all.
  write_bytes(sandbox_file("exif_first.jpg"), {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x02, 0xFF, 0xEE});
  // The answer is false although an APP1 segment is present, because JFIF's APP0 does not come
  // first. The flag is not checked for these two files, so no value of it is promised here.
  EXPECT_FALSE(NKTJpegHasExtraSegment(windows_path(sandbox_file("exif_first.jpg")).c_str(), adobe));
  EXPECT_FALSE(NKTJpegHasExtraSegment(windows_path(sandbox_file("none.jpg")).c_str(), adobe));
}

TEST(NKTFileSniffing, RadianceFile) {
  write_bytes(sandbox_file("sky.hdr"), {'#', '?', 'R', 'A', 'D', 'I', 'A', 'N', 'C', 'E', '\n'});
  // This file shares the first two bytes with the accepted one, so those alone must not be enough.
  write_bytes(sandbox_file("other.hdr"), {'#', '?', 'R', 'G', 'B', 'E', '\n'});
  write_bytes(sandbox_file("empty.hdr"), {});
  EXPECT_TRUE(NKTIsRadianceFile(CNKTString(windows_path(sandbox_file("sky.hdr")).c_str())));
  EXPECT_FALSE(NKTIsRadianceFile(CNKTString(windows_path(sandbox_file("other.hdr")).c_str())));
  EXPECT_FALSE(NKTIsRadianceFile(CNKTString(windows_path(sandbox_file("empty.hdr")).c_str())));
  EXPECT_FALSE(NKTIsRadianceFile(CNKTString(windows_path(sandbox_file("none.hdr")).c_str())));
}

namespace {

// The button's own procedure, stored when a test subclasses a box. One variable serves one
// subclassed window at a time.
WNDPROC g_buttonProc = nullptr;
// Stands in for a group box that draws its own frame: it answers 1 to the probe and passes all
// other messages on, so it remains an ordinary button otherwise.
LRESULT CALLBACK framed_group_box(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NKT_GROUPBOX_PROBE) return 1;
  return CallWindowProcW(g_buttonProc, hwnd, msg, wp, lp);
}

// Gives each test a 100 by 100 parent window and a white bitmap of the same size. The tests clip
// the bitmap's context against the parent's children, so window and bitmap coordinates coincide.
struct ChildWindows : ::testing::Test {
  HWND parent = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;

  void SetUp() override {
    parent = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    bitmap = CreateCompatibleBitmap(screen, 100, 100);  // a memory DC's own would be monochrome
    ReleaseDC(nullptr, screen);
    previous = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 100, 100, WHITENESS);
  }
  void TearDown() override {
    // The bitmap has to be deselected first, since GDI does not delete one that is still selected
    // into a context.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyWindow(parent);
  }
  // Visibility is left to the caller's style. No handle needs to be kept for cleanup, as children
  // are destroyed with their parent.
  HWND child(HWND owner, const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExW(0, cls, text, WS_CHILD | style, x, y, w, h, owner, nullptr, nullptr, nullptr);
  }
  void paint_red() {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, red);
    DeleteObject(red);
  }
  // A clipped pixel may read as white or as CLR_INVALID, which GetPixel returns outside the
  // clipping region. Comparing with red covers both.
  bool painted(int x, int y) { return GetPixel(dc, x, y) == RGB(255, 0, 0); }
};

}  // namespace

TEST_F(ChildWindows, PlainChildrenAreClippedButNotHiddenOnesOrGrandchildren) {
  child(parent, u"Static", u"", WS_VISIBLE, 10, 10, 20, 20);
  child(parent, u"Static", u"", 0, 70, 10, 20, 20);  // hidden
  HWND box = child(parent, u"Button", u"", WS_VISIBLE | BS_GROUPBOX, 40, 40, 40, 40);
  child(box, u"Static", u"", WS_VISIBLE, 5, 5, 10, 10);  // a grandchild
  NKTExcludeChildWindows(parent, dc);
  paint_red();
  // The first child covers 10 to 29 in both directions, so 29 is its last clipped pixel and 30 the
  // first painted one.
  EXPECT_FALSE(painted(15, 15));
  EXPECT_FALSE(painted(29, 29));
  EXPECT_TRUE(painted(30, 30));
  EXPECT_TRUE(painted(75, 15));
  EXPECT_TRUE(painted(47, 47));
  // A plain group box without caption keeps its frame and inside paintable.
  EXPECT_TRUE(painted(40, 41));
  EXPECT_TRUE(painted(41, 79));
  EXPECT_TRUE(painted(60, 60));
}

TEST_F(ChildWindows, GroupBoxThatDrawsItsFrameKeepsCaptionAndFrame) {
  HWND box = child(parent, u"Button", u"Size", WS_VISIBLE | BS_GROUPBOX, 10, 20, 80, 70);
  g_buttonProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, LONG_PTR(&framed_group_box)));
  HDC boxDc = GetDC(box);
  // The text must be measured with the box's own font, or the expected caption edges would be off.
  HGDIOBJ old = SelectObject(boxDc, HGDIOBJ(SendMessageW(box, WM_GETFONT, 0, 0)));
  SIZE caption{};
  // The caption is measured with a space on either side, hence six characters for "Size".
  GetTextExtentPoint32W(boxDc, u" Size ", 6, &caption);
  SelectObject(boxDc, old);
  ReleaseDC(box, boxDc);
  ASSERT_GT(caption.cx, 0);

  NKTExcludeChildWindows(parent, dc);
  paint_red();
  EXPECT_FALSE(painted(10 + 7, 20));                       // caption's first column
  // The caption area runs from 7 to caption.cx + 4 pixels right of the box's edge; the next column
  // is painted again.
  EXPECT_FALSE(painted(10 + caption.cx + 4, 20 + caption.cy + 1));
  EXPECT_TRUE(painted(10 + caption.cx + 5, 20));           // past the caption
  EXPECT_TRUE(painted(12, 20));                            // above the frame's top line
  // The frame's top line sits half a text height down, so the side lines are probed below that.
  // Column 11 is the second pixel in from the left edge, as 88 is from the right and bottom edges
  // at 89.
  EXPECT_FALSE(painted(11, 20 + caption.cy / 2 + 1));      // left line
  EXPECT_FALSE(painted(88, 60));                           // right line
  EXPECT_FALSE(painted(50, 88));                           // bottom line
  EXPECT_TRUE(painted(50, 60));                            // inside
}

TEST_F(ChildWindows, CountAndFonts) {
  HWND a = child(parent, u"Static", u"", WS_VISIBLE, 0, 0, 5, 5);
  child(parent, u"ScrollBar", u"", WS_VISIBLE | SBS_HORZ, 0, 10, 50, 5);
  HWND grandchild = child(a, u"Button", u"", WS_VISIBLE, 0, 0, 5, 5);
  // Direct children alone count; the button inside the first one does not.
  EXPECT_EQ(NKTCountChildWindows(parent), 2);

  HFONT font = CreateFontW(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  SendMessageW(parent, WM_SETFONT, WPARAM(font), FALSE);
  // Unlike the count, this reaches grandchildren too. It takes the font from the parent, which
  // must have it beforehand.
  NKTSetChildFonts(parent);
  EXPECT_EQ(HFONT(SendMessageW(grandchild, WM_GETFONT, 0, 0)), font);
  EXPECT_EQ(HFONT(SendMessageW(a, WM_GETFONT, 0, 0)), font);
  // The windows still use the font, so they go first. Clearing the handle keeps TearDown from
  // destroying the same window again.
  DestroyWindow(parent);
  parent = nullptr;
  DeleteObject(font);
}

namespace {
int g_handled = 0;
int g_repost = 0;  // messages the window posts again while it handles them
// Each handled message posts at most one successor, so the queue holds one WM_USER at a time and
// one post with g_repost = 3 leads to four handled messages.
LRESULT CALLBACK counting_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) {
    ++g_handled;
    if (g_repost > 0) {
      --g_repost;
      PostMessageW(hwnd, WM_USER, 0, 0);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

TEST(NKTMessages, PumpStopsAtItsCountOrAnEmptyQueue) {
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(&counting_proc));
  MSG msg;
  // Messages left from creating the window or from earlier tests would use up part of the pump's
  // count.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
  // A window that keeps posting stands for a queue that never empties.
  struct { int count; int repost; int handled; } cases[] = {{2, 4, 2}, {-1, 3, 4}, {-1, 20000, 10000}};
  // A count of 2 stops with a message still waiting. With -1 the pump runs until the queue is
  // empty, 1 + 3 = 4 messages, but gives up after 10000 when reposting goes on.
  for (auto c : cases) {
    g_handled = 0;
    g_repost = c.repost;
    ASSERT_TRUE(PostMessageW(window, WM_USER, 0, 0));
    NKTPumpMessages(c.count);
    EXPECT_EQ(g_handled, c.handled) << c.count << " " << c.repost;
    g_repost = 0;
    // Leftovers are removed without being dispatched, so they neither count nor reach the next
    // case.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
  }
  DestroyWindow(window);
}
