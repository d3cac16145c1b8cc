// The editable folder list in a dialog driven by the scriptable user: new entries, editing in
// place with Enter, Escape and an emptied text, the browse button and the folder browser, the
// in-place controls' reports, moving entries with their item data, dragging, the button bar's
// glyphs and tooltips.
#include <gtest/gtest.h>
#include <nkt/list_box_ex.h>
#include <nkt/list_box_glyphs.h>
#include <win32/gdi.h>
#include <win32/image_files.h>
#include <win32/user_script.h>

#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <string>
#include <vector>

namespace {

// The folder list, writing down every report of its in-place controls before handling it.
class HeardList : public CNKTDirectoryListBox {
 public:
  struct Heard {
    HWND sender;
    int code;
    INT_PTR param;
  };
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == NKTInPlaceControlMessage() && lParam) {
      const auto* r = reinterpret_cast<const NKTInPlaceReport*>(lParam);
      heard.push_back({r->sender, r->code, r->param});
    }
    return CNKTDirectoryListBox::WindowProc(message, wParam, lParam);
  }
  std::vector<Heard> heard;
};

// The dialog of template 350: the bar 1201 over the list 1202, and an edit 1203.
class FolderDialog : public CDialog {
 public:
  FolderDialog() : CDialog(350U) {}
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 1201, bar);
    DDX_Control(dx, 1202, list);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    bar.SetListBox(&list);
    for (const auto& [text, data] : entries) {
      const int at = list.AddString(text.c_str());
      list.SendMessage(LB_SETITEMDATA, WPARAM(at), LPARAM(data));
    }
    return TRUE;
  }
  std::vector<std::u16string> texts() const {
    std::vector<std::u16string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
      CString t;
      list.GetText(i, t);
      out.push_back(t.str());
    }
    return out;
  }
  std::vector<std::pair<std::u16string, DWORD_PTR>> entries;
  CListBoxExBuddy bar;
  HeardList list;
};

// The bar is 300 pixels wide and 24 high: the buttons lie at x 212 + 22 i, y 2 to 22.
POINT button_centre(int i) { return POINT{212 + 22 * i + 11, 12}; }

class FolderList : public testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryW(u"nkttestdialogs");
    ASSERT_NE(m_module, nullptr);
    m_saved = AfxGetResourceHandle();
    AfxSetResourceHandle(m_module);
    m_savedInstance = AfxGetModuleState()->m_hCurrentInstanceHandle;
    AfxGetModuleState()->m_hCurrentInstanceHandle = m_module;
    ovw::script_clear();
  }
  void TearDown() override {
    AfxGetModuleState()->m_hCurrentInstanceHandle = m_savedInstance;
    AfxSetResourceHandle(m_saved);
    ovw::script_clear();
  }
  static void press_bar(int button) {
    const POINT p = button_centre(button);
    ovw::script_pointer_click(ovw::at_control(1201, p.x, p.y));
  }
  HMODULE m_module = nullptr;
  HINSTANCE m_saved = nullptr, m_savedInstance = nullptr;
};

using Texts = std::vector<std::u16string>;

}  // namespace

// New opens the edit on a new empty entry: Escape takes it away again, a typed name and Enter
// keep it, and emptying an existing entry's text removes it on Enter as on Escape.
TEST_F(FolderList, NewEntriesAndEmptiedTexts) {
  FolderDialog dialog;
  dialog.entries = {{u"C:\\Old", 7}, {u"C:\\Other", 8}};
  std::vector<Texts> seen;
  std::vector<int> editing;
  auto look = [&] {
    ovw::script_look([&](HWND) {
      seen.push_back(dialog.texts());
      editing.push_back(dialog.list.GetEditingIndex());
    });
  };
  press_bar(0);
  look();
  ovw::script_key(VK_ESCAPE);
  look();
  press_bar(0);
  ovw::script_type(1, u"C:\\Maps");
  ovw::script_key(VK_RETURN);
  look();
  // The first entry emptied and committed with Enter, then the (new) first with Escape.
  ovw::script_look([&](HWND) { dialog.list.BeginEdit(0); });
  ovw::script_key(VK_DELETE);  // the whole text is selected when the edit opens
  ovw::script_key(VK_RETURN);
  look();
  ovw::script_look([&](HWND) { dialog.list.BeginEdit(0); });
  ovw::script_key(VK_DELETE);
  ovw::script_key(VK_ESCAPE);
  look();
  dialog.DoModal();
  EXPECT_EQ(ovw::script_pending(), 0u);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], (Texts{u"C:\\Old", u"C:\\Other", u""}));
  EXPECT_EQ(editing[0], 2);
  EXPECT_EQ(seen[1], (Texts{u"C:\\Old", u"C:\\Other"}));
  EXPECT_EQ(editing[1], -1);
  EXPECT_EQ(seen[2], (Texts{u"C:\\Old", u"C:\\Other", u"C:\\Maps"}));
  EXPECT_EQ(editing[2], -1);
  EXPECT_EQ(seen[3], (Texts{u"C:\\Other", u"C:\\Maps"}));
  EXPECT_EQ(seen[4], (Texts{u"C:\\Maps"}));
}

