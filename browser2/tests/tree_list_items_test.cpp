// The tree list's records: item states and boxes, text slots, column formats, widths and tracking,
// and the off-screen DC.
#include <browser2/TreeListCtrl.h>
#include <gtest/gtest.h>

// Checks the tree list's item and column records and its drawing DC directly, without creating a
// control or a parent window. Each test builds its own objects, so no state passes between tests
// and their order is free. Items and columns are driven through their setters and read back as
// flag words, box values, widths or DrawText flags. The DC tests compare pixels or handles before
// and after a CTreeListDC goes out of scope, because its destruction is what finishes the drawing.
TEST(TreeListItem, ExpandingMarksExpandedOnceAndForgettingItCollapses) {
  CTreeListItem item(2);
  EXPECT_EQ(item.GetState(), 0x02020030u);
  item.SetState(TLIS_EXPANDED, 0);
  // Setting TLIS_EXPANDED adds two bits, 0x30 to 0x36: 0x02 for expanded and 0x04 for expanded
  // once. Collapsing takes away only 0x02, so 0x34 still remembers the opening.
  EXPECT_EQ(item.GetState(), 0x02020036u);
  item.SetState(0, TLIS_EXPANDED);
  EXPECT_EQ(item.GetState(), 0x02020034u);
  item.SetState(0, TLIS_EXPANDEDONCE);
  EXPECT_EQ(item.GetState(), 0x02020030u);
  item.SetState(TLIS_EXPANDED, 0);
  item.SetState(0, TLIS_EXPANDEDONCE);  // forgetting also collapses
  EXPECT_EQ(item.GetState(TLIS_EXPANDED | TLIS_EXPANDEDONCE), 0u);
  item.SetState(TLIS_BOLD, TLIS_BOLD);  // a bit in both is removed
  EXPECT_EQ(item.GetState(TLIS_BOLD), 0u);
}

// Each box is a pair of bits, one per half of its mask. Both bits together read as 2, the checked
// bit alone as 1, and the unchecked bit alone as 0. SetCheck and SetLock must therefore clear the
// opposite bit as well as set their own.
TEST(TreeListItem, BoxesAreThreeValued) {
  CTreeListItem item(1);
  EXPECT_EQ(item.GetCheck(), 0);
  EXPECT_EQ(item.GetLock(), 0);
  item.SetState(TLIS_CHECKMASK | TLIS_LOCKMASK, 0);
  EXPECT_EQ(item.GetCheck(), 2);
  EXPECT_EQ(item.GetLock(), 2);
  item.SetCheck(TRUE);
  EXPECT_EQ(item.GetState(TLIS_CHECKMASK), DWORD(TLIS_CHECKED));
  EXPECT_EQ(item.GetCheck(), 1);
  item.SetLock(FALSE);
  EXPECT_EQ(item.GetState(TLIS_LOCKMASK), DWORD(TLIS_UNLOCKED));
  EXPECT_EQ(item.GetLock(), 0);
  item.SetState(0, TLIS_CHECKMASK);  // neither half: unchecked
  EXPECT_EQ(item.GetCheck(), 0);
}

