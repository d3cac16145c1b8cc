// The plug-in's dialog, panel and docking-bar bases in the host's classes, on the window layer.
#include <browser2/OV4DockControlBar.h>
#include <browser2/OV4Docker.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/Utility.h>
#include <gtest/gtest.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include "ov4_fixture.h"

namespace {

// Three tests drive the dialog, panel and docking-bar bases through small subclasses and one bar
// made from its runtime class. Each test builds StringTables first, because later steps reach the
// texts, the icon and the event sink manager through g_pOV4. Keys, clicks and menu picks are
// scripted before the modal call or message that consumes them, and the outcome is then read from
// members, request logs, the registry or the drawing's transcript. The dialog and the panel share
// this one template.
constexpr UINT kDialog = 600;

// The application object over an installation whose English table holds the dialogs' texts.
struct StringTables {
  // The id and text pairs build the application object before the body runs, so the help file is
  // written once that object exists. The dialog test expects its topic requests to name this same
  // file.
  StringTables()
      : app({{1207, u"Render settings"}, {1208, u"Quality"}, {9, u"Hide managers"}, {150, u"Keep floating"},
             {154, u"Dismiss floating managers"}}) {
    ov4test::write_text(ov4test::root_path(u"Help\\OV4_1033.chm"), "help");
  }
  // The records and scripts are global, so they are emptied here to let the next test count from
  // zero. The body runs before the app member is destroyed.
  ~StringTables() {
    ovacad_clear_records();
    AdUiClearHelpRequests();
    ovw::script_clear();
  }
  ov4test::AppObject app;
};

// Collects what it sees while open, because the window no longer exists when DoModal returns and
// the test can then read only these members.
class RenderDialog : public COV4Dialog {
 public:
  RenderDialog() : COV4Dialog(kDialog, nullptr, GetModuleHandleW(nullptr)) {}
  int runs = 0;
  RECT openedAt{};
  CString caption, label;
  HBRUSH labelBrush = nullptr, editBrush = nullptr, trackBrush = nullptr, buttonBrush = nullptr, baseStatic = nullptr;
  int labelMode = 0, editMode = 0;
  HICON icon = nullptr;

  // The base runs first, so the caption, label and icon read afterwards show the result of its
  // work.
  BOOL OnInitDialog() override {
    COV4Dialog::OnInitDialog();
    ++runs;
    GetWindowRect(&openedAt);
    GetWindowText(caption);
    GetDlgItem(601)->GetWindowText(label);
    icon = reinterpret_cast<HICON>(SendMessage(WM_GETICON, ICON_SMALL));
    HDC dc = ::GetDC(m_hWnd);
    // Asks the dialog for a brush the way a control asks its parent. The mode is set back to
    // OPAQUE before each question, so a TRANSPARENT reading can only come from that answer.
    auto ask = [&](UINT msg, int id, int* mode) {
      ::SetBkMode(dc, OPAQUE);
      auto b = reinterpret_cast<HBRUSH>(SendMessage(msg, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, id))));
      if (mode) *mode = ::GetBkMode(dc);
      return b;
    };
    labelBrush = ask(WM_CTLCOLORSTATIC, 601, &labelMode);
    // Controls 601, 602 and 603 are all asked with the same message, so different answers must
    // come from the control itself.
    editBrush = ask(WM_CTLCOLORSTATIC, 602, &editMode);
    trackBrush = ask(WM_CTLCOLORSTATIC, 603, nullptr);
    buttonBrush = ask(WM_CTLCOLORBTN, IDOK, nullptr);
    ::ReleaseDC(m_hWnd, dc);
    // Only the first run moves the window, after openedAt was taken. The second run's openedAt
    // therefore shows the remembered place, not this call.
    if (runs == 1) MoveWindow(123, 45, openedAt.right - openedAt.left + 20, openedAt.bottom - openedAt.top);
    return TRUE;
  }
  void ShowHelp() override { ShowHelpTopic(CString(u"Managers/Render")); }
};