// Escape in the edit is one key report; the browse button's click is the edit's focus loss to
// the button and the click, never the button's own focus loss; the chosen folder lands in the
// still open edit, and Enter commits it with the entry's item data.
TEST_F(FolderList, BrowseButtonAndReports) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Maps", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  FolderDialog dialog;
  dialog.entries = {{u"C:\\Old", 41}};
  std::vector<HeardList::Heard> afterEscape, afterClick;
  std::u16string editText;
  bool editOpen = false;
  RECT entry{}, edit{}, button{};
  HWND editWindow = nullptr, buttonWindow = nullptr;
  ovw::script_look([&](HWND) {
    editWindow = dialog.list.GetEditWindow();
    buttonWindow = dialog.list.GetButtonWindow();
    dialog.list.BeginEdit(0);
    dialog.list.heard.clear();
  });
  ovw::script_key(VK_ESCAPE);
  ovw::script_look([&](HWND) {
    afterEscape = dialog.list.heard;
    dialog.list.heard.clear();
    dialog.list.BeginEdit(0);
    dialog.list.SendMessage(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&entry));
    ::GetWindowRect(dialog.list.GetEditWindow(), &edit);
    ::GetWindowRect(dialog.list.GetButtonWindow(), &button);
    dialog.list.ScreenToClient(&edit);
    dialog.list.ScreenToClient(&button);
  });
  ovw::script_file_answer(u"C:\\Maps");
  ovw::script_pointer_click(ovw::at_control(2, 3, 3));
  ovw::script_look([&](HWND) {
    afterClick = dialog.list.heard;
    editOpen = ::IsWindowVisible(dialog.list.GetEditWindow()) && dialog.list.GetEditingIndex() == 0;
    WCHAR text[64] = {};
    ::GetWindowTextW(dialog.list.GetEditWindow(), text, 64);
    editText = text;
  });
  ovw::script_key(VK_RETURN);
  std::vector<std::u16string> texts;
  DWORD_PTR data = 0;
  ovw::script_look([&](HWND) {
    texts = dialog.texts();
    data = DWORD_PTR(dialog.list.SendMessage(LB_GETITEMDATA, 0));
  });
  dialog.DoModal();
  EXPECT_EQ(ovw::script_pending(), 0u);

  ASSERT_EQ(afterEscape.size(), 1u);
  EXPECT_EQ(afterEscape[0].code, NKT_IPC_KEY);
  EXPECT_EQ(afterEscape[0].param, 27);

  // The edit: 5 pixels in from the left, 30 short of the right, 2 taller each way; the button
  // fills the gap up to 5 pixels from the right.
  EXPECT_EQ(edit.left, entry.left + 5);
  EXPECT_EQ(edit.right, entry.right - 30);
  EXPECT_EQ(edit.top, entry.top - 2);
  EXPECT_EQ(edit.bottom, entry.bottom + 2);
  EXPECT_EQ(button.left, edit.right);
  EXPECT_EQ(button.right, entry.right - 5);

  ASSERT_EQ(afterClick.size(), 2u);
  EXPECT_EQ(afterClick[0].code, NKT_IPC_FOCUS_LOST);
  EXPECT_EQ(afterClick[0].sender, editWindow);
  EXPECT_EQ(reinterpret_cast<HWND>(afterClick[0].param), buttonWindow);
  EXPECT_EQ(afterClick[1].sender, buttonWindow);
  EXPECT_EQ(afterClick[1].code, NKT_IPC_CLICKED);
  EXPECT_EQ(afterClick[1].param, 2);
  EXPECT_TRUE(editOpen);
  EXPECT_EQ(editText, u"C:\\Maps");
  EXPECT_EQ(texts, (Texts{u"C:\\Maps"}));
  EXPECT_EQ(data, 41u);
}

