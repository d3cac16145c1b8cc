// The owner-drawn button family in a dialog driven by the scriptable user: what the buttons show
// (saved as pictures, probed pixel by pixel) and how they answer the pointer, clicks and messages.
#include <gtest/gtest.h>
#include <nkt/bitmap.h>
#include <nkt/buttons.h>
#include <nkt/wide_string.h>
#include <win32/commctrl.h>
#include <win32/gdi.h>
#include <win32/mmsystem.h>
#include <win32/paths.h>
#include <win32/shellapi.h>
#include <win32/user_script.h>

#include "ov_test_files.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// A button of the family with its state open to the test; it keeps the caption it last drew.
class TestButton : public CNKTThemeBitmapButton {
 public:
  using CButtonST::m_cursor;
  using CButtonST::m_mouseOver;
  using CButtonST::m_tooltip;
  using CButtonST::DimColor;
  std::u16string drawnCaption;

 protected:
  void DrawButtonText(CDC* dc, WCHAR* text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) override {
    CButtonST::DrawButtonText(dc, text, item, caption, pressed, disabled);
    drawnCaption = text;
  }
};

constexpr COLORREF kGreen = RGB(0, 120, 0);

// The dialog of template 330, its buttons subclassed; its background is green.
class ButtonDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  using Setup = std::function<void(ButtonDialog&)>;
  explicit ButtonDialog(Setup setup = {}) : CDialog(330U), m_setup(std::move(setup)) {}
  TestButton& at(int id) { return m_buttons[size_t(id - 1001)]; }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (int id = 1001; id <= 1009; ++id) at(id).SubclassDlgItem(UINT(id), this);
    if (m_setup) m_setup(*this);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (!lParam && LOWORD(wParam) >= 45000) commands.push_back(LOWORD(wParam));  // the menu's commands
    else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) > 1000) clicked.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    if (kind == CTLCOLOR_DLG) return static_cast<HBRUSH>(m_green.m_hObject);
    return CDialog::OnCtlColor(dc, window, kind);
  }
  LRESULT OnMenuNote(WPARAM popup, LPARAM value) {
    notes.emplace_back(popup, value);
    return 0;
  }

  std::vector<UINT> commands, clicked;
  std::vector<std::pair<WPARAM, LPARAM>> notes;

 private:
  Setup m_setup;
  TestButton m_buttons[9];
  CBrush m_green{kGreen};
};

constexpr UINT kMenuNote = WM_APP + 7;

BEGIN_MESSAGE_MAP(ButtonDialog, CDialog)
  ON_WM_CTLCOLOR()
  ON_MESSAGE(kMenuNote, OnMenuNote)
END_MESSAGE_MAP()

// The dialogs come from the tests' resource module, made the current one for each test.
class Buttons : public testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryW(u"nkttestdialogs");
    ASSERT_NE(m_module, nullptr);
    m_saved = AfxGetResourceHandle();
    AfxSetResourceHandle(m_module);
    ovw::script_clear();
    ovw::sound_requests_clear();
    ovw::shell_requests_clear();
    ovw::popup_menus_shown_clear();
  }
  void TearDown() override {
    AfxSetResourceHandle(m_saved);
    ovw::script_clear();
  }

  // The pixel a button shows at (x, y) of its client area.
  static COLORREF pixel(CWnd& button, int x, int y) {
    HDC dc = GetDC(button.m_hWnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(button.m_hWnd, dc);
    return c;
  }
  // The dialog as a picture in the sandbox, for a person to look at.
  static void save(ButtonDialog& dialog, const char* name) {
    EXPECT_TRUE(ovw::save_png(dialog.m_hWnd, ov_test::sandbox(name))) << name;
  }

  HMODULE m_module = nullptr;
  HINSTANCE m_saved = nullptr;
};

COLORREF face() { return GetSysColor(COLOR_BTNFACE); }

}  // namespace