TEST(OV4Dialog, LocalizesColoursRemembersItsPlaceAndShowsHelp) {
  StringTables tables;
  RenderDialog dlg;
  // F1 on the dialog, then the help button, then OK.
  ovw::script_key(VK_F1);
  ovw::script_click(IDHELP);
  ovw::script_click(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);

  CNKTString expected = g_pOV4->GetOV4StringTable()->Lookup(1207);
  EXPECT_EQ(dlg.caption, expected.Wide());
  // Zero means the label begins with the table's text; anything after it is not checked.
  EXPECT_EQ(dlg.label.Find(g_pOV4->GetOV4StringTable()->Lookup(1208).Wide()), 0);
  ASSERT_NE(g_pOV4->GetAppIcon(), nullptr);
  EXPECT_EQ(dlg.icon, g_pOV4->GetAppIcon());

  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  EXPECT_EQ(dlg.labelBrush, dlg.GetDialogBackgroundBrush());
  EXPECT_EQ(dlg.labelMode, TRANSPARENT);
  EXPECT_EQ(dlg.editBrush, face);  // the host's brush, untouched
  EXPECT_EQ(dlg.editMode, OPAQUE);
  EXPECT_EQ(dlg.trackBrush, face);
  EXPECT_EQ(dlg.buttonBrush, face);

  // The help button shows the topic only; F1 shows it and then the host's help.
  const auto topics = ovacad_help_requests();
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0].topic, u"Managers/Render");
  EXPECT_EQ(topics[1].topic, u"Managers/Render");
  EXPECT_EQ(topics[0].file, ov4test::root_path(u"Help\\OV4_1033.chm"));
  EXPECT_EQ(AdUiHelpRequests().size(), 1u);

  // The same object reopens where it closed.
  ovw::script_click(IDOK);
  // runs becomes 2 here, so OnInitDialog leaves the window where the base put it.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.openedAt.left, 123);
  EXPECT_EQ(dlg.openedAt.top, 45);
  EXPECT_EQ(AfxGetPermanentWindowCount(), 0u);
}

class Panel : public COV4Docker {
 public:
  Panel() : COV4Docker(kDialog, nullptr, GetModuleHandleW(nullptr)) {}
  BOOL IsDocumentIndependent() override { return TRUE; }
};

TEST(OV4Docker, PanelsKeepTheHostColoursAndLeaveTheSinkManagerWhenDestroyed) {
  StringTables tables;
  // Allocated on the heap because its deletion is part of what is tested.
  auto* panel = new Panel;
  EXPECT_EQ(panel->RegisterEventSink(nullptr), 1);
  EXPECT_FALSE(panel->IsVisible());
  ASSERT_TRUE(panel->Create(kDialog, nullptr));
  panel->ShowWindow(SW_SHOW);
  EXPECT_TRUE(panel->IsVisible());
  panel->SetShown(TRUE);
  EXPECT_TRUE(panel->IsShown());
  CClientDC dc(panel);
  ::SetBkMode(dc.m_hDC, OPAQUE);
  auto brush = reinterpret_cast<HBRUSH>(panel->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                                                           reinterpret_cast<LPARAM>(::GetDlgItem(panel->m_hWnd, 601))));
  EXPECT_EQ(brush, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(::GetBkMode(dc.m_hDC), OPAQUE);
  // The conversion to the sink base must happen while the panel lives. After the delete this
  // pointer serves only as a key for the lookup and must not be dereferenced.
  IOV4EventSink* sink = panel;
  COV4EventSinkManager* sinks = g_pOV4->GetEventSinkManager();
  EXPECT_TRUE(sinks->IsRegistered(sink));
  delete panel;
  EXPECT_FALSE(sinks->IsRegistered(sink));
  EXPECT_EQ(sinks->GetCount(), 0);
}

