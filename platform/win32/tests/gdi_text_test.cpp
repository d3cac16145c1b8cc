/*
 * Checks fonts, text output and text layout by drawing on small canvases and measuring the pixels
 * that differ from the background. Glyph shapes depend on the installed fonts, so most checks
 * compare the ink with the metrics and extents that GDI itself reports, or allow a small
 * tolerance, instead of expecting fixed pictures. The usual path is to select a font, set the
 * background mode, measure, draw and then take the bounding box of the ink. A font made by a test
 * is deleted only after a stock font or the earlier font is back in the DC.
 */
#include "gdi_canvas.h"

#include "win32/text.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The bounding box and pixel count of what was drawn. Left and top start far too high and right
// and bottom at -1, so the first pixel found sets all four. Without ink these start values remain,
// so any() has to be checked before the box is trusted.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, pixels = 0;
  bool any() const { return pixels > 0; }
};

// Everything that differs from the background colour.
Ink ink_of(const Canvas& c, COLORREF background) {
  Ink k;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (c.at(x, y) != background) {
        k.left = std::min(k.left, x);
        k.top = std::min(k.top, y);
        // Right and bottom lie one past the last inked pixel, as in a RECT: a single pixel at x =
        // 7 gives left 7 and right 8, a width of 1.
        k.right = std::max(k.right, x + 1);
        k.bottom = std::max(k.bottom, y + 1);
        ++k.pixels;
      }
  return k;
}

// A negative height asks for a character height and a positive one for a cell height. The caller
// deletes the font.
HFONT font(int height, const char16_t* face, int weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY) {
  return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, quality, 0, face);
}

TEST(GdiFonts, FaceNamesMapToTheInstalledFamilies) {
  struct Case { const char16_t* asked; const char16_t* got; };
  const Case cases[] = {{u"Arial", u"DejaVu Sans"},          {u"MS Sans Serif", u"DejaVu Sans"},
                        {u"Times New Roman", u"DejaVu Serif"}, {u"Courier New", u"DejaVu Sans Mono"},
                        {u"", u"DejaVu Sans"},                {u"Lucida Console", u"DejaVu Sans Mono"}};
  // Nothing is drawn in this test; the canvas only provides a DC to select fonts into.
  Canvas c(4, 4);
  for (const Case& k : cases) {
    HFONT f = font(-12, k.asked);
    HGDIOBJ old = SelectObject(c.dc, f);
    WCHAR name[LF_FACESIZE]{};
    // This asks the DC for the face really in use, while GetObjectW below returns the request
    // stored in the font. The two differ for a substituted face such as Arial.
    EXPECT_GT(GetTextFaceW(c.dc, LF_FACESIZE, name), 0);
    EXPECT_EQ(std::u16string(name), std::u16string(k.got)) << utf16_to_utf8(k.asked);
    LOGFONTW lf{};
    GetObjectW(f, sizeof lf, &lf);
    EXPECT_EQ(std::u16string(lf.lfFaceName), std::u16string(k.asked)) << "the font keeps what was asked for";
    SelectObject(c.dc, old);
    DeleteObject(f);
  }
}