// Pictures: a bitmap without its top-left colour, its grey idle copy, the embossed copy of a
// disabled button, an icon, the classic border's four lines, a transparent button over the
// dialog's background, the halftone and the icon of a checked push-like button, a shortened caption.
TEST_F(Buttons, DrawPicturesBordersAndStates) {
  struct Seen {
    COLORREF ring, greyCentre, below, above, embossShadow, embossLight, embossRing, iconCentre, iconCorner;
    COLORREF border[6], fill;
    COLORREF transparentRing, transparentCentre;
    COLORREF halftone[2], checkedIcon, maskedOpaque, maskedClear;
    std::u16string caption;
  } seen{};
  const COLORREF inside = RGB(0, 96, 160);
  ButtonDialog dialog([&](ButtonDialog& d) {
    EXPECT_EQ(d.at(1003).SetBitmaps(700U, CButtonST::kTopLeftColor, CButtonST::kIdleGray, 0), CButtonST::kOk);
    d.at(1003).SetImageAlignment(CButtonST::kImageRight);  // without text: centred across, at the top
    EXPECT_EQ(d.at(1001).SetIcon(710U, 0U), CButtonST::kOk);
    d.at(1001).SetImageAlignment(CButtonST::kImageAbove);
    EXPECT_EQ(d.at(1005).SetBitmaps(700U, CButtonST::kTopLeftColor), CButtonST::kOk);
    d.at(1005).EnableWindow(FALSE);
    EXPECT_EQ(d.at(1004).SetIcon(710U, 0U), CButtonST::kOk);
    d.at(1007).SetFlat(FALSE);
    d.at(1007).SetColor(CButtonST::kBackgroundIdle, inside);
    EXPECT_EQ(d.at(1009).SetBitmaps(u"PICTURE", CButtonST::kTopLeftColor, nullptr, 0), CButtonST::kOk);
    d.at(1009).SetTransparent();
    EXPECT_EQ(d.at(1006).SetIcon(710U, 0U), CButtonST::kOk);
    d.at(1006).SetCheckedIcon(711);
    d.at(1006).SetImageAlignment(CButtonST::kImageOver);
    // A 32-bit picture with its inverted alpha as mask: the left half opaque red, the right clear.
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP rgba = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int i = 0; i < 16; ++i) static_cast<DWORD*>(bits)[i] = i % 4 < 2 ? 0xFFFF0000u : 0u;
    CNKTBitmap picture;
    picture.Attach(rgba);
    HBITMAP mask = picture.CreateInvertedAlphaBitmap();
    EXPECT_EQ(d.at(1008).SetBitmapsAndMasks(static_cast<HBITMAP>(picture.Detach()), mask, nullptr, nullptr), CButtonST::kOk);
  });
  ovw::script_look([&](HWND) {
    dialog.at(1006).SendMessage(BM_SETCHECK, BST_CHECKED);
    dialog.at(1006).UpdateWindow();
  });
  ovw::script_look([&](HWND) {
    save(dialog, "buttons.png");
    // 40 x 40 without text: the 16 x 16 picture at (12, 0); its 8 x 8 centre at (16, 4).
    seen.ring = pixel(dialog.at(1003), 13, 1);
    seen.greyCentre = pixel(dialog.at(1003), 20, 8);
    seen.below = pixel(dialog.at(1003), 20, 20);
    // 80 x 28 with the icon above the caption: centred across, 3 from the top.
    seen.above = pixel(dialog.at(1001), 40, 3 + 8);
    // 80 x 28 with text: the picture 3 from the left, (28 - 16) / 2 = 6 from the top.
    seen.embossShadow = pixel(dialog.at(1005), 3 + 4, 6 + 4);
    seen.embossLight = pixel(dialog.at(1005), 3 + 12, 6 + 12);
    seen.embossRing = pixel(dialog.at(1005), 3 + 1, 6 + 1);
    seen.iconCentre = pixel(dialog.at(1004), 3 + 8, 6 + 8);
    seen.iconCorner = pixel(dialog.at(1004), 3 + 1, 6 + 1);
    CWnd& classic = dialog.at(1007);
    const int w = 80, h = 28;
    const POINT probes[6] = {{0, 0}, {40, 1}, {w - 1, 0}, {0, h - 1}, {40, h - 2}, {w - 2, 1}};
    for (int i = 0; i < 6; ++i) seen.border[i] = pixel(classic, probes[i].x, probes[i].y);
    seen.fill = pixel(classic, 3, 14);
    seen.transparentRing = pixel(dialog.at(1009), 13, 13);
    seen.transparentCentre = pixel(dialog.at(1009), 20, 20);
    // Over the caption, the icon lies at the top-left corner.
    seen.halftone[0] = pixel(dialog.at(1006), 66, 20);
    seen.halftone[1] = pixel(dialog.at(1006), 67, 20);
    seen.checkedIcon = pixel(dialog.at(1006), 8, 8);
    seen.caption = dialog.at(1008).drawnCaption;
    // The 4 x 4 picture 3 from the left, (28 - 4) / 2 = 12 from the top.
    seen.maskedOpaque = pixel(dialog.at(1008), 3 + 1, 12 + 1);
    seen.maskedClear = pixel(dialog.at(1008), 3 + 3, 12 + 1);
  });
  dialog.DoModal();

  EXPECT_EQ(seen.ring, face());                     // the top-left colour is not drawn
  EXPECT_EQ(seen.greyCentre, RGB(124, 124, 124));   // 200 x 0.299 + 100 x 0.587 + 50 x 0.114
  EXPECT_EQ(seen.below, face());
  EXPECT_EQ(seen.above, RGB(255, 0, 0));
  EXPECT_EQ(seen.embossShadow, GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(seen.embossLight, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(seen.embossRing, face());
  EXPECT_EQ(seen.iconCentre, RGB(255, 0, 0));
  EXPECT_EQ(seen.iconCorner, face());
  const COLORREF expected[6] = {GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DLIGHT),
                                GetSysColor(COLOR_3DDKSHADOW),   GetSysColor(COLOR_3DDKSHADOW),
                                GetSysColor(COLOR_BTNSHADOW),    GetSysColor(COLOR_BTNSHADOW)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seen.border[i], expected[i]) << i;
  EXPECT_EQ(seen.fill, inside);
  EXPECT_EQ(seen.transparentRing, kGreen);
  EXPECT_EQ(seen.transparentCentre, RGB(200, 100, 50));
  EXPECT_NE(seen.halftone[0], seen.halftone[1]);
  for (COLORREF c : seen.halftone) EXPECT_TRUE(c == face() || c == RGB(255, 255, 255)) << std::hex << c;
  EXPECT_EQ(seen.checkedIcon, RGB(0, 0, 255));
  EXPECT_EQ(seen.maskedOpaque, RGB(255, 0, 0));
  EXPECT_EQ(seen.maskedClear, face());
  ASSERT_GE(seen.caption.size(), 4u);
  EXPECT_EQ(seen.caption.substr(seen.caption.size() - 3), u"...");
  EXPECT_LT(seen.caption.size(), std::u16string(u"A caption much too long for its button").size());
}

