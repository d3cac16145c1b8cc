// The content browser panel: its buttons by width and by the drawing-content state, its keys, and
// its companion program: started from the installation's root with the panel's handle, found by
// its title, obeyed only from the process the panel started and ended with the panel; the start's
// failures and what the panel says for each.
#include <browser2/ContentBrowser1.h>
#include <browser2/OV4ContentBrowserEx.h>
#include <shellsupport/OV4ShellUtilities.h>

#include "ov4_fixture.h"
#include "ov_test_env.h"
#include "ov_test_programs.h"
#include "shell_namespace.h"

#include <acdocman.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/paths.h>
#include <win32/process_windows.h>
#include <win32/shell.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool same_list(const ITEMIDLIST* a, const ITEMIDLIST* b) {
  return a && b && ILGetSize(a) == ILGetSize(b) && std::memcmp(a, b, ILGetSize(a)) == 0;
}

std::u16string hex_title(HWND window) {
  char text[32];
  snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
  return std::u16string(text, text + strlen(text));
}

// Waits (in real time: another process is at work) until the condition holds, pumping this
// thread's messages; false after five seconds.
template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 500; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ContentBrowserPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Other processes' windows are seen on a desktop of this test's own.
    const std::string run = std::string(ov_test_sandbox()) + "/run";
    mkdir(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{
        {24, u"Orvista:"}, {6000, u"Not a program."}, {60001, u"Out of memory."}, {60002, u"Not found."}});
    // The namespace and its libraries where the shell looks for them (after the installation's
    // registry values, which the staging sets for the libraries).
    ss_test::stage_namespace();
    ss_test::stage_libraries();
    g_pOV4->SetLoadWithoutUI(TRUE);
    registry.DeleteKey(HKEY_CURRENT_USER, OV4_SETTINGS_KEY);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    panel.reset();
    parent.DestroyWindow();
    app.reset();
    registry.DeleteKey(HKEY_CURRENT_USER, OV4_SETTINGS_KEY);
  }
  static void install_companion() {
    const std::string target = ov4test::host(ov4test::root_path(u"OV4_DDEServ"));
    fs::copy_file(OV4_DDESERV, target, fs::copy_options::overwrite_existing);
  }
  static void remove_companion() { fs::remove(ov4test::host(ov4test::root_path(u"OV4_DDEServ"))); }
  CContentBrowser& make() {
    panel = std::make_unique<CContentBrowser>();
    EXPECT_TRUE(panel->Create(OV4_CONTENT_BROWSER_TEMPLATE, &parent));
    panel->ShowWindow(SW_SHOW);
    return *panel;
  }
  static std::string said() { return utf16_to_utf8(ovacad_session_transcript()); }
  bool shown(int id) { return panel->GetDlgItem(id)->IsWindowVisible() != FALSE; }
  bool enabled(int id) { return panel->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

  CNKTRegistry registry;
  std::unique_ptr<ov4test::AppObject> app;
  CWnd parent;
  std::unique_ptr<CContentBrowser> panel;
};

using C = CContentBrowser;

TEST(ContentBrowserStart, EachResultHasItsTextsAndAnswer) {
  struct Row {
    UINT result;
    int first, second;
    BOOL answer;
  };
  const Row rows[] = {{0, 60001, 60002, TRUE}, {2, 60002, 0, TRUE}, {3, 60002, 0, TRUE},
                      {11, 6000, 0, FALSE},    {33, 0, 0, TRUE},      {5, 0, 0, TRUE}};
  for (const Row& row : rows) {
    const OV4DDEServerStartReaction r = OV4ReactionToDDEServerStart(row.result);
    EXPECT_EQ(r.texts[0], row.first) << row.result;
    EXPECT_EQ(r.texts[1], row.second) << row.result;
    EXPECT_EQ(r.result, row.answer) << row.result;
  }
}