// Moves keep each entry's item data with its text; Move Up on the first and Move Down on the last
// entry do nothing; Alt+Up without a selection moves nothing; Delete removes the selection; the
// marker data draws as "--- Last Item".
TEST_F(FolderList, MovesKeepItemData) {
  FolderDialog dialog;
  dialog.entries = {{u"A", 1}, {u"B", 2}, {u"C", NKT_LISTBOXEX_LAST_ITEM}};
  std::vector<std::vector<std::pair<std::u16string, DWORD_PTR>>> seen;
  auto record = [&] {
    std::vector<std::pair<std::u16string, DWORD_PTR>> now;
    const Texts t = dialog.texts();
    for (size_t i = 0; i < t.size(); ++i)
      now.emplace_back(t[i], DWORD_PTR(dialog.list.SendMessage(LB_GETITEMDATA, WPARAM(i))));
    seen.push_back(now);
  };
  ovw::script_look([&](HWND) {
    dialog.list.SendMessage(WM_SYSKEYDOWN, VK_UP, LPARAM(1) << 29);  // nothing selected yet
    record();
    dialog.list.SwapItems(0, 2);
    record();
    dialog.list.MoveUp(0);
    dialog.list.MoveDown(2);
    record();
  });
  ovw::script_pointer_click(ovw::at_control(1202, 20, 3));  // the first entry
  ovw::script_look([&](HWND) {
    dialog.list.SendMessage(WM_SYSKEYDOWN, VK_DOWN, LPARAM(1) << 29);
    record();
  });
  press_bar(2);  // Move Up
  ovw::script_look([&](HWND) { record(); });
  press_bar(1);  // Delete
  ovw::script_look([&](HWND) { record(); });
  dialog.DoModal();
  using Row = std::vector<std::pair<std::u16string, DWORD_PTR>>;
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], (Row{{u"A", 1}, {u"B", 2}, {u"C", NKT_LISTBOXEX_LAST_ITEM}}));
  EXPECT_EQ(seen[1], (Row{{u"C", NKT_LISTBOXEX_LAST_ITEM}, {u"B", 2}, {u"A", 1}}));
  EXPECT_EQ(seen[2], seen[1]);
  EXPECT_EQ(seen[3], (Row{{u"B", 2}, {u"C", NKT_LISTBOXEX_LAST_ITEM}, {u"A", 1}}));
  EXPECT_EQ(seen[4], seen[1]);
  EXPECT_EQ(seen[5], (Row{{u"B", 2}, {u"A", 1}}));
}

// The glyph strip: a 998-byte 16-colour bitmap of 88 x 20 as an outside reader sees it, loaded
// by the bar at that size; each button has its tooltip and the zone left of them none.
TEST_F(FolderList, GlyphStripAndTooltips) {
  const std::vector<uint8_t> file = NKTListButtonsBitmapFile();
  EXPECT_EQ(file.size(), 998u);
  ASSERT_TRUE(NKTWriteListButtonsBitmap(u"C:\\glyphs.bmp"));
  EXPECT_EQ(ov_test_run("identify -format '%w %h %z' '" + ov_test::host("glyphs.bmp") + "'"), "88 20 4");

  FolderDialog dialog;
  BITMAP bm{};
  std::vector<std::u16string> tips;
  ovw::script_look([&](HWND) {
    ::GetObjectW(dialog.bar.GetButtonPicture(), sizeof bm, &bm);
    for (POINT p : {button_centre(0), button_centre(1), button_centre(2), button_centre(3), POINT{40, 12}}) {
      dialog.bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
      WCHAR text[100] = {};
      ::GetWindowTextW(dialog.bar.GetToolTipWindow(), text, 100);
      tips.push_back(text);
    }
  });
  dialog.DoModal();
  EXPECT_EQ(bm.bmWidth, 88);
  EXPECT_EQ(bm.bmHeight, 20);
  EXPECT_EQ(tips, (Texts{u"New (Ins)", u"Delete (Del)", u"Move Up (Alt-Up)", u"Move Down (Alt-Dn)", u""}));
}

