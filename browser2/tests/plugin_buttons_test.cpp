// The plug-in's buttons on a panel window, driven by the scriptable user over the test clock: the
// caption's picture and tooltip, the icon library's icons (also the way for old Windows versions),
// the repeating button, the link button and the colour-index button.
#include <browser2/AutoRepeatOV4BitmapButton.h>
#include <browser2/OV4.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4HyperlinkButton.h>
#include <win32/clock.h>
#include <win32/system_version.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include "ov4_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The buttons' state the tests read.
template <class Base>
class Open : public Base {
 public:
  using Base::m_bitmaps;
  using Base::m_icons;
  using Base::m_drawBorder;
  using Base::m_themeHelper;
};
using IconButton = Open<COV4BitmapButton>;
using RepeatButton = Open<CAutoRepeatOV4BitmapButton>;
using LinkButton = Open<COV4HyperlinkButton>;

// A panel that notes what its buttons tell it, with the test clock's time.
class Panel : public CWnd {
 public:
  struct Heard {
    UINT message;
    WPARAM wParam;
    uint64_t at;
  };
  std::vector<Heard> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == WM_COMMAND || message == OV4_AUTOREPEAT_ENDED || message == WM_NKT_COLORBUTTON_CHANGED)
      heard.push_back({message, wp, ovw::clock_now_ms()});
    return CWnd::WindowProc(message, wp, lp);
  }
};

class PlugInButtons : public testing::Test {
 protected:
  void SetUp() override {
    ovw::clock_set_test_mode(true);
    ovw::script_clear();
    OV4FreeButtonLibraries();
    install_support(OV4_ICON_LIBRARY);
    ASSERT_TRUE(panel.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  }
  void TearDown() override {
    panel.DestroyWindow();
    OV4FreeButtonLibraries();
    ovw::set_windows_version(5, 1, 2);
    ovw::script_clear();
  }
  // The icon library the buttons find below the root (none for a null file).
  static void install_support(const char* file, const WCHAR* name = u"support\\libov4resources.so") {
    const std::string target = ov4test::host(ov4test::root_path(name));
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::remove(target);
    if (file) std::filesystem::copy_file(file, target);
  }
  // A button of the panel with the caption, subclassed by the class under test.
  template <class Button>
  void make(Button& button, const WCHAR* caption, int id, int x = 10) {
    HWND h = CreateWindowExW(0, u"Button", caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 10, 40, 40, panel.m_hWnd,
                             reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    ASSERT_TRUE(button.SubclassWindow(h));
  }
  static std::u16string text(CWnd& w) { return CNKTString::FromWindowText(&w).Wide(); }
  static std::u16string tooltip(CWnd& button) {
    for (HWND tip : ovw::user_find_windows({u"tooltips_class32", -1, u""})) {
      WCHAR t[80] = {};
      TOOLINFOW info{sizeof info, 0, button.m_hWnd, 1, {}, nullptr, t, 0};
      if (SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info))) return t;
    }
    return {};
  }
  static COLORREF centre(CWnd& w) {
    w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect r;
    w.GetClientRect(&r);
    HDC dc = GetDC(w.m_hWnd);
    const COLORREF c = GetPixel(dc, r.Width() / 2, r.Height() / 2);
    ReleaseDC(w.m_hWnd, dc);
    return c;
  }
  // The person's hand as scripted, with the panel's messages and timers handled between actions.
  void play() {
    auto pump = [] {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    };
    ovw::script_modal_enter(panel.m_hWnd);
    do pump();
    while (ovw::script_modal_idle(panel.m_hWnd));
    ovw::script_modal_leave(panel.m_hWnd);
  }
  void hold(int ms) {
    for (int t = 0; t < ms; t += 10) ovw::script_wait(10);
  }
  std::vector<Panel::Heard> of(UINT message) {
    std::vector<Panel::Heard> out;
    for (const auto& h : panel.heard)
      if (h.message == message) out.push_back(h);
    return out;
  }

  ov4test::AppObject app{{}, false};
  Panel panel;
};

}  // namespace

