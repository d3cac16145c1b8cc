// SliceRunner's progress window on the test clock, driven as the person and the worker drive it:
// times and bar, title, trace pane, tray icon and menu, settings list, the queue manager's answer,
// and the window's picture.
#include "srx_app.h"

#include <netrender/messages.h>
#include <netrender/mill_info.h>

#include "ov_test_env.h"
#include "png_picture.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/clock.h>
#include <win32/clock_hold.h>
#include <win32/edit_scroll.h>
#include <win32/files.h>
#include <win32/mailslots.h>
#include <win32/menu_defaults.h>
#include <win32/messagebox.h>
#include <win32/notify_icon.h>
#include <win32/user_script.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string stage() { return utf16_to_ansi(ovw_windows_path(SRX_STAGE_DIR)); }

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::string item_text(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return utf16_to_ansi(text);
}

std::vector<std::string> box_texts() {
  std::vector<std::string> out;
  for (const auto& r : ovw::msgbox_log()) out.push_back(utf16_to_ansi(r.text));
  return out;
}

class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ovw::clock_set_test_mode(true);
    const std::string run = std::string(ov_test_sandbox()) + "/run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    app = std::make_unique<CSRXApp>();
    ASSERT_TRUE(app->LoadStringTables(stage()));
    ASSERT_TRUE(app->CreateProgressWindow());
    ovw::msgbox_clear();
  }
  void TearDown() override {
    app.reset();
    ovw::clock_set_test_mode(false);
  }
  CSRX_ProgressDLG& window() { return *app->ProgressWindow(); }
  HWND hwnd() { return window().Hwnd(); }
  std::string time_left() { return item_text(hwnd(), IDC_SRX_TIME_LEFT); }

  std::unique_ptr<CSRXApp> app;
};

}  // namespace

// It opens in the tray with its controls' texts from the language file, the bar at 0 and the start
// time of now; a tray icon whose tip is the program's title stands for it.
TEST_F(ProgressWindow, OpensInTheTrayWithItsTexts) {
  EXPECT_TRUE(IsIconic(hwnd()));
  EXPECT_FALSE(IsWindowVisible(hwnd()));
  EXPECT_EQ(window().Title(), app->Text(0));
  EXPECT_EQ(item_text(hwnd(), IDC_SRX_START_CAPTION), app->Text(1001));
  EXPECT_EQ(item_text(hwnd(), IDC_SRX_LEFT_CAPTION), app->Text(1002));
  EXPECT_EQ(item_text(hwnd(), IDC_SRX_TIME_LEFT), app->Text(1005));
  EXPECT_EQ(item_text(hwnd(), IDC_SRX_SHOW_TRACE), app->Text(1007));
  int h = -1, m = -1, s = -1;
  EXPECT_EQ(std::sscanf(item_text(hwnd(), IDC_SRX_START_TIME).c_str(), "%d : %d : %d", &h, &m, &s), 3);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd(), IDC_SRX_SHOW_RENDERING)));
  EXPECT_EQ(IsDlgButtonChecked(hwnd(), IDC_SRX_SHOW_RENDERING), UINT(BST_CHECKED));
  const auto icons = ovw::tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].owner, hwnd());
  EXPECT_EQ(icons[0].id, UINT(IDR_SRX_TRAY));
  EXPECT_EQ(icons[0].callbackMessage, UINT(SRX_WM_TRAYNOTIFY));
  EXPECT_EQ(utf16_to_ansi(icons[0].tip), app->Text(0));
  // The system menu carries the settings, about and information items.
  HMENU system = GetSystemMenu(hwnd(), FALSE);
  for (UINT id : {UINT(ID_SRX_SYS_SETTINGS), UINT(ID_SRX_ABOUT), UINT(ID_SRX_MILL_INFO)})
    EXPECT_NE(GetMenuState(system, id, MF_BYCOMMAND), UINT(-1)) << id;
}