// A themed button draws the theme's background in the state of the moment: default when idle,
// hot under the pointer, pressed while held, disabled.
TEST_F(Buttons, ThemedBackgroundFollowsTheButtonsState) {
  HMODULE theme = LoadLibraryW(u"uxtheme.dll");
  ASSERT_NE(theme, nullptr);
  auto themed = reinterpret_cast<void (*)(BOOL)>(GetProcAddress(theme, "ovw_theme_set_themed"));
  auto count = reinterpret_cast<int (*)()>(GetProcAddress(theme, "ovw_theme_background_count"));
  auto background = reinterpret_cast<BOOL (*)(int, LPWSTR, int, int*, int*, RECT*)>(GetProcAddress(theme, "ovw_theme_background"));
  ASSERT_TRUE(themed && count && background);
  themed(TRUE);
  struct Classic {
    void (*themed)(BOOL);
    ~Classic() { themed(FALSE); }  // the look the other tests expect, whatever happens here
  } classic{themed};
  CThemeHelperST helper;
  std::vector<int> states;
  auto last_state = [&] {
    int part = 0, state = 0;
    WCHAR cls[16];
    if (!background(count() - 1, cls, 16, &part, &state, nullptr)) return -1;
    EXPECT_EQ(std::u16string(cls), u"BUTTON");
    EXPECT_EQ(part, 1);
    return state;
  };
  ButtonDialog dialog([&](ButtonDialog& d) {
    d.at(1005).SetThemeHelper(&helper);
    d.at(1005).SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  });
  ovw::script_look([&](HWND) { states.push_back(last_state()); });
  ovw::script_pointer_move(ovw::at_control(1005, 10, 10));
  ovw::script_look([&](HWND) { states.push_back(last_state()); });
  ovw::script_pointer_press(ovw::at_control(1005, 10, 10));
  ovw::script_look([&](HWND) { states.push_back(last_state()); });
  ovw::script_pointer_release(ovw::at_control(0, 390, 200));
  ovw::script_look([&](HWND) {
    dialog.at(1005).EnableWindow(FALSE);
    dialog.at(1005).UpdateWindow();
    states.push_back(last_state());
    save(dialog, "themed.png");
  });
  dialog.DoModal();
  EXPECT_EQ(states, (std::vector<int>{5, 2, 3, 4}));
}