TEST(GdiFonts, HeightsAndPitch) {
  Canvas c(4, 4);
  TEXTMETRICW tm{};
  for (int h : {-11, -20, -33}) {  // a negative height is the character height
    HFONT f = font(h, u"Arial");
    SelectObject(c.dc, f);
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    // The cell height less the internal leading is the character height, so a request of -11 must
    // give 11 here.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -h);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The stock font takes the place of f, which can be deleted only when it is no longer
    // selected.
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
  for (int h : {12, 20, 31}) {  // a positive one is the cell height
    HFONT f = font(h, u"Times New Roman");
    SelectObject(c.dc, f);
    GetTextMetricsW(c.dc, &tm);
    // For a positive height the internal leading counts as part of the height asked for.
    EXPECT_EQ(tm.tmHeight, h);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
  SIZE narrow{}, wide{};
  HFONT mono = font(-14, u"Courier New"), sans = font(-14, u"Arial"), bold = font(-14, u"Arial", FW_BOLD);
  SelectObject(c.dc, mono);
  GetTextExtentPoint32W(c.dc, u"iiii", 4, &narrow);
  GetTextExtentPoint32W(c.dc, u"WWWW", 4, &wide);
  // In a fixed pitch font four narrow letters take as much room as four wide ones. The
  // proportional font below must tell them apart.
  EXPECT_EQ(narrow.cx, wide.cx);
  GetTextMetricsW(c.dc, &tm);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the bit means variable pitch";
  SelectObject(c.dc, sans);
  GetTextExtentPoint32W(c.dc, u"iiii", 4, &narrow);
  GetTextExtentPoint32W(c.dc, u"WWWW", 4, &wide);
  EXPECT_LT(narrow.cx, wide.cx);
  SIZE boldSize{};
  SelectObject(c.dc, bold);
  GetTextExtentPoint32W(c.dc, u"WWWW", 4, &boldSize);
  // wide still holds the width of the same text in the normal weight, so only the weight differs
  // in this comparison.
  EXPECT_GT(boldSize.cx, wide.cx);
  GetTextMetricsW(c.dc, &tm);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  for (HFONT f : {mono, sans, bold}) DeleteObject(f);
}

// Draws text at (10, 5) and holds its ink against the extent reported for it, across several
// faces, weights and both kinds of height. The texts include descenders and brackets, which reach
// far down in the cell.
TEST(GdiText, InkStaysInsideTheReportedExtent) {
  struct Case { const char16_t* face; int height; int weight; const char16_t* text; };
  const Case cases[] = {{u"Arial", -16, FW_NORMAL, u"Hello, World"},
                        {u"Times New Roman", 22, FW_BOLD, u"Quality jig"},
                        {u"Courier New", -13, FW_NORMAL, u"{[|]} 0123"},
                        {u"MS Sans Serif", -11, FW_NORMAL, u"gypsy quilt"}};
  for (const Case& k : cases) {
    Canvas c(240, 50);
    HFONT f = font(k.height, k.face, k.weight);
    SelectObject(c.dc, f);
    // In opaque mode the cell itself would be painted, and the test is about the glyphs alone.
    SetBkMode(c.dc, TRANSPARENT);
    const int n = int(std::u16string(k.text).size());
    SIZE ext{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, k.text, n, &ext));
    ASSERT_TRUE(TextOutW(c.dc, 10, 5, k.text, n));
    Ink ink = ink_of(c, RGB(255, 255, 255));
    ASSERT_TRUE(ink.any()) << utf16_to_utf8(k.text);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 5);
    // The extent is the sum of the advances; a last glyph such as 't' may reach one pixel past its own.
    EXPECT_LE(ink.right, 10 + ext.cx + 1) << utf16_to_utf8(k.text);
    EXPECT_LE(ink.bottom, 5 + ext.cy) << utf16_to_utf8(k.text);
    // The lower bound catches an extent much too large, which the checks above would let pass.
    EXPECT_GT(ink.right - ink.left, ext.cx * 3 / 4) << "the ink spans most of the extent";
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
}

// Draws the same word three times: smoothed over black, without smoothing, and smoothed in opaque
// mode. The canvas is painted black again before each new drawing, since leftovers would be
// counted as ink.
TEST(GdiText, GlyphsAreAntialiasedInTheTextColourAndOpaqueModeFillsTheCell) {
  Canvas c(120, 30, RGB(0, 0, 0));
  HFONT f = font(-18, u"Arial");
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, RGB(255, 0, 0));
  TextOutW(c.dc, 2, 2, u"Rag", 3);
  int partial = 0, full = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      COLORREF p = c.at(x, y);
      // A COLORREF keeps red in its lowest byte, so the mask picks out blue and green. Red text
      // blended over black must leave both at 0.
      EXPECT_EQ(p & 0xFFFF00, 0u) << "only shades of the text colour over black";
      // A red of 255 is a pixel the glyph covers fully; a value between 0 and 255 is an edge mixed
      // with the black behind it.
      if (GetRValue(p) == 255) ++full;
      else if (GetRValue(p) > 0) ++partial;
    }
  EXPECT_GT(full, 10);
  EXPECT_GT(partial, 10) << "edges are blended";
  // The same text without antialiasing has only full pixels.
  HFONT sharp = font(-18, u"Arial", FW_NORMAL, NONANTIALIASED_QUALITY);
  SelectObject(c.dc, sharp);
  RECT all{0, 0, c.w, c.h};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  TextOutW(c.dc, 2, 2, u"Rag", 3);
  // Black and pure red together must account for all 120 * 30 = 3600 pixels, which leaves no room
  // for a blended one.
  EXPECT_EQ(c.count(RGB(0, 0, 0)) + c.count(RGB(255, 0, 0)), c.w * c.h);

  // Opaque mode paints the whole text cell in the background colour first.
  SelectObject(c.dc, f);
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  SIZE ext{};
  GetTextExtentPoint32W(c.dc, u"Rag", 3, &ext);
  TextOutW(c.dc, 5, 3, u"Rag", 3);
  // Measured against black, so the blue cell counts as ink along with the letters on it. The box
  // must equal the text's extent moved to (5, 3).
  Ink ink = ink_of(c, RGB(0, 0, 0));
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.top, 3);
  EXPECT_EQ(ink.right, 5 + ext.cx);
  EXPECT_EQ(ink.bottom, 3 + ext.cy);
  EXPECT_EQ(ink.pixels, ext.cx * ext.cy) << "no hole in the cell";
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteObject(sharp);
}

