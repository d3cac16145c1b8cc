// The control window's first page as a person meets it: the render method shown and chosen, the
// set-up buttons greyed while the scene is frozen with its solution, a properties button whose
// cancelled selection opens nothing, and the page's look.
#include "control_window_support.h"
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"
#include "host_parts.h"
#include "host_strings.h"
#include "render_windows.h"

#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"

#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

bool enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)); }
bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Dialogs made while a hook counts them.
int g_dialogs_made = 0;
LRESULT CALLBACK count_dialogs(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    WCHAR name[64] = u"";
    GetClassNameW(reinterpret_cast<HWND>(wp), name, 64);
    if (std::u16string(name) == u"#32770") ++g_dialogs_made;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

class LauncherPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ov_host.host_get_current_doc = host_get_current_doc;
    ovw::user_set_screen_size(1280, 1024);
  }
  void TearDown() override {
    control.close();
    ov_term_display();
    ov_host.host_get_current_doc = nullptr;
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ov4::reset_host_parts();
    ovw::script_clear();
    strings.release();
  }
  // The control window on the document, showing its first method page.
  HWND open_page(int render_method, int flags) {
    doc->render_method = render_method;
    ov_document_set_flags(doc, ~0, false);
    ov_document_set_flags(doc, flags, true);
    if (!control.open(doc)) return nullptr;
    ShowWindow(control.window(), SW_SHOW);
    SetForegroundWindow(control.window());
    ac_open_method_page(control.window(), 0, 0);
    ov4test::pump_messages();
    return ov4::current_page_window().load();
  }

  ov4test::HostStrings strings;
  ov4test::ControlWindow control;
  _OV3_DOCUMENT* doc = nullptr;
};

// The radio buttons show the document's method, and a person's choice reaches the control window.
TEST_F(LauncherPageTest, ShowsTheRenderMethodAndPassesTheChoiceOn) {
  HWND page = open_page(1, 0x1);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(checked(page, 1316));
  EXPECT_TRUE(checked(page, 1317));
  ovw::script_click(1316);
  ov4test::pump_messages();
  EXPECT_EQ(doc->render_method, 0);
}

// While the scene is frozen with its radiosity solution only the environment stays usable.
TEST_F(LauncherPageTest, FrozenSceneLeavesOnlyTheEnvironmentButton) {
  struct Case {
    int flags;
    bool set_up_buttons;
  };
  for (const Case c : {Case{0x1, true}, Case{0x1 | 0x2, false}}) {
    HWND page = open_page(0, c.flags);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(checked(page, 1316));
    EXPECT_TRUE(enabled(page, 1013)) << c.flags;
    for (int id : {1158, 1177, 1014, 1016}) EXPECT_EQ(enabled(page, id), c.set_up_buttons) << id << " " << c.flags;
  }
}

// The properties button lets the user select; a cancelled selection opens no dialog.
TEST_F(LauncherPageTest, CancelledSelectionOpensNothing) {
  HWND page = open_page(0, 0x1);
  ASSERT_NE(page, nullptr);
  HHOOK hook = SetWindowsHookExW(WH_CBT, count_dialogs, nullptr, GetCurrentThreadId());
  g_dialogs_made = 0;
  ovw::script_click(1016);  // nobody answers the selection's prompt: it is cancelled
  ov4test::pump_messages();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(g_dialogs_made, 0);
}

TEST_F(LauncherPageTest, PageShowsItsTextsWhole) {
  HWND page = open_page(0, 0x1);
  ASSERT_NE(page, nullptr);
  ShowWindow(ac_navigation_legend(), SW_HIDE);  // its buttons show icons, not their texts
  ov4test::pump_messages();
  EXPECT_GE(check_dialog_look(page, temp_path("launcher_page.png")), 7);
}

}  // namespace