// The image part names one of the plug-in's bitmaps; the text part is the tooltip; the window
// shows no text; a second AutoLoad parses the first caption again.
TEST_F(PlugInButtons, CaptionGivesPictureAndTooltip) {
  struct Case {
    const WCHAR* caption;
    bool picture;
    const char16_t* tip;
  } cases[] = {{u"SAVE|Save the image", true, u"Save the image"},
               {u"|Tip", false, u"Tip"},
               {u"Tip", false, u"Tip"},
               {u"NOSUCHPICTURE|Tip", false, u"Tip"}};
  int id = 100;
  for (const Case& c : cases) {
    IconButton b;
    make(b, c.caption, ++id);
    b.AutoLoad(FALSE);
    EXPECT_EQ(b.m_bitmaps[0].handle != nullptr, c.picture) << id;
    EXPECT_EQ(tooltip(b), c.tip) << id;
    EXPECT_EQ(text(b), u"") << id;
    if (c.picture) {
      EXPECT_EQ(b.m_bitmaps[0].width, 16u);
    }
    b.SetWindowText(u"ZOOM|Other");
    b.AutoLoad(TRUE);
    EXPECT_EQ(tooltip(b), c.tip) << id;  // still the template's caption
    b.DestroyWindow();
  }
  // Every picture the captions and panels name is there.
  for (const char16_t* name : {u"ADD", u"ASSIGN", u"BACKBUTTON", u"DESKTOPBUTTON", u"DWGBUTTON", u"EDIT_LOCATION",
                               u"ENV_PROPS", u"FILTER", u"IDB_OV4", u"IDB_EMC_ENVPROPS", u"IDB_EMC_REMOVEENV",
                               u"IDB_LMC_ASSIGN", u"IDB_LMC_REMOVE", u"LIGHTPROPS", u"LOAD", u"LOCK", u"MOVEDOWN",
                               u"MOVEUP", u"NEWZONE", u"PAN", u"PICK", u"PLANTPROPS", u"PLAYSOUND", u"PRINT",
                               u"PUSHPIN", u"RAYTRACESTOP", u"REMOVE", u"REMOVEENV", u"REMOVEZONE", u"SAVE", u"TAG",
                               u"UNLOCK", u"UNTAG", u"UPBUTTON", u"ZOOM"}) {
    IconButton b;
    make(b, u"", 200);
    b.Reload(name);
    EXPECT_NE(b.m_bitmaps[0].handle, nullptr) << std::string(CNKTString(name).Ansi());
    b.DestroyWindow();
  }
}

// The icon library's icon, the tooltip from the caption and its text beside the icon unless the
// button is icon only; without the library the caption stays as it was, unparsed.
TEST_F(PlugInButtons, IconsFromTheIconLibrary) {
  IconButton withText, iconOnly, missing;
  make(withText, u"#139|Render", 101);
  make(iconOnly, u"#139|Render", 102, 60);
  EXPECT_TRUE(withText.LoadFromResourceIcon(139, 0, 0, FALSE));
  EXPECT_TRUE(iconOnly.LoadFromResourceIcon(139, 0, 0, TRUE));
  EXPECT_EQ(text(withText), u"#139|Render");
  EXPECT_EQ(text(iconOnly), u"");
  EXPECT_EQ(tooltip(iconOnly), u"Render");
  EXPECT_EQ(centre(iconOnly), RGB(0x30, 0xA0, 0x30));
  EXPECT_EQ(iconOnly.m_bitmaps[0].handle, nullptr);
  EXPECT_FALSE(iconOnly.LoadFromResourceIcon(999, 0, 0, TRUE));  // no such icon

  // The library is loaded once: taken away now, the buttons still find it.
  install_support(nullptr);
  EXPECT_TRUE(iconOnly.LoadFromResourceIcon(140, 0, 0, TRUE));
  OV4FreeButtonLibraries();
  make(missing, u"#139|Render", 103, 110);
  EXPECT_FALSE(missing.LoadFromResourceIcon(139, 0, 0, TRUE));
  EXPECT_EQ(text(missing), u"#139|Render");
  EXPECT_EQ(tooltip(missing), u"");

  // Pressable: themed with a border; not: neither.
  EXPECT_TRUE(iconOnly.m_drawBorder);
  EXPECT_EQ(iconOnly.m_themeHelper, g_pOV4->GetThemeHelper());
  iconOnly.SetPressable(FALSE);
  EXPECT_FALSE(iconOnly.m_drawBorder);
  EXPECT_EQ(iconOnly.m_themeHelper, nullptr);
}

// Before XP the icon's stored 32-bit image becomes the button's bitmaps; an image cut short or of
// another depth is not used, and the icon comes the ordinary way.
TEST_F(PlugInButtons, OldWindowsTakesTheStoredImage) {
  ovw::set_windows_version(5, 0, 2);
  ASSERT_LT(g_pOV4->GetOSVer(), OV4_OS_WINXP);
  IconButton b, shortImage, deep;
  make(b, u"#139|Render", 101);
  EXPECT_TRUE(b.LoadFromResourceIcon(139, 0, 0, FALSE));
  EXPECT_NE(b.m_bitmaps[0].handle, nullptr);
  EXPECT_NE(b.m_bitmaps[0].mask, nullptr);
  EXPECT_NE(b.m_bitmaps[1].handle, nullptr);
  EXPECT_EQ(b.m_icons[0].handle, nullptr);
  EXPECT_EQ(b.m_bitmaps[0].width, 32u);
  EXPECT_EQ(tooltip(b), u"Render");
  EXPECT_EQ(text(b), u"#139|Render");

  OV4FreeButtonLibraries();
  install_support(OLD_ICONS_LIBRARY);
  make(shortImage, u"#139|Short", 102, 60);
  make(deep, u"#140|Deep", 103, 110);
  EXPECT_TRUE(shortImage.LoadFromResourceIcon(139, 0, 0, TRUE));
  EXPECT_TRUE(deep.LoadFromResourceIcon(140, 0, 0, TRUE));
  for (IconButton* fallen : {&shortImage, &deep}) {
    EXPECT_EQ(fallen->m_bitmaps[0].handle, nullptr);
    EXPECT_NE(fallen->m_icons[0].handle, nullptr);
  }
  EXPECT_EQ(centre(shortImage), RGB(0x30, 0xA0, 0x30));
  EXPECT_EQ(tooltip(deep), u"Deep");
}