// Stands in as the bar's parent and records the id in the low word of each command it receives.
class Frame : public CWnd {
 public:
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

TEST(OV4DockControlBar, KeepFloatingSettingMenuAndDismissCommand) {
  StringTables tables;
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);  // takes the command
  Frame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
  auto* bar = static_cast<COV4DockControlBar*>(RUNTIME_CLASS(COV4DockControlBar)->CreateObject());
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->Create(&frame, u"Managers"));
  // The serial becomes part of the registry value's name: 3 gives KeepFloating_3.
  bar->SetDockBarSerial(3);
  EXPECT_EQ(bar->DockBarSerial(), 3);
  EXPECT_TRUE(bar->IsKeepFloating());  // nothing stored: keep floating
  EXPECT_FALSE(bar->CanFrameworkTakeFocus());
  EXPECT_EQ(bar->SendMessage(WM_FLOATSTATUS), 0);

  // Two host items go in first and the bar adds three: keep floating at position 2, a separator at
  // 3 and dismiss at 4, five in all. The caller destroys the menu.
  auto menu_with_items = [&] {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_ADUI_ALLOWDOCK, u"Allow Docking");
    AppendMenuW(menu, MF_STRING, ID_ADUI_HIDEBAR, u"Hide");
    bar->AddCustomMenuItems(reinterpret_cast<LPARAM>(menu));
    return menu;
  };
  HMENU menu = menu_with_items();
  ASSERT_EQ(GetMenuItemCount(menu), 5);
  EXPECT_EQ(GetMenuItemID(menu, 2), UINT(ID_OV4_KEEPFLOATING));
  // The mark is the inverse of the setting: unchecked while IsKeepFloating is true, checked once
  // it is false.
  EXPECT_FALSE(GetMenuState(menu, ID_OV4_KEEPFLOATING, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(menu, 4), UINT(ID_OV4_DISMISSFLOATING));
  EXPECT_TRUE(GetMenuState(menu, 4, MF_BYPOSITION) & MF_DEFAULT);
  EXPECT_EQ(GetMenuItemID(menu, 1), UINT(ID_ADUI_HIDEBAR));
  WCHAR text[64] = {};
  GetMenuStringW(menu, 1, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), std::u16string(g_pOV4->GetOV4String(9, false).Wide()));
  DestroyMenu(menu);
  EXPECT_TRUE(bar->AddCustomMenuItems(0));

  // Chosen from the bar's own menu: the setting is stored and the next menu shows the mark.
  ovw::script_menu_pick(ID_OV4_KEEPFLOATING);
  bar->SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(20, 20));
  EXPECT_FALSE(bar->IsKeepFloating());
  // The fallback 7 differs from the expected 0, so reading 0 proves that the value was really
  // stored.
  EXPECT_EQ(GetUserDWORDValue(u"KeepFloating_3", 7), 0u);
  menu = menu_with_items();
  EXPECT_TRUE(GetMenuState(menu, ID_OV4_KEEPFLOATING, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
  // A second bar without a window shares only the serial, so its answer must come from the stored
  // value.
  COV4DockControlBar again;
  again.SetDockBarSerial(3);
  EXPECT_FALSE(again.IsKeepFloating());

  // Dismissing sends the host its command, blank included, and the base still gets it.
  ovw::script_menu_pick(ID_OV4_DISMISSFLOATING);
  bar->SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(20, 20));
  ovacad_run_pending_input();
  const std::u16string typed = curDoc()->transcript();
  // Equal first and last positions mean the command was typed at most once. Both would also be
  // equal if it were absent, which the next check rules out.
  EXPECT_EQ(typed.find(u"Command: _.ov4_dismissfloatingmanagers\n"), typed.rfind(u"Command: _.ov4_dismissfloatingmanagers\n"));
  EXPECT_NE(typed.find(u"Command: _.ov4_dismissfloatingmanagers\n"), std::u16string::npos);
  // One entry although two items were picked: the keep-floating choice never reached the frame.
  ASSERT_EQ(frame.commands.size(), 1u);
  EXPECT_EQ(frame.commands[0], UINT(ID_OV4_DISMISSFLOATING));

  // WM_CLOSE gets the default processing: the host bar's hiding is bypassed.
  bar->SendMessage(WM_CLOSE);
  delete bar;
}

}  // namespace
