// The small dialogs as a person meets them: where a dropped material goes, the question with a
// check box, and the named views with their list, the name of a new view and the check boxes.
#include <browser2/OV4AssignMaterialToDlg.h>
#include <browser2/OV4MessageBox.h>
#include <browser2/OV4NamedViewsDLG.h>

#include "acdocman.h"
#include "dialog_look.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <win32/commctrl.h>
#include <win32/gdi.h>
#include <win32/list_view_checks.h>
#include <win32/messagebox.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ov4test::clipped_texts;
using ov4test::png_path;

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {3, u"OK"},
    {4, u"Cancel"},
    {14, u"Orvista"},
    {27, u"Do not show this message again"},
    {10600, u"Name"},
    {10601, u"Type"},
    {10602, u"Parallel"},
    {10603, u"Perspective"},
    {10604, u"*Current view*"},
    {10605, u"A view of this name exists already. Do you want to replace it?"},
    {10606, u"Named Views"},
};


// Saves the dialog and reports the texts that do not fit, once the person has looked.
void look_and_save(const char* name, std::vector<std::u16string>& clipped, int& width) {
  ovw::script_look([name, &clipped, &width](HWND dialog) {
    clipped = clipped_texts(dialog);
    RECT r{};
    GetClientRect(dialog, &r);
    width = r.right;
    EXPECT_TRUE(ovw::save_png(dialog, png_path(name)));
  });
}