// The bar, its text and the time left as updates come on the clock; each slice's time left is
// measured from its own start, and out-of-range progress counts as a new start.
TEST_F(ProgressWindow, TimesAndBar) {
  window().IncreaseProcessBar(0.0);
  ovw::clock_advance(120000);
  window().IncreaseProcessBar(0.4);
  EXPECT_EQ(window().ProgressPercent(), 40);
  EXPECT_EQ(item_text(hwnd(), IDC_SRX_PROGRESS), "40/100");
  EXPECT_EQ(time_left(), "0 : 3 : 0");  // 120 s for 40 %: 300 s in all, 180 s to go
  window().IncreaseProcessBar(0.5);
  EXPECT_EQ(window().ProgressPercent(), 50);
  EXPECT_EQ(item_text(hwnd(), IDC_SRX_PROGRESS), "50/100");
  EXPECT_EQ(time_left(), "0 : 2 : 0");

  // The second slice: 30 s for its first half leave 30 s, whatever the first slice took.
  ovw::clock_advance(45000);
  window().IncreaseProcessBar(0.0);
  EXPECT_EQ(window().ElapsedSeconds(), 0);
  ovw::clock_advance(30000);
  window().IncreaseProcessBar(0.5);
  EXPECT_EQ(time_left(), "0 : 0 : 30");
  ovw::clock_advance(3600 * 1000 + 61000);  // long slices show hours and minutes
  window().IncreaseProcessBar(0.99);
  EXPECT_EQ(window().ElapsedSeconds(), 30 + 3661);
  EXPECT_EQ(time_left(), "0 : 0 : " + std::to_string((30 + 3661) * 100 / 99 - (30 + 3661)));

  struct Case {
    double fraction;
    int percent;
  } cases[] = {{1.5, 0}, {-0.2, 0}, {0.009, 0}, {0.999, 99}, {1.0, 100}};
  for (const Case& c : cases) {
    window().IncreaseProcessBar(c.fraction);
    EXPECT_EQ(window().ProgressPercent(), c.percent) << c.fraction;
    if (c.percent == 0) EXPECT_EQ(window().ElapsedSeconds(), 0) << c.fraction;
  }
}

// Progress from the plug-in: minimised, the title begins with the percentage; shown, it is the text.
TEST_F(ProgressWindow, TitleFollowsTheWindowState) {
  app->OnIncreaseProgressBar("Rendering...", 0.5);
  pump();
  EXPECT_EQ(window().Title(), "50% Rendering...");
  SendMessageW(hwnd(), WM_COMMAND, ID_SRX_RESTORE, 0);
  EXPECT_FALSE(IsIconic(hwnd()));
  EXPECT_TRUE(IsWindowVisible(hwnd()));
  app->OnIncreaseProgressBar("Rendering...", 0.6);
  pump();
  EXPECT_EQ(window().Title(), "Rendering...");
  SendMessageW(hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(hwnd()));
  EXPECT_FALSE(IsWindowVisible(hwnd()));
}

// A line equal to the last one (without regard to case) is not added; lines that come while the
// person has scrolled the pane up keep the view and are all there 100 ms later.
TEST_F(ProgressWindow, TracePane) {
  window().AddTraceLine("Working");
  window().AddTraceLine("WORKING");
  window().AddTraceLine("Done\n");
  EXPECT_EQ(window().TraceLines(), (std::vector<std::string>{"Working", "Done"}));

  CNRLogEdit& pane = window().TracePane();
  for (int i = 0; i < 60; ++i) pane.AddLine(("first " + std::to_string(i)).c_str());
  const int lines = int(pane.SendMessage(EM_GETLINECOUNT));
  EXPECT_EQ(lines, 63);
  ASSERT_GT(int(pane.SendMessage(EM_GETFIRSTVISIBLELINE)), 40);  // the view followed the end
  pane.SendMessage(EM_LINESCROLL, 0, -30);
  const int top = int(pane.SendMessage(EM_GETFIRSTVISIBLELINE));
  for (int i = 0; i < 30; ++i) pane.AddLine(("later " + std::to_string(i)).c_str());
  EXPECT_EQ(int(pane.SendMessage(EM_GETFIRSTVISIBLELINE)), top);
  EXPECT_TRUE(pane.FlushPending());
  EXPECT_EQ(int(pane.SendMessage(EM_GETLINECOUNT)), 63);  // not shown yet: the view would move
  ovw::clock_advance(100);
  pump();
  EXPECT_FALSE(pane.FlushPending());
  EXPECT_EQ(int(pane.SendMessage(EM_GETLINECOUNT)), 93);
  EXPECT_EQ(int(pane.SendMessage(EM_GETFIRSTVISIBLELINE)), top);
  const auto all = window().TraceLines();
  ASSERT_EQ(all.size(), 92u);
  EXPECT_EQ(all.back(), "later 29");

  // A selection of the person's stays where it was, with the view.
  pane.SetSel(3, 10);
  pane.AddLine("after the selection");
  ovw::clock_advance(100);
  pump();
  DWORD a = 0, b = 0;
  pane.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 3u);
  EXPECT_EQ(b, 10u);
  EXPECT_EQ(window().TraceLines().back(), "after the selection");
}