// A template's check box toggles on each click (BM_SETCHECK with the third state checks it); a
// template's default button keeps its flag until BM_SETSTYLE gives it the plain type, and stays
// owner-drawn either way.
TEST_F(Buttons, TemplateCheckBoxAndDefaultButton) {
  std::vector<int> checks;
  std::vector<BOOL> defaults;
  std::vector<UINT> types;
  ButtonDialog dialog;
  auto note_check = [&](HWND) { checks.push_back(dialog.at(1002).GetCheck()); };
  ovw::script_pointer_click(ovw::at_control(1002, 10, 10));
  ovw::script_look(note_check);
  ovw::script_pointer_click(ovw::at_control(1002, 10, 10));
  ovw::script_look(note_check);
  ovw::script_look([&](HWND) {
    dialog.at(1002).SendMessage(BM_SETCHECK, BST_INDETERMINATE);
    checks.push_back(int(dialog.at(1002).SendMessage(BM_GETCHECK)));
    CButtonST& ok = dialog.at(1001);
    for (UINT style : {0xFFFFu, UINT(BS_PUSHBUTTON), UINT(BS_DEFPUSHBUTTON)}) {
      if (style != 0xFFFF) ok.SendMessage(BM_SETSTYLE, style, TRUE);
      defaults.push_back(ok.IsDefaultButton());
      types.push_back(ok.GetStyle() & BS_TYPEMASK);
    }
  });
  dialog.DoModal();
  EXPECT_EQ(checks, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(defaults, (std::vector<BOOL>{TRUE, FALSE, TRUE}));
  EXPECT_EQ(types, (std::vector<UINT>{BS_OWNERDRAW, BS_OWNERDRAW, BS_OWNERDRAW}));
  EXPECT_EQ(dialog.clicked, (std::vector<UINT>{1002, 1002}));  // the parent hears of each click too
}

// A flat button lights up when the pointer comes over it (its border, its cursor, its tooltip, its
// hover sound), not when it comes with the left button held, and goes dark when the pointer leaves.
TEST_F(Buttons, FlatButtonFollowsThePointer) {
  std::vector<BOOL> lit;
  COLORREF corner = CLR_INVALID;
  HCURSOR shown = nullptr;
  std::u16string tip;
  ButtonDialog dialog([&](ButtonDialog& d) {
    TestButton& b = d.at(1007);
    b.SetThemeHelper(nullptr);  // unthemed: the flat border shows under the pointer
    EXPECT_EQ(b.SetCursorResource(730), CButtonST::kOk);
    EXPECT_EQ(b.SetCursorResource(9999), CButtonST::kImageFailed);
    EXPECT_EQ(b.SetCursorResource(730), CButtonST::kOk);
    b.SetTooltipText(740U);
    b.SetSoundEffect(u"hover.wav", nullptr, FALSE, TRUE);
    b.SetSoundEffect(MAKEINTRESOURCEW(12), m_module, TRUE, FALSE);
  });
  auto note = [&](HWND) { lit.push_back(dialog.at(1007).m_mouseOver); };
  ovw::script_pointer_move(ovw::at_control(1007, 10, 10));
  ovw::script_look([&](HWND h) {
    note(h);
    corner = pixel(dialog.at(1007), 0, 0);
    shown = GetCursor();
    TestButton& b = dialog.at(1007);
    WCHAR text[80] = {};
    TOOLINFOW info{sizeof info, 0, b.m_hWnd, 1, {}, nullptr, text, 0};
    b.m_tooltip.SendMessage(TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
    tip = text;
    save(dialog, "hover.png");
  });
  ovw::script_pointer_move(ovw::at_control(0, 390, 200));  // away: the button hears WM_MOUSELEAVE
  ovw::script_look(note);
  ovw::script_pointer_press(ovw::at_control(0, 390, 200));
  ovw::script_pointer_move(ovw::at_control(1007, 10, 10));
  ovw::script_look(note);
  ovw::script_pointer_release(ovw::at_control(0, 390, 200));
  ovw::script_pointer_click(ovw::at_control(1007, 10, 10));
  dialog.DoModal();

  EXPECT_EQ(lit, (std::vector<BOOL>{TRUE, FALSE, FALSE}));
  EXPECT_EQ(corner, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(shown, dialog.at(1007).m_cursor);
  EXPECT_EQ(tip, u"Press to render");
  const std::vector<ovw::SoundRequest> sounds = ovw::sound_requests();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].sound, u"hover.wav");
  EXPECT_EQ(sounds[0].flags, DWORD(SND_FILENAME | SND_NODEFAULT | SND_NOWAIT | SND_ASYNC));
  EXPECT_EQ(sounds[1].flags, DWORD(SND_RESOURCE | SND_NODEFAULT | SND_NOWAIT));
}

// A menu button opens its menu's first popup at its own bottom-left corner, tells the notify window
// first and posts the command picked to the menu's owner; without an owner no menu opens.
TEST_F(Buttons, MenuOpensBelowTheButtonAndPostsThePick) {
  RECT button{};
  HMENU notified = nullptr;
  ButtonDialog dialog([&](ButtonDialog& d) {
    EXPECT_EQ(d.at(1004).AttachMenu(720, d.m_hWnd), CButtonST::kOk);
    EXPECT_EQ(d.at(1003).AttachMenu(9999, d.m_hWnd), CButtonST::kImageFailed);
    d.at(1004).SetMenuNotify(d.m_hWnd, kMenuNote, 77);
    EXPECT_EQ(d.at(1005).AttachMenu(720, nullptr), CButtonST::kOk);
    d.at(1004).GetWindowRect(&button);
  });
  ovw::script_menu_pick(45002);
  ovw::script_pointer_click(ovw::at_control(1004, 10, 10));
  ovw::script_pointer_click(ovw::at_control(1005, 10, 10));
  dialog.DoModal();

  const std::vector<ovw::PopupMenuShown> shown = ovw::popup_menus_shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].at.x, button.left);
  EXPECT_EQ(shown[0].at.y, button.bottom);
  EXPECT_EQ(shown[0].flags & (TPM_RETURNCMD | TPM_NONOTIFY), UINT(TPM_RETURNCMD | TPM_NONOTIFY));
  ASSERT_EQ(dialog.notes.size(), 1u);
  notified = reinterpret_cast<HMENU>(dialog.notes[0].first);
  EXPECT_EQ(notified, shown[0].menu);
  EXPECT_EQ(dialog.notes[0].second, 77);
  EXPECT_EQ(dialog.commands, (std::vector<UINT>{45002}));
}