// The companion starts with the panel, titled with the panel's handle; its navigation request
// takes the panel to the stored location (none stored: the content root); a same-titled window of
// another process is neither obeyed nor closed; the companion ends with the panel.
TEST_F(ContentBrowserPanel, TheCompanionComesAndGoesWithThePanelAndOnlyItIsObeyed) {
  install_companion();
  CContentBrowser& p = make();
  ASSERT_NE(p.CompanionProcess(), 0u);
  const DWORD companion = p.CompanionProcess();
  const std::u16string title = hex_title(p.m_hWnd);
  HWND server = nullptr;
  ASSERT_TRUE(eventually([&] { return (server = FindWindowW(nullptr, title.c_str())) != nullptr; }));
  DWORD owner = 0;
  GetWindowThreadProcessId(server, &owner);
  EXPECT_EQ(owner, companion);

  // Somewhere else first; the companion's request brings the panel to the content root.
  ITEMIDLIST* materials = COV4ShellUtilities::GetRootPidl(0);
  ASSERT_NE(materials, nullptr);
  p.OnButtonMaterials();
  ASSERT_TRUE(same_list(p.Browser().GetCurrentFolder(), materials));
  ITEMIDLIST* root = COV4ShellUtilities::GetPidlFromPath(
      u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}");
  ASSERT_NE(root, nullptr);
  registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastPidlLength");
  ASSERT_TRUE(PostMessageW(server, WM_APP + 0x402, 0, 0));
  EXPECT_TRUE(eventually([&] { return same_list(p.Browser().GetCurrentFolder(), root); }));

  // The same message from this process, which did not start as the companion, changes nothing.
  p.OnButtonMaterials();
  EXPECT_EQ(p.SendMessage(OV4_DDESERVER_NAVIGATE), 0);
  EXPECT_TRUE(same_list(p.Browser().GetCurrentFolder(), materials));

  // An impostor: another process titled like the companion, which asks the panel to navigate too.
  setenv("OV4_IMPOSTOR_MARK", (std::string(ov_test_sandbox()) + "/impostor.asked").c_str(), 1);
  setenv("OV4_IMPOSTOR_PANEL", std::to_string(reinterpret_cast<uintptr_t>(p.m_hWnd)).c_str(), 1);
  const pid_t impostor = ov_test_spawn_half("ContentBrowserImpostor.Half", "OV4_IMPOSTOR");
  ASSERT_NE(impostor, 0);
  int windows = 0;
  std::pair<const std::u16string*, int*> counting(&title, &windows);
  ASSERT_TRUE(eventually([&] {
    windows = 0;
    EnumWindows(
        [](HWND h, LPARAM data) -> BOOL {
          auto* w = reinterpret_cast<std::pair<const std::u16string*, int*>*>(data);
          WCHAR text[64] = {};
          GetWindowTextW(h, text, 64);
          if (*w->first == text) ++*w->second;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&counting));
    return windows == 2;
  }));
  const std::string asked = std::string(ov_test_sandbox()) + "/impostor.asked";  // written by the impostor
  ASSERT_TRUE(eventually([&] { return fs::exists(asked); }));
  eventually([] { return false; });  // its request has had all the time to arrive
  EXPECT_TRUE(same_list(p.Browser().GetCurrentFolder(), materials));

  // The companion was given the panel's handle in decimal.
  std::ifstream cmdline("/proc/" + std::to_string(companion) + "/cmdline");
  std::string arguments((std::istreambuf_iterator<char>(cmdline)), {});
  EXPECT_NE(arguments.find(std::string(1, '\0') + std::to_string(reinterpret_cast<uintptr_t>(p.m_hWnd))), std::string::npos);

  panel.reset();
  EXPECT_TRUE(eventually([&] { return kill(pid_t(companion), 0) != 0 && errno == ESRCH; }));  // reaped
  // The impostor's window is still there.
  EXPECT_NE(FindWindowW(nullptr, title.c_str()), nullptr);
  kill(impostor, SIGTERM);
  ILFree(materials);
  ILFree(root);
}

