// The extended combo box: entries with indentation, images and data beside their text, kept in step
// with the combo box's own insertions, deletions and selection.
#include "win32/combo_box_ex.h"
#include "win32/commctrl.h"
#include "win32/user.h"
#include "ov_test_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds no behaviour of its own, so what the tests see comes from the combo box.
LRESULT CALLBACK owner_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

// Gives each test a fresh, empty extended combo box in its own owner window. insert and get wrap
// the item messages, so a test can compare whole entries.
struct ComboEx : ::testing::Test {
  HWND owner = nullptr;
  HWND combo = nullptr;
  void SetUp() override {
    // The common controls have to be set up before a window of one of their classes is created.
    InitCommonControls();
    owner = ov_test_owner_window(u"OvComboExOwner", owner_proc, WS_OVERLAPPEDWINDOW, 300, 200);
    combo = CreateWindowExW(0, WC_COMBOBOXEXW, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 200, 200, owner,
                            reinterpret_cast<HMENU>(intptr_t(7)), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
  }
  // Destroying the owner takes its child, the combo box, with it.
  void TearDown() override { DestroyWindow(owner); }

  // Returns the index the entry received; -1 as the place appends it at the end.
  int insert(int at, const char16_t* text, int indent, int image, LPARAM data) {
    COMBOBOXEXITEMW item{};
    // The mask tells the control which fields of the item count; a field set without its flag
    // would be ignored.
    item.mask = CBEIF_TEXT | CBEIF_INDENT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text);
    item.iIndent = indent;
    // Both images get one number, so a test gives a single value and get reads it back from two
    // fields.
    item.iImage = item.iSelectedImage = image;
    item.lParam = data;
    return int(SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  }
  struct Got {
    std::u16string text;
    int indent, image, selected;
    LPARAM data;
  };
  Got get(int at) {
    char16_t buf[64] = {};
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT | CBEIF_INDENT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = at;
    item.pszText = buf;
    item.cchTextMax = 64;
    // Fails without returning, because the ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    return {buf, item.iIndent, item.iImage, item.iSelectedImage, item.lParam};
  }
};

TEST_F(ComboEx, InsertedEntriesKeepIndentImagesAndDataInTheirPlaces) {
  EXPECT_EQ(insert(-1, u"Desktop", 0, 0, 0), 0);
  EXPECT_EQ(insert(-1, u"Deep", 2, 2, 30), 1);
  EXPECT_EQ(insert(1, u"Middle", 1, 1, 20), 1);  // before "Deep": its look moves along with it
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  // No image column is needed: each entry was inserted with its image equal to its indent, and the
  // loop compares both with that number.
  const struct {
    int at;
    const char16_t* text;
    int indent;
    LPARAM data;
  } want[] = {{0, u"Desktop", 0, 0}, {1, u"Middle", 1, 20}, {2, u"Deep", 2, 30}};
  // Had indent, images or data stayed at their old index when "Middle" went in, row 2 would show
  // "Deep" with another entry's values.
  for (const auto& w : want) {
    Got g = get(w.at);
    EXPECT_EQ(g.text, w.text);
    EXPECT_EQ(g.indent, w.indent) << w.at;
    EXPECT_EQ(g.image, w.indent);
    EXPECT_EQ(g.selected, w.indent);
    EXPECT_EQ(g.data, w.data);
  }
  // Deleting the middle entry moves the deep one's look up with its text.
  SendMessageW(combo, CBEM_DELETEITEM, 1, 0);
  EXPECT_EQ(get(1).text, u"Deep");
  EXPECT_EQ(get(1).indent, 2);
  // Item -1 is the selection.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(get(-1).text, u"Deep");
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  // After the reset, numbering starts from 0 again.
  EXPECT_EQ(insert(-1, u"Again", 0, 0, 0), 0);
  EXPECT_EQ(get(0).indent, 0);
}

TEST_F(ComboEx, TextIsCutToTheCallersBufferAndBadIndexesFail) {
  insert(-1, u"Recycle Bin", 1, 3, 0);
  // Five units hold four characters and the terminator, so "Recycle Bin" comes back as "Recy", and
  // the call still succeeds.
  char16_t buf[5] = {};
  COMBOBOXEXITEMW item{};
  item.mask = CBEIF_TEXT;
  item.pszText = buf;
  item.cchTextMax = 5;
  EXPECT_TRUE(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(buf), u"Recy");
  // One past the end, as the box holds a single entry at index 0.
  item.iItem = 1;
  EXPECT_FALSE(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  item.iItem = -1;  // nothing selected
  EXPECT_FALSE(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

TEST_F(ComboEx, ImageListIsSwappedAndAnswered) {
  HIMAGELIST a = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 20);
  HIMAGELIST b = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 20);
  // Setting a list answers with the one it replaces: 0 the first time, then a once b takes its
  // place.
  EXPECT_EQ(SendMessageW(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(a)), 0);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(b))), a);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(combo, CBEM_GETIMAGELIST, 0, 0)), b);
  // The test created both lists and destroys them itself, including the one the control handed
  // back.
  ImageList_Destroy(a);
  ImageList_Destroy(b);
}

}  // namespace
