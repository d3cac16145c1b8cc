// The lists edited in place, in a dialog as a person uses them: a click on an editable cell opens
// the edit box there, Escape keeps the cell, Enter stores the text (and a column other than the
// first tells the parent of the change), Delete removes the selected row; the drop-down editor
// offers the list's choices.
#include <gtest/gtest.h>
#include <win32/commctrl.h>
#include <win32/resources.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include "effect_controls.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// The template, the data exchange and the scripted clicks must agree on this id.
constexpr int kList = 100;

// Holds the one dialog template, 9100, that ListDialog asks for. The list is in report view, since
// the tests need rows with sub-items.
ovw::res::Module test_resources() {
  ovw::res::Module m;
  m.dialogs.push_back({.id = 9100, .caption = u"Colours",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 200, .cy = 120,
                       .controls = {
                           ovw::res::Control{kList, WC_LISTVIEWW, u"",
                                             WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                             0, 7, 7, 150, 100},
                           ovw::res::Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 160, 7, 35, 14},
                       }});
  return m;
}

// Which list a dialog shows: cells listed as editable, or a drop-down in every cell.
class ChoiceList : public COV4PepListCtrl {
 public:
  // Ignores the row and column, so the test need not register a cell before clicking it.
  int GetCellEditKind(int, int) override { return 1; }
};

// A plain copy of the fields the tests look at, since a notification's structure need not outlive
// its handler.
struct Notice {
  UINT code;
  int item, subItem;
  UINT changed;
};