// The trace-pane box cuts the window at the pane's top or shows the pane with 5 pixels below it,
// and is kept for the next start with the window's placement.
TEST_F(ProgressWindow, TracePaneBoxAndPlacement) {
  SendMessageW(hwnd(), WM_COMMAND, ID_SRX_RESTORE, 0);
  RECT window_rect{}, pane{};
  GetWindowRect(GetDlgItem(hwnd(), IDC_SRX_TRACE), &pane);
  GetWindowRect(hwnd(), &window_rect);
  EXPECT_EQ(window_rect.bottom, pane.top);  // ShowLogging was created as 0
  CheckDlgButton(hwnd(), IDC_SRX_SHOW_TRACE, BST_CHECKED);
  SendMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(IDC_SRX_SHOW_TRACE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd(), IDC_SRX_SHOW_TRACE)));
  GetWindowRect(hwnd(), &window_rect);
  GetWindowRect(GetDlgItem(hwnd(), IDC_SRX_TRACE), &pane);
  EXPECT_EQ(window_rect.bottom, pane.bottom + 5);
  const int width = int(window_rect.right - window_rect.left);

  app.reset();  // the window goes: its settings are stored
  CNKTRegistry registry;
  DWORD shown = 0;
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Slice Runner\\Version 1.0", u"ShowLogging", shown));
  EXPECT_EQ(shown, 1u);
  BYTE* bytes = nullptr;
  DWORD count = 0;
  ASSERT_TRUE(registry.ReadBinary(HKEY_CURRENT_USER, u"Software\\Halvek\\Slice Runner\\Version 1.0\\Dialogs", u"Main", bytes, count));
  EXPECT_EQ(count, 44u);
  free(bytes);

  app = std::make_unique<CSRXApp>();
  ASSERT_TRUE(app->LoadStringTables(stage()));
  ASSERT_TRUE(app->CreateProgressWindow());
  EXPECT_EQ(IsDlgButtonChecked(hwnd(), IDC_SRX_SHOW_TRACE), UINT(BST_CHECKED));
  SendMessageW(hwnd(), WM_COMMAND, ID_SRX_RESTORE, 0);
  GetWindowRect(hwnd(), &window_rect);
  GetWindowRect(GetDlgItem(hwnd(), IDC_SRX_TRACE), &pane);
  EXPECT_EQ(window_rect.bottom, pane.bottom + 5);
  EXPECT_EQ(int(window_rect.right - window_rect.left), width);
}