class SmallDialogs : public ::testing::Test {
 protected:
  SmallDialogs() : app(kStrings) {}
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  static void add_view(const WCHAR* name, bool perspective) {
    AcDbViewTable* table = nullptr;
    ASSERT_EQ(curDoc()->database()->getViewTable(table, AcDb::kForWrite), Acad::eOk);
    auto* view = new AcDbViewTableRecord;
    view->setName(name);
    view->setPerspectiveEnabled(perspective);
    ASSERT_EQ(table->add(view), Acad::eOk);
    view->close();
    table->close();
  }
  // The list's rows as "name|type".
  static std::vector<std::u16string> rows(HWND dialog) {
    HWND list = GetDlgItem(dialog, COV4NamedViewsDLG::kList);
    std::vector<std::u16string> out;
    const int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < n; ++row) {
      std::u16string line;
      for (int column = 0; column < 2; ++column) {
        WCHAR text[300] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 300;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        line += (column ? u"|" : u"") + std::u16string(text);
      }
      out.push_back(line);
    }
    return out;
  }
  // A press and release on the row's name, as a person's click.
  static void click_row(HWND dialog, int row, bool twice = false) {
    HWND list = GetDlgItem(dialog, COV4NamedViewsDLG::kList);
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM(40, (r.top + r.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    if (twice) {
      SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      SendMessageW(list, WM_LBUTTONUP, 0, at);
    }
  }
  ov4test::AppObject app;
  COV4ResourceOverride localized{true};
};

// Opened with a choice no button stands for, no button is set and OK keeps the choice; a click
// sets one button and clears the others; OK takes the box and the button; Cancel keeps both.
TEST_F(SmallDialogs, AssignMaterialToTakesTheButtonAndTheBoxOnOK) {
  std::vector<std::u16string> clipped = {u"not looked"};
  int width = 0;
  std::vector<UINT> seen;
  look_and_save("assign_material_to", clipped, width);
  ovw::script_look([&](HWND dialog) {
    for (int id : {1007, 1008, 1010, 1009}) seen.push_back(IsDlgButtonChecked(dialog, id));
  });
  ovw::script_click(IDOK);
  COV4AssignMaterialToDlg none;
  none.SetChoice(3);
  ASSERT_EQ(none.DoModal(), IDOK);
  EXPECT_EQ(seen, (std::vector<UINT>{0, 0, 0, 0}));
  EXPECT_EQ(none.GetChoice(), 3);
  EXPECT_EQ(clipped, std::vector<std::u16string>{});
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w", png_path("assign_material_to")}), std::to_string(width));

  seen.clear();
  ovw::script_look([&](HWND dialog) { seen.push_back(IsDlgButtonChecked(dialog, 1008)); });
  ovw::script_click(1010);
  ovw::script_look([&](HWND dialog) {
    for (int id : {1007, 1008, 1010}) seen.push_back(IsDlgButtonChecked(dialog, id));
  });
  ovw::script_click(1009);
  ovw::script_click(IDOK);
  COV4AssignMaterialToDlg colour;
  colour.SetChoice(1);
  ASSERT_EQ(colour.DoModal(), IDOK);
  EXPECT_EQ(seen, (std::vector<UINT>{1, 0, 0, 1}));
  EXPECT_EQ(colour.GetChoice(), 2);
  EXPECT_EQ(colour.GetCheck(), 1);

  ovw::script_click(1007);
  ovw::script_click(1009);
  ovw::script_click(IDCANCEL);
  ASSERT_EQ(colour.DoModal(), IDCANCEL);
  EXPECT_EQ(colour.GetChoice(), 2);
  EXPECT_EQ(colour.GetCheck(), 1);
}

// The caller's texts; the box's state is read back after Cancel as after OK.
TEST_F(SmallDialogs, MessageBoxReportsTheBoxAfterCancel) {
  std::vector<std::u16string> clipped = {u"not looked"};
  int width = 0;
  std::u16string title, message, ok;
  look_and_save("message_box", clipped, width);
  ovw::script_look([&](HWND dialog) {
    WCHAR text[256] = {};
    GetWindowTextW(dialog, text, 256);
    title = text;
    GetDlgItemTextW(dialog, COV4MessageBox::kMessage, text, 256);
    message = text;
    GetDlgItemTextW(dialog, IDOK, text, 256);
    ok = text;
  });
  ovw::script_click(COV4MessageBox::kCheck);
  ovw::script_click(IDCANCEL);
  COV4MessageBox box;
  box.SetMessage(u"The drawing was changed by another program.");
  box.SetOKText(u"Reload");
  ASSERT_EQ(box.DoModal(), IDCANCEL);
  EXPECT_EQ(box.GetCheck(), 1);
  EXPECT_EQ(title, u"Orvista");
  EXPECT_EQ(message, u"The drawing was changed by another program.");
  EXPECT_EQ(ok, u"Reload");
  EXPECT_EQ(clipped, std::vector<std::u16string>{});
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w", png_path("message_box")}), std::to_string(width));
}

// Picking: the views in table order and the current view with its kind; the name edit is off and
// a click on a row gives its name. A new name: the current view is not offered, a new name is
// taken as typed (at most 255 characters) and the name of a view is confirmed first: No keeps the
// dialog open.
TEST_F(SmallDialogs, NamedViewsListTheViewsAndTakeANewName) {
  add_view(u"Front", false);
  add_view(u"Garden", true);
  std::vector<std::u16string> clipped = {u"not looked"};
  int width = 0;
  std::vector<std::u16string> listed;
  BOOL editEnabled = TRUE, okEnabled = TRUE, okAfterClick = FALSE;
  look_and_save("named_views", clipped, width);
  ovw::script_look([&](HWND dialog) {
    listed = rows(dialog);
    editEnabled = IsWindowEnabled(GetDlgItem(dialog, COV4NamedViewsDLG::kName));
    okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
    click_row(dialog, 1);
    okAfterClick = IsWindowEnabled(GetDlgItem(dialog, IDOK));
  });
  ovw::script_click(IDOK);
  COV4NamedViewsDLG pick(0);
  ASSERT_EQ(pick.DoModal(), IDOK);
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"Front|Parallel", u"Garden|Perspective", u"*Current view*|Parallel"}));
  EXPECT_FALSE(editEnabled);
  EXPECT_FALSE(okEnabled);
  EXPECT_TRUE(okAfterClick);
  EXPECT_EQ(std::u16string(pick.GetSelectedView()), u"Garden");
  CNKTString name;
  ASSERT_TRUE(pick.GetFirstCheckedView(name));
  EXPECT_EQ(std::u16string(name.Wide()), u"Garden");
  EXPECT_FALSE(pick.GetNextCheckedView(name));
  EXPECT_EQ(clipped, std::vector<std::u16string>{});
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w", png_path("named_views")}), std::to_string(width));

  std::u16string typed;
  ovw::script_look([&](HWND dialog) { listed = rows(dialog); });
  ovw::script_type(COV4NamedViewsDLG::kName, std::u16string(300, u'v'));
  ovw::script_look([&](HWND dialog) {
    WCHAR text[400] = {};
    GetDlgItemTextW(dialog, COV4NamedViewsDLG::kName, text, 400);
    typed = text;
  });
  ovw::script_type(COV4NamedViewsDLG::kName, u"Porch");
  ovw::script_click(IDOK);
  COV4NamedViewsDLG fresh(1);
  ASSERT_EQ(fresh.DoModal(), IDOK);
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"Front|Parallel", u"Garden|Perspective"}));
  EXPECT_EQ(typed.size(), 255u);
  ASSERT_TRUE(fresh.GetFirstCheckedView(name));
  EXPECT_EQ(std::u16string(name.Wide()), u"Porch");
  EXPECT_TRUE(ovw::msgbox_log().empty());

  ovw::script_type(COV4NamedViewsDLG::kName, u"front");
  ovw::msgbox_push_answer(IDNO);
  ovw::msgbox_push_answer(IDYES);
  ovw::script_click(IDOK);  // asked, answered No: the dialog stays
  ovw::script_click(IDOK);
  COV4NamedViewsDLG replace(1);
  ASSERT_EQ(replace.DoModal(), IDOK);
  const std::vector<ovw::MsgBoxRecord> asked = ovw::msgbox_log();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, u"A view of this name exists already. Do you want to replace it?");
  EXPECT_EQ(asked[0].caption, u"Named Views");
  EXPECT_EQ(asked[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
  ASSERT_TRUE(replace.GetFirstCheckedView(name));
  EXPECT_EQ(std::u16string(name.Wide()), u"front");
}

// Ticking: the list has check boxes instead of the name edit; the check-all box ticks every row,
// OK gives the ticked names in list order; none ticked closes with nothing.
TEST_F(SmallDialogs, NamedViewsWithCheckBoxesGiveTheTickedNames) {
  add_view(u"Front", false);
  add_view(u"Garden", true);
  add_view(u"Roof", false);
  BOOL nameShown = TRUE, checkAllShown = FALSE;
  ovw::script_look([&](HWND dialog) {
    nameShown = IsWindowVisible(GetDlgItem(dialog, COV4NamedViewsDLG::kName));
    checkAllShown = IsWindowVisible(GetDlgItem(dialog, COV4NamedViewsDLG::kCheckAll));
  });
  ovw::script_click(COV4NamedViewsDLG::kCheckAll);
  ovw::script_look([&](HWND dialog) { ListView_SetCheckState(GetDlgItem(dialog, COV4NamedViewsDLG::kList), 1, FALSE); });
  ovw::script_click(IDOK);
  COV4NamedViewsDLG ticked(1);
  ticked.SetMode(1);
  ASSERT_EQ(ticked.DoModal(), IDOK);
  EXPECT_FALSE(nameShown);
  EXPECT_TRUE(checkAllShown);
  std::vector<std::u16string> names;
  CNKTString name;
  for (BOOL more = ticked.GetFirstCheckedView(name); more; more = ticked.GetNextCheckedView(name))
    names.emplace_back(name.Wide());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Front", u"Roof"}));

  ovw::script_click(IDOK);
  COV4NamedViewsDLG nothing(0);
  nothing.SetMode(1);
  ASSERT_EQ(nothing.DoModal(), IDOK);
  EXPECT_FALSE(nothing.GetFirstCheckedView(name));
}

}  // namespace