// Hosts the list class under test and plays its parent. It fills three rows, lets the setup queue
// the scripted input, and records the list's notifications for later looks.
template <class List>
class ListDialog : public CDialog {
 public:
  explicit ListDialog(std::function<void(ListDialog&)> setup) : CDialog(9100U), m_setup(std::move(setup)) {}
  // Attaches the list member to the template's control. The base OnInitDialog triggers this, so it
  // must run before any column is inserted.
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kList, list); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 80);
    list.InsertColumn(1, u"Value", LVCFMT_RIGHT, 80);
    for (int row = 0; row < 3; ++row) {
      list.InsertItem(row, (u"row " + std::u16string(1, char16_t(u'0' + row))).c_str());
      list.SetItemText(row, 1, u"old");
    }
    // Runs last because the setup measures cells, which need their columns and rows in place.
    if (m_setup) m_setup(*this);
    return TRUE;
  }
  // Records first, then passes the notification on, so that the base class's normal routing still
  // takes place.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == LVN_ITEMCHANGED) {
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
      notices.push_back({header->code, nm->iItem, nm->iSubItem, nm->uChanged});
    } else if (header->code == LVN_BEGINLABELEDITA) {
      const auto* di = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
      notices.push_back({header->code, di->item.iItem, di->item.iSubItem, 0});
      begunWith = di->item.pszText;
    }
    return CDialog::OnNotify(wParam, lParam, result);
  }
  // A cell's centre, in the list's client coordinates.
  POINT cell(int row, int column) {
    // The label rectangle matters for column 0, where the bounds would span the whole row: with
    // two columns of 80 pixels the centre would be x = 80, already in the second column.
    CRect r;
    list.GetSubItemRect(row, column, LVIR_LABEL, r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  List list;
  std::vector<Notice> notices;
  std::string begunWith;
  std::function<void(ListDialog&)> m_setup;
};

// Only queues the click. The point is fixed when this is called, so the cell must already be where
// it will be clicked.
void click_cell(POINT at) { ovw::script_pointer_click(ovw::at_control(kList, int(at.x), int(at.y))); }

bool editor_open(int id) { return ovw::user_find_window({u"", id, u""}) != nullptr; }

// Asks for a change of text alone, so a row's change of selection state doesn't count. Notices
// pile up over the dialog's life, so a check for no change must come before the edit that causes
// one.
template <class List>
bool has_change(const ListDialog<List>& d, int item, int subItem) {
  for (const Notice& n : d.notices)
    if (n.code == LVN_ITEMCHANGED && n.item == item && n.subItem == subItem && n.changed == LVIF_TEXT) return true;
  return false;
}

TEST(CellList, EscapeKeepsTheCellEnterStoresTheTextAndDeleteRemovesTheRow) {
  ovw::script_clear();
  ListDialog<COV4PepCellListCtrl> dialog([](auto& d) {
    d.list.AddEditableCell(1, 1);
    click_cell(d.cell(1, 1));
    // Looks run after the setup has returned; d still refers to the dialog object, which outlives
    // DoModal.
    ovw::script_look([&d](HWND) {
      EXPECT_TRUE(editor_open(OV4PEP_INPLACE_EDIT_ID));
      EXPECT_EQ(d.begunWith, "old");
    });
    ovw::script_type(OV4PEP_INPLACE_EDIT_ID, u"dropped");
    ovw::script_key(VK_ESCAPE);
    ovw::script_look([&d](HWND) {
      EXPECT_FALSE(editor_open(OV4PEP_INPLACE_EDIT_ID));
      EXPECT_EQ(d.list.GetItemText(1, 1).str(), u"old");
      EXPECT_FALSE(has_change(d, 1, 1));
    });
    click_cell(d.cell(1, 1));
    ovw::script_type(OV4PEP_INPLACE_EDIT_ID, u"new");
    ovw::script_key(VK_RETURN);
    ovw::script_look([&d](HWND) {
      EXPECT_FALSE(editor_open(OV4PEP_INPLACE_EDIT_ID));
      EXPECT_EQ(d.list.GetItemText(1, 1).str(), u"new");
      EXPECT_TRUE(has_change(d, 1, 1));
      EXPECT_EQ(CWnd::GetFocus(), &d.list);
    });
    // A cell not listed opens nothing; the click selects its row, which Delete removes.
    click_cell(d.cell(2, 0));
    ovw::script_look([&d](HWND) {
      EXPECT_FALSE(editor_open(OV4PEP_INPLACE_EDIT_ID));
      EXPECT_EQ(d.list.GetSelectionMark(), 2);
    });
    ovw::script_key(VK_DELETE);
    // Item 1 still reading "new" shows that the right row went: had row 0 or 1 been removed, the
    // old row 2 with "old" would now be item 1.
    ovw::script_look([&d](HWND) {
      EXPECT_EQ(d.list.GetItemCount(), 2);
      EXPECT_EQ(d.list.GetItemText(1, 1).str(), u"new");
    });
    ovw::script_click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // An empty queue proves that every look ran, so no expectation inside one was skipped.
  EXPECT_EQ(ovw::script_pending(), 0u);
}

TEST(ChoiceList, TheDropDownOffersTheChoicesAndStoresTheOneChosen) {
  ovw::script_clear();
  ListDialog<ChoiceList> dialog([](auto& d) {
    d.list.m_choices = {u"red", u"green", u"blue"};
    // Puts the cell on the third choice, so the drop-down must open at index 2 and not at a
    // default first entry.
    d.list.SetItemText(2, 1, u"blue");
    click_cell(d.cell(2, 1));
    ovw::script_look([&d](HWND) {
      HWND combo = ovw::user_find_window({u"", OV4PEP_INPLACE_COMBO_ID, u""});
      // A failed assertion here leaves only this look; the remaining steps still run and close the
      // dialog.
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
      EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);  // the cell's own entry
      EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    });
    ovw::script_choose(OV4PEP_INPLACE_COMBO_ID, u"green");
    ovw::script_look([&d](HWND) {
      EXPECT_FALSE(editor_open(OV4PEP_INPLACE_COMBO_ID));
      EXPECT_EQ(d.list.GetItemText(2, 1).str(), u"green");
      EXPECT_TRUE(has_change(d, 2, 1));
    });
    ovw::script_click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(ovw::script_pending(), 0u);
}

}  // namespace

// Makes the template available to the resource lookup, without which DoModal would find no dialog
// 9100.
OVW_RESOURCE_MODULE(test_resources)