// The person at the tray: the tip tells the job, a right click opens the localised menu with its
// default, a double click restores the window, and the exit item asks before the program ends.
TEST_F(ProgressWindow, TrayIconAndMenu) {
  ASSERT_TRUE(ovw::script_tray(hwnd(), IDR_SRX_TRAY, WM_MOUSEMOVE));
  pump();
  EXPECT_EQ(utf16_to_ansi(ovw::tray_icons().at(0).tip), app->Text(2900));
  SRXAppData data;
  data.fullSdfPath = "C:\\queue\\job.sdf";
  data.jobName = "Lobby";
  data.jobOwner = "ann";
  data.currentSliceIndex = "3";
  data.slicesToRender = "12";
  app->Settings().SetAppData(data);
  window().IncreaseProcessBar(0.25);
  ASSERT_TRUE(ovw::script_tray(hwnd(), IDR_SRX_TRAY, WM_MOUSEMOVE));
  pump();
  EXPECT_EQ(utf16_to_ansi(ovw::tray_icons().at(0).tip), "Job Lobby of ann: slice 3 of 12, 25%");

  ovw::popup_menus_shown_clear();
  ovw::script_menu_pick(ID_SRX_RESTORE);
  ASSERT_TRUE(ovw::script_tray(hwnd(), IDR_SRX_TRAY, WM_RBUTTONUP));
  pump();
  ASSERT_EQ(ovw::popup_menus_shown().size(), 1u);
  EXPECT_FALSE(IsIconic(hwnd()));
  EXPECT_TRUE(IsWindowVisible(hwnd()));

  SendMessageW(hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(ovw::script_tray(hwnd(), IDR_SRX_TRAY, WM_LBUTTONDBLCLK));
  pump();
  EXPECT_TRUE(IsWindowVisible(hwnd()));

  // The about item opens the about box with its texts.
  std::vector<std::string> about;
  ovw::script_menu_pick(ID_SRX_ABOUT);
  ovw::script_look([&](HWND box) {
    WCHAR caption[128] = {};
    GetWindowTextW(box, caption, 128);
    about.push_back(utf16_to_ansi(caption));
    about.push_back(item_text(box, IDC_SRX_ABOUT_BUILT));
  });
  ovw::script_click(IDOK);
  ASSERT_TRUE(ovw::script_tray(hwnd(), IDR_SRX_TRAY, WM_RBUTTONUP));
  pump();
  EXPECT_EQ(about, (std::vector<std::string>{app->Text(1200), app->Text(1202)}));

  // Exit, answered No: nothing happens; answered Yes: the icon goes with the window.
  ovw::msgbox_push_answer(IDNO);
  SendMessageW(hwnd(), WM_COMMAND, ID_SRX_EXIT, 0);
  EXPECT_TRUE(IsWindow(hwnd()));
  EXPECT_FALSE(app->IsClosing());
  ASSERT_EQ(box_texts().size(), 1u);
  EXPECT_EQ(box_texts()[0], app->Text(1006));
  ovw::msgbox_push_answer(IDYES);
  const HWND gone = hwnd();
  SendMessageW(gone, WM_COMMAND, ID_SRX_EXIT, 0);
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_TRUE(app->IsClosing());
  EXPECT_TRUE(ovw::tray_icons().empty());
}

// The settings list offers the languages whose files lie beside the program and have a name; the
// one chosen is the dialog's answer.
TEST_F(ProgressWindow, SettingsListSkipsUnnamedLanguages) {
  const std::string folder = std::string(ov_test_sandbox()) + "/drives/C/srx";
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/Languages").c_str(), 0755);
  for (const char* name : {"SRX_1033.xml", "SRX_1031.xml", "SRX_1049.xml", "SRX_2052.xml", "SRX_x.xml", "Other_1036.xml"})
    std::ofstream(folder + "/Languages/" + name) << "<xml/>";
  std::vector<std::string> offered;
  ovw::script_look([&](HWND dialog) {
    const HWND list = GetDlgItem(dialog, IDC_SRX_LANGUAGES);
    for (int i = 0; i < int(SendMessageW(list, CB_GETCOUNT, 0, 0)); ++i) {
      WCHAR text[64] = {};
      SendMessageW(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      offered.push_back(utf16_to_ansi(text));
    }
    WCHAR chosen[64] = {};
    GetWindowTextW(list, chosen, 64);
    EXPECT_EQ(utf16_to_ansi(chosen), "English");  // the current language
  });
  ovw::script_choose(IDC_SRX_LANGUAGES, u"German");
  ovw::script_click(IDOK);
  CSRX_SettingsDlg dialog(1033, "C:\\srx", CWnd::FromHandle(hwnd()));
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.LanguageId(), 1031);
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"Chinese Simplified", "English", "German"}));

  // No language file: the list is empty and cannot be used.
  bool enabled = true;
  ovw::script_look([&](HWND dialog) { enabled = IsWindowEnabled(GetDlgItem(dialog, IDC_SRX_LANGUAGES)); });
  CSRX_SettingsDlg none(1033, "C:\\nowhere", CWnd::FromHandle(hwnd()));
  none.DoModal();
  EXPECT_FALSE(enabled);
}