// The impostor: a window titled with the panel's handle that asks the panel to navigate, until
// the test ends it.
TEST(ContentBrowserImpostor, Half) {
  const char* panelHandle = std::getenv("OV4_IMPOSTOR_PANEL");
  if (!std::getenv("OV4_IMPOSTOR") || !panelHandle) GTEST_SKIP() << "runs as the impostor of ContentBrowserPanel";
  const HWND panel = reinterpret_cast<HWND>(uintptr_t(std::strtoull(panelHandle, nullptr, 10)));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OV4_DDEServ";
  RegisterClassExW(&wc);
  const std::u16string title = hex_title(panel);
  ASSERT_NE(CreateWindowExW(0, u"OV4_DDEServ", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(ovw::post_to_process_window(DWORD(getppid()), panel, OV4_DDESERVER_NAVIGATE, 0, 0));
  // The parent's sandbox is this process's parent folder's; the marker goes beside the parent's.
  std::ofstream(std::string(std::getenv("OV4_IMPOSTOR_MARK"))) << "asked";
  for (int i = 0; i < 3000; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Real failures of the start: no program in the root, no root folder, a file that is not a
// program; each says what the table says.
TEST_F(ContentBrowserPanel, FailedStartsSayWhatWentWrong) {
  remove_companion();
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const WCHAR* root;
    const char* text;
    BOOL answer;
  };
  CContentBrowser& p = make();  // itself without a companion: "Not found."
  EXPECT_EQ(p.CompanionProcess(), 0u);
  const std::string file = ov4test::host(ov4test::root_path(u"OV4_DDEServ"));
  const Case cases[] = {
      {"missing file", [] {}, ov4test::kRoot, "Not found.", TRUE},
      {"missing folder", [] {}, u"C:\\Program Files\\Nowhere", "Not found.", TRUE},
      {"not a program", [&] { std::ofstream(file) << "not a program\n"; }, ov4test::kRoot, "Not a program.", FALSE},
  };
  for (const Case& c : cases) {
    c.prepare();
    const size_t before = ovacad_session_transcript().size();
    EXPECT_EQ(p.StartDDEServerIn(CString(c.root)), c.answer) << c.name;
    const std::string text = utf16_to_utf8(ovacad_session_transcript().substr(before));
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(p.CompanionProcess(), 0u) << c.name;
  }
  fs::remove(file);
}

// By width: 100 pixels show libraries, back, drawing content and up and hide the rest; the drawing
// content disables the browsing controls; Escape stops at the panel and Enter goes on.
TEST_F(ContentBrowserPanel, ControlsFollowTheWidthAndTheDrawingContentState) {
  remove_companion();
  CContentBrowser& p = make();
  p.MoveWindow(0, 0, 100, 300);
  for (int id : {C::kLibraries, C::kBack, C::kDrawingContent, C::kUp}) EXPECT_TRUE(shown(id)) << id;
  for (int id : {C::kLocation, C::kMaterials, C::kLights, C::kPlants}) EXPECT_FALSE(shown(id)) << id;
  p.MoveWindow(0, 0, 400, 300);
  for (int id : {C::kLibraries, C::kBack, C::kDrawingContent, C::kUp, C::kLocation, C::kMaterials, C::kLights, C::kPlants})
    EXPECT_TRUE(shown(id)) << id;
  CRect client, r;
  p.GetClientRect(&client);
  auto place = [&](int id) {
    p.GetDlgItem(id)->GetWindowRect(&r);
    p.ScreenToClient(&r);
    return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
  };
  const LONG cx = client.Width(), cy = client.Height();
  EXPECT_EQ(place(C::kMaterials), (std::vector<LONG>{cx - 125, 8, cx - 100, 33}));
  EXPECT_EQ(place(C::kLibraries), (std::vector<LONG>{cx - 25, 8, cx, 33}));
  EXPECT_EQ(place(C::kUp), (std::vector<LONG>{25, 8, 50, 33}));
  EXPECT_EQ(place(C::kBrowser), (std::vector<LONG>{0, 40, cx, cy}));
  EXPECT_EQ(place(C::kLocation)[0], 58);

  p.OnDWGButton();
  EXPECT_TRUE(p.ShowingDrawingContent());
  for (int id : {C::kBack, C::kUp, C::kLocation, C::kMaterials, C::kLights, C::kPlants, C::kLibraries})
    EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(C::kDrawingContent));

  MSG escape{p.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(p.PreTranslateMessage(&escape));
  MSG enter{p.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  p.PreTranslateMessage(&enter);  // the dialog base's to handle
  EXPECT_TRUE(IsWindow(p.m_hWnd));
}

// The location combo box shows the current folder's path below the desktop, one step deeper per
// level with the deepest selected; choosing an entry goes there.
TEST_F(ContentBrowserPanel, TheLocationShowsTheFoldersPathAndGoesToTheChosenOne) {
  remove_companion();
  CContentBrowser& p = make();
  for (const char16_t* dir : {u"C:\\Panel", u"C:\\Panel\\Sheets"}) CreateDirectoryW(dir, nullptr);
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  auto parse = [&](std::u16string path) {
    ITEMIDLIST* list = nullptr;
    desktop->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &list, nullptr);
    return list;
  };
  ITEMIDLIST* sheets = parse(u"C:\\Panel\\Sheets");  // the drive, Panel, Sheets
  ITEMIDLIST* panel = parse(u"C:\\Panel");
  desktop->Release();
  ASSERT_NE(sheets, nullptr);
  ASSERT_NE(panel, nullptr);
  p.Browser().NavigateToPidl(sheets);
  auto* combo = dynamic_cast<COV4ShellNavigatorComboBox*>(p.GetDlgItem(C::kLocation));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_INDENT;
    item.iItem = i;
    ASSERT_TRUE(combo->GetItem(&item));
    EXPECT_EQ(item.iIndent, i);
  }
  EXPECT_EQ(combo->GetCurSel(), 3);
  const ITEMIDLIST* shown = combo->GetCurrentFolder();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(ILGetSize(shown) == ILGetSize(sheets) && std::memcmp(shown, sheets, ILGetSize(sheets)) == 0);

  // The user's Up key in the closed list picks the entry above: the combo box tells the panel.
  combo->SendMessage(WM_KEYDOWN, VK_UP, 0);
  const ITEMIDLIST* now = p.Browser().GetCurrentFolder();
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(ILGetSize(now) == ILGetSize(panel) && std::memcmp(now, panel, ILGetSize(panel)) == 0);
  EXPECT_EQ(combo->GetCount(), 3);  // the panel shows the new folder's path
  ILFree(sheets);
  ILFree(panel);
}

}  // namespace
