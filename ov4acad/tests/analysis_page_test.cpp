// The texts of the control window's lighting-analysis page, opened from the radiosity page, and of
// its information page (the analysis page on a computed solution: radiosity_run_test.cpp).
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "control_window_support.h"
#include "dialog_test_support.h"
#include "control_menus.h"
#include "control_window.h"
#include "host_parts.h"
#include "host_strings.h"
#include "render_windows.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <string>

using namespace acadtest;

namespace {

void pump() { ov4test::pump_messages(); }

class AnalysisPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ov_host.host_get_current_doc = host_get_current_doc;
    ovw::user_set_screen_size(1280, 1024);
    doc->render_method = 1;
    doc->flags |= 0x10;  // a solution to analyse (the page's texts do not depend on its values)
    doc->radiosity_step = 3;
    ASSERT_NE(control.open(doc), nullptr);
    ShowWindow(control.window(), SW_SHOW);
    SetForegroundWindow(control.window());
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
  // The radiosity page's Lighting Analysis button, with the model view showing type 5.
  HWND open_analysis() {
    ac_set_display_type(control.window(), 5, 0);
    ac_build_method_tabs(control.window(), 1, 1);
    pump();
    ovw::script_click_window(ovw::WindowQuery{u"", 1018, u""});
    pump();
    return ov4::current_page_window().load();
  }
  ov4test::HostStrings strings;
  ov4test::ControlWindow control;
  _OV3_DOCUMENT* doc = nullptr;
};

TEST_F(AnalysisPage, BothPagesShowTheirTextsWhole) {
  HWND page = open_analysis();
  ASSERT_NE(GetDlgItem(page, 1259), nullptr);
  ShowWindow(ac_navigation_legend(), SW_HIDE);  // its buttons show icons, not their texts
  pump();
  EXPECT_GE(check_dialog_look(page, temp_path("analysis_page.png")), 7);
  ac_build_method_tabs(control.window(), 2, 0);
  pump();
  HWND information = ov4::current_page_window().load();
  ASSERT_NE(information, nullptr);
  RedrawWindow(control.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_GE(check_dialog_look(information, temp_path("information_page.png")), 5);
}

}  // namespace