// Checks the filled and clipped rectangle of ExtTextOutW first, and then, on a second canvas, the
// spacing given by the caller.
TEST(GdiText, ExtTextOutOpaqueRectangleAndClipping) {
  Canvas c(100, 30);
  HFONT f = font(-20, u"Arial");
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  SetBkColor(c.dc, RGB(0, 255, 0));
  // The text starts at row 4, one above the rectangle's top, so without clipping it could draw
  // outside the rectangle.
  const RECT rc{10, 5, 30, 25};
  // The rectangle is filled whatever the background mode; the clipped text stays inside it.
  ASSERT_TRUE(ExtTextOutW(c.dc, 12, 4, ETO_OPAQUE | ETO_CLIPPED, &rc, u"WWWW", 4, nullptr));
  Ink ink = ink_of(c, RGB(255, 255, 255));
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 30);
  EXPECT_EQ(ink.bottom, 25);
  // The rectangle has 400 pixels; fewer than that are still green because letters cover some of
  // them.
  EXPECT_LT(c.count(RGB(0, 255, 0)), 20 * 20) << "text is drawn over the fill";
  // Given advances place each character.
  Canvas d(100, 30);
  SelectObject(d.dc, f);
  SetBkMode(d.dc, TRANSPARENT);
  // The letters start at x = 0, 30 and 60, much further apart than the narrow 'l' needs.
  const INT dx[3] = {30, 30, 30};
  ExtTextOutW(d.dc, 0, 0, 0, nullptr, u"lll", 3, dx);
  // Notes for each column whether it has ink in any row, so that strokes can be counted as runs of
  // columns.
  std::vector<bool> inked(size_t(d.w), false);
  for (int x = 0; x < d.w; ++x)
    for (int y = 0; y < d.h; ++y) inked[size_t(x)] = inked[size_t(x)] || d.at(x, y) != RGB(255, 255, 255);
  int columns = 0;
  // A column counts only if it is inked and its left neighbour is not, so a stroke several pixels
  // wide still counts once.
  for (int x = 0; x < d.w; ++x) columns += inked[size_t(x)] && (x == 0 || !inked[size_t(x) - 1]);
  EXPECT_EQ(columns, 3) << "three separate strokes";
  // Dividing by the advance gives the slot of a pixel: the first ink lies in slot 0 and the last
  // in slot 2. The right edge is exclusive, hence the 1 taken off below.
  EXPECT_EQ(ink_of(d, RGB(255, 255, 255)).left / 30, 0);
  EXPECT_EQ((ink_of(d, RGB(255, 255, 255)).right - 1) / 30, 2);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(d.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// Draws around one reference point in the middle of the canvas and checks on which side of it the
// ink lies. The sample text has no descenders, so the bottom of its ink is the baseline.
TEST(GdiText, AlignmentPlacesTheReferencePoint) {
  const int X = 100, Y = 30;
  struct Case { UINT align; const char* name; };
  for (Case k : {Case{TA_LEFT | TA_TOP, "left top"}, Case{TA_RIGHT | TA_BASELINE, "right baseline"},
                 Case{TA_CENTER | TA_BOTTOM, "centre bottom"}}) {
    Canvas c(200, 60);
    HFONT f = font(-16, u"Arial");
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextAlign(c.dc, k.align);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    SIZE ext{};
    GetTextExtentPoint32W(c.dc, u"HHxH", 4, &ext);
    TextOutW(c.dc, X, Y, u"HHxH", 4);
    Ink ink = ink_of(c, RGB(255, 255, 255));
    ASSERT_TRUE(ink.any()) << k.name;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole value is compared first; testing the
    // TA_RIGHT bit alone would also accept centred text. The tolerance allows for the blank
    // margins of the first and last letters.
    if ((k.align & TA_CENTER) == TA_CENTER) EXPECT_NEAR((ink.left + ink.right) / 2.0, X, 2.0) << k.name;
    else if (k.align & TA_RIGHT) EXPECT_LE(ink.right, X) << k.name;
    else EXPECT_GE(ink.left, X) << k.name;
    // TA_BASELINE likewise contains the bit of TA_BOTTOM and has to be tested before it. With the
    // bottom at Y the baseline is one descent higher, and with the top at Y it is one ascent
    // lower.
    if ((k.align & TA_BASELINE) == TA_BASELINE) EXPECT_EQ(ink.bottom, Y) << k.name << ": capitals sit on the baseline";
    else if (k.align & TA_BOTTOM) EXPECT_EQ(ink.bottom, Y - tm.tmDescent) << k.name;
    else EXPECT_EQ(ink.bottom, Y + tm.tmAscent) << k.name;
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
}

// Holds what DT_CALCRECT reports against the font's metrics and against a real drawing, for a
// single line, for broken lines and for prefix marks.
TEST(GdiDrawText, CalcRectMeasuresWhatIsDrawn) {
  Canvas c(200, 120);
  HFONT f = font(-14, u"Arial");
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  TEXTMETRICW tm{};
  GetTextMetricsW(c.dc, &tm);
  SIZE ext{};
  GetTextExtentPoint32W(c.dc, u"Open file", 9, &ext);

  // The rectangle starts empty, so its width and height afterwards come from the measurement
  // alone.
  RECT one{10, 10, 10, 10};
  EXPECT_EQ(DrawTextW(c.dc, u"Open file", -1, &one, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(one.right - one.left, ext.cx);
  EXPECT_EQ(one.bottom - one.top, tm.tmHeight);
  EXPECT_EQ(c.count(RGB(255, 255, 255)), c.w * c.h) << "measuring draws nothing";

  // Word breaking: each line fits the width and the lines are counted in the height.
  const char16_t* text = u"The quick brown fox jumps over the lazy dog";
  // The width of 80 is the limit for breaking lines, while the bottom of 10 is only a start value
  // that the call replaces.
  RECT wrap{10, 10, 90, 10};
  int h = DrawTextW(c.dc, text, -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GE(h, 3 * tm.tmHeight);
  // The height is a whole number of lines, without extra space between them.
  EXPECT_EQ(h % tm.tmHeight, 0);
  EXPECT_LE(wrap.right, 90);
  EXPECT_EQ(wrap.bottom, 10 + h);
  // Tall enough that no line is clipped, so the ink can be compared with the measured rectangle.
  RECT draw{10, 10, 90, 200};
  EXPECT_EQ(DrawTextW(c.dc, text, -1, &draw, DT_WORDBREAK), h);
  Ink ink = ink_of(c, RGB(255, 255, 255));
  EXPECT_GE(ink.left, wrap.left);
  EXPECT_LE(ink.right, wrap.right);
  EXPECT_LE(ink.bottom, wrap.bottom);
  EXPECT_GT(ink.bottom, wrap.bottom - tm.tmHeight) << "the last line is used";

  // '&' marks the next character and is not shown, unless prefixes are off.
  SIZE file{}, amp{};
  GetTextExtentPoint32W(c.dc, u"File", 4, &file);
  GetTextExtentPoint32W(c.dc, u"&File", 5, &amp);
  RECT p1{0, 0, 0, 0}, p2{0, 0, 0, 0}, p3{0, 0, 0, 0};
  DrawTextW(c.dc, u"&File", -1, &p1, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(c.dc, u"&File", -1, &p2, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // A doubled '&' shows as a single one, so this text is as wide as "&File" with prefixes off.
  DrawTextW(c.dc, u"&&File", -1, &p3, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(p1.right, file.cx);
  EXPECT_EQ(p2.right, amp.cx);
  EXPECT_EQ(p3.right, amp.cx);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// Covers three ways to place a line in a rectangle: centred in it, cut or shortened to its width,
// and left to run past it.
TEST(GdiDrawText, CentringClippingAndEllipsis) {
  Canvas c(200, 40);
  HFONT f = font(-14, u"Arial");
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  RECT r{20, 0, 180, 40};
  DrawTextW(c.dc, u"Centre", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  Ink ink = ink_of(c, RGB(255, 255, 255));
  // The blank space on the left must match that on the right. The vertical check is looser because
  // the line's cell is centred, and the ink does not fill the cell evenly.
  EXPECT_NEAR(ink.left - 20, 180 - ink.right, 2);
  EXPECT_NEAR(ink.top, 40 - ink.bottom, 4);

  const char16_t* longText = u"A rather long caption that cannot fit";
  // The first pass relies on the default clipping. The second turns clipping off, so only the
  // ellipsis can keep the text within the rectangle.
  for (UINT extra : {UINT(0), UINT(DT_END_ELLIPSIS | DT_NOCLIP)}) {
    Canvas d(300, 30);
    SelectObject(d.dc, f);
    SetBkMode(d.dc, TRANSPARENT);
    RECT box{10, 5, 90, 25};
    DrawTextW(d.dc, longText, -1, &box, DT_SINGLELINE | extra);
    Ink k = ink_of(d, RGB(255, 255, 255));
    EXPECT_LE(k.right, 90) << "cut at the rectangle, or shortened to fit it: " << extra;
    // Ink close to the right edge shows that the text was not cut much shorter than necessary.
    EXPECT_GT(k.right, 80) << extra;
    SelectObject(d.dc, GetStockObject(SYSTEM_FONT));
  }
  // Without clipping or ellipsis the text runs on past the rectangle.
  Canvas e(300, 30);
  SelectObject(e.dc, f);
  RECT box{10, 5, 90, 25};
  DrawTextW(e.dc, longText, -1, &box, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(ink_of(e, RGB(255, 255, 255)).right, 150);
  SelectObject(e.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace

// Draws the same string as normal, as disabled and as plain text on three canvases, so the results
// can be compared pixel by pixel. The text travels in the LPARAM, and a length of 0 means that it
// ends at its null.
TEST(GdiText, DrawStateGreysDisabledTextAndHidesPrefixMarks) {
  Canvas normal(80, 24), disabled(80, 24), plain(80, 24);
  SelectObject(normal.dc, GetStockObject(DEFAULT_GUI_FONT));
  SelectObject(disabled.dc, GetStockObject(DEFAULT_GUI_FONT));
  SelectObject(plain.dc, GetStockObject(DEFAULT_GUI_FONT));
  const WCHAR* text = u"&Open";
  ASSERT_TRUE(DrawStateW(normal.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2, 0, 0, DST_PREFIXTEXT | DSS_NORMAL));
  ASSERT_TRUE(DrawStateW(disabled.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2, 0, 0, DST_PREFIXTEXT | DSS_DISABLED));
  ASSERT_TRUE(DrawStateW(plain.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2, 0, 0, DST_TEXT));
  int black = 0, shadow = 0, highlight = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) {
      // The comparisons give 0 or 1, so adding them counts the matching pixels.
      black += normal.at(x, y) == RGB(0, 0, 0);
      shadow += disabled.at(x, y) == GetSysColor(COLOR_BTNSHADOW);
      highlight += disabled.at(x, y) == GetSysColor(COLOR_BTNHIGHLIGHT);
      // Disabled text must not leave a single black pixel, not even where its two colours meet.
      EXPECT_NE(disabled.at(x, y), RGB(0, 0, 0));
    }
  EXPECT_GT(black, 10);
  EXPECT_GT(shadow, 10);
  EXPECT_GT(highlight, 0);
  // With prefix processing the '&' takes no room; as plain text it is drawn.
  SIZE withMark{}, without{};
  GetTextExtentPoint32W(plain.dc, u"&Open", 5, &withMark);
  GetTextExtentPoint32W(plain.dc, u"Open", 4, &without);
  // Returns the last inked column, or -1 for a blank canvas. Unlike Ink it gives the column
  // itself, not one past it.
  auto rightmost_ink = [](const Canvas& c) {
    int right = -1;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if (c.at(x, y) != RGB(255, 255, 255)) right = std::max(right, x);
    return right;
  };
  EXPECT_GT(rightmost_ink(plain), rightmost_ink(normal));
}

// A line too wide ends in "..." cut to fit; with DT_MODIFYSTRING the shortened line is written back
// into the caller's text, never past the characters the text had.
TEST(GdiText, WordEllipsisShortensAndWritesBackWithinTheText) {
  Canvas c(200, 40);
  SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
  const std::u16string caption = u"A caption much too long for its button";
  // A copy is needed because the call writes into the text. It has no spare room, so 38 characters
  // and the null make 39 elements.
  std::vector<WCHAR> exact(caption.begin(), caption.end());
  exact.push_back(0);  // the text with its end and not one character more
  RECT r{0, 0, 60, 20};
  // DT_CALCRECT keeps the call from drawing, but the shortened text is still written back.
  DrawTextW(c.dc, exact.data(), -1, &r, DT_WORD_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT | DT_CENTER);
  const std::u16string shortened(exact.data());
  ASSERT_GT(shortened.size(), 3u);
  EXPECT_LT(shortened.size(), caption.size());
  EXPECT_EQ(shortened.substr(shortened.size() - 3), u"...");
  // What stands before the dots must be the unchanged beginning of the caption.
  EXPECT_EQ(caption.compare(0, shortened.size() - 3, shortened, 0, shortened.size() - 3), 0);
  EXPECT_LE(r.right, 60);

  // Two characters in no room: "..." does not fit the text's two places, which keep "..".
  std::vector<WCHAR> two = {u'a', u'b'};
  RECT none{0, 0, 0, 20};
  DrawTextW(c.dc, two.data(), 2, &none, DT_WORD_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
  EXPECT_EQ(std::u16string(two.begin(), two.end()), u"..");
  // The same with the text's end: the end stays where it was, the character after it untouched.
  std::vector<WCHAR> ended = {u'a', u'b', 0, u'Z'};
  RECT none2{0, 0, 0, 20};
  DrawTextW(c.dc, ended.data(), -1, &none2, DT_WORD_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
  EXPECT_EQ(ended, (std::vector<WCHAR>{u'.', u'.', 0, u'Z'}));
  // Without DT_MODIFYSTRING the text stays as it was.
  std::vector<WCHAR> kept(caption.begin(), caption.end());
  kept.push_back(0);
  RECT narrow{0, 0, 60, 20};
  DrawTextW(c.dc, kept.data(), -1, &narrow, DT_WORD_ELLIPSIS | DT_CALCRECT);
  EXPECT_EQ(std::u16string(kept.data()), caption);
  // The measured width is that of the shortened line even though the caller's text still holds the
  // full caption.
  EXPECT_LE(narrow.right, 60);
}