TEST(TreeListItem, TextSlotsStopAtTheirCountAndRefuseNegativeColumns) {
  CTreeListItem item(2);
  EXPECT_TRUE(item.SetText(u"a", 0));
  EXPECT_TRUE(item.SetText(u"b", 1));
  EXPECT_FALSE(item.SetText(u"c", 2));
  EXPECT_EQ(std::u16string(item.GetText(1)), u"b");
  EXPECT_EQ(item.GetText(2), nullptr);
  bool thrown = false;
  try {
    // A column past the end quietly gives nullptr, but a negative one throws. The exception
    // arrives as a pointer, so the handler has to release it with Delete().
    item.GetText(-1);
  } catch (CInvalidArgException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

// The limits are settled before the width: with 10, 20, 15 the maximum first rises to 20, then the
// width is lifted to 20.
TEST(TreeListColumnInfo, WidthsAreClampedInOrder) {
  struct Case {
    int width, min, max;
    int wantWidth, wantMin, wantMax;
  } cases[] = {
      {10, 20, 15, 20, 20, 20},  // max below min rises to min
      {-5, -1, 0, 0, 0, 0},      // nothing negative
      {500, 0, 300, 300, 0, 300},
      {50, 0, 0, 50, 0, 0},  // max 0: no maximum
  };
  for (const Case& c : cases) {
    CTreeListColumnInfo info;
    // On a fresh record the result is 0 even when the width becomes 300, so it is not the new
    // width.
    EXPECT_EQ(info.SetWidth(c.width, c.min, c.max), 0);
    EXPECT_EQ(info.GetWidth(), c.wantWidth) << c.width;
    EXPECT_EQ(info.GetMinWidth(), c.wantMin) << c.width;
    EXPECT_EQ(info.GetMaxWidth(), c.wantMax) << c.width;
  }
}

TEST(TreeListColumnInfo, TrackingFollowsTheMouseWithinTheLimits) {
  CTreeListColumnInfo info;
  info.SetWidth(100, 40, 0);
  info.BeginTrack(50);
  info.DoTrack(20);
  // The width moves by the distance from the starting position: 100 + (20 - 50) = 70.
  EXPECT_EQ(info.GetWidth(), 70);
  info.DoTrack(-100);
  EXPECT_EQ(info.GetWidth(), 40);
  info.SetWidth(100, 40, 120);
  info.BeginTrack(50);
  info.EndTrack(500);
  // 100 + (500 - 50) = 550 is cut to the maximum of 120. Ending the drag also clears the stored
  // start width and position.
  EXPECT_EQ(info.GetWidth(), 120);
  EXPECT_EQ(info.m_nTrackWidth, 0);
  EXPECT_EQ(info.m_nTrackPos, 0);
}

// Left-aligned text and captions also get DT_WORD_ELLIPSIS; centred and right-aligned ones do not.
// A format of 0 falls back to the same flags as TLF_DEFAULT.
TEST(TreeListColumnInfo, FormatsGiveTheirDrawTextFlags) {
  struct Case {
    DWORD format;
    UINT text, caption;
  } cases[] = {
      {TLF_DEFAULT, DT_SINGLELINE | DT_LEFT | DT_WORD_ELLIPSIS | DT_VCENTER, DT_SINGLELINE | DT_CENTER | DT_VCENTER},
      {TLF_TEXT_RIGHT | TLF_TEXT_BOTTOM | TLF_CAPTION_LEFT | TLF_CAPTION_TOP, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM,
       DT_SINGLELINE | DT_LEFT | DT_WORD_ELLIPSIS | DT_TOP},
      {TLF_TEXT_CENTER | TLF_TEXT_TOP | TLF_CAPTION_RIGHT | TLF_CAPTION_BOTTOM, DT_SINGLELINE | DT_CENTER | DT_TOP,
       DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
      {0, DT_SINGLELINE | DT_LEFT | DT_WORD_ELLIPSIS | DT_VCENTER, DT_SINGLELINE | DT_CENTER | DT_VCENTER},
  };
  for (const Case& c : cases) {
    CTreeListColumnInfo info;
    info.m_dwFormat = c.format;
    EXPECT_EQ(info.GetTextFormat(), c.text) << std::hex << c.format;
    EXPECT_EQ(info.GetCaptionFormat(), c.caption) << std::hex << c.format;
  }
  CTreeListColumnInfo info;
  // The first argument is added and the second removed; the result is the format from before the
  // change.
  EXPECT_EQ(info.SetFormat(TLF_HIDDEN, TLF_CAPTION_TEXT), DWORD(TLF_DEFAULT));
  EXPECT_EQ(info.GetFormat(), DWORD((TLF_DEFAULT | TLF_HIDDEN) & ~TLF_CAPTION_TEXT));
}

TEST(TreeListDC, DrawsOffScreenAndCopiesTheClipBoxOnce) {
  CDC target;
  ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
  CBitmap surface;
  ASSERT_TRUE(surface.CreateBitmap(40, 30, 1, 32, nullptr));
  // A bitmap cannot be deleted while selected into a DC, and surface is destroyed before target,
  // so the old bitmap is kept to be put back at the end.
  HGDIOBJ old = ::SelectObject(target.m_hDC, surface.GetSafeHandle());
  target.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 0));
  ::IntersectClipRect(target.m_hDC, 10, 5, 30, 25);
  {
    CTreeListDC dc(&target);
    EXPECT_TRUE(dc.m_rect.left == 10 && dc.m_rect.top == 5 && dc.m_rect.right == 30 && dc.m_rect.bottom == 25);
    // Drawing uses the target's coordinates; nothing reaches the target before the copy.
    dc.FillSolidRect(0, 0, 40, 30, RGB(0, 200, 0));
    // This point lies inside the clip box, so black here shows that the fill is still held off
    // screen.
    EXPECT_EQ(target.GetPixel(15, 10), RGB(0, 0, 0));
  }
  ::SelectClipRgn(target.m_hDC, nullptr);
  EXPECT_EQ(target.GetPixel(10, 5), RGB(0, 200, 0));
  // The clip box excludes its right and bottom edges, so (29, 24) is the last pixel copied and x =
  // 30 is already outside.
  EXPECT_EQ(target.GetPixel(29, 24), RGB(0, 200, 0));
  EXPECT_EQ(target.GetPixel(9, 5), RGB(0, 0, 0));  // outside the clip box
  EXPECT_EQ(target.GetPixel(30, 24), RGB(0, 0, 0));
  ::SelectObject(target.m_hDC, old);
}

TEST(TreeListDC, DrawsStraightOnAPrinter) {
  CDC printer;
  ASSERT_TRUE(printer.Attach(ovw_create_printer_dc(0)));
  // The flag has to be up before the CTreeListDC is built, since the test expects its constructor
  // to choose direct drawing, with no bitmap.
  printer.m_bPrinting = TRUE;
  {
    CTreeListDC dc(&printer);
    EXPECT_TRUE(dc.m_bPrint);
    // A CDC deletes the handle it holds when destroyed, so CTreeListDC must let go of this shared
    // one first.
    EXPECT_EQ(dc.m_hDC, printer.m_hDC);  // the printer's own handles
    EXPECT_EQ(dc.m_bitmap.GetSafeHandle(), nullptr);
  }
  // The shared handle is the printer's still.
  EXPECT_NE(GetDeviceCaps(printer.m_hDC, HORZRES), 0);
}
