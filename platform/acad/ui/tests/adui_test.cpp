// The host's docking bar: its menu, its commands and its creation.
#include <adui.h>
#include <rxmfcapi.h>
#include <gtest/gtest.h>
#include <win32/user_script.h>

#include "aced.h"

namespace {

class Frame : public CWnd {
 public:
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

class MenuBar : public CAdUiDockControlBar {
 public:
  HMENU seen = nullptr;
  int countSeen = 0;
  BOOL AddCustomMenuItems(LPARAM menu) override {
    seen = reinterpret_cast<HMENU>(menu);
    countSeen = GetMenuItemCount(seen);
    AppendMenuW(seen, MF_STRING, 777, u"Extra");
    return TRUE;
  }
};

struct BarFixture : ::testing::Test {
  Frame frame;
  void SetUp() override {
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
  }
  void TearDown() override { ovw::script_clear(); }
};

TEST_F(BarFixture, MenuHasTheHostItemsFirstAndTheBarsAfter) {
  MenuBar bar;
  ASSERT_TRUE(bar.Create(&frame, u"Managers"));
  ovw::script_menu_pick(777);
  bar.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(bar.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_NE(bar.seen, nullptr);
  EXPECT_EQ(bar.countSeen, 2);
  ASSERT_EQ(frame.commands.size(), 1u);  // the bar's own item, unhandled by the base, reaches the frame
  EXPECT_EQ(frame.commands[0], 777u);

  ovw::script_menu_pick(ID_ADUI_ALLOWDOCK);
  bar.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
  EXPECT_FALSE(bar.IsDockingAllowed());
  ovw::script_menu_pick(ID_ADUI_HIDEBAR);
  bar.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
  EXPECT_FALSE(bar.IsWindowVisible());
  EXPECT_EQ(frame.commands.size(), 1u);
}

TEST_F(BarFixture, DynamicCreationFloatStatusAndClose) {
  CObject* made = RUNTIME_CLASS(CAcUiDockControlBar)->CreateObject();
  ASSERT_NE(made, nullptr);
  auto* bar = static_cast<CAcUiDockControlBar*>(made);
  EXPECT_TRUE(bar->IsKindOf(RUNTIME_CLASS(CAdUiDockControlBar)));
  ASSERT_TRUE(bar->Create(&frame, u"Bar"));
  EXPECT_TRUE(bar->CanFrameworkTakeFocus());
  EXPECT_EQ(bar->SendMessage(WM_FLOATSTATUS), 1);
  bar->SendMessage(WM_CLOSE);
  EXPECT_TRUE(IsWindow(bar->m_hWnd));
  EXPECT_FALSE(bar->IsWindowVisible());
  delete made;
}

// The host's frame as one MFC window object: text of kind 1 sent to it (here without its
// terminator) is typed on the current drawing's command line.
TEST(AcadFrame, IsTheHostsFrameAndTakesCommandLineText) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  CWnd* frame = acedGetAcadFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->m_hWnd, adsw_acadMainWnd());
  EXPECT_EQ(acedGetAcadFrame(), frame);
  const std::u16string text = u"(setq framed 7) ";
  COPYDATASTRUCT cds{1, DWORD(text.size() * 2), const_cast<char16_t*>(text.data())};
  EXPECT_EQ(::SendMessageW(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
  ovacad_run_pending_input();
  EXPECT_NE(curDoc()->transcript().find(u"Command: (setq framed 7)\n7\n"), std::u16string::npos);
  acDocManagerPtr()->closeDocument(curDoc());
}

}  // namespace

// The application object's automation: SendCommand runs the text on the command line before it
// returns, the scroll-bar preference is kept, and without a drawing ActiveDocument fails.
#include <acadi.h>
TEST(AcadAutomation, SendCommandRunsTheTextAndPreferencesAreKept) {
  IDispatch* disp = acedGetAcadWinApp()->GetIDispatch(FALSE);
  ASSERT_NE(disp, nullptr);
  IAcadApplication* app = nullptr;
  ASSERT_EQ(disp->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app)), S_OK);
  IAcadDocument* doc = nullptr;
  EXPECT_EQ(app->get_ActiveDocument(&doc), E_FAIL);
  EXPECT_EQ(doc, nullptr);

  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  ASSERT_EQ(app->get_ActiveDocument(&doc), S_OK);
  BSTR text = SysAllocString(u"(setq a 5) ");
  EXPECT_EQ(doc->SendCommand(text), S_OK);
  SysFreeString(text);
  resbuf* a = nullptr;
  ASSERT_EQ(acedGetSym(u"a", &a), RTNORM);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->restype, RTSHORT);
  EXPECT_EQ(a->resval.rint, 5);
  acutRelRb(a);

  IAcadPreferences* prefs = nullptr;
  IAcadPreferencesDisplay* display = nullptr;
  ASSERT_EQ(app->get_Preferences(&prefs), S_OK);
  ASSERT_EQ(prefs->get_Display(&display), S_OK);
  VARIANT_BOOL shown = VARIANT_FALSE;
  EXPECT_EQ(display->get_DisplayScrollBars(&shown), S_OK);
  EXPECT_EQ(shown, VARIANT_TRUE);
  EXPECT_EQ(display->put_DisplayScrollBars(VARIANT_FALSE), S_OK);
  EXPECT_EQ(display->get_DisplayScrollBars(&shown), S_OK);
  EXPECT_EQ(shown, VARIANT_FALSE);
  display->Release();
  prefs->Release();

  // A document object outlives its drawing only as a failing one.
  acDocManagerPtr()->closeDocument(curDoc());
  text = SysAllocString(u"(setq a 6) ");
  EXPECT_EQ(doc->SendCommand(text), E_FAIL);
  SysFreeString(text);
  doc->Release();
  app->Release();
}

TEST(AcadAutomation, ErrorsCarryTheSystemTextOrTheirCode) {
  EXPECT_EQ(_com_error(E_FAIL).ErrorMessage(), u"Unspecified error");
  EXPECT_EQ(_com_error(HRESULT(0x80040205)).ErrorMessage(), u"IDispatch error #5");
  EXPECT_EQ(_com_error(HRESULT(0x80991234)).ErrorMessage(), u"Unknown error 0x80991234");
}

// A modal dialog steps aside for input from the drawing: hidden, with its owner taking input again,
// then modal again over a disabled owner, shown only when asked.
TEST_F(BarFixture, EditorCommandsHideTheDialogAndFreeItsOwner) {
  CAcUiDialog dialog(100, &frame);
  ASSERT_TRUE(dialog.CreateEx(0, nullptr, u"dialog", WS_POPUP | WS_VISIBLE, CRect(10, 10, 200, 100), &frame, 0));
  frame.EnableWindow(FALSE);  // as the dialog's modal loop leaves it
  dialog.BeginEditorCommand();
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(frame.IsWindowEnabled());
  EXPECT_EQ(GetFocus(), frame.m_hWnd);
  dialog.CompleteEditorCommand(FALSE);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_FALSE(frame.IsWindowEnabled());
  dialog.BeginEditorCommand();
  dialog.CompleteEditorCommand();
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_TRUE(dialog.IsWindowEnabled());
  EXPECT_FALSE(frame.IsWindowEnabled());
  dialog.DestroyWindow();
}