// The greys of a loaded file's colour table follow the system's 3D colours; files whose sizes
// do not fit their bytes are refused.
TEST(BitmapFiles, ThreeDColoursAndShortFiles) {
  const std::vector<uint8_t> file = NKTListButtonsBitmapFile();
  int w = 0, h = 0;
  std::vector<uint32_t> plain, mapped;
  ASSERT_TRUE(ovw::bmp_file_pixels(file.data(), file.size(), false, w, h, plain));
  ASSERT_TRUE(ovw::bmp_file_pixels(file.data(), file.size(), true, w, h, mapped));
  EXPECT_EQ(plain[0], 0xC0C0C0u);  // the top-left corner is the face grey
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  EXPECT_EQ(mapped[0], uint32_t(GetRValue(face)) << 16 | uint32_t(GetGValue(face)) << 8 | GetBValue(face));
  EXPECT_FALSE(ovw::bmp_file_pixels(file.data(), file.size() - 1, false, w, h, plain));
  EXPECT_FALSE(ovw::bmp_file_pixels(file.data(), 60, false, w, h, plain));
}

// Dragging an entry onto another moves it there with its item data; with reordering off no drag
// starts.
TEST_F(FolderList, DraggingEntries) {
  FolderDialog dialog;
  dialog.entries = {{u"A", 1}, {u"B", 2}, {u"C", 3}, {u"D", 4}};
  std::vector<Texts> seen;
  std::vector<DWORD_PTR> dataOfB;
  auto drag = [](int height, int from, int to) {
    ovw::script_pointer_press(ovw::at_control(1202, 20, from * height + height / 2));
    ovw::script_pointer_move(ovw::at_control(1202, 20, to * height + height / 2));
    ovw::script_pointer_release(ovw::at_control(1202, 20, to * height + height / 2));
  };
  ovw::script_look([&](HWND) {
    const int height = int(dialog.list.SendMessage(LB_GETITEMHEIGHT));
    drag(height, 0, 2);
    ovw::script_look([&, height](HWND) {
      seen.push_back(dialog.texts());
      dataOfB.push_back(DWORD_PTR(dialog.list.SendMessage(LB_GETITEMDATA, 0)));
      dialog.list.AllowReordering(FALSE);
      drag(height, 0, 2);
      ovw::script_look([&](HWND) { seen.push_back(dialog.texts()); });
    });
  });
  dialog.DoModal();
  EXPECT_EQ(ovw::script_pending(), 0u);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Texts{u"B", u"A", u"C", u"D"}));
  EXPECT_EQ(dataOfB, (std::vector<DWORD_PTR>{2}));
  EXPECT_EQ(seen[1], seen[0]);
}

// The insertion mark is drawn by inverting: it shows on the list, and drawing it again where it
// stands (moving it to no entry) leaves the list as it was.
TEST_F(FolderList, InsertionMarkInvertsAndErases) {
  FolderDialog dialog;
  dialog.entries = {{u"A", 1}, {u"B", 2}, {u"C", 3}};
  bool marked = false, erased = false;
  ovw::script_look([&](HWND) {
    ::UpdateWindow(dialog.list.m_hWnd);
    ASSERT_TRUE(ovw::save_png(dialog.list.m_hWnd, ov_test::sandbox("list_before.png")));
    dialog.list.DrawInsert(1);
    ASSERT_TRUE(ovw::save_png(dialog.list.m_hWnd, ov_test::sandbox("list_marked.png")));
    dialog.list.DrawInsert(-1);
    ASSERT_TRUE(ovw::save_png(dialog.list.m_hWnd, ov_test::sandbox("list_after.png")));
    const std::vector<unsigned char> before = ov_test::load(ov_test::sandbox("list_before.png"));
    marked = ov_test::load(ov_test::sandbox("list_marked.png")) != before;
    erased = ov_test::load(ov_test::sandbox("list_after.png")) == before;
  });
  dialog.DoModal();
  EXPECT_TRUE(marked);
  EXPECT_TRUE(erased);
}