// The setters' status answers, the colour shift that keeps a colour's hue, and links: an address
// opens maximised through the shell, a program never does.
TEST_F(Buttons, SetterStatusesColourShiftAndLinks) {
  TestButton b;
  struct Case {
    DWORD got, want;
  } cases[] = {
      {b.SetColor(6, RGB(1, 2, 3)), CButtonST::kBadColorIndex},  {b.SetImageAlignment(4), CButtonST::kBadAlignment},
      {b.SetPressedOffset(2), CButtonST::kBadPressStyle},        {b.ShiftColor(0, 300), CButtonST::kBadArgument},
      {b.ShiftColor(6, 10), CButtonST::kBadColorIndex},          {b.SetImageAlignment(3), CButtonST::kOk},
      {b.SetBitmaps(9999U, 0), CButtonST::kImageFailed},         {b.SetIcon(9999U, 0U), CButtonST::kImageFailed},
      {b.SetIcon(reinterpret_cast<HICON>(INT_PTR(0x4321))), CButtonST::kImageFailed},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
  COLORREF c = 0;
  b.SetColor(CButtonST::kTextHot, RGB(200, 50, 0), FALSE);
  EXPECT_EQ(b.ShiftColor(CButtonST::kTextHot, 100, FALSE), CButtonST::kOk);
  b.GetColor(CButtonST::kTextHot, &c);
  EXPECT_EQ(c, RGB(255, 105, 55));
  b.SetColor(CButtonST::kTextHot, RGB(200, 50, 0), FALSE);
  b.ShiftColor(CButtonST::kTextHot, -100, FALSE);
  b.GetColor(CButtonST::kTextHot, &c);
  EXPECT_EQ(c, RGB(200, 50, 0));
  EXPECT_EQ(b.DimColor(RGB(200, 100, 3), 0.25), RGB(150, 75, 2));
  EXPECT_EQ(b.DimColor(RGB(200, 100, 3), 1.5), RGB(200, 100, 3));

  // Pictures, menus and cursors are found in the module that holds them: here a library of the
  // resource chain, while the current resource module is the program.
  AfxSetResourceHandle(m_saved);
  {
    CDynLinkLibrary chained(m_module, m_module);
    TestButton found;
    EXPECT_EQ(found.SetBitmaps(700U, CButtonST::kTopLeftColor, CButtonST::kIdleDark, 0), CButtonST::kOk);
    EXPECT_EQ(found.SetBitmaps(u"picture", CButtonST::kTopLeftColor, MAKEINTRESOURCEW(700), 0), CButtonST::kOk);
    EXPECT_EQ(found.SetBitmaps(u"NoSuchPicture", 0, nullptr, 0), CButtonST::kImageFailed);
    EXPECT_EQ(found.SetIcon(710U, 16, 16, CButtonST::kIdleGray, 0, 0), CButtonST::kOk);
    EXPECT_EQ(found.AttachMenu(720, nullptr), CButtonST::kOk);
    EXPECT_EQ(found.SetCursorResource(730), CButtonST::kOk);
  }
  AfxSetResourceHandle(m_module);

  // Links go to the shell only when they name an address or a document.
  ov_test::save(ov_test::host("notes.txt"), {'h', 'i'});
  ov_test::save(ov_test::host("tool.exe"), {'M', 'Z'});
  ButtonDialog dialog;
  const std::u16string links[] = {u"https://example.org", u"calc.exe", u"C:\\tool.exe", u"C:\\notes.txt",
                                  u"C:\\missing.txt",     u"C:\\*.txt"};
  for (const std::u16string& link : links)
    ovw::script_look([&, link](HWND) {
      dialog.at(1003).SetLink(link.c_str());
      dialog.at(1003).SendMessage(BM_CLICK);
    });
  dialog.DoModal();
  const std::vector<ovw::ShellRequest> opened = ovw::shell_requests();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].file, u"https://example.org");
  EXPECT_EQ(opened[0].operation, u"open");
  EXPECT_EQ(opened[0].showCommand, SW_SHOWMAXIMIZED);
  EXPECT_EQ(opened[0].mask, ULONG(SEE_MASK_FLAG_NO_UI));
  EXPECT_EQ(opened[1].file, u"C:\\notes.txt");
}