// Held for a second: a command at 500 ms, then one every 50 ms, and the end message at release;
// a shorter press is one command and no end message.
TEST_F(PlugInButtons, AutoRepeatWhileHeld) {
  RepeatButton b;
  make(b, u"MOVEUP|Forward", 150);
  b.AutoLoad(FALSE);
  const uint64_t start = ovw::clock_now_ms();
  ovw::script_pointer_press(ovw::at_control(0, 20, 20));
  hold(1000);
  ovw::script_pointer_release(ovw::at_control(0, 20, 20));
  play();
  const auto commands = of(WM_COMMAND);
  ASSERT_GE(commands.size(), 10u);
  EXPECT_EQ(commands[0].at - start, 500u);
  EXPECT_EQ(commands[1].at - commands[0].at, 50u);
  EXPECT_LE(commands.size(), 12u);
  for (const auto& c : commands) EXPECT_EQ(LOWORD(c.wParam), 150);
  ASSERT_EQ(of(OV4_AUTOREPEAT_ENDED).size(), 1u);
  EXPECT_EQ(of(OV4_AUTOREPEAT_ENDED)[0].wParam, 150u);
  EXPECT_GE(of(OV4_AUTOREPEAT_ENDED)[0].at, commands.back().at);

  panel.heard.clear();
  ovw::script_pointer_press(ovw::at_control(0, 20, 20));
  hold(400);
  ovw::script_pointer_release(ovw::at_control(0, 20, 20));
  hold(600);
  play();
  EXPECT_EQ(of(WM_COMMAND).size(), 1u);
  EXPECT_TRUE(of(OV4_AUTOREPEAT_ENDED).empty());

  // Timers switched off while held: the repeating stops without an end message until release.
  panel.heard.clear();
  ovw::script_pointer_press(ovw::at_control(0, 20, 20));
  hold(600);
  ovw::script_look([&](HWND) { g_pOV4->EnableTimers(false); });
  hold(300);
  play();
  const size_t before = of(WM_COMMAND).size();
  EXPECT_EQ(before, 3u);  // 500, 550, 600
  EXPECT_TRUE(of(OV4_AUTOREPEAT_ENDED).empty());
  ovw::script_pointer_release(ovw::at_control(0, 20, 20));
  play();
  EXPECT_EQ(of(OV4_AUTOREPEAT_ENDED).size(), 1u);
  g_pOV4->EnableTimers(true);
}

// The link button loads as the icon button does, but icon 0 changes nothing.
TEST_F(PlugInButtons, LinkButtonIconZeroDoesNothing) {
  LinkButton link;
  make(link, u"#139|Start here", 160);
  EXPECT_FALSE(link.LoadFromResourceIcon(0, 0, 0, TRUE));
  EXPECT_EQ(text(link), u"#139|Start here");
  EXPECT_EQ(link.m_icons[0].handle, nullptr);
  EXPECT_TRUE(link.LoadFromResourceIcon(139, 0, 0, FALSE));
  EXPECT_NE(link.m_icons[0].handle, nullptr);
  EXPECT_EQ(tooltip(link), u"Start here");
  EXPECT_EQ(text(link), u"#139|Start here");
}

// The library's resource module, loaded once; null when it is missing.
TEST_F(PlugInButtons, LibraryResourcesLoadOnce) {
  IconButton b;
  make(b, u"", 170);
  install_support(nullptr, u"support\\libNKTLibResources.so");
  EXPECT_EQ(b.LoadResources(), nullptr);
  install_support(NKT_RESOURCES, u"support\\libNKTLibResources.so");
  HMODULE first = b.LoadResources();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(b.LoadResources(), first);
  EXPECT_NE(LoadCursorW(first, MAKEINTRESOURCEW(6023)), nullptr);
}

// Colour index 1 shows red, and the parent hears of the change.
TEST_F(PlugInButtons, ColorIndexShowsTheAutoCadColour) {
  COV4ColorPickerButton picker;
  make(picker, u"", 180);
  picker.SetColorIndex(1);
  EXPECT_EQ(picker.GetColorIndex(), 1);
  EXPECT_EQ(picker.GetColor(), RGB(255, 0, 0));
  EXPECT_EQ(centre(picker), RGB(255, 0, 0));
  ASSERT_EQ(of(WM_NKT_COLORBUTTON_CHANGED).size(), 1u);
  EXPECT_EQ(of(WM_NKT_COLORBUTTON_CHANGED)[0].wParam, 180u);
}