// The information query waits five seconds on the announcement slot: no answer, or an answer with
// the manager's computer, address and user.
TEST_F(ProgressWindow, TheMillInformation) {
  ovw::clock_hold(true);
  auto ask = [&](const std::string& message) {
    ovw::msgbox_clear();
    std::thread query([&] { window().OnMillInfo(); });
    ovw::clock_await_deadline();  // the slot is open and the window waits
    if (!message.empty()) {
      HANDLE client = CreateFileW(ansi_to_utf16(std::string("\\\\.\\mailslot\\") + kNRServerInfoSlot).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(client, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      WriteFile(client, message.data(), DWORD(message.size()), &written, nullptr);
      CloseHandle(client);
    }
    ovw::clock_advance(5000);
    query.join();
  };
  ask("");
  EXPECT_EQ(box_texts(), std::vector<std::string>{app->Text(4000)});
  ask(std::string("C:\\queue"));
  EXPECT_EQ(box_texts(), std::vector<std::string>{app->Text(4001)});
  NRServerInfo info;
  info.queuePath = "C:\\queue";
  info.hasInfo = true;
  info.computerName = "MILL";
  info.userName = "ops";
  info.ip = "10.0.0.7";
  ask(NRBuildServerInfo(info));
  EXPECT_EQ(box_texts(), std::vector<std::string>{"MILL\n10.0.0.7\nops\n"});
  ovw::clock_hold(false);
}

// The answer's text is read at its length and at most 259 characters of it; nothing past the
// message, whatever it holds.
TEST(MillInfoAnswer, ReadWithinTheMessage) {
  const std::string doc = "<xml><TheMillInfo ComputerName=\"MILL\" IP=\"10.0.0.7\"/></xml>";
  struct Case {
    std::string message;
    NRMillInfoKind kind;
    std::string text;
  } cases[] = {
      {"C:\\queue", NRMillInfoKind::NoText, ""},
      {std::string("C:\\queue\0", 9), NRMillInfoKind::NoInfo, ""},
      {std::string("C:\\queue\0", 9) + doc, NRMillInfoKind::Info, "MILL\n10.0.0.7\n"},  // no NUL at the end
      {std::string("C:\\queue\0", 9) + doc + std::string("\0junk", 5), NRMillInfoKind::Info, "MILL\n10.0.0.7\n"},
      {std::string("C:\\queue\0", 9) + "<xml><Other/></xml>", NRMillInfoKind::NoInfo, ""},
      // Longer than 259 characters: cut, and the cut document is no document.
      {std::string("C:\\queue\0", 9) + "<xml><TheMillInfo ComputerName=\"" + std::string(300, 'M') + "\"/></xml>",
       NRMillInfoKind::NoInfo, ""},
  };
  for (const Case& c : cases) {
    // The message alone in its own block, so reading past it is seen.
    std::vector<char> bytes(c.message.begin(), c.message.end());
    const NRMillInfoAnswer answer = NRReadMillInfoAnswer(bytes.data(), bytes.size());
    EXPECT_EQ(answer.kind, c.kind) << c.message;
    EXPECT_EQ(answer.text, c.text) << c.message;
  }
  EXPECT_EQ(NRReadMillInfoAnswer(nullptr, 4).kind, NRMillInfoKind::NoText);
}

// Every control of the template is there with its text, drawn in the window's picture.
TEST_F(ProgressWindow, PictureShowsEveryControl) {
  SendMessageW(hwnd(), WM_COMMAND, ID_SRX_RESTORE, 0);
  CheckDlgButton(hwnd(), IDC_SRX_SHOW_TRACE, BST_CHECKED);
  window().ShowLogging(true);
  SendMessageW(hwnd(), SRX_WM_SHOWRENDERINGSTATE, 1, 0);
  window().IncreaseProcessBar(0.0);
  window().IncreaseProcessBar(0.5);
  window().AddTraceLine("Rendering the slice.");
  UpdateWindow(hwnd());
  const std::string png = std::string(ov_test_sandbox()) + "/progress.png";
  ASSERT_TRUE(ovw::save_png(hwnd(), png));
  const Picture picture = read_png(png);
  ASSERT_GT(picture.w, 0);
  RECT client{};
  GetClientRect(hwnd(), &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd(), &origin);
  RECT frame{};
  GetWindowRect(hwnd(), &frame);
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  for (int id : {IDC_SRX_START_CAPTION, IDC_SRX_START_TIME, IDC_SRX_LEFT_CAPTION, IDC_SRX_TIME_LEFT, IDC_SRX_PROGRESS,
                 IDC_SRX_SHOW_RENDERING, IDC_SRX_SEPARATOR, IDC_SRX_SHOW_TRACE, IDC_SRX_TRACE}) {
    const HWND control = GetDlgItem(hwnd(), id);
    ASSERT_TRUE(control) << id;
    EXPECT_TRUE(IsWindowVisible(control)) << id;
    WCHAR text[256] = {};
    GetWindowTextW(control, text, 256);
    EXPECT_EQ(std::u16string(text).find(u'['), std::u16string::npos) << id;  // no marker left
    RECT r{};
    GetWindowRect(control, &r);
    // Something other than the dialog's face is drawn inside the control.
    int drawn = 0;
    for (int y = int(r.top - frame.top); y < int(r.bottom - frame.top) && y < picture.h; ++y)
      for (int x = int(r.left - frame.left); x < int(r.right - frame.left) && x < picture.w; ++x)
        if (x >= 0 && y >= 0 && picture.at(x, y) != face) ++drawn;
    EXPECT_GT(drawn, 0) << id;
  }
}
